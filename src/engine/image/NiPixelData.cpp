// Pixel data: level layout, copying and comparison.
#include "engine/image/NiPixelData.h"

#include "engine/core/NiStream.h"
#include "engine/image/NiImageReader.h"

#include "foundation/VoskLog.h"

#include <cstring>
#include <new>

// Holds a mipmap chain in one pixel buffer, described by parallel width, height and offset arrays.
// The offset array has one entry more than there are levels, so the size of a level is the
// difference of two neighbours and the last entry is the total. An object is filled by the sizing
// constructor, by copying or by loading from a stream, and the level count is set only once the
// arrays are complete; at zero the accessors treat the object as empty. Loading takes two steps:
// ReadFromStream checks and adopts the layout, then ResolveLinks attaches the palette.
NiImplementTypeRecord(NiPixelData, NiObject);

namespace {

// Level arrays beyond this many entries cannot describe an image (a 1 x 1 level
// repeats from level 32 on); refusing them keeps the arrays' sizes in range.
constexpr std::uint32_t MAX_LEVELS = 0x10000;

} // namespace

NiPixelData::NiPixelData() : m_kFormat(NiPixelFormat::PAL8) {}

NiObject* NiPixelData::CreateObject() { return new NiPixelData(); }

NiPixelData::NiPixelData(std::uint32_t width, std::uint32_t height, const NiPixelFormat& format,
                         std::uint32_t levels)
    : m_kFormat(format)
{
    // A zero side makes FullChainLevels return 0, so the object stays empty. With an explicit
    // level count LevelSide raises that side to 1 instead.
    if (levels == 0)
        levels = NiMipmap::FullChainLevels(width, height);
    if (levels == 0 || levels > MAX_LEVELS)
        return;

    // Sizes come from image headers: sum them in 64 bits and refuse a total
    // that the 32-bit offsets cannot hold.
    std::uint64_t total = 0;
    // Level 0 is the largest, so a LevelBytes result capped at the 64-bit maximum is caught while
    // total is still 0 and the sum cannot wrap.
    for (std::uint32_t i = 0; i < levels; ++i) {
        total += NiMipmap::LevelBytes(format, NiMipmap::LevelSide(width, i), NiMipmap::LevelSide(height, i));
        if (total > 0xFFFFFFFFu)
            return;
    }

    m_puiWidths = new (std::nothrow) std::uint32_t[levels];
    m_puiHeights = new (std::nothrow) std::uint32_t[levels];
    m_puiOffsets = new (std::nothrow) std::uint32_t[levels + 1];
    m_pucPixels = new (std::nothrow) std::uint8_t[total ? total : 1];
    if (!m_puiWidths || !m_puiHeights || !m_puiOffsets || !m_pucPixels) {
        FreeBuffers();
        return;
    }

    // Compressed kinds are stored in 4x4 blocks and have no per-pixel size, hence 0.
    m_uiBytesPerPixel = format.IsCompressed() ? 0 : format.GetBitsPerPixel() / 8;
    m_puiOffsets[0] = 0;
    // A 4 x 4 RGBA32 image with its full chain has levels of 64, 16 and 4 bytes, giving offsets 0,
    // 64, 80, 84. The narrowing cast loses nothing because the first loop bounded the sum.
    for (std::uint32_t i = 0; i < levels; ++i) {
        std::uint32_t w = NiMipmap::LevelSide(width, i), h = NiMipmap::LevelSide(height, i);
        m_puiWidths[i] = w;
        m_puiHeights[i] = h;
        m_puiOffsets[i + 1] =
            m_puiOffsets[i] + static_cast<std::uint32_t>(NiMipmap::LevelBytes(format, w, h));
    }
    // Set last, so that each early return above leaves an object that reports no levels.
    m_uiMipmapLevels = levels;
}

// The revision is not copied and starts at 1 again. If a buffer cannot be had, the copy has no
// levels but still takes the format and the palette.
NiPixelData::NiPixelData(const NiPixelData& other)
    : NiObject(other), m_kFormat(other.m_kFormat), m_uiBytesPerPixel(other.m_uiBytesPerPixel)
{
    const std::uint32_t levels = other.m_uiMipmapLevels;
    if (levels) {
        const std::uint32_t total = other.GetTotalSizeInBytes();
        m_puiWidths = new (std::nothrow) std::uint32_t[levels];
        m_puiHeights = new (std::nothrow) std::uint32_t[levels];
        m_puiOffsets = new (std::nothrow) std::uint32_t[levels + 1];
        m_pucPixels = new (std::nothrow) std::uint8_t[total ? total : 1];
        if (!m_puiWidths || !m_puiHeights || !m_puiOffsets || !m_pucPixels) {
            FreeBuffers();
        } else {
            std::memcpy(m_puiWidths, other.m_puiWidths, levels * sizeof(std::uint32_t));
            std::memcpy(m_puiHeights, other.m_puiHeights, levels * sizeof(std::uint32_t));
            std::memcpy(m_puiOffsets, other.m_puiOffsets, (levels + 1) * sizeof(std::uint32_t));
            std::memcpy(m_pucPixels, other.m_pucPixels, total);
            m_uiMipmapLevels = levels;
        }
    }
    if (const NiPalette* palette = other.m_spPalette)
        m_spPalette = new NiPalette(palette->GetAlpha(), palette->GetEntries());
}

