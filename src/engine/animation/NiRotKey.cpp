// Rotation keys (base, linear, Bezier, TCB, Euler): stream layouts,
// comparison, slerp and squad interpolation, hemisphere alignment, control
// quaternions, the per-axis Euler tracks and key insertion.
#include "engine/animation/NiAnimKey.h"
#include "engine/animation/NiKeyArrayOps.h"

#include <cstring>

namespace {

// Axes applied in turn for each Euler axis order (X 0, Y 1, Z 2).
constexpr unsigned char s_aaucAxisOrders[NiEulerRotKey::AXIS_ORDER_COUNT][3] = {
    {0, 1, 2}, {0, 2, 1}, {1, 2, 0}, {1, 0, 2}, {2, 0, 1}, {2, 1, 0}, {0, 1, 0}, {1, 2, 1}, {2, 0, 2},
};

// Blends one segment at u, the 0 to 1 position between the two keys. The type argument picks the
// static_cast, so it must name the real class of both keys: a linear key passed as KEYTYPE_TCB
// would be read past its end. Types without a case, KEYTYPE_NONE among them, give the identity.
inline NiQuaternion Segment(NiKeyType type, float u, const NiRotKey* k0, const NiRotKey* k1)
{
    switch (type) {
    case KEYTYPE_LINEAR:
        return NiQuaternion::FastSlerp(u, k0->m_quat, k1->m_quat);
    case KEYTYPE_BEZIER:
        // Squad takes its two inner control quaternions from the keys themselves, so DerivedBezier
        // must have run since the last change to the array.
        return NiQuaternion::Squad(u, k0->m_quat, static_cast<const NiBezierRotKey*>(k0)->m_IntQuat,
                                   static_cast<const NiBezierRotKey*>(k1)->m_IntQuat, k1->m_quat);
    case KEYTYPE_TCB:
        // A TCB key has two controls because its two sides can differ: the segment leaves k0 by
        // m_A and enters k1 by m_B. DerivedTCB fills both.
        return NiQuaternion::Squad(u, k0->m_quat, static_cast<const NiTCBRotKey*>(k0)->m_A,
                                   static_cast<const NiTCBRotKey*>(k1)->m_B, k1->m_quat);
    default:
        return NiQuaternion::IDENTITY;
    }
}

// Stream layout shared by the plain quaternion keys: time, then w, x, y, z. Pack and Unpack must
// keep the same order and fill exactly FIELDS floats.
struct QuatTraits {
    static constexpr unsigned int FIELDS = 5;
    static void Unpack(NiRotKey& k, const float* f)
    {
        k.m_fTime = f[0];
        k.m_quat = NiQuaternion(f[1], f[2], f[3], f[4]);
    }
    static void Pack(const NiRotKey& k, float* f)
    {
        f[0] = k.m_fTime;
        f[1] = k.m_quat.w;
        f[2] = k.m_quat.x;
        f[3] = k.m_quat.y;
        f[4] = k.m_quat.z;
    }
};
struct LinearTraits : QuatTraits {
    static void Unpack(NiLinearRotKey& k, const float* f) { QuatTraits::Unpack(k, f); }
    static void Pack(const NiLinearRotKey& k, float* f) { QuatTraits::Pack(k, f); }
};
// Bezier keys use the five-float layout too. m_IntQuat is not in the record, so a loaded array
// needs DerivedBezier before Segment can use it.
struct BezierTraits : QuatTraits {
    static void Unpack(NiBezierRotKey& k, const float* f) { QuatTraits::Unpack(k, f); }
    static void Pack(const NiBezierRotKey& k, float* f) { QuatTraits::Pack(k, f); }
};
// The quaternion layout followed by tension, continuity and bias, 5 + 3 = 8 floats. The controls
// m_A and m_B are left out because DerivedTCB can rebuild them from these values and the
// neighbouring keys.
struct TCBTraits {
    static constexpr unsigned int FIELDS = 8;
    static void Unpack(NiTCBRotKey& k, const float* f)
    {
        QuatTraits::Unpack(k, f);
        k.m_fTension = f[5];
        k.m_fContinuity = f[6];
        k.m_fBias = f[7];
    }
    static void Pack(const NiTCBRotKey& k, float* f)
    {
        QuatTraits::Pack(k, f);
        f[5] = k.m_fTension;
        f[6] = k.m_fContinuity;
        f[7] = k.m_fBias;
    }
};

using NiKeyArray::CopyNone;
using NiKeyArray::CreateNone;
using NiKeyArray::DeleteNone;
using NiKeyArray::LoadNone;
using NiKeyArray::SaveNone;

// Table entry for the types that blend between two keys. out must point to a NiQuaternion, since
// the void pointer carries no type to check.
template <NiKeyType TYPE>
void Interpolate(float u, NiAnimKey* k0, NiAnimKey* k1, void* out)
{
    *static_cast<NiQuaternion*>(out) =
        Segment(TYPE, u, static_cast<NiRotKey*>(k0), static_cast<NiRotKey*>(k1));
}

// Unlike Interpolate, this takes a real time and not a 0 to 1 fraction, because each axis track
// looks up its own segment. The second key is ignored: one Euler key holds the whole animation.
void InterpolateEuler(float t, NiAnimKey* k0, NiAnimKey*, void* out)
{
    static_cast<NiEulerRotKey*>(k0)->Evaluate(t, *static_cast<NiQuaternion*>(out));
}

// Exact comparison without tolerance. A quaternion and its negation are the same rotation but
// compare as different here, so hemisphere alignment of only one of two arrays can make them
// unequal.
bool EqualPlain(const NiAnimKey* a, const NiAnimKey* b)
{
    const NiRotKey* x = static_cast<const NiRotKey*>(a);
    const NiRotKey* y = static_cast<const NiRotKey*>(b);
    return x->m_fTime == y->m_fTime && x->m_quat.w == y->m_quat.w && x->m_quat.x == y->m_quat.x &&
           x->m_quat.y == y->m_quat.y && x->m_quat.z == y->m_quat.z;
}
bool SameQuat(const NiQuaternion& p, const NiQuaternion& q)
{
    return p.w == q.w && p.x == q.x && p.y == q.y && p.z == q.z;
}
bool EqualBezier(const NiAnimKey* a, const NiAnimKey* b)
{
    return EqualPlain(a, b) && SameQuat(static_cast<const NiBezierRotKey*>(a)->m_IntQuat,
                                        static_cast<const NiBezierRotKey*>(b)->m_IntQuat);
}
// The derived m_A and m_B count as well, so two arrays with the same authored values can differ if
// DerivedTCB has run on only one of them.
bool EqualTCB(const NiAnimKey* a, const NiAnimKey* b)
{
    const NiTCBRotKey* x = static_cast<const NiTCBRotKey*>(a);
    const NiTCBRotKey* y = static_cast<const NiTCBRotKey*>(b);
    return EqualPlain(a, b) && x->m_fTension == y->m_fTension && x->m_fContinuity == y->m_fContinuity &&
           x->m_fBias == y->m_fBias && SameQuat(x->m_A, y->m_A) && SameQuat(x->m_B, y->m_B);
}

void DerivedAlign(NiAnimKey* keys, unsigned int count)
{
    if (keys)
        NiRotKey::AlignHemispheres(static_cast<NiRotKey*>(keys), count);
}

// Aligns first and derives second: Intermediate works from the neighbours' quaternions, and a sign
// flip afterwards would leave controls that belong to the other hemisphere. Arrays with fewer than
// two keys have no segment and are left untouched.
void DerivedBezier(NiAnimKey* keys, unsigned int count)
{
    if (!keys || count < 2)
        return;
    NiBezierRotKey* k = static_cast<NiBezierRotKey*>(keys);
    NiRotKey::AlignHemispheres(k, count);
    for (unsigned int i = 0; i < count; ++i) {
        NiBezierRotKey* key = NiAnimKey::At(k, i);
        // At the ends the key stands in for its missing neighbour: with three keys, key 0 uses (0,
        // 0, 1) and key 2 uses (1, 2, 2).
        const NiQuaternion& prev = NiAnimKey::At(k, i > 0 ? i - 1 : 0)->m_quat;
        const NiQuaternion& next = NiAnimKey::At(k, i + 1 < count ? i + 1 : i)->m_quat;
        key->m_IntQuat = NiQuaternion::Intermediate(prev, key->m_quat, next);
    }
}

// Builds the outgoing control m_A and the incoming control m_B of each key from the rotations to
// its neighbours, in log space. As with Bezier keys, alignment has to come first, and fewer than
// two keys leave everything as it was.
void DerivedTCB(NiAnimKey* keys, unsigned int count)
{
    if (!keys || count < 2)
        return;
    NiTCBRotKey* k = static_cast<NiTCBRotKey*>(keys);
    NiRotKey::AlignHemispheres(k, count);
    for (unsigned int i = 0; i < count; ++i) {
        NiTCBRotKey* key = NiAnimKey::At(k, i);
        const NiTCBRotKey* prev = NiAnimKey::At(k, i > 0 ? i - 1 : 0);
        const NiTCBRotKey* next = NiAnimKey::At(k, i + 1 < count ? i + 1 : i);
        const NiQuaternion& q = key->m_quat;
        // l1 is the rotation from the previous key to this one and l2 the rotation from this one
        // to the next. For the first key prev is the key itself, so l1 is the log of the identity
        // and w1 is 0; the last key mirrors this with l2 and w2.
        const NiQuaternion l1 = (prev->m_quat.UnitInverse() * q).Log();
        const NiQuaternion l2 = (q.UnitInverse() * next->m_quat).Log();
        const float span = next->m_fTime - prev->m_fTime;
        // Equal neighbour times (a lone key's own span) weigh nothing.
        const float r = span != 0.0f ? 1.0f / span : 0.0f;
        // w1 and w2 are the shares of the span before and after the key, and correct for uneven
        // spacing. With times 0, 1 and 4 the middle key gets w1 = 0.25 and w2 = 0.75.
        const float w1 = (key->m_fTime - prev->m_fTime) * r;
        const float w2 = (next->m_fTime - key->m_fTime) * r;
        const float oneT = 1.0f - key->m_fTension;
        const float c = key->m_fContinuity;
        const float b = key->m_fBias;
        // With tension, continuity and bias 0 and even spacing (w1 = w2 = 0.5) this is 0.5 * (0.5
        // * l1 + 0.5 * l2 - l2) = 0.25 * (l1 - l2). inArg then comes to the same value, so m_A
        // equals m_B and the curve passes smoothly through the key. Tension 1 makes oneT zero and
        // drops the weighted terms; continuity enters the two sides with opposite signs and so
        // splits them.
        const NiQuaternion outArg = 0.5f * ((w1 * oneT * (1.0f + c) * (1.0f + b)) * l1 +
                                            (w1 * oneT * (1.0f - c) * (1.0f - b)) * l2 - l2);
        const NiQuaternion inArg =
            0.5f *
            (l1 - ((w2 * oneT * (1.0f - c) * (1.0f + b)) * l1 + (w2 * oneT * (1.0f + c) * (1.0f - b)) * l2));
        key->m_A = q * outArg.Exp();
        key->m_B = q * inArg.Exp();
    }
}

// Adds a key at t whose rotation is what the curve already gives there. On success keys points to
// the grown array, so pointers a caller held into the old one must not be used again.
template <class K, NiKeyType TYPE>
bool Insert(float t, NiAnimKey*& keys, unsigned int& count)
{
    NiAnimKey* grown = nullptr;
    unsigned int i = 0;
    if (!NiKeyArray::OpenGap<K>(keys, count, t, grown, i))
        return false;
    K* key = static_cast<K*>(NiAnimKey::At(grown, i));
    key->m_fTime = t;
    // Samples the old array with the old count, so it has to come before Install; the gap in grown
    // holds no valid rotation yet. An empty array gives the identity.
    NiRotKey::InterpolateClamped(key->m_quat, t, static_cast<NiRotKey*>(keys), TYPE, count);
    NiKeyArray::Install(keys, count, grown);
    // A new key changes the neighbours of the keys around it, so alignment and controls are
    // rebuilt over the whole array.
    if constexpr (TYPE == KEYTYPE_LINEAR)
        DerivedAlign(keys, count);
    else if constexpr (TYPE == KEYTYPE_BEZIER)
        DerivedBezier(keys, count);
    else if constexpr (TYPE == KEYTYPE_TCB)
        DerivedTCB(keys, count);
    return true;
}

// --- Euler keys

void ClearAll(NiAnimKey* keys)
{
    if (!keys)
        return;
    // The delete function gets no count, so it is read from the array's own header, which starts 8
    // bytes before the first key. keys must therefore be the start of an array made by
    // NiKeyArray::Create, not a pointer into its middle.
    std::uint32_t count;
    std::memcpy(&count, reinterpret_cast<char*>(keys) - 8, sizeof(count));
    for (unsigned int i = 0; i < count; ++i)
        NiAnimKey::At(static_cast<NiEulerRotKey*>(keys), i)->ClearAxes();
}

void DeleteEuler(NiAnimKey* keys)
{
    // Every key's axes go with the array, not only key 0's.
    ClearAll(keys);
    NiAnimKey::FreeArray(keys);
}

// Deep copy: each axis gets its own key array, so the two keys can be cleared independently. dest
// must be a constructed key, because its old axes are freed first, and it must not be src.
void CopyEuler(NiAnimKey* dest, const NiAnimKey* src)
{
    NiEulerRotKey* d = static_cast<NiEulerRotKey*>(dest);
    const NiEulerRotKey* s = static_cast<const NiEulerRotKey*>(src);
    d->ClearAxes();
    d->m_uiAxisOrder = s->m_uiAxisOrder;
    for (int axis = 0; axis < 3; ++axis) {
        d->m_uiNumKeys[axis] = s->m_uiNumKeys[axis];
        d->m_eType[axis] = s->m_eType[axis];
        const NiKeyOps* ops = NiKeyOps::Get(KEY_FLOAT, s->m_eType[axis]);
        // An axis with no keys, or of a type that cannot create any, ends up with count 0 and a
        // null array, the pair that Evaluate and SaveEuler treat as empty.
        if (!s->m_apkKeys[axis] || s->m_uiNumKeys[axis] == 0 || !ops || !ops->m_pfnCreate) {
            d->m_uiNumKeys[axis] = 0;
            continue;
        }
        NiAnimKey* copy = ops->m_pfnCreate(s->m_uiNumKeys[axis]);
        for (unsigned int i = 0; i < s->m_uiNumKeys[axis]; ++i)
            ops->m_pfnCopy(NiAnimKey::At(copy, i),
                           NiAnimKey::At(static_cast<const NiAnimKey*>(s->m_apkKeys[axis]), i));
        d->m_apkKeys[axis] = static_cast<NiFloatKey*>(copy);
    }
}

// Counts and types are compared before the keys, so that NiKeyOps::Equal walks two arrays of the
// same length and class. The cached m_uiLastIdx values are left out, as they only reflect past
// lookups.
bool EqualEuler(const NiAnimKey* a, const NiAnimKey* b)
{
    const NiEulerRotKey* x = static_cast<const NiEulerRotKey*>(a);
    const NiEulerRotKey* y = static_cast<const NiEulerRotKey*>(b);
    if (x->m_uiAxisOrder != y->m_uiAxisOrder)
        return false;
    for (int axis = 0; axis < 3; ++axis) {
        if (x->m_uiNumKeys[axis] != y->m_uiNumKeys[axis] || x->m_eType[axis] != y->m_eType[axis])
            return false;
        if (!NiKeyOps::Equal(KEY_FLOAT, x->m_eType[axis], x->m_apkKeys[axis], y->m_apkKeys[axis],
                             x->m_uiNumKeys[axis]))
            return false;
    }
    return true;
}

// Reads one Euler record into a constructed key; false when the load failed.
bool LoadEulerKey(NiStream& stream, NiEulerRotKey& key)
{
    stream.Read(key.m_uiAxisOrder);
    // Checked at load because the order later indexes s_aaucAxisOrders. Fail also stops the axis
    // loop below, so nothing more is read from a bad record.
    if (!stream.HasFailed() && key.m_uiAxisOrder >= NiEulerRotKey::AXIS_ORDER_COUNT) {
        stream.Fail(NiStream::ERROR_BAD_RECORD, "Euler axis order %u is not one of the %u orders",
                    key.m_uiAxisOrder, unsigned(NiEulerRotKey::AXIS_ORDER_COUNT));
    }
    for (int axis = 0; axis < 3 && !stream.HasFailed(); ++axis) {
        std::uint32_t count = 0;
        stream.Read(count);
        // An empty axis stores only its count. SaveEuler leaves out the type in the same case;
        // reading one here would shift the rest of the stream.
        if (count == 0 || stream.HasFailed())
            continue;
        std::uint32_t type = 0;
        stream.Read(type);
        if (stream.HasFailed())
            break;
        NiAnimKey* keys = NiKeyOps::Load(stream, KEY_FLOAT, type, count);
        if (!keys)
            continue; // a base key type holds no keys
        // Array, count and type are set together and only once the keys exist. If a later axis
        // fails, the key is still consistent and DeleteEuler can free what was loaded.
        key.m_apkKeys[axis] = static_cast<NiFloatKey*>(keys);
        key.m_uiNumKeys[axis] = count;
        key.m_eType[axis] = static_cast<NiKeyType>(type);
    }
    return !stream.HasFailed();
}

NiAnimKey* LoadEuler(NiStream& stream, unsigned int count)
{
    if (count == 0)
        return nullptr;
    // A record is at least 16 bytes: grow the array as records arrive, so a
    // corrupt count fails at the end of the file.
    unsigned int capacity = count < 4 ? count : 4;
    NiAnimKey* keys = NiKeyArray::Create<NiEulerRotKey>(capacity);
    for (unsigned int i = 0; i < count; ++i) {
        if (i == capacity) {
            // Doubles until that would pass count: for 10 keys the capacity goes 4, 8, 10.
            // Comparing with count / 2 avoids an overflow in capacity * 2.
            unsigned int grown = capacity > count / 2 ? count : capacity * 2;
            NiAnimKey* bigger = NiKeyArray::Create<NiEulerRotKey>(grown);
            // Copies the keys bytewise, which hands the axis pointers to the new array. Only the
            // old block may then be freed; DeleteEuler here would free the axis arrays that bigger
            // now uses.
            std::memcpy(static_cast<void*>(bigger), keys, std::size_t(capacity) * sizeof(NiEulerRotKey));
            NiAnimKey::FreeArray(keys); // the axis arrays moved with the records
            keys = bigger;
            capacity = grown;
        }
        if (!LoadEulerKey(stream, *NiAnimKey::At(static_cast<NiEulerRotKey*>(keys), i))) {
            // Clears each slot up to the capacity. Slots not reached yet are still as Create
            // constructed them, and the failed key holds just the axes that loaded.
            DeleteEuler(keys);
            return nullptr;
        }
    }
    return keys;
}

void SaveEuler(NiStream& stream, NiAnimKey* keys, unsigned int count)
{
    for (unsigned int i = 0; i < count; ++i) {
        const NiEulerRotKey* key = NiAnimKey::At(static_cast<NiEulerRotKey*>(keys), i);
        stream.Write(key->m_uiAxisOrder);
        for (int axis = 0; axis < 3; ++axis) {
            // A count without an array is written as 0, so that the reader does not expect keys
            // that are not there.
            const std::uint32_t n = key->m_apkKeys[axis] ? key->m_uiNumKeys[axis] : 0;
            stream.Write(n);
            if (n == 0)
                continue;
            stream.Write(static_cast<std::uint32_t>(key->m_eType[axis]));
            NiKeyOps::Save(stream, KEY_FLOAT, key->m_eType[axis], key->m_apkKeys[axis], n);
        }
    }
}

// Only key 0 is handled, in line with InterpolateAtTime, which evaluates the first Euler key of an
// array.
void DerivedEuler(NiAnimKey* keys, unsigned int count)
{
    if (!keys || count == 0)
        return;
    NiEulerRotKey* key = static_cast<NiEulerRotKey*>(keys);
    for (int axis = 0; axis < 3; ++axis)
        NiKeyOps::ComputeDerived(KEY_FLOAT, key->m_eType[axis], key->m_apkKeys[axis], key->m_uiNumKeys[axis]);
}

// Puts a key at t into each axis track that already has keys. Empty axes are skipped and stay at
// angle 0.
bool InsertEuler(float t, NiAnimKey*& keys, unsigned int& count)
{
    // An empty array gets one Euler key with empty axes; the result tells
    // whether an axis took a key, which none of those does.
    bool inserted = false;
    if (!keys || count == 0) {
        NiAnimKey::FreeArray(keys);
        keys = NiKeyArray::Create<NiEulerRotKey>(1);
        count = 1;
    }
    NiEulerRotKey* key = static_cast<NiEulerRotKey*>(keys);
    for (int axis = 0; axis < 3; ++axis) {
        if (key->m_uiNumKeys[axis] == 0)
            continue;
        const NiKeyOps* ops = NiKeyOps::Get(KEY_FLOAT, key->m_eType[axis]);
        if (!ops || !ops->m_pfnInsert)
            continue;
        NiAnimKey* axisKeys = key->m_apkKeys[axis];
        if (ops->m_pfnInsert(t, axisKeys, key->m_uiNumKeys[axis]))
            inserted = true;
        // Written back whether or not a key was added, since the insert function takes the pointer
        // by reference and may replace the array. The cached index is reset because it may no
        // longer name the same segment.
        key->m_apkKeys[axis] = static_cast<NiFloatKey*>(axisKeys);
        key->m_uiLastIdx[axis] = 0;
    }
    return inserted;
}

NiKeyOps MakeRow(NiKeyOps::LoadFunc load, NiKeyOps::SaveFunc save, NiKeyOps::CopyFunc copy,
                 NiKeyOps::CreateFunc create, NiKeyOps::DeleteFunc del, NiKeyOps::InterpolateFunc interpolate,
                 NiKeyOps::EqualFunc equal, NiKeyOps::DerivedFunc derived, NiKeyOps::InsertFunc insert)
{
    NiKeyOps ops = {load,  save,    copy,   create,  del,     interpolate,
                    equal, derived, insert, nullptr, nullptr, nullptr};
    return ops;
}

} // namespace

