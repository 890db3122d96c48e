// Scene objects and nodes in scene files: round trips, version branches of
// the records, and files whose links do not form a tree.
#include "SceneTestDoubles.h"

#include "engine/NiEngineRegistration.h"
#include "engine/core/NiStream.h"
#include "engine/scene/NiDynamicEffect.h"
#include "engine/scene/NiNode.h"
#include "support/SceneFileBuilder.h"
#include "support/SceneStreamTestIO.h"
#include "support/ScopedLoaders.h"

#include <gtest/gtest.h>

#include <string>

using scenetest::DrawLeaf;
using scenetest::TestController;
using scenetest::TestProperty;

namespace {

using B = SceneFileBuilder;
using sceneio::LoadBytes;
using sceneio::SaveObjects;
constexpr std::uint32_t kNull = SceneFileBuilder::kNull;

// An effect class that a loader can create, so that files can hold records for a node's effect
// list.
class FileLight : public NiDynamicEffect {
public:
    NiDeclareTypeRecord FileLight() : NiDynamicEffect(POINT_LIGHT) {}
    static NiObject* Create() { return new FileLight; }
};

// Registers the engine classes and the loaders of the test classes before each test, so that the
// class names in the files can be resolved.
class NiSceneFileTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        NiRegisterEngineClasses();
        m_kLoaders.Register("scenetest::TestProperty", TestProperty::CreateObject);
        m_kLoaders.Register("scenetest::TestController", TestController::CreateObject);
        m_kLoaders.Register("scenetest::DrawLeaf", DrawLeaf::CreateObject);
        m_kLoaders.Register("FileLight", FileLight::Create);
    }
    ScopedLoaders m_kLoaders;
};

// The scene-object part of a record: named fields, flags, identity transform
// at a translation, velocity, property links and the volume flag.
B& AVObject(B& b, std::uint32_t version, const std::string& name, std::uint16_t flags,
            std::initializer_list<std::uint32_t> properties, float x = 0.0f, std::uint32_t volume = 0,
            std::uint32_t controller = kNull)
{
    b.NamedFields(name, kNull, controller).U16(flags).F32(x).F32(0).F32(0);
    // A 3x3 identity matrix: indices 0, 4 and 8 are the diagonal.
    for (int i = 0; i < 9; ++i)
        b.F32(i % 4 == 0 ? 1.0f : 0.0f);
    // Scale 1, then a zero velocity. The caller adds whatever its class stores after this part,
    // such as a node's child and effect links, which is why b is returned.
    b.F32(1).F32(0).F32(0).F32(0).Links(properties);
    if (version < NiMakeVersion(4, 1, 0, 0))
        b.U32(volume);
    else
        b.U8(static_cast<std::uint8_t>(volume));
    return b;
}

B& Property(B& b, std::uint16_t flags)
{
    return b.Object("scenetest::TestProperty").NamedFields("").U16(flags);
}

} // namespace

NiImplementTypeRecord(FileLight, NiDynamicEffect);

