// Shapes the vehicle pictures are built from: lit boxes and plain materials.
#pragma once

#include "engine/geometry/NiTriShape.h"
#include "engine/scene/NiMaterialProperty.h"

#include <cmath>
#include <cstdint>

namespace pixel_test {

// A box with face normals, white vertex colours and one texture set.
inline NiTriShape* LitBox(const NiPoint3& lo, const NiPoint3& hi)
{
    auto* p = new NiPoint3[24];
    auto* n = new NiPoint3[24];
    auto* c = new NiColorA[24];
    auto* uv = new NiPoint2[24];
    auto* list = new std::uint16_t[36];
    const NiPoint3 normals[6] = {{1, 0, 0}, {-1, 0, 0}, {0, 1, 0}, {0, -1, 0}, {0, 0, 1}, {0, 0, -1}};
    const NiPoint3 centre = (lo + hi) * 0.5f, half = (hi - lo) * 0.5f;
    for (int f = 0; f < 6; ++f) {
        const NiPoint3 nn = normals[f];
        const NiPoint3 u = std::fabs(nn.z) > 0.5f ? NiPoint3(1, 0, 0) : NiPoint3(0, 0, 1);
        const NiPoint3 v = nn.Cross(u);
        const float k[4][2] = {{-1, -1}, {1, -1}, {1, 1}, {-1, 1}};
        for (int i = 0; i < 4; ++i) {
            const NiPoint3 q = nn + u * k[i][0] + v * k[i][1];
            p[f * 4 + i] = centre + NiPoint3(q.x * half.x, q.y * half.y, q.z * half.z);
            n[f * 4 + i] = nn;
            c[f * 4 + i] = NiColorA(1, 1, 1, 1);
            uv[f * 4 + i] = NiPoint2(0.5f, 0.5f);
        }
        const std::uint16_t t[6] = {0, 1, 2, 0, 2, 3};
        for (int i = 0; i < 6; ++i)
            list[f * 6 + i] = std::uint16_t(f * 4 + t[i]);
    }
    return new NiTriShape(24, p, n, c, uv, 12, list);
}

// A material of that colour without specular light, glowing with the
// emittance (black: lit only by the scene).
inline NiMaterialProperty* FlatMaterial(const NiColor& c, const NiColor& emittance = NiColor(0, 0, 0))
{
    auto* m = new NiMaterialProperty;
    m->SetAmbientColor(c);
    m->SetDiffuseColor(c);
    m->SetSpecularColor(NiColor(0, 0, 0));
    m->SetEmittance(emittance);
    m->SetAlpha(1.0f);
    return m;
}

// A material that glows in its own colour.
inline NiMaterialProperty* GlowingMaterial(const NiColor& c) { return FlatMaterial(c, c); }

} // namespace pixel_test
