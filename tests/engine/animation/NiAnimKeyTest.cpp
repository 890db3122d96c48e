// Animation keys: the registry, record sizes, interpolation of every key kind
// with its hint, derived values, the moving frame, and key editing (insert,
// range copy, range keys).
#include "AnimationTestSupport.h"

#include "engine/core/NiMath.h"

#include <cmath>
#include <cstring>

using namespace animtest;

namespace {

// Every test starts from a filled registry, because several tests call NiKeyOps::Get before
// anything has been created. SetUp runs once per test and Create registers again, so registration
// has to tolerate being repeated in one process.
class AnimKeyTest : public ::testing::Test {
protected:
    void SetUp() override { NiRegisterEngineClasses(); }
};

// Angle in radians. The quaternion holds half of it, so AboutZ(1.5 * pi) has w = cos(135 degrees),
// which is negative; the short-way rotation test depends on that sign.
NiQuaternion AboutZ(float angle)
{
    NiQuaternion q;
    q.SetFromAngleAxis(angle, NiPoint3::UNIT_Z);
    return q;
}

} // namespace

TEST_F(AnimKeyTest, RegistryRowsAndRepeatedRegistration)
{
    // The table is walked as 4 contents by 5 types, 20 rows in all. Get must return a row even for
    // a pair without an implementation; such a row is recognised by its null function pointers,
    // not by a null result.
    for (unsigned int content = 0; content < 4; ++content) {
        for (unsigned int type = 0; type < 5; ++type) {
            const NiKeyOps* ops = NiKeyOps::Get(content, type);
            ASSERT_NE(ops, nullptr);
            const unsigned int row = content * 5 + type;
            // Rows without an implementation are 4, 9 and 17 to 19. Row 14 (content 2, type 4) is
            // filled although type 4 is empty for the contents before it, and of content 3 only
            // types 0 and 1 (rows 15 and 16) exist.
            const bool empty = row == 4 || row == 9 || row >= 17;
            EXPECT_EQ(ops->m_pfnLoad == nullptr, empty) << "row " << row;
            EXPECT_EQ(ops->m_pfnInterpolate == nullptr, empty) << "row " << row;
        }
    }
    // Content and type must each be range-checked on their own. A check of the combined index
    // alone would let (0, 5) through as row 5, which belongs to (1, 0).
    EXPECT_EQ(NiKeyOps::Get(4, 0), nullptr);
    EXPECT_EQ(NiKeyOps::Get(0, 5), nullptr);
    // Insertion exists only where keys can be edited.
    EXPECT_EQ(NiKeyOps::Get(KEY_FLOAT, KEYTYPE_NONE)->m_pfnInsert, nullptr);
    EXPECT_EQ(NiKeyOps::Get(KEY_COLOR, KEYTYPE_LINEAR)->m_pfnInsert, nullptr);
    EXPECT_NE(NiKeyOps::Get(KEY_ROT, KEYTYPE_EULER)->m_pfnInsert, nullptr);
    // Curvature only for positions.
    EXPECT_EQ(NiKeyOps::Get(KEY_FLOAT, KEYTYPE_BEZIER)->m_pfnCurvature, nullptr);
    EXPECT_NE(NiKeyOps::Get(KEY_POS, KEYTYPE_BEZIER)->m_pfnCurvature, nullptr);

    // A second registration must report false and leave the row as it was. The snapshot is taken
    // as raw bytes because memcmp looks at the whole structure, including any padding that a
    // member-wise copy need not carry over.
    NiKeyOps before;
    std::memcpy(&before, NiKeyOps::Get(KEY_POS, KEYTYPE_TCB), sizeof(before));
    EXPECT_FALSE(RegisterTCBPosKeyType());
    EXPECT_FALSE(RegisterLinearColorKeyType());
    EXPECT_EQ(std::memcmp(&before, NiKeyOps::Get(KEY_POS, KEYTYPE_TCB), sizeof(before)), 0);
}