// Builds a graph with links that are easy to lose: a hole among the children, a property shared by
// two objects, a chain of two controllers, and lights that are both effects and children. It is
// saved, loaded and compared in both directions, then checked link by link.
TEST_F(NiSceneFileTest, SavedGraphLoadsEqual)
{
    NiPointer<NiNode> root = new NiNode;
    root->SetName("Root");
    NiPointer<NiNode> arm = new NiNode;
    arm->SetName("Arm");
    arm->SetTranslate(NiPoint3(1, 2, 3));
    arm->SetScale(0.5f);
    arm->SetVelocity(NiPoint3(0, 0, 9));
    NiPointer<DrawLeaf> leaf = new DrawLeaf;
    leaf->SetName("Leaf");
    leaf->SetAppCulled(true);
    leaf->SetPropagationMode(NiAVObject::USE_TRIANGLES);
    root->AttachChild(new DrawLeaf);
    root->AttachChild(arm);
    root->AttachChild(new DrawLeaf);
    root->DetachChildAt(0); // a hole before the arm
    arm->AttachChild(leaf);

    NiPointer<TestProperty> p1 = new TestProperty, p2 = new TestProperty(NiProperty::FOG);
    p1->SetFlags(0x11);
    p2->SetFlags(0x22);
    root->AttachProperty(p1);
    // Attaching puts a property at the head of the list, so p2 comes first; the loaded list must
    // start with 0x22 as well.
    root->AttachProperty(p2);
    leaf->AttachProperty(p2);

    NiPointer<TestController> c1 = new TestController, c2 = new TestController;
    // Attached in reverse, since each new controller goes to the head of the chain: c1 ends up
    // first and c2 second.
    c2->SetTargetObject(arm);
    c1->SetTargetObject(arm);
    c1->SetCycleType(NiTimeController::LOOP);
    c2->SetFrequency(4);

    NiPointer<FileLight> light1 = new FileLight, light2 = new FileLight;
    root->AttachEffect(light1);
    root->AttachEffect(light2);
    // Nodes do not own their effects: the lights hang in the graph.
    arm->AttachChild(light1);
    leaf->SetName("Leaf");
    root->AttachChild(light2);

    // Before the save the arm sits at index 1, behind the hole; the check below finds it at 0.
    std::string bytes = SaveObjects({root});
    // Saving compacts the node's own children.
    EXPECT_EQ(root->GetArrayCount(), 3u);
    EXPECT_EQ(root->GetAt(0), arm.Get());

    NiStream stream;
    ASSERT_TRUE(LoadBytes(stream, bytes)) << NiStream::GetLastErrorMessage();
    ASSERT_EQ(stream.GetObjectCount(), 1u);
    NiNode* loaded = NiDynamicCast<NiNode>(stream.GetObjectAt(0));
    ASSERT_NE(loaded, nullptr);
    EXPECT_TRUE(root->IsSameAs(loaded));
    EXPECT_TRUE(loaded->IsSameAs(root));

    // Links come back as one graph: shared property, targets, order.
    NiNode* loadedArm = NiDynamicCast<NiNode>(loaded->FindByName("Arm"));
    NiAVObject* loadedLeaf = loaded->FindByName("Leaf");
    ASSERT_NE(loadedArm, nullptr);
    ASSERT_NE(loadedLeaf, nullptr);
    EXPECT_EQ(loadedLeaf->GetParent(), loadedArm);
    // p2 was made as a FOG property, but its record holds only the named fields and the flag word.
    // The loaded one therefore has the constructed type, ALPHA, and is looked up under it.
    // Comparing pointers shows that root and leaf share one object.
    EXPECT_EQ(loadedLeaf->GetProperty(NiProperty::ALPHA), loaded->GetPropertyList().GetHead().Get());
    EXPECT_EQ(loaded->GetPropertyList().GetHead()->GetFlags(), 0x22);
    EXPECT_EQ(loadedArm->GetControllers()->GetTarget(), loadedArm);
    EXPECT_EQ(loadedArm->GetControllers()->GetCycleType(), NiTimeController::LOOP);
    EXPECT_EQ(loadedArm->GetControllers()->GetNext()->GetFrequency(), 4.0f);
    NiDynamicEffect* firstEffect = loaded->GetEffectList().GetHead();
    ASSERT_NE(firstEffect, nullptr);
    // The light's record does not list its nodes, so this back link has to be rebuilt from the
    // node's effect links.
    EXPECT_EQ(firstEffect->GetAffectedNodeList().GetHead(), loaded);

    // A changed copy does not compare equal.
    leaf->SetAppCulled(false);
    // The changed leaf is two levels below root, so the comparison has to go down through the
    // children.
    EXPECT_FALSE(root->IsSameAs(loaded));
}

