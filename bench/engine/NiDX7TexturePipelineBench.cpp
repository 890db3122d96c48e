// Textured drawing through the texture-stage pipeline. Frame time of 120
// shapes with 60 textures of 256x256 with mipmaps (base and dark maps on every
// shape, a glow map as a second pass on every other one) at 640x480 on the
// OpenGL back end, beside the same scene untextured and beside direct GL
// binding the same textures in the same passes; and a thrash frame on the
// fake device drawing twice the textures its video memory holds, reporting
// uploads per frame.
#include "../BenchGL.h"
#include "engine/NiEngineRegistration.h"
#include "engine/geometry/NiTriShape.h"
#include "engine/image/NiDevImageConverter.h"
#include "engine/image/NiPixelData.h"
#include "engine/render/NiDX7TextureManager.h"
#include "engine/scene/NiTexturingProperty.h"
#include "engine/scene/NiVertexColorProperty.h"
#include "engine/texture/NiSourceTexture.h"
#include "platform/gfx/fake/GfxFake.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

// Three GL benchmarks and one on the fake device take their shapes and texels from one static
// SceneData, so their frames differ in the drawing path and not in the input. BuildScene turns
// that data into an engine scene graph, which RendererFrame and BM_ThrashFrame draw through a
// camera; BM_DirectTexturedFrame uploads the same data itself and issues the passes by hand.
// Setup, texture upload and, on the GL paths, teardown stay outside the timed loops. The current
// graphics system is global state, so the thrash benchmark shuts the devices down before
// installing its fake system and again before removing it.
constexpr unsigned kShapes = 120, kBases = 40, kDarks = 10, kGlows = 10;
constexpr unsigned kSide = 256;
constexpr unsigned kCols = 10, kRows = 10; // quads per shape: 200 triangles
// A row of 10 quads needs 11 points, so the grid has 11 * 11 = 121 vertices, well within the range
// of the 16-bit indices.
constexpr unsigned kVerts = (kCols + 1) * (kRows + 1);
constexpr std::uint32_t kWidth = 640, kHeight = 480;

// Source data shared by the engine scene and the direct GL path: one unit grid in the y-z plane,
// used by every shape, one offset per shape, and the base level of each texture.
struct SceneData {
    std::vector<NiPoint3> positions;
    std::vector<NiPoint2> uvs;
    std::vector<std::uint16_t> indices;
    NiPoint3 offsets[kShapes];
    // 24-bit texels of level 0 of every texture: bases, darks, glows.
    std::vector<std::vector<std::uint8_t>> texels;

    SceneData()
    {
        for (unsigned r = 0; r <= kRows; ++r)
            for (unsigned c = 0; c <= kCols; ++c) {
                const float y = float(r) / kRows, z = float(c) / kCols;
                positions.emplace_back(0.0f, y, z);
                // The grid's z runs along u, and v is flipped so that it falls as y rises: the
                // corner y = 0, z = 0 gets (0, 1).
                uvs.emplace_back(z, 1.0f - y);
            }
        for (unsigned r = 0; r < kRows; ++r)
            for (unsigned c = 0; c < kCols; ++c) {
                // a and b are neighbours in one row, d and e the points above them one row up. The
                // first quad has a = 0, b = 1, d = 11, e = 12 and gives triangles 0, 1, 12 and 0,
                // 12, 11.
                const std::uint16_t a = std::uint16_t(r * (kCols + 1) + c), b = std::uint16_t(a + 1),
                                    d = std::uint16_t(a + kCols + 1), e = std::uint16_t(d + 1);
                // Counter-clockwise seen from the camera looking along +x.
                indices.insert(indices.end(), {a, b, e, a, e, d});
            }
        // Shapes stand in 8 rows of 15, 0.8 apart, while each is 1 unit wide, so neighbours
        // overlap by 0.2. The extra 0.01 in x per shape gives each its own depth. Shape 16 lands
        // at x = 12.16, y = -3.2, z = -5.2.
        for (unsigned s = 0; s < kShapes; ++s)
            offsets[s] =
                NiPoint3(12.0f + 0.01f * s, -4.0f + 0.8f * float(s / 15), -6.0f + 0.8f * float(s % 15));
        for (unsigned t = 0; t < kBases + kDarks + kGlows; ++t) {
            std::vector<std::uint8_t> level(kSide * kSide * 3);
            for (unsigned y = 0; y < kSide; ++y)
                for (unsigned x = 0; x < kSide; ++x) {
                    std::uint8_t* p = &level[(y * kSide + x) * 3];
                    // The casts keep the low 8 bits, so the ramps wrap around; the terms in t make
                    // the textures differ from one another.
                    p[0] = std::uint8_t(x * 7 + t * 13);
                    p[1] = std::uint8_t(y * 5 + t * 29);
                    p[2] = std::uint8_t((x ^ y) + t);
                }
            texels.push_back(std::move(level));
        }
    }
};

