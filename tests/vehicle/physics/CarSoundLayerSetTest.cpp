// Engine sound layers against a recording sound engine.
#include "../../app/SndFakeBackEnd.h"
#include "foundation/VoskIniFile.h"
#include "foundation/VoskIniFileSystem.h"
#include "support/EngineFileFixture.h"
#include "vehicle/core/Vehicle.h"
#include "vehicle/physics/VoskCarSoundLayerSet.h"
#include "vehicle/sound/AudibleVehicle.h"

#include <gtest/gtest.h>

#include <limits>
#include <string>

namespace {

// One gear section: every curve two points (0, a), (100, b) unless given.
std::string GearText(int layer, int gear, const std::string& volume = "0,100",
                     const std::string& pitch = "0,0")
{
    // The order matters: the loop below gives indices 0 and 1 the volume curve, 2 and 3 the pitch
    // curve, and the remaining twelve a flat zero.
    static const char* const kNames[16] = {
        "VolumeUp",      "VolumeDown",      "PitchUp",       "PitchDown",
        "CutOffFreqUp",  "CutOffFreqDown",  "ResonanceUp",   "ResonanceDown",
        "DistortionUp",  "DistortionDown",  "MixLowPassUp",  "MixLowPassDown",
        "MixBandPassUp", "MixBandPassDown", "MixOriginalUp", "MixOriginalDown"};
    std::string s = "[Layer" + std::to_string(layer) + "_Gear" + std::to_string(gear) + "]\n";
    for (int c = 0; c < 16; ++c) {
        const std::string& y = c < 2 ? volume : (c < 4 ? pitch : std::string("0,0"));
        // Writes the three keys of one curve. The count is fixed at 2, so a caller who passes
        // three y values gets a file that Load must refuse.
        s += std::string("Nr") + kNames[c] + "CtrlPoints=2\nX" + kNames[c] + "CtrlPoints=0,100\nY" +
             kNames[c] + "CtrlPoints=" + y + "\n";
    }
    s += "RpmPopsBorder=90\nRpmPopsBorderRand=50\nRpmPopsBorderAmount=25\nRpmPopsDescendRand=0\n"
         "RpmPopsDescendAmount=75\nCutOffFreqRandomness=10\n";
    return s;
}

// Builds a whole engine file. The range lists are passed as text and not checked against the
// number of gears, which lets BadFilesFailWithTheirMessage ask for broken ones. The default of -1
// for disabled matches no layer, so all are enabled.
std::string EngineFile(int layers, int gears, const char* minRanges, const char* maxRanges,
                       const std::string& volume = "0,100", const std::string& pitch = "0,0",
                       int disabled = -1)
{
    std::string s = "[general]\nNrGears=" + std::to_string(gears) +
                    "\nIs3DSound=0\nMinRPMRanges=" + minRanges + "\nMaxRPMRanges=" + maxRanges +
                    "\nNrLayers=" + std::to_string(layers) + "\n";
    for (int l = 0; l < layers; ++l) {
        // Each layer's section comes directly before its gear sections, so cutting the text at
        // "[Layer1]" removes that layer and what follows it. HUM is the sound name the fixture
        // gives to the fake engine.
        s += "[Layer" + std::to_string(l) +
             "]\nSoundNamePCM=pcm\nSoundNameVAG=HUM\nEnabled=" + (l == disabled ? "0" : "1") + "\n";
        for (int g = 0; g < gears; ++g)
            s += GearText(l, g, volume, pitch);
    }
    return s;
}

// Runs each test against a fake sound engine whose sources record what they are sent, so the tests
// can read volume, pitch and play state back.
class CarSoundLayerSetTest : public EngineFileTest {
protected:
    void SetUp() override
    {
        EngineFileTest::SetUp();
        engine = InstallFakeSndEngine({{"HUM", "hum"}});
        ASSERT_TRUE(engine);
        // The fader is shared by all layer sets. At 1 it leaves the volumes unscaled, so a curve
        // value of 75 arrives as 0.75. TearDown resets it.
        CVoskCarSoundLayerSet::ResetFader(1.0f);
    }
    void TearDown() override
    {
        CSndEngine::DestroyInstance();
        CVoskCarSoundLayerSet::ResetFader();
        EngineFileTest::TearDown();
    }
    // The cast holds because the fake engine installed in SetUp makes the sources. The result can
    // be null, so the tests check it before use.
    static CFakeSndSource* Sound(const CVoskCarSoundLayerSet& set, int layer)
    {
        return static_cast<CFakeSndSource*>(set.GetLayer(layer).m_spSound.Get());
    }
    CFakeSndEngine* engine = nullptr;
};

TEST_F(CarSoundLayerSetTest, SpeedPercentageVolumeAndPitchFollowTheCurves)
{
    // Volume runs from 0 to 150 and pitch from 0 to -195, so both leave their allowed range before
    // 100 percent and the clamps are tested. The last argument disables layer 1.
    WriteFile("engine.ini", EngineFile(2, 2, "1000,2000", "3000,6000", "0,150", "0,-195", 1));
    CVoskCarSoundLayerSet set;
    ASSERT_TRUE(set.Load("engine.ini", true, 0)) << CVoskCarSoundLayerSet::GetLastError().GetChars();
    EXPECT_FALSE(set.Is3D());
    ASSERT_EQ(set.GetLayerRecordCount(), 2u);
    // The file contains no 128, so the percentages of the pops settings are converted when they
    // are loaded.
    EXPECT_EQ(set.GetLayer(0).m_kGears[0].m_iRpmPopsBorderThreshold, 128);
    EXPECT_EQ(set.GetLayer(0).m_kGears[0].m_iRpmPopsDescendFactor, 25);
    set.Start();
    CFakeSndSource* on = Sound(set, 0);
    CFakeSndSource* off = Sound(set, 1);
    ASSERT_NE(on, nullptr);
    ASSERT_NE(off, nullptr);
    EXPECT_TRUE(on->playing && on->looping);
    EXPECT_FALSE(off->playing) << "a disabled layer is loaded but never played";

    struct Case {
        int gear, speed, percent;
        float volume, pitch;
    } cases[] = {
        {0, 500, 0, 0.0f, 1.0f},                                // below the gear's range
        {0, 9000, 100, 1.0f, 0.1f},                             // 150 % clamps to 1; pitch -95 -> 0.05 -> 0.1
        {0, 2000, 50, 0.75f, 0.025f},                           // pitch (-97 + 100) / 100 clamps too
        {1, 4000, 50, 0.75f, 0.1f},   {7, 1000, 0, 0.0f, 1.0f}, // gear clamped to the last
        {-3, 1500, 25, 0.37f, 0.52f},                           // gear clamped to 0
    };
    // Gear 0 covers 1000 to 3000, so speed 1500 is 25 percent. The curves give 37.5 and -48.75,
    // cut to whole numbers: volume 37 / 100 = 0.37 and pitch (-48 + 100) / 100 = 0.52.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.speed);
        set.Update(c.gear, c.speed, true);
        EXPECT_EQ(set.GetPreviousSpeedPercentage(), c.percent);
        EXPECT_NEAR(on->GetVolume(), c.volume, 1e-5f);
        // The table holds some pitches before their lower limit; std::max applies the floor of 0.1
        // to the expected value as well.
        EXPECT_NEAR(on->GetPitch(), std::max(c.pitch, 0.1f), 1e-5f);
    }
    // -1 is the fake's value before anything is sent, so not even one volume reached the disabled
    // layer.
    EXPECT_EQ(off->sentVolume, -1.0f) << "a disabled layer is never updated";
}

