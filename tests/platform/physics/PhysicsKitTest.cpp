// The physics kit at its own door: environments side by side, cars and the
// bodies under their wheels, the motion controller's stability, and hulls.
#include "platform/physics/PhysicsKit.h"
#include "platform/physics/PhysicsKitCar.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <random>
#include <string>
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

TEST(PhysicsKitTest, StiffMotionControllersStayFiniteAndReachTheirTarget)
{
    // Force factors far beyond what an explicit step holds at 60 Hz.
    for (float force : {0.5f, 10.0f, 1e30f}) {
        KitWorld world;
        PhysKitBody* body = world.Body(10.0f, 5.0f);
        const float gains[4] = {force, 1.5f, 0.0f, 1.5f};
        PhysKitMotion* motion = PhysKitCreateMotion(world.m_pkEnv, body, gains);
        const float target[3] = {3.0f, -2.0f, 6.0f};
        PhysKitMotionSetTargetPosition(motion, target);
        const float turn[4] = {0.7071068f, 0.0f, 0.0f, 0.7071068f};
        PhysKitMotionSetTargetOrientation(motion, turn);
        for (int i = 0; i < 240; ++i)
            PhysKitSimulateSpan(world.m_pkEnv, 1.0f / 60.0f);
        float position[3], rotation[9];
        PhysKitBodyGetPose(body, position, rotation);
        for (int k = 0; k < 3; ++k)
            EXPECT_NEAR(position[k], target[k], 0.05f) << "force " << force << " axis " << k;
        EXPECT_NEAR(rotation[1], -1.0f, 0.02f) << "force " << force; // a quarter turn about z
    }
}

TEST(PhysicsKitTest, HullsOfManyPointsAreBuiltAndTheCountIsCapped)
{
    // A thousand points on a sphere of radius 2: the hull holds them all.
    std::mt19937 random(7);
    std::normal_distribution<float> normal;
    std::vector<float> points;
    for (int i = 0; i < 1000; ++i) {
        float p[3] = {normal(random), normal(random), normal(random)};
        const float length = std::sqrt(p[0] * p[0] + p[1] * p[1] + p[2] * p[2]);
        for (float c : p)
            points.push_back(2.0f * c / length);
    }
    std::vector<float> vertices;
    std::vector<std::uint32_t> triangles;
    ASSERT_TRUE(PhysKitBuildHull(points.data(), 1000, vertices, triangles));
    EXPECT_EQ(vertices.size(), points.size());
    EXPECT_EQ(triangles.size(), 3u * (2u * 1000u - 4u)); // a closed triangulated sphere
    PhysKitShape* shape = PhysKitCreateHullShape(points.data(), 1000);
    ASSERT_NE(shape, nullptr);
    PhysKitDeleteShape(shape);
    // Past the cap: no hull at all.
    std::vector<float> many(std::size_t(kPhysKitMaxHullPoints + 1) * 3, 0.0f);
    for (std::size_t i = 0; i < many.size(); ++i)
        many[i] = float(i % 97);
    EXPECT_EQ(PhysKitCreateHullShape(many.data(), kPhysKitMaxHullPoints + 1), nullptr);
    EXPECT_FALSE(PhysKitBuildHull(many.data(), kPhysKitMaxHullPoints + 1, vertices, triangles));
}

