#include "engine/collision/NiCollisionPair.h"
#include "engine/collision/NiOBBLeaf.h"
#include "engine/collision/NiOBBRoot.h"
#include "engine/collision/NiRayQuery.h"
#include "engine/scene/NiNode.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <memory>
#include <random>
#include <set>
#include <vector>

namespace {

// Triangles with their own vertices (three per triangle, indexed in order)
// and a world-vertex array the leaves point into.
struct Mesh {
    std::vector<NiPoint3> akModel;
    std::vector<NiPoint3> akWorld;
    std::vector<std::uint16_t> ausList;

    void Add(const NiPoint3& a, const NiPoint3& b, const NiPoint3& c)
    {
        for (const NiPoint3& p : {a, b, c}) {
            ausList.push_back(static_cast<std::uint16_t>(akModel.size()));
            akModel.push_back(p);
        }
    }
    // A unit right triangle in the plane z = h, corner at (x, y).
    void AddFlat(float x, float y, float h, float s = 1.0f) { Add({x, y, h}, {x + s, y, h}, {x, y + s, h}); }
    unsigned int Triangles() const { return static_cast<unsigned int>(ausList.size() / 3); }

    // The world vertices start as the model ones.
    std::unique_ptr<NiOBBRoot> Build(int iLeafThreshold = 1)
    {
        if (akWorld.size() != akModel.size())
            akWorld = akModel;
        return std::make_unique<NiOBBRoot>(static_cast<std::uint16_t>(Triangles()), ausList.data(),
                                           akModel.data(), akWorld.data(), iLeafThreshold);
    }
    // Which triangle a leaf stands for.
    unsigned int TriangleOf(const NiOBBNode* pkLeaf) const
    {
        return static_cast<unsigned int>(static_cast<const NiOBBLeaf*>(pkLeaf)->m_apkWorld[0] -
                                         akWorld.data()) /
               3;
    }
    std::set<unsigned int> TrianglesUnder(const NiOBBNode* pkNode) const
    {
        std::set<unsigned int> kOut;
        std::vector<const NiOBBNode*> kStack{pkNode};
        while (!kStack.empty()) {
            const NiOBBNode* n = kStack.back();
            kStack.pop_back();
            if (n->IsLeaf())
                kOut.insert(TriangleOf(n));
            for (const NiOBBNode* c : n->m_apkChild)
                if (c)
                    kStack.push_back(c);
        }
        return kOut;
    }
};

void ExpectNear(const NiPoint3& a, const NiPoint3& b, float fTol = 1e-5f)
{
    EXPECT_NEAR(a.x, b.x, fTol);
    EXPECT_NEAR(a.y, b.y, fTol);
    EXPECT_NEAR(a.z, b.z, fTol);
}

// Every contact the callbacks saw, as each callback saw it.
struct Seen {
    int iCallback;
    NiAVObject* pkRegistered0;
    NiAVObject* pkRegistered1;
    NiAVObject* pkObject0;
    float fTime;
    NiPoint3 kPoint, kNormal0, kNormal1;
};
std::vector<Seen> g_kSeen;
int g_iStopAfter = 0; // the first callback asks to stop at this call (0: never)

int Record(int iCallback, NiCollisionContact& c)
{
    g_kSeen.push_back({iCallback, c.m_pkRegistered0, c.m_pkRegistered1, c.m_pkObject0, c.m_fTime, c.m_kPoint,
                       c.m_kNormal0, c.m_kNormal1});
    return (iCallback == 0 && g_iStopAfter && static_cast<int>(g_kSeen.size()) >= g_iStopAfter) ? 1 : 0;
}
int First(NiCollisionContact& c) { return Record(0, c); }
int Second(NiCollisionContact& c) { return Record(1, c); }

class OBBTreeTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        g_kSeen.clear();
        g_iStopAfter = 0;
        m_spObject0 = new NiNode;
        m_spObject1 = new NiNode;
        m_spGeomA = new NiNode;
        m_spGeomB = new NiNode;
        m_spObject0->SetCollisionCallback(&First);
    }

    int Contacts(NiOBBRoot& kA, NiOBBRoot& kB, int a, int b)
    {
        return kA.FindContacts(&kB, m_spObject0, m_spObject1, m_spGeomA, m_spGeomB, a, b);
    }

    NiPointer<NiNode> m_spObject0, m_spObject1, m_spGeomA, m_spGeomB;
};

} // namespace

