// Cluster and alpha accumulators: keeping geometry per list, the deferred
// draws at the finish and the alpha test of what is kept.
#include "engine/render/NiClusterAccumulator.h"

#include "engine/geometry/NiGeometry.h"
#include "engine/render/NiCamera.h"
#include "engine/render/NiRenderer.h"
#include "engine/scene/NiAlphaProperty.h"
#include "engine/scene/NiPropertyState.h"
#include "foundation/VoskMem.h"

#include <cstring>

NiImplementTypeRecord(NiClusterAccumulator, NiAccumulator);
NiImplementTypeRecord(NiAlphaAccumulator, NiClusterAccumulator);

float NiClusterAccumulator::ms_fDepthDivisor = 3.0f;
// At 0 the alpha accumulator skips its bound test entirely; SetTestedPlaneCount turns it on.
unsigned int NiAlphaAccumulator::ms_uiTestedPlanes = 0;

NiClusterAccumulator::NiClusterAccumulator(bool centerPointMode) : m_bCenterPointMode(centerPointMode)
{
    // The loop variable is a reference to the array slot, so each new sorter is stored in the
    // array itself.
    for (NiClusterSorter*& sorter : m_apkSorters)
        sorter = new NiClusterSorter(centerPointMode);
}

NiClusterAccumulator::~NiClusterAccumulator()
{
    for (unsigned int i = 0; i < LIST_COUNT; ++i) {
        // The references held by the entries are released before the memory holding the entries is
        // freed.
        Empty(i);
        List& list = m_akLists[i];
        if (list.m_pkItems)
            VoskMem::FreeSized(list.m_pkItems, list.m_uiCapacity * sizeof(NiAccumulatedGeometry));
        delete m_apkSorters[i];
    }
    m_spSortData = nullptr;
}

NiObject* NiClusterAccumulator::CreateObject() { return new NiClusterAccumulator(false); }

NiObject* NiClusterAccumulator::CreateCopy()
{
    NiClusterAccumulator* copy = new NiClusterAccumulator(false);
    AddToCopyMap(copy);
    return copy;
}

float NiClusterAccumulator::GetDepthDivisor() { return ms_fDepthDivisor; }

void NiClusterAccumulator::SetDepthDivisor(float divisor) { ms_fDepthDivisor = divisor; }

bool NiClusterAccumulator::StartCollecting(NiCamera* camera)
{
    if (!NiAccumulator::StartCollecting(camera))
        return false;
    // Sorters of the lists drawn in order get the camera too; DrawInOrder and DrawSorted take it
    // away again.
    for (NiClusterSorter* sorter : m_apkSorters)
        sorter->SetCamera(camera);
    return true;
}

bool NiClusterAccumulator::TakeGeometry(NiGeometry* geometry)
{
    // Idle, there is no finish to draw it: it is drawn now.
    if (!m_pkCamera)
        return false;
    return Keep(geometry, DEFAULT_LIST);
}

// Appends the geometry to a list and holds a reference until Empty releases it. An index past the
// end goes to the last list. False means nothing was kept and the caller has to draw the geometry
// itself. Needs m_pkCamera, so callers check it first.
bool NiClusterAccumulator::Keep(NiGeometry* geometry, unsigned int index)
{
    if (index >= LIST_COUNT)
        index = LIST_COUNT - 1;
    List& list = m_akLists[index];
    if (list.m_uiCount == list.m_uiCapacity) {
        // Capacity runs 16, 32, 64: the 17th entry moves 16 entries into a block of 32. A failed
        // allocation leaves the old block and its entries as they were.
        unsigned int capacity = list.m_uiCapacity ? list.m_uiCapacity * 2 : 16;
        auto* items = static_cast<NiAccumulatedGeometry*>(
            VoskMem::AllocSized(static_cast<std::uint32_t>(capacity * sizeof(NiAccumulatedGeometry))));
        if (!items)
            return false; // drawn now instead
        // A raw copy is enough because the entries move: each reference passes to the new block
        // with no count changed.
        if (list.m_uiCount)
            std::memcpy(items, list.m_pkItems, list.m_uiCount * sizeof(NiAccumulatedGeometry));
        if (list.m_pkItems)
            VoskMem::FreeSized(list.m_pkItems, list.m_uiCapacity * sizeof(NiAccumulatedGeometry));
        list.m_pkItems = items;
        list.m_uiCapacity = capacity;
    }
    geometry->IncRefCount();
    // The inside mask is recorded now because the walk goes on to change it before the deferred
    // draw takes place.
    list.m_pkItems[list.m_uiCount++] = {geometry, m_pkCamera->GetPlaneState()};
    return true;
}

void NiClusterAccumulator::DrawKept(const NiAccumulatedGeometry& item)
{
    NiCamera* camera = m_pkCamera;
    NiRenderer* renderer = camera->GetRenderer();
    if (!renderer)
        return;
    // The draw must see the mask from when the geometry was kept, not the camera's present one,
    // which is put back afterwards.
    std::uint32_t saved = camera->GetPlaneState();
    camera->SetPlaneState(item.m_uiInsideMask);
    renderer->DrawImmediately(camera, item.m_pkGeometry);
    camera->SetPlaneState(saved);
}

void NiClusterAccumulator::DrawInOrder(unsigned int index)
{
    const List& list = m_akLists[index];
    for (unsigned int i = 0; i < list.m_uiCount; ++i)
        DrawKept(list.m_pkItems[i]);
    Empty(index);
    m_apkSorters[index]->SetCamera(nullptr);
}

