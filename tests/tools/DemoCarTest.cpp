// The demo data's race cars made by name, as a race makes them: each drives
// under a scripted driver through its controller and strategy, respawns on
// the track's spawn waypoint and sounds through the recording sound engine.
#include "../app/SndFakeBackEnd.h"
#include "CarMaker.h"
#include "TrackFilesFixture.h"
#include "TrackMaker.h"
#include "level/RaceGameLevel.h"
#include "level/VoskGameObjectPhysics.h"
#include "level/VoskWaypointSystem.h"
#include "race/control/RaceStandInCar.h"
#include "vehicle/core/GlobalVehicleOptions.h"
#include "vehicle/core/Vehicle.h"
#include "vehicle/core/VehicleController.h"
#include "vehicle/core/VehicleControllerStrategy.h"
#include "vehicle/core/VehicleDriver.h"
#include "vehicle/physics/GOPhysicalVehicle.h"
#include "vehicle/sound/AudibleVehicle.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

namespace {

// Full throttle from the first forward gear, with the turbo pulled while asked.
class ScriptedDriver : public CVehicleDriver {
public:
    using CVehicleDriver::CVehicleDriver;
    // Needs a controller with a strategy already attached, which the test sets up before the first
    // frame.
    void UpdateRacing(const CVoskGameFrameContext&) override
    {
        CVehicleController* c = GetController();
        // Shifts only from below gear 2, so a higher gear reached later is not pulled back down on
        // the next update.
        if (c->GetStrategy()->m_iGear < 2)
            c->SetGear(2);
        c->SetThrottle(1.0f);
        // Passed on at each update, so changing the flag takes effect in the next frame.
        c->SetTurbo(turbo);
    }
    bool turbo = false;
};

// Holds the recording sound engine, the loaded session and the running clock that the test's
// frames share.
class DemoCarTest : public TrackFilesTest {
protected:
    void SetUp() override
    {
        TrackFilesTest::SetUp();
        // The fake engine must know the cars' sound types and the added horn type before a car is
        // created, as cars load their sounds while they are being made.
        auto types = content::CarSoundTypes();
        types.emplace_back("HORN", "horn");
        engine = InstallFakeSndEngine(types);
        ASSERT_TRUE(engine);
        // Vehicle options, collision flags, the collision mask and the impact count are global, so
        // they are reset to keep an earlier test from influencing this one.
        ResetGlobalVehicleOptions();
        ResetCollisionFlagAllocators(true);
        ResetVehicleCollisionMask();
        CAudibleVehicle::ResetImpactCount();
    }
    void TearDown() override
    {
        // The session goes first: its cars hold sound sources, which should be let go while the
        // sound engine still exists.
        session.Release();
        CSndEngine::DestroyInstance();
        ResetGlobalVehicleOptions();
        TrackFilesTest::TearDown();
    }
    // Advances the level by one fixed step of 1/60 second, so results do not depend on the speed
    // of the machine. The session must be loaded before the first call.
    void Frame()
    {
        // The clock accumulates over the whole test, so frames run after the checks continue from
        // the same time.
        time += 1.0f / 60.0f;
        CVoskGameFrameContext context;
        context.m_fTime = time;
        context.m_fDelta = 1.0f / 60.0f;
        context.m_pkLevel = session->GetRaceLevel();
        session->GetRaceLevel()->Update(context);
    }