TEST_F(OBBTreeTest, ShapeOfSmallTrees)
{
    Mesh kNone;
    EXPECT_EQ(kNone.Build()->GetTree(), nullptr);

    // One triangle: a single leaf, its box flat on the triangle.
    Mesh kOne;
    kOne.Add({0, 0, 0}, {2, 0, 0}, {0, 2, 0});
    auto spOne = kOne.Build();
    ASSERT_NE(spOne->GetTree(), nullptr);
    ASSERT_TRUE(spOne->GetTree()->IsLeaf());
    const NiOBBox& kLeaf = spOne->GetTree()->m_kBox;
    ExpectNear(kLeaf.m_kCenter, {1, 1, 0});
    ExpectNear(kLeaf.m_akAxis[0], {1, 0, 0});
    ExpectNear(kLeaf.m_akAxis[1], {0, 1, 0});
    ExpectNear(kLeaf.m_akAxis[2], {0, 0, 1});
    EXPECT_NEAR(kLeaf.m_afExtent[0], 1.0f, 1e-6f);
    EXPECT_NEAR(kLeaf.m_afExtent[1], 1.0f, 1e-6f);
    EXPECT_EQ(kLeaf.m_afExtent[2], 0.0f);
    EXPECT_EQ(kLeaf.m_kWorldCenter, kLeaf.m_kCenter);
    EXPECT_EQ(kLeaf.m_pkOwner, spOne.get());

    // Two triangles: a node with one leaf per triangle.
    Mesh kTwo;
    kTwo.AddFlat(-10, 0, 0);
    kTwo.AddFlat(10, 0, 0);
    auto spTwo = kTwo.Build();
    const NiOBBNode* pkTop = spTwo->GetTree();
    ASSERT_FALSE(pkTop->IsLeaf());
    ASSERT_TRUE(pkTop->HasChildren());
    EXPECT_TRUE(pkTop->m_apkChild[0]->IsLeaf());
    EXPECT_TRUE(pkTop->m_apkChild[1]->IsLeaf());
    EXPECT_NE(kTwo.TriangleOf(pkTop->m_apkChild[0]), kTwo.TriangleOf(pkTop->m_apkChild[1]));
    EXPECT_EQ(pkTop->m_uiStamp, 0u);
    // The node's box holds every corner.
    for (const NiPoint3& p : kTwo.akModel)
        for (int k = 0; k < 3; k++)
            EXPECT_LE(std::fabs((p - pkTop->m_kBox.m_kCenter).Dot(pkTop->m_kBox.m_akAxis[k])),
                      pkTop->m_kBox.m_afExtent[k] + 1e-4f);
}

TEST_F(OBBTreeTest, SplitsByCentroidThenByPosition)
{
    // Four triangles in a row along x: the split separates the two ends.
    Mesh kRow;
    for (float x : {0.0f, 10.0f, 20.0f, 30.0f})
        kRow.AddFlat(x, 0, 0);
    auto spRow = kRow.Build();
    const std::set<unsigned int> kLeft = kRow.TrianglesUnder(spRow->GetTree()->m_apkChild[0]);
    EXPECT_TRUE(kLeft == std::set<unsigned int>({0, 1}) || kLeft == std::set<unsigned int>({2, 3}));

    // Centroids all at the box centre: no axis tells them apart, so the
    // first half by position goes to the first child.
    Mesh kStar;
    kStar.Add({2, 0, 0}, {-1, 1, 0}, {-1, -1, 0});
    kStar.Add({-2, 0, 0}, {1, 1, 0}, {1, -1, 0});
    kStar.Add({0, 2, 0}, {1, -1, 0}, {-1, -1, 0});
    kStar.Add({0, -2, 0}, {1, 1, 0}, {-1, 1, 0});
    auto spStar = kStar.Build();
    EXPECT_EQ(kStar.TrianglesUnder(spStar->GetTree()->m_apkChild[0]), std::set<unsigned int>({0, 1}));
    EXPECT_EQ(kStar.TrianglesUnder(spStar->GetTree()->m_apkChild[1]), std::set<unsigned int>({2, 3}));

    // The leaf threshold stops the split: 3 triangles under threshold 3.
    auto spCoarse = kRow.Build(3);
    EXPECT_TRUE(spCoarse->GetTree()->HasChildren()); // 4 triangles: split once
    EXPECT_FALSE(spCoarse->GetTree()->m_apkChild[0]->IsLeaf());
    EXPECT_FALSE(spCoarse->GetTree()->m_apkChild[0]->HasChildren());
}