// Draws one list in the order its sorter yields. The list keeps its references until Empty, so the
// geometries stay alive throughout the iteration.
void NiClusterAccumulator::DrawSorted(unsigned int index)
{
    NiClusterSorter* sorter = m_apkSorters[index];
    const List& list = m_akLists[index];
    sorter->Prepare(list.m_pkItems, list.m_uiCount);
    sorter->BeginIteration();
    std::uint32_t mask = 0;
    while (NiGeometry* geometry = sorter->Next(&mask))
        DrawKept({geometry, mask});
    sorter->EndIteration();
    Empty(index);
    sorter->SetCamera(nullptr);
}

void NiClusterAccumulator::Empty(unsigned int index)
{
    List& list = m_akLists[index];
    // Counted down first: a release may end the last reference to a geometry
    // whose destruction reaches this accumulator again.
    unsigned int count = list.m_uiCount;
    // Only the count is reset; the block and its capacity stay for the next round of collecting.
    list.m_uiCount = 0;
    for (unsigned int i = 0; i < count; ++i)
        list.m_pkItems[i].m_pkGeometry->DecRefCount();
}

void NiClusterAccumulator::FinishCollecting()
{
    if (!m_pkCamera)
        return;

    // Created at the first finish and then reused; the sorted lists can share it because they are
    // drawn one after another.
    if (!m_spSortData)
        m_spSortData = new NiSortData;
    unsigned int longest = 0;
    for (unsigned int i = 0; i < SORTED_LISTS; ++i) {
        m_apkSorters[i]->SetSortData(m_spSortData);
        if (m_akLists[i].m_uiCount > longest)
            longest = m_akLists[i].m_uiCount;
    }
    // Sized once for the longest sorted list: with lists of 10, 40 and 5 entries, room for 40 is
    // reserved.
    m_spSortData->Reserve(longest);

    // Lists 4 to 7 are drawn first in the order kept, then the sorted lists from 0 up, and those
    // from 8 on last. A geometry's list index thus decides its phase as well as its neighbours.
    for (unsigned int i = 4; i < 8; ++i)
        DrawInOrder(i);
    for (unsigned int i = 0; i < SORTED_LISTS; ++i)
        DrawSorted(i);
    for (unsigned int i = 8; i < LIST_COUNT; ++i)
        DrawInOrder(i);

    // The base finish comes last because DrawKept reads m_pkCamera during all the draws above.
    NiAccumulator::FinishCollecting();
}

// ---------------------------------------------------------------------------
// Alpha accumulator

NiAlphaAccumulator::NiAlphaAccumulator(bool centerPointMode)
    : NiClusterAccumulator(centerPointMode), m_bObserveNoSort(true)
{
}

NiObject* NiAlphaAccumulator::CreateObject() { return new NiAlphaAccumulator(false); }

NiObject* NiAlphaAccumulator::CreateCopy()
{
    NiAlphaAccumulator* copy = new NiAlphaAccumulator(false);
    // Only the setting is carried over; geometry kept by the source stays with the source.
    copy->m_bObserveNoSort = m_bObserveNoSort;
    AddToCopyMap(copy);
    return copy;
}

unsigned int NiAlphaAccumulator::GetTestedPlaneCount() { return ms_uiTestedPlanes; }

void NiAlphaAccumulator::SetTestedPlaneCount(unsigned int count)
{
    // Planes are tested from index 0 up, so a count of 2 means near and far only; a count of 9
    // becomes 6.
    ms_uiTestedPlanes = count < NiCamera::FRUSTUM_PLANES ? count : NiCamera::FRUSTUM_PLANES;
}

// Keeps blended geometry for the finish and returns false for the rest, which is then drawn at
// once. True means the geometry is dealt with: either kept or dropped by the plane test.
bool NiAlphaAccumulator::TakeGeometry(NiGeometry* geometry)
{
    if (!m_pkCamera)
        return false;
    NiRenderer* renderer = m_pkCamera->GetRenderer();
    // Blending is judged from the renderer's current property state, so that state must already be
    // this geometry's when the call is made. With no state, the default alpha property decides.
    NiPropertyState* state = renderer ? renderer->GetPropertyState() : nullptr;
    NiProperty* property =
        state ? state->GetProperty(NiProperty::ALPHA) : NiPropertyState::GetDefault(NiProperty::ALPHA);
    auto* alpha = static_cast<NiAlphaProperty*>(property);
    if (!alpha || !(alpha->GetFlags() & NiAlphaProperty::ALPHA_BLEND_MASK))
        return false;
    if (m_bObserveNoSort && (alpha->GetFlags() & NiAlphaProperty::NO_SORTER_MASK))
        return false;

    // Planes the bound is tested against: a bound wholly outside one is
    // neither kept nor drawn.
    std::uint32_t inside = m_pkCamera->GetPlaneState();
    const NiBound& bound = geometry->GetWorldBound();
    for (unsigned int i = 0; i < ms_uiTestedPlanes; ++i) {
        // Planes whose bit is set already enclose the subtree and are skipped. Normals point
        // inwards, so with radius 2 a centre at distance -2 is dropped, while one at -1.5 still
        // reaches inside and is kept.
        if (!(inside & (1u << i)) && m_pkCamera->GetPlane(i).Distance(bound.m_kCenter) <= -bound.m_fRadius)
            return true;
    }

    // The sort group is the list index, so it selects the drawing phase in FinishCollecting; Keep
    // brings a group that is too large down to the last list.
    return Keep(geometry, alpha->GetSortGroup());
}
