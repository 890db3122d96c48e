// The heads-up display's frame on the OpenGL back end at 640x480: the
// overlay level over the demo data set's overlay scene for one racing car,
// its update and draw (BM_HudFrame), beside drawing the same scene through
// its camera and rebuilding the same texts and bar poses directly, from the
// same values (BM_DirectOverlay). The race info moves every frame (the
// clock, the speed, the turbo, now and then the position), so texts change
// as they do in a race. 10,000 frames an iteration. Goal: at most 1.2x.
#include "../BenchGL.h"

#include "OverlayMaker.h"

#include "app/frame/Application.h"
#include "app/scene/SceneClassRegistration.h"
#include "app/text/VoskNiFont.h"
#include "engine/NiEngineRegistration.h"
#include "engine/core/VoskNiFileCreator.h"
#include "engine/image/NiPixelData.h"
#include "engine/render/NiAccumulator.h"
#include "engine/render/NiCamera.h"
#include "engine/scene/NiTexturingProperty.h"
#include "engine/texture/NiSourceTexture.h"
#include "foundation/VoskFileProvider.h"
#include "foundation/VoskIniFile.h"
#include "foundation/VoskVfs.h"
#include "menu/hud/AppOverlayLevel.h"
#include "menu/hud/OverlayElement.h"
#include "vehicle/player/AppPlayerVehicle.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>

namespace {

constexpr std::uint32_t kWidth = 640, kHeight = 480;
constexpr int kFrames = 10000;
constexpr float kDelta = 1.0f / 60.0f;

using Indicators = CAppOverlayControllerIndicators;

// A racing car: its race info and speed moved on by the benchmark.
class BenchHudCar : public CAppPlayerVehicle {
public:
    // Puts the race info into a mid-race state, with the clock started and one of three laps done
    // at 71.25 seconds. Move then changes only the position, the turbo and the velocity.
    BenchHudCar() : CAppPlayerVehicle(VoskString("car"), nullptr)
    {
        SetInfoUpdateEnabled(false);
        CVoskGameFrameContext start;
        CAppPlayerVehicleInfo& info = GetRaceInfo();
        info.Update(start, -1, NiPoint3(0, 0, 0), NiMatrix3());
        info.StartRaceClock(0.0f);
        info.OnStartLine(start);
        info.m_iLapsOfRace = 3;
        info.m_iLapsDone = 0;
        info.AddLapTime(71.25f);
        info.m_iLapsDone = 1;
    }
    // Left empty so that no vehicle update runs in the level and the velocity written by Move
    // stays as it is.
    void Update(const CVoskGameFrameContext&) override {}
    // Every value depends on the frame number alone, so both benchmarks show the same values at
    // the same frame.
    void Move(int f)
    {
        CAppPlayerVehicleInfo& info = GetRaceInfo();
        // Zero-based place that steps every 600 frames, ten seconds at 60 frames a second, and
        // wraps after the eighth: frame 4799 gives 7, frame 4800 gives 0.
        info.m_iPosition = f / 600 % 8;
        // Swings between 0 and 1, once around in about 628 frames.
        info.m_fTurboReserve = 0.5f + 0.5f * std::sin(0.01f * static_cast<float>(f));
        // The velocity lies along x and stays between 10 and 30, so Speed runs from about 36 to
        // 108.
        m_kVelocity = NiPoint3(20.0f + 10.0f * std::sin(0.003f * static_cast<float>(f)), 0.0f, 0.0f);
    }
    // The factor 3.6 turns metres per second into kilometres per hour: 20 becomes 72.
    float Speed() const { return m_kVelocity.Length() * 3.6f; }
};

// The time is computed from the frame number instead of being summed up, so rounding errors do not
// build up: frame 600 is at about 110 seconds. The level is not filled in here; code that hands
// the context to the overlay sets it first.
CVoskGameFrameContext Frame(CApplication* app, int f)
{
    CVoskGameFrameContext context;
    context.m_pkApplication = app;
    context.m_fTime = 100.0f + static_cast<float>(f) * kDelta;
    context.m_fDelta = kDelta;
    return context;
}

// Clears through a camera made for this one call and released on return. Both benchmarks call it
// once a frame, so its cost is the same on both sides.
void Clear(NiRenderer* renderer)
{
    NiPointer<NiCamera> clear = new NiCamera;
    clear->SetRenderer(renderer);
    clear->ClearViewport(NiRenderer::CLEAR_ALL);
}

// The application with its font ("deffont", an atlas made in memory), a GL
// renderer and the overlay level loaded for the car with the racer's groups.
struct Hud {
    NiPointer<NiDX7Renderer> renderer;
    std::unique_ptr<CApplication> app;
    NiPointer<NiTexture> texture;
    // Plain pointer, null until Make creates the car and adds it to the level. The destructor does
    // not delete it.
    BenchHudCar* car = nullptr;
    CVoskRCPtr<CVoskGameLevel> level = new CVoskGameLevel;
    CVoskRCPtr<CAppOverlayLevel> overlay;