// The data is built on the first call and then kept for the whole run. Callers may hold references
// into it, as it is const and never rebuilt.
const SceneData& Data()
{
    static SceneData data;
    return data;
}

// Wraps one texel array from Data() in a new engine texture. The index must be below the 60 arrays
// stored there. Only level 0 is copied in; the MIPMAP_YES preference asks for the rest of the
// chain.
NiPointer<NiTexture> MakeTexture(unsigned index)
{
    NiPointer<NiPixelData> pixels = new NiPixelData(kSide, kSide, NiPixelFormat::RGB24, 1);
    std::copy(Data().texels[index].begin(), Data().texels[index].end(), pixels->GetPixels());
    NiTexture::FormatPreferences prefs(NiTexture::FormatPreferences::PIXEL_LAYOUT_DEFAULT,
                                       NiTexture::FormatPreferences::MIPMAP_YES,
                                       NiTexture::FormatPreferences::ALPHA_DEFAULT);
    return NiSourceTexture::CreateFromPixelData(pixels, prefs);
}

// Builds the graph of all shapes, ready to render. A textured scene needs a textureCount of at
// least 6: with 5, darks would be 5 * 10 / 60 = 0 and the modulo that picks a dark map would
// divide by zero.
NiPointer<NiNode> BuildScene(bool textured, unsigned textureCount = kBases + kDarks + kGlows)
{
    const SceneData& d = Data();
    std::vector<NiPointer<NiTexture>> textures;
    // Each pass makes a separate texture object, even when the modulo reuses the texels of an
    // earlier one. For an untextured scene the loop ends at once and the list stays empty.
    for (unsigned t = 0; textured && t < textureCount; ++t)
        textures.push_back(MakeTexture(t % (kBases + kDarks + kGlows)));
    const unsigned bases = textureCount * kBases / (kBases + kDarks + kGlows);
    const unsigned darks = textureCount * kDarks / (kBases + kDarks + kGlows);
    // Glows take what is left after the two rounded-down shares, so the three groups always add up
    // to textureCount and the indices below stay inside the list. A count of 60 splits into 40, 10
    // and 10.
    const unsigned glows = textureCount - bases - darks;
    NiPointer<NiNode> root = new NiNode;
    // One property object is shared by all shapes. It takes the emissive colour from the vertices,
    // which are white, so the shapes need no light to be visible.
    auto* colors = new NiVertexColorProperty;
    colors->SetSourceMode(NiVertexColorProperty::SOURCE_EMISSIVE);
    colors->SetLightingMode(NiVertexColorProperty::LIGHTING_E);
    for (unsigned s = 0; s < kShapes; ++s) {
        // Every shape is handed its own heap arrays and nothing here deletes them. Pointers into
        // Data() would not do, since its vectors own that storage.
        auto* p = new NiPoint3[kVerts];
        auto* uv = new NiPoint2[kVerts];
        auto* c = new NiColorA[kVerts];
        auto* list = new std::uint16_t[d.indices.size()];
        std::copy(d.positions.begin(), d.positions.end(), p);
        std::copy(d.uvs.begin(), d.uvs.end(), uv);
        std::fill(c, c + kVerts, NiColorA(1, 1, 1, 1));
        std::copy(d.indices.begin(), d.indices.end(), list);
        auto* shape = new NiTriShape(kVerts, p, nullptr, c, uv, std::uint16_t(d.indices.size() / 3), list);
        shape->SetTranslate(d.offsets[s]);
        shape->AttachProperty(colors);
        if (textured) {
            using Prop = NiTexturingProperty;
            auto* texturing = new Prop;
            // The list holds bases first, then darks, then glows, hence the added offsets below.
            // With 40 bases, shapes 0, 40 and 80 share one base map, so textures are rebound
            // between shapes.
            texturing->SetMap(Prop::BASE_INDEX, new Prop::Map(textures[s % bases], 0, Prop::WRAP_S_WRAP_T,
                                                              Prop::FILTER_TRILERP));
            texturing->SetMap(Prop::DARK_INDEX, new Prop::Map(textures[bases + s % darks], 0,
                                                              Prop::WRAP_S_WRAP_T, Prop::FILTER_TRILERP));
            if (s % 2)
                texturing->SetMap(Prop::GLOW_INDEX, new Prop::Map(textures[bases + darks + s % glows], 0,
                                                                  Prop::WRAP_S_WRAP_T, Prop::FILTER_TRILERP));
            shape->AttachProperty(texturing);
        }
        root->AttachChild(shape);
    }
    // These updates come after the last AttachChild, so that transforms and inherited properties
    // cover every shape before the first render.
    root->Update(0.0f);
    root->UpdatePropertyState();
    root->UpdateEffectState();
    return root;
}

