// The front end's race set-ups over any choices: the first bytes choose the
// set-up (quick, league or police chase) and fill the saved game's quick-race
// values (indices out of range, unknown cars, any play mode, category and
// lap choice), the championship, league index, league car and colour, and
// the draws' seed; the rest is the main settings text with its opponent
// groups and fugitive list. Over the data set's own tables, each set-up
// either gives league data the race can run (at least one race, every track
// and car id a record of the tables, racer numbers and start positions
// unique, computer racers on places 0..7 with colours 0..3) or is refused
// with a reason and leaves no race and no racer.
#include "FuzzCommon.h"
#include "FuzzGameData.h"

#include "foundation/VoskIniFile.h"
#include "gamedata/AppGameData.h"
#include "gamedata/AppMenuData.h"
#include "gamedata/LeagueData.h"
#include "menu/game/frontend/AppFrontEndRaceSetUp.h"

#include <set>
#include <string>

namespace {

struct SWorld {
    CFuzzDatabase db;
    CAppGameData game;
    CAppMenuData menu;
    bool loaded = false;
    SWorld()
    {
        loaded = db.Load();
        if (!loaded)
            return;
        game.Init(db);
        menu.SetMainSettings(new CVoskIniFakeFile("korvu04.ini", VoskString("")));
        menu.Init(db);
    }
};

bool IsRecord(const CFixedRecord* record, std::int32_t id) { return record && record->GetId() == id; }

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static SWorld world;
    if (!world.loaded)
        return 0;
    const std::uint8_t kind = FuzzTake<std::uint8_t>(data, size) % 3;
    CAppGameDataQuickRace& q = world.game.GetQuickRace();
    q.m_uiPlayerMode = FuzzTake<std::uint8_t>(data, size) % 3;
    q.m_uiPlayMode = FuzzTake<std::uint8_t>(data, size) % 6;
    q.m_uiTrackIndex = FuzzTake<std::uint8_t>(data, size);
    q.m_uiTimeOfDay = FuzzTake<std::uint8_t>(data, size);
    q.m_uiCarIndex1 = FuzzTake<std::uint8_t>(data, size);
    q.m_uiCarIndex2 = FuzzTake<std::uint8_t>(data, size);
    q.m_uiPaint1 = FuzzTake<std::uint8_t>(data, size);
    q.m_uiPaint2 = FuzzTake<std::uint8_t>(data, size);
    q.m_uiLapChoice = FuzzTake<std::uint8_t>(data, size);
    q.m_uiRole = FuzzTake<std::uint8_t>(data, size) % 6;
    q.m_uiCopTimeChoice = FuzzTake<std::uint8_t>(data, size) % 5;
    world.menu.m_uiCurrentChampionship = FuzzTake<std::uint32_t>(data, size);
    world.menu.SetChampionshipCounter(0, FuzzTake<std::uint8_t>(data, size) % 6);
    world.menu.m_uiChampionshipCar = FuzzTake<std::uint8_t>(data, size);
    world.menu.m_uiChampionshipPaint = FuzzTake<std::uint8_t>(data, size);
    const std::uint32_t seed = FuzzTake<std::uint32_t>(data, size);
    const std::string text(reinterpret_cast<const char*>(data), size);
    CVoskRCPtr<CVoskIniFile> settings(
        new CVoskIniFakeFile("korvu04.ini", VoskString(text.data(), 0, static_cast<int>(text.size()))));

    CAppFrontEndRaceSetUp races(world.db, world.game, world.menu, settings.Get(), seed);
    CAppLeagueData league;
    const bool made = kind == 0   ? races.SetUpQuickRace(league)
                      : kind == 1 ? races.SetUpLeagueRace(league)
                                  : races.SetUpRoleRace(league);
    if (!made) {
        FUZZ_CHECK(!races.GetRefusal().IsEmpty());
        FUZZ_CHECK(league.GetRaceCount() == 0 && league.GetRacerCount() == 0);
        return 0;
    }
    FUZZ_CHECK(races.GetRefusal().IsEmpty());
    FUZZ_CHECK(league.GetRaceCount() >= 1 && league.GetRacerCount() >= 1);
    for (std::uint32_t i = 0; i < league.GetRaceCount(); ++i) {
        const auto id = static_cast<std::int32_t>(league.GetRace(i)->m_uiTrackId);
        FUZZ_CHECK(IsRecord(world.db.FindTrack(id), id));
    }
    std::set<std::uint32_t> numbers;
    std::set<std::uint32_t> starts;
    for (std::uint32_t i = 0; i < league.GetRacerCount(); ++i) {
        const CAppLeagueRacerData* racer = league.GetRacer(i);
        const auto car = static_cast<std::int32_t>(racer->Get(1));
        FUZZ_CHECK(IsRecord(world.db.FindCar(car), car));
        FUZZ_CHECK(numbers.insert(racer->m_uiRacerId).second);
        FUZZ_CHECK(starts.insert(racer->Get(7)).second);
        FUZZ_CHECK(racer->Get(7) < 8);
        if (racer->m_uiRacerId >= 3) {
            FUZZ_CHECK(racer->Get(3) == 0);
            FUZZ_CHECK(racer->Get(2) < 4);
        }
    }
    return 0;
}
