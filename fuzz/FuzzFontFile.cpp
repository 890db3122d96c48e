// Font files: read as fonts, every glyph measured and a wrapped text laid out
// with them; sizes stay finite and quads one per character.
#include "FuzzCommon.h"
#include "app/text/VoskNiFont.h"
#include "app/text/VoskNiFontText.h"
#include "foundation/VoskIniFile.h"

#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string text(reinterpret_cast<const char*>(data), size);
    CVoskRCPtr<CVoskIniFile> file =
        new CVoskIniFakeFile("fuzz.ini", VoskString(text.c_str(), 0, static_cast<int>(text.size())));
    CVoskRCPtr<CVoskNiFont> font = CVoskNiFont::Read("fuzz.ini", *file, nullptr);
    // A file that does not read as a font is an accepted outcome, so the input ends here without a
    // failed check.
    if (!font.Get())
        return 0;
    // The counter is an int because an unsigned char would wrap from 255 to 0 and never end the
    // loop.
    for (int c = 0; c < 256; ++c) {
        float w = 0.0f;
        float h = 0.0f;
        font->GetGlyphSize(static_cast<unsigned char>(c), 1.0f, w, h);
        FUZZ_CHECK(std::isfinite(w) && std::isfinite(h));
        (void)font->GetKerning(static_cast<unsigned char>(c), 'A');
    }
    CVoskRCPtr<CVoskNiFontText> layout = new CVoskNiFontText(CVoskNiFontText::RENDER_SCREEN_POLYGONS);
    const char* sample = "The quick brown fox jumps over the lazy dog 0123456789";
    layout->Set(sample, font.Get(), 0.0f, 0.5f, CVoskNiFontText::ALIGN_CENTER, 1.0f, 1, 1, 1, 1, 0.0f, 0.0f,
                0.0f, NiRect<float>{0.0f, 0.3f, 1.0f, 0.0f}, CVoskNiFontText::CLIP_WRAP);
    // Spaces need their quads too, and wrapping may neither drop nor add one: the sample's 54
    // characters must give 54 quads, whatever glyphs the input defines.
    FUZZ_CHECK(layout->GetQuadCount() == std::strlen(sample));
    return 0;
}
