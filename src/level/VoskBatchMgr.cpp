// Render batching records (see VoskBatchMgr.h).
#include "level/VoskBatchMgr.h"

#include "app/scene/VoskNiSceneUtils.h"
#include "engine/geometry/NiGeometry.h"
#include "engine/geometry/NiTriShapeData.h"
#include "engine/geometry/NiTriStripsData.h"
#include "engine/render/NiCamera.h"
#include "engine/render/NiRenderer.h"
#include "engine/scene/NiAlphaProperty.h"
#include "engine/scene/NiDynamicEffectState.h"
#include "engine/scene/NiNode.h"
#include "engine/scene/NiTextureEffect.h"
#include "engine/scene/NiTexturingProperty.h"
#include "foundation/VoskIniFile.h"
#include "level/VoskSpecularInfo.h"

// ---------------------------------------------------------------- settings

void SBatchingSettings::Read(NiNode* batchRoot)
{
    // The node's text is wrapped in an in-memory ini, so the section overload below does all the
    // parsing. Keys it adds, and a corrected "CombineChunks", land in that copy.
    const VoskString text = GetNodeUserText(batchRoot);
    CVoskRCPtr<CVoskIniFile> ini = new CVoskIniFakeFile(VoskString("batchRoot"), text);
    Read(ini->GetSection("ChunkBatching"));
}

void SBatchingSettings::Read(CVoskIniSection* section)
{
    if (!section)
        return;
    // The member's present value is the default handed to the lookup, so a missing key keeps the
    // setting as it was. The result is normalised to 0 or 1.
    auto flag = [&](const char* key, std::uint8_t& value) {
        value = section->GetOrAddBool(key, value != 0) ? 1 : 0;
    };
    flag("UseBatching", m_ucUseBatching);
    flag("UseMerge", m_ucUseMerge);
    flag("AggressiveMerge", m_ucAggressiveMerge);
    flag("DebugMerge", m_ucDebugMerge);
    flag("RenderSmart", m_ucRenderSmart);
    flag("HideBatches", m_ucHideBatches);
    flag("RenderBatchesSeparately", m_ucRenderBatchesSeparately);
    flag("Stripify", m_ucStripify);
    m_iCombineChunks = section->GetOrAddInt("CombineChunks", m_iCombineChunks);
    // 0 and 101 both become 4, while 1 and 100 are kept. The entry is rewritten too, so a later
    // reader of the section finds the value in use.
    if (m_iCombineChunks < 1 || m_iCombineChunks > 100) {
        m_iCombineChunks = kDefaultCombineChunks;
        if (CVoskIniEntry* entry = section->FindEntry("CombineChunks"))
            entry->SetValue(VoskString::Format("%d", m_iCombineChunks));
    }
}

// ---------------------------------------------------------------- records

CBatchGeom::CBatchGeom(NiGeometry* geometry) : m_spGeometry(geometry)
{
    // The kind of model data is settled once here, and Draw relies on it for an unchecked cast.
    // The geometry must not be null, and its data must not change kind afterwards.
    m_ucStrips = NiIsKindOf<NiTriStripsData>(geometry->GetModelData()) ? 1 : 0;
}

CBatchGeom::~CBatchGeom() = default;

CBatch::~CBatch() = default;

bool CBatch::Draw(NiCamera* camera, NiRenderer* renderer, std::int32_t frame, SBatchDrawCounters& counters)
{
    bool drawn = false;
    for (const CVoskRCPtr<CBatchGeom>& entry : m_aGeometry) {
        // Stamped before the frustum test, so geometry that is culled carries the frame number as
        // well.
        entry->m_iFrame = frame;
        NiGeometry* geometry = entry->m_spGeometry;
        if (IsSphereOutsideAnyPlane(camera, geometry->GetWorldBound()))
            continue;
        ++counters.m_iGeometry;
        // States are set once, by the first geometry that passes the frustum test, and hold for
        // the rest of the batch. A batch that is wholly outside therefore costs no state change.
        if (!drawn) {
            renderer->SetBatchStates(geometry->GetPropertyState(),
                                     m_spEffects ? m_spEffects.Get() : geometry->GetEffectState());
            drawn = true;
        }
        NiGeometryData* data = geometry->GetModelData();
        if (entry->m_ucStrips)
            renderer->BatchTriStrips(static_cast<NiTriStripsData*>(data), geometry->GetSkinInstance(),
                                     geometry->GetWorldTransform(), geometry->GetWorldBound());
        else if (auto* shape = NiDynamicCast<NiTriShapeData>(data))
            renderer->BatchTriShape(shape, geometry->GetSkinInstance(), geometry->GetWorldTransform(),
                                    geometry->GetWorldBound());
    }
    return drawn;
}