TEST_F(AnimKeyTest, RecordSizesAndFreshKeys)
{
    struct Case {
        NiKeyContent content;
        NiKeyType type;
        unsigned int size;
    };
    // Sizes are in bytes and follow from the fields. A linear float key is 4 for the size, 4 for
    // the time and 4 for the value, 12 in all; a Bezier one adds two tangents for 20. A Bezier
    // position key is 20 plus four 12-byte vectors (two tangents, m_A and m_B), which makes 68.
    const Case cases[] = {
        {KEY_FLOAT, KEYTYPE_LINEAR, 12}, {KEY_FLOAT, KEYTYPE_BEZIER, 20}, {KEY_FLOAT, KEYTYPE_TCB, 32},
        {KEY_POS, KEYTYPE_LINEAR, 20},   {KEY_POS, KEYTYPE_BEZIER, 68},   {KEY_POS, KEYTYPE_TCB, 80},
        {KEY_ROT, KEYTYPE_LINEAR, 24},   {KEY_ROT, KEYTYPE_BEZIER, 40},   {KEY_ROT, KEYTYPE_TCB, 68},
        {KEY_COLOR, KEYTYPE_LINEAR, 24},
    };
    for (const Case& c : cases) {
        // The array is held through the base class, so plain indexing would step by
        // sizeof(NiAnimKey) and land inside a record. Elements have to be reached through At, and
        // the array released with the same content and type it was created with.
        NiAnimKey* keys = Create<NiAnimKey>(c.content, c.type, 3);
        ASSERT_NE(keys, nullptr);
        for (unsigned int i = 0; i < 3; ++i)
            EXPECT_EQ(NiAnimKey::At(keys, i)->m_uiSize, c.size) << c.content << "/" << c.type;
        Delete(c.content, c.type, keys);
    }
    // Base classes never form arrays.
    EXPECT_EQ(NiKeyOps::Get(KEY_ROT, KEYTYPE_NONE)->m_pfnCreate(4), nullptr);
    // A fresh rotation key is all zeros, w included, so it is not the identity. Code that creates
    // rotation keys must set m_quat before interpolating.
    NiRotKey* q = Create<NiRotKey>(KEY_ROT, KEYTYPE_LINEAR, 1);
    EXPECT_EQ(q->m_quat.w, 0.0f);
    Delete(KEY_ROT, KEYTYPE_LINEAR, q);
    // This key is deleted while its axis pointers are still null, so deletion also has to cope
    // with an Euler key that never received any axis keys.
    NiEulerRotKey* e = Create<NiEulerRotKey>(KEY_ROT, KEYTYPE_EULER, 1);
    EXPECT_EQ(e->m_apkKeys[0], nullptr);
    EXPECT_EQ(e->m_uiAxisOrder, 0u);
    Delete(KEY_ROT, KEYTYPE_EULER, e);
}

// Linear float keys: inside, at the ends, extrapolated before the first key
// and held after the last.
TEST_F(AnimKeyTest, LinearFloatInterpolation)
{
    NiFloatKey* keys = LinearFloats({{0, 0}, {1, 10}});
    struct Case {
        float t, expected;
    };
    // The slope is 10 per unit of time. At -1 the first segment is extended backwards to -10,
    // while at 2 the last value 10 is held instead of growing to 20.
    const Case cases[] = {{0.25f, 2.5f}, {-1, -10}, {1, 10}, {0, 0}, {2, 10}, {0.5f, 5}};
    for (const Case& c : cases) {
        unsigned int hint = 0;
        EXPECT_FLOAT_EQ(NiFloatKey::InterpolateAtTime(c.t, keys, KEYTYPE_LINEAR, 2, hint), c.expected)
            << "t " << c.t;
        // The hint is the index of the key that starts the segment used. Two keys form one
        // segment, so it stays 0 even at or past the last key.
        EXPECT_EQ(hint, 0u);
    }
    // The count passed is 1, so the second key is ignored and the first key's value comes back
    // whatever the time.
    unsigned int hint = 0;
    EXPECT_FLOAT_EQ(NiFloatKey::InterpolateAtTime(5, keys, KEYTYPE_LINEAR, 1, hint), 0.0f); // one key
    Delete(KEY_FLOAT, KEYTYPE_LINEAR, keys);
}

TEST_F(AnimKeyTest, HintMovesForwardResetsAndIsClamped)
{
    // Segments have different slopes, so a wrong segment shows up in the value. At 2.5 the result
    // is 4 + 0.5 * (9 - 4) = 6.5 from segment 2. The next call asks for 0.5, which lies before the
    // hinted key, so the search has to start again from the front.
    NiFloatKey* keys = LinearFloats({{0, 0}, {1, 1}, {2, 4}, {3, 9}});
    unsigned int hint = 0;
    EXPECT_FLOAT_EQ(NiFloatKey::InterpolateAtTime(2.5f, keys, KEYTYPE_LINEAR, 4, hint), 6.5f);
    EXPECT_EQ(hint, 2u);
    EXPECT_FLOAT_EQ(NiFloatKey::InterpolateAtTime(0.5f, keys, KEYTYPE_LINEAR, 4, hint), 0.5f);
    EXPECT_EQ(hint, 0u);
    // A hint left over from a longer array never reads past this one.
    hint = 1000;
    EXPECT_FLOAT_EQ(NiFloatKey::InterpolateAtTime(1.5f, keys, KEYTYPE_LINEAR, 4, hint), 2.5f);
    EXPECT_EQ(hint, 1u);
    // Index 3 is a valid key but not a valid segment start, since four keys have segments 0 to 2.
    // The hint must come back below 3 even when the time is past the end.
    hint = 3;
    EXPECT_FLOAT_EQ(NiFloatKey::InterpolateAtTime(7, keys, KEYTYPE_LINEAR, 4, hint), 9.0f);
    EXPECT_LT(hint, 3u);
    Delete(KEY_FLOAT, KEYTYPE_LINEAR, keys);
}