// A closed hull facing out: every directed edge once and its reverse once,
// every triangle's normal pointing away from the vertices' centre.
void ExpectClosedOutwardHull(const std::vector<float>& vertices, const std::vector<std::uint32_t>& triangles)
{
    const std::size_t count = vertices.size() / 3;
    float centre[3] = {0, 0, 0};
    for (std::size_t i = 0; i < vertices.size(); ++i)
        centre[i % 3] += vertices[i] / float(count);
    std::map<std::pair<std::uint32_t, std::uint32_t>, int> edges;
    for (std::size_t t = 0; t + 2 < triangles.size(); t += 3) {
        const float* p[3];
        for (int k = 0; k < 3; ++k) {
            ASSERT_LT(triangles[t + k], count);
            p[k] = &vertices[triangles[t + k] * 3];
            ++edges[{triangles[t + k], triangles[t + (k + 1) % 3]}];
        }
        const float e1[3] = {p[1][0] - p[0][0], p[1][1] - p[0][1], p[1][2] - p[0][2]};
        const float e2[3] = {p[2][0] - p[0][0], p[2][1] - p[0][1], p[2][2] - p[0][2]};
        const float n[3] = {e1[1] * e2[2] - e1[2] * e2[1], e1[2] * e2[0] - e1[0] * e2[2],
                            e1[0] * e2[1] - e1[1] * e2[0]};
        float out = 0.0f;
        for (int k = 0; k < 3; ++k)
            out += n[k] * ((p[0][k] + p[1][k] + p[2][k]) / 3.0f - centre[k]);
        EXPECT_GT(out, 0.0f) << "triangle " << t / 3 << " faces inward";
    }
    for (const auto& [edge, uses] : edges) {
        EXPECT_EQ(uses, 1) << edge.first << "-" << edge.second;
        EXPECT_EQ(edges.count({edge.second, edge.first}), 1u) << edge.first << "-" << edge.second;
    }
}

TEST(PhysicsKitTest, HullsOfBoxCornersAreTheBoxFacingOut)
{
    // A mesh's box off the origin: each corner named three times, out of order.
    std::vector<float> mesh;
    for (int repeat = 0; repeat < 3; ++repeat)
        for (int i : {5, 0, 3, 6, 1, 7, 2, 4}) {
            mesh.push_back(i & 1 ? -10.19f : -10.59f);
            mesh.push_back(i & 2 ? -64.89f : -75.1f);
            mesh.push_back(i & 4 ? 1.6f : 0.0f);
        }
    std::vector<float> inside = mesh; // one more point within: the same box
    inside.insert(inside.end(), {-10.3f, -70.0f, 0.8f});
    std::vector<float> sevenCorners(mesh.begin(), mesh.begin() + 21); // one corner short
    struct Case {
        const char* name;
        const std::vector<float>& points;
        std::size_t vertices;
    } cases[] = {
        {"corners", mesh, 8}, {"corners and a point inside", inside, 8}, {"seven corners", sevenCorners, 7}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<float> vertices;
        std::vector<std::uint32_t> triangles;
        ASSERT_TRUE(
            PhysKitBuildHull(c.points.data(), std::uint32_t(c.points.size() / 3), vertices, triangles));
        EXPECT_EQ(vertices.size(), 3 * c.vertices);
        EXPECT_EQ(triangles.size(), 3 * (2 * c.vertices - 4));
        ExpectClosedOutwardHull(vertices, triangles);
        // Every vertex is one of the points.
        for (std::size_t v = 0; v < vertices.size(); v += 3) {
            bool named = false;
            for (std::size_t p = 0; p < c.points.size() && !named; p += 3)
                named = std::equal(&vertices[v], &vertices[v] + 3, &c.points[p]);
            EXPECT_TRUE(named) << "vertex " << v / 3;
        }
        // The shape gives the same vertices.
        std::vector<float> shapeVertices;
        PhysKitShape* shape = PhysKitCreateHullShape(c.points.data(), std::uint32_t(c.points.size() / 3),
                                                     0.02f, &shapeVertices);
        ASSERT_NE(shape, nullptr);
        EXPECT_EQ(shapeVertices, vertices);
        PhysKitDeleteShape(shape);
    }
    // A flat box has no hull, and the shape then tells of no vertices.
    std::vector<float> flat = BoxCorners(1.0f, 1.0f, 0.0f);
    std::vector<float> vertices;
    std::vector<std::uint32_t> triangles;
    EXPECT_FALSE(PhysKitBuildHull(flat.data(), 8, vertices, triangles));
    std::vector<float> shapeVertices{1.0f};
    PhysKitShape* shape = PhysKitCreateHullShape(flat.data(), 8, 0.02f, &shapeVertices);
    ASSERT_NE(shape, nullptr);
    EXPECT_TRUE(shapeVertices.empty());
    PhysKitDeleteShape(shape);
}

