// Cluster sorter: screen boxes, the three splitting passes, pairwise depth
// decisions and the topological order inside a cluster.
#include "engine/render/NiClusterSorter.h"

#include "engine/geometry/NiGeometry.h"
#include "engine/render/NiCamera.h"
#include "foundation/VoskMem.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <limits>

namespace {

// The in-degree of an element already placed. Later decrements leave it at
// or above PLACED, as no element has that many predecessors.
constexpr std::uint16_t GONE = 0xFFFF;
constexpr std::uint16_t PLACED = 0x8000;

template <class T>
T* AllocArray(std::size_t count)
{
    return static_cast<T*>(VoskMem::AllocSized(static_cast<std::uint32_t>(count * sizeof(T))));
}

template <class T>
void FreeArray(T*& array, std::size_t count)
{
    if (array)
        VoskMem::FreeSized(array, static_cast<std::uint32_t>(count * sizeof(T)));
    array = nullptr;
}

} // namespace

// ---------------------------------------------------------------------------
// Shared arrays

NiSortData::~NiSortData() { FreeArrays(); }

void NiSortData::FreeArrays()
{
    FreeArray(m_ppkRecords, m_uiCapacity);
    FreeArray(m_psClusterLength, m_uiCapacity);
    FreeArray(m_pusInDegree, m_uiCapacity);
    FreeArray(m_pusOutDegree, m_uiCapacity);
    FreeArray(m_ppkElements, m_uiCapacity);
    FreeArray(m_pkRecords, m_uiCapacity);
    m_uiCapacity = 0;
}

void NiSortData::Reserve(unsigned int n)
{
    if (n <= m_uiCapacity)
        return;
    FreeArrays();
    m_ppkRecords = AllocArray<Record*>(n);
    m_psClusterLength = AllocArray<std::int16_t>(n);
    m_pusInDegree = AllocArray<std::uint16_t>(n);
    m_pusOutDegree = AllocArray<std::uint16_t>(n);
    m_ppkElements = AllocArray<Record*>(n);
    m_pkRecords = AllocArray<Record>(n);
    if (!m_ppkRecords || !m_psClusterLength || !m_pusInDegree || !m_pusOutDegree || !m_ppkElements ||
        !m_pkRecords) {
        m_uiCapacity = n; // frees what was allocated
        FreeArrays();
        return;
    }
    std::memset(static_cast<void*>(m_pkRecords), 0, n * sizeof(Record));
    m_uiCapacity = n;
}

namespace {

// The side of the plane between two spheres, placed by their radii, on which
// the eye lies: -1 on a's side (a is in front), 1 otherwise.
inline int SphereSide(const NiBound& a, const NiBound& b, const NiPoint3& eye)
{
    float ra = a.m_fRadius;
    float rb = b.m_fRadius;
    float t = (ra + rb) != 0.0f ? rb / (ra + rb) : 1.0f;
    NiPoint3 d = a.m_kCenter - b.m_kCenter;
    float s = (eye - b.m_kCenter - t * d).Dot(d);
    return s > 0.0f ? -1 : 1;
}

// Float bits as an unsigned key in the same order (-0 just below +0).
inline std::uint32_t OrderedKey(float value)
{
    std::uint32_t bits;
    std::memcpy(&bits, &value, sizeof bits);
    return bits ^ ((bits >> 31) ? 0xFFFFFFFFu : 0x80000000u);
}

// Sorts items by their upper 32 bits, three passes of 11 bits; a pass whose
// digit is the same for every item is skipped. Returns the array that holds
// the result (items or scratch).
const std::uint64_t* RadixSortUpper(std::uint64_t* items, std::uint64_t* scratch, unsigned int n)
{
    constexpr unsigned int DIGITS = 2048;
    unsigned int counts[3][DIGITS] = {};
    for (unsigned int i = 0; i < n; ++i) {
        std::uint32_t key = static_cast<std::uint32_t>(items[i] >> 32);
        ++counts[0][key & 2047];
        ++counts[1][(key >> 11) & 2047];
        ++counts[2][key >> 22];
    }
    std::uint64_t* from = items;
    std::uint64_t* to = scratch;
    for (unsigned int pass = 0; pass < 3; ++pass) {
        unsigned int* count = counts[pass];
        unsigned int shift = 32 + 11 * pass;
        if (count[(from[0] >> shift) & 2047] == n)
            continue;
        unsigned int sum = 0;
        for (unsigned int d = 0; d < DIGITS; ++d) {
            unsigned int c = count[d];
            count[d] = sum;
            sum += c;
        }
        for (unsigned int i = 0; i < n; ++i)
            to[count[(from[i] >> shift) & 2047]++] = from[i];
        std::swap(from, to);
    }
    return from;
}

} // namespace

