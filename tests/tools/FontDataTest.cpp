// The demo data set's fonts read with the game's font reader: every glyph
// rectangle lies inside the atlas and covers drawn texels.
#include "DataSet.h"
#include "DataSetFixture.h"

#include "app/frame/VoskNiEngineServices.h"
#include "app/scene/VoskNiTextureCache.h"
#include "app/text/VoskNiFont.h"
#include "engine/core/NiStream.h"
#include "engine/core/NiTextureFileMap.h"
#include "engine/image/NiPixelData.h"
#include "foundation/VoskCompare.h"
#include "foundation/VoskVfs.h"
#include "support/TempDirFixture.h"
#include "tools/TestDataSet.h"

#include <gtest/gtest.h>

namespace {

class FontDataTest : public TempDirTest {};

TEST_F(FontDataTest, MadeFontsReadWithTheFontReader)
{
    std::string error;
    ASSERT_TRUE(CopyTestDataSet(Dir() / "set", error)) << error;
    VfsShutdown();
    ASSERT_GE(VfsAddPrefixDirectory("file:", (Dir() / "set").string().append("/").c_str()), 0);

    DataSetFontServices services;
    for (const char* file : {"deffont.ini", "smallfont.ini"}) {
        CVoskRCPtr<CVoskNiFont> font = CVoskNiFont::Load(file, &services);
        ASSERT_TRUE(font.Get()) << file;
        EXPECT_EQ(VoskCompareText(font->GetFileName().GetChars(), file, 1), 0);

        // The glyph texture is the pixel-data file the font names.
        NiStream stream;
        const VoskString texture =
            services.ResolvePath((font->GetTextureName() + ".NIF").GetChars(), "bitmaps");
        ASSERT_TRUE(stream.Load(texture.GetChars())) << texture.GetChars();
        NiPixelData* atlas = NiDynamicCast<NiPixelData>(stream.GetObjectAt(0));
        ASSERT_TRUE(atlas) << file;
        EXPECT_EQ(float(atlas->GetWidth()), font->GetTextureWidth());
        EXPECT_EQ(float(atlas->GetHeight()), font->GetTextureHeight());

        int defined = 0;
        for (int c = 0; c < 256; ++c) {
            const CVoskNiFont::Glyph& glyph = font->GetGlyph(static_cast<unsigned char>(c));
            if (!glyph.defined)
                continue;
            ++defined;
            EXPECT_EQ(glyph.code, c);
            EXPECT_GT(glyph.RectWidth(), 0.0f) << file << " " << c;
            EXPECT_GT(glyph.RectHeight(), 0.0f) << file << " " << c;
            EXPECT_LE(glyph.uRight, 1.0f);
            EXPECT_LE(glyph.vBottom, 1.0f);
            float w = 0, h = 0;
            font->GetGlyphSize(static_cast<unsigned char>(c), 1.0f, w, h);
            EXPECT_GT(w, 0.0f);
        }
        // Printable ASCII is all there, and 'A' covers drawn texels.
        EXPECT_GE(defined, 95) << file;
        const CVoskNiFont::Glyph& a = font->GetGlyph('A');
        int covered = 0;
        const std::uint32_t x0 = std::uint32_t(a.uLeft * atlas->GetWidth());
        const std::uint32_t x1 = std::uint32_t(a.uRight * atlas->GetWidth());
        const std::uint32_t y0 = std::uint32_t(a.vTop * atlas->GetHeight());
        const std::uint32_t y1 = std::uint32_t(a.vBottom * atlas->GetHeight());
        for (std::uint32_t y = y0; y <= y1; ++y)
            for (std::uint32_t x = x0; x <= x1; ++x)
                covered += atlas->GetPixel(x, y)[3] > 128;
        EXPECT_GT(covered, 10) << file;
    }
    CVoskRCPtr<CVoskNiFont> def = CVoskNiFont::Load("deffont.ini", &services);
    ASSERT_TRUE(def.Get());
    EXPECT_TRUE(def->HasKerning());
    // Kerning values are the texture pixels a pair is drawn closer by: the
    // pairs that close up ("Te", "AV") do by a little, never by a glyph.
    for (const char* pair : {"Te", "To", "AV", "VA", "AT"}) {
        const std::uint8_t k =
            def->GetKerning(static_cast<unsigned char>(pair[0]), static_cast<unsigned char>(pair[1]));
        const CVoskNiFont::Glyph& second = def->GetGlyph(static_cast<unsigned char>(pair[1]));
        EXPECT_LT(k, second.RectWidth() * def->GetTextureWidth() / 2.0f) << pair;
    }
    EXPECT_GT(def->GetKerning('T', 'e'), 0) << "DejaVu Sans draws \"Te\" closer";
    def = nullptr;
    services.m_spCache = nullptr;
    NiPurgeTextureFileMap(true);
    VfsShutdown();
}

} // namespace