TEST_F(OBBTreeTest, DegenerateTrianglesGiveFiniteBoxes)
{
    Mesh kMesh;
    kMesh.Add({0, 0, 0}, {1, 0, 0}, {2, 0, 0}); // a line
    kMesh.Add({5, 5, 5}, {5, 5, 5}, {5, 5, 5}); // a point
    kMesh.Add({1, 1, 1}, {2, 2, 2}, {3, 3, 3});
    auto spRoot = kMesh.Build();
    std::vector<const NiOBBNode*> kStack{spRoot->GetTree()};
    while (!kStack.empty()) {
        const NiOBBNode* n = kStack.back();
        kStack.pop_back();
        const NiOBBox& b = n->m_kBox;
        for (int k = 0; k < 3; k++) {
            EXPECT_TRUE(std::isfinite(b.m_afExtent[k]));
            EXPECT_TRUE(std::isfinite(b.m_akAxis[k].x) && std::isfinite(b.m_akAxis[k].y) &&
                        std::isfinite(b.m_akAxis[k].z));
        }
        EXPECT_TRUE(std::isfinite(b.m_kCenter.x) && std::isfinite(b.m_kCenter.y) &&
                    std::isfinite(b.m_kCenter.z));
        for (const NiOBBNode* c : n->m_apkChild)
            if (c)
                kStack.push_back(c);
    }
    EXPECT_EQ(kMesh.TrianglesUnder(spRoot->GetTree()), std::set<unsigned int>({0, 1, 2}));
}

TEST_F(OBBTreeTest, StaticTreesReportBoxContactsAtTimeZero)
{
    // Two rows of triangles, one above the other, overlapping in their boxes.
    Mesh kA, kB;
    for (float x : {0.0f, 3.0f})
        kA.AddFlat(x, 0, 0);
    for (float x : {0.5f, 3.5f})
        kB.Add({x, 0.2f, -0.5f}, {x, 0.2f, 0.5f}, {x + 0.2f, 0.2f, 0.0f});
    auto spA = kA.Build();
    auto spB = kB.Build();

    // Budgets (0, 0): only the two top boxes, one contact at the midpoint.
    ASSERT_EQ(Contacts(*spA, *spB, 0, 0), 0);
    ASSERT_EQ(g_kSeen.size(), 1u);
    EXPECT_EQ(g_kSeen[0].fTime, 0.0f);
    EXPECT_EQ(g_kSeen[0].kPoint,
              (spA->GetTree()->m_kBox.m_kWorldCenter + spB->GetTree()->m_kBox.m_kWorldCenter) * 0.5f);
    EXPECT_EQ(g_kSeen[0].pkRegistered0, m_spObject0);
    EXPECT_EQ(g_kSeen[0].pkObject0, m_spGeomA);

    // Budgets (-1, -1): down to the triangles, each crossing pair once, at time 0.
    g_kSeen.clear();
    ASSERT_EQ(Contacts(*spA, *spB, -1, -1), 0);
    ASSERT_EQ(g_kSeen.size(), 2u);
    for (const Seen& s : g_kSeen) {
        EXPECT_EQ(s.fTime, 0.0f);
        EXPECT_NEAR(s.kPoint.z, 0.0f, 1e-6f);
        ExpectNear(s.kNormal0, {0, 0, 1}); // A's winding normal
        EXPECT_NEAR(std::fabs(s.kNormal1.y), 1.0f, 1e-6f);
    }
    EXPECT_TRUE(spA->TestOverlap(spB.get(), -1, -1));
    EXPECT_TRUE(spA->TestOverlap(spB.get(), 0, 0));
    EXPECT_FALSE(spA->TestOverlap(spA.get(), 0, 0));
    EXPECT_EQ(Contacts(*spA, *spA, 0, 0), 0);
}

