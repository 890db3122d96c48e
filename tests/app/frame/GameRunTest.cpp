// The program end to end on the offscreen display: the program entry runs an
// application with the game's names and a test root state on a small data set,
// draws the frame-rate counter and a screen fade through the device renderer,
// quits through the quit request, and leaves the main settings file behind.
#include "app/frame/AppState.h"
#include "app/frame/Application.h"
#include "app/frame/NiAppFrameRateDisplay.h"
#include "app/frame/NiApplication.h"
#include "app/frame/VoskGameObjectScreenFade.h"
#include "engine/render/NiCamera.h"
#include "engine/render/NiRenderer.h"
#include "platform/gfx/gl/GfxGL.h"
#include "platform/window/PlatformWindow.h"
#include "support/PngImage.h"
#include "support/TempDirFixture.h"

#include <gtest/gtest.h>

#include <bit>
#include <cstdlib>
#include <vector>

namespace {

constexpr float kStep = 0.008f;   // 125 frames per second on the frame clock
constexpr int kCounterFrame = 26; // the counter is read back after this frame
constexpr int kFadeFrames = 3;    // then a fade out of blue runs this many frames
double g_clock = 0.0;
double TestClock() { return g_clock; }

TestImage g_counterShot;
TestImage g_fadeShot;
std::uint32_t g_shownGlyphs[3] = {};
int g_frames = 0;

void Capture(TestImage& image)
{
    auto* window = static_cast<gfx::Window>(plat::GetDeviceWindow(GetApplication()->GetWindowReference()));
    gfx::ReadWindowPixels(window, image.width, image.height, image.pixels);
}

// Shows the counter; reads the screen back after a set number of frames, then
// fades blue out over the screen for a few frames, reads it back again and asks
// the program to end.
class ShowState : public CAppState {
public:
    ShowState() : CAppState(VoskString("show"), 1) {}
    void OnStart() override
    {
        App()->SetFrameRateDisplay(true);
        App()->GetRenderer()->SetClearColor(NiColor(0.0f, 1.0f, 0.0f));
    }
    void DoUpdate() override
    {
        App()->GetFrameTimer(false);
        ++g_frames;
        if (g_frames == kCounterFrame + 1) {
            Capture(g_counterShot);
            for (std::uint32_t i = 0; i < 3; ++i)
                g_shownGlyphs[i] = App()->GetFrameRateDisplay()->GetShownGlyph(i);
            m_fade.Start(CVoskGameObjectScreenFade::FADE_OUT, NiColorA(0.0f, 0.0f, 1.0f, 1.0f), 10.0f);
        }
        if (g_frames == kCounterFrame + 1 + kFadeFrames) {
            Capture(g_fadeShot);
            App()->PostQuit();
            return;
        }
        g_clock += kStep;
        m_fade.Update(kStep);
    }
    void DoRender(std::uint32_t pass) override
    {
        if (pass == 0)
            App()->GetCamera()->RenderScene();
        m_fade.Render(pass);
    }

private:
    static CApplication* App() { return static_cast<CApplication*>(GetApplication()); }
    CVoskGameObjectScreenFade m_fade;
};

class ShowApp : public CApplication {
public:
    ShowApp() : CApplication(4, "Korvu04", "Korvu04", "Korvu04.ini") {}
    void CreateRootState(CVoskRCPtr<CAppState>& out) override { out = new ShowState; }
};

NiApplication* CreateShowApp() { return new ShowApp; }

class GameRunTest : public TempDirTest {
protected:
    void SetUp() override
    {
        TempDirTest::SetUp();
        setenv("SDL_VIDEODRIVER", "offscreen", 1);
        setenv("XDG_RUNTIME_DIR", Dir().c_str(), 1);
        g_clock = 0.0;
        g_frames = 0;
        NiAppSetFrameClock(&TestClock);
        NiApplication::ResetFrameState();
        NiSetApplicationFactory(&CreateShowApp);
    }
    void TearDown() override
    {
        NiSetApplicationFactory(nullptr);
        NiAppSetFrameClock(nullptr);
        unsetenv("XDG_RUNTIME_DIR");
        TempDirTest::TearDown();
    }
};

// Red pixels in a rectangle given in screen fractions (y up).
int RedPixels(const TestImage& image, float left, float right, float bottom, float top)
{
    const int x0 = int(left * float(image.width) + 1.0f), x1 = int(right * float(image.width) - 1.0f);
    const int y0 = int((1.0f - top) * float(image.height) + 1.0f);
    const int y1 = int((1.0f - bottom) * float(image.height) - 1.0f);
    int lit = 0;
    for (int y = y0; y <= y1; ++y)
        for (int x = x0; x <= x1; ++x) {
            const std::uint32_t p = image.pixels[std::size_t(y) * image.width + std::size_t(x)];
            if (((p >> 16) & 0xFF) > 100 && ((p >> 8) & 0xFF) < 100)
                ++lit;
        }
    return lit;
}

int GlyphBits(int glyph)
{
    int bits = 0;
    for (std::uint16_t row : NiAppFrameRateDisplay::ms_aausGlyphs[glyph])
        bits += std::popcount(row);
    return bits;
}

TEST_F(GameRunTest, CounterAndFadeOnScreenThenQuit)
{
    WriteFile("Korvu04.ini", "[General]\r\nDisableSound=1\r\n");
    EXPECT_EQ(NiAppMain("PC", 1), 0);
    EXPECT_EQ(g_frames, kCounterFrame + 1 + kFadeFrames);
    ASSERT_GT(g_counterShot.width, 0u);
    ASSERT_EQ(g_fadeShot.pixels.size(), std::size_t(g_fadeShot.width) * g_fadeShot.height);

    // 125 frames per second on the frame clock: "1", "2", "5" in the three cells.
    EXPECT_EQ(g_shownGlyphs[0], 5u);
    EXPECT_EQ(g_shownGlyphs[1], 2u);
    EXPECT_EQ(g_shownGlyphs[2], 1u);
    // Each cell lights at least the share of its glyph's set bits (the whole
    // cell where the renderer draws without textures); the gaps and the place
    // of a fourth digit stay dark.
    const int glyphs[3] = {5, 2, 1};
    for (int digit = 0; digit < 3; ++digit) {
        const float left = 0.9f + float(2 - digit) * 0.03f;
        const double cell = (0.025 - 2.0 / g_counterShot.width) * g_counterShot.width *
                            (0.05 - 2.0 / g_counterShot.height) * g_counterShot.height;
        EXPECT_GE(RedPixels(g_counterShot, left, left + 0.025f, 0.935f, 0.985f),
                  int(0.6 * cell * GlyphBits(glyphs[digit]) / 256.0))
            << "digit " << digit;
        EXPECT_EQ(RedPixels(g_counterShot, left + 0.0255f, left + 0.0295f, 0.935f, 0.985f), 0) << digit;
    }
    EXPECT_EQ(RedPixels(g_counterShot, 0.86f, 0.895f, 0.935f, 0.985f), 0);
    EXPECT_EQ(RedPixels(g_counterShot, 0.3f, 0.7f, 0.3f, 0.7f), 0);

    // A fade out of blue has just begun: blue covers the middle of the screen.
    const std::uint32_t middle =
        g_fadeShot.pixels[std::size_t(g_fadeShot.height / 2) * g_fadeShot.width + g_fadeShot.width / 2];
    EXPECT_GE(int(middle & 0xFF), 240) << std::hex << middle;
    EXPECT_LE(int((middle >> 8) & 0xFF), 16) << std::hex << middle;
    if (::testing::Test::HasFailure()) {
        WritePng(std::string(KORVU_TESTS_DIR) + "/../build/game-run-counter.actual.png", g_counterShot);
        WritePng(std::string(KORVU_TESTS_DIR) + "/../build/game-run-fade.actual.png", g_fadeShot);
    }

    // The data set's settings file is left as it was.
    const std::string ini = ReadFile("Korvu04.ini");
    EXPECT_NE(ini.find("DisableSound=1"), std::string::npos) << ini;
    EXPECT_EQ(ini.find("WorldSpaceEnvMapping=1"), std::string::npos) << ini;
}

} // namespace
