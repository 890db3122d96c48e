// Vertex welding and clean-up of triangle shapes: the byte-order vertex sort,
// welding, compaction by first use, array rebuilding and the degenerate
// triangle tests.
#include "engine/geometry/NiTriShapeWelder.h"

#include "engine/core/NiColor.h"
#include "engine/core/NiPoint2.h"
#include "engine/core/NiPoint3.h"
#include "engine/geometry/NiSkinData.h"
#include "engine/geometry/NiSkinInstance.h"
#include "engine/geometry/NiTriShape.h"

#include <cstring>

namespace {

// Cleans up indexed triangle shapes by welding equal vertices, dropping unused ones and removing
// degenerate triangles. Welding sorts vertex indices by the raw bytes of their attributes, so
// equal vertices become neighbours, and points the triangle list at one vertex of each run.
// Compaction then numbers the vertices still in use by first appearance, and the resulting map
// drives the rebuilding of the vertex arrays and the skin weights. The triangle list is rewritten
// before the arrays are, so between those steps the two do not match. The array-level functions do
// the work, and the shape-level ones check their input and pass it on.
int CompareBytes(const void* a, const void* b, std::size_t bytes)
{
    const int result = std::memcmp(a, b, bytes);
    return result < 0 ? -1 : (result > 0 ? 1 : 0);
}

// Median of three vertices as the comparator orders them.
std::uint16_t Median(const NiTriShapeWelder::VertexArrays& arrays, std::uint8_t mask, std::uint16_t first,
                     std::uint16_t middle, std::uint16_t last)
{
    auto less = [&](std::uint16_t a, std::uint16_t b) {
        return NiTriShapeWelder::CompareVertices(arrays, a, b, mask) < 0;
    };
    // Here first is not below middle. If first is below last it lies between the two; otherwise it
    // is the largest, and the median is the larger of the other two. The branch after this one
    // mirrors it for first below middle.
    if (!less(first, middle)) {
        if (less(first, last))
            return first;
        return less(middle, last) ? last : middle;
    }
    if (less(middle, last))
        return middle;
    return less(first, last) ? last : first;
}

} // namespace

int NiTriShapeWelder::CompareVertices(const VertexArrays& arrays, std::uint32_t a, std::uint32_t b,
                                      std::uint8_t mask)
{
    // Attributes are tried in a fixed order and the first difference decides. An absent array is
    // skipped, so it never tells vertices apart. Because bytes are compared, 0.0 and -0.0 count as
    // different although they are equal as floats.
    int result;
    if ((mask & COMPARE_POSITION) && arrays.m_pkPositions &&
        (result = CompareBytes(&arrays.m_pkPositions[a], &arrays.m_pkPositions[b], sizeof(NiPoint3))) != 0)
        return result;
    if ((mask & COMPARE_NORMAL) && arrays.m_pkNormals &&
        (result = CompareBytes(&arrays.m_pkNormals[a], &arrays.m_pkNormals[b], sizeof(NiPoint3))) != 0)
        return result;
    if ((mask & COMPARE_COLOR) && arrays.m_pkColors &&
        (result = CompareBytes(&arrays.m_pkColors[a], &arrays.m_pkColors[b], sizeof(NiColorA))) != 0)
        return result;
    if ((mask & COMPARE_TEXTURE) && arrays.m_pkTextures) {
        for (std::uint32_t set = 0; set < arrays.m_uiTextureSets; ++set) {
            // Sets lie end to end, so with 100 vertices the coordinates of vertex 5 in set 2 are
            // entry 205.
            const NiPoint2* texture = arrays.m_pkTextures + std::size_t(set) * arrays.m_uiCount;
            if ((result = CompareBytes(&texture[a], &texture[b], sizeof(NiPoint2))) != 0)
                return result;
        }
    }
    return 0;
}

