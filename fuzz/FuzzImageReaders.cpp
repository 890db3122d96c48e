// Image files and stored pixel data: the first byte picks the reader. An
// accepted image converts to the formats the renderer asks for, bump maps too.
#include "FuzzCommon.h"
#include "engine/NiEngineRegistration.h"
#include "engine/image/ImageFileBuilder.h"
#include "engine/image/NiBMPReader.h"
#include "engine/image/NiDDSReader.h"
#include "engine/image/NiDevImageConverter.h"
#include "engine/image/NiNIFImageReader.h"
#include "engine/image/NiSGIReader.h"
#include "engine/image/NiTGAReader.h"

#include <cstdint>
#include <cstring>

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    NiRegisterEngineClasses();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size < 1)
        return 0;
    static NiBMPReader bmp;
    static NiDDSReader dds;
    static NiTGAReader tga;
    static NiSGIReader sgi;
    static NiNIFImageReader nif;
    NiImageReader* readers[] = {&bmp, &dds, &tga, &sgi, &nif};
    NiImageReader& reader = *readers[data[0] % 5];
    const std::string file(reinterpret_cast<const char*>(data + 1), size - 1);

    NiPointer<NiPixelData> image = image_test::ReadImage(reader, file);
    if (!image)
        return 0;
    FUZZ_CHECK(image->GetMipmapLevels() >= 1);
    // A second read into the first leaves it whole or replaces it whole.
    NiPointer<NiPixelData> again = image_test::ReadImage(reader, file, image);
    FUZZ_CHECK(again);

    static NiDevImageConverter converter;
    const NiPixelFormat targets[] = {NiPixelFormat::RGBA32, NiPixelFormat::RGB24, NiPixelFormat::RGBA16,
                                     NiPixelFormat::BUMP16, NiPixelFormat::BUMPLUMA32};
    for (const NiPixelFormat& target : targets) {
        if (!converter.CanConvertPixelData(image->GetPixelFormat(), target))
            continue;
        NiPointer<NiPixelData> converted = converter.ConvertPixelData(image, target, nullptr, false);
        if (converted) {
            FUZZ_CHECK(converted->GetWidth(0) == image->GetWidth(0));
            FUZZ_CHECK(converted->GetHeight(0) == image->GetHeight(0));
        }
    }
    return 0;
}