TEST_F(AnimKeyTest, EqualKeyTimesGiveNoNaN)
{
    // Two keys at time 1 make a segment of length zero, where a plain (t - t0) / (t1 - t0) would
    // be 0 / 0. Which of the two values is returned may depend on the starting hint, so both are
    // accepted, but nothing in between and no NaN.
    NiFloatKey* keys = LinearFloats({{0, 0}, {1, 5}, {1, 7}, {2, 9}});
    for (unsigned int start = 0; start < 3; ++start) {
        unsigned int hint = start;
        float value = NiFloatKey::InterpolateAtTime(1, keys, KEYTYPE_LINEAR, 4, hint);
        EXPECT_TRUE(value == 5.0f || value == 7.0f) << value;
    }
    Delete(KEY_FLOAT, KEYTYPE_LINEAR, keys);

    // Here all three times are equal, so the spans on both sides of the middle key are zero and
    // any tangent formula that weights by span length must guard its division.
    NiTCBFloatKey* tcb = Create<NiTCBFloatKey>(KEY_FLOAT, KEYTYPE_TCB, 3);
    for (unsigned int i = 0; i < 3; ++i) {
        NiAnimKey::At(tcb, i)->m_fTime = 1.0f;
        NiAnimKey::At(tcb, i)->m_fValue = float(i);
    }
    NiKeyOps::ComputeDerived(KEY_FLOAT, KEYTYPE_TCB, tcb, 3);
    for (unsigned int i = 0; i < 3; ++i) {
        EXPECT_TRUE(std::isfinite(NiAnimKey::At(tcb, i)->m_fInTan));
        EXPECT_TRUE(std::isfinite(NiAnimKey::At(tcb, i)->m_fOutTan));
    }
    Delete(KEY_FLOAT, KEYTYPE_TCB, tcb);
}

// Bezier float keys with flat tangents follow 3u^2 - 2u^3 of the rise.
TEST_F(AnimKeyTest, BezierAndTCBFloatInterpolation)
{
    // The tangents are left at the zero a fresh key has. At time 0.5 of a segment of length 2, u
    // is 0.25 and the rise 4 gives 4 * (3 * 0.0625 - 2 * 0.015625) = 0.625.
    NiBezierFloatKey* bezier = Create<NiBezierFloatKey>(KEY_FLOAT, KEYTYPE_BEZIER, 2);
    bezier->m_fTime = 0;
    bezier->m_fValue = 0;
    NiAnimKey::At(bezier, 1)->m_fTime = 2;
    NiAnimKey::At(bezier, 1)->m_fValue = 4;
    struct Case {
        float t, expected;
    };
    for (const Case& c : {Case{0.5f, 0.625f}, Case{1, 2}, Case{2, 4}, Case{0, 0}}) {
        unsigned int hint = 0;
        EXPECT_FLOAT_EQ(NiFloatKey::InterpolateAtTime(c.t, bezier, KEYTYPE_BEZIER, 2, hint), c.expected);
    }
    Delete(KEY_FLOAT, KEYTYPE_BEZIER, bezier);

    // TCB 0/0/0 over evenly spaced keys: Catmull-Rom tangents.
    NiTCBFloatKey* tcb = Create<NiTCBFloatKey>(KEY_FLOAT, KEYTYPE_TCB, 3);
    const float values[] = {0, 1, 4};
    for (unsigned int i = 0; i < 3; ++i) {
        NiAnimKey::At(tcb, i)->m_fTime = float(i);
        NiAnimKey::At(tcb, i)->m_fValue = values[i];
    }
    // Tangents are derived from the neighbouring values, so this must run after the times and
    // values are set and before interpolating. The middle key gets (4 - 0) / 2 = 2; the first key
    // has no neighbour before it and gets the chord 1 - 0 = 1.
    NiKeyOps::ComputeDerived(KEY_FLOAT, KEYTYPE_TCB, tcb, 3);
    EXPECT_FLOAT_EQ(NiAnimKey::At(tcb, 1)->m_fInTan, 2.0f);
    EXPECT_FLOAT_EQ(NiAnimKey::At(tcb, 1)->m_fOutTan, 2.0f);
    EXPECT_FLOAT_EQ(tcb->m_fOutTan, 1.0f);
    unsigned int hint = 0;
    // Hermite weights at u = 0.5 are 0.125 for the outgoing tangent, 0.5 for each value and -0.125
    // for the incoming tangent: 0.125 * 1 + 0.5 * 1 - 0.125 * 2 = 0.375.
    EXPECT_FLOAT_EQ(NiFloatKey::InterpolateAtTime(0.5f, tcb, KEYTYPE_TCB, 3, hint), 0.375f);
    EXPECT_FLOAT_EQ(NiFloatKey::InterpolateAtTime(1, tcb, KEYTYPE_TCB, 3, hint), 1.0f);
    Delete(KEY_FLOAT, KEYTYPE_TCB, tcb);
}