// Sorts indices, not vertices, so the arrays stay untouched. Vertices that order as 3, 1, 2 take
// the last as pivot: one exchange gives 2, 1, 3, the range splits after the second entry, and the
// left pair is exchanged in its own pass.
void NiTriShapeWelder::SortVertices(const VertexArrays& arrays, std::uint8_t mask, std::uint16_t* sorted,
                                    std::uint16_t* position)
{
    const std::uint32_t count = arrays.m_uiCount;
    for (std::uint32_t i = 0; i < count; ++i)
        sorted[i] = static_cast<std::uint16_t>(i);

    // Quicksort with a median-of-three pivot and crossing-index partition.
    // Which of several equal vertices ends up first in its run depends on
    // this exact procedure, and welding keeps that one. The ranges are
    // disjoint, so the pending ones are kept on a stack (the smaller part
    // first, bounding its depth) without changing the result.
    struct Range {
        int lo, hi;
    };
    // The larger part is deferred and the smaller one, at most half the range, is worked on next.
    // With 16-bit vertex indices that leaves no more than about 16 ranges pending, well within 64.
    Range stack[64];
    int depth = 0;
    if (count > 1)
        stack[depth++] = {0, static_cast<int>(count) - 1};
    auto less = [&](std::uint16_t a, std::uint16_t b) { return CompareVertices(arrays, a, b, mask) < 0; };
    while (depth > 0) {
        Range range = stack[--depth];
        int lo = range.lo;
        int hi = range.hi;
        while (hi > lo) {
            const int mid = (lo + hi) / 2;
            // The pivot is held as a vertex index, not as a place in sorted, so the exchanges
            // below cannot change it. It comes from the range itself, which stops both scans
            // before they leave it.
            const std::uint16_t pivot = Median(arrays, mask, sorted[lo], sorted[mid], sorted[hi]);
            int i = lo - 1;
            int j = hi + 1;
            for (;;) {
                do {
                    // Both scans also stop on entries equal to the pivot. Long runs of duplicates
                    // are therefore exchanged and split near the middle instead of peeling off one
                    // entry at a time.
                    --j;
                } while (less(pivot, sorted[j]));
                do {
                    ++i;
                } while (less(sorted[i], pivot));
                if (i >= j)
                    break;
                const std::uint16_t swap = sorted[i];
                sorted[i] = sorted[j];
                sorted[j] = swap;
            }
            if (j != hi) {
                // Left part lo..j and right part j + 1..hi: defer the larger.
                if (j - lo < hi - (j + 1)) {
                    stack[depth++] = {j + 1, hi};
                    hi = j;
                } else {
                    stack[depth++] = {lo, j};
                    lo = j + 1;
                }
            } else {
                // With j still at hi the left part would be the whole range again and the loop
                // would not end. Nothing before that entry orders after it, so it is in place and
                // the range shrinks by one.
                hi = j - 1;
            }
        }
    }

    // Inverts the permutation: if sorted[3] is 8, position[8] is 3.
    for (std::uint32_t k = 0; k < count; ++k)
        position[sorted[k]] = static_cast<std::uint16_t>(k);
}

bool NiTriShapeWelder::WeldIndices(const VertexArrays& arrays, std::uint16_t* indices,
                                   std::uint32_t indexCount)
{
    const std::uint32_t count = arrays.m_uiCount;
    // The whole list is checked before anything is written, so a bad index leaves it unchanged.
    // With no vertices, only an empty list gets past this loop.
    for (std::uint32_t i = 0; i < indexCount; ++i) {
        if (indices[i] >= count)
            return false;
    }
    if (count == 0)
        return true;
    std::uint16_t* sorted = new std::uint16_t[count];
    std::uint16_t* position = new std::uint16_t[count];
    SortVertices(arrays, WELD_MASK, sorted, position);
    // Every run of equal vertices maps to its first vertex in sorted order.
    for (std::uint32_t k = 1; k < count; ++k) {
        // The previous entry may already have been replaced by the first of its run, which
        // compares equal just the same, so that first vertex spreads along the run. If sorted is
        // 4, 7, 2 and vertex 7 equals vertex 4, it becomes 4, 4, 2.
        if (CompareVertices(arrays, sorted[k], sorted[k - 1], WELD_MASK) == 0)
            sorted[k] = sorted[k - 1];
    }
    // The position array still holds the places from before the runs were flattened. In that
    // example index 7 is at place 1, which now holds 4. No vertex is removed here; the duplicates
    // merely lose their users.
    for (std::uint32_t i = 0; i < indexCount; ++i)
        indices[i] = sorted[position[indices[i]]];
    delete[] sorted;
    delete[] position;
    return true;
}

