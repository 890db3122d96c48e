// Runtime lighting manager, runtime light records and their lists (see
// VoskNiRuntimeLightingManager.h).
#include "effects/VoskNiRuntimeLightingManager.h"

#include "app/scene/VoskNiTextureCache.h"
#include "effects/VoskNiCorona.h"
#include "effects/VoskNiDynamicShadow.h"
#include "effects/VoskNiOverlayFrame.h"
#include "effects/VoskNiZBufferProbe.h"
#include "engine/render/NiCamera.h"
#include "engine/render/NiRenderer.h"
#include "engine/scene/NiLight.h"
#include "engine/scene/NiNode.h"
#include "level/VoskGameLevel.h"
#include "level/VoskGameLevelVizMgr.h"
#include "level/VoskRaceChunkVizMgr.h"

#include <cmath>

// --- Runtime light records.

CVoskNiRuntimeLight::CVoskNiRuntimeLight(NiDynamicEffect* light, float range)
    : m_fRange(range), m_spLight(light)
{
}

// The record takes itself out of its list, so the list is never left with a pointer to a dead
// record. If the list died first, its own destructor has already cleared m_pList and nothing
// happens here.
CVoskNiRuntimeLight::~CVoskNiRuntimeLight()
{
    if (m_pList)
        m_pList->Remove(this);
}

bool CVoskNiRuntimeLight::IsNodeInRange(const NiAVObject* node) const
{
    // Tested before the null checks, so an unlimited range accepts even a null node or a record
    // without a light.
    if (m_fRange == 0.0f)
        return true;
    if (!node || !m_spLight)
        return false;
    // Squares are compared to avoid a square root. With a bound radius of 2 and a range of 10,
    // reach is 12: a distance of 11 gives 121 < 144 and is in range, while exactly 12 is not.
    const float reach = node->GetWorldBound().m_fRadius + m_fRange;
    const NiPoint3 d = node->GetWorldTranslate() - m_spLight->GetWorldTranslate();
    return d.Dot(d) < reach * reach;
}

CVoskNiRuntimeLightList::~CVoskNiRuntimeLightList()
{
    // Remove moves m_pFirst on to the next record, which ends the loop, and clears each record's
    // m_pList so that its destructor will not reach back into this dead list.
    while (m_pFirst)
        Remove(m_pFirst);
}

void CVoskNiRuntimeLightList::Add(CVoskNiRuntimeLight* record)
{
    if (!record)
        return;
    // This also covers a record already in this list: it is unlinked and then moves to the end.
    if (record->m_pList)
        record->m_pList->Remove(record);
    record->m_pList = this;
    // The old tail has to be read here, before m_pLast is overwritten below.
    record->m_pPrev = m_pLast;
    record->m_pNext = nullptr;
    if (m_pLast)
        m_pLast->m_pNext = record;
    else
        m_pFirst = record;
    m_pLast = record;
}

void CVoskNiRuntimeLightList::Remove(CVoskNiRuntimeLight* record)
{
    // The links of a record in another list belong to that list's neighbours, so unlinking it here
    // would corrupt both lists; such a call does nothing.
    if (!record || record->m_pList != this)
        return;
    if (record->m_pPrev)
        record->m_pPrev->m_pNext = record->m_pNext;
    else
        m_pFirst = record->m_pNext;
    if (record->m_pNext)
        record->m_pNext->m_pPrev = record->m_pPrev;
    else
        m_pLast = record->m_pPrev;
    // Code that removes records while walking the list must read GetNext first, because it is null
    // afterwards.
    record->m_pNext = record->m_pPrev = nullptr;
    record->m_pList = nullptr;
}

// --- Manager.

namespace {

CVoskLevelLightingManager* MakeManager(CVoskGameLevel* level, CApplication*, std::uint32_t)
{
    return new CVoskNiRuntimeLightingManager(nullptr, level ? level->GetVizMgr() : nullptr, nullptr);
}

} // namespace

void CVoskNiRuntimeLightingManager::InstallFactory() { CVoskLevelLightingManager::SetFactory(&MakeManager); }

