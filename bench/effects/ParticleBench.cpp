// Particle systems per frame: 50 systems of 400 particles simulated by the
// level and built into camera-facing quads, beside a plain structure-of-arrays
// loop doing the same integration and writing the same quads.
#include "../BenchMain.h"

#include "app/scene/VoskNiScene.h"
#include "effects/ParticleNodes.h"
#include "effects/ParticleSystem.h"
#include "effects/ParticleSystemType.h"
#include "engine/core/NiMatrix3.h"
#include "engine/scene/NiNode.h"
#include "foundation/VoskIniFile.h"
#include "level/VoskGameLevel.h"
#include "level/VoskRandom.h"

#include <cmath>
#include <vector>

namespace {

constexpr int kSystems = 50;
constexpr int kParticles = 400;
constexpr float kDelta = 1.0f / 60.0f;

// MaximumNumber has to agree with kParticles, which sizes the shapes. The friction and the two
// colours appear again as literals in BM_PlainArrays, so a change here must be made there too.
const char* kText = "[ParticleSystem]\r\nMaximumNumber=400\r\nAirFriction=0.5\r\n"
                    "[Particle]\r\nMinimumLifeTime=2\r\nMaximumLifeTime=2\r\nStartColorRGBA=1,0.5,0,1\r\n"
                    "EndColorRGBA=0.2,0.2,0.2,0\r\n";

NiMatrix3 Facing()
{
    NiMatrix3 m;
    // The second and third columns equal the right and up vectors of BM_PlainArrays, so both
    // benchmarks lay out their quads in the same plane.
    m.SetColumns(NiPoint3(1.0f, 0.0f, 0.0f), NiPoint3(0.0f, -1.0f, 0.0f), NiPoint3(0.0f, 0.0f, 1.0f));
    return m;
}

void BM_ParticleSystems(benchmark::State& state)
{
    // A fixed seed makes the particle population repeat from run to run.
    VoskRandomGlobal().Seed(7);
    CVoskRCPtr<CVoskGameLevel> level(new CVoskGameLevel(false));
    NiPointer<NiNode> root = new NiNode;
    CVoskRCPtr<CVoskNiScene> scene(new CVoskNiScene);
    scene->SetRoot(root);
    level->SetScene(scene.Get());
    auto* type = new CParticleSystemType;
    level->RegisterGameObjectType(type);
    // Plain observing pointers; the level is declared earlier and therefore outlives both vectors.
    std::vector<CParticleSystem*> systems;
    std::vector<CNiDirectedTriangles*> shapes;
    for (int i = 0; i < kSystems; ++i) {
        auto* node = new NiNode;
        node->SetTranslate(NiPoint3(static_cast<float>(i) * 50.0f, 0.0f, 0.0f));
        root->AttachChild(node);
        // Updates the world transform after the translation, before the system is created on the
        // node.
        node->Update(0.0f);
        CVoskRCPtr<CVoskIniFile> ini(new CVoskIniFakeFile(VoskString("node"), VoskString(kText)));
        auto* system = static_cast<CParticleSystem*>(type->Create(node, ini.Get(), level.Get(), nullptr));
        level->AddGameObject(system);
        system->SetFlag(CVoskGameObject::FLAG_VISIBLE, true);
        systems.push_back(system);
        // Six vertices per particle, so 2,400 for a full system. The shapes are acquired once here
        // and refilled each frame.
        shapes.push_back(type->AcquireShape(kParticles * 6));
    }
    float time = 0.0f;
    const NiMatrix3 facing = Facing();
    // One frame simulates first and then builds the quads, so the quads show the new positions. It
    // returns the sum of what the builds report.
    auto frame = [&] {
        time += kDelta;
        CVoskGameFrameContext context;
        context.m_fTime = time;
        context.m_fDelta = kDelta;
        context.m_pkLevel = level.Get();
        level->Update(context);
        std::uint32_t written = 0;
        for (int i = 0; i < kSystems; ++i)
            written += systems[i]->BuildBillboards(shapes[i], nullptr, -1.0f, facing);
        return written;
    };
    // 180 steps of 1/60 s are 3 seconds, longer than the 2 second lifetime, so the first particles
    // have already expired when timing starts.
    for (int i = 0; i < 180; ++i) // warm the pools up to the steady population
        frame();
    std::uint64_t particles = 0;
    for (auto _ : state)
        particles += frame();
    // The average per frame shows how close the run comes to the full 20,000 particles.
    state.counters["particles/frame"] =
        static_cast<double>(particles) / static_cast<double>(state.iterations());
    state.SetItemsProcessed(static_cast<std::int64_t>(particles));
}

// The reference: the same integration over plain arrays.
struct SoA {
    // Index i is the same particle in every array.
    std::vector<float> px, py, pz, vx, vy, vz, r, g, b, a, size, life, age;
};

void BM_PlainArrays(benchmark::State& state)
{
    const int n = kSystems * kParticles;
    SoA s;
    for (auto* v :
         {&s.px, &s.py, &s.pz, &s.vx, &s.vy, &s.vz, &s.r, &s.g, &s.b, &s.a, &s.size, &s.life, &s.age})
        v->assign(n, 0.0f);
    CVoskRandom random(7);
    // Ages start between 0 and 1 and lifetimes between 1 and 2, so particles begin at different
    // stages and do not all expire in the same frame.
    for (int i = 0; i < n; ++i) {
        s.life[i] = random.Range(1.0f, 2.0f);
        s.age[i] = random.Range(0.0f, 1.0f);
        s.vz[i] = random.Range(25.0f, 40.0f);
    }
    std::vector<NiPoint3> vertices(static_cast<std::size_t>(n) * 6);
    std::vector<NiColorA> colours(static_cast<std::size_t>(n) * 6);
    const NiPoint3 up(0.0f, 0.0f, 1.0f), right(0.0f, -1.0f, 0.0f);
    // With a step of 1/60 s this is about 0.9917, the factor applied to velocity at each step.
    const float friction = 1.0f - (1.0f - 0.5f) * kDelta;
    for (auto _ : state) {
        for (int i = 0; i < n; ++i) {
            s.age[i] += kDelta;
            // An expired particle restarts in its own slot with its old lifetime, so the count
            // stays at n and nothing has to be compacted.
            if (s.age[i] > s.life[i]) {
                s.age[i] = 0.0f;
                s.px[i] = s.py[i] = s.pz[i] = 0.0f;
                s.vz[i] = 30.0f;
            }
            // Fraction of life left, 1 at birth and 0 at the end. At age 0.5 of 2 it is 0.75,
            // which gives red 0.2 * 0.25 + 0.75 = 0.8 and size 15 * 0.25 + 5 * 0.75 = 7.5.
            const float rem = 1.0f - s.age[i] / s.life[i];
            s.r[i] = 0.2f * (1.0f - rem) + 1.0f * rem;
            s.g[i] = 0.2f * (1.0f - rem) + 0.5f * rem;
            s.b[i] = 0.2f * (1.0f - rem);
            s.a[i] = rem;
            s.size[i] = 15.0f * (1.0f - rem) + 5.0f * rem;
            // Gravity, then friction, then position: the move uses the velocity just updated, so
            // reordering these steps changes the path.
            s.vz[i] -= kDelta * 9.81f;
            s.vx[i] *= friction;
            s.vy[i] *= friction;
            s.vz[i] *= friction;
            s.px[i] += s.vx[i] * kDelta;
            s.py[i] += s.vy[i] * kDelta;
            s.pz[i] += s.vz[i] * kDelta;
        }
        for (int i = 0; i < n; ++i) {
            const NiPoint3 p(s.px[i], s.py[i], s.pz[i]);
            const NiPoint3 u = up * s.size[i], v = right * s.size[i];
            NiPoint3* out = &vertices[static_cast<std::size_t>(i) * 6];
            // Two triangles that share the edge between corners 1 and 2, with those corners copied
            // because there is no index list. The size is a half extent: size 5 gives a quad 10
            // units wide.
            out[0] = p - v + u;
            out[1] = p - v - u;
            out[2] = p + v + u;
            out[3] = out[2];
            out[4] = out[1];
            out[5] = p + v - u;
            const NiColorA c(s.r[i], s.g[i], s.b[i], s.a[i]);
            for (int k = 0; k < 6; ++k)
                colours[static_cast<std::size_t>(i) * 6 + k] = c;
        }
        // Keeps the compiler from discarding the vertex and colour writes, whose results are not
        // otherwise read.
        benchmark::DoNotOptimize(vertices.data());
        benchmark::DoNotOptimize(colours.data());
    }
    state.SetItemsProcessed(state.iterations() * n);
}

BENCHMARK(BM_ParticleSystems)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_PlainArrays)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char** argv)
{
    return RunBenchmarksWithLegend(
        argc, argv,
        "Particles: 50 systems of 400 particles simulated by the level and built into quads for one camera\n"
        "  per frame; reference BM_PlainArrays (a structure-of-arrays loop with the same integration,\n"
        "  colour and size interpolation, writing the same quads). Goal: <= 2x, and 20,000 particles in\n"
        "  under 2 ms per frame.\n");
}