// Times whole frames of the engine renderer, clear included. The inner block ends before the
// renderer is released, so the scene and camera let go of it first; the devices are shut down
// last.
void RendererFrame(benchmark::State& state, bool textured)
{
    NiPointer<NiDX7Renderer> renderer = bench_gl::CreateRenderer();
    if (!renderer) {
        state.SkipWithError("no renderer");
        return;
    }
    {
        NiPointer<NiNode> scene = BuildScene(textured);
        NiPointer<NiCamera> camera = bench_gl::MakeCamera(renderer, scene);
        // The first frame places the textures.
        camera->ClearViewport(NiRenderer::CLEAR_ALL);
        camera->RenderScene();
        for (auto _ : state) {
            camera->ClearViewport(NiRenderer::CLEAR_ALL);
            camera->RenderScene();
            // Waits for the GL to complete the frame, so the time covers the drawing itself and
            // not just the queueing of commands.
            glFinish();
        }
        state.SetItemsProcessed(std::int64_t(state.iterations()) * kShapes);
    }
    renderer = nullptr;
    NiDX7Devices::Shutdown();
}

void BM_TexturedFrame(benchmark::State& state) { RendererFrame(state, true); }
void BM_UntexturedFrame(benchmark::State& state) { RendererFrame(state, false); }