// Negates keys as needed so that each one lies within 90 degrees of its predecessor in quaternion
// space, which makes slerp and squad take the short way. At is used for stepping because the array
// may hold larger derived keys, such as NiTCBRotKey.
void NiRotKey::AlignHemispheres(NiRotKey* keys, unsigned int count)
{
    if (!keys)
        return;
    // Runs front to back, since each key is compared with a predecessor that may just have been
    // flipped. For w values 1, -0.9, -0.8 on nearly equal rotations, key 1 becomes 0.9 and key 2
    // is then flipped to 0.8 to match it.
    for (unsigned int i = 0; i + 1 < count; ++i) {
        const NiQuaternion& q0 = At(keys, i)->m_quat;
        NiQuaternion& q1 = At(keys, i + 1)->m_quat;
        if (NiQuaternion::Dot(q0, q1) < 0.0f)
            q1 = -q1;
    }
    // Rounding can push w slightly past 1, where an arc cosine is undefined, so it is clamped.
    for (unsigned int i = 0; i < count; ++i) {
        NiQuaternion& q = At(keys, i)->m_quat;
        if (q.w < -1.0f)
            q.w = -1.0f;
        else if (q.w > 1.0f)
            q.w = 1.0f;
    }
}

// hint carries the last segment between calls and belongs to one array. Euler keys leave it alone,
// as each axis keeps its own index in the key.
void NiRotKey::InterpolateAtTime(NiQuaternion& out, float t, NiRotKey* keys, NiKeyType type,
                                 unsigned int count, unsigned int& hint)
{
    if (!keys || count == 0) {
        out = NiQuaternion::IDENTITY;
        return;
    }
    if (type == KEYTYPE_EULER) {
        static_cast<NiEulerRotKey*>(keys)->Evaluate(t, out);
        return;
    }
    out = NiKeyArray::Sample(
        keys, count, t, hint, &NiRotKey::m_quat, NiQuaternion::IDENTITY,
        [type](float u, const NiRotKey* k0, const NiRotKey* k1) { return Segment(type, u, k0, k1); });
}

