/*
 * Exercises the two NiBound calls for moving spheres, one that only says whether two spheres touch
 * within a step and one that also yields the time, point and normals of the contact. A table sends
 * both calls through the same cases, and further tests fix exact points and normals, a fast pass
 * and degenerate spheres. A seeded random run then requires both calls to agree and checks each
 * reported time by moving the centres to it.
 */
#include "engine/core/NiBound.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>

namespace {
struct SphereCase {
    const char* pcName;
    NiBound kA;
    NiPoint3 kVA;
    NiBound kB;
    NiPoint3 kVB;
    float fStep;
    bool bContact;
    float fTime; // checked when bContact
};

// The radii sum to 2 in every row, so a centre distance of exactly 2 counts as contact, and
// spheres that overlap at the start report time 0 even when separating. In the first row a gap of
// 3 - 2 = 1 closes at speed 2, which gives 0.5. A step of 0.25 closes only half of that gap.
const SphereCase s_akCases[] = {
    {"closing within the step", {{0, 0, 0}, 1}, {0, 0, 0}, {{3, 0, 0}, 1}, {-2, 0, 0}, 1.0f, true, 0.5f},
    {"closest approach beyond a short step",
     {{0, 0, 0}, 1},
     {0, 0, 0},
     {{3, 0, 0}, 1},
     {-2, 0, 0},
     0.25f,
     false,
     0},
    {"both moving", {{0, 0, 0}, 1}, {1, 0, 0}, {{3, 0, 0}, 1}, {-1, 0, 0}, 1.0f, true, 0.5f},
    {"touching at rest", {{0, 0, 0}, 1}, {0, 0, 0}, {{2, 0, 0}, 1}, {0, 0, 0}, 1.0f, true, 0.0f},
    {"apart at rest", {{0, 0, 0}, 1}, {0, 0, 0}, {{2.5f, 0, 0}, 1}, {0, 0, 0}, 1.0f, false, 0},
    {"moving apart while overlapping",
     {{0, 0, 0}, 1},
     {0, 0, 0},
     {{1, 0, 0}, 1},
     {5, 0, 0},
     1.0f,
     true,
     0.0f},
    {"moving apart", {{0, 0, 0}, 1}, {0, 0, 0}, {{2.1f, 0, 0}, 1}, {5, 0, 0}, 1.0f, false, 0},
    {"overlapping and closing", {{0, 0, 0}, 1}, {0, 0, 0}, {{1, 0, 0}, 1}, {-1, 0, 0}, 1.0f, true, 0.0f},
    {"missing pass", {{0, 0, 0}, 1}, {0, 0, 0}, {{-5, 2.5f, 0}, 1}, {10, 0, 0}, 1.0f, false, 0},
};
} // namespace

TEST(NiBoundMovingContactTest, CaseTable)
{
    for (const SphereCase& c : s_akCases) {
        SCOPED_TRACE(c.pcName);
        EXPECT_EQ(NiBound::TestMovingContact(c.fStep, c.kA, c.kVA, c.kB, c.kVB), c.bContact);
        // No row expects -1, so a find that returns true without writing the time fails the check
        // below.
        float fTime = -1;
        NiPoint3 kPt, kN0, kN1;
        ASSERT_EQ(NiBound::FindMovingContact(c.fStep, c.kA, c.kVA, c.kB, c.kVB, fTime, kPt, true, kN0, kN1),
                  c.bContact);
        if (c.bContact) {
            EXPECT_FLOAT_EQ(fTime, c.fTime);
        }
    }
}

TEST(NiBoundMovingContactTest, ContactPointAndNormals)
{
    // Radius 1 at distance 3, closing at 2: the point lies 1 from A towards B.
    const NiBound kA({0, 0, 0}, 1), kB({3, 0, 0}, 1);
    float fTime;
    NiPoint3 kPt, kN0, kN1;
    ASSERT_TRUE(
        NiBound::FindMovingContact(1.0f, kA, NiPoint3::ZERO, kB, {-2, 0, 0}, fTime, kPt, true, kN0, kN1));
    EXPECT_EQ(fTime, 0.5f);
    EXPECT_EQ(kPt, NiPoint3(1, 0, 0));
    EXPECT_EQ(kN0, NiPoint3(1, 0, 0));
    EXPECT_EQ(kN1, NiPoint3(-1, 0, 0));

    // A larger A moving too: the point follows A and A's share of the radii.
    const NiBound kBig({0, 0, 0}, 3);
    // Centres 10 apart with radii summing to 4 leave a gap of 6, closed at 1 + 3 = 4, hence 1.5.
    // A's centre has then risen to 1.5 and its surface lies 3 further on.
    ASSERT_TRUE(NiBound::FindMovingContact(2.0f, kBig, {0, 1, 0}, NiBound({0, 10, 0}, 1), {0, -3, 0}, fTime,
                                           kPt, false, kN0, kN1));
    EXPECT_FLOAT_EQ(fTime, 1.5f);
    EXPECT_FLOAT_EQ(kPt.y, 1.5f + 3.0f);

    // Touching at rest: midpoint of the centres.
    ASSERT_TRUE(NiBound::FindMovingContact(1.0f, kA, NiPoint3::ZERO, NiBound({0, 0, 2}, 1), NiPoint3::ZERO,
                                           fTime, kPt, true, kN0, kN1));
    EXPECT_EQ(kPt, NiPoint3(0, 0, 1));
    EXPECT_EQ(kN0, NiPoint3::UNIT_Z);
}

