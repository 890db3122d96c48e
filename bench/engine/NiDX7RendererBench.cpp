// The device renderer. Frame time of a scene of 200 shapes (100,000
// triangles, 30 materials, 8 lights, 20% alpha-blended) at 640x480 on the
// OpenGL back end, beside direct GL drawing the same vertex buffers with the
// same states; and the submission rate through cull, accumulate and draw on
// the fake device.
#include "../BenchMain.h"
#include "engine/NiEngineRegistration.h"
#include "engine/geometry/NiTriShape.h"
#include "engine/render/NiCamera.h"
#include "engine/render/NiClusterAccumulator.h"
#include "engine/render/NiDX7Renderer.h"
#include "engine/render/device/NiDX7DeviceDesc.h"
#include "engine/scene/NiAlphaProperty.h"
#include "engine/scene/NiLight.h"
#include "engine/scene/NiMaterialProperty.h"
#include "engine/scene/NiNode.h"
#include "platform/gfx/fake/GfxFake.h"
#include "platform/gfx/gl/GfxGL.h"

#define GL_GLEXT_PROTOTYPES 1
#include <GL/gl.h>
#include <GL/glext.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <vector>

namespace {

constexpr unsigned kShapes = 200, kMaterials = 30, kLights = 8;
constexpr unsigned kCols = 25, kRows = 10; // quads per shape: 500 triangles
constexpr unsigned kVerts = (kCols + 1) * (kRows + 1);
constexpr std::uint32_t kWidth = 640, kHeight = 480;

struct SceneData {
    std::vector<NiPoint3> positions, normals;
    std::vector<std::uint16_t> indices;
    NiColor diffuse[kMaterials];
    NiPoint3 offsets[kShapes];
    NiPoint3 lightDirections[kLights];
    bool alpha[kShapes];