// A property record: the named-object fields and the flag word.
TEST_F(NiSceneFileTest, PropertyRecordBytes)
{
    NiPointer<TestProperty> property = new TestProperty;
    property->SetFlags(0xBEEF);
    std::string bytes = SaveObjects({property});
    std::string record =
        B().Object("scenetest::TestProperty").NamedFields("").U16(0xBEEF).TopLevel({0}).Build();
    EXPECT_EQ(bytes, record);
}

TEST_F(NiSceneFileTest, PropertyOrderAcrossVersions)
{
    // Old files list properties in list order, new ones from the last to the
    // first; both read back into the same list.
    for (std::uint32_t version : {NiMakeVersion(4, 1, 0, 7), NiMakeVersion(4, 2, 2, 0)}) {
        bool old = version < NiMakeVersion(4, 1, 0, 8);
        B b(version);
        // Links are record numbers counted from 0 in the order written: the node is 0, the
        // properties 1 and 2, the lights 3 and 4. Newer files list {2, 1} and {4, 3}, which must
        // read back as flags 1, 2 and names a, b.
        AVObject(b.Object("NiNode"), version, "n", 0x8C,
                 old ? std::initializer_list<std::uint32_t>{1, 2}
                     : std::initializer_list<std::uint32_t>{2, 1})
            .Links({3, 4}) // effects live as children; nodes do not own them
            .Links(old ? std::initializer_list<std::uint32_t>{3, 4}
                       : std::initializer_list<std::uint32_t>{4, 3});
        Property(b, 1);
        Property(b, 2);
        AVObject(b.Object("FileLight"), version, "a", 0x8C, {});
        AVObject(b.Object("FileLight"), version, "b", 0x8C, {});
        b.TopLevel({0});

        NiStream stream;
        ASSERT_TRUE(LoadBytes(stream, b.Build())) << NiStream::GetLastErrorMessage();
        NiNode* node = NiDynamicCast<NiNode>(stream.GetObjectAt(0));
        ASSERT_NE(node, nullptr);
        NiTListIterator pos = node->GetPropertyList().GetHeadPos();
        EXPECT_EQ(node->GetPropertyList().GetNext(pos)->GetFlags(), 1) << std::hex << version;
        EXPECT_EQ(node->GetPropertyList().GetNext(pos)->GetFlags(), 2) << std::hex << version;
        NiTListIterator epos = node->GetEffectList().GetHeadPos();
        EXPECT_STREQ(node->GetEffectList().GetNext(epos)->GetName(), "a") << std::hex << version;
        EXPECT_STREQ(node->GetEffectList().GetNext(epos)->GetName(), "b") << std::hex << version;
    }
}

TEST_F(NiSceneFileTest, FlagWordAcrossVersions)
{
    struct Case {
        std::uint32_t version;
        std::uint16_t stored;
        std::uint16_t loaded;
    };
    // Below 4.1.0.11 the propagation mode widens; below 4.1.0.12 the update
    // bits are computed after the load (a lone node: rigid only).
    const Case cases[] = {
        {NiMakeVersion(4, 1, 0, 10), 0x000F, 0x0187},
        {NiMakeVersion(4, 1, 0, 11), 0x000F, 0x008F},
        {NiMakeVersion(4, 1, 0, 12), 0x000F, 0x000F},
        {NiMakeVersion(3, 3, 0, 11), 0x0009, 0x0181},
    };
    for (const Case& c : cases) {
        B b(c.version);
        AVObject(b.Object("NiNode"), c.version, "", c.stored, {}).Links({}).Links({});
        b.TopLevel({0});
        NiStream stream;
        ASSERT_TRUE(LoadBytes(stream, b.Build())) << NiStream::GetLastErrorMessage();
        EXPECT_EQ(static_cast<NiAVObject*>(stream.GetObjectAt(0))->GetFlags(), c.loaded)
            << std::hex << "version " << c.version;
    }
}