TEST(PhysicsKitTest, ACarStepThatTurnsNonFinitePutsTheCarBackOnce)
{
    KitWorld world;
    PhysKitBody* chassis = world.Body(1000.0f, 0.9f);
    PhysKitCarDesc desc;
    desc.m_pkChassis = chassis;
    for (int i = 0; i < 4; ++i) {
        desc.m_akWheels[i].m_afPosition[0] = i & 1 ? 0.9f : -0.9f;
        desc.m_akWheels[i].m_afPosition[1] = i < 2 ? 1.5f : -1.5f;
        desc.m_akWheels[i].m_fRadius = 0.35f;
        desc.m_akWheels[i].m_fSpringConstant = 40000.0f;
        desc.m_akWheels[i].m_fMaxBodyForce = 40000.0f;
    }
    int resets = 0;
    desc.m_pfnOnReset = [](void* user) { ++*static_cast<int*>(user); };
    desc.m_pvResetUser = &resets;
    PhysKitCar* car = PhysKitCreateRaycastCar(world.m_pkEnv, desc);
    ASSERT_NE(car, nullptr);
    PhysKitSimulateSpan(world.m_pkEnv, 0.5f);
    float sane[3], rotation[9];
    PhysKitBodyGetPose(chassis, sane, rotation);
    // A finite velocity no car has: the tyre forces of the step overflow.
    const float fast[3] = {3e38f, 0, 0}, still[3] = {0, 0, 0};
    PhysKitBodySetVelocities(chassis, fast, still);
    PhysKitSimulateSpan(world.m_pkEnv, 1.0f / 60.0f);
    EXPECT_EQ(resets, 1);
    float position[3], velocity[3];
    PhysKitBodyGetPose(chassis, position, rotation);
    PhysKitBodyGetVelocity(chassis, velocity);
    for (int k = 0; k < 3; ++k) {
        EXPECT_TRUE(std::isfinite(position[k]) && std::isfinite(velocity[k])) << k;
        EXPECT_NEAR(position[k], sane[k], 0.1f) << k;
    }
    for (float r : rotation)
        EXPECT_TRUE(std::isfinite(r));
}

} // namespace

// The reports a listener hears, as text.
class CReportLog : public PhysKitListener {
public:
    bool ShouldPair(PhysKitBody*, PhysKitBody*) override { return true; }
    bool ShouldCollide(PhysKitBody*, PhysKitBody*) override { return true; }
    void OnContactBegin(const PhysKitContact& c) override { Add("begin", c.m_pkBodyA, c.m_pkBodyB); }
    void OnContactEnd(const PhysKitContact& c) override { Add("end", c.m_pkBodyA, c.m_pkBodyB); }
    void OnPhantomEnter(PhysKitBody* phantom, PhysKitBody* other) override { Add("enter", phantom, other); }
    void OnPhantomLeave(PhysKitBody* phantom, PhysKitBody* other) override { Add("leave", phantom, other); }
    void OnPhantomDeleted(PhysKitBody* phantom) override { Add("deleted", phantom, nullptr); }
    void Add(const char* what, PhysKitBody* a, PhysKitBody* b)
    {
        m_kText += std::string(what) + " " + Name(a) + (b ? " " + Name(b) : "") + "\n";
    }
    std::string Name(PhysKitBody* body) const
    {
        const auto it = m_kNames.find(body);
        return it == m_kNames.end() ? "?" : it->second;
    }
    std::map<PhysKitBody*, std::string> m_kNames;
    std::string m_kText;
};

