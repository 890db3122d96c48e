// Detail levels of cars: the settings file, the distance bands, the culled
// model parts, the shadow fading across its last band, the per-draw work
// done once per update for several cameras, and the traffic car's far cut.
#include "../VehicleLevelFixture.h"

#include "app/SndFakeBackEnd.h"
#include "app/frame/AppDataPath.h"
#include "app/scene/VoskNiSceneUtils.h"
#include "engine/render/NiCamera.h"
#include "foundation/VoskIniFileSystem.h"
#include "level/RaceGameLevel.h"
#include "support/NullVizMgr.h"
#include "vehicle/core/GlobalVehicleOptions.h"
#include "vehicle/graphics/GraphicalVehicle.h"
#include "vehicle/graphics/TrafficVehicleUpdateState.h"
#include "vehicle/graphics/VehicleUpdateState.h"
#include "vehicle/sound/AudibleVehicle.h"

#include <gtest/gtest.h>

#include <iterator>
#include <string>

namespace {

// A car whose effect hooks count their calls.
class UpdateStateCountingCar : public CVehicle {
public:
    using CVehicle::CVehicle;
    // Counts the call, keeps its mode and returns m_iRunningMarks in place of a real result.
    // TwoCamerasEvaluateTwiceAndWorkOnce sets that to 2, which makes the update state go on
    // calling at far draws too.
    std::int32_t UpdateSkidMarks(std::int32_t mode, const CVoskGameFrameContext&) override
    {
        ++m_iSkidCalls;
        m_iLastSkidMode = mode;
        return m_iRunningMarks;
    }
    void UpdateHullEffect(const CVoskGameFrameContext&) override { ++m_iHullCalls; }

    std::int32_t m_iSkidCalls = 0;
    // Starts at -1 so that the 0 expected after the far draws cannot be the initial value.
    std::int32_t m_iLastSkidMode = -1;
    std::int32_t m_iRunningMarks = 0;
    std::int32_t m_iHullCalls = 0;
};

// An update state that counts its evaluations.
class UpdateStateCountingState : public CVehicleUpdateState {
public:
    using CVehicleUpdateState::CVehicleUpdateState;
    // Drawing through OnVisible reaches this override by the virtual call, so an evaluation is
    // counted before the base class works out level and fraction.
    std::int32_t ComputeLevel(NiCamera* camera, float& fraction) override
    {
        ++m_iEvaluations;
        return CVehicleUpdateState::ComputeLevel(camera, fraction);
    }
    std::int32_t m_iEvaluations = 0;
};

// The update settings and the vehicle options are global, so both are reset before and after each
// test; otherwise a fixed detail or shadow level set by one test would change the levels seen by
// the next.
class VehicleUpdateStateTest : public VehicleLevelTest {
protected:
    void SetUp() override
    {
        VehicleLevelTest::SetUp();
        ResetGlobalVehicleOptions();
        // With no settings held, the next Ensure reads the file or takes the defaults. Tests that
        // edit the settings through Get() build an update state first.
        CVehicleUpdateStateSettings::Set(nullptr);
        m_spCamera = new NiCamera;
    }
    void TearDown() override
    {
        m_spCamera = nullptr;
        CVehicleUpdateStateSettings::Set(nullptr);
        // Drops ini files that nothing uses any more, so that a settings file written by one test
        // is not served from memory to the next.
        CVoskIniFileSystem::PurgeUnused();
        ResetGlobalVehicleOptions();
        VehicleLevelTest::TearDown();
    }

    // A car at the origin (no graphical vehicle) whose node holds the parts.
    CVehicle* Car(CVehicle* car = nullptr)
    {
        // A test that needs a subclass passes its own car; without one a plain car is made. Either
        // way the car goes to the level, and the tests keep a raw pointer they never delete.
        if (!car)
            car = new CVehicle(VoskString("car"), nullptr);
        // Replaced at each call, so a second car in one test gets a fresh node, and searches below
        // it cannot find parts of the first car.
        m_spCarNode = level_test::MakeNode("car", nullptr, m_spRoot.Get());
        car->SetNode(m_spCarNode, 1);
        Level()->AddGameObject(car);
        return car;
    }

