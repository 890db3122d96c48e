// A race view's frame: the player's director on the demo track in its
// "Race" mode with every race property (sky box, sun corona, visibility
// manager with the rear-view mirror, chase camera, markers, crash camera,
// post effect; the HUD's overlay level is not made here, its drawing is the
// HUD benchmark's), each frame its update and both render passes at 640x480,
// 2,000 frames per iteration (BM_DirectorFrame; 200 for the speed guard); beside drawing the same
// chunks and sky from the same two cameras, the view's and the mirror's, the
// mirror's into the same render target, through the renderer directly
// (BM_DirectChunksAndSky). Both clear the screen each frame. Goal: at most
// 1.2 times the direct drawing, in the main thread's processor time (the
// software GL driver's rasterising threads do the same work on both sides).
#include "../BenchDemoRace.h"
#include "../BenchGL.h"
#include "../BenchScratch.h"
#include "DataSet.h"

#include "app/scene/VoskNiCamera.h"
#include "effects/VoskGameObjectSkyBox.h"
#include "engine/NiEngineRegistration.h"
#include "engine/core/VoskNiFileCreator.h"
#include "foundation/VoskFileProvider.h"
#include "foundation/VoskIniFileSystem.h"
#include "level/VoskGameLevelVizMgr.h"
#include "level/VoskLevelLog.h"
#include "race/cameras/AppCinematicDirector.h"
#include "race/cameras/CameraStaticProperties.h"
#include "race/control/RaceTrackController.h"
#include "vehicle/physics/PhysicsDataLibrary.h"

#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>

namespace {

constexpr std::uint32_t kWidth = 640, kHeight = 480;
constexpr float kFrame = 1.0f / 60.0f;

double g_fDirector = 0.0; // seconds per frame
double g_fDirect = 0.0;

void QuietDirectorBench(const char*, void*) {}

// The demo data set in a fresh folder and the demo race loaded on it, one
// car on the grid under the player's director; made once for the run.
struct SDirectorRace {
    std::filesystem::path old = std::filesystem::current_path();
    std::filesystem::path dir = BenchScratchPath("korvu-bench-director");
    NiPointer<NiDX7Renderer> renderer;
    CVoskRCPtr<CRaceTrackController> session;
    CAppCinematicDirector* director = nullptr;
    CVoskCameraPropertyStaticVisibilityManager* visibility = nullptr;
    float time = 0.0f;

    SDirectorRace()
    {
        renderer = bench_gl::CreateRenderer();
        std::filesystem::remove_all(dir);
        std::string failed;
        if (!content::MakeDataSet(dir.string(), failed))
            std::fprintf(stderr, "demo data: %s\n", failed.c_str());
        std::filesystem::current_path(dir);
        static const bool s_bProvider = (VoskPushFileProvider(new CVoskNiFileCreator), true);
        (void)s_bProvider;
        VoskSetLevelLogSink(&QuietDirectorBench, nullptr);
        VfsShutdown();
        VfsAddPrefixDirectory("file:", "./");
        CRaceTrackController::SSettings settings = CRaceTrackController::DemoSettings(nullptr, false);
        settings.m_iOpponents = 0;
        session = new CRaceTrackController(settings, nullptr);
        if (!renderer || !session->LoadNow()) {
            std::fprintf(stderr, "race: %s\n", session->GetLoadError().GetChars());
            return;
        }
        director = session->GetDirector();
        NiCamera* view = director ? director->GetEngineCamera() : nullptr;
        if (!view) {
            std::fprintf(stderr, "race: no view\n");
            return;
        }
        // The race's controller had no application to take the renderer from.
        view->SetRenderer(renderer);
        CVoskRCPtr<CVoskIniFile> trackIni;
        CVoskIniFileSystem::OpenRef(trackIni, settings.m_kTrackIniFile.GetChars());
        renderer->SetClearColor(CAppCinematicDirector::ReadSkyColor(trackIni.Get(), 0));
        // The first frame switches the mode in; the mirror is switched on as
        // a one-player race does, and built at its first draw.
        DirectorFrame();
        CVoskCameraController* race = director->GetCurrentController();
        visibility = race ? dynamic_cast<CVoskCameraPropertyStaticVisibilityManager*>(
                                race->FindPropertyByName("VizManager"))
                          : nullptr;
        if (visibility)
            visibility->SetMirrorEnabled(true);
        for (int f = 0; f < 10; ++f)
            DirectorFrame();
        if (!visibility || !visibility->GetMirrorTexture() || !visibility->GetMirrorCamera()) {
            std::fprintf(stderr, "no mirror in the view's \"%s\" mode\n",
                         race ? race->GetName().GetChars() : "");
            visibility = nullptr;
        }
    }
    ~SDirectorRace()
    {
        session.Release();
        renderer = nullptr;
        DestroyPhysicsDataLibrary();
        CVoskIniFileSystem::PurgeUnused();
        std::filesystem::current_path(old);
        std::filesystem::remove_all(dir);
    }
    bool IsReady() const { return visibility != nullptr; }

