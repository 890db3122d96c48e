/*
 * Checks the sound manager with a short generated wave file: group volumes, settings, music fades,
 * restarts, stopping and the disabled mode. The fixture first puts the file in place and selects
 * the loopback output, then initialises the manager from ini texts held in memory, and loads the
 * sound types last because they refer to the groups. A fade acts on the volume of the MUSIC_FADE
 * group, so the tests follow it there, and it advances by the seconds passed in with each update.
 */
#include "app/sound/AppSoundManager.h"
#include "app/sound/SndEngine.h"

#include "foundation/VoskIniFile.h"
#include "foundation/VoskVfs.h"
#include "platform/sound/SndSystem.h"
#include "support/TempDirFixture.h"

#include <cmath>
#include <string>

#include <gtest/gtest.h>

namespace {

// Builds a mono 16-bit PCM wave at 22050 Hz. Despite the name the samples are not zero but
// alternate between -1000 and 1000.
std::string SilentWav(int frames)
{
    std::string out = "RIFF";
    // Copies the bytes as they lie in memory, which fits the format only on a little-endian
    // machine.
    auto u32 = [&](std::uint32_t v) { out.append(reinterpret_cast<const char*>(&v), 4); };
    auto u16 = [&](std::uint16_t v) { out.append(reinterpret_cast<const char*>(&v), 2); };
    // The RIFF size leaves out the first 8 bytes: 36 bytes of header plus 2 per frame, so 4446 for
    // 2205 frames.
    u32(36 + frames * 2);
    out += "WAVEfmt ";
    u32(16);
    u16(1);
    u16(1);
    u32(22050);
    // Bytes per second: 22050 frames of 2 bytes.
    u32(44100);
    u16(2);
    u16(16);
    out += "data";
    u32(frames * 2);
    for (int i = 0; i < frames; ++i)
        u16(static_cast<std::uint16_t>(i % 2 ? 1000 : -1000));
    return out;
}

class AppSoundManagerTest : public TempDirTest {
protected:
    void SetUp() override
    {
        TempDirTest::SetUp();
        WriteFile("data/Sound/song.wav", SilentWav(2205));
        ASSERT_EQ(VfsAddPrefixDirectory("file:", "./"), 0);
        SndSetOutputTarget(SND_OUTPUT_LOOPBACK);
        // Names eight groups but gives a volume for SFX only, so the others depend on what the
        // manager fills in.
        groups = new CVoskIniFakeFile("SoundGroups.ini", "[SndGroups]\nCount=8\nG0=SFX\nG1=MUSIC\nG2=WIND\n"
                                                         "G3=GAMESOUND\nG4=TURBO\nG5=VOICES\nG6=GAMEFX\n"
                                                         "G7=MUSIC_FADE\n[SndGroupVolumes]\nSFX=0.5\n");
        settings = new CVoskIniFakeFile("Korvu04.ini", "[General]\nVMSHdrLoadMode=2\n");
        manager.Initialize(groups.Get(), nullptr, settings.Get());
        types =
            new CVoskIniFakeFile("SoundMusic.ini", "[SndTypeGeneral]\nNrSndTypes=1\n[SndType0]\nName=SONG\n"
                                                   "FileName=song\nVolume=1\nSndGroups=MUSIC,MUSIC_FADE\n");
        // The list has no count; a null pointer ends it.
        CVoskIniFile* list[] = {types.Get(), nullptr};
        manager.LoadSoundTypes(list, "Sound");
    }
    void TearDown() override
    {
        // Shut down while the loopback output and the temporary directory still exist.
        manager.Shutdown();
        SndSetOutputTarget(SND_OUTPUT_DEVICE);
        TempDirTest::TearDown();
    }
    float Fade() const { return manager.GetGroupVolume(APP_SOUND_GROUP_MUSIC_FADE); }

