// The chunk visibility manager: visible ranges by viewing direction, road
// direction, frustum tests, visible-time stamps, object registration, large
// objects, queries without chunks, and the [ChunkSystem] settings.
#include "level/LevelTestSupport.h"
#include "level/TrackTestSupport.h"
#include "level/VoskRaceChunkVizMgr.h"

#include "engine/render/NiCamera.h"
#include "foundation/VoskIniFile.h"

#include <gtest/gtest.h>

#include <algorithm>

using namespace track_test;

namespace {

// Builds a closed ring of chunks, places a camera on it and checks which chunks and objects the
// manager shows. Look turns the camera relative to the road and runs UpdateVisibility; the results
// are then read from the hidden flags and time stamps of the chunk system, which the fixture and
// the manager share. Other tests register objects with chunks, ask for lighting and shadow data,
// or read settings, partly on a manager that has no chunks.
constexpr int kChunks = 40;
constexpr float kRadius = 4000.0f;
// Look compares its angle with kBack and kAcross by exact equality, so pass these constants and
// not a computed angle when the exact direction matters.
constexpr float kBack = 3.14159265f;
constexpr float kAcross = 1.5707963f;

struct Fixture {
    CVoskRCPtr<CVoskRaceChunkVizMgr> manager = new CVoskRaceChunkVizMgr(true, false);
    NiPointer<NiNode> root = new NiNode;
    NiPointer<NiCamera> camera = new NiCamera;
    // Refers into the manager, so it must stay declared after it: members are initialised in the
    // order of their declaration.
    CVoskRaceChunkSystem& system = *manager->GetChunkSystem();

    explicit Fixture(int chunks = kChunks, int ahead = 10, int back = 8, int minimum = 2)
    {
        for (int i = 0; i < chunks; ++i)
            system.AddChunk(RingPoint(i, chunks, kRadius));
        // The planes are computed once the ring is complete. The defaults must be set before the
        // ranges, which turn them into each chunk's own look-ahead, limited by the size of the
        // ring.
        system.ComputeChunkPlanes();
        system.SetDefaults(ahead, back, minimum);
        system.ComputeChunkRanges();
    }

    // Camera at the chunk's origin looking along the road direction turned by
    // the angle (0 along, pi back, pi/2 across).
    void Look(int chunk, float angle, float lod = 1.0f, float time = 1.0f)
    {
        // The road direction the manager uses: the mean of five normals.
        NiPoint3 n(0, 0, 0);
        const int count = system.GetChunkCount();
        // WrapIndex carries the sum over the ring's end. The limit to the chunk count keeps a ring
        // of three from counting a chunk twice.
        for (int k = 0; k < (count < 5 ? count : 5); ++k)
            n += system.GetChunk(system.WrapIndex(chunk, k))->m_kNormal;
        n.Normalize();
        // Exact directions for the three views, so the agreement is exactly
        // 1, -1 or 0.
        NiPoint3 dir(n.x * std::cos(angle) - n.y * std::sin(angle),
                     n.x * std::sin(angle) + n.y * std::cos(angle), 0);
        // The float cosine of kAcross is not exactly 0, so the turned direction would agree
        // slightly with or against the road and could select a one-sided range instead of both
        // sides.
        if (angle == kAcross)
            dir = NiPoint3(-n.y, n.x, 0);
        else if (angle == kBack)
            dir = -n;
        const NiPoint3 up(0, 0, 1);
        // This is the direction crossed with up, which keeps the three columns perpendicular as
        // long as the direction is level.
        const NiPoint3 right(dir.y, -dir.x, 0);
        // Columns: viewing direction, up, right.
        const NiMatrix3 rotate(dir.x, up.x, right.x, dir.y, up.y, right.y, dir.z, up.z, right.z);
        camera->SetRotate(rotate);
        camera->SetTranslate(system.GetChunk(chunk)->m_kOrigin + NiPoint3(0, 0, 2));
        camera->SetLODAdjust(lod);
        NiFrustum frustum;
        // The far plane lies well beyond the ring, so distance alone does not drop a chunk from
        // the frustum.
        frustum.m_fFar = 100000.0f;
        camera->SetFrustum(frustum);
        // Update carries the local rotation and translation into the world transform, so it has to
        // come before the visibility pass.
        camera->Update(0.0f);
        manager->UpdateVisibility(camera, nullptr, time);
    }

