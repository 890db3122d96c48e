// Cheap traffic cars: their creation from files (and refusal without a
// physics scene), the shared painted model per colour, placing and parking,
// the driving rule over the lane, turn signals, engine pitch and the force
// model of the one-body physics.
#include "TrafficTestSupport.h"

#include "ai/traffic/TrafficTestAccess.h"
#include "app/frame/AppDataPath.h"
#include "app/sound/SndSource.h"
#include "level/EntityTestSupport.h"
#include "trackside/AppGameObjectDedicated.h"
#include "trackside/TracksideTypes.h"

#include <gtest/gtest.h>

#include <set>

namespace {

using traffic_test::TrafficLevelTest;

class CheapTrafficVehicleTest : public TrafficLevelTest {};

NiMatrix3 Heading(float radians)
{
    const float s = std::sin(radians), c = std::cos(radians);
    return NiMatrix3(c, s, 0, -s, c, 0, 0, 0, 1);
}

TEST_F(CheapTrafficVehicleTest, BuiltFromItsFilesParkedAndPlaced)
{
    Floor(5000.0f);
    CAICheapTrafficVehicle* car = MakeCar();
    ASSERT_NE(car, nullptr);
    ASSERT_NE(car->GetGraphicalVehicle(), nullptr);
    ASSERT_NE(car->GetCheapPhysics(), nullptr);
    CPhysicalObject* body = car->GetCheapPhysics()->GetPhysicalObject();
    ASSERT_NE(body, nullptr);
    EXPECT_FLOAT_EQ(body->GetMass(), 1000.0f);
    EXPECT_EQ(body->GetGroupBits() & 0x800u, 0x800u);
    // The cars' own no-collision group: not the one of the track's bodies,
    // which are made with the value 0.
    EXPECT_STREQ(body->GetNoCollisionGroup(), "2048");
    EXPECT_EQ(body->GetActuatorCount(), 2u);
    EXPECT_FLOAT_EQ(car->GetCheapPhysics()->GetFrontPoint().y, 15.0f);
    EXPECT_FLOAT_EQ(car->GetCheapPhysics()->GetRearPoint().y, -15.0f);
    EXPECT_FLOAT_EQ(car->GetCheapPhysics()->GetFrontPoint().z, 5.0f);
    // Its update state decides how much of it is drawn and updated.
    ASSERT_NE(car->GetUpdateState(), nullptr);
    EXPECT_EQ(car->GetUpdateState()->GetVehicle(), car);
    // The drawn car is the car's node; the physics box draws nothing.
    EXPECT_EQ(car->GetNode(), car->GetGraphicalVehicle()->GetRootNode());
    EXPECT_GT(m_pkType->GetCollectedGeometryCount(), 0u);
    // Parked: hidden, inactive, no lane.
    EXPECT_FALSE(car->IsActive());
    EXPECT_TRUE(car->GetNode()->GetAppCulled());
    EXPECT_EQ(car->GetLaneSide(), -1);
    // The settings file gained its defaults.
    CVoskRCPtr<CVoskIniFile> settings;
    OpenIniFile(settings, VoskString("sedan_0.ini"), "vehicle");
    ASSERT_TRUE(settings.IsValid());
    EXPECT_NE(settings->FindSection("physics"), nullptr);

    car->SetLaneSide(1);
    car->PlaceAt(NiPoint3(100, 200, 1), NiPoint3(100, 300, 1));
    EXPECT_TRUE(car->IsActive());
    EXPECT_TRUE(car->IsOnRoad());
    EXPECT_FALSE(car->GetNode()->GetAppCulled());
    EXPECT_EQ(car->GetNode()->GetWorldTranslate(), NiPoint3(100, 200, 1));
    body->RefreshTransform();
    EXPECT_NEAR((body->GetPosition() - NiPoint3(100, 200, 1)).Length(), 0.0f, 0.01f);
    // Facing +Y: the identity frame.
    NiPoint3 forward;
    car->GetNode()->GetRotate().GetColumn(1, forward);
    EXPECT_NEAR(forward.y, 1.0f, 1e-5f);

    car->Park();
    EXPECT_FALSE(car->IsActive());
    EXPECT_FALSE(car->IsOnRoad());
    EXPECT_TRUE(car->GetNode()->GetAppCulled());
    EXPECT_EQ(car->GetTargetWaypoint(), nullptr);
    EXPECT_EQ(car->GetCurrentWaypoint(), nullptr);
}

TEST_F(CheapTrafficVehicleTest, ACarWithoutPhysicsSceneOrDrawnCarIsNotBuilt)
{
    WriteCar("nobox", 1, false);
    EXPECT_EQ(MakeCar("nobox"), nullptr);
    EXPECT_EQ(MakeCar("nosuchcar"), nullptr);
    // A level without the type builds nothing.
    CVoskRCPtr<CRaceGameLevel> bare = new CRaceGameLevel(nullptr, 0);
    CheapTrafficCreateArgs args;
    args.m_sCarName = VoskString("sedan");
    CVoskGameFrameContext context;
    context.m_pkLevel = bare.Get();
    EXPECT_EQ(CAICheapTrafficVehicleType::CreateFromLevel(args, context), nullptr);
}

TEST_F(CheapTrafficVehicleTest, ColourSetsShareOnePaintedModelPerColour)
{
    struct Case {
        int sets;
        std::set<int> allowed;
    };
    const Case cases[] = {{3, {0, 1, 2}}, {12, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9}}, {0, {}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.sets);
        std::string text = "[colorsets]\nsetcount=" + std::to_string(c.sets) + "\n";
        for (int i = 0; i < c.sets; ++i)
            text += "[colorset_" + std::to_string(i) + "]\narraycount=1\ncolor_1=1,2,3\n";
        CVoskRCPtr<CVoskIniFile> ini = TrackIni(text);
        CVoskGameObjectHandle hold(new CVoskGameObjectGraphicalVehicle(VoskString("drawn"), nullptr));
        auto* drawn = static_cast<CVoskGameObjectGraphicalVehicle*>(hold.Get());
        drawn->ReadColorSets(ini.Get());
        CAICheapTrafficVehicleType type;
        std::set<int> seen;
        for (int k = 0; k < 60; ++k) {
            CAICheapTrafficVehicleArgs args(&type);
            args.m_sCarName = VoskString("sedan");
            const VoskString name = args.GetColorSetName(drawn, Frame(0.0f));
            if (c.sets == 0) {
                EXPECT_TRUE(name.IsEmpty());
                EXPECT_EQ(args.m_iColorIndex, -1);
                continue;
            }
            ASSERT_EQ(name, VoskString::Format("Color%d", args.m_iColorIndex));
            EXPECT_EQ(c.allowed.count(args.m_iColorIndex), 1u);
            // Without a cache every car paints; with one only the first of a colour.
            EXPECT_EQ(args.GetColorIndex(drawn, Frame(0.0f)), args.m_iColorIndex);
            CVoskRCPtr<CVoskNiGeometryCache> cache = new CVoskNiGeometryCache("test", false, false);
            args.m_pkGeometryCache = cache.Get();
            const bool first = seen.insert(args.m_iColorIndex).second;
            EXPECT_EQ(args.GetColorIndex(drawn, Frame(0.0f)), first ? args.m_iColorIndex : -1);
        }
        EXPECT_EQ(seen, c.allowed);
    }
}

