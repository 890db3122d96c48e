// Screen polygon: construction, properties, the scene-file record in both
// layouts, copies and comparison, and the purge notice to every renderer.
#include "engine/render/NiScreenPolygon.h"

#include "engine/core/NiStream.h"
#include "engine/render/NiRenderer.h"
#include "engine/scene/NiProperty.h"
#include "engine/scene/NiPropertyState.h"

#include <cstring>

// Holds the vertex arrays and property state of a screen polygon, and saves, loads, copies and
// compares them. The constructor and the stream reader both leave the object owning its own
// arrays, which FreeArrays releases. Loading takes two steps: ReadFromStream takes the arrays and
// queues the property link IDs, then ResolveLinks turns those IDs into properties in the state.
// Saving and comparing go through GetEffectiveProperty, so a type the state leaves unset counts as
// its default. On destruction the live renderers are told before the arrays go.
NiImplementTypeRecord(NiScreenPolygon, NiObject);

namespace {

// Presence markers are bytes from this version on, 32-bit words before.
constexpr unsigned int VERSION_BYTE_MARKERS = NiMakeVersion(4, 1, 0, 0);

// The bytes are copied raw, so T must be a plain value type that owns nothing. The caller owns the
// result and frees it with delete[].
template <class T>
T* CopyArray(const T* source, unsigned int count)
{
    if (!source || count == 0)
        return nullptr;
    T* copy = new T[count];
    std::memcpy(static_cast<void*>(copy), source, count * sizeof(T));
    return copy;
}

// The width has to match the file's layout, since reading one byte where four were written would
// shift every later field of the record.
bool ReadMarker(NiStream& stream)
{
    if (stream.GetFileVersion() >= VERSION_BYTE_MARKERS) {
        std::uint8_t present = 0;
        stream.Read(present);
        return present != 0;
    }
    std::uint32_t present = 0;
    stream.Read(present);
    return present != 0;
}

// count items of `floats` components each, read as the data arrives.
template <class T>
T* ReadItems(NiStream& stream, unsigned int count, unsigned int floats)
{
    // Components are read as floats and then copied over the items, so T must be exactly that many
    // packed floats. For example, 4 positions of 3 components are 12 floats, or 48 bytes.
    float* values = stream.ReadNewArray<float>(count * floats);
    if (!values)
        return nullptr;
    T* items = new T[count];
    std::memcpy(static_cast<void*>(items), values, count * floats * sizeof(float));
    delete[] values;
    return items;
}

} // namespace

NiScreenPolygon::NiScreenPolygon() : m_spPropertyState(new NiPropertyState) {}

// The count is clamped because it is kept in 16 bits: 70000 vertices become 65535, where a bare
// cast would wrap to 4464. The arrays are copied with the clamped count, so the caller's arrays
// need at least that many entries.
NiScreenPolygon::NiScreenPolygon(unsigned int vertexCount, const NiPoint3* vertices, const NiPoint2* textures,
                                 const NiColorA* colors)
    : m_spPropertyState(new NiPropertyState),
      m_usVertices(static_cast<std::uint16_t>(vertexCount > 65535u ? 65535u : vertexCount))
{
    m_pVertex = CopyArray(vertices, m_usVertices);
    m_pTexture = CopyArray(textures, m_usVertices);
    m_pColor = CopyArray(colors, m_usVertices);
    // Without positions there is nothing to draw.
    if (!m_pVertex)
        m_usVertices = 0;
}

NiScreenPolygon::~NiScreenPolygon()
{
    // The notice goes out first, while the arrays and the property state still exist for a
    // renderer that looks at them. The lambda returns nothing, so no renderer can stop the walk.
    NiRenderer::ForEachRenderer([this](NiRenderer* renderer) { renderer->PurgeScreenPolygon(this); });
    FreeArrays();
    m_spPropertyState = nullptr;
}

void NiScreenPolygon::FreeArrays()
{
    delete[] m_pVertex;
    delete[] m_pTexture;
    delete[] m_pColor;
    // The pointers are cleared because the object can live on after this call, as in
    // ReadFromStream, and a later call must find null instead of freed memory.
    m_pVertex = nullptr;
    m_pTexture = nullptr;
    m_pColor = nullptr;
}

NiObject* NiScreenPolygon::CreateObject() { return new NiScreenPolygon; }

void NiScreenPolygon::SetProperty(NiProperty* property)
{
    // A negative slot marks a type the state has no place for. A null property is ignored too, so
    // this call cannot clear a slot.
    if (property && NiPropertyState::GetSlot(property->GetType()) >= 0)
        m_spPropertyState->SetProperty(property);
}

NiPropertyState* NiScreenPolygon::GetPropertyState() const { return m_spPropertyState; }

NiProperty* NiScreenPolygon::GetEffectiveProperty(unsigned int type) const
{
    NiProperty* property = m_spPropertyState->GetProperty(type);
    return property ? property : NiPropertyState::GetDefault(type);
}

NiObject* NiScreenPolygon::CreateCopy()
{
    // The constructor duplicates the arrays, so editing the copy's vertices in place leaves this
    // polygon unchanged.
    NiScreenPolygon* copy = new NiScreenPolygon(m_usVertices, m_pVertex, m_pTexture, m_pColor);
    // The same properties in a state of the copy's own.
    copy->m_spPropertyState = new NiPropertyState(*m_spPropertyState);
    AddToCopyMap(copy);
    return copy;
}

