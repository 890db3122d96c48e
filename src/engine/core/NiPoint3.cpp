/*
 * Normalises and blends three-float vectors. UnitCross and Normalize divide by the standard square
 * root and turn any length up to a threshold into zero. UnitizeFast, which NormalizeArray runs on
 * each point, multiplies by a reciprocal from the fast root instead and singles out only a squared
 * length of exactly 0.
 */
#include "engine/core/NiPoint3.h"

#include "engine/core/NiFastSqrt.h"

#include <bit>
#include <cmath>
#include <cstdint>

namespace {
constexpr float NORMALIZE_THRESHOLD = 1e-06f;

// 1 / fast root of the squared length, or 0 for a squared length of exactly 0.
inline float FastInverseLength(float fSqrLength)
{
    // The bit test matches +0 alone, which is enough: a sum of squares is never -0.
    if (std::bit_cast<std::uint32_t>(fSqrLength) == 0)
        return 0.0f;
    return 1.0f / NiFastSqrt(fSqrLength);
}
} // namespace

NiPoint3 NiPoint3::UnitCross(const NiPoint3& p) const
{
    NiPoint3 kCross = Cross(p);
    const float fLength = kCross.Length();
    if (fLength <= NORMALIZE_THRESHOLD)
        return ZERO;
    return {kCross.x / fLength, kCross.y / fLength, kCross.z / fLength};
}

float NiPoint3::Length() const { return std::sqrt(x * x + y * y + z * z); }

float NiPoint3::Normalize()
{
    const float fLength = Length();
    if (fLength <= NORMALIZE_THRESHOLD) {
        x = y = z = 0.0f;
        return 0.0f;
    }
    x /= fLength;
    y /= fLength;
    z /= fLength;
    return fLength;
}

void NiPoint3::UnitizeFast()
{
    const float fFactor = FastInverseLength(x * x + y * y + z * z);
    x *= fFactor;
    y *= fFactor;
    z *= fFactor;
}

void NiPoint3::NormalizeArray(NiPoint3* pkFirst, unsigned int uiCount, unsigned int uiStride)
{
    // The stride counts bytes, so stepping on a byte pointer lets the points sit inside larger
    // records.
    auto* pcPoint = reinterpret_cast<unsigned char*>(pkFirst);
    for (unsigned int i = 0; i < uiCount; i++, pcPoint += uiStride)
        reinterpret_cast<NiPoint3*>(pcPoint)->UnitizeFast();
}

void NiPoint3::AddScaledArray(NiPoint3* pkDest, float s, const NiPoint3* pkSrc, unsigned int uiCount)
{
    for (unsigned int i = 0; i < uiCount; i++) {
        pkDest[i].x += s * pkSrc[i].x;
        pkDest[i].y += s * pkSrc[i].y;
        pkDest[i].z += s * pkSrc[i].z;
    }
}
