// The heads-up display's frame: the overlay's indicators (lap, position,
// damage, turbo and the lap times) read from a racing car's race info,
// formatted and drawn with the game's bitmap font on the OpenGL back end at
// 640x480, beside a plain loop that formats the same texts with snprintf and
// draws them with the font directly (one font text each, at the same places
// and scales). The frames are not waited for: the software GL driver's
// drawing on its own threads is the same on both sides, and the figures are
// the calling thread's work.
// The race info moves on every frame (the clock, the position and the
// turbo), so the texts change as they do in a race. 600 frames a run, after
// 60 untimed.
#include "../BenchGL.h"
#include "../BenchMain.h"

#include "app/frame/Application.h"
#include "app/text/VoskNiFont.h"
#include "app/text/VoskNiFontText.h"
#include "engine/NiEngineRegistration.h"
#include "engine/core/VoskNiFileCreator.h"
#include "engine/image/NiPixelData.h"
#include "engine/scene/NiTexturingProperty.h"
#include "engine/texture/NiSourceTexture.h"
#include "foundation/VoskFileProvider.h"
#include "foundation/VoskIniFileSystem.h"
#include "foundation/VoskVfs.h"
#include "race/cameras/AppOverlayLevel.h"
#include "vehicle/player/AppPlayerVehicle.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>

namespace {

constexpr std::uint32_t kWidth = 640, kHeight = 480;
constexpr float kFrame = 1.0f / 60.0f;

double g_fOverlay = 0.0, g_fPlain = 0.0; // seconds per frame

// The groups the racer's HUD shows, where they stand and how they are
// aligned and scaled (as the overlay places them).
struct SPlace {
    float x, y;
    std::uint32_t alignment;
};
constexpr SPlace kPlaces[5] = {
    {0.03f, 0.92f, CVoskNiFontText::ALIGN_LEFT},   // lap
    {0.97f, 0.86f, CVoskNiFontText::ALIGN_RIGHT},  // position
    {0.03f, 0.06f, CVoskNiFontText::ALIGN_LEFT},   // damage
    {0.03f, 0.12f, CVoskNiFontText::ALIGN_LEFT},   // turbo
    {0.50f, 0.92f, CVoskNiFontText::ALIGN_CENTER}, // times
};

// A racing car of the HUD: its race info moved on by the benchmark.
class BenchHudCar : public CAppPlayerVehicle {
public:
    BenchHudCar() : CAppPlayerVehicle(VoskString("car"), nullptr)
    {
        SetInfoUpdateEnabled(false);
        // Started on the line at 60 s of the race clock, one lap driven.
        CVoskGameFrameContext start;
        start.m_fTime = 60.0f;
        CAppPlayerVehicleInfo& info = GetRaceInfo();
        info.Update(start, -1, NiPoint3(0, 0, 0), NiMatrix3());
        info.OnStartLine(start);
        info.m_iLapsDone = 0;
        info.AddLapTime(71.25f);
    }
    void Update(const CVoskGameFrameContext&) override {}
};

// The application (its font manager holds the HUD's font, "deffont", read
// from a settings file in a fresh folder) with a GL renderer; the font's
// atlas is made in memory.
struct SSetup {
    std::filesystem::path old = std::filesystem::current_path();
    std::filesystem::path dir =
        std::filesystem::temp_directory_path() / ("korvu-bench-hud-" + std::to_string(getpid()));
    std::unique_ptr<CApplication> app;
    NiPointer<NiDX7Renderer> renderer;
    NiPointer<NiTexture> texture;
    CVoskNiFont* font = nullptr;

