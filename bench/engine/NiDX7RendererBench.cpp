// The device renderer at track scale. Frame time of 128, 512 and 2,048
// textured, lit shapes (256 triangles each, 60 textures of 256x256 with
// mipmaps, 30 materials, 8 lights, a fifth alpha-blended) at 640x480 on the
// OpenGL back end through the camera draw and the alpha accumulator, beside a
// plain GL program drawing the same geometry with the same textures and
// states; and the submission rate through cull, accumulate and draw on the
// fake device.
#include "../BenchGL.h"
#include "engine/NiEngineRegistration.h"
#include "engine/geometry/NiTriShape.h"
#include "engine/image/NiPixelData.h"
#include "engine/render/NiClusterAccumulator.h"
#include "engine/scene/NiAlphaProperty.h"
#include "engine/scene/NiLight.h"
#include "engine/scene/NiMaterialProperty.h"
#include "engine/scene/NiTexturingProperty.h"
#include "engine/texture/NiSourceTexture.h"
#include "platform/gfx/fake/GfxFake.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

constexpr unsigned kMaxShapes = 2048, kMaterials = 30, kLights = 8, kTextures = 60, kTextureSize = 256;
constexpr unsigned kCols = 16, kRows = 8; // quads per shape: 256 triangles
constexpr unsigned kVerts = (kCols + 1) * (kRows + 1);
constexpr unsigned kSlotCols = 64, kSlotRows = 32; // one slot per shape, facing the camera
constexpr std::uint32_t kWidth = 640, kHeight = 480;
constexpr unsigned kWarmFrames = 2; // untimed frames before the timed ones

struct SceneData {
    std::vector<NiPoint3> positions, normals;
    std::vector<NiPoint2> uvs;
    std::vector<std::uint16_t> indices;
    std::vector<std::uint32_t> texels[kTextures]; // RGBA bytes of each texture's top level
    NiColor diffuse[kMaterials];
    NiPoint3 offsets[kMaxShapes];
    NiPoint3 lightDirections[kLights];
    bool alpha[kMaxShapes];

    SceneData()
    {
        // A small curved sheet in the y-z plane, seen from -x.
        const float w = 9.0f / kSlotCols, h = 7.0f / kSlotRows;
        for (unsigned r = 0; r <= kRows; ++r)
            for (unsigned c = 0; c <= kCols; ++c) {
                const float v = float(r) / kRows, u = float(c) / kCols;
                positions.emplace_back(0.05f * std::sin(7.0f * u), v * h * 0.9f, u * w * 0.9f);
                normals.emplace_back(-1.0f, 0.0f, 0.0f);
                uvs.emplace_back(u, v);
            }
        for (unsigned r = 0; r < kRows; ++r)
            for (unsigned c = 0; c < kCols; ++c) {
                const std::uint16_t a = std::uint16_t(r * (kCols + 1) + c), b = std::uint16_t(a + 1),
                                    d = std::uint16_t(a + kCols + 1), e = std::uint16_t(d + 1);
                indices.insert(indices.end(), {a, b, e, a, e, d});
            }
        for (unsigned t = 0; t < kTextures; ++t) {
            texels[t].resize(kTextureSize * kTextureSize);
            for (unsigned y = 0; y < kTextureSize; ++y)
                for (unsigned x = 0; x < kTextureSize; ++x)
                    texels[t][y * kTextureSize + x] = 0xFF000000u | ((x * 7 + t * 13) & 0xFF) << 16 |
                                                      ((y * 5 + t * 29) & 0xFF) << 8 | (((x ^ y) + t) & 0xFF);
        }
        for (unsigned m = 0; m < kMaterials; ++m)
            diffuse[m] = NiColor(0.5f + float(m % 3) / 4, 0.5f + float(m % 5) / 8, 0.5f + float(m % 7) / 12);
        for (unsigned s = 0; s < kMaxShapes; ++s) {
            offsets[s] = NiPoint3(10.0f + 0.001f * float(s), -3.5f + h * float(s / kSlotCols % kSlotRows),
                                  -4.5f + w * float(s % kSlotCols));
            alpha[s] = s % 5 == 0;
        }
        for (unsigned l = 0; l < kLights; ++l)
            lightDirections[l] = NiPoint3(1.0f, -0.1f * l, 0.05f * l);
    }
};

const SceneData& Data()
{
    static SceneData data;
    return data;
}

