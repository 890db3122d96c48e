// Table-driven square root for normalising many vectors at once: one table
// load and a few bit operations, exact to the input's top 7 mantissa bits.
#pragma once

#include <bit>
#include <cstdint>

// 256 mantissa words on the heap: sqrt(1 + i/128) for i < 128, then
// sqrt(2 + i/64). Built before main and released at exit (pointer null then).
extern std::uint32_t* NiFastSqrtTable;

// Builds the table if it does not exist yet (it normally exists before main).
void NiFastSqrtBuildTable();

// Square root of a positive float with its mantissa truncated to 7 bits: never
// above the true root and at most about 1/256 below it.
inline float NiFastSqrt(float fValue)
{
    if (!NiFastSqrtTable) [[unlikely]]
        NiFastSqrtBuildTable();
    const std::uint32_t uiBits = std::bit_cast<std::uint32_t>(fValue);
    const std::uint32_t uiExp = (uiBits >> 23) & 0xFFu;
    // An even biased exponent is an odd power of two: use the sqrt(2 x m) half.
    const std::uint32_t uiIndex = ((uiBits >> 16) & 0x7Fu) | ((~uiExp & 1u) << 7);
    const std::int32_t iExp = ((static_cast<std::int32_t>(uiExp) - 127) >> 1) + 127;
    return std::bit_cast<float>(NiFastSqrtTable[uiIndex] | (static_cast<std::uint32_t>(iExp) << 23));
}
