// A menu screen's frame on the OpenGL back end at 640x480: a menu state with
// the demo data set's background and navigation windows under the yes/no
// pop-up as its current window, 2,000 frames of the state's input pass,
// update and two render passes (BM_MenuScreenFrame), beside drawing the same
// three scenes directly with their own cameras through the renderer, with an
// alpha accumulator, as the menu state has shown them (BM_DirectScenes).
// Goal: at most 1.25 times the direct draw.
#include "MenuBenchScenes.h"

#include "app/scene/VoskNiScene.h"
#include "menu/game/AppStateMenu.h"
#include "menu/game/WinBackground.h"
#include "menu/game/WinPopups.h"

#include <vector>

namespace {

constexpr std::uint32_t kWidth = 640, kHeight = 480;
constexpr int kFrames = 2000;

// The menu state over the renderer, its yes/no pop-up current and shown.
struct MenuScreen : menu_bench::MenuStateScreen<CAppStateMenu> {
    bool Make()
    {
        if (!MakeApp())
            return false;
        menu = new CAppStateMenu(VoskString("Menu"), 0);
        menu->Start();
        menu->CreatePopups();
        menu->SetSubState(menu->GetYesNoPopup());
        return OpenWindow(menu->GetYesNoPopup());
    }
};

void BM_MenuScreenFrame(benchmark::State& state)
{
    MenuScreen screen;
    if (!screen.Make()) {
        state.SkipWithError("no renderer or the pop-up did not open");
        return;
    }
    menu_bench::RunFrames(state, kFrames, [&] { screen.Frame(); });
}

// The same three window scenes, as the menu state has shown them, drawn with
// their own cameras through the renderer with the menu's alpha accumulator,
// without the menu state.
void BM_DirectScenes(benchmark::State& state)
{
    MenuScreen screen;
    if (!screen.Make()) {
        state.SkipWithError("no renderer or the pop-up did not open");
        return;
    }
    const std::vector<NiCamera*> cameras =
        menu_bench::WindowCameras({screen.menu->GetBackgroundWindow(), screen.menu->GetNavigationWindow(),
                                   screen.menu->GetYesNoPopup()});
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

BENCHMARK(BM_MenuScreenFrame)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DirectScenes)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    return menu_bench::RunOverMenuScenes(
        argc, argv, "korvu-bench-menu", kWidth, kHeight,
        "A menu screen's frame at 640x480 on the OpenGL back end, 2,000 frames per iteration.\n"
        "BM_MenuScreenFrame: a menu state with the background and navigation windows under the yes/no\n"
        "pop-up: the state's input pass, update (menu level, windows) and two render passes.\n"
        "Reference BM_DirectScenes: the same three window scenes, as the menu state has shown them,\n"
        "drawn directly with their own cameras through the renderer with the menu's alpha accumulator,\n"
        "without the menu state. Goal: at most 1.25x.");
}
