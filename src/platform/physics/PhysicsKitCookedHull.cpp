// Cooked hull records: a qhull hull as indices into the points it was built
// from (see PhysicsKitCooked.h; the layout in PhysicsKitCooked.cpp).
#include "platform/physics/PhysicsKitCookedInternal.h"

namespace physkit::cooked {

// Derives a hull's key from its input points, then writes and reads the record kept under that
// key. The record holds indices but no coordinates, so it has a meaning only beside the same
// points in the same order; the key and the stored point count tie it to them. DecodeHull fills a
// local hull and hands it over after the last check, so a refused record leaves the caller's hull
// as it was.
SKey HullKey(const float* points, std::uint32_t count)
{
    CHasher hasher(kKindHull);
    hasher.Add(&count, 4);
    hasher.Add(points, std::size_t(count) * 12);
    return hasher.Finish();
}

std::string EncodeHull(const SKey& key, std::uint32_t pointCount, const SHull& hull)
{
    std::string out = Head(kKindHull, key);
    PutU32(out, pointCount);
    // DecodeHull takes a 0 here only when both counts are 0 too.
    PutU32(out, hull.m_bOk ? 1 : 0);
    PutU32(out, std::uint32_t(hull.m_kPointIndices.size()));
    PutU32(out, std::uint32_t(hull.m_kTriangles.size() / 3));
    out.append(reinterpret_cast<const char*>(hull.m_kPointIndices.data()), hull.m_kPointIndices.size() * 4);
    out.append(reinterpret_cast<const char*>(hull.m_kTriangles.data()), hull.m_kTriangles.size() * 4);
    Seal(out);
    return out;
}

bool DecodeHull(const void* data, std::size_t size, const SKey& key, std::uint32_t pointCount, SHull& hull,
                std::string& why, bool checked)
{
    Reader r{static_cast<const std::uint8_t*>(data), size};
    if (!OpenRecord(r, kKindHull, key, why, checked))
        return false;
    std::uint32_t points = 0, ok = 0, vertices = 0, triangles = 0;
    if (!r.U32(points) || !r.U32(ok) || !r.U32(vertices) || !r.U32(triangles)) {
        why = "cut short";
        return false;
    }
    if (points != pointCount) {
        why = "made from other data";
        return false;
    }
    // A hull's vertices are some of the set's points; a failed one has none.
    const bool shaped =
        ok == 1 ? vertices >= 1 && vertices <= points && triangles >= 1 && triangles <= 2 * vertices
                : ok == 0 && vertices == 0 && triangles == 0;
    // Summed in size_t, since 32 bits could wrap. The exact match is why the two Take calls below
    // can't run short: 4 vertices and 4 triangles need (4 + 12) * 4 = 64 bytes.
    if (!shaped || r.Left() != (std::size_t(vertices) + 3 * std::size_t(triangles)) * 4) {
        why = "damaged (counts)";
        return false;
    }
    SHull read;
    read.m_bOk = ok == 1;
    read.m_kPointIndices.resize(vertices);
    read.m_kTriangles.resize(std::size_t(triangles) * 3);
    r.Take(read.m_kPointIndices.data(), std::size_t(vertices) * 4);
    r.Take(read.m_kTriangles.data(), std::size_t(triangles) * 12);
    for (std::uint32_t index : read.m_kPointIndices)
        if (index >= points) {
            why = "damaged (point index)";
            return false;
        }
    // Corners index the hull's own vertex list, not the point set, so the bound here is vertices.
    for (std::uint32_t index : read.m_kTriangles)
        if (index >= vertices) {
            why = "damaged (triangle)";
            return false;
        }
    hull = std::move(read);
    return true;
}

} // namespace physkit::cooked
