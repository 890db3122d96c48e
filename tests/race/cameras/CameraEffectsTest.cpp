// The race view's effects and pieces: the crash camera's slow motion, roll
// and what it hands back; the markers' lights, sizes and re-assignment; the
// heads-up display's scene choice, groups and countdown; the intro and
// line-up flights.
#include "../../effects/EffectTestSupport.h"
#include "CameraTestSupport.h"

#include "app/sound/SndEngine.h"
#include "effects/EffectAnimationController.h"
#include "foundation/VoskClock.h"
#include "foundation/VoskIniFile.h"
#include "gamedata/GameRunSettings.h"
#include "platform/sound/SndSystem.h"
#include "race/cameras/AppCameraControllers.h"
#include "race/cameras/AppCameraPropertyAnimation.h"
#include "race/cameras/AppCameraPropertyCrashCam.h"
#include "race/cameras/AppCameraPropertyMarkers.h"
#include "race/cameras/AppCameraPropertyOverlay.h"
#include "race/cameras/AppOverlayLevelBase.h"
#include "trackside/RaceGameObjectAnimation.h"
#include "vehicle/core/VehicleCollisionHandler.h"

#include <memory>
#include <string>

using camera_test::Near;

namespace {

// Fixture for the crash camera, the markers and the line-up. The tests build a property
// themselves, move the level on with Frame or Run, then hand the property a FrameAt context by
// hand. So a property sees just the updates a test gives it, and the level's time m_fTime must be
// moved on before each call that is meant to see a later moment.
class CameraEffectsTest : public camera_test::CameraLevelTest {
protected:
    // Sets the car sliding along +Y at about the speed (m/s).
    void Push(CVehicle* car, float speed)
    {
        CPhysicalObject* body = car->GetPhysics()->GetPhysicalObject();
        // An impulse is mass times speed, so the factor 1000 gives about the wanted speed only to
        // a body whose mass is near 1000. Push(car, 25) applies 25000 along +Y. If the mass of the
        // test cars changes, this factor has to follow it.
        body->ApplyImpulse(body->GetPosition(), NiPoint3(0, 1000.0f * speed, 0));
        // One frame runs before returning, so callers read the velocity of a level that has
        // already stepped with the impulse, and m_fTime has moved on by 0.02.
        Frame(0.02f);
    }
};

TEST_F(CameraEffectsTest, CrashCameraStandingStillRecoversTheTimeScaleAndDoesNotRoll)
{
    CAppPlayerVehicle* car = PlayerCar("Racer", NiPoint3(0, 0, 10));
    Run(0.3f);
    // The clock is shared with the crash camera, so the test sees the scale the camera writes and
    // no other clock is slowed.
    const auto owner = std::make_shared<CVoskClock>();
    CVoskClock& clock = *owner;
    // Set before OnActivate, because activation saves the scale it finds. The last check of the
    // test relies on 0.5 having been saved and not 1.
    clock.SetTimeScale(0.5f);
    CVoskRCPtr<CAppCameraPropertyCrashCam> crash = new CAppCameraPropertyCrashCam(car, owner, true);
    crash->OnActivate(FrameAt(m_fTime, 0.02f), m_spCamera.Get());
    // The step of 0.02 is in slowed time, so it is divided by the scale: 0.02 / 0.5 = 0.04. The
    // weight is 2.5 x 0.04 = 0.1, which closes a tenth of the gap to 1 and gives 0.55.
    crash->Update(FrameAt(m_fTime + 0.02f, 0.02f), m_spCamera.Get());
    // Real step k = 0.02 / 0.5; recovery at 2.5 k.
    EXPECT_NEAR(clock.GetTimeScale(), 0.5f + 0.5f * (2.5f * 0.04f), 1e-3f);
    EXPECT_EQ(crash->m_fSlide, 0.0f);
    EXPECT_EQ(crash->m_fRollLevel, 0.0f);
    // A scale at 0.01 or below takes the real step as 1: back to 1 at once.
    clock.SetTimeScale(0.005f);
    // With a real step of 1 the weight would be 2.5, so it has to be capped at 1. Uncapped, 0.005
    // + 0.995 x 2.5 would send the clock to about 2.49.
    crash->Update(FrameAt(m_fTime + 0.04f, 0.02f), m_spCamera.Get());
    EXPECT_NEAR(clock.GetTimeScale(), 1.0f, 1e-3f);
    // The clock stands at 1 by now, so getting 0.5 back shows that the saved value was written.
    // The comparison is exact because that value is stored and not computed.
    crash->OnDeactivate(FrameAt(m_fTime + 0.06f, 0.02f), m_spCamera.Get());
    EXPECT_EQ(clock.GetTimeScale(), 0.5f) << "the scale of activation comes back";
}

TEST_F(CameraEffectsTest, CrashCameraHardHitSlowsTimeRollsAndMufflesTheSound)
{
    // The output target is set by a free function and outlives the engine, so it is chosen before
    // the engine initialises and set back to the device at the end for the tests that follow.
    SndSetOutputTarget(SND_OUTPUT_LOOPBACK);
    CSndEngine* engine = CSndEngine::CreateInstance();
    ASSERT_TRUE(engine->Initialize(2, 0x800000, false));
    // A volume other than full lets the check after OnDeactivate tell a restored volume from one
    // that was merely reset to 1.
    engine->SetMasterVolume(0.8f);
    CAppPlayerVehicle* car = PlayerCar("Racer", NiPoint3(0, 0, 10));
    Run(0.3f);
    Push(car, 25.0f);
    // The roll checked below needs a car in motion. If the push did not take, the test stops here
    // instead of failing later for a less clear reason.
    ASSERT_GT(car->GetVelocity().Length(), 10.0f);
    const auto owner = std::make_shared<CVoskClock>();
    CVoskClock& clock = *owner;
    CVoskRCPtr<CAppCameraPropertyCrashCam> crash = new CAppCameraPropertyCrashCam(car, owner, true);
    // Stands in for the car's damage records. It fills the first entry, returns how many it
    // filled, and reads m_fTime at the call, so the hit is always of the present moment and does
    // not age over the twenty updates. That keeps the collision level near 1 and the slow motion
    // pulling towards 0.5.
    crash->SetHitSource([this](CVehicle*, CAppCameraPropertyCrashCam::SHit* hits) {
        hits[0].m_fTime = m_fTime;
        hits[0].m_fImpact = 1.0f;
        return 1u;
    });
    // Read before activation, since the updates may change the view's width and the value has to
    // be back after OnDeactivate.
    const float fov = m_spCamera->GetHorizontalFieldOfView();
    crash->OnActivate(FrameAt(m_fTime, 0.02f), m_spCamera.Get());
    for (int i = 0; i < 20; ++i) {
        Frame(0.02f);
        crash->Update(FrameAt(m_fTime, 0.02f), m_spCamera.Get());
        // Down towards 0.5 at 7.5 x the real step.
        if (i == 0) {
            // At scale 1 the real step equals the frame's 0.02, so the weight is 7.5 x 0.02 = 0.15
            // and the scale falls from 1 to 0.925. Only the first update is checked this closely,
            // because later real steps grow as the scale drops.
            EXPECT_NEAR(clock.GetTimeScale(), 1.0f - 0.5f * 7.5f * 0.02f, 0.01f);
        }
    }
    EXPECT_GT(crash->m_fCollisionShort, 0.9f);
    EXPECT_LT(clock.GetTimeScale(), 0.6f) << "towards 0.5";
    // The approach closes a part of the remaining gap at each update, so it comes near 0.5 without
    // passing it.
    EXPECT_GE(clock.GetTimeScale(), 0.5f);
    // The view may roll to either side, so the size of the roll is checked and not its sign.
    EXPECT_GT(std::fabs(crash->m_fRollLevel), 0.3f) << "the view rolls";
    EXPECT_LT(engine->GetMasterVolume(), 0.8f);
    // The muffling has a floor at a quarter of the volume saved on activation, here 0.25 x 0.8 =
    // 0.2. The small margin is for float rounding.
    EXPECT_GE(engine->GetMasterVolume(), 0.25f * 0.8f - 1e-5f);
    // Must come while the engine still exists, because deactivation writes the master volume back
    // to it. The engine is destroyed after the checks.
    crash->OnDeactivate(FrameAt(m_fTime, 0.02f), m_spCamera.Get());
    EXPECT_EQ(clock.GetTimeScale(), 1.0f);
    EXPECT_NEAR(engine->GetMasterVolume(), 0.8f, 1e-5f);
    EXPECT_NEAR(m_spCamera->GetHorizontalFieldOfView(), fov, 1e-4f);
    CSndEngine::DestroyInstance();
    SndSetOutputTarget(SND_OUTPUT_DEVICE);
}

// Without a hit source the crash camera reads the car's own damage records,
// only those written so far.
TEST_F(CameraEffectsTest, CrashCameraReadsOnlyTheDamageRecordsTheCarHasWritten)
{
    CAppPlayerVehicle* car = PlayerCar("Racer", NiPoint3(0, 0, 10));
    // The settings come from text in memory, so the impulse range that rates a hit is the test's
    // own and depends on no game file.
    CVoskRCPtr<CVoskIniFile> settings = new CVoskIniFakeFile(
        VoskString("car.ini"), VoskString("[DamageRegistration]\nMinImpulse=10\nMaxImpulse=110\n"));
    car->LoadDamageSettings(settings.Get(), 1);
    Run(0.3f);
    Push(car, 25.0f);
    const auto owner = std::make_shared<CVoskClock>();
    CVoskRCPtr<CAppCameraPropertyCrashCam> crash = new CAppCameraPropertyCrashCam(car, owner, true);
    CAppCameraPropertyCrashCam::SHit hits[CAppCameraPropertyCrashCam::kMaxHits];
    // The array has room for kMaxHits entries, but the returned count is what says how many are
    // filled. With no record written it is 0, and the entries must not be read.
    EXPECT_EQ(crash->GetHits(car, hits), 0u);
    // The test has run the level for well under half a second by the end of these updates. A slot
    // that was never written and read as time 0 would therefore pass for a recent hit and raise
    // the collision levels.
    crash->OnActivate(FrameAt(m_fTime, 0.02f), m_spCamera.Get());
    for (int i = 0; i < 5; ++i) {
        Frame(0.02f);
        crash->Update(FrameAt(m_fTime, 0.02f), m_spCamera.Get());
    }
    // Early in the level no unwritten slot counts as a hit.
    EXPECT_EQ(crash->m_fCollisionShort, 0.0f);
    EXPECT_EQ(crash->m_fCollisionLong, 0.0f);

    // A hit from the side by a heavy body rates 1.
    CPhysicalObject self, other;
    // The event holds bare bodies, so the owner is what ties this one to the car. The other body
    // has no owner and stands for something heavy that is not a vehicle.
    self.SetOwner(car);
    other.SetMass(1e6f, false);
    CPhysicalCollisionEvent event;
    event.m_pkObject0 = &self;
    event.m_pkObject1 = &other;
    event.m_kPoint = car->GetPosition() + NiPoint3(1, 0, 0);
    event.m_kNormal = NiPoint3(1, 0, 0);
    // The velocity runs against the normal, so the bodies are closing at 5 along the car's X axis
    // side, with the contact point 1 unit from its position.
    event.m_kRelativeVelocity = NiPoint3(-5, 0, 0);
    CVehicleDamageRegistration& registration = car->GetCollisionHandler()->GetRegistration();
    // Called directly in place of a collision from the physics step, with the present time as the
    // stamp. The same stamp is expected back from GetHits below.
    registration.Evaluate(event, m_fTime);
    ASSERT_EQ(registration.GetRecordCount(), 1);
    ASSERT_EQ(crash->GetHits(car, hits), 1u);
    EXPECT_EQ(hits[0].m_fTime, m_fTime);
    // No frame passes between the record and this update, so the camera picks up a hit in the same
    // frame in which it was written.
    crash->Update(FrameAt(m_fTime, 0.02f), m_spCamera.Get());
    EXPECT_GT(crash->m_fCollisionShort, 0.0f);
    crash->OnDeactivate(FrameAt(m_fTime, 0.02f), m_spCamera.Get());
}

TEST_F(CameraEffectsTest, CrashCameraWithTheEffectOffStillSavesAndRestores)
{
    SndSetOutputTarget(SND_OUTPUT_LOOPBACK);
    CSndEngine* engine = CSndEngine::CreateInstance();
    ASSERT_TRUE(engine->Initialize(2, 0x800000, false));
    engine->SetMasterVolume(0.7f);
    CAppPlayerVehicle* car = PlayerCar("Racer", NiPoint3(0, 0, 10));
    Run(0.3f);
    const auto owner = std::make_shared<CVoskClock>();
    CVoskClock& clock = *owner;
    // The saved scale 0.75 differs both from 1 and from the 0.3 set later, so the final check can
    // tell which of the three values came back.
    clock.SetTimeScale(0.75f);
    CVoskRCPtr<CAppCameraPropertyCrashCam> crash = new CAppCameraPropertyCrashCam(car, owner, true);
    CVoskRCPtr<CVoskIniFile> ini =
        new CVoskIniFakeFile(VoskString("c.ini"), VoskString("[CrashCamera]\nEnableEffect=0\n"));
    // Loaded before activation, so that activation itself already runs with the effect off and
    // still has to save the scale and the volume.
    crash->Load(ini.Get());
    EXPECT_FALSE(crash->m_bEnableEffect);
    crash->OnActivate(FrameAt(m_fTime, 0.02f), m_spCamera.Get());
    // Both values are moved away from the saved ones. With the effect on, a still car would
    // recover by 2.5 x 0.02 / 0.3 of the gap, from 0.3 to about 0.42, so an unchanged 0.3 shows
    // that the update did nothing.
    clock.SetTimeScale(0.3f);
    engine->SetMasterVolume(0.1f);
    crash->Update(FrameAt(m_fTime, 0.02f), m_spCamera.Get());
    EXPECT_EQ(clock.GetTimeScale(), 0.3f) << "the update does nothing";
    crash->OnDeactivate(FrameAt(m_fTime, 0.02f), m_spCamera.Get());
    EXPECT_EQ(clock.GetTimeScale(), 0.75f);
    EXPECT_NEAR(engine->GetMasterVolume(), 0.7f, 1e-5f);
    CSndEngine::DestroyInstance();
    SndSetOutputTarget(SND_OUTPUT_DEVICE);
}

// A crash camera whose car has the top speed the test sets (car doubles have
// no physics car).
class TurboCrashCam : public CAppCameraPropertyCrashCam {
public:
    using CAppCameraPropertyCrashCam::CAppCameraPropertyCrashCam;
    void GetSpeedLimits(CVehicle*, float& topSpeed, float& boost) const override
    {
        topSpeed = m_fTopSpeed;
        // A boost of 2 makes the divisor boost - 1 equal to 1, so the over-speed is simply v / top
        // - 1 and the test can solve it for the top speed.
        boost = 2.0f;
    }
    // Held in km/h: the test divides a speed in m/s by 0.2777778, which is 1 / 3.6, before storing
    // it here.
    float m_fTopSpeed = 0.0f;
};

TEST_F(CameraEffectsTest, CrashCameraTurboOverTopSpeedPassesItsSoundStatesAndAFinishedCarNever)
{
    CAppPlayerVehicle* car = PlayerCar("Racer", NiPoint3(0, 0, 10));
    Run(0.3f);
    const auto owner = std::make_shared<CVoskClock>();
    CVoskRCPtr<TurboCrashCam> crash = new TurboCrashCam(car, owner, true);
    crash->OnActivate(FrameAt(m_fTime, 0.02f), m_spCamera.Get());
    // Over-speed O = (v / top - 1) / (boost - 1) for the speed v the car has.
    auto frame = [&](float over, bool turbo) {
        // The frame runs first, because the car's speed changes with it and the top speed below
        // must be worked out from the speed the update will see.
        Frame(0.02f);
        const float v = car->GetVelocity().Length();
        // Turns the wanted over-speed into a top speed. For v = 25 m/s and over = 0.5 the top
        // speed is 25 / 1.5 = 16.67 m/s, stored as 60 km/h, and the camera then computes 25 /
        // 16.67 - 1 = 0.5.
        crash->m_fTopSpeed = v / (1.0f + over) / 0.2777778f;
        car->GetControls().m_fTurbo = turbo ? 1.0f : 0.0f;
        crash->Update(FrameAt(m_fTime, 0.02f), m_spCamera.Get());
        return crash->m_iTurboSoundState;
    };
    Push(car, 25.0f);
    EXPECT_EQ(frame(0.5f, false), 0) << "no turbo";
    // 1000 km/h is about 278 m/s, far above the pushed car. The lambda is bypassed here because it
    // would replace this top speed. The raw over-speed is negative, and the check below wants it
    // held at 0.
    crash->m_fTopSpeed = 1000.0f;
    car->GetControls().m_fTurbo = 1.0f;
    Frame(0.02f);
    crash->Update(FrameAt(m_fTime, 0.02f), m_spCamera.Get());
    EXPECT_EQ(crash->m_iTurboSoundState, 0) << "turbo below the top speed";
    EXPECT_EQ(crash->m_fOverSpeed, 0.0f);
    // From here the order of the calls matters, since a state depends on the one before it. The
    // same input of 0.1 gives 2 the first time and 3 the next.
    EXPECT_EQ(frame(0.05f, true), 1);
    EXPECT_EQ(frame(0.1f, true), 2) << "the kick-in";
    EXPECT_EQ(frame(0.1f, true), 3) << "state 2 lasts one frame";
    EXPECT_EQ(frame(0.5f, true), 3);
    EXPECT_GT(crash->m_fFovTerm, 0.0f) << "the view widens";
    EXPECT_EQ(frame(0.5f, false), 0) << "released";
    // A car that has finished its race stays in state 0.
    car->GetRaceInfo().m_bFinished = true;
    // The same input gave state 3 before the finish, and 0.05 gave state 1, so both ways of
    // entering a sound state are shown to be closed.
    EXPECT_EQ(frame(0.5f, true), 0);
    EXPECT_EQ(frame(0.05f, true), 0);
}

// A marker scene with its pivot, plate and the lights of the indices.
NiNode* MarkerScene(std::initializer_list<int> indices)
{
    // The lights hang beside the plate under the pivot, in the order of the given indices, which
    // is the order the test later finds them in among the elements.
    NiNode* root = level_test::MakeNode("MarkerRoot");
    NiNode* pivot = level_test::MakeNode("MarkerPivot", nullptr, root);
    level_test::MakeNode("MarkerPosition", nullptr, pivot);
    for (int index : indices) {
        // The light's index is written in ini form into the text given to its node, for example
        // Index=3 under [MarkerElement].
        const std::string text = "[MarkerElement]\r\nIndex=" + std::to_string(index) + "\r\n";
        level_test::MakeNode(("Light" + std::to_string(index)).c_str(), text.c_str(), pivot);
    }
    return root;
}

// Counts how many lights are on, not which ones, so the checks built on it say nothing about the
// order in which a bar fills.
int VisibleLights(CMarkerGeom* geom)
{
    int count = 0;
    for (std::uint32_t i = 0; i < geom->GetElements().GetSize(); ++i)
        count += geom->GetElements()[i].m_bVisible ? 1 : 0;
    return count;
}

TEST_F(CameraEffectsTest, MarkerLightsShowDamageOrHealthAndABadIndexIsSkipped)
{
    // No car is needed, because the test calls ApplyStatus itself and does not go through the
    // render pass that looks for other cars.
    CVoskRCPtr<CAppCameraPropertyMarkers> markers = new CAppCameraPropertyMarkers(nullptr);
    // Eleven lights, one of them with an index outside the ten a bar uses. It keeps its place
    // among the elements, so the size is 11, but it takes the index -1 and must stay dark in the
    // cases below.
    CMarkerGeom* geom = markers->GetPool()->Add(MarkerScene({0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 12}), "m.nif");
    ASSERT_EQ(geom->GetElements().GetSize(), 11u);
    EXPECT_EQ(geom->GetElements()[10].m_sIndex, -1) << "index 12 lights nothing";
    struct Case {
        float damage;
        int damageLights;
        int healthLights;
    };
    // The two bars are not mirror images. An undamaged car still shows one damage light, while at
    // 0.95 one health light remains and at 0.99 none does. No case expects more than 10, so the
    // light with the bad index is not counted.
    for (const Case& c : {Case{0.0f, 1, 10}, Case{0.95f, 10, 1}, Case{0.99f, 10, 0}, Case{1.0f, 10, 0}}) {
        markers->SetDisplay(CAppCameraPropertyMarkers::DISPLAY_DAMAGE_BAR);
        // The same marker serves every case, so applying a status also has to switch off lights
        // left from the one before: 10 damage lights at 0.95 are followed by a single health
        // light.
        markers->ApplyStatus(geom, 1, c.damage);
        EXPECT_EQ(VisibleLights(geom), c.damageLights) << c.damage;
        markers->SetDisplay(CAppCameraPropertyMarkers::DISPLAY_HEALTH_BAR);
        EXPECT_FALSE(markers->IsShowingDamageBar());
        markers->ApplyStatus(geom, 1, c.damage);
        EXPECT_EQ(VisibleLights(geom), c.healthLights) << c.damage;
    }
}

TEST(MarkerScaleTest, BandsAndTheirEdges)
{
    SMarkerSettings settings;
    EXPECT_EQ(settings.ScaleAt(5.0f), 0.0f) << "nearer than MIN_DIST";
    EXPECT_NEAR(settings.ScaleAt(10.0f), 0.05f, 1e-6f);
    // 55 lies halfway between 10 and 100, so the size is halfway between 0.05 and 0.08, which is
    // 0.065. The far distance of 5000 checks the upper end of the sizes.
    EXPECT_NEAR(settings.ScaleAt(55.0f), 0.065f, 1e-6f);
    EXPECT_NEAR(settings.ScaleAt(100.0f), 0.08f, 1e-6f);
    EXPECT_NEAR(settings.ScaleAt(5000.0f), 0.5f, 1e-6f);
    // A band of equal distances never divides by their difference.
    EXPECT_EQ(SMarkerSettings::Band(10.0f, 10.0f, 1.0f, 10.0f, 2.0f), 1.0f);
    // A band without width acts as a step: at the shared distance 10 the first size, 1, holds, and
    // just past it the second, 2.
    EXPECT_EQ(SMarkerSettings::Band(10.5f, 10.0f, 1.0f, 10.0f, 2.0f), 2.0f);
    // Moves an edge of the default bands onto the distance asked for. A division of 0 by 0 there
    // would give a value that is not a number and would spread into the marker's scale.
    settings.m_fNearDist = 10.0f;
    EXPECT_TRUE(std::isfinite(settings.ScaleAt(10.0f)));
}

TEST_F(CameraEffectsTest, MarkersOverTheOtherPlayersReassignedOnTimeAndLargerInHalfScreens)
{
    CAppPlayerVehicle* own = PlayerCar("Own", NiPoint3(0, 0, 10));
    CAppPlayerVehicle* first = PlayerCar("First", NiPoint3(0, 300, 10));
    CAppPlayerVehicle* eleventh = PlayerCar("Eleventh", NiPoint3(50, 300, 10));
    CAppPlayerVehicle* none = PlayerCar("None", NiPoint3(-50, 300, 10));
    // Places count from 0, so the car called first is in place 1 and the one at 10 is in place 11.
    // The value -1 means no place, and the watching car holds place 2.
    own->GetRaceInfo().m_iPosition = 1;
    first->GetRaceInfo().m_iPosition = 0;
    eleventh->GetRaceInfo().m_iPosition = 10;
    none->GetRaceInfo().m_iPosition = -1;
    Run(0.2f);
    CVoskRCPtr<CAppCameraPropertyMarkers> markers = new CAppCameraPropertyMarkers(own);
    // Loaded under the preload's spelling, found under the render pass's.
    markers->GetPool()->Add(MarkerScene({0, 1}), "Marker_Nr1_Status.Nif");
    // Limits the markers to scenes already in the pool. As just the scene for number 1 was added,
    // cars in other places find none and stay unmarked.
    markers->SetPreloadedOnly(true);
    markers->SetDisplay(CAppCameraPropertyMarkers::DISPLAY_POSITION_COLOURS);
    // Twelve frames of 0.025 s reach 0.3 s but do not pass it, so the re-assignments come 13
    // frames apart. 130 frames hold exactly ten of them.
    for (int i = 0; i < 130; ++i) {
        Frame(0.025f);
        markers->PostRender(FrameAt(m_fTime, 0.025f), 0, m_spCamera.Get());
    }
    // Every 0.1 x (3 - 2p) s with no progress: 0.3 s (the first frame past it).
    EXPECT_EQ(markers->GetReassignCount(), 10);
    ASSERT_EQ(markers->GetMarkerCount(), 1u) << "only the car in place 1 is marked";
    EXPECT_EQ(markers->GetMarker(0)->m_spCarNode, first->GetNode());
    EXPECT_EQ(markers->GetLastSizeFactor(), 1.0f);
    // The port now covers half the screen's height. The marker's size factor goes from 1 to 3 to
    // make up for the smaller view.
    View()->SetViewPort(NiRect<float>{0.0f, 1.0f, 0.5f, 0.0f});
    // A frame of length 0 draws again without moving time on, so the change in the factor comes
    // from the view port alone.
    markers->PostRender(FrameAt(m_fTime, 0.0f), 0, m_spCamera.Get());
    EXPECT_EQ(markers->GetLastSizeFactor(), 3.0f);
}

// An overlay level that records what the property asks of it (the real one
// lives in the menu library).
class RecordingOverlay : public CAppOverlayLevelBase {
public:
    void CreateIndicators(CVoskIniFile* settings, CVehicle* vehicle) override
    {
        // Kept as plain pointers for comparing in the tests. The overlay does not own the settings
        // or the car.
        m_pkSettings = settings;
        m_pkVehicle = vehicle;
    }
    bool LoadOverlay(const VoskString& fileName) override
    {
        // Reports success without reading a file, so the property goes on as it would with a scene
        // that loaded.
        m_sLoaded = fileName;
        return true;
    }
    void ShowGroup(Group group, bool shown) override { m_abShown[group] = shown; }
    void SetCountDownPosition(float position) override { m_fCountdown = position; }
    void SetViewport(const NiRect<float>& port) override { m_kPort = port; }
    void Update(const CVoskGameFrameContext& context) override
    {
        CAppOverlayLevelBase::Update(context);
        ++m_iUpdates;
    }

