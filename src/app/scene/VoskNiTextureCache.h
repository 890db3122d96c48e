// Texture cache: textures kept by file name (case ignored, "/" equal to "\")
// for the cache's lifetime, shared with the engine's texture file-name map.
#pragma once

#include "engine/core/NiRefObject.h"
#include "foundation/VoskArray.h"
#include "foundation/VoskRC.h"
#include "foundation/VoskString.h"

class NiTexture;

class CVoskNiTextureCache : public CVoskRC {
public:
    explicit CVoskNiTextureCache(const char* ownerName);
    ~CVoskNiTextureCache() override;

    // The cached texture, or a new one for the file; null when the file cannot
    // be made into a texture (a later request tries again). The cache keeps
    // the reference; a caller that keeps the texture adds its own. With
    // readAtFirstDraw a new texture's file is read when a renderer first
    // draws it (a file that cannot be used then draws as the renderer's
    // placeholder): textures that may never be drawn hold no pixels.
    NiTexture* Load(const char* fileName, bool readAtFirstDraw = false);
    // The texture of the first entry of that name; never loads.
    NiTexture* Find(const char* fileName) const;

    std::uint32_t GetEntryCount() const { return m_kEntries.GetSize(); }
    const VoskString& GetEntryName(std::uint32_t index) const { return m_kEntries[index].m_sName; }
    const VoskString& GetOwnerName() const { return m_sOwnerName; }

    // Lower case with every "\" made "/".
    static VoskString NormalizeName(const char* fileName);

private:
    struct Entry {
        VoskString m_sName;
        NiPointer<NiTexture> m_spTexture;
    };

    CVoskArray<Entry> m_kEntries;
    VoskString m_sOwnerName;
};
