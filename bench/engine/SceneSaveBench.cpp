// Scene-file saving into memory: a track-like graph of about 6,000 and of
// about 60,000 objects (nodes with a material, shared alpha and z-buffer
// properties and a settings text), and a geometry-heavy graph of about 850
// and 8,500 objects (shapes with meshes of their own). The figure to compare
// is the time per object: a save should cost the same per object at both
// sizes.
#include "../BenchMain.h"
#include "engine/NiEngineRegistration.h"
#include "engine/core/NiBinaryStream.h"
#include "engine/core/NiExtraData.h"
#include "engine/core/NiStream.h"
#include "engine/geometry/NiTriShape.h"
#include "engine/scene/NiAlphaProperty.h"
#include "engine/scene/NiMaterialProperty.h"
#include "engine/scene/NiNode.h"
#include "engine/scene/NiZBufferProperty.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <map>
#include <vector>

namespace {

struct Graph {
    NiPointer<NiNode> root;
    unsigned int objects = 0;
    std::vector<NiPointer<NiTriShapeData>> meshes;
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

// A root and `groups` group nodes of 28 shapes each; every shape has its own
// mesh of 200 vertices with normals and texture coordinates (384 triangles)
// and its own material.
Graph MakeGeometryGraph(unsigned int groups)
{
    NiRegisterEngineClasses();
    Graph graph;
    graph.root = new NiNode;
    graph.objects = 1;
    for (unsigned int g = 0; g < groups; ++g) {
        NiNode* group = new NiNode;
        graph.root->AttachChild(group);
        ++graph.objects;
        for (unsigned int n = 0; n < 28; ++n) {
            constexpr unsigned int kVertices = 200, kTriangles = 384;
            auto* vertices = new NiPoint3[kVertices];
            auto* normals = new NiPoint3[kVertices];
            auto* uvs = new NiPoint2[kVertices];
            for (unsigned int v = 0; v < kVertices; ++v) {
                vertices[v] = NiPoint3(float(g), float(n), float(v));
                normals[v] = NiPoint3(0.0f, 0.0f, 1.0f);
                uvs[v] = NiPoint2(float(v) / kVertices, 0.5f);
            }
            auto* list = new std::uint16_t[kTriangles * 3];
            for (unsigned int t = 0; t < kTriangles * 3; ++t)
                list[t] = static_cast<std::uint16_t>((t / 3 + t % 3) % kVertices);
            NiTriShape* shape = new NiTriShape(
                new NiTriShapeData(kVertices, vertices, normals, nullptr, uvs, kTriangles, list));
            NiMaterialProperty* material = new NiMaterialProperty;
            material->SetDiffuseColor(NiColor(0.5f, float(n) / 100.0f, 0.25f));
            shape->AttachProperty(material);
            group->AttachChild(shape);
            graph.meshes.push_back(static_cast<NiTriShapeData*>(shape->GetModelData()));
            graph.objects += 3;
        }
    }
    return graph;
}

const Graph& GetGeometryGraph(unsigned int groups)
{
    static std::map<unsigned int, Graph> graphs;
    auto it = graphs.find(groups);
    if (it == graphs.end())
        it = graphs.emplace(groups, MakeGeometryGraph(groups)).first;
    return it->second;
}

// Keeps the bytes of the last save in a buffer that stays between saves, as
// a file's pages do: the figures hold the save, not the growth of a string.
class ReusedBuffer : public NiBinaryStream {
public:
    bool IsGood() override { return true; }
    unsigned int Read(void*, unsigned int) override { return 0; }
    unsigned int Write(const void* buffer, unsigned int bytes) override
    {
        if (m_size + bytes > m_bytes.size())
            m_bytes.resize(std::max(m_bytes.size() * 2, m_size + bytes));
        std::memcpy(m_bytes.data() + m_size, buffer, bytes);
        m_size += bytes;
        return bytes;
    }
    void Restart() { m_size = 0; }
    std::size_t Size() const { return m_size; }

private:
    std::vector<char> m_bytes;
    std::size_t m_size = 0;
};

void SaveGraph(benchmark::State& state, const Graph& graph)
{
    NiStream saver;
    saver.InsertObject(graph.root);
    std::size_t bytes = 0;
    ReusedBuffer output;
    // One save before the timing: its first touch of the output's pages and
    // of the heap's growth would otherwise be the whole figure when the large
    // graph runs once (first touches of 25 MB cost more than the save itself).
    saver.SetOutputStream(&output);
    saver.SaveToStream();
    for (auto _ : state) {
        output.Restart();
        saver.SetOutputStream(&output);
        if (!saver.SaveToStream()) {
            state.SkipWithError(NiStream::GetLastErrorMessage());
            break;
        }
        saver.SetOutputStream(nullptr);
        bytes = output.Size();
    }
    state.counters["objects"] = graph.objects;
    state.counters["ns/object"] =
        benchmark::Counter(static_cast<double>(graph.objects) * 1e-9,
                           benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
    state.counters["MB"] = static_cast<double>(bytes) / 1.0e6;
}

void BM_SceneSave(benchmark::State& state)
{
    SaveGraph(state, GetGraph(static_cast<unsigned int>(state.range(0))));
}
// 5,963 and 59,603 objects.
BENCHMARK(BM_SceneSave)->Arg(20)->Arg(200)->Unit(benchmark::kMillisecond);

void BM_GeometrySceneSave(benchmark::State& state)
{
    SaveGraph(state, GetGeometryGraph(static_cast<unsigned int>(state.range(0))));
}
// 851 and 8,501 objects, 2.5 and 25 MB.
BENCHMARK(BM_GeometrySceneSave)->Arg(10)->Arg(100)->Unit(benchmark::kMillisecond);

// The peer of the geometry save: copying the meshes' arrays, the bulk of its
// bytes, into the same kind of buffer. Its growth from the small graph to the
// large one is what the memory hierarchy alone adds.
void BM_GeometryArraysCopy(benchmark::State& state)
{
    const Graph& graph = GetGeometryGraph(static_cast<unsigned int>(state.range(0)));
    ReusedBuffer output;
    auto copyAll = [&] {
        output.Restart();
        for (const NiTriShapeData* mesh : graph.meshes) {
            const unsigned int vertices = mesh->GetVertexCount();
            output.Write(mesh->GetVertices(), vertices * sizeof(NiPoint3));
            output.Write(mesh->GetNormals(), vertices * sizeof(NiPoint3));
            output.Write(mesh->GetTextures(), vertices * sizeof(NiPoint2));
            output.Write(mesh->GetTriList(), mesh->GetTriListLength() * sizeof(std::uint16_t));
        }
    };
    copyAll();
    for (auto _ : state) {
        copyAll();
        benchmark::ClobberMemory();
    }
    state.counters["objects"] = graph.objects;
    state.counters["ns/object"] =
        benchmark::Counter(static_cast<double>(graph.objects) * 1e-9,
                           benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
    state.counters["MB"] = static_cast<double>(output.Size()) / 1.0e6;
}
BENCHMARK(BM_GeometryArraysCopy)->Arg(10)->Arg(100)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    return RunBenchmarksWithLegend(argc, argv,
                                   "Scene save into memory. Compare ns/object at 59,603 objects with "
                                   "that at 5,963: the goal is at most 1.5x.\n");
}