    // The indices come out in ascending order, which is why Span sorts its own.
    std::vector<int> Visible() const
    {
        std::vector<int> out;
        for (int i = 0; i < system.GetChunkCount(); ++i)
            if (!system.GetChunk(i)->m_ucHidden)
                out.push_back(i);
        return out;
    }
};

// Both ends are included. The count is added just once, so first may go down to -count but no
// lower: Span(-1, 11, 40) gives 0 to 11 and 39.
std::vector<int> Span(int first, int last, int count)
{
    std::vector<int> out;
    for (int i = first; i <= last; ++i)
        out.push_back((i + count) % count);
    std::sort(out.begin(), out.end());
    return out;
}

} // namespace

TEST(ChunkVizMgrTest, RangesAlongBackAndAcrossTheRoad)
{
    Fixture f;
    // With 10 ahead, 8 back and a minimum of 2, looking along the road from chunk 20 gives 20 - 2
    // to 20 + 10. Looking back gives 20 - 8 to 20 + 2, the minimum now lying on the other side,
    // and looking across takes both long sides, 12 to 30.
    f.Look(20, 0.0f);
    EXPECT_NEAR(f.system.m_fAgreement, 1.0f, 1e-3f);
    EXPECT_EQ(f.Visible(), Span(18, 30, kChunks));
    f.Look(20, kBack);
    EXPECT_EQ(f.Visible(), Span(12, 22, kChunks));
    f.Look(20, kAcross);
    EXPECT_EQ(f.Visible(), Span(12, 30, kChunks));
    // Wrapping at the ring's start.
    f.Look(1, 0.0f);
    EXPECT_EQ(f.Visible(), Span(-1, 11, kChunks));
}

TEST(ChunkVizMgrTest, RoadDirectionUsesUpToFiveNormals)
{
    // Three chunks use all their normals; twelve use the first five.
    for (int count : {3, 12}) {
        Fixture f(count);
        f.Look(0, 0.0f);
        NiPoint3 sum(0, 0, 0);
        for (int k = 0; k < (count < 5 ? count : 5); ++k)
            sum += f.system.GetChunk(k)->m_kNormal;
        sum.Normalize();
        EXPECT_NEAR((f.system.m_kRoadDirection - sum).Length(), 0.0f, 1e-5f) << count;
    }
}

TEST(ChunkVizMgrTest, RangeWiderThanTheRingShowsEveryChunkOnce)
{
    // 50 ahead is cut to the 12 chunks there are, so the wrapped range cannot run round the ring
    // several times.
    Fixture f(12, 50, 50, 5);
    EXPECT_EQ(f.system.GetChunk(0)->m_iLookAhead, 12);
    f.Look(3, kAcross);
    EXPECT_EQ(f.Visible().size(), 12u);
}

TEST(ChunkVizMgrTest, LodAdjustDecidesTheFrustumTestAndTimesAreStamped)
{
    Fixture f;
    // At a LOD adjust of 1 the range alone decides: chunk 18 is behind the camera but within the
    // minimum of 2, so it shows and is stamped with 5.
    f.Look(20, 0.0f, 1.0f, 5.0f);
    EXPECT_FALSE(f.system.GetChunk(18)->m_ucHidden);
    EXPECT_EQ(f.system.GetChunk(18)->m_fLastVisibleTime, 5.0f);
    // The mirror's camera tests spheres: chunk 18 lies well behind the camera.
    f.Look(20, 0.0f, 0.35f, 6.0f);
    EXPECT_TRUE(f.system.GetChunk(18)->m_ucHidden);
    // A hidden chunk keeps its old stamp, so the value tells when it was last seen.
    EXPECT_EQ(f.system.GetChunk(18)->m_fLastVisibleTime, 5.0f);
    EXPECT_FALSE(f.system.GetChunk(22)->m_ucHidden);
    EXPECT_EQ(f.system.GetChunk(22)->m_fLastVisibleTime, 6.0f);
    EXPECT_TRUE(f.system.GetChunk(18)->m_spRoot->GetAppCulled());
}

