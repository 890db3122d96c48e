// The chunk visibility manager (see VoskRaceChunkVizMgr.h).
#include "level/VoskRaceChunkVizMgr.h"

#include "app/scene/2DShape.h"
#include "app/scene/VoskNiSceneUtils.h"
#include "engine/geometry/NiGeometry.h"
#include "engine/geometry/NiGeometryData.h"
#include "engine/render/NiCamera.h"
#include "engine/scene/NiNode.h"
#include "foundation/VoskIniFile.h"
#include "foundation/VoskIniFileSystem.h"
#include "level/NiVoskChunkListStreamable.h"
#include "level/ShadowSkin.h"
#include "level/VoskGameLevelStateCreateObjects.h"
#include "level/VoskRaceChunk.h"
#include "level/VoskTrackSettingsFile.h"

#include <cfloat>
#include <cmath>

// ---------------------------------------------------------------- record

void CVoskRaceGameObjectVizInfo::Detach(CVoskGameObject* object)
{
    // The record finds its chunk by stored index, so m_iChunk and m_ucRegistered must change
    // together with the chunk's object list. GetChunk gives null for an index outside the ring,
    // and the record is then simply reset. The system's list of large objects is not touched here;
    // UnregisterObject clears that one.
    if (m_ucRegistered && m_spSystem.IsValid())
        if (CVoskRaceChunk* chunk = m_spSystem->GetChunk(m_iChunk)) {
            const std::int32_t at = chunk->m_aObjects.Find(CVoskGameObjectWeak(object));
            if (at >= 0)
                chunk->m_aObjects.RemoveAt(static_cast<std::uint32_t>(at));
        }
    m_iChunk = -1;
    m_ucRegistered = 0;
}

// ---------------------------------------------------------------- manager

CVoskRaceChunkVizMgr::CVoskRaceChunkVizMgr(bool culling, bool mirror)
    : CVoskGameLevelVizMgr(VoskString("CRaceChunkVizMgr"), mirror),
      m_spSystem(new CVoskRaceChunkSystem(culling))
{
    // The system shares the manager's specular info, so it has to be handed over before Build runs
    // Init.
    m_spSystem->SetSpecularInfo(GetSpecularInfo());
    m_aucFlags[1] = 0;
}

CVoskRaceChunkVizMgr::~CVoskRaceChunkVizMgr() = default;

void CVoskRaceChunkVizMgr::ReadSettings(CVoskIniFile* trackIni)
{
    // These values also serve when there is no track file or no section; the setters at the end
    // run in every case.
    std::int32_t ahead = 50, back = 50, minimum = 5;
    bool leave = false;
    if (trackIni) {
        const std::uint32_t before = VoskCountIniEntries(trackIni);
        if (CVoskIniSection* section = trackIni->GetSection("ChunkSystem")) {
            ahead = section->GetOrAddInt("LookAheadNrChunks", 50);
            back = section->GetOrAddInt("LookBackNrChunks", 50);
            minimum = section->GetOrAddInt("MinimumNrChunks", 5);
            leave = section->GetOrAddBool("DebugLeaveDelimitersInScene", false);
        }
        VoskSaveIniDefaults(trackIni, before);
    }
    // A value outside 1 to 100 is replaced by the default, not clamped to the nearer end: 150
    // becomes 50, and so does 0.
    if (ahead < 1 || ahead > 100)
        ahead = 50;
    if (back < 1 || back > 100)
        back = 50;
    if (minimum < 1 || minimum > 100)
        minimum = 5;
    m_spSystem->SetDefaults(ahead, back, minimum);
    m_spSystem->m_ucLeaveDelimiters = leave ? 1 : 0;
    m_spSystem->m_ucMirror = m_ucMirror;
    m_spSystem->m_ucActive = 1;
}

void CVoskRaceChunkVizMgr::Build(NiNode* sceneRoot, CVoskGameLevel* level)
{
    CVoskRCPtr<CVoskIniFile> trackIni;
    // Without a settings file name the pointer stays null, and ReadSettings falls back to its
    // built-in numbers.
    if (m_sSettingsFileName.GetLength())
        CVoskIniFileSystem::OpenRef(trackIni, m_sSettingsFileName.GetChars());
    // Comes before Init, which computes the chunk ranges from the defaults stored here.
    ReadSettings(trackIni.Get());
    m_spSystem->Init(sceneRoot, trackIni.Get(), level);
}

