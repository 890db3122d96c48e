// Level loading from annotated scene nodes: collection, budgeted creation,
// linking, priority order, node info.
#include "level/LevelTestSupport.h"
#include "level/VoskGameLevelStateCreateObjects.h"
#include "level/VoskSoundProperty.h"

#include "engine/geometry/NiTriShape.h"

#include <gtest/gtest.h>

using namespace level_test;

namespace {

// Runs the loading state over small scenes whose node texts name object types, and checks which
// objects are made, in what order and how they are linked. The loader ties together a level, a
// registered type called Thing and the state that works on that level. Tests register further
// types before they run the state. Updates first collect requests from the scene, then create the
// objects within a budget per frame and finalize the level; afterwards objects are found through
// the requests or the level's slots.
struct Loader {
    // Thing is registered before the state is built on the level. The raw type pointer is kept so
    // that tests can create with it directly and read its counters.
    explicit Loader(NiNode* root) : level(MakeLevel(root)), type(new TraceType("Thing", nullptr))
    {
        level->RegisterGameObjectType(type);
        state = new CVoskGameLevelStateCreateObjects(level.Get());
    }
    void RunToEnd()
    {
        // The limit turns a load that does not finish into a failed check instead of a hang.
        // Frames of zero length are enough, since progress depends on steps and not on elapsed
        // time.
        for (int frame = 0; frame < 1000 && !state->IsFinished(); ++frame)
            state->Update(Frame(level.Get(), 0.0f));
    }
    // Returns the object of the first request whose node has this name. Null can mean that no such
    // request exists or that its type refused to make an object, so check the request count where
    // the difference matters.
    CVoskGameObject* ObjectOf(const char* nodeName)
    {
        for (std::uint32_t i = 0; i < state->GetRequestCount(); ++i)
            if (std::string(state->GetRequestNode(i)->GetName()) == nodeName)
                return state->GetRequestObject(i);
        return nullptr;
    }
    CVoskRCPtr<CVoskGameLevel> level;
    TraceType* type;
    CVoskRCPtr<CVoskGameLevelStateCreateObjects> state;
};

TEST(CreateObjectsTest, CollectsInOneFrameThenCreatesFiftyPerFrame)
{
    NiNode* root = MakeNode("Scene Root");
    for (int i = 0; i < 120; ++i)
        MakeNode(("n" + std::to_string(i)).c_str(), Typed("Thing").c_str(), root);
    Loader loader(root);
    // Five steps allow 50 objects a frame, ten to a step.
    loader.state->SetStepsPerUpdate(5);
    std::vector<int> perFrame;
    for (int frame = 0; frame < 10 && !loader.state->IsFinished(); ++frame) {
        const int before = static_cast<int>(loader.type->GetInstanceCount());
        loader.state->Update(Frame(loader.level.Get(), 0.0f));
        perFrame.push_back(static_cast<int>(loader.type->GetInstanceCount()) - before);
    }
    // The first frame collects and makes nothing, then 120 objects split into 50, 50 and 20. The
    // fourth frame also finishes the load; otherwise the loop would have added a fifth entry.
    EXPECT_EQ(perFrame, (std::vector<int>{0, 50, 50, 20}));
    EXPECT_TRUE(loader.state->IsFinished());
    // Finalizing happens once for the type, not once for each of its 120 objects.
    EXPECT_EQ(loader.type->m_iFinalized, 1);
    EXPECT_TRUE(loader.level->IsFinalized());
    EXPECT_EQ(loader.state->GetTotal(), 120);
    // Depth-first scene order.
    EXPECT_STREQ(loader.level->GetObjectAt(0)->GetName().GetChars(), "n0");
}

TEST(CreateObjectsTest, ProcessChildrenDecidesWhetherTypedNodesHideTheirSubtree)
{
    for (bool process : {false, true}) {
        NiNode* root = MakeNode("Scene Root");
        NiNode* outer =
            MakeNode("outer", Typed("Thing", process ? "ProcessChildren=1\r\n" : "").c_str(), root);
        // This node has settings but names no type, so it makes no object; the inner node must
        // link past it to the outer one.
        NiNode* plain = MakeNode("plain", "[Viz]\r\nIgnore=1\r\n", outer);
        MakeNode("inner", Typed("Thing").c_str(), plain);
        Loader loader(root);
        loader.RunToEnd();
        CVoskGameObject* outerObject = loader.ObjectOf("outer");
        CVoskGameObject* innerObject = loader.ObjectOf("inner");
        ASSERT_NE(outerObject, nullptr);
        if (!process) {
            // Without ProcessChildren the search stops at the outer node, and the inner one does
            // not even become a request.
            EXPECT_EQ(loader.state->GetRequestCount(), 1u);
            continue;
        }
        ASSERT_NE(innerObject, nullptr);
        // One enclosing object fills three links: it owns the inner object, is its event source
        // and has it as its first event target.
        EXPECT_EQ(innerObject->GetOwner(), outerObject);
        EXPECT_EQ(innerObject->GetEventSource(), outerObject);
        EXPECT_EQ(outerObject->GetEventTarget(0), innerObject);
        // Removing the enclosing object removes the inner one too.
        CVoskGameObjectWeak weakInner(innerObject);
        outerObject->MarkForRemoval();
        // The state is let go first, so that no reference held by its requests can keep the inner
        // object alive when the weak pointer is checked.
        loader.state.Release();
        loader.level->Update(Frame(loader.level.Get(), 1.0f));
        EXPECT_TRUE(weakInner.IsNull());
    }
}

TEST(CreateObjectsTest, RefusedObjectsLinkChildrenToTheNextEnclosingObject)
{
    NiNode* root = MakeNode("Scene Root");
    NiNode* top = MakeNode("top", Typed("Thing", "ProcessChildren=1\r\n").c_str(), root);
    NiNode* middle = MakeNode("middle", Typed("Refuser", "ProcessChildren=1\r\n").c_str(), top);
    MakeNode("leaf", Typed("Thing").c_str(), middle);
    Loader loader(root);
    auto* refuser = new TraceType("Refuser", nullptr);
    // A refusing type is known but yields no object. Its ProcessChildren still counts, so the leaf
    // is reached and takes the object of top as its owner.
    refuser->m_bRefuse = true;
    loader.level->RegisterGameObjectType(refuser);
    loader.RunToEnd();
    EXPECT_EQ(loader.ObjectOf("middle"), nullptr);
    ASSERT_NE(loader.ObjectOf("leaf"), nullptr);
    EXPECT_EQ(loader.ObjectOf("leaf")->GetOwner(), loader.ObjectOf("top"));
}

TEST(CreateObjectsTest, PriorityTypesComeFirstWithTheirSubtrees)
{
    NiNode* root = MakeNode("Scene Root");
    MakeNode("a", Typed("Thing").c_str(), root);
    NiNode* body = MakeNode("body", Typed("Physics", "ProcessChildren=1\r\n").c_str(), root);
    MakeNode("part", Typed("Thing").c_str(), body);
    MakeNode("b", Typed("Thing").c_str(), root);
    Loader loader(root);
    loader.level->RegisterGameObjectType(new TraceType("Physics", nullptr));
    // The name is written in capitals while the type is called Physics, so the match must ignore
    // case.
    loader.state->AddPriorityTypeName("PHYSICS");
    loader.RunToEnd();
    std::vector<std::string> order;
    for (std::uint32_t i = 0; i < loader.level->GetObjectSlotCount(); ++i)
        order.push_back(loader.level->GetObjectAt(i)->GetName().GetChars());
    // The body moves ahead of a and brings its part along, directly behind it; a and b keep their
    // scene order.
    EXPECT_EQ(order, (std::vector<std::string>{"body", "part", "a", "b"}));
}

TEST(CreateObjectsTest, UnknownTypesAreReportedAndLoadingGoesOn)
{
    // The capture has to exist before the load starts, or the report would be missed.
    LogCapture log;
    NiNode* root = MakeNode("Scene Root");
    // The text has no ProcessChildren, which under a known type would hide the node below. An
    // unknown type does not close off its subtree.
    NiNode* odd = MakeNode("odd", Typed("Nonesuch").c_str(), root);
    MakeNode("below", Typed("Thing").c_str(), odd);
    Loader loader(root);
    loader.RunToEnd();
    ASSERT_EQ(loader.state->GetErrors().GetSize(), 1u);
    EXPECT_STREQ(loader.state->GetErrors()[0].GetChars(),
                 "Node 'odd' references unknown gameobjecttype 'Nonesuch'");
    EXPECT_TRUE(log.Contains("Node 'odd' references unknown gameobjecttype 'Nonesuch'"));
    EXPECT_NE(loader.ObjectOf("below"), nullptr); // the children are still searched
}

TEST(CreateObjectsTest, NodesOfObjectsMadeBeforeTheScanAreLeftToThem)
{
    // A car made before the scan hangs its model under the scene root; the
    // model's typed nodes (wheels, parts, lamps) belong to the car.
    LogCapture log;
    NiNode* root = MakeNode("Scene Root");
    // The node has no text of its own. What sets its subtree apart from the scan is the object
    // created from it further down.
    NiNode* car = MakeNode("VehicleRoot of car_0", nullptr, root);
    MakeNode("wheel", Typed("CarWheel").c_str(), car);
    MakeNode("lamp", Typed("Thing").c_str(), car);
    MakeNode("post", Typed("Thing").c_str(), root);
    Loader loader(root);
    CVoskRCPtr<CVoskIniFile> ini(new CVoskIniFakeFile(VoskString("car"), ""));
    // Creates the car directly through the type and adds it to the level before the state runs, so
    // the scan finds the node already taken.
    CVoskGameObject* carObject = loader.type->Create(car, ini.Get(), loader.level.Get(), nullptr);
    ASSERT_NE(carObject, nullptr);
    loader.level->AddGameObject(carObject);
    loader.RunToEnd();
    // CarWheel is not registered, so a scan that entered the car's model would leave an error
    // here. The lamp would show up as a second request.
    EXPECT_EQ(loader.state->GetErrors().GetSize(), 0u);
    EXPECT_FALSE(log.Contains("unknown gameobjecttype"));
    ASSERT_EQ(loader.state->GetRequestCount(), 1u);
    EXPECT_STREQ(loader.state->GetRequestNode(0)->GetName(), "post");
}

TEST(CreateObjectsTest, DeepTypedTreesAreWalkedWithoutRecursion)
{
    NiNode* root = MakeNode("Scene Root");
    NiNode* at = root;
    for (int i = 0; i < 900; ++i) // deeper than a recursive walk would like, within the engine's bound
        at = MakeNode("d", Typed("Thing", "ProcessChildren=1\r\n").c_str(), at);
    Loader loader(root);
    // A larger budget keeps the 900 objects well within the frame limit of RunToEnd.
    loader.state->SetStepsPerUpdate(100);
    loader.RunToEnd();
    EXPECT_EQ(loader.state->GetTotal(), 900);
    EXPECT_EQ(loader.level->GetObjectSlotCount(), 900u);
}

TEST(CreateObjectsTest, CreateAllNowLinksWithoutFinalizing)
{
    NiNode* root = MakeNode("Scene Root");
    NiNode* outer = MakeNode("outer", Typed("Thing", "ProcessChildren=1\r\n").c_str(), root);
    MakeNode("inner", Typed("Thing").c_str(), outer);
    Loader loader(root);
    // Does collecting, creating and linking in one call and leaves no requests behind, so the
    // objects are checked through the level's slots: outer in slot 0, inner in slot 1. Finalizing
    // the level is left to the caller.
    loader.state->CreateAllNow(nullptr);
    EXPECT_EQ(loader.level->GetObjectSlotCount(), 2u);
    EXPECT_EQ(loader.state->GetRequestCount(), 0u);
    EXPECT_EQ(loader.level->GetObjectAt(1)->GetOwner(), loader.level->GetObjectAt(0));
    EXPECT_FALSE(loader.level->IsFinalized());
}

TEST(CreateObjectsTest, PhysicsRootLeavesTheRenderedScene)
{
    NiNode* root = MakeNode("Scene Root");
    // The smart pointer keeps the node alive once loading detaches it from the root, so that its
    // parent can still be asked.
    NiPointer<NiNode> physics(MakeNode("PhysicsRoot", nullptr, root));
    Loader loader(root);
    loader.RunToEnd();
    EXPECT_EQ(physics->GetParent(), nullptr);
}

// A type that reads [Viz] Ignore from the settings it is given, then sets it
// and asks for its graphics to go.
class WriterType : public TraceType {
public:
    WriterType() : TraceType("Writer", nullptr) {}
    CVoskGameObject* CreateObject(NiAVObject* node, CVoskIniFile* ini, CVoskGameLevel* level,
                                  CApplication* application) override
    {
        // The fallback is true, so a recorded false proves that the Ignore=0 of the text arrived.
        // The writes that follow would turn it into 1 for later readers if they reached the shared
        // settings.
        m_aSeen.push_back(ini->GetBool("Viz", "Ignore", true));
        ini->GetSection("Viz")->GetEntry("Ignore", "0")->SetValue("1");
        ini->GetSection("Physics")->GetOrAddBool("RemoveGraphics", true);
        return TraceType::CreateObject(node, ini, level, application);
    }
    std::vector<bool> m_aSeen;
};

TEST(CreateObjectsTest, SettingsATypeChangesStayItsOwn)
{
    // Two objects and a plain node of one text, read while the load's texts
    // are shared: each type gets the text as written, and so do the readers
    // after it.
    const std::string text = Typed("Writer") + "[Viz]\r\nIgnore=0\r\n";
    NiNode* root = MakeNode("Scene Root");
    // Held by a reference because the node would be detached, and perhaps freed, if the
    // RemoveGraphics set by the type took effect on it.
    NiPointer<NiNode> first(MakeNode("first", text.c_str(), root));
    MakeNode("second", text.c_str(), root);
    // Lives until the end of the test, so the node info and the graphics check after the load are
    // read under the same sharing.
    const CVoskIniTextCache::CScope texts;
    Loader loader(root);
    auto* writer = new WriterType;
    loader.level->RegisterGameObjectType(writer);
    loader.RunToEnd();
    // If the first object's change leaked, the second entry would be true.
    EXPECT_EQ(writer->m_aSeen, (std::vector<bool>{false, false}));
    const CVoskGameLevelNodeInfo info(first, loader.level.Get());
    EXPECT_EQ(info.m_pkType, writer);
    EXPECT_EQ(info.m_ucIgnore, 0);
    EXPECT_FALSE(VoskRemoveGraphics(first, false));
    EXPECT_EQ(first->GetParent(), root);
}

TEST(CreateObjectsTest, NodeInfoClassifiesNodes)
{
    struct Case {
        const char* text;
        bool hidden;
        bool road;
        bool receiver;
    };
    // Section, key and type names vary in case between the texts, and the results must not depend
    // on it. A drivable floor receives shadows with no [Viz] section at all, and RemoveGraphics=1
    // does not make it hidden.
    const char* floor =
        "[PHYSICS]\r\nActive=1\r\nRemoveGraphics=1\r\nfeed=Triangles\r\nIsDrivable=1\r\ntype=FLOOR\r\n";
    // The combined texts are named strings because the cases keep bare pointers into them through
    // the whole loop. For the floor, 2 leaves it a receiver and 0 turns that off.
    const std::string floorWith2 = std::string(floor) + "[Viz]\r\nIsShadowReceiver=2\r\n";
    const std::string floorWith0 = std::string(floor) + "[Viz]\r\nIsShadowReceiver=0\r\nIsRoad=1\r\n";
    const std::string wallWith1 = "[PHYSICS]\r\ntype=wall\r\n[Viz]\r\nIsShadowReceiver=1\r\nOccluder=1\r\n";
    // IsShadowReceiver=1 makes the wall a receiver, but the same setting without a [PHYSICS]
    // section does not. Of these cases, the wall with Occluder=1 is the one that counts as hidden.
    for (const Case& c :
         {Case{floor, false, false, true}, Case{floorWith2.c_str(), false, false, true},
          Case{floorWith0.c_str(), false, true, false}, Case{wallWith1.c_str(), true, false, true},
          Case{"[Viz]\r\nIsShadowReceiver=1\r\n", false, false, false}, Case{"", false, false, false}}) {
        NiPointer<NiNode> node(MakeNode("n", c.text));
        // Node info can be read without a level here, since none of the texts names an object
        // type.
        CVoskGameLevelNodeInfo info(node, nullptr);
        EXPECT_EQ(info.m_ucHidden != 0, c.hidden) << c.text;
        EXPECT_EQ(info.m_ucRoad != 0, c.road) << c.text;
        EXPECT_EQ(info.m_ucShadowReceiver != 0, c.receiver) << c.text;
    }

    NiPointer<NiNode> empty(MakeNode("empty"));
    // A node without children holds no geometry, so it is not a leaf.
    EXPECT_FALSE(CVoskGameLevelNodeInfo::IsGeometryLeaf(empty));
    NiPointer<NiNode> leaf(MakeNode("leaf"));
    leaf->AttachChild(new NiTriShape);
    leaf->AttachChild(MakeNode("gone"));
    // Detaching by index leaves a null entry in the child array, which the leaf check has to step
    // over; one shape and one gap still make a leaf, while a real child node does not.
    leaf->DetachChildAt(1); // an empty slot
    EXPECT_TRUE(CVoskGameLevelNodeInfo::IsGeometryLeaf(leaf));
    leaf->AttachChild(MakeNode("more"));
    EXPECT_FALSE(CVoskGameLevelNodeInfo::IsGeometryLeaf(leaf));
}

} // namespace
