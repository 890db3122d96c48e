// Back-to-front ordering of blended geometry by screen boxes. The sorter splits
// the objects of one list into clusters that overlap in depth, then height,
// then width, keeps clusters in depth order and orders the objects inside a
// cluster pair by pair (a dependency graph for three or more). NiSortData holds
// the arrays that all sorters of one accumulator share; it only ever grows.
#pragma once

#include "engine/core/NiBound.h"
#include "engine/core/NiRefObject.h"

#include <cstdint>
#include <vector>

class NiCamera;
class NiGeometry;

// One geometry an accumulator kept, with the camera's inside mask at the time.
struct NiAccumulatedGeometry {
    NiGeometry* m_pkGeometry;
    std::uint32_t m_uiInsideMask;
};

class NiSortData : public NiRefObject {
public:
    // Cluster lengths are 16-bit signed values: one sorted list holds at most
    // this many objects; the rest of a longer list is handed out unsorted.
    static constexpr unsigned int MAX_SORTED = 32767;

    struct Record {
        NiGeometry* m_pkGeometry;
        std::uint32_t m_uiInsideMask;
        float m_afMin[3]; // x, y in clip units (-1..1), z depth (0 near .. 1 far)
        float m_afMax[3];
        NiBound m_kBound; // world bound when the record was filled
    };

    NiSortData() = default;
    ~NiSortData() override;
    NiSortData(const NiSortData&) = delete;
    NiSortData& operator=(const NiSortData&) = delete;

    // Makes room for n objects; never shrinks.
    void Reserve(unsigned int n);
    unsigned int GetCapacity() const { return m_uiCapacity; }

    // Fills the dependency graph of the k records at cluster[0..k): an edge
    // x -> y means x must be drawn before y. Every pair i < j whose screen
    // boxes overlap in x and y is compared as (i, j); other pairs have no
    // constraint.
    using CompareFunction = int (*)(const Record& a, const Record& b, const NiPoint3& eye);
    void BuildOrderGraph(Record** cluster, unsigned int k, CompareFunction compare, const NiPoint3& eye);
    // Writes the cluster back so that handing out from the last slot to the
    // first honours the graph: each slot from the last takes the lowest
    // index without predecessors left; a cycle is broken at the element with
    // the fewest predecessors (then most successors, then lowest index).
    void TopologicalOrder(Record** cluster, unsigned int k);

private:
    friend class NiClusterSorter;

    void FreeArrays();

    unsigned int m_uiCapacity = 0;
    unsigned int m_uiClusterSize = 0;          // of the graph last built
    Record** m_ppkRecords = nullptr;           // sorting moves these, never the records
    std::int16_t* m_psClusterLength = nullptr; // at a cluster's first index
    std::uint16_t* m_pusInDegree = nullptr;
    std::uint16_t* m_pusOutDegree = nullptr;
    Record** m_ppkElements = nullptr; // the cluster being ordered
    Record* m_pkRecords = nullptr;

    // Sorts records[0..n) by their minimum on one axis (equal keys in any
    // order): a radix sort on the key bits for long runs.
    void SortByMinimum(Record** records, unsigned int n, unsigned int axis);
    // Finds the pairs of the cluster whose boxes overlap in x and y and
    // records an edge for each constrained pair.
    template <bool OwnCompare, bool InOrder>
    void FindConstrainedPairs(CompareFunction compare, const NiPoint3& eye);

    // Working arrays of the sorts and of the graph of the cluster being
    // ordered; they only grow, so a steady frame allocates nothing.
    struct Depth {
        float m_fMinZ, m_fMaxZ;
    };
    std::vector<NiAccumulatedGeometry> m_kHandOut; // the last prepared list in drawing order
    std::vector<NiBound> m_kBoxBounds;             // the spheres projected to screen boxes
    std::vector<NiPoint3> m_kBoxMinima, m_kBoxMaxima;
    std::vector<std::uint64_t> m_kSortKeys; // key bits above, position below
    std::vector<std::uint64_t> m_kSortScratch;
    // The boxes in x order, one array per side, padded for whole blocks.
    std::vector<float> m_kMinX, m_kMaxX, m_kMinY, m_kMaxY;
    std::vector<std::uint32_t> m_kSweepIndex; // element index of each box in x order
    std::vector<Depth> m_kDepths;             // in element order, apart from the
    std::vector<NiBound> m_kSpheres;          // spheres, which few pairs need
    std::vector<std::uint32_t> m_kCandidates;
    // Successors of each element: those its own sweep found (a range of
    // m_kForward) and those found from the other side (grouped by element).
    std::vector<std::uint32_t> m_kForwardBegin, m_kForwardEnd, m_kForward;
    std::vector<std::uint32_t> m_kBackEdges; // the element drawn before, by sweep position
    std::vector<std::uint32_t> m_kBackAt;
    std::vector<std::uint32_t> m_kDegrees;
    std::vector<std::uint32_t> m_kBackStart;
    std::vector<std::uint32_t> m_kBackSuccessors;
    std::vector<std::uint32_t> m_kFill;
    std::vector<std::uint64_t> m_kReady; // three-level bit set of elements without predecessors
};

class NiClusterSorter {
public:
    explicit NiClusterSorter(bool centerPointMode = false);
    virtual ~NiClusterSorter();
    NiClusterSorter(const NiClusterSorter&) = delete;
    NiClusterSorter& operator=(const NiClusterSorter&) = delete;

    // Sorts the list for the bound camera (which must be set).
    virtual void Prepare(const NiAccumulatedGeometry* list, unsigned int count);
    virtual void BeginIteration();
    // The next geometry to draw and its inside mask; null after the last.
    virtual NiGeometry* Next(std::uint32_t* insideMask = nullptr);
    virtual void EndIteration() {}

    // -1: a is in front of b (b is drawn first); 1: a is behind b (a is drawn
    // first); 0: no constraint.
    static int CompareDepth(const NiSortData::Record& a, const NiSortData::Record& b, const NiPoint3& eye);

    NiCamera* GetCamera() const;
    void SetCamera(NiCamera* camera);
    NiSortData* GetSortData() const { return m_spSortData; }
    void SetSortData(NiSortData* data);
    bool GetCenterPointMode() const { return m_bCenterPointMode; }
    unsigned int GetRecordCount() const { return m_uiRecordCount; }

private:
    // Splits every cluster of the sorted records by overlap on one axis.
    void SortAndSplit(unsigned int axis);
    void OrderClusters();

    NiPointer<NiCamera> m_spCamera;
    unsigned int m_uiRecordCount = 0;
    unsigned int m_uiSortedCount = 0;
    unsigned int m_uiCursor = 0;
    NiPointer<NiSortData> m_spSortData;
    bool m_bCenterPointMode;
};
