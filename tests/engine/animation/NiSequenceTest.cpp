// Sequences and the keyframe manager: binding by names, the manager's map,
// playing with root accumulation across loops, blending from the current
// pose, and sequence files of the current and the older format.
#include "AnimationTestSupport.h"

#include "engine/animation/NiKeyframeController.h"
#include "engine/animation/NiKeyframeManager.h"
#include "engine/core/NiExtraData.h"
#include "engine/scene/NiNode.h"
#include "foundation/VoskVfs.h"
#include "support/TempDirFixture.h"

namespace {

NiNode* Named(const char* name)
{
    NiNode* node = new NiNode;
    node->SetName(name);
    return node;
}

// Position keys from (0, from) to (1, to), looping.
NiKeyframeController* Mover(const NiPoint3& from, const NiPoint3& to)
{
    NiKeyframeData* data = new NiKeyframeData;
    data->ReplacePosKeys(animtest::LinearPositions({{0, from}, {1, to}}), 2, KEYTYPE_LINEAR);
    NiKeyframeController* controller = new NiKeyframeController;
    controller->SetData(data);
    controller->SetCycleType(NiTimeController::LOOP);
    return controller;
}

// root -> a -> b, root -> c
struct Scene {
    NiPointer<NiNode> root = Named("root");
    NiPointer<NiNode> a = Named("a");
    NiPointer<NiNode> b = Named("b");
    NiPointer<NiNode> c = Named("c");
    NiPointer<NiKeyframeManager> manager = new NiKeyframeManager;
    Scene()
    {
        NiRegisterEngineClasses();
        root->AttachChild(a);
        a->AttachChild(b);
        root->AttachChild(c);
        manager->SetTargetObject(root);
    }
};

NiSequence* SequenceOf(const char* name, std::initializer_list<const char*> objects)
{
    NiSequence* sequence = new NiSequence(name);
    for (const char* object : objects)
        sequence->AddObject(object, Mover(NiPoint3(0, 0, 0), NiPoint3(1, 0, 0)));
    return sequence;
}

} // namespace

TEST(SequenceTest, BindingFollowsDepthFirstOrder)
{
    Scene scene;
    NiPointer<NiSequence> inOrder = SequenceOf("ordered", {"a", "b", "c"});
    EXPECT_TRUE(scene.manager->AddSequence(inOrder, true));
    EXPECT_EQ(inOrder->GetObject(1), scene.b.Get());
    EXPECT_EQ(inOrder->GetController(2)->GetTarget(), scene.c.Get());

    // Every name exists, but not in pre-order: no binding, and the sequence
    // is free to be added again.
    NiPointer<NiSequence> outOfOrder = SequenceOf("unordered", {"c", "a"});
    EXPECT_FALSE(scene.manager->AddSequence(outOfOrder, true));
    EXPECT_EQ(outOfOrder->GetOwner(), nullptr);
    EXPECT_TRUE(scene.manager->AddSequence(outOfOrder, false));
    EXPECT_FALSE(scene.manager->AddSequence(outOfOrder, false)); // owned now

    NiPointer<NiSequence> missing = SequenceOf("missing", {"a", "zzz"});
    EXPECT_FALSE(scene.manager->AddSequence(missing, true));
    NiPointer<NiSequence> none = new NiSequence("none");
    EXPECT_TRUE(scene.manager->AddSequence(none, true)); // no names: nothing to find

    // A second sequence of one name replaces the first.
    NiPointer<NiSequence> again = SequenceOf("ordered", {"a"});
    EXPECT_TRUE(scene.manager->AddSequence(again, true));
    EXPECT_EQ(scene.manager->GetSequence("ordered"), again.Get());
    EXPECT_EQ(inOrder->GetOwner(), nullptr);

    // Nothing is started: an update moves nothing.
    scene.a->SetTranslate(NiPoint3(5, 5, 5));
    scene.manager->UpdateAtTime(0.5f);
    EXPECT_EQ(scene.a->GetTranslate(), NiPoint3(5, 5, 5));
}