void CVoskRaceChunkVizMgr::Shutdown()
{
    // Only the refresh depends on a scene root; the two calls after it run either way. The batch
    // root goes back into the scene before the chunk roots are detached.
    if (NiNode* root = m_spSystem->GetSceneRoot()) {
        root->Update(-1.0f, false);
        root->UpdatePropertyState();
        root->UpdateEffectState();
    }
    m_spSystem->ReattachBatchRoot();
    m_spSystem->DetachChunkRoots();
}

void CVoskRaceChunkVizMgr::ApplyNodeInfo(NiAVObject* node, CVoskGameLevelNodeInfo& info)
{
    // Can only hide: a node that is already culled stays so when the info does not ask for hiding.
    if (node && info.m_ucHidden)
        node->SetAppCulled(true);
}

void CVoskRaceChunkVizMgr::UpdateVisibility(NiCamera* camera, void* cameraData, float time)
{
    CVoskRaceChunkSystem& system = *m_spSystem;
    const std::int32_t count = system.GetChunkCount();
    // Each update starts with all chunks and landmarks hidden, and the steps below only have to
    // show what is wanted. A null camera therefore leaves all of them hidden.
    for (std::int32_t i = 0; i < count; ++i) {
        CVoskRaceChunk* chunk = system.GetChunk(i);
        chunk->SetHidden(true, -1.0f);
        if (chunk->m_spBatch.IsValid())
            chunk->m_spBatch->m_ucRefresh = 1;
    }
    for (CVoskRaceChunkSystem::SLandmark* landmark : system.m_aLandmarks)
        landmark->m_spNode->SetAppCulled(true);
    if (camera) {
        if (system.IsCulling())
            ComputeVisibleRange(camera, time);
        else
            ShowAllChunks(camera, cameraData);
    }
    // The hidden flags are final only now, after the reset and the range pass, so they are applied
    // once here. The batch groups and effect cones follow because they work from the visible
    // chunks.
    for (std::int32_t i = 0; i < count; ++i)
        system.GetChunk(i)->ApplyVisibility();
    system.UpdateBatchVisibility();
    // Runs after the chunks have been applied, so a large object that also stands in a hidden
    // chunk's list still gets its own node shown. This holds without a camera as well.
    UpdateLargeObjects(false);
    system.AttachEffectCones();
}

