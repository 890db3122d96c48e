// The record a ray query fills: its modes, what the caller wants to know about
// each hit, and the result records of the hits in order of finding. The query
// owns its results and frees them when it is destroyed.
#pragma once

#include "engine/core/NiColor.h"
#include "engine/core/NiObject.h"
#include "engine/core/NiPoint2.h"
#include "engine/core/NiPoint3.h"

#include <cstdint>

// One hit of a ray query.
class NiRayQueryResult {
public:
    NiRayQueryResult() = default;
    explicit NiRayQueryResult(NiObject* object) : m_spObject(object) {}

    NiPointer<NiObject> m_spObject;  // the object hit
    NiPointer<NiObject> m_spObject2; // unused by the engine, null
    NiPoint3 m_kIntersect = NiPoint3::ZERO;
    float m_fDistance = 0.0f; // ray parameter of the hit, in direction lengths
    std::uint16_t m_usTriangle = 0;
    std::uint16_t m_ausVertex[3] = {0, 0, 0};
    NiPoint2 m_kTexCoord = NiPoint2::ZERO;
    NiPoint3 m_kNormal = NiPoint3::ZERO;
    NiColorA m_kColor = NiColorA(0.0f, 0.0f, 0.0f, 0.0f);
};

class NiRayQuery {
public:
    NiRayQuery();
    ~NiRayQuery();
    NiRayQuery(const NiRayQuery&) = delete;
    NiRayQuery& operator=(const NiRayQuery&) = delete;

    // True when the query stops at its first result.
    bool FirstHitOnly() const { return m_uiFindMode == 1 && m_uiSortMode == 1; }
    // True when world bounds alone answer the query (no triangle tests).
    bool BoundsOnly() const { return m_uiIntersectType == 0; }

    // Takes ownership of a result: it goes into the first empty slot among
    // the used ones, else just past them, and becomes the last result.
    void AddResult(NiRayQueryResult* result);

    unsigned int GetResultCount() const { return m_kResults.GetEffectiveSize(); }
    const NiTArray<NiRayQueryResult*>& GetResults() const { return m_kResults; }
    NiRayQueryResult* GetLastResult() const { return m_pkLastResult; }

    std::uint32_t m_uiFindMode; // 1 with sort mode 1: stop at the first hit
    std::uint32_t m_uiSortMode;
    std::uint32_t m_uiIntersectType; // 0: world bounds only, else triangles
    std::uint32_t m_uiCoordType;     // 1: world coordinates, else model
    bool m_bFrontOnly;               // ignore triangles seen from behind
    bool m_bObserveAppCulled;        // skip app-culled objects
    bool m_bUseOBBs;                 // let box-tree geometry answer through its tree
    NiPointer<NiObject> m_spTarget;  // the user's own, untouched by the engine

private:
    NiTArray<NiRayQueryResult*> m_kResults;
    NiRayQueryResult* m_pkLastResult;

public:
    bool m_bWantTexCoords;
    bool m_bWantNormal;
    bool m_bSmoothNormal; // interpolate vertex normals instead of the face normal
    bool m_bWantColor;
};
