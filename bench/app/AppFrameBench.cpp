// The application frame's own cost per frame: limiter, input update and event
// delivery, frame timer, root-state updates and both render passes, with a
// renderer that draws nothing and an empty scene. Goal: under 0.1 ms a frame.
// Also the time from the start of the program's run to its first presented
// frame on the demo data set, through the device renderer on the offscreen
// display. Goal: under 1 s.
#include "../../tests/support/StubRenderer.h"
#include "../BenchMain.h"
#include "../BenchScratch.h"

#include "DataSet.h"
#include "app/display/VoskNiRendererSettings.h"
#include "app/frame/AppState.h"
#include "app/frame/Application.h"
#include "app/scene/VoskNiCamera.h"
#include "app/scene/VoskNiScene.h"
#include "engine/core/VoskNiFileCreator.h"
#include "engine/render/NiCamera.h"
#include "engine/render/NiRenderer.h"
#include "foundation/VoskFileProvider.h"
#include "platform/window/PlatformWindow.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>

namespace {

// A renderer that accepts every call and draws nothing, shaped like a hardware
// device of 640x480x32.
class NullRenderer : public StubRenderer {
public:
    const char* GetDeviceName() const override { return "null"; }
    std::uint32_t GetFlags() const override { return 0x8; }
    unsigned int GetScreenWidth() const override { return 640; }
    unsigned int GetScreenHeight() const override { return 480; }
    unsigned int GetColorDepth() const override { return 32; }
    // Reports success without creating anything, so a caller that checks the result carries on as
    // if the texture were ready.
    bool CreateSourceTextureData(NiSourceTexture*) override { return true; }
};

// Matches the creator signature that VoskNiSetRendererCreator takes; the size, flags, windows and
// device description are ignored, so the renderer reports 640x480x32 whatever is asked for.
NiPointer<NiRenderer> CreateNullRenderer(unsigned int, unsigned int, unsigned int, std::uint32_t, gfx::Window,
                                         gfx::Window, const NiDX7DeviceDesc*)
{
    return NiPointer<NiRenderer>(new NullRenderer);
}

// A root state that runs forever, with a sub-state, drawing both passes.
class BusyState : public CAppState {
public:
    BusyState() : CAppState(VoskString("busy"), 1) {}
    // The child gives the state tree a second level, so the measured update covers more than a
    // lone root.
    void OnStart() override { SetSubState(new CAppState(VoskString("child"), 2)); }
    void DoUpdate() override
    {
        // The cast is unchecked: this state may only run under a CApplication, as it does in
        // BenchApp.
        static_cast<CApplication*>(GetApplication())->GetFrameTimer(false);
        CAppState::DoUpdate();
    }
};

class BenchApp : public CApplication {
public:
    BenchApp() : CApplication(4, "Korvu04", "Korvu04", "Korvu04.ini") {}
    void CreateRootState(CVoskRCPtr<CAppState>& out) override { out = new BusyState; }
};

void BM_FrameLoopOverhead(benchmark::State& state)
{
    setenv("SDL_VIDEODRIVER", "offscreen", 1);
    const auto folder = BenchScratchPath("korvu-appframe-bench");
    std::filesystem::create_directories(folder);
    // The ini file below is opened by a bare name, so the working folder must be set first, and
    // the folder must exist by then or this call throws.
    std::filesystem::current_path(folder);
    // Both spellings go, so settings left by an earlier run cannot survive beside the file written
    // next. Removing a file that is absent is not an error.
    std::filesystem::remove(folder / "Korvu04.ini");
    std::filesystem::remove(folder / "korvu04.ini");
    {
        std::FILE* f = std::fopen("Korvu04.ini", "w");
        std::fputs("[General]\nDisableSound=1\n", f);
        std::fclose(f);
    }
    VoskPushFileProvider(new CVoskNiFileCreator);
    // Must be in place before Initialize, so that the application gets the null renderer and not a
    // device one.
    VoskNiSetRendererCreator(&CreateNullRenderer);
    plat::RegisterWindowClass(NI_APPLICATION_CLASS, &NiApplication::WindowProc);
    {
        // The inner block ends the application's life before the creator is reset and the
        // destroyed windows are collected.
        BenchApp app;
        app.GetAppWindow()->Create(1);
        if (!app.Initialize()) {
            state.SkipWithError("start-up failed");
            return;
        }
        app.SetFrameRateDisplay(true);
        for (auto _ : state) {
            // The answer is dropped: the limiter's check is timed, but OnIdle runs on every
            // iteration whatever it says.
            app.IsFrameDue();
            app.OnIdle();
        }
        app.Terminate();
    }
    VoskNiSetRendererCreator(nullptr);
    plat::CollectDestroyedWindows();
    // A constant printed beside the result. Times are reported in microseconds, so 0.1 ms compares
    // with 100 in the time column.
    state.counters["goal_ms"] = 0.1;
}
BENCHMARK(BM_FrameLoopOverhead)->Unit(benchmark::kMicrosecond);

// --- start-up to the first present on the demo data

using Clock = std::chrono::steady_clock;
Clock::time_point g_runStart;
// Zero means that no frame has been timed; BM_FirstFrame relies on this to detect a failed run.
double g_firstFrameSeconds = 0.0;

// Shows the demo scene; in the update after the first present it notes the
// time and ends the run.
class FirstFrameState : public CAppState {
public:
    FirstFrameState() : CAppState(VoskString("first frame"), 1) {}
    void OnStart() override
    {
        auto* app = static_cast<CApplication*>(GetApplication());
        m_spScene = new CVoskNiScene;
        VoskString path, error;
        app->GetDataPath(path, VoskString("demo.nif"), "nif");
        // If loading fails the camera stays null, and pass 0 then draws nothing.
        if (m_spScene->Load(path.GetChars(), error, true)) {
            m_spCamera = m_spScene->AddDefaultCamera();
            if (m_spCamera.IsValid())
                m_spCamera->GetCamera()->SetRenderer(app->GetRenderer());
        }
        app->SetFrameRateDisplay(true);
    }
    void OnStop() override
    {
        // The camera came from the scene, so its reference is dropped first. The member order
        // gives the same sequence on destruction.
        m_spCamera = nullptr;
        m_spScene = nullptr;
    }
    void DoUpdate() override
    {
        static_cast<CApplication*>(GetApplication())->GetFrameTimer(false);
        // The first update makes this 1 and its frame is then presented; the second makes it 2 and
        // takes the time. Testing for equality keeps a later update from overwriting the result.
        if (++m_updates == 2) {
            g_firstFrameSeconds = std::chrono::duration<double>(Clock::now() - g_runStart).count();
            GetApplication()->PostQuit();
        }
    }
    void DoRender(std::uint32_t pass) override
    {
        if (pass == 0 && m_spCamera.IsValid())
            m_spCamera->GetCamera()->RenderScene();
        else if (pass == 1)
            GetApplication()->GetCamera()->RenderScene();
    }

private:
    CVoskRCPtr<CVoskNiScene> m_spScene;
    CVoskRCPtr<CVoskNiCamera> m_spCamera;
    int m_updates = 0;
};

class FirstFrameApp : public CApplication {
public:
    FirstFrameApp() : CApplication(4, "Korvu04", "Korvu04", "Korvu04.ini") {}
    void CreateRootState(CVoskRCPtr<CAppState>& out) override { out = new FirstFrameState; }
};

void BM_FirstFrame(benchmark::State& state)
{
    setenv("SDL_VIDEODRIVER", "offscreen", 1);
    const auto folder = BenchScratchPath("korvu-firstframe-bench");
    std::filesystem::remove_all(folder);
    std::string error;
    if (!content::MakeDataSet(folder.string(), error)) {
        state.SkipWithError(("demo data: " + error).c_str());
        return;
    }
    std::filesystem::current_path(folder);
    setenv("XDG_RUNTIME_DIR", folder.c_str(), 1);
    NiSetApplicationFactory([]() -> NiApplication* { return new FirstFrameApp; });
    for (auto _ : state) {
        // Cleared each time, so a run that quits early cannot pass with the previous iteration's
        // time.
        g_firstFrameSeconds = 0.0;
        g_runStart = Clock::now();
        NiApplication::ResetFrameState();
        // Returns only when the run is over, which FirstFrameState brings about with PostQuit.
        const int code = NiAppMain("", 1);
        if (code != 0 || g_firstFrameSeconds <= 0.0) {
            state.SkipWithError("the run did not present a frame");
            break;
        }
        // Only the time to the first frame counts; shutdown inside NiAppMain is left out. A value
        // of 0.25, for example, is reported as 250 ms.
        state.SetIterationTime(g_firstFrameSeconds);
    }
    NiSetApplicationFactory(nullptr);
    state.counters["goal_s"] = 1.0;
}
// Manual time makes the library use SetIterationTime in place of its own clock. The count is fixed
// at five because each iteration is a whole program run.
BENCHMARK(BM_FirstFrame)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);

} // namespace

int main(int argc, char** argv)
{
    return RunBenchmarksWithLegend(
        argc, argv,
        "Frame loop overhead: one frame of the application frame without drawing "
        "(limiter, input, timer, state tree, both passes, counter). Goal: under "
        "100 us a frame.\nFirst frame: from the start of the program's run to its first "
        "present on the demo data set (offscreen). Goal: under 1 s.\n");
}
