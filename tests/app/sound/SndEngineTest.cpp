/*
 * Checks the engine's own rules against a fake back end whose device, sample sizes and voice limit
 * the tests set by hand. Tests play sources, mark them finished by clearing the fake's playing
 * flag, and step the engine with Update, which drops ended one-shots, starts waiting plays,
 * applies 3D range and polls a device that is still opening. Results are read from the fake's
 * counters for plays, stops and loads. Settings for how the device opens have to be in place
 * before the engine is initialized.
 */
#include "app/SndFakeBackEnd.h"

#include "foundation/VoskIniFile.h"

#include <gtest/gtest.h>

namespace {

class SndEngineTest : public ::testing::Test {
protected:
    // Kept out of SetUp so that a test can set sizes or the way the device opens before Initialize
    // runs. A failed ASSERT here only leaves Start; the calling test goes on.
    void Start(std::int32_t pool = 1 << 20)
    {
        ASSERT_TRUE(engine.Initialize(0, pool, false));
        // CLICK and CLACK share the file click but differ in the unload flag. Priorities run from
        // 1 for LOW and LOWBIG over 5 to 9 for HIGH, which the eviction test depends on.
        CVoskRCPtr<CVoskIniFile> ini(new CVoskIniFakeFile(
            "types.ini",
            "[SndTypeGeneral]\nNrSndTypes=7\n"
            "[SndType0]\nName=CLICK\nFileName=click\nVolume=1\nPreloadOnSndTypeCreate=0\nPriority="
            "5\nUnloadOnSndSourceDestroy=0\n"
            "[SndType1]\nName=SPEECH\nFileName=speech\nPlaybackType=STREAMED\nVolume="
            "1\nPreloadOnSndTypeCreate=0\n"
            "[SndType2]\nName=ROAR\nFileName=roar\nVolume=1\nPreloadOnSndTypeCreate=0\nMaxRange=10\nMinRange="
            "1\nPriority=5\n"
            "[SndType3]\nName=LOW\nFileName=low\nPriority=1\nVolume=1\nPreloadOnSndTypeCreate="
            "0\nUnloadOnSndSourceDestroy=1\n"
            "[SndType4]\nName=LOWBIG\nFileName=lowbig\nPriority=1\nVolume=1\nPreloadOnSndTypeCreate=0\n"
            "[SndType5]\nName=HIGH\nFileName=high\nPriority=9\nVolume=1\nPreloadOnSndTypeCreate=0\n"
            "[SndType6]\nName=CLACK\nFileName=click\nVolume=1\nPreloadOnSndTypeCreate=0\nPriority=5\n"
            "UnloadOnSndSourceDestroy=1\n"));
        engine.LoadSoundTypes(ini.Get(), "Sound", 0);
    }
    CFakeSndEngine engine;
};

TEST_F(SndEngineTest, OneShotsArePlayedAtMostTwiceOrOnceStreamed)
{
    Start();
    // The limit counts per type, and names match in any case: two CLICKs fit and a third is
    // refused. A streamed type gets one. Refused calls add nothing, which leaves 3 entries.
    EXPECT_TRUE(engine.PlayOneShot("CLICK"));
    EXPECT_TRUE(engine.PlayOneShot("click"));
    EXPECT_FALSE(engine.PlayOneShot("CLICK"));
    EXPECT_TRUE(engine.PlayOneShot("SPEECH"));
    EXPECT_FALSE(engine.PlayOneShot("SPEECH"));
    EXPECT_FALSE(engine.PlayOneShot("NO_SUCH_TYPE"));
    ASSERT_EQ(engine.GetOneShots().GetSize(), 3u);

    // Finished one-shots are dropped by the update; room for another.
    AsFake(engine.GetOneShots()[0])->playing = false;
    engine.Update();
    EXPECT_EQ(engine.GetOneShots().GetSize(), 2u);
    EXPECT_TRUE(engine.PlayOneShot("CLICK"));
}

TEST_F(SndEngineTest, RetriggerWaitsAtLeastTwoUpdates)
{
    Start();
    CVoskRCPtr<CSndSource> s = engine.CreateSource("CLICK", false, 0);
    CFakeSndSource* f = AsFake(s);
    ASSERT_TRUE(s->Play(false));
    EXPECT_EQ(f->plays, 1);
    // Play on a sounding single source stops it and queues the new start, yet returns true. The
    // first Update only lets time pass and the second starts it, so plays goes 1, 1, 2.
    ASSERT_TRUE(s->Play(false));
    EXPECT_FALSE(f->playing); // stopped now
    EXPECT_EQ(engine.GetWaitingCount(), 1u);
    engine.Update();
    EXPECT_EQ(f->plays, 1);
    engine.Update();
    EXPECT_EQ(f->plays, 2);
    EXPECT_EQ(engine.GetWaitingCount(), 0u);

    // A looping source asked to loop again keeps playing.
    CVoskRCPtr<CSndSource> loop = engine.CreateSource("CLICK", false, 0);
    ASSERT_TRUE(loop->Play(true));
    ASSERT_TRUE(loop->Play(true));
    EXPECT_EQ(AsFake(loop)->stops, 0);
    EXPECT_EQ(engine.GetWaitingCount(), 0u);

    // A source that dies while waiting leaves an empty entry that is dropped.
    ASSERT_TRUE(s->Play(false));
    s.Release();
    engine.Update();
    engine.Update();
    EXPECT_EQ(engine.GetWaitingCount(), 0u);
}

TEST_F(SndEngineTest, ThreeDSourcesFollowTheirRange)
{
    Start();
    CVoskRCPtr<CSndSource> loop = engine.CreateSource("ROAR", true, 0);
    CVoskRCPtr<CSndSource> once = engine.CreateSource("ROAR", true, 0);
    const float near[3] = {3, 0, 0};
    const float far[3] = {30, 0, 0};
    loop->SetPosition(near);
    once->SetPosition(near);
    ASSERT_TRUE(loop->Play(true));
    ASSERT_TRUE(once->Play(false));
    EXPECT_EQ(engine.GetTrackedSources().GetSize(), 2u);
    engine.Update();
    EXPECT_TRUE(AsFake(loop)->playing);

    loop->SetPosition(far);
    once->SetPosition(far);
    engine.Update();
    // At 30, past MaxRange 10, the loop is stopped and will be started again, while the single
    // play runs on at range factor 0 and gets 1 again on its return.
    EXPECT_FALSE(AsFake(loop)->playing);
    EXPECT_TRUE(AsFake(once)->playing);
    EXPECT_EQ(once->GetRangeFactor(), 0.0f);

    loop->SetPosition(near);
    once->SetPosition(near);
    engine.Update();
    EXPECT_TRUE(AsFake(loop)->playing);
    EXPECT_EQ(AsFake(loop)->plays, 2);
    EXPECT_EQ(once->GetRangeFactor(), 1.0f);

    // A one-shot that finished is untracked.
    AsFake(once)->playing = false;
    engine.Update();
    EXPECT_EQ(engine.GetTrackedSources().GetSize(), 1u);
    // Stop takes a source out of tracking at once, without waiting for an Update.
    loop->Stop();
    EXPECT_EQ(engine.GetTrackedSources().GetSize(), 0u);
}

TEST_F(SndEngineTest, SourcesOfOneFileShareTheirSample)
{
    Start();
    CVoskRCPtr<CSndSource> a = engine.CreateSource("CLICK", false, 0);
    CVoskRCPtr<CSndSource> b = engine.CreateSource("CLACK", false, 0);
    ASSERT_TRUE(a->Play(false));
    ASSERT_TRUE(b->Play(false));
    // The sample belongs to the file, not the type, so two types that name click share one block
    // and one load.
    EXPECT_EQ(a->GetSample(), b->GetSample());
    EXPECT_EQ(engine.Memory()->loads, 1);
    // CLICK keeps its sample (no unload flag); the last CLACK user frees it.
    a.Release();
    EXPECT_EQ(engine.Memory()->GetBlocks().GetSize(), 1u);
    // CLACK's unload flag is enough to free the shared block once no source uses it, although
    // CLICK has the flag off.
    b.Release();
    EXPECT_EQ(engine.Memory()->GetBlocks().GetSize(), 0u);
    EXPECT_EQ(engine.Memory()->GetFreeBytes(), 1u << 20);
}

TEST_F(SndEngineTest, EvictionTakesLowPriorityIdleAndLargeFirst)
{
    engine.sizes = {{"low", 3000}, {"lowbig", 5000}, {"click", 4000}, {"high", 4000}, {"roar", 9000}};
    // 3000 + 5000 + 4000 fills the pool of 12000 exactly, so any further load has to evict.
    Start(12000);
    CVoskRCPtr<CSndSource> low = engine.CreateSource("LOW", false, 0);
    CVoskRCPtr<CSndSource> big = engine.CreateSource("LOWBIG", false, 0);
    CVoskRCPtr<CSndSource> high = engine.CreateSource("HIGH", false, 0);
    ASSERT_TRUE(low->Play(false));
    ASSERT_TRUE(big->Play(false));
    ASSERT_TRUE(high->Play(false));
    EXPECT_EQ(engine.Memory()->GetFreeBytes(), 0u);
    AsFake(low)->playing = false;
    AsFake(big)->playing = false;

    // CLICK (priority 5) needs 4000: both priority-1 blocks are candidates;
    // the larger idle one goes first and is enough.
    CVoskRCPtr<CSndSource> click = engine.CreateSource("CLICK", false, 0);
    ASSERT_TRUE(click->Play(false));
    // Dropping LOWBIG frees 5000, CLICK takes 4000 and 1000 stay free. LOW would have freed only
    // 3000.
    EXPECT_TRUE(big->GetSample() == nullptr);
    EXPECT_TRUE(low->GetSample() != nullptr);

    // A sample larger than the pool never loads.
    CVoskRCPtr<CSndSource> roar = engine.CreateSource("ROAR", false, 0);
    engine.sizes["roar"] = 13000;
    EXPECT_FALSE(roar->Play(false));

    // The priority-1 block goes even while it plays; the higher one never does.
    ASSERT_TRUE(low->Play(false));
    engine.sizes["roar"] = 7000;
    // Only LOW may go (CLICK plays at the same priority, HIGH ranks above):
    // 1000 + 3000 bytes are not enough.
    EXPECT_FALSE(roar->Play(false));
    // Eviction is not undone when the load still does not fit, so the failed Play costs LOW its
    // sample and stops it. The 4000 bytes now free hold its 3000 when it is loaded again below.
    EXPECT_TRUE(low->GetSample() == nullptr);
    EXPECT_FALSE(AsFake(low)->playing);
    EXPECT_TRUE(high->GetSample() != nullptr);

    // A block loaded again later plays again.
    EXPECT_TRUE(low->Play(false));
}

TEST_F(SndEngineTest, VoiceShortageFailsPlay)
{
    Start();
    engine.Voices()->limit = 0;
    CVoskRCPtr<CSndSource> s = engine.CreateSource("CLICK", false, 0);
    EXPECT_FALSE(s->Play(false));
    // A play refused for lack of a voice is not queued for later.
    EXPECT_EQ(engine.GetWaitingCount(), 0u);
}

TEST(SndEngineOffTest, SoundOffAndMissingDeviceHandOutDummies)
{
    for (bool off : {true, false}) {
        CFakeSndEngine engine;
        engine.deviceWorks = false;
        // Initialize reports success when sound is off by request and failure when the device does
        // not work. Both leave a disabled engine that hands out dummies, so callers can go on as
        // usual.
        EXPECT_EQ(engine.Initialize(0, -1, off), off) << off;
        EXPECT_FALSE(engine.IsEnabled());
        CVoskRCPtr<CSndSource> s = engine.CreateSource("ANYTHING", true, 0);
        ASSERT_TRUE(s.IsValid());
        EXPECT_TRUE(s->Play(true));
        EXPECT_FALSE(s->IsPlaying());
        EXPECT_TRUE(engine.PlayOneShot("ANYTHING"));
        EXPECT_FLOAT_EQ(engine.GetGroupVolume("SFX"), 1.0f);
        engine.Update();
    }
    CFakeSndEngine noProvider;
    noProvider.providerIndex = -1;
    EXPECT_FALSE(noProvider.Initialize(0, -1, false));
}

TEST_F(SndEngineTest, SourcesOutliveTheEngine)
{
    CVoskRCPtr<CSndSource> keep;
    {
        CFakeSndEngine local;
        ASSERT_TRUE(local.Initialize(0, -1, false));
        CVoskRCPtr<CVoskIniFile> ini(new CVoskIniFakeFile(
            "t.ini", "[SndTypeGeneral]\nNrSndTypes=1\n[SndType0]\nName=A1\nFileName=a1\n"));
        local.LoadSoundTypes(ini.Get(), "Sound", 0);
        keep = local.CreateSource("A1", true, 0);
        ASSERT_TRUE(keep->Play(true));
    }
    // The engine clears its pointer in sources that outlive it. Such a source refuses to play, and
    // Stop and the final release must work without the engine.
    EXPECT_EQ(keep->GetEngine(), nullptr);
    EXPECT_FALSE(keep->Play(false));
    keep->Stop();
    keep.Release();
}

TEST_F(SndEngineTest, SlowDeviceTakesLoopingPlaysOnceOpen)
{
    // Two updates find the device still opening and the third opens it.
    engine.opensAfterPolls = 2;
    Start();
    CVoskRCPtr<CVoskIniFile> preload(new CVoskIniFakeFile(
        "preload.ini", "[SndTypeGeneral]\nNrSndTypes=1\n[SndType0]\nName=HORN\nFileName=horn\n"
                       "PreloadOnSndTypeCreate=1\n"));
    engine.LoadSoundTypes(preload.Get(), "Sound", 0);
    // The type can be found at once, but its preload waits for the device: loads stays 0 until
    // then.
    EXPECT_TRUE(engine.FindType("HORN").IsValid());
    EXPECT_TRUE(engine.IsDeviceOpening());
    EXPECT_TRUE(engine.IsActive());
    EXPECT_FALSE(engine.IsSounding());

    // Sources are made as usual; looping plays wait, single plays and
    // one-shots are let go, and a stop or a death cancels a waiting play.
    CVoskRCPtr<CSndSource> loop = engine.CreateSource("ROAR", true, 0);
    CVoskRCPtr<CSndSource> once = engine.CreateSource("CLICK", false, 0);
    CVoskRCPtr<CSndSource> stopped = engine.CreateSource("HIGH", false, 0);
    CVoskRCPtr<CSndSource> dies = engine.CreateSource("LOW", false, 0);
    ASSERT_TRUE(loop.IsValid() && once.IsValid() && stopped.IsValid() && dies.IsValid());
    for (int frame = 0; frame < 3; ++frame)
        EXPECT_TRUE(loop->Play(true));
    EXPECT_EQ(engine.GetWaitingCount(), 1u); // asked every frame, waits once
    // True here means accepted, not sounding. The single play is dropped for good and does not
    // start late: its count is still 0 after the device opens.
    EXPECT_TRUE(once->Play(false));
    EXPECT_TRUE(stopped->Play(true));
    stopped->Stop();
    EXPECT_TRUE(dies->Play(true));
    dies.Release();
    EXPECT_TRUE(engine.PlayOneShot("CLICK"));
    EXPECT_EQ(engine.GetOneShots().GetSize(), 0u);
    const float position[3] = {1, 2, 3}, velocity[3] = {0, 0, 0};
    const float orientation[3][3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
    // The listener is remembered, not sent; it reaches the device once that is open.
    engine.SetListener(0, orientation, position, velocity);
    EXPECT_TRUE(engine.appliedListeners.empty());

    engine.Update();
    engine.Update();
    EXPECT_TRUE(engine.IsDeviceOpening());
    EXPECT_EQ(AsFake(loop)->plays, 0);
    EXPECT_EQ(engine.Memory()->loads, 0);

    // Open: the listener reaches the device, the preload is made and the
    // waiting loop starts.
    engine.Update();
    EXPECT_FALSE(engine.IsDeviceOpening());
    EXPECT_TRUE(engine.IsSounding());
    EXPECT_EQ(engine.appliedListeners, std::vector<std::int32_t>{0});
    EXPECT_EQ(AsFake(loop)->plays, 1);
    EXPECT_TRUE(AsFake(loop)->looping);
    EXPECT_EQ(engine.Memory()->loads, 2); // the preload and the loop's sample
    EXPECT_EQ(AsFake(once)->plays, 0);
    EXPECT_EQ(AsFake(stopped)->plays, 0);
    EXPECT_EQ(engine.GetWaitingCount(), 0u);
    EXPECT_TRUE(once->Play(false));
    EXPECT_EQ(AsFake(once)->plays, 1);
}

TEST_F(SndEngineTest, DeviceThatFailsToOpenLeavesTheEngineSilent)
{
    engine.opensAfterPolls = 1;
    engine.deviceWorks = false;
    // Initialize succeeds here although the device will fail, because the failure is only known
    // when the open ends. A device that fails at once makes Initialize return false.
    Start();
    CVoskRCPtr<CSndSource> loop = engine.CreateSource("ROAR", true, 0);
    EXPECT_TRUE(loop->Play(true));
    engine.Update();
    EXPECT_TRUE(engine.IsDeviceOpening());
    engine.Update();
    EXPECT_FALSE(engine.IsDeviceOpening());
    EXPECT_FALSE(engine.IsEnabled());
    EXPECT_EQ(engine.GetWaitingCount(), 0u);
    EXPECT_EQ(AsFake(loop)->plays, 0);
    // Silent from now on: plays are answered and nothing sounds.
    EXPECT_TRUE(loop->Play(true));
    // A source made before the failure keeps its type but now answers Play like a dummy; one
    // created from now on is a dummy without a type.
    EXPECT_EQ(AsFake(loop)->plays, 0);
    CVoskRCPtr<CSndSource> dummy = engine.CreateSource("ROAR", true, 0);
    EXPECT_EQ(dummy->GetType(), nullptr);
}

TEST_F(SndEngineTest, ShutdownWhileTheDeviceOpensGivesItUp)
{
    engine.opensAfterPolls = 100;
    Start();
    CVoskRCPtr<CSndSource> loop = engine.CreateSource("ROAR", true, 0);
    EXPECT_TRUE(loop->Play(true));
    engine.Shutdown();
    EXPECT_FALSE(engine.IsRunning());
    EXPECT_FALSE(engine.IsDeviceOpening());
    EXPECT_EQ(engine.GetWaitingCount(), 0u);
    // Shutdown drops the open without polling the device, and no Update ran before it. The loop
    // source is still held here, so its counter can be read after the shutdown.
    EXPECT_EQ(engine.polls, 0);
    EXPECT_EQ(AsFake(loop)->plays, 0);
}

} // namespace