// The root and the leaf under it are written with flag word 0, so bits found set after the load
// were computed. The controller hangs on the leaf, yet the root must show the update bit too.
TEST_F(NiSceneFileTest, OldFilesGetUpdateFlagsOnRootsOnly)
{
    const std::uint32_t version = NiMakeVersion(4, 1, 0, 11);
    B b(version);
    AVObject(b.Object("NiNode"), version, "root", 0, {}).Links({1}).Links({});
    AVObject(b.Object("scenetest::DrawLeaf"), version, "leaf", 0, {}, 0, 0, 2);
    // The first link is the next controller, the last one the target: record 1, the leaf.
    b.Object("scenetest::TestController").Link(kNull).U16(8).F32(1).F32(0).F32(0).F32(1).Link(1);
    b.TopLevel({0});
    NiStream stream;
    ASSERT_TRUE(LoadBytes(stream, b.Build())) << NiStream::GetLastErrorMessage();
    NiNode* root = static_cast<NiNode*>(stream.GetObjectAt(0));
    NiAVObject* leaf = root->GetAt(0);
    ASSERT_NE(leaf, nullptr);
    EXPECT_TRUE(root->GetFlags() & NiAVObject::SELECTIVE_UPDATE_MASK);
    EXPECT_TRUE(leaf->GetFlags() & NiAVObject::SELECTIVE_UPDATE_MASK);
    EXPECT_FALSE(leaf->GetFlags() & NiAVObject::SELECTIVE_XFORMS_MASK);
    EXPECT_EQ(leaf->GetControllers()->GetTarget(), leaf);
}

TEST_F(NiSceneFileTest, BoundingVolumeFlag)
{
    struct Case {
        std::uint32_t version;
        // Nothing written after the flag describes a volume; a non-zero flag makes the load fail
        // as a bad record.
        std::uint32_t flag;
        bool loads;
    };
    const Case cases[] = {
        {NiMakeVersion(4, 0, 0, 2), 0, true},
        {NiMakeVersion(4, 0, 0, 2), 0x100, false}, // 32-bit: any bit counts
        {NiMakeVersion(4, 1, 0, 0), 0, true},
        {NiMakeVersion(4, 2, 2, 0), 1, false},
    };
    for (const Case& c : cases) {
        B b(c.version);
        // 0x100 has a zero low byte, so a reader that looked at one byte of the old 32-bit flag
        // would take it for 0.
        AVObject(b.Object("NiNode"), c.version, "", 0x8C, {}, 0, c.flag).Links({}).Links({});
        b.TopLevel({0});
        NiStream stream;
        EXPECT_EQ(LoadBytes(stream, b.Build()), c.loads) << std::hex << c.version << " flag " << c.flag;
        if (!c.loads) {
            EXPECT_EQ(NiStream::GetLastError(), NiStream::ERROR_BAD_RECORD);
        }
    }
}