TEST_F(OBBTreeTest, BudgetsDecideHowDeepTheSearchGoes)
{
    // Boxes overlap at the top, but no triangle touches: (0, 0) reports the
    // top boxes, (-1, -1) finds nothing. An L of triangles against one
    // triangle in the inner corner of the L.
    Mesh kA, kB;
    kA.AddFlat(0, 0, 0, 1);
    kA.AddFlat(10, 0, 0, 1);
    kA.AddFlat(0, 10, 0, 1);
    kB.AddFlat(5, 5, 0, 1);
    auto spA = kA.Build();
    auto spB = kB.Build();
    EXPECT_TRUE(spA->TestOverlap(spB.get(), 0, 0));
    EXPECT_FALSE(spA->TestOverlap(spB.get(), -1, -1));
    EXPECT_EQ(Contacts(*spA, *spB, -1, -1), 0);
    EXPECT_TRUE(g_kSeen.empty());
    EXPECT_EQ(Contacts(*spA, *spB, 0, 0), 0);
    EXPECT_EQ(g_kSeen.size(), 1u);

    // A node left unsplit by the leaf threshold answers like a leaf: its box
    // contact is reported even with negative budgets.
    auto spCoarse = kA.Build(3);
    ASSERT_FALSE(spCoarse->GetTree()->HasChildren());
    g_kSeen.clear();
    EXPECT_TRUE(spCoarse->TestOverlap(spB.get(), -1, -1));
    EXPECT_EQ(Contacts(*spCoarse, *spB, -1, -1), 0);
    EXPECT_EQ(g_kSeen.size(), 1u);
}

TEST_F(OBBTreeTest, MovingTreesMeetDuringTheStep)
{
    Mesh kA, kB;
    kA.AddFlat(0, 0, 0, 2);
    kA.AddFlat(4, 0, 0, 2);
    kB.AddFlat(0.2f, 0.2f, 5, 1);
    kB.AddFlat(4.2f, 0.2f, 5, 1);
    auto spA = kA.Build();
    auto spB = kB.Build();
    spA->m_fTimeStep = 1.0f;
    spB->m_fTimeStep = 1.0f;
    spB->m_kVelocity = {0, 0, -10};

    // B falls through A's plane at t = 0.5, triangle over triangle.
    ASSERT_EQ(Contacts(*spA, *spB, -1, -1), 0);
    ASSERT_EQ(g_kSeen.size(), 2u);
    for (const Seen& s : g_kSeen) {
        EXPECT_NEAR(s.fTime, 0.5f, 1e-5f);
        EXPECT_NEAR(s.kPoint.z, 0.0f, 1e-5f);
    }
    // Box contacts over the step (top boxes): flat boxes meet at t = 0.5.
    g_kSeen.clear();
    ASSERT_EQ(Contacts(*spA, *spB, 0, 0), 0);
    ASSERT_EQ(g_kSeen.size(), 1u);
    EXPECT_NEAR(g_kSeen[0].fTime, 0.5f, 1e-5f);

    // Too short a step: no contact at all.
    spA->m_fTimeStep = 0.4f;
    g_kSeen.clear();
    EXPECT_FALSE(spA->TestOverlap(spB.get(), -1, -1));
    EXPECT_EQ(Contacts(*spA, *spB, -1, -1), 0);
    EXPECT_TRUE(g_kSeen.empty());
}

TEST_F(OBBTreeTest, CallbacksStopTheSearchAndSeeTheSidesExchanged)
{
    Mesh kA, kB;
    for (float x : {0.0f, 3.0f, 6.0f})
        kA.AddFlat(x, 0, 0);
    for (float x : {0.5f, 3.5f, 6.5f})
        kB.Add({x, 0.2f, -0.5f}, {x, 0.2f, 0.5f}, {x + 0.2f, 0.2f, 0.0f});
    auto spA = kA.Build();
    auto spB = kB.Build();
    m_spObject1->SetCollisionCallback(&Second);

    ASSERT_EQ(Contacts(*spA, *spB, -1, -1), 0);
    ASSERT_EQ(g_kSeen.size(), 6u); // three contacts, two callbacks each
    const Seen& f = g_kSeen[0];
    const Seen& s = g_kSeen[1];
    EXPECT_EQ(f.iCallback, 0);
    EXPECT_EQ(s.iCallback, 1);
    EXPECT_EQ(f.pkRegistered0, m_spObject0);
    EXPECT_EQ(s.pkRegistered0, m_spObject1);
    EXPECT_EQ(s.pkRegistered1, m_spObject0);
    EXPECT_EQ(s.kNormal0, f.kNormal1);
    EXPECT_EQ(s.kNormal1, f.kNormal0);
    EXPECT_EQ(s.pkObject0, m_spGeomA); // the geometries stay in place

    // The first callback asks to stop at its second call.
    g_kSeen.clear();
    g_iStopAfter = 3;
    EXPECT_EQ(Contacts(*spA, *spB, -1, -1), 1);
    EXPECT_EQ(g_kSeen.size(), 4u); // the second callback still runs for that contact
}