void NiSortData::SortByMinimum(Record** records, unsigned int n, unsigned int axis)
{
    if (n <= 16) {
        for (unsigned int i = 1; i < n; ++i) {
            Record* r = records[i];
            float key = r->m_afMin[axis];
            unsigned int j = i;
            for (; j > 0 && key < records[j - 1]->m_afMin[axis]; --j)
                records[j] = records[j - 1];
            records[j] = r;
        }
        return;
    }
    // Sort compact key and position pairs, then move the pointers once.
    if (m_kSortKeys.size() < n) {
        m_kSortKeys.resize(n);
        m_kSortScratch.resize(n);
    }
    std::uint64_t* items = m_kSortKeys.data();
    for (unsigned int i = 0; i < n; ++i)
        items[i] = (std::uint64_t(OrderedKey(records[i]->m_afMin[axis])) << 32) | i;
    const std::uint64_t* sorted = items;
    if (n < 256)
        std::sort(items, items + n);
    else
        sorted = RadixSortUpper(items, m_kSortScratch.data(), n);
    Record** moved = m_ppkElements;
    for (unsigned int i = 0; i < n; ++i)
        moved[i] = records[static_cast<std::uint32_t>(sorted[i])];
    std::memcpy(records, moved, n * sizeof(Record*));
}

namespace {

// Grows a working array to hold n values; never shrinks it.
template <class T>
T* Room(std::vector<T>& array, std::size_t n)
{
    if (array.size() < n)
        array.resize(n);
    return array.data();
}

// Four lanes of box sides, compared in one go where the compiler offers it.
using Lanes = float __attribute__((vector_size(16)));
using LaneMask = int __attribute__((vector_size(16)));

inline Lanes LoadLanes(const float* p)
{
    Lanes v;
    std::memcpy(&v, p, sizeof v);
    return v;
}

inline unsigned int MaskBits(LaneMask m)
{
#if defined(__SSE__)
    return static_cast<unsigned int>(__builtin_ia32_movmskps(reinterpret_cast<Lanes>(m)));
#else
    return unsigned(m[0] & 1) | unsigned(m[1] & 2) | unsigned(m[2] & 4) | unsigned(m[3] & 8);
#endif
}

using Indices = std::uint32_t __attribute__((vector_size(16)));

// For each four-bit lane mask: the set lanes in order, and how many there are.
constexpr Indices PACKED_LANES[16] = {{0, 0, 0, 0}, {0, 0, 0, 0}, {1, 0, 0, 0}, {0, 1, 0, 0},
                                      {2, 0, 0, 0}, {0, 2, 0, 0}, {1, 2, 0, 0}, {0, 1, 2, 0},
                                      {3, 0, 0, 0}, {0, 3, 0, 0}, {1, 3, 0, 0}, {0, 1, 3, 0},
                                      {2, 3, 0, 0}, {0, 2, 3, 0}, {1, 2, 3, 0}, {0, 1, 2, 3}};
constexpr unsigned char LANE_COUNT[16] = {0, 1, 1, 2, 1, 2, 2, 3, 1, 2, 2, 3, 2, 3, 3, 4};

} // namespace