    SceneData()
    {
        for (unsigned r = 0; r <= kRows; ++r)
            for (unsigned c = 0; c <= kCols; ++c) {
                const float y = float(r) / kRows, z = float(c) / kCols;
                positions.emplace_back(0.1f * std::sin(7.0f * z), y, z);
                normals.emplace_back(-1.0f, 0.0f, 0.0f);
            }
        for (unsigned r = 0; r < kRows; ++r)
            for (unsigned c = 0; c < kCols; ++c) {
                const std::uint16_t a = std::uint16_t(r * (kCols + 1) + c), b = std::uint16_t(a + 1),
                                    d = std::uint16_t(a + kCols + 1), e = std::uint16_t(d + 1);
                indices.insert(indices.end(), {a, b, e, a, e, d});
            }
        for (unsigned m = 0; m < kMaterials; ++m)
            diffuse[m] = NiColor(float(m % 3) / 2, float(m % 5) / 4, float(m % 7) / 6);
        for (unsigned s = 0; s < kShapes; ++s) {
            offsets[s] = NiPoint3(12.0f + 0.01f * s, -5.0f + float(s / 20), -9.0f + 0.9f * float(s % 20));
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

NiPointer<NiNode> BuildScene()
{
    const SceneData& d = Data();
    NiPointer<NiNode> root = new NiNode;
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
    for (unsigned s = 0; s < kShapes; ++s) {
        auto* p = new NiPoint3[kVerts];
        auto* n = new NiPoint3[kVerts];
        auto* list = new std::uint16_t[d.indices.size()];
        std::copy(d.positions.begin(), d.positions.end(), p);
        std::copy(d.normals.begin(), d.normals.end(), n);
        std::copy(d.indices.begin(), d.indices.end(), list);
        auto* shape =
            new NiTriShape(kVerts, p, n, nullptr, nullptr, std::uint16_t(d.indices.size() / 3), list);
        shape->SetTranslate(d.offsets[s]);
        shape->AttachProperty(materials[s % kMaterials]);
        if (d.alpha[s])
            shape->AttachProperty(blend);
        root->AttachChild(shape);
    }
    for (unsigned l = 0; l < kLights; ++l) {
        auto* light = new NiDirectionalLight;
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

NiPointer<NiCamera> MakeCamera(NiRenderer* renderer, NiNode* scene)
{
    NiPointer<NiCamera> camera = new NiCamera;
    camera->SetFrustum({-0.5f, 0.5f, 0.375f, -0.375f, 1.0f, 40.0f});
    camera->Update(0.0f);
    camera->SetRenderer(renderer);
    camera->SetScene(scene);
    return camera;
}

gfx::Window s_pkWindow = nullptr;

void BM_RendererFrame(benchmark::State& state)
{
    NiDX7Devices::Shutdown();
    gfx::SetSystem(nullptr);
    NiPointer<NiDX7Renderer> renderer =
        NiDX7Renderer::Create(0, 0, 0, NiDX7Renderer::CREATE_ZBUFFER_STENCIL, s_pkWindow, nullptr, nullptr);
    if (!renderer) {
        state.SkipWithError("no renderer");
        return;
    }
    renderer->SetAccumulator(new NiAlphaAccumulator);
    NiPointer<NiNode> scene = BuildScene();
    NiPointer<NiCamera> camera = MakeCamera(renderer, scene);
    for (auto _ : state) {
        camera->ClearViewport(NiRenderer::CLEAR_ALL);
        camera->RenderScene();
        glFinish();
    }
    state.SetItemsProcessed(std::int64_t(state.iterations()) * kShapes);
    camera = nullptr;
    renderer = nullptr;
    NiDX7Devices::Shutdown();
}

// The same frame with direct GL calls: one buffer per shape, fixed-function
// lights and materials, the alpha shapes last with blending.
void BM_DirectFrame(benchmark::State& state)
{
    const SceneData& d = Data();
    GLuint fbo = 0, color = 0, depth = 0;
    glGenFramebuffers(1, &fbo);
    glBindFramebuffer(GL_FRAMEBUFFER, fbo);
    glGenRenderbuffers(1, &color);
    glBindRenderbuffer(GL_RENDERBUFFER, color);
    glRenderbufferStorage(GL_RENDERBUFFER, GL_RGBA8, kWidth, kHeight);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, color);
    glGenRenderbuffers(1, &depth);
    glBindRenderbuffer(GL_RENDERBUFFER, depth);
    glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH24_STENCIL8, kWidth, kHeight);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_STENCIL_ATTACHMENT, GL_RENDERBUFFER, depth);
    std::vector<float> interleaved;
    for (unsigned v = 0; v < kVerts; ++v) {
        const NiPoint3 &p = d.positions[v], &n = d.normals[v];
        interleaved.insert(interleaved.end(), {p.x, p.y, p.z, n.x, n.y, n.z, 0.0f, 0.0f});
    }
    std::vector<GLuint> buffers(kShapes);
    glGenBuffers(GLsizei(kShapes), buffers.data());
    for (GLuint b : buffers) {
        glBindBuffer(GL_ARRAY_BUFFER, b);
        glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(interleaved.size() * sizeof(float)), interleaved.data(),
                     GL_STATIC_DRAW);
    }
    // Whatever state an earlier benchmark left behind is reset first.
    glDisableClientState(GL_COLOR_ARRAY);
    glDisableClientState(GL_SECONDARY_COLOR_ARRAY);
    for (int unit = 7; unit >= 0; --unit) {
        glClientActiveTexture(GL_TEXTURE0 + unit);
        glDisableClientState(GL_TEXTURE_COORD_ARRAY);
        glActiveTexture(GL_TEXTURE0 + unit);
        glBindTexture(GL_TEXTURE_2D, 0);
        glDisable(GL_TEXTURE_2D);
        glMatrixMode(GL_TEXTURE);
        glLoadIdentity();
    }
    for (GLenum cap :
         {GL_FOG, GL_STENCIL_TEST, GL_ALPHA_TEST, GL_BLEND, GL_COLOR_SUM, GL_COLOR_MATERIAL, GL_SCISSOR_TEST})
        glDisable(cap);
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
    for (auto _ : state) {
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
            for (unsigned s = 0; s < kShapes; ++s) {
                if (d.alpha[s] != (pass == 1))
                    continue;
                const NiColor& c = d.diffuse[s % kMaterials];
                const GLfloat material[4] = {c.r, c.g, c.b, 0.6f};
                glMaterialfv(GL_FRONT_AND_BACK, GL_AMBIENT_AND_DIFFUSE, material);
                glPushMatrix();
                glTranslatef(d.offsets[s].x, d.offsets[s].y, d.offsets[s].z);
                glBindBuffer(GL_ARRAY_BUFFER, buffers[s]);
                glEnableClientState(GL_VERTEX_ARRAY);
                glEnableClientState(GL_NORMAL_ARRAY);
                glVertexPointer(3, GL_FLOAT, 32, nullptr);
                glNormalPointer(GL_FLOAT, 32, reinterpret_cast<const void*>(12));
                glDrawElements(GL_TRIANGLES, GLsizei(d.indices.size()), GL_UNSIGNED_SHORT, d.indices.data());
                glPopMatrix();
            }
        }
        glDisable(GL_BLEND);
        glDepthMask(GL_TRUE);
        glFinish();
    }
    state.SetItemsProcessed(std::int64_t(state.iterations()) * kShapes);
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    glDisableClientState(GL_VERTEX_ARRAY);
    glDisableClientState(GL_NORMAL_ARRAY);
    glDisable(GL_LIGHTING);
    glDeleteBuffers(GLsizei(kShapes), buffers.data());
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    glDeleteFramebuffers(1, &fbo);
    glDeleteRenderbuffers(1, &color);
    glDeleteRenderbuffers(1, &depth);
}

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
        NiPointer<NiNode> scene = BuildScene();
        NiPointer<NiCamera> camera = MakeCamera(renderer, scene);
        gfx::FakeDevice* device = system.lastDevice;
        std::uint64_t states = 0, draws = 0;
        for (auto _ : state) {
            const std::uint32_t before = device->renderStateSets;
            camera->RenderScene();
            states += device->renderStateSets - before;
            draws += device->draws.size();
            device->draws.clear();
        }
        state.SetItemsProcessed(std::int64_t(state.iterations()) * kShapes);
        state.counters["states/frame"] = double(states) / double(state.iterations());
        state.counters["draws/frame"] = double(draws) / double(state.iterations());
    }
    NiDX7Devices::Shutdown();
    gfx::SetSystem(nullptr);
}

