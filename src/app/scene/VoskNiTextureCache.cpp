// Texture cache.
#include "app/scene/VoskNiTextureCache.h"

#include "engine/core/NiStream.h"
#include "engine/core/NiTextureFileMap.h"
#include "engine/texture/NiSourceTexture.h"
#include "foundation/VoskCompare.h"

// Keeps textures in a list of entries, each pairing a normalized name with a texture pointer that
// may be null. A request searches this list first, then the engine's file-name map, and last
// creates a source texture, which it also enters in that map. A request that yields no texture
// still leaves its entry, and a later request for the same name fills that entry.
CVoskNiTextureCache::CVoskNiTextureCache(const char* ownerName) : m_sOwnerName(ownerName) {}

CVoskNiTextureCache::~CVoskNiTextureCache() { m_kEntries.RemoveAll(true); }

VoskString CVoskNiTextureCache::NormalizeName(const char* fileName)
{
    VoskString name(fileName ? fileName : "");
    name.MakeLower();
    for (int i = 0; i < name.GetLength(); ++i) {
        if (name[i] == '\\')
            name.SetAt(i, '/');
    }
    return name;
}

NiTexture* CVoskNiTextureCache::Find(const char* fileName) const
{
    for (const Entry& entry : m_kEntries) {
        if (VoskComparePaths(entry.m_sName.GetChars(), fileName) == 0)
            return entry.m_spTexture;
    }
    return nullptr;
}

NiTexture* CVoskNiTextureCache::Load(const char* fileName, bool readAtFirstDraw)
{
    if (!fileName)
        return nullptr;
    // An entry whose texture could not be made is tried again in place.
    Entry* failed = nullptr;
    // The pointer kept here points into the array itself, so it must be used before anything is
    // added to the array.
    for (Entry& entry : m_kEntries) {
        if (VoskComparePaths(entry.m_sName.GetChars(), fileName) == 0) {
            if (entry.m_spTexture)
                return entry.m_spTexture;
            if (!failed)
                failed = &entry;
        }
    }

    const VoskString name = NormalizeName(fileName);
    NiPointer<NiTexture> texture = NiFindTextureFile(name.GetChars());
    if (!texture) {
        VoskString back = name;
        // The map may know the file by its other spelling: "cars/a.dds" is tried again as
        // "cars\a.dds".
        for (int i = 0; i < back.GetLength(); ++i) {
            if (back[i] == '/')
                back.SetAt(i, '\\');
        }
        texture = NiFindTextureFile(back.GetChars());
    }
    if (!texture) {
        // The precache setting is shared by all textures, so it is put back right after creation,
        // whether or not that succeeded.
        const bool precache = NiTexture::GetPrecache();
        if (readAtFirstDraw)
            NiTexture::SetPrecache(false);
        NiPointer<NiSourceTexture> made = NiSourceTexture::Create(name.GetChars());
        NiTexture::SetPrecache(precache);
        if (made && readAtFirstDraw)
            made->SetReadWhenDrawn(true);
        if (made) {
            NiSetTextureFile(name.GetChars(), made);
            texture = made.Get();
        }
    }

    if (failed) {
        failed->m_spTexture = texture;
        return texture;
    }
    m_kEntries.Add(Entry{name, texture});
    return texture;
}
