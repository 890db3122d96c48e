// Camera records in scene files, copies, comparison and debug lines.
#include "engine/core/NiStream.h"
#include "engine/render/NiCamera.h"
#include "engine/render/NiScreenPolygon.h"
#include "engine/render/NiScreenTexture.h"

namespace {

// Screen textures are stored from this version on.
constexpr unsigned int VERSION_SCREEN_TEXTURES = NiMakeVersion(4, 1, 0, 4);

// u32 count and link ids of an overlay array; an array holds at most 65,535
// slots, so a larger count is a damaged record.
void ReadOverlayLinks(NiStream& stream, const char* what)
{
    std::uint32_t count = 0;
    stream.Read(count);
    if (count > 65535u) {
        stream.Fail(NiStream::ERROR_BAD_RECORD, "camera with %u %s", count, what);
        count = 0;
    }
    // The count is pushed even when it is 0 or the stream has failed, so that ResolveOverlayLinks
    // finds exactly one count for each array read here.
    stream.PushLinkIDCount(stream.HasFailed() ? 0 : count);
    // Failure is tested again before each id, so a record that claims 60,000 links but breaks off
    // early does not run through the rest.
    for (std::uint32_t i = 0; i < count && !stream.HasFailed(); ++i)
        stream.ReadLinkID();
}

// Counterpart of ReadOverlayLinks: takes the count pushed there and appends that many linked
// objects in file order. Counts and links are consumed one after the other, so arrays must be
// resolved in the order they were read.
template <class T>
void ResolveOverlayLinks(NiStream& stream, NiTArray<NiPointer<T>>& array)
{
    unsigned int count = stream.TakeLinkIDCount();
    for (unsigned int i = 0; i < count; ++i)
        array.SetAtGrow(array.GetSize(), stream.GetNextLinkedObject<T>());
}

// Writes the layout ReadOverlayLinks expects. An empty slot gets a link id too, which keeps the
// number of ids equal to the count and the overlays in their slot order.
template <class T>
void WriteOverlayLinks(NiStream& stream, const NiTArray<NiPointer<T>>& array)
{
    stream.Write(static_cast<std::uint32_t>(array.GetSize()));
    for (unsigned int i = 0; i < array.GetSize(); ++i)
        stream.WriteLinkID(array.GetAt(i));
}

// Compares slot by slot, so order and gaps matter: an array holding a polygon and then an empty
// slot differs from one holding the empty slot first.
template <class T>
bool SameOverlays(const NiTArray<NiPointer<T>>& a, const NiTArray<NiPointer<T>>& b)
{
    if (a.GetSize() != b.GetSize())
        return false;
    for (unsigned int i = 0; i < a.GetSize(); ++i) {
        T* x = a.GetAt(i);
        T* y = b.GetAt(i);
        // Two empty slots match and one empty slot against a filled one does not; past this test
        // both pointers can be dereferenced.
        if (!x || !y) {
            if (x != y)
                return false;
        } else if (!x->IsSameAs(y)) {
            return false;
        }
    }
    return true;
}

// Deep copy: each overlay is duplicated through its own CreateCopy, so the two cameras do not
// share overlay objects. Writing to the same index keeps empty slots where they were.
template <class T>
void CopyOverlays(const NiTArray<NiPointer<T>>& from, NiTArray<NiPointer<T>>& to)
{
    for (unsigned int i = 0; i < from.GetSize(); ++i) {
        T* item = from.GetAt(i);
        to.SetAtGrow(i, item ? static_cast<T*>(item->CreateCopy()) : nullptr);
    }
}

} // namespace

NiObject* NiCamera::CreateCopy()
{
    NiCamera* copy = new NiCamera;
    CopyMembers(copy);
    return copy;
}

void NiCamera::CopyMembers(NiCamera* copy)
{
    CopyInto(copy);
    // The derived matrix, axes and planes are copied along with the frustum they came from, so the
    // copy can answer projection questions before its first world update.
    for (unsigned int r = 0; r < 4; ++r) {
        for (unsigned int c = 0; c < 4; ++c)
            copy->m_aafWorldToClip[r][c] = m_aafWorldToClip[r][c];
    }
    copy->m_kWorld.m_Translate = m_kWorld.m_Translate;
    copy->m_kWorldDir = m_kWorldDir;
    copy->m_kWorldUp = m_kWorldUp;
    copy->m_kWorldRight = m_kWorldRight;
    copy->m_kFrustum = m_kFrustum;
    copy->m_kPort = m_kPort;
    copy->m_fLODAdjust = m_fLODAdjust;
    // Only the six frustum planes are copied; planes from index 6 up, the plane count and the
    // inside mask are walk state and are not assigned here.
    for (unsigned int i = 0; i < FRUSTUM_PLANES; ++i)
        copy->m_akPlanes[i] = m_akPlanes[i];
    CopyOverlays(m_kScreenPolygons, copy->m_kScreenPolygons);
    CopyOverlays(m_kScreenTextures, copy->m_kScreenTextures);
}

