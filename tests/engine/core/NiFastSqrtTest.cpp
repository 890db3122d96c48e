/*
 * Compares NiFastSqrt with std::sqrt at chosen inputs and then over a sweep of magnitudes.
 */
#include "engine/core/NiFastSqrt.h"

#include <gtest/gtest.h>

#include <cmath>

TEST(NiFastSqrtTest, ExactCasesAndTruncation)
{
    EXPECT_EQ(NiFastSqrt(4.0f), 2.0f);
    EXPECT_EQ(NiFastSqrt(1.0f), 1.0f);
    EXPECT_EQ(NiFastSqrt(0.25f), 0.5f);
    EXPECT_EQ(NiFastSqrt(2.0f), std::sqrt(2.0f));
    EXPECT_EQ(NiFastSqrt(8.0f), 2.0f * std::sqrt(2.0f));
    // 1.99 is read as 1.984375 (mantissa cut to 7 bits).
    EXPECT_EQ(NiFastSqrt(1.99f), std::sqrt(1.984375f));
}

TEST(NiFastSqrtTest, NeverAboveAndWithinOne256th)
{
    for (float x = 1e-6f; x < 1e6f; x *= 1.0137f) {
        const float fFast = NiFastSqrt(x);
        const float fTrue = std::sqrt(x);
        // Cutting the mantissa to 7 bits lowers x by less than 1 part in 128; the root halves
        // that, hence 1/256.
        EXPECT_LE(fFast, fTrue * (1.0f + 1e-7f)) << x;
        EXPECT_GE(fFast, fTrue * (1.0f - 1.0f / 256.0f)) << x;
    }
}
