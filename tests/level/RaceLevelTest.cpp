// The race level: fog and time-of-day records, its scene scale and race
// chunks, the traffic generator's place in the frame, and the saving of
// defaults added to the track's ini file.
#include "level/LevelTestSupport.h"
#include "level/RaceGameLevel.h"
#include "level/VoskRaceChunkVizMgr.h"
#include "level/VoskTrackSettingsFile.h"

#include "app/scene/VoskNiScene.h"
#include "app/scene/VoskNiSceneUtils.h"
#include "engine/core/VoskNiFileCreator.h"
#include "engine/scene/NiFogProperty.h"
#include "foundation/ResourceArchiveTestBuilder.h"
#include "foundation/VoskFileProvider.h"
#include "foundation/VoskIniFile.h"
#include "foundation/VoskIniFileSystem.h"
#include "foundation/VoskVfs.h"
#include "support/NullVizMgr.h"
#include "support/TempDirFixture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <utility>

namespace {

// Tests the records a race level reads from ini files and the way the level uses its parts.
// In-memory ini files feed the fog and time-of-day settings, while the saving tests write real
// files and open them through the ini file system. The main settings file is a global override
// shared by all readers, so a test that sets it must clear it again. Further tests cover the scene
// scale, the chunk system lookup, and the order and lifetime of the traffic generator.
CVoskRCPtr<CVoskIniFile> Ini(const char* text)
{
    return new CVoskIniFakeFile(VoskString(""), VoskString(text));
}

class MainSettings {
public:
    // The override lasts as long as this object, so one row of a test cannot affect the next.
    explicit MainSettings(const char* text) : m_spFile(Ini(text))
    {
        VoskSetMainSettingsFileOverride(m_spFile.Get());
    }
    // The destructor body runs before the member is released, so the override is gone before this
    // object lets go of the file.
    ~MainSettings() { VoskSetMainSettingsFileOverride(nullptr); }

private:
    CVoskRCPtr<CVoskIniFile> m_spFile;
};

} // namespace

TEST(RaceLevelTest, FogSettings)
{
    // The global flag in the main settings beats FogEnabled. Intensity is held between 0 and 1, so
    // 2.5 becomes 1 and -1 becomes 0. Colours are divided by 255: 128 gives 0.502 and 51 gives
    // 0.2. Without a colour line the fog is white, but in a line with one number the missing
    // components are 0.
    struct Case {
        const char* main;
        const char* fog;
        bool enabled;
        float r, g, b, intensity;
    } cases[] = {
        {"[General]\r\nGlobalFogEnabledFlag=0\r\n", "[Fog]\r\nFogEnabled=1\r\n", false, 1, 1, 1, 1},
        {"", "[Fog]\r\nFogEnabled=1\r\nFogIntensity=2.5\r\n", true, 1, 1, 1, 1},
        {"", "[Fog]\r\nFogIntensity=-1\r\n", false, 1, 1, 1, 0},
        {"", "[Fog]\r\nFogEnabled=1\r\nFogColorRGB=128,0,255\r\nFogIntensity=0.25\r\n", true, 0.502f, 0, 1,
         0.25f},
        {"", "[Fog]\r\nFogColorRGB=51\r\n", false, 0.2f, 0, 0, 1},
    };
    for (const Case& c : cases) {
        // Has to be in place before Read, which takes the global fog flag from the main settings.
        MainSettings main(c.main);
        CVoskRCPtr<CVoskIniFile> ini = Ini(c.fog);
        FogSettings fog;
        fog.Read(ini->FindSection("Fog"));
        EXPECT_EQ(fog.m_ucEnabled != 0, c.enabled) << c.fog;
        EXPECT_NEAR(fog.m_kColor.r, c.r, 1e-3f) << c.fog;
        EXPECT_NEAR(fog.m_kColor.g, c.g, 1e-3f) << c.fog;
        EXPECT_NEAR(fog.m_kColor.b, c.b, 1e-3f) << c.fog;
        EXPECT_EQ(fog.m_fIntensity, c.intensity) << c.fog;
    }
    NiPointer<NiNode> root = level_test::MakeNode("Scene Root");
    FogSettings fog;
    fog.m_ucEnabled = 1;
    fog.m_fIntensity = 0.5f;
    fog.ApplyToNode(root);
    auto* property = static_cast<NiFogProperty*>(root->GetProperty(NiProperty::FOG));
    ASSERT_TRUE(property);
    EXPECT_TRUE(property->GetFog());
    // The fog property's depth is the intensity of the settings.
    EXPECT_EQ(property->GetDepth(), 0.5f);
    EXPECT_EQ(property->GetFogFunction(), 0u);
}

