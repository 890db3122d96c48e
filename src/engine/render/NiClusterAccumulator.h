// Accumulators that defer geometry to the end of a camera draw. The cluster
// accumulator keeps geometry in twelve lists and draws them at the finish:
// lists 4-7 in arrival order, then lists 0-3 sorted back to front by the
// cluster sorter, then lists 8-11 in arrival order. The alpha accumulator, the
// one the application installs, keeps only alpha-blended geometry.
#pragma once

#include "engine/render/NiAccumulator.h"
#include "engine/render/NiClusterSorter.h"

#include <cstdint>

class NiClusterAccumulator : public NiAccumulator {
public:
    NiDeclareTypeRecord

        enum : unsigned int {
        LIST_COUNT = 12,
        SORTED_LISTS = 4, // lists 0 to 3 are sorted
        DEFAULT_LIST = 1,
    };

    explicit NiClusterAccumulator(bool centerPointMode = false);
    ~NiClusterAccumulator() override;

    static NiObject* CreateObject();
    NiObject* CreateCopy() override;

    // As the base; every sorter then holds the camera until its list is drawn.
    bool StartCollecting(NiCamera* camera) override;
    // Draws and empties the lists, then unbinds the camera.
    void FinishCollecting() override;
    // Keeps every geometry, in the default list.
    bool TakeGeometry(NiGeometry* geometry) override;

    unsigned int GetListLength(unsigned int list) const
    {
        return list < LIST_COUNT ? m_akLists[list].m_uiCount : 0;
    }
    NiSortData* GetSortData() const { return m_spSortData; }
    bool GetCenterPointMode() const { return m_bCenterPointMode; }

    // Process-wide depth divisor of the blended-geometry sort (3.0 at start;
    // the race sets 6.0). Kept for the code that tunes it.
    static float GetDepthDivisor();
    static void SetDepthDivisor(float divisor);

protected:
    // Appends the geometry to a list (clamped to the last) with the bound
    // camera's inside mask; the list holds a reference until it is drawn.
    // False when the list cannot grow (the caller then draws it now).
    bool Keep(NiGeometry* geometry, unsigned int list);

private:
    struct List {
        NiAccumulatedGeometry* m_pkItems = nullptr;
        unsigned int m_uiCount = 0;
        unsigned int m_uiCapacity = 0;
    };

    // Draws one kept geometry against the planes it was kept with.
    void DrawKept(const NiAccumulatedGeometry& item);
    void DrawInOrder(unsigned int list);
    void DrawSorted(unsigned int list);
    void Empty(unsigned int list);

    List m_akLists[LIST_COUNT];
    NiClusterSorter* m_apkSorters[LIST_COUNT];
    NiPointer<NiSortData> m_spSortData;
    bool m_bCenterPointMode;

    static float ms_fDepthDivisor;
};

class NiAlphaAccumulator : public NiClusterAccumulator {
public:
    NiDeclareTypeRecord

        explicit NiAlphaAccumulator(bool centerPointMode = false);

    static NiObject* CreateObject();
    NiObject* CreateCopy() override;

    // Keeps geometry whose current alpha property blends, unless it asks to
    // stay unsorted while that request is observed; the alpha property's
    // sort group (0 to 11, clamped) picks the list.
    bool TakeGeometry(NiGeometry* geometry) override;

    bool GetObserveNoSortFlag() const { return m_bObserveNoSort; }
    void SetObserveNoSortFlag(bool observe) { m_bObserveNoSort = observe; }

    // Process-wide number of frustum planes (from the first) that a
    // geometry's bound is tested against when it is kept; a bound wholly
    // outside one of them is dropped. 0, the default, tests none.
    static unsigned int GetTestedPlaneCount();
    static void SetTestedPlaneCount(unsigned int count);

private:
    bool m_bObserveNoSort;

    static unsigned int ms_uiTestedPlanes;
};
