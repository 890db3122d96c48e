// Ray index of a collision tree: a compact tree of axis-aligned boxes over the
// same model triangles, built for rays alone. A ray query walks it in model
// space, tests the triangles it reaches in the world, and hands the hits over
// in the order the collision tree itself would report them.
#pragma once

#include "engine/core/NiPoint3.h"

#include <cstdint>

class NiAVObject;
class NiRayQuery;
class NiTransform;

class NiOBBRayIndex {
public:
    NiOBBRayIndex() = default;
    ~NiOBBRayIndex();
    NiOBBRayIndex(const NiOBBRayIndex&) = delete;
    NiOBBRayIndex& operator=(const NiOBBRayIndex&) = delete;

    // Indexes the triangles (three 16-bit vertex indices each) over their
    // model vertices; ausRank[t] is the place of triangle t in the collision
    // tree's report order. False when memory runs out (the index is empty).
    bool Build(std::uint16_t usTriangles, const std::uint16_t* pusTriList, const NiPoint3* pkModelVertex,
               const std::uint16_t* ausRank);

    // Tests the world ray against every triangle whose box it passes and adds
    // one result per hit to the query, in report order; bHit is set when
    // there was one. The transform places the model boxes in the world (its
    // scale must be positive); the world vertices are those of the geometry.
    void Cast(const NiTransform& kWorld, const NiPoint3& kOrigin, const NiPoint3& kDir,
              const NiPoint3* pkWorldVertex, NiRayQuery& kQuery, NiAVObject* pkGeom, bool& bHit) const;

    bool IsEmpty() const { return m_uiNodes == 0; }

private:
    // A node's first child comes right after it; uiCount is 0 for a node
    // (uiLink: its second child) and the triangle count for a leaf (uiLink:
    // its first triangle).
    struct Node {
        float afMin[3];
        float afMax[3];
        std::uint32_t uiLink;
        std::uint32_t uiCount;
    };
    struct Triangle {
        std::uint16_t ausVertex[3];
        std::uint16_t usRank;
    };

    Node* m_pkNodes = nullptr;
    Triangle* m_pkTriangles = nullptr;
    unsigned int m_uiNodes = 0;
};
