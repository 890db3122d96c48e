// Font text layout (alignment, clipping, word wrap, quad reuse) in both quad
// kinds, and the text window's overflow and scrolling.
#include "app/FontTestSupport.h"

#include "app/text/VoskNiFontText.h"
#include "app/text/VoskNiTextWindow.h"
#include "engine/render/NiCamera.h"
#include "engine/render/NiScreenPolygon.h"
#include "engine/scene/NiNode.h"

using fonttest::NARROW;
using fonttest::TestServices;
using fonttest::WIDE;

namespace {

constexpr float H = 0.0333f;
const NiRect<float> SCREEN{0.0f, 1.0f, 1.0f, 0.0f};

} // namespace

class VoskNiFontTextTest : public AppSceneTest, public ::testing::WithParamInterface<std::uint32_t> {
protected:
    void SetUp() override
    {
        AppSceneTest::SetUp();
        WriteFile("data/ini/testfont.ini", fonttest::SmallFontIni());
        font = CVoskNiFont::Load("testfont.ini", &services);
        ASSERT_TRUE(font.Get());
    }
    void TearDown() override
    {
        font = nullptr;
        AppSceneTest::TearDown();
    }

    CVoskRCPtr<CVoskNiFontText> MakeText(const char* text, float x, float y, std::uint32_t alignment,
                                         const NiRect<float>& rect = SCREEN, std::uint32_t clip = 0)
    {
        CVoskRCPtr<CVoskNiFontText> t = new CVoskNiFontText(GetParam());
        t->Set(text, font.Get(), x, y, alignment, 1.0f, 1.0f, 0.5f, 0.25f, 1.0f, 0.0f, 0.0f, 0.0f, rect,
               clip);
        return t;
    }

    // The quads in the scene: polygons on the camera or strips under the node.
    static std::uint32_t SceneQuads(const CVoskNiFontText& text)
    {
        if (text.GetRenderMode() == CVoskNiFontText::RENDER_SCREEN_POLYGONS)
            return text.GetCamera()->GetScreenPolygons().GetEffectiveSize();
        return text.GetNode()->GetChildCount() - 1; // less the camera
    }

    static void ExpectCorner(const CVoskNiFontText& text, std::uint32_t index, float x, float y)
    {
        float c[4][2];
        ASSERT_TRUE(text.GetQuadCorners(index, c)) << index;
        EXPECT_NEAR(c[0][0], x, 1e-6f) << "quad " << index;
        EXPECT_NEAR(c[0][1], y, 1e-6f) << "quad " << index;
    }

    TestServices services;
    CVoskRCPtr<CVoskNiFont> font;
};

TEST_P(VoskNiFontTextTest, QuadsCornersAndAlignment)
{
    CVoskRCPtr<CVoskNiFontText> text = MakeText("AB", 0.1f, 0.2f, CVoskNiFontText::ALIGN_LEFT);
    ASSERT_EQ(text->GetQuadCount(), 2u);
    EXPECT_EQ(SceneQuads(*text), 2u);
    float c[4][2];
    ASSERT_TRUE(text->GetQuadCorners(1, c));
    EXPECT_NEAR(c[0][0], 0.1f + WIDE, 1e-6f);
    EXPECT_NEAR(c[2][0], 0.1f + 2 * WIDE, 1e-6f);
    EXPECT_NEAR(c[2][1], 0.2f + H, 1e-6f);
    EXPECT_FLOAT_EQ(text->GetLineHeight(), H);
    if (GetParam() == CVoskNiFontText::RENDER_SCREEN_POLYGONS) {
        // Texture coordinates in corner order, the glyph's top row at the top;
        // colours from the text.
        const NiScreenPolygon* p = text->GetQuad(0).m_spPolygon;
        EXPECT_FLOAT_EQ(p->GetTextures()[0].y, 32.5f / 256);
        EXPECT_FLOAT_EQ(p->GetTextures()[2].y, 0.5f / 256);
        EXPECT_FLOAT_EQ(p->GetColors()[3].g, 0.5f);
    } else {
        EXPECT_EQ(text->GetCamera()->GetParent(), text->GetNode());
        EXPECT_EQ(text->GetCamera()->GetScene(), text->GetNode());
    }

    // Right alignment ends at the position; centre alignment moves left by
    // half the width and up by half the tallest glyph.
    CVoskRCPtr<CVoskNiFontText> right = MakeText("AB", 0.5f, 0.2f, CVoskNiFontText::ALIGN_RIGHT);
    ExpectCorner(*right, 0, 0.5f - 2 * WIDE, 0.2f);
    CVoskRCPtr<CVoskNiFontText> centre = MakeText("A B", 0.5f, 0.2f, CVoskNiFontText::ALIGN_CENTER);
    ExpectCorner(*centre, 0, 0.5f - (2 * WIDE + NARROW) / 2, 0.2f + H / 2);
}

