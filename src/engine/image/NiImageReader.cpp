// Shared helpers of the image readers: checked reads and skips, extension
// matching, size bounds and the choice of the pixel data to fill.
#include "engine/image/NiImageReader.h"

#include <cstring>

#include "engine/core/NiBinaryStream.h"
#include "engine/core/NiFile.h"
#include "foundation/VoskCompare.h"

// Gives the concrete readers their common steps for turning an untrusted file into pixel data. A
// reader matches the extension, reads or skips header bytes, checks the announced size, obtains a
// fresh buffer from Target and decodes into it. Deliver then either copies the finished image into
// the caller's object or returns the new one. The helpers keep no state of their own, and failures
// come back as false or null.
NiImageReader::~NiImageReader() = default;

bool NiImageReader::MatchExtension(const char* extension, const char* const* accepted)
{
    if (!extension)
        return false;
    for (; *accepted; ++accepted) {
        if (VoskCompareText(extension, *accepted, 0) == 0)
            return true;
    }
    return false;
}

bool NiImageReader::ReadBytes(NiBinaryStream& stream, void* buffer, std::uint32_t bytes)
{
    // A request for zero bytes succeeds without touching the stream.
    return bytes == 0 || stream.Read(buffer, bytes) == bytes;
}

bool NiImageReader::Skip(NiBinaryStream& stream, std::uint64_t bytes)
{
    if (bytes == 0)
        return true;
    if (NiFile* file = dynamic_cast<NiFile*>(&stream)) {
        while (bytes > 0) {
            // Seek takes an int, so a long skip is cut into steps of at most 1 GiB; skipping 2.5
            // GiB takes three seeks.
            const std::uint32_t step = bytes > 0x40000000u ? 0x40000000u : static_cast<std::uint32_t>(bytes);
            if (!file->IsGood() || file->Seek(static_cast<int>(step), 1) < 0 || !file->IsGood())
                return false;
            bytes -= step;
        }
        // Seeking past the end is allowed by the file layer; the next read finds it.
        return true;
    }
    std::uint8_t scratch[4096];
    while (bytes > 0) {
        // The scratch buffer limits each read: skipping 10000 bytes reads 4096, 4096 and 1808.
        const std::uint32_t step =
            bytes > sizeof(scratch) ? sizeof(scratch) : static_cast<std::uint32_t>(bytes);
        if (stream.Read(scratch, step) != step)
            return false;
        bytes -= step;
    }
    return true;
}

bool NiImageReader::SizeAllowed(std::uint32_t width, std::uint32_t height, const NiPixelFormat& format,
                                std::uint32_t levels)
{
    // The sides and level count are bounded before the loop, which keeps the loop short and the
    // 64-bit sum far from overflow.
    if (width == 0 || height == 0 || width > MAX_SIDE || height > MAX_SIDE || levels == 0 || levels > 32)
        return false;
    std::uint64_t total = 0;
    for (std::uint32_t i = 0; i < levels; ++i)
        total += NiMipmap::LevelBytes(format, NiMipmap::LevelSide(width, i), NiMipmap::LevelSide(height, i));
    // The limit covers the whole chain. At 4 bytes a pixel, 8192 x 8192 is exactly 256 MiB and
    // passes with one level, but a second level exceeds it.
    return total <= MAX_BYTES;
}

NiPixelData* NiImageReader::Target(std::uint32_t width, std::uint32_t height, const NiPixelFormat& format,
                                   std::uint32_t levels, NiPointer<NiPixelData>& created)
{
    created = new NiPixelData(width, height, format, levels);
    // A level count other than the requested one marks pixel data that could not be made.
    if (created->GetMipmapLevels() != levels) {
        created = nullptr;
        return nullptr;
    }
    // The raw pointer stays valid only while created, or another counted pointer, holds the
    // object.
    return created;
}

NiPointer<NiPixelData> NiImageReader::Deliver(NiPixelData* existing, NiPixelData* decoded, bool matchLevels)
{
    if (!existing || !decoded || existing->GetWidth(0) != decoded->GetWidth(0) ||
        existing->GetHeight(0) != decoded->GetHeight(0) ||
        !(existing->GetPixelFormat() == decoded->GetPixelFormat()) ||
        existing->GetMipmapLevels() < decoded->GetMipmapLevels() ||
        (matchLevels && existing->GetMipmapLevels() != decoded->GetMipmapLevels()))
        return decoded;
    // Same format and level-0 size: the decoded levels lie at the same offsets.
    const std::uint32_t bytes = decoded->GetTotalSizeInBytes();
    // One copy from level 0 covers every decoded level. Without matchLevels, existing may have
    // further levels, and those keep their old pixels.
    std::memcpy(existing->GetPixels(0), decoded->GetPixels(0), bytes);
    // The palette object itself is shared here, not copied entry by entry.
    if (decoded->GetPalette())
        existing->SetPalette(decoded->GetPalette());
    return existing;
}
