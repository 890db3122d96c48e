// Bitmap fonts: parsing of the font file, glyph sizes and the font manager.
#include "app/FontTestSupport.h"

#include "engine/scene/NiAlphaProperty.h"
#include "engine/scene/NiTexturingProperty.h"
#include "engine/scene/NiVertexColorProperty.h"
#include "engine/scene/NiZBufferProperty.h"

using fonttest::TestServices;

// Each test writes its own font file and loads it through the same services, whose cache receives
// the texture requests.
class VoskNiFontTest : public AppSceneTest {
protected:
    // Load is given the bare file name and looks under data/ini/, so the folder is added only
    // here.
    void WriteFont(const std::string& file, const std::string& text) { WriteFile("data/ini/" + file, text); }
    TestServices services;
};

TEST_F(VoskNiFontTest, ReadsGlyphsAtTexelCentresWithDefaultsAndRenderStates)
{
    // Both glyph lines give code 65 the same rectangle, so the checks below hold whichever of them
    // fills the table.
    WriteFont("plain.ini", "[GENERAL]\nTEXTURE=plain\nNAME=Plain\nTexXSize=256\nTexYSize=256\n"
                           "[TEXCOORDS]\nG65=65,0,0,15,31\nG65b=65,0,0,15,31\nCOUNT=1\n");
    CVoskRCPtr<CVoskNiFont> font = CVoskNiFont::Load("plain.ini", &services);
    ASSERT_TRUE(font.Get());
    EXPECT_STREQ(font->GetName().GetChars(), "Plain");
    EXPECT_STREQ(font->GetFileName().GetChars(), "plain.ini");
    // The file has no XSpacing, so this is the loader's default.
    EXPECT_FLOAT_EQ(font->GetSpacing(), 0.0015f);
    EXPECT_FALSE(font->HasKerning());
    EXPECT_EQ(font->GetKerning('A', 'V'), 0);

    const CVoskNiFont::Glyph& a = font->GetGlyph('A');
    EXPECT_EQ(a.defined, 1);
    // Each edge moves half a texel inwards from the texel's corner to its centre: 0 becomes 0.5 /
    // 256 and 15 becomes 15.5 / 256.
    EXPECT_FLOAT_EQ(a.uLeft, 0.5f / 256);
    EXPECT_FLOAT_EQ(a.vTop, 0.5f / 256);
    EXPECT_FLOAT_EQ(a.uRight, 15.5f / 256);
    EXPECT_FLOAT_EQ(a.vBottom, 31.5f / 256);
    // A character without a glyph line still gives a valid entry; callers have to look at its
    // defined flag.
    EXPECT_EQ(font->GetGlyph('B').defined, 0);

    // Drawn modulated, nearest texel, emitted vertex colour, no depth test,
    // blended and alpha-tested above 0.
    ASSERT_TRUE(font->GetTexturingProperty());
    EXPECT_EQ(font->GetTexturingProperty()->GetApplyMode(), 2u);
    EXPECT_EQ(font->GetTexturingProperty()->GetBaseMap()->GetFilterMode(), 0u);
    EXPECT_EQ(font->GetVertexColorProperty()->GetSourceMode(), 1u);
    EXPECT_EQ(font->GetVertexColorProperty()->GetLightingMode(), 0u);
    EXPECT_FALSE(font->GetZBufferProperty()->GetZBufferTest());
    EXPECT_TRUE(font->GetZBufferProperty()->GetZBufferWrite());
    EXPECT_EQ(font->GetAlphaProperty()->GetFlags(), 0x12ED);
    EXPECT_EQ(font->GetAlphaProperty()->GetTestRef(), 0);
    // The texture is asked of the cache by its "bitmaps" path.
    EXPECT_EQ(services.m_spCache->GetEntryCount(), 1u);
    EXPECT_STREQ(services.m_spCache->GetEntryName(0).GetChars(), "data/bitmaps/plain.nif");
}

