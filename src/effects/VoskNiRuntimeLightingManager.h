// The level's runtime lighting manager: the eight brightness levels of the sun
// attached to nodes for one rendered frame, the lists of runtime lights, the
// pool of shadow maps objects borrow, the 32 corona instances drawn after the
// scene and the depth probe that tells whether a point is hidden. The effects
// library installs its factory with the level when it registers its types.
#pragma once

#include "engine/core/NiRefObject.h"
#include "foundation/VoskArray.h"
#include "foundation/VoskRC.h"
#include "level/VoskLevelLightingManager.h"
#include "level/VoskWeakHandle.h"

#include <cstdint>

class CVoskGameLevelVizMgr;
class CVoskGameObject;
class CVoskNiCoronaInstance;
class CVoskNiDynamicShadow;
class CVoskNiRuntimeLightList;
class CVoskNiTextureCache;
class CVoskRaceChunkVizMgr;
class NiAVObject;
class NiCamera;
class NiDynamicEffect;
class NiLight;
class NiNode;
class NiPoint3;
class NiRenderer;

// A light the lighting property attaches at run time. The record belongs to
// whoever made it; it leaves its list when it dies.
class CVoskNiRuntimeLight : public CVoskObjectNoCopy {
public:
    CVoskNiRuntimeLight(NiDynamicEffect* light, float range);
    ~CVoskNiRuntimeLight();

    // True for an unlimited range (0), or when the node's bound comes within
    // the range of the light.
    bool IsNodeInRange(const NiAVObject* node) const;

    float m_fRange;
    NiPointer<NiDynamicEffect> m_spLight;
    std::uint8_t m_ucEnabled = 1;
    std::uint8_t m_ucCastsShadow = 0;

    CVoskNiRuntimeLight* GetNext() const { return m_pNext; }

private:
    friend class CVoskNiRuntimeLightList;
    CVoskNiRuntimeLight* m_pNext = nullptr;
    CVoskNiRuntimeLight* m_pPrev = nullptr;
    CVoskNiRuntimeLightList* m_pList = nullptr;
};

// Records in the order added; a record is in at most one list.
class CVoskNiRuntimeLightList : public CVoskObjectNoCopy {
public:
    CVoskNiRuntimeLightList() = default;
    // Unlinks the records that are still listed; it deletes none.
    ~CVoskNiRuntimeLightList();

    // Appends the record, taking it out of any other list first.
    void Add(CVoskNiRuntimeLight* record);
    void Remove(CVoskNiRuntimeLight* record);
    CVoskNiRuntimeLight* GetFirst() const { return m_pFirst; }
    bool IsEmpty() const { return m_pFirst == nullptr; }

private:
    CVoskNiRuntimeLight* m_pFirst = nullptr;
    CVoskNiRuntimeLight* m_pLast = nullptr;
};

class CVoskNiRuntimeLightingManager : public CVoskLevelLightingManager {
public:
    static constexpr std::uint32_t kCoronaInstanceCount = 32;
    static constexpr std::uint32_t kSunLevelCount = 8;
    static constexpr std::uint32_t kShadowMapSize = 128;
    // Sun flags of the sun object's [LIGHTING] settings.
    static constexpr std::uint32_t SUN_DYNAMIC = 0x2;
    static constexpr std::uint32_t SUN_CAST_SHADOW_MAPS = 0x40000;
    static constexpr std::uint32_t SUN_LIGHTS_DYNAMIC = 0x80000;
    static constexpr std::uint32_t SUN_LIGHTS_STATIC = 0x100000;

    // A new real shadow map of the size for the renderer and owner, or null.
    using ShadowMapMaker = CVoskNiDynamicShadow* (*)(NiRenderer* renderer, CVoskGameObject* owner,
                                                     std::uint32_t size);

    // The visibility manager and texture cache are held; either may be null
    // (a texture cache is then made on first use).
    CVoskNiRuntimeLightingManager(NiRenderer* renderer, CVoskGameLevelVizMgr* vizMgr,
                                  CVoskNiTextureCache* textureCache);
    ~CVoskNiRuntimeLightingManager() override;

    // --- The level's view.
    void Update() override;
    void RenderFrame(float delta, NiCamera* camera) override;
    void SetVizMgr(CVoskGameLevelVizMgr* vizMgr) override;

    // Makes every new level get a manager of this kind.
    static void InstallFactory();

    CVoskGameLevelVizMgr* GetVizMgr() const;
    // The visibility manager when it is a race-chunk one, else null.
    CVoskRaceChunkVizMgr* GetRaceVizMgr() const { return m_pkRaceVizMgr; }
    // The renderer given to the constructor; without one the oldest live
    // renderer of the process (the game has one), looked up at each call.
    NiRenderer* GetRenderer() const;
    CVoskNiTextureCache* GetTextureCache();

    // --- Sun light levels: level k (1..8) has dimmer k/8; attachments made
    // during an update last one rendered frame.
    void SetSunLight(NiLight* light, std::uint32_t flags);
    void ClearSunLight();
    // Attaches the sun level of the brightness (0..1; k = brightness x 8, cut
    // to 0..8) to the node; nothing without a sun, without the flag 0x80000
    // or below brightness 1/8.
    void AttachSunLevel(NiNode* node, float brightness);
    NiLight* GetSunLevel(std::uint32_t k) const;
    std::uint32_t GetSunFlags() const { return m_uiSunFlags; }
    // The sun light as handed over (its own dimmer becomes that of level 1)
    // and the dimmer it had then: what cars copy for their own light.
    NiLight* GetSunLight() const { return m_aspSunLevels[0]; }
    float GetSunDimmer() const { return m_fSunDimmer; }