// The anchor moves one unit along X per loop: after two wraps the
// accumulated translation is twice one loop's.
TEST(SequenceTest, RootMotionAccumulatesAcrossLoops)
{
    Scene scene;
    NiPointer<NiSequence> walk = SequenceOf("walk", {"a"});
    ASSERT_TRUE(scene.manager->AddSequence(walk, true));
    animtest::ExpectNear(walk->GetLoopTranslate(), NiPoint3(1, 0, 0));
    walk->SetAccumulateRoot(true);
    scene.manager->StartSequence(walk, 0);

    struct Case {
        float time, x;
    };
    for (const Case& c :
         {Case{0.5f, 0.5f}, Case{0.75f, 0.75f}, Case{1.25f, 1.25f}, Case{1.75f, 1.75f}, Case{2.25f, 2.25f}}) {
        scene.manager->UpdateAtTime(c.time);
        EXPECT_NEAR(scene.a->GetTranslate().x, c.x, 1e-5f) << c.time;
    }
    animtest::ExpectNear(scene.manager->GetAccumTranslate(), NiPoint3(2, 0, 0));

    // Deactivating takes the controllers off the objects.
    EXPECT_TRUE(walk->Deactivate(true));
    EXPECT_EQ(walk->GetController(0)->GetTarget(), nullptr);
    EXPECT_EQ(scene.a->GetControllers(), nullptr);
    EXPECT_FALSE(walk->Deactivate(true));
}

TEST(SequenceTest, BlendFromTheCurrentPose)
{
    Scene scene;
    NiPointer<NiSequence> idle = SequenceOf("idle", {"a"});
    idle->GetController(0)->GetData()->ReplacePosKeys(
        animtest::LinearPositions({{0, NiPoint3(0, 2, 0)}, {1, NiPoint3(0, 2, 0)}}), 2, KEYTYPE_LINEAR);
    ASSERT_TRUE(scene.manager->AddSequence(idle, true));
    scene.a->SetTranslate(NiPoint3(10, 0, 0));

    scene.manager->StartBlend(idle, NiSequence::BLEND_IN, 1.0f);
    scene.manager->UpdateAtTime(0); // the blend starts from here
    animtest::ExpectNear(scene.a->GetTranslate(), NiPoint3(10, 0, 0));
    NiSequence* source = scene.manager->GetSequence("TempBlendSource");
    ASSERT_NE(source, nullptr);
    EXPECT_EQ(source->GetState(), unsigned(NiSequence::BLEND_SOURCE));
    scene.manager->UpdateAtTime(0.25f);
    animtest::ExpectNear(scene.a->GetTranslate(), NiPoint3(7.5f, 0.5f, 0));
    scene.manager->UpdateAtTime(1.5f); // over: the sequence plays on
    EXPECT_EQ(idle->GetState(), unsigned(NiSequence::PLAYING));
    EXPECT_EQ(source->GetState(), unsigned(NiSequence::INACTIVE));
    animtest::ExpectNear(scene.a->GetTranslate(), NiPoint3(0, 2, 0));
}

// Sequence files are read through the file system's "file:" root, here the
// test's folder.
class SequenceFileTest : public TempDirTest {
protected:
    void SetUp() override
    {
        TempDirTest::SetUp();
        NiRegisterEngineClasses();
        VfsShutdown();
        ASSERT_EQ(VfsAddPrefixDirectory("file:", "./"), 0);
    }
    void TearDown() override
    {
        VfsShutdown();
        TempDirTest::TearDown();
    }
};

