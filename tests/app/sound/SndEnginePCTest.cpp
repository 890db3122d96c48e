/*
 * Plays generated WAV files through the PC sound engine into memory and measures what comes out,
 * so loudness, side, pitch, looping and reverb are checked on rendered samples. The main fixture
 * writes the files, selects loopback output, initializes the engine and loads six sound types. A
 * test then creates a source, plays it, renders frames and measures them. Sound time moves with
 * the frames rendered, while range checks and stream refills come with Update, so the mix of the
 * two calls matters. Other tests cover the value conversions, an engine switched off and the
 * system's device.
 */
#include "app/sound/SndEnginePC.h"

#include "foundation/VoskIniFile.h"
#include "foundation/VoskVfs.h"
#include "support/TempDirFixture.h"

#include <chrono>
#include <cmath>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

namespace {

// A 16-bit PCM WAV of a sine tone (mono).
std::string MakeWav(int rate, float seconds, float frequency, float amplitude)
{
    const int frames = static_cast<int>(rate * seconds);
    std::string out;
    auto u32 = [&](std::uint32_t v) { out.append(reinterpret_cast<const char*>(&v), 4); };
    auto u16 = [&](std::uint16_t v) { out.append(reinterpret_cast<const char*>(&v), 2); };
    out += "RIFF";
    // The RIFF size leaves out its own first 8 bytes: 44 header bytes minus 8 is 36, plus two
    // bytes a frame. The 0.5 s tone has 22050 frames, so 44100 data bytes and a size of 44136.
    u32(36 + frames * 2);
    out += "WAVEfmt ";
    u32(16);
    u16(1);
    u16(1);
    u32(rate);
    u32(rate * 2);
    u16(2);
    u16(16);
    out += "data";
    u32(frames * 2);
    for (int i = 0; i < frames; ++i) {
        const double v = amplitude * std::sin(2.0 * M_PI * frequency * i / rate);
        // Amplitude must stay within 1, or the rounded value no longer fits in 16 bits and wraps.
        // The step through int16_t keeps the bit pattern of negative samples.
        u16(static_cast<std::uint16_t>(static_cast<std::int16_t>(std::lround(v * 32767.0))));
    }
    return out;
}

struct Levels {
    double left = 0, right = 0;
    int crossings = 0; // sign changes of the left channel
};

// Takes interleaved left and right samples. The buffer needs at least one frame, since zero frames
// would divide 0 by 0 and give NaN levels.
Levels Measure(const std::vector<float>& stereo)
{
    Levels l;
    const std::size_t frames = stereo.size() / 2;
    float prev = 0;
    for (std::size_t i = 0; i < frames; ++i) {
        l.left += stereo[2 * i] * stereo[2 * i];
        l.right += stereo[2 * i + 1] * stereo[2 * i + 1];
        // A zero sample counts as not positive. The first frame is left out because prev still
        // holds its starting 0 there, not a sample.
        if ((stereo[2 * i] > 0) != (prev > 0) && i > 0)
            ++l.crossings;
        prev = stereo[2 * i];
    }
    l.left = std::sqrt(l.left / frames);
    l.right = std::sqrt(l.right / frames);
    return l;
}

class SndEnginePCTest : public TempDirTest {
protected:
    // The loopback target is chosen before the engine is initialized, and the files are written
    // before any type names them. BLIP, ROAR and SONG share one 0.05 s file but differ in range
    // and playback type; BAD and MISSING name files that cannot be played.
    void SetUp() override
    {
        TempDirTest::SetUp();
        WriteFile("data/Sound/tone.wav", MakeWav(44100, 0.5f, 1000.0f, 0.5f));
        WriteFile("data/Sound/blip.wav", MakeWav(44100, 0.05f, 1000.0f, 0.5f));
        WriteFile("data/Sound/bad.wav", "RIFF\x10\0\0\0WAVEfmt \x99\x99\x99\x99garbage garbage");
        ASSERT_EQ(VfsAddPrefixDirectory("file:", "./"), 0);
        SndSetOutputTarget(SND_OUTPUT_LOOPBACK);
        engine = CSndEngine::CreateInstance();
        ASSERT_TRUE(engine->Initialize(2, 0x800000, false));
        CVoskRCPtr<CVoskIniFile> ini(new CVoskIniFakeFile(
            "types.ini",
            "[SndTypeGeneral]\nNrSndTypes=6\n"
            "[SndType0]\nName=TONE\nFileName=tone\nVolume=1\nPriority=5\n"
            "[SndType1]\nName=BLIP\nFileName=blip\nVolume=1\nPriority=5\n"
            "[SndType2]\nName=ROAR\nFileName=blip\nVolume=1\nMinRange=1\nMaxRange=10\nPriority=5\n"
            "[SndType3]\nName=BAD\nFileName=bad\nVolume=1\n"
            "[SndType4]\nName=MISSING\nFileName=nothing_here\nVolume=1\n"
            "[SndType5]\nName=SONG\nFileName=blip\nVolume=1\nPlaybackType=STREAMED\n"));
        engine->LoadSoundTypes(ini.Get(), "Sound", 0);
    }
    // The engine goes first, while the loopback target and the files are still there. Putting the
    // target back to the device matters because the setting is not the engine's own and would
    // reach later tests.
    void TearDown() override
    {
        CSndEngine::DestroyInstance();
        SndSetOutputTarget(SND_OUTPUT_DEVICE);
        TempDirTest::TearDown();
    }
    std::vector<float> Render(int frames)
    {
        std::vector<float> out(static_cast<std::size_t>(frames) * 2);
        EXPECT_TRUE(SndRenderLoopback(out.data(), frames));
        return out;
    }
    // Leaves the source playing, so callers stop it before the next call; a Play on a source that
    // still sounds is put off instead of starting at once. The 10 ms skip plus 0.1 s stays well
    // inside the 0.5 s tone, even at double pitch.
    Levels PlayAndMeasure(CSndSource* s, int frames = 4410)
    {
        EXPECT_TRUE(s->Play(false));
        Render(441); // past the start
        return Measure(Render(frames));
    }
    CSndEngine* engine = nullptr;
};

TEST(SndConversionTest, ValuesAxesRoomsSpeakersAndFormats)
{
    EXPECT_EQ(SndVolumeToDevice(0.5f), 63);
    EXPECT_EQ(SndVolumeToDevice(1.0f), 127);
    // The three pan results fit (pan + 1) * 63, so full right is 126 and not 127.
    EXPECT_EQ(SndPanToDevice(-1.0f), 0);
    EXPECT_EQ(SndPanToDevice(0.0f), 63);
    EXPECT_EQ(SndPanToDevice(1.0f), 126);
    EXPECT_EQ(SndRateFromPitch(22050, 2.0f), 44100);
    const float p[3] = {1, 2, 3};
    float out[3];
    SndPositionToDevice(p, out);
    // The second and third axes change places: (1, 2, 3) becomes (1, 3, 2). For velocity the
    // second slot also takes the third value, divided by 1000.
    EXPECT_EQ(out[0], 1.0f);
    EXPECT_EQ(out[1], 3.0f);
    EXPECT_EQ(out[2], 2.0f);
    SndVelocityToDevice(p, out);
    EXPECT_FLOAT_EQ(out[1], 0.003f);
    const int rooms[][2] = {{0, 0},  {1, 2}, {2, 12},  {3, 7},   {4, 9},   {5, 12},  {6, 14}, {7, 15},
                            {8, 16}, {9, 8}, {10, 17}, {11, 19}, {12, 20}, {13, 22}, {40, 40}};
    for (auto& r : rooms)
        EXPECT_EQ(SndRoomEnvironmentOf(r[0]), r[1]) << r[0];
    const int speakers[][2] = {{0, 0}, {1, 3}, {2, 1}, {3, 2}};
    for (auto& s : speakers)
        EXPECT_EQ(SndSpeakerTypeOf(s[0]), s[1]);
    // Format 5 is unknown, so the starting 11, 12 and 13 must come back untouched. A caller
    // therefore has to set its own values first.
    const int formats[][4] = {{0, 22050, 8, 2}, {1, 22050, 16, 2}, {2, 44100, 16, 2}, {5, 11, 12, 13}};
    for (auto& f : formats) {
        std::int32_t rate = 11, bits = 12, channels = 13;
        SndOutputFormatOf(f[0], &rate, &bits, &channels);
        EXPECT_EQ(rate, f[1]);
        EXPECT_EQ(bits, f[2]);
        EXPECT_EQ(channels, f[3]);
    }
}

TEST_F(SndEnginePCTest, StartsOnTheOneProviderWithRooms)
{
    ASSERT_EQ(engine->GetProviderNames().GetSize(), 1u);
    EXPECT_GE(engine->GetProviderNames()[0].Find(kSndFast2DProviderName), 0);
    EXPECT_EQ(engine->GetProviderIndex(), 0);
    auto* pc = static_cast<CSndEnginePC*>(engine);
    std::int32_t rate = 0, bits = 0, channels = 0;
    pc->GetOutputFormat(&rate, &bits, &channels);
    EXPECT_EQ(rate, 44100);
    EXPECT_EQ(bits, 16);
    EXPECT_TRUE(pc->HasRoomTypes());
    engine->SetRoomType(5);
    EXPECT_EQ(Snd3DRoomType(pc->GetProvider()), 12);
    engine->SetSpeakerType(2);
    EXPECT_EQ(Snd3DSpeakerType(pc->GetProvider()), 1);
    engine->SetRoomType(0);
}

TEST_F(SndEnginePCTest, TwoDSamplesPlayAtTheirGainSideAndRate)
{
    CVoskRCPtr<CSndSource> s = engine->CreateSource("TONE", false, 0);
    ASSERT_TRUE(s.IsValid());
    Levels full = PlayAndMeasure(s.Get());
    s->Stop();
    // A sine's RMS is its peak over the square root of 2, so 0.5 gives about 0.354.
    const double toneRms = 0.5 / std::sqrt(2.0);
    // Centred: the power splits evenly between the two sides.
    EXPECT_NEAR(full.left, full.right, 0.01);
    EXPECT_NEAR(std::hypot(full.left, full.right), toneRms, toneRms * 0.2);
    EXPECT_NEAR(full.crossings, 200, 4); // 1000 Hz over 0.1 s

    s->SetVolume(0.5f);
    Levels half = PlayAndMeasure(s.Get());
    s->Stop();
    // The device volume has whole steps, so half volume is 63/127, about 0.496.
    EXPECT_NEAR(half.left / full.left, 63.0 / 127.0, 0.02);

    s->SetVolume(1.0f);
    s->SetPan(1.0f);
    Levels right = PlayAndMeasure(s.Get());
    s->Stop();
    EXPECT_GT(right.right, 5 * right.left);

    s->SetPan(0.0f);
    s->SetPitch(2.0f);
    Levels fast = PlayAndMeasure(s.Get());
    s->Stop();
    EXPECT_NEAR(fast.crossings, 400, 8);
}

TEST_F(SndEnginePCTest, LoopsAndOneShotsEnd)
{
    CVoskRCPtr<CSndSource> once = engine->CreateSource("BLIP", false, 0);
    ASSERT_TRUE(once->Play(false));
    Render(44100 / 5);
    EXPECT_FALSE(once->IsPlaying());
    EXPECT_LT(Measure(Render(4410)).left, 1e-4);

    CVoskRCPtr<CSndSource> loop = engine->CreateSource("BLIP", false, 0);
    ASSERT_TRUE(loop->Play(true));
    Render(44100 / 5);
    EXPECT_TRUE(loop->IsPlaying());
    EXPECT_GT(Measure(Render(4410)).left, 0.1);
}

TEST_F(SndEnginePCTest, ThreeDSourcesAreHeardOnTheirSideAndStopOutOfRange)
{
    CVoskRCPtr<CSndSource> s = engine->CreateSource("ROAR", true, 0);
    ASSERT_TRUE(s.IsValid());
    const float right[3] = {5, 0, 0};
    const float left[3] = {-5, 0, 0};
    const float far[3] = {0, 30, 0};
    s->SetPosition(right);
    ASSERT_TRUE(s->Play(true));
    engine->Update();
    Render(441);
    Levels r = Measure(Render(4410));
    EXPECT_GT(r.right, 2 * r.left);
    s->SetPosition(left);
    Levels l = Measure(Render(4410));
    EXPECT_GT(l.left, 2 * l.right);

    // 30 is past ROAR's MaxRange of 10, so Update stops the loop. The wish to loop is kept, and
    // Update starts it again once it is back in range.
    s->SetPosition(far);
    engine->Update();
    EXPECT_FALSE(s->IsPlaying());
    s->SetPosition(right);
    engine->Update();
    EXPECT_TRUE(s->IsPlaying());
    EXPECT_GT(Measure(Render(4410)).right, 0.01);
}

// A 3D sound reaches the room's reverb through its voice's one send: a short
// blip in a concert hall still rings half a second later, in a small room
// it has died away.
TEST_F(SndEnginePCTest, RoomsRingOnAfterThreeDSoundsEnd)
{
    // The source lies 2 units off with x at 0, inside MaxRange and centred, so the left channel
    // alone is enough to compare. The room is set before the source is created and played.
    auto ringing = [&](std::int32_t room) {
        engine->SetRoomType(room);
        CVoskRCPtr<CSndSource> s = engine->CreateSource("ROAR", true, 0);
        EXPECT_TRUE(s.IsValid());
        const float near[3] = {0, 2, 0};
        s->SetPosition(near);
        EXPECT_TRUE(s->Play(false));
        engine->Update();
        Render(44100 / 2); // the 0.05 s blip and the early reflections
        const double level = Measure(Render(44100 / 4)).left;
        Render(44100 * 5); // the tail dies away before the next room
        return level;
    };
    const double small = ringing(1), hall = ringing(3);
    // The floor on the hall's level keeps the ratio below from passing on two levels near zero.
    EXPECT_GT(hall, 1e-3);
    EXPECT_GT(hall, 10 * small);
}

TEST_F(SndEnginePCTest, StreamsPlayThroughTheFileSystemAndLoop)
{
    CVoskRCPtr<CSndSource> s = engine->CreateSource("SONG", false, 0);
    ASSERT_TRUE(s->Play(true));
    // 0.5 s of a 0.05 s file: it keeps looping while the engine refills it.
    for (int i = 0; i < 10; ++i) {
        Render(2205);
        engine->Update();
    }
    EXPECT_TRUE(s->IsPlaying());
    EXPECT_GT(Measure(Render(2205)).left, 0.1);
    s->Stop();
    EXPECT_FALSE(s->IsPlaying());
}

TEST_F(SndEnginePCTest, DamagedOrMissingFilesDoNotPlay)
{
    const std::uint32_t free = engine->GetMemoryMgr()->GetFreeBytes();
    for (const char* name : {"BAD", "MISSING"}) {
        CVoskRCPtr<CSndSource> s = engine->CreateSource(name, false, 0);
        // A source is made from its type alone; a damaged or absent file only shows when Play
        // needs its samples.
        ASSERT_TRUE(s.IsValid()) << name;
        EXPECT_FALSE(s->Play(false)) << name;
    }
    // The budget spent on the damaged file came back.
    EXPECT_EQ(engine->GetMemoryMgr()->GetFreeBytes(), free);
}

TEST(SndEngineSilentTest, SoundOffGivesSilentDummies)
{
    SndSetOutputTarget(SND_OUTPUT_LOOPBACK);
    CSndEngine* engine = CSndEngine::CreateInstance();
    ASSERT_TRUE(engine->Initialize(2, -1, true));
    CVoskRCPtr<CSndSource> s = engine->CreateSource("TONE", true, 0);
    ASSERT_TRUE(s.IsValid());
    EXPECT_EQ(s->GetType(), nullptr);
    EXPECT_TRUE(s->Play(true));
    EXPECT_FALSE(s->IsPlaying());
    float buffer[64];
    EXPECT_FALSE(SndRenderLoopback(buffer, 32)); // no driver was opened
    CSndEngine::DestroyInstance();
    SndSetOutputTarget(SND_OUTPUT_DEVICE);
}

// The system's device opens on a worker thread: the engine runs meanwhile
// and ends up sounding or silent (machines without a sound server), and an
// engine that goes away first gives the open up.
TEST(SndEngineDeviceTest, SystemDeviceOpensInTheBackground)
{
    SndSetOutputTarget(SND_OUTPUT_DEVICE);
    CSndEngine* engine = CSndEngine::CreateInstance();
    ASSERT_TRUE(engine->Initialize(2, 0x800000, false));
    EXPECT_TRUE(engine->IsDeviceOpening());
    EXPECT_TRUE(engine->CreateSource("NO_TYPE", false, 0).IsNull());
    EXPECT_TRUE(engine->PlayOneShot("NO_TYPE"));
    // At most 3000 waits of 5 ms, about 15 s. A device still opening after that is no failure
    // here; the check below is skipped.
    for (int i = 0; i < 3000 && engine->IsDeviceOpening(); ++i) {
        engine->Update();
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    if (!engine->IsDeviceOpening()) {
        // Both outcomes pass: a device that opened leaves the engine enabled and sounding, one
        // that failed leaves it neither.
        EXPECT_EQ(engine->IsSounding(), engine->IsEnabled());
    }
    CSndEngine::DestroyInstance();

    // Given up while it opens, then opened again.
    for (int round = 0; round < 2; ++round) {
        engine = CSndEngine::CreateInstance();
        ASSERT_TRUE(engine->Initialize(2, 0x800000, false));
        engine->Update();
        CSndEngine::DestroyInstance();
    }
}

} // namespace
