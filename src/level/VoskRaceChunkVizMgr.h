// The visibility manager of a race level: every frame it shows the race
// chunks around the camera (more ahead than behind, as the camera looks along
// the road), the landmarks of the current chunk and the large objects, keeps
// the level's objects registered in the chunk they stand in, and answers the
// shadow-skin, road-node, ceiling and ground-lighting queries near a point.
#pragma once

#include "level/VoskGameLevelVizMgr.h"
#include "level/VoskRaceChunkSystem.h"

#include <cstdint>

// The record the manager hangs on each registered object. It holds the chunk
// system counted, so an object that outlives the manager still detaches
// safely.
class CVoskRaceGameObjectVizInfo : public CVoskGameObjectVizInfo {
public:
    explicit CVoskRaceGameObjectVizInfo(CVoskRaceChunkSystem* system) : m_spSystem(system) {}
    void Detach(CVoskGameObject* object) override;

    std::int32_t m_iChunk = -1;
    std::uint8_t m_ucRegistered = 0;

private:
    CVoskRCPtr<CVoskRaceChunkSystem> m_spSystem;
};

class CVoskRaceChunkVizMgr : public CVoskGameLevelVizMgr {
public:
    // Chunks of the road direction's mean and of the road-node search.
    static constexpr std::int32_t kNeighbourChunks = 5;
    static constexpr float kChunkCullRadius = 1000.0f;

    CVoskRaceChunkVizMgr(bool culling, bool mirror);
    ~CVoskRaceChunkVizMgr() override;

    void Build(NiNode* sceneRoot, CVoskGameLevel* level) override;
    void Shutdown() override;
    void ApplyNodeInfo(NiAVObject* node, CVoskGameLevelNodeInfo& info) override;
    void UpdateVisibility(NiCamera* camera, void* cameraData, float time) override;
    void RenderVisibleChunks(NiCamera* camera, void* argument) override;
    void OnObjectMoved(CVoskGameObject* object) override;
    void RegisterObject(CVoskGameObject* object) override;
    void UnregisterObject(CVoskGameObject* object) override;
    CVoskGameObjectVizInfo* CreateObjectVizData() override;
    void SetShadowSkin(CVoskRC* skin) override;
    CEffectCone* CreateEffectCone(CVoskRC* effect) override;
    void DestroyEffectCone(CEffectCone* cone) override;
    void ReloadDelimiters() override;
    float GetCameraCeiling(NiAVObject* node) override;
    std::int32_t GetShadowSkinTriangles(const NiPoint3& point, const NiPoint3& offset,
                                        CShadowSkinTriangles** sets, std::int32_t& count,
                                        std::int32_t hint) override;
    std::int32_t CollectRoadNodeObjects(const NiPoint3& point, const NiPoint3& offset, float margin,
                                        std::int32_t capacity, NiNode** objects, std::int32_t& count,
                                        std::int32_t hint) override;
    std::int32_t GetGroundLighting(const NiPoint3& point, NiColorA& colour, std::uint8_t& flag,
                                   NiPoint3& position, std::int32_t hint) override;

    CVoskRaceChunkSystem* GetChunkSystem() const { return m_spSystem.Get(); }
    CVoskRaceChunkSystem* GetRaceChunkSystem() const override { return m_spSystem.Get(); }
    // Reads [ChunkSystem] of the track ini file into the chunk system, adding
    // missing keys (saved once, see VoskTrackSettingsFile.h).
    void ReadSettings(CVoskIniFile* trackIni);

    void ComputeVisibleRange(NiCamera* camera, float time);
    void ShowAllChunks(NiCamera* camera, void* cameraData);
    void UpdateLargeObjects(bool hide);

private:
    void ApplyLargeObjectRule(CVoskGameObject* object);
    static bool QualifiesAsLarge(const CVoskGameObject* object, float radius);

    CVoskRCPtr<CVoskRaceChunkSystem> m_spSystem;
    [[maybe_unused]] std::uint8_t m_ucFlag = 1;
};