// The same sequence written as a current sequence file and as an older
// file's stream object loads to equal sequences.
TEST_F(SequenceFileTest, CurrentAndOlderFilesLoadEqualSequences)
{
    NiRegisterEngineClasses();
    NiPointer<NiSequence> original = SequenceOf("run", {"a", "b"});
    NiPointer<NiTextKeyExtraData> keys = new NiTextKeyExtraData;
    NiTextKeyExtraData::Key text[] = {{0.0f, const_cast<char*>("start")}, {1.0f, const_cast<char*>("end")}};
    keys->SetKeys(text, 2);
    original->SetTextKeys(keys);
    NiPointer<NiNode> notASequence = new NiNode; // index 0
    WriteFile("run.kf", sceneio::SaveObjects({notASequence, original}));
    EXPECT_EQ(NiSequence::LoadFromFile("run.kf", 0, nullptr), nullptr);
    EXPECT_EQ(NiSequence::LoadFromFile("run.kf", 7, nullptr), nullptr);
    EXPECT_EQ(NiSequence::LoadFromFile("missing.kf", 0, nullptr), nullptr);
    NiPointer<NiSequence> current = NiSequence::LoadFromFile("run.kf", 1, nullptr);
    ASSERT_TRUE(current);
    EXPECT_TRUE(current->IsSameAs(original));

    // The older layout: names as string extra data after the text keys,
    // controllers in the same order.
    NiPointer<NiSequenceStreamHelper> helper = new NiSequenceStreamHelper;
    helper->SetName("run");
    helper->AddExtraData(new NiStringExtraData("b"));
    helper->AddExtraData(new NiStringExtraData("a"));
    NiPointer<NiTextKeyExtraData> keyCopy = static_cast<NiTextKeyExtraData*>(keys->CreateCopy());
    helper->AddExtraData(keyCopy);
    for (unsigned int i = 2; i-- > 0;) {
        NiObject* copy = original->GetController(i)->CreateCopy();
        static_cast<NiTimeController*>(copy)->SetTargetObject(helper);
    }
    const std::string bytes = sceneio::SaveObjects({helper});
    std::string old = bytes;
    const std::uint32_t version = NiMakeVersion(4, 1, 0, 2);
    std::memcpy(&old[old.find('\n') + 1], &version, 4);
    WriteFile("old.kf", old);
    NiPointer<NiSequence> converted = NiSequence::LoadFromFile("old.kf", 0, nullptr);
    ASSERT_TRUE(converted);
    EXPECT_TRUE(converted->IsSameAs(original));
    EXPECT_EQ(converted->GetController(0)->GetTarget(), nullptr);

    NiPointer<NiSequence> renamed = NiSequence::LoadFromFile("old.kf", 0, "sprint");
    ASSERT_TRUE(renamed);
    EXPECT_STREQ(renamed->GetName(), "sprint");
}

// A bound sequence that animates the manager's own root puts its controller
// ahead of the manager in the root's chain, so the controller owns the
// manager that holds it through the sequence: a legal loop of counted links
// that the save writes, the load accepts and a copy repeats. The root cuts
// its chain when it goes, which releases the loop.
TEST(SequenceTest, SequenceOfItsOwnRootSavesAndLoads)
{
    Scene scene;
    NiPointer<NiSequence> spin = SequenceOf("spin", {"root", "a"});
    ASSERT_TRUE(scene.manager->AddSequence(spin, true));
    ASSERT_EQ(scene.root->GetControllers(), spin->GetController(0));
    ASSERT_EQ(spin->GetController(0)->GetNext(), scene.manager.Get());

    NiStream stream;
    ASSERT_TRUE(animtest::Load(stream, sceneio::SaveObjects({scene.root})))
        << NiStream::GetLastErrorMessage();
    NiNode* root = NiDynamicCast<NiNode>(stream.GetObjectAt(0));
    ASSERT_TRUE(root);
    EXPECT_TRUE(root->IsSameAs(scene.root));
    NiKeyframeController* first = NiDynamicCast<NiKeyframeController>(root->GetControllers());
    ASSERT_TRUE(first);
    NiKeyframeManager* manager = NiDynamicCast<NiKeyframeManager>(first->GetNext());
    ASSERT_TRUE(manager);
    ASSERT_TRUE(manager->GetSequence("spin"));
    EXPECT_EQ(manager->GetSequence("spin")->GetController(0), first);
    EXPECT_EQ(first->GetTarget(), root);

    // A copy holds the same loop among its own objects.
    const unsigned int mode = NiObject::GetCopyNameMode();
    NiObject::SetCopyNameMode(NiObject::COPY_NAME_SAME);
    NiPointer<NiNode> copy = NiDynamicCast<NiNode>(scene.root->Copy());
    NiObject::SetCopyNameMode(mode);
    ASSERT_TRUE(copy);
    NiKeyframeController* copiedFirst = NiDynamicCast<NiKeyframeController>(copy->GetControllers());
    ASSERT_TRUE(copiedFirst);
    NiKeyframeManager* copiedManager = NiDynamicCast<NiKeyframeManager>(copiedFirst->GetNext());
    ASSERT_TRUE(copiedManager);
    ASSERT_EQ(copiedManager->GetSequenceCount(), 1u);
    NiSequence* copiedSpin = copiedManager->GetSequence("spin");
    ASSERT_TRUE(copiedSpin);
    EXPECT_EQ(copiedSpin->GetController(0), copiedFirst);
    EXPECT_EQ(copiedFirst->GetTarget(), copy.Get());
}

