// Texturing property: maps and their records, the base and glow setters,
// copy, comparison and debug lines.
#include "engine/scene/NiTexturingProperty.h"

#include "engine/core/NiStream.h"
#include "engine/scene/NiPropertyClass.h"
#include "engine/texture/NiSourceTexture.h"

// Holds a property's texture maps in an array whose position decides each map's role, with null
// for an empty position. The property owns the maps through raw pointers, while each map holds a
// counted reference to its texture. The position BUMP_INDEX must hold a BumpMap, because copying,
// comparing and printing cast to that type by position alone. Loading runs in two phases:
// ReadFromStream builds the maps and queues counts and flags, and ResolveLinks takes them back in
// the same order to attach the textures. The multi-texture flag and the decal count are derived
// from the array and must be refreshed when it changes.
NiImplementTypeRecord(NiTexturingProperty, NiProperty);

namespace {

NiPropertyDefault<NiTexturingProperty> s_kDefault(NiProperty::TEXTURING);

// Files before 3.3.0.13 have no bump position: their maps from position 5
// on move up by one.
constexpr unsigned int kBumpPositionSince = NiMakeVersion(3, 3, 0, 13);
// Files before 4.1.0.0 store presence flags as u32, later ones as u8.
constexpr unsigned int kBytePresenceSince = NiMakeVersion(4, 1, 0, 0);
// Files before 4.1.0.16 follow each map record with a u16 that is dropped.
constexpr unsigned int kNoMapTrailerSince = NiMakeVersion(4, 1, 0, 16);

constexpr unsigned int kInitialPositions = 7;
// Map positions a property can hold (the map array's 16-bit size).
constexpr unsigned int kMaxPositions = 65535;

// Positions from 6 on share the decal label, which is why AppendDebugStrings prints the position
// number beside it.
const char* MapLabel(unsigned int position)
{
    static const char* const s_apcLabels[] = {
        "MultiTexture Decal Map", "MultiTexture Dark Map", "MultiTexture Detail Map",
        "MultiTexture Gloss Map", "MultiTexture Glow Map", "MultiTexture Bump Map",
    };
    return position < 6 ? s_apcLabels[position] : "MultiTexture Decal Map";
}

} // namespace

// ---------------------------------------------------------------------------
// Maps

NiTexturingProperty::Map::Map()
    : m_eClamp(WRAP_S_WRAP_T), m_eFilter(FILTER_NEAREST), m_uiTexCoord(0), m_sL(0), m_sK(DEFAULT_K)
{
}

NiTexturingProperty::Map::Map(NiTexture* texture, unsigned int texCoord, unsigned int clamp,
                              unsigned int filter)
    : m_spTexture(texture), m_eClamp(clamp), m_eFilter(filter), m_uiTexCoord(texCoord), m_sL(0),
      m_sK(DEFAULT_K)
{
}

NiTexturingProperty::Map::~Map() = default;

// The texture stays unset after this call; only its link is read, and ResolveLinks of the property
// sets the pointer.
void NiTexturingProperty::Map::ReadFromStream(NiStream& stream)
{
    stream.ReadLinkID();
    stream.Read(m_eClamp);
    stream.Read(m_eFilter);
    stream.Read(m_uiTexCoord);
    stream.Read(m_sL);
    stream.Read(m_sK);
    if (stream.GetFileVersion() < kNoMapTrailerSince) {
        std::uint16_t dropped = 0;
        stream.Read(dropped);
    }
}

// Field order mirrors ReadFromStream, without the trailing u16 of older files.
void NiTexturingProperty::Map::WriteToStream(NiStream& stream) const
{
    stream.WriteLinkID(m_spTexture);
    stream.Write(m_eClamp);
    stream.Write(m_eFilter);
    stream.Write(m_uiTexCoord);
    stream.Write(m_sL);
    stream.Write(m_sK);
}

