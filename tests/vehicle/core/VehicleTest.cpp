// The vehicle game object: repairs, respawns on the level's waypoints, water
// and dust marks, the controller strategy's limits, and a car built from a
// model node that drives on a floor.
#include "vehicle/core/Vehicle.h"
#include "../VehicleLevelFixture.h"
#include "app/frame/AppShutdownHooks.h"
#include "effects/GlowableObjectInterface.h"
#include "level/EntityTestSupport.h"
#include "level/VoskGameObjectDummy.h"
#include "level/VoskRaceChunk.h"
#include "level/VoskRaceChunkSystem.h"
#include "level/VoskRaceChunkVizMgr.h"
#include "level/VoskWaypointSystem.h"
#include "physics/PhysicalSurface.h"
#include "support/EngineFileFixture.h"
#include "vehicle/core/GlobalVehicleOptions.h"
#include "vehicle/core/VehicleControllerStrategy.h"
#include "vehicle/core/VehicleDriver.h"
#include "vehicle/physics/GOPhysicalVehicle.h"
#include "vehicle/physics/PhysicalRealWheelController.h"
#include "vehicle/physics/PhysicsDataLibrary.h"
#include "vehicle/player/AppHumanVehicleDriver.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {

// Exercises the car object alone, on a road of waypoints and as a physical car on a floor. A bare
// car is enough for damage, wheel marks, nitro and control limits. The respawn fixture gives its
// car a plain node: a request only waits until an update, or the test itself, carries it out, and
// the outcome is read from where the node ends up. The later tests build a whole car from its
// model, run the simulation and read wheels, speed and driver back. Options, hooks and factories
// are process-wide, so several tests set them first.
constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();

TEST(VehicleTest, RepairClampsAndMarksTheTotalLossAtOne)
{
    struct Case {
        float damage, amount, expected;
        bool loss;
    };
    // A repair subtracts its amount, so a negative one does damage: 0.5 - (-0.4) = 0.9. The result
    // is held between 0 and 1, and the total loss is marked as soon as it reaches 1, as with 0.5 +
    // 0.5, not only beyond it. An amount that is NaN leaves the damage as it was.
    const Case cases[] = {
        {0.5f, 0.2f, 0.3f, false}, {0.1f, 0.5f, 0.0f, false}, {0.5f, -0.4f, 0.9f, false},
        {0.5f, -0.5f, 1.0f, true}, {0.5f, -3.0f, 1.0f, true}, {0.0f, 0.0f, 0.0f, false},
        {0.4f, kNaN, 0.4f, false},
    };
    for (const Case& c : cases) {
        CVoskGameObjectHandle hold(new CVehicle(VoskString("car"), nullptr));
        auto* car = static_cast<CVehicle*>(hold.Get());
        car->EnableDamage();
        car->GetDamage()->m_fDamage = c.damage;
        car->Repair(c.amount);
        EXPECT_FLOAT_EQ(car->GetDamage()->m_fDamage, c.expected) << c.damage << " - " << c.amount;
        EXPECT_EQ(car->GetDamage()->m_ucTotalLoss != 0, c.loss) << c.damage << " - " << c.amount;
    }
    // Without a damage record a repair does nothing; with damage switched off neither.
    CVoskGameObjectHandle hold(new CVehicle(VoskString("car"), nullptr));
    auto* car = static_cast<CVehicle*>(hold.Get());
    car->Repair(0.5f);
    EXPECT_EQ(car->GetDamage(), nullptr);
    car->EnableDamage();
    // The flag is turned off after the record exists, so it is the flag and not a missing record
    // that stops a repair of -2.0, which would otherwise be a total loss.
    car->SetVisualFlag(false);
    car->Repair(-2.0f);
    EXPECT_FLOAT_EQ(car->GetDamageValue(), 0.0f);
    EXPECT_FALSE(car->IsTotalLoss());
}

