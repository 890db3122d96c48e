// Font text: laying out and drawing a 10,000-character console text each
// frame on the OpenGL back end (microseconds per frame), beside drawing the
// same 10,000 quads as one prepared shape whose vertex buffer the renderer
// keeps. Goal: a text frame within 2x of the prepared buffer.
#include "../BenchMain.h"

#include "app/frame/VoskNiEngineServices.h"
#include "app/text/VoskNiFont.h"
#include "app/text/VoskNiFontText.h"
#include "engine/NiEngineRegistration.h"
#include "engine/geometry/NiTriShape.h"
#include "engine/image/NiPixelData.h"
#include "engine/render/NiCamera.h"
#include "engine/render/NiDX7Renderer.h"
#include "engine/render/device/NiDX7DeviceDesc.h"
#include "engine/scene/NiAlphaProperty.h"
#include "engine/scene/NiNode.h"
#include "engine/scene/NiTexturingProperty.h"
#include "engine/scene/NiVertexColorProperty.h"
#include "engine/scene/NiZBufferProperty.h"
#include "engine/texture/NiSourceTexture.h"
#include "foundation/VoskIniFile.h"
#include "platform/gfx/gl/GfxGL.h"

#include <cstdlib>
#include <cstring>
#include <string>

namespace {

constexpr std::uint32_t kWidth = 640, kHeight = 480;
constexpr std::uint32_t kGlyphs = 10000;
constexpr float kScale = 0.35f;

gfx::Window s_pkWindow = nullptr;

class BenchServices : public CVoskNiEngineServices {
public:
    VoskString ResolvePath(const char* name, const char*) override { return VoskString(name); }
    CVoskNiTextureCache* GetTextureCache() override { return nullptr; }
    NiRenderer* GetRenderer() override { return m_spRenderer; }
    NiPointer<NiRenderer> m_spRenderer;
};

// A font of 26 letters and the blank in a 256 x 256 atlas, read from ini
// text; its glyph texture is made in memory.
CVoskNiFont* MakeFont(NiTexture* texture)
{
    std::string text = "[GENERAL]\nTEXTURE=bench\nNAME=bench\nTexXSize=256\nTexYSize=256\n[TEXCOORDS]\n";
    for (int c = 0; c < 26; ++c)
        text += "G" + std::to_string(c) + "=" + std::to_string('a' + c) + "," + std::to_string(c * 9) +
                ",0," + std::to_string(c * 9 + 8) + ",15\n";
    text += "GB=32,240,0,244,15\nCOUNT=27\n";
    CVoskRCPtr<CVoskIniFile> file = new CVoskIniFakeFile("bench.ini", VoskString(text.c_str()));
    CVoskNiFont* font = CVoskNiFont::Read("bench.ini", *file, nullptr);
    if (font)
        font->GetTexturingProperty()->SetBaseTexture(texture);
    return font;
}

// Console text: words of 2 to 9 letters; the two texts differ in every word.
std::string ConsoleText(int seed)
{
    std::string text;
    unsigned state = 12345u + unsigned(seed);
    while (text.size() < kGlyphs) {
        state = state * 1103515245u + 12345u;
        const int length = 2 + int((state >> 16) % 8);
        for (int i = 0; i < length && text.size() < kGlyphs; ++i)
            text.push_back(char('a' + (state >> (i + 3)) % 26));
        if (text.size() < kGlyphs)
            text.push_back(' ');
    }
    return text;
}

struct Setup {
    NiPointer<NiDX7Renderer> renderer;
    BenchServices services;
    CVoskRCPtr<CVoskNiFont> font;
    NiPointer<NiTexture> texture;
    NiPointer<NiCamera> clearCamera;

