// Text generator: layout of lines, wrapping, alignment and clipping in the
// placeholder rectangle, array reuse, render properties and the text node.
#include "menu/framework/MenuTestSupport.h"
#include "menu/framework/text/MenuTextTestSupport.h"
#include "menu/framework/text/VoskMenuText.h"
#include "menu/framework/text/VoskMenuTextGenerator.h"

#include "engine/scene/NiAlphaProperty.h"
#include "engine/scene/NiTexturingProperty.h"
#include "engine/scene/NiVertexColorProperty.h"
#include "engine/scene/NiZBufferProperty.h"
#include "foundation/VoskLanguage.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>

namespace {

using menu_test::MakePlaceholderNode;
using menu_test::MakeTextFont;
using menu_test::ShapeData;

class MenuTextGeneratorTest : public ::testing::Test {
protected:
    // A generator on a 10 x 2 rectangle with the test font.
    void Attach(float width = 10.0f, float height = 2.0f)
    {
        node = MakePlaceholderNode("Lbl", width, height);
        gen.AttachToNode(node);
        gen.GetSettings().spFont = font;
    }
    void Build(const char* text)
    {
        gen.SetText(VoskString(text));
        gen.BuildText();
    }
    NiTriShapeData* Data() const { return ShapeData(gen.GetShape()); }
    // Left, top (x, y) of quad q.
    float Left(std::uint32_t q) const { return Data()->GetVertices()[4 * q + 3].x; }
    float Top(std::uint32_t q) const { return Data()->GetVertices()[4 * q + 3].y; }

    CVoskRCPtr<CVoskNiFont> font{MakeTextFont()};
    NiPointer<NiNode> node;
    CVoskMenuTextGenerator gen{VoskString("Lbl")};
};

TEST_F(MenuTextGeneratorTest, LineHeightFollowsLinesClampedAndScale)
{
    struct Case {
        std::int32_t lines;
        float scale;
        float height;
    };
    for (const Case& c : {Case{2, 1.0f, 1.0f}, Case{0, 1.0f, 2.0f}, Case{-3, 1.0f, 2.0f},
                          Case{200, 1.0f, 2.0f / 150.0f}, Case{1, 0.5f, 1.0f}}) {
        Attach();
        gen.GetSettings().iLines = c.lines;
        gen.GetSettings().fScale = c.scale;
        Build("A");
        EXPECT_FLOAT_EQ(gen.GetLineHeight(), c.height) << c.lines;
        // 'A' is half as wide as high.
        EXPECT_FLOAT_EQ(Data()->GetVertices()[1].x, c.height * 0.5f);
    }
}

TEST_F(MenuTextGeneratorTest, LineBreaksAndWordWrap)
{
    Attach(10.0f, 1.0f);
    Build("A~B");
    ASSERT_EQ(gen.GetQuadCount(), 2u);
    EXPECT_FLOAT_EQ(Top(0), 0.0f);
    EXPECT_FLOAT_EQ(Top(1), 1.0f);
    EXPECT_FLOAT_EQ(Left(1), 0.0f);

    Build("~A"); // an empty first line
    ASSERT_EQ(gen.GetQuadCount(), 1u);
    EXPECT_FLOAT_EQ(Top(0), 1.0f);

    // Narrower than the first word: the first line ends at the first space.
    Attach(0.6f, 1.0f);
    gen.SetWordWrap(true);
    gen.BuildText();
    EXPECT_EQ(gen.FindLineEnd("AAA BB A", 8, 0), 3u);
    // Wide enough for "AB A" (width 2) but not "AB A BB": ends at the last
    // space that fitted.
    Attach(2.5f, 1.0f);
    gen.SetWordWrap(true);
    gen.BuildText();
    EXPECT_EQ(gen.FindLineEnd("AB A BB", 7, 0), 4u);
    EXPECT_EQ(gen.FindLineEnd("AB A", 4, 0), 4u);
    // Without wrap the whole text is one line.
    gen.SetWordWrap(false);
    EXPECT_EQ(gen.FindLineEnd("AB A BB", 7, 0), 7u);
}

TEST_F(MenuTextGeneratorTest, AlignmentAndClipping)
{
    // "AB" is one line height (2) wide on a box 10 wide.
    struct Case {
        std::int32_t alignment;
        float left;
    };
    for (const Case& c : {Case{0, 0.0f}, Case{1, 8.0f}, Case{2, 4.0f}, Case{7, 0.0f}}) {
        Attach();
        gen.GetSettings().iAlignment = c.alignment;
        Build("AB");
        EXPECT_FLOAT_EQ(Left(0), c.left) << c.alignment;
        EXPECT_FLOAT_EQ(Left(1), c.left + 1.0f) << c.alignment;
    }

    // Centred and clipped on a box 1.2 wide: "BAABAB" is 3 wide and starts
    // at -0.9; B and A left of 0 are skipped but move the pen, the A that
    // would end past the box ends the line.
    Attach(1.2f, 1.0f);
    gen.GetSettings().iAlignment = 2;
    gen.GetSettings().bClip = true;
    Build("BAABAB");
    ASSERT_EQ(gen.GetQuadCount(), 2u);
    EXPECT_NEAR(Left(0), 0.1f, 1e-5f);
    EXPECT_NEAR(Left(1), 0.6f, 1e-5f);
    EXPECT_FLOAT_EQ(Data()->GetTextures()[4].x, font->GetGlyph('B').uLeft);
}

TEST_F(MenuTextGeneratorTest, TextIdChoosesTheLanguageText)
{
    Attach();
    gen.GetSettings().sText = VoskString("AB");
    gen.SetTextID(-1);
    gen.BuildText();
    EXPECT_STREQ(gen.GetShownText().GetChars(), "AB");
    // An id the language tables lack shows as its number, never as nothing.
    gen.SetTextID(987654);
    gen.BuildText();
    EXPECT_STREQ(gen.GetShownText().GetChars(), "#987654");
    EXPECT_EQ(gen.GetQuadCount(), 7u);
}

TEST_F(MenuTextGeneratorTest, ArraysAreReusedForTextsOfTheSameLength)
{
    Attach();
    Build("AB");
    NiTriShapeData* first = Data();
    const NiPoint3* positions = first->GetVertices();
    gen.GetSettings().kDisplacement = NiPoint2(1.0f, 0.5f);
    gen.MarkDirty(true, false, false);
    Build("BA"); // same length, all drawn, moved
    EXPECT_EQ(Data(), first);
    EXPECT_EQ(Data()->GetVertices(), positions);
    EXPECT_FLOAT_EQ(Data()->GetTextures()[0].x, font->GetGlyph('B').uLeft);
    EXPECT_EQ(Data()->GetChangeFlags() & NiGeometryData::VERTEX_MASK, NiGeometryData::VERTEX_MASK);
    // The bound still holds every vertex of the new text (culling reads it).
    const NiBound& bound = Data()->GetBound();
    for (std::uint32_t v = 0; v < Data()->GetVertexCount(); ++v) {
        const NiPoint3 d = Data()->GetVertices()[v] - bound.GetCenter();
        EXPECT_LE(std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z), bound.GetRadius() * 1.0001f) << v;
    }
    Build("A"); // shorter: new arrays
    EXPECT_NE(Data(), first);
    EXPECT_EQ(Data()->GetVertexCount(), 4u);
    EXPECT_EQ(Data()->GetTriangleCount(), 2u);