void NiCamera::ReadFromStream(NiStream& stream)
{
    NiAVObject::ReadFromStream(stream);
    // The order is fixed by WriteToStream: six frustum values (left, right, top, bottom, near,
    // far), four port values (left, right, top, bottom), then the LOD adjustment.
    float values[11];
    stream.ReadArray(values, 11);
    // Assigned directly instead of through SetFrustum, so near comes back exactly as stored.
    // Planes and matrix are not in the record; the next world update derives them.
    m_kFrustum = {values[0], values[1], values[2], values[3], values[4], values[5]};
    m_kPort = {values[6], values[7], values[8], values[9]};
    m_fLODAdjust = values[10];
    stream.ReadLinkID(); // scene
    ReadOverlayLinks(stream, "screen polygons");
    // In older files the camera's data ends after the polygons, and reading a second count would
    // eat into whatever follows.
    if (stream.GetFileVersion() >= VERSION_SCREEN_TEXTURES)
        ReadOverlayLinks(stream, "screen textures");
}

void NiCamera::ResolveLinks(NiStream& stream)
{
    NiAVObject::ResolveLinks(stream);
    // The scene is mostly an ancestor of the camera: a loop that only a
    // successful load may close.
    stream.SetNextLinkedObjectOnSuccess(m_spScene);
    ResolveOverlayLinks(stream, m_kScreenPolygons);
    // Must be the same test as in ReadFromStream: without a pushed texture count, this call would
    // take a count that is not its own.
    if (stream.GetFileVersion() >= VERSION_SCREEN_TEXTURES)
        ResolveOverlayLinks(stream, m_kScreenTextures);
}

bool NiCamera::RegisterForSave(NiStream& stream)
{
    // The scene registered below may contain this camera, so the call can come back here; a false
    // from the base is what ends that loop.
    if (!NiAVObject::RegisterForSave(stream))
        return false;
    if (m_spScene)
        m_spScene->RegisterForSave(stream);
    for (unsigned int i = 0; i < m_kScreenPolygons.GetSize(); ++i) {
        if (NiScreenPolygon* polygon = m_kScreenPolygons.GetAt(i))
            polygon->RegisterForSave(stream);
    }
    for (unsigned int i = 0; i < m_kScreenTextures.GetSize(); ++i) {
        if (NiScreenTexture* texture = m_kScreenTextures.GetAt(i))
            texture->RegisterForSave(stream);
    }
    return true;
}

void NiCamera::WriteToStream(NiStream& stream) const
{
    NiAVObject::WriteToStream(stream);
    const float values[11] = {m_kFrustum.m_fLeft,   m_kFrustum.m_fRight, m_kFrustum.m_fTop,
                              m_kFrustum.m_fBottom, m_kFrustum.m_fNear,  m_kFrustum.m_fFar,
                              m_kPort.m_left,       m_kPort.m_right,     m_kPort.m_top,
                              m_kPort.m_bottom,     m_fLODAdjust};
    stream.WriteArray(values, 11);
    stream.WriteLinkID(m_spScene);
    WriteOverlayLinks(stream, m_kScreenPolygons);
    WriteOverlayLinks(stream, m_kScreenTextures);
}

bool NiCamera::IsSameAs(const NiObject* other) const
{
    // The cast below is valid only if the base comparison has already turned away objects of
    // another type.
    if (!NiAVObject::IsSameAs(other))
        return false;
    const NiCamera* camera = static_cast<const NiCamera*>(other);
    // Compares stored settings and overlays only; axes, planes and matrix are derived, and scene
    // and renderer are left out.
    return m_kFrustum == camera->m_kFrustum && m_kPort == camera->m_kPort &&
           m_fLODAdjust == camera->m_fLODAdjust &&
           SameOverlays(m_kScreenPolygons, camera->m_kScreenPolygons) &&
           SameOverlays(m_kScreenTextures, camera->m_kScreenTextures);
}

void NiCamera::AppendDebugStrings(NiTArray<char*>& strings) const
{
    NiAVObject::AppendDebugStrings(strings);
    NiAppendDebugString(strings, "--- %s ---", ms_kTypeRecord.m_pcName);
    const NiFrustum& f = m_kFrustum;
    // Near and far are printed first here, unlike the file record, which starts with left and
    // right.
    NiAppendDebugString(strings, "%s = (N=%g,F=%g,L=%g,R=%g,T=%g,B=%g)", "m_kFrustum", f.m_fNear, f.m_fFar,
                        f.m_fLeft, f.m_fRight, f.m_fTop, f.m_fBottom);
    NiAppendDebugString(strings, "%s = (L=%g,R=%g,T=%g,B=%g)", "m_kPort", m_kPort.m_left, m_kPort.m_right,
                        m_kPort.m_top, m_kPort.m_bottom);
    auto point = [&](const char* name, const NiPoint3& p) {
        NiAppendDebugString(strings, "%s = (%g,%g,%g)", name, p.x, p.y, p.z);
    };
    point("m_kWorldDir", m_kWorldDir);
    point("m_kWorldUp", m_kWorldUp);
    point("m_kWorldRight", m_kWorldRight);
}