// COUNT is present, so the load succeeds, unlike nocount.ini below. Its place at the top only
// costs the section's last glyph, 'B'.
TEST_F(VoskNiFontTest, LastTexCoordLineIsTheCountLine)
{
    // Without COUNT at the end, the last glyph line is not read.
    WriteFont("late.ini", "[GENERAL]\nTEXTURE=t\nNAME=Late\nTexXSize=64\nTexYSize=64\n"
                          "[TEXCOORDS]\nCOUNT=2\nG65=65,0,0,7,7\nG66=66,8,0,15,7\n");
    CVoskRCPtr<CVoskNiFont> font = CVoskNiFont::Load("late.ini", &services);
    ASSERT_TRUE(font.Get());
    EXPECT_EQ(font->GetGlyph('A').defined, 1);
    EXPECT_EQ(font->GetGlyph('B').defined, 0);
}

TEST_F(VoskNiFontTest, KerningBytesAndSpacing)
{
    // A kerning line holds the first character, the second character and the amount: 65,86,-2 is
    // the pair 'A', 'V'.
    WriteFont("kern.ini", fonttest::SmallFontIni("kern", "[KERNING]\nK0=65,86,-2\nK1=84,111,3\n"));
    CVoskRCPtr<CVoskNiFont> font = CVoskNiFont::Load("kern.ini", &services);
    ASSERT_TRUE(font.Get());
    EXPECT_TRUE(font->HasKerning());
    // -2 is stored as 256 - 2 = 254, so code that uses the value must turn it back into a signed
    // byte to move left.
    EXPECT_EQ(font->GetKerning('A', 'V'), 254); // cut to a byte
    EXPECT_EQ(font->GetKerning('T', 'o'), 3);
    // Pairs are ordered: an entry for "AV" says nothing about "VA", which gets 0.
    EXPECT_EQ(font->GetKerning('V', 'A'), 0);
    EXPECT_FLOAT_EQ(font->GetSpacing(), 0.0f);
}

TEST_F(VoskNiFontTest, GlyphSizes)
{
    WriteFont("size.ini", fonttest::SmallFontIni("size"));
    CVoskRCPtr<CVoskNiFont> font = CVoskNiFont::Load("size.ini", &services);
    ASSERT_TRUE(font.Get());
    float w = 0, h = 0;
    font->GetGlyphSize('A', 1.0f, w, h);
    EXPECT_FLOAT_EQ(h, 0.0333f);
    // Height is 0.0333 times the scale. Width follows from it by the glyph's width to height
    // ratio, here 0.5, and 0.75, which keeps the glyph's shape on a 4:3 screen: 0.0333 * 0.5 *
    // 0.75 is about 0.0125.
    EXPECT_FLOAT_EQ(w, 0.0333f * 0.5f * 0.75f);
    font->GetGlyphSize('A', 2.0f, w, h);
    EXPECT_FLOAT_EQ(h, 0.0666f);
    EXPECT_FLOAT_EQ(w, 0.0666f * 0.5f * 0.75f);
    // w and h still hold the size of 'A', so the zeros show that an undefined glyph overwrites
    // both.
    font->GetGlyphSize('z', 1.0f, w, h);
    EXPECT_EQ(w, 0.0f);
    EXPECT_EQ(h, 0.0f);

    // A texture without size or a glyph without height has no size (and no
    // division by zero).
    WriteFont("zero.ini", "[GENERAL]\nTEXTURE=t\nNAME=Zero\nTexXSize=0\nTexYSize=0\n"
                          "[TEXCOORDS]\nG65=65,0,0,16,32\nCOUNT=1\n");
    // Top and bottom are both 5, which makes the height that the width is divided by zero.
    WriteFont("flat.ini", "[GENERAL]\nTEXTURE=t\nNAME=Flat\nTexXSize=64\nTexYSize=64\n"
                          "[TEXCOORDS]\nG65=65,0,5,16,5\nCOUNT=1\n");
    for (const char* file : {"zero.ini", "flat.ini"}) {
        CVoskRCPtr<CVoskNiFont> degenerate = CVoskNiFont::Load(file, &services);
        ASSERT_TRUE(degenerate.Get()) << file;
        // Start from non-zero values so that a call which leaves its outputs alone would fail.
        w = h = 1.0f;
        degenerate->GetGlyphSize('A', 1.0f, w, h);
        EXPECT_EQ(w, 0.0f) << file;
        EXPECT_EQ(h, 0.0f) << file;
    }
}

