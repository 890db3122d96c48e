// The race track's hot paths, each beside the plain peer doing the same work
// in the same run:
// - Chunk search: FindChunkIndex along a driven path of 100,000 points on a
//   200-chunk ring (hint = last answer), beside a brute-force slab test of
//   every chunk for each point. Goal: at most 0.05x.
// - Visibility: one frame of the chunk manager on a 200-chunk track with
//   3,000 registered objects while the camera moves along the ring (range,
//   hide and show, object placement), beside a plain frustum test of every
//   chunk's and object's bounding sphere. Goal: at most 0.5x.
// - Waypoints: FindNearestWaypoint with a start hint on 2,000 waypoints,
//   beside the full search. Goal: at most 0.05x.
// - Loading: the three track records of a large track (200 chunks of 500
//   colour points, 2,000 waypoints, a 200,000-triangle skin) through the
//   scene-file stream, beside a flat reader copying the same arrays out of
//   the same bytes. Goal: at most 2x.
#include "../BenchMain.h"

#include "app/scene/VoskNiSceneUtils.h"
#include "engine/NiEngineRegistration.h"
#include "engine/core/NiBinaryStream.h"
#include "engine/core/NiStream.h"
#include "engine/render/NiCamera.h"
#include "engine/scene/NiNode.h"
#include "level/NiVoskChunkListStreamable.h"
#include "level/NiVoskWaypointsStreamable.h"
#include "level/ShadowSkin.h"
#include "level/VoskGameLevel.h"
#include "level/VoskRaceChunk.h"
#include "level/VoskRaceChunkVizMgr.h"
#include "level/VoskWaypointSystem.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

namespace {

// Builds synthetic ring tracks and times each track operation against a simpler routine fed the
// same input. RingPoint places chunks, objects, waypoints and path points alike, so they line up
// around one circle. Search benchmarks walk a prepared path, visibility benchmarks each advance
// their own VisibilityScene frame by frame, and the two load benchmarks share one file image that
// Track() builds in memory on first use. Setup happens before the timed loops, and results pass
// through DoNotOptimize where they would otherwise go unused.
constexpr int kChunks = 200;
constexpr float kRadius = 20000.0f;
// A lap is about 125,664 units, so path points lie roughly 1.26 units apart and a chunk, some 628
// units long, holds about 500 of them. That closeness is what makes the last answer a good hint.
constexpr int kPathPoints = 100000;
constexpr int kObjects = 3000;
constexpr int kWaypoints = 2000;

// Point i of count equal steps around the circle, at z = 0. i may be fractional, which gives
// places between steps, and count must not be zero. RingPoint(50, 200, 20000) is a quarter turn,
// about (0, 20000, 0).
NiPoint3 RingPoint(double i, double count, float radius)
{
    const double a = 6.283185307179586 * i / count;
    return NiPoint3(static_cast<float>(radius * std::cos(a)), static_cast<float>(radius * std::sin(a)), 0.0f);
}

// Planes are computed only after every origin has been added, as a single pass over the finished
// ring. The slab test reads the resulting origins and normals.
void MakeRing(CVoskRaceChunkSystem& system)
{
    for (int i = 0; i < kChunks; ++i)
        system.AddChunk(RingPoint(i, kChunks, kRadius));
    system.ComputeChunkPlanes();
}

std::vector<NiPoint3> DrivenPath()
{
    std::vector<NiPoint3> path;
    for (int i = 0; i < kPathPoints; ++i) {
        // The radius swings by up to 40 units to each side, one full weave about every 628 points,
        // so the path crosses the ring line instead of sitting on the chunk origins.
        const NiPoint3 p = RingPoint(i, kPathPoints, kRadius + 40.0f * std::sin(i * 0.01f));
        path.push_back(p);
    }
    return path;
}

void BM_FindChunkIndexAlongPath(benchmark::State& state)
{
    CVoskRCPtr<CVoskRaceChunkSystem> system = new CVoskRaceChunkSystem(true);
    MakeRing(*system);
    const std::vector<NiPoint3> path = DrivenPath();
    for (auto _ : state) {
        // Each iteration starts without a hint, then feeds every answer into the next call. The
        // calls depend on one another, so they cannot be reordered or dropped, and the path must
        // be visited in order.
        std::int32_t hint = -1;
        for (const NiPoint3& p : path)
            hint = system->FindChunkIndex(p, hint);
        benchmark::DoNotOptimize(hint);
    }
    state.SetItemsProcessed(state.iterations() * kPathPoints);
}

// Scans from chunk 0 for every point and stops at the first match, so a point in chunk 150 costs
// 151 tests. The slab is half open: a point exactly on a chunk's plane belongs to that chunk, not
// to the one before.
void BM_BruteForceSlabTest(benchmark::State& state)
{
    CVoskRCPtr<CVoskRaceChunkSystem> system = new CVoskRaceChunkSystem(true);
    MakeRing(*system);
    const std::vector<NiPoint3> path = DrivenPath();
    for (auto _ : state) {
        std::int32_t found = 0;
        for (const NiPoint3& p : path) {
            for (int i = 0; i < kChunks; ++i) {
                const CVoskRaceChunk* c = system->GetChunk(i);
                // Wrapping gives the last chunk, 199, the first one as its neighbour, which closes
                // the ring and keeps the index in range.
                const CVoskRaceChunk* n = system->GetChunk(system->WrapIndex(i, 1));
                if ((p - c->m_kOrigin).Dot(c->m_kNormal) >= 0.0f &&
                    (p - n->m_kOrigin).Dot(n->m_kNormal) < 0.0f) {
                    found = i;
                    break;
                }
            }
        }
        benchmark::DoNotOptimize(found);
    }
    state.SetItemsProcessed(state.iterations() * kPathPoints);
}

// Scene shared in form by both visibility benchmarks; each constructs its own, so both start at
// frame 0 and see the same camera path. The level and manager are declared first and therefore
// destroyed last. The objects are raw pointers added to the level and not deleted here, while the
// nodes are also held by reference for the plain test.
struct VisibilityScene {
    CVoskRCPtr<CVoskGameLevel> level = new CVoskGameLevel;
    CVoskRCPtr<CVoskRaceChunkVizMgr> manager = new CVoskRaceChunkVizMgr(true, false);
    NiPointer<NiCamera> camera = new NiCamera;
    std::vector<CVoskGameObject*> objects;
    std::vector<NiPointer<NiNode>> nodes;
    int frame = 0;