TEST_F(CheapTrafficVehicleTest, PlaceAtBuildsAnUprightFrameOrKeepsTheLastOne)
{
    CAICheapTrafficVehicle* car = MakeCar();
    ASSERT_NE(car, nullptr);
    // Up a slope: orthonormal, right axis level.
    car->PlaceAt(NiPoint3(0, 0, 0), NiPoint3(30, 40, 10));
    const NiMatrix3 sloped = car->GetNode()->GetRotate();
    NiPoint3 r, f, u;
    sloped.GetColumn(0, r);
    sloped.GetColumn(1, f);
    sloped.GetColumn(2, u);
    for (const NiPoint3& axis : {r, f, u})
        EXPECT_NEAR(axis.Length(), 1.0f, 1e-5f);
    EXPECT_NEAR(r.Dot(f), 0.0f, 1e-5f);
    EXPECT_NEAR(r.z, 0.0f, 1e-6f);
    EXPECT_GT(u.z, 0.9f);
    EXPECT_NEAR(f.x / f.y, 0.75f, 1e-4f);
    // A look-at point on the car or straight above it keeps that frame.
    for (const NiPoint3& look : {NiPoint3(5, 5, 0), NiPoint3(5, 5, 50)}) {
        car->PlaceAt(NiPoint3(5, 5, 0), look);
        EXPECT_TRUE(car->GetNode()->GetRotate() == sloped);
        EXPECT_EQ(car->GetNode()->GetTranslate(), NiPoint3(5, 5, 0));
    }
}