    CFakeSndEngine* engine = nullptr;
    CVoskRCPtr<CRaceTrackController> session;
    float time = 0.0f;
};

TEST_F(DemoCarTest, CarsMadeByNameDriveRespawnAndSound)
{
    session = NewLoadedSession(content::kTrackIniFile, 0);
    CRaceGameLevel* level = session->GetRaceLevel();
    ASSERT_NE(level, nullptr);
    // Registration comes before the lookup by name below, which would otherwise have no "Vehicle"
    // type to find.
    RegisterVehicleTypes(level);
    auto* type = dynamic_cast<CVehicleType*>(level->FindType(VoskString("Vehicle")));
    ASSERT_NE(type, nullptr);
    CVoskWaypointSystem* waypoints = level->GetWaypointSystem();
    CVoskGameFrameContext context;
    context.m_pkLevel = level;

    CVehicle* cars[2] = {};
    ScriptedDriver* drivers[2] = {};
    const char* names[2] = {content::kCarName, content::kSecondCarName};
    for (int i = 0; i < 2; ++i) {
        CVehicleType::CCreateArgs args;
        args.m_sCarName = VoskString(names[i]);
        // Side by side on the start line, ahead of the spawn waypoints.
        CRaceStandInCar::PoseOnWaypoint(waypoints->GetAt(4 + static_cast<std::uint32_t>(i)), 6.0f,
                                        args.m_kPosition, args.m_kRotation);
        // The car is created from its name and a pose on waypoint 4 or 5, according to the index.
        cars[i] = type->CreateFromArgs(args, context);
        ASSERT_NE(cars[i], nullptr) << names[i];
        EXPECT_EQ(cars[i]->GetWheelNodeCount(), 4);
        EXPECT_EQ(cars[i]->GetAheadSlotCount(), 1u);
        ASSERT_NE(cars[i]->GetAudible(), nullptr);
        EXPECT_TRUE(cars[i]->GetAudible()->IsLoaded());
        EXPECT_TRUE(cars[i]->GetAudible()->LoadEngineSoundLayers(true));
        drivers[i] = new ScriptedDriver(VoskString::Format("driver%d", i), nullptr);
        level->AddGameObject(drivers[i]);
        // The driver gets its car first, then a controller for that same car with its strategy in
        // place, so the first update finds the whole chain connected.
        drivers[i]->SetVehicle(cars[i]);
        CVoskRCPtr<CVehicleController> controller = new CVehicleController(cars[i]);
        controller->SetStrategy(new CVehicleControllerStrategy(controller.Get(), 0, 1, 0, i));
        drivers[i]->SetController(controller.Get());
    }
    EXPECT_EQ(type->GetVehicleCount(), 2u);
    EXPECT_NE(CGOPhysicalVehicle::GetVehicleGroupMask() & 0x1800u, 0u) << "a collision bit each";

    level->SetRaceRunning(1);
    level->SetPhysicsEnabled(true);
    // A copy taken before any frame runs, used afterwards to measure how far the car has moved.
    const NiPoint3 start = cars[0]->GetNode()->GetWorldTranslate();
    // 240 steps of 1/60 second make four seconds of driving.
    for (int f = 0; f < 240; ++f)
        Frame();
    for (int i = 0; i < 2; ++i) {
        SCOPED_TRACE(names[i]);
        EXPECT_EQ(drivers[i]->GetState(), CVehicleDriver::STATE_RACING);
        EXPECT_GT(cars[i]->GetSpeed(), 5.0f) << "driven by its strategy's record";
        EXPECT_GE(cars[i]->GetCurrentGear(), 2);
        EXPECT_NE(cars[i]->GetCurrentWaypoint(), nullptr) << "registered on the road";
    }
    // Straight-line distance, so more than 30 units in four seconds means an average above 7.5
    // units per second.
    EXPECT_GT((cars[0]->GetNode()->GetWorldTranslate() - start).Length(), 30.0f);

    // The engine layers and the turbo sound.
    CFakeSndSource* layer =
        static_cast<CFakeSndSource*>(cars[0]->GetAudible()->GetLayers().GetLayer(0).m_spSound.Get());
    ASSERT_NE(layer, nullptr);
    EXPECT_TRUE(layer->playing);
    // The driver reads the flag during its update, so one frame has to pass before the turbo's
    // effects can be checked. A play count of exactly 1 also shows that the sound did not start in
    // the 240 frames without turbo.
    drivers[0]->turbo = true;
    Frame();
    EXPECT_TRUE(cars[0]->IsTurboSoundLatched());
    EXPECT_EQ(static_cast<CFakeSndSource*>(cars[0]->GetAudible()->GetTurbo().m_spIgniting.Get())->plays, 1);

    // Respawn: on the free spawn waypoint of the car's side, 2.0 scene scales up.
    cars[0]->RequestRespawn(-1, true);
    // The request only marks the car; the respawn is carried out in the level's next update, which
    // clears the pending state.
    Frame();
    EXPECT_FALSE(cars[0]->IsRespawnPending());
    bool onSpawn = false;
    for (std::uint32_t w = 0; w < waypoints->GetCount(); ++w) {
        const CVoskGameObjectWaypoint* wp = waypoints->GetAt(w);
        // Only x and y enter the distance, because the car is placed above the waypoint. An offset
        // of (1, 2) gives about 2.24 and counts as on the spawn point, whatever the height.
        const NiPoint3 d = cars[0]->GetPosition() - wp->m_kPosition;
        if ((wp->m_usFlags & CVoskGameObjectWaypoint::WT_SPAWN_RACERS) && std::hypot(d.x, d.y) < 3.0f)
            onSpawn = true;
    }
    EXPECT_TRUE(onSpawn);
}

} // namespace
