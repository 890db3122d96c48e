// Dynamic shadows, each beside the peer a programmer would otherwise write or
// call: the shadow-volume rebuild beside a plain clip with standard
// containers, the software shadow map beside drawing through GL, and the
// caster's hull build beside Bullet's hull computer.
#include "../BenchMain.h"
#include "../BenchScratch.h"

#define GL_GLEXT_PROTOTYPES 1

#include "app/scene/VoskNiScene.h"
#include "effects/VoskNiDynamicShadowVolume.h"
#include "effects/VoskNiPolygon.h"
#include "effects/VoskNiRuntimeLightingManager.h"
#include "effects/VoskShadowMapRaster.h"
#include "effects/VoskShadowSilhouette.h"
#include "engine/NiEngineRegistration.h"
#include "engine/core/NiStream.h"
#include "engine/geometry/NiTriShape.h"
#include "engine/scene/NiNode.h"
#include "foundation/VoskVfs.h"
#include "level/ShadowSkin.h"
#include "level/VoskGameLevel.h"
#include "level/VoskGameLevelVizMgr.h"
#include "level/VoskGameObject.h"
#include "level/VoskGameObjectType.h"
#include "platform/gfx/gl/GfxGL.h"
#include "support/NullVizMgr.h"

#include <GL/gl.h>
#include <GL/glext.h>
#include <LinearMath/btConvexHullComputer.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <random>
#include <vector>

