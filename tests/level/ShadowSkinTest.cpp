// Shadow skins: slab membership, the far-triangle skip, the split into shared
// and own sets, the sets a second start takes from the cooked cache (and
// misses once the skin's source changes), and stored skins whose sets do not
// match the chunks.
#include "level/LevelTestSupport.h"
#include "level/TrackTestSupport.h"
#include "level/VoskRaceChunkVizMgr.h"

#include "engine/geometry/NiTriShape.h"
#include "engine/scene/NiNode.h"
#include "platform/physics/PhysicsKit.h"
#include "platform/physics/PhysicsKitCooked.h"
#include "support/TempDirFixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <vector>

using namespace track_test;

namespace {

void AddTriangle(CShadowSkin& skin, const NiPoint3& a, const NiPoint3& b, const NiPoint3& c)
{
    skin.m_aVertices.Add(a);
    skin.m_aVertices.Add(b);
    skin.m_aVertices.Add(c);
}

} // namespace

TEST(ShadowSkinTest, SlabTakesTrianglesBetweenTheTwoPlanes)
{
    CVoskRCPtr<CShadowSkin> skin = new CShadowSkin;
    const NiPoint3 x(1, 0, 0);
    AddTriangle(*skin, NiPoint3(120, 0, 0), NiPoint3(130, 5, 0),
                NiPoint3(125, -5, 0)); // beyond the next plane
    AddTriangle(*skin, NiPoint3(-30, 0, 0), NiPoint3(-20, 5, 0),
                NiPoint3(-25, -5, 0)); // behind its own plane
    AddTriangle(*skin, NiPoint3(-10, 0, 0), NiPoint3(110, 5, 0), NiPoint3(-10, -5, 0)); // across both
    AddTriangle(*skin, NiPoint3(40, 0, 0), NiPoint3(50, 5, 0), NiPoint3(45, -5, 0));    // inside
    AddTriangle(*skin, NiPoint3(100, 0, 0), NiPoint3(110, 5, 0), NiPoint3(105, -5, 0)); // on the next plane
    CShadowSkinTriangles slab;
    skin->BuildSlab(slab, NiPoint3(0, 0, 0), x, NiPoint3(100, 0, 0), x);
    ASSERT_EQ(slab.m_aTriangles.GetSize(), 2u);
    EXPECT_EQ(slab.m_aTriangles[0], 6);
    EXPECT_EQ(slab.m_aTriangles[1], 9);
}

TEST(ShadowSkinTest, FarTrianglesAreSkipped)
{
    CVoskRCPtr<CShadowSkin> skin = new CShadowSkin;
    // Centroid 2600 from the start origin, vertices within 100 of it: skipped
    // although it lies between the planes.
    AddTriangle(*skin, NiPoint3(2600, 100, 0), NiPoint3(2600, -50, 86.6f), NiPoint3(2600, -50, -86.6f));
    AddTriangle(*skin, NiPoint3(2400, 100, 0), NiPoint3(2400, -50, 86.6f), NiPoint3(2400, -50, -86.6f));
    CShadowSkinTriangles slab;
    skin->BuildSlab(slab, NiPoint3(0, 0, 0), NiPoint3(1, 0, 0), NiPoint3(5000, 0, 0), NiPoint3(1, 0, 0));
    ASSERT_EQ(slab.m_aTriangles.GetSize(), 1u);
    EXPECT_EQ(slab.m_aTriangles[0], 3);
}

TEST(ShadowSkinTest, RingSlabsAreTheSlabsOneByOne)
{
    // Triangles scattered over a ring of eight planes 300 apart (radius
    // about 390), some far past the reach of a slab's origin.
    CVoskRCPtr<CShadowSkin> skin = new CShadowSkin;
    for (int i = 0; i < 400; ++i) {
        const float a = 0.05f * float(i), r = 200.0f + float(i % 37) * 20.0f;
        const NiPoint3 at(r * std::cos(a), r * std::sin(a), float(i % 5) * 10.0f);
        AddTriangle(*skin, at, at + NiPoint3(30, 5, 0), at + NiPoint3(-5, 40, 2));
    }
    constexpr std::uint32_t kPlanes = 8;
    NiPoint3 origins[kPlanes], normals[kPlanes];
    CVoskRCPtr<CShadowSkinTriangles> ring[kPlanes];
    CShadowSkinTriangles* out[kPlanes];
    for (std::uint32_t i = 0; i < kPlanes; ++i) {
        const float a = 6.2831853f * float(i) / float(kPlanes);
        origins[i] = NiPoint3(390.0f * std::cos(a), 390.0f * std::sin(a), 0.0f);
        normals[i] = NiPoint3(-std::sin(a), std::cos(a), 0.0f);
        ring[i] = new CShadowSkinTriangles;
        out[i] = ring[i].Get();
    }
    skin->BuildRingSlabs(out, origins, normals, kPlanes);
    std::uint32_t taken = 0;
    for (std::uint32_t i = 0; i < kPlanes; ++i) {
        SCOPED_TRACE(i);
        CShadowSkinTriangles one;
        const std::uint32_t next = (i + 1) % kPlanes;
        skin->BuildSlab(one, origins[i], normals[i], origins[next], normals[next]);
        ASSERT_EQ(ring[i]->m_aTriangles.GetSize(), one.m_aTriangles.GetSize());
        for (std::uint32_t k = 0; k < one.m_aTriangles.GetSize(); ++k)
            EXPECT_EQ(ring[i]->m_aTriangles[k], one.m_aTriangles[k]);
        taken += one.m_aTriangles.GetSize();
    }
    EXPECT_GT(taken, 400u) << "every triangle in some slab, those across planes in two";
}