template <bool OwnCompare, bool InOrder>
void NiSortData::FindConstrainedPairs(CompareFunction compare, const NiPoint3& eye)
{
    const unsigned int k = static_cast<unsigned int>(m_uiClusterSize);
    const float* minX = m_kMinX.data();
    const float* maxX = m_kMaxX.data();
    const float* minY = m_kMinY.data();
    const float* maxY = m_kMaxY.data();
    const std::uint32_t* index = m_kSweepIndex.data();
    std::uint32_t* candidates = Room(m_kCandidates, k + 4);
    const Depth* depths = m_kDepths.data();
    const NiBound* spheres = m_kSpheres.data();
    Record** elements = m_ppkElements;
    // In-degree in the low half, out-degree in the high half: one addition
    // per pair counts both ends.
    std::uint32_t* degrees = Room(m_kDegrees, k);
    std::fill(degrees, degrees + k, 0u);
    std::uint32_t* forwardBegin = Room(m_kForwardBegin, k);
    std::uint32_t* forwardEnd = Room(m_kForwardEnd, k);
    std::uint32_t* backAt = Room(m_kBackAt, k + 1); // each sweep position's back edges
    std::size_t forwardCount = 0, backCount = 0;

    for (unsigned int a = 0; a < k; ++a) {
        // The boxes after this one in x order that start before it ends
        // overlap it in x; of those, keep the ones that overlap in y. Four at
        // a time, up to the first that starts beyond (the padding never
        // qualifies).
        const float endX = maxX[a];
        const Lanes lowY = {minY[a], minY[a], minY[a], minY[a]};
        const Lanes highY = {maxY[a], maxY[a], maxY[a], maxY[a]};
        const Lanes reach = {endX, endX, endX, endX};
        unsigned int found = 0;
        for (unsigned int b = a + 1;; b += 4) {
            LaneMask inX = LoadLanes(minX + b) <= reach;
            LaneMask inY = ~(LoadLanes(maxY + b) < lowY) & ~(highY < LoadLanes(minY + b));
            unsigned int x = MaskBits(inX);
            // Boxes in element order have minima that are numbers and rise, so
            // the lanes in x are a run from the first; otherwise the run ends
            // at the first lane out.
            unsigned int run = InOrder ? x : (x ^ (x + 1)) >> 1;
            unsigned int hits = InOrder ? MaskBits(inX & inY) : MaskBits(inY) & run;
            // The hit lanes packed to the front, without a branch per hit.
            Indices packed = PACKED_LANES[hits] + b;
            std::memcpy(candidates + found, &packed, sizeof packed);
            found += LANE_COUNT[hits];
            if (run != 15)
                break;
        }
        const std::uint32_t first = InOrder ? a : index[a];
        forwardBegin[first] = static_cast<std::uint32_t>(forwardCount);
        backAt[a] = static_cast<std::uint32_t>(backCount);
        if (found) {
            if (m_kForward.size() < forwardCount + found)
                m_kForward.resize(2 * (forwardCount + found));
            if (m_kBackEdges.size() < backCount + found)
                m_kBackEdges.resize(2 * (backCount + found));
            std::uint32_t* forward = m_kForward.data();
            std::uint32_t* back = m_kBackEdges.data();
            const std::size_t forwardFirst = forwardCount, backFirst = backCount;
            for (unsigned int c = 0; c < found; ++c) {
                const std::uint32_t other = InOrder ? candidates[c] : index[candidates[c]];
                bool firstBefore;
                if constexpr (OwnCompare) {
                    // The boxes overlap in x and y: depth ranges, then the
                    // spheres decide. Boxes in element order compare as
                    // (earlier, later).
                    std::uint32_t i = first, j = other;
                    if (!InOrder && i > j)
                        std::swap(i, j);
                    const Depth& di = depths[i];
                    const Depth& dj = depths[j];
                    int r;
                    if (di.m_fMaxZ < dj.m_fMinZ)
                        r = -1;
                    else if (dj.m_fMaxZ < di.m_fMinZ)
                        r = 1;
                    else
                        r = SphereSide(spheres[i], spheres[j], eye);
                    firstBefore = (r > 0) == (i == first);
                } else {
                    std::uint32_t i = std::min(first, other), j = std::max(first, other);
                    int r = compare(*elements[i], *elements[j], eye);
                    if (r == 0)
                        continue;
                    firstBefore = (r > 0) == (i == first);
                }
                forward[forwardCount] = other;
                forwardCount += firstBefore;
                back[backCount] = other;
                backCount += !firstBefore;
                degrees[other] += firstBefore ? 1u : 0x10000u;
            }
            // This element's own counts, added once: a chain of increments
            // through memory would stall on every pair.
            degrees[first] += static_cast<std::uint32_t>(backCount - backFirst) +
                              (static_cast<std::uint32_t>(forwardCount - forwardFirst) << 16);
        }
        forwardEnd[first] = static_cast<std::uint32_t>(forwardCount);
    }

    backAt[k] = static_cast<std::uint32_t>(backCount);

    // The edges found from the later element, grouped by the element that
    // comes first.
    std::uint32_t* backStart = Room(m_kBackStart, k + 1);
    std::uint32_t* fill = Room(m_kFill, k);
    backStart[0] = 0;
    for (unsigned int i = 0; i < k; ++i) {
        const std::uint32_t in = degrees[i] & 0xFFFF, out = degrees[i] >> 16;
        m_pusInDegree[i] = static_cast<std::uint16_t>(in);
        m_pusOutDegree[i] = static_cast<std::uint16_t>(out);
        fill[i] = backStart[i];
        backStart[i + 1] = backStart[i] + out - (forwardEnd[i] - forwardBegin[i]);
    }
    std::uint32_t* successors = Room(m_kBackSuccessors, backCount);
    const std::uint32_t* back = m_kBackEdges.data();
    for (unsigned int a = 0; a < k; ++a) {
        const std::uint32_t after = InOrder ? a : index[a];
        for (std::uint32_t e = backAt[a]; e < backAt[a + 1]; ++e)
            successors[fill[back[e]]++] = after;
    }
}