    // --- Runtime lights (filled and emptied by their users).
    CVoskNiRuntimeLightList& GetEffectList() { return m_kEffectList; }
    CVoskNiRuntimeLightList& GetRuntimeLightList() { return m_kRuntimeLightList; }
    CVoskNiRuntimeLightList& GetShadowLightList() { return m_kShadowLightList; }

    // --- Shadow-map pool: the first pooled map that is off, else a new one
    // (null when it cannot be made). Maps stay pooled until the manager dies.
    CVoskNiDynamicShadow* AcquireShadowMap(NiRenderer* renderer, CVoskGameObject* owner);
    std::uint32_t GetShadowMapCount() const { return m_aShadowMaps.GetSize(); }
    CVoskNiDynamicShadow* GetShadowMap(std::uint32_t index) const { return m_aShadowMaps[index]; }
    // Installed by the shadow-map code; none: no map can be made.
    static void SetShadowMapMaker(ShadowMapMaker maker) { ms_pfnShadowMapMaker = maker; }
    static ShadowMapMaker GetShadowMapMaker() { return ms_pfnShadowMapMaker; }

    // --- Corona instances and the render passes.
    CVoskNiCoronaInstance* GetCoronaInstance(std::uint32_t index) const
    {
        return index < kCoronaInstanceCount ? m_apCoronaInstances[index] : nullptr;
    }
    // The first free instance, or null.
    CVoskNiCoronaInstance* FindFreeCoronaInstance() const;
    void UpdateCoronaInstances(float delta, NiCamera* camera);
    void DrawCoronaInstances(NiCamera* camera);
    void AdvanceFrame() { ++m_uiFrameCounter; }
    // Detaches every runtime effect and sun level from the nodes it affects.
    void EndRender();
    // Claimed instances are kept: they go back to the pool in their own
    // visibility update once their corona is no longer drawn.
    void ExpireCoronaInstances(std::uint32_t) {}
    std::uint32_t GetFrameCounter() const { return m_uiFrameCounter; }

    // True when the point passes the depth test of the current frame at its
    // pixel: the depth probe of every manager of the process.
    bool IsPointVisible(const NiPoint3& point, float depthBias, NiCamera* camera);
    // The probe's answer for an instance's visibility update: the query
    // issued for it at the start of this frame's update pass where the device
    // has queries, else a probe made now.
    bool ProbeVisibility(const CVoskNiCoronaInstance* instance, const NiPoint3& point, float depthBias,
                         NiCamera* camera);
    // Whether the update pass may ask all its probes as device queries first
    // (on by default; off, every probe reads its pixel).
    static void SetProbeQueriesAllowed(bool allowed) { ms_bProbeQueries = allowed; }
    static bool GetProbeQueriesAllowed() { return ms_bProbeQueries; }

    // Candidate triangles the shadows examined this frame (reset by EndRender).
    static std::uint32_t GetShadowTriangleCount() { return ms_uiShadowTriangles; }
    static void AddShadowTriangles(std::uint32_t count) { ms_uiShadowTriangles += count; }

    // The anchor of corona nodes' weak links to their manager.
    CVoskWeakAnchor<CVoskNiRuntimeLightingManager>* GetWeakAnchor() { return m_spAnchor.Get(); }

private:
    bool Qualifies(const CVoskNiCoronaInstance* instance, const NiCamera* camera) const;
    // Issues the queries of the instances that will probe in this pass.
    void IssueProbeQueries(NiCamera* camera);

    std::uint32_t m_uiFrameCounter = 0;
    CVoskRCPtr<CVoskGameLevelVizMgr> m_spVizMgr;
    CVoskRaceChunkVizMgr* m_pkRaceVizMgr = nullptr;
    CVoskNiRuntimeLightList m_kEffectList;
    CVoskNiRuntimeLightList m_kRuntimeLightList;
    CVoskNiRuntimeLightList m_kShadowLightList;
    NiPointer<NiLight> m_aspSunLevels[kSunLevelCount];
    std::uint32_t m_uiSunFlags = 0;
    float m_fSunDimmer = 1.0f;
    CVoskArray<CVoskNiDynamicShadow*> m_aShadowMaps;
    CVoskNiCoronaInstance* m_apCoronaInstances[kCoronaInstanceCount] = {};
    // Per instance: the probe query state of the running update pass.
    std::int32_t m_aiProbeQueries[kCoronaInstanceCount] = {};
    CVoskRCPtr<CVoskNiTextureCache> m_spTextureCache;
    NiPointer<NiRenderer> m_spRenderer;
    CVoskRCPtr<CVoskWeakAnchor<CVoskNiRuntimeLightingManager>> m_spAnchor;

    static inline ShadowMapMaker ms_pfnShadowMapMaker = nullptr;
    static inline std::uint32_t ms_uiShadowTriangles = 0;
    static inline bool ms_bProbeQueries = true;
};
