// The race chunk system: rings, chunk search, delimiters and ranges, the
// build from a scene, the static scan and landmarks.
#include "level/LevelTestSupport.h"
#include "level/TrackTestSupport.h"
#include "level/VoskRaceChunkSystemScan.h"
#include "level/VoskWaypointSystem.h"

#include "engine/geometry/NiTriShape.h"
#include "foundation/VoskIniFile.h"

#include <gtest/gtest.h>

using namespace track_test;

namespace {

// Checks the chunk ring from plain geometry up to a full scene. The early tests build a ring by
// hand, set delimiter fields on single chunks, call ComputeChunkRanges and compare the resulting
// counts. The later ones let Init assemble the ring from named chunk roots, a chunk list,
// waypoints and delimiters, and look at what it took out of the scene. The last two cover the
// static scan: which names it accepts and which geometry it reports as unknown. Ranges must be
// computed after the delimiters are set, by the test itself or by Init.
CVoskRaceChunkDelimiter* Delimit(CVoskRaceChunkSystem& system, int chunk)
{
    auto* d = new CVoskRaceChunkDelimiter;
    system.GetChunk(chunk)->SetDelimiter(d);
    return d;
}

// Collects the counts in chunk order, so that a test can compare the whole ring at once and a
// failure prints all values.
std::vector<int> LookAheads(const CVoskRaceChunkSystem& system)
{
    std::vector<int> out;
    for (int i = 0; i < system.GetChunkCount(); ++i)
        out.push_back(system.GetChunk(i)->m_iLookAhead);
    return out;
}

} // namespace

TEST(RaceChunkTest, OneChunkRingHasNoNormalAndHoldsEveryPoint)
{
    CVoskRaceChunkSystem system(true);
    MakeRing(system, 1, 100.0f);
    // A single chunk has no neighbour to give it a direction, so its normal stays zero. No point
    // can then lie behind its plane, and even a point a million units out belongs to chunk 0, with
    // or without a hint.
    EXPECT_EQ(system.GetChunk(0)->m_kNormal, NiPoint3(0, 0, 0));
    for (const NiPoint3& p : {NiPoint3(0, 0, 0), NiPoint3(-500, 20, 3), NiPoint3(1e6f, -1e6f, 0)}) {
        EXPECT_EQ(system.FindChunkIndex(p, -1), 0);
        EXPECT_EQ(system.FindChunkIndex(p, 0), 0);
    }
}

TEST(RaceChunkTest, EmptySystemAnswersMinusOneAndRejectsBadIndices)
{
    CVoskRaceChunkSystem system(true);
    // Asked before any chunk is added: both searches must cope with an empty ring.
    EXPECT_EQ(system.FindChunkIndex(NiPoint3(1, 2, 3), -1), -1);
    EXPECT_EQ(system.FindNearestChunk(NiPoint3(1, 2, 3)), -1);
    MakeRing(system, 4, 100.0f);
    EXPECT_FALSE(system.HasChunk(-1));
    EXPECT_FALSE(system.HasChunk(4));
    EXPECT_TRUE(system.HasChunk(3));
    // 0 - 41 is -41, and adding 44, eleven rounds of 4, gives 3. A plain remainder would stay
    // negative.
    EXPECT_EQ(system.WrapIndex(0, -41), 3);
    // A hint that names no chunk is treated as none.
    EXPECT_EQ(system.FindChunkIndex(RingPoint(2, 4, 100.0f), 99), 2);
}

TEST(RaceChunkTest, PointOnAPlaneCountsAsInFront)
{
    CVoskRaceChunkSystem system(true);
    MakeRing(system, 8, 1000.0f);
    const CVoskRaceChunk* chunk = system.GetChunk(2);
    // The normal turned a quarter in the horizontal plane. Its dot product with the normal is
    // zero, so moving 5 units along it stays on the chunk's plane.
    const NiPoint3 across(-chunk->m_kNormal.y, chunk->m_kNormal.x, 0.0f);
    const NiPoint3 onPlane = chunk->m_kOrigin + across * 5.0f;
    // The hint is set to the chunk before, the one after and the chunk itself; the starting point
    // of the search must not change the answer.
    EXPECT_EQ(system.FindChunkIndex(onPlane, 1), 2);
    EXPECT_EQ(system.FindChunkIndex(onPlane, 3), 2);
    EXPECT_EQ(system.FindChunkIndex(onPlane, 2), 2);
    // Half a unit back along the normal is behind plane 2, which makes the point part of chunk 1.
    EXPECT_EQ(system.FindChunkIndex(onPlane - chunk->m_kNormal * 0.5f, 3), 1);
}

