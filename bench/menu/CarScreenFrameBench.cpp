// The car screen's frame on the OpenGL back end at 640x480: a menu state with
// the background and navigation windows under the car screen, 24 cars on
// its 31 card slots and the first car's preview turning in its colour, 2,000
// frames of the state's input pass, update and two render passes
// (BM_CarScreenFrame), beside drawing the same three scenes directly with
// their own cameras through the renderer, with the menu's alpha
// accumulator, as the menu state has shown them (BM_DirectCarScene).
// Goal: at most 1.25 times the direct draw.
#include "MenuBenchCars.h"
#include "MenuBenchScenes.h"

#include "app/scene/VoskNiScene.h"
#include "gamedata/AppMenuData.h"
#include "menu/game/AppStateMenu.h"
#include "menu/game/WinBackground.h"
#include "menu/game/frontend/WinSelectCar.h"

#include <string>
#include <vector>

namespace {

constexpr std::uint32_t kWidth = 640, kHeight = 480;
constexpr int kFrames = 2000;
constexpr int kCars = 24;

// The menu state over the renderer with the car screen open.
struct CarScreen : menu_bench::MenuStateScreen<CAppStateMenu> {
    CVoskRCPtr<CWinSelectCar> screen;

    bool Make()
    {
        if (!MakeApp(true))
            return false;
        CAppDataManager* data = GetGameData();
        if (!data)
            return false;
        data->Init();
        CAppMenuData& menuData = data->GetMenuData();
        std::int32_t cursor = -1;
        if (menuData.LoadNextCarEntry(cursor))
            for (cursor = 0; menuData.LoadNextCarEntry(cursor);) {
            }
        menuData.m_uiChampionshipMode = 0;
        data->GetGameData().GetQuickRace().m_uiCarIndex1 = 0;
        menu = new CAppStateMenu(VoskString("Menu"), 0);
        menu->Start();
        screen = new CWinSelectCar(menu.Get());
        menu->SetSubState(screen.Get());
        return OpenWindow(screen.Get()) && screen->GetCarIds().GetSize() == kCars &&
               screen->GetPreviewNode() && screen->GetPreviewNode()->GetChildCount() == 1;
    }
};

void BM_CarScreenFrame(benchmark::State& state)
{
    CarScreen screen;
    if (!screen.Make()) {
        state.SkipWithError("no renderer or the car screen did not open with its cars");
        return;
    }
    menu_bench::RunFrames(state, kFrames, [&] { screen.Frame(); });
}

// The same three window scenes (cards, swatches and the preview in place)
// drawn with their own cameras through the renderer with the menu's alpha
// accumulator, without the menu state.
void BM_DirectCarScene(benchmark::State& state)
{
    CarScreen screen;
    if (!screen.Make()) {
        state.SkipWithError("no renderer or the car screen did not open with its cars");
        return;
    }
    const std::vector<NiCamera*> cameras = menu_bench::WindowCameras(
        {screen.menu->GetBackgroundWindow(), screen.menu->GetNavigationWindow(), screen.screen.Get()});
    if (cameras.empty()) {
        state.SkipWithError("a window without its camera");
        return;
    }
    NiRenderer* renderer = screen.renderer;
    menu_bench::RunFrames(state, kFrames, [&] {
        menu_bench::Clear(renderer);
        menu_bench::DrawScenes(renderer, cameras, screen.menu->GetMenuAccumulator());
    });
}

BENCHMARK(BM_CarScreenFrame)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DirectCarScene)->Unit(benchmark::kMillisecond);

bool WriteCarData(std::string& error) { return menu_bench::WriteBenchCars(kCars, error); }

} // namespace

int main(int argc, char** argv)
{
    return menu_bench::RunOverMenuScenes(
        argc, argv, "korvu-bench-car-screen", kWidth, kHeight,
        "The car screen's frame at 640x480 on the OpenGL back end, 2,000 frames per iteration.\n"
        "BM_CarScreenFrame: a menu state with the background and navigation windows under the car\n"
        "screen (24 cars on its 31 card slots, four swatches, the preview turning in its colour): the\n"
        "state's input pass, update (menu level, windows) and two render passes.\n"
        "Reference BM_DirectCarScene: the same three window scenes, as the menu state has shown them,\n"
        "drawn directly with their own cameras through the renderer with the menu's alpha accumulator,\n"
        "without the menu state. Goal: at most 1.25x.",
        WriteCarData);
}
