/*
 * Checks that a text rectangle's initialiser stores four floats unaltered and returns the same
 * object.
 */
#include "menu/VoskTextRect.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>

namespace {

TEST(MenuRecordsTest, TextRectKeepsValuesBitForBit)
{
    SVoskTextRect rect;
    const float nan = std::nanf("");
    SVoskTextRect& same = rect.InitFloat4(0.0f, 1.0f, -0.0f, nan);
    EXPECT_EQ(&same, &rect);
    // Bits are compared because 0.0f == -0.0f is true and a NaN never equals itself.
    EXPECT_EQ(std::bit_cast<std::uint32_t>(rect.fLeft), 0u);
    EXPECT_EQ(rect.fRight, 1.0f);
    EXPECT_EQ(std::bit_cast<std::uint32_t>(rect.fTop), 0x80000000u); // values kept bit for bit
    EXPECT_EQ(std::bit_cast<std::uint32_t>(rect.fBottom), std::bit_cast<std::uint32_t>(nan));
}

} // namespace
