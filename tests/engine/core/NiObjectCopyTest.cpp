// Copying whole graphs: every test scene's copy equals its source, owns its
// objects and shares its geometry data; graphs larger than the copy's own
// bookkeeping room still find each shared object's single copy; either side
// may be released first while the other lives on.
#include "engine/animation/NiKeyframeController.h"
#include "engine/animation/NiKeyframeManager.h"
#include "engine/animation/NiSequence.h"
#include "engine/core/NiObject.h"
#include "engine/core/NiStream.h"
#include "engine/geometry/NiGeometry.h"
#include "engine/geometry/NiTriShape.h"
#include "engine/scene/NiAVObject.h"
#include "engine/scene/NiMaterialProperty.h"
#include "engine/scene/NiNode.h"
#include "engine/scene/NiTimeController.h"
#include "engine/support/SceneLoops.h"
#include "engine/support/TestScenes.h"
#include "support/SceneStreamTestIO.h"

#include <gtest/gtest.h>

#include <string>
#include <unordered_set>
#include <vector>

namespace {

// Copies made as the geometry cache makes them: names kept.
NiPointer<NiObject> NamedCopy(NiObject* source)
{
    const unsigned int mode = NiObject::GetCopyNameMode();
    NiObject::SetCopyNameMode(NiObject::COPY_NAME_SAME);
    NiPointer<NiObject> copy = source->Copy();
    NiObject::SetCopyNameMode(mode);
    return copy;
}

// The scene objects below a root, depth first, children in slot order.
void CollectSceneObjects(NiObject* object, std::vector<NiAVObject*>& out)
{
    auto* av = NiDynamicCast<NiAVObject>(object);
    if (!av)
        return;
    out.push_back(av);
    if (auto* node = NiDynamicCast<NiNode>(av)) {
        for (unsigned int i = 0; i < node->GetArrayCount(); ++i)
            CollectSceneObjects(node->GetAt(i), out);
    }
}

std::vector<NiPointer<NiObject>> LoadRoots(const std::string& bytes)
{
    NiStream stream;
    std::vector<NiPointer<NiObject>> roots;
    if (!sceneio::LoadBytes(stream, bytes))
        return roots;
    for (unsigned int k = 0; k < stream.GetObjectCount(); ++k)
        roots.push_back(stream.GetObjectAt(k));
    return roots;
}

TEST(NiObjectCopyTest, EveryTestSceneCopiesEqualOwnedAndSharingGeometryData)
{
    const std::vector<testscenes::Scene> scenes = testscenes::MakeTestScenes();
    ASSERT_GT(scenes.size(), 40u);
    int graphs = 0;
    for (const testscenes::Scene& scene : scenes) {
        std::vector<NiPointer<NiObject>> roots = LoadRoots(scene.bytes);
        ASSERT_FALSE(roots.empty()) << scene.name;
        std::vector<NiPointer<NiObject>> copies;
        for (const NiPointer<NiObject>& root : roots) {
            NiPointer<NiObject> copy = NamedCopy(root);
            copies.push_back(copy);
            ASSERT_TRUE(copy) << scene.name;
            EXPECT_TRUE(root->IsSameAs(copy)) << scene.name;
            EXPECT_TRUE(copy->IsSameAs(root)) << scene.name;

            std::vector<NiAVObject*> from;
            std::vector<NiAVObject*> to;
            CollectSceneObjects(root, from);
            CollectSceneObjects(copy, to);
            ASSERT_EQ(from.size(), to.size()) << scene.name;
            if (from.size() > 1)
                ++graphs;
            const std::unordered_set<NiAVObject*> sources(from.begin(), from.end());
            for (std::size_t i = 0; i < from.size(); ++i) {
                // Scene objects are the copy's own; a copied child's parent is
                // the copied node; geometry data stays shared.
                EXPECT_EQ(sources.count(to[i]), 0u) << scene.name << " object " << i;
                if (i > 0 && from[i]->GetParent()) {
                    ASSERT_NE(to[i]->GetParent(), nullptr) << scene.name << " object " << i;
                    EXPECT_EQ(sources.count(to[i]->GetParent()), 0u) << scene.name << " object " << i;
                }
                if (auto* geometry = NiDynamicCast<NiGeometry>(from[i])) {
                    EXPECT_EQ(static_cast<NiGeometry*>(to[i])->GetModelData(), geometry->GetModelData())
                        << scene.name << " object " << i;
                }
                // Controllers of a copied object act on the copy.
                for (NiTimeController* c = to[i]->GetControllers(); c; c = c->GetNext()) {
                    if (auto* target = NiDynamicCast<NiAVObject>(c->GetTarget())) {
                        EXPECT_EQ(sources.count(target), 0u) << scene.name << " object " << i;
                    }
                }
            }
        }
        sceneloops::Release(copies);
        sceneloops::Release(roots);
    }
    EXPECT_GE(graphs, 3);
}

// Hundreds of shapes under one node, every one naming the same material:
// the material is copied once and every shape's copy names that one copy,
// and the children keep their slots, gaps included.
TEST(NiObjectCopyTest, LargeGraphSharesOneCopyOfASharedProperty)
{
    NiPointer<NiNode> root = new NiNode;
    NiPointer<NiMaterialProperty> material = new NiMaterialProperty;
    material->SetAlpha(0.25f);
    constexpr unsigned int kShapes = 700;
    for (unsigned int i = 0; i < kShapes; ++i) {
        NiPointer<NiNode> part = new NiNode;
        part->AttachProperty(material);
        root->SetChildAt(i * 2, part); // every other slot stays empty
    }
    NiPointer<NiObject> copyObject = NamedCopy(root);
    auto* copy = NiDynamicCast<NiNode>(copyObject.Get());
    ASSERT_TRUE(copy);
    EXPECT_TRUE(copy->IsSameAs(root));
    ASSERT_EQ(copy->GetArrayCount(), root->GetArrayCount());
    NiProperty* shared = nullptr;
    for (unsigned int i = 0; i < root->GetArrayCount(); ++i) {
        NiAVObject* child = copy->GetAt(i);
        if (i % 2) {
            EXPECT_EQ(child, nullptr) << i;
            continue;
        }
        ASSERT_NE(child, nullptr) << i;
        EXPECT_EQ(child->GetParent(), copy);
        NiProperty* property = child->GetPropertyList().GetHead();
        ASSERT_NE(property, nullptr);
        EXPECT_NE(property, material.Get());
        if (!shared)
            shared = property;
        EXPECT_EQ(property, shared) << i;
    }
    // The copy's array holds what storing the children one by one gives.
    NiPointer<NiNode> stepwise = new NiNode;
    for (unsigned int i = 0; i < root->GetArrayCount(); ++i) {
        if (root->GetAt(i))
            stepwise->SetChildAt(i, new NiNode);
    }
    EXPECT_EQ(copy->GetChildren().GetAllocatedSize(), stepwise->GetChildren().GetAllocatedSize());
    // No copy operation runs any more.
    EXPECT_EQ(NiObject::GetCopyOf(root), nullptr);
}

// Either side of a copy may go first: the other still updates, copies and
// saves, and the sanitizer builds see no use of anything released.
TEST(NiObjectCopyTest, SourceOrCopyMayBeReleasedFirst)
{
    const std::vector<testscenes::Scene> scenes = testscenes::MakeTestScenes();
    for (const testscenes::Scene& scene : scenes) {
        for (bool sourceFirst : {true, false}) {
            std::vector<NiPointer<NiObject>> roots = LoadRoots(scene.bytes);
            std::vector<NiPointer<NiObject>> copies;
            for (const NiPointer<NiObject>& root : roots) {
                if (auto* object = NiDynamicCast<NiAVObject>(root.Get()))
                    object->Update(0.25f);
                copies.push_back(NamedCopy(root));
            }
            std::vector<NiPointer<NiObject>>& gone = sourceFirst ? roots : copies;
            std::vector<NiPointer<NiObject>>& kept = sourceFirst ? copies : roots;
            sceneloops::Release(gone);
            gone.clear();
            for (const NiPointer<NiObject>& object : kept) {
                if (auto* av = NiDynamicCast<NiAVObject>(object.Get())) {
                    av->UpdatePropertyState();
                    av->UpdateEffectState();
                    av->Update(0.5f);
                }
            }
            std::vector<NiPointer<NiObject>> again;
            for (const NiPointer<NiObject>& object : kept)
                again.push_back(NamedCopy(object));
            NiStream saver;
            for (const NiPointer<NiObject>& object : kept)
                saver.InsertObject(object);
            EXPECT_FALSE(sceneio::SaveBytes(saver).empty()) << scene.name;
            sceneloops::Release(again);
            sceneloops::Release(kept);
        }
    }
}

// A sequence on the root names a controller of a child: the root is copied
// first, so the sequence copies that controller before its target does. The
// child's copy keeps that one copy, bound by the sequence, and no second one.
TEST(NiObjectCopyTest, ControllerCopiedThroughASequenceFirstIsTheTargetsOnlyCopy)
{
    const std::vector<testscenes::Scene> scenes = testscenes::MakeTestScenes();
    const testscenes::Scene* animated = nullptr;
    for (const testscenes::Scene& scene : scenes) {
        if (scene.name == "animated")
            animated = &scene;
    }
    ASSERT_TRUE(animated);
    std::vector<NiPointer<NiObject>> roots = LoadRoots(animated->bytes);
    ASSERT_EQ(roots.size(), 1u);
    std::vector<NiPointer<NiObject>> copies = {NamedCopy(roots[0])};
    auto* copy = NiDynamicCast<NiNode>(copies[0].Get());
    ASSERT_TRUE(copy);
    NiKeyframeManager* manager = nullptr;
    for (NiTimeController* c = copy->GetControllers(); c; c = c->GetNext()) {
        if (auto* m = NiDynamicCast<NiKeyframeManager>(c))
            manager = m;
    }
    ASSERT_TRUE(manager);
    NiSequence* wave = manager->GetSequence("wave");
    ASSERT_TRUE(wave);
    NiAVObject* arm = copy->FindByName("arm");
    ASSERT_TRUE(arm);
    ASSERT_NE(arm->GetControllers(), nullptr);
    EXPECT_EQ(arm->GetControllers()->GetNext(), nullptr);
    EXPECT_EQ(arm->GetControllers(), wave->GetController(1));
    EXPECT_EQ(arm->GetControllers()->GetTarget(), arm);
    sceneloops::Release(copies);
    sceneloops::Release(roots);
}

} // namespace
