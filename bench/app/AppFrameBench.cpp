// The application frame's own cost per frame: limiter, input update and event
// delivery, frame timer, root-state updates and both render passes, with a
// renderer that draws nothing and an empty scene. Goal: under 0.1 ms a frame.
// The first frame of the game (start-up to the first present) is measured by
// the program itself: run korvu04 with KORVU_FIRST_FRAME=1 set.
#include "../BenchMain.h"

#include "app/AppState.h"
#include "app/Application.h"
#include "engine/core/VoskNiFileCreator.h"
#include "engine/render/NiRenderer.h"
#include "foundation/VoskFileProvider.h"
#include "platform/PlatformWindow.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>

namespace {

// A renderer that accepts every call and draws nothing.
class NullRenderer : public NiRenderer {
public:
    const char* GetDeviceName() const override { return "null"; }
    std::uint32_t GetFlags() const override { return 0x8; }
    const NiPixelFormat* FindTextureFormat(const NiTexture::FormatPreferences&) override { return nullptr; }
    bool SetRenderTarget(NiRenderedTexture*) override { return true; }
    bool PresentFrame() override { return true; }
    bool ClearBuffers(const NiRect<float>*, std::uint32_t) override { return true; }
    unsigned int GetScreenWidth() const override { return 640; }
    unsigned int GetScreenHeight() const override { return 480; }
    unsigned int GetColorDepth() const override { return 32; }
    NiPixelData* CaptureScreenRect(const NiRect<int>*) override { return nullptr; }
    void DrawBlitSource(NiBltSource*, const NiRect<int>*, unsigned int, unsigned int) override {}
    bool SetClearColor(const NiColor&) override { return true; }
    bool PrecacheTexture(NiTexture*, bool, bool) override { return false; }
    void PurgeAllTextures(std::uint32_t) override {}
    void PurgeTexture(NiTexture*) override {}
    bool SetTextureManagerMode(std::uint32_t) override { return false; }
    std::uint32_t GetTextureManagerMode() const override { return 0; }
    void SetCameraView(const NiPoint3&, const NiPoint3&, const NiPoint3&, const NiPoint3&, const NiFrustum&,
                       const NiRect<float>&) override
    {
    }
    void DrawTriShape(NiTriShapeData*, NiSkinInstance*, const NiTransform&, const NiBound&) override {}
    void DrawTriangles(NiTrianglesData*, const NiTransform&, const NiBound&) override {}
    void DrawTriStrip(NiTriStripData*, const NiTransform&, const NiBound&) override {}
    void DrawTriStrips(NiTriStripsData*, NiSkinInstance*, const NiTransform&, const NiBound&) override {}
    void DrawParticles(NiParticlesData*, const NiTransform&, const NiBound&) override {}
    void DrawLines(NiLinesData*, const NiTransform&, const NiBound&) override {}
    void DrawScreenPolygon(NiScreenPolygon*) override {}
    void DrawScreenTexture(NiScreenTexture*) override {}
    bool SetClipPlaneHint(std::uint32_t, std::uint32_t, std::uint32_t, std::uint32_t) override
    {
        return false;
    }
    bool CreateSourceTextureData(NiSourceTexture*) override { return true; }
    bool CreateRenderedTextureData(NiRenderedTexture*) override { return false; }
    NiPalette::RendererData* CreatePaletteData(NiPalette*) override { return nullptr; }
    unsigned int GetCachedGeometrySize(NiGeometryData*) override { return 0; }
    std::uint32_t ReservedE(std::uint32_t) override { return 0; }
};

NiPointer<NiRenderer> CreateNullRenderer(bool, std::uint32_t, std::uint32_t, std::uint32_t, void*, void*,
                                         const void*)
{
    return NiPointer<NiRenderer>(new NullRenderer);
}

// A root state that runs forever, with a sub-state, drawing both passes.
class BusyState : public CAppState {
public:
    BusyState() : CAppState(VoskString("busy"), 1) {}
    void OnStart() override { SetSubState(new CAppState(VoskString("child"), 2)); }
    void DoUpdate() override
    {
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
    const auto folder = std::filesystem::temp_directory_path() / "korvu-appframe-bench";
    std::filesystem::create_directories(folder);
    std::filesystem::current_path(folder);
    std::filesystem::remove(folder / "Korvu04.ini");
    std::filesystem::remove(folder / "korvu04.ini");
    {
        std::FILE* f = std::fopen("Korvu04.ini", "w");
        std::fputs("[General]\nDisableSound=1\n", f);
        std::fclose(f);
    }
    VoskPushFileProvider(new CVoskNiFileCreator);
    NiSetRendererCreateFunction(&CreateNullRenderer);
    plat::RegisterWindowClass(NI_APPLICATION_CLASS, &NiApplication::WindowProc);
    {
        BenchApp app;
        app.GetAppWindow()->Create(1);
        if (!app.Initialize()) {
            state.SkipWithError("start-up failed");
            return;
        }
        app.SetFrameRateDisplay(true);
        for (auto _ : state) {
            app.IsFrameDue();
            app.OnIdle();
        }
        app.Terminate();
    }
    plat::CollectDestroyedWindows();
    state.counters["goal_ms"] = 0.1;
}
BENCHMARK(BM_FrameLoopOverhead)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char** argv)
{
    return RunBenchmarksWithLegend(argc, argv,
                                   "Frame loop overhead: one frame of the application frame without drawing "
                                   "(limiter, input, timer, state tree, both passes, counter). Goal: under "
                                   "100 us a frame.\n");
}