TEST(ShadowSkinTest, SplitSetsCoverEachTriangleOnceAroundEveryChunk)
{
    CVoskRCPtr<CVoskRaceChunkVizMgr> manager = new CVoskRaceChunkVizMgr(true, false);
    CVoskRaceChunkSystem& system = *manager->GetChunkSystem();
    MakeRing(system, 10, 1000.0f);
    CVoskRCPtr<CShadowSkin> skin = new CShadowSkin;
    // A strip of triangles along the ring, and one long triangle spanning
    // chunks 4 and 5.
    for (int i = 0; i < 40; ++i) {
        const NiPoint3 a = RingPoint(i, 40, 990.0f), b = RingPoint(i, 40, 1010.0f),
                       c = RingPoint(i + 1, 40, 1000.0f);
        AddTriangle(*skin, a, b, c);
    }
    const std::int32_t spanning = static_cast<std::int32_t>(skin->m_aVertices.GetSize());
    AddTriangle(*skin, RingPoint(40, 100, 995.0f), RingPoint(40, 100, 1005.0f), RingPoint(58, 100, 1000.0f));
    manager->SetShadowSkin(skin.Get());
    EXPECT_EQ(skin->m_iUserCount, 20);
    for (int chunk = 0; chunk < 10; ++chunk) {
        CShadowSkinTriangles* sets[4];
        std::int32_t count = 0;
        const NiPoint3 at = RingPoint(4 * chunk + 1, 40, 1000.0f);
        ASSERT_EQ(manager->GetShadowSkinTriangles(at, NiPoint3(0, 0, 0), sets, count, -1), chunk);
        ASSERT_EQ(count, 4);
        std::multiset<std::int32_t> seen;
        for (CShadowSkinTriangles* set : sets)
            for (std::int32_t t : set->m_aTriangles)
                seen.insert(t);
        for (std::int32_t t : seen)
            EXPECT_EQ(seen.count(t), 1u) << "chunk " << chunk << " triangle " << t;
        if (chunk == 5) {
            EXPECT_EQ(seen.count(spanning), 1u);
            EXPECT_LT(system.GetChunk(5)->m_spOwnTriangles->m_aTriangles.Find(spanning), 0);
        }
    }
}

TEST(ShadowSkinTest, StoredSkinWithTheWrongSetCountUsesTheWholeTrack)
{
    CVoskRCPtr<CVoskRaceChunkVizMgr> manager = new CVoskRaceChunkVizMgr(true, false);
    MakeRing(*manager->GetChunkSystem(), 3, 100.0f);
    NiPointer<NiNode> root = new NiNode;
    NiPointer<NiVoskShadowSkinStreamable> stored = new NiVoskShadowSkinStreamable;
    for (int i = 0; i < 6; ++i)
        stored->m_aVertices.Add(NiPoint3(static_cast<float>(i), 0, 0));
    stored->m_aFirstSets.Add(new CShadowSkinTriangles);
    stored->m_aSecondSets.Add(new CShadowSkinTriangles);
    root->AttachChild(stored);
    CVoskRCPtr<CShadowSkin> skin = CShadowSkin::Create(root);
    EXPECT_EQ(stored->GetParent(), nullptr);
    manager->SetShadowSkin(skin.Get());
    EXPECT_EQ(skin->m_aVertices.GetSize(), 6u);
    EXPECT_FALSE(skin->m_spStream);
    CShadowSkinTriangles* sets[4];
    std::int32_t count = 0;
    manager->GetShadowSkinTriangles(NiPoint3(0, 0, 0), NiPoint3(0, 0, 0), sets, count, -1);
    ASSERT_EQ(count, 1);
    EXPECT_EQ(sets[0]->m_aTriangles.GetSize(), 2u);
}

