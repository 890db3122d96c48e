// DirectDraw surface reader: the 128-byte header with its flags, pixel format
// and caps, then each level's blocks straight into the pixel data.
#include "engine/image/NiDDSReader.h"

#include "engine/core/NiBinaryStream.h"

namespace {

constexpr std::uint32_t HEADER_SIZE = 128;
constexpr std::uint32_t MAGIC = 0x20534444; // "DDS "
constexpr std::uint32_t REQUIRED_FLAGS = 0x1 | 0x2 | 0x4 | 0x1000 | 0x80000;
constexpr std::uint32_t FLAG_DEPTH = 0x20;
constexpr std::uint32_t PIXEL_FOURCC = 0x4;
constexpr std::uint32_t CAPS_REFUSED = 0x2 | 0x100;
constexpr std::uint32_t CAPS_COMPLEX = 0x8;
constexpr std::uint32_t CAPS_MIPMAP = 0x400000;
constexpr std::uint32_t CAPS2_CUBEMAP = 0x200;

// Levels of a chain that halves each side down to 1 x 1.
std::uint32_t ChainLength(std::uint32_t width, std::uint32_t height)
{
    std::uint32_t side = width > height ? width : height, n = 1;
    while (side > 1) {
        side >>= 1;
        ++n;
    }
    return n;
}

} // namespace

bool NiDDSReader::CanReadFile(const char* extension) const
{
    static const char* const s_apcExtensions[] = {".dds", nullptr};
    return MatchExtension(extension, s_apcExtensions);
}

bool NiDDSReader::ReadHeader(NiBinaryStream& stream, std::uint32_t& width, std::uint32_t& height,
                             NiPixelFormat& format, bool& mipmap)
{
    std::uint8_t h[HEADER_SIZE];
    if (!ReadBytes(stream, h, sizeof(h)) || LE32(h) != MAGIC)
        return false;
    const std::uint32_t flags = LE32(h + 8);
    if ((flags & REQUIRED_FLAGS) != REQUIRED_FLAGS)
        return false;
    m_uiHeight = LE32(h + 12);
    m_uiWidth = LE32(h + 16);
    if ((flags & FLAG_DEPTH) && LE32(h + 24) != 0)
        return false;
    const std::uint32_t mipmapCount = LE32(h + 28);

    // Pixel format at 76: size, flags, four-character code, bit count and masks.
    if (!(LE32(h + 80) & PIXEL_FOURCC))
        return false;
    switch (LE32(h + 84)) {
    case 0x31545844: // "DXT1"
        m_kFormat.FromFormat(NiPixelFormat::FORMAT_DXT1);
        break;
    case 0x33545844: // "DXT3"
        m_kFormat.FromFormat(NiPixelFormat::FORMAT_DXT3);
        break;
    case 0x35545844: // "DXT5"
        m_kFormat.FromFormat(NiPixelFormat::FORMAT_DXT5);
        break;
    default:
        return false;
    }

    const std::uint32_t caps = LE32(h + 108), caps2 = LE32(h + 112);
    if ((caps & CAPS_REFUSED) || (caps2 & CAPS2_CUBEMAP))
        return false;

    if (m_uiWidth == 0 || m_uiHeight == 0 || m_uiWidth > MAX_SIDE || m_uiHeight > MAX_SIDE)
        return false;
    mipmap = (caps & CAPS_COMPLEX) && (caps & CAPS_MIPMAP) && mipmapCount != 1;
    if (mipmap) {
        // A count of 0 takes the chain that pixel data makes by itself; more
        // levels than halving reaches 1 x 1 in cannot be stored.
        m_uiLevels = mipmapCount == 0 ? NiMipmap::FullChainLevels(m_uiWidth, m_uiHeight) : mipmapCount;
        if (m_uiLevels > ChainLength(m_uiWidth, m_uiHeight))
            return false;
    } else {
        m_uiLevels = 1;
    }
    if (!SizeAllowed(m_uiWidth, m_uiHeight, m_kFormat, m_uiLevels))
        return false;

    width = m_uiWidth;
    height = m_uiHeight;
    format = m_kFormat;
    return true;
}

NiPointer<NiPixelData> NiDDSReader::ReadPixelData(NiBinaryStream& stream, NiPixelData* existing)
{
    std::uint32_t width, height;
    NiPixelFormat format;
    bool mipmap;
    if (!ReadHeader(stream, width, height, format, mipmap))
        return nullptr;

    NiPointer<NiPixelData> created;
    NiPixelData* target = Target(width, height, format, m_uiLevels, created);
    if (!target)
        return nullptr;
    for (std::uint32_t i = 0; i < m_uiLevels; ++i) {
        if (!ReadBytes(stream, target->GetPixels(i), target->GetSizeInBytes(i)))
            return nullptr;
    }
    return Deliver(existing, target, true);
}