// The changed flag is raised when a setter alters a wheel's marks and stays up until it is
// cleared, so the test clears it before trying a setter that should leave it down.
TEST(VehicleTest, SurfaceMarksChangeOnlyWhenAWheelDiffers)
{
    CVoskGameObjectHandle hold(new CVehicle(VoskString("car"), nullptr));
    auto* car = static_cast<CVehicle*>(hold.Get());
    EXPECT_FALSE(car->HaveWheelMarksChanged());
    car->SetInWater(false);
    EXPECT_FALSE(car->HaveWheelMarksChanged()) << "already dry";
    car->SetInWater(true);
    EXPECT_TRUE(car->HaveWheelMarksChanged());
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(car->GetWheelMarks(i).m_ucWater, 1);
    car->ClearWheelMarksChanged();
    car->SetSurfaceSound(true);
    EXPECT_FALSE(car->HaveWheelMarksChanged()) << "no wheel differs";
    car->SetInDust(true);
    EXPECT_TRUE(car->HaveWheelMarksChanged());
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(car->GetWheelMarks(i).m_ucDust, 1);
        EXPECT_EQ(car->GetWheelMarks(i).m_ucWater, 1) << "the water mark stays";
    }
    car->ClearWheelMarksChanged();
    // Passing true alters no wheel and passing false does, so the wheels already carried the value
    // that true writes.
    car->SetSurfaceSoundOff(true);
    EXPECT_FALSE(car->HaveWheelMarksChanged());
    car->SetSurfaceSoundOff(false);
    EXPECT_TRUE(car->HaveWheelMarksChanged());
}

TEST(VehicleTest, NitroStaysBetweenZeroAndOne)
{
    CVoskGameObjectHandle hold(new CVehicle(VoskString("car"), nullptr));
    auto* car = static_cast<CVehicle*>(hold.Get());
    car->SetNitro(1.4f);
    EXPECT_FLOAT_EQ(car->GetNitro(), 1.0f);
    car->SetNitro(-0.2f);
    EXPECT_FLOAT_EQ(car->GetNitro(), 0.0f);
    car->SetNitro(kNaN);
    EXPECT_FLOAT_EQ(car->GetNitro(), 0.0f);
}

TEST(VehicleTest, ControlRecordIsLimitedToItsRanges)
{
    struct Case {
        float in, low, high, rest;
        float ControlWeightsRecord::*field;
    };
    // Each row gives an input, its allowed range, and the rest value that NaN is replaced by. Rest
    // is zero but for the control factor, where it is 1.
    const Case cases[] = {
        {3.0f, -1.0f, 1.0f, 0.0f, &ControlWeightsRecord::m_fSteering},
        {-2.0f, -1.0f, 1.0f, 0.0f, &ControlWeightsRecord::m_fSecondAxis},
        {-0.5f, 0.0f, 1.0f, 0.0f, &ControlWeightsRecord::m_fSteeringAssist},
        {1.5f, 0.0f, 1.0f, 0.0f, &ControlWeightsRecord::m_fThrottle},
        {2.0f, 0.0f, 1.0f, 1.0f, &ControlWeightsRecord::m_fControlFactor},
    };
    for (const Case& c : cases) {
        // The negated input tries the other side too: steering 3 and -3 give 1 and -1. Some land
        // inside the range, such as 0.5 for the steering assist, and must pass unchanged like
        // 0.25.
        for (float v : {c.in, -c.in, 0.25f, kNaN}) {
            ControlWeightsRecord record;
            record.*c.field = v;
            CVehicleControllerStrategy::Clamp(record);
            // NaN has to be sorted out first, because fmax ignores a NaN argument and would give
            // the lower limit, which is -1 for the steering and not its rest value 0.
            const float expected = std::isnan(v) ? c.rest : std::fmin(std::fmax(v, c.low), c.high);
            EXPECT_FLOAT_EQ(record.*c.field, expected) << v;
        }
    }
    ControlWeightsRecord record;
    const float brakes[4] = {-1.0f, 0.5f, 7.0f, kNaN};
    for (int i = 0; i < 4; ++i) {
        record.m_afBrake[i] = brakes[i];
        // The drive takes the same values in reverse order. The middle wheels then expect 0.5 and
        // 1 for the brake but 1 and 0.5 for the drive, so a mix-up of the two arrays shows.
        record.m_afDrive[i] = brakes[3 - i];
    }
    record.m_iGear = 3;
    record.m_uiHandbrake = 7;
    record.m_fTurboAmount = 3.0f;
    CVehicleControllerStrategy::Clamp(record);
    const float expected[4] = {0.0f, 0.5f, 1.0f, 0.0f};
    for (int i = 0; i < 4; ++i) {
        EXPECT_FLOAT_EQ(record.m_afBrake[i], expected[i]);
        EXPECT_FLOAT_EQ(record.m_afDrive[i], expected[3 - i]);
    }
    EXPECT_EQ(record.m_iGear, 3);
    EXPECT_EQ(record.m_uiHandbrake, 1u);
    EXPECT_FLOAT_EQ(record.m_fTurboAmount, 3.0f) << "the turbo amount is not clamped";
}