void NiSortData::BuildOrderGraph(Record** cluster, unsigned int k, CompareFunction compare,
                                 const NiPoint3& eye)
{
    m_uiClusterSize = k;
    if (k == 0)
        return;
    // Compact copies of the boxes, read once from the scattered records.
    // Only pairs that overlap in x (and then in y) can be constrained; the
    // sweep wants the boxes in x order, which the width pass leaves behind.
    Depth* depths = Room(m_kDepths, k);
    NiBound* spheres = Room(m_kSpheres, k);
    std::uint32_t* order = Room(m_kSweepIndex, k);
    float* minX = Room(m_kMinX, k + 4);
    float* maxX = Room(m_kMaxX, k + 4);
    float* minY = Room(m_kMinY, k + 4);
    float* maxY = Room(m_kMaxY, k + 4);
    bool sorted = true;
    for (unsigned int i = 0; i < k; ++i) {
        const Record& r = *cluster[i];
        m_ppkElements[i] = cluster[i];
        depths[i] = {r.m_afMin[2], r.m_afMax[2]};
        spheres[i] = r.m_kBound;
        order[i] = i;
        minX[i] = r.m_afMin[0];
        maxX[i] = r.m_afMax[0];
        minY[i] = r.m_afMin[1];
        maxY[i] = r.m_afMax[1];
        sorted = sorted && (i == 0 ? minX[i] == minX[i] : minX[i] >= minX[i - 1]);
    }
    if (!sorted) {
        std::stable_sort(order, order + k, [cluster](std::uint32_t a, std::uint32_t b) {
            return cluster[a]->m_afMin[0] < cluster[b]->m_afMin[0];
        });
        for (unsigned int i = 0; i < k; ++i) {
            const Record& r = *cluster[order[i]];
            minX[i] = r.m_afMin[0];
            maxX[i] = r.m_afMax[0];
            minY[i] = r.m_afMin[1];
            maxY[i] = r.m_afMax[1];
        }
    }
    for (unsigned int i = k; i < k + 4; ++i)
        minX[i] = maxX[i] = minY[i] = maxY[i] = std::numeric_limits<float>::quiet_NaN();
    // The sorter's own comparison is inlined into the sweep.
    if (compare == &NiClusterSorter::CompareDepth) {
        if (sorted)
            FindConstrainedPairs<true, true>(compare, eye);
        else
            FindConstrainedPairs<true, false>(compare, eye);
    } else {
        FindConstrainedPairs<false, false>(compare, eye);
    }
}

