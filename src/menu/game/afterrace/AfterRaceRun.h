// What the after-race screens share: the run's league data (kept by the
// application's data manager), the two flags every screen asks (a league
// race, two players at the keys) and the screens' frame.
#pragma once

#include "gamedata/LeagueData.h"

#include <cstdint>

// The run's league data; null without game data.
CAppLeagueData* AfterRaceLeagueData();

inline bool IsLeagueRun(const CAppLeagueData& league) { return league.m_uiRunType != 0; }
inline bool IsTwoPlayerRun(const CAppLeagueData& league) { return league.m_uiPlayerMode != 0; }

class CAppStateWindow;
// The frame of the after-race screens: the background's border and its
// transparent shade shown, the rest hidden; the accept hint with its text,
// the cancel hint with its text or hidden (-1).
void ShowAfterRaceFrame(CAppStateWindow& window, std::int32_t acceptText, std::int32_t cancelText = -1);
