// The stand-in start-up's saved game (see StandInSaveGame.h).
#include "race/standin/StandInSaveGame.h"

#include "gamedata/AppFixedDatabase.h"
#include "gamedata/AppGameData.h"
#include "gamedata/GameRunSettings.h"
#include "gamedata/MemoryCard.h"
#include "gamedata/SavedGameFile.h"
#include "platform/system/PlatformConsole.h"
#include "race/control/AppGameCtrl1PlayerRace.h"
#include "vehicle/player/AppPlayerVehicle.h"

#include <algorithm>
#include <cstdio>
#include <iterator>
#include <memory>
#include <span>
#include <string>

namespace {

// The laps of each quick-race lap choice.
constexpr std::uint32_t kChoiceLaps[] = {2, 4, 6, 8, 8, 3};

} // namespace

VoskString StandInSaveGamePath(const CAppGameData& data) { return SavedGamePath(data); }

bool ReadStandInSaveGame(CAppGameData& data, const CAppFixedDatabase& db, const char* path,
                         SSavedGameLoad* load)
{
    CVoskMemoryCard* card = CVoskMemoryCardManager::GetCard(0);
    if (!card)
        return false;
    const SSavedGameLoad found = LoadSavedGame(*card, data, db, path);
    if (load)
        *load = found;
    return found.m_eResult == SSavedGameLoad::READ || found.m_eResult == SSavedGameLoad::READ_FROM_BACKUP;
}

bool WriteStandInSaveGame(CAppGameData& data, const CAppFixedDatabase& db, const char* path,
                          const SSavedGameLoad& load)
{
    CVoskMemoryCard* card = CVoskMemoryCardManager::GetCard(0);
    return card && WriteSavedGame(*card, data, db, path, load);
}

std::uint32_t StandInLapsOfChoice(std::uint32_t choice)
{
    return choice < std::size(kChoiceLaps) ? kChoiceLaps[choice] : 0;
}

bool KeepStandInBestLap(CAppGameData& data, std::int32_t trackId, float bestLap, const VoskString& name)
{
    CAppGameDataTrackHighscores* list = data.GetHighscores().GetTrackHighscores(trackId);
    if (!list || !list->IsHighscore(bestLap))
        return false;
    list->Insert(bestLap, name);
    return true;
}

void KeepStandInChoices(CAppGameData& data, const CGameRunSettings& run, const CAppFixedDatabase* db)
{
    CAppGameDataQuickRace& choices = data.GetQuickRace();
    // The lap choice of the run's laps (2, 4, 6, 8 or 3); other lap counts
    // keep the stored choice.
    for (std::uint32_t choice = 0; choice < std::size(kChoiceLaps); ++choice)
        if (kChoiceLaps[choice] == run.m_uiLapCount) {
            choices.m_uiLapChoice = choice;
            break;
        }
    if (db) {
        for (std::uint32_t i = 0; i < db->GetTrackTable()->GetRecordCount(); ++i)
            if (db->GetTrackAt(i) && db->GetTrackAt(i)->GetId() == run.m_iTrackId)
                choices.m_uiTrackIndex = i;
        if (const CPlayerInfo* player = run.FindPlayerInfo(1)) {
            for (std::uint32_t i = 0; i < db->GetCarsTable()->GetRecordCount(); ++i)
                if (db->GetCarAt(i) &&
                    db->GetCarAt(i)->GetId() == static_cast<std::int32_t>(player->m_uiCarId))
                    choices.m_uiCarIndex1 = i;
            choices.m_uiPaint1 = player->m_uiPaint;
        }
    }
    if (run.GetPlayMode() >= 0 && run.GetPlayMode() <= CGameRunSettings::PLAY_MODE_VERSUS_COP)
        choices.m_uiPlayMode = static_cast<std::uint32_t>(run.GetPlayMode());
    choices.m_uiDifficulty = std::min<std::uint32_t>(run.m_uiDifficulty, 2);
    choices.m_uiTimeOfDay = run.m_uiTimeOfDay;
    choices.m_ucDamage = run.m_uiValueA ? 1 : 0;
    choices.m_ucTraffic = run.m_ucTraffic;
    choices.m_ucPolice = run.m_ucPolice;
    choices.m_ucGhostCar = run.m_uiValueB ? 1 : 0;
    choices.m_ucCatchUp = run.m_uiValueC ? 1 : 0;
}