// External sequence names from a scene file stay below the data roots.
TEST_F(SequenceFileTest, ManagerRefusesUnsafeSequenceFileNames)
{
    NiRegisterEngineClasses();
    NiPointer<NiSequence> run = SequenceOf("run", {"a"});
    WriteFile("run.kf", sceneio::SaveObjects({run}));
    for (const char* file : {"run.kf", "../run.kf", "/tmp/run.kf"}) {
        SceneFileBuilder b;
        b.Object("NiKeyframeManager")
            .Link(SceneFileBuilder::kNull)
            .U16(12)
            .F32(1)
            .F32(0)
            .F32(0)
            .F32(0)
            .Link(SceneFileBuilder::kNull);
        b.U32(1).U8(1).String("run").String(file).U32(0);
        b.TopLevel({0});
        NiStream stream;
        ASSERT_TRUE(animtest::Load(stream, b.Build())) << NiStream::GetLastErrorMessage();
        NiKeyframeManager* manager = static_cast<NiKeyframeManager*>(stream.GetObjectAt(0));
        EXPECT_EQ(manager->GetSequenceCount(), std::string(file) == "run.kf" ? 1u : 0u) << file;
    }
}

// A controller bound to the manager's own target sits ahead of the manager in
// that target's chain while the manager holds it through its sequence:
// releasing the hierarchy must still free the manager, its sequences and
// their controllers. A sequence kept by the caller outlives it unbound.
TEST(SequenceTest, ReleasingTheHierarchyFreesItsManager)
{
    NiRegisterEngineClasses();
    const unsigned int before = NiRefObject::GetTotalObjectCount();
    NiPointer<NiSequence> kept = SequenceOf("kept", {"root"});
    const unsigned int keptObjects =
        NiRefObject::GetTotalObjectCount() - before; // sequence, controller, data
    {
        Scene scene;
        NiPointer<NiSequence> all = SequenceOf("all", {"root", "a"});
        ASSERT_TRUE(scene.manager->AddSequence(all, true));
        ASSERT_TRUE(scene.manager->AddSequence(kept, true));
        ASSERT_EQ(scene.root->GetControllers(), kept->GetController(0));
    }
    EXPECT_EQ(NiRefObject::GetTotalObjectCount(), before + keptObjects);
    EXPECT_EQ(kept->GetOwner(), nullptr);
    EXPECT_EQ(kept->GetController(0)->GetTarget(), nullptr);
    EXPECT_EQ(kept->GetController(0)->GetNext(), nullptr);
    kept = nullptr;
    EXPECT_EQ(NiRefObject::GetTotalObjectCount(), before);
}

