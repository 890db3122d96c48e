// The front end's race set-ups (see AppFrontEndRaceSetUp.h).
#include "menu/game/frontend/AppFrontEndRaceSetUp.h"

#include "foundation/VoskIniFile.h"
#include "foundation/VoskValueList.h"
#include "gamedata/AppFixedDatabase.h"
#include "gamedata/AppGameData.h"
#include "gamedata/AppMenuData.h"
#include "gamedata/LeagueData.h"
#include "level/VoskLevelLog.h"

#include <algorithm>

namespace {

// Roles of the racers.
constexpr std::int32_t kRoleRacer = 0;
constexpr std::int32_t kRoleTimeTrial = 1;
constexpr std::int32_t kRoleDuel = 2;
// Must stay equal to kVehiclePolice: the one-player chase passes the saved category itself on as
// the racer's role, while the league chase and the two-player chase use this constant.
constexpr std::int32_t kRoleCop = 3;
constexpr std::int32_t kRoleFugitive = 4;
constexpr std::uint32_t kVehiclePolice = 3;

// One racer record: car, colour, preset, the two further values 0 and 1, role,
// start position and the four counters 0.
void AddRacer(CAppLeagueData& league, std::int32_t number, std::int32_t carId, std::int32_t colour,
              std::uint32_t preset, std::int32_t role, std::int32_t start)
{
    // A null record leaves the racer out without telling the caller, so the set-ups go on and
    // still report success.
    CAppLeagueRacerData* racer = league.AddRacer(static_cast<std::uint32_t>(number));
    if (!racer)
        return;
    racer->Set(1, static_cast<std::uint32_t>(carId));
    racer->Set(2, static_cast<std::uint32_t>(colour));
    racer->Set(3, preset);
    racer->Set(4, 0);
    racer->Set(5, 1);
    racer->Set(6, static_cast<std::uint32_t>(role));
    racer->Set(7, static_cast<std::uint32_t>(start));
    for (std::uint32_t n = 8; n <= 11; ++n)
        racer->Set(n, 0);
}

} // namespace

// Holds references to the database, the saved game and the menu data, so these must outlive the
// object. The choices are read when a set-up runs, not here. The same seed with the same settings
// repeats the same draws.
CAppFrontEndRaceSetUp::CAppFrontEndRaceSetUp(const CAppFixedDatabase& db, const CAppGameData& game,
                                             const CAppMenuData& menu, CVoskIniFile* settings,
                                             std::uint32_t seed)
    : m_kDatabase(db), m_kGame(game), m_kMenu(menu), m_pkSettings(settings), m_kRandom(seed)
{
}

std::uint32_t CAppFrontEndRaceSetUp::LapsOfChoice(std::uint32_t choice)
{
    static constexpr std::uint32_t kLaps[] = {2, 4, 6, 8, 8, 3};
    return choice < std::size(kLaps) ? kLaps[choice] : 0;
}

float CAppFrontEndRaceSetUp::ChaseTargetTime(std::uint32_t difficulty)
{
    static constexpr float kTimes[] = {300.0f, 240.0f, 210.0f};
    return difficulty < std::size(kTimes) ? kTimes[difficulty] : 0.0f;
}

bool CAppFrontEndRaceSetUp::IsCar(std::int32_t id) const
{
    // The lookup gives the first record for an id it lacks: only the record
    // that holds the id counts.
    const CCars* car = m_kDatabase.GetCarsTable() ? m_kDatabase.FindCar(id) : nullptr;
    return car && car->GetId() == id;
}

bool CAppFrontEndRaceSetUp::IsTrack(std::int32_t id) const
{
    // Same rule as in IsCar: the record found must carry the asked id itself. Without a track
    // table no id counts as a track.
    const CTrack* track = m_kDatabase.GetTrackTable() ? m_kDatabase.FindTrack(id) : nullptr;
    return track && track->GetId() == id;
}