TEST_F(OBBTreeTest, MovedTreesPlaceEveryBoxTheyVisit)
{
    // B is modelled far away and moved onto A by its transform. The overlap
    // test must see B's lower boxes where the transform puts them.
    Mesh kA, kB;
    kA.AddFlat(0, 0, 0, 1);
    kA.AddFlat(10, 0, 0, 1);
    kB.Add({100.2f, 0.2f, -0.5f}, {100.2f, 0.2f, 0.5f}, {100.4f, 0.2f, 0.0f});
    kB.Add({110.2f, 0.2f, -0.5f}, {110.2f, 0.2f, 0.5f}, {110.4f, 0.2f, 0.0f});
    auto spA = kA.Build();
    auto spB = kB.Build();
    NiTransform kMove;
    kMove.MakeIdentity();
    kMove.m_Translate = {-100, 0, 0};
    spB->SetTransform(kMove);
    EXPECT_EQ(spB->m_uiStamp, 1u);
    spB->SetTransform(kMove); // the same transform again changes nothing
    EXPECT_EQ(spB->m_uiStamp, 1u);
    // The world vertices follow the geometry (here by hand).
    for (NiPoint3& p : kB.akWorld)
        p = kMove * p;

    EXPECT_TRUE(spA->TestOverlap(spB.get(), -1, -1));
    EXPECT_FALSE(spB->m_bTransformChanged);

    m_spGeomB->SetWorldTransform(kMove);
    ASSERT_EQ(Contacts(*spA, *spB, -1, -1), 0);
    EXPECT_EQ(g_kSeen.size(), 2u);
}

TEST_F(OBBTreeTest, RaysCollectEveryTriangleHit)
{
    // Three stacked triangles and one off to the side.
    Mesh kMesh;
    kMesh.AddFlat(0, 0, 0, 2);
    kMesh.AddFlat(0, 0, 1, 2);
    kMesh.AddFlat(0, 0, 2, 2);
    kMesh.AddFlat(10, 10, 0, 2);
    auto spRoot = kMesh.Build();

    // Downward: the triangles face up, so front-only sees all three.
    NiRayQuery kQuery;
    kQuery.m_bWantNormal = true;
    bool bHit = false;
    EXPECT_EQ(spRoot->FindRayIntersections({0.5f, 0.5f, 5}, {0, 0, -1}, kQuery, bHit, m_spGeomA, 0), 0);
    EXPECT_TRUE(bHit);
    ASSERT_EQ(kQuery.GetResultCount(), 3u);
    std::set<float> kDistances;
    for (unsigned int i = 0; i < 3; i++) {
        const NiRayQueryResult* r = kQuery.GetResults().GetAt(i);
        EXPECT_EQ(r->m_spObject.Get(), static_cast<NiObject*>(m_spGeomA));
        ExpectNear(r->m_kNormal, {0, 0, 1});
        EXPECT_EQ(r->m_kColor.a, 0.0f);
        EXPECT_NEAR(r->m_kIntersect.z, 5.0f - r->m_fDistance, 1e-5f);
        kDistances.insert(r->m_fDistance);
    }
    EXPECT_EQ(kDistances, std::set<float>({3.0f, 4.0f, 5.0f}));

    // Upward from inside the stack: back faces only without front-only.
    NiRayQuery kBack;
    bHit = false;
    spRoot->FindRayIntersections({0.5f, 0.5f, 1.5f}, {0, 0, 1}, kBack, bHit, m_spGeomA, 0);
    EXPECT_FALSE(bHit);
    kBack.m_bFrontOnly = false;
    spRoot->FindRayIntersections({0.5f, 0.5f, 1.5f}, {0, 0, 1}, kBack, bHit, m_spGeomA, 0);
    EXPECT_TRUE(bHit);
    ASSERT_EQ(kBack.GetResultCount(), 1u);
    EXPECT_EQ(kBack.GetLastResult()->m_fDistance, 0.5f);
    EXPECT_EQ(kBack.GetLastResult()->m_kNormal, NiPoint3::ZERO); // not asked for

    // A moved geometry: boxes and triangles follow its transform and stamp.
    NiTransform kMove;
    kMove.MakeIdentity();
    kMove.m_Translate = {0, 0, 100};
    spRoot->SetTransform(kMove);
    m_spGeomA->SetWorldTransform(kMove);
    for (std::size_t i = 0; i < kMesh.akWorld.size(); i++)
        kMesh.akWorld[i] = kMove * kMesh.akModel[i];
    NiRayQuery kMoved;
    bHit = false;
    spRoot->FindRayIntersections({11, 11, 200}, {0, 0, -1}, kMoved, bHit, m_spGeomA, spRoot->m_uiStamp);
    ASSERT_EQ(kMoved.GetResultCount(), 1u);
    EXPECT_EQ(kMoved.GetLastResult()->m_fDistance, 100.0f);
}

