// Font text and a scrolling text window drawn by the device renderer on the
// OpenGL back end, offscreen, compared with golden images kept in
// tests/app/golden/. The test font's glyphs are solid blocks, so the images
// show the layout: alignment, clipping, word wrap and the window's lines.
#include "app/FontTestSupport.h"

#include "app/text/VoskNiFontText.h"
#include "app/text/VoskNiTextWindow.h"
#include "engine/NiEngineRegistration.h"
#include "engine/image/NiDevImageConverter.h"
#include "engine/image/NiPixelData.h"
#include "engine/render/NiCamera.h"
#include "engine/render/NiDX7Renderer.h"
#include "engine/render/device/NiDX7DeviceDesc.h"
#include "engine/render/device/NiDX7Diagnostics.h"
#include "platform/gfx/gl/GfxGL.h"
#include "support/RendererPixels.h"

#include <cstdlib>
#include <cstring>

namespace {

// Same 4:3 shape as the glyph width rule expects. At the scale of 3 used by Text(), an 'A' is
// 0.0999 high and about 0.0375 wide, which is 12 by 6 pixels here.
constexpr std::uint32_t W = 160, H = 120;
constexpr int kTolerance = 6;

} // namespace

// Fixture that holds the GL window, the renderer and the block font for both golden tests.
// TearDown lets go of them in the reverse order: font, renderer, then window.
class FontTextPixelTest : public AppSceneTest {
protected:
    void SetUp() override
    {
        AppSceneTest::SetUp();
        NiRegisterEngineClasses();
        // The converter is global to the process, so the previous one is kept alive here and put
        // back in TearDown.
        m_spOldConverter = NiImageConverter::GetConverter();
        NiImageConverter::SetConverter(new NiDevImageConverter);
        // Device and graphics system state left by an earlier test is dropped before the GL window
        // is created.
        NiDX7Devices::Shutdown();
        gfx::SetSystem(nullptr);
        window = gfx::CreateGLWindow("text", W, H, false);
        ASSERT_NE(window, nullptr) << "no offscreen GL window";
        renderer = NiDX7Renderer::Create(0, 0, 0, NiDX7Renderer::CREATE_ZBUFFER_16, window, nullptr, nullptr);
        ASSERT_NE(renderer, nullptr) << NiDX7Diagnostics::GetLastErrorString();
        // The cap is a static setting that outlives this renderer, so TearDown sets it again.
        NiDX7Renderer::SetFrameRateCap(0.0f);
        renderer->SetClearColor(NiColor(0.1f, 0.1f, 0.2f));
        services.m_spRenderer = renderer.Get();

        // Glyphs as solid white blocks in a 64 x 64 atlas: 'A' 8 x 16 texels,
        // 'B' 4 x 16; the blank is undefined and takes no room.
        NiPointer<NiPixelData> atlas = new NiPixelData(64, 64, NiPixelFormat::RGBA32, 1);
        std::memset(atlas->GetPixels(), 0, atlas->GetSizeInBytes(0));
        // The inclusive bounds fill 13 by 17 texels. Glyph edges are read at texel centres, so 'B'
        // with right edge 12 and bottom edge 16 reaches 12.5 and 16.5 and must still find white
        // there.
        for (std::uint32_t y = 0; y <= 16; ++y)
            for (std::uint32_t x = 0; x <= 12; ++x)
                std::memset(atlas->GetPixel(x, y), 0xFF, 4);
        // The name has to match TEXTURE=blocks below, because the font asks for its texture as
        // data/bitmaps/<name>.nif.
        SaveScene("data/bitmaps/blocks.nif", {atlas});
        // Glyph lines hold the character code, then left, top, right and bottom in texels. COUNT
        // stays last, since the loader does not read the section's last line as a glyph.
        WriteFile("data/ini/blocks.ini", "[GENERAL]\nTEXTURE=blocks\nNAME=blocks\nXSpacing=0.005\n"
                                         "TexXSize=64\nTexYSize=64\n[TEXCOORDS]\nG65=65,0,0,8,16\n"
                                         "G66=66,8,0,12,16\nCOUNT=2\n");
        font = CVoskNiFont::Load("blocks.ini", &services);
        ASSERT_TRUE(font.Get());
    }
    void TearDown() override
    {
        font = nullptr;
        services.m_spRenderer = nullptr;
        NiDX7Renderer::SetFrameRateCap(25.0f);
        renderer = nullptr;
        // TearDown also runs after a failed ASSERT in SetUp, so the window may still be null.
        if (window)
            gfx::DestroyGLWindow(window);
        NiDX7Devices::Shutdown();
        NiImageConverter::SetConverter(m_spOldConverter);
        m_spOldConverter = nullptr;
        AppSceneTest::TearDown();
    }

