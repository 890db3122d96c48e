// Render batching of the static track geometry: the pre-merged geometry under
// ":BatchRoot" named "BatchMgr%d" belongs to a group of consecutive race
// chunks; within a group it is kept in batches by base texture (the state
// key), so the renderer's batch interface can draw each texture with one
// flush. The chunk system owns the managers (see VoskRaceChunkSystem.h).
#pragma once

#include "engine/core/NiBound.h"
#include "engine/core/NiRefObject.h"
#include "engine/scene/NiDynamicEffectState.h"
#include "engine/scene/NiTextureEffect.h"
#include "foundation/VoskArray.h"
#include "foundation/VoskRC.h"

#include <cstdint>

class CVoskIniSection;
class CVoskSpecularInfo;
class NiCamera;
class NiGeometry;
class NiNode;
class NiRenderer;
class NiTexture;

// [ChunkBatching] of the batch root's node text.
struct SBatchingSettings {
    static constexpr std::int32_t kDefaultCombineChunks = 4;

    std::uint8_t m_ucUseBatching = 1;
    std::uint8_t m_ucUseMerge = 1;
    std::uint8_t m_ucAggressiveMerge = 0;
    std::uint8_t m_ucDebugMerge = 0;
    std::uint8_t m_ucRenderSmart = 1;
    std::uint8_t m_ucHideBatches = 0;
    std::uint8_t m_ucRenderBatchesSeparately = 1;
    std::uint8_t m_ucStripify = 1;
    std::int32_t m_iCombineChunks = kDefaultCombineChunks;

    // Reads [ChunkBatching] of the node text (adding missing keys to the
    // text's in-memory copy).
    void Read(NiNode* batchRoot);
    // Reads the section, adding missing keys; a "CombineChunks" outside
    // 1..100 becomes 4 and is written back.
    void Read(CVoskIniSection* section);
    // Batches are drawn past the scene graph.
    bool DrawsSeparately() const { return m_ucUseBatching && m_ucRenderBatchesSeparately; }
};

// The draw counts of the last batch frame.
struct SBatchDrawCounters {
    std::int32_t m_iGeometry = 0; // geometry inside the frustum
    std::int32_t m_iBatches = 0;  // batches that drew something
    std::int32_t m_iFlushes = 0;
};

class CBatchGeom : public CVoskRC {
public:
    explicit CBatchGeom(NiGeometry* geometry);
    ~CBatchGeom() override;

    std::int32_t m_iFrame = -1;
    NiPointer<NiGeometry> m_spGeometry;
    std::uint8_t m_ucStrips = 0;
    std::uint8_t m_ucUploaded = 0;
};

class CBatch : public CVoskRC {
public:
    explicit CBatch(NiTexture* key) : m_pkKey(key) {}
    ~CBatch() override;

    // Hands every geometry inside the camera's frustum to the renderer's
    // batch; the first one sets the batch states. True when any was handed.
    bool Draw(NiCamera* camera, NiRenderer* renderer, std::int32_t frame, SBatchDrawCounters& counters);

    CVoskArray<CVoskRCPtr<CBatchGeom>> m_aGeometry;
    std::uint8_t m_ucLit = 1;
    NiPointer<NiDynamicEffectState> m_spEffects;
    // The state lists effects uncounted: the specular effect it lists is held here.
    NiPointer<NiTextureEffect> m_spSpecularEffect;
    NiTexture* m_pkKey;
    CBatch* m_pkNextInOrder = nullptr; // draw-order chain of one frame
};

class CBatchMgr : public CVoskRC {
public:
    struct SEntry {
        CVoskRCPtr<CBatch> m_spBatch;
        NiTexture* m_pkKey;
    };

    explicit CBatchMgr(std::int32_t index);
    ~CBatchMgr() override;

    // Takes every geometry named "BatchMgr%d" (this index) below the root
    // into the batch of its base texture; the specular information decides
    // which geometry shows the sun's highlight.
    void Build(NiNode* batchRoot, CVoskSpecularInfo* specular);
    // Adds one geometry (tests and Build).
    void AddGeometry(NiGeometry* geometry, CVoskSpecularInfo* specular);
    // The base texture of the geometry's texturing property, or null.
    static NiTexture* GetStateKey(const NiGeometry* geometry);
    // Geometry whose base texture carries alpha and that blends or tests
    // alpha takes no dynamic lights.
    static bool IsLit(const NiGeometry* geometry);

    // Sets or clears the hidden bit of every geometry.
    void SetHidden(bool hidden);
    std::uint32_t GetGeometryCount() const;

    std::int32_t m_iIndex;
    CVoskArray<SEntry> m_aBatches; // ascending by key
    NiBound m_kBound;
    std::uint8_t m_ucHasBound = 0;
    std::int32_t m_iFrame = -1;
    std::uint8_t m_ucRefresh = 0;
    CVoskRCPtr<CVoskSpecularInfo> m_spSpecular;
};
