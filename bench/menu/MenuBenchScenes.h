// Shared pieces of the menu drawing benchmarks: a clear of the whole screen,
// the frame loop of a benchmark, a menu state shown over a renderer of its
// own, the direct drawing of window scenes the references do, and the run of
// the GL benchmarks over the content maker's menu scenes written into a
// folder of the run's own, mounted as the data root.
#pragma once

#include "../BenchGL.h"
#include "MenuBenchData.h"

#include "MenuMaker.h"

#include "app/frame/AppGameServices.h"
#include "engine/render/NiCamera.h"
#include "engine/render/NiClusterAccumulator.h"
#include "foundation/VoskVfs.h"
#include "gamedata/AppDataManager.h"
#include "menu/game/AppMenuLevel.h"
#include "menu/game/AppStateWindow.h"

#include <cstdint>
#include <initializer_list>
#include <string>
#include <vector>

namespace menu_bench {

inline void Clear(NiRenderer* renderer)
{
    NiPointer<NiCamera> clear = new NiCamera;
    clear->SetRenderer(renderer);
    clear->ClearViewport(NiRenderer::CLEAR_ALL);
}

// The benchmark's loop: frames calls of frame an iteration, the GL work
// finished at its end; the items counted are the frames.
template <class Frame>
void RunFrames(benchmark::State& state, int frames, Frame&& frame)
{
    for (auto _ : state) {
        for (int i = 0; i < frames; ++i)
            frame();
        glFinish();
    }
    state.SetItemsProcessed(std::int64_t(state.iterations()) * frames);
}

// A menu state over a renderer of its own, on an application whose frame
// clock steps 1/60 s a frame: a frame is the state's input pass, its update
// and its two render passes over a cleared screen, as the game shows a menu.
template <class State>
struct MenuStateScreen {
    static constexpr float kDelta = 1.0f / 60.0f;

    NiPointer<NiDX7Renderer> renderer;
    BenchApp* app = nullptr;
    CVoskRCPtr<State> menu;
    float time = 0.0f;
    bool gameData = false;

    // The renderer and the application over it, with the game's data
    // manager when asked for; false without a renderer.
    bool MakeApp(bool withGameData = false)
    {
        renderer = bench_gl::CreateRenderer();
        if (!renderer)
            return false;
        if (withGameData) {
            SAppGameServices services;
            services.pfnCreateDataManager = []() -> CAppDataManagerBase* { return new CAppDataManager; };
            SetAppGameServices(services);
            gameData = true;
        }
        app = new BenchApp;
        app->SetRenderer(renderer);
        return true;
    }
    CAppDataManager* GetGameData() const { return dynamic_cast<CAppDataManager*>(app->GetDataManager()); }
    // Frames until the window is open (at most 100); false when it is not.
    bool OpenWindow(CAppStateWindowBase* window)
    {
        for (int frame = 0; frame < 100 && window->GetWindowState() != CAppStateWindowBase::WINDOW_OPEN;
             ++frame)
            Frame();
        return window->GetWindowState() == CAppStateWindowBase::WINDOW_OPEN;
    }
    void Frame()
    {
        time += kDelta;
        app->SetFrame(time, kDelta);
        menu->PreUpdate();
        menu->Update();
        Clear(renderer);
        menu->Render(0);
        menu->Render(1);
    }
    ~MenuStateScreen()
    {
        if (menu.IsValid())
            menu->Stop();
        menu = nullptr;
        delete app;
        if (gameData)
            SetAppGameServices(SAppGameServices());
        renderer = nullptr;
        NiDX7Devices::Shutdown();
    }
};

// The cameras of the windows' scenes, in order; empty when a window has
// none.
inline std::vector<NiCamera*> WindowCameras(std::initializer_list<CAppStateWindowBase*> windows)
{
    std::vector<NiCamera*> cameras;
    for (CAppStateWindowBase* window : windows) {
        CVoskNiCamera* camera =
            window->GetMenuWindow() ? window->GetMenuWindow()->GetCameras().GetCurrent() : nullptr;
        if (!camera || !camera->GetCamera())
            return {};
        cameras.push_back(camera->GetCamera());
    }
    return cameras;
}

// Draws the scenes with their cameras through the renderer with the menu's
// alpha accumulator, as a menu state shows its windows.
inline void DrawScenes(NiRenderer* renderer, const std::vector<NiCamera*>& cameras,
                       NiAccumulator* accumulator)
{
    for (NiCamera* camera : cameras) {
        NiPointer<NiAccumulator> previous = renderer->GetAccumulator();
        renderer->SetAccumulator(accumulator);
        camera->RenderScene();
        renderer->SetAccumulator(previous);
    }
}

// Writes the menu scenes (and what writeMore adds) into a new folder named
// after name, runs the program's GL benchmarks there and removes the folder
// again.
inline int RunOverMenuScenes(int argc, char** argv, const char* name, std::uint32_t width,
                             std::uint32_t height, const char* description,
                             bool (*writeMore)(std::string& error) = nullptr)
{
    return RunInDataFolder(
        name,
        [writeMore](std::string& error) {
            // Scenes the benchmarks read by a "file:" name, from this folder.
            VfsAddPrefixDirectory("file:", "./");
            return content::WriteMenuFixtures(".", error) && (!writeMore || writeMore(error));
        },
        [&] { return bench_gl::RunGLBenchmarks(argc, argv, width, height, description); });
}

} // namespace menu_bench
