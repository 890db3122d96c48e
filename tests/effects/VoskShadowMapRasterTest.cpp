// Shadow-map light frame and software fill: the auxiliary axis, the collapsed
// frame of a light at the caster, the grey of the fade intensity, and the
// clipping of triangles reaching outside the texture.
#include "effects/VoskShadowMapRaster.h"
#include "effects/VoskShadowSilhouette.h"
#include "engine/geometry/NiTriShape.h"
#include "engine/scene/NiNode.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace {

constexpr std::int32_t kSize = 128;

// A node holding the 50 x 80 box caster (z 9..11) moved by the offset.
NiPointer<NiNode> BoxCaster(const NiPoint3& offset = NiPoint3(0, 0, 0))
{
    NiPointer<NiNode> node = new NiNode;
    NiPointer<NiTriShape> box = BuildCasterBox(50.0f, 80.0f);
    node->AttachChild(box);
    node->SetTranslate(offset);
    node->Update(0.0f);
    return node;
}

std::vector<std::uint32_t> Fill(NiNode* caster, const NiPoint3& light, float intensity, float radius = -1.0f)
{
    std::vector<std::uint32_t> texels(kSize * kSize, 0u);
    CVoskShadowLightFrame frame;
    const NiBound& bound = caster->GetWorldBound();
    ComputeShadowLightFrame(bound.GetCenter(), radius >= 0.0f ? radius : bound.GetRadius(), light, frame);
    FillShadowTexels(texels.data(), kSize, kSize, caster, frame, intensity);
    return texels;
}

std::size_t Count(const std::vector<std::uint32_t>& texels, std::uint32_t value)
{
    std::size_t n = 0;
    for (std::uint32_t t : texels)
        n += t == value;
    return n;
}

} // namespace

TEST(VoskShadowMapRasterTest, FrameOfALightStraightAbove)
{
    CVoskShadowLightFrame frame;
    ComputeShadowLightFrame(NiPoint3(1, 2, 3), 5.0f, NiPoint3(1, 2, 103), frame);
    EXPECT_EQ(frame.m_kDir, NiPoint3(0, 0, 1));
    EXPECT_EQ(frame.m_kE1, NiPoint3(-1, 0, 0));
    EXPECT_EQ(frame.m_kE2, NiPoint3(0, -1, 0));
    EXPECT_FLOAT_EQ(frame.m_fDistance, 105.0f);
    EXPECT_FLOAT_EQ(frame.m_fSize, 5.0f);
    EXPECT_EQ(frame.m_kNearPlane.m_kNormal, NiPoint3(0, 0, -1));
    EXPECT_FLOAT_EQ(frame.m_kNearPlane.m_fConstant, -8.0f);
    EXPECT_FLOAT_EQ(frame.m_kRightPlane.m_fConstant, -1.0f);

    // A light at the caster's centre: zero vectors, nothing fails.
    ComputeShadowLightFrame(NiPoint3(1, 2, 3), 5.0f, NiPoint3(1, 2, 3), frame);
    EXPECT_EQ(frame.m_kDir, NiPoint3(0, 0, 0));
    EXPECT_EQ(frame.m_kE1, NiPoint3(0, 0, 0));
    EXPECT_EQ(frame.m_kE2, NiPoint3(0, 0, 0));
    EXPECT_FLOAT_EQ(frame.m_fDistance, 5.0f);
}

TEST(VoskShadowMapRasterTest, GreyOfTheIntensity)
{
    NiPointer<NiNode> caster = BoxCaster();
    const NiPoint3 above(0, 0, 1000);
    EXPECT_EQ(ShadowMapGrey(1.0f), 0x66666666u);
    EXPECT_EQ(ShadowMapGrey(0.0f), 0xFFFFFFFFu);

    std::vector<std::uint32_t> full = Fill(caster, above, 1.0f);
    EXPECT_EQ(full[kSize / 2 * kSize + kSize / 2], 0x66666666u);
    // The box's top fills a 50 x 80 rectangle of a square of half side r.
    const float r = caster->GetWorldBound().GetRadius();
    const float scale = (kSize / 2 - 2) / r;
    const float expected = (50.0f * scale) * (80.0f * scale);
    EXPECT_NEAR(static_cast<float>(Count(full, 0x66666666u)), expected, expected * 0.06f);
    EXPECT_EQ(Count(full, 0x66666666u) + Count(full, 0xFFFFFFFFu), full.size());

    std::vector<std::uint32_t> none = Fill(caster, above, 0.0f);
    EXPECT_EQ(Count(none, 0xFFFFFFFFu), none.size());
}

TEST(VoskShadowMapRasterTest, EmptyCollapsedAndFlatCastersStayWhite)
{
    // No triangles.
    NiPointer<NiNode> empty = new NiNode;
    empty->AttachChild(new NiNode);
    empty->Update(0.0f);
    std::vector<std::uint32_t> texels = Fill(empty, NiPoint3(0, 0, 100), 1.0f, 10.0f);
    EXPECT_EQ(Count(texels, 0xFFFFFFFFu), texels.size());

    NiPointer<NiNode> caster = BoxCaster();
    // The light at the caster's centre.
    texels = Fill(caster, caster->GetWorldBound().GetCenter(), 1.0f);
    EXPECT_EQ(Count(texels, 0xFFFFFFFFu), texels.size());
    // A bound radius of 0 would divide by zero.
    texels = Fill(caster, NiPoint3(0, 0, 100), 1.0f, 0.0f);
    EXPECT_EQ(Count(texels, 0xFFFFFFFFu), texels.size());
}

TEST(VoskShadowMapRasterTest, TrianglesReachingOutsideAreClipped)
{
    // The radius given is far smaller than the caster: its texels reach far
    // outside the buffer on every side; the buffer is filled, never overrun.
    std::vector<std::uint32_t> guarded(kSize * kSize + 2 * kSize, 0xABCDEF01u);
    std::uint32_t* texels = guarded.data() + kSize;
    NiPointer<NiNode> caster = BoxCaster();
    CVoskShadowLightFrame frame;
    ComputeShadowLightFrame(caster->GetWorldBound().GetCenter(), 2.0f, NiPoint3(0, 0, 1000), frame);
    FillShadowTexels(texels, kSize, kSize, caster, frame, 1.0f);
    for (std::int32_t i = 0; i < kSize; ++i) {
        EXPECT_EQ(guarded[i], 0xABCDEF01u);
        EXPECT_EQ(guarded[kSize + kSize * kSize + i], 0xABCDEF01u);
    }
    for (std::int32_t i = 0; i < kSize * kSize; ++i)
        ASSERT_EQ(texels[i], 0x66666666u) << i;

    // Single triangles: huge, inverted and non-finite coordinates.
    std::vector<std::uint32_t> one(16 * 16, 0u);
    FillShadowTriangle(one.data(), 16, 16, 7u, -1e30f, -1e30f, 1e30f, 5.0f, 3.0f, 1e30f);
    FillShadowTriangle(one.data(), 16, 16, 9u, NAN, 0.0f, 4.0f, 4.0f, 8.0f, 8.0f);
    FillShadowTriangle(one.data(), 16, 16, 5u, 0.0f, 3.2f, 10.0f, 3.7f, 5.0f, 3.9f); // zero height
    EXPECT_EQ(Count(one, 9u), 0u);
    EXPECT_EQ(Count(one, 5u), 0u);
}