void CVoskRaceChunkVizMgr::ComputeVisibleRange(NiCamera* camera, float time)
{
    CVoskRaceChunkSystem& system = *m_spSystem;
    const std::int32_t count = system.GetChunkCount();
    if (count == 0)
        return;
    // The hint of -1 names no starting chunk, so the search does not lean on the last frame's
    // result.
    const std::int32_t current = system.FindChunkIndex(camera->GetWorldLocation(), -1);
    system.m_iCurrentChunk = current;
    system.m_kCameraDirection = camera->GetWorldDirection();
    NiPoint3 road(0.0f, 0.0f, 0.0f);
    // The road direction is the sum of the plane normals from the current chunk onwards, which
    // smooths out bends. On a ring shorter than kNeighbourChunks the cap keeps a chunk from being
    // added twice.
    const std::int32_t n = count < kNeighbourChunks ? count : kNeighbourChunks;
    for (std::int32_t k = 0; k < n; ++k)
        road += system.GetChunk(system.WrapIndex(current, k))->m_kNormal;
    road.Normalize();
    system.m_kRoadDirection = road;
    // Drops the height, so looking up or down does not change the agreement with the road. A
    // vector that is almost vertical becomes zero instead of being divided by a tiny length; the
    // agreement is then 0 and both ranges keep their full length.
    auto flat = [](const NiPoint3& v) {
        NiPoint3 f(v.x, v.y, 0.0f);
        if (std::sqrt(f.x * f.x + f.y * f.y) > 0.000001f)
            f.Normalize();
        else
            f = NiPoint3(0.0f, 0.0f, 0.0f);
        return f;
    };
    float d = flat(road).Dot(flat(system.m_kCameraDirection));
    // Rounding can carry the product of two unit vectors slightly past 1, which would make a blend
    // weight below negative.
    d = d < -1.0f ? -1.0f : (d > 1.0f ? 1.0f : d);
    system.m_fAgreement = d;
    const CVoskRaceChunk* chunk = system.GetChunk(current);
    std::int32_t ahead = chunk->m_iLookAhead;
    std::int32_t back = chunk->m_iLookBack;
    const std::int32_t minimum = chunk->m_iMinimum;
    // Shortens the side the camera faces away from, sliding it towards the minimum. With 50 chunks
    // back, a minimum of 5 and d = 0.5 this gives 25 + 2.5 = 27.5, cut to 27; at d = 1 only 5
    // remain. The range on the side faced is left as it is, and d = 0 changes neither.
    if (d > 0.0f)
        back = static_cast<std::int32_t>((1.0f - d) * static_cast<float>(back) +
                                         d * static_cast<float>(minimum));
    else if (d < 0.0f)
        ahead = static_cast<std::int32_t>((1.0f + d) * static_cast<float>(ahead) -
                                          d * static_cast<float>(minimum));
    // Both ends stay unwrapped so that first is not above last: current 3 with 27 back starts at
    // -24. Readers of m_iFirstVisible and m_iLastVisible must wrap them, as the loop below does.
    const std::int32_t first = current - back;
    const std::int32_t last = current + ahead;
    system.m_iFirstVisible = first;
    system.m_iLastVisible = last;
    // The sphere test applies only below this LOD adjust; otherwise each chunk in the range is
    // shown, even those outside the camera's planes.
    const bool testSpheres = camera->GetLODAdjust() < 0.99f;
    for (std::int32_t i = first; i <= last; ++i) {
        // A range longer than the ring comes to some chunks again. The test depends on the chunk
        // alone, so it gives the same answer each time.
        CVoskRaceChunk* visible = system.GetChunk(system.WrapIndex(i, 0));
        if (testSpheres) {
            NiBound sphere;
            // A fixed radius around the chunk's origin stands in for its real bound, so geometry
            // reaching further out than kChunkCullRadius does not count in the test.
            sphere.SetCenterAndRadius(visible->m_kOrigin, kChunkCullRadius);
            visible->SetHidden(IsSphereOutsideAnyPlane(camera, sphere), time);
        } else {
            visible->SetHidden(false, time);
        }
    }
    for (CVoskRaceChunkSystem::SLandmark* landmark : system.m_aLandmarks)
        for (const CVoskRaceChunkSystem::SRange& range : landmark->m_aRanges)
            if (range.m_iFirst <= current && current <= range.m_iLast) {
                landmark->m_spNode->SetAppCulled(false);
                break;
            }
}

void CVoskRaceChunkVizMgr::ShowAllChunks(NiCamera* camera, void* cameraData)
{
    CVoskRaceChunkSystem& system = *m_spSystem;
    const std::int32_t count = system.GetChunkCount();
    if (count == 0)
        return;
    // The camera data must be null or point to a 32-bit integer that belongs to this camera. It
    // carries the chunk found from one call to the next, as the starting point of the search; with
    // no chunks it is left unchanged.
    auto* hint = static_cast<std::int32_t*>(cameraData);
    const std::int32_t current = system.FindChunkIndex(camera->GetWorldLocation(), hint ? *hint : -1);
    if (hint)
        *hint = current;
    system.m_iCurrentChunk = current;
    system.m_kCameraDirection = camera->GetWorldDirection();
    // The directions and the agreement steer nothing in this mode; the road values are zeroed so
    // that none remain from an earlier range computation.
    system.m_kRoadDirection = NiPoint3(0.0f, 0.0f, 0.0f);
    system.m_fAgreement = 0.0f;
    system.m_iFirstVisible = 0;
    system.m_iLastVisible = count - 1;
    for (std::int32_t i = 0; i < count; ++i)
        system.GetChunk(i)->SetHidden(false, -1.0f);
    for (CVoskRaceChunkSystem::SLandmark* landmark : system.m_aLandmarks)
        landmark->m_spNode->SetAppCulled(false);
}