    // Clears the target through a plain camera.
    void Clear()
    {
        // A throwaway camera does the clearing, so it touches no text's own camera. The colour is
        // the one set on the renderer in SetUp.
        NiPointer<NiCamera> camera = new NiCamera;
        camera->SetRenderer(renderer);
        camera->ClearViewport(NiRenderer::CLEAR_ALL);
    }

    TestImage Capture() { return CaptureScreenImage(*renderer); }

    CVoskRCPtr<CVoskNiFontText> Text(std::uint32_t mode, const char* text, float x, float y,
                                     std::uint32_t align, float r, float g, float b,
                                     const NiRect<float>& rect, std::uint32_t clip)
    {
        // Fixes the scale at 3 and alpha at 1, so callers vary only the place, colour and
        // clipping.
        CVoskRCPtr<CVoskNiFontText> t = new CVoskNiFontText(mode);
        t->Set(text, font.Get(), x, y, align, 3.0f, r, g, b, 1.0f, 0.0f, 0.0f, 0.0f, rect, clip);
        return t;
    }

    fonttest::TestServices services;
    NiPointer<NiImageConverter> m_spOldConverter;
    gfx::Window window = nullptr;
    NiPointer<NiDX7Renderer> renderer;
    CVoskRCPtr<CVoskNiFont> font;
};

TEST_F(FontTextPixelTest, AlignedClippedAndWrappedText)
{
    // Rectangles are given as left, right, top, bottom, with y growing upwards.
    const NiRect<float> screen{0.0f, 1.0f, 1.0f, 0.0f};
    // The clipped line has ten glyphs of about 0.0375 in a rectangle 0.3 wide. Eight at most can
    // fit, so the end of the line is hidden.
    CVoskRCPtr<CVoskNiFontText> texts[] = {
        Text(0, "AB AB", 0.05f, 0.85f, CVoskNiFontText::ALIGN_LEFT, 1, 0.2f, 0.2f, screen, 0),
        Text(0, "ABBA", 0.95f, 0.85f, CVoskNiFontText::ALIGN_RIGHT, 0.2f, 1, 0.2f, screen, 0),
        Text(0, "AAA", 0.5f, 0.65f, CVoskNiFontText::ALIGN_CENTER, 0.3f, 0.5f, 1, screen, 0),
        Text(0, "AAAAAAAAAA", 0.0f, 0.05f, CVoskNiFontText::ALIGN_LEFT, 1, 1, 0.2f,
             NiRect<float>{0.05f, 0.35f, 0.5f, 0.3f}, CVoskNiFontText::CLIP_HIDE),
        Text(0, "AB AB ABBA", 0.0f, 0.3f, CVoskNiFontText::ALIGN_LEFT, 1, 1, 1,
             NiRect<float>{0.55f, 0.85f, 0.5f, 0.0f}, CVoskNiFontText::CLIP_WRAP),
        // The same kind of text as strips under the text's node.
        Text(1, "BAB", 0.05f, 0.05f, CVoskNiFontText::ALIGN_LEFT, 1, 0.5f, 0, screen, 0),
    };
    Clear();
    // One clear serves all the texts; clearing between them would wipe those already drawn.
    for (const auto& text : texts)
        text->Render();
    const TestImage image = Capture();
    ASSERT_EQ(image.width, W);
    std::string why;
    EXPECT_TRUE(MatchesGolden("app", "font_text", image, kTolerance, why)) << why;
}

TEST_F(FontTextPixelTest, ScrollingTextWindow)
{
    // This local hides the fixture's GL window of the same name, which TearDown still destroys.
    CVoskRCPtr<CVoskNiTextWindow> window = new CVoskNiTextWindow(0);
    window->SetFont(font.Get());
    window->SetTextScale(2.0f);
    window->SetLineSpacing(0.1f);
    window->SetVisibleLineCount(5);
    window->SetKeepHistory(true);
    // Must come before AddLine, because a disabled window drops the lines it is given.
    window->SetEnabled(true);
    window->SetColor(0.9f, 0.9f, 0.4f, 1.0f);
    const char* lines[] = {"A", "AB", "ABA", "ABAB", "ABABA", "B", "BB", "BBB"};
    for (const char* line : lines)
        window->AddLine(line);
    window->Scroll(-2);
    // Set after the lines were added, so it also covers moving lines that already exist.
    window->SetPosition(0.2f, 0.0f);
    Clear();
    window->Render();
    const TestImage image = Capture();
    ASSERT_EQ(image.width, W);
    std::string why;
    EXPECT_TRUE(MatchesGolden("app", "text_window", image, kTolerance, why)) << why;
}
