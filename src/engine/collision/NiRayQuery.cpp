// Ray-query record: defaults and ownership of the result records.
#include "engine/collision/NiRayQuery.h"

NiRayQuery::NiRayQuery()
    : m_uiFindMode(0), m_uiSortMode(0), m_uiIntersectType(1), m_uiCoordType(1), m_bFrontOnly(true),
      m_bObserveAppCulled(false), m_bUseOBBs(false), m_kResults(1, 1), m_pkLastResult(nullptr),
      m_bWantTexCoords(false), m_bWantNormal(false), m_bSmoothNormal(false), m_bWantColor(false)
{
}

NiRayQuery::~NiRayQuery()
{
    // Each result is taken out of its slot before it is freed; its second
    // pointer is released before its hit object.
    unsigned int size = m_kResults.GetSize();
    for (unsigned int i = 0; i < size; ++i) {
        NiRayQueryResult* result = m_kResults.GetAt(i);
        if (!result)
            continue;
        m_kResults.SetAt(i, nullptr);
        result->m_spObject2 = nullptr;
        result->m_spObject = nullptr;
        delete result;
    }
    m_kResults.RemoveAll();
    m_kResults.SetCapacity(0);
    m_pkLastResult = nullptr;
    m_spTarget = nullptr;
}

void NiRayQuery::AddResult(NiRayQueryResult* result)
{
    if (!result)
        return;
    if (m_kResults.AddFirstEmpty(result) < 0) {
        // The array is at its largest: the hit cannot be kept.
        delete result;
        return;
    }
    m_pkLastResult = result;
}