void CVoskRaceChunkVizMgr::RenderVisibleChunks(NiCamera* camera, void*)
{
    CVoskRaceChunkSystem& system = *m_spSystem;
    // The separate pass comes before the scene is rendered. When it is skipped, the counters are
    // cleared so that they do not keep showing an earlier frame's numbers.
    if (system.GetBatchingSettings().DrawsSeparately() && !system.GetBatchingSettings().m_ucHideBatches)
        system.RenderBatches(camera);
    else
        system.ClearBatchCounters();
    if (camera)
        camera->RenderScene();
}

CVoskGameObjectVizInfo* CVoskRaceChunkVizMgr::CreateObjectVizData()
{
    // The record is given the system because its Detach has to reach the chunk list later without
    // the manager.
    return new CVoskRaceGameObjectVizInfo(m_spSystem.Get());
}

void CVoskRaceChunkVizMgr::RegisterObject(CVoskGameObject* object)
{
    if (!object)
        return;
    CVoskRaceChunkSystem& system = *m_spSystem;
    // Held by a counted pointer from the start, so the record lives until SetObjectVizRecord has
    // passed it to the object. The cast relies on CreateObjectVizData returning this class.
    CVoskRCPtr<CVoskRaceGameObjectVizInfo> record =
        static_cast<CVoskRaceGameObjectVizInfo*>(CreateObjectVizData());
    NiAVObject* node = object->GetNode();
    std::int32_t chunk = -1;
    // Nodes of these two kinds may name their chunk in the node text. A missing number reads as
    // -1, and that or a number outside the ring falls through to the search by position.
    if (node && (object->GetVizType() == 2 || object->GetVizType() == 3) && NiIsKindOf<NiNode>(node)) {
        const VoskString text = GetNodeProperty(node, "Viz", "ChunkNumber", "-1");
        const std::int32_t number = text.ToInt();
        if (system.HasChunk(number))
            chunk = number;
    }
    if (chunk < 0 && node)
        chunk = system.FindNearestChunk(node->GetWorldBound().GetCenter());
    // An object without a node, or a track without chunks, leaves the index at -1. The object
    // still gets its record, marked as not registered.
    if (CVoskRaceChunk* target = system.GetChunk(chunk)) {
        target->m_aObjects.Add(CVoskGameObjectWeak(object));
        target->MarkChanged();
        record->m_ucRegistered = 1;
    }
    record->m_iChunk = chunk;
    SetObjectVizRecord(object, record.Get());
    ApplyLargeObjectRule(object);
}

void CVoskRaceChunkVizMgr::OnObjectMoved(CVoskGameObject* object)
{
    auto* record = static_cast<CVoskRaceGameObjectVizInfo*>(object ? object->GetVizRecord() : nullptr);
    if (!record || !object->GetNode())
        return;
    CVoskRaceChunkSystem& system = *m_spSystem;
    // The old chunk is the hint, since a moving object is mostly still there or close by. This
    // search goes by position alone, so a chunk number from the node text does not hold an object
    // that has moved elsewhere.
    const std::int32_t chunk =
        system.FindChunkIndex(object->GetNode()->GetWorldBound().GetCenter(), record->m_iChunk);
    if (chunk != record->m_iChunk) {
        if (record->m_ucRegistered)
            if (CVoskRaceChunk* old = system.GetChunk(record->m_iChunk)) {
                const std::int32_t at = old->m_aObjects.Find(CVoskGameObjectWeak(object));
                if (at >= 0)
                    old->m_aObjects.RemoveAt(static_cast<std::uint32_t>(at));
            }
        // Cleared before the new chunk is looked up, so an object that lands in no chunk is not
        // left marked as registered.
        record->m_ucRegistered = 0;
        if (CVoskRaceChunk* target = system.GetChunk(chunk)) {
            target->m_aObjects.Add(CVoskGameObjectWeak(object));
            target->MarkChanged();
            record->m_ucRegistered = 1;
        }
        record->m_iChunk = chunk;
    }
    // Repeated even when the chunk is the same, because the object may meet the rule only now.
    // This call only adds; UpdateLargeObjects removes those that no longer qualify.
    ApplyLargeObjectRule(object);
}

