// The video state: skipping, restarting, display switches around the video,
// frames in step with the application clock, and damaged or missing files.
#include "MenuGameTestSupport.h"

#include "app/input/AppSkipActionHandler.h"
#include "app/video/VoskVideoBackBufferSink.h"
#include "app/video/VoskVideoPlayer.h"
#include "menu/game/AppDisplaySwitch.h"
#include "menu/game/AppStateVideoPlayer.h"
#include "platform/support/AviWriter.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace {

using namespace menugame_test;

// Keeps the colour of the middle pixel of each frame drawn.
class CRecordingSink : public CVoskVideoFrameSink {
public:
    // Gives a fixed size in the 4:3 shape of the 16 by 12 test videos, so no real back buffer is
    // needed.
    bool GetTargetSize(int* width, int* height) override
    {
        *width = 32;
        *height = 24;
        return true;
    }
    void PresentFrame(const std::uint8_t* rgba, int width, int height, int stride) override
    {
        // The stride is the length of a row in bytes and need not be width * 4, so the row offset
        // uses it. For 32 by 24 the pixel is number 16 of row 12, at 12 * stride + 64.
        const std::uint8_t* p = rgba + static_cast<std::size_t>(height / 2) * stride + (width / 2) * 4;
        // Packed as 0xRRGGBB without the alpha byte, the layout of the colours the test videos are
        // written with.
        colours.push_back((std::uint32_t(p[0]) << 16) | (std::uint32_t(p[1]) << 8) | p[2]);
    }
    std::vector<std::uint32_t> colours;
};

// The state with its frames and display switches recorded.
class CTestVideoState : public CAppStateVideoPlayer {
public:
    using CAppStateVideoPlayer::CAppStateVideoPlayer;
    // The sink is a member, so the recorded colours can still be read after the player has closed.
    CVoskVideoFrameSink* GetFrameSink() override { return &sink; }
    // Notes the request instead of changing a display, so the tests can check the number and the
    // order of switches.
    void SwitchDisplay(bool videoMode) override { switches.push_back(videoMode ? "video" : "saved"); }
    CRecordingSink sink;
    std::vector<std::string> switches;
};

// Compares red, green and blue one by one and allows a difference of 4, since colours may shift a
// little on their way through the video. 0x0000FB still passes for 0x0000FF; 0x0000FA does not.
bool Near(std::uint32_t a, std::uint32_t b)
{
    for (int s = 0; s < 24; s += 8)
        if (std::abs(int((a >> s) & 0xFF) - int((b >> s) & 0xFF)) > 4)
            return false;
    return true;
}

// Writes two short videos and runs a video state on them by hand, without a menu. Start sets the
// clock and starts the state, and Frame or RunToEnd then moves it on in steps of 0.02 s. What the
// state did is read from the recording sink and the list of display switches in CTestVideoState.
// Each test calls StartApp itself, after writing any further files it needs.
class VideoPlayerStateTest : public MenuGameTest {
protected:
    void SetUp() override
    {
        MenuGameTest::SetUp();
        // The files are written in lower case while the tests ask for names such as
        // "Data/Video/LEADER1.avi", so finding them must not depend on case.
        std::filesystem::create_directories(Dir() / "data/video");
        // 10 frames a second: each frame shows for five 0.02 s application frames.
        ASSERT_TRUE(WriteTestAvi((Dir() / "data/video/leader1.avi").string(), 16, 12, 10, red));
        ASSERT_TRUE(WriteTestAvi((Dir() / "data/video/leader2.avi").string(), 16, 12, 10, blue));
    }
    void Start(CAppState* state)
    {
        // Gives the application the current time with no time passed, so the video starts from it.
        // No update runs here, which lets a test act before the first one.
        app->SetFrame(time, 0.0f);
        state->Start();
    }
    // Frames until the state finishes (at most limit); the count run.
    int RunToEnd(CAppState* state, int limit = 200)
    {
        int frames = 0;
        // Reaching the limit looks like a normal return, so callers check IsFinished afterwards.
        // The default of 200 frames is 4 s.
        while (!state->IsFinished() && frames < limit) {
            Frame(state);
            ++frames;
        }
        return frames;
    }
    // One colour for each video frame: leader1 has three and lasts 0.3 s, leader2 has two and
    // lasts 0.2 s.
    const std::vector<std::uint32_t> red = {0xFF0000, 0x00FF00, 0xFFFFFF};
    const std::vector<std::uint32_t> blue = {0x0000FF, 0xFFFF00};
};