NiPointer<NiNode> BuildScene(unsigned shapes)
{
    const SceneData& d = Data();
    NiPointer<NiNode> root = new NiNode;
    NiTexturingProperty* texturing[kTextures];
    const NiTexture::FormatPreferences mipmapped(NiTexture::FormatPreferences::PIXEL_LAYOUT_DEFAULT,
                                                 NiTexture::FormatPreferences::MIPMAP_YES,
                                                 NiTexture::FormatPreferences::ALPHA_DEFAULT);
    for (unsigned t = 0; t < kTextures; ++t) {
        NiPointer<NiPixelData> pixels = new NiPixelData(kTextureSize, kTextureSize, NiPixelFormat::RGBA32, 1);
        std::memcpy(pixels->GetPixels(0), d.texels[t].data(), d.texels[t].size() * 4);
        texturing[t] = new NiTexturingProperty;
        texturing[t]->SetBaseTexture(NiSourceTexture::CreateFromPixelData(pixels, mipmapped));
        texturing[t]->SetBaseFilterMode(NiTexturingProperty::FILTER_TRILERP);
    }
    NiMaterialProperty* materials[kMaterials];
    for (unsigned m = 0; m < kMaterials; ++m) {
        materials[m] = new NiMaterialProperty;
        materials[m]->SetDiffuseColor(d.diffuse[m]);
        materials[m]->SetAmbientColor(d.diffuse[m]);
        materials[m]->SetAlpha(0.6f);
    }
    auto* blend = new NiAlphaProperty;
    blend->SetAlphaBlending(true);
    blend->SetSrcBlendMode(NiAlphaProperty::ALPHA_SRCALPHA);
    blend->SetDestBlendMode(NiAlphaProperty::ALPHA_INVSRCALPHA);
    for (unsigned s = 0; s < shapes; ++s) {
        auto* p = new NiPoint3[kVerts];
        auto* n = new NiPoint3[kVerts];
        auto* uv = new NiPoint2[kVerts];
        auto* list = new std::uint16_t[d.indices.size()];
        std::copy(d.positions.begin(), d.positions.end(), p);
        std::copy(d.normals.begin(), d.normals.end(), n);
        std::copy(d.uvs.begin(), d.uvs.end(), uv);
        std::copy(d.indices.begin(), d.indices.end(), list);
        auto* shape = new NiTriShape(kVerts, p, n, nullptr, uv, std::uint16_t(d.indices.size() / 3), list);
        shape->SetTranslate(d.offsets[s]);
        shape->AttachProperty(materials[s % kMaterials]);
        shape->AttachProperty(texturing[s % kTextures]);
        if (d.alpha[s])
            shape->AttachProperty(blend);
        root->AttachChild(shape);
    }
    for (unsigned l = 0; l < kLights; ++l) {
        auto* light = new NiDirectionalLight;
        // The light shines along its rotation's first column: the plain GL
        // frame's direction of the same light.
        NiPoint3 along = d.lightDirections[l];
        along.Normalize();
        NiPoint3 up = NiPoint3(0.0f, 1.0f, 0.0f) - along * along.y;
        up.Normalize();
        NiMatrix3 rotate;
        rotate.SetColumns(along, up, along.Cross(up));
        light->SetRotate(rotate);
        light->SetDiffuseColor(NiColor(0.2f, 0.2f, 0.2f));
        light->SetAmbientColor(NiColor(0.02f, 0.02f, 0.02f));
        root->AttachChild(light);
        root->AttachEffect(light);
    }
    root->Update(0.0f);
    root->UpdatePropertyState();
    root->UpdateEffectState();
    return root;
}

// The vertices of every shape as they move in a dynamic frame: the sheet's
// ripple shifts with the frame number.
void Ripple(NiPoint3* out, unsigned frame)
{
    const SceneData& d = Data();
    const float phase = 0.1f * float(frame % 64);
    for (unsigned v = 0; v < kVerts; ++v) {
        out[v] = d.positions[v];
        out[v].x = 0.05f * std::sin(7.0f * float(v % (kCols + 1)) / kCols + phase);
    }
}

