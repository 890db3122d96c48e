#include "engine/collision/NiTriBasedGeomCollision.h"
#include "engine/collision/NiBoundingVolumeRoutines.h"
#include "engine/collision/NiCollisionPair.h"
#include "engine/collision/NiOBBNode.h"
#include "engine/collision/NiOBBRoot.h"
#include "engine/collision/NiRayQuery.h"
#include "engine/geometry/NiTriShape.h"
#include "engine/scene/NiNode.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <vector>

namespace {

using Mode = NiAVObject::PropagationMode;
constexpr Mode NONE = NiAVObject::PROPAGATE_NONE;
constexpr Mode TRIS = NiAVObject::USE_TRIANGLES;
constexpr Mode OBBS = NiAVObject::USE_OBBS;
constexpr Mode CONT = NiAVObject::CONTINUE;

struct Tri {
    NiPoint3 a, b, c;
};

// A shape over its own copies of the corners, placed by the transform.
NiPointer<NiTriShape> MakeShape(const std::vector<Tri>& kTris, const NiTransform* pkXform = nullptr,
                                bool bExtras = false)
{
    const auto n = static_cast<std::uint16_t>(kTris.size());
    const auto v = static_cast<std::uint16_t>(3 * n);
    NiPoint3* pkPos = new NiPoint3[v];
    std::uint16_t* pusList = new std::uint16_t[v];
    for (std::uint16_t t = 0; t < n; t++) {
        pkPos[3 * t] = kTris[t].a;
        pkPos[3 * t + 1] = kTris[t].b;
        pkPos[3 * t + 2] = kTris[t].c;
    }
    for (std::uint16_t i = 0; i < v; i++)
        pusList[i] = i;
    NiPoint3* pkNormals = nullptr;
    NiColorA* pkColors = nullptr;
    NiPoint2* pkTex = nullptr;
    if (bExtras) {
        pkNormals = new NiPoint3[v];
        pkColors = new NiColorA[v];
        pkTex = new NiPoint2[v];
        for (std::uint16_t i = 0; i < v; i++) {
            pkNormals[i] = i % 3 == 0 ? NiPoint3(0, 0, 1) : NiPoint3(1, 0, 0);
            pkColors[i] = i % 3 == 1 ? NiColorA(1, 0, 0, 1) : NiColorA(0, 0, 1, 0);
            pkTex[i] = NiPoint2(static_cast<float>(i % 3), 0.5f);
        }
    }
    NiPointer<NiTriShape> spShape = new NiTriShape(v, pkPos, pkNormals, pkColors, pkTex, n, pusList);
    if (pkXform)
        spShape->SetLocalTransform(*pkXform);
    spShape->Update(0.0f);
    return spShape;
}

// Two flat triangles on the ground, far apart.
NiPointer<NiTriShape> Ground()
{
    return MakeShape({{{0, 0, 0}, {2, 0, 0}, {0, 2, 0}}, {{10, 0, 0}, {12, 0, 0}, {10, 2, 0}}});
}

// Two upright triangles, each piercing one ground triangle.
NiPointer<NiTriShape> Posts()
{
    return MakeShape({{{0.3f, 0.5f, -1}, {0.3f, 0.5f, 1}, {1, 0.5f, 0}},
                      {{10.3f, 0.5f, -1}, {10.3f, 0.5f, 1}, {11, 0.5f, 0}}});
}

struct Seen {
    int iCallback;
    NiAVObject* pkRegistered0;
    NiAVObject* pkObject0;
    float fTime;
    NiPoint3 kNormal0, kNormal1;
};
std::vector<Seen> g_kSeen;
int g_iStopAt = 0;

int First(NiCollisionContact& c)
{
    g_kSeen.push_back({0, c.m_pkRegistered0, c.m_pkObject0, c.m_fTime, c.m_kNormal0, c.m_kNormal1});
    return g_iStopAt && static_cast<int>(g_kSeen.size()) >= g_iStopAt ? 1 : 0;
}
int Second(NiCollisionContact& c)
{
    g_kSeen.push_back({1, c.m_pkRegistered0, c.m_pkObject0, c.m_fTime, c.m_kNormal0, c.m_kNormal1});
    return 0;
}

// A collision volume of kind 2; the routines below treat it as touching
// every triangle.
class TestVolume : public NiBoundingVolume {
public:
    unsigned int GetKind() const override { return 2; }
    NiBoundingVolume* Clone() const override { return new TestVolume; }
    void UpdateWorldData(const NiBoundingVolume&, const NiTransform&) override { ++ms_iPlaced; }
    bool IsSameAs(const NiBoundingVolume& other) const override { return other.GetKind() == 2; }
    void AppendDebugStrings(NiTArray<char*>&) const override {}
    static int ms_iPlaced;
};
int TestVolume::ms_iPlaced = 0;

bool TouchesAll(float, const NiBoundingVolume*, const NiPoint3&, const NiPoint3&, const NiPoint3&,
                const NiPoint3&, const NiPoint3&)
{
    return true;
}
bool FindsAll(float, const NiBoundingVolume*, const NiPoint3&, const NiPoint3&, const NiPoint3&,
              const NiPoint3&, const NiPoint3&, float& fTime, NiPoint3& kPoint, bool, NiPoint3& kVolumeNormal,
              NiPoint3& kTriangleNormal)
{
    fTime = 0.25f;
    kPoint = NiPoint3::ZERO;
    kVolumeNormal = {1, 0, 0};
    kTriangleNormal = {0, 1, 0};
    return true;
}
bool BoundsTouch(float, NiAVObject*, NiBoundingVolume*, NiAVObject*, NiBoundingVolume*) { return true; }
bool BoundsFind(float, NiAVObject*, NiBoundingVolume*, NiAVObject*, NiBoundingVolume*, float& fTime,
                NiPoint3& kPoint, bool, NiPoint3& n0, NiPoint3& n1)
{
    fTime = 0.5f;
    kPoint = NiPoint3::ZERO;
    n0 = {0, 0, 1};
    n1 = {0, 0, -1};
    return true;
}
NiBoundingVolume* MakeVolume(unsigned short, const NiPoint3*) { return new TestVolume; }

class TriCollisionTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        NiInstallCollisionTrees(); // other tests may have replaced them
        g_kSeen.clear();
        g_iStopAt = 0;
    }
    void TearDown() override
    {
        NiBoundingVolumeTriangleTests[2] = nullptr;
        NiBoundingVolumeTriangleFinds[2] = nullptr;
        NiBoundingVolumeCreateFromVertices = nullptr;
        for (unsigned int k : {0u, 2u}) {
            NiAVObject::SetBoundsTestRoutine(k, 2, nullptr);
            NiAVObject::SetBoundsFindRoutine(k, 2, nullptr);
            NiAVObject::SetBoundsTestRoutine(2, k, nullptr);
            NiAVObject::SetBoundsFindRoutine(2, k, nullptr);
        }
    }

    // A pair of the two objects, each registered as itself.
    static NiCollisionPair Pair(NiAVObject* pkA, NiAVObject* pkB, int iBudgetA = -1, int iBudgetB = -1)
    {
        NiCollisionPair kPair;
        kPair.m_fTimeStep = 1.0f;
        kPair.m_akSide[0].m_pkRegistered = kPair.m_akSide[0].m_pkTested = pkA;
        kPair.m_akSide[1].m_pkRegistered = kPair.m_akSide[1].m_pkTested = pkB;
        kPair.m_akSide[0].m_iDepthBudget = iBudgetA;
        kPair.m_akSide[1].m_iDepthBudget = iBudgetB;
        return kPair;
    }
    static void InstallVolumeRoutines()
    {
        NiBoundingVolumeTriangleTests[2] = &TouchesAll;
        NiBoundingVolumeTriangleFinds[2] = &FindsAll;
        for (unsigned int k : {0u, 2u}) {
            NiAVObject::SetBoundsTestRoutine(k, 2, &BoundsTouch);
            NiAVObject::SetBoundsFindRoutine(k, 2, &BoundsFind);
        }
    }
};

} // namespace