TEST(RaceLevelTest, TimeOfDayAndSceneVariables)
{
    // The first section sets NightTime alone, and the value for vehicle lighting follows it. The
    // second section is empty, to show the defaults.
    CVoskRCPtr<CVoskIniFile> ini = Ini("[TimeOfDaySettings]\r\nNightTime=1\r\n[TimeOfDaySettings2]\r\n");
    CVoskRCPtr<CTimeOfDaySettings> night = new CTimeOfDaySettings;
    night->Read(ini->FindSection("TimeOfDaySettings"));
    EXPECT_TRUE(night->IsNightTime());
    EXPECT_TRUE(night->IsNightTimeForVehicleLighting());
    CVoskRCPtr<CTimeOfDaySettings> day = new CTimeOfDaySettings;
    day->Read(ini->FindSection("TimeOfDaySettings2"));
    EXPECT_FALSE(day->IsNightTime());
    // Reading adds the missing NightTime to the ini file as 0. The vehicle lighting key is not
    // added, so asking for it still returns the "x" passed in.
    EXPECT_EQ(ini->GetString("TimeOfDaySettings2", "NightTime", "x"), VoskString("0"));
    EXPECT_EQ(ini->GetString("TimeOfDaySettings2", "NightTimeForVehicleLighting", "x"), VoskString("x"));

    NiPointer<NiNode> root = level_test::MakeNode("Scene Root");
    NiNode* lamp = level_test::MakeNode("Lamp", "[Light]\r\nOn=<<NightTime>>\r\nSun=<<DayTime>>\r\n", root);
    level_test::MakeNode("Plain", "[Light]\r\nOn=1\r\n", root);
    // With false nothing is replaced: the next call still finds the marks. It returns 1 for the
    // lamp, since the other node has no marks.
    EXPECT_EQ(night->ApplyToScene(root, false), 0);
    EXPECT_EQ(night->ApplyToScene(root, true), 1);
    // At night <<DayTime>> turns into 0 and <<NightTime>> into 1.
    EXPECT_EQ(GetNodeProperty(lamp, "Light", "Sun", "x"), VoskString("0"));
    EXPECT_EQ(GetNodeProperty(lamp, "Light", "On", "x"), VoskString("1"));
}

namespace {

// Reports through pointers to the test's own variables, so the results can still be read after the
// generator is deleted. All three must be set before the first update.
struct Recorder : CVoskTrafficGeneratorBase {
    level_test::Trace* trace;
    float* time;
    bool* deleted;
    ~Recorder() override { *deleted = true; }
    void Update(const CVoskGameFrameContext& context) override
    {
        trace->push_back("traffic");
        *time = context.m_fTime;
    }
};

} // namespace

// What a level gives the readers of its scene scale and race chunks: the
// default scale without a level, a scene, or a positive number in the scene;
// chunks only from a race's visibility manager.
TEST(RaceLevelTest, SceneScaleAndRaceChunks)
{
    CVoskRCPtr<CRaceGameLevel> race = new CRaceGameLevel(nullptr, 0);
    EXPECT_FLOAT_EQ(SceneScaleOf(nullptr), 10.0f);
    EXPECT_FLOAT_EQ(SceneScaleOf(race.Get()), 10.0f);
    CVoskRCPtr<CVoskNiScene> scene = new CVoskNiScene;
    race->SetScene(scene.Get());
    const float inf = std::numeric_limits<float>::infinity();
    // A value counts if it is finite and above zero, even below 1. Zero, a negative number, NaN
    // and infinity all give the default of 10.
    const struct {
        float option, scale;
    } cases[] = {{25.0f, 25.0f}, {0.5f, 0.5f},           {0.0f, 10.0f},
                 {-4.0f, 10.0f}, {std::nanf(""), 10.0f}, {inf, 10.0f}};
    for (const auto& c : cases) {
        // Changed after the scene was handed to the level: the scale is read from the scene on
        // each call, not stored when the scene is set.
        scene->m_fOptionValue = c.option;
        EXPECT_FLOAT_EQ(SceneScaleOf(race.Get()), c.scale) << c.option;
    }

    EXPECT_EQ(RaceChunkSystemOf(nullptr), nullptr);
    EXPECT_EQ(RaceChunkSystemOf(race.Get()), nullptr);
    // A visibility manager of another kind has no race chunks to offer, so the answer stays null.
    CVoskRCPtr<NullVizMgr> other = new NullVizMgr("other");
    race->SetVizMgr(other.Get(), 0);
    EXPECT_EQ(RaceChunkSystemOf(race.Get()), nullptr);
    CVoskRCPtr<CVoskRaceChunkVizMgr> manager = new CVoskRaceChunkVizMgr(false, false);
    race->SetVizMgr(manager.Get(), 0);
    EXPECT_EQ(RaceChunkSystemOf(race.Get()), manager->GetChunkSystem());
    // Without this the comparison above would also hold if both sides were null.
    ASSERT_NE(manager->GetChunkSystem(), nullptr);

    CVoskGameLevel* level = race.Get();
    EXPECT_EQ(level->AsRaceLevel(), race.Get());
    // The cast picks the const form of the call, which must give the same level.
    EXPECT_EQ(std::as_const(*level).AsRaceLevel(), race.Get());
    CVoskRCPtr<CVoskGameLevel> plain = new CVoskGameLevel;
    EXPECT_EQ(plain->AsRaceLevel(), nullptr);
}

