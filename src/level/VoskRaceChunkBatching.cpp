// Render batching of the race chunk system (see VoskRaceChunkSystem.h and
// VoskBatchMgr.h): set-up from ":BatchRoot", one manager per group of
// chunks, showing the groups of visible chunks, and drawing them through the
// renderer's batch interface with one flush per state key.
#include "level/VoskRaceChunkSystem.h"

#include "app/scene/VoskNiSceneUtils.h"
#include "engine/render/NiAccumulator.h"
#include "engine/render/NiCamera.h"
#include "engine/render/NiRenderer.h"
#include "engine/scene/NiNode.h"
#include "level/VoskRaceChunk.h"
#include "level/VoskSpecularInfo.h"

// Draws the static geometry below a scene node named ":BatchRoot" in groups of neighbouring
// chunks, so that a group is shown or drawn once one of its chunks is visible. SetUpBatching finds
// the node and reads the settings, then CreateBatchManagers makes the groups and stores them in
// the chunks, which must exist by then. Visibility, drawing and effect lights go from chunk to
// group and skip hidden chunks, so the hidden flags must be up to date before they run.
void CVoskRaceChunkSystem::SetSpecularInfo(CVoskSpecularInfo* info) { m_spSpecularInfo = info; }

void CVoskRaceChunkSystem::SetUpBatching()
{
    // Everything is reset before the first return, so a scene without a batch root ends with
    // default settings, no root and no managers instead of those of an earlier call.
    m_kBatching = SBatchingSettings();
    m_spBatchRoot = nullptr;
    m_ucBatchRootDetached = 0;
    m_aBatchManagers.RemoveAll(true);
    if (!m_spSceneRoot)
        return;
    auto* root = NiDynamicCast<NiNode>(FindObjectByName(m_spSceneRoot, ":BatchRoot", 1));
    if (!root)
        return;
    m_spBatchRoot = root;
    // Only a direct child of the scene root leaves the scene here.
    if (root->GetParent() == m_spSceneRoot) {
        m_spSceneRoot->DetachChild(root);
        m_ucBatchRootDetached = 1;
    }
    m_kBatching.Read(root);
}

void CVoskRaceChunkSystem::ReattachBatchRoot()
{
    // Acts only after SetUpBatching has taken the root out; clearing the flag makes a second call
    // do nothing. The updates follow the attach because world transforms, properties and effects
    // are inherited from the parent.
    if (!m_spBatchRoot || !m_ucBatchRootDetached || !m_spSceneRoot)
        return;
    m_spSceneRoot->AttachChild(m_spBatchRoot);
    m_ucBatchRootDetached = 0;
    m_spBatchRoot->Update(-1.0f, false);
    m_spBatchRoot->UpdatePropertyState();
    m_spBatchRoot->UpdateEffectState();
}

void CVoskRaceChunkSystem::CreateBatchManagers()
{
    m_aBatchManagers.RemoveAll(true);
    if (m_spBatchRoot) {
        // World bounds and property states of the geometry as the scene
        // would give them: the detached root is no longer updated with it.
        m_spBatchRoot->Update(-1.0f, false);
        m_spBatchRoot->UpdatePropertyState();
        m_spBatchRoot->UpdateEffectState();
    }
    CBatchMgr* current = nullptr;
    // Runs of this many neighbouring chunks share one manager: with 4 and a ring of 10, managers
    // 0, 1 and 2 serve chunks 0-3, 4-7 and 8-9. It must not be 0, as the loop divides by it.
    const std::int32_t combine = m_kBatching.m_iCombineChunks;
    for (std::int32_t i = 0; i < GetChunkCount(); ++i) {
        if (i % combine == 0) {
            CVoskRCPtr<CBatchMgr> manager = new CBatchMgr(i / combine);
            manager->Build(m_spBatchRoot, m_spSpecularInfo.Get());
            m_aBatchManagers.Add(manager);
            current = manager.Get();
        }
        m_aChunks[i]->m_spBatch = current;
    }
}