TEST_F(TriCollisionTest, ModePairsWithoutVolumes)
{
    // The ground and the posts touch in their bounds and pierce each other
    // twice; no collision volume or volume routine is installed.
    struct Case {
        Mode eA, eB;
        bool bFind;
        unsigned int uiContacts;
    };
    const Case akCases[] = {
        {NONE, NONE, true, 1},  // the moving spheres
        {NONE, TRIS, false, 0}, // B's triangles against A's missing volume
        {NONE, OBBS, true, 1},  {TRIS, NONE, false, 0},
        {TRIS, TRIS, true, 2}, // every crossing pair of triangles
        {TRIS, OBBS, false, 0}, {OBBS, NONE, true, 1},
        {OBBS, TRIS, false, 0}, {OBBS, OBBS, true, 2}, // the trees, down to the triangles
        {NONE, CONT, true, 0},  {TRIS, CONT, true, 0},
        {OBBS, CONT, true, 0},  {CONT, OBBS, true, 0},
    };
    for (const Case& c : akCases) {
        SCOPED_TRACE(::testing::Message() << "modes " << c.eA << ", " << c.eB);
        NiPointer<NiTriShape> spA = Ground();
        NiPointer<NiTriShape> spB = Posts();
        spA->SetPropagationMode(c.eA);
        spB->SetPropagationMode(c.eB);
        spA->SetCollisionCallback(&First);
        NiCollisionPair kFind = Pair(spA, spB);
        EXPECT_EQ(NiCollisionPairFind(kFind), c.bFind);
        g_kSeen.clear();
        NiCollisionPair kTest = Pair(spA, spB);
        EXPECT_EQ(NiCollisionPairTest(kTest), 0);
        EXPECT_EQ(g_kSeen.size(), c.uiContacts);
        // Trees exist only where both sides use them.
        EXPECT_EQ(spA->GetCollisionTree() != nullptr, c.eA == OBBS && c.eB == OBBS);
    }

    // Bounds apart: nothing at all, whatever the modes.
    NiPointer<NiTriShape> spA = Ground();
    NiTransform kFar;
    kFar.MakeIdentity();
    kFar.m_Translate = {0, 0, 100};
    NiPointer<NiTriShape> spB = MakeShape({{{0.3f, 0.5f, -1}, {0.3f, 0.5f, 1}, {1, 0.5f, 0}}}, &kFar);
    spA->SetCollisionCallback(&First);
    for (Mode eMode : {NONE, TRIS, OBBS}) {
        spA->SetPropagationMode(eMode);
        spB->SetPropagationMode(eMode);
        NiCollisionPair kPair = Pair(spA, spB);
        EXPECT_FALSE(NiCollisionPairFind(kPair));
        EXPECT_EQ(NiCollisionPairTest(kPair), 0);
    }
    EXPECT_TRUE(g_kSeen.empty());
}