TEST(NiBoundMovingContactTest, PassThroughWithinTheStep)
{
    // Apart at both ends of the step, but the paths come within R.
    const NiBound kA({0, 0, 0}, 1), kB({-5, 1, 0}, 1);
    const NiPoint3 kVB(10, 0, 0);
    EXPECT_TRUE(NiBound::TestMovingContact(1.0f, kA, NiPoint3::ZERO, kB, kVB));
    float fTime;
    NiPoint3 kPt, kN0, kN1;
    ASSERT_TRUE(NiBound::FindMovingContact(1.0f, kA, NiPoint3::ZERO, kB, kVB, fTime, kPt, true, kN0, kN1));
    // The squared distance (10t - 5)^2 + 1 equals 4 at first touch, and the smaller root of 100t^2
    // - 100t + 22 = 0 is about 0.327. At both ends of the step the centres are about 5.1 apart, so
    // sampling only the ends would find nothing.
    EXPECT_NEAR(fTime, (50.0f - std::sqrt(300.0f)) / 100.0f, 1e-6f);
    const NiPoint3 kCentreB = kB.m_kCenter + kVB * fTime;
    EXPECT_NEAR(kCentreB.Length(), 2.0f, 1e-5f);
    EXPECT_NEAR(kPt.Length(), 1.0f, 1e-5f);
    EXPECT_NEAR(kN0.Length(), 1.0f, 1e-6f);
}

TEST(NiBoundMovingContactTest, DegenerateInputsStayFinite)
{
    float fTime;
    NiPoint3 kPt, kN0, kN1;
    // Coincident centres: zero normals.
    ASSERT_TRUE(NiBound::FindMovingContact(1.0f, NiBound({1, 1, 1}, 1), NiPoint3::ZERO, NiBound({1, 1, 1}, 2),
                                           {1, 0, 0}, fTime, kPt, true, kN0, kN1));
    EXPECT_EQ(fTime, 0.0f);
    EXPECT_EQ(kN0, NiPoint3::ZERO);
    EXPECT_EQ(kN1, NiPoint3::ZERO);

    // Two points of zero radius meeting head on.
    ASSERT_TRUE(NiBound::FindMovingContact(1.0f, NiBound({0, 0, 0}, 0), NiPoint3::ZERO, NiBound({1, 0, 0}, 0),
                                           {-2, 0, 0}, fTime, kPt, true, kN0, kN1));
    EXPECT_EQ(fTime, 0.5f);
    EXPECT_EQ(kPt, NiPoint3::ZERO);
}

TEST(NiBoundMovingContactTest, TestAndFindAgreeOnRandomPairs)
{
    // The fixed seed repeats the same pairs on every run with one standard library. Another
    // library may map the generator to floats differently.
    std::mt19937 kRng(12345);
    std::uniform_real_distribution<float> kPos(-5.0f, 5.0f), kRad(0.1f, 2.0f);
    int iContacts = 0;
    for (int n = 0; n < 2000; n++) {
        const NiBound kA({kPos(kRng), kPos(kRng), kPos(kRng)}, kRad(kRng));
        const NiBound kB({kPos(kRng), kPos(kRng), kPos(kRng)}, kRad(kRng));
        const NiPoint3 kVA(kPos(kRng), kPos(kRng), kPos(kRng)), kVB(kPos(kRng), kPos(kRng), kPos(kRng));
        const bool bTest = NiBound::TestMovingContact(1.0f, kA, kVA, kB, kVB);
        float fTime;
        NiPoint3 kPt, kN0, kN1;
        const bool bFind = NiBound::FindMovingContact(1.0f, kA, kVA, kB, kVB, fTime, kPt, true, kN0, kN1);
        ASSERT_EQ(bTest, bFind) << n;
        if (!bFind)
            continue;
        iContacts++;
        ASSERT_GE(fTime, 0.0f);
        ASSERT_LE(fTime, 1.0f);
        const float fDist = ((kB.m_kCenter + kVB * fTime) - (kA.m_kCenter + kVA * fTime)).Length();
        const float fR = kA.m_fRadius + kB.m_fRadius;
        // A positive time must be the moment the distance falls to the sum of the radii. Time 0
        // also covers spheres that already overlap, so there only an upper bound holds.
        if (fTime > 0.0f)
            EXPECT_NEAR(fDist, fR, 1e-3f * fR) << n; // first touch
        else
            EXPECT_LE(fDist, fR * (1.0f + 1e-5f)) << n;
    }
    // Keeps the loop from passing merely because hardly any pair met.
    EXPECT_GT(iContacts, 100);
}