std::uint32_t NiTriShapeWelder::CompactIndices(std::uint16_t* indices, std::uint32_t indexCount,
                                               std::uint32_t* map, std::uint32_t vertexCount)
{
    for (std::uint32_t v = 0; v < vertexCount; ++v)
        map[v] = UNMAPPED;
    std::uint32_t next = 0;
    for (std::uint32_t i = 0; i < indexCount; ++i) {
        // Indices must be below vertexCount, as they are used on the map unchecked. The list 5, 2,
        // 5, 9 becomes 0, 1, 0, 2 and the result is 3, with map[5] = 0, map[2] = 1 and map[9] = 2.
        std::uint32_t& entry = map[indices[i]];
        if (entry == UNMAPPED)
            entry = next++;
        indices[i] = static_cast<std::uint16_t>(entry);
    }
    return next;
}

bool NiTriShapeWelder::IsTriangleValid(std::uint16_t i0, std::uint16_t i1, std::uint16_t i2,
                                       const NiPoint3& p0, const NiPoint3& p1, const NiPoint3& p2)
{
    if (i0 == i1 || i0 == i2 || i1 == i2)
        return false;
    const NiPoint3 a = p1 - p0;
    const NiPoint3 b = p2 - p0;
    const NiPoint3 c = p2 - p1;
    const float aa = a.Dot(a);
    const float bb = b.Dot(b);
    const float cc = c.Dot(c);
    // These are squared lengths, so 1e-30 stands for an edge of 1e-15. Passing this test also
    // keeps the division below away from zero.
    if (aa < 1e-30f || bb < 1e-30f || cc < 1e-30f)
        return false;
    // The ratio is of squared lengths too: the two edges at p0 may differ in length by a factor of
    // about 3,162. The third edge takes no part in it.
    const float ratio = aa / bb;
    if (ratio < 1e-7f || ratio > 1e7f)
        return false;
    const NiPoint3 cross = a.Cross(b);
    // The squared cross product equals aa * bb times the squared sine of the angle at p0. Scaling
    // the limit by aa * bb makes the test independent of triangle size; it rejects angles within
    // about 0.018 degrees of 0 or 180.
    if (cross.Dot(cross) < 1e-7f * aa * bb)
        return false;
    return true;
}

// ---------------------------------------------------------------------------
// Operations on shapes

NiTriShapeWelder::VertexArrays NiTriShapeWelder::ArraysOf(const NiGeometryData& data)
{
    VertexArrays arrays;
    arrays.m_uiCount = data.GetVertexCount();
    // Withheld positions are passed as null, so comparisons skip them and go by the remaining
    // attributes.
    arrays.m_pkPositions = data.ArePositionsWithheld() ? nullptr : data.GetVertices();
    arrays.m_pkNormals = data.GetNormals();
    arrays.m_pkColors = data.GetColors();
    arrays.m_pkTextures = data.GetTextures();
    arrays.m_uiTextureSets = data.GetTextures() ? data.GetTextureSets() : 0;
    return arrays;
}

void NiTriShapeWelder::SortVertices(const NiGeometryData& data, std::uint16_t*& sorted,
                                    std::uint16_t*& position, std::uint8_t mask)
{
    const VertexArrays arrays = ArraysOf(data);
    // Whatever the two references pointed to before is overwritten, not freed.
    sorted = new std::uint16_t[arrays.m_uiCount];
    position = new std::uint16_t[arrays.m_uiCount];
    SortVertices(arrays, mask, sorted, position);
}

namespace {

// The shape's indexed data when it has positions to weld by and a list.
NiTriShapeData* WeldableData(NiTriShape& shape)
{
    NiTriShapeData* data = NiDynamicCast<NiTriShapeData>(shape.GetModelData());
    if (!data || !shape.GetModelVertices() || !data->GetTriList())
        return nullptr;
    return data;
}

} // namespace