TEST_F(TriCollisionTest, TreesHonourDepthBudgetsAndMotion)
{
    // The ground against a triangle hovering above its first triangle: the
    // top boxes overlap, no triangles touch until it falls.
    NiPointer<NiTriShape> spA = Ground();
    NiPointer<NiTriShape> spB = MakeShape(
        {{{0.2f, 0.2f, 0.5f}, {1, 0.2f, 0.5f}, {0.2f, 1, 0.5f}}, {{5, 1, -1}, {5, 1, 1}, {5.5f, 1, 0}}});
    spA->SetCollisionCallback(&First);

    NiCollisionPair kTop = Pair(spA, spB, 0, 0);
    EXPECT_TRUE(NiCollisionPairFind(kTop));
    NiCollisionPair kDeep = Pair(spA, spB);
    EXPECT_FALSE(NiCollisionPairFind(kDeep));
    EXPECT_EQ(NiCollisionPairTest(kTop), 0);
    ASSERT_EQ(g_kSeen.size(), 1u);
    EXPECT_EQ(g_kSeen[0].fTime, 0.0f); // static trees
    g_kSeen.clear();
    EXPECT_EQ(NiCollisionPairTest(kDeep), 0);
    EXPECT_TRUE(g_kSeen.empty());

    // Falling at 1 unit per second: the triangles meet half-way through the step.
    spB->SetVelocity({0, 0, -1});
    spB->Update(0.0f);
    EXPECT_TRUE(NiCollisionPairFind(kDeep));
    EXPECT_EQ(NiCollisionPairTest(kDeep), 0);
    ASSERT_EQ(g_kSeen.size(), 1u);
    EXPECT_NEAR(g_kSeen[0].fTime, 0.5f, 1e-5f);
    EXPECT_EQ(spA->GetCollisionTree()->m_fTimeStep, 1.0f);
    EXPECT_EQ(spB->GetCollisionTree()->m_kVelocity, NiPoint3(0, 0, -1));

    // Moving the ground under it: its tree follows the new world transform.
    NiTransform kAway;
    kAway.MakeIdentity();
    kAway.m_Translate = {0, 3, 0};
    spA->SetLocalTransform(kAway);
    spA->Update(0.0f);
    g_kSeen.clear();
    EXPECT_EQ(NiCollisionPairTest(kDeep), 0);
    EXPECT_TRUE(g_kSeen.empty());
    EXPECT_EQ(spA->GetCollisionTree()->m_uiStamp, 1u);
}

