// The front end's loading: 20 starts of a front end whose loading screen
// runs its stages one per frame on a fixed clock (the application's preload
// of four batches, the two pop-ups, the menu data's track and car entries,
// the screens, the menu sounds) until it closes (BM_FrontEndLoading),
// beside the same loads in a plain loop: the preload's batches, the
// entries, the pop-ups and the same screens with their scenes
// (BM_PlainFrontEndLoads). Each start drops the preload and the entries
// first, so both sides load everything; 24 cars are offered. Goal: at most
// 1.15 times the plain loop.
#include "../BenchCount.h"
#include "../BenchMain.h"
#include "MenuBenchCars.h"
#include "MenuBenchData.h"

#include "CarMaker.h"
#include "ContentWriters.h"
#include "GameTables.h"
#include "MenuMaker.h"
#include "menus/FrontEndSelectScenes.h"

#include "app/frame/AppGameServices.h"
#include "gamedata/AppDataManager.h"
#include "gamedata/AppMenuData.h"
#include "menu/game/AppStateMenu.h"
#include "menu/game/WinMemoryCard.h"
#include "menu/game/WinProgress.h"
#include "menu/game/frontend/AppFrontEndBuilder.h"
#include "menu/game/frontend/WinCredits.h"
#include "menu/game/frontend/WinLoadMenu.h"
#include "menu/game/frontend/WinRacerSetup.h"
#include "menu/game/frontend/WinSelectCar.h"
#include "menu/game/frontend/WinSelectRole.h"
#include "menu/game/frontend/WinSelectTrack.h"

#include <string>
#include <vector>

namespace {

const int kStarts = BenchWork<int>(20, 2);
// The cars the front end offers: their menu entries load a step a frame.
constexpr int kCars = 24;
constexpr float kDelta = 0.02f;

using menu_bench::BenchApp;

// A front end that makes the screens this program has: the choice screens,
// the credits, the progress screen and the memory-card window.
class BenchFrontEnd : public CAppStateMenu, public CAppFrontEndBuilder {
public:
    BenchFrontEnd() : CAppStateMenu(VoskString("FrontEnd"), 1) {}
    void CreateFrontEndWindow(std::int32_t window) override
    {
        CAppStateWindowBase* made = nullptr;
        switch (window) {
        case WINDOW_CREDITS:
            made = new CWinCredits(this);
            break;
        case WINDOW_PROGRESS:
            made = new CWinProgress(this);
            break;
        case WINDOW_MEMORY_CARD:
            made = new CWinMemoryCard(this);
            break;
        case WINDOW_RACER_SETUP:
            made = new CWinRacerSetup(this);
            break;
        case WINDOW_SELECT_CAR:
            made = new CWinSelectCar(this);
            break;
        case WINDOW_SELECT_ROLE:
            made = new CWinSelectRole(this);
            break;
        case WINDOW_SELECT_TRACK:
            made = new CWinSelectTrack(this);
            break;
        default:
            return;
        }
        windows.push_back(made);
        made->LoadScene();
    }
    void SetUpMenuSounds() override {}
    void OnStop() override
    {
        CAppStateMenu::OnStop();
        windows.clear();
    }

    std::vector<CVoskRCPtr<CAppStateWindowBase>> windows;
};

struct SBench {
    BenchApp* app = nullptr;
    CAppDataManager* data = nullptr;

