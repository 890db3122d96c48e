// Corona passes per frame on the OpenGL back end at 640x480: 32 coronas in
// front of and behind a wall, each with the hidden-point test, claimed by
// their draw and run through the manager's visibility update (one depth
// probe each, asked as device queries) and sprite draw (BM_CoronaPasses);
// the 32 probe tests one by one with their pixel reads (BM_ProbeTests);
// beside plain GL asking 32 occlusion queries of the same points against the
// same wall, a small square per point at its depth, all issued and then all
// read (BM_GLOcclusionQueries), and the same followed by a blended sprite per
// visible point (BM_GLQueriesAndSprites).
#include "../BenchGL.h"
#include "effects/VoskNiCorona.h"
#include "effects/VoskNiRuntimeLightingManager.h"
#include "engine/NiEngineRegistration.h"
#include "engine/geometry/NiTriShape.h"
#include "engine/scene/NiVertexColorProperty.h"

#include <cstdio>
#include <cstdlib>
#include <vector>

namespace {

constexpr std::uint32_t kWidth = 640, kHeight = 480;
constexpr int kCoronas = 32;
// The camera looks along +x from the origin (up +y, right +z); the wall at
// x = 20 covers the right half of the view.
constexpr float kWall = 20.0f;
constexpr float kNear = 1.0f, kFar = 1000.0f;

// The corona points: a grid of 8 x 4, half of them behind the wall.
std::vector<NiPoint3> Points()
{
    std::vector<NiPoint3> points;
    for (int i = 0; i < kCoronas; ++i) {
        const float y = -6.0f + 4.0f * float(i / 8);
        const float z = -14.0f + 4.0f * float(i % 8);
        points.emplace_back(30.0f + float(i % 3), y, z);
    }
    return points;
}

NiTriShape* Wall()
{
    auto* p = new NiPoint3[4]{{kWall, -40, 0}, {kWall, -40, 40}, {kWall, 40, 40}, {kWall, 40, 0}};
    auto* n = new NiPoint3[4]{{-1, 0, 0}, {-1, 0, 0}, {-1, 0, 0}, {-1, 0, 0}};
    const NiColorA grey(0.4f, 0.4f, 0.4f, 1.0f);
    auto* colors = new NiColorA[4]{grey, grey, grey, grey};
    auto* shape = new NiTriShape(4, p, n, colors, nullptr, 2, new std::uint16_t[6]{0, 1, 2, 0, 2, 3});
    auto* v = new NiVertexColorProperty;
    v->SetSourceMode(NiVertexColorProperty::SOURCE_EMISSIVE);
    v->SetLightingMode(NiVertexColorProperty::LIGHTING_E);
    shape->AttachProperty(v);
    return shape;
}

struct CoronaScene {
    NiPointer<NiDX7Renderer> renderer;
    NiPointer<NiNode> root;
    NiPointer<NiCamera> camera;
    CVoskNiRuntimeLightingManager* manager = nullptr;
    std::vector<CVoskNiCorona*> coronas;

