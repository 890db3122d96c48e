// Pixel data: level layout, copying and comparison.
#include "engine/geometry/NiPixelData.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>

#if __has_include("foundation/VoskLog.h")
#include "foundation/VoskLog.h"
#else
// Keeps an image's mip levels back to back in one pixel buffer, described by per-level arrays of
// widths, heights and byte offsets. One constructor computes that layout from a size and format,
// the copy constructor duplicates it, and pixel access and comparison read it. The level count is
// raised only after all four buffers exist, so code that stays below the count can index them, and
// FreeBuffers sets it back to zero.
[[noreturn]] static void VoskLowLevelAbort(const char* message, const char* file, int line)
{
    std::fprintf(stderr, "%.80s (%d): Assertion fails: %.80s\nAborting...\n", file, line, message);
    std::abort();
}
#endif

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
    // Zero levels asks for the full chain; if that gives zero as well, the object stays without
    // levels.
    if (levels == 0)
        levels = NiMipmap::FullChainLevels(width, height);
    if (levels == 0 || levels > MAX_LEVELS)
        return;

    // Sizes come from image headers: sum them in 64 bits and refuse a total
    // that the 32-bit offsets cannot hold.
    std::uint64_t total = 0;
    for (std::uint32_t i = 0; i < levels; ++i) {
        // Tested after each level, so an oversized image is refused before anything is allocated.
        total += NiMipmap::LevelBytes(format, NiMipmap::LevelSide(width, i), NiMipmap::LevelSide(height, i));
        if (total > 0xFFFFFFFFu)
            return;
    }

    m_puiWidths = new (std::nothrow) std::uint32_t[levels];
    m_puiHeights = new (std::nothrow) std::uint32_t[levels];
    // The extra entry holds the end of the last level, so level i spans offsets i to i + 1. Levels
    // of 64, 16 and 4 bytes give offsets 0, 64, 80 and 84.
    m_puiOffsets = new (std::nothrow) std::uint32_t[levels + 1];
    m_pucPixels = new (std::nothrow) std::uint8_t[total ? total : 1];
    if (!m_puiWidths || !m_puiHeights || !m_puiOffsets || !m_pucPixels) {
        // Some of the four may have been allocated; delete[] accepts the null ones.
        FreeBuffers();
        return;
    }

    // Compressed formats have no size for a single pixel and get 0; 32 bits per pixel gives 4.
    m_uiBytesPerPixel = format.IsCompressed() ? 0 : format.GetBitsPerPixel() / 8;
    m_puiOffsets[0] = 0;
    for (std::uint32_t i = 0; i < levels; ++i) {
        std::uint32_t w = NiMipmap::LevelSide(width, i), h = NiMipmap::LevelSide(height, i);
        m_puiWidths[i] = w;
        m_puiHeights[i] = h;
        // The narrowing loses nothing, because the sum over the levels was checked against 32 bits
        // above.
        m_puiOffsets[i + 1] = m_puiOffsets[i] + static_cast<std::uint32_t>(NiMipmap::LevelBytes(format, w, h));
    }
    m_uiMipmapLevels = levels;
}

NiPixelData::NiPixelData(const NiPixelData& other)
    : NiObject(other), m_kFormat(other.m_kFormat), m_uiBytesPerPixel(other.m_uiBytesPerPixel)
{
    const std::uint32_t levels = other.m_uiMipmapLevels;
    // A failed allocation leaves the copy with the format and bytes per pixel but no levels, so
    // callers must look at the level count.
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
    // The copy gets a palette object of its own instead of a reference to the other's.
    if (const NiPalette* palette = other.m_spPalette)
        m_spPalette = new NiPalette(palette->GetAlpha(), palette->GetEntries());
}

NiPixelData::~NiPixelData() { FreeBuffers(); }

void NiPixelData::FreeBuffers()
{
    delete[] m_pucPixels;
    delete[] m_puiWidths;
    delete[] m_puiHeights;
    delete[] m_puiOffsets;
    // Cleared because the destructor calls this again after a constructor has already released its
    // buffers.
    m_pucPixels = nullptr;
    m_puiWidths = m_puiHeights = m_puiOffsets = nullptr;
    m_uiMipmapLevels = 0;
}

std::uint8_t* NiPixelData::GetPixels(std::uint32_t level)
{
    // With no levels even level 0 ends the program here.
    if (level >= m_uiMipmapLevels)
        VoskLowLevelAbort("uiMipmapLevel < m_uiMipmapLevels", __FILE__, __LINE__);
    return m_pucPixels + m_puiOffsets[level];
}

const std::uint8_t* NiPixelData::GetPixels(std::uint32_t level) const
{
    return const_cast<NiPixelData*>(this)->GetPixels(level);
}

std::uint8_t* NiPixelData::GetPixel(std::uint32_t x, std::uint32_t y, std::uint32_t level)
{
    if (m_kFormat.IsCompressed())
        return nullptr;
    // Rows follow each other without padding: in a level 8 pixels wide with 4 bytes each, x 3 and
    // y 2 give (8 * 2 + 3) * 4 = 76. The product is taken in 64 bits so that it cannot wrap at 32.
    // x and y must lie inside the level.
    return GetPixels(level) + (std::uint64_t(m_puiWidths[level]) * y + x) * m_uiBytesPerPixel;
}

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
    // The level counts must match before the loop, which indexes both objects' arrays by this
    // one's count.
    if (m_uiMipmapLevels != data->m_uiMipmapLevels || m_uiBytesPerPixel != data->m_uiBytesPerPixel)
        return false;
    for (std::uint32_t i = 0; i < m_uiMipmapLevels; ++i) {
        if (m_puiWidths[i] != data->m_puiWidths[i] || m_puiHeights[i] != data->m_puiHeights[i]
            || m_puiOffsets[i] != data->m_puiOffsets[i])
            return false;
    }
    const std::uint32_t total = GetTotalSizeInBytes();
    if (total != data->GetTotalSizeInBytes())
        return false;
    return total == 0 || std::memcmp(m_pucPixels, data->m_pucPixels, total) == 0;
}

void NiPixelData::AppendDebugStrings(NiTArray<char*>& strings) const
{
    NiObject::AppendDebugStrings(strings);
    NiAppendDebugString(strings, "--- %s ---", ms_kTypeRecord.m_pcName);
}