TEST(VehicleTest, StrategySpreadsTheShortRecordOverTheWheels)
{
    CVoskGameObjectHandle hold(new CVehicle(VoskString("car"), nullptr));
    auto* car = static_cast<CVehicle*>(hold.Get());
    SVehicleControlsSimple& in = car->GetControls();
    EXPECT_FLOAT_EQ(in.m_fClutch, 1.0f) << "initialised by InitVehicleControls";
    EXPECT_EQ(in.m_iGear, 1);
    in.m_fSteering = -4.0f;
    in.m_fThrottle = 0.7f;
    in.m_fBrake = 3.0f;
    in.m_iGear = 2;
    in.m_fSecondAxis = 0.5f;
    car->ApplyControls(1.0f / 60.0f); // no physics: only the strategy runs
    const ControlWeightsRecord& out = car->GetControlRecord();
    EXPECT_FLOAT_EQ(out.m_fSteering, -1.0f);
    EXPECT_FLOAT_EQ(out.m_fThrottle, 0.7f);
    EXPECT_FLOAT_EQ(out.m_fSecondAxis, 0.5f);
    EXPECT_EQ(out.m_iGear, 2);
    for (int i = 0; i < 4; ++i) {
        // The single brake value of 3.0 is cut to 1.0 and given in full to each of the four
        // wheels. The drive is shared out instead, 4 * 0.25 = 1, and the throttle of 0.7 stays in
        // its own field.
        EXPECT_FLOAT_EQ(out.m_afBrake[i], 1.0f);
        EXPECT_FLOAT_EQ(out.m_afDrive[i], 0.25f);
    }
}

// A level with five waypoints along x (0 .. 400 at y = 50) on road side 1,
// linked in order, open to respawned racers; chunk 0 holds the first three,
// chunk 1 the last two. The scene's scale is 10.
class VehicleRespawnTest : public entity_test::EntityLevelTest {
protected:
    void SetUp() override
    {
        EntityLevelTest::SetUp();
        // The options outlive a test, and one here turns the respawn ray cast on, so they are
        // reset both before and after.
        ResetGlobalVehicleOptions();
        CVoskArray<CVoskGameObjectWaypoint*> list;
        for (int i = 0; i < 5; ++i) {
            auto* w = new CVoskGameObjectWaypoint;
            w->m_sNumber = static_cast<std::int16_t>(i);
            w->m_sChunk = static_cast<std::int16_t>(i < 3 ? 0 : 1);
            w->m_cRoad = 1;
            w->m_usFlags = CVoskGameObjectWaypoint::WT_SPAWN_RACERS;
            w->m_kPosition = NiPoint3(100.0f * i, 50.0f, 0.0f);
            list.Add(w);
            m_apWaypoints[i] = w;
        }
        // The links need a loop of their own, since a waypoint can only point ahead once the next
        // one exists. The two ends of the road keep null, which a respawn there must cope with.
        for (int i = 0; i < 5; ++i) {
            list[i]->m_pkNext = i < 4 ? list[i + 1] : nullptr;
            list[i]->m_pkPrev = i > 0 ? list[i - 1] : nullptr;
        }
        Level()->GetWaypointSystem()->AdoptWaypoints(list);
        m_spChunks = new CVoskRaceChunkVizMgr(false, false);
        Level()->SetVizMgr(m_spChunks.Get(), 0);
        CVoskRaceChunkSystem* chunks = m_spChunks->GetChunkSystem();
        for (int c = 0; c < 2; ++c)
            chunks->AddChunk(NiPoint3(250.0f * c, 0, 0));
        for (int i = 0; i < 5; ++i)
            chunks->GetChunk(i < 3 ? 0 : 1)->m_aWaypoints.Add(m_apWaypoints[i]);

        m_pkNode = level_test::MakeNode("car", nullptr, m_spRoot.Get());
        // From (190, 40) waypoint 2 at (200, 50) is about 14 away and waypoint 1 about 91, so
        // there is no doubt which is nearest.
        m_pkNode->SetTranslate(NiPoint3(190, 40, 0));
        m_spRoot->Update(0.0f, true);
        m_pkCar = new CVehicle(VoskString("car"), nullptr);
        m_pkCar->SetNode(m_pkNode, 1);
        Level()->AddGameObject(m_pkCar);
    }
    void TearDown() override
    {
        ResetGlobalVehicleOptions();
        EntityLevelTest::TearDown();
    }

