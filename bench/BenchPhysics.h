// Ground shared by the physics benchmarks: a height-field grid as an
// unindexed triangle soup, put into the world as a surface and into the
// reference library as a triangle mesh of the same triangles.
#pragma once

#include "engine/core/NiPoint3.h"
#include "foundation/VoskString.h"
#include "physics/PhysicalSurface.h"
#include "physics/PhysicalWorldManager.h"

#include <btBulletDynamicsCommon.h>

#include <memory>
#include <vector>

namespace bench_physics {

// Two triangles per cell of a grid x grid square, three corners each and
// unindexed like the world's soup builder; corner(i, j) places the grid points.
template <class Corner>
std::vector<NiPoint3> GridSoup(int grid, Corner corner)
{
    std::vector<NiPoint3> soup;
    for (int i = 0; i < grid; i++)
        for (int j = 0; j < grid; j++) {
            const NiPoint3 a = corner(i, j), b = corner(i + 1, j), c = corner(i + 1, j + 1),
                           d = corner(i, j + 1);
            for (const NiPoint3& p : {a, b, c, a, c, d})
                soup.push_back(p);
        }
    return soup;
}

// The soup as a compact surface of the world.
inline CPhysicalSurface* BuildSoupSurface(CPhysicalWorldManager& world, const char* name,
                                          const std::vector<NiPoint3>& soup)
{
    CPhysicalSurface* surface =
        world.BuildCompactSurface(VoskString(name), 4, NiPoint3(1, 1, 1), NiPoint3(1, 1, 1));
    surface->BeginSoup();
    for (std::size_t i = 0; i < soup.size(); i += 3)
        surface->AddSoupTriangle(soup[i], soup[i + 1], soup[i + 2]);
    surface->EndSoup(false);
    return surface;
}

// The soup as the reference library's triangle mesh, scaled to its units; the
// arrays stay alive with the mesh that points into them.
struct LibraryMesh {
    std::vector<float> afVertex;
    std::vector<int> aiIndex;
    std::unique_ptr<btTriangleIndexVertexArray> spMesh;

    LibraryMesh(const std::vector<NiPoint3>& soup, float scale)
    {
        for (const NiPoint3& p : soup) {
            aiIndex.push_back(static_cast<int>(afVertex.size() / 3));
            afVertex.push_back(p.x * scale);
            afVertex.push_back(p.y * scale);
            afVertex.push_back(p.z * scale);
        }
        spMesh = std::make_unique<btTriangleIndexVertexArray>(
            static_cast<int>(aiIndex.size() / 3), aiIndex.data(), 3 * static_cast<int>(sizeof(int)),
            static_cast<int>(afVertex.size() / 3), afVertex.data(), 3 * static_cast<int>(sizeof(float)));
    }
};

} // namespace bench_physics
