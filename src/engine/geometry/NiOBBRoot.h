// Root of an oriented-box collision tree over a triangle geometry's triangles:
// builds the tree from the model triangles and carries what every box of the
// tree reads of its owner (world transform, velocity, time step, stamp).
#pragma once

#include "engine/core/NiPoint3.h"
#include "engine/core/NiTransform.h"

#include <cstdint>

class NiAVObject;
class NiOBBNode;
class NiRayQuery;

class NiOBBRoot {
public:
    // Builds the tree over the triangles (three 16-bit vertex indices each).
    // The leaves keep pointers into the world-vertex array, which must
    // outlive the tree. One triangle gives a single leaf; no triangles (or no
    // vertices) give no tree, and every query then answers "no contact".
    NiOBBRoot(std::uint16_t usTriangles, const std::uint16_t* pusTriList, const NiPoint3* pkModelVertex,
              const NiPoint3* pkWorldVertex, int iLeafThreshold);
    virtual ~NiOBBRoot();
    NiOBBRoot(const NiOBBRoot&) = delete;
    NiOBBRoot& operator=(const NiOBBRoot&) = delete;

    // Do the two trees' boxes overlap over the step, down to the budgets?
    virtual bool TestOverlap(NiOBBRoot* pkOther, int a, int b);
    // Reports every contact to the registered objects' callbacks; 1 when a
    // callback asked to stop, else 0.
    virtual int FindContacts(NiOBBRoot* pkOther, NiAVObject* pkObject0, NiAVObject* pkObject1,
                             NiAVObject* pkGeomA, NiAVObject* pkGeomB, int a, int b);
    // Adds a result to the query for every triangle the world ray hits and
    // sets bHit when there was one. Runs in the geometry's model space over
    // a flat copy of the tree's boxes; the triangles are tested in the world.
    // Triangles of groups the leaf threshold left unsplit are tested too.
    virtual int FindRayIntersections(const NiPoint3& kOrigin, const NiPoint3& kDir, NiRayQuery& kQuery,
                                     bool& bHit, NiAVObject* pkGeom, std::uint32_t uiStamp);

    // Takes the owner's world transform; a different one raises the stamp
    // and sets the changed flag, so boxes are placed again when next visited.
    void SetTransform(const NiTransform& kTransform);

    NiOBBNode* GetTree() const { return m_pkTree; }

    // The number of entries of the flat copy, for tests and statistics.
    unsigned int GetRayNodeCount() const { return m_uiRayNodes; }

    float m_fTimeStep;           // seconds
    NiOBBNode* m_pkTree;         // owned
    bool m_bTransformChanged;
    NiPoint3 m_kVelocity;        // the owner's world velocity
    NiTransform m_kTransform;    // the owner's world transform
    std::uint32_t m_uiStamp;     // rises with every new transform

private:
    // Flat copy of the tree for rays, in walk order (a node's first child,
    // when it is a node, comes right after it). A link is a node index, a
    // run of triangles (RAY_TRIANGLES plus the first entry) or RAY_NONE.
    enum : std::uint32_t { RAY_NONE = 0xFFFFFFFFu, RAY_TRIANGLES = 0x80000000u };
    // Four-lane rows: lanes 0 to 2 hold the three axes' x (then y, then z)
    // components, lane 3 the centre's; then the extents and the links.
    struct alignas(16) RayNode {
        float afX[4], afY[4], afZ[4];
        float afExtent[4];
        std::uint32_t auiChild[4]; // first, second, unused
    };
    struct RayTriangle {
        std::uint16_t ausVertex[3];
        std::uint16_t usLast; // non-zero on the last triangle of a run
    };

    const NiPoint3* m_pkWorldVertex;
    RayNode* m_pkRayNodes;
    RayTriangle* m_pkRayTriangles;
    unsigned int m_uiRayNodes;
    unsigned int m_uiRayTriangles;
    std::uint32_t m_uiRayRoot;
};