TEST_P(VoskNiFontTextTest, QuadsAreReusedAndShortTextsDeleteTheRest)
{
    CVoskRCPtr<CVoskNiFontText> text = MakeText("ABABABABAB", 0.0f, 0.0f, 0);
    ASSERT_EQ(text->GetQuadCount(), 10u);
    const void* first[4];
    for (std::uint32_t i = 0; i < 4; ++i)
        first[i] = GetParam() ? static_cast<const void*>(text->GetQuad(i).m_spStrips)
                              : static_cast<const void*>(text->GetQuad(i).m_spPolygon);

    // The same text again is not laid out: a hand-moved quad stays put.
    if (GetParam() == CVoskNiFontText::RENDER_SCREEN_POLYGONS) {
        text->GetQuad(0).m_spPolygon->GetVertices()[0].x = 0.9f;
        EXPECT_TRUE(text->SetText("ABABABABAB"));
        ExpectCorner(*text, 0, 0.9f, 0.0f);
    }

    EXPECT_TRUE(text->SetText("BABA"));
    ASSERT_EQ(text->GetQuadCount(), 4u);
    EXPECT_EQ(SceneQuads(*text), 4u);
    for (std::uint32_t i = 0; i < 4; ++i) {
        const void* now = GetParam() ? static_cast<const void*>(text->GetQuad(i).m_spStrips)
                                     : static_cast<const void*>(text->GetQuad(i).m_spPolygon);
        EXPECT_EQ(now, first[i]) << i;
    }
    ExpectCorner(*text, 0, 0.0f, 0.0f);

    // Position and colour changes lay out again with the same quads.
    EXPECT_TRUE(text->SetPosition(0.25f, 0.5f));
    ExpectCorner(*text, 0, 0.25f, 0.5f);
    EXPECT_TRUE(text->SetColor(0.0f, 1.0f, 0.0f, 1.0f));
    EXPECT_EQ(text->GetQuadCount(), 4u);
    if (GetParam() == CVoskNiFontText::RENDER_SCREEN_POLYGONS) {
        EXPECT_FLOAT_EQ(text->GetQuad(3).m_spPolygon->GetColors()[0].r, 0.0f);
    }

    EXPECT_TRUE(text->SetText(""));
    EXPECT_EQ(text->GetQuadCount(), 0u);
    EXPECT_EQ(SceneQuads(*text), 0u);

    // Without a camera nothing is laid out.
    CVoskRCPtr<CVoskNiFontText> bare = new CVoskNiFontText(GetParam());
    EXPECT_FALSE(bare->SetText("A"));
}

