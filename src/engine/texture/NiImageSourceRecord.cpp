// Scene-file image part of blit sources and source textures.
#include "engine/texture/NiImageSourceRecord.h"

#include "engine/core/NiStream.h"
#include "engine/core/NiSystem.h"

namespace NiImageSourceRecord {

// Reads, links, registers and writes an image held either as a file name or as linked pixel data.
// Read pushes one link count per record, and ResolveLinks later takes that count to decide whether
// a pixel data link follows. The file name decides the form when saving: if there is one, pixel
// data is left out.
bool Read(NiStream& stream, char*& fileName, char*& loadPath)
{
    std::uint8_t external = 0;
    stream.Read(external);
    if (!external) {
        std::uint8_t hasPixelData = 0;
        stream.Read(hasPixelData);
        stream.PushLinkIDCount(hasPixelData ? 1 : 0);
        if (hasPixelData)
            stream.ReadLinkID();
        return false;
    }
    delete[] fileName;
    delete[] loadPath;
    fileName = stream.ReadString();
    loadPath = NiCopyText(fileName);
    const bool located = loadPath && !stream.HasFailed();
    if (located)
        stream.LocateFile(loadPath);
    // A zero count is still pushed, since ResolveLinks takes a count for this record whichever
    // form it had.
    stream.PushLinkIDCount(0);
    return located;
}

void ResolveLinks(NiStream& stream, NiPointer<NiPixelData>& pixelData)
{
    if (stream.TakeLinkIDCount())
        pixelData = stream.GetNextLinkedObject<NiPixelData>();
}

void RegisterForSave(NiStream& stream, const char* fileName, NiPixelData* pixelData)
{
    // The condition mirrors Write, which emits a link only without a file name; the two must stay
    // in step.
    if (!fileName && pixelData)
        pixelData->RegisterForSave(stream);
}

void Write(NiStream& stream, const char* fileName, const NiPixelData* pixelData)
{
    if (fileName) {
        stream.Write(std::uint8_t(1));
        stream.WriteString(fileName);
    } else {
        stream.Write(std::uint8_t(0));
        stream.Write(std::uint8_t(pixelData ? 1 : 0));
        if (pixelData)
            stream.WriteLinkID(pixelData);
    }
}

} // namespace NiImageSourceRecord