TEST(RaceChunkTest, FindChunkIndexAlongADrivenPathAgreesWithTheSlabTest)
{
    CVoskRaceChunkSystem system(true);
    MakeRing(system, 24, 1000.0f);
    // Each answer becomes the next hint, as for a car that is followed from frame to frame. The
    // first search starts without one.
    std::int32_t hint = -1;
    int compared = 0;
    for (int step = 0; step < 2000; ++step) {
        // One and a half laps in 2000 steps, so the path crosses the seam between chunk 23 and
        // chunk 0. It passes 36 chunks, about 55 steps in each.
        const float a = 6.2831853f * 1.5f * step / 2000.0f;
        // The path swings 60 units to either side of the ring, seven times a lap, so that points
        // off the centre line are tested too.
        const float r = 1000.0f + 60.0f * std::sin(a * 7.0f);
        const NiPoint3 p(r * std::cos(a), r * std::sin(a), 0.0f);
        const int brute = SlabChunk(system, p);
        hint = system.FindChunkIndex(p, hint);
        // The slab test gives a negative number when it finds no chunk. Such steps are not
        // compared, but the hint still moves on.
        if (brute >= 0) {
            EXPECT_EQ(hint, brute) << "step " << step;
            ++compared;
        }
    }
    // Keeps the test honest: if the slab test found no chunk for many steps, the comparisons above
    // would prove little.
    EXPECT_GT(compared, 1900);
}

TEST(RaceChunkTest, LookAheadUntilCountsDownAndWraps)
{
    CVoskRaceChunkSystem system(true);
    MakeRing(system, 10, 500.0f);
    // The defaults are look-ahead, look-back and minimum, in that order.
    system.SetDefaults(7, 7, 2);
    // Chunk 1 sees up to chunk 3, which is 3 - 1 = 2 chunks, and chunk 2 sees 1. Chunk 3 is the
    // target and returns to the default 7.
    Delimit(system, 1)->m_iLookAheadUntil = 3;
    system.ComputeChunkRanges();
    EXPECT_EQ(LookAheads(system), (std::vector<int>{7, 2, 1, 7, 7, 7, 7, 7, 7, 7}));

    CVoskRaceChunkSystem wrap(true);
    MakeRing(wrap, 10, 500.0f);
    wrap.SetDefaults(7, 7, 2);
    // The target lies past the end of the ring: 0 + 10 - 8 = 2 for chunk 8 and 1 for chunk 9, and
    // chunk 0 has the default again.
    Delimit(wrap, 8)->m_iLookAheadUntil = 0;
    wrap.ComputeChunkRanges();
    EXPECT_EQ(LookAheads(wrap), (std::vector<int>{7, 7, 7, 7, 7, 7, 7, 7, 2, 1}));
}

TEST(RaceChunkTest, NoChangeResetFixedAndLookBackAndMinimum)
{
    CVoskRaceChunkSystem system(true);
    MakeRing(system, 10, 500.0f);
    system.SetDefaults(7, 6, 2);
    Delimit(system, 3); // all -2: nothing changes
    system.ComputeChunkRanges();
    EXPECT_EQ(LookAheads(system), std::vector<int>(10, 7));

    // A fixed count holds from its delimiter on until another one changes it: chunks 2 to 4 get 4.
    // The delimiter on chunk 3 has no value set and does not end the run. The -1 on chunk 5 brings
    // back the default 7 for chunks 5 to 7.
    Delimit(system, 2)->m_iLookAheadNrChunks = 4;
    Delimit(system, 5)->m_iLookAheadNrChunks = -1;
    // Fixed from chunk 8 on wraps to chunks 0, 1 up to chunk 2's delimiter.
    Delimit(system, 8)->m_iLookAheadNrChunks = 3;
    CVoskRaceChunkDelimiter* back = Delimit(system, 6);
    // Look-back counts towards lower chunks: 6 - 4 = 2 for chunk 6, 1 for chunk 5, and chunk 4 is
    // back at the default 6.
    back->m_iLookBackUntil = 4;
    back->m_iMinimumNrChunks = 1;
    // Clearing the delimiter of a chunk that has none is allowed; chunk 9 simply goes on with the
    // 3 set at chunk 8.
    system.GetChunk(9)->SetDelimiter(nullptr);
    system.ComputeChunkRanges();
    EXPECT_EQ(LookAheads(system), (std::vector<int>{3, 3, 4, 4, 4, 7, 7, 7, 3, 3}));
    EXPECT_EQ(system.GetChunk(6)->m_iLookBack, 2);
    EXPECT_EQ(system.GetChunk(5)->m_iLookBack, 1);
    EXPECT_EQ(system.GetChunk(4)->m_iLookBack, 6);
    // The minimum of 1 set on chunk 6 does not reach chunk 7, which keeps the default 2, yet it
    // holds at chunk 0 on the lower side.
    EXPECT_EQ(system.GetChunk(7)->m_iMinimum, 2);
    EXPECT_EQ(system.GetChunk(6)->m_iMinimum, 1);
    EXPECT_EQ(system.GetChunk(0)->m_iMinimum, 1);
}