TEST_F(AnimKeyTest, PositionInterpolationAndDerivatives)
{
    NiPosKey* linear = LinearPositions({{0, NiPoint3(0, 0, 0)}, {2, NiPoint3(2, 4, -2)}});
    NiPoint3 p;
    unsigned int hint = 0;
    NiPosKey::InterpolateAtTime(p, 0.5f, linear, KEYTYPE_LINEAR, 2, hint);
    ExpectNear(p, NiPoint3(0.5f, 1, -0.5f));
    NiPosKey::InterpolateAtTime(p, 9, linear, KEYTYPE_LINEAR, 2, hint);
    ExpectNear(p, NiPoint3(2, 4, -2));
    // The clamped variant holds the first key for earlier times; extending the segment to -3 would
    // give (-3, -6, 3). It takes no hint, so it suits single lookups.
    NiPosKey::InterpolateClamped(p, -3, linear, KEYTYPE_LINEAR, 2);
    ExpectNear(p, NiPoint3(0, 0, 0));
    // A null array with a count of zero is a legal call and leaves p at the origin.
    NiPosKey::InterpolateClamped(p, 0, nullptr, KEYTYPE_LINEAR, 0);
    ExpectNear(p, NiPoint3(0, 0, 0));
    const NiKeyOps* ops = NiKeyOps::Get(KEY_POS, KEYTYPE_LINEAR);
    // The derivative is taken over the segment's 0 to 1 parameter, not over time. The segment
    // lasts 2, yet the whole chord (2, 4, -2) is expected; per unit of time it would be (1, 2,
    // -1).
    ops->m_pfnFirstDerivative(0.3f, linear, NiAnimKey::At(linear, 1), p);
    ExpectNear(p, NiPoint3(2, 4, -2));
    Delete(KEY_POS, KEYTYPE_LINEAR, linear);

    // A Bezier segment with tangents of the chord is the straight line.
    NiBezierPosKey* bezier = Create<NiBezierPosKey>(KEY_POS, KEYTYPE_BEZIER, 2);
    NiBezierPosKey* b1 = NiAnimKey::At(bezier, 1);
    bezier->m_fTime = 0;
    b1->m_fTime = 1;
    b1->m_Pos = NiPoint3(3, 0, 0);
    bezier->m_OutTan = b1->m_InTan = NiPoint3(3, 0, 0);
    // m_A and m_B hold the higher-order coefficients of the segment. With both tangents equal to
    // the chord they cancel: 2 * (0 - 3) + 3 + 3 = 0 for the cubic term and 3 * 3 - 2 * 3 - 3 = 0
    // for the quadratic one.
    NiKeyOps::ComputeDerived(KEY_POS, KEYTYPE_BEZIER, bezier, 2);
    ExpectNear(bezier->m_A, NiPoint3(0, 0, 0));
    ExpectNear(bezier->m_B, NiPoint3(0, 0, 0));
    NiPosKey::InterpolateAtTime(p, 0.25f, bezier, KEYTYPE_BEZIER, 2, hint);
    ExpectNear(p, NiPoint3(0.75f, 0, 0));
    EXPECT_EQ(NiKeyOps::Get(KEY_POS, KEYTYPE_BEZIER)->m_pfnCurvature(bezier, 2), 0.0f);
    NiPoint3 t, n, b;
    // Starts at -1 so that the zero checked below must have been written by ComputeFrame. A
    // straight line has no normal of its own, so the frame needs some fixed perpendicular; the one
    // expected here keeps b equal to t cross n.
    float curvature = -1;
    NiPosKey::ComputeFrame(0.5f, bezier, b1, KEYTYPE_BEZIER, t, n, b, curvature);
    EXPECT_EQ(curvature, 0.0f);
    ExpectNear(t, NiPoint3(1, 0, 0));
    ExpectNear(n, NiPoint3(0, -1, 0));
    ExpectNear(b, NiPoint3(0, 0, -1));

    // A segment that does not move gives a straight frame, not NaN.
    b1->m_Pos = NiPoint3(0, 0, 0);
    bezier->m_OutTan = b1->m_InTan = NiPoint3(0, 0, 0);
    // Needed again because the position and tangents were changed by hand; m_A and m_B would
    // otherwise still describe the earlier curve.
    NiKeyOps::ComputeDerived(KEY_POS, KEYTYPE_BEZIER, bezier, 2);
    // Velocity is zero over the whole segment, so normalising it would divide by zero. The tangent
    // must still come back with unit length.
    NiPosKey::ComputeFrame(0.5f, bezier, b1, KEYTYPE_BEZIER, t, n, b, curvature);
    EXPECT_EQ(curvature, 0.0f);
    EXPECT_TRUE(std::isfinite(t.x) && std::isfinite(n.x) && std::isfinite(b.x));
    EXPECT_NEAR(t.Length(), 1.0f, 1e-6f);
    Delete(KEY_POS, KEYTYPE_BEZIER, bezier);
}