// Keeps the order of the list and any id listed twice. Both matter to the callers: AddFugitives
// walks the list in order, and AddOpponents is more likely to draw a car that stands in it twice.
std::vector<std::int32_t> CAppFrontEndRaceSetUp::ReadCarList(const char* section, const char* key) const
{
    std::vector<std::int32_t> ids;
    const CVoskIniSection* found = m_pkSettings ? m_pkSettings->FindSection(section) : nullptr;
    if (!found)
        return ids;
    const VoskString list = found->GetString(key, "");
    const int count = VoskListItemCount(list.GetChars());
    for (int i = 0; i < count; ++i) {
        const std::int32_t id = VoskListItemInt(list.GetChars(), i);
        if (IsCar(id))
            ids.push_back(id);
        else
            VoskLevelLog("Race set-up: car %d of [%s] \"%s\" has no record; left out", id, section, key);
    }
    return ids;
}

std::vector<std::int32_t> CAppFrontEndRaceSetUp::ReadOpponentGroup(std::int32_t group) const
{
    // Group 2 reads the key "group2". The number is not checked here; SetUpQuickRace asks for 0 to
    // 3.
    const VoskString key = VoskString::Format("group%d", group);
    return ReadCarList("QuickRaceGroup", key.GetChars());
}

bool CAppFrontEndRaceSetUp::Refuse(CAppLeagueData& league, const VoskString& why)
{
    // The set-ups fill the league data step by step and may refuse half way, for example after
    // some league races were added. The reset takes those steps back, and the false result lets
    // callers refuse and return in one statement.
    league.Reset();
    m_kRefusal = why;
    VoskLevelLog("Race set-up refused: %s", why.GetChars());
    return false;
}

bool CAppFrontEndRaceSetUp::SetUpSingleRace(CAppLeagueData& league)
{
    const CAppGameDataQuickRace& q = m_kGame.GetQuickRace();
    m_kRefusal = VoskString();
    // Emptied before the first check, so neither a refusal nor a success can leave races or racers
    // of an earlier run behind.
    league.Reset();
    league.m_uiRunType = 0;
    league.m_uiPlayMode = q.m_uiPlayMode;
    league.m_uiPlayerMode = q.m_uiPlayerMode;
    league.m_uiDifficulty = q.m_uiSettingA;
    league.m_uiValueA = q.m_ucDamage;
    league.m_uiValueB = q.m_ucGhostCar;
    league.m_uiValueC = q.m_ucCatchUp;
    league.m_ucTraffic = q.m_ucTraffic;
    league.m_ucPolice = q.m_ucPolice;
    league.m_uiCurrentRace = 0;

    // The menu counts tracks from 0 and the table ids start at 1: index 4 is track 5. The car
    // indices below are turned into ids the same way.
    const std::int32_t trackId = static_cast<std::int32_t>(q.m_uiTrackIndex) + 1;
    if (!IsTrack(trackId))
        return Refuse(league, VoskString::Format("track %d has no record", trackId));
    CAppLeagueTrackData* race = league.AddRace();
    if (!race)
        return Refuse(league, VoskString("no room for the race"));
    race->m_uiTrackId = static_cast<std::uint32_t>(trackId);
    race->m_uiTimeOfDay = q.m_uiTimeOfDay;
    race->m_uiLapCount = LapsOfChoice(q.m_uiLapChoice);

    if (q.m_uiPlayMode == 3) {
        // In the chase the target is a time limit taken from the player's choice, not from the
        // highscores: choice 1 gives 240 seconds.
        league.m_fValueF = ChaseTargetTime(q.m_uiCopTimeChoice);
    } else {
        // A track without highscores has no target.
        float best = 0.0f;
        VoskString name;
        league.m_fValueF = m_kGame.GetHighscores().GetBestHighscore(trackId, best, name) ? best : 0.0f;
    }
    return true;
}