// Curves are evaluated in whole numbers and continue past their ends along the nearest segment
// instead of stopping at the last point.
TEST_F(CarSoundLayerSetTest, CurveEvaluation)
{
    CVoskCarSoundCurve c;
    // An empty curve gives 0, the same as one with too few points for a segment.
    EXPECT_EQ(c.Evaluate(10), 0);
    c.Add(0, 50);
    EXPECT_EQ(c.Evaluate(10), 0) << "one point";
    c.Add(100, 150);
    // Inside the segment from (0, 50) to (100, 150) the slope is 1, so 25 gives 50 + 25 = 75.
    // Outside it the same line gives 200 at 150 and 0 at -50.
    EXPECT_EQ(c.Evaluate(25), 75);
    EXPECT_EQ(c.Evaluate(150), 200);
    EXPECT_EQ(c.Evaluate(-50), 0);

    CVoskCarSoundCurve step; // zero-width segment: its left value, no division by zero
    step.Add(0, 10);
    step.Add(0, 90);
    EXPECT_EQ(step.Evaluate(0), 10);
    EXPECT_EQ(step.Evaluate(50), 10);

    CVoskCarSoundCurve steep; // results beyond the i32 range are limited
    // A slope of the largest 32-bit value: at 100 the true result is a hundred times too big, and
    // at -100 it is as far below the range. Wrapping round would flip the sign.
    steep.Add(0, 0);
    steep.Add(1, std::numeric_limits<std::int32_t>::max());
    EXPECT_EQ(steep.Evaluate(100), std::numeric_limits<std::int32_t>::max());
    EXPECT_EQ(steep.Evaluate(-100), std::numeric_limits<std::int32_t>::min());
}