// The defaults leave luminance unchanged (scale 1, offset 0) and use a bump matrix of 0.5 on the
// diagonal.
NiTexturingProperty::BumpMap::BumpMap()
    : m_fLumaScale(1.0f), m_fLumaOffset(0.0f), m_fBumpMat00(0.5f), m_fBumpMat01(0.0f), m_fBumpMat10(0.0f),
      m_fBumpMat11(0.5f)
{
}

NiTexturingProperty::BumpMap::BumpMap(NiTexture* texture, unsigned int texCoord, unsigned int clamp,
                                      unsigned int filter)
    : Map(texture, texCoord, clamp, filter), m_fLumaScale(1.0f), m_fLumaOffset(0.0f), m_fBumpMat00(0.5f),
      m_fBumpMat01(0.0f), m_fBumpMat10(0.0f), m_fBumpMat11(0.5f)
{
}

// The common part comes first, including the u16 that older files put after it, so in such a file
// that value sits between the map fields and the luma scale.
void NiTexturingProperty::BumpMap::ReadFromStream(NiStream& stream)
{
    Map::ReadFromStream(stream);
    stream.Read(m_fLumaScale);
    stream.Read(m_fLumaOffset);
    stream.Read(m_fBumpMat00);
    stream.Read(m_fBumpMat01);
    stream.Read(m_fBumpMat10);
    stream.Read(m_fBumpMat11);
}

void NiTexturingProperty::BumpMap::WriteToStream(NiStream& stream) const
{
    Map::WriteToStream(stream);
    stream.Write(m_fLumaScale);
    stream.Write(m_fLumaOffset);
    stream.Write(m_fBumpMat00);
    stream.Write(m_fBumpMat01);
    stream.Write(m_fBumpMat10);
    stream.Write(m_fBumpMat11);
}

void NiTexturingProperty::BumpMap::GetBumpMat(float& m00, float& m01, float& m10, float& m11) const
{
    m00 = m_fBumpMat00;
    m01 = m_fBumpMat01;
    m10 = m_fBumpMat10;
    m11 = m_fBumpMat11;
}

void NiTexturingProperty::BumpMap::SetBumpMat(float m00, float m01, float m10, float m11)
{
    m_fBumpMat00 = m00;
    m_fBumpMat01 = m01;
    m_fBumpMat10 = m10;
    m_fBumpMat11 = m11;
}

// ---------------------------------------------------------------------------
// Property

NiTexturingProperty::NiTexturingProperty()
    : m_eApplyMode(APPLY_DEFAULT), m_bMultiTexture(false), m_kMaps(kInitialPositions, 1), m_uiDecalMapCount(0)
{
    // Null is what the loops over the maps take as an empty position, so the starting positions
    // are set to it explicitly.
    for (unsigned int i = 0; i < kInitialPositions; ++i)
        m_kMaps.SetAt(i, nullptr);
}

NiTexturingProperty::NiTexturingProperty(NiPixelData* pixelData) : NiTexturingProperty()
{
    NiPointer<NiSourceTexture> texture = NiSourceTexture::CreateFromPixelData(pixelData);
    // The map takes its own reference, so the texture outlives the local pointer. The delegated
    // constructor has already made room for this position, and a base map alone leaves the
    // multi-texture flag false. The filter is bilinear here, unlike the nearest filter of a
    // default map.
    m_kMaps.SetAt(BASE_INDEX, new Map(texture, 0, WRAP_S_WRAP_T, FILTER_BILERP));
}

NiTexturingProperty::~NiTexturingProperty()
{
    // The array holds plain pointers, so emptying it would not free the maps; they are deleted one
    // by one first.
    for (unsigned int i = 0; i < m_kMaps.GetSize(); ++i)
        delete m_kMaps.GetAt(i);
    m_kMaps.RemoveAll();
}

NiObject* NiTexturingProperty::CreateObject() { return new NiTexturingProperty; }

