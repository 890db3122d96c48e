// Geometry: world transform and bound, lazy world buffers, model-data
// replacement, transform baking, render and effect states, the draw
// sequence, copying, comparison, debug lines and the scene-file record.
#include "engine/geometry/NiGeometry.h"

#include "engine/core/NiBatchTransform.h"
#include "engine/core/NiStream.h"
#include "engine/render/NiAccumulator.h"
#include "engine/render/NiCamera.h"
#include "engine/render/NiRenderer.h"
#include "engine/scene/NiDynamicEffectState.h"
#include "engine/scene/NiPropertyState.h"
#include "engine/scene/NiTimeController.h"

NiImplementTypeRecord(NiGeometry, NiAVObject);

// Constant initialisation makes these pointers null before any code runs. Each use in the methods
// below tests its pointer first, so geometry without a skin works with no services installed.
constinit NiGeometry::SkinServices NiGeometry::ms_kSkinServices = {nullptr, nullptr, nullptr};
constinit NiGeometry::FadeStateFunction NiGeometry::ms_pfnFadeState = nullptr;

namespace {

constexpr std::uint16_t FADEABLE_MASK = 0x2;

// The narrowing loses nothing as long as the smaller value fits 16 bits; the larger one may be of
// any size.
std::uint16_t Smaller(std::uint32_t a, std::uint32_t b) { return static_cast<std::uint16_t>(a < b ? a : b); }

} // namespace

void NiGeometry::SetSkinServices(const SkinServices& services) { ms_kSkinServices = services; }

void NiGeometry::SetFadeStateFunction(FadeStateFunction function) { ms_pfnFadeState = function; }

NiGeometry::NiGeometry() : NiGeometry(nullptr) {}

NiGeometry::NiGeometry(NiGeometryData* data)
    : m_spModelData(data), m_pkSkinInstance(nullptr), m_pkWorldVertex(nullptr), m_pkWorldNormal(nullptr),
      m_usWorldVertices(0), m_usWorldNormals(0)
{
    // There are no world buffers yet, so nothing can be stale; the create methods raise the bits
    // again.
    m_usFlags = static_cast<std::uint16_t>(m_usFlags & ~(WORLD_VERTICES_STALE | WORLD_NORMALS_STALE));
}

NiGeometry::~NiGeometry()
{
    m_spModelData = nullptr;
    delete[] m_pkWorldVertex;
    delete[] m_pkWorldNormal;
    m_pkWorldVertex = nullptr;
    m_pkWorldNormal = nullptr;
    // This pointer is the typed view of the object that m_spSkinInstance holds, so it is cleared
    // and not deleted, and before the owner lets go.
    m_pkSkinInstance = nullptr;
    m_spSkinInstance = nullptr;
    m_spEffectState = nullptr;
    m_spPropertyState = nullptr;
}

// ---------------------------------------------------------------------------
// Model data and its arrays

NiPoint3* NiGeometry::GetModelVertices() const
{
    if (!m_spModelData || m_spModelData->ArePositionsWithheld())
        return nullptr;
    return m_spModelData->GetVertices();
}

// Unlike GetModelVertices, this does not ask whether positions are withheld, so normals can be had
// when positions cannot.
NiPoint3* NiGeometry::GetModelNormals() const
{
    return m_spModelData ? m_spModelData->GetNormals() : nullptr;
}

NiColorA* NiGeometry::GetVertexColors() const { return m_spModelData ? m_spModelData->GetColors() : nullptr; }

NiPoint2* NiGeometry::GetTextureCoordinates() const
{
    return m_spModelData ? m_spModelData->GetTextures() : nullptr;
}

NiGeometryData* NiGeometry::GetModelData() const { return m_spModelData; }

void NiGeometry::ComputeModelNormals()
{
    if (m_spModelData)
        m_spModelData->ComputeNormals();
}

void NiGeometry::CreateNormals(bool zero)
{
    if (m_spModelData)
        m_spModelData->CreateNormals(zero);
}

