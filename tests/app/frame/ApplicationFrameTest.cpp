// The engine frame: frame limiter, window procedure and loop, frame-rate counter.
#include "app/frame/NiAppFrameRateDisplay.h"
#include "app/frame/NiApplication.h"
#include "engine/image/NiPixelData.h"
#include "engine/render/NiScreenPolygon.h"
#include "engine/scene/NiPropertyState.h"
#include "engine/scene/NiTexturingProperty.h"
#include "support/StubRenderer.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <vector>

namespace {

double g_clock = 0.0;
double FrozenClock() { return g_clock; }

class FrameClockTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        g_clock = 0.0;
        NiAppSetFrameClock(&FrozenClock);
        NiApplication::ResetFrameState();
    }
    void TearDown() override { NiAppSetFrameClock(nullptr); }
};

TEST_F(FrameClockTest, FrozenClockGivesAFrameEveryFifthPoll)
{
    NiApplication app(4, "frame", 64, 48, 0, 0, 0);
    std::vector<int> due;
    for (int poll = 1; poll <= 20; ++poll)
        if (app.IsFrameDue())
            due.push_back(poll);
    EXPECT_EQ(due, (std::vector<int>{5, 10, 15, 20}));
    EXPECT_FLOAT_EQ(app.GetFrameDelta(), 0.002f);
}

TEST_F(FrameClockTest, FirstPollOnlyInitialisesAndSlowFramesAreDueAtOnce)
{
    NiApplication app(4, "frame", 64, 48, 0, 0, 0);
    g_clock = 3.0;
    // The first poll starts the limiter at the current time: its step is floored.
    EXPECT_FALSE(app.IsFrameDue());
    EXPECT_FLOAT_EQ(app.GetLastTime(), 3.0f);
    EXPECT_FLOAT_EQ(app.GetAccumTime(), 0.002f);
    g_clock = 3.05;
    EXPECT_TRUE(app.IsFrameDue());
    EXPECT_NEAR(app.GetFrameDelta(), 0.05f, 1e-5f);
    EXPECT_FLOAT_EQ(app.GetCurrentTime(), 3.05f);
    // A clock going back counts as the minimum step.
    g_clock = 2.0;
    EXPECT_FALSE(app.IsFrameDue());
    EXPECT_FLOAT_EQ(app.GetFrameDelta(), 0.002f);
}

TEST(FrameRateDigitsTest, ShownGlyphs)
{
    const std::uint32_t B = NiAppFrameRateDisplay::BLANK;
    struct Case {
        std::int32_t fps;
        std::uint32_t units, tens, hundreds;
    } cases[] = {
        {10, 0, 1, B},  {5, 5, B, B},    {0, B, B, B},  {1234, 4, 3, 2},
        {100, 0, 0, 1}, {1000, B, B, B}, {-3, B, B, B},
    };
    for (const Case& c : cases) {
        std::uint32_t g[3];
        NiAppFrameRateDisplay::DigitsFor(c.fps, g);
        EXPECT_EQ(g[0], c.units) << c.fps;
        EXPECT_EQ(g[1], c.tens) << c.fps;
        EXPECT_EQ(g[2], c.hundreds) << c.fps;
    }
}

TEST(FrameRateDigitsTest, GlyphTextureHasSetBitsOpaque)
{
    NiPointer<NiPixelData> pixels =
        NiAppFrameRateDisplay::MakeGlyphTexture(NiAppFrameRateDisplay::ms_aausGlyphs[1], 16);
    ASSERT_EQ(pixels->GetWidth(), 16u);
    // Row 0 of "1" is 0x0018: columns 3 and 4.
    for (std::uint32_t x = 0; x < 16; ++x) {
        const std::uint8_t* texel = pixels->GetPixel(x, 0);
        const std::uint8_t expected = (x == 3 || x == 4) ? 0xFF : 0x00;
        EXPECT_EQ(texel[0], expected) << x;
        EXPECT_EQ(texel[3], expected) << x;
    }
}

class FrameRateDisplayTest : public FrameClockTest {};

TEST_F(FrameRateDisplayTest, AveragedRateAfterTwentySamples)
{
    NiAppFrameRateDisplay display;
    display.Reset(true, 10);
    ASSERT_TRUE(display.IsBuilt());
    display.SetFramesPerSecond(77);
    // The first sample only starts the clock; 19 more leave the shown value.
    for (int i = 0; i < 20; ++i) {
        display.SampleFrame();
        g_clock += 0.1;
    }
    EXPECT_EQ(display.GetSampleCount(), 19u);
    EXPECT_EQ(display.GetFramesPerSecond(), 77);
    display.SampleFrame();
    EXPECT_EQ(display.GetFramesPerSecond(), 10);
    display.UpdateDigits();
    EXPECT_EQ(display.GetShownGlyph(0), 0u);
    EXPECT_EQ(display.GetShownGlyph(1), 1u);
    EXPECT_EQ(display.GetShownGlyph(2), NiAppFrameRateDisplay::BLANK);
    // The units polygon carries the glyph texture of its digit.
    NiScreenPolygon* units = display.GetPolygon(0);
    ASSERT_NE(units, nullptr);
    EXPECT_NE(units->GetPropertyState()->GetProperty(NiProperty::TEXTURING), nullptr);
    // 10 frames per second all land in the last of ten counters.
    EXPECT_EQ(display.GetHistogram()[9], 20u);
    EXPECT_NEAR(display.GetShortest(), 0.1, 1e-9);
}