CVoskNiRuntimeLightingManager::CVoskNiRuntimeLightingManager(NiRenderer* renderer,
                                                             CVoskGameLevelVizMgr* vizMgr,
                                                             CVoskNiTextureCache* textureCache)
    : m_spTextureCache(textureCache), m_spRenderer(renderer),
      m_spAnchor(new CVoskWeakAnchor<CVoskNiRuntimeLightingManager>(this))
{
    SetVizMgr(vizMgr);
    // Paired with the Release in the destructor.
    CVoskNiZBufferProbe::Acquire();
    // A failed allocation would leave a null slot, which the passes skip.
    for (CVoskNiCoronaInstance*& instance : m_apCoronaInstances)
        instance = new CVoskNiCoronaInstance(this);
    for (std::int32_t& state : m_aiProbeQueries)
        state = CVoskNiZBufferProbe::QUERY_NONE;
}

CVoskNiRuntimeLightingManager::~CVoskNiRuntimeLightingManager()
{
    // Cleared before anything is torn down, so that weak links made through the anchor stop
    // leading to a manager that is half destroyed.
    m_spAnchor->Clear();
    CVoskNiZBufferProbe::Release();
    // The manager owns the pooled maps, so pointers handed out by AcquireShadowMap end here.
    for (CVoskNiDynamicShadow* map : m_aShadowMaps)
        delete map;
    m_aShadowMaps.RemoveAll(true);
    for (CVoskNiCoronaInstance*& instance : m_apCoronaInstances) {
        if (instance)
            instance->Free();
        delete instance;
        instance = nullptr;
    }
    m_spTextureCache.Release();
    for (NiPointer<NiLight>& level : m_aspSunLevels)
        level = nullptr;
}

void CVoskNiRuntimeLightingManager::Update() { ExpireCoronaInstances(m_uiFrameCounter); }

void CVoskNiRuntimeLightingManager::RenderFrame(float delta, NiCamera* camera)
{
    if (camera) {
        UpdateCoronaInstances(delta, camera);
        DrawCoronaInstances(camera);
    }
    // The counter moves on only after both corona passes, so they see the same frame number. This
    // and EndRender run without a camera too, so sun attachments still end with the frame.
    AdvanceFrame();
    EndRender();
}

void CVoskNiRuntimeLightingManager::SetVizMgr(CVoskGameLevelVizMgr* vizMgr)
{
    m_spVizMgr = vizMgr;
    // A plain pointer to the object m_spVizMgr holds, so the two must always be set together. A
    // null manager gives null here as well.
    m_pkRaceVizMgr = dynamic_cast<CVoskRaceChunkVizMgr*>(vizMgr);
}

CVoskGameLevelVizMgr* CVoskNiRuntimeLightingManager::GetVizMgr() const { return m_spVizMgr.Get(); }

NiRenderer* CVoskNiRuntimeLightingManager::GetRenderer() const
{
    if (m_spRenderer)
        return m_spRenderer;
    NiRendererListNode* head = NiRenderer::GetListHead();
    return head ? head->m_pkRenderer : nullptr;
}

CVoskNiTextureCache* CVoskNiRuntimeLightingManager::GetTextureCache()
{
    if (m_spTextureCache.IsNull())
        m_spTextureCache = new CVoskNiTextureCache("CVoskNiRuntimeLightingManager");
    return m_spTextureCache.Get();
}

// --- Sun levels.

void CVoskNiRuntimeLightingManager::SetSunLight(NiLight* light, std::uint32_t flags)
{
    // Earlier copies are the manager's own: they leave the scene. An earlier
    // sun light keeps its place.
    for (std::uint32_t k = 1; k < kSunLevelCount; ++k) {
        NiPointer<NiLight>& copy = m_aspSunLevels[k];
        // The slot still holds its reference during DetachChild, so the copy stays alive until the
        // slot is cleared below.
        if (copy && copy->GetParent())
            copy->GetParent()->DetachChild(copy);
        copy = nullptr;
    }
    m_aspSunLevels[0] = light;
    m_uiSunFlags = flags;
    // Without a light the table is now empty, though the new flags are stored and m_fSunDimmer
    // keeps its previous value.
    if (!light)
        return;
    // Has to be read before the next line turns the light into level 1.
    m_fSunDimmer = light->GetDimmer();
    light->SetDimmer(0.125f);
    NiNode* parent = light->GetParent();
    // Here k is the level and k - 1 its slot: level 2 goes to slot 1 with dimmer 0.25, level 8 to
    // slot 7 with dimmer 1. A copy that fails leaves its slot null, and users of the table skip
    // it.
    for (std::uint32_t k = 2; k <= kSunLevelCount; ++k) {
        auto* copy = NiDynamicCast<NiLight>(light->Copy());
        if (!copy)
            continue;
        m_aspSunLevels[k - 1] = copy;
        copy->SetDimmer(float(k) * 0.125f);
        if (parent)
            parent->AttachChild(copy);
    }
}

