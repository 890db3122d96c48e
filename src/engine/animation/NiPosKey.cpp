// Position keys (base, linear, Bezier, TCB): stream layouts, comparison,
// interpolation, Hermite coefficients, derivatives, curvature, the moving
// frame and key insertion.
#include "engine/animation/NiAnimKey.h"
#include "engine/animation/NiKeyArrayOps.h"

#include <cmath>

namespace {

// One threshold serves three tests in ComputeFrame: the length of the first derivative, the
// curvature, and the x and y parts of the unit tangent.
constexpr float kFrameEpsilon = 1e-6f;
// This counts intervals, not points: MaxCurvature loops from 0 to 20 inclusive, so it takes 21
// samples per segment, 0.05 apart, with both end keys included.
constexpr unsigned int kCurvatureSamples = 20;
const float s_fCurvatureStep = 1.0f / float(kCurvatureSamples);

// Bezier and TCB position keys share the evaluation through these.
inline const NiPoint3& OutTan(NiKeyType type, const NiPosKey* k)
{
    // The tangent and coefficient members live in two unrelated derived classes, so the cast has
    // to match the real key class. Every type other than TCB is read as Bezier, so a linear key
    // must not reach these three accessors.
    return type == KEYTYPE_TCB ? static_cast<const NiTCBPosKey*>(k)->m_OutTan
                               : static_cast<const NiBezierPosKey*>(k)->m_OutTan;
}
inline const NiPoint3& CoefA(NiKeyType type, const NiPosKey* k)
{
    return type == KEYTYPE_TCB ? static_cast<const NiTCBPosKey*>(k)->m_A
                               : static_cast<const NiBezierPosKey*>(k)->m_A;
}
inline const NiPoint3& CoefB(NiKeyType type, const NiPosKey* k)
{
    return type == KEYTYPE_TCB ? static_cast<const NiTCBPosKey*>(k)->m_B
                               : static_cast<const NiBezierPosKey*>(k)->m_B;
}

// Evaluates one segment for u running from 0 at k0 to 1 at k1. The cubic types take everything
// from k0, because k1 is already folded into A and B; those must therefore be recomputed after any
// change to either key. At u = 1 the sum of out tangent, A and B reduces to k1's position minus
// k0's, so the curve ends exactly on k1 apart from rounding.
inline NiPoint3 Segment(NiKeyType type, float u, const NiPosKey* k0, const NiPosKey* k1)
{
    switch (type) {
    case KEYTYPE_LINEAR:
        return (1.0f - u) * k0->m_Pos + u * k1->m_Pos;
    case KEYTYPE_BEZIER:
    case KEYTYPE_TCB:
        return k0->m_Pos + u * (OutTan(type, k0) + u * (CoefA(type, k0) + u * CoefB(type, k0)));
    default:
        return NiPoint3::ZERO;
    }
}

// The derivative is taken with respect to u, not time; divide by the segment's duration to get a
// velocity, as Insert does. For linear keys it is the same over the whole segment.
NiPoint3 FirstDerivativeOf(NiKeyType type, float u, const NiPosKey* k0, const NiPosKey* k1)
{
    switch (type) {
    case KEYTYPE_LINEAR:
        return k1->m_Pos - k0->m_Pos;
    case KEYTYPE_BEZIER:
    case KEYTYPE_TCB:
        return OutTan(type, k0) + u * (2.0f * CoefA(type, k0) + (3.0f * u) * CoefB(type, k0));
    default:
        return NiPoint3::ZERO;
    }
}

// Linear segments get zero here, which sends ComputeFrame to its substitute normal.
NiPoint3 SecondDerivativeOf(NiKeyType type, float u, const NiPosKey* k0)
{
    if (type == KEYTYPE_BEZIER || type == KEYTYPE_TCB)
        return 2.0f * CoefA(type, k0) + (6.0f * u) * CoefB(type, k0);
    return NiPoint3::ZERO;
}

// |D1 x D2| / |D1|^2; 0 where the first derivative vanishes.
float CurvatureOf(const NiPoint3& d1, const NiPoint3& d2)
{
    const float sq = d1.SqrLength();
    if (sq <= 0.0f)
        return 0.0f;
    return d1.Cross(d2).Length() / sq;
}

// Hermite coefficients of every segment from positions and tangents. The
// last key starts no segment; its coefficients are zero, so copies and loads
// of one track compare equal.
template <class K>
void ComputeCoefficients(K* keys, unsigned int count)
{
    if (count > 0) {
        K* last = NiAnimKey::At(keys, count - 1);
        last->m_A = NiPoint3::ZERO;
        last->m_B = NiPoint3::ZERO;
    }
    // Written as i + 1 < count because count - 1 would wrap around for an unsigned count of 0.
    for (unsigned int i = 0; i + 1 < count; ++i) {
        K* k0 = NiAnimKey::At(keys, i);
        const K* k1 = NiAnimKey::At(keys, i + 1);
        const NiPoint3 d = k1->m_Pos - k0->m_Pos;
        // With positions 0 and 10 on one axis and both tangents 0, d is 10, A is 30 and B is -20;
        // Segment at u = 0.5 then gives 0.5 * 0.5 * (30 - 10) = 5, the midpoint. With both
        // tangents 10, A and B vanish and the motion is uniform.
        k0->m_A = 3.0f * d - 2.0f * k0->m_OutTan - k1->m_InTan;
        k0->m_B = k0->m_OutTan + k1->m_InTan - 2.0f * d;
    }
}

// FIELDS is the number of floats one key takes in the stream, and Unpack and Pack must use the
// same order, or saved tracks would not load back as they were.
struct LinearTraits {
    static constexpr unsigned int FIELDS = 4;
    static void Unpack(NiLinearPosKey& k, const float* f)
    {
        k.m_fTime = f[0];
        k.m_Pos = NiPoint3(f[1], f[2], f[3]);
    }
    static void Pack(const NiLinearPosKey& k, float* f)
    {
        f[0] = k.m_fTime;
        f[1] = k.m_Pos.x;
        f[2] = k.m_Pos.y;
        f[3] = k.m_Pos.z;
    }
};
// The in tangent precedes the out tangent. A and B are not among the ten floats, since
// DerivedBezier can rebuild them from positions and tangents.
struct BezierTraits {
    static constexpr unsigned int FIELDS = 10;
    static void Unpack(NiBezierPosKey& k, const float* f)
    {
        k.m_fTime = f[0];
        k.m_Pos = NiPoint3(f[1], f[2], f[3]);
        k.m_InTan = NiPoint3(f[4], f[5], f[6]);
        k.m_OutTan = NiPoint3(f[7], f[8], f[9]);
    }
    static void Pack(const NiBezierPosKey& k, float* f)
    {
        const float values[FIELDS] = {k.m_fTime,   k.m_Pos.x,   k.m_Pos.y,    k.m_Pos.z,    k.m_InTan.x,
                                      k.m_InTan.y, k.m_InTan.z, k.m_OutTan.x, k.m_OutTan.y, k.m_OutTan.z};
        for (unsigned int i = 0; i < FIELDS; ++i)
            f[i] = values[i];
    }
};
// Just the three shape parameters follow the position; tangents and coefficients are left out and
// come from DerivedTCB.
struct TCBTraits {
    static constexpr unsigned int FIELDS = 7;
    static void Unpack(NiTCBPosKey& k, const float* f)
    {
        k.m_fTime = f[0];
        k.m_Pos = NiPoint3(f[1], f[2], f[3]);
        k.m_fTension = f[4];
        k.m_fContinuity = f[5];
        k.m_fBias = f[6];
    }
    static void Pack(const NiTCBPosKey& k, float* f)
    {
        f[0] = k.m_fTime;
        f[1] = k.m_Pos.x;
        f[2] = k.m_Pos.y;
        f[3] = k.m_Pos.z;
        f[4] = k.m_fTension;
        f[5] = k.m_fContinuity;
        f[6] = k.m_fBias;
    }
};

using NiKeyArray::CopyNone;
using NiKeyArray::CreateNone;
using NiKeyArray::DeleteNone;
using NiKeyArray::LoadNone;
using NiKeyArray::SaveNone;

// Adapts Segment to the untyped signature of the operations table, with the key type fixed at
// compile time. The out pointer must refer to an NiPoint3. The KEYTYPE_NONE instance falls to the
// default case and writes zero.
template <NiKeyType TYPE>
void Interpolate(float u, NiAnimKey* k0, NiAnimKey* k1, void* out)
{
    *static_cast<NiPoint3*>(out) = Segment(TYPE, u, static_cast<NiPosKey*>(k0), static_cast<NiPosKey*>(k1));
}

template <NiKeyType TYPE>
void FirstDerivative(float u, const NiAnimKey* k0, const NiAnimKey* k1, NiPoint3& out)
{
    out = FirstDerivativeOf(TYPE, u, static_cast<const NiPosKey*>(k0), static_cast<const NiPosKey*>(k1));
}

// The second key is unused but stays in the signature, because both derivative functions fill
// slots of the same function type.
template <NiKeyType TYPE>
void SecondDerivative(float u, const NiAnimKey* k0, const NiAnimKey*, NiPoint3& out)
{
    out = SecondDerivativeOf(TYPE, u, static_cast<const NiPosKey*>(k0));
}

// Used for the untyped and linear rows. A linear track bends just at its keys, and those corners
// are not counted.
float CurvatureNone(NiAnimKey*, unsigned int) { return 0.0f; }

// Returns the largest sampled value, so a peak lying between two samples is slightly
// underestimated. A and B must be up to date before the call.
template <NiKeyType TYPE>
float MaxCurvature(NiAnimKey* keys, unsigned int count)
{
    float largest = 0.0f;
    if (!keys || count < 2)
        return largest;
    NiPosKey* k = static_cast<NiPosKey*>(keys);
    for (unsigned int i = 0; i + 1 < count; ++i) {
        // Stepping goes through At because plain indexing on an NiPosKey pointer would advance by
        // the size of the base class, while the array holds larger derived keys.
        const NiPosKey* k0 = NiAnimKey::At(k, i);
        const NiPosKey* k1 = NiAnimKey::At(k, i + 1);
        for (unsigned int j = 0; j <= kCurvatureSamples; ++j) {
            const float u = float(j) * s_fCurvatureStep;
            const float c = CurvatureOf(FirstDerivativeOf(TYPE, u, k0, k1), SecondDerivativeOf(TYPE, u, k0));
            if (c > largest)
                largest = c;
        }
    }
    return largest;
}

// Comparisons are exact, without tolerance.
bool EqualPlain(const NiAnimKey* a, const NiAnimKey* b)
{
    const NiPosKey* x = static_cast<const NiPosKey*>(a);
    const NiPosKey* y = static_cast<const NiPosKey*>(b);
    return x->m_fTime == y->m_fTime && x->m_Pos == y->m_Pos;
}
// A and B are left out because they follow from the positions and tangents compared across the
// track.
bool EqualBezier(const NiAnimKey* a, const NiAnimKey* b)
{
    const NiBezierPosKey* x = static_cast<const NiBezierPosKey*>(a);
    const NiBezierPosKey* y = static_cast<const NiBezierPosKey*>(b);
    return EqualPlain(a, b) && x->m_InTan == y->m_InTan && x->m_OutTan == y->m_OutTan;
}
// Unlike the Bezier test, this one includes the derived tangents and coefficients, so two tracks
// match when their derived values have been computed as well as their parameters.
bool EqualTCB(const NiAnimKey* a, const NiAnimKey* b)
{
    const NiTCBPosKey* x = static_cast<const NiTCBPosKey*>(a);
    const NiTCBPosKey* y = static_cast<const NiTCBPosKey*>(b);
    return EqualPlain(a, b) && x->m_fTension == y->m_fTension && x->m_fContinuity == y->m_fContinuity &&
           x->m_fBias == y->m_fBias && x->m_InTan == y->m_InTan && x->m_OutTan == y->m_OutTan &&
           x->m_A == y->m_A && x->m_B == y->m_B;
}

// Run this after any change to a position or tangent. Counts of 0 and 1 need no test here, as
// ComputeCoefficients handles both.
void DerivedBezier(NiAnimKey* keys, unsigned int count)
{
    if (keys)
        ComputeCoefficients(static_cast<NiBezierPosKey*>(keys), count);
}

void DerivedTCB(NiAnimKey* keys, unsigned int count)
{
    if (!keys || count < 2)
        return;
    NiTCBPosKey* k = static_cast<NiTCBPosKey*>(keys);
    // Tangents come first, because the coefficients below are built from them.
    NiKeyArray::TCBArrayTangents<NiTCBPosKey, NiPoint3>(k, count, &NiTCBPosKey::m_Pos, &NiTCBPosKey::m_InTan,
                                                        &NiTCBPosKey::m_OutTan);
    ComputeCoefficients(k, count);
}

// Adds a key at time t that lies on the existing curve. The new array is filled in beside the old
// one, and the caller's keys and count are not replaced until Install, so a failed OpenGap returns
// before that point.
template <class K, NiKeyType TYPE>
bool Insert(float t, NiAnimKey*& keys, unsigned int& count)
{
    NiAnimKey* grown = nullptr;
    unsigned int i = 0;
    if (!NiKeyArray::OpenGap<K>(keys, count, t, grown, i))
        return false;
    K* key = static_cast<K*>(NiAnimKey::At(grown, i));
    key->m_fTime = t;
    // Both keys and count still describe the old track here, so the position is sampled from the
    // curve as it was before the gap. This has to stay ahead of Install.
    NiPosKey::InterpolateClamped(key->m_Pos, t, static_cast<NiPosKey*>(keys), TYPE, count);
    if constexpr (TYPE == KEYTYPE_BEZIER) {
        // Here count is still the old number of keys, so i < count means a key follows the new
        // one. A key added at either end splits no segment and needs no tangent adjustment.
        if (i > 0 && i < count) {
            K* prev = static_cast<K*>(NiAnimKey::At(grown, i - 1));
            K* next = static_cast<K*>(NiAnimKey::At(grown, i + 1));
            const float t0 = prev->m_fTime;
            const float t1 = next->m_fTime;
            const float span = t1 - t0;
            // Tangents are expressed per segment, so splitting one means rescaling them to the two
            // shorter durations. Take x going from 0 to 10 over times 0 to 10, both tangents 10,
            // and t = 4: u is 0.4 and the slope 1, so the new key gets in tangent 4 and out
            // tangent 6, the previous out tangent becomes 4 and the next in tangent 6. Each
            // matches the distance covered by its half, and the curve keeps its shape.
            const float u = (t - t0) / span;
            const NiPoint3 d = next->m_Pos - prev->m_Pos;
            const NiPoint3 o0 = prev->m_OutTan;
            const NiPoint3 i1 = next->m_InTan;
            const NiPoint3 a = 3.0f * d - 2.0f * o0 - i1;
            const NiPoint3 b = o0 + i1 - 2.0f * d;
            // The derivative over u is divided by the span to give a slope per unit of time, which
            // both halves share, so the motion stays smooth through the new key.
            const NiPoint3 slope = (o0 + u * (2.0f * a + (3.0f * u) * b)) * (1.0f / span);
            key->m_InTan = slope * (t - t0);
            key->m_OutTan = slope * (t1 - t);
            prev->m_OutTan = u * o0;
            next->m_InTan = i1 * ((t1 - t) / span);
        }
    }
    // After this, keys and count stand for the grown array, so the derived values below are
    // recomputed for the whole track, the new key included. For TCB keys that also renews the
    // neighbours' tangents, so the curve around the insertion may change.
    NiKeyArray::Install(keys, count, grown);
    if constexpr (TYPE == KEYTYPE_BEZIER)
        DerivedBezier(keys, count);
    else if constexpr (TYPE == KEYTYPE_TCB)
        DerivedTCB(keys, count);
    return true;
}

// The initializer is positional and must follow the member order of NiKeyOps. The two derivative
// arguments have the same type, so swapping them would compile without complaint.
NiKeyOps MakeRow(NiKeyOps::LoadFunc load, NiKeyOps::SaveFunc save, NiKeyOps::CopyFunc copy,
                 NiKeyOps::CreateFunc create, NiKeyOps::DeleteFunc del, NiKeyOps::InterpolateFunc interpolate,
                 NiKeyOps::EqualFunc equal, NiKeyOps::DerivedFunc derived, NiKeyOps::InsertFunc insert,
                 NiKeyOps::CurvatureFunc curvature, NiKeyOps::DerivativeFunc first,
                 NiKeyOps::DerivativeFunc second)
{
    NiKeyOps ops = {load,  save,    copy,   create,    del,   interpolate,
                    equal, derived, insert, curvature, first, second};
    return ops;
}

} // namespace