TEST_F(CheapTrafficVehicleTest, ReplacedCarStartsUnseenWithClearTimersAndNoSignal)
{
    CAICheapTrafficVehicle* car = MakeCar();
    ASSERT_NE(car, nullptr);
    car->SetLaneSide(0);
    car->PlaceAt(NiPoint3(0, 0, 0), NiPoint3(0, 10, 0));
    car->OnDrawn(Frame(1.0f));
    CAICheapTrafficVehicleTestAccess::SetStuckTime(*car, 2.0f);
    CAICheapTrafficVehicleTestAccess::SetUnseenTime(*car, 1.0f);
    CAICheapTrafficVehicleTestAccess::SetMotion(*car, NiPoint3(0, 0, 0), Heading(0), NiPoint3(0, 0, 0));
    EXPECT_TRUE(car->IsSeen());
    car->Park();
    car->SetLaneSide(1);
    car->PlaceAt(NiPoint3(0, 0, 0), NiPoint3(10, 0, 0));
    EXPECT_FALSE(car->IsSeen());
    EXPECT_FLOAT_EQ(car->GetUnseenTime(), 0.0f);
    EXPECT_FLOAT_EQ(car->GetStuckTime(), 0.0f);
    EXPECT_EQ(car->GetTurnSignal(), 0);
    EXPECT_FLOAT_EQ(car->GetBlinkStart(), -1.0f);
    EXPECT_EQ(car->GetLaneSide(), 1);
}

// A straight line of waypoints along +Y (side 1), the car on its first.
class CheapTrafficDriveTest : public CheapTrafficVehicleTest {
protected:
    void SetUp() override
    {
        CheapTrafficVehicleTest::SetUp();
        m_aLine = ai_test::MakeLine(12, 100.0f);
        for (CVoskGameObjectWaypoint* w : m_aLine)
            w->m_usFlags |= CVoskGameObjectWaypoint::WT_ALLOW_TRAFFIC;
        ai_test::Adopt(m_spLevel.Get(), m_aLine);
        m_pkCarUnderTest = MakeCar();
        ASSERT_NE(m_pkCarUnderTest, nullptr);
        m_pkCarUnderTest->SetLaneSide(1);
        m_pkCarUnderTest->PlaceAt(NiPoint3(0, 0, 0), NiPoint3(0, 100, 0));
    }
    // The car at the point facing that heading with that forward speed,
    // registered on the nearest waypoint and aiming at the next.
    void Pose(const NiPoint3& at, float heading, float speed)
    {
        const NiMatrix3 rotation = Heading(heading);
        NiPoint3 forward;
        rotation.GetColumn(1, forward);
        CAICheapTrafficVehicleTestAccess::SetMotion(*m_pkCarUnderTest, at, rotation, forward * speed);
        m_pkCarUnderTest->UpdateTrafficWaypoints(m_spLevel.Get());
    }
    std::vector<CVoskGameObjectWaypoint*> m_aLine;
    CAICheapTrafficVehicle* m_pkCarUnderTest = nullptr;
};

