// The results of a race on the terminal: the racers by their places with
// their total and best lap times, or the laps driven of a race left.
#pragma once

#include "foundation/VoskString.h"

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

class CAppGameCtrl1PlayerRace;

// One line of the race's results.
struct SRaceResult {
    std::int32_t m_iPosition = 0; // 0 for the winner
    VoskString m_kName;           // "Player %d" (a human) or "Driver %d"
    float m_fTotal = 0.0f;
    float m_fBestLap = -1.0f; // of the laps driven; below 0 without one
    bool m_bFinished = false;
    std::vector<float> m_afLaps; // the laps driven (no estimate)
    std::int32_t m_iLapsOfRace = 0;
    // Of a race finished by driving it: the total holds time in no lap
    // (before a crossing of the line that counted no lap).
    bool m_bTimeOutsideLaps = false;
};
// A total and its laps in whole milliseconds, as the terminal shows them,
// and the part of the total in no lap: what is shown then adds up.
struct SRaceTimeShown {
    std::int64_t m_iTotal = 0;
    std::int64_t m_iLaps = 0;
    std::int64_t OutsideLaps() const { return m_iTotal - m_iLaps; }
};
SRaceTimeShown RaceTimeShown(float total, std::span<const float> laps);
// The racers of the race by their places.
std::vector<SRaceResult> RaceResultsOf(const CAppGameCtrl1PlayerRace& race);
// The results as lines of the terminal; a race left lists the laps driven.
void PrintRaceResults(const std::vector<SRaceResult>& results, bool left = false);
// One line of the results: place, name, total time and best lap, and the
// part of the total in no lap when there is one; of a race left, the laps
// driven instead of a total.
VoskString RaceResultLine(std::size_t index, const SRaceResult& result, bool left = false);
