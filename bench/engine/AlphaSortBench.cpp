// One frame of blended geometry: every object offers itself to the alpha
// accumulator during the walk, and the finish sorts the kept objects with the
// cluster sorter and draws them back to front through a renderer that only
// counts. The like-for-like reference is the same frame through an accumulator
// that keeps the same records and orders them by centre depth with std::sort;
// the sort alone is printed too. Objects are spread through the view at a
// constant density, so their screen boxes overlap heavily.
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

// Keeps every offered geometry with the camera's plane mask, as the alpha
// accumulator does, and at the finish draws it farthest centre first after a
// std::sort.
class CentreDepthAccumulator : public NiAccumulator {
public:
    bool TakeGeometry(NiGeometry* geometry) override
    {
        if (!m_pkCamera)
            return false;
        geometry->IncRefCount();
        m_kItems.push_back({geometry, m_pkCamera->GetPlaneState(), 0.0f});
        return true;
    }
    void FinishCollecting() override
    {
        if (!m_pkCamera)
            return;
        const NiPoint3& eye = m_pkCamera->GetWorldLocation();
        const NiPoint3& dir = m_pkCamera->GetWorldDirection();
        for (Item& item : m_kItems)
            item.depth = dir.Dot(item.geometry->GetWorldBound().m_kCenter - eye);
        std::sort(m_kItems.begin(), m_kItems.end(),
                  [](const Item& a, const Item& b) { return a.depth > b.depth; });
        NiRenderer* renderer = m_pkCamera->GetRenderer();
        std::uint32_t saved = m_pkCamera->GetPlaneState();
        for (const Item& item : m_kItems) {
            m_pkCamera->SetPlaneState(item.mask);
            renderer->DrawImmediately(m_pkCamera, item.geometry);
        }
        m_pkCamera->SetPlaneState(saved);
        for (const Item& item : m_kItems)
            item.geometry->DecRefCount();
        m_kItems.clear();
        NiAccumulator::FinishCollecting();
    }

private:
    struct Item {
        NiGeometry* geometry;
        std::uint32_t mask;
        float depth;
    };
    std::vector<Item> m_kItems;
};

struct Frame {
    explicit Frame(unsigned int count, bool clusterSort = true)
    {
        renderer = new CountingRenderer;
        if (clusterSort)
            accumulator = new NiAlphaAccumulator;
        else
            accumulator = new CentreDepthAccumulator;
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
    NiPointer<NiAccumulator> accumulator;
    NiPointer<NiCamera> camera;
    std::vector<NiPointer<NiTriShape>> shapes;
};

void RunFrames(benchmark::State& state, bool clusterSort)
{
    Frame frame(static_cast<unsigned int>(state.range(0)), clusterSort);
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

void BM_AlphaAccumulatorFrame(benchmark::State& state) { RunFrames(state, true); }
BENCHMARK(BM_AlphaAccumulatorFrame)
    ->Arg(500)
    ->Arg(1000)
    ->Arg(2000)
    ->Arg(4000)
    ->Arg(8000)
    ->Unit(benchmark::kMicrosecond);

// The reference frame: the same walk, records and draws, ordered by std::sort.
void BM_CentreDepthFrame(benchmark::State& state) { RunFrames(state, false); }
BENCHMARK(BM_CentreDepthFrame)
    ->Arg(500)
    ->Arg(1000)
    ->Arg(2000)
    ->Arg(4000)
    ->Arg(8000)
    ->Unit(benchmark::kMicrosecond);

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
BENCHMARK(BM_SortByCenterDepth)
    ->Arg(500)
    ->Arg(1000)
    ->Arg(2000)
    ->Arg(4000)
    ->Arg(8000)
    ->Unit(benchmark::kMicrosecond);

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
        // The cluster-sorted frame beside its references at each size.
        auto own = m_kTimes.find("BM_AlphaAccumulatorFrame");
        auto frame = m_kTimes.find("BM_CentreDepthFrame");
        auto sort = m_kTimes.find("BM_SortByCenterDepth");
        if (own == m_kTimes.end() || frame == m_kTimes.end() || sort == m_kTimes.end())
            return;
        std::printf("cluster-sorted frame / std::sort frame, / std::sort alone:\n");
        for (const auto& [n, time] : own->second) {
            auto f = frame->second.find(n);
            auto s = sort->second.find(n);
            if (f != frame->second.end() && s != sort->second.end())
                std::printf("  n=%5d  x%6.2f  x%7.2f\n", n, time / f->second, time / s->second);
        }
    }

private:
    std::map<std::string, std::map<int, double>> m_kTimes;
};

} // namespace

int main(int argc, char** argv)
{
    std::printf("Blended geometry per frame: collect through the alpha accumulator, cluster-sort and draw\n"
                "(us per frame), beside the same frame ordered by std::sort of centre depths and beside\n"
                "that std::sort alone (CPU time). Goals: growth no faster than n log n from 500 to 8,000\n"
                "objects, and 2,000 objects within 3x std::sort of the same records (ratios below).\n");
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    GrowthReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    reporter.PrintGrowth();
    benchmark::Shutdown();
    return 0;
}