CBatchMgr::CBatchMgr(std::int32_t index) : m_iIndex(index) {}

CBatchMgr::~CBatchMgr() = default;

NiTexture* CBatchMgr::GetStateKey(const NiGeometry* geometry)
{
    const auto* texturing =
        static_cast<const NiTexturingProperty*>(geometry->GetProperty(NiProperty::TEXTURING));
    const NiTexturingProperty::Map* base = texturing ? texturing->GetBaseMap() : nullptr;
    return base ? base->GetTexture() : nullptr;
}

// Unlit needs two things together: alpha mode 1 or 3 on the base texture, and an alpha property
// that blends or tests. Mode 3 with both switched off is still lit, and so is geometry without a
// base texture.
bool CBatchMgr::IsLit(const NiGeometry* geometry)
{
    const NiTexture* texture = GetStateKey(geometry);
    if (!texture)
        return true;
    const unsigned int mode = texture->GetFormatPreferences().m_uiAlphaMode;
    if (mode != 1 && mode != 3)
        return true;
    const auto* alpha = static_cast<const NiAlphaProperty*>(geometry->GetProperty(NiProperty::ALPHA));
    return !(alpha && (alpha->GetAlphaBlending() || alpha->GetAlphaTesting()));
}

void CBatchMgr::Build(NiNode* batchRoot, CVoskSpecularInfo* specular)
{
    m_spSpecular = specular;
    if (!batchRoot)
        return;
    // Manager 3 looks for objects named "BatchMgr3". Matches that are not geometry are passed
    // over.
    const VoskString name = VoskString::Format("BatchMgr%d", m_iIndex);
    CVoskArray<NiPointer<NiObject>> found;
    CollectObjectsByName(batchRoot, name.GetChars(), found, 1);
    for (const NiPointer<NiObject>& object : found)
        if (auto* geometry = NiDynamicCast<NiGeometry>(object.Get()))
            AddGeometry(geometry, specular);
}

void CBatchMgr::AddGeometry(NiGeometry* geometry, CVoskSpecularInfo* specular)
{
    if (!geometry)
        return;
    bool takesSpecular = false;
    if (specular && specular->DetermineSpecular(geometry)) {
        specular->ApplySpecular(geometry, nullptr);
        takesSpecular = true;
    }
    NiTexture* key = GetStateKey(geometry);
    // Finds the first entry whose key is not below this one, which keeps the array ascending. With
    // keys A and C present, B stops at index 1 and is inserted there. The order is that of texture
    // addresses, so it differs between runs.
    std::uint32_t at = 0;
    while (at < m_aBatches.GetSize() && m_aBatches[at].m_pkKey < key)
        ++at;
    if (at == m_aBatches.GetSize() || m_aBatches[at].m_pkKey != key) {
        if (!m_aBatches.Insert(at, 1, SEntry{new CBatch(key), key}))
            return;
    }
    CBatch* batch = m_aBatches[at].m_spBatch.Get();
    if (!batch->m_aGeometry.Add(new CBatchGeom(geometry)))
        return;
    batch->m_ucLit = IsLit(geometry) ? 1 : 0;
    // The effect state is made only for a batch that takes the highlight. Other batches leave it
    // null, and Draw falls back to the geometry's own effect state.
    if (takesSpecular && specular->GetEffect()) {
        if (!batch->m_spEffects)
            batch->m_spEffects = new NiDynamicEffectState;
        batch->m_spEffects->AddEffect(specular->GetEffect());
        batch->m_spSpecularEffect = specular->GetEffect();
    }
    // The first bound is copied, not merged, so the initial value of m_kBound never becomes part
    // of the result.
    if (!m_ucHasBound) {
        m_kBound = geometry->GetWorldBound();
        m_ucHasBound = 1;
    } else {
        m_kBound.Merge(geometry->GetWorldBound());
    }
}

// Draw tests the frustum and not this bit, so geometry hidden here can still be drawn through its
// batch.
void CBatchMgr::SetHidden(bool hidden)
{
    for (const SEntry& entry : m_aBatches)
        for (const CVoskRCPtr<CBatchGeom>& geometry : entry.m_spBatch->m_aGeometry)
            geometry->m_spGeometry->SetAppCulled(hidden);
}

std::uint32_t CBatchMgr::GetGeometryCount() const
{
    std::uint32_t count = 0;
    for (const SEntry& entry : m_aBatches)
        count += entry.m_spBatch->m_aGeometry.GetSize();
    return count;
}