    // Declared before the manager and therefore destroyed after it, as it receives them as raw
    // pointers.
    CVoskRCPtr<CVoskIniFile> groups, settings, types;
    CAppSoundManager manager;
};

TEST_F(AppSoundManagerTest, GroupsAndSettingsAreRead)
{
    EXPECT_TRUE(manager.IsInitialized());
    EXPECT_EQ(manager.GetHeaderLoadMode(), 2);
    EXPECT_FLOAT_EQ(manager.GetGroupVolume(APP_SOUND_GROUP_SFX), 0.5f);
    // Missing volumes and pitches were added to the file in memory.
    EXPECT_NE(groups->FindSection("SndGroupPitch")->FindEntry("MUSIC_FADE"), nullptr);
    // The groups are numbered 0 to 7, so 8 is the first invalid one; its name is empty, not null.
    EXPECT_STREQ(CAppSoundManager::GetGroupName(8), "");
    manager.SetGroupVolume(8, 0.1f); // no group; nothing changes
    SetMusicVolume(1.7f);
    EXPECT_FLOAT_EQ(manager.GetGroupVolume(APP_SOUND_GROUP_MUSIC), 1.0f);
    SetMusicVolume(-0.2f);
    EXPECT_FLOAT_EQ(manager.GetGroupVolume(APP_SOUND_GROUP_MUSIC), 0.0f);
}

TEST_F(AppSoundManagerTest, MusicFadesInAndRestartsWhenStoppedFromOutside)
{
    CAppSoundMusic& music = manager.GetMusic();
    music.SetTrack("SONG");
    ASSERT_NE(music.GetSource(), nullptr);
    music.Play();
    EXPECT_FLOAT_EQ(Fade(), 0.0f);
    // Ten steps of 0.1 add up to one second, by which time the fade must be complete.
    for (int i = 0; i < 10; ++i)
        manager.Update(0.1f);
    EXPECT_FLOAT_EQ(Fade(), 1.0f);
    EXPECT_FALSE(music.IsFading());
    EXPECT_TRUE(music.GetSource()->IsPlaying());

    // Stopped behind the channel's back: the next update starts it again.
    music.GetSource()->Stop();
    manager.Update(0.1f);
    EXPECT_TRUE(music.GetSource()->IsPlaying());
    // Stopped through the channel: it stays stopped.
    music.Stop();
    manager.Update(0.1f);
    manager.Update(0.1f);
    EXPECT_FALSE(music.GetSource()->IsPlaying());
}

TEST_F(AppSoundManagerTest, FadesStopAtTheirTarget)
{
    CAppSoundMusic& music = manager.GetMusic();
    music.StartFade(1.0f, 1.0f, 0.0f);
    music.ApplyFadeLevel(0.5f, 0.3f);
    // Going from 1 to 0.5 in 0.3 seconds is -0.5 / 0.3 per second.
    EXPECT_NEAR(music.GetFadeRate(), -1.6666666f, 1e-4f);
    int updates = 0;
    // The limit of 100 keeps the test from hanging if a fade does not end.
    while (music.IsFading() && updates < 100) {
        music.UpdateFade(0.05f);
        ++updates;
    }
    // Each update moves the level by about 0.083, so 0.5 takes six, or a seventh through rounding.
    EXPECT_GE(updates, 6); // about 0.3 s
    EXPECT_LE(updates, 7);
    // Exactly the target: a full extra step would have gone below it.
    EXPECT_FLOAT_EQ(Fade(), 0.5f);
    music.StartFade(0.0f, 0.8f, 0.0005f);
    // So short a fade reaches its target at once, without an update.
    EXPECT_FLOAT_EQ(Fade(), 0.8f);
    EXPECT_FALSE(music.IsFading());
}

TEST_F(AppSoundManagerTest, StopAllSoundsReleasesTypesAndMusic)
{
    manager.GetMusic().SetTrack("SONG");
    manager.GetMusic().Play();
    manager.StopAllSounds();
    EXPECT_EQ(manager.GetMusic().GetSource(), nullptr);
    EXPECT_EQ(CSndEngine::GetInstance()->GetTypes().GetSize(), 0u);
    manager.GetMusic().SetTrack("SONG");
    // The types are gone, so the name no longer leads to a source.
    EXPECT_EQ(manager.GetMusic().GetSource(), nullptr);
    manager.GetMusic().Play(); // nothing to play
}

TEST(AppSoundManagerOffTest, DisabledSoundGivesSilentSources)
{
    CAppSoundManager manager;
    // Comes before Initialize; no output target, sound types or wave file are set up here.
    manager.Disable();
    CVoskRCPtr<CVoskIniFile> groups(
        new CVoskIniFakeFile("SoundGroups.ini", "[SndGroups]\nCount=1\nG0=MUSIC\n"));
    manager.Initialize(groups.Get(), nullptr);
    manager.GetMusic().SetTrack("ANY");
    // No type is called ANY, yet there is a source, so callers need no null check when sound is
    // disabled.
    ASSERT_NE(manager.GetMusic().GetSource(), nullptr);
    manager.GetMusic().Play();
    EXPECT_FALSE(manager.GetMusic().GetSource()->IsPlaying());
    manager.Update(0.1f);
    manager.Shutdown();
}

} // namespace