    CVoskGameFrameContext Frame()
    {
        CVoskGameFrameContext context;
        context.m_fTime = time += kFrame;
        context.m_fDelta = kFrame;
        context.m_pkLevel = session->GetLevel();
        return context;
    }
    // The view's frame as the level runs it: the director's update and both
    // passes.
    void DirectorFrame()
    {
        renderer->ClearBuffers(nullptr, NiRenderer::CLEAR_BACKBUFFER | NiRenderer::CLEAR_ZBUFFER);
        const CVoskGameFrameContext context = Frame();
        director->Update(context);
        director->UpdatePass(context, 0);
        director->UpdatePass(context, 1);
    }
    // The same chunks and sky from the same cameras, drawn directly: the
    // mirror's chunks into its texture, the sky, then the view's chunks.
    void DirectFrame()
    {
        renderer->ClearBuffers(nullptr, NiRenderer::CLEAR_BACKBUFFER | NiRenderer::CLEAR_ZBUFFER);
        const CVoskGameFrameContext context = Frame();
        CVoskGameLevelVizMgr* manager = session->GetLevel()->GetVizMgr();
        NiCamera* mirror = visibility->GetMirrorCamera()->GetCamera();
        NiCamera* view = director->GetEngineCamera();
        if (renderer->PushRenderTarget(visibility->GetMirrorTexture())) {
            mirror->ClearViewport(NiRenderer::CLEAR_BACKBUFFER | NiRenderer::CLEAR_ZBUFFER);
            manager->UpdateVisibility(mirror, nullptr, context.m_fTime);
            manager->RenderVisibleChunks(mirror, nullptr);
            renderer->PopRenderTarget();
        }
        if (CVoskGameObjectSkyBox* sky = director->GetCameraSet()->m_spSkyBox->GetSkyBox())
            sky->GetSkyCamera()->GetCamera()->RenderScene();
        manager->UpdateVisibility(view, nullptr, context.m_fTime);
        manager->RenderVisibleChunks(view, nullptr);
    }
};

// Made by the first benchmark that runs, kept for the others (a load takes
// seconds), gone before the window.
std::unique_ptr<SDirectorRace> g_pRace;

SDirectorRace& Race()
{
    if (!g_pRace)
        g_pRace = std::make_unique<SDirectorRace>();
    return *g_pRace;
}

void RunFrames(benchmark::State& state, void (SDirectorRace::*frame)(), double& perFrame)
{
    SDirectorRace& race = Race();
    if (!race.IsReady()) {
        state.SkipWithError("the race's view was not made");
        return;
    }
    double seconds = 0.0;
    for (auto _ : state) {
        const double start = BenchThreadSeconds();
        for (std::int64_t f = 0; f < state.range(0); ++f)
            (race.*frame)();
        seconds += BenchThreadSeconds() - start;
    }
    perFrame = seconds / static_cast<double>(state.iterations()) / static_cast<double>(state.range(0));
}

void BM_DirectorFrame(benchmark::State& state)
{
    RunFrames(state, &SDirectorRace::DirectorFrame, g_fDirector);
}

void BM_DirectChunksAndSky(benchmark::State& state)
{
    RunFrames(state, &SDirectorRace::DirectFrame, g_fDirect);
}

// 2,000 frames, and 200 for the speed guard's short rounds.
BENCHMARK(BM_DirectorFrame)->Unit(benchmark::kMillisecond)->Iterations(1)->Arg(2000)->Arg(200);
BENCHMARK(BM_DirectChunksAndSky)->Unit(benchmark::kMillisecond)->Iterations(1)->Arg(2000)->Arg(200);

} // namespace

int main(int argc, char** argv)
{
    NiRegisterEngineClasses();
    const int result = bench_gl::RunGLBenchmarks(
        argc, argv, kWidth, kHeight,
        "A race view's director on the demo track in its \"Race\" mode with every race property and the\n"
        "rear-view mirror, its update and both passes at 640x480, 2,000 frames per iteration, beside "
        "drawing\n"
        "the same chunks and sky from the same view and mirror cameras through the renderer directly.\n"
        "Goal: at most 1.2 x the direct drawing.\n",
        [] { g_pRace.reset(); });
    if (g_fDirector > 0.0 && g_fDirect > 0.0)
        std::printf("director %.3f ms a frame, direct %.3f ms: %.2f x (goal at most 1.2 x)\n",
                    1e3 * g_fDirector, 1e3 * g_fDirect, g_fDirector / g_fDirect);
    return result;
}