    // A line break draws no quad, nor does a clipped character: their slots
    // are kept (cleared), so texts of the same length still share the
    // arrays, and the bound is the drawn quads' (not grown to the cleared
    // slots at the origin).
    struct Case {
        const char* before;
        const char* after;
        float width;
        bool clip;
        std::uint32_t drawn;
    };
    // 'A' and 'B' are 0.5 wide: six fit on a box 3 wide.
    for (const Case& c :
         {Case{"AB~BA", "BA~AB", 10.0f, false, 4}, Case{"ABABABAB", "BABABABA", 3.0f, true, 6}}) {
        Attach(c.width, 2.0f);
        gen.GetSettings().iLines = 2;
        gen.GetSettings().bClip = c.clip;
        gen.GetSettings().kDisplacement = NiPoint2(3.0f, 0.0f);
        Build(c.before);
        NiTriShapeData* made = Data();
        Build(c.after);
        EXPECT_EQ(Data(), made) << c.before;
        EXPECT_EQ(gen.GetQuadCount(), c.drawn) << c.before;
        EXPECT_EQ(Data()->GetTriangleCount(), 2 * std::strlen(c.after)) << c.before;
        const NiBound& drawnBound = Data()->GetBound();
        EXPECT_GT(drawnBound.GetCenter().x - drawnBound.GetRadius(), 0.0f) << c.before;
        for (std::uint32_t v = 0; v < 4 * gen.GetQuadCount(); ++v) {
            const NiPoint3 d = Data()->GetVertices()[v] - drawnBound.GetCenter();
            EXPECT_LE(std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z), drawnBound.GetRadius() * 1.0001f)
                << c.before << " " << v;
        }
    }

    // Nothing dirty: nothing rebuilt.
    NiTriShapeData* now = Data();
    gen.BuildText();
    EXPECT_EQ(Data(), now);
}

TEST_F(MenuTextGeneratorTest, MissingGlyphsDrawAsSpacesAndLongTextsAreCut)
{
    Attach(100000.0f, 2.0f);
    Build("Z");
    ASSERT_EQ(gen.GetQuadCount(), 1u);
    // The space is a quarter as wide as high and its texture rectangle.
    EXPECT_FLOAT_EQ(Data()->GetVertices()[1].x, 0.5f);
    EXPECT_FLOAT_EQ(Data()->GetTextures()[0].x, font->GetGlyph(' ').uLeft);

    menu_test::LogCapture log;
    Build(std::string(20000, 'i').c_str());
    EXPECT_EQ(gen.GetQuadCount(), CVoskMenuTextGenerator::kMaxCharacters);
    EXPECT_EQ(Data()->GetVertexCount(), 4u * 16383u);
    EXPECT_TRUE(log.Contains("20000 characters"));
    const std::uint16_t* list = Data()->GetTriList();
    for (std::uint32_t i = 0; i < 6u * 16383u; ++i)
        ASSERT_LT(list[i], Data()->GetVertexCount());
}