// The renderer's frame; a dynamic one rewrites every shape's vertices before
// it, as morphs and skins do: the vertex buffers are refilled each frame and
// stream to GL.
void RendererFrame(benchmark::State& state, bool dynamic)
{
    NiPointer<NiDX7Renderer> renderer = bench_gl::CreateRenderer();
    if (!renderer) {
        state.SkipWithError("no renderer");
        return;
    }
    renderer->SetAccumulator(new NiAlphaAccumulator);
    const unsigned shapes = unsigned(state.range(0));
    NiPointer<NiNode> scene = BuildScene(shapes);
    NiPointer<NiCamera> camera = bench_gl::MakeCamera(renderer, scene);
    std::vector<NiGeometryData*> data;
    if (dynamic)
        for (unsigned s = 0; s < shapes; ++s)
            data.push_back(static_cast<NiTriShape*>(scene->GetAt(s))->GetModelData());
    unsigned frame = 0;
    auto draw = [&] {
        ++frame;
        for (NiGeometryData* shape : data) {
            Ripple(shape->GetVertices(), frame);
            shape->SetChangeFlags(NiGeometryData::VERTEX_MASK);
        }
        camera->ClearViewport(NiRenderer::CLEAR_ALL);
        camera->RenderScene();
        glFinish();
    };
    // Frames before the timed ones: textures, buffers and the driver's
    // compiled state variants are made once, as in a running game.
    for (unsigned f = 0; f < kWarmFrames; ++f)
        draw();
    for (auto _ : state)
        draw();
    state.SetItemsProcessed(std::int64_t(state.iterations()) * shapes);
    camera = nullptr;
    renderer = nullptr;
    NiDX7Devices::Shutdown();
}

void BM_RendererFrame(benchmark::State& state) { RendererFrame(state, false); }
void BM_RendererDynamicFrame(benchmark::State& state) { RendererFrame(state, true); }

