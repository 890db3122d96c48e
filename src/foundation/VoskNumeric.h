// Small numeric helpers of the library: sign, clamps and key interpolation.
#pragma once

#include <cstdint>

inline std::int32_t VoskSign(std::int32_t v) { return (v > 0) - (v < 0); }

inline float VoskClamp(float value, float min, float max)
{
    if (value < min)
        return min;
    if (value > max)
        return max;
    return value;
}

inline std::int32_t VoskClampInt(std::int32_t value, std::int32_t min, std::int32_t max)
{
    if (value < min)
        return min;
    return value < max ? value : max;
}

// A position between two table entries: entry a alone when b is negative.
struct SVoskInterpolationKey {
    std::uint16_t usIndexA;
    std::int16_t sIndexB;
    float fFraction;
};

inline float VoskInterpolateKeys(const float* table, const SVoskInterpolationKey& key)
{
    const float a = table[key.usIndexA];
    if (key.sIndexB < 0)
        return a;
    return a + (table[key.sIndexB] - a) * key.fFraction;
}