    VisibilityScene()
    {
        CVoskRaceChunkSystem& system = *manager->GetChunkSystem();
        MakeRing(system);
        // Defaults go in after the chunks exist and before the ranges are computed, so the
        // computation starts from both.
        system.SetDefaults(20, 10, 3);
        system.ComputeChunkRanges();
        for (int i = 0; i < kObjects; ++i) {
            auto* object = new CVoskGameObject(VoskString("o"), nullptr);
            level->AddGameObject(object);
            NiPointer<NiNode> node = new NiNode;
            // The nodes are empty, so their bounds are set by hand: radius 5, on a circle 10 units
            // outside the chunk origins. The half step puts each object between two ring steps.
            node->SetWorldBound(NiBound(RingPoint(i + 0.5, kObjects, kRadius + 10.0f), 5.0f));
            // The object gets its node, and the node its bound, before registration, so the
            // manager meets a complete object.
            object->SetNode(node, 2);
            manager->RegisterObject(object);
            objects.push_back(object);
            nodes.push_back(node);
        }
        NiFrustum frustum;
        // The ring is 40,000 units across, so a far plane at 50,000 does not cut off its opposite
        // side.
        frustum.m_fFar = 50000.0f;
        camera->SetFrustum(frustum);
        camera->SetLODAdjust(0.35f);
    }

