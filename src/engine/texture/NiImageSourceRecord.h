// The image part that blit-source and source-texture records share in scene
// files: a u8 external flag, then the file name, or a u8 has-pixel-data flag
// and the pixel data's link.
#pragma once

#include "engine/image/NiPixelData.h"

class NiStream;

namespace NiImageSourceRecord {

// Reads the image part. An external image's name replaces fileName, and
// loadPath becomes a copy of it that the stream then locates. True when a
// load path was located (a name was read and the stream had not failed).
bool Read(NiStream& stream, char*& fileName, char*& loadPath);
// Takes the pixel data's link, when the record had one.
void ResolveLinks(NiStream& stream, NiPointer<NiPixelData>& pixelData);
// Registers the pixel data, which is saved only when there is no file name.
void RegisterForSave(NiStream& stream, const char* fileName, NiPixelData* pixelData);
void Write(NiStream& stream, const char* fileName, const NiPixelData* pixelData);

} // namespace NiImageSourceRecord