    // Returns false when the renderer, the font or the overlay scene is not there. It may stop
    // halfway, so the members after that point can still be null when the destructor runs.
    bool Make()
    {
        renderer = bench_gl::CreateRenderer();
        if (!renderer)
            return false;
        // A cap would put waiting time into the measured frames.
        NiDX7Renderer::SetFrameRateCap(0.0f);
        app = std::make_unique<CApplication>(4, "bench", "bench", "bench.ini");
        app->SetRenderer(renderer);
        // Reads the deffont.ini that WriteFont wrote, so main must have written the file and
        // mounted the folder before this.
        CVoskNiFont* font = app->GetFontManager()->GetOrLoadFont("deffont.ini", app.get());
        if (!font)
            return false;
        // An atlas of solid white, the size WriteFont gives in its ini. Each glyph is drawn as a
        // filled cell, which costs the same kind of textured quads without an image file.
        NiPointer<NiPixelData> atlas = new NiPixelData(256, 256, NiPixelFormat::RGBA32, 1);
        std::memset(atlas->GetPixels(), 0xFF, atlas->GetSizeInBytes(0));
        texture = NiSourceTexture::CreateFromPixelData(atlas).Get();
        font->GetTexturingProperty()->SetBaseTexture(texture);
        car = new BenchHudCar;
        level->AddGameObject(car);
        CVoskRCPtr<CVoskIniFile> settings =
            new CVoskIniFakeFile(VoskString("CinematicDirector.ini"), VoskString());
        overlay = new CAppOverlayLevel;
        CVoskGameFrameContext context = Frame(app.get(), 0);
        // The overlay is a level itself, and its calls get it as the context's level, here and in
        // each measured frame.
        context.m_pkLevel = overlay.Get();
        overlay->CreateIndicators(settings.Get(), car);
        overlay->Initialize(context);
        // The result is only kept here: the finalizing and the group calls run either way, and the
        // caller learns of a failed load from the return value.
        const bool loaded = overlay->LoadOverlay(VoskString("Overlay.nif"));
        overlay->Finalize(context, false);
        for (auto group : {CAppOverlayLevelBase::GROUP_LAP, CAppOverlayLevelBase::GROUP_POSITION,
                           CAppOverlayLevelBase::GROUP_DAMAGE, CAppOverlayLevelBase::GROUP_NITRO,
                           CAppOverlayLevelBase::GROUP_TIME})
            overlay->ShowGroup(group, true);
        return loaded;
    }
    ~Hud()
    {
        // Released by hand because the members would otherwise go only after this body, and so
        // after Shutdown. What was built on the renderer goes first, then the renderer, then the
        // devices.
        overlay = nullptr;
        level = nullptr;
        app.reset();
        texture = nullptr;
        renderer = nullptr;
        NiDX7Devices::Shutdown();
    }
};

void BM_HudFrame(benchmark::State& state)
{
    Hud hud;
    if (!hud.Make()) {
        state.SkipWithError("no renderer, font or overlay scene");
        return;
    }
    // Counts on across iterations, so the values move on without a jump back at each new
    // iteration. The first measured frame is 1; Make used 0.
    int f = 0;
    for (auto _ : state) {
        for (int frame = 0; frame < kFrames; ++frame) {
            hud.car->Move(++f);
            CVoskGameFrameContext context = Frame(hud.app.get(), f);
            context.m_pkLevel = hud.overlay.Get();
            Clear(hud.renderer);
            hud.overlay->Update(context);
            hud.overlay->UpdatePasses(context, 0);
            hud.overlay->UpdatePasses(context, 1);
        }
        // OpenGL may queue commands, so the iteration waits here until its drawing is done.
        // Otherwise part of that work would fall outside the measured time.
        glFinish();
    }
    state.SetLabel(hud.overlay->GetIndicators()
                       ->GetTextElement(Indicators::TEXT_CURRENT_TIME)
                       ->GetShownText()
                       .GetChars());
    state.SetItemsProcessed(std::int64_t(state.iterations()) * kFrames);
}

// The same scene and values without the overlay: the texts that change
// rebuilt with their generators, the bars posed on their nodes, the scene
// drawn through its camera without the accumulator.
void BM_DirectOverlay(benchmark::State& state)
{
    Hud hud;
    if (!hud.Make()) {
        state.SkipWithError("no renderer, font or overlay scene");
        return;
    }
    // The elements, nodes and camera are looked up once, outside the timed loop. These are plain
    // pointers, used only while hud keeps the overlay alive.
    Indicators* indicators = hud.overlay->GetIndicators();
    CVGOOverlayElementAnimableText* time = indicators->GetTextElement(Indicators::TEXT_CURRENT_TIME);
    CVGOOverlayElementAnimableText* speed = indicators->GetTextElement(Indicators::TEXT_SPEED);
    CVGOOverlayElementAnimableText* place = indicators->GetTextElement(Indicators::TEXT_CURRENT_POSITION);
    NiAVObject* turbo = indicators->GetAnimationElement(Indicators::ANIM_TURBO)->GetNode();
    NiAVObject* needle = indicators->GetAnimationElement(Indicators::ANIM_SPEED)->GetNode();
    NiAVObject* damage = indicators->GetAnimationElement(Indicators::ANIM_DAMAGE)->GetNode();
    NiCamera* camera = indicators->GetCamera();
    NiRenderer* renderer = hud.renderer;
    // No real place is -1, so the first frame builds the text. After that it is rebuilt only when
    // the place changes, every 600 frames.
    int shownPlace = -1;
    char text[32];
    int f = 0;
    for (auto _ : state) {
        for (int frame = 0; frame < kFrames; ++frame) {
            hud.car->Move(++f);
            const CVoskGameFrameContext context = Frame(hud.app.get(), f);
            const CAppPlayerVehicleInfo& info = hud.car->GetRaceInfo();
            const float seconds = info.GetElapsedRaceTime(context);
            // Whole units are cut, not rounded: 83.5 seconds give 1 minute and 8350 hundredths,
            // shown as 01:23:50. The minutes wrap at 100 to keep two digits.
            const int minutes = static_cast<int>(seconds / 60.0f),
                      hundredths = static_cast<int>(seconds * 100.0f);
            std::snprintf(text, sizeof text, "%02d:%02d:%02d", minutes % 100, static_cast<int>(seconds) % 60,
                          hundredths % 100);
            time->GetGenerator().SetText(VoskString(text));
            time->GetGenerator().BuildText();
            std::snprintf(text, sizeof text, "%d", static_cast<int>(hud.car->Speed()));
            speed->GetGenerator().SetText(VoskString(text));
            speed->GetGenerator().BuildText();
            if (info.m_iPosition != shownPlace) {
                shownPlace = info.m_iPosition;
                // The place is stored from zero and shown from one.
                std::snprintf(text, sizeof text, "%d", shownPlace + 1);
                place->GetGenerator().SetText(VoskString(text));
                place->GetGenerator().BuildText();
            }
            // The turbo reserve, 0 to 1, is passed as the time at which the bar's node is posed.
            // The needle and the damage bar get fixed times, so their updates cost time but their
            // poses do not follow the car.
            turbo->Update(info.m_fTurboReserve, true);
            needle->Update(0.001f, true);
            damage->Update(0.0f, true);
            Clear(renderer);
            // The counted pointer keeps the accumulator alive while the renderer has none, so that
            // it can be put back after the scene is drawn.
            NiPointer<NiAccumulator> previous = renderer->GetAccumulator();
            renderer->SetAccumulator(nullptr);
            camera->Update(-1.0f, false);
            camera->ClearViewport(NiRenderer::CLEAR_ZBUFFER);
            camera->RenderScene();
            renderer->SetAccumulator(previous);
        }
        glFinish();
    }
    state.SetLabel(time->GetShownText().GetChars());
    state.SetItemsProcessed(std::int64_t(state.iterations()) * kFrames);
}

BENCHMARK(BM_HudFrame)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DirectOverlay)->Unit(benchmark::kMillisecond);

