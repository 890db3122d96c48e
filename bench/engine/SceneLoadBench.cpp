// Scene-file loading: generated files of about 20 MB (named objects carrying
// ini text, byte blocks and vertex weights; a scene graph of nodes with
// properties and settings text) read through the stream from memory, against
// a plain copy of the same bytes; and a geometry-heavy scene (shapes with
// vertex, normal, UV and triangle arrays) loaded from memory and through the
// file path, beside a flat loader that reads the same arrays from a file of
// counts and arrays and makes the same shapes; and a 30,000-deep chain of
// nodes (linked whole, then refused for its depth) beside the same nodes
// under one root (a load linear in its nodes takes about as long for both).
// Reports MB/s and objects/s.
#include "engine/NiEngineRegistration.h"
#include "engine/core/NiExtraData.h"
#include "engine/core/NiObjectNET.h"
#include "engine/core/NiStream.h"
#include "engine/geometry/NiTriShape.h"
#include "engine/scene/NiAlphaProperty.h"
#include "engine/scene/NiMaterialProperty.h"
#include "engine/scene/NiNode.h"
#include "engine/scene/NiZBufferProperty.h"
#include "foundation/VoskVfs.h"

#include "../../tests/support/MemoryBinaryStream.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <string>
#include <unistd.h>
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
// The same number of nodes as a chain, each the only child of the one
// before, and as the children of one root: a load linear in its nodes
// reads both in about the same time.
constexpr unsigned int kShapeNodes = 30000;

SceneFile MakeShapeSceneFile(bool deep)
{
    NiRegisterEngineClasses();
    std::vector<NiPointer<NiNode>> nodes(1, NiPointer<NiNode>(new NiNode));
    for (unsigned int n = 1; n < kShapeNodes; ++n) {
        nodes.push_back(new NiNode);
        (deep ? nodes[n - 1] : nodes[0])->AttachChild(nodes[n]);
    }
    NiStream saver;
    saver.InsertObject(nodes[0]);
    SceneFile file = SaveSceneFile(saver, kShapeNodes);
    // Let go from the bottom up, so no destructor nests thirty thousand
    // levels.
    for (std::size_t n = nodes.size(); deep && n-- > 1;)
        nodes[n - 1]->DetachChildAt(0);
    return file;
}

// The chain is deeper than a scene may nest: the loader links it whole, then
// refuses it and lets it go, all in time linear in its nodes.
void BM_SceneLoadDeepChain(benchmark::State& state)
{
    static const SceneFile s_kFile = MakeShapeSceneFile(true);
    for (auto _ : state) {
        NiStream stream;
        MemoryBinaryStream input(s_kFile.bytes.data(), s_kFile.bytes.size());
        stream.SetInputStream(&input);
        if (stream.LoadFromStream() || !std::strstr(NiStream::GetLastErrorMessage(), "levels deep")) {
            state.SkipWithError("the chain was not refused for its depth");
            break;
        }
    }
    state.counters["objects/s"] = benchmark::Counter(static_cast<double>(s_kFile.objects),
                                                     benchmark::Counter::kIsIterationInvariantRate);
}
BENCHMARK(BM_SceneLoadDeepChain)->Unit(benchmark::kMillisecond);

void BM_SceneLoadWideRoot(benchmark::State& state)
{
    static const SceneFile s_kFile = MakeShapeSceneFile(false);
    LoadFromMemory(state, s_kFile);
}
BENCHMARK(BM_SceneLoadWideRoot)->Unit(benchmark::kMillisecond);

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

// ---------------------------------------------------------------------------
// Geometry: 100 shapes of 5,000 vertices (position, normal, UV) and 9,702
// triangles under one node, about 22 MB.

constexpr int kShapes = 100;
constexpr int kGridSide = 50; // vertices per side: 2,500 x 2 grids of triangles

struct Geometry {
    std::string sceneBytes; // the scene file
    std::string flatBytes;  // per shape: vertex and triangle counts, then the arrays
    std::string dir;        // both written here, mounted as "file:"
    unsigned int objects = 0;
};

template <class T>
void AppendArray(std::string& out, const T* data, std::size_t count)
{
    out.append(reinterpret_cast<const char*>(data), count * sizeof(T));
}

