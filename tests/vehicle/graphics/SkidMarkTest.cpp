// Skid marks: the pool made at level start, how a ribbon grows (committed and
// provisional pairs, dropped points, the texture running back and forth, the
// bend test), and how it ends, fades and is freed.
#include "vehicle/SkidMarkTestSupport.h"

#include <cmath>
#include <vector>

namespace {

using skid_test::SkidMarkLevelTest;
using skid_test::TestWheel;

TEST_F(SkidMarkLevelTest, PoolOfTwentyIsMadeAtLevelStartAndReused)
{
    ASSERT_NE(m_pkType->GetRootNode(), nullptr);
    EXPECT_STREQ(m_pkType->GetRootNode()->GetName(), "SkidRoot");
    EXPECT_EQ(m_pkType->GetRootNode()->GetParent(), m_spLevel->GetSceneRoot());
    EXPECT_EQ(m_pkType->GetMarkCount(), 20u);
    EXPECT_EQ(m_pkType->GetFreeCount(), 20u);
    // No "skidtexture.tga" here: the height stays 1.0.
    EXPECT_FLOAT_EQ(m_pkType->GetTextureHeight(), 1.0f);
    for (std::uint32_t i = 0; i < 20; ++i) {
        EXPECT_TRUE(m_pkType->GetMark(i)->IsReleased());
        EXPECT_FALSE(m_pkType->GetMark(i)->IsActive());
    }

    std::vector<CVoskGameObjectSkidMark*> taken;
    for (int i = 0; i < 20; ++i) {
        CVoskGameObjectSkidMark* mark = Obtain(NiPoint3(float(i), 5, 0));
        ASSERT_NE(mark, nullptr);
        EXPECT_TRUE(mark->IsActive());
        EXPECT_FALSE(mark->IsReleased());
        taken.push_back(mark);
    }
    // The 21st skid gets no mark, and no mark is made for it.
    EXPECT_EQ(Obtain(), nullptr);
    EXPECT_EQ(m_pkType->GetMarkCount(), 20u);

    // A used mark comes back empty, at its new place, on its next turn.
    TestWheel wheel;
    CVoskGameObjectSkidMark* mark = taken[3];
    for (int i = 0; i < 4; ++i) {
        wheel.m_kPosition = NiPoint3(0, float(i) * 3.0f, 4);
        mark->AddPoint(&wheel, float(i) * 0.03f);
    }
    EXPECT_GT(mark->GetStrip()->GetActiveLength(), 0);
    const std::uint32_t use = mark->GetUse();
    mark->Release();
    EXPECT_FALSE(mark->IsActive());
    EXPECT_EQ(Obtain(NiPoint3(7, 8, 9)), mark);
    EXPECT_EQ(mark->GetUse(), use + 1);
    EXPECT_EQ(mark->GetVertexCount(), 0);
    EXPECT_EQ(mark->GetStrip()->GetActiveLength(), 0);
    EXPECT_FLOAT_EQ(mark->GetStrip()->GetBoundRadiusSquared(), 0.0f);
    EXPECT_EQ(mark->GetMarkNode()->GetTranslate(), NiPoint3(7, 8, 9));
    EXPECT_FLOAT_EQ(mark->GetStrip()->GetColors()[2].a, CTriStrip::kStartAlpha / 16.0f);
}

TEST_F(SkidMarkLevelTest, StraightRibbonCommitsFirstThreeThenOnePairPerInterval)
{
    CVoskGameObjectSkidMark* mark = Obtain();
    ASSERT_NE(mark, nullptr);
    TestWheel wheel;
    struct Step {
        std::int32_t count, active;
    };
    // 2 units a frame along y, 0.01 s apart.
    const Step first[4] = {{2, 0}, {4, 2}, {6, 4}, {6, 6}};
    std::vector<float> commits;
    std::int32_t count = 0;
    for (int i = 0; i < 60; ++i) {
        const float t = float(i) * 0.01f;
        wheel.m_kPosition = NiPoint3(0, float(i) * 2.0f, 4);
        ASSERT_TRUE(mark->AddPoint(&wheel, t));
        if (i < 4) {
            EXPECT_EQ(mark->GetVertexCount(), first[i].count) << i;
            EXPECT_EQ(mark->GetStrip()->GetActiveLength(), first[i].active) << i;
        }
        if (mark->GetVertexCount() != count) {
            commits.push_back(t);
            count = mark->GetVertexCount();
        } else {
            // Between commits the end pair follows the wheel.
            EXPECT_EQ(mark->GetStrip()->GetActiveLength(), count);
            EXPECT_FLOAT_EQ(mark->GetStrip()->GetPositions()[count].y, float(i) * 2.0f);
        }
    }
    // The pairs lie across the wheel's path, 0.1 above the tyre's bottom.
    const NiPoint3* v = mark->GetStrip()->GetPositions();
    EXPECT_FLOAT_EQ(v[0].x, -1.5f);
    EXPECT_FLOAT_EQ(v[1].x, 1.5f);
    EXPECT_NEAR(v[5].z, 0.1f, 1e-6f);
    EXPECT_NEAR(v[5].x, 1.5f, 1e-6f);
    ASSERT_GT(commits.size(), 5u);
    for (std::size_t i = 3; i < commits.size(); ++i) {
        EXPECT_GT(commits[i] - commits[i - 1], 0.025f) << i;
        EXPECT_LE(commits[i] - commits[i - 1], 0.0301f) << i;
    }
}

TEST_F(SkidMarkLevelTest, ClosePointsAreDroppedEvenFarBelowAndMakeNoNaN)
{
    CVoskGameObjectSkidMark* mark = Obtain();
    TestWheel wheel;
    for (int i = 0; i < 3; ++i) {
        wheel.m_kPosition = NiPoint3(0, float(i) * 2.0f, 4);
        mark->AddPoint(&wheel, float(i) * 0.01f);
    }
    ASSERT_EQ(mark->GetVertexCount(), 6);
    const NiPoint3 before = mark->GetStrip()->GetPositions()[6];
    wheel.m_kPosition = NiPoint3(1.4f, 4.0f, -6.0f);
    EXPECT_TRUE(mark->AddPoint(&wheel, 0.1f));
    EXPECT_EQ(mark->GetVertexCount(), 6);
    EXPECT_EQ(mark->GetStrip()->GetPositions()[6], before);
    // The same point again and again: dropped, nothing becomes NaN.
    for (int i = 0; i < 5; ++i)
        EXPECT_TRUE(mark->AddPoint(&wheel, 0.2f + float(i) * 0.05f));
    // A first point under a wheel turned to nothing: no NaN either.
    CVoskGameObjectSkidMark* other = Obtain();
    wheel.m_kRotation = NiMatrix3(0, 0, 0, 0, 0, 0, 0, 0, 0);
    other->AddPoint(&wheel, 0.0f);
    for (CVoskGameObjectSkidMark* m : {mark, other})
        for (int i = 0; i < 10; ++i) {
            const NiPoint3& p = m->GetStrip()->GetPositions()[i];
            EXPECT_TRUE(std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z));
        }
}