namespace {

// Volume rebuild -------------------------------------------------------------------

// Three chunks of the skin, as the race manager hands them out.
class ThreeChunkVizMgr : public NullVizMgr {
public:
    ThreeChunkVizMgr() : NullVizMgr("Bench") {}
    CVoskGameObjectVizInfo* CreateObjectVizData() override { return new CVoskGameObjectVizInfo; }
    // Ignores the query points and hands out all three chunks, so each rebuild faces the whole
    // skin. The caller's array needs room for three entries; the pointers written are borrowed,
    // and the references stay in m_aspSets.
    std::int32_t GetShadowSkinTriangles(const NiPoint3&, const NiPoint3&, CShadowSkinTriangles** sets,
                                        std::int32_t& count, std::int32_t) override
    {
        for (int i = 0; i < 3; ++i)
            sets[i] = m_aspSets[i].Get();
        count = 3;
        return 0;
    }
    CVoskRCPtr<CShadowSkin> m_spSkin;
    CVoskRCPtr<CShadowSkinTriangles> m_aspSets[3];
};

class BenchObject : public CVoskGameObject {
public:
    BenchObject() : CVoskGameObject(VoskString("car"), nullptr) {}
};

// A gently rolling ground of 5,000 triangles over 1,000 x 1,000 units around the
// origin, split into three chunks by x.
void FillSkin(ThreeChunkVizMgr& viz)
{
    viz.m_spSkin = new CShadowSkin;
    // The chunks share one skin, which holds the vertices; a chunk itself holds just indices into
    // it.
    for (auto& set : viz.m_aspSets) {
        set = new CShadowSkinTriangles;
        set->SetSkin(viz.m_spSkin.Get());
    }
    // 50 x 50 x 2 gives the 5,000 triangles that both volume benchmarks report as a literal.
    // Changing n means changing those counters too.
    const int n = 50; // 50 x 50 squares, two triangles each
    const float step = 1000.0f / n;
    auto height = [](float x, float y) { return 2.0f * std::sin(x * 0.05f) * std::cos(y * 0.04f); };
    for (int i = 0; i < n; ++i) {
        for (int j = 0; j < n; ++j) {
            const float x0 = -500.0f + step * i, y0 = -500.0f + step * j;
            const NiPoint3 a(x0, y0, height(x0, y0)), b(x0 + step, y0, height(x0 + step, y0));
            const NiPoint3 c(x0 + step, y0 + step, height(x0 + step, y0 + step)),
                d(x0, y0 + step, height(x0, y0 + step));
            // Integer division splits the columns: i from 0 to 16 goes to chunk 0, 17 to 33 to
            // chunk 1 and 34 to 49 to chunk 2, or 1,700, 1,700 and 1,600 triangles.
            CShadowSkinTriangles& set = *viz.m_aspSets[i * 3 / n];
            for (const NiPoint3* t : {&a, &b, &c, &a, &c, &d}) {
                // A triangle is stored as the index of its first vertex, taken just before that
                // vertex is added: 0, 3, 6 and so on. Readers take t, t + 1 and t + 2, so the
                // three vertices must stay adjacent.
                if (viz.m_spSkin->m_aVertices.GetSize() % 3 == 0)
                    set.m_aTriangles.Add(static_cast<std::int32_t>(viz.m_spSkin->m_aVertices.GetSize()));
                viz.m_spSkin->m_aVertices.Add(*t);
            }
        }
    }
}

// The shadow model of two box-like parts, written where the caster build
// finds it.
void WriteTwoPartModel()
{
    const auto dir = BenchScratchPath("korvu-shadow-bench");
    std::filesystem::create_directories(dir / "data" / "nif");
    // Changes the working directory for the whole process. The "file:" prefix is mapped to "./"
    // below, so it resolves inside the scratch directory.
    std::filesystem::current_path(dir);
    VfsShutdown();
    VfsAddPrefixDirectory("file:", "./");
    NiPointer<NiNode> root = new NiNode;
    NiNode* node = new NiNode;
    // This name and the file name in Save must match the arguments VolumeFixture passes to the
    // shadow volume.
    node->SetName("ShadowNode");
    root->AttachChild(node);
    // Each row is one box: the minimum x, y, z followed by the maximum x, y, z.
    const float parts[2][6] = {{-22, -40, 6, 22, 12, 16}, {-20, 12, 6, 20, 38, 13}};
    for (const auto& b : parts) {
        auto* p = new NiPoint3[8];
        // The low three bits of i choose minimum or maximum per axis. For i = 5 in the first box,
        // x is 22, y is -40 and z is 16.
        for (int i = 0; i < 8; ++i)
            p[i] = NiPoint3((i & 1) ? b[3] : b[0], (i & 2) ? b[4] : b[1], (i & 4) ? b[5] : b[2]);
        // One triangle over eight points does not describe the box surface; the solid has to come
        // from the hull of the points.
        node->AttachChild(new NiTriShape(8, p, nullptr, nullptr, nullptr, 1, new std::uint16_t[3]{0, 1, 2}));
    }
    NiStream saver;
    saver.InsertObject(root);
    saver.Save("data/nif/shadow.nif");
}

struct VolumeFixture {
    VolumeFixture()
    {
        // The model has to be on disk before the shadow volume that names it is created and
        // activated further down.
        WriteTwoPartModel();
        level = new CVoskGameLevel(false);
        CVoskRCPtr<CVoskNiScene> scene(new CVoskNiScene);
        root = new NiNode;
        scene->SetRoot(root);
        level->SetScene(scene.Get());
        viz = new ThreeChunkVizMgr;
        FillSkin(*viz);
        car = new NiNode;
        body = new NiNode;
        car->AttachChild(body);
        root->AttachChild(car);
        car->SetTranslate(NiPoint3(3, -2, 8));
        // Makes world transforms and bounds current before the object and the volume are attached
        // to these nodes.
        root->Update(0.0f, true);
        object = new BenchObject;
        object->SetNode(car, 2);
        object->SetVizRecord(new CVoskGameObjectVizInfo);
        manager = new CVoskNiRuntimeLightingManager(nullptr, viz.Get(), nullptr);
        volume = new CVoskNiDynamicShadowVolume(VoskString("shadow.nif"), VoskString("ShadowNode"), 40.0f,
                                                100.0f, nullptr, object);
        volume->Activate(body, manager);
        volume->UpdateFade(1.0f); // the light stays at (50000, 0, 50000): low sun
    }
    // Tears down in reverse order of use: the volume was given both the object and the manager, so
    // it goes first, and the object lets go of its node before it is deleted.
    ~VolumeFixture()
    {
        delete volume;
        delete manager;
        object->SetNode(nullptr, 0);
        delete object;
        VfsShutdown();
    }
    CVoskRCPtr<CVoskGameLevel> level;
    NiPointer<NiNode> root;
    CVoskRCPtr<ThreeChunkVizMgr> viz;
    NiNode* car = nullptr;
    NiNode* body = nullptr;
    BenchObject* object = nullptr;
    CVoskNiRuntimeLightingManager* manager = nullptr;
    CVoskNiDynamicShadowVolume* volume = nullptr;
};

VolumeFixture& Volume()
{
    // Built on the first call and shared by both volume benchmarks, so they work on the same skin
    // and caster. The static is a plain pointer, so no destructor runs for it at exit.
    static VolumeFixture* s_pkFixture = new VolumeFixture;
    return *s_pkFixture;
}

void BM_VolumeRebuild(benchmark::State& state)
{
    VolumeFixture& f = Volume();
    for (auto _ : state) {
        // Neither the car nor the light moves between iterations, so the flag is set before each
        // update to ask for the full rebuild.
        f.volume->m_bForceRebuild = true;
        f.volume->Update(0.016f);
        benchmark::DoNotOptimize(f.volume->GetUsedVertices());
    }
    state.counters["triangles"] = 5000;
    state.counters["vertices out"] = f.volume->GetUsedVertices();
}

// The same triangles against the same planes (each silhouette polygon's side
// planes and the cap), Sutherland-Hodgman with standard containers.
void BM_PlainClip(benchmark::State& state)
{
    VolumeFixture& f = Volume();
    // One forced rebuild fills the polygon pool for this caster; the planes read from the pool
    // below depend on it.
    f.volume->m_bForceRebuild = true;
    f.volume->Update(0.016f);
    const NiPoint3 p = f.car->GetWorldTranslate();
    // Direction from the car towards the light. The position has to equal the one the volume uses,
    // or the cap would differ from that of the measured rebuild.
    NiPoint3 d = NiPoint3(50000.0f, 0.0f, 50000.0f) - p;
    d.Normalize();
    // The cap faces the light and lies half the car's bounding radius from its centre. Clipping
    // keeps the negative side, so ground nearer the light than the cap is cut away.
    const NiPlane cap(d, p + d * (0.5f * f.car->GetWorldBound().GetRadius()));
    std::vector<std::vector<NiPlane>> runs;
    for (std::uint32_t k = 0; k < CVoskNiPolygonPool::GetListCount(); ++k) {
        const CVoskNiPolygonRecord* record = CVoskNiPolygonPool::GetListAt(k);
        // Copies one side plane per polygon vertex, so a four-sided silhouette gives five planes
        // once the cap is added. With copies, the timed loop does not read the pool.
        std::vector<NiPlane> planes(record->m_pkPlanes,
                                    record->m_pkPlanes + record->m_pkPolygon->GetVertexCount());
        planes.push_back(cap);
        runs.push_back(planes);
    }
    const CShadowSkin& skin = *f.viz->m_spSkin;
    std::vector<NiPoint3> out;
    for (auto _ : state) {
        // clear keeps the capacity, so after the first iterations the output vector hardly
        // allocates; the small polygon vectors below still do.
        out.clear();
        for (const auto& set : f.viz->m_aspSets) {
            for (std::int32_t t : set->m_aTriangles) {
                for (const std::vector<NiPlane>& planes : runs) {
                    // Each silhouette polygon starts again from the whole triangle, so ground
                    // inside two polygons is written out twice.
                    std::vector<NiPoint3> poly = {skin.m_aVertices[t], skin.m_aVertices[t + 1],
                                                  skin.m_aVertices[t + 2]};
                    for (const NiPlane& plane : planes) {
                        std::vector<NiPoint3> next;
                        for (std::size_t i = 0; i < poly.size(); ++i) {
                            const NiPoint3& a = poly[i];
                            // The modulo joins the last vertex back to the first, closing the
                            // polygon.
                            const NiPoint3& b = poly[(i + 1) % poly.size()];
                            const float da = plane.Distance(a), db = plane.Distance(b);
                            if (da <= 0.0f)
                                next.push_back(a);
                            // The edge crosses the plane when exactly one end is negative, so da
                            // and db differ and the division is defined. For da = -1 and db = 3
                            // the factor is 0.25, a quarter of the way from a to b.
                            if ((da < 0.0f) != (db < 0.0f))
                                next.push_back(a + (b - a) * (da / (da - db)));
                        }
                        poly.swap(next);
                        // Fewer than three points enclose no area, so the remaining planes are
                        // skipped and the fan below emits nothing.
                        if (poly.size() < 3)
                            break;
                    }
                    // Splits the convex result into a fan around its first vertex: five vertices
                    // give three triangles, or nine points. Writing the test as i + 1 < size
                    // avoids unsigned underflow when the polygon is empty.
                    for (std::size_t i = 1; i + 1 < poly.size(); ++i) {
                        out.push_back(poly[0]);
                        out.push_back(poly[i]);
                        out.push_back(poly[i + 1]);
                    }
                }
            }
        }
        benchmark::DoNotOptimize(out.data());
    }
    state.counters["triangles"] = 5000;
    state.counters["vertices out"] = static_cast<double>(out.size());
}

// Shadow map fill ------------------------------------------------------------------

// A sphere of 2,000 triangles (25 rings of 40 segments, 2 triangles each).
NiPointer<NiNode> SphereCaster()
{
    const int rings = 25, segments = 40;
    std::vector<NiPoint3> points;
    // Both loops include their end value, giving 26 x 41 = 1,066 points. The seam column is stored
    // twice, so a + 1 below stays within its own ring, and the count fits 16-bit indices.
    for (int r = 0; r <= rings; ++r) {
        const float phi = 3.14159265f * r / rings;
        for (int s = 0; s <= segments; ++s) {
            const float theta = 2.0f * 3.14159265f * s / segments;
            points.emplace_back(20.0f * std::sin(phi) * std::cos(theta),
                                20.0f * std::sin(phi) * std::sin(theta), 20.0f * std::cos(phi));
        }
    }
    std::vector<std::uint16_t> list;
    for (int r = 0; r < rings; ++r) {
        for (int s = 0; s < segments; ++s) {
            // A ring takes 41 entries, so r = 1, s = 2 gives a = 43, and b = 84 is the point below
            // it on the next ring.
            const auto a = static_cast<std::uint16_t>(r * (segments + 1) + s);
            const auto b = static_cast<std::uint16_t>(a + segments + 1);
            for (std::uint16_t i : {a, b, static_cast<std::uint16_t>(a + 1),
                                    static_cast<std::uint16_t>(a + 1), b, static_cast<std::uint16_t>(b + 1)})
                list.push_back(i);
        }
    }
    // The shape takes raw arrays, while the vectors free their storage on return, so the data is
    // copied out.
    auto* p = new NiPoint3[points.size()];
    std::copy(points.begin(), points.end(), p);
    auto* l = new std::uint16_t[list.size()];
    std::copy(list.begin(), list.end(), l);
    NiPointer<NiNode> node = new NiNode;
    node->AttachChild(new NiTriShape(static_cast<std::uint16_t>(points.size()), p, nullptr, nullptr, nullptr,
                                     static_cast<std::uint16_t>(list.size() / 3), l));
    node->SetTranslate(NiPoint3(0, 0, 30));
    // The software benchmark reads the world bound straight away, so it must be current before the
    // node is returned.
    node->Update(0.0f, true);
    return node;
}

void BM_SoftwareShadowMap(benchmark::State& state)
{
    NiPointer<NiNode> caster = SphereCaster();
    std::vector<std::uint32_t> texels(128 * 128);
    CVoskShadowLightFrame frame;
    // Computed once outside the loop: the caster's transform does not change between iterations,
    // so the frame stays valid.
    ComputeShadowLightFrame(caster->GetWorldBound().GetCenter(), caster->GetWorldBound().GetRadius(),
                            NiPoint3(300, 200, 1000), frame);
    for (auto _ : state) {
        caster->Update(0.0f, false); // the caster moved: world vertices go stale
        FillShadowTexels(texels.data(), 128, 128, caster, frame, 1.0f);
        benchmark::DoNotOptimize(texels.data());
    }
    state.counters["triangles"] = 2000;
}

// Needs the GL context that main creates before the benchmarks start.
void BM_GLShadowMap(benchmark::State& state)
{
    NiPointer<NiNode> caster = SphereCaster();
    // SphereCaster attaches exactly one child, a triangle shape, which is what makes these
    // unchecked casts valid.
    NiGeometryData* data = static_cast<NiGeometry*>(caster->GetAt(0))->GetModelData();
    auto* shape = static_cast<NiTriShapeData*>(data);
    GLuint fbo = 0, colour = 0, depth = 0;
    glGenFramebuffers(1, &fbo);
    glGenTextures(1, &colour);
    glBindTexture(GL_TEXTURE_2D, colour);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, 128, 128, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
    glGenRenderbuffers(1, &depth);
    glBindRenderbuffer(GL_RENDERBUFFER, depth);
    glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH_COMPONENT24, 128, 128);
    glBindFramebuffer(GL_FRAMEBUFFER, fbo);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, colour, 0);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, depth);
    glViewport(0, 0, 128, 128);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    // The vertices are drawn in model space, centred on the origin without the node's translation.
    // The sphere has radius 20, so a half width of 21 leaves a margin of one unit.
    glOrtho(-21, 21, -21, 21, -100, 100);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    glEnable(GL_DEPTH_TEST);
    glEnable(GL_CULL_FACE);
    glColor4f(0.25f, 0.25f, 0.25f, 0.25f);
    glEnableClientState(GL_VERTEX_ARRAY);
    // GL reads straight from the shape's memory when drawing, so the caster pointer has to stay
    // alive until the loop is done.
    glVertexPointer(3, GL_FLOAT, 0, shape->GetVertices());
    for (auto _ : state) {
        glClearColor(1, 1, 1, 1);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        glDrawElements(GL_TRIANGLES, static_cast<GLsizei>(shape->GetTriangleCount()) * 3, GL_UNSIGNED_SHORT,
                       shape->GetTriList());
        // Waits until the drawing is complete; without it the loop would time little more than
        // handing over the commands.
        glFinish();
    }
    glDisableClientState(GL_VERTEX_ARRAY);
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    glDeleteFramebuffers(1, &fbo);
    glDeleteRenderbuffers(1, &depth);
    glDeleteTextures(1, &colour);
    state.counters["triangles"] = 2000;
}