NiPixelData::~NiPixelData() { FreeBuffers(); }

// Shared by the destructor, the failed allocations and a reload. Nulling the pointers makes a
// repeated call harmless; format, palette, bytes per pixel and revision stay as they were.
void NiPixelData::FreeBuffers()
{
    delete[] m_pucPixels;
    delete[] m_puiWidths;
    delete[] m_puiHeights;
    delete[] m_puiOffsets;
    m_pucPixels = nullptr;
    m_puiWidths = m_puiHeights = m_puiOffsets = nullptr;
    m_uiMipmapLevels = 0;
}

std::uint8_t* NiPixelData::GetPixels(std::uint32_t level)
{
    if (level >= m_uiMipmapLevels)
        VoskLowLevelAbort("uiMipmapLevel < m_uiMipmapLevels", __FILE__, __LINE__);
    return m_pucPixels + m_puiOffsets[level];
}

const std::uint8_t* NiPixelData::GetPixels(std::uint32_t level) const
{
    return const_cast<NiPixelData*>(this)->GetPixels(level);
}

// x and y are not checked against the level's sides, so the caller must keep them inside. For a
// 4-wide RGBA32 level, x = 1 and y = 2 give (4 * 2 + 1) * 4 = 36 bytes from the level's start.
std::uint8_t* NiPixelData::GetPixel(std::uint32_t x, std::uint32_t y, std::uint32_t level)
{
    if (m_kFormat.IsCompressed())
        return nullptr;
    return GetPixels(level) + (std::uint64_t(m_puiWidths[level]) * y + x) * m_uiBytesPerPixel;
}

// Reads fields in exactly the order WriteToStream writes them; a change to one needs the same
// change in the other.
void NiPixelData::ReadFromStream(NiStream& stream)
{
    NiObject::ReadFromStream(stream);
    FreeBuffers();
    std::uint32_t words[8] = {};
    stream.ReadArray(words, 8);
    m_kFormat = NiPixelFormat::FromWords(words[0], words[1], words[2], words[3], words[4], words[5], words[6],
                                         words[7]);
    // Only the link is read here; ResolveLinks turns it into the palette pointer.
    stream.ReadLinkID();
    std::uint32_t levels = 0, bytesPerPixel = 0, total = 0;
    stream.Read(levels);
    stream.Read(bytesPerPixel);
    if (stream.HasFailed())
        return;
    // Checked before the table is read, since this bound also keeps levels * 3 from overflowing.
    if (levels > MAX_LEVELS) {
        stream.Fail(NiStream::ERROR_BAD_RECORD, "pixel data with %u levels", levels);
        return;
    }
    // Width, height and offset of each level; the arrays grow only as far as
    // the file holds data.
    std::uint32_t* table = stream.ReadNewArray<std::uint32_t>(levels * 3);
    stream.Read(total);
    // The same bounds as every image file: sides and buffer size.
    for (std::uint32_t i = 0; !stream.HasFailed() && i < levels; ++i) {
        const std::uint32_t w = table[3 * i], h = table[3 * i + 1];
        if (w == 0 || h == 0 || w > NiImageReader::MAX_SIDE || h > NiImageReader::MAX_SIDE)
            stream.Fail(NiStream::ERROR_BAD_RECORD, "pixel data level %u of %u x %u pixels", i, w, h);
    }
    if (!stream.HasFailed() && total > NiImageReader::MAX_BYTES)
        stream.Fail(NiStream::ERROR_BAD_RECORD, "pixel data of %u bytes", total);
    if (stream.HasFailed()) {
        delete[] table;
        return;
    }
    std::uint8_t* pixels = total ? stream.ReadNewArray<std::uint8_t>(total) : new std::uint8_t[1];
    if (stream.HasFailed()) {
        delete[] table;
        delete[] pixels;
        return;
    }

    // Everything that addresses the buffer later relies on this: each level
    // lies inside it and holds its width x height pixels. Users pick their
    // pixel routines by the descriptor words but size levels by the kind and
    // the bit count, so the words must agree: the descriptor's kind is the
    // kind, and its byte count (when it gives one) is the bit count's.
    const std::uint32_t layoutKind = m_kFormat.GetLayoutBits() & 0x1F;
    // PAL8's layout word 0x22 splits into kind 2 and byte count 1, which matches its 8 bits per
    // pixel.
    const std::uint32_t layoutBytes = (m_kFormat.GetLayoutBits() >> 5) & 0x7;
    bool valid = layoutKind == m_kFormat.GetFormat() &&
                 (layoutBytes == 0 || layoutBytes * 8 == m_kFormat.GetBitsPerPixel()) &&
                 bytesPerPixel == (m_kFormat.IsCompressed() ? 0 : m_kFormat.GetBitsPerPixel() / 8);
    for (std::uint32_t i = 0; valid && i < levels; ++i) {
        // A level ends where the next one starts, the last at total. Testing start <= end first
        // keeps the subtraction from wrapping; gaps after a level's pixels are accepted.
        const std::uint32_t start = table[3 * i + 2];
        const std::uint32_t end = i + 1 < levels ? table[3 * (i + 1) + 2] : total;
        valid = start <= end && end <= total &&
                end - start >= NiMipmap::LevelBytes(m_kFormat, table[3 * i], table[3 * i + 1]);
    }
    if (!valid) {
        stream.Fail(NiStream::ERROR_BAD_RECORD, "pixel data whose levels do not fit its %u bytes", total);
        delete[] table;
        delete[] pixels;
        return;
    }

    if (levels) {
        m_puiWidths = new std::uint32_t[levels];
        m_puiHeights = new std::uint32_t[levels];
        m_puiOffsets = new std::uint32_t[levels + 1];
        for (std::uint32_t i = 0; i < levels; ++i) {
            m_puiWidths[i] = table[3 * i];
            m_puiHeights[i] = table[3 * i + 1];
            m_puiOffsets[i] = table[3 * i + 2];
        }
        m_puiOffsets[levels] = total;
    }
    delete[] table;
    // Ownership of the buffer passes to the object only here, after the last check; the failure
    // paths above free it themselves.
    m_pucPixels = pixels;
    m_uiMipmapLevels = levels;
    m_uiBytesPerPixel = bytesPerPixel;
}