void NiGeometry::SetModelData(NiGeometryData* data)
{
    // Data of another class would be read through the wrong layout.
    if (!data || !data->DerivesFrom(GetModelDataType()))
        return;
    // The extra reference keeps the previous data alive through the assignment, so that its vertex
    // count can still be compared.
    NiPointer<NiGeometryData> old = m_spModelData;
    m_spModelData = data;
    // World buffers are sized by vertex count, so going from 100 to 60 vertices needs new ones.
    // The new data must already be in place, because the create methods take their size from it;
    // they also mark the buffers stale, so the updates below fill them.
    if (old && old->GetVertexCount() != data->GetVertexCount()) {
        if (m_pkWorldVertex) {
            DestroyWorldVertices();
            CreateWorldVertices();
        }
        if (m_pkWorldNormal) {
            DestroyWorldNormals();
            CreateWorldNormals();
        }
    }
    UpdateWorldVertices();
    UpdateWorldNormals();
}

void NiGeometry::FinishStreamLoad()
{
    NiAVObject::FinishStreamLoad();
    NiStream* stream = NiStream::GetActiveStream();
    // The check needs the skin and the model data together, both set by ResolveLinks, and a stream
    // to pass on; outside a load there is no active stream and it is skipped.
    if (stream && m_pkSkinInstance && m_spModelData && ms_kSkinServices.m_pfnCheckVertexCount)
        ms_kSkinServices.m_pfnCheckVertexCount(m_pkSkinInstance, *stream, m_spModelData->GetVertexCount());
}

// Keeps two pointers to one object: the smart pointer owns it, the raw one is its typed view. If
// the cast service is absent or refuses the object, both become null, which is how ResolveLinks
// notices a wrong link.
void NiGeometry::SetSkinInstance(NiObject* skin)
{
    NiSkinInstance* typed = skin && ms_kSkinServices.m_pfnCast ? ms_kSkinServices.m_pfnCast(skin) : nullptr;
    m_spSkinInstance = typed ? skin : nullptr;
    m_pkSkinInstance = typed;
}

// SetModelData tests new data against this record, and ResolveLinks hands it to the stream before
// casting the linked object.
const NiTypeRecord* NiGeometry::GetModelDataType() const { return &NiGeometryData::ms_kTypeRecord; }

// ---------------------------------------------------------------------------
// World transform, bound and buffers

void NiGeometry::UpdateWorldTransform()
{
    NiAVObject::UpdateWorldTransform();
    // Moving the object only marks the buffers; the vertices are transformed when an update method
    // is next called, so several moves in a row cost one pass. The bits may be set without
    // buffers, since the updates test the buffer first.
    m_usFlags = static_cast<std::uint16_t>(m_usFlags | WORLD_VERTICES_STALE | WORLD_NORMALS_STALE);
}

void NiGeometry::UpdateWorldBound()
{
    if (!m_spModelData)
        return;
    // A skinned shape changes with its bones, so its model bound is worked out anew before the
    // world bound is derived from it. The result is stored in the model data, where other
    // geometries sharing that data see it too.
    if (m_pkSkinInstance && ms_kSkinServices.m_pfnUpdateModelBound) {
        NiBound bound = m_spModelData->GetBound();
        ms_kSkinServices.m_pfnUpdateModelBound(m_pkSkinInstance, bound);
        m_spModelData->SetBound(bound);
    }
    // Uses m_kWorld as it stands, so the world transform has to be updated before the bound.
    m_kWorldBound.Transform(m_spModelData->GetBound(), m_kWorld);
}

// Allocates without filling: the stale bit leaves that to UpdateWorldVertices. With no model data
// or no vertices the pointer stays null, so callers cannot count on a buffer afterwards.
void NiGeometry::CreateWorldVertices()
{
    if (m_pkWorldVertex || !m_spModelData || m_spModelData->GetVertexCount() == 0)
        return;
    m_usWorldVertices = m_spModelData->GetVertexCount();
    m_pkWorldVertex = new NiPoint3[m_usWorldVertices];
    m_usFlags = static_cast<std::uint16_t>(m_usFlags | WORLD_VERTICES_STALE);
}

void NiGeometry::CreateWorldNormals()
{
    if (m_pkWorldNormal)
        return;
    // Without model data this makes an array of length zero: the pointer is then non-null, and the
    // stored count of 0 is what keeps anything from being written to it.
    m_usWorldNormals = m_spModelData ? m_spModelData->GetVertexCount() : 0;
    m_pkWorldNormal = new NiPoint3[m_usWorldNormals];
    m_usFlags = static_cast<std::uint16_t>(m_usFlags | WORLD_NORMALS_STALE);
}

