// Glyph atlas maker over FreeType (see the header).
#include "FontAtlas.h"

#include <ft2build.h>
#include FT_FREETYPE_H

#include <algorithm>

namespace content {

// Turns a TrueType font into pixels through FreeType, either as an atlas of glyphs with the ini
// text that locates them, or as one line of text blended onto an existing image. MakeFont packs
// equal-height cells left to right in rows and records each rectangle as it goes, then adds
// kerning for a fixed set of pairs. Each call opens its own library and face and releases both
// before returning, so the two functions share no state. A failure after the library starts is
// carried in ok down to that release.
bool MakeFont(const FontSpec& spec, Image& atlas, IniText& ini)
{
    FT_Library library = nullptr;
    if (FT_Init_FreeType(&library) != 0)
        return false;
    FT_Face face = nullptr;
    bool ok = FT_New_Face(library, spec.ttf.c_str(), 0, &face) == 0;
    ok = ok && FT_Set_Pixel_Sizes(face, 0, FT_UInt(spec.pixelHeight)) == 0;
    atlas = Image(std::uint32_t(spec.atlasSize), std::uint32_t(spec.atlasSize));
    ini.sections.clear();

    IniText::Section& general = ini.Add("GENERAL");
    general.lines = {{"TEXTURE", spec.name},
                     {"NAME", spec.name},
                     {"XSpacing", "0.0015"},
                     {"TexXSize", std::to_string(spec.atlasSize)},
                     {"TexYSize", std::to_string(spec.atlasSize)}};
    IniText::Section& coords = ini.Add("TEXCOORDS");

    // FreeType metrics are 26.6 fixed point, so the shift by 6 gives whole pixels. The descender
    // is negative below the baseline: -320 becomes -5, then 5. The ok test keeps a null face from
    // being read.
    const int ascender = ok ? int(face->size->metrics.ascender >> 6) : 0;
    const int descender = ok ? int(-(face->size->metrics.descender >> 6)) : 0;
    const int cellHeight = ascender + descender;
    int penX = 1, penY = 1;
    int glyphs = 0;
    for (int code = 32; ok && code < 256; ++code) {
        // Codes 127 to 159 are control characters with nothing to draw.
        if (code >= 127 && code < 160)
            continue;
        const FT_UInt index = FT_Get_Char_Index(face, FT_ULong(code));
        // Index 0 is the font's missing-glyph box; only the space is kept without a glyph of its
        // own.
        if (index == 0 && code != 32)
            continue;
        if (FT_Load_Glyph(face, index, FT_LOAD_RENDER) != 0)
            continue;
        const FT_GlyphSlot slot = face->glyph;
        const int advance = std::max(1, int(slot->advance.x >> 6));
        // With a 256 atlas and an advance of 14, penX 241 still fits (columns 241 to 254), while
        // 242 starts a new row.
        if (penX + advance + 1 > spec.atlasSize) {
            penX = 1;
            penY += cellHeight + 2;
        }
        if (penY + cellHeight + 1 > spec.atlasSize) {
            ok = false;
            break;
        }
        // White texels whose alpha is the glyph's coverage, on the baseline.
        const FT_Bitmap& bitmap = slot->bitmap;
        for (unsigned int row = 0; row < bitmap.rows; ++row) {
            for (unsigned int col = 0; col < bitmap.width; ++col) {
                const int x = penX + slot->bitmap_left + int(col);
                // bitmap_top counts up from the baseline: with penY 1, ascender 19 and bitmap_top
                // 17, the first row lands on y 3.
                const int y = penY + ascender - slot->bitmap_top + int(row);
                if (x < 0 || y < 0 || x >= spec.atlasSize || y >= spec.atlasSize)
                    continue;
                std::uint8_t* p = atlas.At(std::uint32_t(x), std::uint32_t(y));
                p[0] = p[1] = p[2] = 255;
                // A glyph may reach past its cell, so the larger coverage wins and a neighbour's
                // edge is not erased.
                p[3] = std::max(p[3], bitmap.buffer[row * std::size_t(bitmap.pitch) + col]);
            }
        }
        // Right and bottom are inclusive: code 65 at pen 1,1 with advance 12 and cell height 24
        // gives "65,1,1,12,24".
        coords.lines.push_back(
            {"G" + std::to_string(code), std::to_string(code) + "," + std::to_string(penX) + "," +
                                             std::to_string(penY) + "," + std::to_string(penX + advance - 1) +
                                             "," + std::to_string(penY + cellHeight - 1)});
        penX += advance + 2;
        ++glyphs;
    }
    coords.lines.push_back({"COUNT", std::to_string(glyphs)});

    if (ok && spec.kerning && FT_HAS_KERNING(face)) {
        IniText::Section& kerning = ini.Add("KERNING");
        const char* pairs[] = {"AV", "VA", "AW", "WA", "Te", "To", "LT", "Yo", "AT", "TA"};
        int n = 0;
        for (const char* pair : pairs) {
            FT_Vector delta{};
            FT_Get_Kerning(face, FT_Get_Char_Index(face, FT_ULong(pair[0])),
                           FT_Get_Char_Index(face, FT_ULong(pair[1])), FT_KERNING_DEFAULT, &delta);
            // The font's value is the pixels the pair closes up by (taken off
            // the second glyph's width): FreeType's negative adjustments,
            // turned round; a pair drawn further apart has no such value.
            const int closer = std::min(-int(delta.x >> 6), 255);
            // A delta.x of -128 closes by 2 pixels. Skipped pairs use no number, so the K keys run
            // without gaps.
            if (closer > 0)
                kerning.lines.push_back({"K" + std::to_string(n++), std::to_string(int(pair[0])) + "," +
                                                                        std::to_string(int(pair[1])) + "," +
                                                                        std::to_string(closer)});
        }
    }
    if (face)
        FT_Done_Face(face);
    FT_Done_FreeType(library);
    return ok && glyphs > 0;
}

// Measures the text in one pass and draws it in a second. Each byte is taken as one character
// code, and no kerning is applied.
bool DrawTextLine(Image& image, const std::string& ttf, int pixelHeight, const std::string& text,
                  std::uint8_t r, std::uint8_t g, std::uint8_t b)
{
    FT_Library library = nullptr;
    if (FT_Init_FreeType(&library) != 0)
        return false;
    FT_Face face = nullptr;
    bool ok = FT_New_Face(library, ttf.c_str(), 0, &face) == 0;
    ok = ok && FT_Set_Pixel_Sizes(face, 0, FT_UInt(std::max(1, pixelHeight))) == 0;
    if (ok) {
        // The line's width first, to centre it.
        int width = 0;
        for (unsigned char c : text)
            if (FT_Load_Char(face, c, FT_LOAD_DEFAULT) == 0)
                width += int(face->glyph->advance.x >> 6);
        const int ascender = int(face->size->metrics.ascender >> 6);
        const int descender = int(-(face->size->metrics.descender >> 6));
        // Text wider than the image gives a negative start, so both ends are clipped evenly by the
        // bounds test below.
        int penX = (int(image.width) - width) / 2;
        // For height 64, ascender 19 and descender 5 the baseline is 39, so the line spans 20 to
        // 44 around the middle.
        const int baseline = (int(image.height) + ascender - descender) / 2;
        for (unsigned char c : text) {
            if (FT_Load_Char(face, c, FT_LOAD_RENDER) != 0)
                continue;
            const FT_GlyphSlot slot = face->glyph;
            const FT_Bitmap& bitmap = slot->bitmap;
            for (unsigned int row = 0; row < bitmap.rows; ++row)
                for (unsigned int col = 0; col < bitmap.width; ++col) {
                    const int x = penX + slot->bitmap_left + int(col);
                    const int y = baseline - slot->bitmap_top + int(row);
                    if (x < 0 || y < 0 || x >= int(image.width) || y >= int(image.height))
                        continue;
                    const int a = bitmap.buffer[row * std::size_t(bitmap.pitch) + col];
                    std::uint8_t* p = image.At(std::uint32_t(x), std::uint32_t(y));
                    const std::uint8_t colour[3] = {r, g, b};
                    // Coverage 51 of colour 200 over 100 gives 120. The image's alpha is left
                    // unchanged.
                    for (int k = 0; k < 3; ++k)
                        p[k] = std::uint8_t((colour[k] * a + p[k] * (255 - a)) / 255);
                }
            penX += int(slot->advance.x >> 6);
        }
    }
    if (face)
        FT_Done_Face(face);
    FT_Done_FreeType(library);
    return ok;
}

} // namespace content
