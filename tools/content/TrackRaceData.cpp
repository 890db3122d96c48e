// The demo track's race data: the chunk list and planes, the waypoints of the
// two lanes, and the stored records (collision surfaces built ahead and the
// shadow skin) (see TrackParts.h).
#include "TrackParts.h"

#include "TrackLights.h"
#include "TrackLook.h"
#include "TrackObjects.h"
#include "app/scene/2DShape.h"
#include "engine/core/NiExtraData.h"
#include "engine/core/NiMath.h"
#include "engine/geometry/NiTriShape.h"
#include "engine/geometry/NiTriShapeData.h"
#include "engine/scene/NiLight.h"
#include "engine/scene/NiMaterialProperty.h"
#include "engine/scene/NiTexturingProperty.h"
#include "engine/scene/NiVertexColorProperty.h"
#include "engine/scene/NiZBufferProperty.h"
#include "engine/texture/NiSourceTexture.h"
#include "level/NiVoskChunkListStreamable.h"
#include "level/NiVoskWaypointsStreamable.h"
#include "level/ShadowSkin.h"
#include "level/VoskRaceChunk.h"
#include "level/VoskRaceChunkSystem.h"
#include "level/VoskWaypointSystem.h"
#include "physics/NiVoskPhysicsStreamable.h"
#include "physics/PhysicalSurface.h"
#include "physics/PhysicsRay.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>