// A file that keeps only the first controller of such a root's chain and
// lets the root go: the load takes the root's whole chain apart as the
// root's own release does, so the controller the file keeps holds neither
// the manager nor, through it, itself. Before, the load cut the root from
// its chain but left the controller's link to the manager, a counted loop
// through the manager's sequence that nothing released.
TEST(SequenceTest, LoadLettingTheRootGoTakesItsChainApart)
{
    NiRegisterEngineClasses();
    const unsigned int before = NiRefObject::GetTotalObjectCount();
    std::string bytes;
    {
        Scene scene;
        NiPointer<NiSequence> wave = SequenceOf("wave", {"root", "a"});
        ASSERT_TRUE(scene.manager->AddSequence(wave, true));
        NiTimeController* first = scene.root->GetControllers();
        ASSERT_EQ(first, wave->GetController(0));
        // Saved with the root and its first controller at the top, then the
        // top-level list cut down to the controller alone.
        bytes = sceneio::SaveObjects({scene.root, first});
        ASSERT_GE(bytes.size(), 12u);
        const std::string controllerId = bytes.substr(bytes.size() - 4);
        bytes.resize(bytes.size() - 12);
        AppendU32(bytes, 1);
        bytes += controllerId;
    }
    ASSERT_EQ(NiRefObject::GetTotalObjectCount(), before);

    NiPointer<NiObject> kept;
    {
        NiStream stream;
        ASSERT_TRUE(animtest::Load(stream, bytes)) << NiStream::GetLastErrorMessage();
        ASSERT_EQ(stream.GetObjectCount(), 1u);
        kept = stream.GetObjectAt(0);
    }
    NiKeyframeController* controller = NiDynamicCast<NiKeyframeController>(kept.Get());
    ASSERT_TRUE(controller);
    EXPECT_EQ(controller->GetTarget(), nullptr);
    EXPECT_EQ(controller->GetNext(), nullptr);
    kept = nullptr;
    EXPECT_EQ(NiRefObject::GetTotalObjectCount(), before);
}

// A chain of controllers that no object heads has nobody to take it apart:
// here its first controller is held by a sequence of the manager further
// down the chain, a loop built by hand. Its file fails the load and leaves
// nothing behind.
TEST(SequenceTest, ChainWithoutItsObjectFailsTheLoad)
{
    NiRegisterEngineClasses();
    const unsigned int before = NiRefObject::GetTotalObjectCount();
    std::string bytes;
    {
        NiPointer<NiKeyframeController> first = Mover(NiPoint3(0, 0, 0), NiPoint3(1, 0, 0));
        NiPointer<NiKeyframeManager> manager = new NiKeyframeManager;
        NiPointer<NiSequence> wave = new NiSequence("wave");
        wave->AddObject("root", first);
        ASSERT_TRUE(manager->AddSequence(wave, false));
        first->SetNext(manager);
        bytes = sceneio::SaveObjects({first});
        first->SetNext(nullptr);
    }
    ASSERT_EQ(NiRefObject::GetTotalObjectCount(), before);

    NiStream stream;
    EXPECT_FALSE(animtest::Load(stream, bytes));
    EXPECT_EQ(stream.GetObjectCount(), 0u);
    EXPECT_EQ(NiRefObject::GetTotalObjectCount(), before);
}

// A second blend from the current pose replaces the manager's temporary
// source; the first blend, still running, loses its source and no longer
// blends from it.
TEST(SequenceTest, ReplacedBlendSourceLeavesNoPartnerBehind)
{
    Scene scene;
    NiPointer<NiSequence> walk = SequenceOf("walk", {"a"});
    NiPointer<NiSequence> wave = SequenceOf("wave", {"c"});
    ASSERT_TRUE(scene.manager->AddSequence(walk, true));
    ASSERT_TRUE(scene.manager->AddSequence(wave, true));
    scene.manager->StartBlend(walk, NiSequence::BLEND_IN, 1.0f);
    scene.manager->UpdateAtTime(0);
    NiSequence* first = scene.manager->GetSequence("TempBlendSource");
    ASSERT_EQ(walk->GetPartner(), first);

    scene.manager->StartBlend(wave, NiSequence::BLEND_IN, 1.0f);
    scene.manager->UpdateAtTime(0.25f);
    ASSERT_NE(scene.manager->GetSequence("TempBlendSource"), first);
    EXPECT_EQ(walk->GetPartner(), nullptr);
    scene.manager->UpdateAtTime(0.5f);
    scene.manager->UpdateAtTime(1.5f);
    EXPECT_EQ(walk->GetState(), unsigned(NiSequence::PLAYING));
    EXPECT_EQ(wave->GetState(), unsigned(NiSequence::PLAYING));
}
