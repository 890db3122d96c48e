// Scene-file image reader: loads the file through its own scene-file stream
// and takes the pixel data when it is the file's one top-level object.
#include "engine/image/NiNIFImageReader.h"

#include "engine/core/NiStream.h"

NiNIFImageReader::~NiNIFImageReader() { delete m_pkStream; }

bool NiNIFImageReader::CanReadFile(const char* extension) const
{
    static const char* const s_apcExtensions[] = {".nif", nullptr};
    return MatchExtension(extension, s_apcExtensions);
}

NiPointer<NiPixelData> NiNIFImageReader::ReadPixelData(NiBinaryStream& stream, NiPixelData*)
{
    if (!m_pkStream)
        m_pkStream = new NiStream;
    m_pkStream->RemoveAllObjects();
    m_pkStream->SetInputStream(&stream);
    const bool loaded = m_pkStream->LoadFromStream();
    m_pkStream->SetInputStream(nullptr);

    NiPointer<NiPixelData> data;
    if (loaded && m_pkStream->GetObjectCount() == 1)
        data = NiDynamicCast<NiPixelData>(m_pkStream->GetObjectAt(0));
    // The image is the caller's now; the stream keeps nothing of the file.
    m_pkStream->RemoveAllObjects();
    // Pixel data read from a file has levels; an empty record is no image.
    if (data && data->GetMipmapLevels() == 0)
        return nullptr;
    return data;
}

bool NiNIFImageReader::ReadHeader(NiBinaryStream& stream, std::uint32_t& width, std::uint32_t& height,
                                  NiPixelFormat& format, bool& mipmap)
{
    NiPointer<NiPixelData> data = ReadPixelData(stream, nullptr);
    if (!data)
        return false;
    width = data->GetWidth(0);
    height = data->GetHeight(0);
    format = data->GetPixelFormat();
    mipmap = data->GetMipmapLevels() > 1;
    return true;
}