NiTexturingProperty* NiTexturingProperty::GetDefault()
{
    return NiPropertyDefault<NiTexturingProperty>::Get();
}

void NiTexturingProperty::UpdateMultiTexture()
{
    m_bMultiTexture = false;
    // Starts at 1, so a map at position 0 alone does not count, while a single map at a later
    // position is enough.
    for (unsigned int i = 1; i < m_kMaps.GetSize(); ++i) {
        if (m_kMaps.GetAt(i)) {
            m_bMultiTexture = true;
            return;
        }
    }
}

// Never returns null. The new map belongs to the property, and neither the decal count nor the
// multi-texture flag needs refreshing, as the base map affects neither.
NiTexturingProperty::Map* NiTexturingProperty::GetOrCreateBaseMap()
{
    Map* base = GetBaseMap();
    if (!base) {
        // A property read with no map positions grows to hold the base map.
        base = new Map;
        m_kMaps.SetAtGrow(BASE_INDEX, base);
    }
    return base;
}

// Passing null still creates the base map when there is none; it then exists without a texture.
// The clamp and filter setters below create one in the same way.
void NiTexturingProperty::SetBaseTexture(NiTexture* texture) { GetOrCreateBaseMap()->SetTexture(texture); }

void NiTexturingProperty::SetBaseClampMode(unsigned int mode) { GetOrCreateBaseMap()->SetClampMode(mode); }

void NiTexturingProperty::SetBaseFilterMode(unsigned int mode) { GetOrCreateBaseMap()->SetFilterMode(mode); }

void NiTexturingProperty::SetGlowMap(Map* map) { SetMap(GLOW_INDEX, map); }

// Takes ownership of the map and deletes the one it replaces, so pointers to the old map become
// invalid. Null empties the position. A map for BUMP_INDEX must be a BumpMap, because other
// methods cast to it there.
void NiTexturingProperty::SetMap(unsigned int index, Map* map)
{
    Map* old = GetMap(index);
    // Setting the map that is already there must not delete it, as the array would keep a dangling
    // pointer.
    if (map != old) {
        delete old;
        // Also raises the used size to hold the position.
        m_kMaps.SetAtGrow(index, map);
    }
    // Counted afresh instead of adjusted, so replacing, adding and removing need no separate
    // cases. Each comparison adds 1 or 0: with maps in two decal positions and a null between them
    // the count is 1 + 0 + 1 = 2.
    m_uiDecalMapCount = 0;
    for (unsigned int i = DECAL_BASE; i < m_kMaps.GetSize(); ++i)
        m_uiDecalMapCount += m_kMaps.GetAt(i) != nullptr;
    UpdateMultiTexture();
}

NiObject* NiTexturingProperty::CreateCopy()
{
    NiTexturingProperty* copy = new NiTexturingProperty;
    CopyInto(copy);
    copy->m_usFlags = m_usFlags;
    copy->m_eApplyMode = m_eApplyMode;
    // The derived values can be taken over as they are, since the copy receives a map for each one
    // found here.
    copy->m_uiDecalMapCount = m_uiDecalMapCount;
    copy->m_bMultiTexture = m_bMultiTexture;
    for (unsigned int i = 0; i < m_kMaps.GetSize(); ++i) {
        const Map* map = m_kMaps.GetAt(i);
        if (!map)
            continue;
        Map* mapCopy;
        // The position tells the type: a plain Map made here would lose the luma and matrix values
        // and break the casts made on the copy later.
        if (i == BUMP_INDEX) {
            const BumpMap* bump = static_cast<const BumpMap*>(map);
            BumpMap* bumpCopy =
                new BumpMap(map->m_spTexture, map->m_uiTexCoord, map->m_eClamp, map->m_eFilter);
            bumpCopy->m_fLumaScale = bump->m_fLumaScale;
            bumpCopy->m_fLumaOffset = bump->m_fLumaOffset;
            bumpCopy->SetBumpMat(bump->m_fBumpMat00, bump->m_fBumpMat01, bump->m_fBumpMat10,
                                 bump->m_fBumpMat11);
            mapCopy = bumpCopy;
        } else {
            // The maps are duplicated because each property deletes its own; the texture is shared
            // between them.
            mapCopy = new Map(map->m_spTexture, map->m_uiTexCoord, map->m_eClamp, map->m_eFilter);
        }
        // The constructors set these two to defaults, so they are carried over separately.
        mapCopy->m_sL = map->m_sL;
        mapCopy->m_sK = map->m_sK;
        // The copy starts with seven positions, and the source may hold more, hence the growing
        // setter.
        copy->m_kMaps.SetAtGrow(i, mapCopy);
    }
    return copy;
}

