// One race chunk (a numbered slice of the track's closed ring), its delimiter
// (the overrides of the visible range that start at it), the road nodes taken
// out of it, and the game-object type that lets delimiter nodes be recognised.
#pragma once

#include "engine/core/NiPoint3.h"
#include "engine/core/NiRefObject.h"
#include "foundation/VoskArray.h"
#include "foundation/VoskObject.h"
#include "foundation/VoskRC.h"
#include "level/VoskGameObject.h"
#include "level/VoskGameObjectType.h"

#include <cstdint>

class C2DShape;
class CBatchMgr;
class CChunkColorList;
class CShadowSkinTriangles;
class CVoskGameObjectWaypoint;
class NiGeometry;
class NiNode;

// A "Road_Node" of a chunk: the node, its first geometry and the outline that
// tells whether a point lies on this piece of road.
class CRoadNode : public CVoskRC {
public:
    explicit CRoadNode(NiNode* node);
    ~CRoadNode() override;

    NiNode* GetNode() const { return m_spNode; }
    NiGeometry* GetGeometry() const { return m_spGeometry; }
    const C2DShape* GetShape() const { return m_spShape.Get(); }

private:
    NiPointer<NiNode> m_spNode;
    NiPointer<NiGeometry> m_spGeometry;
    CVoskRCPtr<C2DShape> m_spShape;
};

// Values: -2 no change here, -1 back to the default, 0 or more the value.
class CVoskRaceChunkDelimiter : public CVoskObjectVirtualNoCopy {
public:
    static constexpr std::int32_t kNoChange = -2;
    static constexpr std::int32_t kDefault = -1;

    // Keeps / restores the four look values (re-reading the track ini file).
    void PushState();
    void PopState();

    std::int32_t m_iLookAheadUntil = kNoChange;
    std::int32_t m_iLookAheadNrChunks = kNoChange;
    std::int32_t m_iLookBackUntil = kNoChange;
    std::int32_t m_iLookBackNrChunks = kNoChange;
    std::int32_t m_iMinimumNrChunks = kNoChange;
    float m_fCameraCeiling = 0.0f;

private:
    struct SLookValues {
        std::int32_t m_aiValues[4];
    };
    CVoskArray<SLookValues> m_aSaved;
};

class CVoskRaceChunkDelimiterType : public CVoskGameObjectType {
public:
    CVoskRaceChunkDelimiterType() : CVoskGameObjectType(VoskString("VoskChunkDelimiter")) {}
    const char* GetClassName() const override { return "CVoskRaceChunkDelimiterType"; }
};

class CVoskRaceChunk : public CVoskObjectVirtualNoCopy {
public:
    CVoskRaceChunk(std::int32_t index, const NiPoint3& origin, NiNode* root);
    ~CVoskRaceChunk() override;

    // Which side of the road a point lies on, across the chunk's horizontal
    // road direction (Z is up, so the test uses x and y).
    bool IsPointInFront(const NiPoint3& point) const;
    // Stores a changed hidden flag; a chunk becoming visible at a time other
    // than -1 remembers it.
    void SetHidden(bool hidden, float time);
    // Copies a changed hidden flag onto the root and the registered objects.
    void ApplyVisibility();
    void MarkChanged() { m_ucVisibilityChanged = 1; }

    // Takes every "Road_Node" below the root out of the scene.
    void CollectRoadNodes();
    void SetDelimiter(CVoskRaceChunkDelimiter* delimiter);

    std::int32_t m_iIndex;
    NiPoint3 m_kOrigin;
    float m_fLastVisibleTime = -1.0f;
    std::uint8_t m_ucHidden = 0;
    std::uint8_t m_ucVisibilityChanged = 1;
    std::uint8_t m_ucNeedsFirstUpdate = 1;
    CVoskRaceChunkDelimiter* m_pkDelimiter = nullptr;
    NiPointer<NiNode> m_spRoot;
    CVoskArray<CVoskRCPtr<CRoadNode>> m_aRoadNodes;
    CVoskArray<CVoskGameObjectWeak> m_aObjects;
    std::int32_t m_iLookAhead = 0;
    std::int32_t m_iLookBack = 0;
    std::int32_t m_iMinimum = 0;
    float m_fCameraCeiling = 0.0f;
    NiPoint3 m_kNormal = NiPoint3(1.0f, 0.0f, 0.0f);
    CVoskRCPtr<CBatchMgr> m_spBatch; // the render batches of the chunk's group
    CVoskRCPtr<CShadowSkinTriangles> m_spSharedTriangles;
    CVoskRCPtr<CShadowSkinTriangles> m_spOwnTriangles;
    CVoskRCPtr<CChunkColorList> m_spColors;
    CVoskArray<CVoskGameObjectWaypoint*> m_aWaypoints;
};
