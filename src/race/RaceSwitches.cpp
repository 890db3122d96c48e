// The race of the command line's switches (see RaceSwitches.h).
#include "race/RaceSwitches.h"

#include "gamedata/AppFixedDatabase.h"
#include "gamedata/AppGameData.h"
#include "gamedata/GameRunSettings.h"
#include "gamedata/LeagueData.h"

#include <algorithm>
#include <iterator>

namespace {

SRaceSwitches s_kSwitches;

} // namespace

void FillRunFromSwitches(CGameRunSettings& run, const SRaceSwitches& switches, const CAppFixedDatabase* db)
{
    // Player 1 stands on the first place; the opponents take the places of
    // the other column first (a racer straight behind the standing player
    // would drive into it), then the rest of the grid.
    static constexpr std::uint32_t kOpponentPlaces[] = {1, 3, 5, 2, 4};
    constexpr std::int32_t kDefaultOpponents = 3;
    constexpr std::uint32_t kDefaultLaps = 4;
    run.SetPlayMode(CGameRunSettings::PLAY_MODE_RACE);
    run.m_uiLapCount = switches.m_iLaps > 0 ? static_cast<std::uint32_t>(switches.m_iLaps) : kDefaultLaps;
    auto* player = new CPlayerInfo;
    player->m_uiKind = 1;
    run.AddPlayerInfo(player);
    // Two players split the screen: each half takes the two-player HUD.
    run.m_uiPlayerMode = switches.m_bTwoPlayers ? 1 : 0;
    if (switches.m_bTwoPlayers) {
        auto* second = new CPlayerInfo;
        second->m_uiKind = 2;
        second->m_uiStartPosition = 1;
        run.AddPlayerInfo(second);
    }
    if (switches.m_bTimeTrial) {
        run.SetPlayMode(CGameRunSettings::PLAY_MODE_TIME_TRIAL);
        return;
    }
    // Player 2 takes the first of the opponents' places.
    const std::int32_t skip = switches.m_bTwoPlayers ? 1 : 0;
    const std::int32_t opponents =
        std::clamp(switches.m_iOpponents < 0 ? kDefaultOpponents : switches.m_iOpponents, 0,
                   std::int32_t(std::size(kOpponentPlaces)) - skip);
    for (std::int32_t racer = 0; racer < opponents; ++racer) {
        auto* computer = new CPlayerInfo;
        computer->m_uiKind = 3 + std::uint32_t(racer);
        computer->m_uiCarId = 2;
        computer->m_uiStartPosition = kOpponentPlaces[racer + skip];
        computer->m_uiPaint = 1 + std::uint32_t(racer) % 3;
        run.AddPlayerInfo(computer);
    }
    if (!db || switches.m_bTwoPlayers || switches.m_iOpponents >= 0)
        return;
    // A new game's quick race, on the table's first track: the records
    // after it may be the tracks driven the other way.
    if (db->GetTrackTable()->GetRecordCount() > 0)
        if (const CTrack* track = db->GetTrackAt(0))
            run.m_iTrackId = track->GetId();
    // The new game's car choice, kept within the table as a loaded game's is.
    if (const std::uint32_t cars = db->GetCarsTable()->GetRecordCount())
        if (const CCars* car = db->GetCarAt(std::min(CAppGameDataQuickRace().m_uiCarIndex1, cars - 1)))
            player->m_uiCarId = static_cast<std::uint32_t>(car->GetId());
    run.m_ucTraffic = 1;
    run.m_ucPolice = 1;
}

void FillLeagueFromRun(CAppLeagueData& league, const CGameRunSettings& run)
{
    league.Reset();
    league.m_uiPlayMode = static_cast<std::uint32_t>(std::max(run.GetPlayMode(), 0));
    league.m_uiDifficulty = run.m_uiDifficulty;
    league.m_fValueF = run.m_fValueF;
    if (CAppLeagueTrackData* race = league.AddRace()) {
        race->m_uiTrackId = static_cast<std::uint32_t>(run.m_iTrackId > 0 ? run.m_iTrackId : 1);
        race->m_uiLapCount = run.m_uiLapCount;
        race->m_uiTimeOfDay = run.m_uiTimeOfDay;
    }
    std::uint32_t humans = 0;
    for (const CVoskRCPtr<CPlayerInfo>& info : run.GetPlayerInfos()) {
        CAppLeagueRacerData* racer = league.AddRacer(info->m_uiKind);
        if (!racer)
            break;
        racer->Set(1, info->m_uiCarId);
        racer->Set(2, info->m_uiPaint);
        racer->Set(3, info->IsHuman() ? info->m_uiPreset : 0);
        racer->Set(6, info->m_uiRole);
        racer->Set(7, info->m_uiStartPosition);
        humans += info->IsHuman() ? 1 : 0;
    }
    league.m_uiPlayerMode = humans > 1 ? 1 : 0;
}

void SetRaceSwitches(const SRaceSwitches& switches) { s_kSwitches = switches; }

const SRaceSwitches& GetRaceSwitches() { return s_kSwitches; }
