// Per-frame key sampling for transform tracks: the common key types (linear,
// Bezier and TCB rotation, position and float keys) evaluated inline with no
// per-key dispatch, the rest handed to the generic key interpolation. Each
// result is the generic one bit for bit: the same segment search from the
// hint, the same formulas in the same order. size is the keys' size (the one
// key 0 carries), passed in so that key 0 need not be read.
#pragma once

#include "engine/animation/NiAnimKey.h"
#include "engine/animation/NiKeyArrayOps.h"

namespace NiKeySampler {

// The samplers are small once their key type is known; the per-frame update
// wants them in line rather than behind a call.
#define NI_KEY_SAMPLER_INLINE inline __attribute__((always_inline))

// The segment of a non-empty array holding t: false with the key whose value
// is the result (one key, or t past the last key), true with key0, key1 and
// the parameter u on the segment.
template <class K>
NI_KEY_SAMPLER_INLINE bool Locate(K* keys, unsigned int count, std::size_t size, float t, unsigned int& hint,
                                  K*& key0, K*& key1, float& u)
{
    if (count == 1) {
        key0 = keys;
        return false;
    }
    if (!NiKeyArray::FindSegment(keys, count, size, t, hint, key0, key1)) {
        key0 = reinterpret_cast<K*>(reinterpret_cast<char*>(keys) + std::size_t(count - 1) * size);
        return false;
    }
    u = NiKeyArray::SegmentParameter(t, key0->m_fTime, key1->m_fTime);
    return true;
}

// Hermite position segment from the key's out tangent and coefficients.
template <class K>
inline NiPoint3 CubicPos(float u, const K* k0)
{
    return k0->m_Pos + u * (k0->m_OutTan + u * (k0->m_A + u * k0->m_B));
}

inline float HermiteFloat(float u, float f0, float f1, float o, float i)
{
    const float d = f1 - f0;
    return (((o + i - 2.0f * d) * u + (3.0f * d - 2.0f * o - i)) * u + o) * u + f0;
}

// Rotation at t of a non-empty array.
NI_KEY_SAMPLER_INLINE void Rotation(NiQuaternion& out, float t, NiRotKey* keys, NiKeyType type,
                                    unsigned int count, std::size_t size, unsigned int& hint)
{
    NiRotKey* k0;
    NiRotKey* k1;
    float u;
    switch (type) {
    case KEYTYPE_LINEAR:
        if (!Locate(keys, count, size, t, hint, k0, k1, u))
            out = k0->m_quat;
        else
            out = NiQuaternion::FastSlerp(u, k0->m_quat, k1->m_quat);
        return;
    case KEYTYPE_BEZIER:
        if (!Locate(keys, count, size, t, hint, k0, k1, u))
            out = k0->m_quat;
        else
            out = NiQuaternion::Squad(u, k0->m_quat, static_cast<const NiBezierRotKey*>(k0)->m_IntQuat,
                                      static_cast<const NiBezierRotKey*>(k1)->m_IntQuat, k1->m_quat);
        return;
    case KEYTYPE_TCB:
        if (!Locate(keys, count, size, t, hint, k0, k1, u))
            out = k0->m_quat;
        else
            out = NiQuaternion::Squad(u, k0->m_quat, static_cast<const NiTCBRotKey*>(k0)->m_A,
                                      static_cast<const NiTCBRotKey*>(k1)->m_B, k1->m_quat);
        return;
    default:
        NiRotKey::InterpolateAtTime(out, t, keys, type, count, hint);
        return;
    }
}

// Position at t of a non-empty array.
NI_KEY_SAMPLER_INLINE void Position(NiPoint3& out, float t, NiPosKey* keys, NiKeyType type,
                                    unsigned int count, std::size_t size, unsigned int& hint)
{
    NiPosKey* k0;
    NiPosKey* k1;
    float u;
    switch (type) {
    case KEYTYPE_LINEAR:
        if (!Locate(keys, count, size, t, hint, k0, k1, u))
            out = k0->m_Pos;
        else
            out = (1.0f - u) * k0->m_Pos + u * k1->m_Pos;
        return;
    case KEYTYPE_BEZIER:
        if (!Locate(keys, count, size, t, hint, k0, k1, u))
            out = k0->m_Pos;
        else
            out = CubicPos(u, static_cast<const NiBezierPosKey*>(k0));
        return;
    case KEYTYPE_TCB:
        if (!Locate(keys, count, size, t, hint, k0, k1, u))
            out = k0->m_Pos;
        else
            out = CubicPos(u, static_cast<const NiTCBPosKey*>(k0));
        return;
    default:
        NiPosKey::InterpolateAtTime(out, t, keys, type, count, hint);
        return;
    }
}

// Float value at t of a non-empty array.
NI_KEY_SAMPLER_INLINE float Float(float t, NiFloatKey* keys, NiKeyType type, unsigned int count,
                                  std::size_t size, unsigned int& hint)
{
    NiFloatKey* k0;
    NiFloatKey* k1;
    float u;
    switch (type) {
    case KEYTYPE_LINEAR:
        if (!Locate(keys, count, size, t, hint, k0, k1, u))
            return k0->m_fValue;
        return (1.0f - u) * k0->m_fValue + u * k1->m_fValue;
    case KEYTYPE_BEZIER: {
        if (!Locate(keys, count, size, t, hint, k0, k1, u))
            return k0->m_fValue;
        const NiBezierFloatKey* b0 = static_cast<const NiBezierFloatKey*>(k0);
        const NiBezierFloatKey* b1 = static_cast<const NiBezierFloatKey*>(k1);
        return HermiteFloat(u, b0->m_fValue, b1->m_fValue, b0->m_fOutTan, b1->m_fInTan);
    }
    case KEYTYPE_TCB: {
        if (!Locate(keys, count, size, t, hint, k0, k1, u))
            return k0->m_fValue;
        const NiTCBFloatKey* c0 = static_cast<const NiTCBFloatKey*>(k0);
        const NiTCBFloatKey* c1 = static_cast<const NiTCBFloatKey*>(k1);
        return HermiteFloat(u, c0->m_fValue, c1->m_fValue, c0->m_fOutTan, c1->m_fInTan);
    }
    default:
        return NiFloatKey::InterpolateAtTime(t, keys, type, count, hint);
    }
}

} // namespace NiKeySampler

#undef NI_KEY_SAMPLER_INLINE
