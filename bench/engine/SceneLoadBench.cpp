// Scene-file loading from memory: generated files of about 20 MB (named
// objects carrying ini text, byte blocks and vertex weights; and a scene graph
// of nodes with properties and settings text) read through the stream, against
// a plain copy of the same bytes. Reports MB/s and objects/s.
#include "engine/core/NiEngineRegistration.h"
#include "engine/core/NiExtraData.h"
#include "engine/core/NiObjectNET.h"
#include "engine/core/NiStream.h"
#include "engine/scene/NiAlphaProperty.h"
#include "engine/scene/NiMaterialProperty.h"
#include "engine/scene/NiNode.h"
#include "engine/scene/NiZBufferProperty.h"

#include "../../tests/support/MemoryBinaryStream.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {

// A streamable named object: the named-object record alone.
class BenchNamed : public NiObjectNET {
public:
    NiDeclareTypeRecord static NiObject* Create() { return new BenchNamed; }
};
NiImplementTypeRecord(BenchNamed, NiObjectNET);

struct SceneFile {
    std::string bytes;
    unsigned int objects = 0;
};

// The scene file of what the saver holds; a failed save is reported and
// leaves what was written.
SceneFile SaveSceneFile(NiStream& saver, unsigned int objects)
{
    MemoryBinaryStream output;
    saver.SetOutputStream(&output);
    SceneFile result;
    if (!saver.SaveToStream())
        std::fprintf(stderr, "saving the scene failed: %s\n", NiStream::GetLastErrorMessage());
    saver.SetOutputStream(nullptr);
    result.bytes = output.Written();
    result.objects = objects;
    return result;
}

// Each group: a named object with a text of game settings, a byte block and
// a weight per vertex (about 3 KB in all), or, for the small scene, a named
// object with one short text.
SceneFile MakeSceneFile(unsigned int groups, bool small)
{
    NiRegisterEngineClasses();
    NiStream::RegisterLoader("BenchNamed", BenchNamed::Create);

    std::string ini;
    if (small) {
        ini = "[Node]\nType=Barrier\n";
    } else {
        for (int line = 0; ini.size() < 1500; ++line) {
            char text[64];
            std::snprintf(text, sizeof(text), "[Section%d]\nKey%d=%d.%03d\n", line, line, line * 7,
                          line * 13 % 1000);
            ini += text;
        }
    }
    std::vector<unsigned char> block(1024);
    for (std::size_t i = 0; i < block.size(); ++i)
        block[i] = static_cast<unsigned char>(i * 31);
    std::vector<float> weights(100);
    for (std::size_t i = 0; i < weights.size(); ++i)
        weights[i] = static_cast<float>(i) / 100.0f;

    NiStream saver;
    for (unsigned int g = 0; g < groups; ++g) {
        NiPointer<BenchNamed> object = new BenchNamed;
        char name[32];
        std::snprintf(name, sizeof(name), "Object_%05u_Node", g);
        object->SetName(name);
        if (!small) {
            NiExtraData* data = new NiExtraData;
            data->SetData(block.data(), static_cast<unsigned int>(block.size()));
            object->AddExtraData(data);
            NiVertWeightsExtraData* vertexWeights = new NiVertWeightsExtraData;
            vertexWeights->SetWeights(static_cast<unsigned short>(weights.size()), weights.data());
            object->AddExtraData(vertexWeights);
        }
        object->AddExtraData(new NiStringExtraData(ini.c_str()));
        saver.InsertObject(object);
    }
    return SaveSceneFile(saver, groups * (small ? 2 : 4));
}

const SceneFile& GetSceneFile()
{
    static SceneFile file = MakeSceneFile(6500, false);
    return file;
}

// Many small records: the per-object cost of the load path.
const SceneFile& GetSmallObjectsFile()
{
    static SceneFile file = MakeSceneFile(30000, true);
    return file;
}

