// Screen texture: the rectangle array, the scene-file record, copies and
// comparison, and the purge notice to every renderer.
#include "engine/render/NiScreenTexture.h"

#include "engine/core/NiStream.h"
#include "engine/render/NiRenderer.h"
#include "engine/scene/NiTexturingProperty.h"

#include <cstring>

// Keeps a growable array of screen rectangles together with one shared texturing property, and
// saves, loads, copies and compares them. AddScreenRect is the one way rectangles enter the array:
// callers, CreateCopy and ReadFromStream all go through it, so growth and its limit are handled in
// one place. Loading reads the rectangles first and leaves the property as a link that
// ResolveLinks fills in later. The destructor notifies the live renderers before it lets go of the
// property and the array.
NiImplementTypeRecord(NiScreenTexture, NiObject);

bool NiScreenTexture::ScreenRect::operator==(const ScreenRect& other) const
{
    return m_sPixTop == other.m_sPixTop && m_sPixLeft == other.m_sPixLeft &&
           m_usPixWidth == other.m_usPixWidth && m_usPixHeight == other.m_usPixHeight &&
           m_usTexTop == other.m_usTexTop && m_usTexLeft == other.m_usTexLeft && m_kColor == other.m_kColor;
}

NiScreenTexture::NiScreenTexture(NiTexturingProperty* texturing) : m_spTexturing(texturing)
{
    // Room for one rectangle is made at once, so the first AddScreenRect does not have to
    // reallocate.
    m_pkRects = new ScreenRect[1];
    m_uiCapacity = 1;
}

NiScreenTexture::~NiScreenTexture()
{
    NiRenderer::ForEachRenderer([this](NiRenderer* renderer) { renderer->PurgeScreenTexture(this); });
    m_spTexturing = nullptr;
    delete[] m_pkRects;
}

NiObject* NiScreenTexture::CreateObject() { return new NiScreenTexture; }

// Capacity doubles when full, going 1, 2, 4, 8, so adding five rectangles one by one ends with
// room for eight. Growing moves the array, which leaves earlier pointers into it dangling. On
// false the array is unchanged.
bool NiScreenTexture::AddScreenRect(const ScreenRect& rect)
{
    if (m_uiCount == m_uiCapacity) {
        // Below this limit the doubled array stays under 4 GB, so neither the 32-bit capacity nor
        // a 32-bit byte size can overflow.
        if (m_uiCapacity >= 0x80000000u / sizeof(ScreenRect))
            return false;
        std::uint32_t capacity = m_uiCapacity ? m_uiCapacity * 2 : 1;
        ScreenRect* rects = new ScreenRect[capacity];
        if (m_uiCount)
            std::memcpy(static_cast<void*>(rects), m_pkRects, m_uiCount * sizeof(ScreenRect));
        delete[] m_pkRects;
        m_pkRects = rects;
        m_uiCapacity = capacity;
    }
    m_pkRects[m_uiCount++] = rect;
    return true;
}

NiTexturingProperty* NiScreenTexture::GetTexturingProperty() const { return m_spTexturing; }

void NiScreenTexture::SetTexturingProperty(NiTexturingProperty* texturing) { m_spTexturing = texturing; }

NiObject* NiScreenTexture::CreateCopy()
{
    // The copy refers to the same texturing property, while the rectangles are duplicated one by
    // one into its own array.
    NiScreenTexture* copy = new NiScreenTexture(m_spTexturing);
    for (std::uint32_t i = 0; i < m_uiCount; ++i)
        copy->AddScreenRect(m_pkRects[i]);
    AddToCopyMap(copy);
    return copy;
}

// ---------------------------------------------------------------------------
// Scene-file record