TEST(RaceChunkTest, CountsNeverExceedTheChunkCountAndCeilingsCarryForward)
{
    CVoskRaceChunkSystem system(true);
    MakeRing(system, 20, 500.0f);
    // The defaults of 50 are larger than the ring, so both counts are cut to its 20 chunks.
    system.SetDefaults(50, 50, 5);
    Delimit(system, 4)->m_fCameraCeiling = 12.5f;
    system.ComputeChunkRanges();
    for (int i = 0; i < 20; ++i) {
        EXPECT_EQ(system.GetChunk(i)->m_iLookAhead, 20);
        EXPECT_EQ(system.GetChunk(i)->m_iLookBack, 20);
        // The ceiling runs from chunk 4 to the last chunk but does not wrap: chunks 0 to 3 stay at
        // 0, unlike a fixed look-ahead, which carries on past the seam.
        EXPECT_EQ(system.GetChunk(i)->m_fCameraCeiling, i < 4 ? 0.0f : 12.5f);
    }
}

TEST(RaceChunkTest, IsPointInFrontUsesTheHorizontalSide)
{
    CVoskRaceChunkSystem system(true);
    // Three points in a row along x, so that the middle chunk has a neighbour on both sides.
    for (int i = 0; i < 3; ++i)
        system.AddChunk(NiPoint3(100.0f * i, 0, 0));
    system.ComputeChunkPlanes(); // chunk 1's normal is +x
    const CVoskRaceChunk* chunk = system.GetChunk(1);
    // Both points share the chunk's x, so neither is ahead of it or behind it along the normal.
    // The sign of y alone decides: +10 is not in front, -10 is.
    EXPECT_FALSE(chunk->IsPointInFront(NiPoint3(100, 10, 0)));
    EXPECT_TRUE(chunk->IsPointInFront(NiPoint3(100, -10, 0)));
    // Height does not pick the side.
    EXPECT_EQ(chunk->IsPointInFront(NiPoint3(100, -10, 50)), chunk->IsPointInFront(NiPoint3(100, -10, -50)));
}

TEST(RaceChunkTest, ParseChunkRootNames)
{
    // One digit makes the shortest valid name. Letter case, a leading zero and text after the
    // closing bracket do not matter, while a negative number, a missing bracket or a far too large
    // number gives -1.
    EXPECT_EQ(CVoskRaceChunkSystem::ParseChunkRootIndex("ChunkRoot[0]"), 0);
    EXPECT_EQ(CVoskRaceChunkSystem::ParseChunkRootIndex("ChunkRoot[]"), -1); // 12 characters needed
    EXPECT_EQ(CVoskRaceChunkSystem::ParseChunkRootIndex("ChunkRoot[12]"), 12);
    EXPECT_EQ(CVoskRaceChunkSystem::ParseChunkRootIndex("chunkroot[07]x"), 7);
    EXPECT_EQ(CVoskRaceChunkSystem::ParseChunkRootIndex("ChunkRoot[-1]"), -1);
    EXPECT_EQ(CVoskRaceChunkSystem::ParseChunkRootIndex("ChunkRoot[12"), -1);
    EXPECT_EQ(CVoskRaceChunkSystem::ParseChunkRootIndex("ChunkRoot[99999999]"), -1);
}

namespace {

// A scene of n chunk roots named "ChunkRoot[10]" and up (12 characters), a
// chunk list, and waypoints naming chunks inside and outside the ring.
struct TrackScene {
    NiPointer<NiNode> root = new NiNode;
    NiPointer<NiVoskChunkListStreamable> list = new NiVoskChunkListStreamable;

