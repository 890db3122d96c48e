// The game's tables: columns and keys as the game reads them, track name
// matching, and input presets with combined controls, binding types and the
// values a preset file may get wrong.
#include "gamedata/AppFixedDatabase.h"

#include "app/input/VoskInputNames.h"
#include "gamedata/GameDataLog.h"
#include "support/EngineFileFixture.h"

#include <gtest/gtest.h>

namespace {

class AppFixedDatabaseTest : public EngineFileTest {};

TEST_F(AppFixedDatabaseTest, TablesLoadWithTheirKeys)
{
    WriteFile("data/Common/Track.ini", "[Track]\nTrackCount=2\n"
                                       "[Track0]\nId=1\nTextIdName=10\nNIFFolder=demo\nNIFName=demo.opt\n"
                                       "IniFilename=demo.ini\nLocked=0\n"
                                       "[Track1]\nId=2\nNIFName=Hills\nLocked=1\n");
    // RaceIds lists 2 before 1 while the race table holds 1 before 2, so a lookup by table order
    // instead of key order would show up below.
    WriteFile("data/Common/League.ini", "[League]\nLeagueCount=2\n[League0]\nId=1\nRaceIds=2,1\n"
                                        "AvailableCarIds=1\n[League1]\nId=2\n");
    WriteFile("data/Common/LeagueRace.ini",
              "[LeagueRace]\nLeagueRaceCount=2\n[LeagueRace0]\nId=1\nTrackId=2\nLaps=3\n"
              "[LeagueRace1]\nId=2\nTrackId=1\nTimeOfDay=2\n");
    // League1Id=2 passes over the first league, so GetLeague(0) has to follow the key and not the
    // position; League4Id=0 is an id neither league has.
    WriteFile("data/Common/Championship.ini",
              "[Championship]\nChampionshipCount=1\n[Championship0]\nId=1\nLeague1Id=2\nLeague4Id=0\n");
    CAppFixedDatabase db;
    // Without the Cars table the race cannot start; the rest loads.
    EXPECT_FALSE(db.Load());
    EXPECT_STREQ(db.GetLoadError().GetChars(), "the Cars table cannot be used (missing or empty)");
    ASSERT_EQ(db.GetTrackTable()->GetRecordCount(), 2u);
    const CTrack* demo = db.FindTrack(1);
    EXPECT_STREQ(demo->GetNIFFolder().GetChars(), "demo");
    EXPECT_EQ(demo->GetTextIdName(), 10);
    // Names compare whole and without regard to case, against NIFName minus its extension:
    // "demo.opt" answers to "DEMO", but not to "demo.opt" or the shorter "dem".
    EXPECT_TRUE(demo->MatchesNifName("DEMO"));
    EXPECT_TRUE(demo->MatchesNifName("demo"));
    EXPECT_FALSE(demo->MatchesNifName("demo.opt"));
    EXPECT_FALSE(demo->MatchesNifName("dem"));
    EXPECT_TRUE(db.FindTrack(2)->MatchesNifName("hills"));

    const CLeague* league = static_cast<CLeague*>(db.GetLeagueTable()->GetRecordAt(0));
    ASSERT_EQ(league->GetRaceIds()->GetCount(), 2u);
    // Position 0 holds key 2, so this is race 2, whose TrackId=1 leads to demo; position 1 holds
    // key 1, race 1, whose TrackId=2 leads to Hills.
    const CLeagueRace* race = FixedKeyRecord<CLeagueRace>(league->GetRaceIds(), 0);
    EXPECT_EQ(race->GetId(), 2);
    EXPECT_EQ(race->GetTrack(), demo);
    EXPECT_EQ(race->GetTimeOfDay(), 2);
    EXPECT_EQ(FixedKeyRecord<CLeagueRace>(league->GetRaceIds(), 1)->GetTrack(), db.FindTrack(2));
    // The Cars table is empty: its keys resolve to nothing.
    EXPECT_EQ(league->GetAvailableCarIds()->GetRecord(0), nullptr);

    const auto* championship = static_cast<CChampionship*>(db.GetChampionshipTable()->GetRecordAt(0));
    EXPECT_EQ(championship->GetLeague(0)->GetId(), 2);
    // A key of 0 falls back to the first league, whereas index 4 in the next check lies past
    // League4Id and gives null.
    EXPECT_EQ(championship->GetLeague(3), db.GetLeagueTable()->GetRecordAt(0)) << "League4Id 0";
    EXPECT_EQ(championship->GetLeague(4), nullptr);
    EXPECT_EQ(db.GetMediaTable()->GetRecordCount(), 0u) << "a missing file is an empty table";
}

// A preset table of one record whose section is the text given.
class PresetTest : public AppFixedDatabaseTest {
protected:
    // Writes the preset table and the preset's own file, loads the database and hands back the
    // record found in m_kDb. The bindings are not read yet: each test calls LoadBindings itself.
    // Only the name in the table follows the file argument; the section goes to pad.ini whatever
    // it says.
    CPreset* Load(const std::string& section, const char* file = "pad.ini")
    {
        WriteFile("data/Common/Preset.ini", std::string("[Preset]\nPresetCount=1\n[Preset0]\nId=1\n"
                                                        "PresetName=Pad\nPresetIniFileName=") +
                                                file + "\n");
        WriteFile("data/Common/pad.ini", "[Pad]\n" + section);
        m_kDb.Load(); // the race's Track and Cars tables are not written here
        return m_kDb.FindPreset(1);
    }
    CAppFixedDatabase m_kDb;
};

TEST_F(PresetTest, ControlsListedTogetherFormOneBinding)
{
    CPreset* preset = Load("DeviceId=joystick\nThrottle=UP, BUTTON1\nSteerLeft=LEFT\nCollide=X_AXIS\n");
    ASSERT_TRUE(preset->LoadBindings());
    EXPECT_EQ(preset->GetDeviceId(), CPreset::DEVICE_JOYSTICK);
    ASSERT_EQ(preset->GetBindingCount(), 10u) << "every driving action, bound or not";
    const CPresetBinding* throttle = preset->FindBinding(INPUT_ACTION_THROTTLE);
    ASSERT_NE(throttle, nullptr);
    // Both names on the Throttle line land in one binding in listed order, and the blank after the
    // comma does not spoil BUTTON1.
    ASSERT_EQ(throttle->m_kControls.GetSize(), 2u);
    EXPECT_EQ(throttle->m_kControls[0], static_cast<std::uint32_t>(JOY_UP));
    EXPECT_EQ(throttle->m_kControls[1], static_cast<std::uint32_t>(JOY_BUTTON1));
    EXPECT_EQ(throttle->m_uiType, CPresetBinding::TYPE_DIGITAL);
    EXPECT_EQ(preset->FindBinding(INPUT_ACTION_HORN)->m_kControls.GetSize(), 0u);
    ASSERT_EQ(preset->GetOutputBindingCount(), 1u) << "empty outputs are skipped";
    EXPECT_STREQ(preset->GetOutputBindingAt(0)->m_kActionName.GetChars(), "Collide");
    // ClearBindings empties the input side only; the Collide output stays.
    preset->ClearBindings();
    EXPECT_EQ(preset->GetBindingCount(), 0u);
    EXPECT_EQ(preset->GetOutputBindingCount(), 1u);
}

// AnalogSteering=1 is the one flag set, yet Brake and the unlisted actions must turn analog too;
// in the test above, with no flag, Throttle is digital.
TEST_F(PresetTest, AnyAnalogFlagMakesEveryBindingAnalog)
{
    CPreset* preset = Load("DeviceId=Keyboard\nAnalogSteering=1\nBrake=DOWN\n");
    ASSERT_TRUE(preset->LoadBindings());
    EXPECT_TRUE(preset->IsAnalogSteering());
    for (std::uint32_t i = 0; i < preset->GetBindingCount(); ++i)
        EXPECT_EQ(preset->GetBindingAt(i)->m_uiType, CPresetBinding::TYPE_ANALOG);
}

TEST_F(PresetTest, WrongNamesAreDroppedWithADiagnostic)
{
    // The pad kind takes the joystick's control names; a name the device does
    // not have is dropped; an unknown device keeps the current one.
    CPreset* preset = Load("DeviceId=DualShock\nThrottle=BUTTON2,NOSUCH\n");
    // Taken after Load and compared as a difference, so earlier diagnostics do not count; the
    // single extra one is for NOSUCH, as BUTTON2 is kept.
    const std::uint32_t before = GameDataDiagnosticCount();
    ASSERT_TRUE(preset->LoadBindings());
    EXPECT_EQ(preset->GetDeviceId(), CPreset::DEVICE_DUALSHOCK);
    ASSERT_EQ(preset->FindBinding(INPUT_ACTION_THROTTLE)->m_kControls.GetSize(), 1u);
    EXPECT_EQ(GameDataDiagnosticCount(), before + 1);

    WriteFile("data/Common/pad.ini", "[Pad]\nDeviceId=Wheel\n");
    // The first preset already took DualShock as its device. One from a fresh database still has
    // the keyboard, which the unknown name Wheel must leave in place.
    CAppFixedDatabase other;
    WriteFile("data/Common/Preset.ini", "[Preset]\nPresetCount=1\n[Preset0]\nId=1\nPresetName=Pad\n"
                                        "PresetIniFileName=pad2.ini\n");
    WriteFile("data/Common/pad2.ini", "[Pad]\nDeviceId=Wheel\n");
    other.Load(); // no Track or Cars table here
    ASSERT_TRUE(other.FindPreset(1)->LoadBindings());
    EXPECT_EQ(other.FindPreset(1)->GetDeviceId(), CPreset::DEVICE_KEYBOARD);
}

// The record itself is still found; the refusal comes from LoadBindings. It leaves no bindings at
// all, not the ten that a readable file gives even for actions it does not list.
TEST_F(PresetTest, PresetFileOutsideTheDataFoldersIsRefused)
{
    CPreset* preset = Load("", "../pad.ini");
    EXPECT_FALSE(preset->LoadBindings());
    EXPECT_EQ(preset->GetBindingCount(), 0u);
}

} // namespace