void NiScreenTexture::ReadFromStream(NiStream& stream)
{
    NiObject::ReadFromStream(stream);
    std::uint32_t count = 0;
    stream.Read(count);
    // One rectangle at a time: a count beyond the data ends at the file's
    // end having grown the array no further than the data present.
    for (std::uint32_t i = 0; i < count && !stream.HasFailed(); ++i) {
        std::uint16_t words[6] = {};
        float color[4] = {};
        stream.ReadArray(words, 6);
        stream.ReadArray(color, 4);
        // Checked after both reads, so a rectangle cut off by the end of the data is dropped
        // instead of being added half filled.
        if (stream.HasFailed())
            break;
        ScreenRect rect;
        // The file holds these as unsigned words, and the cast brings back the sign: 65526 becomes
        // -10, a position above or left of the origin.
        rect.m_sPixTop = static_cast<std::int16_t>(words[0]);
        rect.m_sPixLeft = static_cast<std::int16_t>(words[1]);
        rect.m_usPixWidth = words[2];
        rect.m_usPixHeight = words[3];
        rect.m_usTexTop = words[4];
        rect.m_usTexLeft = words[5];
        rect.m_kColor = NiColorA(color[0], color[1], color[2], color[3]);
        if (!AddScreenRect(rect)) {
            stream.Fail(NiStream::ERROR_BAD_RECORD, "screen texture with %u rectangles", count);
            break;
        }
    }
    stream.ReadLinkID(); // texturing property
}

void NiScreenTexture::ResolveLinks(NiStream& stream)
{
    NiObject::ResolveLinks(stream);
    // Takes the single link ID queued by ReadFromStream, after the base class has taken its own,
    // so the order of the two calls matters.
    m_spTexturing = stream.GetNextLinkedObject<NiTexturingProperty>();
}

bool NiScreenTexture::RegisterForSave(NiStream& stream)
{
    if (!NiObject::RegisterForSave(stream))
        return false;
    if (m_spTexturing)
        m_spTexturing->RegisterForSave(stream);
    return true;
}

void NiScreenTexture::WriteToStream(NiStream& stream) const
{
    NiObject::WriteToStream(stream);
    stream.Write(m_uiCount);
    for (std::uint32_t i = 0; i < m_uiCount; ++i) {
        const ScreenRect& rect = m_pkRects[i];
        // Same word order as ReadFromStream. Each rectangle takes 28 bytes: six 16-bit words, then
        // four floats.
        const std::uint16_t words[6] = {static_cast<std::uint16_t>(rect.m_sPixTop),
                                        static_cast<std::uint16_t>(rect.m_sPixLeft),
                                        rect.m_usPixWidth,
                                        rect.m_usPixHeight,
                                        rect.m_usTexTop,
                                        rect.m_usTexLeft};
        const float color[4] = {rect.m_kColor.r, rect.m_kColor.g, rect.m_kColor.b, rect.m_kColor.a};
        stream.WriteArray(words, 6);
        stream.WriteArray(color, 4);
    }
    stream.WriteLinkID(m_spTexturing);
}

bool NiScreenTexture::IsSameAs(const NiObject* other) const
{
    if (!NiObject::IsSameAs(other))
        return false;
    const NiScreenTexture* texture = static_cast<const NiScreenTexture*>(other);
    if (m_uiCount != texture->m_uiCount)
        return false;
    for (std::uint32_t i = 0; i < m_uiCount; ++i) {
        // Rectangles are compared position by position, so the same set added in another order
        // counts as different.
        if (!(m_pkRects[i] == texture->m_pkRects[i]))
            return false;
    }
    // With a property missing on either side, the two are equal only if both are missing. This
    // also keeps the call below from going through null.
    if (!m_spTexturing || !texture->m_spTexturing)
        return m_spTexturing == texture->m_spTexturing;
    // Properties are compared by content here, so two separate but equal ones match, whereas
    // NiScreenPolygon compares them by identity.
    return m_spTexturing->IsSameAs(texture->m_spTexturing);
}

void NiScreenTexture::AppendDebugStrings(NiTArray<char*>& strings) const
{
    NiObject::AppendDebugStrings(strings);
    NiAppendDebugString(strings, "--- %s ---", ms_kTypeRecord.m_pcName);
}