void NiGeometry::UpdateWorldVertices()
{
    if (!m_pkWorldVertex || !(m_usFlags & WORLD_VERTICES_STALE))
        return;
    // Withheld positions leave the buffer as it is.
    NiPoint3* model = GetModelVertices();
    // The stale bit stays set on this path, so a later call fills the buffer once positions are
    // available.
    if (!model)
        return;
    // Never past the model array or the buffer, whatever the active count.
    std::uint16_t count = Smaller(
        Smaller(m_spModelData->GetActiveVertexCount(), m_spModelData->GetVertexCount()), m_usWorldVertices);
    // With 120 active vertices, 100 in the model and room for 100, the count is 100; with 80
    // active it is 80, and the last 20 entries keep their old contents.
    NiBatchTransformPoints(count, model, m_pkWorldVertex, m_kWorld);
    m_usFlags = static_cast<std::uint16_t>(m_usFlags & ~WORLD_VERTICES_STALE);
}

void NiGeometry::UpdateWorldNormals()
{
    if (!m_pkWorldNormal || !(m_usFlags & WORLD_NORMALS_STALE))
        return;
    NiPoint3* model = GetModelNormals();
    if (!model)
        return;
    std::uint16_t count = Smaller(
        Smaller(m_spModelData->GetActiveVertexCount(), m_spModelData->GetVertexCount()), m_usWorldNormals);
    // Normals are directions, so they take the rotation alone: translation does not apply to them,
    // and the uniform scale would only change their length.
    NiBatchTransformVectors(count, model, m_pkWorldNormal, m_kWorld.m_Rotate);
    m_usFlags = static_cast<std::uint16_t>(m_usFlags & ~WORLD_NORMALS_STALE);
}

void NiGeometry::DestroyWorldVertices()
{
    delete[] m_pkWorldVertex;
    // The create methods return early on a non-null pointer, so it must be cleared for a new
    // buffer to be made.
    m_pkWorldVertex = nullptr;
    m_usWorldVertices = 0;
    m_usFlags = static_cast<std::uint16_t>(m_usFlags & ~WORLD_VERTICES_STALE);
}

void NiGeometry::DestroyWorldNormals()
{
    delete[] m_pkWorldNormal;
    m_pkWorldNormal = nullptr;
    m_usWorldNormals = 0;
    m_usFlags = static_cast<std::uint16_t>(m_usFlags & ~WORLD_NORMALS_STALE);
}

// Rewrites the model arrays in place as a * p + b, so every geometry that shares this data changes
// with it.
void NiGeometry::BakeTransform(const NiMatrix3& rotate, const NiPoint3& translate, bool relative)
{
    if (!m_spModelData)
        return;
    NiMatrix3 a = rotate;
    NiPoint3 b = translate;
    if (relative) {
        // The transform acts in the parent's space: bring it into model space
        // through the local transform, which the geometry keeps.
        const NiMatrix3& r = m_kLocal.m_Rotate;
        const NiPoint3& t = m_kLocal.m_Translate;
        // With local rotation r, scale s and translation t, the new point must satisfy s*r*p' + t
        // = rotate*(s*r*p + t) + translate. Solving for p' gives these two lines; the scale
        // cancels in the matrix but not in the offset. With no rotations, s = 2, t.x = 1 and
        // translate.x = 4, b.x is (1 + 4 - 1) / 2 = 2, and the model origin moves from 1 to 5 in
        // the parent. This needs an orthonormal r and a non-zero scale.
        a = r.TransposeTimes(rotate) * r;
        b = (r.Transposed() * (rotate * t + translate - t)) * (1.0f / m_kLocal.m_fScale);
    }
    // For a singular matrix the adjugate still orients normals correctly.
    NiMatrix3 inverse;
    a.InvertTo(inverse);

    const unsigned int count =
        Smaller(m_spModelData->GetActiveVertexCount(), m_spModelData->GetVertexCount());
    NiPoint3* positions = GetModelVertices();
    NiPoint3* normals = GetModelNormals();
    if (positions) {
        for (unsigned int i = 0; i < count; ++i)
            positions[i] = a * positions[i] + b;
    }
    if (normals) {
        // Multiplying from the left by the inverse keeps normals perpendicular to the surface
        // under uneven scaling. For a = diag(2, 1, 1), normal (1, 1, 0) becomes (0.5, 1, 0), still
        // at right angles to the edge (1, -1, 0), which becomes (2, -1, 0). Lengths may change.
        for (unsigned int i = 0; i < count; ++i)
            normals[i] = normals[i] * inverse;
    }
    // The old bound no longer fits moved points; it covers just the vertices counted above.
    if (positions) {
        NiBound bound;
        bound.ComputeFromPoints(static_cast<int>(count), positions);
        m_spModelData->SetBound(bound);
    }
}

