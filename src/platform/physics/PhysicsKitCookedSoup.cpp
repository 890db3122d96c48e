// Cooked soup records: a level's triangle soup as gathered from its
// geometry, with its tree when unmovable, taken in place or copied (see
// PhysicsKitCooked.h; the layout in PhysicsKitCooked.cpp).
#include "platform/physics/PhysicsKitCookedInternal.h"

#include <cstdint>
#include <vector>

namespace physkit::cooked {

// Writes a triangle soup, with its tree if it has one, as a sealed record and reads it back in two
// ways. DecodeSoupView does all the checking and leaves vertices and nodes in the caller's bytes
// where it can; DecodeSoup runs it and copies the result into storage of its own. There is no
// index list: each three vertices in a row are a triangle, so the triangle count is always
// vertexCount / 3.
std::string EncodeSoup(const SKey& key, const SSoup& soup)
{
    std::string out = Head(kKindSoup, key);
    const std::uint32_t vertexCount = std::uint32_t(soup.m_kVertices.size() / 3);
    // Only a capacity: the 96 covers the tree's fixed fields, which take 8 + 60 + 12 = 80 bytes.
    out.reserve(out.size() + 8 + soup.m_kVertices.size() * 4 + 96 + soup.m_kTree.m_kNodes.size() * 16 +
                soup.m_kTree.m_kSubtrees.size() * 20 + 8);
    PutU32(out, soup.m_bTree ? 1 : 0);
    PutU32(out, vertexCount);
    PutFloats(out, soup.m_kVertices.data(), soup.m_kVertices.size());
    if (soup.m_bTree)
        PutTree(out, vertexCount, vertexCount / 3, soup.m_kTree);
    Seal(out);
    return out;
}

bool DecodeSoupView(const void* data, std::size_t size, const SKey& key, SSoupView& soup, std::string& why,
                    bool checked)
{
    Reader r{static_cast<const std::uint8_t*>(data), size};
    if (!OpenRecord(r, kKindSoup, key, why, checked))
        return false;
    std::uint32_t hasTree = 0, vertices = 0;
    if (!r.U32(hasTree) || !r.U32(vertices)) {
        why = "cut short";
        return false;
    }
    // Whole triangles, as many as a tree's leaves can name.
    if (hasTree > 1 || vertices < 3 || vertices % 3 != 0 ||
        vertices / 3 > std::uint32_t(kMaxLeafTriangle) + 1 || r.Left() / 12 < vertices ||
        (hasTree == 0 && r.Left() != std::size_t(vertices) * 12)) {
        why = "damaged (counts)";
        return false;
    }
    SSoupView read;
    read.m_bTree = hasTree == 1;
    read.m_uiVertexCount = vertices;
    const std::uint8_t* at = r.data + r.pos;
    const std::size_t floats = std::size_t(vertices) * 3;
    // Floats may be read in place only on their own boundary. In that case the view points into
    // data, which must then outlive it; otherwise the view owns the copy.
    if (reinterpret_cast<std::uintptr_t>(at) % alignof(float) == 0) {
        read.m_pfVertices = reinterpret_cast<const float*>(at);
    } else {
        auto copy = std::make_shared<std::vector<float>>(floats);
        std::memcpy(copy->data(), at, floats * 4);
        read.m_pfVertices = copy->data();
        read.m_spVertexCopy = std::move(copy);
    }
    // Finite, and their box (the first vertex's, widened by each after it)
    // in the same pass.
    const float* v = read.m_pfVertices;
    bool finite = true;
    float lo[3] = {v[0], v[1], v[2]}, hi[3] = {v[0], v[1], v[2]};
    for (std::size_t i = 0; i < floats; i += 3)
        for (std::size_t axis = 0; axis < 3; ++axis) {
            const float f = v[i + axis];
            // Kept as a flag because the box can't show it: a NaN after the first vertex fails
            // both comparisons below and leaves lo and hi unchanged.
            finite &= std::isfinite(f);
            lo[axis] = f < lo[axis] ? f : lo[axis];
            hi[axis] = hi[axis] < f ? f : hi[axis];
        }
    if (!finite) {
        why = "damaged (vertices)";
        return false;
    }
    std::memcpy(read.m_afMin, lo, sizeof(lo));
    std::memcpy(read.m_afMax, hi, sizeof(hi));
    r.pos += floats * 4;
    if (read.m_bTree &&
        !CheckTree(r, vertices, vertices / 3, read.m_kTree, read.m_pucNodes, read.m_uiNodeCount, why)) {
        // CheckTree compares the tree's counts with the caller's, but here both come from this one
        // record, so a mismatch means damage rather than other data.
        if (why == "made from other data")
            why = "damaged (counts)";
        return false;
    }
    soup = std::move(read);
    return true;
}

// Once this returns true, the soup's vertices and nodes no longer depend on data.
bool DecodeSoup(const void* data, std::size_t size, const SKey& key, SSoup& soup, std::string& why,
                bool checked)
{
    SSoupView view;
    if (!DecodeSoupView(data, size, key, view, why, checked))
        return false;
    SSoup read;
    read.m_bTree = view.m_bTree;
    read.m_kVertices.assign(view.m_pfVertices, view.m_pfVertices + std::size_t(view.m_uiVertexCount) * 3);
    read.m_kTree = std::move(view.m_kTree);
    CopyNodes(view.m_pucNodes, view.m_uiNodeCount, read.m_kTree);
    soup = std::move(read);
    return true;
}

} // namespace physkit::cooked
