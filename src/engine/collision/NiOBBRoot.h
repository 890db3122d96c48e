// Root of an oriented-box collision tree over a triangle geometry's triangles:
// builds the tree from the model triangles and carries what every box of the
// tree reads of its owner (world transform, velocity, time step, stamp).
#pragma once

#include "engine/core/NiPoint3.h"
#include "engine/core/NiTransform.h"

#include <cstdint>

class NiAVObject;
class NiOBBNode;
class NiOBBRayIndex;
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
    // sets bHit when there was one, in the order the tree's walk reports
    // them. Runs over a ray index of the same triangles; the triangles are
    // tested in the world. Triangles of groups the leaf threshold left
    // unsplit are tested too.
    virtual int FindRayIntersections(const NiPoint3& kOrigin, const NiPoint3& kDir, NiRayQuery& kQuery,
                                     bool& bHit, NiAVObject* pkGeom, std::uint32_t uiStamp);

    // Takes the owner's world transform; a different one raises the stamp
    // and sets the changed flag, so boxes are placed again when next visited.
    void SetTransform(const NiTransform& kTransform);

    NiOBBNode* GetTree() const { return m_pkTree; }

    // True when rays go through the ray index rather than the tree itself.
    bool HasRayIndex() const { return m_pkRayIndex != nullptr; }

    float m_fTimeStep;   // seconds
    NiOBBNode* m_pkTree; // owned, its nodes held in the node arena
    bool m_bTransformChanged;
    NiPoint3 m_kVelocity;     // the owner's world velocity
    NiTransform m_kTransform; // the owner's world transform
    std::uint32_t m_uiStamp;  // rises with every new transform

private:
    class NodeArena;

    // The contact search down to the triangles of two trees split down to
    // single triangles: every pair of leaves whose boxes meet, found by
    // descending both trees, then tested and reported in the order of the
    // tree walk.
    int FindLeafContacts(NiOBBRoot* pkOther, NiAVObject* pkObject0, NiAVObject* pkObject1,
                         NiAVObject* pkGeomA, NiAVObject* pkGeomB);

    const NiPoint3* m_pkWorldVertex; // the leaves' world vertices
    NiOBBRayIndex* m_pkRayIndex;     // for rays; null when it could not be built
    bool m_bFullySplit;              // every group split down to single triangles
    NodeArena* m_pkArena = nullptr;  // the tree's nodes
};