void NiGeometry::ComputeUpdateFlags(bool& selective, bool parentTransform, bool& rigid)
{
    NiAVObject::ComputeUpdateFlags(selective, parentTransform, rigid);
    if (m_pkSkinInstance) {
        // Skinned geometry follows its bones every frame.
        m_usFlags = static_cast<std::uint16_t>(m_usFlags | SELECTIVE_XFORMS_MASK | SELECTIVE_UPDATE_MASK);
        // Set after the base class has answered, so its results cannot undo them.
        selective = true;
        rigid = false;
    }
}

// ---------------------------------------------------------------------------
// Render and effect states

void NiGeometry::SetPropertyState(NiPropertyState* parentState)
{
    // The merged state is kept, and GetFadeProperty and BeginDraw read it from here until the next
    // call replaces it.
    m_spPropertyState = MergePropertyState(parentState, true);
}

NiPropertyState* NiGeometry::GetPropertyState() const { return m_spPropertyState; }

NiDynamicEffectState* NiGeometry::GetEffectState() const { return m_spEffectState; }

void NiGeometry::SetEffectState(NiDynamicEffectState* state)
{
    if (!state) {
        m_spEffectState = nullptr;
        return;
    }
    NiDynamicEffectState* last = NiDynamicEffectState::GetLastState();
    // Lets consecutive geometries with equal effects share one state object. Only the most recent
    // state is compared: for A, an equal A2, then B, the second geometry gets A and B becomes the
    // last state. A null state leaves the remembered one alone.
    if (state->Matches(last)) {
        m_spEffectState = last;
    } else {
        m_spEffectState = state;
        NiDynamicEffectState::SetLastState(state);
    }
}

NiProperty* NiGeometry::GetFadeProperty() const
{
    return m_spPropertyState ? m_spPropertyState->GetProperty(NiProperty::FADE) : nullptr;
}

// ---------------------------------------------------------------------------
// Drawing

NiRenderer* NiGeometry::BeginDraw(NiCamera* camera)
{
    if (!camera || !m_spModelData)
        return nullptr;
    NiRenderer* renderer = camera->GetRenderer();
    if (!renderer)
        return nullptr;

    // The fade property has no slot in states: this is the global default,
    // which carries this object's level into the faded state.
    NiPropertyState* state = m_spPropertyState;
    NiProperty* fade = GetFadeProperty();
    if (fade) {
        fade->SetFlagField16(m_ucFadeLevel, 0xFF, 3);
        unsigned int level = fade->GetFlagField16(0xFF, 3);
        // Only levels 1 to 254 use the faded state: level 128 does, while 0 and 255 keep the
        // merged state, as does a property without the flag bit or a missing fade function.
        if ((fade->GetFlags() & FADEABLE_MASK) && level > 0 && level < 255 && ms_pfnFadeState)
            state = ms_pfnFadeState(fade, m_spPropertyState);
    }
    renderer->SetPropertyState(state);
    renderer->SetEffectState(m_spEffectState);

    NiAccumulator* accumulator = renderer->GetAccumulator();
    // Returning here skips the controllers below, so they are not told of a draw for an object
    // that was only handed over.
    if (accumulator && accumulator->TakeGeometry(this))
        return nullptr;

    for (NiTimeController* controller = GetControllers(); controller; controller = controller->GetNext())
        controller->OnTargetDrawn();

    // The planes this object is not yet known to lie inside; with bound
    // classification, exactly the planes its bound crosses.
    std::uint32_t mask = ~camera->GetPlaneState() & NiCamera::FRUSTUM_MASK;
    // This step relies on an up-to-date world bound, and its answer replaces the mask instead of
    // narrowing it.
    if ((m_ucCollisionSwitch & SWITCH_CLASSIFY_BOUND) && NiCamera::ClipCategory(mask) != 1)
        mask = camera->ClassifyBound(m_kWorldBound);
    renderer->SetClipPlaneHint(0, 0, 0, mask);
    return renderer;
}

// ---------------------------------------------------------------------------
// Copying, comparison and debug lines