    // Leaving one root out with skip makes a gap in the numbering: the roots after it keep their
    // own index. Different numbers of roots and entries make the other mismatches.
    TrackScene(int roots, int entries, int skip = -1)
    {
        root->SetName("Scene Root");
        for (int i = 0; i < roots; ++i) {
            if (i == skip)
                continue;
            NiNode* chunk =
                level_test::MakeNode(VoskString::Format("ChunkRoot[%02d]", i).GetChars(), nullptr, root);
            level_test::MakeNode(VoskString::Format("CHC%d", i).GetChars(), nullptr, chunk);
        }
        // The entries lie on a ring of radius 800, so a test can place a node at chunk i with
        // RingPoint(i, entries, 800).
        for (int i = 0; i < entries; ++i)
            list->AddEntry(RingPoint(i, entries, 800.0f), nullptr);
        list->SetName("ChunkDefList");
        root->AttachChild(list);
        root->Update(0.0f);
    }
};

} // namespace

TEST(RaceChunkTest, BuildFromSceneAndMismatchesGiveNoChunks)
{
    {
        TrackScene scene(12, 12);
        CVoskRCPtr<CVoskGameLevel> level = new CVoskGameLevel;
        CVoskRaceChunkSystem system(true);
        system.Init(scene.root, nullptr, level.Get());
        EXPECT_EQ(system.GetChunkCount(), 12);
        // The name proves that the root was matched by its number.
        EXPECT_EQ(system.GetChunk(5)->m_spRoot->GetName(), std::string("ChunkRoot[05]"));
        // Init takes the chunk list out of the scene; the pointer in TrackScene keeps it alive for
        // this check.
        EXPECT_EQ(scene.list->GetParent(), nullptr);
        EXPECT_TRUE(system.GetBuildDiagnostic().IsEmpty());
    }
    // One entry too few, a missing root 4, and roots without any entries. Each must give no chunks
    // at all rather than part of a ring, together with a diagnostic that holds the given words.
    struct Case {
        int roots, entries, skip;
        const char* says;
    } cases[] = {{12, 11, -1, "entries"}, {12, 12, 4, "no \"ChunkRoot\""}, {3, 0, -1, "entries"}};
    for (const Case& c : cases) {
        TrackScene scene(c.roots, c.entries, c.skip);
        CVoskRCPtr<CVoskGameLevel> level = new CVoskGameLevel;
        CVoskRaceChunkSystem system(true);
        system.Init(scene.root, nullptr, level.Get());
        EXPECT_EQ(system.GetChunkCount(), 0);
        EXPECT_NE(std::string(system.GetBuildDiagnostic().GetChars()).find(c.says), std::string::npos)
            << system.GetBuildDiagnostic().GetChars();
        // A failed build leaves a system that can still be asked and answers as an empty one does.
        EXPECT_EQ(system.FindChunkIndex(NiPoint3(0, 0, 0), -1), -1);
    }
}

TEST(RaceChunkTest, DetachingChunkRootsDropsTrailingEmptySlots)
{
    TrackScene scene(12, 12);
    CVoskRCPtr<CVoskGameLevel> level = new CVoskGameLevel;
    CVoskRaceChunkSystem system(true);
    system.Init(scene.root, nullptr, level.Get());
    // The scene had 13 children, the chunk list being the last. Init removed the list, and its
    // slot went with it.
    ASSERT_EQ(scene.root->GetArrayCount(), 12u);
    system.DetachChunkRoots();
    EXPECT_EQ(scene.root->GetArrayCount(), 0u);
    system.AttachChunkRoots();
    EXPECT_EQ(scene.root->GetArrayCount(), 12u);

    // Empty slots before a child that stays are not trailing.
    NiPointer<NiNode> keeper(level_test::MakeNode("keeper", nullptr, scene.root));
    // The keeper sits in slot 13, behind the roots. Detaching them empties the 12 slots before it,
    // and these must remain so that the keeper does not change its index.
    system.DetachChunkRoots();
    EXPECT_EQ(scene.root->GetArrayCount(), 13u);
    EXPECT_EQ(scene.root->GetChildCount(), 1u);
}