// A quarter circle of radius 1 as one Hermite segment. Curvature divides by
// the squared speed, so it reads about pi/2 times the circle's 1.
TEST_F(AnimKeyTest, CurvatureOfAnArc)
{
    NiBezierPosKey* arc = Create<NiBezierPosKey>(KEY_POS, KEYTYPE_BEZIER, 2);
    NiBezierPosKey* a1 = NiAnimKey::At(arc, 1);
    const float k = 1.5707964f; // tangent length of a quarter circle
    arc->m_Pos = NiPoint3(1, 0, 0);
    arc->m_OutTan = NiPoint3(0, k, 0);
    a1->m_fTime = 1;
    a1->m_Pos = NiPoint3(0, 1, 0);
    a1->m_InTan = NiPoint3(-k, 0, 0);
    NiKeyOps::ComputeDerived(KEY_POS, KEYTYPE_BEZIER, arc, 2);
    // Dividing by squared speed, this cubic reads about 1.42 halfway and about 1.82 at its ends.
    // The bounds leave room for both, so the test does not fix the points at which the curve is
    // sampled.
    const float largest = NiKeyOps::Get(KEY_POS, KEYTYPE_BEZIER)->m_pfnCurvature(arc, 2);
    EXPECT_GT(largest, 1.4f);
    EXPECT_LT(largest, 2.0f);
    NiPoint3 t, n, b;
    float curvature;
    NiPosKey::ComputeFrame(0.5f, arc, a1, KEYTYPE_BEZIER, t, n, b, curvature);
    ExpectNear(t, NiPoint3(-0.70710677f, 0.70710677f, 0), 1e-3f);
    ExpectNear(n, NiPoint3(-0.70710677f, -0.70710677f, 0), 1e-3f); // towards the centre
    Delete(KEY_POS, KEYTYPE_BEZIER, arc);
}

TEST_F(AnimKeyTest, RotationInterpolation)
{
    // q and -q: aligned to one hemisphere, the track stays constant.
    NiRotKey* keys = Create<NiRotKey>(KEY_ROT, KEYTYPE_LINEAR, 2);
    const NiQuaternion q = AboutZ(0.5f);
    keys->m_quat = q;
    NiAnimKey::At(keys, 1)->m_fTime = 1;
    NiAnimKey::At(keys, 1)->m_quat = -q;
    // Flips the second key back to q because its dot product with the first is negative. Blending
    // q with -q directly would pass through zero halfway. Negation is exact, so the w values can
    // be compared with EXPECT_EQ.
    NiKeyOps::ComputeDerived(KEY_ROT, KEYTYPE_LINEAR, keys, 2);
    EXPECT_EQ(NiAnimKey::At(keys, 1)->m_quat.w, q.w);
    NiQuaternion r;
    unsigned int hint = 0;
    NiRotKey::InterpolateAtTime(r, 0.5f, keys, KEYTYPE_LINEAR, 2, hint);
    ExpectSameRotation(r, q, 1e-3f); // the fast slerp renormalises approximately

    // 0 to 270 degrees about Z goes the short way: -45 degrees halfway.
    keys->m_quat = NiQuaternion::IDENTITY;
    NiAnimKey::At(keys, 1)->m_quat = AboutZ(1.5f * NI_PI);
    // AboutZ(270 degrees) has w of about -0.707, so its dot with the identity is negative and the
    // key is negated. It then reads as -90 degrees, and halfway is -45 rather than 135.
    NiKeyOps::ComputeDerived(KEY_ROT, KEYTYPE_LINEAR, keys, 2);
    NiRotKey::InterpolateAtTime(r, 0.5f, keys, KEYTYPE_LINEAR, 2, hint);
    ExpectSameRotation(r, AboutZ(-0.25f * NI_PI), 2e-3f);
    // Past the last key the last rotation is held. The stored key was negated above, so it only
    // matches AboutZ up to sign.
    NiRotKey::InterpolateAtTime(r, 3, keys, KEYTYPE_LINEAR, 2, hint);
    ExpectSameRotation(r, AboutZ(1.5f * NI_PI));
    Delete(KEY_ROT, KEYTYPE_LINEAR, keys);

    // Squad through three keys about one axis stays on that axis and passes
    // through the middle key.
    for (NiKeyType type : {KEYTYPE_BEZIER, KEYTYPE_TCB}) {
        // The pointer type is the common base, but the type argument decides the record actually
        // created, so the elements are larger than NiRotKey and must be reached with At.
        NiRotKey* curve = Create<NiRotKey>(KEY_ROT, type, 3);
        for (unsigned int i = 0; i < 3; ++i) {
            NiAnimKey::At(curve, i)->m_fTime = float(i);
            NiAnimKey::At(curve, i)->m_quat = AboutZ(0.5f * NI_PI * float(i));
        }
        // The inner control rotations of the curve come from neighbouring keys, so all three
        // quaternions must be set first.
        NiKeyOps::ComputeDerived(KEY_ROT, type, curve, 3);
        NiRotKey::InterpolateAtTime(r, 1, curve, type, 3, hint);
        ExpectSameRotation(r, AboutZ(0.5f * NI_PI), 1e-3f);
        NiRotKey::InterpolateAtTime(r, 1.5f, curve, type, 3, hint);
        EXPECT_NEAR(r.x, 0, 1e-5f);
        EXPECT_NEAR(r.y, 0, 1e-5f);
        // The exact angle between the 90 and 180 degree keys depends on the control rotations, so
        // only the range is checked. The signs of z and w are used as they are: -r is the same
        // rotation but would give an angle outside the range.
        const float angle = 2.0f * std::atan2(r.z, r.w);
        EXPECT_GT(angle, 0.5f * NI_PI);
        EXPECT_LT(angle, NI_PI);
        Delete(KEY_ROT, type, curve);
    }
}