TEST_P(VoskNiFontTextTest, ClippingHidesWholeCharacters)
{
    // Room for two wide glyphs and a bit: the third crosses the right edge.
    const NiRect<float> rect{0.1f, 0.1f + 2.5f * WIDE, 0.9f, 0.1f};
    CVoskRCPtr<CVoskNiFontText> text = MakeText("AAA", 0.0f, 0.0f, 0, rect, CVoskNiFontText::CLIP_HIDE);
    ASSERT_EQ(text->GetQuadCount(), 3u);
    EXPECT_EQ(text->GetQuad(0).m_ucVisible, 1);
    EXPECT_EQ(text->GetQuad(1).m_ucVisible, 1);
    EXPECT_EQ(text->GetQuad(2).m_ucVisible, 0);
    EXPECT_EQ(SceneQuads(*text), 2u);
    // Nothing is clipped in mode 0, and a quad below the rectangle is hidden.
    EXPECT_EQ(SceneQuads(*MakeText("AAA", 0.0f, 0.0f, 0, rect, CVoskNiFontText::CLIP_NONE)), 3u);
    EXPECT_EQ(SceneQuads(*MakeText("A", 0.0f, -0.01f, 0, rect, CVoskNiFontText::CLIP_HIDE)), 0u);
}

TEST_P(VoskNiFontTextTest, WordWrapBreaksAfterTheBlank)
{
    // "AB AB": the first piece "AB " fits, "AB AB" does not.
    const NiRect<float> rect{0.1f, 0.1f + 3.5f * WIDE, 0.9f, 0.1f};
    CVoskRCPtr<CVoskNiFontText> text = MakeText("AB AB", 0.0f, 0.5f, 0, rect, CVoskNiFontText::CLIP_WRAP);
    ASSERT_EQ(text->GetQuadCount(), 5u);
    ExpectCorner(*text, 2, 0.1f + 2 * WIDE, 0.6f); // the blank ends line one
    ExpectCorner(*text, 3, 0.1f, 0.6f - H);        // line two at the left edge
    ExpectCorner(*text, 4, 0.1f + WIDE, 0.6f - H);

    // Too narrow for the first word: everything stays on one line.
    const NiRect<float> narrow{0.1f, 0.1f + WIDE, 0.9f, 0.1f};
    CVoskRCPtr<CVoskNiFontText> one = MakeText("AB AB", 0.0f, 0.5f, 0, narrow, CVoskNiFontText::CLIP_WRAP);
    ExpectCorner(*one, 4, 0.1f + 3 * WIDE + NARROW, 0.6f);

    // Centre alignment measures the whole text, also when it wraps.
    CVoskRCPtr<CVoskNiFontText> centred =
        MakeText("AB AB", 0.2f, 0.5f, CVoskNiFontText::ALIGN_CENTER, rect, CVoskNiFontText::CLIP_WRAP);
    ExpectCorner(*centred, 0, 0.1f + 0.2f - (4 * WIDE + NARROW) / 2, 0.6f + H / 2);
}

INSTANTIATE_TEST_SUITE_P(BothQuadKinds, VoskNiFontTextTest, ::testing::Values(0u, 1u),
                         [](const ::testing::TestParamInfo<std::uint32_t>& info) {
                             return info.param ? std::string("Strips") : std::string("Polygons");
                         });

class VoskNiTextWindowTest : public VoskNiFontTextTest {
protected:
    CVoskRCPtr<CVoskNiTextWindow> MakeWindow(bool history)
    {
        CVoskRCPtr<CVoskNiTextWindow> w = new CVoskNiTextWindow(GetParam());
        w->SetFont(font.Get());
        w->SetLineSpacing(0.05f);
        w->SetKeepHistory(history);
        w->SetEnabled(true);
        return w;
    }
    static float LineY(CVoskNiTextWindow& w, std::uint32_t i) { return w.GetLine(i)->GetY(); }
    // y of the line shown in row r (0 at the top).
    static float RowY(std::uint32_t r) { return 1.0f - H - float(r) * 0.05f - 0.05f; }
};