// ---------------------------------------------------------------------------
// Scene-file record

void NiScreenPolygon::ReadFromStream(NiStream& stream)
{
    NiObject::ReadFromStream(stream);
    FreeArrays();
    std::uint16_t count = 0;
    stream.Read(count);
    // Positions carry no presence marker, unlike the two optional arrays after them. The order
    // here must stay that of WriteToStream.
    m_pVertex = ReadItems<NiPoint3>(stream, count, 3);
    if (ReadMarker(stream))
        m_pTexture = ReadItems<NiPoint2>(stream, count, 2);
    if (ReadMarker(stream))
        m_pColor = ReadItems<NiColorA>(stream, count, 4);
    m_usVertices = m_pVertex ? count : 0;
    stream.ReadLinkIDList(); // properties
    if (stream.HasFailed())
        FreeArrays();
}

void NiScreenPolygon::ResolveLinks(NiStream& stream)
{
    NiObject::ResolveLinks(stream);
    // The count is that of the ID list taken by ReadFromStream. Each pass consumes one link even
    // when it gives null, which keeps the remaining links in step.
    unsigned int count = stream.TakeLinkIDCount();
    for (unsigned int i = 0; i < count; ++i) {
        if (NiProperty* property = stream.GetNextLinkedObject<NiProperty>())
            SetProperty(property);
    }
}

bool NiScreenPolygon::RegisterForSave(NiStream& stream)
{
    if (!NiObject::RegisterForSave(stream))
        return false;
    // Registers the same set that WriteToStream links to, defaults included, so the two loops must
    // change together.
    for (unsigned int type = 0; type < NiPropertyState::MAX_TYPES; ++type) {
        if (NiProperty* property = GetEffectiveProperty(type))
            property->RegisterForSave(stream);
    }
    return true;
}

void NiScreenPolygon::WriteToStream(NiStream& stream) const
{
    NiObject::WriteToStream(stream);
    stream.Write(m_usVertices);
    if (m_usVertices)
        stream.WriteArray(reinterpret_cast<const float*>(m_pVertex), m_usVertices * 3u);
    // A polygon built without positions has a count of 0 but may still hold texture coordinates.
    // The marker is then written as 0, so that no array is announced without data behind it.
    bool textures = m_pTexture && m_usVertices;
    stream.Write(static_cast<std::uint8_t>(textures));
    if (textures)
        stream.WriteArray(reinterpret_cast<const float*>(m_pTexture), m_usVertices * 2u);
    bool colors = m_pColor && m_usVertices;
    stream.Write(static_cast<std::uint8_t>(colors));
    if (colors)
        stream.WriteArray(reinterpret_cast<const float*>(m_pColor), m_usVertices * 4u);
    // One link is written per type, null ones included, so the list length is fixed and
    // ResolveLinks skips the nulls when loading.
    stream.Write(static_cast<std::uint32_t>(NiPropertyState::MAX_TYPES));
    for (unsigned int type = 0; type < NiPropertyState::MAX_TYPES; ++type)
        stream.WriteLinkID(GetEffectiveProperty(type));
}

bool NiScreenPolygon::IsSameAs(const NiObject* other) const
{
    if (!NiObject::IsSameAs(other))
        return false;
    // The cast relies on the base comparison above having refused objects of another type.
    const NiScreenPolygon* polygon = static_cast<const NiScreenPolygon*>(other);
    if (m_usVertices != polygon->m_usVertices)
        return false;
    for (unsigned int i = 0; i < m_usVertices; ++i) {
        if (m_pVertex[i] != polygon->m_pVertex[i])
            return false;
    }
    // Presence must agree before the loop, which tests only this polygon's pointer and then
    // indexes both arrays.
    if ((m_pTexture == nullptr) != (polygon->m_pTexture == nullptr))
        return false;
    for (unsigned int i = 0; m_pTexture && i < m_usVertices; ++i) {
        if (m_pTexture[i].x != polygon->m_pTexture[i].x || m_pTexture[i].y != polygon->m_pTexture[i].y)
            return false;
    }
    if ((m_pColor == nullptr) != (polygon->m_pColor == nullptr))
        return false;
    for (unsigned int i = 0; m_pColor && i < m_usVertices; ++i) {
        if (m_pColor[i] != polygon->m_pColor[i])
            return false;
    }
    // Properties compare by identity.
    for (unsigned int type = 0; type < NiPropertyState::MAX_TYPES; ++type) {
        if (GetEffectiveProperty(type) != polygon->GetEffectiveProperty(type))
            return false;
    }
    return true;
}

void NiScreenPolygon::AppendDebugStrings(NiTArray<char*>& strings) const
{
    NiObject::AppendDebugStrings(strings);
    NiAppendDebugString(strings, "--- %s ---", ms_kTypeRecord.m_pcName);
    NiAppendDebugString(strings, "%s = %hu", "m_usVertices", m_usVertices);
    NiAppendDebugString(strings, "%s = %p", "m_pVertex", static_cast<const void*>(m_pVertex));
    NiAppendDebugString(strings, "%s = %p", "m_pTexture", static_cast<const void*>(m_pTexture));
    NiAppendDebugString(strings, "%s = %p", "m_pColor", static_cast<const void*>(m_pColor));
}