namespace {

// A ring of ten chunks with a strip of skin triangles along it, its sets
// set (and cooked when a cooked folder is set).
struct SSkinRing {
    CVoskRCPtr<CVoskRaceChunkVizMgr> manager = new CVoskRaceChunkVizMgr(true, false);
    CVoskRCPtr<CShadowSkin> skin = new CShadowSkin;
    SSkinRing()
    {
        MakeRing(*manager->GetChunkSystem(), 10, 1000.0f);
        for (int i = 0; i < 40; ++i)
            AddTriangle(*skin, RingPoint(i, 40, 990.0f), RingPoint(i, 40, 1010.0f),
                        RingPoint(i + 1, 40, 1000.0f));
        manager->SetShadowSkin(skin.Get());
    }
    // Each chunk's first and second set, in chunk order.
    std::vector<std::vector<std::int32_t>> Sets() const
    {
        std::vector<std::vector<std::int32_t>> sets;
        CVoskRaceChunkSystem& system = *manager->GetChunkSystem();
        for (std::int32_t i = 0; i < system.GetChunkCount(); ++i)
            for (const CShadowSkinTriangles* set : {system.GetChunk(i)->m_spSharedTriangles.Get(),
                                                    system.GetChunk(i)->m_spOwnTriangles.Get()}) {
                EXPECT_EQ(set->GetSkin(), skin.Get());
                sets.emplace_back(set->m_aTriangles.begin(), set->m_aTriangles.end());
            }
        return sets;
    }
};

class ShadowSkinCookedTest : public TempDirTest {
protected:
    void TearDown() override
    {
        PhysKitSetCookedFolder(nullptr);
        TempDirTest::TearDown();
    }
    // The one skin record of the folder.
    std::filesystem::path Record() const
    {
        std::vector<std::filesystem::path> found;
        for (const auto& entry : std::filesystem::directory_iterator(Dir() / "cooked"))
            if (entry.path().extension() == ".skin")
                found.push_back(entry.path());
        EXPECT_EQ(found.size(), 1u);
        return found.empty() ? std::filesystem::path() : found[0];
    }
    // Replaces the record by one of the same key holding the payload.
    void Forge(const std::filesystem::path& path, const std::vector<std::uint32_t>& words) const
    {
        std::ifstream in(path, std::ios::binary);
        const std::string bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
        physkit::cooked::SKey key;
        ASSERT_GE(bytes.size(), 32u);
        std::memcpy(&key.m_uiHigh, bytes.data() + 16, 8);
        std::memcpy(&key.m_uiLow, bytes.data() + 24, 8);
        const std::string payload(reinterpret_cast<const char*>(words.data()), words.size() * 4);
        std::ofstream(path, std::ios::binary | std::ios::trunc) << physkit::cooked::EncodeData(key, payload);
    }
};

} // namespace

TEST_F(ShadowSkinCookedTest, SecondStartTakesTheCookedSetsAndRefusesBadOnes)
{
    const std::vector<std::vector<std::int32_t>> built = SSkinRing().Sets();
    PhysKitSetCookedFolder((Dir() / "cooked").string().c_str());
    EXPECT_EQ(SSkinRing().Sets(), built) << "cooking changes nothing";
    const std::filesystem::path record = Record();
    EXPECT_EQ(SSkinRing().Sets(), built) << "taken from the record";

    // The record is what is taken: one of the same key whose first chunk
    // holds triangle 3 alone in both sets, every other set empty.
    std::vector<std::uint32_t> words = {1, 3, 1, 3};
    words.resize(words.size() + 18, 0);
    Forge(record, words);
    const std::vector<std::vector<std::int32_t>> taken = SSkinRing().Sets();
    ASSERT_EQ(taken.size(), 20u);
    EXPECT_EQ(taken[0], std::vector<std::int32_t>{3});
    EXPECT_EQ(taken[1], std::vector<std::int32_t>{3});
    EXPECT_TRUE(taken[19].empty());

    // Sealed records whose sets cannot be this skin's are built again: a
    // first set of one triangle below is followed by nineteen empty ones
    // (by twenty for the one set too many).
    const std::vector<std::pair<const char*, std::vector<std::uint32_t>>> bad = {
        {"past the skin's 120 vertices", {1, 120}},
        {"not a triangle's first vertex", {1, 4}},
        {"negative", {1, 0xFFFFFFFDu}},
        {"a count past the bytes", {70000}},
        {"nineteen sets missing", {1, 3, 0}},
        {"one set too many", {1, 3}},
    };
    for (const auto& [what, first] : bad) {
        SCOPED_TRACE(what);
        std::vector<std::uint32_t> forged = first;
        if (first.size() == 2)
            forged.resize(forged.size() + (first[1] == 3 ? 20 : 19), 0);
        Forge(record, forged);
        EXPECT_EQ(SSkinRing().Sets(), built);
    }
}