TEST(RaceChunkTest, WaypointsJoinOnlyChunksOfTheRing)
{
    TrackScene scene(12, 12);
    NiPointer<NiVoskWaypointsStreamable> record = new NiVoskWaypointsStreamable;
    record->SetName("WaypointCollection");
    for (int i = 0; i < 4; ++i) {
        auto* w = new CVoskGameObjectWaypoint;
        w->m_sNumber = static_cast<std::int16_t>(i);
        // The four waypoints name chunks 3, -5, 12 and 11. In a ring of 12 the valid numbers are 0
        // to 11, so the second and third name no chunk.
        w->m_sChunk = static_cast<std::int16_t>(i == 0 ? 3 : (i == 1 ? -5 : (i == 2 ? 12 : 11)));
        record->AddWaypoint(w);
    }
    scene.root->AttachChild(record);
    CVoskRCPtr<CVoskGameLevel> level = new CVoskGameLevel;
    CVoskRaceChunkSystem system(true);
    system.Init(scene.root, nullptr, level.Get());
    // All four waypoints reach the level's waypoint system, even the two that join no chunk.
    EXPECT_EQ(level->GetWaypointSystem()->GetCount(), 4u);
    EXPECT_EQ(system.GetChunk(3)->m_aWaypoints.GetSize(), 1u);
    EXPECT_EQ(system.GetChunk(11)->m_aWaypoints.GetSize(), 1u);
    EXPECT_EQ(record->GetParent(), nullptr);
}

TEST(RaceChunkTest, DelimitersFromSceneAndIni)
{
    TrackScene scene(10, 10);
    CVoskRCPtr<CVoskGameLevel> level = new CVoskGameLevel;
    // Registered before Init, because the marker's Type line has to lead to this type while the
    // scene is being read.
    level->RegisterGameObjectType(new CVoskRaceChunkDelimiterType);
    NiPointer<NiNode> marker = level_test::MakeNode(
        "Delimiter",
        "[General]\r\nType=VoskChunkDelimiter\r\n[ChunkDelimiter]\r\nLookAheadUntil=3\r\nCameraCeiling=4\r\n",
        scene.root);
    // Slightly off the ring point, to show that a delimiter belongs to the chunk its position
    // falls in and need not sit on the chunk's origin.
    marker->SetTranslate(RingPoint(1, 10, 800.0f) + NiPoint3(5, 5, 0));
    // A delimiter inside an ignored subtree is never seen.
    NiNode* ignored =
        level_test::MakeNode("Ignored", "[VizMgr]\r\nTrackOptIgnoreRecursive=1\r\n", scene.root);
    level_test::MakeNode("Hidden", "[General]\r\nType=VoskChunkDelimiter\r\n", ignored)
        ->SetTranslate(RingPoint(6, 10, 800.0f));
    scene.root->Update(0.0f);
    // The second source of delimiters: the number in the section name picks the chunk, here 8.
    CVoskRCPtr<CVoskIniFile> ini =
        new CVoskIniFakeFile(VoskString("track"), VoskString("[ChunkDelimiter8]\r\nLookBackNrChunks=2\r\n"));
    CVoskRaceChunkSystem system(true);
    // Set ahead of Init, which computes the ranges from these values.
    system.SetDefaults(7, 7, 2);
    system.Init(scene.root, ini.Get(), level.Get());
    ASSERT_EQ(system.GetChunkCount(), 10);
    // A marker that became a delimiter is taken out of the scene.
    EXPECT_EQ(marker->GetParent(), nullptr);
    EXPECT_EQ(LookAheads(system), (std::vector<int>{7, 2, 1, 7, 7, 7, 7, 7, 7, 7}));
    EXPECT_EQ(system.GetChunk(2)->m_fCameraCeiling, 4.0f);
    // Chunk 6 is where the hidden delimiter would have landed.
    EXPECT_EQ(system.GetChunk(6)->m_pkDelimiter, nullptr);
    ASSERT_TRUE(system.GetChunk(8)->m_pkDelimiter);
    EXPECT_EQ(system.GetChunk(8)->m_iLookBack, 2);
    // Reloading pops the saved values and applies the file again.
    system.PopDelimiterStates();
    // The 3 came from the scene and outlives the pop. Chunk 8 got its 2 from the ini file and
    // falls back to -2, the value for no change.
    EXPECT_EQ(system.GetChunk(1)->m_pkDelimiter->m_iLookAheadUntil, 3);
    EXPECT_EQ(system.GetChunk(8)->m_pkDelimiter->m_iLookBackNrChunks, -2);
}