TEST_P(VoskNiTextWindowTest, OverflowWithoutHistoryDeletesTheFirstLine)
{
    CVoskRCPtr<CVoskNiTextWindow> w = MakeWindow(false);
    w->SetEnabled(false);
    w->AddLine("A");
    EXPECT_EQ(w->GetLineCount(), 0u);
    w->SetEnabled(true);
    for (int i = 0; i < 10; ++i)
        w->AddLine(i % 2 ? "B" : "A");
    ASSERT_EQ(w->GetLineCount(), 10u);
    EXPECT_NEAR(LineY(*w, 9), RowY(9), 1e-5f);
    const CVoskNiFontText* second = w->GetLine(1);

    w->AddLine("AB");
    ASSERT_EQ(w->GetLineCount(), 10u);
    EXPECT_EQ(w->GetLine(0), second);
    EXPECT_EQ(w->GetTextManager().GetTextCount(), 10u);
    for (std::uint32_t i = 0; i < 10; ++i)
        EXPECT_NEAR(LineY(*w, i), RowY(i), 1e-5f) << i;
    EXPECT_STREQ(w->GetLine(9)->GetText().GetChars(), "AB");
}

TEST_P(VoskNiTextWindowTest, HistoryHidesAndScrolls)
{
    CVoskRCPtr<CVoskNiTextWindow> w = MakeWindow(true);
    for (int i = 0; i < 12; ++i)
        w->AddLine("A");
    ASSERT_EQ(w->GetLineCount(), 12u);
    EXPECT_EQ(w->GetFirstShownLine(), 2);
    EXPECT_FALSE(w->GetLine(0)->IsShown());
    EXPECT_FALSE(w->GetLine(1)->IsShown());
    EXPECT_TRUE(w->GetLine(2)->IsShown());
    EXPECT_NEAR(LineY(*w, 2), RowY(0), 1e-5f);
    EXPECT_NEAR(LineY(*w, 11), RowY(9), 1e-5f);

    w->Scroll(-100);
    EXPECT_EQ(w->GetFirstShownLine(), 0);
    EXPECT_NEAR(LineY(*w, 0), RowY(0), 1e-5f);
    EXPECT_TRUE(w->GetLine(0)->IsShown());
    EXPECT_FALSE(w->GetLine(10)->IsShown());

    // A line added while scrolled back brings the view to the end again;
    // the overflow step then moves it up once more.
    w->AddLine("B");
    EXPECT_EQ(w->GetFirstShownLine(), 4);
    EXPECT_NEAR(LineY(*w, 12), RowY(8), 1e-5f);
    EXPECT_NEAR(LineY(*w, 4), RowY(0), 1e-5f);
    EXPECT_FALSE(w->GetLine(3)->IsShown());

    w->Scroll(100);
    EXPECT_EQ(w->GetFirstShownLine(), 12);
    EXPECT_TRUE(w->GetLine(12)->IsShown());
    EXPECT_FALSE(w->GetLine(11)->IsShown());
    EXPECT_NEAR(LineY(*w, 12), RowY(0), 1e-5f);
    w->ScrollToTop();
    EXPECT_EQ(w->GetFirstShownLine(), 0);

    // Moving the window moves its lines.
    w->SetPosition(0.25f, 0.1f);
    EXPECT_NEAR(LineY(*w, 0), RowY(0) + 0.1f, 1e-5f);
    EXPECT_NEAR(w->GetLine(0)->GetX(), 0.05f + 0.25f, 1e-5f);
    EXPECT_FLOAT_EQ(w->GetRect().m_right, 1.25f);
    EXPECT_FLOAT_EQ(w->GetRect().m_top, 1.1f);
}

INSTANTIATE_TEST_SUITE_P(BothQuadKinds, VoskNiTextWindowTest, ::testing::Values(0u, 1u),
                         [](const ::testing::TestParamInfo<std::uint32_t>& info) {
                             return info.param ? std::string("Strips") : std::string("Polygons");
                         });
