// Convex planar polygons in world space for the shadow volume, and the
// process-wide scratch pools their vertices, side planes and records come
// from. The pools are emptied at the start of every silhouette build; nothing
// taken from them may be kept past the next build. A pool that runs out
// refuses (null) and marks the build exhausted: the build stops adding.
#pragma once

#include "engine/core/NiPlane.h"
#include "engine/core/NiPoint3.h"
#include "foundation/VoskObject.h"

#include <cstdint>

class NiTriBasedGeom;

class CVoskNiPolygon : public CVoskObjectNoCopy {
public:
    CVoskNiPolygon() = default;
    virtual ~CVoskNiPolygon();

    // Copies the points into a run of the vertex pool and takes the plane;
    // false (and no vertices) when the pool cannot hold them.
    virtual bool InitWithPlane(const NiPoint3* points, std::uint16_t count, const NiPlane& plane);
    // As above, the plane through the first three points.
    virtual bool Init(const NiPoint3* points, std::uint16_t count);
    // Front and back parts (pool polygons, or this one when it lies wholly on
    // one side); both null when the pools ran out.
    virtual void Split(const NiPlane& plane, CVoskNiPolygon*& front, CVoskNiPolygon*& back);
    // The part in front of the plane (this polygon, a pool polygon, or null).
    virtual void ClipFront(const NiPlane& plane, CVoskNiPolygon*& front);
    // A diagnostic drawable strip of the fan, blue; null below 3 vertices.
    virtual NiTriBasedGeom* CreateTriStrip() const;
    virtual CVoskNiPolygon* Clone();
    // Inserts a point before index into a heap array of this polygon's own;
    // a run of the vertex pool is copied, never given to the heap.
    virtual bool InsertVertex(std::uint16_t index, const NiPoint3& point);

    const NiPoint3* GetVertices() const { return m_pkVertices; }
    std::uint16_t GetVertexCount() const { return m_usVertexCount; }
    const NiPlane& GetPlane() const { return m_kPlane; }
    // Forgets the vertices (pool runs are simply dropped).
    void Clear();

    static constexpr float kSplitEpsilon = 0.001f;

private:
    void ReleaseHeapVertices();

    NiPoint3* m_pkVertices = nullptr;
    std::uint16_t m_usVertexCount = 0;
    NiPlane m_kPlane;
    bool m_bHeapVertices = false;
};

// A silhouette polygon with the run of its side planes in the plane pool.
struct CVoskNiPolygonRecord {
    CVoskNiPolygon* m_pkPolygon = nullptr;
    NiPlane* m_pkPlanes = nullptr;
};

// The process's one set of scratch pools (single-threaded use).
class CVoskNiPolygonPool {
public:
    static constexpr std::uint32_t kVertexCapacity = 4096;
    static constexpr std::uint32_t kPlaneCapacity = 2048;
    static constexpr std::uint32_t kRecordCapacity = 256;
    static constexpr std::uint32_t kPolygonCapacity = 65535;

    // Empties the polygon list (clearing its records) and starts every pool
    // again at 0; pooled polygons stay allocated for reuse.
    static void Reset();
    // Each returns null (and marks the build exhausted) when the pool is full.
    static CVoskNiPolygon* TakePolygon();
    static NiPoint3* TakeVertices(std::uint32_t count);
    static NiPlane* TakePlanes(std::uint32_t count);
    static CVoskNiPolygonRecord* TakeRecord();
    static bool IsExhausted();

    // The silhouette polygons of the current build.
    static void AppendToList(CVoskNiPolygonRecord* record);
    static std::uint32_t GetListCount();
    static CVoskNiPolygonRecord* GetListAt(std::uint32_t index);

    static std::uint32_t GetUsedVertices();
    static std::uint32_t GetUsedPlanes();
    static std::uint32_t GetUsedRecords();
    static std::uint32_t GetUsedPolygons();
    static std::uint32_t GetPooledPolygons();
};
