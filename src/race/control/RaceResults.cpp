// Race results on the terminal (see RaceResults.h).
#include "race/control/RaceResults.h"

#include "platform/system/PlatformConsole.h"
#include "race/control/AppGameCtrl1PlayerRace.h"
#include "vehicle/player/AppPlayerVehicle.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <span>
#include <string>

// Turns the cars of a race into result rows sorted by place, and the rows into terminal text.
// RaceResultsOf copies what it needs out of each racer's race info, so printing works from the
// rows alone. PrintRaceResults writes a heading and gets each line from RaceResultLine, which uses
// RaceTimeShown to find the part of the total that lies in no lap.
std::vector<SRaceResult> RaceResultsOf(const CAppGameCtrl1PlayerRace& race)
{
    std::vector<SRaceResult> results;
    for (const SRaceCheckRacer& racer : race.CollectRacers()) {
        const CAppPlayerVehicleInfo& info = racer.m_pkCar->GetRaceInfo();
        SRaceResult r;
        r.m_iPosition = info.m_iPosition;
        // Numbers 1 and 2 are the human players; the computer drivers follow.
        const bool human = info.m_iPlayerNumber == 1 || info.m_iPlayerNumber == 2;
        r.m_kName = VoskString::Format(human ? "Player %d" : "Driver %d", info.m_iPlayerNumber);
        r.m_fTotal = info.m_fTotalTime;
        r.m_fBestLap = info.GetBestDrivenLap();
        r.m_bFinished = info.m_bFinished;
        const std::span<const float> laps = info.GetDrivenLaps();
        r.m_afLaps.assign(laps.begin(), laps.end());
        r.m_iLapsOfRace = info.m_iLapsOfRace;
        // Both conditions must hold. Half a millisecond is the least that rounds up to a shown
        // 0.001 s, so smaller remainders count as none.
        r.m_bTimeOutsideLaps = info.GetFinishState() == CAppPlayerVehicleInfo::FINISH_DRIVEN &&
                               info.GetTimeOutsideLaps() >= 0.0005f;
        results.push_back(r);
    }
    // The stable sort keeps cars with equal positions in the order CollectRacers gave them.
    std::stable_sort(results.begin(), results.end(), [](const SRaceResult& a, const SRaceResult& b) {
        return a.m_iPosition < b.m_iPosition;
    });
    return results;
}

SRaceTimeShown RaceTimeShown(float total, std::span<const float> laps)
{
    auto milliseconds = [](float seconds) { return std::llround(double(seconds) * 1000.0); };
    SRaceTimeShown shown;
    shown.m_iTotal = milliseconds(total);
    // Each lap is rounded before it is added, so the remainder agrees with the printed figures: a
    // total of 104.000 s with laps of 52.430 s and 51.200 s leaves 370 ms.
    for (float lap : laps)
        shown.m_iLaps += milliseconds(lap);
    return shown;
}

namespace {

// The laps driven as text: "52.430 s, 51.200 s", or "none".
std::string LapsText(const SRaceResult& result)
{
    std::string text;
    for (float lap : result.m_afLaps) {
        char number[32];
        // The text is empty only before the first lap, so the comma goes in front of every later
        // one.
        std::snprintf(number, sizeof number, "%s%.3f s", text.empty() ? "" : ", ", double(lap));
        text += number;
    }
    return text.empty() ? std::string("none") : text;
}

} // namespace

void PrintRaceResults(const std::vector<SRaceResult>& results, bool left)
{
    std::printf("%sresults%s:\n", PlatformConsolePrefix(),
                left ? " (the race was left; the laps driven)" : "");
    for (std::size_t i = 0; i < results.size(); ++i)
        std::printf("%s%s\n", PlatformConsolePrefix(), RaceResultLine(i, results[i], left).GetChars());
    std::fflush(stdout);
}

VoskString RaceResultLine(std::size_t index, const SRaceResult& result, bool left)
{
    if (left)
        return VoskString::Format("%zu. %-10s %zu of %d laps driven: %s", index + 1,
                                  result.m_kName.GetChars(), result.m_afLaps.size(),
                                  int(result.m_iLapsOfRace), LapsText(result).c_str());
    // A negative best lap means that no lap was driven, and a dash is shown.
    const VoskString best =
        result.m_fBestLap >= 0.0f ? VoskString::Format("%.3f s", double(result.m_fBestLap)) : VoskString("-");
    VoskString outside;
    // The flag alone is not enough: laps and total are rounded separately, so the remainder in
    // whole milliseconds can still be zero or less.
    if (const std::int64_t ms = RaceTimeShown(result.m_fTotal, result.m_afLaps).OutsideLaps();
        result.m_bTimeOutsideLaps && ms > 0)
        outside = VoskString::Format("  (%.3f s in no lap)", double(ms) / 1000.0);
    return VoskString::Format("%zu. %-10s total %.3f s  best lap %s%s%s", index + 1,
                              result.m_kName.GetChars(), double(result.m_fTotal), best.GetChars(),
                              result.m_bFinished ? "" : " (not finished)", outside.GetChars());
}