    bool Make()
    {
        NiDX7Devices::Shutdown();
        gfx::SetSystem(nullptr);
        renderer =
            NiDX7Renderer::Create(0, 0, 0, NiDX7Renderer::CREATE_ZBUFFER_16, s_pkWindow, nullptr, nullptr);
        if (!renderer)
            return false;
        NiDX7Renderer::SetFrameRateCap(0.0f);
        services.m_spRenderer = renderer.Get();
        CVoskNiEngineServices::Set(&services);
        NiPointer<NiPixelData> atlas = new NiPixelData(256, 256, NiPixelFormat::RGBA32, 1);
        std::memset(atlas->GetPixels(), 0xFF, atlas->GetSizeInBytes(0));
        texture = NiSourceTexture::CreateFromPixelData(atlas).Get();
        font = MakeFont(texture);
        clearCamera = new NiCamera;
        clearCamera->SetRenderer(renderer);
        return font.Get() != nullptr;
    }
    ~Setup()
    {
        CVoskNiEngineServices::Set(nullptr);
        clearCamera = nullptr;
        font = nullptr;
        texture = nullptr;
        services.m_spRenderer = nullptr;
        renderer = nullptr;
        NiDX7Devices::Shutdown();
    }
    // One frame: clear, draw the text, wait for the device to finish.
    void DrawFrame(CVoskNiFontText& text)
    {
        clearCamera->ClearViewport(NiRenderer::CLEAR_ALL);
        text.Render();
        const NiRect<int> one{0, 1, 0, 1};
        NiPointer<NiPixelData> pixel = renderer->CaptureScreenRect(&one);
        benchmark::DoNotOptimize(pixel.Get());
    }
};

// The setup, or the benchmark skipped when no renderer can be made.
bool Start(benchmark::State& state, Setup& s)
{
    if (s.Make())
        return true;
    state.SkipWithError("no renderer");
    return false;
}

// The content laid out over the whole screen, word wrapped.
CVoskRCPtr<CVoskNiFontText> MakeText(const Setup& s, const std::string& content, std::uint32_t mode)
{
    const NiRect<float> screen{0.0f, 1.0f, 1.0f, 0.0f};
    CVoskRCPtr<CVoskNiFontText> text = new CVoskNiFontText(mode);
    text->Set(content.c_str(), s.font.Get(), 0.0f, 0.98f, 0, kScale, 1, 1, 1, 1, 0, 0, 0, screen,
              CVoskNiFontText::CLIP_WRAP);
    return text;
}

// A new text every frame: layout of 10,000 glyphs, then the draw.
void BM_FontTextLayoutAndDraw(benchmark::State& state)
{
    Setup s;
    if (!Start(state, s))
        return;
    const std::string texts[2] = {ConsoleText(0), ConsoleText(1)};
    CVoskRCPtr<CVoskNiFontText> text = MakeText(s, texts[0], CVoskNiFontText::RENDER_SCREEN_POLYGONS);
    int frame = 0;
    for (auto _ : state) {
        text->SetText(texts[++frame & 1].c_str());
        s.DrawFrame(*text);
    }
    state.SetItemsProcessed(std::int64_t(state.iterations()) * kGlyphs);
    text = nullptr;
}
BENCHMARK(BM_FontTextLayoutAndDraw)->Unit(benchmark::kMicrosecond);

// The layout alone, without drawing.
void BM_FontTextLayoutOnly(benchmark::State& state)
{
    Setup s;
    if (!Start(state, s))
        return;
    const std::string texts[2] = {ConsoleText(0), ConsoleText(1)};
    CVoskRCPtr<CVoskNiFontText> text = MakeText(s, texts[0], CVoskNiFontText::RENDER_SCREEN_POLYGONS);
    int frame = 0;
    for (auto _ : state)
        text->SetText(texts[++frame & 1].c_str());
    state.SetItemsProcessed(std::int64_t(state.iterations()) * kGlyphs);
    text = nullptr;
}
BENCHMARK(BM_FontTextLayoutOnly)->Unit(benchmark::kMicrosecond);

// The same text unchanged: the draw alone.
void BM_FontTextDrawOnly(benchmark::State& state)
{
    Setup s;
    if (!Start(state, s))
        return;
    const std::string content = ConsoleText(0);
    CVoskRCPtr<CVoskNiFontText> text = MakeText(s, content, CVoskNiFontText::RENDER_SCREEN_POLYGONS);
    for (auto _ : state) {
        text->SetText(content.c_str());
        s.DrawFrame(*text);
    }
    state.SetItemsProcessed(std::int64_t(state.iterations()) * kGlyphs);
    text = nullptr;
}
BENCHMARK(BM_FontTextDrawOnly)->Unit(benchmark::kMicrosecond);

// The reference: the laid-out quads copied into one static shape, drawn as
// one prepared vertex buffer through a camera that sees the layout square.
void BM_PreparedBuffer(benchmark::State& state)
{
    Setup s;
    if (!Start(state, s))
        return;
    const std::string content = ConsoleText(0);
    CVoskRCPtr<CVoskNiFontText> text = MakeText(s, content, CVoskNiFontText::RENDER_TRI_STRIPS);
    const std::uint32_t quads = text->GetQuadCount();
    auto* positions = new NiPoint3[quads * 4];
    auto* colors = new NiColorA[quads * 4];
    auto* uvs = new NiPoint2[quads * 4];
    auto* list = new std::uint16_t[quads * 6];
    for (std::uint32_t q = 0; q < quads; ++q) {
        float c[4][2];
        text->GetQuadCorners(q, c);
        for (int v = 0; v < 4; ++v) {
            positions[q * 4 + v] = NiPoint3(c[v][0], c[v][1], 0.0f);
            colors[q * 4 + v] = NiColorA(1, 1, 1, 1);
            uvs[q * 4 + v] = NiPoint2(0.5f, 0.5f);
        }
        const std::uint16_t a = std::uint16_t(q * 4);
        const std::uint16_t tri[6] = {a, std::uint16_t(a + 1), std::uint16_t(a + 2),
                                      a, std::uint16_t(a + 2), std::uint16_t(a + 3)};
        std::memcpy(list + q * 6, tri, sizeof(tri));
    }
    NiPointer<NiTriShape> shape = new NiTriShape(std::uint16_t(quads * 4), positions, nullptr, colors, uvs,
                                                 std::uint16_t(quads * 2), list);
    shape->AttachProperty(s.font->GetTexturingProperty());
    shape->AttachProperty(s.font->GetZBufferProperty());
    shape->AttachProperty(s.font->GetVertexColorProperty());
    shape->AttachProperty(s.font->GetAlphaProperty());
    // The strip text's node and camera see the layout square; the strips
    // give way to the one shape.
    NiNode* node = text->GetNode();
    text->SetText("");
    node->AttachChild(shape);
    node->Update(0.0f);
    node->UpdatePropertyState();
    node->UpdateEffectState();
    for (auto _ : state)
        s.DrawFrame(*text);
    state.SetItemsProcessed(std::int64_t(state.iterations()) * kGlyphs);
    node->DetachChild(shape);
    text = nullptr;
}
BENCHMARK(BM_PreparedBuffer)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char** argv)
{
    if (!std::getenv("SDL_VIDEODRIVER"))
        setenv("SDL_VIDEODRIVER", "offscreen", 1);
    NiRegisterEngineClasses();
    s_pkWindow = gfx::CreateGLWindow("bench", kWidth, kHeight, false);
    const int result = RunBenchmarksWithLegend(
        argc, argv,
        "Font text: a 10,000-character console text at 640x480 on the OpenGL back end. Microseconds per "
        "frame of layout and draw (and of the layout or the draw alone) beside BM_PreparedBuffer, the same "
        "quads as one "
        "prepared vertex buffer; goal: the text frame within 2x of the prepared buffer.\n");
    gfx::DestroyGLWindow(s_pkWindow);
    return result;
}