    CVoskIniFile* m_pkSettings = nullptr;
    CVehicle* m_pkVehicle = nullptr;
    VoskString m_sLoaded;
    bool m_abShown[GROUP_COUNT] = {};
    // Countdown positions run from 0 to 1, so -1 shows that none has been set yet.
    float m_fCountdown = -1.0f;
    NiRect<float> m_kPort{};
    std::int32_t m_iUpdates = 0;
};

// Fixture that puts a recording overlay in place of the real one, so the tests can read what the
// property asked for. The maker is static and shared by the whole program, so SetUp keeps the old
// one and TearDown puts it back. The settings start empty, which lets a test see the keys the
// property looked up, because a key that is missing gets added with its default.
class OverlayTest : public camera_test::CameraLevelTest {
protected:
    void SetUp() override
    {
        CameraLevelTest::SetUp();
        m_pfnMaker = CAppOverlayLevelBase::GetMaker();
        CAppOverlayLevelBase::SetMaker([]() -> CAppOverlayLevelBase* { return new RecordingOverlay; });
        m_spRun = new CGameRunSettings;
        m_spIni = new CVoskIniFakeFile(VoskString("CinematicDirector.ini"), VoskString());
    }
    void TearDown() override
    {
        CAppOverlayLevelBase::SetMaker(m_pfnMaker);
        // The test's own settings are let go before the base class takes down the level, the
        // reverse of the order in SetUp.
        m_spIni.Release();
        m_spRun.Release();
        CameraLevelTest::TearDown();
    }
    CVoskRCPtr<CAppCameraPropertyOverlay> Overlay(CVehicle* car)
    {
        CVoskRCPtr<CAppCameraPropertyOverlay> overlay = new CAppCameraPropertyOverlay(car);
        // The run settings must be in place before Load, because Load picks the scene by the play
        // mode and creates the overlay level there and then. Setting them later would not change
        // the overlay already made.
        overlay->SetRunSettings(m_spRun.Get());
        overlay->Load(m_spIni.Get());
        return overlay;
    }
    static RecordingOverlay* Recorded(const CAppCameraPropertyOverlay& overlay)
    {
        // The cast holds because the maker installed in SetUp creates nothing but recording
        // overlays. A test that changes the maker must not use this.
        return static_cast<RecordingOverlay*>(overlay.GetOverlayLevel());
    }
    CAppOverlayLevelBase::Maker m_pfnMaker = nullptr;
    CVoskRCPtr<CGameRunSettings> m_spRun;
    CVoskRCPtr<CVoskIniFile> m_spIni;
};

TEST_F(OverlayTest, SceneKeyByModesAndTheSecondHumanPlayer)
{
    m_spRun->SetPlayMode(2);
    CAppPlayerVehicle* one = PlayerCar("One", NiPoint3(0, 0, 10), true);
    one->GetRaceInfo().m_iPlayerNumber = 1;
    CVoskRCPtr<CAppCameraPropertyOverlay> first = Overlay(one);
    // The ini was empty, so finding the section and its "Duel" entry shows which key the property
    // looked up for play mode 2.
    const CVoskIniSection* single = m_spIni->FindSection("Overlay Single player");
    ASSERT_NE(single, nullptr);
    EXPECT_NE(single->FindEntry("Duel"), nullptr);
    ASSERT_NE(first->GetOverlayLevel(), nullptr);
    EXPECT_STREQ(first->GetSceneFileName().GetChars(), "Overlay.nif");
    EXPECT_STREQ(Recorded(*first)->m_sLoaded.GetChars(), "Overlay.nif");
    EXPECT_EQ(Recorded(*first)->m_pkVehicle, one);
    EXPECT_EQ(Recorded(*first)->m_pkSettings, m_spIni.Get());
    // Created after the first overlay was loaded, so the first lookup saw one human driver and
    // this one sees two.
    CAppPlayerVehicle* two = PlayerCar("Two", NiPoint3(40, 0, 10), true);
    two->GetRaceInfo().m_iPlayerNumber = 2;
    ASSERT_EQ(m_spLevel->GetHumanDriverCount(), 2u);
    // The returned overlay is dropped at once. What matters is the trace its Load leaves in the
    // settings, the key "Duel2".
    Overlay(two);
    EXPECT_NE(single->FindEntry("Duel2"), nullptr);
    // Not a player's car: no HUD.
    CVehicle* plain = Car("Plain", NiPoint3(80, 0, 10), false);
    EXPECT_EQ(Overlay(plain)->GetOverlayLevel(), nullptr);
}

// The HUD is skipped, never read out of range, when its car, level, modes or
// settings are missing.
TEST_F(OverlayTest, WithoutItsCarLevelModesOrSettingsTheHudIsSkipped)
{
    CAppPlayerVehicle* car = PlayerCar("Racer", NiPoint3(0, 0, 10));
    // This car is never added to the level, so nothing but the handle keeps it alive while the
    // cases use it.
    CVoskGameObjectHandle away = new CAppPlayerVehicle(VoskString("Away"), nullptr);
    struct Case {
        const char* what;
        CVehicle* car;
        std::int32_t role;
        std::int32_t playMode;
    } cases[] = {
        {"a role not in its list", car, 99, 0},
        {"a negative role", car, -1, 0},
        {"a play mode not in its list", car, CAppPlayerVehicleInfo::ROLE_RACER, 7},
        {"a car in no level", static_cast<CVehicle*>(away.Get()), CAppPlayerVehicleInfo::ROLE_RACER, 0},
        {"no car", nullptr, CAppPlayerVehicleInfo::ROLE_RACER, 0},
    };
    for (const Case& c : cases) {
        // A dynamic_cast of a null pointer gives null, so the row without a car skips this. The
        // role is written for each row because the rows share one car, which would otherwise keep
        // the 99 or -1 of an earlier row.
        if (auto* player = dynamic_cast<CAppPlayerVehicle*>(c.car))
            player->GetRaceInfo().m_iRole = c.role;
        m_spRun->SetPlayMode(c.playMode);
        CVoskRCPtr<CAppCameraPropertyOverlay> overlay = Overlay(c.car);
        EXPECT_EQ(overlay->GetOverlayLevel(), nullptr) << c.what;
        // A skipped overlay stays in its view and is still updated and drawn, so both calls have
        // to cope with having no overlay level.
        overlay->Update(FrameAt(1.0f, 0.02f), m_spCamera.Get());
        overlay->PostRender(FrameAt(1.0f, 0.02f), 1, m_spCamera.Get());
    }
    // Updated and drawn before its settings were read: nothing happens.
    CVoskRCPtr<CAppCameraPropertyOverlay> unread = new CAppCameraPropertyOverlay(car);
    unread->Update(FrameAt(1.0f, 0.02f), m_spCamera.Get());
    unread->PostRender(FrameAt(1.0f, 0.02f), 1, m_spCamera.Get());
    EXPECT_EQ(unread->GetOverlayLevel(), nullptr);
}

TEST_F(OverlayTest, IndicatorGroupsOfTheRole)
{
    CAppPlayerVehicle* car = PlayerCar("Racer", NiPoint3(0, 0, 10));
    CVoskRCPtr<CAppCameraPropertyOverlay> overlay = Overlay(car);
    const CVoskIniSection* section = m_spIni->FindSection("Indicators Racer");
    ASSERT_NE(section, nullptr);
    // Loading for a racer with empty settings adds each indicator key with the value 0, and so no
    // group is shown until a settings file turns it on.
    for (const char* key : {"Lap", "Position", "Money", "Countdown", "Damage", "Nitro", "Time", "TimeLeft"}) {
        ASSERT_NE(section->FindEntry(key), nullptr) << key;
        EXPECT_STREQ(section->FindEntry(key)->GetValue().GetChars(), "0") << key;
    }
    RecordingOverlay* recorded = Recorded(*overlay);
    for (std::uint32_t g = 0; g < CAppOverlayLevelBase::GROUP_COUNT; ++g)
        EXPECT_FALSE(recorded->m_abShown[g]) << g;
    // With "Time" the time left is neither read nor added.
    car->GetRaceInfo().m_iRole = CAppPlayerVehicleInfo::ROLE_FUGITIVE;
    // Written before the overlay is loaded, since the switches are read in Load. GetSection gives
    // a section to write into even if the file does not have it yet, while FindSection only looks.
    m_spIni->GetSection("Indicators Fugitive")->AddEntry("Time", "1");
    m_spIni->GetSection("Indicators Fugitive")->AddEntry("Lap", "1");
    CVoskRCPtr<CAppCameraPropertyOverlay> fugitive = Overlay(car);
    EXPECT_EQ(m_spIni->FindSection("Indicators Fugitive")->FindEntry("TimeLeft"), nullptr);
    recorded = Recorded(*fugitive);
    EXPECT_TRUE(recorded->m_abShown[CAppOverlayLevelBase::GROUP_TIME]);
    EXPECT_TRUE(recorded->m_abShown[CAppOverlayLevelBase::GROUP_LAP]);
    EXPECT_FALSE(recorded->m_abShown[CAppOverlayLevelBase::GROUP_TIME_LEFT]);
    // Updated every frame, drawn into the view's port.
    fugitive->Update(FrameAt(1.0f, 0.02f), m_spCamera.Get());
    EXPECT_EQ(recorded->m_iUpdates, 1);
    // Set after Load and after the update, so the port found in the overlay must have been passed
    // on while drawing.
    View()->SetViewPort(NiRect<float>{0.0f, 1.0f, 0.5f, 0.0f});
    fugitive->PostRender(FrameAt(1.0f, 0.02f), 0, m_spCamera.Get());
    EXPECT_EQ(recorded->m_kPort, (NiRect<float>{0.0f, 1.0f, 0.5f, 0.0f}));
}

// Without an installed overlay the property runs with none.
TEST_F(OverlayTest, WithoutAnOverlayMakerThereIsNoHud)
{
    CAppPlayerVehicle* car = PlayerCar("Racer", NiPoint3(0, 0, 10));
    // Takes away the maker that SetUp installed. TearDown restores the one from before the test,
    // so this needs no clean-up here.
    CAppOverlayLevelBase::SetMaker(nullptr);
    CVoskRCPtr<CAppCameraPropertyOverlay> overlay = Overlay(car);
    EXPECT_EQ(overlay->GetOverlayLevel(), nullptr);
    EXPECT_STREQ(overlay->GetSceneFileName().GetChars(), "Overlay.nif");
    overlay->RequestCountdown();
    overlay->OnActivate(FrameAt(1.0f, 0.0f), m_spCamera.Get());
    // Thirty steps of 0.25 s cover more time than a whole countdown takes. The request and the
    // activation would have started one with an overlay present, so the idle state at the end
    // shows that none ran.
    for (int i = 0; i < 30; ++i)
        overlay->Update(FrameAt(1.0f + 0.25f * static_cast<float>(i), 0.25f), m_spCamera.Get());
    overlay->PostRender(FrameAt(9.0f, 0.02f), 0, m_spCamera.Get());
    EXPECT_EQ(overlay->GetCountdownState(), CAppCameraPropertyOverlay::COUNTDOWN_IDLE);
}

TEST_F(OverlayTest, CountdownStepsWithItsRequestAndRunsWhileHidden)
{
    CAppPlayerVehicle* car = PlayerCar("Racer", NiPoint3(0, 0, 10));
    CVoskRCPtr<CAppCameraPropertyOverlay> overlay = Overlay(car);
    // Hidden before the countdown starts. The steps below must still run and finish, as the start
    // of the race depends on them and not on what is drawn.
    overlay->SetVisible(false);
    const float t0 = 10.0f;
    // Without the request the activation starts nothing.
    overlay->OnActivate(FrameAt(t0, 0.0f), m_spCamera.Get());
    EXPECT_EQ(overlay->GetCountdownState(), CAppCameraPropertyOverlay::COUNTDOWN_IDLE);
    overlay->RequestCountdown();
    overlay->OnActivate(FrameAt(t0, 0.0f), m_spCamera.Get());
    EXPECT_EQ(overlay->GetCountdownState(), CAppCameraPropertyOverlay::COUNTDOWN_COUNTING);
    RecordingOverlay* recorded = Recorded(*overlay);
    EXPECT_TRUE(recorded->m_abShown[CAppOverlayLevelBase::GROUP_COUNTDOWN]);
    std::vector<float> stepEnds;
    float finalAt = -1.0f;
    for (int i = 0; i <= 24; ++i) {
        // Quarter seconds have exact float values, which is why the recorded times can be compared
        // for equality further down.
        const float t = t0 + 0.25f * static_cast<float>(i);
        // Both values are read before the update, so a change is put down to the update of this
        // very time.
        const std::int32_t before = overlay->GetStepsDone();
        const std::int32_t state = overlay->GetCountdownState();
        overlay->Update(FrameAt(t, 0.25f), m_spCamera.Get());
        if (overlay->GetStepsDone() != before)
            stepEnds.push_back(t - t0);
        if (state != overlay->GetCountdownState() && overlay->GetCountdownState() == 2)
            finalAt = t - t0;
        // Past the third step the request is spent: an activation leaves the
        // running final step alone.
        if (overlay->GetCountdownState() == CAppCameraPropertyOverlay::COUNTDOWN_FINAL) {
            overlay->OnActivate(FrameAt(t, 0.0f), m_spCamera.Get());
            EXPECT_EQ(overlay->GetStepsDone(), 3);
            EXPECT_EQ(overlay->GetCountdownState(), CAppCameraPropertyOverlay::COUNTDOWN_FINAL);
        }
    }
    // A step ends only once the time is past its end, and the next one starts
    // timing at the following update: 1.25 s, then 1.5 s apart with these frames.
    EXPECT_EQ(stepEnds, (std::vector<float>{1.25f, 2.75f, 4.25f}));
    // The last second follows the same pattern: it starts timing at 4.5, is not yet over at 5.5
    // and ends at 5.75.
    EXPECT_EQ(finalAt, 5.75f);
    EXPECT_FALSE(overlay->IsCountdownRequested());
    EXPECT_FALSE(recorded->m_abShown[CAppOverlayLevelBase::GROUP_COUNTDOWN]);
    EXPECT_EQ(recorded->m_fCountdown, 1.0f) << "the final step runs the sign to its end";
}

// The countdown view ends as the third count ends, so the race starts with
// GO; the race view's activation leaves the sign's last second running to
// its end.
TEST_F(OverlayTest, CountdownViewEndsAtGoAndTheRaceViewShowsGoToItsEnd)
{
    CAppPlayerVehicle* car = PlayerCar("Racer", NiPoint3(0, 0, 10));
    CVoskRCPtr<CAppCameraPropertyOverlay> overlay = Overlay(car);
    CVoskRCPtr<CAppCountdownCameraController> countdown =
        new CAppCountdownCameraController(VoskString("Countdown"), car);
    CVoskRCPtr<CVoskCameraController> race = new CVoskCameraController(VoskString("Race"));
    // Both controllers hold the same overlay property. That is how the running countdown passes
    // from one view to the next, so two separate overlays would lose it.
    countdown->AddProperty(overlay.Get(), 9, 9);
    race->AddProperty(overlay.Get(), 9, 9);
    const float t0 = 10.0f;
    // The test makes no request itself. The countdown controller's activation has to ask the
    // overlay for the countdown, or the loop below would find no step to end.
    countdown->Activate(FrameAt(t0, 0.0f), m_spCamera.Get());
    EXPECT_FALSE(countdown->IsFinished());
    float goAt = -1.0f;
    for (int i = 0; i <= 24 && goAt < 0.0f; ++i) {
        const float t = t0 + 0.25f * static_cast<float>(i);
        countdown->UpdateProperties(FrameAt(t, 0.25f), m_spCamera.Get());
        if (countdown->IsFinished())
            goAt = t - t0;
    }
    EXPECT_EQ(goAt, 4.25f) << "as the third count ends";
    EXPECT_EQ(overlay->GetCountdownState(), CAppCameraPropertyOverlay::COUNTDOWN_FINAL);
    RecordingOverlay* recorded = Recorded(*overlay);
    EXPECT_TRUE(recorded->m_abShown[CAppOverlayLevelBase::GROUP_COUNTDOWN]);
    // The hand-over happens at one and the same time, the old view going first. The final step
    // must survive both calls, since neither of them is an update.
    countdown->Deactivate(FrameAt(t0 + goAt, 0.0f), m_spCamera.Get());
    race->Activate(FrameAt(t0 + goAt, 0.0f), m_spCamera.Get());
    EXPECT_EQ(overlay->GetStepsDone(), 3) << "not counted again";
    race->UpdateProperties(FrameAt(t0 + goAt + 0.25f, 0.25f), m_spCamera.Get());
    // The sign's range 0 to 1 is split into quarters: three for the counts and the last, from
    // 0.75, for GO. This first update of the race view is where the final second starts timing.
    EXPECT_GE(recorded->m_fCountdown, 0.75f) << "the last quarter: GO";
    // Runs on to 6.25 s after the start, past the 5.75 s at which the last second ends, so the
    // state is back at idle and the sign is hidden.
    for (int i = 2; i <= 8; ++i)
        race->UpdateProperties(FrameAt(t0 + goAt + 0.25f * static_cast<float>(i), 0.25f), m_spCamera.Get());
    EXPECT_EQ(overlay->GetCountdownState(), CAppCameraPropertyOverlay::COUNTDOWN_IDLE);
    EXPECT_FALSE(recorded->m_abShown[CAppOverlayLevelBase::GROUP_COUNTDOWN]);
}

TEST_F(CameraEffectsTest, LineUpFollowsTheAnimatedOffsetAndEndsAtTheLastKeyInclusive)
{
    CAppPlayerVehicle* car = PlayerCar("Racer", NiPoint3(0, 0, 10));
    NiNode* node = Node("LineUp", "");
    node->SetTranslate(NiPoint3(0, -50, 20));
    // Gives the node a motion two seconds long. Without keyframes the line-up would end at its
    // first update, as the next test shows.
    trackside_test::MoveAlongX(node, 2.0f);
    auto* animation = static_cast<CVoskGameObjectIntroCameraAnimation*>(
        Make(new CVoskGameObjectIntroCameraAnimationType, node));
    ASSERT_NE(animation, nullptr);
    CVoskRCPtr<CAppCameraPropertyLineUpAnimation> lineUp = new CAppCameraPropertyLineUpAnimation;
    CVoskRCPtr<CAppLineUpCameraController> mode =
        new CAppLineUpCameraController(VoskString("Line up"), animation, car);
    mode->AddProperty(lineUp.Get(), 1, 2);
    mode->Activate(FrameAt(m_fTime, 0.0f), m_spCamera.Get());
    EXPECT_FALSE(mode->IsFinished());
    NiPoint3 last;
    // Four steps of 0.5 s put the last update exactly on the final key at 2.0. The position is
    // taken in the first three, so it ends as the one at 1.5 s.
    for (int i = 0; i < 4; ++i) {
        Frame(0.5f);
        mode->UpdateProperties(FrameAt(m_fTime, 0.5f), m_spCamera.Get());
        if (!lineUp->IsDone()) {
            // No rotation: the camera stands at the car plus the node's offset.
            EXPECT_TRUE(Near(View()->GetWorldTranslate(),
                             car->GetNode()->GetTranslate() + node->GetTranslate(), 1e-3f));
            last = View()->GetWorldTranslate();
        }
    }
    // Equal to the last key and not past it, so this is the case that tells an inclusive end from
    // one that would need a further frame.
    EXPECT_EQ(animation->GetTime(), 2.0f);
    EXPECT_TRUE(lineUp->IsDone()) << "done at the high key time";
    // The update that finds the flight done leaves the camera where it was, so the view does not
    // jump to a new offset just before the next camera takes over.
    EXPECT_TRUE(Near(View()->GetWorldTranslate(), last)) << "not moved in the update that ends it";
    EXPECT_TRUE(mode->IsFinished());
}

TEST_F(CameraEffectsTest, LineUpWithoutKeyframesOrObjectEndsTheLineUpAndAnIntroWithoutObjectDoesNothing)
{
    CAppPlayerVehicle* car = PlayerCar("Racer", NiPoint3(0, 0, 10));
    NiNode* node = Node("LineUp", "");
    auto* still = static_cast<CVoskGameObjectIntroCameraAnimation*>(
        Make(new CVoskGameObjectIntroCameraAnimationType, node));
    // Runs the same steps for an animation object whose node has no keyframes and for none at all.
    // In both cases the mode must finish, or the race would wait for a flight that cannot end.
    for (CVoskGameObjectIntroCameraAnimation* animation :
         {still, static_cast<CVoskGameObjectIntroCameraAnimation*>(nullptr)}) {
        CVoskRCPtr<CAppLineUpCameraController> mode =
            new CAppLineUpCameraController(VoskString("Line up"), animation, car);
        mode->AddProperty(new CAppCameraPropertyLineUpAnimation, 1, 2);
        mode->Activate(FrameAt(m_fTime, 0.0f), m_spCamera.Get());
        mode->UpdateProperties(FrameAt(m_fTime, 0.02f), m_spCamera.Get());
        EXPECT_TRUE(mode->IsFinished());
    }
    View()->SetTranslate(NiPoint3(1, 2, 3));
    // Brings the world position up to date with the new local one, since the checks below read the
    // world position.
    View()->Update(0.0f, true);
    // The line-up camera without an animation object moves nothing.
    const NiMatrix3 turn = View()->GetRotate();
    // Used without a controller, so nothing has given it an animation object. It does have a car
    // to watch, and that alone must not move the camera.
    CVoskRCPtr<CAppCameraPropertyLineUpAnimation> alone = new CAppCameraPropertyLineUpAnimation;
    alone->SetWatched(car);
    alone->Update(FrameAt(m_fTime, 0.02f), m_spCamera.Get());
    EXPECT_TRUE(Near(View()->GetWorldTranslate(), NiPoint3(1, 2, 3)));
    EXPECT_EQ(View()->GetRotate(), turn) << "no zero turn";
    CVoskArray<CEffectAnimationController*> none;
    CVoskRCPtr<CAppIntroCameraController> intro = new CAppIntroCameraController(VoskString("Intro"), none);
    // With an empty list of intros the property has nothing to follow. Activation, update and
    // deactivation must all run through, with the mode finished and the camera still at (1, 2, 3).
    intro->AddProperty(new CAppCameraPropertyAnimation, 1, 2);
    intro->Activate(FrameAt(m_fTime, 0.0f), m_spCamera.Get());
    intro->UpdateProperties(FrameAt(m_fTime, 0.02f), m_spCamera.Get());
    intro->Deactivate(FrameAt(m_fTime, 0.0f), m_spCamera.Get());
    EXPECT_FALSE(intro->HasIntro());
    EXPECT_TRUE(intro->IsFinished());
    EXPECT_TRUE(Near(View()->GetWorldTranslate(), NiPoint3(1, 2, 3)));
}

// The intro flight: the camera stands on "IntroCamera" looking at
// "IntroCamera.Target" and the intro ends at its animation's last key; a
// looping one ends once the flight's length has passed.
TEST(IntroCameraTest, FlightFollowsItsNodesAndEndsAtTheLastKey)
{
    for (const char* animation : {"", "AnimType=Looped\r\n"}) {
        SCOPED_TRACE(animation);
        effect_test::World world;
        NiNode* root = world.Node("Intro");
        NiNode* eye = world.Node("IntroCamera", "", root);
        NiNode* target = world.Node("IntroCamera.Target", "", root);
        // The eye stands 50 units behind the target on Y and at the same height, so the view
        // direction is exactly +Y. The first column of the camera's rotation is checked against it
        // below.
        eye->SetTranslate(NiPoint3(0, -50, 20));
        target->SetTranslate(NiPoint3(0, 0, 20));
        // Computes the world positions of the nodes just moved, before the effect and the camera
        // use them.
        root->Update(0.0f, true);
        // Carries no motion of its own. Its key times from 0 to 2 on the root are what give the
        // flight its length of 2 s.
        auto* keys = new effect_test::RecordingController;
        keys->SetTargetObject(root);
        keys->SetBeginKeyTime(0.0f);
        keys->SetEndKeyTime(2.0f);
        // The effect starts disabled, so finding it enabled after Activate shows that the mode
        // switched it on, and Deactivate must switch it off again.
        auto* intro = world.Make<CEffectAnimationController>(
            "EffectAnimationController", root,
            std::string("[Effect]\r\nEffectName=IntroCamera\r\nInitiallyEnabled=0\r\n[Animation]\r\n") +
                animation);
        ASSERT_NE(intro, nullptr);
        CVoskArray<CEffectAnimationController*> intros;
        intros.Add(intro);
        CVoskRCPtr<CVoskNiCamera> camera = new CVoskNiCamera(new NiCamera, false);
        CVoskRCPtr<CAppIntroCameraController> mode =
            new CAppIntroCameraController(VoskString("Intro"), intros);
        mode->AddProperty(new CAppCameraPropertyAnimation, 1, 2);
        mode->Activate(level_test::Frame(world.level.Get(), world.time, 0.0f), camera.Get());
        EXPECT_TRUE(mode->HasIntro());
        EXPECT_TRUE(intro->IsEnabled());
        bool finishedEarly = false;
        for (int i = 0; i < 4; ++i) {
            world.Step(0.45f);
            mode->UpdateProperties(level_test::Frame(world.level.Get(), world.time, 0.45f), camera.Get());
            // Gathers the result over the four steps, so a mode that finished for one frame and
            // then went on would still be caught.
            finishedEarly = finishedEarly || mode->IsFinished();
        }
        EXPECT_FALSE(finishedEarly) << "1.8 s of a 2 s flight";
        EXPECT_TRUE(Near(camera->GetCamera()->GetWorldTranslate(), NiPoint3(0, -50, 20)));
        EXPECT_TRUE(Near(camera_test::Column(camera->GetCamera()->GetWorldRotate(), 0), NiPoint3(0, 1, 0)));
        // The fifth step brings the time to 2.25 s, the first one past the 2 s of the flight. The
        // plain and the looped animation must both be finished here.
        world.Step(0.45f);
        mode->UpdateProperties(level_test::Frame(world.level.Get(), world.time, 0.45f), camera.Get());
        EXPECT_TRUE(mode->IsFinished());
        mode->Deactivate(level_test::Frame(world.level.Get(), world.time, 0.0f), camera.Get());
        EXPECT_FALSE(intro->IsEnabled());
    }
}

} // namespace