void NiRotKey::InterpolateClamped(NiQuaternion& out, float t, NiRotKey* keys, NiKeyType type,
                                  unsigned int count)
{
    if (!keys || count == 0) {
        out = NiQuaternion::IDENTITY;
        return;
    }
    if (type == KEYTYPE_EULER) {
        static_cast<NiEulerRotKey*>(keys)->Evaluate(t, out);
        return;
    }
    out = NiKeyArray::SampleClamped(
        keys, count, t, &NiRotKey::m_quat, NiQuaternion::IDENTITY,
        [type](float u, const NiRotKey* k0, const NiRotKey* k1) { return Segment(type, u, k0, k1); });
}

// The type must still be valid when Delete runs, since it selects the function that frees the
// array; hence the resets come after it. The axis order is kept.
void NiEulerRotKey::ClearAxes()
{
    for (int axis = 0; axis < 3; ++axis) {
        NiKeyOps::Delete(KEY_FLOAT, m_eType[axis], m_apkKeys[axis]);
        m_apkKeys[axis] = nullptr;
        m_uiNumKeys[axis] = 0;
        m_eType[axis] = KEYTYPE_NONE;
    }
}

const unsigned char* NiEulerRotKey::GetAxisOrder(std::uint32_t order)
{
    return order < AXIS_ORDER_COUNT ? s_aaucAxisOrders[order] : nullptr;
}

