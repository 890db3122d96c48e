// One frame of blended geometry: every object offers itself to the alpha
// accumulator during the walk, and the finish sorts the kept objects with the
// cluster sorter and draws them back to front through a renderer that only
// counts. The reference collects the same objects and sorts them by centre
// depth with std::sort. Objects are spread through the view at a constant
// density, so their screen boxes overlap heavily.
#include "../../tests/support/StubRenderer.h"
#include "engine/core/NiColor.h"
#include "engine/geometry/NiTriShape.h"
#include "engine/render/NiCamera.h"
#include "engine/render/NiClusterAccumulator.h"
#include "engine/render/NiRenderer.h"
#include "engine/scene/NiAlphaProperty.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <map>
#include <random>
#include <string>
#include <vector>

namespace {

// Draws nothing; counts the geometry it is asked to draw.
class CountingRenderer : public StubRenderer {
public:
    const char* GetDeviceName() const override { return "counting"; }
    unsigned int GetScreenWidth() const override { return 640; }
    unsigned int GetScreenHeight() const override { return 480; }
    unsigned int GetColorDepth() const override { return 32; }
    void DrawTriShape(NiTriShapeData*, NiSkinInstance*, const NiTransform&, const NiBound&) override
    {
        ++m_uiDraws;
    }
    bool SetClipPlaneHint(std::uint32_t, std::uint32_t, std::uint32_t, std::uint32_t) override
    {
        return true;
    }

    unsigned int m_uiDraws = 0;
};

struct Frame {
    explicit Frame(unsigned int count)
    {
        renderer = new CountingRenderer;
        accumulator = new NiAlphaAccumulator;
        renderer->SetAccumulator(accumulator);
        camera = new NiCamera;
        camera->SetFrustum({-0.5f, 0.5f, 0.5f, -0.5f, 1.0f, 10000.0f});
        camera->Update(0.0f);
        camera->SetRenderer(renderer);

        NiPointer<NiAlphaProperty> alpha = new NiAlphaProperty;
        alpha->SetAlphaBlending(true);
        NiPoint3* positions = new NiPoint3[3]{{0, 0, 0}, {1, 0, 0}, {0, 1, 0}};
        std::uint16_t* list = new std::uint16_t[3]{0, 1, 2};
        NiPointer<NiTriShapeData> data = new NiTriShapeData(3, positions, nullptr, nullptr, nullptr, 1, list);

        // Depth grows with the count: about 10 objects per unit of depth.
        std::mt19937 random(7);
        std::uniform_real_distribution<float> unit(0.0f, 1.0f);
        float depth = 2.0f + static_cast<float>(count) / 10.0f;
        for (unsigned int i = 0; i < count; ++i) {
            NiPointer<NiTriShape> shape = new NiTriShape(data);
            shape->AttachProperty(alpha);
            shape->UpdatePropertyState();
            float x = 2.0f + unit(random) * depth;
            NiPoint3 center(x, (unit(random) - 0.5f) * 0.8f * x, (unit(random) - 0.5f) * 0.8f * x);
            shape->SetWorldBound(NiBound(center, 0.3f + unit(random)));
            shapes.push_back(shape);
        }
    }

    NiPointer<CountingRenderer> renderer;
    NiPointer<NiAlphaAccumulator> accumulator;
    NiPointer<NiCamera> camera;
    std::vector<NiPointer<NiTriShape>> shapes;
};

void BM_AlphaAccumulatorFrame(benchmark::State& state)
{
    Frame frame(static_cast<unsigned int>(state.range(0)));
    for (auto _ : state) {
        frame.accumulator->StartCollecting(frame.camera);
        for (NiTriShape* shape : frame.shapes)
            shape->Draw(frame.camera);
        frame.accumulator->FinishCollecting();
    }
    if (frame.renderer->m_uiDraws != state.iterations() * frame.shapes.size())
        state.SkipWithError("not every object was drawn once per frame");
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * frame.shapes.size()));
}
BENCHMARK(BM_AlphaAccumulatorFrame)->RangeMultiplier(2)->Range(500, 8000)->Unit(benchmark::kMicrosecond);

// The reference: collect the same objects and draw them farthest centre
// first after a std::sort.
void BM_SortByCenterDepth(benchmark::State& state)
{
    Frame frame(static_cast<unsigned int>(state.range(0)));
    struct Item {
        NiTriShape* shape;
        float depth;
    };
    std::vector<Item> items;
    items.reserve(frame.shapes.size());
    const NiPoint3& eye = frame.camera->GetWorldLocation();
    const NiPoint3& dir = frame.camera->GetWorldDirection();
    NiTransform world;
    world.MakeIdentity();
    for (auto _ : state) {
        items.clear();
        for (NiTriShape* shape : frame.shapes)
            items.push_back({shape, dir.Dot(shape->GetWorldBound().m_kCenter - eye)});
        std::sort(items.begin(), items.end(), [](const Item& a, const Item& b) { return a.depth > b.depth; });
        for (const Item& item : items)
            frame.renderer->DrawTriShape(nullptr, nullptr, world, item.shape->GetWorldBound());
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * frame.shapes.size()));
}
BENCHMARK(BM_SortByCenterDepth)->RangeMultiplier(2)->Range(500, 8000)->Unit(benchmark::kMicrosecond);

// Console output, and afterwards the growth of each benchmark's frame time
// beside n log n, both relative to 500 objects.
class GrowthReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override
    {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& run : runs) {
            if (run.error_occurred || run.run_type != Run::RT_Iteration)
                continue;
            std::string name = run.benchmark_name();
            std::size_t slash = name.find('/');
            if (slash == std::string::npos)
                continue;
            int n = std::stoi(name.substr(slash + 1));
            m_kTimes[name.substr(0, slash)][n] = run.GetAdjustedCPUTime();
        }
    }
    void PrintGrowth() const
    {
        for (const auto& [name, times] : m_kTimes) {
            auto base = times.find(500);
            if (base == times.end())
                continue;
            std::printf("%s: time(n)/time(500) beside n log n ratio\n", name.c_str());
            for (const auto& [n, time] : times) {
                double nlogn = (n * std::log2(double(n))) / (500.0 * std::log2(500.0));
                std::printf("  n=%5d  %8.1f us  x%6.2f  (n log n x%6.2f)\n", n, time, time / base->second,
                            nlogn);
            }
        }
    }

private:
    std::map<std::string, std::map<int, double>> m_kTimes;
};

} // namespace

int main(int argc, char** argv)
{
    std::printf("Blended geometry per frame: collect through the alpha accumulator, cluster-sort and draw\n"
                "(us per frame), beside std::sort of the same objects by centre depth. Goal: under\n"
                "1,000 us per frame for 2,000 objects, and growth no faster than n log n from 500 to\n"
                "8,000 objects (ratios below).\n");
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    GrowthReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    reporter.PrintGrowth();
    benchmark::Shutdown();
    return 0;
}