void NiTexturingProperty::ReadFromStream(NiStream& stream)
{
    NiProperty::ReadFromStream(stream);
    const unsigned int version = stream.GetFileVersion();
    const bool noBumpPosition = version < kBumpPositionSince;

    stream.Read(m_eApplyMode);
    unsigned int count = 0;
    stream.Read(count);
    // Returning here leaves the existing maps untouched, as nothing has been deleted yet.
    if (stream.HasFailed())
        return;
    // Positions of the file: an old file gains the empty bump position when
    // it has maps beyond it.
    const unsigned int positions = noBumpPosition && count > BUMP_INDEX ? count + 1 : count;
    // Both values are tested because adding 1 can wrap: a count of 4294967295 in an old file gives
    // 0 positions, which would pass the second test but fails the first.
    if (count > kMaxPositions || positions > kMaxPositions) {
        stream.Fail(NiStream::ERROR_BAD_RECORD, "texturing property with %u map positions (at most %u)",
                    count, kMaxPositions);
        return;
    }

    // Maps from the constructor or an earlier read are freed before the array forgets them.
    for (unsigned int i = 0; i < m_kMaps.GetSize(); ++i)
        delete m_kMaps.GetAt(i);
    m_kMaps.RemoveAll();
    // Room for the maps in the file; an old file's extra bump position is added by SetAtGrow
    // below.
    m_kMaps.SetCapacity(count);

    // The link phase takes the position count, then a presence flag per
    // position, and a texture link per present map.
    stream.PushLinkIDCount(positions);
    for (unsigned int i = 0; i < count && !stream.HasFailed(); ++i) {
        bool present = false;
        // The width of the flag has to match the file, or everything read after it would be
        // shifted by three bytes.
        if (version < kBytePresenceSince) {
            std::uint32_t flag = 0;
            stream.Read(flag);
            present = flag != 0;
        } else {
            std::uint8_t flag = 0;
            stream.Read(flag);
            present = flag != 0;
        }

        unsigned int position = i;
        // In an old file with 7 maps, indices 0 to 4 keep their place, 5 goes to position 6 and 6
        // to position 7, which makes 8 positions with 5 left empty.
        if (noBumpPosition && i >= BUMP_INDEX) {
            position = i + 1;
            if (i == BUMP_INDEX) {
                // Queues an absent flag for the inserted position before the flag of the map that
                // moved up. With 7 maps this gives 7 + 1 = 8 flags, matching the position count
                // queued above; without it the link phase would attach textures one position too
                // low.
                stream.PushLinkIDCount(0);
                m_kMaps.SetAtGrow(BUMP_INDEX, nullptr);
            }
        }

        Map* map = nullptr;
        if (present && !stream.HasFailed()) {
            // Decided by the final position, not the file index, so an old file never yields a
            // BumpMap and its shifted maps are read with the shorter record.
            map = position == BUMP_INDEX ? new BumpMap : new Map;
            map->ReadFromStream(stream);
        }
        stream.PushLinkIDCount(present ? 1 : 0);
        // Empty positions are stored too, so that later maps keep their position and with it their
        // role.
        m_kMaps.SetAtGrow(position, map);
    }
    // Only the multi-texture flag is refreshed here; the decal count waits for ResolveLinks.
    UpdateMultiTexture();
}