void NiTriShapeWelder::MergeDuplicateVertices(NiTriShape& shape, std::uint16_t** oldIndices)
{
    // Cleared first, so the caller gets null on every early return and can tell that nothing was
    // compacted.
    if (oldIndices)
        *oldIndices = nullptr;
    NiTriShapeData* data = WeldableData(shape);
    if (!data || !WeldIndices(ArraysOf(*data), data->GetTriList(), data->GetTriListLength()))
        return;
    // Welding leaves the duplicates in the arrays with no triangle using them, and compaction is
    // what drops them.
    CompactVertices(shape, oldIndices);
}

void NiTriShapeWelder::CompactVertices(NiTriShape& shape, std::uint16_t** oldIndices)
{
    if (oldIndices)
        *oldIndices = nullptr;
    NiTriShapeData* data = WeldableData(shape);
    if (!data)
        return;
    const std::uint32_t count = data->GetVertexCount();
    std::uint16_t* list = data->GetTriList();
    const std::uint32_t length = data->GetTriListLength();
    // CompactIndices uses the indices on the map unchecked, so one out of range ends the work here
    // while list and arrays still agree.
    for (std::uint32_t i = 0; i < length; ++i) {
        if (list[i] >= count)
            return;
    }
    std::uint32_t* map = new std::uint32_t[count ? count : 1];
    const std::uint32_t used = CompactIndices(list, length, map, count);
    if (oldIndices) {
        std::uint16_t* old = new std::uint16_t[used ? used : 1];
        for (std::uint32_t v = 0; v < count; ++v) {
            // Inverts the map. CompactIndices gives a new number to a single old vertex, so no
            // entry is written twice: the list 5, 2, 5 gives old = 5, 2.
            if (map[v] != UNMAPPED)
                old[map[v]] = static_cast<std::uint16_t>(v);
        }
        *oldIndices = old;
    }
    shape.RemapVertices(static_cast<std::uint16_t>(used), map);
    // The weights name vertices by old index and must go through the same map. The old vertex
    // count is passed, since the map has one entry per old vertex.
    if (NiSkinInstance* skin = shape.GetSkinInstance()) {
        if (NiSkinData* skinData = skin->GetSkinData())
            skinData->RemapVertices(map, count);
    }
    delete[] map;
}

// Only the vertex arrays are rebuilt. The triangle list must already use the new numbers, as it
// does after CompactIndices.
void NiTriShapeWelder::RemapVertices(NiTriShape& shape, std::uint16_t newCount, const std::uint32_t* map)
{
    NiGeometryData* data = shape.GetModelData();
    if (!data || data->ArePositionsWithheld() || !data->GetVertices())
        return;
    const std::uint32_t n = data->GetVertexCount();
    const std::uint32_t m = newCount;
    const std::uint32_t sets = data->GetTextures() ? data->GetTextureSets() : 0;
    const NiPoint3* oldPositions = data->GetVertices();
    const NiPoint3* oldNormals = data->GetNormals();
    const NiColorA* oldColors = data->GetColors();
    const NiPoint2* oldTextures = data->GetTextures();

    NiPoint3* positions = new NiPoint3[m];
    NiPoint3* normals = oldNormals ? new NiPoint3[m] : nullptr;
    NiColorA* colors = oldColors ? new NiColorA[m] : nullptr;
    NiPoint2* textures = sets ? new NiPoint2[std::size_t(sets) * m] : nullptr;
    for (std::uint32_t v = 0; v < m; ++v) {
        // Zeroes cover new vertices that no old one maps to. If several old vertices map to the
        // same new one, the last wins.
        positions[v] = NiPoint3::ZERO;
        if (normals)
            normals[v] = NiPoint3::ZERO;
        if (colors)
            colors[v] = NiColorA(0.0f, 0.0f, 0.0f, 0.0f);
    }
    for (std::size_t i = 0; i < std::size_t(sets) * m; ++i)
        textures[i] = NiPoint2(0.0f, 0.0f);
    for (std::uint32_t v = 0; v < n; ++v) {
        const std::uint32_t to = map[v];
        if (to == UNMAPPED || to >= m)
            continue;
        positions[to] = oldPositions[v];
        if (normals)
            normals[to] = oldNormals[v];
        if (colors)
            colors[to] = oldColors[v];
        // The distance between sets changes with the vertex count. Going from 100 to 60 vertices,
        // old vertex 7 mapped to 4 moves in set 1 from entry 107 to entry 64.
        for (std::uint32_t s = 0; s < sets; ++s)
            textures[std::size_t(s) * m + to] = oldTextures[std::size_t(s) * n + v];
    }
    data->Replace(newCount, positions, normals, colors, textures, true);
    data->SetTextureSets(static_cast<std::uint16_t>(sets));
    // Shared-normal groups name the old vertices.
    if (NiTriShapeData* shapeData = NiDynamicCast<NiTriShapeData>(data))
        shapeData->FreeSharedNormals();
}