TEST_F(VideoPlayerStateTest, FramesFollowTheApplicationClockAndTheDisplayIsSwitchedAround)
{
    StartApp();
    // The last two arguments are the wait after the end in seconds and whether the display is left
    // as it is.
    CVoskRCPtr<CTestVideoState> state =
        new CTestVideoState(VoskString("Data/Video/LEADER1.avi"), 0, 0.0f, false);
    Start(state.Get());
    // The switch is made by Start itself, before the first update.
    EXPECT_EQ(state->switches, std::vector<std::string>{"video"});
    EXPECT_NE(dynamic_cast<CAppSkipActionHandler*>(state->GetActionHandler()), nullptr);
    const int frames = RunToEnd(state.Get());
    // Three video frames of 0.1 s each at 0.02 s steps: five application
    // frames each, then the end is seen.
    EXPECT_GE(frames, 15);
    EXPECT_LE(frames, 17);
    // 14 drawn frames reach k = 13, which is at 2.6 and so in the third colour. Without this check
    // an empty list would pass the loop unnoticed.
    ASSERT_GE(state->sink.colours.size(), 14u);
    for (std::size_t k = 0; k < state->sink.colours.size(); ++k) {
        // The video time of the k-th drawn frame, in video frames; a frame
        // drawn right on a change may show either.
        const double at = double(k) * 0.02 / 0.1;
        // Frames 0, 5, 10 and so on fall on a change of picture, where rounding decides which one
        // is shown.
        if (std::abs(at - std::round(at)) < 1e-3)
            continue;
        // Frame 7 is at 1.4 and so shows the second colour. From k = 15 on the index would be past
        // the end, and the last colour is expected instead.
        const std::size_t shown = std::min<std::size_t>(std::size_t(at), red.size() - 1);
        EXPECT_TRUE(Near(state->sink.colours[k], red[shown]))
            << k << ": " << std::hex << state->sink.colours[k];
    }
    EXPECT_EQ(state->GetPlayer(), nullptr); // closed when done
    // Stop removes the skip handler and asks for the saved display mode again.
    state->Stop();
    EXPECT_EQ(state->GetActionHandler(), nullptr);
    EXPECT_EQ(state->switches, (std::vector<std::string>{"video", "saved"}));
}

TEST_F(VideoPlayerStateTest, SkipInTheFirstFrameEndsBeforeAnyFrameIsDrawn)
{
    StartApp();
    CVoskRCPtr<CTestVideoState> state =
        new CTestVideoState(VoskString("Data/Video/LEADER1.avi"), 0, 0.0f, false);
    Start(state.Get());
    // The skip key was down when the video started and is let go in its
    // first frame.
    static_cast<CAppSkipActionHandler*>(state->GetActionHandler())->ProcessSkipInput(true);
    // The skip must be looked at before drawing in the same update, or the sink would hold one
    // frame.
    Frame(state.Get());
    EXPECT_TRUE(state->IsFinished());
    EXPECT_TRUE(state->sink.colours.empty());
}

TEST_F(VideoPlayerStateTest, SkipKeysEndTheVideoOnRelease)
{
    StartApp();
    for (std::int32_t key : {KEYB_SPACE, KEYB_RETURN, KEYB_ESC}) {
        CVoskRCPtr<CTestVideoState> state =
            new CTestVideoState(VoskString("Data/Video/LEADER1.avi"), 0, 0.0f, true);
        Start(state.Get());
        Frames(state.Get(), 2);
        Key(key, true);
        Frame(state.Get());
        // Holding the key down is not enough; the state ends in the frame that sees it released.
        EXPECT_FALSE(state->IsFinished()) << key;
        Key(key, false);
        Frame(state.Get());
        EXPECT_TRUE(state->IsFinished()) << key;
        state->Stop();
    }
}

