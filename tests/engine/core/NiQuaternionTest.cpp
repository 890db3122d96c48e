#include "engine/core/NiQuaternion.h"
#include "engine/core/NiMath.h"
#include "engine/core/NiMatrix3.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {
void ExpectQuatNear(const NiQuaternion& a, const NiQuaternion& b, float fTol)
{
    EXPECT_NEAR(a.w, b.w, fTol);
    EXPECT_NEAR(a.x, b.x, fTol);
    EXPECT_NEAR(a.y, b.y, fTol);
    EXPECT_NEAR(a.z, b.z, fTol);
}
} // namespace

TEST(NiQuaternionTest, HamiltonProductOfAxisRotations)
{
    NiQuaternion qX, qY;
    qX.SetFromAngleAxis(NI_HALF_PI, NiPoint3::UNIT_X);
    qY.SetFromAngleAxis(NI_HALF_PI, NiPoint3::UNIT_Y);
    const NiQuaternion q = qX * qY;
    const float h = 0.5f;
    ExpectQuatNear(q, NiQuaternion(h, h, h, h), 1e-6f);
    ExpectQuatNear(q * q.UnitInverse(), NiQuaternion::IDENTITY, 1e-6f);
}

TEST(NiQuaternionTest, LogAndExp)
{
    ExpectQuatNear(NiQuaternion::IDENTITY.Log(), NiQuaternion(0, 0, 0, 0), 0.0f);
    // w below -1 takes the angle pi; sin(pi) is tiny so the factor is 1.
    const NiQuaternion kLog = NiQuaternion(-1.5f, 0.1f, 0.2f, 0.3f).Log();
    ExpectQuatNear(kLog, NiQuaternion(0, 0.1f, 0.2f, 0.3f), 0.0f);

    NiQuaternion q;
    q.SetFromAngleAxis(1.0f, NiPoint3::UNIT_Z);
    const NiQuaternion kL = q.Log();
    ExpectQuatNear(kL, NiQuaternion(0, 0, 0, 0.5f), 1e-6f);
    ExpectQuatNear(kL.Exp(), q, 1e-6f);
}

TEST(NiQuaternionTest, FastSlerpEndsAndMiddle)
{
    NiQuaternion p = NiQuaternion::IDENTITY;
    NiQuaternion q;
    q.SetFromAngleAxis(1.0f, NiPoint3::UNIT_Y);

    // A unit input is scaled by the unrefined polynomial factor, not by 1.
    const NiQuaternion kStart = NiQuaternion::FastSlerp(0.0f, p, q);
    EXPECT_NEAR(kStart.w, 0.99964f, 1e-5f);
    EXPECT_NE(kStart.w, 1.0f);
    EXPECT_EQ(kStart.y, 0.0f);
    const NiQuaternion kEnd = NiQuaternion::FastSlerp(1.0f, p, q);
    ExpectQuatNear(kEnd, kStart.w * q, 1e-6f);

    // Half way: close to the true slerp (rotation by 0.5 about Y).
    NiQuaternion kHalf;
    kHalf.SetFromAngleAxis(0.5f, NiPoint3::UNIT_Y);
    ExpectQuatNear(NiQuaternion::FastSlerp(0.5f, p, q), kHalf, 2e-3f);

    // Far apart (short sum): the refinement steps bring the length back to 1.
    NiQuaternion kFar;
    kFar.SetFromAngleAxis(3.0f, NiPoint3::UNIT_X);
    const NiQuaternion r = NiQuaternion::FastSlerp(0.5f, p, kFar);
    EXPECT_NEAR(NiQuaternion::Dot(r, r), 1.0f, 5e-3f);
}

TEST(NiQuaternionTest, RotationRoundTrips)
{
    NiQuaternion q;
    q.SetFromRotation(NiMatrix3::IDENTITY);
    ExpectQuatNear(q, NiQuaternion::IDENTITY, 0.0f);

    // Trace -1: the largest-diagonal branch with i = 1.
    NiMatrix3 kRotY;
    kRotY.SetRotationY(NI_PI);
    q.SetFromRotation(kRotY);
    EXPECT_NEAR(std::fabs(q.y), 1.0f, 1e-6f);
    EXPECT_NEAR(q.w, 0.0f, 1e-6f);

    const float fLen = std::sqrt(3.0f);
    const NiPoint3 kAxis(1 / fLen, -1 / fLen, 1 / fLen);
    for (float fAngle : {0.3f, 2.0f, 3.0f}) {
        NiQuaternion kIn, kOut;
        kIn.SetFromAngleAxis(fAngle, kAxis);
        NiMatrix3 kM;
        kIn.ToRotation(kM);
        kOut.SetFromRotation(kM);
        ExpectQuatNear(kOut, kIn, 1e-5f);
    }
}

TEST(NiQuaternionTest, IntermediateAndSquadOnOneAxis)
{
    // Keys evenly spaced about one axis: the control point is the key itself,
    // and squad between the outer keys passes through the middle one.
    NiQuaternion q0, q1, q2;
    q0.SetFromAngleAxis(0.0f, NiPoint3::UNIT_Z);
    q1.SetFromAngleAxis(0.4f, NiPoint3::UNIT_Z);
    q2.SetFromAngleAxis(0.8f, NiPoint3::UNIT_Z);
    const NiQuaternion a = NiQuaternion::Intermediate(q0, q1, q2);
    ExpectQuatNear(a, q1, 1e-6f);

    const NiQuaternion s = NiQuaternion::Squad(0.5f, q0, a, a, q2);
    EXPECT_NEAR(s.z / s.w, std::tan(0.2f), 2e-3f);
    EXPECT_NEAR(s.x, 0.0f, 0.0f);
}