// The key type is known here at run time only, and it must be the type the array was created with,
// since Segment casts by it. Sample finds the segment and its parameter, helped by the hint; the
// lambda does the evaluation.
void NiPosKey::InterpolateAtTime(NiPoint3& out, float t, NiPosKey* keys, NiKeyType type, unsigned int count,
                                 unsigned int& hint)
{
    out = NiKeyArray::Sample(
        keys, count, t, hint, &NiPosKey::m_Pos, NiPoint3::ZERO,
        [type](float u, const NiPosKey* k0, const NiPosKey* k1) { return Segment(type, u, k0, k1); });
}

// Needs no hint from the caller, which suits single lookups such as the one in Insert.
void NiPosKey::InterpolateClamped(NiPoint3& out, float t, NiPosKey* keys, NiKeyType type, unsigned int count)
{
    out = NiKeyArray::SampleClamped(
        keys, count, t, &NiPosKey::m_Pos, NiPoint3::ZERO,
        [type](float u, const NiPosKey* k0, const NiPosKey* k1) { return Segment(type, u, k0, k1); });
}

// Builds unit tangent, normal and binormal at u, the binormal being tangent cross normal. On a
// bending curve the normal follows the second derivative, so it changes sides where the bend
// reverses.
void NiPosKey::ComputeFrame(float u, const NiPosKey* key0, const NiPosKey* key1, NiKeyType type,
                            NiPoint3& tangent, NiPoint3& normal, NiPoint3& binormal, float& curvature)
{
    const NiPoint3 d1 = FirstDerivativeOf(type, u, key0, key1);
    const NiPoint3 d2 = SecondDerivativeOf(type, u, key0);
    const float sq = d1.SqrLength();
    const float length = std::sqrt(sq);
    if (length <= kFrameEpsilon) {
        // No direction to follow: a straight frame along X.
        tangent = NiPoint3::UNIT_X;
        // A curvature of zero also steers the code below to the substitute normal, which for this
        // tangent is -Y.
        curvature = 0.0f;
    } else {
        tangent = d1 * (1.0f / length);
        curvature = d1.Cross(d2).Length() / sq;
    }

    NiPoint3 n;
    if (std::fabs(curvature) > kFrameEpsilon) {
        // This is the part of d2 at right angles to d1, scaled by the squared length of d1 to
        // avoid a division. With d1 = (2, 0, 0) and d2 = (1, 3, 0) it is (4, 12, 0) - (4, 0, 0) =
        // (0, 12, 0), which normalizes to +Y.
        n = d2 * sq - d1 * d1.Dot(d2);
    } else {
        curvature = 0.0f;
        // A straight stretch has no normal of its own, so a perpendicular is made from the
        // tangent. The first form lies in the XY plane and would have almost no length for a
        // tangent along Z, hence the second, which lies in the YZ plane. Both have a zero dot
        // product with the tangent.
        if (std::fabs(tangent.x) > kFrameEpsilon || std::fabs(tangent.y) > kFrameEpsilon)
            n = NiPoint3(tangent.y, -tangent.x, 0.0f);
        else
            n = NiPoint3(0.0f, -tangent.z, tangent.y);
    }
    n.Normalize();
    normal = n;
    binormal = tangent.Cross(normal);
}

