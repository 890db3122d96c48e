// What the after-race screens read of the run that has just ended: the run's
// league data (kept by the application's data manager), the two flags every
// screen asks (a league race, two players at the keys) and the header texts
// of the result tables.
#pragma once

#include "foundation/VoskString.h"
#include "gamedata/LeagueData.h"

// The run's league data; null without game data.
CAppLeagueData* AfterRaceLeagueData();

inline bool IsLeagueRun(const CAppLeagueData& league) { return league.m_uiRunType != 0; }
inline bool IsTwoPlayerRun(const CAppLeagueData& league) { return league.m_uiPlayerMode != 0; }

// "<championship>, league <n>" of the menus' current championship; empty
// when its record is missing.
VoskString AfterRaceChampionshipText();
// "Track: <name>" of the run's current race; empty without that race.
VoskString AfterRaceTrackText(const CAppLeagueData& league);
// "Race <n> of <count>" of the run's current race; empty without it.
VoskString AfterRaceRaceText(const CAppLeagueData& league);
