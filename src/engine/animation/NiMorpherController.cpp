// Morpher controllers: dirty marking, the weighted sum of targets, the morph
// bound and the scene-file record.
#include "engine/animation/NiMorpherController.h"
#include "engine/core/NiBound.h"
#include "engine/core/NiStream.h"
#include "engine/geometry/NiGeometry.h"
#include "engine/geometry/NiGeometryData.h"
#include "engine/scene/NiAVObject.h"

// Blends weighted morph targets into a geometry's vertices in two steps: an update only maps the
// time and sets a dirty flag, and the draw call computes the vertices and clears it. The mapped
// time kept in m_fLastScaledTime joins the two, so several updates before one draw cost a single
// morph. The base class does the summing and the scene-file record and reaches the vertices
// through virtual methods, which the geometry class answers. Setting new data or a new target also
// refits the model bound.
NiImplementTypeRecord(NiMorpherController, NiTimeController);
NiImplementTypeRecord(NiGeomMorpherController, NiMorpherController);

namespace {

// Files before this version lack the always-update byte, and the flag then keeps its value.
constexpr unsigned int kAlwaysUpdateSince = NiMakeVersion(4, 0, 0, 2);
// Up to and including this version, range keys are added to the data after loading.
constexpr unsigned int kRangeKeysUpTo = NiMakeVersion(4, 1, 0, 12);

} // namespace

NiMorpherController::~NiMorpherController() = default;

void NiMorpherController::SetMorphData(NiMorphData* data)
{
    m_spMorphData = data;
    UpdateMorphBound();
}

bool NiMorpherController::AcceptsTarget(NiObjectNET* target) const { return NiIsKindOf<NiAVObject>(target); }

void NiMorpherController::UpdateAtTime(float time)
{
    // A low time of FLT_MAX or a high time of -FLT_MAX marks a key range that was never filled, so
    // there is no time to map.
    if (!m_spMorphData || m_fLoKeyTime == FLT_MAX || m_fHiKeyTime == -FLT_MAX)
        return;
    if (GetActive() && time != m_fLastTime) {
        const float scaled = MapTime(time);
        // Different times can map to the same value, for example once a clamped controller has
        // passed its end; no new morph is needed then.
        if (!m_bSkipUnchanged || scaled != m_fLastScaledTime) {
            m_fLastScaledTime = scaled;
            m_bNeedsUpdate = true;
            return;
        }
    }
    // Reached when the controller is inactive or its time did not change; the draw then morphs
    // again at the last mapped time.
    if (m_bAlwaysUpdate)
        m_bNeedsUpdate = true;
}

void NiMorpherController::ApplyMorph(float s)
{
    NiPoint3* dest = GetTargetVertices();
    if (!dest || !m_spMorphData)
        return;
    // Only vertices both the geometry and the targets have are written.
    unsigned int count = GetTargetVertexCount();
    if (count > m_spMorphData->GetNumVertsPerTarget())
        count = m_spMorphData->GetNumVertsPerTarget();
    // The targets are added one by one, so the sum has to start from zero. Vertices past the
    // shared count keep their old values.
    for (unsigned int k = 0; k < count; ++k)
        dest[k] = NiPoint3::ZERO;
    const bool relative = m_spMorphData->GetRelativeTargets();
    for (unsigned int i = 0; i < m_spMorphData->GetNumTargets(); ++i) {
        NiMorphData::MorphTarget* target = m_spMorphData->GetTarget(i);
        if (!target->m_aVerts)
            continue;
        float weight;
        // With relative targets the first one is the base shape at full weight and the others are
        // offsets: a base of 2 plus an offset of 4 at weight 0.25 gives 3. Otherwise every target
        // is weighted by its keys: 2 at 0.25 and 6 at 0.75 give 5.
        if (relative && i == 0) {
            weight = 1.0f;
        } else {
            if (!target->m_aKeys || target->m_uiNumKeys == 0)
                continue;
            weight = NiFloatKey::InterpolateAtTime(s, target->m_aKeys, target->m_eType, target->m_uiNumKeys,
                                                   target->m_uiLastIdx);
        }
        if (weight == 0.0f)
            continue;
        for (unsigned int k = 0; k < count; ++k)
            dest[k] += weight * target->m_aVerts[k];
    }
}

void NiMorpherController::EnsureRangeKeys(const NiControllerRange& range)
{
    if (m_spMorphData)
        m_spMorphData->EnsureRangeKeys({range.m_fBegin, range.m_fEnd});
}

void NiMorpherController::ReadFromStream(NiStream& stream)
{
    NiTimeController::ReadFromStream(stream);
    stream.ReadLinkID();
    if (stream.GetFileVersion() >= kAlwaysUpdateSince) {
        unsigned char always = 0;
        stream.Read(always);
        m_bAlwaysUpdate = always != 0;
    }
}

void NiMorpherController::ResolveLinks(NiStream& stream)
{
    NiTimeController::ResolveLinks(stream);
    // The base class takes its own links first, matching the reading order; the bound can be
    // fitted only once the data is known.
    m_spMorphData = stream.GetNextLinkedObject<NiMorphData>();
    UpdateMorphBound();
    if (m_spMorphData && stream.GetFileVersion() <= kRangeKeysUpTo)
        EnsureRangeKeys({m_fLoKeyTime, m_fHiKeyTime, 0});
}