TEST_F(SkidMarkLevelTest, TextureRunsBackAndForthWithinItsHeight)
{
    CVoskGameObjectSkidMark* mark = Obtain();
    mark->SetTextureScale(256.0f);
    TestWheel wheel;
    // 20 units a point, every point committed: du = 2 per pair.
    for (int i = 0; i < 30; ++i) {
        wheel.m_kPosition = NiPoint3(0, float(i) * 20.0f, 4);
        mark->AddPoint(&wheel, float(i) * 0.03f);
    }
    const NiPoint2* uv = mark->GetStrip()->GetTextureCoords();
    float highest = 0.0f;
    bool fell = false, roseAgain = false;
    for (int i = 2; i < mark->GetVertexCount(); i += 2) {
        EXPECT_GE(uv[i].x, 0.0f) << i;
        EXPECT_LT(uv[i].x, 8.0f) << i;
        EXPECT_FLOAT_EQ(uv[i].x, uv[i + 1].x) << i;
        highest = std::max(highest, uv[i].x);
        fell = fell || uv[i].x < uv[i - 2].x;
        roseAgain = roseAgain || (fell && uv[i].x > uv[i - 2].x);
    }
    EXPECT_FLOAT_EQ(highest, 6.0f);
    EXPECT_TRUE(fell);
    EXPECT_TRUE(roseAgain);
}