// Reads car, paint and preset of the chosen player from the saved game. Player 0 becomes racer 1
// and any other value racer 2, below the computer racers that start at 3. The car is not checked
// here, so the caller must have passed it through IsCar first.
void CAppFrontEndRaceSetUp::AddPlayer(CAppLeagueData& league, std::uint32_t player, std::int32_t role,
                                      std::int32_t start)
{
    const CAppGameDataQuickRace& q = m_kGame.GetQuickRace();
    const CAppGameDataOptions& options = m_kGame.GetOptions();
    const bool first = player == 0;
    AddRacer(league, first ? 1 : 2, static_cast<std::int32_t>(first ? q.m_uiCarIndex1 : q.m_uiCarIndex2) + 1,
             static_cast<std::int32_t>(first ? q.m_uiPaint1 : q.m_uiPaint2),
             first ? options.m_uiPlayer1Preset : options.m_uiPlayer2Preset, role, start);
}

bool CAppFrontEndRaceSetUp::SetUpQuickRace(CAppLeagueData& league)
{
    // Checks the track and writes the common part first; the cars are checked here afterwards,
    // before any racer is added. Each later refusal empties the league data again.
    if (!SetUpSingleRace(league))
        return false;
    const CAppGameDataQuickRace& q = m_kGame.GetQuickRace();
    const std::int32_t carId = static_cast<std::int32_t>(q.m_uiCarIndex1) + 1;
    if (!IsCar(carId))
        return Refuse(league, VoskString::Format("player 1's car %d has no record", carId));

    if (q.m_uiPlayerMode != 0) {
        const std::int32_t secondCar = static_cast<std::int32_t>(q.m_uiCarIndex2) + 1;
        if (!IsCar(secondCar))
            return Refuse(league, VoskString::Format("player 2's car %d has no record", secondCar));
        // Replaces the play mode SetUpSingleRace copied: two players drive a duel whatever mode
        // the settings hold. They start at 0 and 1, with no computer racers.
        league.m_uiPlayMode = 2;
        AddPlayer(league, 0, kRoleDuel, 0);
        AddPlayer(league, 1, kRoleDuel, 1);
        return true;
    }
    switch (q.m_uiPlayMode) {
    case 0: {
        // The first group holding the player's car, without it; with no such
        // group the list is empty and fills up with the player's car.
        std::vector<std::int32_t> opponents;
        // The groups are tried from 0 to 3 and the first match wins, so a car listed in two groups
        // meets the opponents of the lower one. An empty group cannot match and is passed over.
        for (std::int32_t group = 0; group < kOpponentGroups; ++group) {
            std::vector<std::int32_t> ids = ReadOpponentGroup(group);
            if (std::find(ids.begin(), ids.end(), carId) == ids.end())
                continue;
            // Takes out each copy of the player's car, so it can come back as an opponent just
            // through the filling up in AddOpponents.
            std::erase(ids, carId);
            opponents = std::move(ids);
            break;
        }
        // The three opponents become racers 3, 4 and 5 at starts 0, 1 and 2 with colours 0, 1 and
        // 2; the player then takes start 3 behind them.
        AddOpponents(league, 3, opponents, carId, -1);
        AddPlayer(league, 0, kRoleRacer, kPlayerStartPosition);
        return true;
    }
    case 1:
        AddPlayer(league, 0, kRoleTimeTrial, kPlayerStartPosition);
        return true;
    case 3:
        // The chase needs its other side: the player drives the police and
        // fugitives are found.
        if (q.m_uiRole != kVehiclePolice)
            return Refuse(
                league,
                VoskString::Format("a one-player chase needs the police car category, not %u", q.m_uiRole));
        // The count 0 is raised to 1 in AddFugitives, so the chase has a single fugitive, racer 3
        // at start 0.
        if (!AddFugitives(league, 0))
            return Refuse(league, VoskString("no fugitive car in [FugitiveVehicles] \"order\""));
        // The check above leaves 3 as the one possible value here, which is also kRoleCop.
        AddPlayer(league, 0, static_cast<std::int32_t>(q.m_uiRole), kPlayerStartPosition);
        return true;
    default:
        return Refuse(league, VoskString::Format("play mode %u has no one-player race", q.m_uiPlayMode));
    }
}