// Samples the three angle tracks and multiplies the rotations in the key's axis order. It is not
// const: the lookups update m_uiLastIdx, so one key must not be evaluated from two threads at
// once. An axis without keys contributes angle 0.
void NiEulerRotKey::Evaluate(float t, NiQuaternion& out)
{
    static const NiPoint3 s_akAxes[3] = {NiPoint3::UNIT_X, NiPoint3::UNIT_Y, NiPoint3::UNIT_Z};
    NiQuaternion axisRotation[3];
    for (int axis = 0; axis < 3; ++axis) {
        float angle = 0.0f;
        if (m_uiNumKeys[axis] > 0 && m_apkKeys[axis]) {
            angle = NiFloatKey::InterpolateAtTime(t, m_apkKeys[axis], m_eType[axis], m_uiNumKeys[axis],
                                                  m_uiLastIdx[axis]);
        }
        axisRotation[axis].SetFromAngleAxis(angle, s_akAxes[axis]);
    }
    out = NiQuaternion::IDENTITY;
    const unsigned char* order = GetAxisOrder(m_uiAxisOrder);
    if (!order)
        return;
    // Each new rotation goes on the left and so applies after the earlier ones. Order 3 is {1, 0,
    // 2}, which gives Z * X * Y: Y turns first. Order 6, {0, 1, 0}, uses the X rotation twice and
    // never the Z one.
    for (int j = 0; j < 3; ++j)
        out = axisRotation[order[j]] * out;
}