    // The camera at distance d from the origin along X.
    NiCamera* At(float d, float lod = 1.0f)
    {
        // Both translation and LOD factor are written at each call, so an earlier zoom does not
        // carry over. Without the Update the camera's world position would still be the old one.
        m_spCamera->SetTranslate(NiPoint3(d, 0, 0));
        m_spCamera->SetLODAdjust(lod);
        m_spCamera->Update(0.0f, false);
        return m_spCamera;
    }

    // Hides level_test::Frame inside the fixture, which is why the helper is called with its full
    // name here.
    CVoskGameFrameContext Frame(float time) { return level_test::Frame(Level(), time); }

    NiPointer<NiCamera> m_spCamera;
    NiPointer<NiNode> m_spCarNode;
};

TEST_F(VehicleUpdateStateTest, MissingSettingsTakeDefaultsAndWordsParsed)
{
    // No file: the defaults, and nothing is created in the data set.
    CVehicleUpdateStateSettings* d = CVehicleUpdateStateSettings::Ensure(Frame(0));
    EXPECT_EQ(d->m_fHighDistance, 450.0f);
    EXPECT_EQ(d->m_iShadowLevel, VDL_LOW);
    EXPECT_EQ(d->m_iFixedDetail, VDL_ALWAYS);
    EXPECT_FALSE(std::filesystem::exists("data/vehicle/UpdateStateSettings.ini"));
    // Ensure hands back settings that already exist, as the repeated call below shows. Unless they
    // are dropped here, the file written next would never be read.
    CVehicleUpdateStateSettings::Set(nullptr);
    CVoskIniFileSystem::PurgeUnused();

    // Deliberately incomplete: one distance, no effects switch, and words in mixed case, so
    // parsing and per-key defaults are both tested by one file.
    const std::string stored =
        "[distances]\nLow=50\n[switches]\nShadow=none\nFixedDetail=HIGH\nLighting=max\n";
    m_kFiles.WriteFile("data/vehicle/UpdateStateSettings.ini", stored);
    CVehicleUpdateStateSettings* s = CVehicleUpdateStateSettings::Ensure(Frame(0));
    EXPECT_EQ(s->m_fLowDistance, 50.0f);
    // The key is missing although its section is there: defaults are filled in key by key, not
    // section by section.
    EXPECT_EQ(s->m_fMaxDistance, 600.0f);
    // "none" is no level name, and such a word becomes VDL_ALWAYS rather than an error or the
    // default.
    EXPECT_EQ(s->m_iShadowLevel, VDL_ALWAYS);
    // Upper case in the file: level words are matched without regard to case.
    EXPECT_EQ(s->m_iFixedDetail, VDL_HIGH);
    EXPECT_EQ(s->m_iLightingLevel, VDL_MAX);
    EXPECT_EQ(s->m_iEffectsLevel, VDL_LOW);
    EXPECT_EQ(CVehicleUpdateStateSettings::Ensure(Frame(0)), s);

    // Missing keys take their defaults in memory; the data set's file stays
    // as it was.
    EXPECT_EQ(m_kFiles.ReadFile("data/vehicle/UpdateStateSettings.ini"), stored);
}

TEST_F(VehicleUpdateStateTest, DistanceGivesTheLevel)
{
    CVehicle* car = Car();
    CVehicleUpdateState state(car, Frame(0));
    // One camera distance and LOD factor with the level expected for them, from 5 (nearest) down
    // to 1 (farthest).
    struct Case {
        float d, lod;
        std::int32_t level;
    };
    // The bands start at 0, 125, 300, 450 and 600, and a distance on a border belongs to the
    // farther band: 125 already gives 4. A factor of 2 halves the distance, so 500 counts as 250
    // and gives 4. Factors of 0.05 and 5 are ignored, leaving 500 in level 2. So is 0.04: dividing
    // 20 by it would give 500 and level 2, not the expected 5.
    const Case cases[] = {{100, 1, 5},  {125, 1, 4}, {300, 1, 3},     {450, 1, 2},    {600, 1, 1},
                          {5000, 1, 1}, {500, 2, 4}, {500, 0.05f, 2}, {500, 5.0f, 2}, {20, 0.04f, 5}};
    for (const Case& c : cases) {
        float fraction = 1.0f;
        EXPECT_EQ(state.ComputeLevel(At(c.d, c.lod), fraction), c.level) << c.d << " x" << c.lod;
    }
    // The fraction is the part of the band still ahead of the car before its far edge: at 525 it
    // is (600 - 525) / (600 - 450) = 0.5, and at 50 it is (125 - 50) / 125 = 0.6.
    float fraction = 1.0f;
    EXPECT_EQ(state.ComputeLevel(At(525), fraction), 2);
    EXPECT_FLOAT_EQ(fraction, 0.5f);
    EXPECT_EQ(state.ComputeLevel(At(50), fraction), 5);
    EXPECT_FLOAT_EQ(fraction, 0.6f);

    // A fixed detail holds at every distance; a word that is no level follows it.
    CVehicleUpdateStateSettings::Get()->m_iFixedDetail = CVehicleUpdateStateSettings::ParseLevel("high");
    // The state was built before the setting changed, so the fixed detail must be read at each
    // evaluation. By distance these two calls would give 1 and 5.
    EXPECT_EQ(state.ComputeLevel(At(5000), fraction), 4);
    EXPECT_EQ(state.ComputeLevel(At(10), fraction), 4);
    CVehicleUpdateStateSettings::Get()->m_iFixedDetail = CVehicleUpdateStateSettings::ParseLevel("unknown");
    // Back to the distance bands: 5000 lies beyond 600, so the level is 1 again.
    EXPECT_EQ(state.ComputeLevel(At(5000), fraction), 1);
}

// Draws the same set of parts at levels 2, 1 and 5, once by day and once by night. Each pass uses
// a new car and a new state, so nothing hidden in the first pass can affect the second.
TEST_F(VehicleUpdateStateTest, PartsAreCulledByLevelAndLampsStayAtNight)
{
    // The names decide the part's kind, and their case varies on purpose. Head and rear lights are
    // the two whose result depends on the time of day.
    const char* parts[] = {"Chrome stuff", "L indicator left", "license plates",
                           "Windows",      "textured stuff",   "wheel LEFT front",
                           "Color #1",     "L headlights",     "L rearlights"};
    // A second level that serves just to report night. The car itself still lives in the fixture's
    // level.
    CVoskRCPtr<CRaceGameLevel> night(new CRaceGameLevel(nullptr, 0));
    ASSERT_NE(night->GetTimeOfDay(), nullptr);
    night->GetTimeOfDay()->m_ucNightTime = 1;
    for (bool atNight : {false, true}) {
        CVehicle* car = Car();
        NiNode* body = level_test::MakeNode("Body", nullptr, m_spCarNode);
        for (const char* part : parts)
            level_test::MakeNode(part, nullptr, body);
        CVoskGameFrameContext build = Frame(0);
        if (atNight)
            build.m_pkLevel = night.Get();
        // The night is taken from the frame context given here; SetFrame below passes no level, so
        // the state must remember it from its construction.
        CVoskRCPtr<CVehicleUpdateState> state(new CVehicleUpdateState(car, build));
        // The name has to exist under body, as the result is used without a null check. A misspelt
        // part would crash the test rather than fail it.
        auto hidden = [body](const char* name) {
            return static_cast<NiAVObject*>(FindObjectByName(body, name, 0))->GetAppCulled();
        };
        // SetFrame stands in for the car's update: it gives the state a time and a delta, without
        // which OnVisible draws nothing.
        state->SetFrame(0.0f, 0.02f);
        state->OnVisible(m_spCarNode, At(500)); // level 2
        EXPECT_TRUE(hidden("Chrome stuff"));
        EXPECT_TRUE(hidden("L indicator left"));
        EXPECT_TRUE(hidden("license plates"));
        EXPECT_TRUE(hidden("Windows"));
        EXPECT_FALSE(hidden("textured stuff"));
        // Level 2 hides the headlights by day, while at night they stay, so that a distant car
        // still shows its lights.
        EXPECT_EQ(hidden("L headlights"), !atNight);
        state->SetFrame(0.1f, 0.02f);
        state->OnVisible(m_spCarNode, At(700)); // level 1
        EXPECT_TRUE(hidden("textured stuff"));
        // Wheels and painted body parts remain at the lowest level, so a far car keeps its
        // outline.
        EXPECT_FALSE(hidden("wheel LEFT front"));
        EXPECT_FALSE(hidden("Color #1"));
        EXPECT_EQ(hidden("L rearlights"), !atNight);
        state->SetFrame(0.2f, 0.02f);
        // Close up again, parts hidden by the two earlier draws have to come back.
        state->OnVisible(m_spCarNode, At(10)); // level 5
        for (const char* part : parts)
            EXPECT_FALSE(hidden(part)) << part;
    }
}

// A level change writes only the parts whose state it changes; whatever the
// order of levels (a mirror camera flips them within a frame), every part
// ends as its level says, and the first change sets parts the model brought
// in hidden.
TEST_F(VehicleUpdateStateTest, EveryLevelChangeLeavesEachPartAsItsLevelSays)
{
    // A part and the lowest level at which it is still drawn; below that it is culled.
    struct Part {
        const char* name;
        std::int32_t minLevel;
    };
    const Part parts[] = {
        {"Chrome stuff", 3},   {"L indicator right", 3}, {"L headlights", 3}, {"techy textured stuff", 2},
        {"textured stuff", 2}, {"Wheel right rear", 1},  {"Color #2", 1}};
    CVehicle* car = Car();
    for (const Part& part : parts)
        level_test::MakeNode(part.name, nullptr, m_spCarNode)->SetAppCulled(true);
    CVehicleUpdateState state(car, Frame(0));
    // Stands at 5000 and so asks for level 1 each time, whatever the main camera has just chosen.
    NiPointer<NiCamera> mirror = new NiCamera;
    mirror->SetTranslate(NiPoint3(5000, 0, 0));
    mirror->Update(0.0f, false);
    // The order mixes single steps with jumps, such as 1 to 5 and 5 to 2, in both directions. A
    // change that handled neighbouring levels alone would leave some part in the wrong state.
    const float distances[] = {700, 100, 500, 350, 200, 500, 700, 350, 100};
    const std::int32_t levels[] = {1, 5, 2, 3, 4, 2, 1, 3, 5};
    float t = 0.0f;
    for (std::size_t i = 0; i < std::size(distances); ++i) {
        state.SetFrame(t += 0.1f, 0.02f);
        // The main camera draws first and the mirror second within one update, so the state goes
        // from levels[i] to 1 and, at the next step, from 1 to the next level.
        for (NiCamera* camera : {At(distances[i]), mirror.Get()}) {
            state.OnVisible(m_spCarNode, camera);
            const std::int32_t level = camera == mirror.Get() ? 1 : levels[i];
            // Asserted before the parts are checked, since a wrong level would make all the part
            // results below meaningless.
            ASSERT_EQ(state.GetLevel(), level);
            for (const Part& part : parts)
                EXPECT_EQ(
                    static_cast<NiAVObject*>(FindObjectByName(m_spCarNode, part.name, 0))->GetAppCulled(),
                    level < part.minLevel)
                    << part.name << " at level " << level << ", step " << i;
        }
    }
}

// With the default settings the shadow's last band is 450 to 600: full strength nearer than that,
// falling to nothing at its far edge, with the quad hidden beyond.
TEST_F(VehicleUpdateStateTest, ShadowFadesAcrossItsLastBandAndAFarCarHidesItsQuad)
{
    CVehicle* car = Car();
    NiNode* quad = level_test::MakeNode("ShadowQuad", nullptr, m_spCarNode);
    CVehicleUpdateState state(car, Frame(0));
    EXPECT_FALSE(state.OnVisible(m_spCarNode, At(100))) << "not drawn before the car's first update";
    // First seen far away: the quad is hidden though no shadow update ran.
    state.SetFrame(0.0f, 0.02f);
    state.OnVisible(m_spCarNode, At(650));
    EXPECT_EQ(state.m_iShadowsOn, 0);
    EXPECT_EQ(state.GetShadowStrength(), 0.0f);
    EXPECT_TRUE(quad->GetAppCulled());
    struct Case {
        float d, strength;
        bool hidden;
    };
    // Strength inside the band is (600 - d) / 150: 525 gives 0.5 and 590 gives 10 / 150 = 0.0667.
    // The step from 650 to 590 also proves that a hidden quad is shown again, even at a faint
    // strength.
    const Case cases[] = {{525, 0.5f, false}, {400, 1.0f, false}, {650, 0.0f, true}, {590, 0.0667f, false}};
    float t = 0.0f;
    for (const Case& c : cases) {
        state.SetFrame(t += 0.1f, 0.02f);
        state.OnVisible(m_spCarNode, At(c.d));
        EXPECT_NEAR(state.GetShadowStrength(), c.strength, 1e-3f) << c.d;
        EXPECT_EQ(quad->GetAppCulled(), c.hidden) << c.d;
    }

    // "Shadow" set to a word that is no level keeps the shadows at every level.
    CVehicleUpdateStateSettings::Get()->m_iShadowLevel = CVehicleUpdateStateSettings::ParseLevel("none");
    // A new state on the same car, with its own SetFrame, so nothing is left over from the fading
    // above.
    CVehicleUpdateState always(car, Frame(0));
    always.SetFrame(0.0f, 0.02f);
    always.OnVisible(m_spCarNode, At(5000));
    // 5000 is far past the last band, where the default setting would have turned the shadow off.
    EXPECT_EQ(always.m_iShadowsOn, 1);
    EXPECT_EQ(always.GetShadowStrength(), 1.0f);
}

// Each of three frames has one update and three draws: the main camera once and the mirror twice.
// The counters show which work is done per camera, which per update and which per draw.
TEST_F(VehicleUpdateStateTest, TwoCamerasEvaluateTwiceAndWorkOnce)
{
    auto* car =
        static_cast<UpdateStateCountingCar*>(Car(new UpdateStateCountingCar(VoskString("car"), nullptr)));
    // The type has to be registered before FindType can look it up for the instance below.
    RegisterGraphicalVehicleType(Level());
    // A graphical vehicle without a model is enough for the per-draw work.
    auto* graphics = static_cast<CVoskGameObjectGraphicalVehicle*>(
        Level()->FindType(VoskString("GraphicVehicle"))->CreateInstance(VoskString("g")));
    Level()->AddGameObject(graphics);
    car->Initialize(graphics);
    CVoskRCPtr<UpdateStateCountingState> state(new UpdateStateCountingState(car, Frame(0)));
    NiPointer<NiCamera> mirror = new NiCamera;
    // 1000 is beyond 600, so the mirror asks for level 1 while the main camera at 50 asks for
    // level 5.
    mirror->SetTranslate(NiPoint3(1000, 0, 0));
    mirror->Update(0.0f, false);

    // Must be set before the first draw: a result above zero is what brings the skid calls at
    // level 1.
    car->m_iRunningMarks = 2;
    for (int frame = 0; frame < 3; ++frame) {
        state->Update(Frame(0.1f * static_cast<float>(frame)));
        state->OnVisible(m_spCarNode, At(50));
        state->OnVisible(m_spCarNode, mirror);
        // A repeated draw by the same camera within one update reuses the level, which is why nine
        // draws make six evaluations.
        state->OnVisible(m_spCarNode, mirror);
    }
    EXPECT_EQ(state->m_iEvaluations, 6) << "main and mirror camera, each frame";
    EXPECT_EQ(state->GetLevel(), 1) << "the camera that drew last decides";
    // New marks once per update; running marks go on at every far draw.
    // The hull effect turns by the frame's delta: once per update, or the
    // mirror's draws would speed it up.
    EXPECT_EQ(car->m_iHullCalls, 3);
    // Three calls come from the first draw after each update, and six from the two mirror draws in
    // each of three frames.
    EXPECT_EQ(car->m_iSkidCalls, 3 + 6);
    EXPECT_EQ(car->m_iLastSkidMode, 0) << "level 1 ends the marks";
    // 0.2 is the time of the third update. Both stamps follow the frame's time, so the wheels and
    // lights were still being refreshed in the last frame.
    EXPECT_EQ(state->m_fLastWheelUpdate, 0.2f);
    EXPECT_EQ(state->m_fLastLightStateUpdate, 0.2f);
}

// The ground under the car: water near, grass far below.
class UpdateStateGroundVizMgr : public NullVizMgr {
public:
    UpdateStateGroundVizMgr() : NullVizMgr("ground") {}
    // Reports white light, the chosen surface kind and a ground point m_fDepth straight below the
    // query. The test can thus change the surface between two draws by writing the two fields.
    std::int32_t GetGroundLighting(const NiPoint3& point, NiColorA& colour, std::uint8_t& flag,
                                   NiPoint3& position, std::int32_t) override
    {
        colour = NiColorA(1, 1, 1, 1);
        flag = m_ucKind;
        position = NiPoint3(point.x, point.y, point.z - m_fDepth);
        return 0;
    }
    // The test uses 1 for water and 3 for grass.
    std::uint8_t m_ucKind = 1;
    float m_fDepth = 5.0f;
};

// The car's sound as far as the surfaces go.
class UpdateStateSurfaceSound : public CAudibleVehicle {
public:
    using CAudibleVehicle::CAudibleVehicle;
    // Both overrides just remember the last value sent. The base class is not called, so the test
    // sees exactly what the car tells its sound.
    void SetSurface(bool water) override { m_bWater = water; }
    void SetDustSurface(bool dust) override { m_bDust = dust; }
    bool m_bWater = false;
    bool m_bDust = false;
};

// A wheel's surface has two sources: what a trigger marked and what detection finds below it. The
// test checks that they are joined, and that a new detection replaces the old one without wiping
// the trigger's mark.
TEST_F(VehicleUpdateStateTest, SurfaceDetectionKeepsTheTriggersMarks)
{
    // The fake engine has to be in place before the car's sound is built, and it is destroyed only
    // after the car has been removed at the end.
    CSndEngine::DestroyInstance();
    auto* engine = new CFakeSndEngine;
    CSndEngine::InstallInstance(engine);
    ASSERT_TRUE(engine->Initialize(0, 1 << 20, false));
    // TearDown resets the options, so detection is not left on for other tests.
    EditGlobalVehicleOptions().m_bSurfaceDetection = true;
    CVehicle* car = Car();
    RegisterGraphicalVehicleType(Level());
    auto* graphics = static_cast<CVoskGameObjectGraphicalVehicle*>(
        Level()->FindType(VoskString("GraphicVehicle"))->CreateInstance(VoskString("g")));
    Level()->AddGameObject(graphics);
    car->Initialize(graphics);
    GraphicalWheel rear;
    NiNode* wheelNode =
        level_test::MakeNode("wheel right rear", "[General]\r\nType=graphicalwheel\r\n", m_spCarNode);
    // Brings the wheel node's world position up to date before the wheel is set up and the ground
    // below it is looked up.
    m_spCarNode->Update(0.0f, true);
    CVoskRCPtr<CVoskIniFile> ini(new CVoskIniFakeFile(VoskString("w"), GetNodeUserText(wheelNode)));
    // Init has to come before push_back, because the list stores a copy of the wheel.
    rear.Init(wheelNode, ini.Get(), graphics->GetWheelSettings());
    graphics->GetLODInfo().m_aWheels.push_back(rear);
    // The checks below ask for wheel 3, the index that the name "wheel right rear" must give.
    ASSERT_EQ(rear.GetWheelIndex(), 3);
    CVoskRCPtr<UpdateStateGroundVizMgr> viz(new UpdateStateGroundVizMgr);
    Level()->SetVizMgr(viz.Get(), 0);

    auto* sound = new UpdateStateSurfaceSound(car, 0);
    car->SetAudible(sound);
    // The trigger's mark is set before any detection has run and reaches the sound at once.
    car->SetInDust(true);
    EXPECT_TRUE(sound->m_bDust);
    EXPECT_FALSE(sound->m_bWater);
    CVehicleUpdateState state(car, Frame(0));
    state.SetFrame(0.0f, 0.02f);
    state.OnVisible(m_spCarNode, At(10));
    EXPECT_TRUE(graphics->IsWheelInWater(3));
    EXPECT_TRUE(graphics->IsWheelOnDirt(3)) << "the trigger's dust survives the detection";
    // The road is what remains when nothing else is found, so detected water rules it out.
    EXPECT_FALSE(graphics->IsWheelOnRoad(3));
    EXPECT_FALSE(graphics->IsWheelInWater(-1)) << "the body reads no wheel";
    // The sound hears the union: the detected water, and the trigger's
    // dry mark does not silence it.
    EXPECT_TRUE(sound->m_bWater);
    // The trigger takes back its own water mark, which it never set; the detected water still
    // holds.
    car->SetInWater(false);
    EXPECT_TRUE(sound->m_bWater);

    viz->m_ucKind = 3;
    viz->m_fDepth = 250.0f; // too far below: no ground, so road
    // A later time makes this a new update, so the draw detects again instead of keeping the
    // earlier result.
    state.SetFrame(0.1f, 0.02f);
    state.OnVisible(m_spCarNode, At(10));
    EXPECT_FALSE(graphics->IsWheelInWater(3));
    EXPECT_FALSE(graphics->IsWheelOnGrass(3));
    // Detection now finds nothing and reports road, while the trigger's dust stands beside it: the
    // two marks do not exclude each other.
    EXPECT_TRUE(graphics->IsWheelOnRoad(3));
    EXPECT_TRUE(graphics->IsWheelOnDirt(3));
    EXPECT_FALSE(sound->m_bWater);
    EXPECT_TRUE(sound->m_bDust);
    // The level lets go of the visualisation manager while the local pointer still keeps it alive.
    Level()->SetVizMgr(nullptr, 0);
    Level()->RemoveGameObject(car);
    CSndEngine::DestroyInstance();
}

// A traffic car as the state sees it.
struct UpdateStateTrafficHooks : CCheapTrafficVehicleHooks {
    // No graphics: the traffic state has to cope with null here, and the test needs no model.
    CVoskGameObjectGraphicalVehicle* GetTrafficGraphics() const override { return nullptr; }
    void MarkSeen() override { ++m_iSeen; }
    void UpdateTurnSignals() override { ++m_iSignals; }
    std::int32_t m_iSeen = 0;
    std::int32_t m_iSignals = 0;
};

// Traffic has one far cut in place of the culled parts. The hook counters show that a refused draw
// does no work, so a car that was not drawn is not marked as seen.
TEST_F(VehicleUpdateStateTest, FarTrafficIsNotDrawnUnlessTheDetailIsFixed)
{
    auto* car = new CVehicleBase(VoskString("traffic"), nullptr);
    NiNode* node = level_test::MakeNode("traffic", nullptr, m_spRoot.Get());
    car->SetNode(node, 1);
    Level()->AddGameObject(car);
    UpdateStateTrafficHooks hooks;
    CAICheapTrafficVehicleUpdateState state(car, &hooks, Frame(0));
    EXPECT_FALSE(state.OnVisible(node, At(100))) << "nothing before the car's first update";
    state.Update(Frame(0.0f));
    // Set by hand to see when the pending signal update is carried out.
    state.m_bSignalUpdatePending = true;
    EXPECT_FALSE(state.OnVisible(node, At(2500)));
    EXPECT_EQ(hooks.m_iSeen, 0);
    // With a factor of 2 the 2500 counts as 1250, by the rule of DistanceGivesTheLevel, and falls
    // inside the cut.
    EXPECT_TRUE(state.OnVisible(node, At(2500, 2.0f))) << "a zoomed camera draws it";
    state.Update(Frame(0.1f));
    EXPECT_TRUE(state.OnVisible(node, At(100)));
    // The zoomed draw and the near one count; the two refused draws do not.
    EXPECT_EQ(hooks.m_iSeen, 2);
    // One request gives one signal update, though two draws followed it.
    EXPECT_EQ(hooks.m_iSignals, 1);
    EXPECT_FALSE(state.m_bSignalUpdatePending);
    EXPECT_FALSE(state.m_bNodeUpdatePending);

    CVehicleUpdateStateSettings::Get()->m_iFixedDetail = 2;
    // A fresh state needs its own Update before it draws anything, as checked at the start of the
    // test.
    CAICheapTrafficVehicleUpdateState fixed(car, &hooks, Frame(0));
    fixed.Update(Frame(0.2f));
    // The same distance and camera that were refused above, now drawn because a fixed detail
    // overrides the distance.
    EXPECT_TRUE(fixed.OnVisible(node, At(2500)));
}

} // namespace