void NiGeometry::CopyInto(NiGeometry* copy)
{
    // The copy shares the model data and does not duplicate it. As SetModelData ignores null, a
    // source without data leaves the copy's own data unchanged.
    copy->SetModelData(m_spModelData);
    NiAVObject::CopyInto(copy);
}

void NiGeometry::FixUpCopy()
{
    NiAVObject::FixUpCopy();
    if (!m_spSkinInstance)
        return;
    NiGeometry* copy = NiDynamicCast<NiGeometry>(GetCopyOf(this));
    if (!copy)
        return;
    // The skin instance is copied once, after the bones it binds to.
    NiObject* skinCopy = GetCopyOf(m_spSkinInstance);
    // An existing copy is reused, so geometries that share a skin instance still share one after
    // copying.
    if (!skinCopy)
        skinCopy = m_spSkinInstance->CreateCopy();
    // Holds a reference to a fresh copy while SetSkinInstance runs; should that refuse the object,
    // it is released at the end of this method.
    NiPointer<NiObject> hold = skinCopy;
    copy->SetSkinInstance(skinCopy);
}

bool NiGeometry::IsSameAs(const NiObject* other) const
{
    if (!NiAVObject::IsSameAs(other))
        return false;
    // The cast relies on the base comparison having turned down objects of another class.
    const NiGeometry* geometry = static_cast<const NiGeometry*>(other);
    // Two missing skins count as equal, one missing skin as a difference; the model data below
    // follows the same rule.
    if (!m_spSkinInstance || !geometry->m_spSkinInstance) {
        if (m_spSkinInstance || geometry->m_spSkinInstance)
            return false;
    } else if (!m_spSkinInstance->IsSameAs(geometry->m_spSkinInstance)) {
        return false;
    }
    if (!m_spModelData || !geometry->m_spModelData)
        return !m_spModelData && !geometry->m_spModelData;
    return m_spModelData->IsSameAs(geometry->m_spModelData);
}

void NiGeometry::AppendDebugStrings(NiTArray<char*>& strings) const
{
    NiAVObject::AppendDebugStrings(strings);
    NiAppendDebugString(strings, "--- %s ---", ms_kTypeRecord.m_pcName);
}

// ---------------------------------------------------------------------------
// Scene-file record

void NiGeometry::ReadFromStream(NiStream& stream)
{
    // Only link IDs are read at this stage. ResolveLinks has to take the objects in the same
    // order: the base class's links, then the data, then the skin.
    NiAVObject::ReadFromStream(stream);
    stream.ReadLinkID(); // model data
    stream.ReadLinkID(); // skin instance
}

void NiGeometry::ResolveLinks(NiStream& stream)
{
    NiAVObject::ResolveLinks(stream);
    NiObject* data = stream.GetNextLinkedObject(GetModelDataType());
    NiObject* skin = stream.GetNextLinkedObject();
    if (stream.HasFailed())
        return;
    // Every operation that draws, bounds or transforms needs the data.
    if (!data) {
        stream.Fail(NiStream::ERROR_BAD_LINK, "%s has no geometry data", GetTypeRecord()->m_pcName);
        return;
    }
    m_spModelData = static_cast<NiGeometryData*>(data);
    if (skin) {
        SetSkinInstance(skin);
        // Still null when the object is no skin instance, but also when no cast service is
        // installed, so SetSkinServices must run before skinned files are loaded.
        if (!m_pkSkinInstance) {
            stream.Fail(NiStream::ERROR_BAD_LINK, "%s links a %s as its skin instance",
                        GetTypeRecord()->m_pcName, skin->GetTypeRecord()->m_pcName);
        }
    }
}

bool NiGeometry::RegisterForSave(NiStream& stream)
{
    // When the base class declines, the linked objects are not registered through this one either.
    if (!NiAVObject::RegisterForSave(stream))
        return false;
    if (m_spModelData)
        m_spModelData->RegisterForSave(stream);
    if (m_spSkinInstance)
        m_spSkinInstance->RegisterForSave(stream);
    return true;
}

void NiGeometry::WriteToStream(NiStream& stream) const
{
    NiAVObject::WriteToStream(stream);
    // Both links are written even when null, because ReadFromStream reads two unconditionally.
    stream.WriteLinkID(m_spModelData);
    stream.WriteLinkID(m_spSkinInstance);
}