TEST_F(VoskNiFontTest, MissingRequiredEntriesFailTheLoad)
{
    // These two pieces together make a complete file; the cases below each leave out a section or
    // a single entry.
    const std::string general = "[GENERAL]\nTEXTURE=t\nNAME=N\nTexXSize=8\nTexYSize=8\n";
    const std::string coords = "[TEXCOORDS]\nG65=65,0,0,4,4\nCOUNT=1\n";
    const struct {
        const char* file;
        std::string text;
    } cases[] = {
        {"nogeneral.ini", coords},
        {"notexture.ini", "[GENERAL]\nNAME=N\nTexXSize=8\nTexYSize=8\n" + coords},
        {"noname.ini", "[GENERAL]\nTEXTURE=t\nTexXSize=8\nTexYSize=8\n" + coords},
        {"nowidth.ini", "[GENERAL]\nTEXTURE=t\nNAME=N\nTexYSize=8\n" + coords},
        {"noheight.ini", "[GENERAL]\nTEXTURE=t\nNAME=N\nTexXSize=8\n" + coords},
        {"nocoords.ini", general},
        {"nocount.ini", general + "[TEXCOORDS]\nG65=65,0,0,4,4\n"},
        {"empty.ini", ""},
    };
    for (const auto& c : cases) {
        if (!c.text.empty())
            WriteFont(c.file, c.text);
        EXPECT_EQ(CVoskNiFont::Load(c.file, &services), nullptr) << c.file;
    }
    EXPECT_EQ(CVoskNiFont::Load("missing.ini", &services), nullptr);
}

// The manager compares file names and font names without regard to case, but keeps the two apart:
// loading goes by file name, finding by the NAME entry.
TEST_F(VoskNiFontTest, ManagerLoadsOnceAndFindsByName)
{
    WriteFont("deffont.ini", fonttest::SmallFontIni("deffont"));
    WriteFont("Small.ini", fonttest::SmallFontIni("little"));
    CVoskRCPtr<CVoskNiFontMgr> fonts = new CVoskNiFontMgr;
    // A plain pointer: the manager keeps the font, so neither small nor def is used after
    // ReleaseFonts.
    CVoskNiFont* small = fonts->GetOrLoadFont("Small.ini", &services);
    ASSERT_TRUE(small);
    EXPECT_EQ(fonts->GetOrLoadFont("SMALL.INI", &services), small);
    EXPECT_EQ(fonts->GetFontCount(), 1u);
    EXPECT_EQ(fonts->GetOrLoadFont("absent.ini", &services), nullptr);
    // A failed load leaves no entry behind, which is what lets the later request for the same name
    // succeed.
    EXPECT_EQ(fonts->GetFontCount(), 1u);
    // The next request tries again.
    WriteFont("absent.ini", fonttest::SmallFontIni("absent"));
    EXPECT_NE(fonts->GetOrLoadFont("absent.ini", &services), nullptr);

    // By the font's own name, not its file name.
    EXPECT_EQ(fonts->FindFont("LITTLE"), small);
    EXPECT_EQ(fonts->FindFont("Small.ini"), nullptr);
    EXPECT_EQ(fonts->FindFontOrDefault("little"), small);
    // deffont.ini is already on disk here, yet the result is null: finding never loads, so the
    // default exists only after someone has loaded it.
    EXPECT_EQ(fonts->FindFontOrDefault("unknown"), nullptr);
    CVoskNiFont* def = fonts->GetOrLoadFont("deffont.ini", &services);
    ASSERT_TRUE(def);
    // The same request now falls back to the default font.
    EXPECT_EQ(fonts->FindFontOrDefault("unknown"), def);
    fonts->ReleaseFonts();
    EXPECT_EQ(fonts->GetFontCount(), 0u);
}