TEST(SkidMarkBendTest, RibbonBendsWhenItsSidesDiffer)
{
    struct Case {
        float a, b, w2;
        bool bends;
    } cases[] = {
        {9.0f, 9.0f, 9.0f, false},  // straight
        {13.5f, 9.0f, 9.0f, true},  // sides differ by half the width squared
        {10.35f, 9.0f, 9.0f, true}, // by 15 %
        {9.45f, 9.0f, 9.0f, false}, // by 5 %
        {6.0f, 2.0f, 9.0f, false},  // both short
        {0.0f, 0.0f, 0.0f, true},   // no width, two equal points: no 0 / 0
        {5.0f, 0.0f, 0.0f, true},   {8.0f, 0.0f, 9.0f, true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(CVoskGameObjectSkidMark::RibbonBends(c.a, c.b, c.w2), c.bends)
            << c.a << " " << c.b << " " << c.w2;
}

TEST_F(SkidMarkLevelTest, MarkWithoutPointsEndsFadesAndIsFreed)
{
    CVoskGameObjectSkidMark* mark = Obtain();
    TestWheel wheel;
    float t = 0.0f;
    for (int i = 0; i < 10; ++i, t += 0.03f) {
        wheel.m_kPosition = NiPoint3(0, float(i) * 3.0f, 4);
        mark->AddPoint(&wheel, t);
    }
    const float last = t - 0.03f;
    const std::int32_t end = mark->GetStrip()->GetActiveLength();
    const float start = mark->GetStrip()->GetColors()[10].a;
    mark->Update(Frame(last + 0.05f));
    EXPECT_FALSE(mark->IsFading());
    mark->Update(Frame(last + 0.12f));
    ASSERT_TRUE(mark->IsFading());
    EXPECT_FLOAT_EQ(mark->GetFadeTimer().m_fDuration, 15.0f);
    EXPECT_FLOAT_EQ(mark->GetStrip()->GetColors()[end].a, 0.0f);
    EXPECT_FLOAT_EQ(mark->GetStrip()->GetColors()[end + 1].a, 0.0f);

    // The fade runs from the next update; its first 30 % change nothing.
    const float fadeStart = last + 0.2f;
    float freedAt = -1.0f;
    for (float s = 0.0f; s < 15.5f && freedAt < 0.0f; s += 0.05f) {
        mark->Update(Frame(fadeStart + s));
        const float a = mark->GetStrip()->GetColors()[10].a;
        if (s < 4.45f) {
            ASSERT_FLOAT_EQ(a, start) << s;
        }
        if (s > 5.9f && s < 6.0f) {
            EXPECT_NEAR(a, start * (15.0f - s) / 15.0f / 0.7f, start * 0.01f) << s;
        }
        if (mark->IsReleased())
            freedAt = s;
    }
    // Freed once the factor falls below 0.01 (the last 0.15 s).
    EXPECT_GT(freedAt, 14.8f);
    EXPECT_LT(freedAt, 14.91f);
    EXPECT_FALSE(mark->IsActive());
    EXPECT_EQ(m_pkType->GetFreeCount(), 20u);
}

TEST_F(SkidMarkLevelTest, MarkWithoutTrianglesIsFreedWhenItEnds)
{
    CVoskGameObjectSkidMark* mark = Obtain();
    TestWheel wheel;
    mark->AddPoint(&wheel, 1.0f);
    EXPECT_FALSE(mark->HasTriangles());
    mark->Update(Frame(1.2f));
    EXPECT_TRUE(mark->IsReleased());
}

} // namespace