void CVoskRaceChunkVizMgr::UnregisterObject(CVoskGameObject* object)
{
    if (!object)
        return;
    object->DetachVizRecord();
    // The large-object list is kept apart from the chunk lists, so the object must be taken out of
    // it separately.
    CVoskArray<CVoskGameObjectWeak>& large = m_spSystem->m_aLargeObjects;
    const std::int32_t at = large.Find(CVoskGameObjectWeak(object));
    if (at >= 0)
        large.RemoveAt(static_cast<std::uint32_t>(at));
}

bool CVoskRaceChunkVizMgr::QualifiesAsLarge(const CVoskGameObject* object, float radius)
{
    if (!object)
        return false;
    // The flag overrides viz type and size. Otherwise the type must be 1 and the bound at least
    // the given radius: with the default of 1280, a radius of exactly 1280 qualifies.
    if (object->HasFlag(CVoskGameObject::FLAG_FORCE_DYNAMIC))
        return true;
    return object->GetVizType() == 1 && object->GetNode() &&
           object->GetNode()->GetWorldBound().GetRadius() >= radius;
}

void CVoskRaceChunkVizMgr::ApplyLargeObjectRule(CVoskGameObject* object)
{
    CVoskRaceChunkSystem& system = *m_spSystem;
    if (!QualifiesAsLarge(object, system.m_fLargeObjectRadius))
        return;
    // The lookup keeps the list free of duplicates, although registering and each move come
    // through here.
    if (system.m_aLargeObjects.Find(CVoskGameObjectWeak(object)) < 0)
        system.m_aLargeObjects.Add(CVoskGameObjectWeak(object));
}

void CVoskRaceChunkVizMgr::UpdateLargeObjects(bool hide)
{
    CVoskRaceChunkSystem& system = *m_spSystem;
    // Runs from the end so that removing an entry does not shift one that is still to be visited.
    for (std::uint32_t i = system.m_aLargeObjects.GetSize(); i-- > 0;) {
        CVoskGameObject* object = system.m_aLargeObjects[i].Get();
        // Also drops entries whose weak pointer now gives null, since a null object does not
        // qualify.
        if (!QualifiesAsLarge(object, system.m_fLargeObjectRadius)) {
            system.m_aLargeObjects.RemoveAt(i);
            continue;
        }
        object->GetNode()->SetAppCulled(hide);
    }
}

void CVoskRaceChunkVizMgr::SetShadowSkin(CVoskRC* skin)
{
    // Keeps the object alive for the whole call, also when it is not a CShadowSkin and the system
    // receives null.
    CVoskRCPtr<CVoskRC> hold(skin);
    m_spSystem->SetShadowSkin(dynamic_cast<CShadowSkin*>(skin));
}

CVoskGameLevelVizMgr::CEffectCone* CVoskRaceChunkVizMgr::CreateEffectCone(CVoskRC* effect)
{
    CVoskRCPtr<CVoskChunkEffectCone> cone = new CVoskChunkEffectCone(effect);
    m_spSystem->m_aEffectCones.Add(cone);
    // The caller gets a plain pointer; the reference in the system's list keeps the cone alive
    // until DestroyEffectCone removes it.
    return cone.Get();
}

void CVoskRaceChunkVizMgr::DestroyEffectCone(CEffectCone* cone)
{
    CVoskArray<CVoskRCPtr<CVoskChunkEffectCone>>& cones = m_spSystem->m_aEffectCones;
    // A cone that is not in the list is ignored. The loop ends right after the removal, since that
    // may release the last reference to the cone.
    for (std::uint32_t i = 0; i < cones.GetSize(); ++i)
        if (cones[i].Get() == cone) {
            // The batches list the light uncounted: it leaves them first.
            CVoskRaceChunkSystem::DetachEffectCone(cones[i].Get());
            cones.RemoveAt(i);
            return;
        }
}

