// The interface of the image-file readers that the image converter picks by
// extension, and the checked reading helpers they share. Image files come from
// outside: every read is checked for length and every size is bounded.
#pragma once

#include "engine/image/NiPixelData.h"
#include "engine/image/NiPixelFormat.h"

#include <cstdint>

class NiBinaryStream;

class NiImageReader {
public:
    virtual ~NiImageReader();

    // True when the extension (with its leading dot) is one of the reader's; case is ignored.
    virtual bool CanReadFile(const char* extension) const = 0;
    // Reads the whole image. Writes into existing and returns it when its level-0
    // size, format and level count match the file's; otherwise returns new pixel
    // data. Null when the file is refused or ends early.
    virtual NiPointer<NiPixelData> ReadPixelData(NiBinaryStream& stream, NiPixelData* existing) = 0;
    // Reads the header only; false when the file is not one the reader accepts.
    virtual bool ReadHeader(NiBinaryStream& stream, std::uint32_t& width, std::uint32_t& height,
                            NiPixelFormat& format, bool& mipmap) = 0;

    // Largest side, and largest pixel buffer, that a reader accepts from a file.
    static constexpr std::uint32_t MAX_SIDE = 16384;
    static constexpr std::uint64_t MAX_BYTES = 256ull << 20;

protected:
    NiImageReader() = default;
    NiImageReader(const NiImageReader&) = delete;
    NiImageReader& operator=(const NiImageReader&) = delete;

    // Case-insensitive match of an extension against a null-ended list.
    static bool MatchExtension(const char* extension, const char* const* accepted);

    // Reads exactly bytes; false on a short read.
    static bool ReadBytes(NiBinaryStream& stream, void* buffer, std::uint32_t bytes);
    // Skips bytes forward: a file seeks (a packed archive item decodes and
    // discards), other streams read and drop. False when the data ends first or
    // the file can no longer be read.
    static bool Skip(NiBinaryStream& stream, std::uint64_t bytes);

    // Whether an image of this size, format and level count may be made from a file.
    static bool SizeAllowed(std::uint32_t width, std::uint32_t height, const NiPixelFormat& format,
                            std::uint32_t levels);
    // New pixel data of that size, format and level count, held by created,
    // to decode into: the caller's data is only touched once the file was
    // read whole. Null when none can be had.
    static NiPixelData* Target(std::uint32_t width, std::uint32_t height, const NiPixelFormat& format,
                               std::uint32_t levels, NiPointer<NiPixelData>& created);
    // Hands a whole decoded image over: its pixels (and palette) replace
    // existing's when existing has its level-0 size and format (and, with
    // matchLevels, its level count) and existing is returned; otherwise the
    // decoded data itself.
    static NiPointer<NiPixelData> Deliver(NiPixelData* existing, NiPixelData* decoded, bool matchLevels);

    static std::uint16_t LE16(const std::uint8_t* p)
    {
        return static_cast<std::uint16_t>(p[0] | (p[1] << 8));
    }
    static std::uint32_t LE32(const std::uint8_t* p)
    {
        return p[0] | (p[1] << 8) | (p[2] << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
    }
    static std::uint16_t BE16(const std::uint8_t* p)
    {
        return static_cast<std::uint16_t>((p[0] << 8) | p[1]);
    }
    static std::uint32_t BE32(const std::uint8_t* p)
    {
        return (static_cast<std::uint32_t>(p[0]) << 24) | (p[1] << 16) | (p[2] << 8) | p[3];
    }
};