namespace {

// A scene whose one shadow receiver holds a band of triangles along a ring
// of radius 1000 (shared corners, as ground meshes have them).
NiPointer<NiNode> ReceiverScene(const NiPoint3& moved = NiPoint3(0, 0, 0),
                                const NiPoint3& lastCornerShift = NiPoint3(0, 0, 0))
{
    constexpr std::uint16_t kSteps = 40;
    const std::uint16_t vertices = 2 * (kSteps + 1);
    auto* points = new NiPoint3[vertices];
    for (std::uint16_t i = 0; i <= kSteps; ++i) {
        points[2 * i] = RingPoint(i, kSteps, 990.0f);
        points[2 * i + 1] = RingPoint(i, kSteps, 1010.0f);
    }
    points[vertices - 1] = points[vertices - 1] + lastCornerShift;
    auto* list = new std::uint16_t[6 * kSteps];
    for (std::uint16_t i = 0; i < kSteps; ++i) {
        const std::uint16_t a = 2 * i, quad[6] = {a,
                                                  std::uint16_t(a + 1),
                                                  std::uint16_t(a + 2),
                                                  std::uint16_t(a + 1),
                                                  std::uint16_t(a + 3),
                                                  std::uint16_t(a + 2)};
        std::copy(std::begin(quad), std::end(quad), list + 6 * i);
    }
    NiPointer<NiNode> root = level_test::MakeNode("Scene Root");
    NiNode* receiver =
        level_test::MakeNode("CHC0", "[Viz]\r\nIsShadowReceiver=1\r\n[PHYSICS]\r\nActive=0\r\n", root);
    receiver->SetTranslate(moved);
    receiver->AttachChild(new NiTriShape(vertices, points, nullptr, nullptr, nullptr, 2 * kSteps, list));
    root->Update(0.0f, true);
    return root;
}

// The sets a ring of ten chunks takes from the scene's skin.
std::vector<std::vector<std::int32_t>> ReceiverSets(NiNode* root)
{
    CVoskRCPtr<CVoskRaceChunkVizMgr> manager = new CVoskRaceChunkVizMgr(true, false);
    CVoskRaceChunkSystem& system = *manager->GetChunkSystem();
    MakeRing(system, 10, 1000.0f);
    CVoskRCPtr<CShadowSkin> skin = CShadowSkin::Create(root);
    manager->SetShadowSkin(skin.Get());
    std::vector<std::vector<std::int32_t>> sets;
    for (std::int32_t i = 0; i < system.GetChunkCount(); ++i)
        for (const CShadowSkinTriangles* set :
             {system.GetChunk(i)->m_spSharedTriangles.Get(), system.GetChunk(i)->m_spOwnTriangles.Get()})
            sets.emplace_back(set->m_aTriangles.begin(), set->m_aTriangles.end());
    return sets;
}

} // namespace

// A collected skin's sets are kept by what the skin was collected from: the
// same receivers find their record again, and a receiver moved or a corner
// of its geometry changed misses it (a forged record of the same key shows
// which is taken).
TEST_F(ShadowSkinCookedTest, ChangedReceiversMissTheCookedSets)
{
    const auto built = ReceiverSets(ReceiverScene());
    const auto builtMoved = ReceiverSets(ReceiverScene(NiPoint3(0, 0, 3)));
    const auto builtBent = ReceiverSets(ReceiverScene(NiPoint3(0, 0, 0), NiPoint3(0, 300, 0)));
    ASSERT_NE(builtBent, built) << "the bent corner moves a triangle between slabs";
    PhysKitSetCookedFolder((Dir() / "cooked").string().c_str());
    EXPECT_EQ(ReceiverSets(ReceiverScene()), built);
    std::vector<std::uint32_t> words = {1, 3, 1, 3};
    words.resize(words.size() + 18, 0);
    Forge(Record(), words);
    const auto taken = ReceiverSets(ReceiverScene());
    ASSERT_EQ(taken.size(), 20u);
    EXPECT_EQ(taken[0], std::vector<std::int32_t>{3}) << "the same receivers take the record";
    EXPECT_EQ(ReceiverSets(ReceiverScene(NiPoint3(0, 0, 3))), builtMoved);
    EXPECT_EQ(ReceiverSets(ReceiverScene(NiPoint3(0, 0, 0), NiPoint3(0, 300, 0))), builtBent);
}
