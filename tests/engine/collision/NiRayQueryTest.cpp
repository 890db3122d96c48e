/*
 * Checks the settings a fresh ray query starts with, and that a query owns the result records
 * added to it, so destroying it drops their references and its target's.
 */
#include "engine/collision/NiRayQuery.h"

#include <gtest/gtest.h>

namespace {
class HitObject : public NiObject {
public:
    NiDeclareTypeRecord
};
} // namespace

NiImplementTypeRecord(HitObject, NiObject);

TEST(NiRayQueryTest, Defaults)
{
    NiRayQuery query;
    EXPECT_EQ(query.m_uiFindMode, 0u);
    EXPECT_EQ(query.m_uiIntersectType, 1u);
    EXPECT_EQ(query.m_uiCoordType, 1u);
    EXPECT_TRUE(query.m_bFrontOnly);
    EXPECT_FALSE(query.m_bObserveAppCulled);
    EXPECT_FALSE(query.FirstHitOnly());
    EXPECT_EQ(query.GetResults().GetAllocatedSize(), 1u);
    EXPECT_EQ(query.GetLastResult(), nullptr);
}

TEST(NiRayQueryTest, DestructionReleasesEveryHitOnce)
{
    NiPointer<HitObject> a = new HitObject, b = new HitObject;
    {
        NiRayQuery query;
        query.m_spTarget = a;
        query.AddResult(new NiRayQueryResult(a));
        query.AddResult(new NiRayQueryResult(b));
        query.AddResult(new NiRayQueryResult(b));
        EXPECT_EQ(query.GetResultCount(), 3u);
        EXPECT_EQ(query.GetLastResult()->m_spObject.Get(), b.Get());
        // One reference each from the local pointer, the target and a result; b's three are its
        // local pointer and two unmerged results.
        EXPECT_EQ(a->GetRefCount(), 3u);
        EXPECT_EQ(b->GetRefCount(), 3u);
    }
    // A higher count here would mean a leaked record, a lower one a double release.
    EXPECT_EQ(a->GetRefCount(), 1u);
    EXPECT_EQ(b->GetRefCount(), 1u);
}