    void Frame()
    {
        m_fTime += 1.0f / 60.0f;
        Level()->Update(level_test::Frame(Level(), m_fTime, 1.0f / 60.0f));
    }
    // Respawns the car standing at (190, 40) and answers where it went.
    NiPoint3 RespawnFromNear2(std::int32_t waypoint, bool forward = true)
    {
        m_pkNode->SetTranslate(NiPoint3(190, 40, 0));
        m_spRoot->Update(0.0f, true);
        m_pkCar->RequestRespawn(waypoint, forward);
        m_pkCar->PerformRespawn();
        return m_pkNode->GetTranslate();
    }

    // The car's own forward is +y, so this is its y axis turned by the node's rotation.
    NiPoint3 Forward() const { return m_pkNode->GetRotate() * NiPoint3(0, 1, 0); }

    CVoskGameObjectWaypoint* m_apWaypoints[5] = {};
    CVoskRCPtr<CVoskRaceChunkVizMgr> m_spChunks;
    NiNode* m_pkNode = nullptr;
    CVehicle* m_pkCar = nullptr;
};

TEST_F(VehicleRespawnTest, RequestIsCarriedOutAtTheStartOfTheNextUpdate)
{
    EXPECT_EQ(m_pkCar->GetLastRespawnTime(), -1.0f) << "never put back";
    m_pkCar->RequestRespawn(1, true);
    EXPECT_TRUE(m_pkCar->IsRespawnPending());
    EXPECT_FLOAT_EQ(m_pkNode->GetTranslate().x, 190.0f) << "nothing happens before the update";

    Frame();
    EXPECT_FALSE(m_pkCar->IsRespawnPending());
    EXPECT_FLOAT_EQ(m_pkNode->GetTranslate().x, 100.0f);
    EXPECT_FLOAT_EQ(m_pkNode->GetTranslate().y, 50.0f);
    EXPECT_FLOAT_EQ(m_pkNode->GetTranslate().z, 20.0f) << "2.0 scene scales above the road";
    EXPECT_NEAR(Forward().x, 1.0f, 1e-5f) << "facing the next waypoint";
    EXPECT_NEAR((m_pkNode->GetRotate() * NiPoint3(0, 0, 1)).z, 1.0f, 1e-5f) << "upright";
    EXPECT_FLOAT_EQ(m_pkCar->GetLastRespawnTime(), m_fTime) << "the level time of the respawn";

    m_pkCar->RequestRespawn(1, false);
    Frame();
    EXPECT_NEAR(Forward().x, -1.0f, 1e-5f) << "facing the one before";
    EXPECT_FLOAT_EQ(m_pkCar->GetLastRespawnTime(), m_fTime);
    // A respawn that finds no place keeps the time of the last one.
    const float last = m_fTime;
    // Waypoint 7 does not exist, since the road ends at 4. The request moves nothing, and the
    // respawn time stays that of the update before.
    m_pkCar->RequestRespawn(7, true);
    Frame();
    EXPECT_FLOAT_EQ(m_pkCar->GetLastRespawnTime(), last);
}

// The index -1 asks for the nearest waypoint, which is 2 on each call because the helper puts the
// car back first. A computer car goes to 2 + 1 = 3 at x = 300, a player's to 2 - 1 = 1 at x = 100.
TEST_F(VehicleRespawnTest, NearestStepsBehindForHumansAndAheadForOthers)
{
    EXPECT_FLOAT_EQ(RespawnFromNear2(-1).x, 300.0f) << "a computer car: one ahead of the nearest (2)";
    m_pkCar->SetPlayerControlled(true);
    EXPECT_FLOAT_EQ(RespawnFromNear2(-1).x, 100.0f) << "a human's car: one behind";
    EXPECT_FLOAT_EQ(RespawnFromNear2(7).x, 190.0f) << "a waypoint that does not exist: the car stays";
}

