#include "foundation/VoskCrc32.h"

#include <gtest/gtest.h>

#include <cstring>

// The standard check value and the empty input.
TEST(VoskCrc32Test, CheckValues)
{
    const char* digits = "123456789";
    EXPECT_EQ(VoskCrc32(reinterpret_cast<const std::uint8_t*>(digits), std::strlen(digits)), 0xCBF43926u);
    EXPECT_EQ(VoskCrc32(nullptr, 0), 0u);
}