TEST_F(TriCollisionTest, CallbacksStopAndSeeTheSidesExchanged)
{
    NiPointer<NiTriShape> spA = Ground();
    NiPointer<NiTriShape> spB = Posts();
    spA->SetCollisionCallback(&First);
    spB->SetCollisionCallback(&Second);
    for (Mode eMode : {TRIS, OBBS}) {
        SCOPED_TRACE(eMode);
        spA->SetPropagationMode(eMode);
        spB->SetPropagationMode(eMode);
        g_kSeen.clear();
        g_iStopAt = 0;
        NiCollisionPair kPair = Pair(spA, spB);
        EXPECT_EQ(NiCollisionPairTest(kPair), 0);
        ASSERT_EQ(g_kSeen.size(), 4u);
        EXPECT_EQ(g_kSeen[0].pkRegistered0, static_cast<NiAVObject*>(spA));
        EXPECT_EQ(g_kSeen[1].pkRegistered0, static_cast<NiAVObject*>(spB));
        EXPECT_EQ(g_kSeen[1].pkObject0, static_cast<NiAVObject*>(spA));
        EXPECT_EQ(g_kSeen[0].kNormal0, g_kSeen[1].kNormal1);
        EXPECT_EQ(g_kSeen[0].kNormal1, g_kSeen[1].kNormal0);
        EXPECT_NEAR(std::fabs(g_kSeen[0].kNormal0.z), 1.0f, 1e-6f); // the ground's normal first

        // A stop from the first callback ends the search with 1.
        g_kSeen.clear();
        g_iStopAt = 1;
        EXPECT_EQ(NiCollisionPairTest(kPair), 1);
        EXPECT_EQ(g_kSeen.size(), 2u);
    }
}

TEST_F(TriCollisionTest, NodesInTriangleModesTakeThePairOver)
{
    // A node in mode USE_OBBS gets the queries with the records exchanged.
    class RecordingNode : public NiNode {
    public:
        bool FindCollisions(float, NiCollisionPairSide& side, NiCollisionPairSide& other) override
        {
            m_pkSide = &side;
            m_pkOther = &other;
            return true;
        }
        int TestCollisions(float, NiCollisionPairSide& side, NiCollisionPairSide& other) override
        {
            m_pkSide = &side;
            m_pkOther = &other;
            return 1;
        }
        NiCollisionPairSide* m_pkSide = nullptr;
        NiCollisionPairSide* m_pkOther = nullptr;
    };
    NiPointer<NiTriShape> spA = Ground();
    NiPointer<RecordingNode> spNode = new RecordingNode;
    spNode->SetLocalTransform(spA->GetLocalTransform());
    spNode->Update(0.0f);
    spNode->SetWorldBound(spA->GetWorldBound());
    spA->SetPropagationMode(TRIS);

    for (Mode eNode : {TRIS, OBBS}) {
        spNode->SetPropagationMode(eNode);
        NiCollisionPair kPair = Pair(spA, spNode);
        EXPECT_TRUE(NiCollisionPairFind(kPair));
        EXPECT_EQ(spNode->m_pkSide, &kPair.m_akSide[1]);
        EXPECT_EQ(spNode->m_pkOther, &kPair.m_akSide[0]);
        spNode->m_pkSide = nullptr;
        EXPECT_EQ(NiCollisionPairTest(kPair), 1);
        EXPECT_EQ(spNode->m_pkSide, &kPair.m_akSide[1]);
    }

    // Other modes answer by the geometry's own mode: without volumes, the
    // triangles find nothing and bounds alone say yes.
    spNode->SetPropagationMode(NONE);
    spNode->m_pkSide = nullptr;
    NiCollisionPair kPair = Pair(spA, spNode);
    EXPECT_FALSE(NiCollisionPairFind(kPair));
    spA->SetPropagationMode(NONE);
    EXPECT_TRUE(NiCollisionPairFind(kPair));
    EXPECT_EQ(spNode->m_pkSide, nullptr);
}