// A car that leaves its scene update to the draw only moves its node in its
// own update (its bound with it); the parts below follow once, when a camera
// draws it.
TEST_F(VehicleUpdateStateTest, DeferringCarUpdatesItsSceneOnlyAtTheDraw)
{
    RegisterGraphicalVehicleType(Level());
    CVehicle* car = MakeCar();
    ASSERT_NE(car, nullptr);
    auto* graphics = static_cast<CVoskGameObjectGraphicalVehicle*>(
        Level()->FindType(VoskString("GraphicVehicle"))->CreateInstance(VoskString("g")));
    Level()->AddGameObject(graphics);
    car->Initialize(graphics);
    // Everything below depends on this flag: a car that updates its whole scene itself would have
    // a current axle before any draw.
    ASSERT_EQ(graphics->m_ucDeferredUpdate, 1);
    NiAVObject* node = car->GetNode();
    NiAVObject* axle = node->FindByName("RearAxle");
    ASSERT_NE(axle, nullptr);
    // The first update makes the state; the car falls onto the floor after.
    Run(0.5f);
    // Copies, not references, so the values stay as they were before the second Run.
    const NiPoint3 axleBefore = axle->GetWorldTranslate();
    const NiBound boundBefore = node->GetWorldBound();
    const NiPoint3 nodeBefore = node->GetTranslate();
    Run(0.2f);
    const NiPoint3 moved = node->GetTranslate() - nodeBefore;
    ASSERT_GT(moved.Length(), 0.01f) << "the car must move for the test to show anything";
    auto near = [](const NiPoint3& a, const NiPoint3& b) { return (a - b).Length() < 1e-3f; };
    // World and local position agree because nothing above the car node moves it.
    EXPECT_TRUE(near(node->GetWorldTranslate(), node->GetTranslate()));
    // The bound's centre is shifted by the car's movement instead of being built again from the
    // parts. Culling needs it current even though the parts are not.
    EXPECT_TRUE(near(node->GetWorldBound().GetCenter(), boundBefore.GetCenter() + moved));
    EXPECT_TRUE(near(axle->GetWorldTranslate(), axleBefore)) << "no scene update in the car's own update";

    // The visibility test for a camera 50 away carries out the scene update that was put off.
    EXPECT_TRUE(car->TestVisibility(node, At(50)));
    // The axle hangs directly under the car node, so its world position is the node's position
    // plus its own offset turned by the node's rotation.
    EXPECT_TRUE(near(axle->GetWorldTranslate(),
                     node->GetWorldTranslate() + node->GetWorldRotate() * axle->GetTranslate()));
}