TEST_F(FrameRateDisplayTest, LongFramesAndZeroStepsInTheHistogram)
{
    NiAppFrameRateDisplay display;
    display.Reset(false, 10);
    EXPECT_FALSE(display.IsBuilt());
    display.SampleFrame();
    g_clock += 2.0;
    display.SampleFrame(); // a frame longer than 1 s
    display.SampleFrame(); // no time passed
    EXPECT_EQ(display.GetHistogram()[0], 1u);
    EXPECT_EQ(display.GetHistogram()[9], 1u);
    EXPECT_DOUBLE_EQ(display.GetLongest(), 2.0);

    // Without averaging, a step of no time shows 0, not an overflowed value.
    NiAppFrameRateDisplay::ms_bAverage = false;
    display.SetFramesPerSecond(5);
    display.SampleFrame();
    NiAppFrameRateDisplay::ms_bAverage = true;
    EXPECT_EQ(display.GetFramesPerSecond(), 0);
}

TEST_F(FrameClockTest, StatusBarRateCountsDownItsPeriod)
{
    NiApplication app(4, "frame", 64, 48, 0, 0, 0);
    // First call updates at once; with no accumulated time the rate is 0.
    app.UpdateFrameRate();
    EXPECT_FLOAT_EQ(app.GetFramesPerSecond(), 0.0f);

    // The limiter starts (one 2 ms step, no frame) within the first period,
    // whose update still shows 0; then a frame every 20 ms: 30 in 0.6 s.
    for (int call = 1; call < 30; ++call)
        app.UpdateFrameRate();
    EXPECT_FALSE(app.IsFrameDue());
    app.UpdateFrameRate();
    EXPECT_FLOAT_EQ(app.GetFramesPerSecond(), 0.0f);
    for (int frame = 1; frame <= 30; ++frame) {
        g_clock = 0.02 * frame;
        EXPECT_TRUE(app.IsFrameDue());
    }
    EXPECT_EQ(app.GetFrameCount(), 30u);
    for (int call = 1; call < 30; ++call)
        app.UpdateFrameRate();
    EXPECT_FLOAT_EQ(app.GetFramesPerSecond(), 0.0f) << "the rate waits for its period";
    app.UpdateFrameRate();
    EXPECT_NEAR(app.GetFramesPerSecond(), 50.0f, 0.1f);
}

// --- window procedure and loop over the offscreen display

class RecordingApp : public NiApplication {
public:
    RecordingApp() : NiApplication(4, "loop", 64, 48, 0, 0, 0) {}
    bool OnDestroy(plat::Window window, std::uint32_t spare) override
    {
        ++destroys;
        return NiApplication::OnDestroy(window, spare);
    }
    bool OnSize(std::uint32_t w, std::uint32_t h, std::uint32_t type, std::uint32_t spare) override
    {
        lastWidth = w;
        lastHeight = h;
        return NiApplication::OnSize(w, h, type, spare);
    }
    void OnIdle() override { ++frames; }
    int destroys = 0;
    int frames = 0;
    std::uint32_t lastWidth = 0, lastHeight = 0;
};

class WindowLoopTest : public FrameClockTest {
protected:
    void SetUp() override
    {
        setenv("SDL_VIDEODRIVER", "offscreen", 1);
        FrameClockTest::SetUp();
        plat::RegisterWindowClass(NI_APPLICATION_CLASS, &NiApplication::WindowProc);
    }
    void TearDown() override
    {
        plat::FlushMessages();
        plat::CollectDestroyedWindows();
        FrameClockTest::TearDown();
    }
};

TEST_F(WindowLoopTest, PostQuitEndsTheLoopAndKeepsTheHeapReport)
{
    RecordingApp app;
    ASSERT_NE(app.GetAppWindow()->Create(1), nullptr);
    ASSERT_NE(app.GetRenderWindowReference(), nullptr);
    // The child's destroy does not end the program.
    plat::DestroyWindow(app.GetRenderWindowReference());
    EXPECT_EQ(app.destroys, 0);
    EXPECT_FALSE(NiApplication::IsQuitRequested());

    app.PostQuit();
    EXPECT_EQ(app.MainLoop(), 0);
    EXPECT_TRUE(NiApplication::IsQuitRequested());
    EXPECT_EQ(app.destroys, 1);
    EXPECT_EQ(NiApplication::GetCloseCount(), 0u);
    // Entering the loop again returns at once.
    const int frames = app.frames;
    EXPECT_EQ(app.MainLoop(), 0);
    EXPECT_EQ(app.frames, frames);
}