void NiTexturingProperty::ResolveLinks(NiStream& stream)
{
    NiProperty::ResolveLinks(stream);
    m_uiDecalMapCount = 0;
    // Takes the values in the order ReadFromStream queued them: first the number of positions,
    // then one flag for each. Skipping one would misalign those that follow.
    const unsigned int positions = stream.TakeLinkIDCount();
    for (unsigned int i = 0; i < positions && !stream.HasFailed(); ++i) {
        if (!stream.TakeLinkIDCount())
            continue;
        // The link is taken before checking that the map exists, so the next map still gets its
        // own link.
        NiTexture* texture = stream.GetNextLinkedObject<NiTexture>();
        if (Map* map = GetMap(i)) {
            map->SetTexture(texture);
            // Counts the map even when its texture is null, in line with SetMap, which counts maps
            // and not textures.
            if (i >= DECAL_BASE)
                ++m_uiDecalMapCount;
        }
    }
}

bool NiTexturingProperty::RegisterForSave(NiStream& stream)
{
    if (!NiProperty::RegisterForSave(stream))
        return false;
    for (unsigned int i = 0; i < m_kMaps.GetSize(); ++i) {
        const Map* map = m_kMaps.GetAt(i);
        // Maps are not objects of the stream: they are written inside the property's record, and
        // only their textures are registered.
        if (map && map->m_spTexture)
            map->m_spTexture->RegisterForSave(stream);
    }
    return true;
}

void NiTexturingProperty::WriteToStream(NiStream& stream) const
{
    NiProperty::WriteToStream(stream);
    stream.Write(m_eApplyMode);
    const unsigned int count = m_kMaps.GetSize();
    // The count includes empty positions. With seven positions and maps at 0 and 4, it writes 7
    // and then the flags 1, 0, 0, 0, 1, 0, 0, each 1 followed directly by its map's record.
    stream.Write(count);
    for (unsigned int i = 0; i < count; ++i) {
        const Map* map = m_kMaps.GetAt(i);
        stream.Write(std::uint8_t(map ? 1 : 0));
        if (map)
            map->WriteToStream(stream);
    }
}

bool NiTexturingProperty::IsSameAs(const NiObject* other) const
{
    if (!NiProperty::IsSameAs(other))
        return false;
    const NiTexturingProperty* property = static_cast<const NiTexturingProperty*>(other);
    // The number of positions must match as well, so two properties with the same maps differ if
    // one has extra empty positions.
    if (m_eApplyMode != property->m_eApplyMode || m_kMaps.GetSize() != property->m_kMaps.GetSize())
        return false;
    for (unsigned int i = 0; i < m_kMaps.GetSize(); ++i) {
        const Map* a = m_kMaps.GetAt(i);
        const Map* b = property->m_kMaps.GetAt(i);
        // Two empty positions match; one empty and one filled do not.
        if (!a || !b) {
            if (a || b)
                return false;
            continue;
        }
        // Textures are compared through their own IsSameAs, so two separate texture objects can
        // still match. Both being null also counts as equal.
        if (a->m_spTexture || b->m_spTexture) {
            if (!a->m_spTexture || !b->m_spTexture || !a->m_spTexture->IsSameAs(b->m_spTexture))
                return false;
        }
        if (a->m_eClamp != b->m_eClamp || a->m_eFilter != b->m_eFilter ||
            a->m_uiTexCoord != b->m_uiTexCoord || a->m_sL != b->m_sL || a->m_sK != b->m_sK)
            return false;
        // The casts rest on the rule that this position holds a BumpMap in both properties.
        if (i == BUMP_INDEX) {
            const BumpMap* x = static_cast<const BumpMap*>(a);
            const BumpMap* y = static_cast<const BumpMap*>(b);
            if (x->m_fLumaScale != y->m_fLumaScale || x->m_fLumaOffset != y->m_fLumaOffset ||
                x->m_fBumpMat00 != y->m_fBumpMat00 || x->m_fBumpMat01 != y->m_fBumpMat01 ||
                x->m_fBumpMat10 != y->m_fBumpMat10 || x->m_fBumpMat11 != y->m_fBumpMat11)
                return false;
        }
    }
    return true;
}