// The same frame with direct GL calls, as a GL programmer would write it:
// every shape's vertices in one buffer object and its indices in another,
// uploaded once and addressed by offsets; the same mipmapped textures
// modulated by fixed-function lights and materials; the alpha shapes last
// with blending. (A buffer object per shape costs the software driver far
// more in its first frames and makes the figure swing from run to run.)
void DirectFrame(benchmark::State& state, bool dynamic)
{
    const SceneData& d = Data();
    const unsigned shapes = unsigned(state.range(0));
    const bench_gl::OffscreenFramebuffer target(kWidth, kHeight);
    std::vector<float> interleaved;
    for (unsigned v = 0; v < kVerts; ++v) {
        const NiPoint3 &p = d.positions[v], &n = d.normals[v];
        interleaved.insert(interleaved.end(), {p.x, p.y, p.z, n.x, n.y, n.z, d.uvs[v].x, d.uvs[v].y});
    }
    // Each shape's own copy of its vertices and indices, as the renderer's shapes have.
    const std::size_t vertexBytes = interleaved.size() * sizeof(float), indexBytes = d.indices.size() * 2;
    GLuint buffers[2] = {};
    glGenBuffers(2, buffers);
    glBindBuffer(GL_ARRAY_BUFFER, buffers[0]);
    glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(vertexBytes * shapes), nullptr, GL_STATIC_DRAW);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, buffers[1]);
    glBufferData(GL_ELEMENT_ARRAY_BUFFER, GLsizeiptr(indexBytes * shapes), nullptr, GL_STATIC_DRAW);
    for (unsigned s = 0; s < shapes; ++s) {
        glBufferSubData(GL_ARRAY_BUFFER, GLintptr(vertexBytes * s), GLsizeiptr(vertexBytes),
                        interleaved.data());
        glBufferSubData(GL_ELEMENT_ARRAY_BUFFER, GLintptr(indexBytes * s), GLsizeiptr(indexBytes),
                        d.indices.data());
    }
    auto offset = [](std::size_t bytes) { return reinterpret_cast<const void*>(bytes); };
    GLuint textures[kTextures];
    glGenTextures(GLsizei(kTextures), textures);
    // Whatever state an earlier benchmark left behind is reset first.
    glDisableClientState(GL_COLOR_ARRAY);
    glDisableClientState(GL_SECONDARY_COLOR_ARRAY);
    bench_gl::ResetTextureUnits();
    for (GLenum cap :
         {GL_FOG, GL_STENCIL_TEST, GL_ALPHA_TEST, GL_BLEND, GL_COLOR_SUM, GL_COLOR_MATERIAL, GL_SCISSOR_TEST})
        glDisable(cap);
    for (unsigned t = 0; t < kTextures; ++t) {
        glBindTexture(GL_TEXTURE_2D, textures[t]);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, kTextureSize, kTextureSize, 0, GL_RGBA, GL_UNSIGNED_BYTE,
                     d.texels[t].data());
        glGenerateMipmap(GL_TEXTURE_2D);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR_MIPMAP_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    }
    glEnable(GL_TEXTURE_2D);
    glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
    glDepthFunc(GL_LEQUAL);
    glDepthMask(GL_TRUE);
    glColor4f(1, 1, 1, 1);
    glViewport(0, 0, kWidth, kHeight);
    glDepthRange(0.0, 1.0);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glFrustum(-0.5, 0.5, -0.375, 0.375, 1.0, 40.0);
    glMatrixMode(GL_MODELVIEW);
    glEnable(GL_DEPTH_TEST);
    glEnable(GL_CULL_FACE);
    glEnable(GL_LIGHTING);
    glEnable(GL_NORMALIZE);
    glEnableClientState(GL_VERTEX_ARRAY);
    glEnableClientState(GL_NORMAL_ARRAY);
    glEnableClientState(GL_TEXTURE_COORD_ARRAY);
    // A dynamic frame writes every shape's moved vertices into one array and
    // hands it to a new store of the vertex buffer object.
    std::vector<float> moving(interleaved.size() * shapes);
    std::vector<NiPoint3> rippled(kVerts);
    unsigned number = 0;
    auto frame = [&] {
        if (dynamic) {
            ++number;
            for (unsigned s = 0; s < shapes; ++s) {
                Ripple(rippled.data(), number);
                float* out = moving.data() + interleaved.size() * s;
                for (unsigned v = 0; v < kVerts; ++v, out += 8) {
                    const NiPoint3 &p = rippled[v], &n = d.normals[v];
                    const float vertex[8] = {p.x, p.y, p.z, n.x, n.y, n.z, d.uvs[v].x, d.uvs[v].y};
                    std::memcpy(out, vertex, sizeof(vertex));
                }
            }
            glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(moving.size() * sizeof(float)), moving.data(),
                         GL_STREAM_DRAW);
        }
        glClearColor(0, 0, 0, 0);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
        // Camera looking along +x with up +y and right +z.
        glLoadIdentity();
        const GLfloat view[16] = {0, 0, -1, 0, 0, 1, 0, 0, 1, 0, 0, 0, 0, 0, 0, 1};
        glLoadMatrixf(view);
        for (unsigned l = 0; l < kLights; ++l) {
            const NiPoint3& dir = d.lightDirections[l];
            const GLfloat position[4] = {-dir.x, -dir.y, -dir.z, 0.0f};
            const GLfloat diffuse[4] = {0.2f, 0.2f, 0.2f, 1}, ambient[4] = {0.02f, 0.02f, 0.02f, 1};
            glEnable(GL_LIGHT0 + l);
            glLightfv(GL_LIGHT0 + l, GL_POSITION, position);
            glLightfv(GL_LIGHT0 + l, GL_DIFFUSE, diffuse);
            glLightfv(GL_LIGHT0 + l, GL_AMBIENT, ambient);
        }
        for (int pass = 0; pass < 2; ++pass) {
            if (pass == 1) {
                glEnable(GL_BLEND);
                glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
                glDepthMask(GL_FALSE);
            }
            for (unsigned s = 0; s < shapes; ++s) {
                if (d.alpha[s] != (pass == 1))
                    continue;
                const NiColor& c = d.diffuse[s % kMaterials];
                const GLfloat material[4] = {c.r, c.g, c.b, 0.6f};
                glMaterialfv(GL_FRONT_AND_BACK, GL_AMBIENT_AND_DIFFUSE, material);
                glPushMatrix();
                glTranslatef(d.offsets[s].x, d.offsets[s].y, d.offsets[s].z);
                glBindTexture(GL_TEXTURE_2D, textures[s % kTextures]);
                const std::size_t base = vertexBytes * s;
                glVertexPointer(3, GL_FLOAT, 32, offset(base));
                glNormalPointer(GL_FLOAT, 32, offset(base + 12));
                glTexCoordPointer(2, GL_FLOAT, 32, offset(base + 24));
                glDrawElements(GL_TRIANGLES, GLsizei(d.indices.size()), GL_UNSIGNED_SHORT,
                               offset(indexBytes * s));
                glPopMatrix();
            }
        }
        glDisable(GL_BLEND);
        glDepthMask(GL_TRUE);
        glFinish();
    };
    // Untimed frames first, as for the renderer.
    for (unsigned f = 0; f < kWarmFrames; ++f)
        frame();
    for (auto _ : state)
        frame();
    state.SetItemsProcessed(std::int64_t(state.iterations()) * shapes);
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
    glDisableClientState(GL_VERTEX_ARRAY);
    glDisableClientState(GL_NORMAL_ARRAY);
    glDisableClientState(GL_TEXTURE_COORD_ARRAY);
    glDisable(GL_LIGHTING);
    glDisable(GL_TEXTURE_2D);
    glBindTexture(GL_TEXTURE_2D, 0);
    glDeleteTextures(GLsizei(kTextures), textures);
    glDeleteBuffers(2, buffers);
}