void NiSortData::TopologicalOrder(Record** cluster, unsigned int k)
{
    // Elements without predecessors in a three-level bit set, so that the
    // lowest index among them is found with three bit scans.
    const unsigned int words = (k + 63) / 64;
    const unsigned int groups = (words + 63) / 64;
    m_kReady.assign(words + groups, 0);
    std::uint64_t* ready = m_kReady.data();
    std::uint64_t* readyGroups = ready + words;
    std::uint64_t readyTop = 0; // kept in a register: every pick reads it
    auto makeReady = [&](unsigned int i) {
        ready[i >> 6] |= std::uint64_t(1) << (i & 63);
        readyGroups[i >> 12] |= std::uint64_t(1) << ((i >> 6) & 63);
        readyTop |= std::uint64_t(1) << (i >> 12);
    };
    // The first ones without a branch per element: which are ready is as
    // good as random.
    for (unsigned int i = 0; i < k; ++i)
        ready[i >> 6] |= std::uint64_t(m_pusInDegree[i] == 0) << (i & 63);
    for (unsigned int w = 0; w < words; ++w)
        readyGroups[w >> 6] |= std::uint64_t(ready[w] != 0) << (w & 63);
    for (unsigned int g = 0; g < groups; ++g)
        readyTop |= std::uint64_t(readyGroups[g] != 0) << g;
    const std::uint32_t* forwardBegin = m_kForwardBegin.data();
    const std::uint32_t* forwardEnd = m_kForwardEnd.data();
    const std::uint32_t* forward = m_kForward.data();
    const std::uint32_t* backStart = m_kBackStart.data();
    const std::uint32_t* back = m_kBackSuccessors.data();
    std::uint16_t* inDegree = m_pusInDegree;
    auto release = [&](std::uint32_t y) {
        if (--inDegree[y] == 0)
            makeReady(y);
    };
    for (unsigned int slot = k; slot-- > 0;) {
        unsigned int pick = k;
        if (readyTop) {
            unsigned int group = static_cast<unsigned int>(std::countr_zero(readyTop));
            unsigned int word = group * 64 + static_cast<unsigned int>(std::countr_zero(readyGroups[group]));
            pick = word * 64 + static_cast<unsigned int>(std::countr_zero(ready[word]));
            ready[word] &= ready[word] - 1;
            if (!ready[word]) {
                readyGroups[group] &= readyGroups[group] - 1;
                if (!readyGroups[group])
                    readyTop &= readyTop - 1;
            }
        } else {
            // A cycle: the element with the fewest predecessors goes next.
            for (unsigned int i = 0; i < k; ++i) {
                if (inDegree[i] >= PLACED)
                    continue;
                if (pick == k || inDegree[i] < inDegree[pick] ||
                    (inDegree[i] == inDegree[pick] && m_pusOutDegree[i] > m_pusOutDegree[pick]))
                    pick = i;
            }
        }
        cluster[slot] = m_ppkElements[pick];
        inDegree[pick] = GONE;
        m_pusOutDegree[pick] = 0;
        for (std::uint32_t e = forwardBegin[pick]; e < forwardEnd[pick]; ++e)
            release(forward[e]);
        for (std::uint32_t e = backStart[pick]; e < backStart[pick + 1]; ++e)
            release(back[e]);
    }
}

// ---------------------------------------------------------------------------
// Sorter

NiClusterSorter::NiClusterSorter(bool centerPointMode) : m_bCenterPointMode(centerPointMode) {}

NiClusterSorter::~NiClusterSorter() = default;

NiCamera* NiClusterSorter::GetCamera() const { return m_spCamera; }

void NiClusterSorter::SetCamera(NiCamera* camera) { m_spCamera = camera; }

void NiClusterSorter::SetSortData(NiSortData* data) { m_spSortData = data; }

int NiClusterSorter::CompareDepth(const NiSortData::Record& a, const NiSortData::Record& b,
                                  const NiPoint3& eye)
{
    if (a.m_afMax[0] < b.m_afMin[0] || b.m_afMax[0] < a.m_afMin[0])
        return 0;
    if (a.m_afMax[1] < b.m_afMin[1] || b.m_afMax[1] < a.m_afMin[1])
        return 0;
    if (a.m_afMax[2] < b.m_afMin[2])
        return -1;
    if (b.m_afMax[2] < a.m_afMin[2])
        return 1;

    // Overlapping in depth: the plane between the spheres decides.
    return SphereSide(a.m_kBound, b.m_kBound, eye);
}