// The textured frame with direct GL calls: one buffer per shape, base and
// dark modulated on two units, the glow added in a second pass.
void BM_DirectTexturedFrame(benchmark::State& state)
{
    const SceneData& d = Data();
    const bench_gl::OffscreenFramebuffer target(kWidth, kHeight);

    // Textures with their mipmap chains, box-filtered as the engine does.
    const unsigned count = kBases + kDarks + kGlows;
    std::vector<GLuint> names(count);
    glGenTextures(GLsizei(count), names.data());
    for (unsigned t = 0; t < count; ++t) {
        glBindTexture(GL_TEXTURE_2D, names[t]);
        std::vector<std::uint8_t> level = d.texels[t];
        unsigned side = kSide;
        // Uploads a level, then halves it, until the 1x1 level is in: sides 256 down to 1, levels
        // 0 to 8. The chain must be complete, or GL treats the texture as incomplete under the
        // mipmapped filter and the unit stops texturing.
        for (int l = 0;; ++l) {
            std::vector<std::uint8_t> rgba(side * side * 4);
            for (unsigned i = 0; i < side * side; ++i) {
                rgba[i * 4 + 0] = level[i * 3 + 0];
                rgba[i * 4 + 1] = level[i * 3 + 1];
                rgba[i * 4 + 2] = level[i * 3 + 2];
                rgba[i * 4 + 3] = 255;
            }
            glTexImage2D(GL_TEXTURE_2D, l, GL_RGBA8, GLsizei(side), GLsizei(side), 0, GL_RGBA,
                         GL_UNSIGNED_BYTE, rgba.data());
            if (side == 1)
                break;
            const unsigned half = side / 2;
            std::vector<std::uint8_t> next(half * half * 3);
            for (unsigned y = 0; y < half; ++y)
                for (unsigned x = 0; x < half; ++x)
                    for (unsigned ch = 0; ch < 3; ++ch) {
                        auto at = [&](unsigned xx, unsigned yy) { return level[(yy * side + xx) * 3 + ch]; };
                        // The bytes are promoted to int, so a sum of up to 1020 does not overflow
                        // before the division, which rounds down. The first red texels of texture
                        // 0 are 0, 7, 0 and 7: 14 / 4 gives 3.
                        next[(y * half + x) * 3 + ch] =
                            std::uint8_t((at(2 * x, 2 * y) + at(2 * x + 1, 2 * y) + at(2 * x, 2 * y + 1) +
                                          at(2 * x + 1, 2 * y + 1)) /
                                         4);
                    }
            level = std::move(next);
            side = half;
        }
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR_MIPMAP_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    }

    std::vector<float> interleaved;
    for (unsigned v = 0; v < kVerts; ++v) {
        const NiPoint3& p = d.positions[v];
        const NiPoint2& t = d.uvs[v];
        float white;
        const std::uint32_t rgba = 0xFFFFFFFFu;
        // Four colour bytes of 255 travel in a float slot. The copy keeps the bits, where a
        // conversion would change them; as a float they are a NaN, so the value must not be used
        // in arithmetic. A vertex is 24 bytes: position at 0, colour at 12, texture coordinates at
        // 16.
        std::memcpy(&white, &rgba, 4);
        interleaved.insert(interleaved.end(), {p.x, p.y, p.z, white, t.x, t.y});
    }
    std::vector<GLuint> buffers(kShapes);
    glGenBuffers(GLsizei(kShapes), buffers.data());
    // All buffers hold the same vertices; the shapes differ only by the translation set at draw
    // time. Separate buffers make each shape pay for its own bind and pointer setup.
    for (GLuint b : buffers) {
        glBindBuffer(GL_ARRAY_BUFFER, b);
        glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(interleaved.size() * sizeof(float)), interleaved.data(),
                     GL_STATIC_DRAW);
    }
    bench_gl::ResetTextureUnits();
    for (GLenum cap : {GL_FOG, GL_STENCIL_TEST, GL_ALPHA_TEST, GL_BLEND, GL_COLOR_SUM, GL_LIGHTING,
                       GL_COLOR_MATERIAL, GL_SCISSOR_TEST})
        glDisable(cap);
    // The glow pass redraws the same triangles at the same depth. GL_LEQUAL lets them through,
    // where GL_LESS would reject them.
    glDepthFunc(GL_LEQUAL);
    glDepthMask(GL_TRUE);
    glViewport(0, 0, kWidth, kHeight);
    glDepthRange(0.0, 1.0);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    // The 4:3 near window matches 640x480. At x = 12, where the nearest shape stands, the view
    // reaches 6 units to each side and 4.5 up and down.
    glFrustum(-0.5, 0.5, -0.375, 0.375, 1.0, 40.0);
    glMatrixMode(GL_MODELVIEW);
    glEnable(GL_DEPTH_TEST);
    glEnable(GL_CULL_FACE);
    // Unit 0 multiplies the vertex colour by the base map, and unit 1 multiplies that result by
    // the dark map.
    for (int unit = 0; unit < 2; ++unit) {
        glActiveTexture(GL_TEXTURE0 + unit);
        glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
    }
    glActiveTexture(GL_TEXTURE0);
    glEnableClientState(GL_VERTEX_ARRAY);
    glEnableClientState(GL_COLOR_ARRAY);
    for (int unit = 0; unit < 2; ++unit) {
        glClientActiveTexture(GL_TEXTURE0 + unit);
        glEnableClientState(GL_TEXTURE_COORD_ARRAY);
    }
    const unsigned bases = kBases, darks = kDarks;
    for (auto _ : state) {
        glClearColor(0, 0, 0, 0);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
        // Stored by columns, this maps world z to eye x, keeps y, and maps world x to eye -z: the
        // point (12, 0, 5) becomes (5, 0, -12), in front of the camera.
        const GLfloat view[16] = {0, 0, -1, 0, 0, 1, 0, 0, 1, 0, 0, 0, 0, 0, 0, 1};
        glLoadMatrixf(view);
        for (unsigned s = 0; s < kShapes; ++s) {
            glPushMatrix();
            glTranslatef(d.offsets[s].x, d.offsets[s].y, d.offsets[s].z);
            glBindBuffer(GL_ARRAY_BUFFER, buffers[s]);
            // With a buffer bound, the pointer arguments are byte offsets into it. The calls must
            // follow glBindBuffer, because each records the buffer bound at that moment.
            glVertexPointer(3, GL_FLOAT, 24, nullptr);
            glColorPointer(4, GL_UNSIGNED_BYTE, 24, reinterpret_cast<const void*>(12));
            for (int unit = 0; unit < 2; ++unit) {
                glClientActiveTexture(GL_TEXTURE0 + unit);
                glTexCoordPointer(2, GL_FLOAT, 24, reinterpret_cast<const void*>(16));
            }
            // Base and dark in one pass.
            glActiveTexture(GL_TEXTURE0);
            glEnable(GL_TEXTURE_2D);
            glBindTexture(GL_TEXTURE_2D, names[s % bases]);
            glActiveTexture(GL_TEXTURE1);
            glEnable(GL_TEXTURE_2D);
            glBindTexture(GL_TEXTURE_2D, names[bases + s % darks]);
            // Undoes the blending that the glow pass of the previous odd shape left on.
            glDisable(GL_BLEND);
            glDrawElements(GL_TRIANGLES, GLsizei(d.indices.size()), GL_UNSIGNED_SHORT, d.indices.data());
            if (s % 2) {
                // The glow added onto the frame buffer.
                glDisable(GL_TEXTURE_2D);
                glActiveTexture(GL_TEXTURE0);
                glBindTexture(GL_TEXTURE_2D, names[bases + darks + s % kGlows]);
                glEnable(GL_BLEND);
                glBlendFunc(GL_ONE, GL_ONE);
                glDrawElements(GL_TRIANGLES, GLsizei(d.indices.size()), GL_UNSIGNED_SHORT, d.indices.data());
            }
            glPopMatrix();
        }
        glFinish();
    }
    state.SetItemsProcessed(std::int64_t(state.iterations()) * kShapes);
    glDisable(GL_BLEND);
    // Going from unit 1 down to 0 leaves unit 0 active on both the server and the client side when
    // the loop ends.
    for (int unit = 1; unit >= 0; --unit) {
        glActiveTexture(GL_TEXTURE0 + unit);
        glDisable(GL_TEXTURE_2D);
        glBindTexture(GL_TEXTURE_2D, 0);
        glClientActiveTexture(GL_TEXTURE0 + unit);
        glDisableClientState(GL_TEXTURE_COORD_ARRAY);
    }
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    glDisableClientState(GL_VERTEX_ARRAY);
    glDisableClientState(GL_COLOR_ARRAY);
    glDeleteTextures(GLsizei(count), names.data());
    glDeleteBuffers(GLsizei(kShapes), buffers.data());
}

