// The front end's race set-up: 100,000 one-player quick races per iteration
// over the data set's tables (four opponent groups read from the main
// settings, the player's group without the player's car, three opponents
// drawn, the target from the track's highscores), beside a plain loop that
// reads the same settings keys, checks the same ids against the tables and
// fills the same league records with the same random draws.
// Goal: at most 2 x the plain loop.
#include "../../fuzz/FuzzGameData.h"
#include "../BenchMain.h"

#include "foundation/VoskIniFile.h"
#include "foundation/VoskValueList.h"
#include "gamedata/AppGameData.h"
#include "gamedata/AppMenuData.h"
#include "gamedata/LeagueData.h"
#include "level/VoskRandom.h"
#include "menu/game/frontend/AppFrontEndRaceSetUp.h"

#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

// Each benchmark builds its own SWorld and sets up the same quick race again and again, with the
// loop number as the random seed. One side goes through CAppFrontEndRaceSetUp, the other fills the
// league by hand from the same tables and settings. The mean thread seconds per iteration go into
// two globals, from which main prints the ratio when both benchmarks ran.
constexpr int kSetUps = 100000;
// The player's car has id 1. Group0 lacks it and is passed over; group1 holds it and is taken,
// which leaves car 2 as the one other candidate if the table knows both ids.
constexpr const char* kSettings = "[QuickRaceGroup]\r\ngroup0=2\r\ngroup1=2,1\r\ngroup2=1,2\r\ngroup3=1\r\n";

double g_fSetUp = 0.0;
double g_fPlain = 0.0;

struct SWorld {
    CFuzzDatabase db;
    CAppGameData game;
    CAppMenuData menu;
    CVoskRCPtr<CVoskIniFile> settings{new CVoskIniFakeFile("korvu04.ini", VoskString(kSettings))};
    SWorld()
    {
        // The database is loaded before the game and menu data are initialised from it.
        db.Load();
        game.Init(db);
        menu.SetMainSettings(settings.Get());
        menu.Init(db);
        game.GetQuickRace() = CAppGameDataQuickRace();
        // Zero-based indices; the plain loop adds 1 to get the table ids, so this is track 1 and
        // car 1.
        game.GetQuickRace().m_uiTrackIndex = 0;
        game.GetQuickRace().m_uiCarIndex1 = 0;
    }
};

void BM_QuickRaceSetUp(benchmark::State& state)
{
    SWorld world;
    CAppLeagueData league;
    double seconds = 0.0;
    for (auto _ : state) {
        const double start = BenchThreadSeconds();
        for (int i = 0; i < kSetUps; ++i) {
            // A new object for each race, so its construction is part of the measured cost, as the
            // new CVoskRandom is in the plain loop.
            CAppFrontEndRaceSetUp races(world.db, world.game, world.menu, world.settings.Get(),
                                        static_cast<std::uint32_t>(i));
            benchmark::DoNotOptimize(races.SetUpQuickRace(league));
            benchmark::DoNotOptimize(league.GetRacer(0)->m_auiValues);
        }
        seconds += BenchThreadSeconds() - start;
    }
    g_fSetUp = seconds / static_cast<double>(state.iterations());
}

bool IsCar(const CAppFixedDatabase& db, std::int32_t id)
{
    const CCars* car = db.FindCar(id);
    // The id is compared too, so a record with a different id does not count as a match.
    return car && car->GetId() == id;
}

void BM_PlainFill(benchmark::State& state)
{
    SWorld world;
    CAppLeagueData league;
    const CAppGameDataQuickRace& q = world.game.GetQuickRace();
    std::vector<std::int32_t> ids;
    double seconds = 0.0;
    for (auto _ : state) {
        const double start = BenchThreadSeconds();
        for (int n = 0; n < kSetUps; ++n) {
            CVoskRandom random(static_cast<std::uint32_t>(n));
            // One league serves all the races, so it is reset before the race and racers are
            // added.
            league.Reset();
            league.m_uiPlayMode = q.m_uiPlayMode;
            league.m_uiValueA = q.m_ucDamage;
            const std::int32_t track = static_cast<std::int32_t>(q.m_uiTrackIndex) + 1;
            const CTrack* record = world.db.FindTrack(track);
            CAppLeagueTrackData* race = league.AddRace();
            race->m_uiTrackId = record && record->GetId() == track ? static_cast<std::uint32_t>(track) : 0;
            race->m_uiLapCount = 4;
            float best = 0.0f;
            VoskString name;
            // The target is the best time only when the lookup reports one, and 0 otherwise.
            league.m_fValueF = world.game.GetHighscores().GetBestHighscore(track, best, name) ? best : 0.0f;
            const std::int32_t car = static_cast<std::int32_t>(q.m_uiCarIndex1) + 1;
            ids.clear();
            const CVoskIniSection* section = world.settings->FindSection("QuickRaceGroup");
            // Stops at the first group that still has a car after the player's is taken out. A
            // group without the player's car is emptied, and so is one that holds nothing else,
            // and the search goes on.
            for (int g = 0; g < 4 && ids.empty(); ++g) {
                const VoskString list = section->GetString(VoskString::Format("group%d", g).GetChars(), "");
                const int count = VoskListItemCount(list.GetChars());
                for (int k = 0; k < count; ++k)
                    if (const int id = VoskListItemInt(list.GetChars(), k); IsCar(world.db, id))
                        ids.push_back(id);
                if (std::find(ids.begin(), ids.end(), car) == ids.end())
                    ids.clear();
                else
                    std::erase(ids, car);
            }
            // Pads with the player's own car up to three entries, so the draws below choose from
            // at least 3, 2 and 1 entries and never divide by zero. With the settings above the
            // list becomes 2, 1, 1.
            while (ids.size() < 3)
                ids.push_back(car);
            for (std::uint32_t i = 0; i < 3; ++i) {
                const std::int32_t k = random.Next() % static_cast<std::int32_t>(ids.size());
                CAppLeagueRacerData* racer = league.AddRacer(3 + i);
                racer->Set(1, static_cast<std::uint32_t>(ids[static_cast<std::size_t>(k)]));
                racer->Set(2, i);
                racer->Set(7, i);
                // A drawn entry is taken out, so a car comes up again only if the list holds it
                // more than once.
                ids.erase(ids.begin() + k);
            }
            // The player is added after the opponents and takes 3 in value 7, following their 0 to
            // 2.
            CAppLeagueRacerData* player = league.AddRacer(1);
            player->Set(1, static_cast<std::uint32_t>(car));
            player->Set(3, world.game.GetOptions().m_uiPlayer1Preset);
            player->Set(7, 3);
            benchmark::DoNotOptimize(league.GetRacer(0)->m_auiValues);
        }
        seconds += BenchThreadSeconds() - start;
    }
    g_fPlain = seconds / static_cast<double>(state.iterations());
}

BENCHMARK(BM_QuickRaceSetUp)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PlainFill)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    const int result = RunBenchmarksWithLegend(
        argc, argv,
        "The front end's race set-up: 100,000 one-player quick races per iteration (opponent groups read "
        "from the settings,\nthree opponents drawn), beside a plain loop reading the same keys and filling "
        "the same records with the same draws.\nGoal: at most 2 x the plain loop.\n");
    // Skipped when either benchmark was filtered out, which leaves its figure at 0.
    if (g_fSetUp > 0.0 && g_fPlain > 0.0)
        std::printf("set-up %.2f ms, plain loop %.2f ms: %.3f x (goal at most 2 x)\n", 1e3 * g_fSetUp,
                    1e3 * g_fPlain, g_fSetUp / g_fPlain);
    return result;
}