TEST_F(CheapTrafficDriveTest, ThrottleBrakeLightsAndSteeringFollowTheLane)
{
    CAICheapTrafficVehicle* car = m_pkCarUnderTest;
    car->SetTargetSpeed(15.0f);
    struct Case {
        float speed;
        float throttle;
        int brake;
    };
    for (const Case& c : {Case{0.0f, 0.9375f, 0}, Case{16.0f, -1.0f / 16.0f, 1}}) {
        SCOPED_TRACE(c.speed);
        Pose(NiPoint3(0, 0, 0), 0.0f, c.speed);
        ASSERT_EQ(car->GetCurrentWaypoint(), m_aLine[0]);
        ASSERT_EQ(car->GetTargetWaypoint(), m_aLine[1]);
        car->Drive(Frame(0.0f));
        EXPECT_NEAR(car->GetThrottle(), c.throttle, 1e-5f);
        EXPECT_NEAR(car->GetSteering(), 0.0f, 1e-5f);
        EXPECT_EQ(car->GetGraphicalVehicle()->GetRequestedLightState(VLS_BRAKE), c.brake);
        EXPECT_TRUE(car->IsSignalUpdatePending());
    }
    // The lane lies toward -X of the car, its aim ahead along +Y. Facing -Y
    // or +X the aim lies behind: full lock toward its side; facing -X it is
    // ahead on the right.
    const float half = 3.14159265f * 0.5f;
    for (const auto& [heading, steering] : {std::pair{2 * half, -1.0f}, std::pair{half, 1.0f}}) {
        Pose(NiPoint3(20, 150, 0), heading, 0.0f);
        car->Drive(Frame(0.0f));
        EXPECT_FLOAT_EQ(car->GetSteering(), steering) << heading;
    }
    Pose(NiPoint3(20, 150, 0), -half, 0.0f);
    car->Drive(Frame(0.0f));
    EXPECT_LT(car->GetSteering(), 0.0f);
}

TEST_F(CheapTrafficDriveTest, KeepsItsLaneSideOnASmallNetwork)
{
    CAICheapTrafficVehicle* car = m_pkCarUnderTest;
    // Twelve waypoints (a small network is searched whole); one of the
    // oncoming lane lies where the car drives.
    m_aLine[5]->m_cRoad = 0;
    Pose(NiPoint3(0, 400, 0), 0.0f, 10.0f);
    ASSERT_EQ(car->GetCurrentWaypoint(), m_aLine[4]);
    Pose(NiPoint3(0, 510, 0), 0.0f, 10.0f);
    EXPECT_EQ(car->GetCurrentWaypoint(), m_aLine[6]);
    EXPECT_FALSE(car->IsLaneLost());
}

TEST_F(CheapTrafficDriveTest, FourStraightSegmentsGiveTheStraightLimit)
{
    CAICheapTrafficVehicle* car = m_pkCarUnderTest;
    Pose(NiPoint3(0, 0, 0), 0.0f, 0.0f);
    // A sharp corner after the fourth segment ahead does not count.
    m_aLine[6]->m_kPosition = NiPoint3(300, 500, 0);
    for (CVoskGameObjectWaypoint* w : m_aLine)
        w->ComputeTurnRadii(nullptr);
    EXPECT_FLOAT_EQ(car->PlanAhead(m_aLine[1], 4, NiPoint3(0, 0, 0), NiPoint3(0, 1, 0)), 40.0f);
    // Aim point: weights 1, 1, 0.8, 0.64, 0.512 from the target on.
    const float y = (100 + 200 + 0.8f * 300 + 0.64f * 400 + 0.512f * 500) / (1 + 1 + 0.8f + 0.64f + 0.512f);
    EXPECT_NEAR(car->GetAimPoint().y, y, 1e-3f);
    // A bend in the second segment: the corner speeds decide.
    m_aLine[3]->m_kPosition = NiPoint3(60, 300, 0);
    for (CVoskGameObjectWaypoint* w : m_aLine)
        w->ComputeTurnRadii(nullptr);
    EXPECT_LT(car->PlanAhead(m_aLine[1], 4, NiPoint3(0, 0, 0), NiPoint3(0, 1, 0)), 40.0f);
}