void CVoskRaceChunkSystem::UploadStaticBatches(NiRenderer* renderer)
{
    for (const CVoskRCPtr<CBatchMgr>& manager : m_aBatchManagers) {
        for (const CBatchMgr::SEntry& entry : manager->m_aBatches)
            for (const CVoskRCPtr<CBatchGeom>& geometry : entry.m_spBatch->m_aGeometry) {
                MarkStaticTriGeometry(geometry->m_spGeometry, renderer);
                geometry->m_ucUploaded = 1;
            }
        manager->m_ucRefresh = 1;
    }
}

void CVoskRaceChunkSystem::UpdateBatchVisibility()
{
    if (!m_kBatching.m_ucUseBatching || !m_spBatchRoot)
        return;
    // RenderBatches draws the groups itself in this mode, so the whole root is culled to keep the
    // scene from drawing them a second time.
    if (m_kBatching.m_ucRenderBatchesSeparately) {
        m_spBatchRoot->SetAppCulled(true);
        return;
    }
    for (const CVoskRCPtr<CBatchMgr>& manager : m_aBatchManagers)
        manager->SetHidden(true);
    if (m_kBatching.m_ucHideBatches)
        return;
    m_spBatchRoot->SetAppCulled(false);
    // A group's chunks lie next to each other, so comparing with the last group shown is enough to
    // skip repeats. With groups of 4 and chunks 2 to 5 visible, group 0 is shown at chunk 2 and
    // group 1 at chunk 4.
    const CBatchMgr* last = nullptr;
    for (CVoskRaceChunk* chunk : m_aChunks) {
        CBatchMgr* manager = chunk->m_spBatch.Get();
        if (chunk->m_ucHidden || !manager || manager == last)
            continue;
        manager->SetHidden(false);
        last = manager;
    }
}

void CVoskRaceChunkSystem::RenderBatches(NiCamera* camera)
{
    ClearBatchCounters();
    NiRenderer* renderer = camera ? camera->GetRenderer() : nullptr;
    if (!renderer)
        return;
    const std::int32_t frame = ++m_iBatchFrame;
    if (m_spSpecularInfo.IsValid())
        m_spSpecularInfo->UpdateForCamera(camera);

    renderer->StartFrame();
    renderer->SetCameraView(camera->GetWorldLocation(), camera->GetWorldDirection(),
                            camera->GetWorldUpVector(), camera->GetWorldRightVector(), camera->GetFrustum(),
                            camera->GetViewPort());
    // An accumulator gathers geometry for sorted drawing later, so it is taken off while the
    // batches are drawn directly. The counted pointer keeps it alive until it is put back at the
    // end.
    NiPointer<NiAccumulator> accumulator = renderer->GetAccumulator();
    renderer->SetAccumulator(nullptr);

    // The groups of the visible chunks, each once, in chunk order.
    CVoskArray<CBatchMgr*, std::int32_t> groups;
    for (CVoskRaceChunk* chunk : m_aChunks) {
        CBatchMgr* manager = chunk->m_spBatch.Get();
        if (chunk->m_ucHidden || !manager || (!groups.IsEmpty() && groups[groups.GetSize() - 1] == manager))
            continue;
        if (manager->m_iFrame == frame)
            continue;
        manager->m_iFrame = frame;
        groups.Add(manager);
    }

    SBatchDrawCounters& counters = m_kBatchCounters;
    if (m_kBatching.m_ucRenderSmart) {
        // One chain per state key, in key order; equal keys keep the order
        // they were met in, so each key is drawn back to back and flushed once.
        struct SChain {
            NiTexture* m_pkKey;
            CBatch* m_pkHead;
            CBatch* m_pkTail;
        };
        CVoskArray<SChain, std::int32_t> chains;
        for (CBatchMgr* manager : groups)
            for (const CBatchMgr::SEntry& entry : manager->m_aBatches) {
                CBatch* batch = entry.m_spBatch.Get();
                // The links lie in the batches themselves and may still hold the last frame's
                // order; without this reset a chain could run on into batches that are not drawn
                // now.
                batch->m_pkNextInOrder = nullptr;
                std::uint32_t at = 0;
                // Keys are compared by address, which serves only to bring equal ones together.
                // Batches met as B1, A1, B2 with A below B give the chains A1 and B1-B2, so at
                // most two flushes where the plain order below can need three.
                while (at < chains.GetSize() && chains[at].m_pkKey < entry.m_pkKey)
                    ++at;
                if (at < chains.GetSize() && chains[at].m_pkKey == entry.m_pkKey) {
                    chains[at].m_pkTail->m_pkNextInOrder = batch;
                    chains[at].m_pkTail = batch;
                } else {
                    chains.Insert(at, 1, SChain{entry.m_pkKey, batch, batch});
                }
            }
        for (const SChain& chain : chains) {
            bool drawn = false;
            for (CBatch* batch = chain.m_pkHead; batch; batch = batch->m_pkNextInOrder)
                if (batch->Draw(camera, renderer, frame, counters)) {
                    drawn = true;
                    ++counters.m_iBatches;
                }
            if (drawn) {
                renderer->FlushBatch();
                ++counters.m_iFlushes;
            }
        }
    } else {
        for (CBatchMgr* manager : groups)
            for (const CBatchMgr::SEntry& entry : manager->m_aBatches)
                if (entry.m_spBatch->Draw(camera, renderer, frame, counters)) {
                    ++counters.m_iBatches;
                    renderer->FlushBatch();
                    ++counters.m_iFlushes;
                }
    }

    renderer->SetAccumulator(accumulator);
    renderer->FinishFrame();
}

