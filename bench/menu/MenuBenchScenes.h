// Shared pieces of the menu drawing benchmarks: the application frame whose
// clock the benchmark sets, a clear of the whole screen, and the run of the
// GL benchmarks over the content maker's menu scenes written into a folder
// of the run's own, mounted as the data root.
#pragma once

#include "../../tests/support/FixedClockApp.h"
#include "../BenchGL.h"

#include "ContentWriters.h"
#include "MenuMaker.h"

#include "app/frame/Application.h"
#include "app/scene/SceneClassRegistration.h"
#include "engine/NiEngineRegistration.h"
#include "engine/core/VoskNiFileCreator.h"
#include "engine/render/NiCamera.h"
#include "engine/render/NiClusterAccumulator.h"
#include "foundation/VoskFileProvider.h"
#include "foundation/VoskVfs.h"
#include "menu/game/AppMenuLevel.h"
#include "menu/game/AppStateWindow.h"

#include <cstdio>
#include <filesystem>
#include <initializer_list>
#include <string>
#include <system_error>
#include <unistd.h>
#include <vector>

namespace menu_bench {

using BenchApp = FixedClockApp;

inline void Clear(NiRenderer* renderer)
{
    NiPointer<NiCamera> clear = new NiCamera;
    clear->SetRenderer(renderer);
    clear->ClearViewport(NiRenderer::CLEAR_ALL);
}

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

// Writes the menu scenes (and what writeMore adds, with the folder mounted
// as the content maker's output) into a new folder named after name, runs
// the program's GL benchmarks there and removes the folder again.
inline int RunOverMenuScenes(int argc, char** argv, const char* name, std::uint32_t width,
                             std::uint32_t height, const char* description,
                             bool (*writeMore)(std::string& error) = nullptr)
{
    NiRegisterEngineClasses();
    RegisterSceneFileClasses();
    VoskPushFileProvider(new CVoskNiFileCreator);
    const std::filesystem::path folder =
        std::filesystem::temp_directory_path() / (std::string(name) + "-" + std::to_string(::getpid()));
    std::filesystem::create_directories(folder);
    std::filesystem::current_path(folder);
    VfsAddPrefixDirectory("file:", "./");
    std::string error;
    int result = 1;
    bool written = content::WriteMenuFixtures(".", error);
    if (written && writeMore)
        written = content::MountOutput(folder.string()) && writeMore(error);
    if (written)
        result = bench_gl::RunGLBenchmarks(argc, argv, width, height, description);
    else
        std::printf("cannot write the menu scenes: %s\n", error.c_str());
    std::filesystem::current_path("/");
    std::error_code ignored;
    std::filesystem::remove_all(folder, ignored);
    return result;
}

} // namespace menu_bench