std::vector<SStandInResult> StandInResultsOf(const CAppGameCtrl1PlayerRace& race)
{
    std::vector<SStandInResult> results;
    for (const SRaceCheckRacer& racer : race.CollectRacers()) {
        const CAppPlayerVehicleInfo& info = racer.m_pkCar->GetRaceInfo();
        SStandInResult r;
        r.m_iPosition = info.m_iPosition;
        const bool playerOne = info.m_iPlayerNumber == 1;
        // Laps the autopilot or the test driver drove are no player's.
        r.m_bHuman = playerOne && race.GetPlayerDriver() == CAppGameCtrl1PlayerRace::PLAYER_AT_KEYS;
        r.m_kName = VoskString::Format(playerOne ? "Player %d" : "Driver %d", info.m_iPlayerNumber);
        r.m_fTotal = info.m_fTotalTime;
        r.m_fBestLap = info.GetBestDrivenLap();
        r.m_bFinished = info.m_bFinished;
        const std::span<const float> laps = info.GetDrivenLaps();
        r.m_afLaps.assign(laps.begin(), laps.end());
        r.m_iLapsOfRace = info.m_iLapsOfRace;
        results.push_back(r);
    }
    std::stable_sort(results.begin(), results.end(), [](const SStandInResult& a, const SStandInResult& b) {
        return a.m_iPosition < b.m_iPosition;
    });
    return results;
}

bool StandInBestLapOf(const std::vector<SStandInResult>& results, float& best, VoskString& name)
{
    bool found = false;
    for (const SStandInResult& r : results)
        if (r.m_fBestLap > 0.0f && (!found || r.m_fBestLap < best)) {
            best = r.m_fBestLap;
            name = r.m_kName;
            found = true;
        }
    return found;
}

namespace {

// The laps driven as text: "52.430 s, 51.200 s", or "none".
std::string StandInLapsText(const SStandInResult& result)
{
    std::string text;
    for (float lap : result.m_afLaps) {
        char number[32];
        std::snprintf(number, sizeof number, "%s%.3f s", text.empty() ? "" : ", ", double(lap));
        text += number;
    }
    return text.empty() ? std::string("none") : text;
}

} // namespace

void LogStandInResults(const std::vector<SStandInResult>& results, bool left)
{
    std::printf("%sresults%s:\n", PlatformConsolePrefix(),
                left ? " (the race was left; the laps driven)" : "");
    for (std::size_t i = 0; i < results.size(); ++i)
        std::printf("%s%s\n", PlatformConsolePrefix(), StandInResultLine(i, results[i], left).GetChars());
    std::fflush(stdout);
}

VoskString StandInResultLine(std::size_t index, const SStandInResult& result, bool left)
{
    if (left)
        return VoskString::Format("%zu. %-10s %zu of %d laps driven: %s", index + 1,
                                  result.m_kName.GetChars(), result.m_afLaps.size(),
                                  int(result.m_iLapsOfRace), StandInLapsText(result).c_str());
    const VoskString best =
        result.m_fBestLap >= 0.0f ? VoskString::Format("%.3f s", double(result.m_fBestLap)) : VoskString("-");
    return VoskString::Format("%zu. %-10s total %.3f s  best lap %s%s", index + 1, result.m_kName.GetChars(),
                              double(result.m_fTotal), best.GetChars(),
                              result.m_bFinished ? "" : " (not finished)");
}