// A body retired from a world that is about to go whole leaves as a deleted
// one does (its contacts and phantom stays end with their reports, a
// phantom's listeners hear of its end) and no ray or step meets it again,
// though it stays in the world's broadphase; the environment then deletes
// it, its pairs and proxies with every other body at once.
TEST(PhysicsKitTest, RetiredBodiesLeaveEveryReportAndRayAndGoWithTheirWorld)
{
    KitWorld world;
    CReportLog log;
    PhysKitSetListener(world.m_pkEnv, &log);
    PhysKitBody* box = world.Body(50.0f, 0.39f);
    PhysKitBody* other = world.Body(50.0f, 0.39f);
    const float aside[3] = {6, 0, 0.39f}, upright[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
    PhysKitBodySetPose(other, aside, upright);
    PhysKitBodyDesc zone;
    zone.m_pkShape = world.Box(3.0f, 3.0f, 3.0f);
    zone.m_bUnmovable = true;
    PhysKitBody* phantom = PhysKitCreateBody(world.m_pkEnv, zone);
    PhysKitBodyMakePhantom(world.m_pkEnv, phantom);
    log.m_kNames = {{world.m_pkGround, "ground"}, {box, "box"}, {other, "other"}, {phantom, "zone"}};
    PhysKitSimulateSpan(world.m_pkEnv, 0.2f);
    ASSERT_NE(log.m_kText.find("enter zone box"), std::string::npos) << log.m_kText;
    const std::uint32_t bodies = PhysKitGetBodyCount(world.m_pkEnv);

    log.m_kText.clear();
    PhysKitBodyRetire(world.m_pkEnv, box);
    PhysKitBodyRetire(world.m_pkEnv, phantom);
    EXPECT_NE(log.m_kText.find("end "), std::string::npos) << log.m_kText;
    EXPECT_NE(log.m_kText.find("leave zone box"), std::string::npos) << log.m_kText;
    EXPECT_NE(log.m_kText.find("deleted zone"), std::string::npos) << log.m_kText;
    EXPECT_EQ(PhysKitGetBodyCount(world.m_pkEnv), bodies) << "still in the world until it goes";
    const float above[3] = {0, 0, 5}, down[3] = {0, 0, -1};
    PhysKitRayHit hit;
    ASSERT_TRUE(PhysKitRayCast(world.m_pkEnv, above, down, 10.0f, hit));
    EXPECT_EQ(hit.m_pkBody, world.m_pkGround);
    EXPECT_EQ(PhysKitBodyGetUser(box), nullptr);
    log.m_kText.clear();
    PhysKitSimulateSpan(world.m_pkEnv, 0.2f);
    EXPECT_EQ(log.m_kText.find("box"), std::string::npos) << log.m_kText;
    EXPECT_EQ(log.m_kText.find("zone"), std::string::npos) << log.m_kText;
    // The world then goes whole with the pairs of the bodies still in touch
    // (the other box on the ground) and the retired ones.
}

// A frictionless box with welded contacts sliding across a soup of small
// tiles (like a road's mesh) meets the seams between them as one flat
// surface: it keeps its speed and its height instead of catching on the
// triangles' edges. Both windings.
TEST(PhysicsKitTest, ABoxSlidesAcrossTheSeamsOfASoupWithoutCatching)
{
    for (const bool flipped : {false, true}) {
        SCOPED_TRACE(flipped);
        PhysKitEnvironment* env = PhysKitCreateEnvironment();
        const float gravity[3] = {0, 0, -9.81f};
        PhysKitSetGravity(env, gravity);
        // Tiles of 1 m over 6 m by 300 m, two triangles each.
        std::vector<float> vertices;
        std::vector<std::uint32_t> indices;
        const int columns = 6, rows = 300;
        for (int y = 0; y <= rows; ++y)
            for (int x = 0; x <= columns; ++x)
                vertices.insert(vertices.end(), {float(x) - 3.0f, float(y) - 10.0f, 0.0f});
        for (int y = 0; y < rows; ++y)
            for (int x = 0; x < columns; ++x) {
                const std::uint32_t a = std::uint32_t(y * (columns + 1) + x), b = a + 1,
                                    c = a + std::uint32_t(columns + 1), d = c + 1;
                if (flipped)
                    indices.insert(indices.end(), {a, d, b, a, c, d});
                else
                    indices.insert(indices.end(), {a, b, d, a, d, c});
            }
        PhysKitShape* soup = PhysKitCreateSoupShape(vertices.data(), std::uint32_t(vertices.size() / 3),
                                                    indices.data(), std::uint32_t(indices.size() / 3), false);
        ASSERT_NE(soup, nullptr);
        PhysKitBodyDesc ground;
        ground.m_pkShape = soup;
        ground.m_bUnmovable = true;
        ground.m_fFriction = 1.0f;
        PhysKitCreateBody(env, ground);
        const std::vector<float> corners = BoxCorners(0.9f, 2.2f, 0.7f);
        PhysKitShape* box = PhysKitCreateHullShape(corners.data(), 8);
        PhysKitBodyDesc desc;
        desc.m_pkShape = box;
        desc.m_fMass = 1200.0f;
        desc.m_fFriction = 0.0f;
        desc.m_bStartActive = true;
        desc.m_afPosition[2] = 0.7f;
        PhysKitBody* body = PhysKitCreateBody(env, desc);
        ASSERT_NE(body, nullptr);
        PhysKitBodySetWeldedContacts(body, true);
        const float linear[3] = {0.0f, 15.0f, 0.0f}, still[3] = {0, 0, 0};
        PhysKitBodySetVelocities(body, linear, still);
        float lowest = 1e9f, slowest = 1e9f;
        for (int frame = 0; frame < 60 * 12; ++frame) {
            PhysKitSimulateSpan(env, 1.0f / 60.0f);
            float v[3], p[3], r[9];
            PhysKitBodyGetVelocity(body, v);
            PhysKitBodyGetPose(body, p, r);
            slowest = std::min(slowest, v[1]);
            lowest = std::min(lowest, p[2]);
        }
        EXPECT_GT(slowest, 14.5f);
        EXPECT_GT(lowest, 0.6f);
        PhysKitDeleteEnvironment(env);
        PhysKitDeleteShape(box);
        PhysKitDeleteShape(soup);
    }
}

// Hulls built ahead on worker threads are the hulls built where asked: the
// same vertices and triangles in the same order, the same failure for a flat
// set, each set's kept hull taken once (a set given twice is kept twice), and
// nothing kept after dropping.
TEST(PhysicsKitHull, HullsBuiltAheadMatchHullsBuiltWhereAsked)
{
    std::mt19937 random(7);
    std::uniform_real_distribution<float> coordinate(-3.0f, 3.0f);
    std::vector<std::vector<float>> sets;
    for (int s = 0; s < 40; ++s) {
        std::vector<float> points(35 * 3);
        for (float& c : points)
            c = coordinate(random);
        sets.push_back(points);
    }
    sets.push_back(sets[3]);
    std::vector<float> flat(12 * 3);
    for (std::size_t i = 0; i < flat.size(); ++i)
        flat[i] = i % 3 == 2 ? 0.0f : coordinate(random);
    sets.push_back(flat);

    struct SHull {
        bool ok;
        std::vector<float> vertices;
        std::vector<std::uint32_t> triangles;
    };
    auto build = [](const std::vector<float>& points) {
        SHull hull;
        hull.ok =
            PhysKitBuildHull(points.data(), std::uint32_t(points.size() / 3), hull.vertices, hull.triangles);
        return hull;
    };
    std::vector<SHull> expected;
    for (const std::vector<float>& points : sets)
        expected.push_back(build(points));
    EXPECT_FALSE(expected.back().ok);

    PhysKitPrebuildHulls(sets);
    // Asked in another order than given, and each twice: the second answer
    // is built where asked (or is the twin's kept copy).
    for (int round = 0; round < 2; ++round)
        for (std::size_t i = sets.size(); i-- > 0;) {
            const SHull hull = build(sets[i]);
            EXPECT_EQ(hull.ok, expected[i].ok) << "set " << i;
            EXPECT_EQ(hull.vertices, expected[i].vertices) << "set " << i;
            EXPECT_EQ(hull.triangles, expected[i].triangles) << "set " << i;
        }
    PhysKitPrebuildHulls(sets);
    PhysKitDropPrebuiltHulls();
    const SHull again = build(sets[0]);
    EXPECT_EQ(again.vertices, expected[0].vertices);
}
