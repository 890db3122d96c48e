/*
 * Checks how a scene object loads scene files, gathers their cameras, swaps its root and builds a
 * default camera. Each test writes small scenes with SaveScene and loads them back under the same
 * path, so what comes out is looked up by name or position. One scene object goes through several
 * loads in a row, because the rules of interest are what a later load, failed or not, does to the
 * root, cameras and file name left by the one before.
 */
#include "app/AppTestSupport.h"

#include "app/scene/VoskNiScene.h"
#include "engine/render/NiCamera.h"
#include "engine/scene/NiMaterialProperty.h"
#include "engine/scene/NiWireframeProperty.h"

#include <cmath>

namespace {

using apptest::MakeNode;
using apptest::MakeStrip;

class VoskNiSceneTest : public AppSceneTest {};

TEST_F(VoskNiSceneTest, LoadReportsBothFailuresAndKeepsTheOldRoot)
{
    NiPointer<NiNode> first = MakeNode("First");
    first->AttachChild(MakeNode("Child"));
    NiPointer<NiCamera> camera = new NiCamera;
    camera->SetName("Cam");
    first->AttachChild(camera);
    SaveScene("data/first.nif", {first});
    NiPointer<NiMaterialProperty> material = new NiMaterialProperty;
    // The file is readable but its first object is a property, so loading gets past the file stage
    // and fails on the type check.
    SaveScene("data/material.nif", {material});

    CVoskRCPtr<CVoskNiScene> scene = new CVoskNiScene;
    VoskString error;
    ASSERT_TRUE(scene->Load("data/first.nif", error, false)) << error.GetChars();
    NiPointer<NiNode> root = scene->GetRoot();
    ASSERT_TRUE(root);
    EXPECT_STREQ(root->GetName(), "First");
    ASSERT_EQ(scene->GetCameras().GetCount(), 1u);
    EXPECT_STREQ(scene->GetCameras().GetCurrent()->GetCamera()->GetName(), "Cam");

    EXPECT_FALSE(scene->Load("data/missing.nif", error, false));
    EXPECT_STREQ(error.GetChars(),
                 "Cannot load file data/missing.nif (error 1, [data/missing.nif cannot load file])");
    EXPECT_FALSE(scene->Load("data/material.nif", error, false));
    EXPECT_STREQ(error.GetChars(), "Cannot load file data/material.nif; object[0] is not a NiNode");
    EXPECT_EQ(scene->GetRoot(), root.Get());
    EXPECT_EQ(scene->GetCameras().GetCount(), 1u);
    // A failed load still replaces the file name, so afterwards GetFileName and GetRoot belong to
    // different files.
    EXPECT_STREQ(scene->GetFileName().GetChars(), "data/material.nif");
}

TEST_F(VoskNiSceneTest, SecondLoadEmptiesTheFirstRootAndMovesTheRootProperty)
{
    NiPointer<NiNode> first = MakeNode("First");
    first->AttachChild(MakeNode("Child"));
    first->AttachChild(new NiCamera);
    SaveScene("first.nif", {first});
    NiPointer<NiNode> second = MakeNode("Second");
    NiPointer<NiNode> arm = MakeNode("Arm");
    second->AttachChild(arm);
    arm->AttachChild(new NiCamera);
    arm->AttachChild(new NiCamera);
    SaveScene("second.nif", {second});

    CVoskRCPtr<CVoskNiScene> scene = new CVoskNiScene;
    NiPointer<NiWireframeProperty> wire = new NiWireframeProperty;
    // Set while there is no root yet; the property is attached once a load brings one.
    scene->SetRootProperty(wire);
    VoskString error;
    ASSERT_TRUE(scene->Load("first.nif", error, false));
    // This reference keeps the first root alive through the second load, so that its emptied state
    // can be read.
    NiPointer<NiNode> old = scene->GetRoot();
    EXPECT_EQ(old->GetProperty(NiProperty::WIREFRAME), wire.Get());

    ASSERT_TRUE(scene->Load("second.nif", error, true));
    EXPECT_EQ(old->GetChildCount(), 0u);
    EXPECT_EQ(old->GetProperty(NiProperty::WIREFRAME), nullptr);
    EXPECT_EQ(scene->GetRoot()->GetProperty(NiProperty::WIREFRAME), wire.Get());
    ASSERT_EQ(scene->GetCameras().GetCount(), 2u);
    // Detached cameras leave the arm.
    NiNode* loadedArm = NiDynamicCast<NiNode>(scene->GetRoot()->GetAt(0));
    ASSERT_TRUE(loadedArm);
    EXPECT_EQ(loadedArm->GetChildCount(), 0u);

    scene->SetRoot(nullptr);
    EXPECT_EQ(scene->GetRoot(), nullptr);
    // The old root is still alive here, so a count of 2 also shows that neither root kept a
    // reference to the property.
    EXPECT_EQ(wire->GetRefCount(), 2u) << "held by the test and the scene only";
}

TEST_F(VoskNiSceneTest, DefaultCameraAimsAtTheBound)
{
    CVoskRCPtr<CVoskNiScene> scene = new CVoskNiScene;
    EXPECT_TRUE(scene->AddDefaultCamera().IsNull()) << "no root";
    // Must also work without a root, as nothing has been loaded yet.
    scene->RemoveAllChildren();
    EXPECT_EQ(scene->GetCameras().GetCount(), 0u);

    // A point-sized scene: the camera sits at the centre with the fixed turn.
    NiPointer<NiNode> small = MakeNode("Small");
    small->SetTranslate(NiPoint3(1.0f, 2.0f, 3.0f));
    SaveScene("small.nif", {small});
    VoskString error;
    ASSERT_TRUE(scene->Load("small.nif", error, false));
    EXPECT_EQ(scene->GetCameras().GetCount(), 0u);
    CVoskRCPtr<CVoskNiCamera> fixed = scene->AddDefaultCamera();
    ASSERT_TRUE(fixed.IsValid());
    EXPECT_EQ(scene->GetCameras().GetCount(), 1u);
    NiCamera* camera = fixed->GetCamera();
    EXPECT_EQ(camera->GetTranslate(), scene->GetRoot()->GetWorldBound().m_kCenter);
    EXPECT_NEAR(camera->GetWorldDirection().x, 1.0f, 1e-6f);
    // Only the axis matters here, so an up vector along plus or minus z passes.
    EXPECT_NEAR(std::fabs(camera->GetWorldUpVector().z), 1.0f, 1e-6f);
    EXPECT_NEAR(camera->GetFrustum().m_fRight, 0.364983f, 1e-6f);
    EXPECT_EQ(camera->GetFrustum().m_fFar, 5000.0f);
    // Follows from the frustum: twice the arctangent of 0.364983 is about 40.10 degrees.
    EXPECT_NEAR(fixed->GetHorizontalFieldOfView(), 40.1f, 0.01f);

    // A real scene: placed off the centre and looking at it.
    NiPointer<NiNode> big = MakeNode("Big");
    big->AttachChild(MakeStrip(4));
    SaveScene("big.nif", {big});
    ASSERT_TRUE(scene->Load("big.nif", error, false));
    // The default camera added for the small scene is dropped by the new load.
    EXPECT_EQ(scene->GetCameras().GetCount(), 0u);
    CVoskRCPtr<CVoskNiCamera> aimed = scene->AddDefaultCamera();
    const NiBound& bound = scene->GetRoot()->GetWorldBound();
    // Makes sure the strip has real extent, otherwise this would repeat the point-sized case.
    ASSERT_GT(bound.m_fRadius, 0.1f);
    NiPoint3 toCentre = bound.m_kCenter - aimed->GetCamera()->GetWorldTranslate();
    toCentre.Normalize();
    // The dot product of two unit vectors reaches 1 only when they point the same way.
    EXPECT_NEAR(aimed->GetCamera()->GetWorldDirection().Dot(toCentre), 1.0f, 1e-5f);
    EXPECT_GT(aimed->GetCamera()->GetWorldUpVector().z, 0.0f);

    // With a root present, its children and the camera list go but the root itself stays.
    scene->RemoveAllChildren();
    EXPECT_EQ(scene->GetRoot()->GetChildCount(), 0u);
    EXPECT_EQ(scene->GetCameras().GetCount(), 0u);
}

} // namespace
