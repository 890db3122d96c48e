// The real-wheel car (option "RayCastCars" 0), coarse outcomes only: four
// wheel bodies on joints carry the built-in car, it drives, steers to the
// right, brakes and locks its rear wheels, and its wheels go with it.
#include "VehicleTestWorld.h"
#include "physics/GlobalPhysicsOptions.h"
#include "platform/physics/PhysicsKit.h"
#include "vehicle/physics/PhysicalRealWheelController.h"
#include "vehicle/physics/WheelInfo.h"

#include <cmath>

namespace {

class RealWheelCarTest : public VehicleWorldTest {
protected:
    void SetUp() override
    {
        VehicleWorldTest::SetUp();
        GlobalPhysicsOptions::GetInstance().m_bRayCastCars = false;
        MakeFloor(20000.0f);
        m_uiBodiesBefore = m_pkWorld->GetObjectCount();
        m_pkCar = MakeCar();
    }
    void Frame(const SVehicleControls& c)
    {
        m_pkCar->UpdateDriving(c, kDt);
        m_pkWorld->Simulate(kDt);
    }
    static SVehicleControls Drive(float throttle, float steering = 0.0f, float brake = 0.0f,
                                  bool handbrake = false)
    {
        SVehicleControls c;
        c.m_fThrottle = throttle;
        c.m_fSteering = steering;
        c.m_iGear = 1;
        c.m_ucHandbrake = handbrake ? 1 : 0;
        for (int i = 0; i < 4; ++i) {
            c.m_afDriveShare[i] = 0.25f;
            c.m_afBrake[i] = brake;
        }
        return c;
    }
    NiPoint3 Position()
    {
        m_pkCar->FetchMotionState();
        return m_pkCar->GetPosition();
    }
    static constexpr float kDt = 1.0f / 60.0f;
    CPhysicalVehicle* m_pkCar = nullptr;
    std::uint32_t m_uiBodiesBefore = 0;
};

TEST_F(RealWheelCarTest, StandsOnFourWheelBodies)
{
    ASSERT_NE(m_pkCar, nullptr);
    EXPECT_FALSE(m_pkCar->IsRayCast());
    auto* real = dynamic_cast<CPhysicalRealWheelController*>(m_pkCar->GetCarSystem());
    ASSERT_NE(real, nullptr);
    EXPECT_EQ(m_pkWorld->GetObjectCount(), m_uiBodiesBefore + 5) << "the chassis and four wheels";
    for (int i = 0; i < 4; ++i) {
        ASSERT_NE(real->GetWheelObject(i), nullptr);
        EXPECT_NE(m_pkCar->GetWheelInfo(i)->GetCollisionGroup(), -1) << "a body's group";
    }
    const std::int32_t group = m_pkCar->GetWheelInfo(0)->GetCollisionGroup();
    m_pkCar->SetWheelFlags(0x1000);
    EXPECT_EQ(m_pkCar->GetWheelInfo(0)->GetCollisionGroup(), group | 0x1000) << "real wheels take the flags";

    const float start = Position().z;
    for (int i = 0; i < 120; ++i)
        Frame(Drive(0.0f));
    EXPECT_GE(m_pkCar->GetWheelsOnGround(), 3);
    EXPECT_GT(Position().z, 3.0f) << "held up by its wheels";
    EXPECT_LT(Position().z, start + 1.0f);
    EXPECT_NEAR(m_pkCar->GetForwardSpeed(), 0.0f, 0.5f);
    for (int i = 0; i < 4; ++i)
        EXPECT_NEAR(m_pkCar->GetWheelInfo(i)->GetPosition().z, 5.5f, 2.5f) << i;
}

TEST_F(RealWheelCarTest, WheelInfosSpeakForTheWheelBodies)
{
    ASSERT_NE(m_pkCar, nullptr);
    auto* real = dynamic_cast<CPhysicalRealWheelController*>(m_pkCar->GetCarSystem());
    ASSERT_NE(real, nullptr);
    for (int i = 0; i < 60; ++i)
        Frame(Drive(0.0f));
    const float chassisMass = m_pkCar->GetCarSystem()->GetChassisMass();
    m_pkCar->SetWheelFlags(0x2000);
    for (int i = 0; i < 4; ++i) {
        SCOPED_TRACE(i);
        CWheelInfo* info = m_pkCar->GetWheelInfo(i);
        CPhysicalObject* wheel = real->GetWheelObject(i);
        // The body's own mass, not a share of the chassis'.
        EXPECT_FLOAT_EQ(info->GetMass(), PhysKitBodyGetMass(wheel->GetBody()));
        EXPECT_NE(info->GetMass(), chassisMass * 0.05f);
        // The flags reach the body, where the collision filter reads them.
        EXPECT_NE(wheel->GetGroupBits() & 0x2000u, 0u);
        info->SetCollisionGroup(0x40);
        EXPECT_EQ(wheel->GetGroupBits(), 0x40u);
        // A body's pose is the kit's: setting a transform changes nothing.
        info->ResetCache();
        const NiPoint3 at = info->GetPosition();
        info->SetTransform(at + NiPoint3(0, 0, 100), NiMatrix3::IDENTITY);
        EXPECT_EQ(info->GetPosition(), at);
    }
}

TEST_F(RealWheelCarTest, CollisionOffHoldsTheWheelsWithTheChassis)
{
    ASSERT_NE(m_pkCar, nullptr);
    // Lifted off the ground, then held: nothing of the car may fall.
    m_pkCar->BeamTo(NiPoint3(0, 0, 200), NiMatrix3::IDENTITY);
    m_pkCar->SetCollisionEnabled(false);
    auto* real = dynamic_cast<CPhysicalRealWheelController*>(m_pkCar->GetCarSystem());
    ASSERT_NE(real, nullptr);
    NiPoint3 wheels[4];
    for (int i = 0; i < 4; ++i)
        wheels[i] = real->GetWheelPoint(i);
    const NiPoint3 chassis = Position();
    for (int i = 0; i < 60; ++i)
        m_pkWorld->Simulate(kDt);
    EXPECT_LT((Position() - chassis).Length(), 0.01f);
    for (int i = 0; i < 4; ++i)
        EXPECT_LT((real->GetWheelPoint(i) - wheels[i]).Length(), 0.01f) << i;

    // On again: the car falls to the ground as one.
    m_pkCar->SetCollisionEnabled(true);
    for (int i = 0; i < 240; ++i)
        Frame(Drive(0.0f));
    EXPECT_LT(Position().z, 20.0f);
    EXPECT_GE(m_pkCar->GetWheelsOnGround(), 3);
}

// Each outcome is read where the car's motion is steady: driving and braking
// on a straight line from rest, the turn from rest again. (Read while the car
// still slid out of a turn, the wheels' spin hung on small changes of the
// body's inertia.)
TEST_F(RealWheelCarTest, SteersRightDrivesAndBrakes)
{
    for (int i = 0; i < 60; ++i)
        Frame(Drive(0.0f));
    // Straight ahead at full throttle: driven forward, the rear wheels
    // rolling at least half as fast as the ground passes under them.
    for (int i = 0; i < 120; ++i)
        Frame(Drive(1.0f));
    const float speed = m_pkCar->GetForwardSpeed();
    EXPECT_GT(speed, 3.0f) << "driven forward";
    const float rolling = speed / m_pkCar->GetCarSystem()->GetWheelRadius(2);
    EXPECT_GT(m_pkCar->GetCarSystem()->GetWheelAngularVelocity(2), 0.5f * rolling) << "rolling forward";

    for (int i = 0; i < 240; ++i)
        Frame(Drive(0.0f, 0.0f, 1.0f));
    EXPECT_LT(std::fabs(m_pkCar->GetForwardSpeed()), 0.5f * speed) << "braked";

    for (int i = 0; i < 30; ++i)
        Frame(Drive(0.0f, 0.0f, 0.0f, true));
    EXPECT_NEAR(m_pkCar->GetCarSystem()->GetWheelAngularVelocity(2), 0.0f, 0.5f)
        << "the handbrake holds the rear";

    // Slowly from rest, at full lock to the right: the heading turns to the
    // car's right and the car moves that way.
    const NiPoint3 start = Position();
    const NiPoint3 right = m_pkCar->GetCarSystem()->GetChassisRotation() * NiPoint3(1, 0, 0);
    for (int i = 0; i < 90; ++i)
        Frame(Drive(0.3f, 1.0f));
    const NiPoint3 forward = m_pkCar->GetCarSystem()->GetChassisRotation() * NiPoint3(0, 1, 0);
    EXPECT_GT(forward.Dot(right), 0.05f) << "positive steering turns right";
    EXPECT_GT((Position() - start).Dot(right), 0.0f);
    const NiPoint3 end = Position();
    EXPECT_TRUE(std::isfinite(end.x + end.y + end.z));
}

TEST_F(RealWheelCarTest, WheelsGoWithTheCar)
{
    // Beamed: the wheels follow the chassis.
    NiMatrix3 turn;
    turn.SetRotationZ(1.0f);
    m_pkCar->BeamTo(NiPoint3(500, 300, 40), turn);
    for (int i = 0; i < 4; ++i) {
        const NiPoint3 p = m_pkCar->GetCarSystem()->GetWheelPoint(i) * (1.0f / GetPhysicsUnitScale());
        EXPECT_LT((p - NiPoint3(500, 300, 40)).Length(), 40.0f) << i;
    }
    m_pkWorld->DeleteObject(m_pkCar);
    delete m_pkCar;
    m_pkCar = nullptr;
    EXPECT_EQ(m_pkWorld->GetObjectCount(), m_uiBodiesBefore) << "no wheel body is left behind";
    m_pkWorld->Simulate(kDt);
}

} // namespace
