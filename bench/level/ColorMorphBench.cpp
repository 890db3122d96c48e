// The scene colour morph of a 200,000-vertex track (400 geometries of 500
// vertices, a tenth sharing their data) applied to the scene root, beside a
// plain loop multiplying the same colour arrays from a saved copy.
#include "../BenchMain.h"

#include "engine/geometry/NiTriShape.h"
#include "engine/geometry/NiTriShapeData.h"
#include "engine/scene/NiNode.h"
#include "level/VoskNiSceneColorMorpher.h"

#include <vector>

namespace {

// Times two ways of recolouring the same generated scene, so that their rates can be set side by
// side. BuildTrack makes a fresh scene for a run; Morph drives the morpher on its root, with over
// lighting off or on, while BM_PlainLoop gathers the colour arrays from the same tree and scales
// them by hand. Both timed loops switch between 0.5 and 0.6, so successive iterations write
// different colours. Both report vertices as items.
constexpr int kGeometry = 400;
constexpr int kVertices = 500;

NiPointer<NiNode> BuildTrack()
{
    NiPointer<NiNode> root = new NiNode;
    NiPointer<NiTriShapeData> shared;
    for (int g = 0; g < kGeometry; ++g) {
        auto* chunk = new NiNode;
        root->AttachChild(chunk);
        auto* points = new NiPoint3[kVertices];
        auto* colours = new NiColorA[kVertices];
        for (int v = 0; v < kVertices; ++v) {
            points[v] = NiPoint3(float(v), float(g), 0.0f);
            // The remainder keeps shade between 0 and 1: for g = 1 and v = 2 it is 27 / 255, about
            // 0.106, which gives a blue of about 0.453.
            const float shade = float((v * 7 + g * 13) % 256) / 255.0f;
            colours[v] = NiColorA(shade, 0.7f * shade, 0.4f + 0.5f * shade, 1.0f);
        }
        auto* list = new std::uint16_t[3]{0, 1, 2};
        NiPointer<NiTriShapeData> data =
            new NiTriShapeData(kVertices, points, nullptr, colours, nullptr, 1, list);
        chunk->AttachChild(new NiTriShape(data));
        // Chunks 0, 10 and so on up to 390 get a second shape, so 440 shapes refer to 400 colour
        // arrays.
        if (g % 10 == 0)
            chunk->AttachChild(new NiTriShape(data)); // the same data twice: morphed once
    }
    return root;
}

void Morph(benchmark::State& state, bool overLighting)
{
    NiPointer<NiNode> root = BuildTrack();
    VoskNiSceneColorMorpher morph;
    morph.m_ucUsed = 1;
    morph.m_ucOverLightingAllowed = overLighting ? 1 : 0;
    morph.m_kColor = NiColorA(0.8f, 0.7f, 1.0f, 1.0f);
    morph.Apply(root); // collects the scene once, as the first apply of a track does
    int i = 0;
    for (auto _ : state) {
        morph.m_fCurrentValue = (i++ & 1) ? 0.6f : 0.5f;
        morph.Apply(root);
    }
    // Counted in 64 bits: at 200,000 vertices an iteration, a 32-bit total would overflow after
    // 10,737 iterations.
    state.SetItemsProcessed(std::int64_t(state.iterations()) * kGeometry * kVertices);
}

void BM_SceneMorph(benchmark::State& state) { Morph(state, false); }
void BM_SceneMorphOverLighting(benchmark::State& state) { Morph(state, true); }

void BM_PlainLoop(benchmark::State& state)
{
    NiPointer<NiNode> root = BuildTrack();
    std::vector<NiColorA*> arrays;
    std::vector<std::vector<NiColorA>> saved;
    for (unsigned g = 0; g < root->GetArrayCount(); ++g) {
        auto* chunk = static_cast<NiNode*>(root->GetAt(g));
        // Child 0 alone is enough, because a second shape in a chunk has the same colours; taking
        // it too would scale that array twice.
        auto* shape = static_cast<NiTriShape*>(chunk->GetAt(0));
        NiColorA* colours = shape->GetModelData()->GetColors();
        arrays.push_back(colours);
        saved.emplace_back(colours, colours + kVertices);
    }
    int i = 0;
    for (auto _ : state) {
        const float v = (i++ & 1) ? 0.6f : 0.5f;
        for (std::size_t g = 0; g < arrays.size(); ++g) {
            // Reads the saved copy, since scaling in place would compound: 0.5, then 0.3, and on
            // towards black.
            const NiColorA* from = saved[g].data();
            NiColorA* to = arrays[g];
            for (int k = 0; k < kVertices; ++k)
                to[k] = NiColorA(from[k].r * v, from[k].g * v, from[k].b * v, from[k].a);
        }
        // Together these two calls make the colour writes count as observed, so the compiler can't
        // drop them.
        benchmark::DoNotOptimize(arrays.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(std::int64_t(state.iterations()) * kGeometry * kVertices);
}

BENCHMARK(BM_SceneMorph)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_PlainLoop)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_SceneMorphOverLighting)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char** argv)
{
    return RunBenchmarksWithLegend(
        argc, argv,
        "Scene colour morph of a 200,000-vertex track (400 geometries of 500 vertices).\n"
        "BM_SceneMorph: the morph applied to the scene root (value alternating, no over lighting).\n"
        "BM_PlainLoop: the same arrays multiplied from a saved copy in a plain loop.\n"
        "Goal: BM_SceneMorph at most 1.5x BM_PlainLoop. BM_SceneMorphOverLighting: the same with\n"
        "over lighting (the brightening steps per vertex), for information.\n");
}
