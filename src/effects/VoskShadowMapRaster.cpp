// Light frame and software fill of shadow maps.
#include "effects/VoskShadowMapRaster.h"

#include "engine/geometry/NiTriBasedGeom.h"
#include "engine/geometry/NiTriBasedGeomData.h"
#include "engine/scene/NiNode.h"

#include <algorithm>
#include <cmath>
#include <utility>
#include <vector>

namespace {

// Texel coordinates far outside any buffer are held where an int holds them.
float Bounded(float v) { return std::clamp(v, -1.0e6f, 1.0e6f); }

void FillRow(std::uint32_t* texels, std::int32_t width, std::int32_t row, float a, float b,
             std::uint32_t value)
{
    // The long edge of a triangle may lie on either side, so the ends arrive in any order.
    if (a > b)
        std::swap(a, b);
    // The casts cut off the fraction and the right end is excluded: 2.7 to 5.2 fills texels 2, 3
    // and 4. Only columns are clipped here; the caller must pass a row inside the buffer.
    std::int32_t left = static_cast<std::int32_t>(Bounded(a));
    std::int32_t right = static_cast<std::int32_t>(Bounded(b));
    left = std::max(left, 0);
    right = std::min(right, width);
    std::uint32_t* line = texels + std::size_t(row) * std::size_t(width);
    for (std::int32_t x = left; x < right; ++x)
        line[x] = value;
}

void RasteriseGeometry(NiTriBasedGeom* geometry, std::uint32_t* texels, std::int32_t width,
                       std::int32_t height, const CVoskShadowLightFrame& frame, std::uint32_t value)
{
    auto* data = static_cast<NiTriBasedGeomData*>(geometry->GetModelData());
    if (!data || data->GetVertexCount() == 0)
        return;
    // The world positions are brought up to date before the pointer to them is fetched.
    geometry->CreateWorldVertices();
    geometry->UpdateWorldVertices();
    const NiPoint3* world = geometry->GetWorldVertices();
    if (!world)
        return;
    const float halfW = static_cast<float>(width) * 0.5f;
    const float halfH = static_cast<float>(height) * 0.5f;
    // The radius maps to half the buffer less a margin of two texels. With a width of 64 and a
    // radius of 10 the scale is 3, so points 10 to either side of the centre land at 2 and 62.
    const float scaleX = (halfW - 2.0f) / frame.m_fSize;
    const float scaleY = (halfH - 2.0f) / frame.m_fSize;
    const NiPoint3 away = -frame.m_kDir;
    const std::uint16_t vertices = data->GetVertexCount();
    const std::uint16_t triangles = data->GetActiveTriangleCount();
    for (std::uint16_t t = 0; t < triangles; ++t) {
        std::uint16_t i[3];
        data->GetTriangleIndices(t, i[0], i[1], i[2]);
        // A triangle with an index past the vertex array is skipped rather than read out of
        // bounds.
        if (i[0] >= vertices || i[1] >= vertices || i[2] >= vertices)
            continue;
        const NiPoint3& a = world[i[0]];
        const NiPoint3& b = world[i[1]];
        const NiPoint3& c = world[i[2]];
        // Triangles facing the light are skipped; those facing away or seen edge-on are kept. For
        // a closed caster the remaining ones cover the same outline with less filling.
        if ((b - a).Cross(c - a).Dot(away) < 0.0f)
            continue;
        float x[3], y[3];
        const NiPoint3* v[3] = {&a, &b, &c};
        for (int k = 0; k < 3; ++k) {
            // The projection is parallel: the signed distance to the plane is scaled without
            // dividing by depth. A point on the plane lands in the middle of the buffer.
            x[k] = scaleX * (frame.m_kE1.Dot(*v[k]) - frame.m_kRightPlane.m_fConstant) + halfW;
            y[k] = scaleY * (frame.m_kE2.Dot(*v[k]) - frame.m_kUpPlane.m_fConstant) + halfH;
        }
        FillShadowTriangle(texels, width, height, value, x[0], y[0], x[1], y[1], x[2], y[2]);
    }
}

} // namespace

void ComputeShadowLightFrame(const NiPoint3& centre, float radius, const NiPoint3& light,
                             CVoskShadowLightFrame& frame)
{
    NiPoint3 dir = light - centre;
    // Normalize returns the length from before the scaling, so dir becomes the unit vector towards
    // the light and length the distance to it.
    const float length = dir.Normalize();
    frame.m_kDir = dir;
    frame.m_fDistance = radius + length;
    // The axis with the smallest component of dir is chosen, so it is never nearly parallel to dir
    // and the cross product below stays well away from zero. For (0.1, 0.2, 0.97) that is the x
    // axis.
    const float ax = std::abs(dir.x), ay = std::abs(dir.y), az = std::abs(dir.z);
    NiPoint3 axis;
    if (ax < ay)
        axis = az < ax ? NiPoint3(0, 0, 1) : NiPoint3(1, 0, 0);
    else
        axis = az < ay ? NiPoint3(0, 0, 1) : NiPoint3(0, 1, 0);
    frame.m_kE1 = dir.UnitCross(axis);
    frame.m_kE2 = dir.UnitCross(frame.m_kE1);
    // This plane touches the bound on the side facing the light, with its normal pointing back at
    // the caster.
    frame.m_kNearPlane = NiPlane(-dir, centre + dir * radius);
    // Both planes run along dir, so although they are built from the light's position they pass
    // through the centre too. That is what centres the caster in the map.
    frame.m_kRightPlane = NiPlane(frame.m_kE1, light);
    frame.m_kUpPlane = NiPlane(frame.m_kE2, light);
    frame.m_fSize = radius;
}