// The font the texts are drawn with: printable ASCII in 8 x 16 cells.
void WriteFont(const std::filesystem::path& folder)
{
    std::string ini = "[GENERAL]\nTEXTURE=deffont\nNAME=deffont\nTexXSize=256\nTexYSize=256\n[TEXCOORDS]\n";
    int count = 0;
    for (int c = 32; c < 127; ++c, ++count) {
        // 32 cells of 8 pixels fill a row of 256. The letter A, code 65, is glyph 33: column 1,
        // row 1, so its line reads G33=65,8,16,15,31, with the last two numbers the cell's last
        // pixel.
        const int x = ((c - 32) % 32) * 8, y = ((c - 32) / 32) * 16;
        ini += "G" + std::to_string(count) + "=" + std::to_string(c) + "," + std::to_string(x) + "," +
               std::to_string(y) + "," + std::to_string(x + 7) + "," + std::to_string(y + 15) + "\n";
    }
    // Written after the loop, when the number is known: 95 glyphs, from the space to the tilde.
    // The line still belongs to the TEXCOORDS section.
    ini += "COUNT=" + std::to_string(count) + "\n";
    std::filesystem::create_directories(folder / "data/ini");
    // The stream is a temporary, so the file is flushed and closed at the end of this statement,
    // before the font is loaded.
    std::ofstream(folder / "data/ini/deffont.ini", std::ios::binary) << ini;
}

} // namespace