    bool Make()
    {
        renderer = bench_gl::CreateRenderer();
        if (!renderer)
            return false;
        root = new NiNode;
        root->AttachChild(Wall());
        manager = new CVoskNiRuntimeLightingManager(renderer, nullptr, nullptr);
        CVoskNiCorona::SetRayCastSettings(true, 100.0f);
        for (const NiPoint3& p : Points()) {
            auto* corona = new CVoskNiCorona(root, "", manager);
            corona->SetTranslation(p);
            corona->SetVisibilityTest(CVoskNiCorona::TEST_RAYCAST);
            corona->m_fFadeInSpeed = corona->m_fFadeOutSpeed = 4.0f;
            coronas.push_back(corona);
        }
        root->Update(0.0f);
        root->UpdatePropertyState();
        root->UpdateEffectState();
        camera = bench_gl::MakeCamera(renderer, root, kFar);
        return true;
    }
    // The scene without its coronas' passes: the wall and its depth.
    void DrawScene()
    {
        camera->ClearViewport(NiRenderer::CLEAR_ALL);
        camera->RenderScene();
    }
    ~CoronaScene()
    {
        camera = nullptr;
        coronas.clear();
        root = nullptr;
        delete manager;
        renderer = nullptr;
        NiDX7Devices::Shutdown();
        CVoskNiCorona::ForgetRayCastSettings();
    }
};

void BM_CoronaPasses(benchmark::State& state)
{
    CoronaScene scene;
    if (!scene.Make()) {
        state.SkipWithError("no renderer");
        return;
    }
    scene.DrawScene();
    std::uint64_t visible = 0;
    for (auto _ : state) {
        // The engine reaches each corona, then the passes after the scene.
        for (CVoskNiCorona* corona : scene.coronas)
            corona->Draw(scene.camera);
        scene.manager->RenderFrame(1.0f / 60.0f, scene.camera);
        glFinish();
    }
    for (CVoskNiCorona* corona : scene.coronas)
        visible += corona->GetInstance(0) && corona->GetInstance(0)->IsVisible() ? 1 : 0;
    state.counters["visible"] = double(visible);
    state.SetItemsProcessed(std::int64_t(state.iterations()) * kCoronas);
}

void BM_ProbeTests(benchmark::State& state)
{
    CoronaScene scene;
    if (!scene.Make()) {
        state.SkipWithError("no renderer");
        return;
    }
    scene.DrawScene();
    const std::vector<NiPoint3> points = Points();
    int visible = 0;
    for (auto _ : state) {
        visible = 0;
        for (const NiPoint3& p : points)
            visible += scene.manager->IsPointVisible(p, 0.0f, scene.camera) ? 1 : 0;
        glFinish();
    }
    state.counters["visible"] = double(visible);
    state.SetItemsProcessed(std::int64_t(state.iterations()) * kCoronas);
}

// Plain GL: the same wall into a framebuffer of its own, then per frame one
// query per point (a 10-pixel square at the point's depth, colour and depth
// writes off), all issued before the first result is read; with sprites, a
// blended square of the corona's size is drawn at each visible point after
// the queries and the frame is finished, as the corona passes do.
void GLOcclusionQueries(benchmark::State& state, bool sprites)
{
    const bench_gl::OffscreenFramebuffer target(kWidth, kHeight);
    glViewport(0, 0, kWidth, kHeight);
    glDisable(GL_LIGHTING);
    glDisable(GL_TEXTURE_2D);
    glDisable(GL_BLEND);
    glDisable(GL_CULL_FACE);
    glDisableClientState(GL_COLOR_ARRAY);
    glDisableClientState(GL_NORMAL_ARRAY);
    glDisableClientState(GL_TEXTURE_COORD_ARRAY);
    glDisableClientState(GL_VERTEX_ARRAY);
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
    // Eye space: x right, y up, looking down -z; the scene's +x is the view
    // direction, +z right and +y up.
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glFrustum(-0.5 * kNear, 0.5 * kNear, -0.375 * kNear, 0.375 * kNear, kNear, kFar);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    glClearColor(0, 0, 0, 1);
    glClearDepth(1.0);
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LEQUAL);
    glDepthMask(GL_TRUE);
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    glColor3f(0.4f, 0.4f, 0.4f);
    glBegin(GL_QUADS);
    glVertex3f(0, -40, -kWall);
    glVertex3f(40, -40, -kWall);
    glVertex3f(40, 40, -kWall);
    glVertex3f(0, 40, -kWall);
    glEnd();