namespace content::track {

// The chunks' origins and planes as the game computes them.
CVoskRCPtr<CVoskRaceChunkSystem> MakeChunkPlanes()
{
    CVoskRCPtr<CVoskRaceChunkSystem> system = new CVoskRaceChunkSystem(true);
    for (int i = 0; i < kTrackChunks; ++i)
        system->AddChunk(TrackFrameAt(TrackChunkStart(i)).centre);
    system->ComputeChunkPlanes();
    return system;
}

// The flags of a waypoint at s on the lane (0 left, 1 right): racers and
// traffic drive and spawn everywhere; racers may boost on the straights and
// use the handbrake in the hairpin; through the chicane they may cut
// straight on, and the right lane is the alternate route.
std::uint16_t WaypointFlags(float s, int side)
{
    using W = CVoskGameObjectWaypoint;
    const TrackLayout& l = TheTrackLayout();
    std::uint16_t flags = W::WT_ALLOW_RACERS | W::WT_ALLOW_TRAFFIC | W::WT_SPAWN_RACERS | W::WT_SPAWN_TRAFFIC;
    const bool chicane = s >= l.chicaneStart && s <= l.chicaneEnd;
    // Boosting stops 120 m before the hairpin, 30 m before a wider curve:
    // which ends of the straights those are depends on the direction.
    const bool reverse = CurrentTrack().reverse;
    const bool startStraight = reverse ? s >= 1200.0f && s < l.wideCurveStart - 300.0f
                                       : s >= 300.0f && s < l.wideCurveStart - 300.0f;
    const bool backStraight =
        !chicane && (reverse ? s >= l.backStraightStart + 1200.0f && s < l.hairpinStart - 300.0f
                             : s >= l.backStraightStart + 300.0f && s < l.hairpinStart - 1200.0f);
    if (startStraight || backStraight)
        flags |= W::WT_ALLOW_RACER_BOOST;
    if (s >= l.hairpinStart)
        flags |= W::WT_ALLOW_RACER_HANDBRAKE;
    if (chicane) {
        flags |= W::WT_ALLOW_RACER_CUTOFF;
        if (side == 1)
            flags |= W::WT_RACER_ALTERNATE_ROUTE;
    }
    return flags;
}

// The station a lane change from station k leads to: the first one at least
// 50 m ahead in the driving direction (a lateral move of 6 m over it is a
// curve of about 400 m radius).
int LaneChangeStation(const std::vector<float>& stations, int k, bool reverse)
{
    const int n = int(stations.size());
    const int way = reverse ? n - 1 : 1;
    const float from = stations[std::size_t(k)];
    for (int step = 1; step < n; ++step) {
        const int j = (k + way * step) % n;
        float ahead = reverse ? from - stations[std::size_t(j)] : stations[std::size_t(j)] - from;
        if (ahead < 0.0f)
            ahead += kTrackLength;
        if (ahead >= 500.0f)
            return j;
    }
    return (k + way) % n;
}

// The waypoint record: a pair of waypoints (left and right lane) at each of
// the stations, linked ahead and behind along their lane and by a branch to
// the other lane ahead. Numbers, chunks and road sides follow s; driven the
// other way, the links lead towards smaller s and the game swaps the sides.
NiPointer<NiVoskWaypointsStreamable> MakeWaypoints()
{
    NiPointer<NiVoskWaypointsStreamable> record = new NiVoskWaypointsStreamable;
    record->SetName("WaypointCollection");
    const std::vector<float>& stations = TrackStations();
    const int n = int(stations.size());
    const bool reverse = CurrentTrack().reverse;
    std::vector<CVoskGameObjectWaypoint*> all(2 * std::size_t(n));
    for (auto& w : all)
        w = new CVoskGameObjectWaypoint;
    // Each waypoint names the chunk whose planes hold it, as the game finds it.
    CVoskRCPtr<CVoskRaceChunkSystem> chunks = MakeChunkPlanes();
    for (int k = 0; k < n; ++k) {
        const float s = stations[std::size_t(k)];
        const TrackFrame frame = TrackFrameAt(s);
        for (int side = 0; side < 2; ++side) {
            CVoskGameObjectWaypoint* w = all[2 * std::size_t(k) + std::size_t(side)];
            w->m_sNumber = std::int16_t(2 * k + side);
            w->m_cRoad = std::int8_t(side);
            w->m_usFlags = WaypointFlags(s, side);
            w->m_kPosition = frame.Across(side == 0 ? -30.0f : 30.0f, 2.0f);
            w->m_sChunk = std::int16_t(chunks->FindChunkIndex(w->m_kPosition, TrackChunkAt(s)));
            CVoskGameObjectWaypoint* after = all[2 * std::size_t((k + 1) % n) + std::size_t(side)];
            CVoskGameObjectWaypoint* before = all[2 * std::size_t((k + n - 1) % n) + std::size_t(side)];
            w->m_pkNext = reverse ? before : after;
            w->m_pkPrev = reverse ? after : before;
            // The branch to the other lane leads forward, so that a car changing
            // lanes to pass plans a gentle curve rather than a turn across the road.
            const int across = LaneChangeStation(stations, k, reverse);
            CVoskGameObjectWaypoint* other = all[2 * std::size_t(across) + std::size_t(1 - side)];
            if ((side == 0) != reverse)
                w->m_pkRight = other;
            else
                w->m_pkLeft = other;
        }
    }
    // A racer takes a branch whose curve is wider than its lane's even with
    // the lane free. In a curve the branch from the inner lane to the outer
    // one is such a line, and a racer on it aims and plans its speed 50 m
    // ahead round the curve: it cuts into the inner barrier far above the
    // curve's speed. Those branches are left out; there is no passing on the
    // inside there.
    for (CVoskGameObjectWaypoint* w : all) {
        CVoskGameObjectWaypoint*& across = w->m_pkRight ? w->m_pkRight : w->m_pkLeft;
        const float lane = CVoskGameObjectWaypoint::TurnRadius(w->m_pkPrev, w, w->m_pkNext);
        if (0.95f * CVoskGameObjectWaypoint::TurnRadius(w->m_pkPrev, w, across) > lane)
            across = nullptr;
    }
    for (CVoskGameObjectWaypoint* w : all)
        record->AddWaypoint(w);
    return record;
}

// The chunk list: origins at the start of each chunk and a colour list of
// lit points on the road and verges.
NiPointer<NiVoskChunkListStreamable> MakeChunkList()
{
    NiPointer<NiVoskChunkListStreamable> list = new NiVoskChunkListStreamable;
    list->SetName("ChunkDefList");
    list->SetPositionMode(NiVoskChunkListStreamable::MARKER_RELATIVE_FLAGS);
    for (int i = 0; i < kTrackChunks; ++i) {
        const NiPoint3 origin = TrackFrameAt(TrackChunkStart(i)).centre;
        CVoskRCPtr<CChunkColorList> colours = new CChunkColorList;
        for (float s = TrackChunkStart(i); s < TrackChunkStart(i + 1); s += 100.0f) {
            const TrackFrame frame = TrackFrameAt(s);
            for (float lateral : {-80.0f, -30.0f, 30.0f, 80.0f}) {
                SChunkColorPoint point;
                std::int16_t q[3];
                CChunkColorList::QuantisePoint(frame.Across(lateral) - origin, q);
                point.x = q[0];
                point.y = q[1];
                point.z = q[2];
                const NiColorA c = GroundLight(s, lateral);
                point.r = CChunkColorList::EncodeColor(c.r);
                point.g = CChunkColorList::EncodeColor(c.g);
                point.b = CChunkColorList::EncodeColor(c.b);
                point.flag = std::fabs(lateral) < kRoadHalfWidth ? 1 : 2; // road, verge
                colours->m_aPoints.Add(point);
            }
        }
        list->AddEntry(origin, colours.Get());
    }
    return list;
}

// Every collision floor node below the root, in scene order.
void CollectFloors(NiNode* node, std::vector<NiNode*>& out)
{
    for (unsigned int i = 0; i < node->GetArrayCount(); ++i) {
        NiNode* child = NiDynamicCast<NiNode>(node->GetAt(i));
        if (!child)
            continue;
        const char* name = child->GetName();
        if (name && (std::strncmp(name, "RoadFloor", 9) == 0 || std::strncmp(name, "VergeFloor", 10) == 0 ||
                     std::strncmp(name, "GroundFloor", 11) == 0))
            out.push_back(child);
        else
            CollectFloors(child, out);
    }
}

// The pre-built surfaces of the floors: the triangles the game would collect
// from each floor node, as static soups under the names the nodes ask for.
NiPointer<NiNode> MakePhysicsRoot(NiNode* root)
{
    NiPointer<NiVoskPhysicsStreamable> record = new NiVoskPhysicsStreamable;
    record->SetName("TrackSurfaces");
    std::vector<NiNode*> floors;
    CollectFloors(root, floors);
    for (NiNode* floor : floors) {
        CTriangleCollector collector(floor);
        const CVoskArray<NiPoint3, std::int32_t>& points =
            collector.GetTriangles(CTriangleCollector::MODE_SOUP, true);
        std::vector<float> vertices;
        std::vector<std::uint32_t> indices;
        for (std::int32_t i = 0; i < std::int32_t(points.GetSize()); ++i) {
            vertices.insert(vertices.end(), {points[i].x * 0.1f, points[i].y * 0.1f, points[i].z * 0.1f});
            indices.push_back(std::uint32_t(i));
        }
        unsigned char* image =
            PhysicsImageBuild(PHYSICS_IMAGE_STATIC_SOUP, vertices.data(), std::uint32_t(points.GetSize()),
                              indices.data(), std::uint32_t(points.GetSize() / 3));
        std::string name = floor->GetName();
        std::transform(name.begin(), name.end(), name.begin(), [](char c) { return char(std::tolower(c)); });
        if (image)
            record->AddEntry(VoskString((name + "triangles").c_str()), image);
        PhysicsImageFree(image);
    }
    NiPointer<NiNode> physicsRoot = MakeTextNode("PhysicsRoot");
    physicsRoot->AttachChild(record);
    return physicsRoot;
}

// The shadow skin the game would collect from the receivers, split per chunk
// as the game splits it, stored as the scene's record.
NiPointer<NiVoskShadowSkinStreamable> MakeStoredShadowSkin(const TrackScene& track)
{
    CVoskRCPtr<CShadowSkin> skin = new CShadowSkin;
    for (const NiPointer<NiNode>& chunk : track.chunks)
        for (unsigned int i = 0; i < chunk->GetArrayCount(); ++i) {
            NiNode* node = NiDynamicCast<NiNode>(chunk->GetAt(i));
            const char* name = node ? node->GetName() : nullptr;
            if (name && (std::strncmp(name, "CHC", 3) == 0 ||
                         (name[0] == 'C' && name[1] == 'h' && std::isdigit(name[2]))))
                skin->AddNodeTriangles(node);
        }
    // The game's split (see CVoskRaceChunkSystem::SetShadowSkin) with the
    // same result, by marks instead of searches: each chunk's slab, then what
    // chunk i+1's slab shares with chunk i stays in its first set, in order,
    // and the rest moves to its own set, in reverse order.
    CVoskRCPtr<CVoskRaceChunkSystem> system = MakeChunkPlanes();
    const int n = kTrackChunks;
    std::vector<std::vector<std::int32_t>> first(n), own(n);
    std::vector<bool> hasOwn(n, false);
    // Every chunk's slab in one pass over the skin (chunk i's plane starts
    // its slab and ends the one before).
    {
        std::vector<NiPoint3> origins(n), normals(n);
        std::vector<CVoskRCPtr<CShadowSkinTriangles>> slabs(n);
        std::vector<CShadowSkinTriangles*> slabList(n);
        for (int i = 0; i < n; ++i) {
            origins[i] = system->GetChunk(i)->m_kOrigin;
            normals[i] = system->GetChunk(i)->m_kNormal;
            slabs[i] = new CShadowSkinTriangles;
            slabList[i] = slabs[i].Get();
        }
        skin->BuildRingSlabs(slabList.data(), origins.data(), normals.data(), std::uint32_t(n));
        for (int i = 0; i < n; ++i)
            first[i].assign(slabs[i]->m_aTriangles.begin(), slabs[i]->m_aTriangles.end());
    }
    std::vector<std::uint32_t> mark(skin->GetTriangleCount(), 0);
    for (int i = 0; i < n; ++i) {
        const int j = (i + 1) % n;
        const std::uint32_t stamp = std::uint32_t(i + 1);
        if (i != j)
            for (std::int32_t t : first[i])
                mark[std::size_t(t / 3)] = stamp;
        if (hasOwn[i])
            for (std::int32_t t : own[i])
                mark[std::size_t(t / 3)] = stamp;
        std::vector<std::int32_t> kept, moved;
        for (std::size_t k = first[j].size(); k-- > 0;) {
            const std::int32_t t = first[j][k];
            (mark[std::size_t(t / 3)] == stamp ? kept : moved).push_back(t);
        }
        first[j].assign(kept.rbegin(), kept.rend());
        own[j] = std::move(moved);
        hasOwn[j] = true;
    }
    NiPointer<NiVoskShadowSkinStreamable> record = new NiVoskShadowSkinStreamable;
    record->SetName("ShadowSkin");
    for (std::int32_t v = 0; v < std::int32_t(skin->m_aVertices.GetSize()); ++v)
        record->m_aVertices.Add(skin->m_aVertices[v]);
    for (int i = 0; i < n; ++i)
        for (int which = 0; which < 2; ++which) {
            CVoskRCPtr<CShadowSkinTriangles> set = new CShadowSkinTriangles;
            for (std::int32_t t : which == 0 ? first[i] : own[i])
                set->m_aTriangles.Add(t);
            (which == 0 ? record->m_aFirstSets : record->m_aSecondSets).Add(set);
        }
    return record;
}

} // namespace content::track
