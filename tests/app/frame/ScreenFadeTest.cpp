// Screen fade: the quadratic alpha ramp, the start rules and the end state.
#include "app/frame/VoskGameObjectScreenFade.h"
#include "engine/render/NiScreenPolygon.h"

#include <gtest/gtest.h>

namespace {

float Alpha(const CVoskGameObjectScreenFade& fade) { return fade.GetPolygon()->GetColors()[2].a; }

TEST(ScreenFadeTest, FadeInFollowsAQuadraticRampAndStaysAtItsEnd)
{
    CVoskGameObjectScreenFade fade;
    fade.Start(CVoskGameObjectScreenFade::FADE_IN, NiColorA(0.2f, 0.4f, 0.6f, 0.5f), 1.0f);
    ASSERT_TRUE(fade.IsActive());
    ASSERT_NE(fade.GetPolygon(), nullptr);
    EXPECT_EQ(fade.GetPolygon()->GetVertexCount(), 4u);
    EXPECT_EQ(fade.GetPolygon()->GetVertices()[2].x, 1.0f);
    EXPECT_EQ(fade.GetPolygon()->GetColors()[0].r, 0.2f);

    fade.Update(0.3f); // the first update only starts the clock
    EXPECT_EQ(Alpha(fade), 0.0f);
    fade.Update(0.5f);
    EXPECT_FLOAT_EQ(Alpha(fade), 0.25f);
    EXPECT_TRUE(fade.IsRunning());
    fade.Update(0.5f);
    EXPECT_EQ(Alpha(fade), 1.0f);
    EXPECT_FALSE(fade.IsRunning());
    EXPECT_TRUE(fade.IsActive()); // completed, still drawn
    fade.Update(3.0f);
    EXPECT_EQ(Alpha(fade), 1.0f);

    // A start while active does nothing, even once completed.
    fade.Start(CVoskGameObjectScreenFade::FADE_OUT, NiColorA(1, 1, 1, 1), 2.0f);
    fade.Update(0.1f);
    EXPECT_EQ(Alpha(fade), 1.0f);
    EXPECT_EQ(fade.GetPolygon()->GetColors()[0].r, 0.2f);

    // After a stop the next start takes the new colour and direction.
    fade.Stop();
    EXPECT_FALSE(fade.IsActive());
    fade.Start(CVoskGameObjectScreenFade::FADE_OUT, NiColorA(1, 1, 1, 1), 2.0f);
    EXPECT_EQ(fade.GetPolygon()->GetColors()[3].r, 1.0f);
    fade.Update(0.0f);
    EXPECT_EQ(Alpha(fade), 1.0f);
    fade.Update(1.0f);
    EXPECT_FLOAT_EQ(Alpha(fade), 0.75f);
}

TEST(ScreenFadeTest, TooShortFadesAndOtherDirectionsDoNothing)
{
    CVoskGameObjectScreenFade fade;
    fade.Start(CVoskGameObjectScreenFade::FADE_IN, NiColorA(0, 0, 0, 1), 0.0005f);
    EXPECT_FALSE(fade.IsActive());
    EXPECT_EQ(fade.GetPolygon(), nullptr);

    fade.Start(7, NiColorA(0, 0, 0, 0.3f), 1.0f);
    fade.Update(0.0f);
    fade.Update(0.5f);
    EXPECT_EQ(Alpha(fade), 0.3f); // the alpha is left as it is
    fade.Render(1);               // no renderer: nothing to draw, no harm
}

} // namespace