    // One lap takes 4,000 frames, so each call moves 0.05 chunk, about 31 units; frame 1,000
    // stands at chunk 50, a quarter turn. The counter is advanced here, so code that runs
    // afterwards in the same iteration sees the next number.
    void MoveCamera()
    {
        const double at = (frame++ % 4000) / 4000.0 * kChunks;
        const NiPoint3 p = RingPoint(at, kChunks, kRadius);
        // The heading comes from a second point 0.01 chunk further on, about 6.3 units away, so
        // the vector is not zero when it is normalized.
        const NiPoint3 d = RingPoint(at + 0.01, kChunks, kRadius) - p;
        NiPoint3 dir = d;
        dir.Normalize();
        // Read by rows, the columns are the heading, +z as up, and the heading turned to its
        // right. For a heading of (0, 1, 0) they are (0, 1, 0), (0, 0, 1) and (1, 0, 0).
        const NiMatrix3 rotate(dir.x, 0, dir.y, dir.y, 0, -dir.x, 0, 1, 0);
        camera->SetRotate(rotate);
        camera->SetTranslate(p + NiPoint3(0, 0, 3));
        camera->Update(0.0f);
    }
};

void BM_ChunkVisibilityFrame(benchmark::State& state)
{
    VisibilityScene scene;
    for (auto _ : state) {
        scene.MoveCamera();
        // Objects near the camera move a little each frame.
        for (int k = 0; k < 30; ++k) {
            // Steps of 97 spread the 30 picks around the ring, and as 29 * 97 = 2,813 is below
            // 3,000, no object is picked twice in a frame. Frame 1 starts with objects 7 and 104.
            // Only the manager is notified; the bounds stay as they were.
            CVoskGameObject* object = scene.objects[(scene.frame * 7 + k * 97) % kObjects];
            scene.manager->OnObjectMoved(object);
        }
        scene.manager->UpdateVisibility(scene.camera, nullptr, static_cast<float>(scene.frame));
    }
    state.SetItemsProcessed(state.iterations());
}

void BM_PlainFrustumTest(benchmark::State& state)
{
    VisibilityScene scene;
    CVoskRaceChunkSystem& system = *scene.manager->GetChunkSystem();
    for (auto _ : state) {
        scene.MoveCamera();
        int visible = 0;
        for (int i = 0; i < kChunks; ++i) {
            // The radius of 1,000 exceeds the 628 units to the next origin, so the sphere reaches
            // over the chunk's whole length.
            NiBound sphere(system.GetChunk(i)->m_kOrigin, 1000.0f);
            visible += IsSphereOutsideAnyPlane(scene.camera, sphere) ? 0 : 1;
        }
        for (const NiPointer<NiNode>& node : scene.nodes) {
            const bool out = IsSphereOutsideAnyPlane(scene.camera, node->GetWorldBound());
            // The flag is written for every node on every frame, changed or not, so this loop's
            // cost does not depend on how much of the ring is in view.
            node->SetAppCulled(out);
            visible += out ? 0 : 1;
        }
        benchmark::DoNotOptimize(visible);
    }
    state.SetItemsProcessed(state.iterations());
}

// Makes a ring with waypoints about 63 units apart and alternating between roads 0 and 1. The raw
// waypoints are passed to the system through AdoptWaypoints and not deleted here.
CVoskRCPtr<CVoskWaypointSystem> WaypointRing()
{
    CVoskRCPtr<CVoskWaypointSystem> system = new CVoskWaypointSystem;
    CVoskArray<CVoskGameObjectWaypoint*> list;
    for (int i = 0; i < kWaypoints; ++i) {
        auto* w = new CVoskGameObjectWaypoint;
        w->m_sNumber = static_cast<std::int16_t>(i);
        w->m_cRoad = static_cast<std::int8_t>(i % 2);
        w->m_kPosition = RingPoint(i, kWaypoints, kRadius);
        list.Add(w);
    }
    system->AdoptWaypoints(list);
    return system;
}

// Samples every tenth path point, about 12.6 units apart, so the nearest waypoint changes only
// about every fifth lookup. Each answer is the next hint, and waypoint 0 is a fitting first one
// because the path starts beside it.
void BM_FindNearestWaypointWithHint(benchmark::State& state)
{
    CVoskRCPtr<CVoskWaypointSystem> system = WaypointRing();
    const std::vector<NiPoint3> path = DrivenPath();
    for (auto _ : state) {
        CVoskGameObjectWaypoint* at = system->GetAt(0);
        for (int i = 0; i < kPathPoints; i += 10)
            at = system->FindNearestWaypoint(path[i], at, -1);
        benchmark::DoNotOptimize(at);
    }
    state.SetItemsProcessed(state.iterations() * (kPathPoints / 10));
}

void BM_FindNearestWaypointFullSearch(benchmark::State& state)
{
    CVoskRCPtr<CVoskWaypointSystem> system = WaypointRing();
    const std::vector<NiPoint3> path = DrivenPath();
    for (auto _ : state) {
        CVoskGameObjectWaypoint* at = nullptr;
        // Visits the same 10,000 points as the hinted run, so the times compare directly; here no
        // answer influences the next lookup.
        for (int i = 0; i < kPathPoints; i += 10)
            at = system->FindNearestWaypointAll(path[i], -1);
        benchmark::DoNotOptimize(at);
    }
    state.SetItemsProcessed(state.iterations() * (kPathPoints / 10));
}

// Memory streams for the load benchmark.
class BytesOut : public NiBinaryStream {
public:
    bool IsGood() override { return true; }
    unsigned int Read(void*, unsigned int) override { return 0; }
    // Appends to the string and reports the full count, so a save into memory does not come up
    // short. Reading from this stream yields nothing.
    unsigned int Write(const void* buffer, unsigned int bytes) override
    {
        m_kBytes.append(static_cast<const char*>(buffer), bytes);
        return bytes;
    }
    std::string m_kBytes;
};

// Reads from a string it refers to but does not copy, so that string must outlive the stream. The
// load benchmark passes the static track's bytes, which meet this.
class BytesIn : public NiBinaryStream {
public:
    explicit BytesIn(const std::string& bytes) : m_kBytes(bytes) {}
    bool IsGood() override { return true; }
    unsigned int Read(void* buffer, unsigned int bytes) override
    {
        // Clamped to what is left: with 10 bytes remaining, a request for 16 returns 10, and the
        // next one returns 0. The position thus cannot pass the end, and the subtraction cannot
        // wrap.
        const std::size_t n = std::min<std::size_t>(bytes, m_kBytes.size() - m_uiAt);
        std::memcpy(buffer, m_kBytes.data() + m_uiAt, n);
        m_uiAt += n;
        return static_cast<unsigned int>(n);
    }
    unsigned int Write(const void*, unsigned int) override { return 0; }

private:
    const std::string& m_kBytes;
    std::size_t m_uiAt = 0;
};

struct LargeTrack {
    std::string m_kFile;