void CVoskNiRuntimeLightingManager::ClearSunLight()
{
    // Unlike SetSunLight, this loop starts at slot 0, so the sun light itself also leaves its
    // parent.
    for (NiPointer<NiLight>& level : m_aspSunLevels) {
        if (level && level->GetParent())
            level->GetParent()->DetachChild(level);
        level = nullptr;
    }
}

NiLight* CVoskNiRuntimeLightingManager::GetSunLevel(std::uint32_t k) const
{
    return k >= 1 && k <= kSunLevelCount ? static_cast<NiLight*>(m_aspSunLevels[k - 1]) : nullptr;
}

void CVoskNiRuntimeLightingManager::AttachSunLevel(NiNode* node, float brightness)
{
    if (!node || !m_aspSunLevels[0] || !(m_uiSunFlags & SUN_LIGHTS_DYNAMIC))
        return;
    // Cut to the table: a brightness above 1 takes the brightest level, one
    // below 1/8 (or no number) none.
    const float scaled = brightness * 8.0f;
    if (!(scaled >= 1.0f))
        return;
    // The limit is applied before the cast, since converting a float too large for the integer
    // type is undefined. Brightness 0.7 gives 5.6 and so level 5, dimmer 0.625; 1.5 gives 12 and
    // is cut to level 8.
    const std::uint32_t k = scaled >= float(kSunLevelCount) ? kSunLevelCount : std::uint32_t(scaled);
    if (NiLight* level = m_aspSunLevels[k - 1])
        level->AttachAffectedNode(node);
}

// --- Shadow maps.

CVoskNiDynamicShadow* CVoskNiRuntimeLightingManager::AcquireShadowMap(NiRenderer* renderer,
                                                                      CVoskGameObject* owner)
{
    // The state is the only mark of use: until the borrower turns the map on, the next call
    // returns the same one. The renderer and owner matter only when a new map is made.
    for (CVoskNiDynamicShadow* map : m_aShadowMaps)
        if (map && map->GetState() == CVoskNiDynamicShadow::STATE_OFF)
            return map;
    if (!ms_pfnShadowMapMaker || m_aShadowMaps.GetSize() >= 65535)
        return nullptr;
    CVoskNiDynamicShadow* map = ms_pfnShadowMapMaker(renderer, owner, kShadowMapSize);
    if (map)
        m_aShadowMaps.Add(map);
    return map;
}

// --- Corona passes.

CVoskNiCoronaInstance* CVoskNiRuntimeLightingManager::FindFreeCoronaInstance() const
{
    // Nothing is reserved here; the same instance is returned again until it stops reporting
    // itself free.
    for (CVoskNiCoronaInstance* instance : m_apCoronaInstances)
        if (instance && instance->IsFree())
            return instance;
    return nullptr;
}

bool CVoskNiRuntimeLightingManager::Qualifies(const CVoskNiCoronaInstance* instance,
                                              const NiCamera* camera) const
{
    const NiCamera* own = instance->GetCamera();
    if (!own)
        return false;
    if (own == camera)
        return true;
    // A corona marked as shared also qualifies for another camera whose viewport edges each differ
    // by less than 0.01. The camera is dereferenced below, so callers must pass a non-null one.
    const CVoskNiCorona* corona = instance->GetCorona();
    if (!corona || !corona->m_ucShare)
        return false;
    const NiRect<float>& a = own->GetViewPort();
    const NiRect<float>& b = camera->GetViewPort();
    return std::fabs(a.m_left - b.m_left) < 0.01f && std::fabs(a.m_right - b.m_right) < 0.01f &&
           std::fabs(a.m_top - b.m_top) < 0.01f && std::fabs(a.m_bottom - b.m_bottom) < 0.01f;
}

void CVoskNiRuntimeLightingManager::UpdateCoronaInstances(float delta, NiCamera* camera)
{
    if (!camera)
        return;
    // All queries are issued before the first update reads an answer, so the loop below finds them
    // ready to resolve.
    IssueProbeQueries(camera);
    for (CVoskNiCoronaInstance* instance : m_apCoronaInstances)
        if (instance && Qualifies(instance, camera))
            instance->UpdateVisibility(delta);
    // Answers hold for this pass only. After the reset, a call to ProbeVisibility outside the pass
    // probes directly.
    for (std::int32_t& state : m_aiProbeQueries)
        state = CVoskNiZBufferProbe::QUERY_NONE;
}

