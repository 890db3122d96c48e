/*
 * Checks the cubic curve through keys, and the linear table lookup, against hand-worked values.
 * AddKey filters keys by the x range, Prepare derives the coefficients of each segment, and
 * Evaluate applies the x range, the cubic and the y range in turn. Compute supplies the reference
 * value where no y limit takes effect. Adding a key drops the prepared state, yet the next
 * Evaluate must already reflect that key.
 */
#include "foundation/VoskFormula.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>

namespace {

// The hump (0, 0), (0.5, 1), (1, 0), prepared.
class HumpFormulaTest : public testing::Test {
protected:
    void SetUp() override
    {
        f.Clear();
        // The keys go in out of x order; GetKey(0) must still return the one at x = 0.
        ASSERT_TRUE(f.AddKey(1.0f, 0.0f));
        ASSERT_TRUE(f.AddKey(0.0f, 0.0f));
        ASSERT_TRUE(f.AddKey(0.5f, 1.0f));
        f.Prepare();
    }
    CVoskInterpolatedFormula f;
};

TEST_F(HumpFormulaTest, PassesThroughTheKeysAndBulgesBetween)
{
    ASSERT_EQ(f.GetKeyCount(), 3u);
    const SVoskFormulaKey& first = f.GetKey(0);
    EXPECT_EQ(first.x, 0.0f);
    EXPECT_EQ(first.a, -1.5f);
    EXPECT_EQ(first.b, 2.0f);
    EXPECT_EQ(first.c, 0.5f);
    EXPECT_EQ(first.d, 0.0f);

    // Every range mode gives the same values inside the ranges.
    for (int xMode : {0, 1}) {
        for (int yMode : {0, 1}) {
            f.SetRanges(-FLT_MAX, FLT_MAX, -FLT_MAX, FLT_MAX, xMode, yMode);
            EXPECT_EQ(f.Evaluate(0.0f), 0.0f);
            // Here t = (0.25 - 0) / 0.5 = 0.5, so the first segment gives ((-1.5 * 0.5 + 2) * 0.5
            // + 0.5) * 0.5 = 0.5625.
            EXPECT_EQ(f.Evaluate(0.25f), 0.5625f);
            EXPECT_EQ(f.Evaluate(0.5f), 1.0f);
            EXPECT_EQ(f.Evaluate(0.75f), 0.5625f);
            EXPECT_EQ(f.Evaluate(1.0f), 0.0f);
        }
    }
}

TEST_F(HumpFormulaTest, RangesClampOrZero)
{
    f.SetRanges(0.0f, 1.0f, 0.0f, 1.0f, 1, 1);
    EXPECT_EQ(f.Evaluate(2.0f), 0.0f);  // evaluated at 1
    EXPECT_EQ(f.Evaluate(-3.0f), 0.0f); // evaluated at 0
    f.SetRanges(0.2f, 1.0f, 0.0f, 1.0f, 1, 1);
    EXPECT_EQ(f.Evaluate(-3.0f), f.Compute(0.2f));

    // Mode 0: an x outside the range is evaluated at 0.
    f.SetRanges(0.25f, 1.0f, -10.0f, 10.0f, 0, 1);
    // The substitute 0 lies outside [0.25, 1] itself and is still used as it is.
    EXPECT_EQ(f.Evaluate(0.1f), 0.0f);
    EXPECT_EQ(f.Evaluate(0.75f), 0.5625f);

    // A y outside the range becomes the bound (mode 1) or 0 (other modes).
    f.SetRanges(-1.0f, 2.0f, 0.0f, 0.5f, 1, 1);
    EXPECT_EQ(f.Evaluate(0.5f), 0.5f);
    f.SetRanges(-1.0f, 2.0f, 0.0f, 0.5f, 1, 0);
    EXPECT_EQ(f.Evaluate(0.5f), 0.0f);
    EXPECT_EQ(f.Evaluate(0.1f), f.Compute(0.1f));
    f.SetRanges(-1.0f, 2.0f, 0.6f, 2.0f, 1, 2);
    // The curve gives 0.5625 here, below the lower bound 0.6, so mode 2 turns it into 0.
    EXPECT_EQ(f.Evaluate(0.25f), 0.0f);
}

TEST_F(HumpFormulaTest, ExtrapolatesTheEndSegments)
{
    // The last segment's cubic beyond the last key: a = 1.5, b = -2.5, c = 0, d = 1 at t = 2.
    EXPECT_EQ(f.Compute(1.5f), ((1.5f * 2.0f - 2.5f) * 2.0f + 0.0f) * 2.0f + 1.0f);
    // The first segment's cubic at t = -0.5 / 0.5 = -1, which comes to 3.
    EXPECT_EQ(f.Compute(-0.5f), ((-1.5f * -1.0f + 2.0f) * -1.0f + 0.5f) * -1.0f);
}

TEST(VoskInterpolatedFormula, KeysOutsideTheRangeOrRepeatedAreNotAdded)
{
    CVoskInterpolatedFormula f;
    f.SetRanges(0.0f, 10.0f, -FLT_MAX, FLT_MAX, 1, 1);
    EXPECT_FALSE(f.AddKey(11.0f, 1.0f));
    EXPECT_FALSE(f.AddKey(-0.5f, 1.0f));
    // NaN compares false with both bounds, so a check for x below or above the range would not
    // catch it.
    EXPECT_FALSE(f.AddKey(std::nanf(""), 1.0f));
    EXPECT_EQ(f.GetKeyCount(), 0u);

    EXPECT_TRUE(f.AddKey(2.0f, 5.0f));
    f.Prepare();
    EXPECT_TRUE(f.AddKey(2.0f, 7.0f)); // accepted, but the first y stays
    // A repeated x drops the prepared state even though the key list stays the same.
    EXPECT_FALSE(f.IsPrepared());
    ASSERT_EQ(f.GetKeyCount(), 1u);
    EXPECT_EQ(f.GetKey(0).y, 5.0f);
}

TEST(VoskInterpolatedFormula, FewKeysGiveDefinedValues)
{
    CVoskInterpolatedFormula f;
    EXPECT_EQ(f.Evaluate(3.0f), 0.0f);
    f.Prepare();
    EXPECT_EQ(f.Evaluate(3.0f), 0.0f);
    f.AddKey(1.0f, 4.0f);
    for (float x : {-5.0f, 1.0f, 9.0f})
        EXPECT_EQ(f.Evaluate(x), 4.0f);

    // Keys added after a Prepare are taken into account at the next evaluation.
    f.AddKey(3.0f, 8.0f);
    EXPECT_EQ(f.Evaluate(3.0f), 8.0f);
    // x = 2 is midway between the two keys, so y is midway between 4 and 8.
    EXPECT_EQ(f.Evaluate(2.0f), 6.0f);
    f.Clear();
    EXPECT_EQ(f.GetKeyCount(), 0u);
    EXPECT_EQ(f.Evaluate(2.0f), 0.0f);
}

TEST(VoskInterpolateLinear, InterpolatesAndHoldsTheEnds)
{
    const float xs[] = {0.0f, 10.0f, 20.0f};
    const float ys[] = {0.0f, 100.0f, 50.0f};
    struct Case {
        float x;
        int count;
        float want;
    } cases[] = {
        {2.5f, 2, 25.0f},  {-1.0f, 2, 0.0f},  {11.0f, 2, 100.0f}, {10.0f, 2, 100.0f}, {15.0f, 3, 75.0f},
        {20.0f, 3, 50.0f}, {99.0f, 3, 50.0f}, {7.0f, 1, 0.0f},    {7.0f, 0, 0.0f},
    };
    // The count limits which samples are seen: x = 11 with two samples holds 100, while x = 15
    // with three gives 100 + 0.5 * (50 - 100) = 75.
    for (const Case& c : cases)
        EXPECT_EQ(VoskInterpolateLinear(c.x, c.count, xs, ys), c.want) << c.x << " over " << c.count;
}

} // namespace
