// The track's closed ring of race chunks: built from the scene's "ChunkRoot[n]"
// nodes and its "ChunkDefList" record, with the horizontal plane of each
// chunk, the search for the chunk that holds a point, the visible range of
// each chunk (defaults overridden by delimiters from the scene and the track
// ini file, wrapping around the ring), landmarks, large objects, effect cones
// and the shadow skin split per chunk.
#pragma once

#include "engine/core/NiPoint3.h"
#include "engine/core/NiRefObject.h"
#include "foundation/VoskArray.h"
#include "foundation/VoskRC.h"
#include "foundation/VoskString.h"
#include "level/VoskBatchMgr.h"
#include "level/VoskGameLevelVizMgr.h"
#include "level/VoskGameObject.h"

#include <cstdint>

class CShadowSkin;
class CShadowSkinTriangles;
class CVoskGameLevel;
class CVoskIniFile;
class CVoskNiTextureCache;
class CVoskRaceChunk;
class CVoskSpecularInfo;
class NiCamera;
class NiRenderer;
class NiAVObject;
class NiNode;

// A dynamic light the chunk manager binds to the geometry of visible chunks.
class CVoskChunkEffectCone : public CVoskGameLevelVizMgr::CEffectCone {
public:
    explicit CVoskChunkEffectCone(CVoskRC* owner) : CEffectCone(owner) {}
    // The batch groups whose lit batches carry the cone's light.
    CVoskArray<CVoskRCPtr<CBatchMgr>, std::int32_t> m_aBatchRecords;
};

class CVoskRaceChunkSystem : public CVoskRC {
public:
    struct SRange {
        std::int32_t m_iFirst;
        std::int32_t m_iLast;
    };
    struct SLandmark {
        NiPointer<NiAVObject> m_spNode;
        CVoskArray<SRange> m_aRanges;
    };

    static constexpr float kLargeObjectRadius = 1280.0f;
    // The highest chunk number a root name may carry.
    static constexpr std::int32_t kMaxChunkNumber = 65534;

    explicit CVoskRaceChunkSystem(bool culling);
    ~CVoskRaceChunkSystem() override;

    // Builds the chunks, scans the scene, applies the track ini file, computes
    // the ranges and hands the chunks their waypoints.
    void Init(NiNode* sceneRoot, CVoskIniFile* trackIni, CVoskGameLevel* level);

    std::int32_t FindChunkIndex(const NiPoint3& point, std::int32_t hint) const;
    std::int32_t FindNearestChunk(const NiPoint3& point) const;
    std::int32_t WrapIndex(std::int32_t index, std::int32_t offset) const;
    bool HasChunk(std::int32_t index) const;
    std::int32_t GetChunkCount() const { return static_cast<std::int32_t>(m_aChunks.GetSize()); }
    CVoskRaceChunk* GetChunk(std::int32_t index) const
    {
        return HasChunk(index) ? m_aChunks[index] : nullptr;
    }
    // Appends a chunk at the next number (set-up without a scene, tests).
    CVoskRaceChunk* AddChunk(const NiPoint3& origin, NiNode* root = nullptr);

    // The name of the root ("ChunkRoot[n]"), or -1.
    static std::int32_t ParseChunkRootIndex(const char* name);

    void ComputeChunkPlanes();
    void CreateDelimiterFromNode(NiAVObject* node);
    void ApplyDelimiterIni(CVoskIniFile* trackIni);
    void ComputeChunkRanges();
    void PopDelimiterStates();
    void AttachChunkRoots();
    void DetachChunkRoots();

    // Shadow skins: the stored sets, or slabs split so that each triangle of
    // two neighbouring chunks lies in exactly one of the sets a query returns.
    void SetShadowSkin(CShadowSkin* skin);
    CShadowSkin* GetShadowSkin() const { return m_spShadowSkin.Get(); }
    CShadowSkinTriangles* GetWholeTrackTriangles() const { return m_spWholeTriangles.Get(); }
    bool UsesWholeTrackSkin() const { return !m_ucCulling || m_ucWholeSkinOnly; }

    // Settings and flags.
    void SetDefaults(std::int32_t lookAhead, std::int32_t lookBack, std::int32_t minimum);
    std::int32_t GetDefaultLookAhead() const { return m_iDefaultLookAhead; }
    std::int32_t GetDefaultLookBack() const { return m_iDefaultLookBack; }
    std::int32_t GetDefaultMinimum() const { return m_iDefaultMinimum; }
    bool IsCulling() const { return m_ucCulling != 0; }
    NiNode* GetSceneRoot() const { return m_spSceneRoot; }
    const VoskString& GetSceneName() const { return m_sSceneName; }
    std::int32_t GetPositionMode() const { return m_iPositionMode; }