TEST_F(VideoPlayerStateTest, RestartedWithAnotherNamePlaysThatVideoWithANewSkipHandler)
{
    StartApp();
    CVoskRCPtr<CTestVideoState> state =
        new CTestVideoState(VoskString("Data/Video/LEADER1.avi"), 7, 0.0f, false);
    Start(state.Get());
    RunToEnd(state.Get());
    ASSERT_TRUE(state->IsFinished());
    // Keeps the first handler alive. If it were freed, the new one could be given the same address
    // and the comparison below would fail for no reason.
    CVoskRCPtr<CAppActionHandler> first(state->GetActionHandler());
    // Drops the first video's colours, so that front() belongs to the second.
    state->sink.colours.clear();
    // Restart is called on the finished state without Stop in between, so the display stays in
    // video mode.
    state->Restart(VoskString("Data/Video/LEADER2.avi"));
    EXPECT_FALSE(state->IsFinished());
    EXPECT_NE(state->GetActionHandler(), first.Get());
    // Six frames are 0.12 s: past the change at 0.1 s, so both colours were drawn, but short of
    // the end at 0.2 s.
    Frames(state.Get(), 6);
    EXPECT_FALSE(state->IsFinished());
    ASSERT_FALSE(state->sink.colours.empty());
    EXPECT_TRUE(Near(state->sink.colours.front(), blue[0]));
    EXPECT_TRUE(Near(state->sink.colours.back(), blue[1]));
    RunToEnd(state.Get());
    EXPECT_TRUE(state->IsFinished());
    // One switch to the video mode for the state's whole life.
    EXPECT_EQ(state->switches, std::vector<std::string>{"video"});
}

TEST_F(VideoPlayerStateTest, DisplayIsLeftAloneWhenKeptOrChosenInTheDialog)
{
    StartApp();
    CVoskRCPtr<CTestVideoState> kept =
        new CTestVideoState(VoskString("Data/Video/LEADER1.avi"), 0, 0.0f, true);
    Start(kept.Get());
    RunToEnd(kept.Get());
    kept->Stop();
    EXPECT_TRUE(kept->switches.empty());

    // From here on the flag forbids display changes for the whole application. The next state is
    // made with false as its last argument, so the flag alone must keep it from switching.
    app->GetEmbeddedRecord()->m_ucShowDialog = 1;
    EXPECT_FALSE(AppMayChangeDisplay());
    EXPECT_EQ(AppSwitchDisplay(kAppVideoDisplayMode, kAppVideoColourDepth), -1);
    CVoskRCPtr<CTestVideoState> dialog =
        new CTestVideoState(VoskString("Data/Video/LEADER1.avi"), 0, 0.0f, false);
    Start(dialog.Get());
    dialog->Stop();
    EXPECT_TRUE(dialog->switches.empty());
}

TEST_F(VideoPlayerStateTest, ARefusedDisplayModeChangesNothing)
{
    StartApp();
    // No display vendor is known here: the check refuses and the settings stay.
    const CVoskNiRendererSettings before = app->GetRendererSetup().GetCurrentSettings();
    // -1 stands for a switch that is not allowed at all; here the switch is tried, and the refusal
    // gives 2 or more.
    EXPECT_GE(AppSwitchDisplay(kAppVideoDisplayMode, kAppVideoColourDepth), 2);
    EXPECT_TRUE(app->GetRendererSetup().GetCurrentSettings().IsSameAs(before));
    EXPECT_EQ(app->GetRenderer(), renderer.Get());
}

TEST_F(VideoPlayerStateTest, AWaitTimeHoldsTheEndedVideo)
{
    StartApp();
    CVoskRCPtr<CTestVideoState> state =
        new CTestVideoState(VoskString("Data/Video/LEADER2.avi"), 0, 0.5f, true);
    Start(state.Get());
    // 12 frames are 0.24 s, just past the end of the 0.2 s video.
    Frames(state.Get(), 12);
    EXPECT_EQ(state->GetPhase(), CAppStateVideoPlayer::PHASE_WAITING);
    const std::size_t drawn = state->sink.colours.size();
    // 0.64 s in all, still inside the wait of 0.5 s, which runs to about 0.7 s. The last ten
    // frames bring it to 0.84 s.
    Frames(state.Get(), 20);
    EXPECT_FALSE(state->IsFinished());
    EXPECT_EQ(state->sink.colours.size(), drawn); // nothing drawn while waiting
    Frames(state.Get(), 10);
    EXPECT_TRUE(state->IsFinished());
}