TEST_F(VehicleRespawnTest, TakenOrClosedWaypointsGiveTheFirstFreeOneChunkByChunk)
{
    CVoskGameObjectHandle other(new CVehicle(VoskString("other"), nullptr));
    // The other car makes waypoint 3 taken though its flags still allow racers; closing 4 as well
    // leaves chunk 1 with no free place.
    m_apWaypoints[3]->RegisterVehicle(other.Get());
    m_apWaypoints[4]->m_usFlags = 0;
    EXPECT_FLOAT_EQ(RespawnFromNear2(3).x, 0.0f) << "chunk 1 has none free: wraps to chunk 0";
    // Waypoint 0 is now open to traffic only, which does not count for a racer, so the search in
    // chunk 0 goes on to waypoint 1 at x = 100.
    m_apWaypoints[0]->m_usFlags = CVoskGameObjectWaypoint::WT_SPAWN_TRAFFIC;
    EXPECT_FLOAT_EQ(RespawnFromNear2(4).x, 100.0f) << "unflagged: the first free flagged one";
    // A waypoint outside every chunk starts the search at the first chunk.
    m_apWaypoints[4]->m_sChunk = -1;
    EXPECT_FLOAT_EQ(RespawnFromNear2(4).x, 100.0f);
    for (CVoskGameObjectWaypoint* w : m_apWaypoints)
        w->m_usFlags = 0;
    EXPECT_FLOAT_EQ(RespawnFromNear2(1).x, 190.0f) << "none anywhere: the car stays";
    Level()->SetVizMgr(nullptr, 0);
    EXPECT_FLOAT_EQ(RespawnFromNear2(1).x, 190.0f) << "no chunks at all";
}

TEST_F(VehicleRespawnTest, CarRegistersOnItsWaypointAndOneEachWay)
{
    // One slot each way makes the car hold three registrations: its own waypoint, the next and the
    // one before.
    m_pkCar->SetWaypointSlots(1, 1);
    Level()->SetPhysicsEnabled(true);
    Frame();
    // The car stands at (190, 40): waypoint 2, with 3 ahead and 1 behind.
    EXPECT_EQ(m_pkCar->GetCurrentWaypoint(), m_apWaypoints[2]);
    EXPECT_EQ(m_pkCar->GetAheadWaypoint(0), m_apWaypoints[3]);
    EXPECT_EQ(m_pkCar->GetBehindWaypoint(0), m_apWaypoints[1]);
    for (int i : {1, 2, 3})
        EXPECT_EQ(m_apWaypoints[i]->GetVehicleCount(), 1u) << i;
    // At the end of the road the walk ahead stops: the slot is cleared.
    m_pkCar->Respawn(4, true, true);
    Frame();
    EXPECT_EQ(m_pkCar->GetCurrentWaypoint(), m_apWaypoints[4]);
    EXPECT_EQ(m_pkCar->GetAheadWaypoint(0), nullptr);
    EXPECT_EQ(m_apWaypoints[2]->GetVehicleCount(), 0u) << "the old registrations are gone";
    // Waypoint 3 was ahead and is now behind, yet it counts the car once, so registrations move
    // with the car and do not pile up.
    EXPECT_EQ(m_apWaypoints[3]->GetVehicleCount(), 1u);
    // Leaving the level unregisters everywhere.
    Level()->RemoveGameObject(m_pkCar);
    for (CVoskGameObjectWaypoint* w : m_apWaypoints)
        EXPECT_EQ(w->GetVehicleCount(), 0u);
}