TEST(RaceChunkTest, ScanRecognisesChunkNamesLandmarksAndUnknownGeometry)
{
    using Scan = CVoskRaceChunkSystemIteratorStaticGeom;
    // Letter case is ignored, 4999 is accepted and 5000 is not, and nothing may follow the digits.
    EXPECT_TRUE(Scan::ParseChunkCode("chc12"));
    EXPECT_TRUE(Scan::ParseChunkCode("CHC4999"));
    EXPECT_FALSE(Scan::ParseChunkCode("CHC5000"));
    EXPECT_FALSE(Scan::ParseChunkCode("CHC12a"));
    // Other text may come first and the underscore may be missing, but the chunk number must not
    // exceed 50 and a digit has to follow "Tex".
    EXPECT_TRUE(Scan::ParseChunkTextureName("RoadCh5_Tex2"));
    EXPECT_TRUE(Scan::ParseChunkTextureName("Ch50Tex0"));
    EXPECT_FALSE(Scan::ParseChunkTextureName("Ch51_Tex2"));
    EXPECT_FALSE(Scan::ParseChunkTextureName("Ch5_Tex"));

    // Range sections need not be numbered without gaps: with 2 to 4 missing, section 5 is still
    // found, but with 1 to 11 missing, section 12 is not. A range that starts and ends at the same
    // chunk means the whole ring and becomes two ranges, from 4 to the largest int and from 0 to
    // 4.
    struct Case {
        const char* text;
        std::vector<std::pair<int, int>> ranges;
    } cases[] = {
        {"[LandmarkRange0]\r\nFromChunk=1\r\nToChunk=3\r\n[LandmarkRange1]\r\nFromChunk=5\r\nToChunk=6\r\n"
         "[LandmarkRange5]\r\nFromChunk=8\r\nToChunk=9\r\n",
         {{1, 3}, {5, 6}, {8, 9}}},
        {"[LandmarkRange0]\r\nFromChunk=1\r\nToChunk=3\r\n[LandmarkRange12]\r\nFromChunk=5\r\nToChunk=6\r\n",
         {{1, 3}}},
        {"[LandmarkRange0]\r\nFromChunk=4\r\nToChunk=4\r\n", {{4, 2147483647}, {0, 4}}},
    };
    for (const Case& c : cases) {
        CVoskIniFakeFile ini(VoskString("n"), VoskString(c.text));
        CVoskArray<CVoskRaceChunkSystem::SRange> ranges;
        Scan::ReadLandmarkRanges(ini, ranges);
        // Must stop the test on a mismatch, since the loop below indexes both lists by the same
        // number.
        ASSERT_EQ(ranges.GetSize(), c.ranges.size()) << c.text;
        for (std::uint32_t i = 0; i < ranges.GetSize(); ++i) {
            EXPECT_EQ(ranges[i].m_iFirst, c.ranges[i].first);
            EXPECT_EQ(ranges[i].m_iLast, c.ranges[i].second);
        }
    }
}

TEST(RaceChunkTest, ScanCountsOnlyGeometryOutsideChunkNodes)
{
    // The settings belong to the class and outlive a single walk, so values left by earlier work
    // are cleared first.
    CVoskRaceChunkSystemIteratorStaticGeom::ResetSettings();
    NiPointer<NiNode> root = level_test::MakeNode("Scene Root");
    auto addShape = [](NiNode* parent) {
        NiTriShape* shape = new NiTriShape;
        parent->AttachChild(shape);
    };
    // The chunk name covers the whole subtree: the shape below Inner is not directly under the
    // named node and must still not be counted.
    NiNode* chunkGeometry = level_test::MakeNode("CHC3", nullptr, root);
    NiNode* inner = level_test::MakeNode("Inner", nullptr, chunkGeometry);
    addShape(inner);
    addShape(chunkGeometry);
    NiNode* loose = level_test::MakeNode("Loose", nullptr, root);
    addShape(loose);
    NiNode* landmark =
        level_test::MakeNode("Tower", "[General]\r\nIsLandmark=1\r\n[LandmarkRange0]\r\nToChunk=2\r\n", root);
    addShape(landmark);
    addShape(root);
    CVoskRaceChunkSystem system(true);
    CVoskRaceChunkSystemIteratorStaticGeom walk(&system, nullptr, true);
    walk.Traverse(root);
    // The loose node and its shape, and the root's own shape; nothing of the
    // chunk geometry or the landmark.
    EXPECT_EQ(walk.GetUnknownNodeCount(), 1);
    EXPECT_EQ(walk.GetUnknownGeometryCount(), 2);
    ASSERT_EQ(system.m_aLandmarks.GetSize(), 1u);
    EXPECT_EQ(system.m_aLandmarks[0]->m_spNode.Get(), landmark);
}