TEST_F(OBBTreeTest, LargeTreesBuildQueryAndDieWithoutDeepRecursion)
{
    // A spiral of many small triangles, queried and then destroyed.
    Mesh kMesh;
    for (int i = 0; i < 20000; i++) {
        const float a = 0.01f * static_cast<float>(i);
        const float r = 1.0f + 0.002f * static_cast<float>(i);
        kMesh.AddFlat(r * std::cos(a), r * std::sin(a), 0.001f * static_cast<float>(i), 0.05f);
    }
    auto spRoot = kMesh.Build();
    EXPECT_EQ(kMesh.TrianglesUnder(spRoot->GetTree()).size(), 20000u);
    NiRayQuery kQuery;
    bool bHit = false;
    const NiPoint3 kCorner = kMesh.akModel[3 * 777];
    spRoot->FindRayIntersections(kCorner + NiPoint3(0.01f, 0.01f, 1), {0, 0, -1}, kQuery, bHit, m_spGeomA, 0);
    EXPECT_TRUE(bHit);
    EXPECT_TRUE(spRoot->TestOverlap(kMesh.Build().get(), -1, -1));
}

TEST_F(OBBTreeTest, RayIndexAnswersAsTheTreeWalk)
{
    // A random soup of triangles, placed by a turned, scaled transform: the
    // root's ray index and the walk of the tree itself give the same hits in
    // the same order.
    std::mt19937 kRng(11);
    std::uniform_real_distribution<float> kPos(-20.0f, 20.0f);
    std::uniform_real_distribution<float> kSide(-2.0f, 2.0f);
    Mesh kMesh;
    for (int i = 0; i < 3000; i++) {
        const NiPoint3 c(kPos(kRng), kPos(kRng), kPos(kRng) * 0.2f);
        kMesh.Add(c, c + NiPoint3(kSide(kRng), kSide(kRng), kSide(kRng)),
                  c + NiPoint3(kSide(kRng), kSide(kRng), kSide(kRng)));
    }
    auto spRoot = kMesh.Build();
    ASSERT_TRUE(spRoot->HasRayIndex());
    NiTransform kXform;
    kXform.m_Rotate.FromEulerAnglesZXY(0.3f, -0.2f, 1.1f);
    kXform.m_Translate = {100, -50, 7};
    kXform.m_fScale = 1.5f;
    spRoot->SetTransform(kXform);
    m_spGeomA->SetWorldTransform(kXform);
    for (std::size_t i = 0; i < kMesh.akWorld.size(); i++)
        kMesh.akWorld[i] = kXform * kMesh.akModel[i];

    unsigned int uiHits = 0;
    for (int r = 0; r < 400; r++) {
        const NiPoint3 kOrigin = kXform * NiPoint3(kPos(kRng), kPos(kRng), kPos(kRng));
        NiPoint3 kDir(kSide(kRng), kSide(kRng), kSide(kRng));
        if (r % 4 == 0)
            kDir = {0, 0, -1};
        for (bool bFrontOnly : {true, false}) {
            NiRayQuery kFast, kWalk;
            kFast.m_bFrontOnly = kWalk.m_bFrontOnly = bFrontOnly;
            bool bFast = false, bWalk = false;
            spRoot->FindRayIntersections(kOrigin, kDir, kFast, bFast, m_spGeomA, spRoot->m_uiStamp);
            spRoot->GetTree()->FindRayIntersections(kOrigin, kDir, kWalk, bWalk, m_spGeomA,
                                                    spRoot->m_uiStamp);
            EXPECT_EQ(bFast, bWalk);
            ASSERT_EQ(kFast.GetResultCount(), kWalk.GetResultCount()) << "ray " << r;
            for (unsigned int h = 0; h < kFast.GetResultCount(); h++) {
                EXPECT_EQ(kFast.GetResults().GetAt(h)->m_fDistance, kWalk.GetResults().GetAt(h)->m_fDistance);
                EXPECT_EQ(kFast.GetResults().GetAt(h)->m_kIntersect,
                          kWalk.GetResults().GetAt(h)->m_kIntersect);
            }
            uiHits += kFast.GetResultCount();
        }
    }
    EXPECT_GT(uiHits, 200u); // the rays do hit things
}