TEST_F(WindowLoopTest, CloseCountsAndDestroysTheWindow)
{
    RecordingApp app;
    ASSERT_NE(app.GetAppWindow()->Create(1), nullptr);
    plat::Window main = app.GetWindowReference();
    plat::PostMessage(main, plat::MSG_CLOSE, 0, 0);
    EXPECT_EQ(app.MainLoop(), 0);
    EXPECT_EQ(NiApplication::GetCloseCount(), 1u);
    EXPECT_EQ(app.destroys, 1);
    EXPECT_FALSE(plat::IsWindow(main));
}

TEST_F(WindowLoopTest, FramesRunWhileTheQueueIsEmpty)
{
    RecordingApp app;
    ASSERT_NE(app.GetAppWindow()->Create(1), nullptr);
    // A frozen clock: one frame every fifth poll. Quit after the third frame.
    int polls = 0;
    while (app.frames < 3 && polls < 100) {
        ++polls;
        if (app.IsFrameDue())
            app.OnIdle();
    }
    EXPECT_EQ(polls, 15);
    // Resizing the main window resizes the render child to the client area.
    plat::MoveWindow(app.GetWindowReference(), 0, 0, 100, 80, false);
    EXPECT_EQ(app.lastWidth, 100u);
    EXPECT_EQ(app.lastHeight, 80u);
    EXPECT_EQ(app.GetAppWindow()->GetWidth(), 100u);
    EXPECT_EQ(app.GetAppWindow()->GetHeight(), 80u);
}

TEST_F(WindowLoopTest, StatusBarOnlyForWindowedApplications)
{
    {
        NiApplication full(4, "full", 64, 48, 0, 2, 32);
        ASSERT_NE(full.GetAppWindow()->Create(1), nullptr);
        EXPECT_FALSE(full.GetAppWindow()->HasStatusBar());
        EXPECT_EQ(full.GetAppWindow()->GetStatusPanes(), 0u);
    }
    NiApplication windowed(4, "windowed", 64, 48, 0, 2, 0);
    ASSERT_NE(windowed.GetAppWindow()->Create(1), nullptr);
    EXPECT_TRUE(windowed.GetAppWindow()->HasStatusBar());
    std::int32_t w = 0, h = 0;
    ASSERT_TRUE(plat::GetWindowSize(windowed.GetWindowReference(), w, h));
    EXPECT_EQ(h, 48 + NiAppWindow::STATUS_BAR_HEIGHT);
    // The render child keeps the client area less the bar.
    EXPECT_EQ(windowed.GetAppWindow()->GetHeight(), 48u);
    // The first call writes the rate text into the bar at once.
    windowed.UpdateFrameRate();
    EXPECT_STREQ(windowed.GetAppWindow()->GetStatusText(), "fps: 0.0");
}

TEST_F(WindowLoopTest, SizingWithAStatusBarLeavesTheBarBelowTheRenderChild)
{
    NiApplication app(4, "bar", 64, 48, 0, 2, 0);
    NiAppWindow* w = app.GetAppWindow();
    ASSERT_NE(w->Create(1), nullptr);
    ASSERT_TRUE(w->HasStatusBar());
    // Resizing the render child sends it a size message of its own: that one
    // must not count as a resize of the main window.
    EXPECT_TRUE(app.OnSize(640, 480, plat::SIZE_RESTORED, 0));
    EXPECT_EQ(w->GetParentWidth(), 640u);
    EXPECT_EQ(w->GetParentHeight(), 480u);
    EXPECT_EQ(w->GetWidth(), 640u);
    EXPECT_EQ(w->GetHeight(), 480u - NiAppWindow::STATUS_BAR_HEIGHT);
    // The same through the main window's own size message.
    plat::MoveWindow(app.GetWindowReference(), 0, 0, 320, 240, false);
    EXPECT_EQ(w->GetParentHeight(), 240u);
    EXPECT_EQ(w->GetHeight(), 240u - NiAppWindow::STATUS_BAR_HEIGHT);
    std::int32_t cw = 0, ch = 0;
    ASSERT_TRUE(plat::GetWindowSize(app.GetRenderWindowReference(), cw, ch));
    EXPECT_EQ(cw, 320);
    EXPECT_EQ(ch, 240 - NiAppWindow::STATUS_BAR_HEIGHT);
}

TEST_F(WindowLoopTest, RefusedCreateFailsTheWindow)
{
    struct Refusing : NiApplication {
        Refusing() : NiApplication(4, "refuse", 64, 48, 0, 0, 0) {}
        bool OnCreate(void*) override { return false; }
    } app;
    EXPECT_EQ(app.GetAppWindow()->Create(1), nullptr);
}

} // namespace