void BM_DirectFrame(benchmark::State& state) { DirectFrame(state, false); }
void BM_DirectDynamicFrame(benchmark::State& state) { DirectFrame(state, true); }

// Submission through cull, accumulate and draw on the fake device; the
// device's record of draws is emptied each frame. Also counts the render
// states that reach the device per frame, and the draws.
void BM_FakeSubmission(benchmark::State& state)
{
    gfx::FakeSystem system(gfx::FakeProfile::SingleCard());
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
        renderer->SetAccumulator(new NiAlphaAccumulator);
        NiPointer<NiNode> scene = BuildScene(512);
        NiPointer<NiCamera> camera = bench_gl::MakeCamera(renderer, scene);
        gfx::FakeDevice* device = system.lastDevice;
        std::uint64_t states = 0, draws = 0;
        for (auto _ : state) {
            const std::uint32_t before = device->renderStateSets;
            camera->RenderScene();
            states += device->renderStateSets - before;
            draws += device->draws.size();
            device->draws.clear();
        }
        state.SetItemsProcessed(std::int64_t(state.iterations()) * 512);
        state.counters["states/frame"] = double(states) / double(state.iterations());
        state.counters["draws/frame"] = double(draws) / double(state.iterations());
    }
    NiDX7Devices::Shutdown();
    gfx::SetSystem(nullptr);
}

// Each size renderer then plain GL, so the two share the machine's state.
void Sizes(benchmark::internal::Benchmark* b) { b->Arg(128)->Arg(512)->Arg(2048); }
BENCHMARK(BM_RendererFrame)->Apply(Sizes)->Unit(benchmark::kMillisecond)->MinTime(1.0);
BENCHMARK(BM_DirectFrame)->Apply(Sizes)->Unit(benchmark::kMillisecond)->MinTime(1.0);
BENCHMARK(BM_RendererDynamicFrame)->Arg(512)->Unit(benchmark::kMillisecond)->MinTime(1.0);
BENCHMARK(BM_DirectDynamicFrame)->Arg(512)->Unit(benchmark::kMillisecond)->MinTime(1.0);
BENCHMARK(BM_FakeSubmission)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char** argv)
{
    NiRegisterEngineClasses();
    return bench_gl::RunGLBenchmarks(
        argc, argv, kWidth, kHeight,
        "Device renderer at track scale. Frame of 128, 512 and 2,048 shapes (256 triangles each, 60\n"
        "textures 256x256 mipmapped, 30 materials, 8 lights, a fifth alpha-blended) at 640x480 on the\n"
        "OpenGL back end (BM_RendererFrame: clear, camera draw, sorted alpha) beside a plain GL program\n"
        "drawing the same geometry from buffer objects with the same textures and states (BM_DirectFrame).\n"
        "Goal: at most 1.25x plain GL at every size; growth 512 -> 2,048 within 1.2x of plain GL's.\n"
        "Dynamic frames (BM_RendererDynamicFrame, BM_DirectDynamicFrame): 512 shapes whose vertices move\n"
        "every frame; the renderer refills its vertex buffers and streams them through the GL back end's\n"
        "ring, plain GL hands one array of all moved vertices to a new buffer store.\n"
        "Submission on the fake device (BM_FakeSubmission): shapes per second through cull, accumulate\n"
        "and draw; goal at least 500,000 shapes/s. states/frame counts render states reaching the device\n"
        "after the caches; an uncached renderer would set about 30 per draw (draws/frame x 30).\n");
}