    std::uint8_t m_ucLeaveDelimiters = 0;
    std::uint8_t m_ucActive = 0;
    std::uint8_t m_ucMirror = 0;

    // Visibility state of the last frame.
    NiPoint3 m_kCameraDirection = NiPoint3(0.0f, 0.0f, 0.0f);
    NiPoint3 m_kRoadDirection = NiPoint3(0.0f, 0.0f, 0.0f);
    float m_fAgreement = 0.0f;
    std::int32_t m_iCurrentChunk = -1;
    std::int32_t m_iFirstVisible = 0;
    std::int32_t m_iLastVisible = -1;

    CVoskArray<CVoskGameObjectWeak> m_aLargeObjects;
    float m_fLargeObjectRadius = kLargeObjectRadius;
    CVoskArray<SLandmark*> m_aLandmarks;
    CVoskArray<CVoskRCPtr<CVoskChunkEffectCone>> m_aEffectCones;

    // Why the last build gave no chunks (empty when it gave some).
    const VoskString& GetBuildDiagnostic() const { return m_sBuildDiagnostic; }

    // Render batching (VoskRaceChunkBatching.cpp). Set-up takes ":BatchRoot"
    // out of the scene and reads its settings; the managers are made after the
    // chunk planes; the geometry goes to the renderer at the end of Init.
    void SetUpBatching();
    void CreateBatchManagers();
    void UploadStaticBatches(NiRenderer* renderer);
    // The visibility update's part: with separate drawing the batch root
    // stays hidden; otherwise the groups with a visible chunk are shown.
    void UpdateBatchVisibility();
    // Draws the batches of the visible chunks through the camera's renderer.
    void RenderBatches(NiCamera* camera);
    // Binds each effect cone's light to the lit batches of the visible
    // chunks, after taking it from those of the last frame.
    void AttachEffectCones();
    // Takes the cone's light from every batch it was given to.
    static void DetachEffectCone(CVoskChunkEffectCone* cone);
    // Puts a batch root taken out of the scene back under the scene root.
    void ReattachBatchRoot();
    const SBatchingSettings& GetBatchingSettings() const { return m_kBatching; }
    SBatchingSettings& GetBatchingSettings() { return m_kBatching; }
    NiNode* GetBatchRoot() const { return m_spBatchRoot; }
    std::uint32_t GetBatchManagerCount() const { return m_aBatchManagers.GetSize(); }
    CBatchMgr* GetBatchManager(std::uint32_t i) const { return m_aBatchManagers[i].Get(); }
    const SBatchDrawCounters& GetBatchCounters() const { return m_kBatchCounters; }
    void ClearBatchCounters() { m_kBatchCounters = SBatchDrawCounters(); }

    void SetSpecularInfo(CVoskSpecularInfo* info);
    CVoskSpecularInfo* GetSpecularInfo() const { return m_spSpecularInfo.Get(); }

private:
    void BuildChunks(NiNode* sceneRoot);
    void ClearChunks();

    CVoskArray<CVoskRaceChunk*> m_aChunks;
    NiPointer<NiNode> m_spSceneRoot;
    CVoskRCPtr<CShadowSkin> m_spShadowSkin;
    CVoskRCPtr<CShadowSkinTriangles> m_spWholeTriangles;
    std::int32_t m_iPositionMode = -1;
    std::int32_t m_iDefaultLookAhead = 50;
    std::int32_t m_iDefaultLookBack = 50;
    std::int32_t m_iDefaultMinimum = 5;
    std::uint8_t m_ucCulling;
    std::uint8_t m_ucWholeSkinOnly = 0;
    VoskString m_sSceneName;
    VoskString m_sBuildDiagnostic;

    SBatchingSettings m_kBatching;
    NiPointer<NiNode> m_spBatchRoot;
    std::uint8_t m_ucBatchRootDetached = 0;
    CVoskArray<CVoskRCPtr<CBatchMgr>, std::int32_t> m_aBatchManagers;
    SBatchDrawCounters m_kBatchCounters;
    std::int32_t m_iBatchFrame = 0;
    CVoskRCPtr<CVoskSpecularInfo> m_spSpecularInfo;
    CVoskRCPtr<CVoskNiTextureCache> m_spTextureCache;
};
