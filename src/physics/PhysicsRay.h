// Ground ray cast through the physics world, and the collector of a scene
// subtree's triangles or hull points in the frame of a reference node.
#pragma once

#include "engine/core/NiPoint3.h"
#include "engine/core/NiTransform.h"
#include "foundation/VoskArray.h"
#include "foundation/VoskString.h"
#include "platform/physics/PhysicsKitCooked.h"

#include <cstdint>
#include <vector>

class CPhysicalObject;
class CPhysicalWorldManager;
class NiAVObject;
class NiNode;
class NiTriBasedGeom;

// The ground point below the point (raised by raise), or the point itself
// when nothing lies within drop below it. Game units.
NiPoint3 CastPhysicsRay(const NiPoint3& point, float drop, float raise, const CPhysicalWorldManager* world);

// The distance (kit units) to the closest body hit by the ray from start
// along the unit direction within length, all in kit units; phantoms are not
// hit, nor the body of the object given. 1e20 for no hit, and for a ray of
// zero direction or length (not cast).
float CastPhysicsRayKit(const CPhysicalWorldManager* world, const NiPoint3& start, const NiPoint3& direction,
                        float length, const CPhysicalObject* except = nullptr);

// The first child of the node that is a geometry, or null.
NiAVObject* FindFirstGeometryChild(NiNode* node);

class CTriangleCollector {
public:
    enum Mode : std::int32_t {
        MODE_TRIANGLES = 0,
        MODE_SOUP = 1,
        MODE_HULL = 2
    };

    explicit CTriangleCollector(NiAVObject* root);
    CTriangleCollector(const CTriangleCollector&) = delete;
    CTriangleCollector& operator=(const CTriangleCollector&) = delete;

    // The same state as a new collector over root.
    void Reset(NiAVObject* root);
    // Walks the subtree and records its triangle geometries ("wheel" subtrees
    // and, unless included, "ExcludeGeometry" subtrees skipped).
    void CollectGeometry(NiAVObject* node);
    // Walks the root's subtree once: the geometries GetTriangles converts.
    void Collect();
    // Adds to the hasher all that GetTriangles(mode, filter) works from (the
    // root's geometries, their vertices, triangles and frames in the root's),
    // so that what it gives can be kept and found again without converting.
    void AddSource(physkit::cooked::CHasher& hasher, std::int32_t mode, bool filter);
    // Appends one geometry's triangles (or points) in the root's frame.
    void AddGeometry(NiTriBasedGeom* geometry, std::int32_t mode, bool filter);
    // Collects once, converts once; later calls return the same points.
    const CVoskArray<NiPoint3, std::int32_t>& GetTriangles(std::int32_t mode, bool filter);

    bool IsDegenerateTriangle(const NiPoint3& p0, const NiPoint3& p1, const NiPoint3& p2) const;
    bool IsDuplicateTriangle(const NiPoint3& p0, const NiPoint3& p1, const NiPoint3& p2) const;
    bool IsNearFirstPoint(const NiPoint3& p) const;

    const CVoskArray<NiPoint3, std::int32_t>& GetPoints() const { return m_kPoints; }
    std::uint32_t GetGeometryCount() const { return m_kGeometries.GetSize(); }
    NiTriBasedGeom* GetGeometry(std::uint32_t index) const { return m_kGeometries[index]; }
    void SetIncludeExcluded(bool on) { m_bIncludeExcluded = on; }
    void SetIgnoreRootScale(bool on) { m_bIgnoreRootScale = on; }
    // Off: plain triangle collection records no duplicate-test keys (for
    // callers that never ask IsDuplicateTriangle).
    void SetRecordKeys(bool on) { m_bRecordKeys = on; }
    const VoskString& GetName() const { return m_kName; }

private:
    struct TriangleKey {
        std::int32_t v[9];
        bool operator==(const TriangleKey& o) const;
    };
    // A geometry's frame in the root's (the root's scale taken as 1 when
    // asked).
    NiTransform FrameOf(const NiTriBasedGeom* geometry) const;
    static TriangleKey KeyOf(const NiPoint3& p0, const NiPoint3& p1, const NiPoint3& p2);
    static std::uint64_t HashOf(const TriangleKey& k);
    // True when the key is new (it is added).
    bool InsertKey(const TriangleKey& k);
    bool HasKey(const TriangleKey& k) const;
    // Room for count keys at most half the table full.
    void ReserveKeys(std::size_t count);

    NiAVObject* m_pkRoot = nullptr;
    VoskString m_kName;
    CVoskArray<NiPoint3, std::int32_t> m_kPoints;
    CVoskArray<NiTriBasedGeom*> m_kGeometries;
    // One geometry's vertices moved into the root's frame (AddGeometry).
    std::vector<NiPoint3> m_kCorners;
    bool m_bCollected = false;
    bool m_bIncludeExcluded = false;
    bool m_bIgnoreRootScale = true;
    bool m_bRecordKeys = true;
    // The collected triangles by their snapped corners (duplicate test): the
    // keys in order, and an open-addressed table of slots holding the upper
    // half of a key's hash and its index + 1 (0 for an empty slot).
    std::vector<TriangleKey> m_kKeys;
    std::vector<std::uint64_t> m_kSlots;
};