TEST_F(CheapTrafficDriveTest, TurnSignalsBlinkTowardTheAim)
{
    CAICheapTrafficVehicle* car = m_pkCarUnderTest;
    CVoskGameObjectGraphicalVehicle* drawn = car->GetGraphicalVehicle();
    // Standing still: right.
    Pose(NiPoint3(0, 0, 0), 0.0f, 0.0f);
    car->Drive(Frame(0.0f));
    car->UpdateTurnSignals(Frame(10.0f));
    EXPECT_EQ(car->GetTurnSignal(), CAICheapTrafficVehicle::SIGNAL_RIGHT);
    EXPECT_FLOAT_EQ(car->GetBlinkStart(), 10.0f);
    // Lit for 0.4 s of every 0.8 s, starting lit.
    const struct {
        float time;
        int on;
    } blink[] = {{10.0f, 1}, {10.39f, 1}, {10.41f, 0}, {10.79f, 0}, {10.81f, 1}, {11.61f, 1}, {11.21f, 0}};
    for (const auto& b : blink) {
        SCOPED_TRACE(b.time);
        car->UpdateTurnSignals(Frame(b.time));
        EXPECT_EQ(drawn->GetRequestedLightState(VLS_INDICATOR_RIGHT), b.on);
        EXPECT_EQ(drawn->GetRequestedLightState(VLS_INDICATOR_LEFT), 0);
    }
    // Driving toward an aim on the left: left; straight at it: none.
    Pose(NiPoint3(100, 0, 0), 0.0f, 10.0f);
    car->Drive(Frame(0.0f));
    car->UpdateTurnSignals(Frame(20.0f));
    EXPECT_EQ(car->GetTurnSignal(), CAICheapTrafficVehicle::SIGNAL_LEFT);
    Pose(NiPoint3(0, 0, 0), 0.0f, 10.0f);
    car->Drive(Frame(0.0f));
    car->UpdateTurnSignals(Frame(21.0f));
    EXPECT_EQ(car->GetTurnSignal(), CAICheapTrafficVehicle::SIGNAL_NONE);
    EXPECT_EQ(drawn->GetRequestedLightState(VLS_INDICATOR_RIGHT), 0);
    EXPECT_EQ(drawn->GetRequestedLightState(VLS_INDICATOR_LEFT), 0);
}

TEST_F(CheapTrafficDriveTest, EnginePitchFollowsTheSpeed)
{
    CAICheapTrafficVehicle* car = m_pkCarUnderTest;
    CVoskRCPtr<CSndSource> sound = new CSndSourceDummy(nullptr);
    CAICheapTrafficVehicleTestAccess::SetEngineSound(*car, sound.Get());
    car->SetTargetSpeed(15.0f);
    for (const auto& [speed, pitch] : {std::pair{0.0f, 1.0f}, std::pair{15.0f, 2.0f}}) {
        Pose(NiPoint3(100, 200, 30), 0.0f, speed);
        car->UpdateSound(Frame(0.0f));
        EXPECT_FLOAT_EQ(sound->GetPitch(), pitch);
    }
    // Positions go out as (x, y, z) in physics units.
    EXPECT_FLOAT_EQ(sound->GetPosition()[0], 10.0f);
    EXPECT_FLOAT_EQ(sound->GetPosition()[1], 20.0f);
    EXPECT_FLOAT_EQ(sound->GetPosition()[2], 3.0f);
}

