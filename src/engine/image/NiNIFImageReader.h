// Reader of pixel data stored as a scene file whose only top-level object is
// the pixel data; its format is whatever the stored object holds.
#pragma once

#include "engine/image/NiImageReader.h"

class NiStream;

class NiNIFImageReader : public NiImageReader {
public:
    NiNIFImageReader() = default;
    ~NiNIFImageReader() override;

    bool CanReadFile(const char* extension) const override;
    // Loads the scene file; the existing object is not used.
    NiPointer<NiPixelData> ReadPixelData(NiBinaryStream& stream, NiPixelData* existing) override;
    // Loads the whole file to learn level 0's size, the format and whether it
    // holds more than one level.
    bool ReadHeader(NiBinaryStream& stream, std::uint32_t& width, std::uint32_t& height,
                    NiPixelFormat& format, bool& mipmap) override;

private:
    // Used only to read; made at the first read, since making a scene-file
    // stream clears the stream's process-wide last error.
    NiStream* m_pkStream = nullptr;
};