// Row for rotation keys without a type: loading, copying and creating do nothing, interpolation
// gives the identity and insertion is not offered.
bool RegisterRotKeyType()
{
    static bool s_bRegistered = false;
    return NiRegisterKeyRow(NiKeyOps::Row(KEY_ROT, KEYTYPE_NONE),
                            MakeRow(LoadNone, SaveNone, CopyNone, CreateNone, DeleteNone,
                                    Interpolate<KEYTYPE_NONE>, EqualPlain, DerivedAlign, nullptr),
                            s_bRegistered);
}

bool RegisterLinearRotKeyType()
{
    static bool s_bRegistered = false;
    return NiRegisterKeyRow(NiKeyOps::Row(KEY_ROT, KEYTYPE_LINEAR),
                            MakeRow(NiKeyArray::Load<NiLinearRotKey, LinearTraits>,
                                    NiKeyArray::Save<NiLinearRotKey, LinearTraits>,
                                    NiKeyArray::Copy<NiLinearRotKey>, NiKeyArray::Create<NiLinearRotKey>,
                                    NiKeyArray::Delete, Interpolate<KEYTYPE_LINEAR>, EqualPlain, DerivedAlign,
                                    Insert<NiLinearRotKey, KEYTYPE_LINEAR>),
                            s_bRegistered);
}