// Each file has one wrong link or count. ERROR_BAD_GRAPH stands for links that give an object two
// parents or close a loop, ERROR_BAD_LINK for a link to the wrong class or a controller that does
// not belong to its target, and ERROR_TRUNCATED for counts larger than the file.
TEST_F(NiSceneFileTest, LinksThatAreNotATreeFail)
{
    struct Case {
        const char* what;
        std::string bytes;
        unsigned int error;
    };
    const std::uint32_t v = B::kVersion;
    // The return type is spelled out because the lambda would otherwise return a copy of the
    // builder.
    auto node = [&](B& b, std::initializer_list<std::uint32_t> children,
                    std::initializer_list<std::uint32_t> props = {}) -> B& {
        return AVObject(b.Object("NiNode"), v, "", 0x8C, props).Links(children).Links({});
    };
    std::vector<Case> cases;
    {
        B b;
        node(b, {1});
        node(b, {0});
        cases.push_back({"child cycle", b.TopLevel({0}).Build(), NiStream::ERROR_BAD_GRAPH});
    }
    {
        B b;
        node(b, {0});
        cases.push_back({"own child", b.TopLevel({0}).Build(), NiStream::ERROR_BAD_GRAPH});
    }
    {
        B b;
        // Record 2 is listed by both 0 and 1, without any loop.
        node(b, {1, 2});
        node(b, {2});
        node(b, {});
        cases.push_back({"parented twice", b.TopLevel({0}).Build(), NiStream::ERROR_BAD_GRAPH});
    }
    {
        B b;
        node(b, {1});
        Property(b, 0);
        cases.push_back({"property as child", b.TopLevel({0}).Build(), NiStream::ERROR_BAD_LINK});
    }
    {
        B b;
        node(b, {}, {1});
        node(b, {});
        cases.push_back({"node as property", b.TopLevel({0}).Build(), NiStream::ERROR_BAD_LINK});
    }
    {
        B b;
        AVObject(b.Object("NiNode"), v, "", 0x8C, {}).Links({}).Links({1});
        Property(b, 0);
        cases.push_back({"property as effect", b.TopLevel({0}).Build(), NiStream::ERROR_BAD_LINK});
    }
    {
        B b;
        // Controllers 1 and 2 name each other as next; both target the node that owns the chain,
        // so only the loop is wrong.
        AVObject(b.Object("NiNode"), v, "", 0x8C, {}, 0, 0, 1).Links({}).Links({});
        b.Object("scenetest::TestController").Link(2).U16(8).F32(1).F32(0).F32(0).F32(1).Link(0);
        b.Object("scenetest::TestController").Link(1).U16(8).F32(1).F32(0).F32(0).F32(1).Link(0);
        cases.push_back({"controller cycle", b.TopLevel({0}).Build(), NiStream::ERROR_BAD_GRAPH});
    }
    // A controller's target is not counted: it must be the object whose
    // chain holds the controller.
    {
        B b;
        AVObject(b.Object("NiNode"), v, "", 0x8C, {}, 0, 0, 1).Links({2}).Links({});
        b.Object("scenetest::TestController").Link(kNull).U16(8).F32(1).F32(0).F32(0).F32(1).Link(2);
        node(b, {});
        cases.push_back(
            {"controller targets another object", b.TopLevel({0}).Build(), NiStream::ERROR_BAD_LINK});
    }
    {
        B b;
        // The controller names node 0 as its target, but that node's own controller link is null.
        // No link leads to the controller, so it is listed as a top-level object.
        node(b, {});
        b.Object("scenetest::TestController").Link(kNull).U16(8).F32(1).F32(0).F32(0).F32(1).Link(0);
        cases.push_back(
            {"controller outside its target's chain", b.TopLevel({0, 1}).Build(), NiStream::ERROR_BAD_LINK});
    }
    {
        B b;
        // Controller 2 is reached from controller 1, yet its target must be the object that owns
        // the chain, node 0, not the controller before it.
        AVObject(b.Object("NiNode"), v, "", 0x8C, {}, 0, 0, 1).Links({}).Links({});
        b.Object("scenetest::TestController").Link(2).U16(8).F32(1).F32(0).F32(0).F32(1).Link(0);
        b.Object("scenetest::TestController").Link(kNull).U16(8).F32(1).F32(0).F32(0).F32(1).Link(1);
        cases.push_back(
            {"second controller targets the first", b.TopLevel({0}).Build(), NiStream::ERROR_BAD_LINK});
    }
    {
        B b;
        // A count of a million with only two links behind it runs off the end of the file.
        AVObject(b.Object("NiNode"), v, "", 0x8C, {}).U32(1000000).U32(kNull).U32(kNull);
        cases.push_back({"child count past the end", b.Build(), NiStream::ERROR_TRUNCATED});
    }
    {
        B b;
        // Times four bytes per link this is 0x1FFFFFFFC, which wraps to 0xFFFFFFFC in 32 bits, so
        // a size check cannot rely on a 32-bit product.
        AVObject(b.Object("NiNode"), v, "", 0x8C, {}).Links({}).U32(0x7FFFFFFF);
        cases.push_back({"effect count past the end", b.Build(), NiStream::ERROR_TRUNCATED});
    }
    for (const Case& c : cases) {
        NiStream stream;
        EXPECT_FALSE(LoadBytes(stream, c.bytes)) << c.what;
        EXPECT_EQ(NiStream::GetLastError(), c.error) << c.what << ": " << NiStream::GetLastErrorMessage();
        // A failed load hands out nothing, not even the records read before the error.
        EXPECT_EQ(stream.GetObjectCount(), 0u) << c.what;
    }
}