// Caster hull ----------------------------------------------------------------------

std::vector<NiPoint3> BlobPoints()
{
    // The fixed seed gives both hull benchmarks the same 500 points, although each builds its own
    // list.
    std::mt19937 random(11);
    std::normal_distribution<float> normal(0.0f, 1.0f);
    std::vector<NiPoint3> points;
    for (int i = 0; i < 500; ++i) {
        NiPoint3 p(normal(random), normal(random), normal(random));
        // Three normal draws scaled to unit length give directions spread evenly over the sphere.
        p.Normalize();
        // The radius lies between 20 and 25 before the stretch, so the blob reaches at most 37.5
        // in x, 62.5 in y and 15 in z.
        const float r = 20.0f + 5.0f * std::uniform_real_distribution<float>(0.0f, 1.0f)(random);
        points.push_back(NiPoint3(p.x * r * 1.5f, p.y * r * 2.5f, p.z * r * 0.6f));
    }
    return points;
}

void BM_CasterHull(benchmark::State& state)
{
    const std::vector<NiPoint3> points = BlobPoints();
    for (auto _ : state) {
        // The model is rebuilt from the points in every iteration, so the measured time includes
        // this copy and the node set-up as well as the hull.
        NiPointer<NiNode> model = new NiNode;
        auto* p = new NiPoint3[points.size()];
        std::copy(points.begin(), points.end(), p);
        model->AttachChild(new NiTriShape(static_cast<std::uint16_t>(points.size()), p, nullptr, nullptr,
                                          nullptr, 1, new std::uint16_t[3]{0, 1, 2}));
        NiPointer<NiTriShape> caster = BuildCasterFromModel(model, 50.0f, 80.0f);
        benchmark::DoNotOptimize(caster.Get());
    }
}

