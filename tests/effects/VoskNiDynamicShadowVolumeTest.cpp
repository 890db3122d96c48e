// Shadow volume: the box caster's shadow from a sun straight above on a
// ground skin, the height fade, the rebuild rule (still, moved, turned), the
// softening duplicates, receivers above the object, the light without a sun
// and the alpha step of long frames.
#include "effects/VoskNiDynamicShadowVolume.h"
#include "ShadowTestSupport.h"
#include "engine/geometry/NiTriShape.h"
#include "engine/scene/NiLight.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>

using namespace shadow_test;

namespace {

// A scene with a ground skin and a sun 10000 units above the object.
struct VolumeScene : ShadowScene {
    explicit VolumeScene(bool sun = true, float groundZ = 0.0f)
    {
        viz->AddGround(1000.0f, groundZ);
        if (sun) {
            light = new NiDirectionalLight;
            light->SetTranslate(NiPoint3(0, 0, 10000));
            level->GetSceneRoot()->AttachChild(light);
            level->GetSceneRoot()->Update(0.0f, true);
            manager->SetSunLight(light, 0);
        }
        volume = std::make_unique<CVoskNiDynamicShadowVolume>(
            VoskString("missing.nif"), VoskString("ShadowNode"), 40.0f, 100.0f, nullptr, object);
        volume->Activate(body, manager);
    }
    ~VolumeScene()
    {
        volume.reset();
        if (light)
            manager->ClearSunLight();
    }
    float Area() const
    {
        const NiPoint3* v = volume->GetShape()->GetModelData()->GetVertices();
        float area = 0.0f;
        for (std::uint32_t i = 0; i + 2 < volume->GetUsedVertices(); i += 3)
            area += 0.5f * (v[i + 1] - v[i]).Cross(v[i + 2] - v[i]).Length();
        return area;
    }
    // The height factor from the nearest drawn vertex (lifted by 1 after the fade).
    float HeightFactor() const
    {
        const NiPoint3* v = volume->GetShape()->GetModelData()->GetVertices();
        const NiPoint3 p = car->GetWorldTranslate();
        float nearest = 1e9f;
        for (std::uint32_t i = 0; i < volume->GetUsedVertices(); ++i)
            nearest = std::min(nearest, (v[i] - NiPoint3(0, 0, 1) - p).Length());
        const float h = nearest - 40.0f;
        return h <= 0.0f ? 1.0f : (h < 60.0f ? 1.0f - h / 60.0f : 0.0f);
    }
    float VertexAlpha() const { return volume->GetShape()->GetModelData()->GetColors()[0].a; }

    NiPointer<NiLight> light;
    std::unique_ptr<CVoskNiDynamicShadowVolume> volume;
};

} // namespace

TEST(VoskNiDynamicShadowVolumeTest, BoxShadowFromAboveWithDuplicates)
{
    VolumeScene scene;
    scene.MoveTo(NiPoint3(0, 0, 5)); // every shadow vertex within 40 units
    scene.volume->UpdateFade(1.0f);  // fully faded in, then the first build
    CVoskNiDynamicShadowVolume& volume = *scene.volume;
    EXPECT_EQ(volume.GetShape()->GetParent(), scene.car);
    EXPECT_EQ(volume.GetCasterMesh()->GetParent(), scene.car);
    EXPECT_TRUE(volume.GetCasterMesh()->GetAppCulled());
    EXPECT_EQ(volume.GetVolumeLight(), NiPoint3(0, 0, 10000)); // no parent yet at the light step
    ASSERT_GT(volume.GetUsedVertices(), 0u);
    // The 50 x 80 box top (z 16 at the object's height 5) seen from the sun.
    const float scale = 10000.0f / (10000.0f - 16.0f);
    EXPECT_NEAR(scene.Area(), 4000.0f * scale * scale, 4.0f);
    const NiPoint3* v = volume.GetShape()->GetModelData()->GetVertices();
    for (std::uint32_t i = 0; i < volume.GetUsedVertices(); ++i) {
        EXPECT_FLOAT_EQ(v[i].z, 1.0f);
        EXPECT_LE(std::abs(v[i].x), 25.1f);
        EXPECT_LE(std::abs(v[i].y), 40.2f);
    }
    EXPECT_FLOAT_EQ(volume.GetAlpha(), 1.0f);
    EXPECT_FALSE(volume.GetShape()->GetAppCulled());

    // Two duplicates at half the alpha each, shifted by (0.1, 0, 0.1) and (0, 0.1, 0.1).
    EXPECT_FLOAT_EQ(scene.VertexAlpha(), 0.5f);
    ASSERT_EQ(volume.GetDuplicateSlots(), 2u);
    const NiPoint3 offsets[2] = {{0.1f, 0, 0.1f}, {0, 0.1f, 0.1f}};
    for (std::uint32_t i = 0; i < 2; ++i) {
        NiTriShape* duplicate = volume.GetDuplicate(i);
        ASSERT_NE(duplicate, nullptr);
        EXPECT_STREQ(duplicate->GetName(), "ShadowDuplicate");
        EXPECT_EQ(duplicate->GetModelData(), volume.GetShape()->GetModelData());
        EXPECT_FALSE(duplicate->GetAppCulled());
        const NiPoint3 shift = duplicate->GetWorldTranslate() - volume.GetShape()->GetWorldTranslate();
        EXPECT_NEAR((shift - offsets[i]).Length(), 0.0f, 1e-4f);
    }

    // Duplicates off: the copies hide and the shape keeps the whole alpha.
    volume.m_bDuplicatesEnabled = false;
    volume.m_bForceRebuild = true;
    volume.UpdateFade(0.1f);
    EXPECT_FLOAT_EQ(scene.VertexAlpha(), 1.0f);
    EXPECT_TRUE(volume.GetDuplicate(0)->GetAppCulled());
}