TEST_F(AnimKeyTest, EulerAxisOrders)
{
    NiEulerRotKey* euler = Create<NiEulerRotKey>(KEY_ROT, KEYTYPE_EULER, 1);
    // The Euler key owns its axis arrays, so the old one is freed before it is replaced, and with
    // the type it was created under, which is why m_eType is written last. On an unused axis this
    // passes a null array to Delete. One key per axis keeps the angle constant at any time.
    auto setAxis = [&](int axis, float angle) {
        NiKeyOps::Delete(KEY_FLOAT, euler->m_eType[axis], euler->m_apkKeys[axis]);
        euler->m_apkKeys[axis] = LinearFloats({{0, angle}});
        euler->m_uiNumKeys[axis] = 1;
        euler->m_eType[axis] = KEYTYPE_LINEAR;
    };
    const float a = 0.7f;
    NiQuaternion expected, r;
    unsigned int hint = 0;

    // Only X has keys here; the empty Y and Z axes must contribute no rotation.
    setAxis(0, a);
    euler->m_uiAxisOrder = 0;
    NiRotKey::InterpolateAtTime(r, 0, euler, KEYTYPE_EULER, 1, hint);
    expected.SetFromAngleAxis(a, NiPoint3::UNIT_X);
    ExpectSameRotation(r, expected);

    // Drops the X keys so that only Z turns the result. The later setAxis(0) deletes whatever
    // pointer is left in that axis, so clearing must not leave the freed array behind.
    euler->ClearAxes();
    setAxis(2, a);
    euler->m_uiAxisOrder = 5;
    NiRotKey::InterpolateAtTime(r, 0, euler, KEYTYPE_EULER, 1, hint);
    ExpectSameRotation(r, AboutZ(a));

    // Order 0 applies X first: qZ * qY * qX.
    setAxis(0, 0.3f);
    setAxis(1, 0.9f);
    setAxis(2, -0.4f);
    NiQuaternion qx, qy, qz;
    qx.SetFromAngleAxis(0.3f, NiPoint3::UNIT_X);
    qy.SetFromAngleAxis(0.9f, NiPoint3::UNIT_Y);
    qz.SetFromAngleAxis(-0.4f, NiPoint3::UNIT_Z);
    struct Case {
        unsigned int order;
        NiQuaternion expected;
    };
    // Products apply from right to left, so order 1 is X, then Z, then Y. Orders 6 to 8 use their
    // first axis again as the third: order 6 applies the X angle 0.3 twice and ignores Z. The
    // three angles differ, so that a swapped axis changes the result.
    const Case cases[] = {{0, qz * qy * qx}, {1, qy * qz * qx}, {2, qx * qz * qy},
                          {3, qz * qx * qy}, {4, qy * qx * qz}, {5, qx * qy * qz},
                          {6, qx * qy * qx}, {7, qy * qz * qy}, {8, qz * qx * qz}};
    for (const Case& c : cases) {
        euler->m_uiAxisOrder = c.order;
        NiRotKey::InterpolateAtTime(r, 0, euler, KEYTYPE_EULER, 1, hint);
        ExpectSameRotation(r, c.expected);
    }
    Delete(KEY_ROT, KEYTYPE_EULER, euler);
}

