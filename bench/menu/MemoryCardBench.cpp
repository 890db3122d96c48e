// The saved game's round trip through the memory-card pop-up: 100 cycles of
// saving (mode 3) and loading (mode 0) a saved game with 40 tracks of ten
// highscores each through the window of a menu state, frames on a fixed clock
// with zero message times (BM_CardWindowRoundTrip), beside the same work
// without the window: the game data written into a buffer, the card's Save
// and Load of it and the game data read back (BM_CardRoundTrip). Both sides
// save through the PC card into the same folder; the flushes of the file and
// its folder are left out on both (they would only measure the disk).
// Goal: at most 1.5 times the card's own round trip.
#include "../BenchCount.h"
#include "../BenchMain.h"
#include "MenuBenchData.h"

#include "ContentWriters.h"
#include "GameTables.h"
#include "MenuMaker.h"

#include "app/frame/AppGameServices.h"
#include "app/frame/AppSettingsFile.h"
#include "gamedata/AppDataManager.h"
#include "gamedata/MemoryCard.h"
#include "gamedata/SavedGameFile.h"
#include "menu/game/AppStateMenu.h"
#include "menu/game/WinMemoryCard.h"
#include "platform/system/PlatformFileSync.h"

#include <filesystem>
#include <memory>
#include <string>

namespace {

const int kCycles = BenchWork<int>(100, 4);
constexpr int kTracks = 40;
constexpr int kScoresPerTrack = 10;
constexpr float kDelta = 0.02f;

using menu_bench::BenchApp;

struct SBench {
    BenchApp* app = nullptr;
    CAppDataManager* data = nullptr;
    CVoskRCPtr<CAppStateMenu> menu;
    CVoskRCPtr<CWinMemoryCard> save;
    CVoskRCPtr<CWinMemoryCard> load;
    bool ok = true;

    SBench()
    {
        SAppGameServices services;
        services.pfnCreateDataManager = []() -> CAppDataManagerBase* { return new CAppDataManager; };
        SetAppGameServices(services);
        app = new BenchApp;
        data = dynamic_cast<CAppDataManager*>(app->GetDataManager());
        data->Init();
        CAppGameData& game = data->GetGameData();
        for (int track = 1; track <= kTracks; ++track)
            for (int i = 0; i < kScoresPerTrack; ++i)
                if (CAppGameDataTrackHighscores* list = game.GetHighscores().GetTrackHighscores(track))
                    list->Insert(30.0f + static_cast<float>(i) + static_cast<float>(track) * 0.5f,
                                 VoskString("Player name"));
        menu = new CAppStateMenu(VoskString("Menu"), 0);
        menu->Start();
        save = new CWinMemoryCard(menu.Get());
        save->SetMode(CWinMemoryCard::MODE_SAVE);
        load = new CWinMemoryCard(menu.Get());
        load->SetMode(CWinMemoryCard::MODE_STARTUP_LOAD);
    }
    ~SBench()
    {
        menu->Stop();
        save = nullptr;
        load = nullptr;
        menu = nullptr;
        delete app;
        SetAppGameServices(SAppGameServices());
    }
    // Shows the window and runs frames until it has finished.
    void Run(CWinMemoryCard* window)
    {
        menu->SetSubState(window);
        for (int frame = 0; frame < 1000 && !window->IsFinished(); ++frame) {
            app->Advance(kDelta);
            menu->Update();
        }
        ok = ok && window->IsFinished();
    }
};

void BM_CardWindowRoundTrip(benchmark::State& state)
{
    SBench bench;
    for (auto _ : state)
        for (int cycle = 0; cycle < kCycles; ++cycle) {
            bench.Run(bench.save.Get());
            bench.Run(bench.load.Get());
        }
    if (!bench.ok || bench.load->GetMessageId() != 408)
        state.SkipWithError("a cycle did not save and load");
    state.SetItemsProcessed(std::int64_t(state.iterations()) * kCycles);
}

void BM_CardRoundTrip(benchmark::State& state)
{
    SBench bench;
    CAppGameData& game = bench.data->GetGameData();
    const VoskString path = SavedGamePath(game);
    CVoskMemoryCard* card = CVoskMemoryCardManager::GetCard(0);
    bool ok = true;
    for (auto _ : state)
        for (int cycle = 0; cycle < kCycles; ++cycle) {
            std::unique_ptr<CVoskSaveGame> buffer(card->CreateSaveGame());
            ok = game.Write(*buffer) && ok;
            ok = card->Save(*buffer, path.GetChars(), game.GetSaveParameterA(), game.GetSaveParameterB()) &&
                 ok;
            std::unique_ptr<CVoskSaveGame> loaded(
                card->Load(path.GetChars(), game.GetSaveParameterA(), game.GetSaveParameterB()));
            ok = loaded && game.Read(*loaded, bench.data->GetDatabase()) && ok;
        }
    if (!ok)
        state.SkipWithError("a cycle did not save and load");
    state.SetItemsProcessed(std::int64_t(state.iterations()) * kCycles);
}

BENCHMARK(BM_CardWindowRoundTrip)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CardRoundTrip)->Unit(benchmark::kMillisecond);

// The data set's tables (with forty tracks) and menu scenes; the saves go
// to the settings folder beside them.
bool WriteCardData(std::string& error)
{
    std::filesystem::create_directories("settings");
    PlatformSetSyncFunction([](const char*) { return true; });
    AppSetSettingsFolder(VoskString((std::filesystem::current_path() / "settings").string().c_str()) + "/");
    bool written = content::WriteMenuFixtures(".", error);
    for (const auto& [name, ini] : content::GameDataFiles())
        written = written && content::WriteIni(name, ini);
    content::IniText tracks;
    tracks.Add("Track").lines = {{"TrackCount", std::to_string(kTracks)}};
    for (int i = 0; i < kTracks; ++i)
        tracks.Add("Track" + std::to_string(i)).lines = {{"Id", std::to_string(i + 1)}};
    content::IniText settings;
    settings.Add("MemoryCardPC").lines = {
        {"MessageTime", "0"}, {"ActionMessageTime", "0"}, {"ActionDelayTime", "0"}};
    written = written && content::WriteIni("data/Common/Track.ini", tracks) &&
              content::WriteIni("Korvu04.ini", settings);
    if (!written && error.empty())
        error = "the tables";
    return written;
}

} // namespace

int main(int argc, char** argv)
{
    return menu_bench::RunInDataFolder("korvu-bench-card", &WriteCardData, [&] {
        return RunBenchmarksWithLegend(
            argc, argv,
            "The saved game's round trip: 100 cycles of saving and loading a saved game of 40 tracks with\n"
            "ten highscores each, through the PC card into the player's settings folder (flushes left "
            "out).\n"
            "BM_CardWindowRoundTrip: through the memory-card pop-up of a menu state (mode 3, then mode 0),\n"
            "frames on a fixed clock with zero message times.\n"
            "Reference BM_CardRoundTrip: the game data written into a buffer, the card's Save and Load of\n"
            "it and the game data read back, without the window. Goal: at most 1.5x.");
    });
}