// With no link on the asked side the car faces +x. Waypoint 0 with forward false shows it best,
// since a linked waypoint would turn the car to -x.
TEST_F(VehicleRespawnTest, MissingLinkFacesPlusXAndTheRayFindsTheGround)
{
    RespawnFromNear2(4, true);
    EXPECT_NEAR(Forward().x, 1.0f, 1e-5f) << "no next waypoint";
    RespawnFromNear2(0, false);
    EXPECT_NEAR(Forward().x, 1.0f, 1e-5f) << "no previous waypoint";

    EditGlobalVehicleOptions().m_bRespawnRayCast = true;
    EXPECT_FLOAT_EQ(RespawnFromNear2(1).z, 20.0f) << "the ray hits nothing: the point stays";
    Floor();
    const float z = RespawnFromNear2(1).z;
    EXPECT_NEAR(z, 3.0f, 0.01f) << "3.0 above the ground found below";
}

TEST_F(VehicleRespawnTest, WithoutWaypointsTheRequestIsDropped)
{
    Level()->GetWaypointSystem()->Clear();
    m_pkCar->RequestRespawn(0, true);
    // False here means that no place was found, and in the last check that nothing was pending.
    // The failed attempt clears the request as well, so it is not tried again with each update.
    EXPECT_FALSE(m_pkCar->PerformRespawn());
    EXPECT_FALSE(m_pkCar->IsRespawnPending());
    EXPECT_FLOAT_EQ(m_pkNode->GetTranslate().x, 190.0f);
    EXPECT_FALSE(m_pkCar->PerformRespawn()) << "nothing pending";
}

TEST_F(VehicleLevelTest, ModelBecomesACarThatDrivesForward)
{
    CVehicle* car = MakeCar();
    ASSERT_NE(car, nullptr);
    NiAVObject* model = car->GetNode();
    EXPECT_EQ(car->GetLevel(), Level());
    ASSERT_EQ(car->GetWheelNodeCount(), 4);
    ASSERT_NE(car->GetPhysicalVehicle(), nullptr);
    EXPECT_EQ(car->GetPhysicalComponent()->GetCarName(), VoskString("Nobody"));
    // Wheel positions in the model's space, nested nodes included.
    int rearLeft = 0;
    for (int i = 0; i < 4; ++i) {
        const NiPoint3& p = car->GetPhysicalComponent()->GetWheelPosition(i);
        // The sum grows by one for a wheel that matches in all three coordinates, so a total of 1
        // means the rear left wheel was found exactly once, whatever its index.
        rearLeft += p.x == -14.0f && p.y == -22.0f && p.z == -3.0f;
    }
    EXPECT_EQ(rearLeft, 1);

    car->GetControls().m_fThrottle = 1.0f;
    Run(3.0f);
    EXPECT_GT(model->GetTranslate().y, 5.0f) << "driven forward (y) by its own controls";
    EXPECT_GT(car->GetVelocity().y, 1.0f) << "metres per second";
    EXPECT_FLOAT_EQ(car->GetPositionBlock().m_kPosition.y, model->GetWorldTranslate().y);
    EXPECT_LT(car->GetPositionBlock().m_kPreviousPosition.y, car->GetPositionBlock().m_kPosition.y);
    EXPECT_FLOAT_EQ(car->GetControlRecord().m_fThrottle, 1.0f);

    // The wheel nodes: all spin; the front ones turn right with the steering.
    for (int i = 0; i < 4; ++i)
        EXPECT_LT((car->GetWheelNode(i)->GetRotate() * NiPoint3(0, 0, 1)).z, 0.9999f) << "spun " << i;
    car->GetControls().m_fSteering = 1.0f;
    Run(0.5f);
    for (int i = 0; i < 4; ++i) {
        // Spin turns a wheel about its own x axis and leaves that axis in place, so only steering
        // moves it. Turning right swings it towards -y, and -0.3 is reached at about 17 degrees.
        const NiPoint3 axle = car->GetWheelNode(i)->GetRotate() * NiPoint3(1, 0, 0);
        // Node order need not be wheel order, so the node's wheel number decides; 0 and 1 are the
        // front wheels.
        if (car->GetWheelNodeWheel(i) < 2)
            EXPECT_LT(axle.y, -0.3f) << "front wheel " << i << " turned right";
        else
            EXPECT_NEAR(axle.y, 0.0f, 1e-4f) << "rear wheel " << i;
    }
}

