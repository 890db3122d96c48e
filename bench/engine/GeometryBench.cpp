// Smooth normals of indexed triangle shapes: 100,000 triangles of a
// terrain-like grid (two shapes of 50,000, as a shape holds at most 65,535;
// items_per_second = triangles per second) and a car-sized mesh of 10,000
// vertices, whose whole recompute should stay well under a millisecond.
#include "engine/geometry/NiTriShape.h"

#include "../BenchMain.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

namespace {

// A bumpy grid of columns x rows vertices, two triangles per cell.
NiPointer<NiTriShape> BuildGrid(unsigned int columns, unsigned int rows)
{
    const unsigned int vertices = columns * rows;
    const unsigned int triangles = 2 * (columns - 1) * (rows - 1);
    NiPoint3* positions = new NiPoint3[vertices];
    for (unsigned int r = 0; r < rows; ++r) {
        for (unsigned int c = 0; c < columns; ++c) {
            float x = float(c), y = float(r);
            positions[r * columns + c] = NiPoint3(x, y, std::sin(x * 0.3f) * std::cos(y * 0.2f) * 2.0f);
        }
    }
    std::uint16_t* list = new std::uint16_t[3u * triangles];
    std::uint16_t* corner = list;
    for (unsigned int r = 0; r + 1 < rows; ++r) {
        for (unsigned int c = 0; c + 1 < columns; ++c) {
            auto at = [&](unsigned int cc, unsigned int rr) {
                return static_cast<std::uint16_t>(rr * columns + cc);
            };
            *corner++ = at(c, r);
            *corner++ = at(c + 1, r);
            *corner++ = at(c + 1, r + 1);
            *corner++ = at(c, r);
            *corner++ = at(c + 1, r + 1);
            *corner++ = at(c, r + 1);
        }
    }
    return new NiTriShape(static_cast<std::uint16_t>(vertices), positions, nullptr, nullptr, nullptr,
                          static_cast<std::uint16_t>(triangles), list);
}

void RunNormals(benchmark::State& state, unsigned int shapes, unsigned int columns, unsigned int rows)
{
    std::vector<NiPointer<NiTriShape>> meshes;
    for (unsigned int i = 0; i < shapes; ++i)
        meshes.push_back(BuildGrid(columns, rows));
    const unsigned int triangles = shapes * 2 * (columns - 1) * (rows - 1);
    for (auto _ : state) {
        for (NiTriShape* mesh : meshes) {
            mesh->ComputeModelNormals();
            benchmark::DoNotOptimize(mesh->GetModelNormals());
        }
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()) * triangles);
    state.counters["vertices"] = double(shapes * columns * rows);
    state.counters["triangles"] = double(triangles);
}

// Two shapes of 251 x 101 vertices: exactly 100,000 triangles.
void BM_SmoothNormals100kTriangles(benchmark::State& state) { RunNormals(state, 2, 251, 101); }
BENCHMARK(BM_SmoothNormals100kTriangles)->Unit(benchmark::kMicrosecond);

// 100 x 100 vertices: a whole car body.
void BM_SmoothNormalsCarMesh(benchmark::State& state) { RunNormals(state, 1, 100, 100); }
BENCHMARK(BM_SmoothNormalsCarMesh)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char** argv)
{
    return RunBenchmarksWithLegend(
        argc, argv,
        "Smooth normals of triangle shapes (items_per_second = triangles per second).\n"
        "Reference: a car-sized mesh of 10,000 vertices recomputes well under 1 ms.\n");
}