void CVoskRaceChunkVizMgr::ReloadDelimiters()
{
    // Old states go first, then the file is closed so that it is opened afresh, and the ranges
    // come last because they depend on the delimiters. The look-ahead, look-back and minimum
    // defaults are not read again here.
    m_spSystem->PopDelimiterStates();
    if (m_sSettingsFileName.GetLength())
        CVoskIniFileSystem::CloseFile(m_sSettingsFileName.GetChars());
    CVoskRCPtr<CVoskIniFile> trackIni;
    if (m_sSettingsFileName.GetLength())
        CVoskIniFileSystem::OpenRef(trackIni, m_sSettingsFileName.GetChars());
    m_spSystem->ApplyDelimiterIni(trackIni.Get());
    m_spSystem->ComputeChunkRanges();
}

float CVoskRaceChunkVizMgr::GetCameraCeiling(NiAVObject* node)
{
    // Without chunks there is no ceiling to give: 0.0, the value every chunk
    // carries before the first delimiter.
    if (!node)
        return 0.0f;
    // With no chunks the search yields no valid index, and GetChunk turns that into null.
    const CVoskRaceChunk* chunk =
        m_spSystem->GetChunk(m_spSystem->FindNearestChunk(node->GetWorldTranslate()));
    return chunk ? chunk->m_fCameraCeiling : 0.0f;
}

std::int32_t CVoskRaceChunkVizMgr::GetShadowSkinTriangles(const NiPoint3& point, const NiPoint3& offset,
                                                          CShadowSkinTriangles** sets, std::int32_t& count,
                                                          std::int32_t hint)
{
    // The caller's array must have room for four sets. The return value is the chunk index, to be
    // passed back as the next hint; -1 means there is no skin or no chunk was found.
    count = 0;
    CVoskRaceChunkSystem& system = *m_spSystem;
    if (!system.GetShadowSkin())
        return -1;
    // One set covers the track here, so it is returned even when the search finds no chunk and the
    // result is -1.
    if (system.UsesWholeTrackSkin()) {
        sets[0] = system.GetWholeTrackTriangles();
        count = sets[0] ? 1 : 0;
        return system.FindChunkIndex(point - offset, hint);
    }
    const std::int32_t current = system.FindChunkIndex(point - offset, hint);
    if (current < 0)
        return -1;
    const CVoskRaceChunk* prev = system.GetChunk(system.WrapIndex(current, -1));
    const CVoskRaceChunk* chunk = system.GetChunk(current);
    const CVoskRaceChunk* next = system.GetChunk(system.WrapIndex(current, 1));
    // The previous chunk gives both its own and its shared triangles, the other two only their
    // own. Adding the current chunk's shared set would break the rule that a triangle of
    // neighbouring chunks turns up in just one returned set.
    sets[0] = prev->m_spOwnTriangles.Get();
    sets[1] = prev->m_spSharedTriangles.Get();
    sets[2] = chunk->m_spOwnTriangles.Get();
    sets[3] = next->m_spOwnTriangles.Get();
    count = 4;
    return current;
}

std::int32_t CVoskRaceChunkVizMgr::CollectRoadNodeObjects(const NiPoint3& point, const NiPoint3& offset,
                                                          float margin, std::int32_t capacity,
                                                          NiNode** objects, std::int32_t& count,
                                                          std::int32_t hint)
{
    count = 0;
    CVoskRaceChunkSystem& system = *m_spSystem;
    const NiPoint3 at = point - offset;
    const std::int32_t current = system.FindChunkIndex(at, hint);
    if (current < 0)
        return -1;
    const std::int32_t chunks = system.GetChunkCount();
    const std::int32_t n = chunks < kNeighbourChunks ? chunks : kNeighbourChunks;
    // Goes from the chunks behind to those ahead, so a small capacity is filled by the rear ones
    // first. The objects array must hold capacity entries, and it receives plain pointers without
    // a reference.
    for (std::int32_t k = -n; k <= n && count < capacity; ++k) {
        const CVoskRaceChunk* chunk = system.GetChunk(system.WrapIndex(current, k));
        for (const CVoskRCPtr<CRoadNode>& road : chunk->m_aRoadNodes) {
            if (count >= capacity)
                break;
            if (road->GetShape() && road->GetShape()->ContainsPoint(at, margin))
                objects[count++] = road->GetNode();
        }
    }
    return current;
}