bool CAppFrontEndRaceSetUp::SetUpLeagueRace(CAppLeagueData& league)
{
    m_kRefusal = VoskString();
    const CAppMenuDataChampionship* championship = m_kMenu.FindCurrentChampionship();
    if (!championship)
        return Refuse(league,
                      VoskString::Format("championship %u has no record", m_kMenu.m_uiCurrentChampionship));
    // The championship's value serves as the index of the chosen league, so it is held against the
    // size of the league array before use.
    const std::uint32_t index = championship->m_uiValue;
    if (index >= std::size(championship->m_akLeagues))
        return Refuse(league, VoskString::Format("league %u of championship %u does not exist", index,
                                                 m_kMenu.m_uiCurrentChampionship));
    const CAppMenuDataLeague& e = championship->m_akLeagues[index];
    if (e.m_kRaces.empty())
        return Refuse(league, VoskString::Format("league %u has no races", index));
    const std::int32_t carId = static_cast<std::int32_t>(m_kMenu.m_uiChampionshipCar) + 1;
    if (!IsCar(carId))
        return Refuse(league, VoskString::Format("the league car %d has no record", carId));
    const std::int32_t colour = static_cast<std::int32_t>(m_kMenu.m_uiChampionshipPaint);

    league.Reset();
    league.m_uiRunType = 1;
    league.m_uiPlayMode = static_cast<std::uint32_t>(e.m_iRaceType);
    league.m_uiPlayerMode = 0;
    league.m_uiDifficulty = 1; // setting A
    league.m_ucTraffic = e.m_ucTraffic;
    league.m_ucPolice = e.m_ucPolice;
    // The league brings its own target; highscores and the chase times by difficulty play no part
    // here.
    league.m_fValueF = static_cast<float>(e.m_iTarget);
    league.m_uiCurrentRace = 0;
    league.m_uiValueA = 1;
    league.m_uiValueB = 0;
    league.m_uiValueC = 1;
    // All races of the league are added at once, with race 0 as the current one. One unknown track
    // refuses the whole league, whereas an unknown opponent car further down is just dropped,
    // since AddOpponents can fill that gap.
    for (const CAppMenuDataRace& r : e.m_kRaces) {
        if (!IsTrack(r.m_iTrackId))
            return Refuse(league, VoskString::Format("league track %d has no record", r.m_iTrackId));
        CAppLeagueTrackData* race = league.AddRace();
        if (!race)
            return Refuse(league, VoskString("no room for the league's races"));
        race->m_uiTrackId = static_cast<std::uint32_t>(r.m_iTrackId);
        race->m_uiTimeOfDay = static_cast<std::uint32_t>(r.m_iTimeOfDay);
        race->m_uiLapCount = static_cast<std::uint32_t>(r.m_iLaps);
    }

    // A copy, because AddOpponents removes what it draws and the league's own list must stay whole
    // for the next set-up.
    std::vector<std::int32_t> opponents;
    for (std::int32_t id : e.m_kOpponentCarIds)
        if (IsCar(id))
            opponents.push_back(id);
        else
            VoskLevelLog("Race set-up: league opponent car %d has no record; left out", id);
    const std::uint32_t preset = m_kGame.GetOptions().m_uiPlayer1Preset;
    switch (e.m_iRaceType) {
    case 0:
        std::erase(opponents, carId);
        // Colours run on from the player's: with colour 2 the opponents get 3, 0 and 1, so for
        // colours 0 to 3 none of the three shares the player's.
        AddOpponents(league, 3, opponents, carId, colour);
        AddRacer(league, 1, carId, colour, preset, kRoleRacer, kPlayerStartPosition);
        return true;
    case 1:
        AddRacer(league, 1, carId, colour, preset, kRoleTimeTrial, kPlayerStartPosition);
        return true;
    case 3: {
        // Limits the chase to three fugitives: five known cars give 3, two give 2. Because the
        // count never exceeds the list, AddOpponents adds no copy of the player's car here.
        const std::int32_t count = std::min<std::int32_t>(static_cast<std::int32_t>(opponents.size()), 3);
        if (count == 0)
            return Refuse(league, VoskString("the league's chase has no fugitive car"));
        AddOpponents(league, count, opponents, carId, colour);
        // AddOpponents writes the plain racer role, so value 6 is overwritten for all racers
        // present. This must happen before the player is added, or the player would become a
        // fugitive too.
        for (std::uint32_t i = 0; i < league.GetRacerCount(); ++i)
            league.GetRacer(i)->Set(6, kRoleFugitive);
        AddRacer(league, 1, carId, colour, preset, kRoleCop, kPlayerStartPosition);
        return true;
    }
    default:
        return Refuse(league, VoskString::Format("league play mode %d has no race", e.m_iRaceType));
    }
}