void NiTexturingProperty::AppendClampDebugString(NiTArray<char*>& strings, const char* name,
                                                 unsigned int mode)
{
    // The row is the numeric clamp mode, so the order must follow the enum. NiTextureEffect prints
    // its own clamp mode through this method too.
    static const char* const s_apcClamp[CLAMP_MAX_MODES] = {
        "%s = CLAMP_S_CLAMP_T",
        "%s = CLAMP_S_WRAP_T",
        "%s = WRAP_S_CLAMP_T",
        "%s = WRAP_S_WRAP_T",
    };
    NiAppendEnumDebugString(strings, name, mode, s_apcClamp, CLAMP_MAX_MODES);
}

void NiTexturingProperty::AppendFilterDebugString(NiTArray<char*>& strings, const char* name,
                                                  unsigned int mode)
{
    // Rows follow the filter enum in the same way, and a new filter mode needs a row here.
    static const char* const s_apcFilter[FILTER_MAX_MODES] = {
        "%s = FILTER_NEAREST",         "%s = FILTER_BILERP",
        "%s = FILTER_TRILERP",         "%s = FILTER_NEAREST_MIPNEAREST",
        "%s = FILTER_NEAREST_MIPLERP", "%s = FILTER_BILERP_MIPNEAREST",
    };
    NiAppendEnumDebugString(strings, name, mode, s_apcFilter, FILTER_MAX_MODES);
}

void NiTexturingProperty::AppendDebugStrings(NiTArray<char*>& strings) const
{
    NiProperty::AppendDebugStrings(strings);
    NiAppendDebugString(strings, "--- %s ---", ms_kTypeRecord.m_pcName);
    for (unsigned int i = 0; i < m_kMaps.GetSize(); ++i) {
        const Map* map = m_kMaps.GetAt(i);
        if (!map)
            continue;
        NiAppendDebugString(strings, "%s = %u", MapLabel(i), i);
        if (i == BUMP_INDEX) {
            const BumpMap* bump = static_cast<const BumpMap*>(map);
            NiAppendDebugString(strings, "%s = %g", "m_fLumaScale", bump->m_fLumaScale);
            NiAppendDebugString(strings, "%s = %g", "m_fLumaOffset", bump->m_fLumaOffset);
            NiAppendDebugString(strings, "%s = %g", "m_fBumpMat00", bump->m_fBumpMat00);
            NiAppendDebugString(strings, "%s = %g", "m_fBumpMat01", bump->m_fBumpMat01);
            NiAppendDebugString(strings, "%s = %g", "m_fBumpMat10", bump->m_fBumpMat10);
            NiAppendDebugString(strings, "%s = %g", "m_fBumpMat11", bump->m_fBumpMat11);
        }
        // The cast is needed because %p expects a void pointer, and a smart pointer object cannot
        // be passed for it.
        NiAppendDebugString(strings, "%s = %p", "m_spTexture ",
                            static_cast<const void*>(map->m_spTexture.Get()));
        AppendClampDebugString(strings, "m_eClamp ", map->m_eClamp);
        AppendFilterDebugString(strings, "m_eFilter ", map->m_eFilter);
        NiAppendDebugString(strings, "%s = %u", "m_uiTexCoord ", map->m_uiTexCoord);
        NiAppendDebugString(strings, "%s = %hd", "m_sL", map->m_sL);
        NiAppendDebugString(strings, "%s = %hd", "m_sK", map->m_sK);
    }
}