std::int32_t CVoskRaceChunkVizMgr::GetGroundLighting(const NiPoint3& point, NiColorA& colour,
                                                     std::uint8_t& flag, NiPoint3& position,
                                                     std::int32_t hint)
{
    // These defaults stand whenever nothing better is found, also when a valid chunk is returned.
    // The return value therefore says where the point lies, not whether a colour was found.
    position = NiPoint3(point.x, point.y, point.z - 20.0f);
    colour = NiColorA(0.6f, 0.6f, 0.6f, 1.0f);
    flag = 0;
    CVoskRaceChunkSystem& system = *m_spSystem;
    const std::int32_t current = system.FindChunkIndex(point, hint);
    if (current < 0)
        return -1;
    const bool relative = NiVoskChunkListStreamable::IsRelativeMode(system.GetPositionMode());
    // Squared distance of the best match so far, shared by the three chunks and by both kinds of
    // source, so the nearest sample wins wherever it comes from.
    float best = FLT_MAX;
    for (std::int32_t k = -1; k <= 1; ++k) {
        const CVoskRaceChunk* chunk = system.GetChunk(system.WrapIndex(current, k));
        // A chunk with road nodes is judged by their vertices alone: its colour list is skipped
        // even when no road shape contains the point.
        if (!chunk->m_aRoadNodes.IsEmpty()) {
            for (const CVoskRCPtr<CRoadNode>& road : chunk->m_aRoadNodes) {
                NiGeometry* geometry = road->GetGeometry();
                NiGeometryData* data = geometry ? geometry->GetModelData() : nullptr;
                if (!data || !data->GetVertices() || !data->GetColors() || !road->GetShape() ||
                    !road->GetShape()->ContainsPoint(point, 20.0f))
                    continue;
                for (unsigned int v = 0; v < data->GetVertexCount(); ++v) {
                    // Vertices are stored in the geometry's own space and must be rotated, scaled
                    // and moved before they can be compared with the world point.
                    const NiPoint3 world =
                        geometry->GetWorldRotate() * data->GetVertices()[v] * geometry->GetWorldScale() +
                        geometry->GetWorldTranslate();
                    const float d = (world - point).SqrLength();
                    if (d < best) {
                        best = d;
                        colour = data->GetColors()[v];
                        // Vertex colours carry no flag, so one left by an earlier chunk's colour
                        // list has to be cleared.
                        flag = 0;
                        position = world;
                    }
                }
            }
            continue;
        }
        const CChunkColorList* list = chunk->m_spColors.Get();
        if (!list)
            continue;
        std::int16_t q[3];
        // In relative mode the list is stored around the chunk's origin, so the point is moved
        // there first. If it cannot be quantised, this chunk gives no colour.
        if (!CChunkColorList::QuantisePoint(relative ? point - chunk->m_kOrigin : point, q))
            continue;
        const SChunkColorPoint* nearest = nullptr;
        // The square of 31000: list points that far away or further are not taken.
        std::int64_t nearestDistance = 961000000;
        for (const SChunkColorPoint& p : list->m_aPoints) {
            // Squares need 64 bits: a difference of 50000 already gives 2500000000, more than a
            // signed 32-bit integer holds.
            const std::int64_t dx = p.x - q[0], dy = p.y - q[1], dz = p.z - q[2];
            const std::int64_t d = dx * dx + dy * dy + dz * dz;
            if (d < nearestDistance) {
                nearest = &p;
                nearestDistance = d;
            }
        }
        if (nearest && static_cast<float>(nearestDistance) < best) {
            best = static_cast<float>(nearestDistance);
            // Byte channels are scaled to 0 to 1, so 51 becomes 0.2 and 255 becomes 1; alpha is
            // always 1 here.
            colour = NiColorA(nearest->r / 255.0f, nearest->g / 255.0f, nearest->b / 255.0f, 1.0f);
            flag = nearest->flag;
            position = NiPoint3(nearest->x, nearest->y, nearest->z);
            // Undoes the shift made before quantising, so the position returned is in world space
            // in both modes.
            if (relative)
                position += chunk->m_kOrigin;
        }
    }
    return current;
}