TEST_F(AnimKeyTest, InsertingIntoBezierKeepsTheCurve)
{
    NiBezierFloatKey* keys = Create<NiBezierFloatKey>(KEY_FLOAT, KEYTYPE_BEZIER, 2);
    NiBezierFloatKey* k1 = NiAnimKey::At(keys, 1);
    keys->m_fTime = 0;
    keys->m_fValue = 1;
    keys->m_fOutTan = 4;
    k1->m_fTime = 2;
    k1->m_fValue = -1;
    k1->m_fInTan = -3;
    // 21 samples cover times 0 to 2 in steps of 0.1, including both end keys and time 0.7, where
    // the new key goes.
    float before[21];
    for (int i = 0; i <= 20; ++i) {
        unsigned int hint = 0;
        before[i] = NiFloatKey::InterpolateAtTime(i * 0.1f, keys, KEYTYPE_BEZIER, 2, hint);
    }
    // Insertion takes the array and count by reference and may replace the array, so keys and k1
    // must not be used after it; only array may be read and deleted.
    NiAnimKey* array = keys;
    unsigned int count = 2;
    ASSERT_TRUE(NiKeyOps::Get(KEY_FLOAT, KEYTYPE_BEZIER)->m_pfnInsert(0.7f, array, count));
    ASSERT_EQ(count, 3u);
    // A key already exists at 0.7, so inserting there again is refused, and the count of 3 used
    // below still holds.
    EXPECT_FALSE(NiKeyOps::Get(KEY_FLOAT, KEYTYPE_BEZIER)->m_pfnInsert(0.7f, array, count));
    EXPECT_FLOAT_EQ(NiAnimKey::At(array, 1)->m_fTime, 0.7f);
    for (int i = 0; i <= 20; ++i) {
        unsigned int hint = 0;
        // The curve has to be split, not just sampled. A new key with the right value but flat
        // tangents would agree at 0.7 and still bend the samples around it.
        EXPECT_NEAR(NiFloatKey::InterpolateAtTime(i * 0.1f, static_cast<NiFloatKey*>(array), KEYTYPE_BEZIER,
                                                  count, hint),
                    before[i], 1e-5f)
            << "t " << i * 0.1f;
    }
    Delete(KEY_FLOAT, KEYTYPE_BEZIER, array);

    // The same for positions.
    NiBezierPosKey* pos = Create<NiBezierPosKey>(KEY_POS, KEYTYPE_BEZIER, 2);
    NiBezierPosKey* p1 = NiAnimKey::At(pos, 1);
    pos->m_OutTan = NiPoint3(1, 2, 0);
    p1->m_fTime = 1;
    p1->m_Pos = NiPoint3(1, 1, 1);
    p1->m_InTan = NiPoint3(0, -1, 3);
    NiKeyOps::ComputeDerived(KEY_POS, KEYTYPE_BEZIER, pos, 2);
    NiPoint3 samples[11];
    for (int i = 0; i <= 10; ++i)
        NiPosKey::InterpolateClamped(samples[i], i * 0.1f, pos, KEYTYPE_BEZIER, 2);
    // ComputeDerived is not called again after this insertion, so the insert itself has to leave
    // m_A and m_B valid for both new segments.
    array = pos;
    count = 2;
    ASSERT_TRUE(NiKeyOps::Get(KEY_POS, KEYTYPE_BEZIER)->m_pfnInsert(0.35f, array, count));
    for (int i = 0; i <= 10; ++i) {
        NiPoint3 p;
        NiPosKey::InterpolateClamped(p, i * 0.1f, static_cast<NiPosKey*>(array), KEYTYPE_BEZIER, count);
        ExpectNear(p, samples[i]);
    }
    Delete(KEY_POS, KEYTYPE_BEZIER, array);
}

TEST_F(AnimKeyTest, InsertAtEndsAndIntoEmptyArrays)
{
    // A null array with a count of zero is a valid start: the insert allocates the array, and the
    // caller must free it. With no curve to sample, the value is zero.
    NiAnimKey* keys = nullptr;
    unsigned int count = 0;
    ASSERT_TRUE(NiKeyOps::Get(KEY_FLOAT, KEYTYPE_LINEAR)->m_pfnInsert(2, keys, count));
    ASSERT_EQ(count, 1u);
    EXPECT_EQ(static_cast<NiFloatKey*>(keys)->m_fValue, 0.0f);
    Delete(KEY_FLOAT, KEYTYPE_LINEAR, keys);

    // Before and after the keys: the end values.
    keys = LinearFloats({{1, 5}, {2, 7}});
    count = 2;
    const NiKeyOps* ops = NiKeyOps::Get(KEY_FLOAT, KEYTYPE_LINEAR);
    // Extending the first segment back to 0 would give 5 - 2 = 3, but an inserted key takes the
    // nearest end value, 5. This differs from InterpolateAtTime, which does extrapolate before the
    // first key.
    ASSERT_TRUE(ops->m_pfnInsert(0, keys, count));
    ASSERT_TRUE(ops->m_pfnInsert(3, keys, count));
    ASSERT_EQ(count, 4u);
    EXPECT_EQ(static_cast<NiFloatKey*>(keys)->m_fValue, 5.0f);
    EXPECT_EQ(NiAnimKey::At(static_cast<NiFloatKey*>(keys), 3)->m_fValue, 7.0f);
    Delete(KEY_FLOAT, KEYTYPE_LINEAR, keys);

    // Rotations start from the identity.
    keys = nullptr;
    count = 0;
    ASSERT_TRUE(NiKeyOps::Get(KEY_ROT, KEYTYPE_TCB)->m_pfnInsert(0, keys, count));
    ExpectSameRotation(static_cast<NiRotKey*>(keys)->m_quat, NiQuaternion::IDENTITY);
    Delete(KEY_ROT, KEYTYPE_TCB, keys);

    // An empty Euler array gets one key whose axes stay empty: no axis took
    // a key, so nothing was inserted.
    keys = nullptr;
    count = 0;
    // A false result does not mean the array is untouched: one key was allocated and the count is
    // now 1, so the caller still has to delete it.
    EXPECT_FALSE(NiKeyOps::Get(KEY_ROT, KEYTYPE_EULER)->m_pfnInsert(0, keys, count));
    ASSERT_EQ(count, 1u);
    for (int axis = 0; axis < 3; ++axis)
        EXPECT_EQ(static_cast<NiEulerRotKey*>(keys)->m_uiNumKeys[axis], 0u) << axis;
    Delete(KEY_ROT, KEYTYPE_EULER, keys);
}