void CVoskRaceChunkSystem::DetachEffectCone(CVoskChunkEffectCone* cone)
{
    // Undoes AttachEffectCones through the recorded groups, not through the chunks' present ones.
    // The records are counted references, so the light can still be removed from groups replaced
    // since then.
    NiDynamicEffect* light = cone->m_spLight;
    for (const CVoskRCPtr<CBatchMgr>& manager : cone->m_aBatchRecords)
        for (const CBatchMgr::SEntry& entry : manager->m_aBatches)
            if (entry.m_spBatch->m_ucLit && entry.m_spBatch->m_spEffects && light)
                entry.m_spBatch->m_spEffects->RemoveEffect(light);
    cone->m_aBatchRecords.RemoveAll(true);
}

void CVoskRaceChunkSystem::AttachEffectCones()
{
    for (const CVoskRCPtr<CVoskChunkEffectCone>& cone : m_aEffectCones) {
        // Starting without records lets the test below stop a light from being added twice to a
        // group that several visible chunks share. The result fits the present hidden flags and
        // has to be redone when they change.
        DetachEffectCone(cone.Get());
        NiDynamicEffect* light = cone->m_spLight;
        for (CVoskRaceChunk* chunk : m_aChunks) {
            CBatchMgr* manager = chunk->m_spBatch.Get();
            if (chunk->m_ucHidden || !manager ||
                cone->m_aBatchRecords.Find(CVoskRCPtr<CBatchMgr>(manager)) >= 0)
                continue;
            cone->m_aBatchRecords.Add(CVoskRCPtr<CBatchMgr>(manager));
            if (!light)
                continue;
            for (const CBatchMgr::SEntry& entry : manager->m_aBatches) {
                CBatch* batch = entry.m_spBatch.Get();
                if (!batch->m_ucLit)
                    continue;
                if (!batch->m_spEffects)
                    batch->m_spEffects = new NiDynamicEffectState;
                batch->m_spEffects->AddEffect(light);
            }
        }
    }
}