    const std::vector<NiPoint3> points = Points();
    GLuint queries[kCoronas];
    glGenQueries(kCoronas, queries);
    int visible = 0;
    for (auto _ : state) {
        glDepthMask(GL_FALSE);
        glColorMask(GL_FALSE, GL_FALSE, GL_FALSE, GL_FALSE);
        for (int i = 0; i < kCoronas; ++i) {
            const NiPoint3& p = points[std::size_t(i)];
            // Five pixels either way at the point's distance.
            const float h = 5.0f / float(kWidth) * p.x;
            glBeginQuery(GL_SAMPLES_PASSED, queries[i]);
            glBegin(GL_QUADS);
            glVertex3f(p.z - h, p.y - h, -p.x);
            glVertex3f(p.z + h, p.y - h, -p.x);
            glVertex3f(p.z + h, p.y + h, -p.x);
            glVertex3f(p.z - h, p.y + h, -p.x);
            glEnd();
            glEndQuery(GL_SAMPLES_PASSED);
        }
        visible = 0;
        for (int i = 0; i < kCoronas; ++i) {
            GLuint samples = 0;
            glGetQueryObjectuiv(queries[i], GL_QUERY_RESULT, &samples);
            visible += samples > 0 ? 1 : 0;
        }
        glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
        if (sprites) {
            glEnable(GL_BLEND);
            glBlendFunc(GL_SRC_ALPHA, GL_ONE);
            glColor4f(1.0f, 1.0f, 1.0f, 0.8f);
            for (int i = 0; i < kCoronas; ++i) {
                GLuint samples = 0;
                glGetQueryObjectuiv(queries[i], GL_QUERY_RESULT, &samples);
                if (!samples)
                    continue;
                const NiPoint3& p = points[std::size_t(i)];
                const float h = 0.09f * 0.5f * p.x; // the default size at the point's distance
                glBegin(GL_QUADS);
                glVertex3f(p.z - h, p.y - h, -p.x);
                glVertex3f(p.z + h, p.y - h, -p.x);
                glVertex3f(p.z + h, p.y + h, -p.x);
                glVertex3f(p.z - h, p.y + h, -p.x);
                glEnd();
            }
            glDisable(GL_BLEND);
            glFinish();
        }
        glDepthMask(GL_TRUE);
    }
    state.counters["visible"] = double(visible);
    state.SetItemsProcessed(std::int64_t(state.iterations()) * kCoronas);
    glDeleteQueries(kCoronas, queries);
    glDisable(GL_DEPTH_TEST);
}

void BM_GLOcclusionQueries(benchmark::State& state) { GLOcclusionQueries(state, false); }
void BM_GLQueriesAndSprites(benchmark::State& state) { GLOcclusionQueries(state, true); }

BENCHMARK(BM_CoronaPasses)->Unit(benchmark::kMicrosecond)->MinTime(1.0);
BENCHMARK(BM_ProbeTests)->Unit(benchmark::kMicrosecond)->MinTime(1.0);
BENCHMARK(BM_GLOcclusionQueries)->Unit(benchmark::kMicrosecond)->MinTime(1.0);
BENCHMARK(BM_GLQueriesAndSprites)->Unit(benchmark::kMicrosecond)->MinTime(1.0);

} // namespace

int main(int argc, char** argv)
{
    NiRegisterEngineClasses();
    return bench_gl::RunGLBenchmarks(
        argc, argv, kWidth, kHeight,
        "Corona passes at 640x480 on the OpenGL back end: 32 coronas with the hidden-point test, half\n"
        "of them behind a wall. BM_CoronaPasses: per frame each corona's draw (claiming its instance)\n"
        "and the manager's passes (one depth probe per instance, asked as device queries, then the\n"
        "sprites). BM_ProbeTests: the 32 probes one by one as pixel reads (a one-pixel read before and\n"
        "after an inverting square, drawn twice), the way a device without queries answers.\n"
        "Reference BM_GLOcclusionQueries: plain GL asking 32 occlusion queries of the same points\n"
        "against the same wall, all issued and then all read; BM_GLQueriesAndSprites adds a blended\n"
        "sprite per visible point. Goal: the corona passes at most 1.5x the occlusion queries.\n"
        "\"visible\" counts the points found visible (16 expected).\n");
}
