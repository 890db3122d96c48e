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

} // namespace content