// Twice the textures that fit in the fake's video memory, drawn every frame:
// uploads (placements into texture memory) per frame, mean and worst.
void BM_ThrashFrame(benchmark::State& state)
{
    // A 256x256 texture with mipmaps in 32 bits, rounded up.
    constexpr std::uint64_t kTextureBytes = (kSide * kSide * 4 * 4 + 2) / 3 + 64;
    // One texture is counted as (256 * 256 * 16 + 2) / 3 + 64 = 349590 bytes, so the memory is set
    // to 30 times that.
    const unsigned resident = 30;
    gfx::FakeSystem system(gfx::FakeProfile::SingleCard().TinyVideoMemory(kTextureBytes * resident));
    // Devices made on the previous system must be gone before the fake one takes its place.
    NiDX7Devices::Shutdown();
    gfx::SetSystem(&system);
    gfx::Window window = system.CreateWindow(0, 0, kWidth, kHeight);
    {
        NiPointer<NiDX7Renderer> renderer =
            NiDX7Renderer::Create(0, 0, 0, NiDX7Renderer::CREATE_ZBUFFER_STENCIL, window, nullptr, nullptr);
        if (!renderer) {
            state.SkipWithError("no renderer");
            gfx::SetSystem(nullptr);
            return;
        }
        NiPointer<NiNode> scene = BuildScene(true, 2 * resident);
        NiPointer<NiCamera> camera = bench_gl::MakeCamera(renderer, scene);
        gfx::FakeDevice* device = system.lastDevice;
        const NiDX7TextureManager* manager = renderer->GetTextureManager();
        std::uint64_t uploads = 0, worst = 0;
        for (auto _ : state) {
            camera->ClearViewport(NiRenderer::CLEAR_ALL);
            camera->RenderScene();
            // The counter covers one frame, so it is read right after rendering. No frame is drawn
            // before the loop, so the first uploads count too.
            const std::uint32_t frame = manager->GetPool(0).m_uiLoadsThisFrame;
            uploads += frame;
            worst = std::max<std::uint64_t>(worst, frame);
            // The fake device records its draws; clearing the list each frame keeps it from
            // growing with the number of iterations.
            device->draws.clear();
        }
        state.counters["uploads/frame"] = double(uploads) / double(state.iterations());
        state.counters["worst uploads"] = double(worst);
        state.counters["textures/frame"] = double(2 * resident);
        // Base and dark on 120 shapes plus a glow on 60 of them: 240 + 60 = 300.
        state.counters["bindings/frame"] = double(2 * kShapes + kShapes / 2);
    }
    NiDX7Devices::Shutdown();
    // The fake system is a local of this function, so the global pointer to it must be cleared
    // before returning.
    gfx::SetSystem(nullptr);
}