bool RegisterBezierRotKeyType()
{
    static bool s_bRegistered = false;
    return NiRegisterKeyRow(NiKeyOps::Row(KEY_ROT, KEYTYPE_BEZIER),
                            MakeRow(NiKeyArray::Load<NiBezierRotKey, BezierTraits>,
                                    NiKeyArray::Save<NiBezierRotKey, BezierTraits>,
                                    NiKeyArray::Copy<NiBezierRotKey>, NiKeyArray::Create<NiBezierRotKey>,
                                    NiKeyArray::Delete, Interpolate<KEYTYPE_BEZIER>, EqualBezier,
                                    DerivedBezier, Insert<NiBezierRotKey, KEYTYPE_BEZIER>),
                            s_bRegistered);
}

bool RegisterTCBRotKeyType()
{
    static bool s_bRegistered = false;
    return NiRegisterKeyRow(
        NiKeyOps::Row(KEY_ROT, KEYTYPE_TCB),
        MakeRow(NiKeyArray::Load<NiTCBRotKey, TCBTraits>, NiKeyArray::Save<NiTCBRotKey, TCBTraits>,
                NiKeyArray::Copy<NiTCBRotKey>, NiKeyArray::Create<NiTCBRotKey>, NiKeyArray::Delete,
                Interpolate<KEYTYPE_TCB>, EqualTCB, DerivedTCB, Insert<NiTCBRotKey, KEYTYPE_TCB>),
        s_bRegistered);
}

// Euler keys own their axis arrays, so this row needs its own copy and delete functions; a plain
// NiKeyArray::Delete would leak the tracks.
bool RegisterEulerRotKeyType()
{
    static bool s_bRegistered = false;
    return NiRegisterKeyRow(NiKeyOps::Row(KEY_ROT, KEYTYPE_EULER),
                            MakeRow(LoadEuler, SaveEuler, CopyEuler, NiKeyArray::Create<NiEulerRotKey>,
                                    DeleteEuler, InterpolateEuler, EqualEuler, DerivedEuler, InsertEuler),
                            s_bRegistered);
}
