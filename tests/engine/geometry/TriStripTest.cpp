// The growable strip: its fresh fade-in, its drawn length and the bound that
// grows with it.
#include "engine/geometry/TriStrip.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

TEST(TriStripTest, FreshStripFadesInOverItsFirstEighth)
{
    NiPointer<CTriStrip> strip = new CTriStrip;
    const NiColorA* c = strip->GetColors();
    const NiPoint2* uv = strip->GetTextureCoords();
    const float a = CTriStrip::kStartAlpha;
    EXPECT_NEAR(a, 0.43333331f, 1e-7f);
    // 128 vertices: k = 16 pairs of fade-in, divided as reals (pair 1 is not
    // transparent), then the full alpha.
    EXPECT_FLOAT_EQ(c[0].a, 0.0f);
    EXPECT_FLOAT_EQ(c[2].a, a / 16.0f);
    EXPECT_FLOAT_EQ(c[3].a, a / 16.0f);
    EXPECT_FLOAT_EQ(c[31].a, a * 15.0f / 16.0f);
    EXPECT_FLOAT_EQ(c[32].a, a);
    EXPECT_FLOAT_EQ(c[127].a, a);
    EXPECT_FLOAT_EQ(uv[4].y, 0.0f);
    EXPECT_FLOAT_EQ(uv[5].y, 1.0f);
    EXPECT_EQ(strip->GetActiveLength(), 0);
    EXPECT_EQ(strip->GetStripsData()->GetStripLengths()[0], 0);

    // Fewer than 8 vertices have no fade-in (and divide by nothing).
    NiPoint3 p[6];
    NiColorA colors[6];
    NiPoint2 t[6];
    CTriStrip::InitColorsAndUV(p, colors, t, nullptr, 6);
    for (const NiColorA& color : colors)
        EXPECT_FLOAT_EQ(color.a, a);

    // A copy takes the source's arrays.
    strip->GetPositions()[3] = NiPoint3(1, 2, 3);
    NiPointer<CTriStrip> copy = new CTriStrip(strip);
    EXPECT_EQ(copy->GetPositions()[3], NiPoint3(1, 2, 3));
}

TEST(TriStripTest, ActiveLengthDrawsAndTheBoundOnlyGrows)
{
    NiPointer<CTriStrip> strip = new CTriStrip;
    NiPoint3* v = strip->GetPositions();
    for (int i = 0; i < 8; ++i)
        v[i] = NiPoint3(float(i & 1) * 3.0f, float(i / 2) * 10.0f, 0.0f);
    strip->GetModelData()->SetChangeFlags(0);
    strip->SetActiveLength(4);
    EXPECT_EQ(strip->GetStripsData()->GetStripLengths()[0], 6);
    EXPECT_EQ(strip->GetStripsData()->GetTriangleCount(), 4);
    EXPECT_NE(strip->GetModelData()->GetChangeFlags(), 0);
    // d = |V0 - V4|^2 = 400 (V5 is further: 9 + 400).
    const float r2 = 409.0f * 1.1f + 400.0f;
    EXPECT_FLOAT_EQ(strip->GetBoundRadiusSquared(), r2);
    EXPECT_FLOAT_EQ(strip->GetModelData()->GetBound().m_fRadius, std::sqrt(r2));
    // Shorter again: the bound stays.
    strip->SetActiveLength(2);
    EXPECT_FLOAT_EQ(strip->GetBoundRadiusSquared(), r2);

    // Length 0 draws nothing and forgets the bound with its radius, so that a
    // new ribbon in the strip gets a bound of its own.
    strip->SetActiveLength(0);
    EXPECT_EQ(strip->GetStripsData()->GetStripLengths()[0], 0);
    EXPECT_FLOAT_EQ(strip->GetModelData()->GetBound().m_fRadius, 0.0f);
    for (int i = 0; i < 4; ++i)
        v[i] = NiPoint3(100.0f, 100.0f + float(i), 0.0f);
    strip->SetActiveLength(1);
    EXPECT_FLOAT_EQ(strip->GetBoundRadiusSquared(), 4.0f * 1.1f + 400.0f);
    EXPECT_EQ(strip->GetModelData()->GetBound().m_kCenter, NiPoint3(100.0f, 100.0f, 0.0f));
}

} // namespace