void NiClusterSorter::Prepare(const NiAccumulatedGeometry* list, unsigned int count)
{
    m_uiRecordCount = 0;
    m_uiSortedCount = 0;
    m_uiCursor = 0;
    if (count == 0 || !m_spSortData || !m_spCamera)
        return;
    NiSortData& data = *m_spSortData;
    data.Reserve(count);
    if (data.GetCapacity() < count)
        return;

    // The screen boxes are projected in one batch.
    NiBound* boxes = Room(data.m_kBoxBounds, count);
    NiPoint3* minima = Room(data.m_kBoxMinima, count);
    NiPoint3* maxima = Room(data.m_kBoxMaxima, count);
    for (unsigned int i = 0; i < count; ++i) {
        NiSortData::Record& record = data.m_pkRecords[i];
        record.m_pkGeometry = list[i].m_pkGeometry;
        record.m_uiInsideMask = list[i].m_uiInsideMask;
        record.m_kBound = record.m_pkGeometry->GetWorldBound();
        boxes[i] = record.m_kBound;
        if (m_bCenterPointMode)
            boxes[i].m_fRadius = 0.0f;
    }
    m_spCamera->BoundsToScreenBoxes(boxes, count, minima, maxima);
    for (unsigned int i = 0; i < count; ++i) {
        NiSortData::Record& record = data.m_pkRecords[i];
        const float lows[3] = {minima[i].x, minima[i].y, minima[i].z};
        const float highs[3] = {maxima[i].x, maxima[i].y, maxima[i].z};
        bool finite = true;
        for (unsigned int axis = 0; axis < 3; ++axis)
            finite = finite && std::isfinite(lows[axis]) && std::isfinite(highs[axis]);
        for (unsigned int axis = 0; axis < 3; ++axis) {
            // A bound that is not a number covers the whole view, so the
            // sorts keep a strict order.
            record.m_afMin[axis] = finite ? lows[axis] : (axis == 2 ? 0.0f : -1.0f);
            record.m_afMax[axis] = finite ? highs[axis] : 1.0f;
        }
        data.m_ppkRecords[i] = &record;
    }

    m_uiRecordCount = count;
    m_uiSortedCount = count < NiSortData::MAX_SORTED ? count : NiSortData::MAX_SORTED;
    std::memset(data.m_psClusterLength, 0, m_uiSortedCount * sizeof(std::int16_t));
    data.m_psClusterLength[0] = static_cast<std::int16_t>(m_uiSortedCount);

    SortAndSplit(2);
    SortAndSplit(1);
    SortAndSplit(0);
    OrderClusters();

    // The hand-out order in one compact array: the sorted records from the
    // last to the first, then whatever did not fit into one sort in list
    // order. Gathered here in one go rather than one scattered record per
    // draw.
    NiAccumulatedGeometry* handOut = Room(data.m_kHandOut, count);
    for (unsigned int handed = 0; handed < count; ++handed) {
        unsigned int index = handed < m_uiSortedCount ? m_uiSortedCount - 1 - handed : handed;
        const NiSortData::Record* record = data.m_ppkRecords[index];
        handOut[handed] = {record->m_pkGeometry, record->m_uiInsideMask};
    }
}

void NiClusterSorter::SortAndSplit(unsigned int axis)
{
    NiSortData& data = *m_spSortData;
    NiSortData::Record** records = data.m_ppkRecords;
    std::int16_t* lengths = data.m_psClusterLength;
    for (unsigned int first = 0; first < m_uiSortedCount;) {
        unsigned int length = static_cast<unsigned int>(lengths[first]);
        unsigned int end = first + length;
        if (length > 1) {
            data.SortByMinimum(records + first, length, axis);
            // Runs of records whose ranges overlap (touching counts).
            unsigned int run = first;
            float reach = records[first]->m_afMax[axis];
            for (unsigned int i = first + 1; i < end; ++i) {
                if (records[i]->m_afMin[axis] <= reach) {
                    reach = std::max(reach, records[i]->m_afMax[axis]);
                } else {
                    lengths[run] = static_cast<std::int16_t>(i - run);
                    run = i;
                    reach = records[i]->m_afMax[axis];
                }
            }
            lengths[run] = static_cast<std::int16_t>(end - run);
        }
        first = end;
    }
}

void NiClusterSorter::OrderClusters()
{
    NiSortData& data = *m_spSortData;
    NiSortData::Record** records = data.m_ppkRecords;
    const NiPoint3& eye = m_spCamera->GetWorldLocation();
    for (unsigned int first = 0; first < m_uiSortedCount;) {
        unsigned int length = static_cast<unsigned int>(data.m_psClusterLength[first]);
        if (length == 2) {
            if (CompareDepth(*records[first], *records[first + 1], eye) == 1)
                std::swap(records[first], records[first + 1]);
        } else if (length > 2) {
            data.BuildOrderGraph(records + first, length, CompareDepth, eye);
            data.TopologicalOrder(records + first, length);
        }
        first += length;
    }
}

void NiClusterSorter::BeginIteration() { m_uiCursor = m_uiRecordCount; }

NiGeometry* NiClusterSorter::Next(std::uint32_t* insideMask)
{
    const unsigned int handed = m_uiRecordCount - m_uiCursor;
    if (m_uiCursor == 0 || !m_spSortData || handed >= m_spSortData->m_kHandOut.size())
        return nullptr;
    const NiAccumulatedGeometry& item = m_spSortData->m_kHandOut[handed];
    --m_uiCursor;
    if (insideMask)
        *insideMask = item.m_uiInsideMask;
    return item.m_pkGeometry;
}