    bool Make()
    {
        std::filesystem::create_directories(dir / "data/ini");
        std::filesystem::current_path(dir);
        std::string ini =
            "[GENERAL]\nTEXTURE=deffont\nNAME=deffont\nTexXSize=256\nTexYSize=256\n[TEXCOORDS]\n";
        // Printable ASCII in 8 x 16 cells.
        int count = 0;
        for (int c = 32; c < 127; ++c, ++count) {
            const int x = ((c - 32) % 32) * 8, y = ((c - 32) / 32) * 16;
            ini += "G" + std::to_string(count) + "=" + std::to_string(c) + "," + std::to_string(x) + "," +
                   std::to_string(y) + "," + std::to_string(x + 7) + "," + std::to_string(y + 15) + "\n";
        }
        ini += "COUNT=" + std::to_string(count) + "\n";
        std::ofstream(dir / "data/ini/deffont.ini", std::ios::binary) << ini;
        app = std::make_unique<CApplication>(4, "bench", "bench", "bench.ini");
        // The fresh folder is the data root (after the application's mounts).
        static const bool s_bProvider = (VoskPushFileProvider(new CVoskNiFileCreator), true);
        (void)s_bProvider;
        VfsAddPrefixDirectory("file:", "./");
        renderer = bench_gl::CreateRenderer();
        if (!renderer)
            return false;
        NiDX7Renderer::SetFrameRateCap(0.0f);
        app->SetRenderer(renderer);
        font = app->GetFontManager()->GetOrLoadFont("deffont.ini", app.get());
        if (!font)
            return false;
        NiPointer<NiPixelData> atlas = new NiPixelData(256, 256, NiPixelFormat::RGBA32, 1);
        std::memset(atlas->GetPixels(), 0xFF, atlas->GetSizeInBytes(0));
        texture = NiSourceTexture::CreateFromPixelData(atlas).Get();
        font->GetTexturingProperty()->SetBaseTexture(texture);
        return true;
    }
    ~SSetup()
    {
        app.reset();
        texture = nullptr;
        renderer = nullptr;
        NiDX7Devices::Shutdown();
        CVoskIniFileSystem::PurgeUnused();
        std::filesystem::current_path(old);
        std::filesystem::remove_all(dir);
    }
};

// The race info of frame f: the second lap with a best and a last lap, the
// position and the turbo moving (the clock moves with the frame's time).
void MoveRace(BenchHudCar& car, int f)
{
    CAppPlayerVehicleInfo& info = car.GetRaceInfo();
    info.m_iLapsOfRace = 3;
    info.m_iLapsDone = 1;
    info.m_iPosition = 1 + f / 600 % 8;
    info.m_fTurboReserve = 0.5f + 0.5f * std::sin(0.01f * static_cast<float>(f));
}

CVoskGameFrameContext Context(SSetup& s, int f)
{
    CVoskGameFrameContext context;
    context.m_pkApplication = s.app.get();
    context.m_fTime = 60.0f + static_cast<float>(f) * kFrame;
    context.m_fDelta = kFrame;
    return context;
}

// Runs frame(f) for the run's frames, after a second of frames untimed (the
// GL driver compiles its shaders at the first draws); seconds per frame.
template <class Frame>
double RunFrames(benchmark::State& state, Frame frame)
{
    constexpr int kWarmUp = 60;
    for (int f = 1; f <= kWarmUp; ++f)
        frame(f);
    int f = kWarmUp;
    double seconds = 0.0;
    for (auto _ : state) {
        const double start = BenchThreadSeconds();
        frame(++f);
        seconds += BenchThreadSeconds() - start;
    }
    return seconds / static_cast<double>(state.iterations());
}

bool Start(benchmark::State& state, SSetup& s)
{
    if (s.Make())
        return true;
    state.SkipWithError("no renderer or font");
    return false;
}

void BM_HudFrame(benchmark::State& state)
{
    SSetup s;
    if (!Start(state, s))
        return;
    BenchHudCar car;
    CVoskRCPtr<CAppOverlayLevel> overlay = new CAppOverlayLevel;
    overlay->CreateIndicators(nullptr, &car);
    CAppOverlayControllerIndicators* hud = overlay->GetIndicators();
    hud->ShowLap(true);
    hud->ShowPosition(true);
    hud->ShowDamage(true);
    hud->ShowTurbo(true);
    hud->ShowTimes(true);
    g_fOverlay = RunFrames(state, [&](int f) {
        MoveRace(car, f);
        const CVoskGameFrameContext context = Context(s, f);
        overlay->Update(context);
        overlay->UpdatePasses(context, 1);
    });
    state.SetLabel(hud->GetGroupText(CAppOverlayControllerIndicators::GROUP_TIMES).GetChars());
    overlay = nullptr;
}
BENCHMARK(BM_HudFrame)->Unit(benchmark::kMicrosecond)->Iterations(600);

std::string TimeText(float seconds)
{
    const int hundredths = static_cast<int>(std::min(std::max(seconds, 0.0f), 5999.0f) * 100.0f + 0.5f);
    char text[32];
    std::snprintf(text, sizeof text, "%d:%02d.%02d", hundredths / 6000, (hundredths / 100) % 60,
                  hundredths % 100);
    return text;
}

void BM_PlainFontTexts(benchmark::State& state)
{
    SSetup s;
    if (!Start(state, s))
        return;
    BenchHudCar car;
    const float last = 71.25f;
    CVoskRCPtr<CVoskNiFontText> texts[5];
    for (int g = 0; g < 5; ++g) {
        texts[g] = new CVoskNiFontText(CVoskNiFontText::RENDER_SCREEN_POLYGONS);
        texts[g]->Set("", s.font, kPlaces[g].x, kPlaces[g].y, kPlaces[g].alignment, 1.0f, 1, 1, 1, 1, 0, 0, 0,
                      NiRect<float>{0.0f, 1.0f, 1.0f, 0.0f}, CVoskNiFontText::CLIP_NONE);
    }
    char line[5][96];
    g_fPlain = RunFrames(state, [&](int f) {
        MoveRace(car, f);
        const CVoskGameFrameContext context = Context(s, f);
        const CAppPlayerVehicleInfo& info = car.GetRaceInfo();
        std::snprintf(line[0], sizeof line[0], "LAP %d/%d", info.m_iLapsDone + 1, info.m_iLapsOfRace);
        std::snprintf(line[1], sizeof line[1], "POS %d/%d", info.m_iPosition, 1);
        std::snprintf(line[2], sizeof line[2], "DAMAGE %d%%",
                      static_cast<int>(car.GetDamageValue() * 100.0f + 0.5f));
        std::snprintf(line[3], sizeof line[3], "TURBO %d%%",
                      static_cast<int>(info.m_fTurboReserve * 100.0f + 0.5f));
        const float current = context.m_fTime - 60.0f;
        std::snprintf(line[4], sizeof line[4], "TIME %s  LAST %s  BEST %s", TimeText(current).c_str(),
                      TimeText(last).c_str(), TimeText(last).c_str());
        for (int g = 0; g < 5; ++g) {
            texts[g]->SetText(line[g]);
            texts[g]->Render();
        }
    });
    state.SetLabel(line[4]);
    for (auto& text : texts)
        text = nullptr;
}
BENCHMARK(BM_PlainFontTexts)->Unit(benchmark::kMicrosecond)->Iterations(600);

} // namespace

int main(int argc, char** argv)
{
    NiRegisterEngineClasses();
    const int result = bench_gl::RunGLBenchmarks(
        argc, argv, kWidth, kHeight,
        "HUD frame: the race overlay's indicators read from a car's race info and drawn with the game's "
        "font\n(640x480, OpenGL back end), beside formatting the same texts with snprintf and drawing them "
        "with the\nfont directly.\n");
    if (g_fOverlay > 0.0 && g_fPlain > 0.0)
        std::printf("HUD frame %.1f us, plain font texts %.1f us: %.2f x\n", 1e6 * g_fOverlay, 1e6 * g_fPlain,
                    g_fOverlay / g_fPlain);
    return result;
}