// Fills the row for position keys without a concrete type: evaluation and derivatives give zero.
// The derived and insert slots are null, so code calling through the table has to test them first.
bool RegisterPosKeyType()
{
    static bool s_bRegistered = false;
    return NiRegisterKeyRow(NiKeyOps::Row(KEY_POS, KEYTYPE_NONE),
                            MakeRow(LoadNone, SaveNone, CopyNone, CreateNone, DeleteNone,
                                    Interpolate<KEYTYPE_NONE>, EqualPlain, nullptr, nullptr, CurvatureNone,
                                    FirstDerivative<KEYTYPE_NONE>, SecondDerivative<KEYTYPE_NONE>),
                            s_bRegistered);
}

// The derived slot is null because linear keys hold nothing computed. Each of these functions has
// its own static flag, so the rows are registered independently.
bool RegisterLinearPosKeyType()
{
    static bool s_bRegistered = false;
    return NiRegisterKeyRow(NiKeyOps::Row(KEY_POS, KEYTYPE_LINEAR),
                            MakeRow(NiKeyArray::Load<NiLinearPosKey, LinearTraits>,
                                    NiKeyArray::Save<NiLinearPosKey, LinearTraits>,
                                    NiKeyArray::Copy<NiLinearPosKey>, NiKeyArray::Create<NiLinearPosKey>,
                                    NiKeyArray::Delete, Interpolate<KEYTYPE_LINEAR>, EqualPlain, nullptr,
                                    Insert<NiLinearPosKey, KEYTYPE_LINEAR>, CurvatureNone,
                                    FirstDerivative<KEYTYPE_LINEAR>, SecondDerivative<KEYTYPE_LINEAR>),
                            s_bRegistered);
}