TEST_F(VehicleLevelTest, RegistrationAddsTypesCreatorAndGlowables)
{
    // The factory is cleared first, for one left by an earlier test would let the check below pass
    // without the registration.
    CGlowableObjectInterface::SetFactory(nullptr);
    RegisterVehicleTypes(Level());
    EXPECT_NE(Level()->FindType(VoskString("Vehicle")), nullptr);
    EXPECT_NE(Level()->FindType(VoskString("VehicleDriver")), nullptr);
    // The type the race set-up hands every driver it makes.
    EXPECT_NE(dynamic_cast<CVoskGameObjectDummyType*>(Level()->FindType(VoskString("VehicleDriverType"))),
              nullptr);
    EXPECT_NE(World()->FindCreator("VehicleObject"), nullptr);
    CVoskRCPtr<CGlowableObjectInterface> glow(CGlowableObjectInterface::Create());
    EXPECT_TRUE(glow.IsValid()) << "the glowable factory is installed";
    const std::uint32_t types = Level()->GetTypeRegistry().GetSize();
    RegisterVehicleTypes(Level()); // twice: nothing doubles
    EXPECT_EQ(Level()->GetTypeRegistry().GetSize(), types);
}

TEST_F(VehicleLevelTest, ModelWithoutPhysicsIsRefused)
{
    auto* type = new CVehicleType;
    Level()->RegisterGameObjectType(type);
    NiNode* model = MakeModel();
    EXPECT_EQ(type->CreateVehicle(nullptr, VoskString("Nobody"), 0, Level(), nullptr), nullptr);
    // A level without a physics world cannot hold the car.
    CVoskRCPtr<CVoskGameLevel> bare(new CVoskGameLevel(false));
    EXPECT_EQ(type->CreateVehicle(model, VoskString("Nobody"), 0, bare.Get(), nullptr), nullptr);
}

TEST_F(VehicleLevelTest, ParameterLibraryIsReleasedAtApplicationShutdown)
{
    // Running the hooks first empties the list and releases a library left by an earlier test, so
    // the next call has to create one and the count starts from zero.
    RunAppShutdownHooks();
    ASSERT_NE(CPhysicsDataLibrary::GetOrCreate(), nullptr);
    EXPECT_EQ(GetAppShutdownHookCount(), 1u) << "the library hands its release to the shut-down";
    CPhysicsDataLibrary::GetOrCreate(); // once only
    EXPECT_EQ(GetAppShutdownHookCount(), 1u);
    RunAppShutdownHooks();
    EXPECT_EQ(CPhysicsDataLibrary::GetInstance(), nullptr);
}

TEST_F(VehicleLevelTest, RealWheelCarsWheelsAnswerForTheVehicle)
{
    // The option chooses the kind of car system while the car is built, so it has to be set before
    // MakeCar. With it off the car gets the controller whose wheels are bodies of their own, which
    // the cast confirms.
    GlobalPhysicsOptions::GetInstance().m_bRayCastCars = false;
    CVehicle* car = MakeCar();
    ASSERT_NE(car, nullptr);
    auto* real = dynamic_cast<CPhysicalRealWheelController*>(car->GetPhysicalVehicle()->GetCarSystem());
    ASSERT_NE(real, nullptr);
    for (int i = 0; i < 4; ++i) {
        ASSERT_NE(real->GetWheelObject(i), nullptr);
        EXPECT_EQ(CVoskGameObjectPhysics::GetGameObjectOfBody(real->GetWheelObject(i)->GetBody()), car);
    }
    car->GetControls().m_fThrottle = 1.0f;
    Run(2.0f);
    EXPECT_GT(car->GetNode()->GetTranslate().y, 5.0f);
}

TEST_F(VehicleLevelTest, HumanDriverMakesTheCarAHumanPlayers)
{
    CVehicle* car = MakeCar();
    ASSERT_NE(car, nullptr);
    EXPECT_FALSE(car->IsHumanPlayer());
    CAppHumanVehicleDriver* driver = CAppHumanVehicleDriver::Create(car, 0);
    EXPECT_TRUE(car->IsHumanPlayer());
    EXPECT_EQ(driver->GetLevel(), Level());
    EXPECT_EQ(car->GetDriver(), driver);
    Run(0.1f); // no input manager: the driver lets go of everything
    EXPECT_FLOAT_EQ(car->GetControls().m_fThrottle, 0.0f);
}

} // namespace
