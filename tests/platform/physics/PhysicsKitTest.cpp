// The physics kit at its own door: environments side by side, cars and the
// bodies under their wheels, the motion controller's stability, and hulls.
#include "platform/physics/PhysicsKit.h"
#include "platform/physics/PhysicsKitCar.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <vector>

namespace {

std::vector<float> BoxCorners(float hx, float hy, float hz)
{
    std::vector<float> points;
    for (int i = 0; i < 8; ++i) {
        points.push_back(i & 1 ? hx : -hx);
        points.push_back(i & 2 ? hy : -hy);
        points.push_back(i & 4 ? hz : -hz);
    }
    return points;
}

// An environment with z up, a static ground box (top at z = 0) and the shapes it made.
class KitWorld {
public:
    KitWorld()
    {
        m_pkEnv = PhysKitCreateEnvironment();
        const float gravity[3] = {0, 0, -9.81f};
        PhysKitSetGravity(m_pkEnv, gravity);
        PhysKitBodyDesc ground;
        ground.m_pkShape = Box(50.0f, 50.0f, 1.0f);
        ground.m_bUnmovable = true;
        ground.m_afPosition[2] = -1.0f;
        m_pkGround = PhysKitCreateBody(m_pkEnv, ground);
    }
    ~KitWorld()
    {
        PhysKitDeleteEnvironment(m_pkEnv);
        for (PhysKitShape* shape : m_kShapes)
            PhysKitDeleteShape(shape);
    }
    PhysKitShape* Box(float hx, float hy, float hz)
    {
        const std::vector<float> corners = BoxCorners(hx, hy, hz);
        m_kShapes.push_back(PhysKitCreateHullShape(corners.data(), 8));
        return m_kShapes.back();
    }
    PhysKitBody* Body(float mass, float z)
    {
        PhysKitBodyDesc desc;
        desc.m_pkShape = Box(1.0f, 2.0f, 0.4f);
        desc.m_fMass = mass;
        desc.m_afPosition[2] = z;
        return PhysKitCreateBody(m_pkEnv, desc);
    }
    // A four-wheeled ray-cast car on the ground.
    PhysKitCar* Car(PhysKitBody* chassis)
    {
        PhysKitCarDesc desc;
        desc.m_pkChassis = chassis;
        for (int i = 0; i < 4; ++i) {
            desc.m_akWheels[i].m_afPosition[0] = i & 1 ? 0.9f : -0.9f;
            desc.m_akWheels[i].m_afPosition[1] = i < 2 ? 1.5f : -1.5f;
            desc.m_akWheels[i].m_fRadius = 0.35f;
            desc.m_akWheels[i].m_fSpringConstant = 40000.0f;
            desc.m_akWheels[i].m_fMaxBodyForce = 40000.0f;
        }
        return PhysKitCreateRaycastCar(m_pkEnv, desc);
    }

    PhysKitEnvironment* m_pkEnv = nullptr;
    PhysKitBody* m_pkGround = nullptr;
    std::vector<PhysKitShape*> m_kShapes;
};

TEST(PhysicsKitTest, DeletingTheGroundClearsTheWheelsStandingOnIt)
{
    KitWorld world;
    PhysKitCar* car = world.Car(world.Body(1000.0f, 0.9f));
    ASSERT_NE(car, nullptr);
    PhysKitSimulateSpan(world.m_pkEnv, 0.5f);
    ASSERT_EQ(PhysKitCarGetWheelHitBody(car, 0), world.m_pkGround);
    PhysKitDeleteBody(world.m_pkEnv, world.m_pkGround);
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(PhysKitCarGetWheelHitBody(car, i), nullptr) << "wheel " << i;
}

TEST(PhysicsKitTest, EnvironmentsKeepTheirOwnCarsAndCollisionDistance)
{
    KitWorld a, b;
    PhysKitSetCollisionDistance(a.m_pkEnv, 0.05f);
    EXPECT_FLOAT_EQ(PhysKitGetCollisionDistance(a.m_pkEnv), 0.05f);
    EXPECT_FLOAT_EQ(PhysKitGetCollisionDistance(b.m_pkEnv), kPhysKitDefaultMargin);
    PhysKitCar* carA = a.Car(a.Body(1000.0f, 0.9f));
    PhysKitCar* carB = b.Car(b.Body(1000.0f, 0.9f));
    ASSERT_TRUE(carA && carB);
    // Deleting one environment's cars leaves the other's running.
    PhysKitDeleteCar(b.m_pkEnv, carA); // not b's car: nothing happens
    PhysKitDeleteCar(a.m_pkEnv, carA);
    PhysKitSimulateSpan(b.m_pkEnv, 0.5f);
    EXPECT_GT(PhysKitCarGetWheelContact(carB, 0), 0.0f);
}

} // namespace