bool CAppFrontEndRaceSetUp::SetUpRoleRace(CAppLeagueData& league)
{
    if (!SetUpSingleRace(league))
        return false;
    const CAppGameDataQuickRace& q = m_kGame.GetQuickRace();
    // Play mode 3 also guarantees that SetUpSingleRace has set the chase time as the target.
    if (q.m_uiPlayerMode == 0 || q.m_uiPlayMode != 3)
        return Refuse(league, VoskString("the police chase needs two players in play mode 3"));
    for (std::int32_t carId :
         {static_cast<std::int32_t>(q.m_uiCarIndex1) + 1, static_cast<std::int32_t>(q.m_uiCarIndex2) + 1})
        if (!IsCar(carId))
            return Refuse(league, VoskString::Format("car %d has no record", carId));
    // Any category other than 3 makes player 1 the fugitive and player 2 the police, so the race
    // has one of each.
    const bool firstIsPolice = q.m_uiRole == kVehiclePolice;
    AddPlayer(league, 0, firstIsPolice ? kRoleCop : kRoleFugitive, 0);
    AddPlayer(league, 1, firstIsPolice ? kRoleFugitive : kRoleCop, 1);
    return true;
}

void CAppFrontEndRaceSetUp::AddOpponents(CAppLeagueData& league, std::int32_t count,
                                         std::vector<std::int32_t>& list, std::int32_t playerCarId,
                                         std::int32_t colour)
{
    // Brings the list up to count, so the draws below cannot run out: with count 3, cars 7 and 9
    // and player car 4 the list becomes 7, 9, 4.
    while (static_cast<std::int32_t>(list.size()) < count)
        list.push_back(playerCarId);
    // Colours run on from the given one (0, 1, 2 from -1); a colour below -1
    // starts at 0 as well.
    std::int32_t c = std::max(colour, -1);
    for (std::int32_t i = 0; i < count; ++i) {
        const std::int32_t k = Draw(static_cast<std::int32_t>(list.size()));
        const std::int32_t id = list[static_cast<std::size_t>(k)];
        // Drawn without putting back, so a car appears twice only if the list holds it twice. The
        // caller's list is left shorter by count.
        list.erase(list.begin() + k);
        c = (c + 1) % 4;
        AddRacer(league, kFirstComputerRacer + i, id, c, 0, kRoleRacer, i);
    }
}

bool CAppFrontEndRaceSetUp::AddFugitives(CAppLeagueData& league, std::int32_t count)
{
    count = std::max(count, 1);
    if (m_kGame.GetQuickRace().m_uiRole != kVehiclePolice)
        return false;
    const std::vector<std::int32_t> list = ReadCarList("FugitiveVehicles", "order");
    if (list.empty())
        return false;
    const std::int32_t size = static_cast<std::int32_t>(list.size());
    // One draw picks the starting place and the rest follow in list order, wrapping at the end:
    // five cars, start 3 and count 3 give places 3, 4 and 0. A count above the size repeats cars.
    const std::int32_t s = Draw(size);
    for (std::int32_t i = 0; i < count; ++i)
        AddRacer(league, kFirstComputerRacer + i, list[static_cast<std::size_t>((s + i) % size)], i % 4, 0,
                 kRoleFugitive, i);
    return true;
}