TEST(VoskNiDynamicShadowVolumeTest, RebuildsOnlyWhenMovedOrTurned)
{
    VolumeScene scene;
    CVoskNiDynamicShadowVolume& volume = *scene.volume;
    scene.MoveTo(NiPoint3(0, 0, 5));
    volume.UpdateFade(1.0f);
    const std::uint32_t builds = volume.GetRebuildCount();

    // Standing still keeps shadow and alpha, whatever the target does.
    volume.m_fOpacity = 0.2f;
    scene.MoveTo(NiPoint3(0.3f, 0.3f, 5));
    volume.UpdateFade(1.0f);
    EXPECT_EQ(volume.GetRebuildCount(), builds);
    EXPECT_FLOAT_EQ(volume.GetAlpha(), 1.0f);

    // Turned about 5 degrees: still the same; about 9 degrees: rebuilt.
    NiMatrix3 turn;
    turn.FromEulerAnglesZXY(5.0f * 3.14159265f / 180.0f, 0.0f, 0.0f);
    scene.car->SetRotate(turn);
    scene.MoveTo(NiPoint3(0.3f, 0.3f, 5));
    volume.UpdateFade(0.1f);
    EXPECT_EQ(volume.GetRebuildCount(), builds);
    turn.FromEulerAnglesZXY(9.0f * 3.14159265f / 180.0f, 0.0f, 0.0f);
    scene.car->SetRotate(turn);
    scene.MoveTo(NiPoint3(0.3f, 0.3f, 5));
    volume.UpdateFade(1.0f);
    EXPECT_EQ(volume.GetRebuildCount(), builds + 1);
    EXPECT_NEAR(volume.GetAlpha(), 0.2f * scene.HeightFactor(), 1e-5f);

    // Moved 0.6 units: rebuilt.
    scene.MoveTo(NiPoint3(0.9f, 0.3f, 5));
    volume.UpdateFade(1.0f);
    EXPECT_EQ(volume.GetRebuildCount(), builds + 2);
}

TEST(VoskNiDynamicShadowVolumeTest, HeightFadeAndLongFrames)
{
    // Heights of the object whose nearest shadow vertex is about 40, 70 and
    // 100 or more units away (the nearest vertex lies 35.4 units aside).
    const struct {
        float height, factor;
    } cases[] = {{5.0f, 1.0f}, {60.6f, 0.5f}, {93.6f, 0.0f}, {160.0f, 0.0f}};
    for (const auto& c : cases) {
        VolumeScene scene;
        scene.MoveTo(NiPoint3(0, 0, c.height));
        scene.volume->UpdateFade(1.0f);
        SCOPED_TRACE(c.height);
        EXPECT_NEAR(scene.HeightFactor(), c.factor, 0.01f);
        EXPECT_NEAR(scene.volume->GetAlpha(), scene.HeightFactor(), 1e-4f);
        EXPECT_EQ(scene.volume->GetShape()->GetAppCulled(), scene.volume->GetAlpha() <= 0.01f);
    }

    // Frames of 0.3 s and longer: alpha reaches its target and never passes it.
    for (float delta : {0.3f, 0.6f, 5.0f}) {
        VolumeScene scene;
        scene.MoveTo(NiPoint3(0, 0, 60.6f));
        scene.volume->UpdateFade(delta);
        const float target = scene.HeightFactor() * scene.volume->GetIntensity();
        EXPECT_NEAR(scene.volume->GetAlpha(), target, 1e-4f) << delta;
        EXPECT_GE(scene.VertexAlpha(), 0.0f);
        EXPECT_LE(scene.VertexAlpha(), 1.0f);
    }
}

TEST(VoskNiDynamicShadowVolumeTest, ReceiverAboveTheObjectAndNoSun)
{
    // Ground 500 units above the object, between it and the sun.
    VolumeScene above(true, 500.0f);
    above.volume->UpdateFade(1.0f);
    EXPECT_EQ(above.volume->GetUsedVertices(), 0u);
    EXPECT_TRUE(above.volume->GetShape()->GetAppCulled());

    // Without a sun the light stays where it was (far away at the start).
    VolumeScene dark(false);
    dark.volume->UpdateFade(1.0f);
    EXPECT_EQ(dark.volume->GetVolumeLight(), NiPoint3(50000, 0, 50000));
    EXPECT_GT(dark.volume->GetUsedVertices(), 0u);
}