TEST_F(OBBTreeTest, RaysFindTrianglesOfUnsplitGroups)
{
    // A tree built with a coarse leaf threshold (as a contact search may
    // leave it) still answers rays about every triangle.
    Mesh kMesh;
    for (int i = 0; i < 6; i++)
        kMesh.AddFlat(static_cast<float>(3 * i), 0, 0, 2);
    auto spRoot = kMesh.Build(8);
    ASSERT_FALSE(spRoot->GetTree()->HasChildren());
    NiRayQuery kQuery;
    bool bHit = false;
    spRoot->FindRayIntersections({6.5f, 0.5f, 5}, {0, 0, -1}, kQuery, bHit, m_spGeomA, 0);
    EXPECT_TRUE(bHit);
    ASSERT_EQ(kQuery.GetResultCount(), 1u);
    EXPECT_EQ(kQuery.GetLastResult()->m_kIntersect, NiPoint3(6.5f, 0.5f, 0));
}

TEST_F(OBBTreeTest, ContactSearchToTrianglesMatchesTheTreeWalk)
{
    // Two random soups moving through each other: the root's search down to
    // the triangles and the walk of the tree itself report the same contacts
    // in the same order, and stop at the same one.
    std::mt19937 kRng(5);
    std::uniform_real_distribution<float> kPos(-6.0f, 6.0f);
    std::uniform_real_distribution<float> kSide(-1.5f, 1.5f);
    Mesh kA, kB;
    for (Mesh* pkMesh : {&kA, &kB}) {
        for (int i = 0; i < 400; i++) {
            const NiPoint3 c(kPos(kRng), kPos(kRng), kPos(kRng));
            pkMesh->Add(c, c + NiPoint3(kSide(kRng), kSide(kRng), kSide(kRng)),
                        c + NiPoint3(kSide(kRng), kSide(kRng), kSide(kRng)));
        }
    }
    auto spA = kA.Build();
    auto spB = kB.Build();
    NiTransform kXform;
    kXform.m_Rotate.FromEulerAnglesZXY(0.5f, 0.1f, -0.4f);
    kXform.m_Translate = {3, 1, 0};
    kXform.m_fScale = 1.0f;
    spB->SetTransform(kXform);
    m_spGeomB->SetWorldTransform(kXform);
    for (std::size_t i = 0; i < kB.akWorld.size(); i++)
        kB.akWorld[i] = kXform * kB.akModel[i];
    spA->m_fTimeStep = 0.5f;
    spA->m_kVelocity = {1, 0, 0};
    spB->m_kVelocity = {-2, 0.5f, 0};

    ASSERT_EQ(Contacts(*spA, *spB, -1, -1), 0);
    const std::vector<Seen> kFast = g_kSeen;
    g_kSeen.clear();
    ASSERT_EQ(spA->GetTree()->FindContacts(spB->GetTree(), m_spObject0, m_spObject1, m_spGeomA, m_spGeomB, -1,
                                           -1, spA->m_uiStamp, spB->m_uiStamp),
              0);
    ASSERT_GT(kFast.size(), 20u);
    ASSERT_EQ(kFast.size(), g_kSeen.size());
    for (std::size_t i = 0; i < kFast.size(); i++) {
        EXPECT_EQ(kFast[i].fTime, g_kSeen[i].fTime);
        EXPECT_EQ(kFast[i].kPoint, g_kSeen[i].kPoint);
        EXPECT_EQ(kFast[i].kNormal0, g_kSeen[i].kNormal0);
    }

    g_kSeen.clear();
    g_iStopAfter = 7;
    EXPECT_EQ(Contacts(*spA, *spB, -1, -1), 1);
    ASSERT_EQ(g_kSeen.size(), 7u);
    EXPECT_EQ(g_kSeen.back().kPoint, kFast[6].kPoint);
}