void NiPixelData::ResolveLinks(NiStream& stream)
{
    NiObject::ResolveLinks(stream);
    m_spPalette = stream.GetNextLinkedObject<NiPalette>();
}

bool NiPixelData::RegisterForSave(NiStream& stream)
{
    if (!NiObject::RegisterForSave(stream))
        return false;
    if (m_spPalette)
        m_spPalette->RegisterForSave(stream);
    return true;
}

void NiPixelData::WriteToStream(NiStream& stream) const
{
    NiObject::WriteToStream(stream);
    // The words must stand in the parameter order of NiPixelFormat::FromWords, which rebuilds the
    // format on loading.
    const std::uint32_t words[8] = {m_kFormat.GetFormat(),     m_kFormat.GetRedMask(),
                                    m_kFormat.GetGreenMask(),  m_kFormat.GetBlueMask(),
                                    m_kFormat.GetAlphaMask(),  m_kFormat.GetBitsPerPixel(),
                                    m_kFormat.GetLayoutBits(), m_kFormat.GetShiftBits()};
    stream.WriteArray(words, 8);
    stream.WriteLinkID(m_spPalette);
    stream.Write(m_uiMipmapLevels);
    stream.Write(m_uiBytesPerPixel);
    for (std::uint32_t i = 0; i < m_uiMipmapLevels; ++i) {
        stream.Write(m_puiWidths[i]);
        stream.Write(m_puiHeights[i]);
        stream.Write(m_puiOffsets[i]);
    }
    const std::uint32_t total = GetTotalSizeInBytes();
    stream.Write(total);
    if (total)
        stream.Write(m_pucPixels, total);
}

// Compares the cheap properties first and the pixels last. The revision is left out, so images
// that differ only in it count as the same.
bool NiPixelData::IsSameAs(const NiObject* other) const
{
    if (!NiObject::IsSameAs(other))
        return false;
    const NiPixelData* data = static_cast<const NiPixelData*>(other);
    if (!(m_kFormat == data->m_kFormat))
        return false;
    // Only a palette on this side is compared.
    if (m_spPalette && !m_spPalette->IsSameAs(data->m_spPalette))
        return false;
    // Equal level counts let the loop below index both objects' arrays with one bound.
    if (m_uiMipmapLevels != data->m_uiMipmapLevels || m_uiBytesPerPixel != data->m_uiBytesPerPixel)
        return false;
    for (std::uint32_t i = 0; i < m_uiMipmapLevels; ++i) {
        if (m_puiWidths[i] != data->m_puiWidths[i] || m_puiHeights[i] != data->m_puiHeights[i] ||
            m_puiOffsets[i] != data->m_puiOffsets[i])
            return false;
    }
    const std::uint32_t total = GetTotalSizeInBytes();
    if (total != data->GetTotalSizeInBytes())
        return false;
    // An empty object may have no buffer, so memcmp is skipped when there are no bytes.
    return total == 0 || std::memcmp(m_pucPixels, data->m_pucPixels, total) == 0;
}

void NiPixelData::AppendDebugStrings(NiTArray<char*>& strings) const
{
    NiObject::AppendDebugStrings(strings);
    NiAppendDebugString(strings, "--- %s ---", ms_kTypeRecord.m_pcName);
}
