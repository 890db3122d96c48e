/*
 * Plays small generated AVI files through the video player and checks the pixels that reach a
 * recording sink. The fixture writes a four-colour video and maps the "file:" prefix to the
 * working directory, which must happen before a player opens anything. Each playing test then
 * follows one path: Open, Update to choose the frame, Render to hand it to the sink, and a colour
 * check with a small tolerance. Time comes either from step mode, one frame per Update, or from a
 * clock the test sets by hand. Damaged files and files of other formats go through the same calls
 * and must be refused.
 */
#include "app/video/VoskVideoPlayer.h"

#include "foundation/VoskVfs.h"
#include "platform/support/AviWriter.h"
#include "support/TempDirFixture.h"

#include <cstdlib>
#include <gtest/gtest.h>

namespace {

// Records the last frame it was given.
class CRecordingVideoSink : public CVoskVideoFrameSink {
public:
    CRecordingVideoSink(int w, int h) : width(w), height(h) {}
    bool GetTargetSize(int* w, int* h) override
    {
        *w = width;
        *h = height;
        return true;
    }
    void PresentFrame(const std::uint8_t* rgba, int w, int h, int stride) override
    {
        // Copies the whole frame, so the pixels can still be read after the player moves on. At()
        // takes a row to be width * 4 bytes, so its answers hold only while stride has that value.
        pixels.assign(rgba, rgba + static_cast<std::size_t>(stride) * h);
        // A failed ASSERT returns from this method only, so a frame of the wrong width is not
        // counted.
        ASSERT_EQ(w, width);
        ++frames;
    }
    // Packs the first three bytes as 0xRRGGBB, the form of the test colours, and drops the fourth.
    // In a 64 wide sink, (63, 47) starts at byte (47 * 64 + 63) * 4 = 12284.
    std::uint32_t At(int x, int y) const
    {
        const std::uint8_t* p = &pixels[(static_cast<std::size_t>(y) * width + x) * 4];
        return (std::uint32_t(p[0]) << 16) | (std::uint32_t(p[1]) << 8) | p[2];
    }
    int width, height;
    int frames = 0;
    std::vector<std::uint8_t> pixels;
};

// Compares channel by channel, since a decoded colour need not match exactly. 0xFF0000 and
// 0xFC0000 differ by 3 and match; 0xFB0000 differs by 4 and does not.
bool Near(std::uint32_t a, std::uint32_t b)
{
    for (int s = 0; s < 24; s += 8)
        if (std::abs(int((a >> s) & 0xFF) - int((b >> s) & 0xFF)) > 3)
            return false;
    return true;
}

class VoskVideoPlayerTest : public TempDirTest {
protected:
    void SetUp() override
    {
        TempDirTest::SetUp();
        std::filesystem::create_directories(Dir() / "data/video");
        ASSERT_TRUE(WriteTestAvi((Dir() / "data/video/intro.avi").string(), 32, 24, 25, colours));
        // Names made by MakeVideoPath start with "file:", so without this mapping Open could not
        // find the videos.
        ASSERT_EQ(VfsAddPrefixDirectory("file:", "./"), 0);
    }
    const std::vector<std::uint32_t> colours = {0xFF0000, 0x00FF00, 0x0000FF, 0xFFFFFF};
};

TEST(VoskVideoPathTest, NamesBecomeLowerCasePrefixedAviPaths)
{
    // The extension is replaced or added, and a "file:" already there is not doubled. A drive
    // letter stays, behind the prefix.
    const char* cases[][2] = {
        {"Data/Video/INTRO.avi", "file:data/video/intro.avi"},
        {"Data/Video/Leader1.mpg", "file:data/video/leader1.avi"},
        {"file:Data/Video/x.AVI", "file:data/video/x.avi"},
        {"C:/Videos/x.avi", "file:c:/videos/x.avi"},
        {"intro", "file:intro.avi"},
    };
    for (auto& c : cases)
        EXPECT_EQ(CVoskVideoPlayerPC::MakeVideoPath(c[0]), c[1]) << c[0];
}

TEST_F(VoskVideoPlayerTest, PlaysItsFramesStretchedAndFinishes)
{
    CVoskRCPtr<CVoskVideoPlayerPC> player(new CVoskVideoPlayerPC);
    player->SetStepMode(true);
    // Twice the video's 32x24 in both directions, so the two opposite corners read below match
    // only if the picture fills the sink.
    CRecordingVideoSink sink(64, 48);
    ASSERT_TRUE(player->Open("Data/Video/INTRO.mpg", &sink));
    EXPECT_EQ(player->GetVideoWidth(), 32);
    EXPECT_EQ(player->GetVideoHeight(), 24);
    for (std::uint32_t colour : colours) {
        player->Update();
        EXPECT_FALSE(player->IsFinished());
        player->Render(&sink);
        EXPECT_TRUE(Near(sink.At(0, 0), colour)) << std::hex << sink.At(0, 0) << " " << colour;
        EXPECT_TRUE(Near(sink.At(63, 47), colour));
    }
    // The fifth step on four frames: the end is noticed only when no further frame is found.
    player->Update();
    EXPECT_TRUE(player->IsFinished());
    // The last frame still shows.
    player->Render(&sink);
    EXPECT_TRUE(Near(sink.At(10, 10), colours.back()));
    // A second Close, and Update and Render on a closed player, must do no harm; reaching the end
    // of the test is the check.
    player->Close();
    player->Close();
    player->Update();
    player->Render(&sink);
}

double g_videoClock = 0.0;
double VideoClock() { return g_videoClock; }

TEST_F(VoskVideoPlayerTest, RealTimePlaybackKeepsUpWithTheVideosClock)
{
    // 30 frames a second, each frame its own colour; the game updates less often.
    std::vector<std::uint32_t> frames;
    // Red rises and blue falls by 20 per frame, far beyond the tolerance of Near, so showing a
    // neighbouring frame fails. Frame 3 is red 60, blue 195.
    for (std::uint32_t i = 0; i < 12; ++i)
        frames.push_back((i * 20u) << 16 | (255u - i * 20u));
    ASSERT_TRUE(WriteTestAvi((Dir() / "data/video/fast.avi").string(), 16, 16, 30, frames));
    CVoskRCPtr<CVoskVideoPlayerPC> player(new CVoskVideoPlayerPC);
    // Set before Open and not zero, so the test passes only if video time counts from the opening
    // and not from the clock's own zero.
    g_videoClock = 100.0;
    player->SetClock(&VideoClock);
    CRecordingVideoSink sink(16, 16);
    ASSERT_TRUE(player->Open("data/video/fast.avi", &sink));
    // Video time -> the frame on show (frame i covers i/30 .. (i+1)/30 s).
    const std::pair<double, int> steps[] = {{0.0, 0},   {0.01, 0}, {0.11, 3},
                                            {0.135, 4}, {0.25, 7}, {0.39, 11}};
    // The frame is time * 30 rounded down: 0.11 gives 3.3, so frame 3, with frames 1 and 2
    // skipped. 0.39 gives 11.7, the last frame, which lasts until 0.4.
    for (const auto& [time, frame] : steps) {
        g_videoClock = 100.0 + time;
        player->Update();
        EXPECT_FALSE(player->IsFinished()) << time;
        player->Render(&sink);
        EXPECT_TRUE(Near(sink.At(8, 8), frames[frame])) << time << ": " << std::hex << sink.At(8, 8);
    }
    // Long after its end the next update finishes it, showing the last frame.
    g_videoClock = 110.0;
    player->Update();
    EXPECT_TRUE(player->IsFinished());
    player->Render(&sink);
    EXPECT_TRUE(Near(sink.At(8, 8), frames.back()));
}

TEST_F(VoskVideoPlayerTest, MissingOrDamagedVideosAreReported)
{
    std::string bytes = ReadFile("data/video/intro.avi");
    WriteFile("data/video/cut.avi", bytes.substr(0, bytes.size() / 3));
    WriteFile("data/video/junk.avi", std::string(2000, 'x'));
    WriteFile("data/video/header.avi", bytes.substr(0, 40));
    CRecordingVideoSink sink(16, 16);
    for (const char* name : {"data/video/none.avi", "data/video/junk.avi", "data/video/header.avi"}) {
        CVoskVideoPlayerPC player;
        EXPECT_FALSE(player.Open(name, &sink)) << name;
        player.Update();
        player.Render(&sink);
        player.Close();
    }
    // A cut file plays what it holds and then finishes.
    CVoskVideoPlayerPC player;
    player.SetStepMode(true);
    // Whether a file cut to a third opens at all is left open; only one that opens has to reach
    // its end.
    if (player.Open("data/video/cut.avi", &sink)) {
        // The limit of 20 is well above the four frames of the full video and keeps a player that
        // never finishes from hanging the test.
        for (int i = 0; i < 20 && !player.IsFinished(); ++i) {
            player.Update();
            player.Render(&sink);
        }
        EXPECT_TRUE(player.IsFinished());
    }
}

TEST_F(VoskVideoPlayerTest, OnlyAviFilesPlayNotPlaylistsOrOtherContainers)
{
    // Files named ".avi" that are not AVI: a playlist naming a video outside
    // the data folders by absolute path, a concatenation script and an image.
    const std::filesystem::path outside = Dir() / "outside/secret.avi";
    std::filesystem::create_directories(outside.parent_path());
    // A complete, playable video, so the playlist cannot be refused merely because its target is
    // missing or damaged.
    ASSERT_TRUE(WriteTestAvi(outside.string(), 32, 24, 25, colours));
    const std::string playlist = "#EXTM3U\n#EXT-X-TARGETDURATION:10\n#EXT-X-MEDIA-SEQUENCE:0\n#EXTINF:10,\n" +
                                 std::filesystem::absolute(outside).string() + "\n#EXT-X-ENDLIST\n";
    WriteFile("data/video/hls.avi", playlist);
    WriteFile("data/video/concat.avi", "ffconcat version 1.0\nfile 'intro.avi'\n");
    // A valid 2x2 colour image: 2 * 2 pixels of three bytes make the 12 bytes after the header.
    WriteFile("data/video/image.avi", std::string("P6\n2 2\n255\n") + std::string(12, '\x7f'));
    CRecordingVideoSink sink(16, 16);
    for (const char* name : {"data/video/hls.avi", "data/video/concat.avi", "data/video/image.avi"}) {
        CVoskVideoPlayerPC player;
        EXPECT_FALSE(player.Open(name, &sink)) << name;
    }
    // The plain AVI beside them still plays.
    CVoskVideoPlayerPC player;
    EXPECT_TRUE(player.Open("data/video/intro.avi", &sink));
}

} // namespace