BENCHMARK(BM_RendererFrame)->Unit(benchmark::kMillisecond)->MinTime(1.0);
BENCHMARK(BM_DirectFrame)->Unit(benchmark::kMillisecond)->MinTime(1.0);
BENCHMARK(BM_FakeSubmission)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char** argv)
{
    if (!std::getenv("SDL_VIDEODRIVER"))
        setenv("SDL_VIDEODRIVER", "offscreen", 1);
    NiRegisterEngineClasses();
    s_pkWindow = gfx::CreateGLWindow("bench", kWidth, kHeight, false);
    // A display held for the whole run keeps the shared GL context current
    // for the direct calls.
    gfx::Display* display = nullptr;
    if (!s_pkWindow || gfx::Failed(gfx::GetGLSystem()->CreateDisplay(nullptr, &display))) {
        std::printf("no OpenGL context\n");
        return 1;
    }
    const int result = RunBenchmarksWithLegend(
        argc, argv,
        "Device renderer. Frame of 200 shapes (100,000 triangles, 30 materials, 8 lights, 20% "
        "alpha-blended)\n"
        "at 640x480 on the OpenGL back end (BM_RendererFrame: clear, camera draw, sorted alpha) beside\n"
        "direct GL drawing the same buffers with the same states (BM_DirectFrame). Goal: within 1.25x.\n"
        "Submission on the fake device (BM_FakeSubmission): shapes per second through cull, accumulate\n"
        "and draw; goal at least 500,000 shapes/s. states/frame counts render states reaching the device\n"
        "after the caches; an uncached renderer would set about 30 per draw (draws/frame x 30).\n");
    display->Release();
    gfx::DestroyGLWindow(s_pkWindow);
    return result;
}