TEST_F(CheapTrafficDriveTest, DrivesAlongItsLaneUnderPhysics)
{
    Floor(5000.0f);
    CAICheapTrafficVehicle* car = m_pkCarUnderTest;
    car->SetTargetSpeed(12.0f);
    car->PlaceAt(NiPoint3(0, 0, 1), NiPoint3(0, 100, 1));
    float time = 0.0f;
    for (int frame = 0; frame < 300; ++frame)
        m_spLevel->Update(Frame(time += 1.0f / 60.0f));
    // Five seconds along the lane: moving forward near the line, upright.
    EXPECT_GT(car->GetPosition().y, 60.0f);
    EXPECT_LT(std::fabs(car->GetPosition().x), 20.0f);
    EXPECT_GT(car->GetRotation().GetEntry(2, 2), 0.9f);
    ASSERT_NE(car->GetCurrentWaypoint(), nullptr);
    EXPECT_GT(car->GetCurrentWaypoint()->m_sNumber, 0);
    EXPECT_EQ(car->GetNode()->GetWorldTranslate(), car->GetNode()->GetTranslate());
    EXPECT_TRUE(car->IsNodeUpdatePending());
    car->OnDrawn(Frame(time));
    EXPECT_FALSE(car->IsNodeUpdatePending());
    EXPECT_TRUE(car->IsSeen());
}

// What a race puts on a lane: the road and a movable prop of the track
// (both made in group 0), the props' shared bit and a racer's own bit from
// the first allocator. The traffic car pushes the prop, which stays on the
// road, and meets the racer; traffic cars still pass through one another.
TEST_F(CheapTrafficDriveTest, PushesMovablePropsAndMeetsRacers)
{
    RegisterTracksideTypes(m_spLevel.Get(), STracksideSetup());
    auto make = [&](CVoskGameObjectType* type, const char* name, const char* text, const NiPoint3& at,
                    const NiPoint3& half) {
        NiNode* node = level_test::MakeNode(name, text, m_spRoot);
        NiTriShape* shape = MakeCubeShape(1.0f);
        for (std::uint16_t i = 0; i < 8; ++i) {
            NiPoint3& p = shape->GetModelData()->GetVertices()[i];
            p = NiPoint3(p.x * half.x, p.y * half.y, p.z * half.z);
        }
        node->AttachChild(shape);
        node->SetTranslate(at);
        m_spRoot->Update(0.0f, true);
        CVoskRCPtr<CVoskIniFile> ini(new CVoskIniFakeFile(VoskString("node.ini"), VoskString(text)));
        CVoskGameObject* object = type->Create(node, ini.Get(), m_spLevel.Get(), nullptr);
        if (object)
            m_spLevel->AddGameObject(object);
        return object;
    };
    auto* plain = new CVoskGameObjectWithPhysicsType;
    m_spLevel->RegisterGameObjectType(plain);
    auto* road = dynamic_cast<CVoskGameObjectWithPhysics*>(
        make(plain, "Road", "[Physics]\r\nfeed=triangles\r\ntype=floor\r\n", {0, 0, -10}, {2000, 2000, 10}));
    auto* cone = dynamic_cast<CAppGameObjectDedicated*>(
        make(m_spLevel->FindType(VoskString("DedicatedObject")), "Cone",
             "[General]\r\nPhysics=1\r\n[Physics]\r\nmass=20\r\n", {0, 60, 3}, {3, 3, 3}));
    auto* racerType = new entity_test::FlaggedPhysicsType("Racer", VoskNextFlagBit());
    m_spLevel->RegisterGameObjectType(racerType);
    auto* racer = dynamic_cast<CVoskGameObjectWithPhysics*>(
        make(racerType, "Racer", "[Physics]\r\nmass=1000\r\n", {0, 200, 6}, {10, 20, 6}));
    CAICheapTrafficVehicle* other = MakeCar();
    ASSERT_TRUE(road && cone && racer && other);
    CPhysicalObject* car = m_pkCarUnderTest->GetCheapPhysics()->GetPhysicalObject();
    CPhysicalObject* prop = cone->GetPhysics()->GetPhysicalObject();
    ASSERT_TRUE(car && prop);
    const struct {
        CPhysicalObject* a;
        CPhysicalObject* b;
        bool pair;
    } pairs[] = {
        {car, prop, true},
        {car, racer->GetPhysics().GetPhysicalObject(), true},
        {car, road->GetPhysics().GetPhysicalObject(), true},
        {car, other->GetCheapPhysics()->GetPhysicalObject(), false},
    };
    for (const auto& p : pairs)
        EXPECT_EQ(CPhysicalCollisionFilter::Instance().ShouldPair(p.a, p.b), p.pair)
            << p.a->GetGroupBits() << " " << p.b->GetGroupBits();

    m_pkCarUnderTest->SetTargetSpeed(12.0f);
    float time = 0.0f;
    for (int frame = 0; frame < 60 * 12; ++frame)
        m_spLevel->Update(Frame(time += 1.0f / 60.0f));
    prop->FetchMotionState();
    const NiPoint3 moved = prop->GetPosition() - NiPoint3(0, 60, 3);
    EXPECT_GT(std::hypot(moved.x, moved.y), 10.0f) << "the prop is pushed";
    EXPECT_GT(prop->GetPosition().z, -1.0f) << "and stays on the road";
    EXPECT_GT(m_pkCarUnderTest->GetPosition().y, 100.0f);
    EXPECT_LT(m_pkCarUnderTest->GetPosition().y, racer->GetNode()->GetWorldTranslate().y)
        << "the racer is not driven through";
}