// A track-like graph: a root with groups of nodes, each node carrying a
// material, a shared alpha and z-buffer property and its game settings as
// text; about 20 MB in all.
SceneFile MakeNodeSceneFile(unsigned int groups, unsigned int nodesPerGroup)
{
    NiRegisterEngineClasses();
    std::string ini;
    for (int line = 0; ini.size() < 600; ++line) {
        char text[64];
        std::snprintf(text, sizeof(text), "[General]\nType=Barrier%d\nMass=%d.5\n", line, line * 3);
        ini += text;
    }
    NiPointer<NiNode> root = new NiNode;
    root->SetName("Track");
    NiPointer<NiAlphaProperty> alpha = new NiAlphaProperty;
    NiPointer<NiZBufferProperty> zbuffer = new NiZBufferProperty;
    unsigned int objects = 3;
    for (unsigned int g = 0; g < groups; ++g) {
        NiNode* group = new NiNode;
        char name[32];
        std::snprintf(name, sizeof(name), "Chunk_%04u", g);
        group->SetName(name);
        root->AttachChild(group);
        ++objects;
        for (unsigned int n = 0; n < nodesPerGroup; ++n) {
            NiNode* node = new NiNode;
            std::snprintf(name, sizeof(name), "Object_%04u_%03u", g, n);
            node->SetName(name);
            node->SetTranslate(NiPoint3(static_cast<float>(g), static_cast<float>(n), 0.0f));
            NiMaterialProperty* material = new NiMaterialProperty;
            material->SetDiffuseColor(NiColor(0.5f, static_cast<float>(n) / 100.0f, 0.25f));
            node->AttachProperty(material);
            node->AttachProperty(alpha);
            node->AttachProperty(zbuffer);
            node->AddExtraData(new NiStringExtraData(ini.c_str()));
            group->AttachChild(node);
            objects += 3;
        }
    }
    NiStream saver;
    saver.InsertObject(root);
    return SaveSceneFile(saver, objects);
}

const SceneFile& GetNodeSceneFile()
{
    static SceneFile file = MakeNodeSceneFile(200, 100);
    return file;
}

void LoadFromMemory(benchmark::State& state, const SceneFile& file)
{
    for (auto _ : state) {
        NiStream stream;
        MemoryBinaryStream input(file.bytes.data(), file.bytes.size());
        stream.SetInputStream(&input);
        if (!stream.LoadFromStream()) {
            state.SkipWithError(NiStream::GetLastErrorMessage());
            break;
        }
        benchmark::DoNotOptimize(stream.GetObjectAt(0));
        // The objects are released inside the timing: a scene is loaded to be
        // used and let go again.
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) *
                            static_cast<std::int64_t>(file.bytes.size()));
    state.counters["objects/s"] =
        benchmark::Counter(static_cast<double>(file.objects), benchmark::Counter::kIsIterationInvariantRate);
    state.counters["MB"] = static_cast<double>(file.bytes.size()) / 1.0e6;
}
void BM_SceneLoadFromMemory(benchmark::State& state) { LoadFromMemory(state, GetSceneFile()); }
BENCHMARK(BM_SceneLoadFromMemory)->Unit(benchmark::kMillisecond);

void BM_SceneLoadNodeGraph(benchmark::State& state) { LoadFromMemory(state, GetNodeSceneFile()); }
BENCHMARK(BM_SceneLoadNodeGraph)->Unit(benchmark::kMillisecond);

void BM_SceneLoadSmallObjects(benchmark::State& state) { LoadFromMemory(state, GetSmallObjectsFile()); }
BENCHMARK(BM_SceneLoadSmallObjects)->Unit(benchmark::kMillisecond);

// Reference: copying the same bytes once.
void BM_ReferencePlainCopy(benchmark::State& state)
{
    const SceneFile& file = GetSceneFile();
    std::vector<char> target(file.bytes.size());
    for (auto _ : state) {
        std::memcpy(target.data(), file.bytes.data(), file.bytes.size());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) *
                            static_cast<std::int64_t>(file.bytes.size()));
}
BENCHMARK(BM_ReferencePlainCopy)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
