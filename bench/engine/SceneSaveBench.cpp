// Scene-file saving into memory: a track-like graph of about 6,000 and of
// about 60,000 objects (nodes with a material, shared alpha and z-buffer
// properties and a settings text). The figure to compare is the time per
// object: a save should cost the same per object at both sizes.
#include "../BenchMain.h"
#include "engine/NiEngineRegistration.h"
#include "engine/core/NiExtraData.h"
#include "engine/core/NiStream.h"
#include "engine/scene/NiAlphaProperty.h"
#include "engine/scene/NiMaterialProperty.h"
#include "engine/scene/NiNode.h"
#include "engine/scene/NiZBufferProperty.h"

#include "../../tests/support/MemoryBinaryStream.h"

#include <cstdio>
#include <map>

namespace {

struct Graph {
    NiPointer<NiNode> root;
    unsigned int objects = 0;
};

// A root, `groups` group nodes of 99 nodes each; every node has its own
// material and settings text and shares the alpha and z-buffer properties.
Graph MakeGraph(unsigned int groups)
{
    NiRegisterEngineClasses();
    Graph graph;
    graph.root = new NiNode;
    graph.root->SetName("Track");
    NiPointer<NiAlphaProperty> alpha = new NiAlphaProperty;
    NiPointer<NiZBufferProperty> zbuffer = new NiZBufferProperty;
    graph.objects = 3;
    for (unsigned int g = 0; g < groups; ++g) {
        NiNode* group = new NiNode;
        char name[32];
        std::snprintf(name, sizeof(name), "Chunk_%04u", g);
        group->SetName(name);
        graph.root->AttachChild(group);
        ++graph.objects;
        for (unsigned int n = 0; n < 99; ++n) {
            NiNode* node = new NiNode;
            std::snprintf(name, sizeof(name), "Object_%04u_%03u", g, n);
            node->SetName(name);
            node->SetTranslate(NiPoint3(static_cast<float>(g), static_cast<float>(n), 0.0f));
            NiMaterialProperty* material = new NiMaterialProperty;
            material->SetDiffuseColor(NiColor(0.5f, static_cast<float>(n) / 100.0f, 0.25f));
            node->AttachProperty(material);
            node->AttachProperty(alpha);
            node->AttachProperty(zbuffer);
            node->AddExtraData(new NiStringExtraData("[General]\nType=Barrier\n"));
            group->AttachChild(node);
            graph.objects += 3;
        }
    }
    return graph;
}

const Graph& GetGraph(unsigned int groups)
{
    static std::map<unsigned int, Graph> graphs;
    auto it = graphs.find(groups);
    if (it == graphs.end())
        it = graphs.emplace(groups, MakeGraph(groups)).first;
    return it->second;
}

void BM_SceneSave(benchmark::State& state)
{
    const Graph& graph = GetGraph(static_cast<unsigned int>(state.range(0)));
    NiStream saver;
    saver.InsertObject(graph.root);
    std::size_t bytes = 0;
    for (auto _ : state) {
        MemoryBinaryStream output;
        saver.SetOutputStream(&output);
        if (!saver.SaveToStream()) {
            state.SkipWithError(NiStream::GetLastErrorMessage());
            break;
        }
        saver.SetOutputStream(nullptr);
        bytes = output.Written().size();
    }
    state.counters["objects"] = graph.objects;
    state.counters["ns/object"] =
        benchmark::Counter(static_cast<double>(graph.objects) * 1e-9,
                           benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
    state.counters["MB"] = static_cast<double>(bytes) / 1.0e6;
}
// 5,963 and 59,603 objects.
BENCHMARK(BM_SceneSave)->Arg(20)->Arg(200)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    return RunBenchmarksWithLegend(argc, argv,
                                   "Scene save into memory. Compare ns/object at 59,603 objects with "
                                   "that at 5,963: the goal is at most 1.5x.\n");
}