int main(int argc, char** argv)
{
    // The registrations and the file provider come before the benchmarks run, because Make loads
    // the overlay scene from a file.
    NiRegisterEngineClasses();
    RegisterSceneFileClasses();
    VoskPushFileProvider(new CVoskNiFileCreator);
    AppRegisterOverlayLevel();
    // The overlay scenes and the font in a folder of the run's own, mounted
    // as the data root.
    const std::filesystem::path folder =
        std::filesystem::temp_directory_path() / ("korvu-bench-hud-" + std::to_string(::getpid()));
    std::filesystem::create_directories(folder);
    // The mount below and the scene writer use paths relative to the current folder, so this has
    // to come first.
    std::filesystem::current_path(folder);
    VfsAddPrefixDirectory("file:", "./");
    WriteFont(folder);
    std::string error;
    if (!content::WriteOverlayScenes(".", error)) {
        std::printf("cannot write the overlay scenes: %s\n", error.c_str());
        return 1;
    }
    const int result = bench_gl::RunGLBenchmarks(
        argc, argv, kWidth, kHeight,
        "HUD frame at 640x480 on the OpenGL back end, 10,000 frames per iteration.\n"
        "BM_HudFrame: the overlay level over the overlay scene for one racing car: its update (elements,\n"
        "indicators from the race info) and its two passes (the scene through its camera).\n"
        "Reference BM_DirectOverlay: the same scene drawn through its camera, the same changing texts\n"
        "rebuilt with their generators and the bars posed directly. Goal: at most 1.2x.");
    // Leaves the folder before deleting it, since some systems refuse to remove a current
    // directory. The benchmarks have finished reading from it by now.
    std::filesystem::current_path("/");
    std::error_code ignored;
    // With the error code passed in, a failed removal does not throw and the benchmarks' result is
    // still returned.
    std::filesystem::remove_all(folder, ignored);
    return result;
}
