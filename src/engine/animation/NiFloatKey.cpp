// Float keys (base, linear, Bezier, TCB): stream layouts, comparison,
// interpolation, TCB tangents and key insertion.
#include "engine/animation/NiAnimKey.h"
#include "engine/animation/NiKeyArrayOps.h"

namespace {

// Hermite segment with tangents O (start) and I (end) in segment units.
inline float Hermite(float u, float f0, float f1, float o, float i)
{
    // The curve leaves f0 with slope o and reaches f1 with slope i, both measured per unit of u.
    // At u = 1 the terms sum to d + f0, which is f1. With f0 = 0, f1 = 10 and both tangents 10 the
    // square and cube terms vanish, so u = 0.5 gives 5; with both tangents 0, u = 0.25 gives
    // 1.5625.
    const float d = f1 - f0;
    return (((o + i - 2.0f * d) * u + (3.0f * d - 2.0f * o - i)) * u + o) * u + f0;
}

// The casts are unchecked, so type must name the real class of both keys. Playback, insertion and
// the table's interpolate entries all come through here, which keeps an inserted value on the
// curve that is played.
inline float Segment(NiKeyType type, float u, const NiFloatKey* k0, const NiFloatKey* k1)
{
    switch (type) {
    case KEYTYPE_LINEAR:
        return (1.0f - u) * k0->m_fValue + u * k1->m_fValue;
    case KEYTYPE_BEZIER: {
        const NiBezierFloatKey* b0 = static_cast<const NiBezierFloatKey*>(k0);
        const NiBezierFloatKey* b1 = static_cast<const NiBezierFloatKey*>(k1);
        return Hermite(u, b0->m_fValue, b1->m_fValue, b0->m_fOutTan, b1->m_fInTan);
    }
    // Tension, continuity and bias are not looked at here: the tangents must already have been
    // filled in by DerivedTCB.
    case KEYTYPE_TCB: {
        const NiTCBFloatKey* c0 = static_cast<const NiTCBFloatKey*>(k0);
        const NiTCBFloatKey* c1 = static_cast<const NiTCBFloatKey*>(k1);
        return Hermite(u, c0->m_fValue, c1->m_fValue, c0->m_fOutTan, c1->m_fInTan);
    }
    default:
        return 0.0f;
    }
}

// Stream layouts: time then the class's streamed fields.
struct LinearTraits {
    // Load advances by FIELDS floats per key and Save writes that many, so FIELDS must match the
    // indices used by Unpack and Pack. Changing any of them changes the stream format.
    static constexpr unsigned int FIELDS = 2;
    static void Unpack(NiLinearFloatKey& k, const float* f)
    {
        k.m_fTime = f[0];
        k.m_fValue = f[1];
    }
    static void Pack(const NiLinearFloatKey& k, float* f)
    {
        f[0] = k.m_fTime;
        f[1] = k.m_fValue;
    }
};
struct BezierTraits {
    static constexpr unsigned int FIELDS = 4;
    static void Unpack(NiBezierFloatKey& k, const float* f)
    {
        k.m_fTime = f[0];
        k.m_fValue = f[1];
        // The incoming tangent comes before the outgoing one in the stream. Swapping them in only
        // one of Unpack and Pack would still load, but with wrong curves.
        k.m_fInTan = f[2];
        k.m_fOutTan = f[3];
    }
    static void Pack(const NiBezierFloatKey& k, float* f)
    {
        f[0] = k.m_fTime;
        f[1] = k.m_fValue;
        f[2] = k.m_fInTan;
        f[3] = k.m_fOutTan;
    }
};
struct TCBTraits {
    static constexpr unsigned int FIELDS = 5;
    // The two tangents are not part of the record; they keep what Create gave them until
    // DerivedTCB runs.
    static void Unpack(NiTCBFloatKey& k, const float* f)
    {
        k.m_fTime = f[0];
        k.m_fValue = f[1];
        k.m_fTension = f[2];
        k.m_fContinuity = f[3];
        k.m_fBias = f[4];
    }
    static void Pack(const NiTCBFloatKey& k, float* f)
    {
        f[0] = k.m_fTime;
        f[1] = k.m_fValue;
        f[2] = k.m_fTension;
        f[3] = k.m_fContinuity;
        f[4] = k.m_fBias;
    }
};

// --- Row entries

using NiKeyArray::CopyNone;
using NiKeyArray::CreateNone;
using NiKeyArray::DeleteNone;
using NiKeyArray::LoadNone;
using NiKeyArray::SaveNone;
// Leaves the output untouched, so the caller's buffer keeps its former content.
void InterpolateNone(float, NiAnimKey*, NiAnimKey*, void*) {}

void InterpolateLinear(float u, NiAnimKey* k0, NiAnimKey* k1, void* out)
{
    *static_cast<float*>(out) =
        Segment(KEYTYPE_LINEAR, u, static_cast<NiFloatKey*>(k0), static_cast<NiFloatKey*>(k1));
}
void InterpolateBezier(float u, NiAnimKey* k0, NiAnimKey* k1, void* out)
{
    *static_cast<float*>(out) =
        Segment(KEYTYPE_BEZIER, u, static_cast<NiFloatKey*>(k0), static_cast<NiFloatKey*>(k1));
}
void InterpolateTCB(float u, NiAnimKey* k0, NiAnimKey* k1, void* out)
{
    *static_cast<float*>(out) =
        Segment(KEYTYPE_TCB, u, static_cast<NiFloatKey*>(k0), static_cast<NiFloatKey*>(k1));
}

// Times and values must match exactly, without tolerance. The Bezier and TCB comparisons start
// from this one and add their own fields.
bool EqualPlain(const NiAnimKey* a, const NiAnimKey* b)
{
    const NiFloatKey* x = static_cast<const NiFloatKey*>(a);
    const NiFloatKey* y = static_cast<const NiFloatKey*>(b);
    return x->m_fTime == y->m_fTime && x->m_fValue == y->m_fValue;
}
bool EqualBezier(const NiAnimKey* a, const NiAnimKey* b)
{
    const NiBezierFloatKey* x = static_cast<const NiBezierFloatKey*>(a);
    const NiBezierFloatKey* y = static_cast<const NiBezierFloatKey*>(b);
    return EqualPlain(a, b) && x->m_fInTan == y->m_fInTan && x->m_fOutTan == y->m_fOutTan;
}
// The derived tangents count too, so an array whose tangents were never computed can differ from
// one with identical stream fields.
bool EqualTCB(const NiAnimKey* a, const NiAnimKey* b)
{
    const NiTCBFloatKey* x = static_cast<const NiTCBFloatKey*>(a);
    const NiTCBFloatKey* y = static_cast<const NiTCBFloatKey*>(b);
    return EqualPlain(a, b) && x->m_fTension == y->m_fTension && x->m_fContinuity == y->m_fContinuity &&
           x->m_fBias == y->m_fBias && x->m_fInTan == y->m_fInTan && x->m_fOutTan == y->m_fOutTan;
}

void DerivedTCB(NiAnimKey* keys, unsigned int count)
{
    // The first key's tangents are built from key 1, so an array of one key must stop here.
    // Sampling a single key returns its value and needs no tangents.
    if (!keys || count < 2)
        return;
    // Tangents come out in segment units, scaled by the span on each side. For values 0, 2, 4 at
    // times 0, 1, 3 with tension, continuity and bias 0, the middle key gets 1.333 in and 2.667
    // out, which is the same slope of 1.333 per time unit on both sides.
    NiKeyArray::TCBArrayTangents<NiTCBFloatKey, float>(static_cast<NiTCBFloatKey*>(keys), count,
                                                       &NiTCBFloatKey::m_fValue, &NiTCBFloatKey::m_fInTan,
                                                       &NiTCBFloatKey::m_fOutTan);
}

// Value of the old array at t for a key inserted there.
float ValueForInsert(NiAnimKey* keys, unsigned int count, NiKeyType type, float t)
{
    // A time before the first key gives the first value, one past the end gives the last, and an
    // empty array gives 0.
    return NiKeyArray::SampleClamped(
        static_cast<NiFloatKey*>(keys), count, t, &NiFloatKey::m_fValue, 0.0f,
        [type](float u, const NiFloatKey* k0, const NiFloatKey* k1) { return Segment(type, u, k0, k1); });
}

// Returns false, with the array untouched, when a key at t exists. Otherwise everything is
// prepared in the grown copy while the old array stays whole, because the new value is sampled
// from it; Install then frees it.
template <class K, NiKeyType TYPE>
bool Insert(float t, NiAnimKey*& keys, unsigned int& count)
{
    NiAnimKey* grown = nullptr;
    unsigned int i = 0;
    if (!NiKeyArray::OpenGap<K>(keys, count, t, grown, i))
        return false;
    K* key = static_cast<K*>(NiAnimKey::At(grown, i));
    key->m_fTime = t;
    key->m_fValue = ValueForInsert(keys, count, TYPE, t);
    if constexpr (TYPE == KEYTYPE_BEZIER) {
        // Only a key between two others splits a segment. A new first or last key keeps its
        // initial tangents.
        if (i > 0 && i < count) {
            // Split the segment so the curve keeps its shape.
            K* prev = static_cast<K*>(NiAnimKey::At(grown, i - 1));
            K* next = static_cast<K*>(NiAnimKey::At(grown, i + 1));
            const float t0 = prev->m_fTime;
            const float t1 = next->m_fTime;
            // OpenGap has placed t strictly between the two neighbours, so the span is above zero.
            const float span = t1 - t0;
            const float u = (t - t0) / span;
            const float d = next->m_fValue - prev->m_fValue;
            const float o0 = prev->m_fOutTan;
            const float i1 = next->m_fInTan;
            // These are the square and cube coefficients of Hermite. Its derivative at u, divided
            // by the span, gives the slope per time unit.
            const float a = 3.0f * d - 2.0f * o0 - i1;
            const float b = o0 + i1 - 2.0f * d;
            const float slope = (o0 + u * (2.0f * a + 3.0f * u * b)) / span;
            // Each half has its own length, so the slope is scaled to each. With values 0 and 10
            // at times 0 and 4 and tangents 10, inserting at 1 gives slope 2.5, tangents 2.5 in
            // and 7.5 out, and outer tangents of 2.5 and 7.5.
            key->m_fInTan = slope * (t - t0);
            key->m_fOutTan = slope * (t1 - t);
            prev->m_fOutTan = u * o0;
            next->m_fInTan = i1 * (t1 - t) / span;
        }
    }
    // Install also raises count, so the tangent pass below covers the new key. It redoes the whole
    // array, since the neighbours' tangents depend on the new key as well.
    NiKeyArray::Install(keys, count, grown);
    if constexpr (TYPE == KEYTYPE_TCB)
        DerivedTCB(keys, count);
    return true;
}

NiKeyOps MakeRow(NiKeyOps::LoadFunc load, NiKeyOps::SaveFunc save, NiKeyOps::CopyFunc copy,
                 NiKeyOps::CreateFunc create, NiKeyOps::DeleteFunc del, NiKeyOps::InterpolateFunc interpolate,
                 NiKeyOps::EqualFunc equal, NiKeyOps::DerivedFunc derived, NiKeyOps::InsertFunc insert)
{
    // Starts from a zeroed row, so an entry not set below stays null.
    NiKeyOps ops = {};
    ops.m_pfnLoad = load;
    ops.m_pfnSave = save;
    ops.m_pfnCopy = copy;
    ops.m_pfnCreate = create;
    ops.m_pfnDelete = del;
    ops.m_pfnInterpolate = interpolate;
    ops.m_pfnEqual = equal;
    ops.m_pfnDerived = derived;
    ops.m_pfnInsert = insert;
    return ops;
}

} // namespace