    SBench()
    {
        SAppGameServices services;
        services.pfnCreateDataManager = []() -> CAppDataManagerBase* { return new CAppDataManager; };
        SetAppGameServices(services);
        app = new BenchApp;
        data = dynamic_cast<CAppDataManager*>(app->GetDataManager());
        data->Init();
    }
    ~SBench()
    {
        delete app;
        SetAppGameServices(SAppGameServices());
    }
    // What a start finds: no preload and no entries yet.
    void Forget()
    {
        app->ReleasePreload();
        data->GetMenuData().ResetTrackEntries();
        data->GetMenuData().ResetCarEntries();
    }
};

void BM_FrontEndLoading(benchmark::State& state)
{
    SBench bench;
    bool ok = true;
    for (auto _ : state) {
        for (int start = 0; start < kStarts; ++start) {
            bench.Forget();
            CVoskRCPtr<BenchFrontEnd> frontEnd(new BenchFrontEnd);
            frontEnd->Start();
            CVoskRCPtr<CWinLoadMenu> loading(new CWinLoadMenu(frontEnd.Get()));
            loading->LoadScene();
            frontEnd->SetSubState(loading.Get());
            for (int frame = 0; frame < 500 && !loading->IsFinished(); ++frame) {
                bench.app->Advance(kDelta);
                frontEnd->Update();
            }
            ok = ok && loading->IsFinished() && frontEnd->windows.size() == 7;
            frontEnd->Stop();
        }
    }
    if (!ok)
        state.SkipWithError("the loading screen did not build the front end");
    state.SetItemsProcessed(std::int64_t(state.iterations()) * kStarts);
}

void BM_PlainFrontEndLoads(benchmark::State& state)
{
    SBench bench;
    bool ok = true;
    for (auto _ : state) {
        for (int start = 0; start < kStarts; ++start) {
            bench.Forget();
            CVoskRCPtr<BenchFrontEnd> frontEnd(new BenchFrontEnd);
            frontEnd->Start();
            CVoskRCPtr<CWinLoadMenu> loading(new CWinLoadMenu(frontEnd.Get()));
            loading->LoadScene();
            int cursor = -1;
            if (bench.app->Preload(cursor))
                for (cursor = 0; bench.app->Preload(cursor);) {
                }
            frontEnd->CreatePopups();
            CAppMenuData& menu = bench.data->GetMenuData();
            std::int32_t entry = -1;
            if (menu.LoadNextTrackEntry(entry))
                for (entry = 0; menu.LoadNextTrackEntry(entry);) {
                }
            entry = -1;
            if (menu.LoadNextCarEntry(entry))
                for (entry = 0; menu.LoadNextCarEntry(entry);) {
                }
            for (std::int32_t window = 0; window < CAppFrontEndBuilder::WINDOW_COUNT; ++window)
                frontEnd->CreateFrontEndWindow(window);
            frontEnd->SetUpMenuSounds();
            ok = ok && frontEnd->windows.size() == 7;
            frontEnd->Stop();
        }
    }
    if (!ok)
        state.SkipWithError("the plain loop did not build the front end");
    state.SetItemsProcessed(std::int64_t(state.iterations()) * kStarts);
}

BENCHMARK(BM_FrontEndLoading)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PlainFrontEndLoads)->Unit(benchmark::kMillisecond);

// The data set's tables, menu scenes, cards and previews; a preload list of
// four batches over the cards and previews.
bool WriteFrontEndData(std::string& error)
{
    if (!content::WriteMenuFixtures(".", error) || !menu_bench::WriteBenchCars(kCars, error))
        return false;
    content::IniText preload;
    preload.Add("Batch0").lines = {{"Destination", "TextureCache"},
                                   {"DefaultFolder", "menu"},
                                   {"0", "ImgCarSelect01.nif"},
                                   {"1", "ImgCarSelect02.nif"}};
    preload.Add("Batch1").lines = {
        {"Destination", "TextureCache"}, {"DefaultFolder", "menu"}, {"0", "ImgTrack01.nif"}};
    preload.Add("Batch2").lines = {{"Destination", "MiscNifCache"},
                                   {"DefaultFolder", "vehicle"},
                                   {"DefaultParam", "VOSK_ROOT_OBJECT_NAME"},
                                   {"0", "MenuRacer01.nif"}};
    preload.Add("Batch3").lines = {{"Destination", "MiscNifCache"},
                                   {"DefaultFolder", "vehicle"},
                                   {"DefaultParam", "VOSK_ROOT_OBJECT_NAME"},
                                   {"0", "MenuRacer02.nif"}};
    if (content::WriteIni("data/ini/PreLoad.INI", preload))
        return true;
    error = "the preload list";
    return false;
}

} // namespace

int main(int argc, char** argv)
{
    return menu_bench::RunInDataFolder("korvu-bench-front-end", &WriteFrontEndData, [&] {
        return RunBenchmarksWithLegend(
            argc, argv,
            "The front end's loading, 20 starts per iteration, each with the preload and the menu data's\n"
            "entries dropped first; 24 cars.\n"
            "BM_FrontEndLoading: the loading screen of a front end runs its stages one per frame on a fixed\n"
            "clock (preload of four batches, pop-ups, track and car entries, seven screens with their\n"
            "scenes) until it closes.\n"
            "Reference BM_PlainFrontEndLoads: the same loads in a plain loop. Goal: at most 1.15x.");
    });
}