TEST_F(VideoPlayerStateTest, MissingDamagedOrEmptyVideosFinishAndNeverHang)
{
    // Twenty compressed frames, cut or with their second half scrambled.
    ASSERT_TRUE(WriteTestAvi((Dir() / "data/video/long.avi").string(), 64, 48, 10,
                             std::vector<std::uint32_t>(20, 0x336699), "mjpeg"));
    const std::string good = ReadFile("data/video/long.avi");
    WriteFile("data/video/cut.avi", good.substr(0, good.size() / 2));
    WriteFile("data/video/header.avi", good.substr(0, 64));
    WriteFile("data/video/junk.avi", std::string(4000, '\x5a'));
    std::string scrambled = good;
    // The first half stays whole, so the file still begins as a proper video. XOR with a value
    // other than zero changes each byte it touches.
    for (std::size_t i = good.size() / 2; i < scrambled.size(); i += 5)
        scrambled[i] = static_cast<char>(scrambled[i] ^ 0xA5);
    WriteFile("data/video/scrambled.avi", scrambled);
    StartApp();
    // The whole video lasts 2 s, or 100 application frames. Half of it needs about 50, so 60 is
    // enough for the cut file, and 120 leaves the scrambled one some room. The other three cannot
    // be played and must end in the first update.
    const struct {
        const char* name;
        int mostFrames; // updates before it is finished
    } cases[] = {
        {"Data/Video/none.avi", 1}, {"Data/Video/header.avi", 1},      {"Data/Video/junk.avi", 1},
        {"Data/Video/cut.avi", 60}, {"Data/Video/scrambled.avi", 120},
    };
    for (const auto& c : cases) {
        CVoskRCPtr<CTestVideoState> state = new CTestVideoState(VoskString(c.name), 0, 0.0f, false);
        Start(state.Get());
        // All limits lie below RunToEnd's cap of 200, so a state that hangs fails here and does
        // not block the run.
        EXPECT_LE(RunToEnd(state.Get()), c.mostFrames) << c.name;
        EXPECT_TRUE(state->IsFinished()) << c.name;
        state->Stop();
        // The switch is made and undone even for a video that never played.
        EXPECT_EQ(state->switches, (std::vector<std::string>{"video", "saved"})) << c.name;
    }
}

TEST(VideoBackBufferSinkTest, ConvertsIntoMaskedFormats)
{
    // Two RGBA pixels in one row of 8 bytes, both with alpha 0.
    const std::uint8_t rgba[] = {0xFF, 0x80, 0x00, 0x00, 0x10, 0x20, 0xF8, 0x00};
    std::uint32_t wide[2] = {};
    ASSERT_TRUE(CVoskVideoBackBufferSink::ConvertRows(rgba, 2, 1, 8, reinterpret_cast<std::uint8_t*>(wide), 8,
                                                      32, 0xFF0000, 0xFF00, 0xFF, 0xFF000000));
    // The alpha bits come out fully set although the source has 0 there: with an alpha mask the
    // pixel is made opaque.
    EXPECT_EQ(wide[0], 0xFFFF8000u);
    EXPECT_EQ(wide[1], 0xFF1020F8u);
    // Two bytes a pixel, so the target row is 4 bytes long. The masks leave 5 bits for red, 6 for
    // green and 5 for blue.
    std::uint16_t narrow[2] = {};
    ASSERT_TRUE(CVoskVideoBackBufferSink::ConvertRows(rgba, 2, 1, 8, reinterpret_cast<std::uint8_t*>(narrow),
                                                      4, 16, 0xF800, 0x07E0, 0x1F, 0));
    // Each channel keeps its highest bits: 0xFF >> 3 is 31, 0x80 >> 2 is 32, and 31 << 11 plus 32
    // << 5 gives 0xFC00.
    EXPECT_EQ(narrow[0], 0xFC00u); // 31, 32, 0
    EXPECT_EQ(narrow[1], 0x111Fu); // 2, 8, 31
    // A depth of 24 bits is turned down with false, even with masks that would fit it.
    EXPECT_FALSE(CVoskVideoBackBufferSink::ConvertRows(rgba, 2, 1, 8, reinterpret_cast<std::uint8_t*>(wide),
                                                       8, 24, 0xFF0000, 0xFF00, 0xFF, 0));
}

} // namespace