    LargeTrack()
    {
        // Classes are registered here, before the stream is used, and not in main. The load
        // benchmark fetches its bytes through Track(), so registration has also happened before it
        // loads.
        NiRegisterEngineClasses();
        NiVoskWaypointsStreamable::RegisterStreamable();
        NiVoskChunkListStreamable::RegisterStreamable();
        NiVoskShadowSkinStreamable::RegisterStreamable();
        NiPointer<NiNode> root = new NiNode;
        NiPointer<NiVoskWaypointsStreamable> waypoints = new NiVoskWaypointsStreamable;
        std::vector<CVoskGameObjectWaypoint*> w;
        for (int i = 0; i < kWaypoints; ++i) {
            w.push_back(new CVoskGameObjectWaypoint);
            w[i]->m_sNumber = static_cast<std::int16_t>(i);
            w[i]->m_kPosition = RingPoint(i, kWaypoints, kRadius);
            waypoints->AddWaypoint(w[i]);
        }
        // Linking needs a second pass because a waypoint's successor must already exist. Adding
        // kWaypoints - 1 avoids a negative remainder: waypoint 0 gets 1,999 as its predecessor.
        for (int i = 0; i < kWaypoints; ++i) {
            w[i]->m_pkNext = w[(i + 1) % kWaypoints];
            w[i]->m_pkPrev = w[(i + kWaypoints - 1) % kWaypoints];
        }
        NiPointer<NiVoskChunkListStreamable> list = new NiVoskChunkListStreamable;
        list->SetPositionMode(-4);
        for (int c = 0; c < kChunks; ++c) {
            CVoskRCPtr<CChunkColorList> colours = new CChunkColorList;
            for (int p = 0; p < 500; ++p)
                colours->m_aPoints.Add(SChunkColorPoint{static_cast<std::int16_t>(p), 1, 2, 3, 4, 5, 6});
            list->AddEntry(RingPoint(c, kChunks, kRadius), colours.Get());
        }
        NiPointer<NiVoskShadowSkinStreamable> skin = new NiVoskShadowSkinStreamable;
        // Three vertices of its own for each of the 200,000 triangles, with no sharing, so
        // triangle n starts at vertex 3 * n.
        for (int v = 0; v < 600000; ++v)
            skin->m_aVertices.Add(NiPoint3(static_cast<float>(v), 1.0f, 2.0f));
        for (int c = 0; c < kChunks; ++c) {
            CVoskRCPtr<CShadowSkinTriangles> first = new CShadowSkinTriangles;
            CVoskRCPtr<CShadowSkinTriangles> second = new CShadowSkinTriangles;
            // An entry is the first vertex of a triangle: chunk 2, triangle 5 gives 3 * 2,005 =
            // 6,015. The highest, 599,997, still leaves room for its three vertices.
            for (int t = 0; t < 1000; ++t)
                second->m_aTriangles.Add(3 * (c * 1000 + t));
            first->m_aTriangles.Add(3 * c * 1000);
            skin->m_aFirstSets.Add(first);
            skin->m_aSecondSets.Add(second);
        }
        // The flat reader expects waypoints, chunk list and skin one after another in this order,
        // so changing it means changing the offsets there.
        root->AttachChild(waypoints);
        root->AttachChild(list);
        root->AttachChild(skin);
        NiStream stream;
        stream.InsertObject(root);
        BytesOut out;
        stream.SetOutputStream(&out);
        stream.SaveToStream();
        // The output was declared after the stream and is destroyed before it, so it is detached
        // first and the stream is not left with a dangling pointer.
        stream.SetOutputStream(nullptr);
        m_kFile = out.m_kBytes;
    }
};

LargeTrack& Track()
{
    static LargeTrack s_track;
    return s_track;
}

void BM_LoadTrackRecords(benchmark::State& state)
{
    const std::string& bytes = Track().m_kFile;
    for (auto _ : state) {
        // A fresh stream per iteration keeps objects from an earlier load out of this one; its
        // construction and destruction are part of the time.
        NiStream stream;
        BytesIn in(bytes);
        stream.SetInputStream(&in);
        if (!stream.LoadFromStream()) {
            state.SkipWithError(NiStream::GetLastErrorMessage());
            break;
        }
        stream.SetInputStream(nullptr);
    }
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(bytes.size()));
}