TEST_F(TriCollisionTest, VolumeRoutinesAndTheVolumeFactory)
{
    InstallVolumeRoutines();
    NiPointer<NiTriShape> spA = Ground();
    NiPointer<NiTriShape> spB = Posts();
    spA->SetCollisionCallback(&First);
    spB->SetModelABV(new TestVolume);

    // A's triangles against B's volume: every triangle, A's normal first.
    spA->SetPropagationMode(TRIS);
    spB->SetPropagationMode(NONE);
    NiCollisionPair kPair = Pair(spA, spB);
    TestVolume::ms_iPlaced = 0;
    EXPECT_TRUE(NiCollisionPairFind(kPair));
    EXPECT_GT(TestVolume::ms_iPlaced, 0);
    EXPECT_EQ(NiCollisionPairTest(kPair), 0);
    ASSERT_EQ(g_kSeen.size(), 2u);
    EXPECT_EQ(g_kSeen[0].fTime, 0.25f);
    EXPECT_EQ(g_kSeen[0].kNormal0, NiPoint3(0, 1, 0));
    EXPECT_EQ(g_kSeen[0].kNormal1, NiPoint3(1, 0, 0));

    // The pair the other way round: the other side's triangles against this
    // side's volume; the record keeps this side's normal first.
    g_kSeen.clear();
    NiCollisionPair kSwapped = Pair(spB, spA);
    spB->SetCollisionCallback(&First);
    spA->SetCollisionCallback(nullptr);
    EXPECT_TRUE(NiCollisionPairFind(kSwapped));
    EXPECT_EQ(NiCollisionPairTest(kSwapped), 0);
    ASSERT_EQ(g_kSeen.size(), 2u);
    EXPECT_EQ(g_kSeen[0].pkObject0, static_cast<NiAVObject*>(spB));
    EXPECT_EQ(g_kSeen[0].kNormal0, NiPoint3(1, 0, 0)); // B's, the volume side
    EXPECT_EQ(g_kSeen[0].kNormal1, NiPoint3(0, 1, 0));

    // A tree geometry without a volume gets one from the factory and then
    // answers by the volume contact.
    NiBoundingVolumeCreateFromVertices = &MakeVolume;
    NiPointer<NiTriShape> spC = Ground();
    NiPointer<NiTriShape> spD = Posts();
    spC->SetPropagationMode(OBBS);
    spD->SetPropagationMode(NONE);
    spC->SetCollisionCallback(&First);
    g_kSeen.clear();
    NiCollisionPair kMade = Pair(spC, spD);
    EXPECT_EQ(NiCollisionPairTest(kMade), 0);
    ASSERT_NE(spC->GetModelABV(), nullptr);
    ASSERT_EQ(g_kSeen.size(), 1u);
    EXPECT_EQ(g_kSeen[0].fTime, 0.5f);
    EXPECT_TRUE(NiCollisionPairFind(kMade));
}

TEST_F(TriCollisionTest, WithheldPositionsAnswerByBoundsAndBuildNoTree)
{
    NiPointer<NiTriShape> spA = Ground();
    NiPointer<NiTriShape> spB = Posts();
    spA->GetModelData()->SetDataFlags(NiGeometryData::POSITIONS_WITHHELD);
    spB->SetCollisionCallback(&First);
    NiCollisionPair kPair = Pair(spB, spA);
    EXPECT_TRUE(NiCollisionPairFind(kPair));
    EXPECT_EQ(NiCollisionPairTest(kPair), 0);
    EXPECT_EQ(g_kSeen.size(), 1u); // one bounds contact
    EXPECT_EQ(spA->GetCollisionTree(), nullptr);

    NiRayQuery kQuery;
    kQuery.m_bUseOBBs = true;
    EXPECT_FALSE(spA->TestRayIntersection({1, 0.5f, 5}, {0, 0, -1}, kQuery));
    EXPECT_EQ(spA->GetCollisionTree(), nullptr);
}