// Each entry breaks one rule and names the message it must produce. Positions in the messages
// count from 0, so the "nan" in "0,nan" is value 1.
TEST_F(CarSoundLayerSetTest, BadFilesFailWithTheirMessage)
{
    struct Case {
        std::string text;
        const char* message;
    } cases[] = {
        {"", "Ini file bad.ini could not be found (or the file is empty)!"},
        {"[other]\nx=1\n", "Could not find section general in file bad.ini"},
        {EngineFile(1, 4, "1,2,3", "1,2,3,4"), "Number of minrpmrange settings (3) differ from nrGears (4)"},
        {EngineFile(1, 2, "1,2", "1"), "Number of maxrpmrange settings (1) differ from nrGears (2)"},
        {"[general]\nNrGears=1\nIs3DSound=0\nMinRPMRanges=1\nMaxRPMRanges=2\n",
         "Could not find setting NrLayers in section general"},
        {EngineFile(2, 1, "1", "2").substr(0, EngineFile(2, 1, "1", "2").find("[Layer1]")),
         "Could not find section Layer1 in file bad.ini"},
        {EngineFile(1, 1, "1", "2", "0,1,2"),
         "Number of YCtrl points (3) differ from needed ctrl points (2)"},
        {EngineFile(1, 1, "1", "2", "0,nan"),
         "Value 1 of setting YVolumeUpCtrlPoints in section Layer0_Gear0 is not a number"},
        {EngineFile(1, 1, "nan", "2"), "Value 0 of setting MinRPMRanges in section general is not a number"},
    };
    for (const Case& c : cases) {
        WriteFile("bad.ini", c.text);
        // The same file name is used in each round, so the cached copy is closed to make Load see
        // the text just written.
        CVoskIniFileSystem::CloseFile("bad.ini");
        CVoskCarSoundLayerSet set;
        EXPECT_FALSE(set.Load("bad.ini", true, 0));
        EXPECT_EQ(CVoskCarSoundLayerSet::GetLastError(), VoskString(c.message));
        // Load has failed, so the set may hold no usable layers or gears; Update must still be
        // harmless.
        set.Update(0, 1000, true); // nothing until loaded
        EXPECT_FALSE(set.IsLoaded());
    }
}

// Loads one set twice from the same name, with more layers and gears the second time. Sounds that
// exist are carried over and the lists grow to fit the new file.
TEST_F(CarSoundLayerSetTest, ReloadReadsAgainAndSizesTheLayerList)
{
    WriteFile("engine.ini", EngineFile(1, 2, "0,0", "100,100"));
    CVoskCarSoundLayerSet set;
    ASSERT_TRUE(set.Load("engine.ini", true, 0));
    set.Start();
    CFakeSndSource* first = Sound(set, 0);
    // The source stops without the set being told, so the set still counts the layer as playing.
    first->playing = false; // the device dropped it

    // Layer 2 is new and disabled. It still gets its sound and its gears, as checked below.
    WriteFile("engine.ini", EngineFile(3, 3, "0,0,0", "100,100,100", "0,100", "0,0", 2));
    ASSERT_TRUE(set.Load("engine.ini", true, 0)) << CVoskCarSoundLayerSet::GetLastError().GetChars();
    ASSERT_EQ(set.GetLayerRecordCount(), 3u);
    EXPECT_EQ(set.GetLayer(0).m_kGears.size(), 3u);
    EXPECT_EQ(set.GetLayer(2).m_kGears.size(), 3u);
    EXPECT_EQ(Sound(set, 0), first) << "the sound is kept";
    EXPECT_TRUE(first->playing) << "a stopped playing layer restarts";
    EXPECT_NE(Sound(set, 2), nullptr);
    // Gear 2 exists only in the second file, so this would reach past the gear list if that had
    // kept its old size.
    set.Update(2, 50, true);

    set.SetRunning(false);
    EXPECT_FALSE(first->playing);
    // The layer's flag says that it should play, not that its source is sounding. It stays set
    // through the pause, which is how the resume below knows what to start.
    EXPECT_TRUE(set.GetLayer(0).m_ucPlaying);
    set.SetRunning(true);
    EXPECT_TRUE(first->playing);
}

// A car's own engine sound: the layers start, follow the car, pause while
// the car's sound is off and resume; a missing file leaves the car silent.
TEST_F(CarSoundLayerSetTest, CarEngineSoundStartsFollowsPausesAndResumes)
{
    WriteFile("engine.ini", EngineFile(1, 2, "1000,2000", "3000,6000"));
    // The handle keeps the car alive to the end of the test, as no level owns it here.
    CVoskGameObjectHandle hold(new CVehicle(VoskString("car"), nullptr));
    auto* car = static_cast<CVehicle*>(hold.Get());
    ASSERT_TRUE(GetSoundEngine()->IsRunning());
    // A failed load leaves no half-made sound object behind, and the same car can try again with
    // another file.
    EXPECT_FALSE(car->CreateSound("missing.ini", true, 0));
    EXPECT_EQ(car->GetAudible(), nullptr);
    ASSERT_TRUE(car->CreateSound("engine.ini", true, 0)) << CVoskCarSoundLayerSet::GetLastError().GetChars();
    CAudibleVehicle* audible = car->GetAudible();
    CFakeSndSource* sound = Sound(audible->GetLayers(), 0);
    ASSERT_NE(sound, nullptr);
    EXPECT_TRUE(sound->playing);
    // The file sets Is3DSound=0; position and velocity may still be sent to such a sound.
    audible->SetPosition(NiPoint3(1, 2, 3));
    audible->SetVelocity(NiPoint3(0, 5, 0));
    // Switching the car's sound off stops the layer's source, and switching it on again needs no
    // new Start.
    audible->SetActive(false);
    EXPECT_FALSE(sound->playing);
    audible->SetActive(true);
    EXPECT_TRUE(sound->playing);
}

} // namespace