// The class and key type named in these template arguments must agree throughout the row, because
// the functions cast the untyped keys without checking.
bool RegisterBezierPosKeyType()
{
    static bool s_bRegistered = false;
    return NiRegisterKeyRow(
        NiKeyOps::Row(KEY_POS, KEYTYPE_BEZIER),
        MakeRow(
            NiKeyArray::Load<NiBezierPosKey, BezierTraits>, NiKeyArray::Save<NiBezierPosKey, BezierTraits>,
            NiKeyArray::Copy<NiBezierPosKey>, NiKeyArray::Create<NiBezierPosKey>, NiKeyArray::Delete,
            Interpolate<KEYTYPE_BEZIER>, EqualBezier, DerivedBezier, Insert<NiBezierPosKey, KEYTYPE_BEZIER>,
            MaxCurvature<KEYTYPE_BEZIER>, FirstDerivative<KEYTYPE_BEZIER>, SecondDerivative<KEYTYPE_BEZIER>),
        s_bRegistered);
}

bool RegisterTCBPosKeyType()
{
    static bool s_bRegistered = false;
    return NiRegisterKeyRow(
        NiKeyOps::Row(KEY_POS, KEYTYPE_TCB),
        MakeRow(NiKeyArray::Load<NiTCBPosKey, TCBTraits>, NiKeyArray::Save<NiTCBPosKey, TCBTraits>,
                NiKeyArray::Copy<NiTCBPosKey>, NiKeyArray::Create<NiTCBPosKey>, NiKeyArray::Delete,
                Interpolate<KEYTYPE_TCB>, EqualTCB, DerivedTCB, Insert<NiTCBPosKey, KEYTYPE_TCB>,
                MaxCurvature<KEYTYPE_TCB>, FirstDerivative<KEYTYPE_TCB>, SecondDerivative<KEYTYPE_TCB>),
        s_bRegistered);
}