std::uint32_t ShadowMapGrey(float intensity)
{
    // Full intensity gives 153 and thus the grey 102; half gives 76.5, cut to 76, and the grey
    // 179. Zero gives 255, the same as the empty map.
    const float shade = std::clamp(intensity, 0.0f, 1.0f) * 0.6f * 255.0f;
    const std::uint32_t g = 255u - static_cast<std::uint32_t>(shade);
    // All four bytes are equal, so the texel format's channel order does not matter.
    return g | (g << 8) | (g << 16) | (g << 24);
}

void FillShadowTriangle(std::uint32_t* texels, std::int32_t width, std::int32_t height, std::uint32_t value,
                        float x0, float y0, float x1, float y1, float x2, float y2)
{
    // This check comes before the sort, because NaN fails every comparison and would leave the
    // corners unordered.
    for (float v : {x0, y0, x1, y1, x2, y2}) {
        if (!std::isfinite(v))
            return;
    }
    // Sorted by Y: 0 top, 2 bottom.
    if (y1 < y0) {
        std::swap(x0, x1);
        std::swap(y0, y1);
    }
    if (y2 < y0) {
        std::swap(x0, x2);
        std::swap(y0, y2);
    }
    if (y2 < y1) {
        std::swap(x1, x2);
        std::swap(y1, y2);
    }
    y0 = Bounded(y0);
    y1 = Bounded(y1);
    y2 = Bounded(y2);
    // A triangle less than one row tall is dropped, which also keeps the divisor of the long slope
    // at 1 or more.
    if (static_cast<std::int32_t>(y2 - y0) == 0)
        return;
    const std::int32_t top = static_cast<std::int32_t>(y0);
    const std::int32_t middle = static_cast<std::int32_t>(y1);
    const std::int32_t bottom = static_cast<std::int32_t>(y2);
    const float longSlope = (x2 - x0) / (y2 - y0);
    // A flat upper or lower part gets slope 0 instead of a division by zero. Its start and end
    // rows coincide, so the loop does not use that value.
    const float firstSlope = y1 > y0 ? (x1 - x0) / (y1 - y0) : 0.0f;
    const float secondSlope = y2 > y1 ? (x2 - x1) / (y2 - y1) : 0.0f;
    // Only the rows inside the buffer are visited; edge x follows the row.
    const std::int32_t first = std::max(top, 0);
    const std::int32_t last = std::min(bottom, height);
    for (std::int32_t row = first; row < last; ++row) {
        // The offset counts from the true top, even when that lies above the buffer and the loop
        // starts at row 0. With top -5 and slope 2, row 0 starts 10 texels along the edge.
        const float longX = x0 + longSlope * static_cast<float>(row - top);
        const float shortX = row < middle ? x0 + firstSlope * static_cast<float>(row - top)
                                          : x1 + secondSlope * static_cast<float>(row - middle);
        FillRow(texels, width, row, longX, shortX, value);
    }
}

void FillShadowTexels(std::uint32_t* texels, std::int32_t width, std::int32_t height, NiAVObject* caster,
                      const CVoskShadowLightFrame& frame, float intensity)
{
    if (!texels || width <= 0 || height <= 0)
        return;
    // The map is cleared before the caster is checked, so a missing or empty caster leaves it
    // white instead of keeping an older shadow.
    std::fill(texels, texels + std::size_t(width) * std::size_t(height), 0xFFFFFFFFu);
    // The texel mapping divides by the bound radius: no extent, no shadow.
    if (!caster || !(frame.m_fSize > 0.0f) || !std::isfinite(frame.m_fSize))
        return;
    const std::uint32_t value = ShadowMapGrey(intensity);
    // The subtree is walked with a stack of its own, however deep it is.
    std::vector<NiAVObject*> stack(1, caster);
    while (!stack.empty()) {
        NiAVObject* object = stack.back();
        stack.pop_back();
        if (auto* node = NiDynamicCast<NiNode>(object)) {
            // The unsigned index is tested before it is decremented, so the loop ends cleanly at
            // 0. Pushing in reverse makes the children come off the stack in their array order.
            for (unsigned int i = node->GetArrayCount(); i-- > 0;) {
                // Slots of the child array can be empty.
                if (NiAVObject* child = node->GetAt(i))
                    stack.push_back(child);
            }
        } else if (auto* geometry = NiDynamicCast<NiTriBasedGeom>(object)) {
            RasteriseGeometry(geometry, texels, width, height, frame, value);
        }
    }
}
