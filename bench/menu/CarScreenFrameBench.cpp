// The car screen's frame on the OpenGL back end at 640x480: a menu state with
// the background and navigation windows under the car screen, 24 cars on
// its 31 card slots and the first car's preview turning in its colour, 2,000
// frames of the state's update and its two render passes
// (BM_CarScreenFrame), beside drawing the same three scenes directly with
// their own cameras through the renderer, with the menu's alpha
// accumulator, as the menu state has shown them (BM_DirectCarScene).
// Goal: at most 1.25 times the direct draw.
#include "MenuBenchCars.h"
#include "MenuBenchScenes.h"

#include "app/frame/AppGameServices.h"
#include "app/scene/VoskNiScene.h"
#include "engine/render/NiClusterAccumulator.h"
#include "gamedata/AppDataManager.h"
#include "gamedata/AppMenuData.h"
#include "menu/game/AppMenuLevel.h"
#include "menu/game/AppStateMenu.h"
#include "menu/game/WinBackground.h"
#include "menu/game/frontend/WinSelectCar.h"

#include <initializer_list>
#include <string>
#include <vector>

namespace {

constexpr std::uint32_t kWidth = 640, kHeight = 480;
constexpr int kFrames = 2000;
constexpr int kCars = 24;
constexpr float kDelta = 1.0f / 60.0f;

using menu_bench::BenchApp;
using menu_bench::Clear;

// The menu state over the renderer with the car screen open.
struct CarScreen {
    NiPointer<NiDX7Renderer> renderer;
    BenchApp* app = nullptr;
    CVoskRCPtr<CAppStateMenu> menu;
    CVoskRCPtr<CWinSelectCar> screen;
    float time = 0.0f;

    bool Make()
    {
        renderer = bench_gl::CreateRenderer();
        if (!renderer)
            return false;
        SAppGameServices services;
        services.pfnCreateDataManager = []() -> CAppDataManagerBase* { return new CAppDataManager; };
        SetAppGameServices(services);
        app = new BenchApp;
        app->SetRenderer(renderer);
        auto* data = dynamic_cast<CAppDataManager*>(app->GetDataManager());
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
        for (int frame = 0; frame < 100 && screen->GetWindowState() != CAppStateWindowBase::WINDOW_OPEN;
             ++frame)
            Frame();
        return screen->GetWindowState() == CAppStateWindowBase::WINDOW_OPEN &&
               screen->GetCarIds().GetSize() == kCars && screen->GetPreviewNode() &&
               screen->GetPreviewNode()->GetChildCount() == 1;
    }
    void Frame()
    {
        time += kDelta;
        app->SetFrame(time, kDelta);
        menu->Update();
        Clear(renderer);
        menu->Render(0);
        menu->Render(1);
    }
    ~CarScreen()
    {
        if (menu.IsValid())
            menu->Stop();
        screen = nullptr;
        menu = nullptr;
        delete app;
        SetAppGameServices(SAppGameServices());
        renderer = nullptr;
        NiDX7Devices::Shutdown();
    }
};

void BM_CarScreenFrame(benchmark::State& state)
{
    CarScreen screen;
    if (!screen.Make()) {
        state.SkipWithError("no renderer or the car screen did not open with its cars");
        return;
    }
    for (auto _ : state) {
        for (int frame = 0; frame < kFrames; ++frame)
            screen.Frame();
        glFinish();
    }
    state.SetItemsProcessed(std::int64_t(state.iterations()) * kFrames);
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
    std::vector<NiCamera*> cameras;
    for (CAppStateWindowBase* window : std::initializer_list<CAppStateWindowBase*>{
             screen.menu->GetBackgroundWindow(), screen.menu->GetNavigationWindow(), screen.screen.Get()}) {
        CVoskNiCamera* camera =
            window->GetMenuWindow() ? window->GetMenuWindow()->GetCameras().GetCurrent() : nullptr;
        if (!camera || !camera->GetCamera()) {
            state.SkipWithError("a window without its camera");
            return;
        }
        cameras.push_back(camera->GetCamera());
    }
    NiRenderer* renderer = screen.renderer;
    for (auto _ : state) {
        for (int frame = 0; frame < kFrames; ++frame) {
            Clear(renderer);
            for (NiCamera* camera : cameras) {
                NiPointer<NiAccumulator> previous = renderer->GetAccumulator();
                renderer->SetAccumulator(screen.menu->GetMenuAccumulator());
                camera->RenderScene();
                renderer->SetAccumulator(previous);
            }
        }
        glFinish();
    }
    state.SetItemsProcessed(std::int64_t(state.iterations()) * kFrames);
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
        "state's update (menu level, windows) and its two render passes.\n"
        "Reference BM_DirectCarScene: the same three window scenes, as the menu state has shown them,\n"
        "drawn directly with their own cameras through the renderer with the menu's alpha accumulator,\n"
        "without the menu state. Goal: at most 1.25x.",
        WriteCarData);
}