TEST(RaceLevelTest, TrafficIsUpdatedAfterTheLevelFrameAndDeletedWithIt)
{
    level_test::Trace trace;
    float time = 0.0f;
    bool deleted = false;
    // Held by a raw pointer because the level takes it over and deletes it; the test must not do
    // so.
    auto* traffic = new Recorder;
    traffic->trace = &trace;
    traffic->time = &time;
    traffic->deleted = &deleted;
    {
        // The block ends the level's life before the test does, so that the deletion can be
        // checked after it.
        CVoskRCPtr<CRaceGameLevel> level = new CRaceGameLevel(traffic, 0);
        EXPECT_TRUE(level->GetPhysicsWorld());
        EXPECT_TRUE(level->GetTimeOfDay());
        auto* car = new level_test::TraceObject(VoskString("car"), nullptr, &trace);
        level->AddGameObject(car);
        CVoskGameFrameContext context;
        context.m_fTime = 3.5f;
        context.m_fDelta = 0.02f;
        context.m_pkLevel = level.Get();
        level->Update(context);
        // With fewer than two entries, front and back would be missing or the same one. Entries in
        // between are allowed.
        ASSERT_GE(trace.size(), 2u);
        EXPECT_EQ(trace.front(), "update car");
        EXPECT_EQ(trace.back(), "traffic");
        EXPECT_EQ(time, 3.5f);
    }
    EXPECT_TRUE(deleted);
}

class TrackIniSaveTest : public TempDirTest {
protected:
    void SetUp() override
    {
        TempDirTest::SetUp();
        // Files are written through the engine's file creator, as in the game.
        CVoskRCPtr<CVoskFileBaseCreator> creator = new CVoskNiFileCreator;
        VoskPushFileProvider(creator.Get());
    }
    void TearDown() override
    {
        // Unused ini files are dropped while the file system is still up, and the directory they
        // came from is removed last.
        CVoskIniFileSystem::PurgeUnused();
        VfsShutdown();
        TempDirTest::TearDown();
    }
};

// A track's settings file is the data set's: read with its defaults, never
// written back. The player's main settings file takes its defaults, once.
TEST_F(TrackIniSaveTest, DefaultsGoOnlyIntoThePlayersSettings)
{
    ASSERT_EQ(VfsAddPrefixDirectory("file:", "./"), 0);
    // One key is given and the others are left out, so that reading has defaults to fill in.
    const std::string text = "[ChunkSystem]\r\nLookAheadNrChunks=30\r\n";
    WriteFile("track.ini", text);
    CVoskRCPtr<CVoskIniFile> ini;
    CVoskIniFileSystem::OpenRef(ini, "track.ini");
    ASSERT_TRUE(ini.IsValid());
    CVoskRCPtr<CVoskRaceChunkVizMgr> manager = new CVoskRaceChunkVizMgr(true, false);
    manager->ReadSettings(ini.Get());
    // Compared as a whole, so that even one added default would show.
    EXPECT_EQ(ReadFile("track.ini"), text);
    EXPECT_EQ(manager->GetChunkSystem()->GetDefaultLookAhead(), 30);

    WriteFile("main.ini", text);
    CVoskRCPtr<CVoskIniFile> main;
    CVoskIniFileSystem::OpenRef(main, "main.ini");
    ASSERT_TRUE(main.IsValid());
    // From here on main.ini counts as the player's settings, which is what lets ReadSettings write
    // the defaults back.
    VoskSetMainSettingsFileOverride(main.Get());
    CVoskRCPtr<CVoskRaceChunkVizMgr> again = new CVoskRaceChunkVizMgr(true, false);
    again->ReadSettings(main.Get());
    VoskSetMainSettingsFileOverride(nullptr);
    const std::string saved = ReadFile("main.ini");
    EXPECT_NE(saved.find("LookAheadNrChunks=30"), std::string::npos);
    // This key was not in the text: it is a default that was added and saved, next to the 30 that
    // was already there.
    EXPECT_NE(saved.find("MinimumNrChunks=5"), std::string::npos);

    // The file exists only inside the archive, and its section is empty.
    ASSERT_TRUE(archive_test::WriteArchive113("pack", {{"packed.ini", "[ChunkSystem]\r\n"}}));
    ASSERT_EQ(VfsAddPrefixImage("file:", "./pack.img"), 0);
    CVoskRCPtr<CVoskIniFile> packed;
    CVoskIniFileSystem::OpenRef(packed, "packed.ini");
    ASSERT_TRUE(packed.IsValid());
    ASSERT_TRUE(packed->FindSection("ChunkSystem"));
    manager->ReadSettings(packed.Get());
    // The same manager held 30 from track.ini. A missing key sets the default of 50 and does not
    // keep the earlier value.
    EXPECT_EQ(manager->GetChunkSystem()->GetDefaultLookAhead(), 50);
    // Reading a packed file must not leave a loose copy on disk beside the archive.
    EXPECT_FALSE(std::filesystem::exists(Dir() / "packed.ini"));
}