// The same arrays copied out of the same bytes by a reader that knows where
// they lie and checks nothing: waypoint words, colour points, skin vertices
// and indices.
void BM_FlatReader(benchmark::State& state)
{
    const std::string& bytes = Track().m_kFile;
    // A 4-byte head and 11 words per waypoint: 4 + 2,000 * 44 = 88,004 bytes. These sizes mirror
    // what the record classes write, and nothing checks them, so a change to a record's layout
    // must be repeated here.
    const std::size_t waypointBytes = 4 + kWaypoints * 44;
    const std::size_t chunkBytes = 8 + kChunks * (12 + 4 + 500 * 10);
    const std::size_t skinBytes = 8 + 600000 * 12 + 4 + kChunks * (4 + 4 + 4 + 1000 * 4) + 4;
    const std::size_t records = waypointBytes + chunkBytes + skinBytes;
    for (auto _ : state) {
        // The targets are allocated inside the loop, so this side pays for its memory in each
        // iteration too.
        std::vector<std::int32_t> words(kWaypoints * 11);
        std::vector<std::uint8_t> points(kChunks * 500 * 10);
        std::vector<float> vertices(600000 * 3);
        std::vector<std::int32_t> indices(kChunks * 1001);
        // The records are found from the back: they end 8 bytes before the end of the file, so
        // whatever precedes them need not be parsed.
        const char* at = bytes.data() + bytes.size() - 8 - records;
        std::memcpy(words.data(), at + 4, words.size() * 4);
        at += waypointBytes;
        // Past the record's 8-byte head each chunk takes 5,016 bytes, of which the first 16 are
        // skipped and 5,000 are colour points. Those of chunk 1 start at 8 + 5,016 + 16 = 5,040.
        for (int c = 0; c < kChunks; ++c)
            std::memcpy(points.data() + c * 5000, at + 8 + c * 5016 + 16, 5000);
        at += chunkBytes;
        std::memcpy(vertices.data(), at + 8, vertices.size() * 4);
        const char* sets = at + 8 + 600000 * 12 + 4;
        for (int c = 0; c < kChunks; ++c)
            std::memcpy(indices.data() + c * 1001, sets + c * 4012 + 4, 1001 * 4);
        benchmark::DoNotOptimize(words.data());
        benchmark::DoNotOptimize(points.data());
        benchmark::DoNotOptimize(vertices.data());
        benchmark::DoNotOptimize(indices.data());
    }
    // Counts the whole file, as the load benchmark does, so the two throughput figures share one
    // base.
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(bytes.size()));
}

} // namespace

// Each benchmark is followed by its reference, so the pairs to compare stand together in the
// output. Frames are reported in microseconds, whole passes and loads in milliseconds.
BENCHMARK(BM_FindChunkIndexAlongPath)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BruteForceSlabTest)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ChunkVisibilityFrame)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_PlainFrustumTest)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_FindNearestWaypointWithHint)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FindNearestWaypointFullSearch)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LoadTrackRecords)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FlatReader)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv)
{
    return RunBenchmarksWithLegend(
        argc, argv,
        "Track: FindChunkIndexAlongPath vs BruteForceSlabTest (goal <= 0.05x); ChunkVisibilityFrame vs\n"
        "PlainFrustumTest (goal <= 0.5x); FindNearestWaypointWithHint vs FullSearch (goal <= 0.05x);\n"
        "LoadTrackRecords vs FlatReader of the same arrays (goal <= 2x).\n");
}
