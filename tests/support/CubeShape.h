// A closed cube of half-size h around the origin (12 triangles), for tests,
// fuzz targets and benchmarks that need a body or a drawn shape.
#pragma once

#include "engine/geometry/NiTriShape.h"

#include <cstdint>

inline NiTriShape* MakeCubeShape(float h)
{
    NiPoint3* p = new NiPoint3[8];
    for (int i = 0; i < 8; ++i)
        p[i] = NiPoint3((i & 1) ? h : -h, (i & 2) ? h : -h, (i & 4) ? h : -h);
    static const std::uint16_t kList[36] = {0, 2, 1, 1, 2, 3, 4, 5, 6, 5, 7, 6, 0, 1, 4, 1, 5, 4,
                                            2, 6, 3, 3, 6, 7, 0, 4, 2, 2, 4, 6, 1, 3, 5, 3, 7, 5};
    auto* list = new std::uint16_t[36];
    for (int i = 0; i < 36; ++i)
        list[i] = kList[i];
    return new NiTriShape(8, p, nullptr, nullptr, nullptr, 12, list);
}