TEST(ChunkVizMgrTest, ObjectsRegisterMoveAndLargeObjectsStayShown)
{
    Fixture f;
    CVoskRCPtr<CVoskGameLevel> level = new CVoskGameLevel;
    auto* car = new level_test::TraceObject(VoskString("car"), nullptr, nullptr);
    auto* hall = new level_test::TraceObject(VoskString("hall"), nullptr, nullptr);
    auto* shed = new level_test::TraceObject(VoskString("shed"), nullptr, nullptr);
    level->AddGameObject(car);
    level->AddGameObject(hall);
    level->AddGameObject(shed);
    // The chunk number in the node's text places the car in chunk 7, although its node has been
    // given no bound yet.
    NiNode* carNode = level_test::MakeNode("car", "[Viz]\r\nChunkNumber=7\r\n");
    car->SetNode(carNode, 2);
    NiNode* hallNode = level_test::MakeNode("hall");
    hall->SetNode(hallNode, 1);
    // The hall and the shed differ just in radius: 1280 already counts as large, 1279.9 still
    // belongs to a chunk.
    hallNode->SetWorldBound(NiBound(RingPoint(3, kChunks, kRadius), 1280.0f));
    NiNode* shedNode = level_test::MakeNode("shed");
    shed->SetNode(shedNode, 1);
    shedNode->SetWorldBound(NiBound(RingPoint(3, kChunks, kRadius), 1279.9f));
    f.manager->RegisterObject(car);
    f.manager->RegisterObject(hall);
    f.manager->RegisterObject(shed);
    auto* record = static_cast<CVoskRaceGameObjectVizInfo*>(car->GetVizRecord());
    ASSERT_TRUE(record);
    EXPECT_EQ(record->m_iChunk, 7);
    EXPECT_EQ(f.system.GetChunk(7)->m_aObjects.GetSize(), 1u);
    ASSERT_EQ(f.system.m_aLargeObjects.GetSize(), 1u);
    EXPECT_EQ(f.system.m_aLargeObjects[0].Get(), hall);
    // Far from the camera: the chunk's objects hide, the large one shows.
    f.Look(30, 0.0f);
    // From chunk 30 the range is 28 to 39 and 0, which leaves out the car's chunk 7 and the
    // surroundings of chunk 3, where the shed stands.
    EXPECT_TRUE(carNode->GetAppCulled());
    EXPECT_TRUE(shedNode->GetAppCulled());
    EXPECT_FALSE(hallNode->GetAppCulled());
    // Moving to chunk 31 re-registers there and shows it.
    carNode->SetWorldBound(NiBound(RingPoint(31, kChunks, kRadius) * 1.001f, 1.0f));
    // The move goes by the node's new bound and overrides the ChunkNumber=7 in its text. The car
    // changes lists while its record stays the same object with a new chunk index.
    f.manager->OnObjectMoved(car);
    EXPECT_EQ(record->m_iChunk, 31);
    EXPECT_EQ(f.system.GetChunk(7)->m_aObjects.GetSize(), 0u);
    f.Look(30, 0.0f);
    EXPECT_FALSE(carNode->GetAppCulled());
    f.manager->UnregisterObject(hall);
    EXPECT_EQ(f.system.m_aLargeObjects.GetSize(), 0u);
    f.manager->UnregisterObject(car);
    EXPECT_EQ(f.system.GetChunk(31)->m_aObjects.GetSize(), 0u);
    // Unregistering also takes the record off the object, so the pointer fetched above is not used
    // from here on.
    EXPECT_EQ(car->GetVizRecord(), nullptr);
}

