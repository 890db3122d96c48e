// Bounding spheres: fitting to points, merging, placing with a transform.
#include "engine/core/NiBound.h"
#include "engine/core/NiTransform.h"

#include <gtest/gtest.h>

#include <cmath>

TEST(NiBoundTest, FitsSphereToPoints)
{
    NiBound bound(NiPoint3(5, 5, 5), 9);
    bound.ComputeFromPoints(0, nullptr);
    EXPECT_EQ(bound.m_kCenter, NiPoint3::ZERO);
    EXPECT_EQ(bound.m_fRadius, 0.0f);

    // The centre is the middle of the box, not the mean of the points.
    const NiPoint3 points[] = {{0, 0, 0}, {1, 0, 0}, {4, 2, -2}, {0, 0, 2}};
    bound.ComputeFromPoints(4, points);
    EXPECT_EQ(bound.m_kCenter, NiPoint3(2, 1, 0));
    EXPECT_FLOAT_EQ(bound.m_fRadius, 3.0f); // (4, 2, -2) and (0, 0, 2) are farthest

    bound.ComputeFromPoints(1, points + 2);
    EXPECT_EQ(bound.m_kCenter, NiPoint3(4, 2, -2));
    EXPECT_EQ(bound.m_fRadius, 0.0f);
}

TEST(NiBoundTest, MergeEnclosesBoth)
{
    struct Case {
        NiBound a, b, expected;
    };
    const Case cases[] = {
        // A larger concentric sphere stays as it is, and swallows a smaller one.
        {{{1, 2, 3}, 5}, {{1, 2, 3}, 2}, {{1, 2, 3}, 5}},
        {{{1, 2, 3}, 2}, {{1, 2, 3}, 5}, {{1, 2, 3}, 5}},
        // One sphere inside the other, off centre.
        {{{0, 0, 0}, 10}, {{3, 0, 0}, 1}, {{0, 0, 0}, 10}},
        {{{3, 0, 0}, 1}, {{0, 0, 0}, 10}, {{0, 0, 0}, 10}},
        // Two unit spheres 4 apart: the midpoint, radius 3.
        {{{0, 0, 0}, 1}, {{4, 0, 0}, 1}, {{2, 0, 0}, 3}},
        // Unequal spheres side by side.
        {{{0, 0, 0}, 1}, {{0, 10, 0}, 3}, {{0, 6, 0}, 7}},
    };
    for (const Case& c : cases) {
        NiBound merged = c.a;
        merged.Merge(c.b);
        EXPECT_NEAR(merged.m_kCenter.x, c.expected.m_kCenter.x, 1e-5f);
        EXPECT_NEAR(merged.m_kCenter.y, c.expected.m_kCenter.y, 1e-5f);
        EXPECT_NEAR(merged.m_kCenter.z, c.expected.m_kCenter.z, 1e-5f);
        EXPECT_NEAR(merged.m_fRadius, c.expected.m_fRadius, 1e-5f);
    }
}

TEST(NiBoundTest, TransformPlacesSphere)
{
    NiTransform transform;
    transform.MakeIdentity();
    transform.m_Rotate.SetRotationZ(1.5707963f);
    transform.m_Translate = NiPoint3(10, 0, 0);
    transform.m_fScale = 2;
    NiBound placed;
    placed.Transform(NiBound(NiPoint3(1, 0, 0), 3), transform);
    NiPoint3 expected = transform * NiPoint3(1, 0, 0);
    EXPECT_EQ(placed.m_kCenter, expected);
    EXPECT_EQ(placed.m_fRadius, 6.0f);
}
