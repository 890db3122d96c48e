// Shared pieces of the font, text and picture tests: engine-layer services
// over the test folder (the data-path rule of the application) and a small
// font file whose glyphs have known proportions.
#pragma once

#include "app/AppTestSupport.h"

#include "app/frame/VoskNiEngineServices.h"
#include "app/scene/VoskNiTextureCache.h"
#include "app/text/VoskNiFont.h"
#include "engine/core/VoskNiFileCreator.h"
#include "foundation/VoskCompare.h"
#include "foundation/VoskFileProvider.h"

#include <string>

namespace fonttest {

class TestServices : public CVoskNiEngineServices {
public:
    TestServices() : m_spCache(new CVoskNiTextureCache("test"))
    {
        // Ini files are read through the engine's file creator, as in the game.
        static const bool s_bPushed = [] {
            VoskPushFileProvider(new CVoskNiFileCreator);
            return true;
        }();
        (void)s_bPushed;
        CVoskNiEngineServices::Set(this);
    }
    ~TestServices() override
    {
        CVoskNiEngineServices::Set(nullptr);
        m_spCache = nullptr;
        NiPurgeTextureFileMap(true);
    }

    VoskString ResolvePath(const char* name, const char* kind) override
    {
        if (VoskCompareText(kind, "root", 0) == 0)
            return VoskString(name);
        return VoskString("data/") + kind + "/" + name;
    }
    CVoskNiTextureCache* GetTextureCache() override { return m_spCache.Get(); }
    NiRenderer* GetRenderer() override { return m_spRenderer; }

    CVoskRCPtr<CVoskNiTextureCache> m_spCache;
    NiPointer<NiRenderer> m_spRenderer;
};

// A 256 x 256 font: 'A' and 'B' 16 x 32 texels, the blank 8 x 32, 'i' 8 x 32,
// XSpacing 0 so that widths add up exactly.
inline std::string SmallFontIni(const char* name = "testfont", const char* extra = "")
{
    return std::string("[GENERAL]\nTEXTURE=") + name + "\nNAME=" + name +
           "\nXSpacing=0\nTexXSize=256\nTexYSize=256\n"
           "[TEXCOORDS]\nG65=65,0,0,16,32\nG66=66,16,0,32,32\nG32=32,32,0,40,32\nG105=105,40,0,48,32\n"
           "COUNT=4\n" +
           extra;
}

// Width of 'A' at scale 1: height 0.0333, half as wide, times 0.75.
constexpr float WIDE = 0.0333f * 0.5f * 0.75f;
constexpr float NARROW = 0.0333f * 0.25f * 0.75f;

} // namespace fonttest