// The counterpart of the bad targets above: a null target is accepted and stays null, even for a
// controller inside a node's chain. The loader does not fill in the owner.
TEST_F(NiSceneFileTest, ControllerChainsLoadWithTheirOwnerAsTarget)
{
    const std::uint32_t v = B::kVersion;
    B b;
    AVObject(b.Object("NiNode"), v, "", 0x8C, {}, 0, 0, 1).Links({}).Links({});
    b.Object("scenetest::TestController").Link(2).U16(8).F32(1).F32(0).F32(0).F32(1).Link(0);
    b.Object("scenetest::TestController").Link(kNull).U16(8).F32(1).F32(0).F32(0).F32(1).Link(kNull);
    NiStream stream;
    ASSERT_TRUE(LoadBytes(stream, b.TopLevel({0}).Build())) << NiStream::GetLastErrorMessage();
    auto* node = NiDynamicCast<NiNode>(stream.GetObjectAt(0));
    ASSERT_NE(node, nullptr);
    ASSERT_NE(node->GetControllers(), nullptr);
    EXPECT_EQ(node->GetControllers()->GetTarget(), node);
    EXPECT_EQ(node->GetControllers()->GetNext()->GetTarget(), nullptr);
}

// Trees are released, updated and copied by recursion: files may nest at most
// MAX_TREE_DEPTH levels, and a tree that deep goes through every pass.
TEST_F(NiSceneFileTest, TreeDepthIsBoundedAtLoad)
{
    const std::uint32_t v = B::kVersion;
    // Builds a single line of nodes: record i has i + 1 as its only child and the last has none,
    // so the depth equals levels.
    auto chain = [&](unsigned int levels) {
        B b;
        for (unsigned int i = 0; i < levels; ++i) {
            AVObject(b.Object("NiNode"), v, "", 0x8C, {});
            if (i + 1 < levels)
                b.Links({i + 1});
            else
                b.Links({});
            b.Links({});
        }
        return b.TopLevel({0}).Build();
    };
    {
        NiStream stream;
        // One level over the limit fails as a bad graph; exactly the limit must pass below.
        EXPECT_FALSE(LoadBytes(stream, chain(NiStream::MAX_TREE_DEPTH + 1)));
        EXPECT_EQ(NiStream::GetLastError(), NiStream::ERROR_BAD_GRAPH) << NiStream::GetLastErrorMessage();
        EXPECT_EQ(stream.GetObjectCount(), 0u);
    }
    // Declared outside the block because root is used after its stream is gone; the NiPointer
    // keeps the tree alive.
    NiPointer<NiNode> root;
    {
        NiStream stream;
        ASSERT_TRUE(LoadBytes(stream, chain(NiStream::MAX_TREE_DEPTH))) << NiStream::GetLastErrorMessage();
        root = NiDynamicCast<NiNode>(stream.GetObjectAt(0));
    }
    ASSERT_NE(root, nullptr);
    root->Update(0.0f);
    NiPointer<NiObject> copy = root->Copy();
    ASSERT_NE(copy, nullptr);
    const std::string saved = SaveObjects({copy});
    // Dropping these references releases both trees from the top, each at full depth.
    copy = nullptr;
    root = nullptr;
    NiStream again;
    EXPECT_TRUE(LoadBytes(again, saved)) << NiStream::GetLastErrorMessage();
}