// The hint is read and updated, so steady playback usually tests one segment. Before the first key
// the parameter turns negative on the first segment, whereas ValueForInsert holds the first value.
float NiFloatKey::InterpolateAtTime(float t, NiFloatKey* keys, NiKeyType type, unsigned int count,
                                    unsigned int& hint)
{
    return NiKeyArray::Sample(
        keys, count, t, hint, &NiFloatKey::m_fValue, 0.0f,
        [type](float u, const NiFloatKey* k0, const NiFloatKey* k1) { return Segment(type, u, k0, k1); });
}

bool RegisterFloatKeyType()
{
    static bool s_bRegistered = false;
    // The base row has no derived or insert entry, and its load and create entries give null.
    return NiRegisterKeyRow(NiKeyOps::Row(KEY_FLOAT, KEYTYPE_NONE),
                            MakeRow(LoadNone, SaveNone, CopyNone, CreateNone, DeleteNone, InterpolateNone,
                                    EqualPlain, nullptr, nullptr),
                            s_bRegistered);
}

bool RegisterLinearFloatKeyType()
{
    static bool s_bRegistered = false;
    return NiRegisterKeyRow(NiKeyOps::Row(KEY_FLOAT, KEYTYPE_LINEAR),
                            MakeRow(NiKeyArray::Load<NiLinearFloatKey, LinearTraits>,
                                    NiKeyArray::Save<NiLinearFloatKey, LinearTraits>,
                                    NiKeyArray::Copy<NiLinearFloatKey>, NiKeyArray::Create<NiLinearFloatKey>,
                                    NiKeyArray::Delete, InterpolateLinear, EqualPlain, nullptr,
                                    Insert<NiLinearFloatKey, KEYTYPE_LINEAR>),
                            s_bRegistered);
}