const Geometry& GetGeometry()
{
    static Geometry g = [] {
        NiRegisterEngineClasses();
        Geometry geo;
        NiPointer<NiNode> root = new NiNode;
        geo.objects = 1;
        const int side = kGridSide;
        const auto vertices = static_cast<std::uint16_t>(2 * side * side);
        const auto triangles = static_cast<std::uint16_t>(2 * 2 * (side - 1) * (side - 1));
        for (int s = 0; s < kShapes; ++s) {
            auto* pos = new NiPoint3[vertices];
            auto* nrm = new NiPoint3[vertices];
            auto* uv = new NiPoint2[vertices];
            auto* list = new std::uint16_t[3 * triangles];
            for (int layer = 0, v = 0; layer < 2; ++layer)
                for (int y = 0; y < side; ++y)
                    for (int x = 0; x < side; ++x, ++v) {
                        pos[v] =
                            NiPoint3(static_cast<float>(x + s * side), static_cast<float>(y),
                                     static_cast<float>(layer) + 0.01f * static_cast<float>((x * y) % 7));
                        nrm[v] = NiPoint3(0.0f, 0.0f, 1.0f);
                        uv[v] = NiPoint2(static_cast<float>(x) / side, static_cast<float>(y) / side);
                    }
            int t = 0;
            for (int layer = 0; layer < 2; ++layer)
                for (int y = 0; y + 1 < side; ++y)
                    for (int x = 0; x + 1 < side; ++x) {
                        const auto i0 = static_cast<std::uint16_t>(layer * side * side + y * side + x);
                        const auto i2 = static_cast<std::uint16_t>(i0 + side);
                        for (std::uint16_t i :
                             {i0, i2, static_cast<std::uint16_t>(i0 + 1), static_cast<std::uint16_t>(i0 + 1),
                              i2, static_cast<std::uint16_t>(i2 + 1)})
                            list[t++] = i;
                    }
            geo.flatBytes.append(reinterpret_cast<const char*>(&vertices), 2);
            geo.flatBytes.append(reinterpret_cast<const char*>(&triangles), 2);
            AppendArray(geo.flatBytes, pos, vertices);
            AppendArray(geo.flatBytes, nrm, vertices);
            AppendArray(geo.flatBytes, uv, vertices);
            AppendArray(geo.flatBytes, list, 3u * triangles);
            root->AttachChild(new NiTriShape(vertices, pos, nrm, nullptr, uv, triangles, list));
            geo.objects += 2;
        }
        NiStream saver;
        saver.InsertObject(root);
        geo.sceneBytes = SaveSceneFile(saver, geo.objects).bytes;

        char templ[] = "/tmp/korvu-sceneload-XXXXXX";
        if (mkdtemp(templ)) {
            geo.dir = templ;
            for (auto [name, bytes] :
                 {std::pair("geometry.nif", &geo.sceneBytes), std::pair("geometry.flat", &geo.flatBytes)}) {
                std::FILE* f = std::fopen((geo.dir + "/" + name).c_str(), "wb");
                if (f) {
                    std::fwrite(bytes->data(), 1, bytes->size(), f);
                    std::fclose(f);
                }
            }
            VfsAddPrefixDirectory("file:", (geo.dir + "/").c_str());
        }
        return geo;
    }();
    return g;
}

void GeometryCounters(benchmark::State& state, std::size_t bytes, unsigned int objects)
{
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * static_cast<std::int64_t>(bytes));
    state.counters["objects/s"] =
        benchmark::Counter(static_cast<double>(objects), benchmark::Counter::kIsIterationInvariantRate);
    state.counters["MB"] = static_cast<double>(bytes) / 1.0e6;
}

void BM_GeometrySceneFromMemory(benchmark::State& state)
{
    const Geometry& g = GetGeometry();
    LoadFromMemory(state, SceneFile{g.sceneBytes, g.objects});
}
BENCHMARK(BM_GeometrySceneFromMemory)->Unit(benchmark::kMillisecond);

void BM_GeometrySceneFromFile(benchmark::State& state)
{
    const Geometry& g = GetGeometry();
    for (auto _ : state) {
        NiStream stream;
        if (!stream.Load("geometry.nif")) {
            state.SkipWithError(NiStream::GetLastErrorMessage());
            break;
        }
        benchmark::DoNotOptimize(stream.GetObjectAt(0));
    }
    GeometryCounters(state, g.sceneBytes.size(), g.objects);
}
BENCHMARK(BM_GeometrySceneFromFile)->Unit(benchmark::kMillisecond);

// The flat loader: counts and arrays read into new arrays, the same shapes
// made over them under a node.
bool LoadFlat(const char* data, std::size_t size)
{
    NiPointer<NiNode> root = new NiNode;
    std::size_t at = 0;
    auto take = [&](void* out, std::size_t bytes) {
        if (size - at < bytes)
            return false;
        std::memcpy(out, data + at, bytes);
        at += bytes;
        return true;
    };
    while (at < size) {
        std::uint16_t vertices = 0, triangles = 0;
        if (!take(&vertices, 2) || !take(&triangles, 2))
            return false;
        auto* pos = new NiPoint3[vertices];
        auto* nrm = new NiPoint3[vertices];
        auto* uv = new NiPoint2[vertices];
        auto* list = new std::uint16_t[3u * triangles];
        root->AttachChild(new NiTriShape(vertices, pos, nrm, nullptr, uv, triangles, list));
        if (!take(pos, vertices * sizeof(NiPoint3)) || !take(nrm, vertices * sizeof(NiPoint3)) ||
            !take(uv, vertices * sizeof(NiPoint2)) || !take(list, 3u * triangles * sizeof(std::uint16_t)))
            return false;
    }
    benchmark::DoNotOptimize(root.Get());
    return true;
}

void BM_GeometryFlatFromMemory(benchmark::State& state)
{
    const Geometry& g = GetGeometry();
    for (auto _ : state) {
        if (!LoadFlat(g.flatBytes.data(), g.flatBytes.size())) {
            state.SkipWithError("flat load failed");
            break;
        }
    }
    GeometryCounters(state, g.flatBytes.size(), g.objects);
}
BENCHMARK(BM_GeometryFlatFromMemory)->Unit(benchmark::kMillisecond);

// Through the file path: the whole file read with plain calls, then loaded.
void BM_GeometryFlatFromFile(benchmark::State& state)
{
    const Geometry& g = GetGeometry();
    const std::string path = g.dir + "/geometry.flat";
    for (auto _ : state) {
        int fd = open(path.c_str(), O_RDONLY);
        std::string bytes(g.flatBytes.size(), '\0');
        std::size_t got = 0;
        for (ssize_t n; got < bytes.size() && (n = read(fd, bytes.data() + got, bytes.size() - got)) > 0;)
            got += static_cast<std::size_t>(n);
        close(fd);
        if (got != bytes.size() || !LoadFlat(bytes.data(), bytes.size())) {
            state.SkipWithError("flat load failed");
            break;
        }
    }
    GeometryCounters(state, g.flatBytes.size(), g.objects);
}
BENCHMARK(BM_GeometryFlatFromFile)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    VfsShutdown();
    std::error_code ec;
    if (!GetGeometry().dir.empty())
        std::filesystem::remove_all(GetGeometry().dir, ec);
    return 0;
}
