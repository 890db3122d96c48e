// Template members of CGame (see Game.h).
#pragma once

#include "foundation/VoskIniFile.h"

template <class Fn>
void CGame::ForEachFontName(const CVoskIniFile& file, const char* section, int maxKeys, Fn&& fn)
{
    const CVoskIniSection* fonts = file.FindSection(section);
    if (!fonts)
        return;
    for (int i = 0; i < maxKeys; ++i) {
        const VoskString key = VoskString::Format("%d", i);
        const VoskString name = fonts->GetString(key.GetChars(), "");
        if (name.IsEmpty())
            return;
        fn(name);
    }
}