TEST_F(AnimKeyTest, CopyRangeRetimesTheKeysInside)
{
    NiFloatKey* keys = LinearFloats({{0, 0}, {1, 1}, {1.5f, 2}, {2, 3}, {3, 4}});
    NiAnimKey* out = nullptr;
    unsigned int count = 0;
    // Both ends of the range are inclusive, so the keys at 1, 1.5 and 2 are taken and the range
    // start is subtracted, giving 0, 0.5 and 1. The source array is left as it is and is used
    // again below.
    NiAnimKey::CopyRange(KEY_FLOAT, KEYTYPE_LINEAR, keys, 5, {1, 2}, out, count);
    ASSERT_EQ(count, 3u);
    const float times[] = {0, 0.5f, 1};
    for (unsigned int i = 0; i < 3; ++i) {
        EXPECT_FLOAT_EQ(NiAnimKey::At(out, i)->m_fTime, times[i]);
        EXPECT_FLOAT_EQ(NiAnimKey::At(static_cast<NiFloatKey*>(out), i)->m_fValue, float(i + 1));
    }
    // The copy is freed before out is reused, because the next call overwrites the pointer. A
    // range without keys gives null and zero, so nothing has to be freed after it.
    Delete(KEY_FLOAT, KEYTYPE_LINEAR, out);
    NiAnimKey::CopyRange(KEY_FLOAT, KEYTYPE_LINEAR, keys, 5, {3.5f, 4}, out, count);
    EXPECT_EQ(out, nullptr);
    EXPECT_EQ(count, 0u);

    // An Euler track keeps only each axis's keys of the range.
    NiEulerRotKey* euler = Create<NiEulerRotKey>(KEY_ROT, KEYTYPE_EULER, 1);
    // Ownership of keys passes to the Euler key here; deleting it separately as well would free it
    // twice.
    euler->m_apkKeys[1] = keys;
    euler->m_uiNumKeys[1] = 5;
    euler->m_eType[1] = KEYTYPE_LINEAR;
    euler->m_uiAxisOrder = 4;
    NiAnimKey::CopyRange(KEY_ROT, KEYTYPE_EULER, euler, 1, {1, 2}, out, count);
    // An Euler track is one key, so the outer count stays 1 and the range acts on the arrays
    // inside: axis 1 goes from five keys to three. The copy needs arrays of its own, since both
    // tracks are deleted below.
    ASSERT_EQ(count, 1u);
    NiEulerRotKey* copy = static_cast<NiEulerRotKey*>(out);
    EXPECT_EQ(copy->m_uiAxisOrder, 4u);
    EXPECT_EQ(copy->m_uiNumKeys[0], 0u);
    EXPECT_EQ(copy->m_uiNumKeys[1], 3u);
    EXPECT_FLOAT_EQ(NiAnimKey::At(copy->m_apkKeys[1], 2)->m_fTime, 1.0f);
    Delete(KEY_ROT, KEYTYPE_EULER, out);
    Delete(KEY_ROT, KEYTYPE_EULER, euler); // frees the axis array too
}

TEST_F(AnimKeyTest, EnsureRangeKeys)
{
    NiAnimKey* keys = LinearFloats({{0.5f, 1}, {1.5f, 3}});
    unsigned int count = 2;
    // Keys are added exactly at 0 and 2 with the nearest key's value. Extrapolating the slope of 2
    // back to 0 would give 0 instead of 1. The array may be replaced, so it is passed by
    // reference.
    NiAnimKey::EnsureRangeKeys(KEY_FLOAT, KEYTYPE_LINEAR, keys, count, {0, 2});
    ASSERT_EQ(count, 4u);
    const float times[] = {0, 0.5f, 1.5f, 2};
    const float values[] = {1, 1, 3, 3};
    for (unsigned int i = 0; i < 4; ++i) {
        EXPECT_EQ(NiAnimKey::At(keys, i)->m_fTime, times[i]);
        EXPECT_EQ(NiAnimKey::At(static_cast<NiFloatKey*>(keys), i)->m_fValue, values[i]);
    }
    Delete(KEY_FLOAT, KEYTYPE_LINEAR, keys);

    keys = LinearFloats({{0, 4}});
    count = 1;
    NiAnimKey* before = keys;
    // A single key is already constant over the whole range, so no key is added at 2, and the
    // array itself must stay the same, not only its contents.
    NiAnimKey::EnsureRangeKeys(KEY_FLOAT, KEYTYPE_LINEAR, keys, count, {0, 2});
    EXPECT_EQ(count, 1u);
    EXPECT_EQ(keys, before);
    Delete(KEY_FLOAT, KEYTYPE_LINEAR, keys);
}