TEST_F(TriCollisionTest, TreeGoesWithTheWorldBufferAndTheData)
{
    NiPointer<NiTriShape> spA = Ground();
    spA->CreateCollisionTree(1);
    ASSERT_NE(spA->GetCollisionTree(), nullptr);
    ASSERT_NE(spA->GetWorldVertices(), nullptr);
    spA->DestroyWorldVertices();
    EXPECT_EQ(spA->GetCollisionTree(), nullptr);

    spA->CreateCollisionTree(1);
    ASSERT_NE(spA->GetCollisionTree(), nullptr);
    NiPointer<NiTriShape> spOther = Posts();
    spA->SetModelData(spOther->GetModelData());
    EXPECT_EQ(spA->GetCollisionTree(), nullptr);

    // No triangles, no tree; tree queries find nothing.
    NiPointer<NiTriShape> spEmpty = MakeShape({});
    spEmpty->CreateCollisionTree(1);
    EXPECT_EQ(spEmpty->GetCollisionTree(), nullptr);
}

TEST_F(TriCollisionTest, RayTriangleTest)
{
    const NiPoint3 p0(0, 0, 0), p1(1, 0, 0), p2(0, 1, 0);
    NiPoint3 kPoint;
    float t, u, v;
    ASSERT_TRUE(IntersectRayTriangle({0.25f, 0.5f, 2}, {0, 0, -1}, p0, p1, p2, true, kPoint, t, u, v));
    EXPECT_EQ(kPoint, NiPoint3(0.25f, 0.5f, 0));
    EXPECT_EQ(t, 2.0f);
    EXPECT_EQ(u, 0.25f);
    EXPECT_EQ(v, 0.5f);

    struct Case {
        NiPoint3 kOrigin, kDir;
        bool bFrontOnly, bHit;
    };
    const Case akCases[] = {
        {{0.25f, 0.25f, -2}, {0, 0, 1}, true, false},       // back face, front only
        {{0.25f, 0.25f, -2}, {0, 0, 1}, false, true},       // back face allowed
        {{0.25f, 0.25f, 2}, {0, 0, 1}, false, false},       // behind the origin
        {{-1, 0.25f, 0}, {1, 0, 0}, false, false},          // in the plane
        {{-1, 0.25f, 1e-3f}, {1, 0, -1e-6f}, false, false}, // grazing: |det| < 1e-5
        {{0.75f, 0.75f, 2}, {0, 0, -1}, true, false},       // past the long edge
        {{1, 0, 2}, {0, 0, -1}, true, true},                // on a corner
    };
    for (const Case& c : akCases)
        EXPECT_EQ(IntersectRayTriangle(c.kOrigin, c.kDir, p0, p1, p2, c.bFrontOnly, kPoint, t, u, v), c.bHit)
            << c.kOrigin.x << " " << c.kOrigin.z;
}