BENCHMARK(BM_TexturedFrame)->Unit(benchmark::kMillisecond)->MinTime(1.0);
BENCHMARK(BM_UntexturedFrame)->Unit(benchmark::kMillisecond)->MinTime(1.0);
BENCHMARK(BM_DirectTexturedFrame)->Unit(benchmark::kMillisecond)->MinTime(1.0);
BENCHMARK(BM_ThrashFrame)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    NiRegisterEngineClasses();
    // The converter is installed before any benchmark builds a texture and removed only when all
    // have run; the result is kept so it can be returned after that.
    NiImageConverter::SetConverter(new NiDevImageConverter);
    const int result = bench_gl::RunGLBenchmarks(
        argc, argv, kWidth, kHeight,
        "Texture-stage pipeline. Frame of 120 shapes (24,000 triangles) with 60 textures of 256x256 with\n"
        "mipmaps, base and dark maps paired on every shape and a glow pass on every other, at 640x480 on\n"
        "the OpenGL back end (BM_TexturedFrame), beside the same shapes untextured (BM_UntexturedFrame)\n"
        "and beside direct GL binding the same textures in the same passes (BM_DirectTexturedFrame).\n"
        "Goal: BM_TexturedFrame within 1.3x of BM_DirectTexturedFrame.\n"
        "BM_ThrashFrame: the fake device holds 30 such textures and every frame draws 60; uploads/frame\n"
        "counts placements into texture memory, at most one per binding (bindings/frame).\n");
    NiImageConverter::SetConverter(nullptr);
    return result;
}