bool RegisterBezierFloatKeyType()
{
    static bool s_bRegistered = false;
    // The derived entry is null because Bezier tangents are read from the stream.
    return NiRegisterKeyRow(NiKeyOps::Row(KEY_FLOAT, KEYTYPE_BEZIER),
                            MakeRow(NiKeyArray::Load<NiBezierFloatKey, BezierTraits>,
                                    NiKeyArray::Save<NiBezierFloatKey, BezierTraits>,
                                    NiKeyArray::Copy<NiBezierFloatKey>, NiKeyArray::Create<NiBezierFloatKey>,
                                    NiKeyArray::Delete, InterpolateBezier, EqualBezier, nullptr,
                                    Insert<NiBezierFloatKey, KEYTYPE_BEZIER>),
                            s_bRegistered);
}

bool RegisterTCBFloatKeyType()
{
    static bool s_bRegistered = false;
    // The only float row with a derived entry, as its tangents have to be rebuilt after loading.
    return NiRegisterKeyRow(
        NiKeyOps::Row(KEY_FLOAT, KEYTYPE_TCB),
        MakeRow(NiKeyArray::Load<NiTCBFloatKey, TCBTraits>, NiKeyArray::Save<NiTCBFloatKey, TCBTraits>,
                NiKeyArray::Copy<NiTCBFloatKey>, NiKeyArray::Create<NiTCBFloatKey>, NiKeyArray::Delete,
                InterpolateTCB, EqualTCB, DerivedTCB, Insert<NiTCBFloatKey, KEYTYPE_TCB>),
        s_bRegistered);
}