TEST_F(TriCollisionTest, RaysInModelSpaceFillTheRecord)
{
    // A unit triangle turned a quarter about z, scaled by 2 and lifted by 5.
    NiTransform kXform;
    kXform.m_Rotate.SetRotationZ(-1.5707964f); // maps x to y
    kXform.m_Translate = {0, 0, 5};
    kXform.m_fScale = 2.0f;
    NiPointer<NiTriShape> spShape = MakeShape({{{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}}, &kXform, true);
    const NiPoint3 kModelHit(0.25f, 0.5f, 0);
    const NiPoint3 kWorldHit = kXform * kModelHit;

    NiRayQuery kQuery;
    kQuery.m_bWantNormal = kQuery.m_bWantColor = kQuery.m_bWantTexCoords = true;
    ASSERT_TRUE(spShape->TestRayIntersection(kWorldHit + NiPoint3(0, 0, 4), {0, 0, -1}, kQuery));
    ASSERT_EQ(kQuery.GetResultCount(), 1u);
    const NiRayQueryResult* r = kQuery.GetLastResult();
    EXPECT_EQ(r->m_spObject.Get(), static_cast<NiObject*>(spShape));
    EXPECT_NEAR(r->m_kIntersect.x, kWorldHit.x, 1e-5f);
    EXPECT_NEAR(r->m_kIntersect.y, kWorldHit.y, 1e-5f);
    EXPECT_NEAR(r->m_kIntersect.z, 5.0f, 1e-5f);
    EXPECT_NEAR(r->m_fDistance, 4.0f, 1e-5f); // in direction lengths, as in the world
    EXPECT_EQ(r->m_usTriangle, 0);
    EXPECT_EQ(r->m_ausVertex[2], 2);
    EXPECT_NEAR(r->m_kNormal.z, 1.0f, 1e-5f); // face normal, turned
    // Weights 0.25 (p0), 0.25 (p1), 0.5 (p2).
    EXPECT_NEAR(r->m_kTexCoord.x, 0.25f + 2 * 0.5f, 1e-5f);
    EXPECT_NEAR(r->m_kColor.r, 0.25f, 1e-5f);
    EXPECT_NEAR(r->m_kColor.b, 0.75f, 1e-5f);

    // Smooth normals and model coordinates.
    NiRayQuery kModel;
    kModel.m_uiCoordType = 0;
    kModel.m_bWantNormal = kModel.m_bSmoothNormal = true;
    ASSERT_TRUE(spShape->TestRayIntersection(kWorldHit + NiPoint3(0, 0, 4), {0, 0, -1}, kModel));
    const NiRayQueryResult* m = kModel.GetLastResult();
    {
        EXPECT_NEAR(m->m_kIntersect.x, kModelHit.x, 1e-5f);
        EXPECT_NEAR(m->m_kIntersect.y, kModelHit.y, 1e-5f);
        const NiPoint3 kSmooth = NiPoint3(0.75f, 0, 0.25f) * (1.0f / std::sqrt(0.625f));
        EXPECT_NEAR(m->m_kNormal.x, kSmooth.x, 1e-5f);
        EXPECT_NEAR(m->m_kNormal.z, kSmooth.z, 1e-5f);
        EXPECT_EQ(m->m_kColor, NiColorA::WHITE); // not asked for
    }

    // Bounds only: one record naming the shape.
    NiRayQuery kBounds;
    kBounds.m_uiIntersectType = 0;
    EXPECT_TRUE(spShape->TestRayIntersection({100, 0, 5}, {-1, 0, 0}, kBounds));
    ASSERT_EQ(kBounds.GetResultCount(), 1u);
    EXPECT_EQ(kBounds.GetLastResult()->m_kColor, NiColorA(0, 0, 0, 0));

    // App-culled shapes are skipped when the query says so.
    spShape->SetAppCulled(true);
    kBounds.m_bObserveAppCulled = true;
    EXPECT_FALSE(spShape->TestRayIntersection({100, 0, 5}, {-1, 0, 0}, kBounds));
}

TEST_F(TriCollisionTest, RaysAgainstTheWorldBoundAndTheModes)
{
    // Two triangles 2 apart: the lower faces up, the upper faces down.
    NiPointer<NiTriShape> spShape =
        MakeShape({{{-1, -1, 0}, {1, -1, 0}, {-1, 1, 0}}, {{-1, -1, 2}, {-1, 1, 2}, {1, -1, 2}}});
    const NiBound& kBound = spShape->GetWorldBound();
    ASSERT_EQ(kBound.m_kCenter, NiPoint3(0, 0, 1));

    NiRayQuery kQuery;
    // From inside the bound, pointing away from its centre: still tested.
    EXPECT_TRUE(spShape->TestRayIntersection({-0.5f, -0.5f, 1.5f}, {0, 0, 1}, kQuery));
    // From outside, pointing away: rejected before any triangle.
    EXPECT_FALSE(spShape->TestRayIntersection({-0.5f, -0.5f, -3}, {0, 0, -1}, kQuery));
    // From outside, passing beside the sphere.
    EXPECT_FALSE(spShape->TestRayIntersection({-10, 10, -10}, {1, 0, 1}, kQuery));
    EXPECT_EQ(kQuery.GetResultCount(), 1u);

    // From below, straight up: the upper one faces the ray, the lower one
    // only counts without front-only.
    NiRayQuery kAll;
    kAll.m_bFrontOnly = false;
    EXPECT_TRUE(spShape->TestRayIntersection({-0.5f, -0.5f, -5}, {0, 0, 1}, kAll));
    EXPECT_EQ(kAll.GetResultCount(), 2u);
    NiRayQuery kFront;
    EXPECT_TRUE(spShape->TestRayIntersection({-0.5f, -0.5f, -5}, {0, 0, 1}, kFront));
    EXPECT_EQ(kFront.GetResultCount(), 1u);

    // Find and sort mode 1 stop at the first hit; other combinations do not.
    struct Case {
        unsigned int uiFind, uiSort, uiResults;
    };
    for (const Case& c : {Case{1, 1, 1}, Case{1, 0, 2}, Case{0, 1, 2}}) {
        NiRayQuery kModes;
        kModes.m_bFrontOnly = false;
        kModes.m_uiFindMode = c.uiFind;
        kModes.m_uiSortMode = c.uiSort;
        EXPECT_TRUE(spShape->TestRayIntersection({-0.5f, -0.5f, -5}, {0, 0, 1}, kModes));
        EXPECT_EQ(kModes.GetResultCount(), c.uiResults);
    }

    // The tree answers only for mode USE_OBBS with the query's flag set; its
    // records carry the world point, distance and normal, colour zero.
    for (bool bUseOBBs : {false, true}) {
        for (Mode eMode : {TRIS, OBBS}) {
            NiPointer<NiTriShape> spFresh =
                MakeShape({{{-1, -1, 0}, {1, -1, 0}, {-1, 1, 0}}, {{-1, -1, 2}, {-1, 1, 2}, {1, -1, 2}}});
            spFresh->SetPropagationMode(eMode);
            NiRayQuery kTree;
            kTree.m_bUseOBBs = bUseOBBs;
            kTree.m_bFrontOnly = false;
            kTree.m_bWantNormal = true;
            kTree.m_uiFindMode = kTree.m_uiSortMode = 1; // the tree collects every hit all the same
            EXPECT_TRUE(spFresh->TestRayIntersection({-0.5f, -0.5f, -5}, {0, 0, 1}, kTree));
            const bool bTree = bUseOBBs && eMode == OBBS;
            EXPECT_EQ(spFresh->GetCollisionTree() != nullptr, bTree);
            EXPECT_EQ(kTree.GetResultCount(), bTree ? 2u : 1u);
            const NiRayQueryResult* r = kTree.GetResults().GetAt(0);
            EXPECT_EQ(r->m_kColor, bTree ? NiColorA(0, 0, 0, 0) : NiColorA::WHITE);
            EXPECT_NEAR(std::fabs(r->m_kNormal.z), 1.0f, 1e-6f);
        }
    }
}

TEST_F(TriCollisionTest, PairOptionsAddTheBoundsContact)
{
    // Triangles against a missing volume find nothing; the pair's own bounds
    // contact, when both options ask for it, still does.
    NiPointer<NiTriShape> spA = Ground();
    NiPointer<NiTriShape> spB = Posts();
    spA->SetPropagationMode(TRIS);
    spB->SetPropagationMode(NONE);
    spA->SetCollisionCallback(&First);
    NiCollisionPair kPair = Pair(spA, spB);
    kPair.m_uiOptions = NiCollisionPair::OBJECT_TEST | NiCollisionPair::FIRST_OPTION;
    EXPECT_FALSE(NiCollisionPairFind(kPair));
    EXPECT_EQ(kPair.m_akSide[0].m_uiSecondFlag, 1u);
    EXPECT_EQ(kPair.m_akSide[0].m_uiInTest, NiCollisionPairSide::IDLE);
    EXPECT_EQ(NiCollisionPairTest(kPair), 0);
    EXPECT_TRUE(g_kSeen.empty());

    kPair.m_uiOptions =
        NiCollisionPair::OBJECT_TEST | NiCollisionPair::CONTACT_A | NiCollisionPair::CONTACT_B;
    EXPECT_TRUE(NiCollisionPairFind(kPair));
    EXPECT_EQ(kPair.m_akSide[0].m_uiSecondFlag, 0u);
    EXPECT_EQ(NiCollisionPairTest(kPair), 0);
    ASSERT_EQ(g_kSeen.size(), 1u);
    EXPECT_EQ(g_kSeen[0].pkObject0, static_cast<NiAVObject*>(spA));

    // A callback that asks to stop makes the pair's answer 1.
    g_kSeen.clear();
    g_iStopAt = 1;
    EXPECT_EQ(NiCollisionPairTest(kPair), 1);
}