bool NiTriShapeWelder::IsTriangleValid(const NiTriShape& shape, std::uint16_t triangle)
{
    const NiTriShapeData* data = NiDynamicCast<NiTriShapeData>(shape.GetModelData());
    const NiPoint3* positions = shape.GetModelVertices();
    // False also means the triangle could not be tested: no indexed data, no positions, no list or
    // a number past its end.
    if (!data || !positions || !data->GetTriList() || triangle >= data->GetTriListLength() / 3)
        return false;
    const std::uint16_t* corner = data->GetTriList() + 3u * triangle;
    const std::uint32_t count = data->GetVertexCount();
    if (corner[0] >= count || corner[1] >= count || corner[2] >= count)
        return false;
    return IsTriangleValid(corner[0], corner[1], corner[2], positions[corner[0]], positions[corner[1]],
                           positions[corner[2]]);
}

// The shape needs model positions, because without them IsTriangleValid rejects all triangles and
// the list is emptied.
bool NiTriShapeWelder::RemoveDegenerateTriangles(NiTriShape& shape)
{
    NiTriShapeData* data = NiDynamicCast<NiTriShapeData>(shape.GetModelData());
    if (!data)
        return true;
    std::uint16_t* list = data->GetTriList();
    const std::uint32_t triangles = list ? data->GetTriListLength() / 3 : 0;
    std::uint32_t kept = 0;
    for (std::uint32_t t = 0; t < triangles; ++t) {
        if (!IsTriangleValid(shape, static_cast<std::uint16_t>(t)))
            continue;
        // Kept triangles slide forward within the same list. As kept never exceeds t, no triangle
        // is overwritten before it has been tested. If 1 and 3 of five are rejected, triangles 0,
        // 2 and 4 end up in places 0, 1 and 2.
        if (kept != t) {
            list[3 * kept] = list[3 * t];
            list[3 * kept + 1] = list[3 * t + 1];
            list[3 * kept + 2] = list[3 * t + 2];
        }
        ++kept;
    }
    if (kept == 0) {
        data->ReplaceTriangles(0, nullptr);
    } else if (kept != triangles) {
        // The survivors are copied to a list of exact length before the old one is replaced. If
        // nothing was rejected, the list stays as it is.
        std::uint16_t* exact = new std::uint16_t[3 * kept];
        std::memcpy(exact, list, std::size_t(3) * kept * sizeof(std::uint16_t));
        data->ReplaceTriangles(static_cast<std::uint16_t>(kept), exact);
    }
    return kept == 0;
}

// The shape's own forms of the clean-up operations.
void NiTriShape::MergeDuplicateVertices(std::uint16_t** oldIndices)
{
    NiTriShapeWelder::MergeDuplicateVertices(*this, oldIndices);
}

bool NiTriShape::RemoveDegenerateTriangles() { return NiTriShapeWelder::RemoveDegenerateTriangles(*this); }

bool NiTriShape::IsTriangleValid(std::uint16_t triangle) const
{
    return NiTriShapeWelder::IsTriangleValid(*this, triangle);
}

// CompactVertices rebuilds the arrays through this member instead of calling the static function
// directly.
void NiTriShape::RemapVertices(std::uint16_t newCount, const std::uint32_t* map)
{
    NiTriShapeWelder::RemapVertices(*this, newCount, map);
}

void NiGeometryData::SortVertices(std::uint16_t*& sorted, std::uint16_t*& position, std::uint8_t mask) const
{
    NiTriShapeWelder::SortVertices(*this, sorted, position, mask);
}
