// The texture file-name map (see NiTextureFileMap.h).
#include "engine/core/NiTextureFileMap.h"

#include "engine/core/NiSystem.h"
#include "engine/texture/NiTexture.h"
#include "foundation/VoskThreadCheck.h"

namespace {

using TextureFileMap = NiTStringMap<NiPointer<NiTexture>>;

struct TextureFiles {
    TextureFileMap* map = nullptr;
    ~TextureFiles()
    {
        delete map;
        map = nullptr;
    }
};
TextureFiles s_kTextureFiles;

} // namespace

NiTStringMap<NiPointer<NiTexture>>* NiGetTextureFileMap()
{
    VOSK_ASSERT_MAIN_THREAD();
    // Keys are copied, so the caller's name buffer may go away after a store.
    if (!s_kTextureFiles.map)
        s_kTextureFiles.map = new TextureFileMap(37, true, TextureFileMap::PATH);
    return s_kTextureFiles.map;
}

void NiSetTextureFile(const char* fileName, NiTexture* texture)
{
    if (fileName)
        NiGetTextureFileMap()->SetAt(fileName, texture);
}

NiTexture* NiFindTextureFile(const char* fileName)
{
    NiPointer<NiTexture> texture;
    if (fileName && s_kTextureFiles.map)
        s_kTextureFiles.map->GetAt(fileName, texture);
    // The local reference ends on return; only the map's entry is sure to keep the texture alive,
    // so hold a counted pointer to keep it past a replacement or purge.
    return texture;
}

void NiPurgeTextureFileMap(bool all)
{
    TextureFileMap* map = s_kTextureFiles.map;
    if (!map || map->IsEmpty())
        return;
    // Collect first: removing entries during the walk would break it.
    NiTValueArray<char*> names;
    NiTMapIterator pos = map->GetFirstPos();
    while (pos) {
        const char* name = nullptr;
        NiPointer<NiTexture> texture;
        // A texture held by one other owner counts 3 here and stays; at 2 only the map has it, so
        // the entry goes, as does one with a null texture.
        map->GetNext(pos, name, texture);
        // The map's reference and the one just taken.
        if (all || !texture || texture->GetRefCount() <= 2)
            names.Add(NiCopyText(name));
    }
    for (unsigned int i = 0; i < names.GetSize(); ++i) {
        map->RemoveAt(names[i]);
        // The array frees only its own storage, so each copied name is deleted here.
        delete[] names[i];
    }
}
