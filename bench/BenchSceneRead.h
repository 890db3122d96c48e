// The track load's reference shared by the race-loading benchmarks: the demo
// track's scene file read through the scene-file stream as the game's load
// reads it, and the pixels of every texture file it names.
#pragma once

#include "TrackMaker.h"

#include "engine/core/NiStream.h"
#include "engine/core/NiTextureFileMap.h"
#include "engine/texture/NiSourceTexture.h"

#include <chrono>
#include <cstddef>
#include <vector>

// Reads the scene and each texture of the texture file map the read fills,
// in the current folder; seconds, or negative when the scene cannot be read.
// The map is emptied afterwards.
inline double ReadTrackSceneAndTextures(std::size_t& textures)
{
    const auto start = std::chrono::steady_clock::now();
    NiStream stream;
    if (!stream.Load(content::kTrackSceneFile))
        return -1.0;
    textures = 0;
    std::vector<NiPointer<NiSourceTexture>> files;
    NiTStringMap<NiPointer<NiTexture>>* map = NiGetTextureFileMap();
    for (NiTMapIterator pos = map->GetFirstPos(); pos;) {
        const char* name = nullptr;
        NiPointer<NiTexture> texture;
        map->GetNext(pos, name, texture);
        if (auto* source = NiDynamicCast<NiSourceTexture>(texture.Get()))
            files.push_back(source);
    }
    for (NiSourceTexture* texture : files) {
        texture->LoadPixelData();
        textures += texture->GetPixelData() ? 1 : 0;
        texture->DestroyPixelData();
    }
    files.clear();
    stream.RemoveAllObjects();
    NiPurgeTextureFileMap(true);
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}