bool NiMorpherController::RegisterForSave(NiStream& stream)
{
    if (!NiTimeController::RegisterForSave(stream))
        return false;
    if (m_spMorphData)
        m_spMorphData->RegisterForSave(stream);
    return true;
}

void NiMorpherController::WriteToStream(NiStream& stream) const
{
    NiTimeController::WriteToStream(stream);
    stream.WriteLinkID(m_spMorphData);
    stream.Write(static_cast<unsigned char>(m_bAlwaysUpdate ? 1 : 0));
}

bool NiMorpherController::IsSameAs(const NiObject* other) const
{
    if (!NiTimeController::IsSameAs(other))
        return false;
    const NiMorpherController* c = static_cast<const NiMorpherController*>(other);
    // Without data on either side, equal only when both lack it.
    if (!m_spMorphData || !c->m_spMorphData)
        return !m_spMorphData && !c->m_spMorphData;
    return m_spMorphData->IsSameAs(c->m_spMorphData);
}

// ---------------------------------------------------------------------------
// NiGeomMorpherController

NiObject* NiGeomMorpherController::CreateCopy()
{
    NiGeomMorpherController* copy = new NiGeomMorpherController;
    CopyInto(copy);
    // The morph data is shared and not cloned, so a change to its keys shows in both controllers.
    copy->m_spMorphData = m_spMorphData;
    copy->UpdateMorphBound();
    return copy;
}

bool NiGeomMorpherController::RegisterForSave(NiStream& stream)
{
    return NiMorpherController::RegisterForSave(stream);
}

bool NiGeomMorpherController::IsSameAs(const NiObject* other) const
{
    return NiMorpherController::IsSameAs(other);
}

bool NiGeomMorpherController::AcceptsTarget(NiObjectNET* target) const
{
    return NiIsKindOf<NiGeometry>(target);
}

void NiGeomMorpherController::SetTargetObject(NiObjectNET* target)
{
    // A target that is no geometry becomes null, after which the vertex and bound methods do
    // nothing.
    NiTimeController::SetTargetObject(NiIsKindOf<NiGeometry>(target) ? target : nullptr);
    UpdateMorphBound();
}

NiPoint3* NiGeomMorpherController::GetTargetVertices()
{
    NiGeometry* geometry = NiDynamicCast<NiGeometry>(m_pTarget);
    NiGeometryData* data = geometry ? geometry->GetModelData() : nullptr;
    // Null tells ApplyMorph and OnTargetDrawn that there is nothing to write to.
    if (!data || data->ArePositionsWithheld())
        return nullptr;
    return data->GetVertices();
}

unsigned int NiGeomMorpherController::GetTargetVertexCount() const
{
    NiGeometry* geometry = NiDynamicCast<NiGeometry>(m_pTarget);
    NiGeometryData* data = geometry ? geometry->GetModelData() : nullptr;
    return data ? data->GetVertexCount() : 0;
}

void NiGeomMorpherController::UpdateMorphBound()
{
    NiGeometry* geometry = NiDynamicCast<NiGeometry>(m_pTarget);
    NiGeometryData* data = geometry ? geometry->GetModelData() : nullptr;
    if (!data || !m_spMorphData)
        return;
    // Merges one sphere per target. With absolute targets whose weights are not negative and add
    // up to one, a blended vertex lies between target points and so inside this bound, which
    // therefore need not be refitted while the morph plays. If no target has vertices, the bound
    // stays a point at the origin.
    NiBound bound(NiPoint3::ZERO, 0.0f);
    const unsigned int verts = m_spMorphData->GetNumVertsPerTarget();
    for (unsigned int i = 0; i < m_spMorphData->GetNumTargets(); ++i) {
        NiMorphData::MorphTarget* target = m_spMorphData->GetTarget(i);
        if (!target->m_aVerts || verts == 0)
            continue;
        NiBound sphere;
        sphere.ComputeFromPoints(static_cast<int>(verts), target->m_aVerts);
        bound.Merge(sphere);
    }
    data->SetBound(bound);
}

void NiGeomMorpherController::OnTargetDrawn()
{
    if (!m_bNeedsUpdate)
        return;
    NiGeometry* geometry = NiDynamicCast<NiGeometry>(m_pTarget);
    NiGeometryData* data = geometry ? geometry->GetModelData() : nullptr;
    if (data && GetTargetVertices()) {
        ApplyMorph(m_fLastScaledTime);
        // The data is marked after the vertices are written, and the normals come last because
        // they are computed from the new positions.
        data->MarkChanged(NiGeometryData::VERTEX_MASK);
        if ((m_usFlags & UPDATE_NORMALS_MASK) && data->GetNormals())
            data->ComputeNormals();
    }
    // Cleared even if the vertices could not be reached, so the next try waits for an update to
    // set the flag again.
    m_bNeedsUpdate = false;
}
