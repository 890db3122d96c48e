// Rasterises a TrueType font into a glyph atlas and the font file that
// describes it: glyph rectangles in pixels, spacing and kerning pairs.
#pragma once

#include "ContentWriters.h"

#include <string>

namespace content {

struct FontSpec {
    std::string name;     // the font's own name and the base of its file names
    std::string ttf;      // TrueType file to rasterise
    int pixelHeight = 24; // glyph cell height in pixels
    int atlasSize = 256;  // square atlas side
    bool kerning = true;  // write the font's kerning pairs
};

// Makes the atlas image and the font's ini text; false when the font cannot
// be read or the glyphs do not fit the atlas.
bool MakeFont(const FontSpec& spec, Image& atlas, IniText& ini);

// Draws one line of text across the middle of the image, centred, in the
// colour, blended by the glyphs' coverage; false when the font cannot be
// read (the image is left as it was).
bool DrawTextLine(Image& image, const std::string& ttf, int pixelHeight, const std::string& text,
                  std::uint8_t r, std::uint8_t g, std::uint8_t b);

} // namespace content
