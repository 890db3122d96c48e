/*
 * Checks the camera wrapper's arithmetic and its effect on the scene graph. Frustum extents are
 * converted to angles and back, and viewport presets are chosen by player and player count.
 * Wrapping can take a camera out of its parent while keeping its place in the world, and a camera
 * list does the same for a whole scene. The last test covers a quick world transform update, whose
 * modes differ in whether the parent's scale is applied.
 */
#include "app/scene/VoskNiCamera.h"
#include "app/scene/VoskNiTransform.h"
#include "engine/render/NiCamera.h"
#include "engine/scene/NiNode.h"

#include <gtest/gtest.h>

namespace {

TEST(VoskNiCameraTest, FieldOfViewAndFrustumConvert)
{
    // The extents are measured at distance 1, so a full angle is twice the arctangent of a half
    // extent: 2·atan(0.25) is 28.07 degrees and 2·atan(0.1875) is 21.24.
    NiFrustum f;
    f.m_fLeft = -0.25f;
    f.m_fRight = 0.25f;
    f.m_fTop = 0.1875f;
    f.m_fBottom = -0.1875f;
    float h = 0.0f;
    float v = 0.0f;
    FrustumToFieldOfView(f, h, v);
    EXPECT_NEAR(h, 28.07f, 0.01f);
    EXPECT_NEAR(v, 21.24f, 0.01f);

    NiPointer<NiCamera> camera = new NiCamera;
    f.m_fNear = 2.0f;
    f.m_fFar = 900.0f;
    camera->SetFrustum(f);
    CVoskRCPtr<CVoskNiCamera> wrapper = new CVoskNiCamera(camera, false);
    EXPECT_NEAR(wrapper->GetHorizontalFieldOfView(), 28.07f, 0.01f);
    // Half of 90 degrees has a tangent of 1, so all four sides move to ±1. The near and far
    // distances must stay as they were.
    wrapper->SetFieldOfView(90.0f, 90.0f);
    const NiFrustum& g = camera->GetFrustum();
    EXPECT_NEAR(g.m_fLeft, -1.0f, 1e-6f);
    EXPECT_NEAR(g.m_fRight, 1.0f, 1e-6f);
    EXPECT_NEAR(g.m_fTop, 1.0f, 1e-6f);
    EXPECT_NEAR(g.m_fBottom, -1.0f, 1e-6f);
    EXPECT_EQ(g.m_fNear, 2.0f);
    EXPECT_EQ(g.m_fFar, 900.0f);
    EXPECT_EQ(wrapper->GetHorizontalFieldOfView(), 90.0f);
    EXPECT_FLOAT_EQ(wrapper->GetAspect(), 1.0f);

    // Half-height viewports double the aspect; other presets change nothing.
    wrapper->ScaleFrustumForHalfScreen(3);
    EXPECT_FLOAT_EQ(wrapper->GetAspect(), 1.0f);
    // Preset 2 is full width at half height, so the aspect goes from 1 to 2. Preset 3 halves both
    // sides and needs no correction.
    wrapper->ScaleFrustumForHalfScreen(2);
    EXPECT_NEAR(wrapper->GetAspect(), 2.0f, 1e-5f);

    // The standard extents are 0.5 by 0.375, a ratio of 4:3; the far distance set earlier
    // survives.
    SetStandardCameraFrustum(wrapper.Get());
    EXPECT_EQ(camera->GetFrustum().m_fLeft, -0.5f);
    EXPECT_EQ(camera->GetFrustum().m_fTop, 0.375f);
    EXPECT_EQ(camera->GetFrustum().m_fFar, 900.0f);
}

TEST(VoskNiCameraTest, ViewportPresetsAndSplitScreen)
{
    struct Case {
        int preset;
        VoskViewportRect rect;
    };
    // Each rectangle lists left, right, top, bottom, with y growing upwards. Presets 1 and 2 are
    // the upper and lower halves, 3 to 6 the quarters, and 0 or an unknown number the full screen.
    const Case cases[] = {
        {0, {0, 1, 1, 0}},       {1, {0, 1, 1, 0.5f}},    {2, {0, 1, 0.5f, 0}},
        {3, {0, 0.5f, 1, 0.5f}}, {4, {0.5f, 1, 1, 0.5f}}, {5, {0, 0.5f, 0.5f, 0}},
        {6, {0.5f, 1, 0.5f, 0}}, {7, {0, 1, 1, 0}},       {-1, {0, 1, 1, 0}},
    };
    for (const Case& c : cases) {
        VoskViewportRect r;
        GetViewportPreset(c.preset, r);
        EXPECT_EQ(r.m_fLeft, c.rect.m_fLeft) << c.preset;
        EXPECT_EQ(r.m_fRight, c.rect.m_fRight) << c.preset;
        EXPECT_EQ(r.m_fTop, c.rect.m_fTop) << c.preset;
        EXPECT_EQ(r.m_fBottom, c.rect.m_fBottom) << c.preset;
    }
    // Rows are player counts, columns player indices. Two players get the halves, three get the
    // upper half and two lower quarters, four get the quarters. An index past the last player
    // takes the last player's preset, and counts outside 2..4 give the full screen.
    const int expected[5][4] = {{0, 0, 0, 0}, {0, 0, 0, 0}, {1, 2, 2, 2}, {1, 5, 6, 6}, {3, 4, 5, 6}};
    for (int players = 0; players <= 4; ++players) {
        for (int player = 0; player < 4; ++player)
            EXPECT_EQ(GetSplitScreenViewportPreset(player, players), expected[players][player]) << players;
    }
    EXPECT_EQ(GetSplitScreenViewportPreset(5, 3), 6);
    EXPECT_EQ(GetSplitScreenViewportPreset(0, 5), 0);

    NiPointer<NiCamera> camera = new NiCamera;
    CVoskRCPtr<CVoskNiCamera> wrapper = new CVoskNiCamera(camera, false);
    wrapper->SetViewportPreset(4);
    EXPECT_EQ(camera->GetViewPort().m_left, 0.5f);
    EXPECT_EQ(camera->GetViewPort().m_bottom, 0.5f);
}

TEST(VoskNiCameraTest, DetachKeepsPlacementOfANestedCamera)
{
    NiPointer<NiNode> root = new NiNode;
    NiPointer<NiNode> arm = new NiNode;
    root->SetTranslate(NiPoint3(10.0f, 0.0f, 0.0f));
    arm->SetTranslate(NiPoint3(0.0f, 5.0f, 0.0f));
    root->AttachChild(arm);
    NiPointer<NiCamera> camera = new NiCamera;
    camera->SetTranslate(NiPoint3(0.0f, 0.0f, 1.0f));
    arm->AttachChild(camera);
    // World transforms must be current before the camera is detached, because the placement it
    // keeps is taken from them: (10, 0, 0) + (0, 5, 0) + (0, 0, 1).
    root->Update(0.0f, true);

    CVoskRCPtr<CVoskNiCamera> wrapper = new CVoskNiCamera(camera, true);
    EXPECT_EQ(camera->GetParent(), nullptr);
    EXPECT_EQ(arm->GetChildCount(), 0u);
    // The wrapper remembers the former parent as its scene, although the camera is no longer its
    // child.
    EXPECT_EQ(wrapper->GetScene(), arm.Get());
    EXPECT_EQ(camera->GetTranslate(), NiPoint3(10.0f, 5.0f, 1.0f));
    EXPECT_EQ(camera->GetWorldTranslate(), NiPoint3(10.0f, 5.0f, 1.0f));
    EXPECT_FALSE(wrapper->Detach()) << "nothing left to detach from";
}

TEST(VoskNiCameraTest, CameraListCollectsEveryCameraOfTheScene)
{
    CVoskNiCameraList list;
    list.Init();
    EXPECT_EQ(list.GetCurrent(), nullptr);

    NiPointer<NiNode> empty = new NiNode;
    list.Collect(empty, nullptr, false);
    // An empty scene still counts as collected, which differs from a list that has only been
    // initialised.
    EXPECT_TRUE(list.IsCollected());
    EXPECT_EQ(list.GetCount(), 0u);
    EXPECT_EQ(list.GetCurrent(), nullptr);

    NiPointer<NiNode> root = new NiNode;
    NiPointer<NiNode> inner = new NiNode;
    root->AttachChild(inner);
    NiPointer<NiCamera> a = new NiCamera;
    NiPointer<NiCamera> b = new NiCamera;
    root->AttachChild(a);
    inner->AttachChild(b);
    list.Collect(root, nullptr, true);
    ASSERT_EQ(list.GetCount(), 2u);
    // Depth first: the inner node's camera comes before the root's own.
    EXPECT_EQ(list.GetCurrent()->GetCamera(), b.Get());
    EXPECT_EQ(list.GetAt(1)->GetCamera(), a.Get());
    EXPECT_EQ(b->GetParent(), nullptr);
    // The scene is the node given to Collect, not the inner node that held this camera.
    EXPECT_EQ(b->GetScene(), root.Get());
    list.Clear();
    EXPECT_EQ(list.GetCount(), 0u);
    // Released wrappers unlink the scene again.
    EXPECT_EQ(b->GetScene(), nullptr);
}

TEST(VoskNiCameraTest, FastWorldUpdateModes)
{
    NiPointer<NiNode> parent = new NiNode;
    parent->SetScale(2.0f);
    parent->SetTranslate(NiPoint3(1.0f, 0.0f, 0.0f));
    NiPointer<NiNode> child = new NiNode;
    child->SetTranslate(NiPoint3(0.0f, 3.0f, 0.0f));
    NiPointer<NiNode> leaf = new NiNode;
    leaf->SetTranslate(NiPoint3(0.0f, 0.0f, 1.0f));
    parent->AttachChild(child);
    child->AttachChild(leaf);
    parent->Update(0.0f, false);

    struct Case {
        int mode;
        NiPoint3 child;
        float scale;
        NiPoint3 leaf;
    };
    // Mode 0 adds translations and ignores the parent's scale: (1, 0, 0) + (0, 3, 0). Modes 1 and
    // 2 apply the scale of 2, which gives y = 6 for the child and z = 2 for the leaf.
    const Case cases[] = {
        {0, {1.0f, 3.0f, 0.0f}, 1.0f, {1.0f, 3.0f, 1.0f}},
        {1, {1.0f, 6.0f, 0.0f}, 2.0f, {1.0f, 6.0f, 2.0f}},
        {2, {1.0f, 6.0f, 0.0f}, 2.0f, {1.0f, 6.0f, 2.0f}},
    };
    for (const Case& c : cases) {
        const NiPoint3 before = leaf->GetWorldTranslate();
        UpdateWorldTransformsFast(child, true, c.mode);
        EXPECT_EQ(child->GetWorldTranslate(), c.child) << c.mode;
        EXPECT_EQ(child->GetWorldScale(), c.scale) << c.mode;
        EXPECT_EQ(leaf->GetWorldTranslate(), c.leaf) << c.mode;
        // Velocity is the plain change of position since the previous update, so the order of the
        // cases matters. The first moves the leaf from (1, 6, 2) to (1, 3, 1), giving (0, -3, -1),
        // and the third moves it nowhere.
        EXPECT_EQ(leaf->GetWorldVelocity(), c.leaf - before) << c.mode;
    }
    const NiTransform kept = child->GetWorldTransform();
    // Mode 7 is none of the modes above: the world transform stays as it was and the velocity
    // reads zero.
    UpdateWorldTransformsFast(child, false, 7);
    EXPECT_TRUE(child->GetWorldTransform() == kept);
    EXPECT_EQ(child->GetWorldVelocity(), NiPoint3::ZERO);
}

} // namespace