TEST_F(CheapTrafficVehicleTest, StuckTimeGrowsOnlyWhileStandingOnOneWaypoint)
{
    // Waypoints 60 m apart: a car starting from standstill needs more than
    // three seconds to leave the first one.
    Floor(5000.0f);
    std::vector<CVoskGameObjectWaypoint*> line = ai_test::MakeLine(6, 600.0f);
    for (CVoskGameObjectWaypoint* w : line)
        w->m_usFlags |= CVoskGameObjectWaypoint::WT_ALLOW_TRAFFIC;
    ai_test::Adopt(m_spLevel.Get(), line);
    CAICheapTrafficVehicle* moving = MakeCar();
    CAICheapTrafficVehicle* standing = MakeCar();
    ASSERT_NE(moving, nullptr);
    ASSERT_NE(standing, nullptr);
    // One drives off from the first waypoint, the other stands at the end of
    // the lane (no waypoint ahead).
    moving->SetTargetSpeed(12.0f);
    standing->SetTargetSpeed(12.0f);
    moving->SetLaneSide(1);
    moving->PlaceAt(NiPoint3(0, 0, 1), NiPoint3(0, 100, 1));
    standing->SetLaneSide(1);
    standing->PlaceAt(NiPoint3(0, 3000, 1), NiPoint3(0, 3100, 1));
    float time = 0.0f;
    for (int frame = 0; frame < 60 * 4; ++frame)
        m_spLevel->Update(Frame(time += 1.0f / 60.0f));
    EXPECT_EQ(moving->GetCurrentWaypoint(), line[0]);
    EXPECT_GT(moving->GetVelocity().Length(), 1.0f);
    EXPECT_LT(moving->GetStuckTime(), 3.0f);
    EXPECT_EQ(standing->GetCurrentWaypoint(), line[5]);
    EXPECT_EQ(standing->GetTargetWaypoint(), nullptr);
    EXPECT_GT(standing->GetStuckTime(), 3.0f);
}