TEST(ChunkVizMgrTest, ZeroChunksAnswerNothing)
{
    CVoskRCPtr<CVoskRaceChunkVizMgr> manager = new CVoskRaceChunkVizMgr(true, false);
    NiPointer<NiCamera> camera = new NiCamera;
    camera->Update(0.0f);
    manager->UpdateVisibility(camera, nullptr, 1.0f);
    CVoskRCPtr<CVoskGameLevel> level = new CVoskGameLevel;
    auto* thing = new level_test::TraceObject(VoskString("thing"), nullptr, nullptr);
    level->AddGameObject(thing);
    thing->SetNode(level_test::MakeNode("thing"), 2);
    manager->RegisterObject(thing);
    // Without chunks the object still gets a record, and -1 in it stands for no chunk.
    EXPECT_EQ(static_cast<CVoskRaceGameObjectVizInfo*>(thing->GetVizRecord())->m_iChunk, -1);
    CShadowSkinTriangles* sets[4];
    // Starts at 9, as the flag below starts at 3, so that a 0 afterwards proves the call wrote its
    // outputs even though it found nothing.
    std::int32_t count = 9;
    EXPECT_EQ(manager->GetShadowSkinTriangles(NiPoint3(0, 0, 0), NiPoint3(0, 0, 0), sets, count, -1), -1);
    EXPECT_EQ(count, 0);
    NiNode* nodes[4];
    manager->CollectRoadNodeObjects(NiPoint3(0, 0, 0), NiPoint3(0, 0, 0), 1.0f, 4, nodes, count, -1);
    EXPECT_EQ(count, 0);
    NiColorA colour;
    std::uint8_t flag = 3;
    NiPoint3 position;
    // With no chunk to ask, the answer is a grey of 0.6, flag 0 and the given position lowered by
    // 20, from z 30 to 10.
    EXPECT_EQ(manager->GetGroundLighting(NiPoint3(1, 2, 30), colour, flag, position, -1), -1);
    EXPECT_EQ(colour.r, 0.6f);
    EXPECT_EQ(flag, 0);
    EXPECT_EQ(position, NiPoint3(1, 2, 10));
    NiPointer<NiNode> somewhere = level_test::MakeNode("x");
    EXPECT_EQ(manager->GetCameraCeiling(somewhere), 0.0f);
}

TEST(ChunkVizMgrTest, GroundLightingFromColourLists)
{
    Fixture f(4);
    CVoskRCPtr<CChunkColorList> list = new CChunkColorList;
    list->m_aPoints.Add(SChunkColorPoint{10, 0, 0, 255, 0, 51, 6});
    list->m_aPoints.Add(SChunkColorPoint{-30, 0, 0, 0, 255, 0, 2});
    f.system.GetChunk(0)->m_spColors = list;
    NiColorA colour;
    std::uint8_t flag = 0;
    NiPoint3 position;
    // Absolute positions (the list's mode is -1 here): the point near (10, 0, 0)
    // lies nearer chunk 0's list point than any other.
    const NiPoint3 origin = f.system.GetChunk(0)->m_kOrigin;
    // The point stores whole 16-bit coordinates, so the cast drops the fraction; the position
    // expected below goes through the same cast. The blue byte 51 comes back as 51 / 255 = 0.2.
    list->m_aPoints[0].x = static_cast<std::int16_t>(origin.x + 10);
    EXPECT_EQ(f.manager->GetGroundLighting(origin + NiPoint3(11, 0, 0), colour, flag, position, -1), 0);
    EXPECT_EQ(flag, 6);
    EXPECT_NEAR(colour.b, 0.2f, 1e-6f);
    EXPECT_EQ(position.x, static_cast<float>(static_cast<std::int16_t>(origin.x + 10)));
}

TEST(ChunkVizMgrTest, SettingsAreClampedAndAddedToTheTrackFile)
{
    CVoskRCPtr<CVoskRaceChunkVizMgr> manager = new CVoskRaceChunkVizMgr(true, false);
    CVoskRCPtr<CVoskIniFile> ini = new CVoskIniFakeFile(
        VoskString(""), VoskString("[ChunkSystem]\r\nLookAheadNrChunks=0\r\nMinimumNrChunks=30\r\n"));
    // A look-ahead of 0 is out of range and becomes 50, while 30 is accepted as the minimum.
    // Reading also writes entries the file lacks, such as LookBackNrChunks, back into it with
    // their defaults.
    manager->ReadSettings(ini.Get());
    EXPECT_EQ(manager->GetChunkSystem()->GetDefaultLookAhead(), 50);
    EXPECT_EQ(manager->GetChunkSystem()->GetDefaultMinimum(), 30);
    EXPECT_EQ(ini->GetString("ChunkSystem", "LookBackNrChunks", ""), VoskString("50"));
    EXPECT_EQ(ini->GetString("ChunkSystem", "DebugLeaveDelimitersInScene", ""), VoskString("0"));
}