void BM_BulletHull(benchmark::State& state)
{
    const std::vector<NiPoint3> points = BlobPoints();
    for (auto _ : state) {
        btConvexHullComputer hull;
        // Bullet walks the points as raw floats, using the point size as its stride, which
        // requires x, y and z to be adjacent floats. The two zeros leave the hull unshrunk.
        hull.compute(&points[0].x, sizeof(NiPoint3), static_cast<int>(points.size()), 0.0f, 0.0f);
        benchmark::DoNotOptimize(hull.vertices.size());
    }
}

BENCHMARK(BM_VolumeRebuild)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_PlainClip)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_SoftwareShadowMap)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_GLShadowMap)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_CasterHull)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_BulletHull)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char** argv)
{
    // Applies when the user has not chosen a driver, and has to happen before the window is
    // created, since SDL reads the variable when video starts.
    if (!std::getenv("SDL_VIDEODRIVER"))
        setenv("SDL_VIDEODRIVER", "offscreen", 1);
    // Engine classes are registered before any benchmark saves or loads a model through the
    // stream.
    NiRegisterEngineClasses();
    gfx::Window window = gfx::CreateGLWindow("shadow bench", 160, 120, false);
    gfx::Display* display = nullptr;
    // All benchmarks here depend on this step: without a window and a display the program prints a
    // message and returns 1 before running any.
    if (!window || gfx::Failed(gfx::GetGLSystem()->CreateDisplay(nullptr, &display))) {
        std::printf("no OpenGL context\n");
        return 1;
    }
    const int result = RunBenchmarksWithLegend(
        argc, argv,
        "Dynamic shadows. Volume rebuild of a two-part caster over a three-chunk skin of 5,000 triangles\n"
        "(BM_VolumeRebuild: silhouette, pools, axis test and clip) beside a plain Sutherland-Hodgman clip "
        "of\n"
        "the same triangles against the same planes with standard containers (BM_PlainClip); goal at most\n"
        "1.0x. Software shadow map 128 x 128 of a 2,000-triangle caster (BM_SoftwareShadowMap) beside\n"
        "drawing it into a 128 x 128 framebuffer through GL on Mesa (BM_GLShadowMap); goal at most 1.0x.\n"
        "Caster build of a 500-point part through qhull (BM_CasterHull) beside Bullet's hull computer\n"
        "(BM_BulletHull); goal at most 1.5x.\n");
    // The display goes before the window it was created for, and the result is kept so that the
    // clean-up runs before returning.
    display->Release();
    gfx::DestroyGLWindow(window);
    return result;
}