TEST(CheapPhysicalVehicleTest, ForcesOfTheDriveCommand)
{
    const float m = 1000.0f;
    NiPoint3 front, rear;
    struct Case {
        float throttle, steering;
        NiPoint3 velocity;
        float yaw;
        NiPoint3 front, rear;
    };
    // Upright: drive (1.5 x c x M x T), down force 2.5 M, side drag, the yaw couple.
    const Case cases[] = {
        {1.0f, 0.0f, {0, 0, 0}, 0.0f, {0, 1500, -2500}, {0, 1500, -2500}},
        {-1.0f, 0.0f, {0, 0, 0}, 0.0f, {0, -3000, -2500}, {0, -3000, -2500}},
        {0.0f, 0.0f, {1, 0, 0}, 0.0f, {-1500, 0, -2500}, {-1500, 0, -2500}},
        {0.0f, 0.1f, {0, 0, 0}, 0.0f, {-750, 0, -2500}, {750, 0, -2500}},
        {0.0f, 0.0f, {0, 0, 0}, 0.5f, {1500, 0, -2500}, {-1500, 0, -2500}},
    };
    for (const Case& c : cases) {
        CCheapPhysicalVehicle::ComputeForces(m, NiMatrix3::IDENTITY, c.velocity, c.yaw, c.throttle,
                                             c.steering, front, rear);
        EXPECT_NEAR((front - c.front).Length(), 0.0f, 0.01f) << c.throttle << " " << c.steering;
        EXPECT_NEAR((rear - c.rear).Length(), 0.0f, 0.01f) << c.throttle << " " << c.steering;
    }
    // Whatever the sum, each point's force is cut to 5 x M.
    CCheapPhysicalVehicle::ComputeForces(m, NiMatrix3::IDENTITY, NiPoint3(10, 0, 0), 0.0f, 1.0f, 1.0f, front,
                                         rear);
    EXPECT_NEAR(front.Length(), 5.0f * m, 0.5f);
    EXPECT_NEAR(rear.Length(), 5.0f * m, 0.5f);
    // Tilted past the limit: horizontal air drag only, in car axes.
    NiMatrix3 tilted;
    tilted.SetRotationX(0.8f); // cos 0.8 = 0.697
    CCheapPhysicalVehicle::ComputeForces(m, tilted, NiPoint3(0, 2, 0), 3.0f, 1.0f, 1.0f, front, rear);
    const NiPoint3 drag = tilted.Transposed() * NiPoint3(0, -0.75f * m * 4.0f, 0);
    EXPECT_NEAR((front - drag).Length(), 0.0f, 0.01f);
    EXPECT_NEAR((rear - drag).Length(), 0.0f, 0.01f);
    tilted.SetRotationX(0.79f); // cos 0.79 = 0.704: still upright
    CCheapPhysicalVehicle::ComputeForces(m, tilted, NiPoint3(0, 0, 0), 0.0f, 1.0f, 0.0f, front, rear);
    EXPECT_NEAR(front.y, 1500.0f, 0.01f);
}

} // namespace

// On a road meshed like a track (tiles of 10 m) a car settles at its
// cruising speed: neither the seams between the road's triangles nor the
// body's damping hold it back.
TEST_F(CheapTrafficVehicleTest, HoldsItsCruisingSpeedOnAMeshedRoad)
{
    AddTiledFloor(m_spLevel->GetPhysicsWorld(), -200.0f, 200.0f, -200.0f, 12000.0f, 100.0f);
    std::vector<CVoskGameObjectWaypoint*> line = ai_test::MakeLine(40, 300.0f);
    for (CVoskGameObjectWaypoint* w : line)
        w->m_usFlags |= CVoskGameObjectWaypoint::WT_ALLOW_TRAFFIC;
    ai_test::Adopt(m_spLevel.Get(), line);
    for (const float cruise : {12.0f, 18.0f}) {
        SCOPED_TRACE(cruise);
        CAICheapTrafficVehicle* car = MakeCar();
        ASSERT_NE(car, nullptr);
        car->SetLaneSide(1);
        car->SetTargetSpeed(cruise);
        car->PlaceAt(NiPoint3(0, 0, 1), NiPoint3(0, 100, 1));
        float time = 0.0f, slowest = 1e9f, fastest = 0.0f;
        for (int frame = 0; frame < 60 * 25; ++frame) {
            m_spLevel->Update(Frame(time += 1.0f / 60.0f));
            if (frame >= 60 * 20) {
                slowest = std::min(slowest, car->GetLocalVelocity().y);
                fastest = std::max(fastest, car->GetLocalVelocity().y);
            }
        }
        EXPECT_GT(slowest, cruise - 0.5f);
        EXPECT_LT(fastest, cruise + 0.5f);
        car->Park();
    }
}
