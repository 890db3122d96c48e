// Cluster sorter: screen boxes, the three splitting passes, pairwise depth
// decisions and the topological order inside a cluster.
#include "engine/render/NiClusterSorter.h"

#include "engine/geometry/NiGeometry.h"
#include "engine/render/NiCamera.h"
#include "foundation/VoskMem.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>

namespace {

constexpr std::uint16_t GONE = 0xFFFF;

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

void NiSortData::BuildOrderGraph(Record** cluster, unsigned int k, CompareFunction compare,
                                 const NiPoint3& eye)
{
    m_kEdgeFrom.clear();
    m_kEdgeTo.clear();
    for (unsigned int i = 0; i < k; ++i) {
        m_ppkElements[i] = cluster[i];
        m_pusInDegree[i] = 0;
        m_pusOutDegree[i] = 0;
    }
    Record** elements = m_ppkElements;
    auto addEdge = [&](std::uint32_t before, std::uint32_t after) {
        m_kEdgeFrom.push_back(before);
        m_kEdgeTo.push_back(after);
        ++m_pusInDegree[after];
        ++m_pusOutDegree[before];
    };

    // Sweep along x over compact copies of the boxes: only pairs that
    // overlap in x (and then in y) can be constrained.
    m_kSpans.resize(k);
    for (unsigned int i = 0; i < k; ++i) {
        const Record& r = *elements[i];
        m_kSpans[i] = {r.m_afMin[0], r.m_afMax[0], r.m_afMin[1], r.m_afMax[1], i};
    }
    std::sort(m_kSpans.begin(), m_kSpans.end(),
              [](const Span& a, const Span& b) { return a.m_fMinX < b.m_fMinX; });
    const Span* spans = m_kSpans.data();
    m_kCandidates.resize(k);
    std::uint32_t* candidates = m_kCandidates.data();
    auto sweep = [&](auto compareFn) {
        for (unsigned int a = 0; a < k; ++a) {
            const Span first = spans[a];
            // The spans that overlap this one in y, gathered without a branch
            // on the overlap: it is taken about as often as not.
            unsigned int found = 0;
            for (unsigned int b = a + 1; b < k && spans[b].m_fMinX <= first.m_fMaxX; ++b) {
                candidates[found] = b;
                found += unsigned(!(spans[b].m_fMaxY < first.m_fMinY)) &
                         unsigned(!(first.m_fMaxY < spans[b].m_fMinY));
            }
            for (unsigned int c = 0; c < found; ++c) {
                const Span& second = spans[candidates[c]];
                std::uint32_t i = first.m_uiIndex, j = second.m_uiIndex;
                if (i > j)
                    std::swap(i, j);
                int r = compareFn(*elements[i], *elements[j], eye);
                if (r < 0)
                    addEdge(j, i);
                else if (r > 0)
                    addEdge(i, j);
            }
        }
    };
    // The sorter's own comparison is inlined into the sweep.
    if (compare == &NiClusterSorter::CompareDepth)
        sweep([](const Record& a, const Record& b, const NiPoint3& e) {
            return NiClusterSorter::CompareDepth(a, b, e);
        });
    else
        sweep(compare);

    // Successor lists grouped by the element that comes first.
    m_kSuccessorStart.assign(k + 1, 0);
    for (std::uint32_t from : m_kEdgeFrom)
        ++m_kSuccessorStart[from + 1];
    for (unsigned int i = 0; i < k; ++i)
        m_kSuccessorStart[i + 1] += m_kSuccessorStart[i];
    m_kSuccessors.resize(m_kEdgeFrom.size());
    m_kFill.assign(m_kSuccessorStart.begin(), m_kSuccessorStart.end() - 1);
    for (std::size_t e = 0; e < m_kEdgeFrom.size(); ++e)
        m_kSuccessors[m_kFill[m_kEdgeFrom[e]]++] = m_kEdgeTo[e];
}

void NiSortData::TopologicalOrder(Record** cluster, unsigned int k)
{
    // Elements without predecessors, lowest index on top.
    m_kReady.clear();
    for (unsigned int i = 0; i < k; ++i) {
        if (m_pusInDegree[i] == 0)
            m_kReady.push_back(i); // ascending: already a min-heap
    }
    auto later = std::greater<std::uint32_t>();
    for (unsigned int slot = k; slot-- > 0;) {
        unsigned int pick = k;
        if (!m_kReady.empty()) {
            std::pop_heap(m_kReady.begin(), m_kReady.end(), later);
            pick = m_kReady.back();
            m_kReady.pop_back();
        } else {
            // A cycle: the element with the fewest predecessors goes next.
            for (unsigned int i = 0; i < k; ++i) {
                if (m_pusInDegree[i] == GONE)
                    continue;
                if (pick == k || m_pusInDegree[i] < m_pusInDegree[pick] ||
                    (m_pusInDegree[i] == m_pusInDegree[pick] && m_pusOutDegree[i] > m_pusOutDegree[pick]))
                    pick = i;
            }
        }
        cluster[slot] = m_ppkElements[pick];
        m_pusInDegree[pick] = GONE;
        m_pusOutDegree[pick] = 0;
        // Elements placed already keep their mark.
        for (std::uint32_t e = m_kSuccessorStart[pick]; e < m_kSuccessorStart[pick + 1]; ++e) {
            std::uint32_t y = m_kSuccessors[e];
            if (m_pusInDegree[y] != GONE && --m_pusInDegree[y] == 0) {
                m_kReady.push_back(y);
                std::push_heap(m_kReady.begin(), m_kReady.end(), later);
            }
        }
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

    // Overlapping in depth: the plane between the spheres decides, placed
    // by their radii, with the normal pointing from b to a.
    float ra = a.m_kBound.m_fRadius;
    float rb = b.m_kBound.m_fRadius;
    float t = (ra + rb) != 0.0f ? rb / (ra + rb) : 1.0f;
    NiPoint3 d = a.m_kBound.m_kCenter - b.m_kBound.m_kCenter;
    float s = (eye - b.m_kBound.m_kCenter - t * d).Dot(d);
    return s > 0.0f ? -1 : 1;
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

    for (unsigned int i = 0; i < count; ++i) {
        NiSortData::Record& record = data.m_pkRecords[i];
        record.m_pkGeometry = list[i].m_pkGeometry;
        record.m_uiInsideMask = list[i].m_uiInsideMask;
        record.m_kBound = record.m_pkGeometry->GetWorldBound();
        NiBound box = record.m_kBound;
        if (m_bCenterPointMode)
            box.m_fRadius = 0.0f;
        NiPoint3 minimum, maximum;
        m_spCamera->BoundToScreenBox(box, minimum, maximum);
        const float lows[3] = {minimum.x, minimum.y, minimum.z};
        const float highs[3] = {maximum.x, maximum.y, maximum.z};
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
            std::sort(records + first, records + end,
                      [axis](const NiSortData::Record* a, const NiSortData::Record* b) {
                          return a->m_afMin[axis] < b->m_afMin[axis];
                      });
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
    if (m_uiCursor == 0 || !m_spSortData)
        return nullptr;
    // The sorted records from the last to the first, then whatever did not
    // fit into one sort in list order.
    unsigned int handed = m_uiRecordCount - m_uiCursor;
    --m_uiCursor;
    unsigned int index = handed < m_uiSortedCount ? m_uiSortedCount - 1 - handed : handed;
    const NiSortData::Record* record = m_spSortData->m_ppkRecords[index];
    if (insideMask)
        *insideMask = record->m_uiInsideMask;
    return record->m_pkGeometry;
}
