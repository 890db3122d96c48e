// Shape clean-up and software skinning at the sizes the game meets: welding
// 100,000 triangles assembled with seam duplicates, and deforming a car-sized
// skinned mesh (10,000 vertices, 4 bones each) into an interleaved vertex
// buffer.
#include "engine/geometry/NiSkinData.h"
#include "engine/geometry/NiSkinInstance.h"
#include "engine/geometry/NiTriShape.h"
#include "engine/geometry/NiTriShapeWelder.h"
#include "engine/scene/NiNode.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <vector>

namespace {

// A 125 x 200 cell grid (50,000 triangles; shapes count triangles and
// vertices in 16 bits). Every fourth row of vertices is stored twice, once
// for the cells below it and once for those above, as separately built
// strips would leave it: 31,500 vertices, 6,174 to weld.
struct WeldSource {
    static constexpr unsigned int kColumns = 125, kRows = 200;
    WeldSource()
    {
        // A row of 125 cells has 126 vertices, one more than its cells.
        const unsigned int stride = kColumns + 1;
        // rowStart[r][upper]: the first vertex of grid row r as used by the
        // cells above (upper = 1) or below it.
        std::vector<unsigned int> lower(kRows + 1), upper(kRows + 1);
        // Seam rows are 4, 8 and so on up to 196, 49 in all. With the 201 plain rows that makes
        // 250 stored rows of 126 vertices, 31,500 in total. On a seam row upper[r] moves on to the
        // second copy, as for row 4 with lower[4] = 504 and upper[4] = 630; on other rows both
        // name the same vertices.
        for (unsigned int r = 0; r <= kRows; ++r) {
            lower[r] = static_cast<unsigned int>(positions.size());
            upper[r] = lower[r];
            AddRow(r, stride);
            if (r % 4 == 0 && r > 0 && r < kRows) {
                upper[r] = static_cast<unsigned int>(positions.size());
                AddRow(r, stride);
            }
        }
        for (unsigned int r = 0; r < kRows; ++r) {
            for (unsigned int c = 0; c < kColumns; ++c) {
                // The cell's first edge comes from upper[r] and its second from lower[r + 1], so
                // triangles on either side of a seam share no index until they are welded. The
                // casts lose nothing, as the highest index is 31,499. The first cell has a = 0, b
                // = 1, d = 126, e = 127 and gives (0, 1, 126) and (126, 1, 127), which share the
                // diagonal b-d.
                const auto a = static_cast<std::uint16_t>(upper[r] + c);
                const auto b = static_cast<std::uint16_t>(upper[r] + c + 1);
                const auto d = static_cast<std::uint16_t>(lower[r + 1] + c);
                const auto e = static_cast<std::uint16_t>(lower[r + 1] + c + 1);
                list.insert(list.end(), {a, b, d, d, b, e});
            }
        }
    }
    // All values depend on r and c alone, so the two copies of a seam row are equal to the bit in
    // position, normal and texture coordinate. Different grid points differ in x or y, so just the
    // seam copies coincide.
    void AddRow(unsigned int r, unsigned int stride)
    {
        for (unsigned int c = 0; c < stride; ++c) {
            positions.emplace_back(float(c), float(r), std::sin(float(c) * 0.1f) * std::cos(float(r) * 0.1f));
            normals.emplace_back(0.0f, 0.0f, 1.0f);
            textures.emplace_back(float(c) / kColumns, float(r) / kRows);
        }
    }
    // Builds a new shape with arrays of its own on each call, since welding changes the shape it
    // is given and the source must stay as it was. The arrays go to the NiTriShape constructor and
    // are not freed here. The 150,000 indices make 50,000 triangles, which fits the 16-bit count.
    NiPointer<NiTriShape> MakeShape() const
    {
        const std::size_t n = positions.size();
        NiPoint3* p = new NiPoint3[n];
        NiPoint3* q = new NiPoint3[n];
        NiPoint2* t = new NiPoint2[n];
        std::uint16_t* l = new std::uint16_t[list.size()];
        std::memcpy(p, positions.data(), n * sizeof(NiPoint3));
        std::memcpy(q, normals.data(), n * sizeof(NiPoint3));
        std::memcpy(t, textures.data(), n * sizeof(NiPoint2));
        std::memcpy(l, list.data(), list.size() * sizeof(std::uint16_t));
        return new NiTriShape(static_cast<std::uint16_t>(n), p, q, nullptr, t,
                              static_cast<std::uint16_t>(list.size() / 3), l);
    }
    std::vector<NiPoint3> positions, normals;
    std::vector<NiPoint2> textures;
    std::vector<std::uint16_t> list;
};

// One iteration welds 100,000 triangles: two shapes of the grid above.
void BM_Weld100kTriangles(benchmark::State& state)
{
    // Static because the library may call this function several times while it settles the number
    // of iterations; the grid is then built once.
    static const WeldSource source;
    const double triangles = 2.0 * double(source.list.size() / 3);
    std::uint16_t vertices = 0;
    for (auto _ : state) {
        // A welded shape has no duplicates left to find, so each iteration needs fresh ones, and
        // building them must stay out of the time.
        state.PauseTiming();
        NiPointer<NiTriShape> first = source.MakeShape();
        NiPointer<NiTriShape> second = source.MakeShape();
        state.ResumeTiming();
        NiTriShapeWelder::MergeDuplicateVertices(*first);
        NiTriShapeWelder::MergeDuplicateVertices(*second);
        // With all seam copies merged this is 31,500 - 6,174 = 25,326, which is 126 x 201, the
        // grid without duplicates.
        vertices = first->GetModelData()->GetVertexCount();
        state.PauseTiming();
        // Cleared by hand while the clock is stopped; left to the end of the scope, the release
        // would be timed.
        first = nullptr;
        second = nullptr;
        state.ResumeTiming();
    }
    // One iteration is 100,000 triangles, so iterations per second is already the wanted rate.
    state.counters["welds_100k_per_second"] =
        benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
    state.counters["triangles_per_second"] =
        benchmark::Counter(double(state.iterations()) * triangles, benchmark::Counter::kIsRate);
    state.counters["vertices_per_shape_after"] = vertices;
}
BENCHMARK(BM_Weld100kTriangles)->Unit(benchmark::kMillisecond);

// 10,000 vertices on 24 bones (a car's body, doors, suspension and
// wheels), four weighted bones per vertex, deformed with normals into a
// 32-byte interleaved buffer (position, normal, texture coordinate).
void BM_SkinDeform(benchmark::State& state)
{
    constexpr unsigned int kVertices = 10000, kBones = 24, kPerVertex = 4;
    NiPointer<NiNode> root = new NiNode;
    // Plain pointers in bone order; the list itself keeps no bone alive.
    std::vector<NiAVObject*> bones;
    for (unsigned int b = 0; b < kBones; ++b) {
        NiNode* bone = new NiNode;
        // Gives each bone a transform of its own: bone 13 sits at (1, 2, 3.25) and is turned by
        // 0.65.
        bone->SetTranslate(NiPoint3(float(b % 6), float(b / 6), 0.25f * float(b)));
        NiMatrix3 rotate;
        rotate.SetRotationZ(0.05f * float(b));
        bone->SetRotate(rotate);
        root->AttachChild(bone);
        bones.push_back(bone);
    }
    // Comes after the last bone is placed and attached, and before the skin is built on the tree.
    root->Update(0.0f);

    NiTransform identity;
    identity.MakeIdentity();
    NiPointer<NiSkinData> data = new NiSkinData(kBones, identity);
    std::vector<std::vector<NiSkinWeight>> weights(kBones);
    // The shares add up to 1, so blending does not scale the result.
    const float share[kPerVertex] = {0.4f, 0.3f, 0.2f, 0.1f};
    // Each run of 50 vertices shares four bones: vertices 0 to 49 use 0, 5, 10 and 15, and vertex
    // 1000 uses 20, 1, 6 and 11. Steps of 5 never meet again modulo 24 within four bones, so no
    // vertex gets the same bone twice. Every bone's list is in rising vertex order.
    for (unsigned int v = 0; v < kVertices; ++v) {
        for (unsigned int k = 0; k < kPerVertex; ++k)
            weights[(v / 50 + k * 5) % kBones].push_back({static_cast<std::uint16_t>(v), share[k]});
    }
    for (unsigned int b = 0; b < kBones; ++b)
        data->SetBoneWeights(b, static_cast<std::uint16_t>(weights[b].size()), weights[b].data());
    NiPointer<NiSkinInstance> skin = new NiSkinInstance(data, root, bones.data());

    std::vector<NiPoint3> positions(kVertices), normals(kVertices);
    for (unsigned int v = 0; v < kVertices; ++v) {
        positions[v] = NiPoint3(std::sin(float(v)), std::cos(float(v) * 0.7f), float(v) * 0.001f);
        normals[v] = NiPoint3(0.0f, 0.6f, 0.8f);
    }
    // The two floats at the end get no address in the Deform call; they are there to make the
    // stride that of a real interleaved vertex.
    struct Vertex {
        NiPoint3 position, normal;
        float u, v;
    };
    std::vector<Vertex> buffer(kVertices);
    // The buffer is allocated once beforehand and overwritten in each iteration, so no allocation
    // in this function is timed.
    for (auto _ : state) {
        skin->Deform(positions.data(), normals.data(), kVertices, &buffer[0].position, &buffer[0].normal,
                     sizeof(Vertex));
        benchmark::DoNotOptimize(buffer.data());
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()) * kVertices);
    state.counters["meshes_per_second"] =
        benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_SkinDeform)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char** argv)
{
    std::printf("Shape welding and software skinning. Welding: 100,000 triangles in two grid shapes\n"
                "with 6,174 seam duplicates each (welds_100k_per_second). Skinning: a 10,000-vertex\n"
                "mesh, 4 bones per vertex, positions and normals (meshes_per_second). Goal: one\n"
                "car-sized mesh skinned well under a millisecond, well above 1,000 meshes per second.\n");
    benchmark::Initialize(&argc, argv);
    // Initialize has removed the options it knows; whatever is left over ends the program before a
    // benchmark runs.
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