TEST_F(MenuTextGeneratorTest, DegenerateRectanglesAndFontsMakeNoArea)
{
    // A zero-height rectangle: no quads.
    Attach(10.0f, 0.0f);
    Build("AB");
    EXPECT_EQ(gen.GetQuadCount(), 0u);

    // A font whose texture size is 0 gives characters of no width.
    Attach();
    gen.GetSettings().spFont = MakeTextFont("flat", "", "TexXSize=0\nTexYSize=0\n");
    Build("AB");
    ASSERT_EQ(gen.GetQuadCount(), 2u);
    for (std::uint32_t v = 0; v < 8; ++v)
        EXPECT_TRUE(std::isfinite(Data()->GetVertices()[v].x));
    EXPECT_FLOAT_EQ(Data()->GetVertices()[1].x, 0.0f);

    // Attaching again after a build keeps the rectangle taken first.
    Attach(10.0f, 2.0f);
    Build("AB");
    gen.AttachToNode(node);
    gen.BuildText();
    EXPECT_FLOAT_EQ(gen.GetBoxWidth(), 10.0f);
    EXPECT_EQ(gen.GetQuadCount(), 2u);
}

TEST_F(MenuTextGeneratorTest, RenderPropertiesFollowTheSettings)
{
    Attach();
    gen.GetSettings().bBilerp = false;
    Build("A");
    NiTriShape* shape = gen.GetShape();
    auto* alpha = static_cast<NiAlphaProperty*>(shape->GetProperty(NiProperty::ALPHA));
    ASSERT_TRUE(alpha);
    EXPECT_EQ(alpha->GetFlags(), 0x12ED);
    EXPECT_EQ(alpha->GetTestRef(), 0);
    auto* depth = static_cast<NiZBufferProperty*>(shape->GetProperty(NiProperty::ZBUFFER));
    ASSERT_TRUE(depth);
    EXPECT_TRUE(depth->GetZBufferTest());
    EXPECT_TRUE(depth->GetZBufferWrite());
    auto* colors = static_cast<NiVertexColorProperty*>(shape->GetProperty(NiProperty::VERTEX_COLOR));
    ASSERT_TRUE(colors);
    EXPECT_EQ(colors->GetSourceMode(), 1u);
    EXPECT_EQ(colors->GetLightingMode(), 0u);
    auto* texturing = static_cast<NiTexturingProperty*>(shape->GetProperty(NiProperty::TEXTURING));
    ASSERT_TRUE(texturing);
    EXPECT_EQ(texturing->GetBaseMap()->GetFilterMode(), 0u);
    EXPECT_EQ(texturing->GetApplyMode(), 2u);
    EXPECT_FLOAT_EQ(Data()->GetColors()[0].a, 1.0f);
}

class MenuTextNodeTest : public menu_test::MenuFixture {};

TEST_F(MenuTextNodeTest, TextNodeReadsItsSettingsAndAddsTheDefaults)
{
    CVoskRCPtr<CVoskNiFontMgr> fonts(new CVoskNiFontMgr);
    level->SetFontManager(fonts.Get());
    NiNode* node = MakePlaceholderNode("TxtTitle", 10.0f, 2.0f, root);
    CVoskRCPtr<CVoskIniFile> ini(new CVoskIniFakeFile(
        VoskString("TxtTitle"),
        VoskString("[General]\nType=Text\n[Properties]\nText=AB\nLines=2\nAlignment=2\n")));
    CVoskMenuTextType type;
    CVoskGameObject* object = type.CreateObject(node, ini.Get(), level.Get(), nullptr);
    auto* text = VoskMenuCast<CVoskMenuText>(object);
    ASSERT_TRUE(text);
    EXPECT_STREQ(text->GetName().GetChars(), "Text0");
    const SVoskMenuTextSettings& s = text->GetGenerator().GetSettings();
    EXPECT_EQ(s.iLines, 2);
    EXPECT_EQ(s.iAlignment, 2);
    EXPECT_TRUE(s.bBilerp);
    EXPECT_EQ(s.cLineBreak, '~');
    EXPECT_STREQ(s.sText.GetChars(), "AB");
    // Missing keys were added with their defaults.
    CVoskIniSection* section = ini->FindSection("Properties");
    ASSERT_TRUE(section);
    EXPECT_STREQ(section->GetString("Font", "").GetChars(), "ArialSmall");
    EXPECT_STREQ(section->GetString("Color", "").GetChars(), "255,255,255,255");
    EXPECT_FLOAT_EQ(text->GetGenerator().GetLineHeight(), 1.0f);
}

} // namespace