void CVoskNiRuntimeLightingManager::IssueProbeQueries(NiCamera* camera)
{
    CVoskNiZBufferProbe* probe = CVoskNiZBufferProbe::Get();
    // Returning here leaves every state at QUERY_NONE, which sends each later probe to
    // IsPointVisible.
    if (!ms_bProbeQueries || !probe || !CVoskNiCorona::IsRayCastAllowed())
        return;
    // The depth buffer does not change between the queries and the updates
    // that read them: the answers are those of probes made one by one.
    for (std::uint32_t i = 0; i < kCoronaInstanceCount; ++i) {
        CVoskNiCoronaInstance* instance = m_apCoronaInstances[i];
        // The Qualifies test matches the one in the update loop, so no query is spent on an
        // instance that this pass will not update.
        if (!instance || !Qualifies(instance, camera) || !instance->WillProbe(m_uiFrameCounter))
            continue;
        const CVoskNiCorona* corona = instance->GetCorona();
        // The slot index i also names the query, and ProbeVisibility passes the same index to
        // ResolveQuery.
        const auto state =
            probe->IssueQuery(i, corona->GetWorldTranslate(), corona->m_fDepthBias, instance->GetCamera());
        // The remaining slots stay at QUERY_NONE and are probed directly; EndQueries still runs.
        if (state == CVoskNiZBufferProbe::QUERY_UNSUPPORTED)
            break;
        m_aiProbeQueries[i] = state;
    }
    probe->EndQueries();
}

bool CVoskNiRuntimeLightingManager::ProbeVisibility(const CVoskNiCoronaInstance* instance,
                                                    const NiPoint3& point, float depthBias, NiCamera* camera)
{
    // Finds the instance's slot, since the states are kept by index. A null or unknown instance
    // matches nothing and falls through to the direct probe.
    for (std::uint32_t i = 0; i < kCoronaInstanceCount; ++i) {
        if (!instance || m_apCoronaInstances[i] != instance)
            continue;
        const std::int32_t state = m_aiProbeQueries[i];
        // The answer is used up by the first call, so a second one in the same pass makes a direct
        // probe.
        m_aiProbeQueries[i] = CVoskNiZBufferProbe::QUERY_NONE;
        if (state == CVoskNiZBufferProbe::QUERY_HIDDEN)
            return false;
        if (state == CVoskNiZBufferProbe::QUERY_ISSUED) {
            CVoskNiZBufferProbe* probe = CVoskNiZBufferProbe::Get();
            return probe && probe->ResolveQuery(i, camera);
        }
        break;
    }
    return IsPointVisible(point, depthBias, camera);
}

void CVoskNiRuntimeLightingManager::DrawCoronaInstances(NiCamera* camera)
{
    if (!camera)
        return;
    // The sprites seen through this camera share one draw.
    CVoskNiOverlayFrame frame(camera);
    // The same test as in the update pass, so the sprites drawn are those whose visibility was
    // just updated for this camera.
    for (CVoskNiCoronaInstance* instance : m_apCoronaInstances)
        if (instance && Qualifies(instance, camera))
            instance->Draw(&frame);
}

void CVoskNiRuntimeLightingManager::EndRender()
{
    ms_uiShadowTriangles = 0;
    // Only the effect list is walked; lights found solely in the runtime or shadow lists keep
    // their attachments.
    for (CVoskNiRuntimeLight* record = m_kEffectList.GetFirst(); record; record = record->GetNext())
        if (record->m_spLight)
            record->m_spLight->DetachAllAffectedNodes();
    // Slot 0 stands for the whole table, because the copies exist only while a sun light is set.
    if (m_aspSunLevels[0])
        for (NiPointer<NiLight>& level : m_aspSunLevels)
            if (level)
                level->DetachAllAffectedNodes();
}

bool CVoskNiRuntimeLightingManager::IsPointVisible(const NiPoint3& point, float depthBias, NiCamera* camera)
{
    CVoskNiZBufferProbe* probe = CVoskNiZBufferProbe::Get();
    // Without a probe the point counts as hidden.
    return probe && probe->IsPointVisible(point, depthBias, camera);
}
