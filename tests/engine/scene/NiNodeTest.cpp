/*
 * Builds small scene graphs in memory and checks what NiNode does with them: child slots and
 * ownership, transform and bound updates, culling and drawing, inherited properties and effects,
 * copying, comparison, collision contacts and ray queries. The tests share one pattern: build a
 * tree, run a pass over it, then read back what leaves, controllers or callbacks recorded. World
 * transforms and bounds exist only after an update pass, so a test that culls, collides or casts
 * rays calls Update first. Culling tests use a camera with hand-made planes, and the Veto and Log
 * callbacks keep their records in static members that outlive a single call.
 */
#include "SceneTestDoubles.h"

#include "engine/collision/NiCollisionPair.h"
#include "engine/collision/NiRayQuery.h"
#include "engine/render/NiCamera.h"
#include "engine/scene/NiDynamicEffect.h"
#include "engine/scene/NiDynamicEffectState.h"
#include "engine/scene/NiGameObjectHook.h"
#include "engine/scene/NiNode.h"
#include "engine/scene/NiPropertyState.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

using scenetest::DrawLeaf;
using scenetest::TestController;
using scenetest::TestProperty;

namespace {

// Adds nothing to its base but the POINT_LIGHT type, which makes an effect state file it in the
// light list that the tests walk through GetLightList.
class NodeTestLight : public NiDynamicEffect {
public:
    NiDeclareTypeRecord NodeTestLight() : NiDynamicEffect(POINT_LIGHT) {}
};

// The mode decides where an effect state files a texture effect. It is read through a virtual
// call, so it can be asked for only while this derived part of the object exists;
// DestroyedEffectLeavesNodesAndStates depends on removal working without it.
class TestTextureEffect : public NiDynamicEffect {
public:
    NiDeclareTypeRecord explicit TestTextureEffect(unsigned int mode)
        : NiDynamicEffect(TEXTURE_EFFECT), m_uiMode(mode)
    {
    }
    unsigned int GetTextureMode() const override { return m_uiMode; }
    unsigned int m_uiMode;
};

// A camera with only the planes a test gives it.
NiPointer<NiCamera> CameraWithPlanes(std::initializer_list<NiPlane> planes)
{
    NiPointer<NiCamera> camera = new NiCamera;
    unsigned int i = 0;
    for (const NiPlane& plane : planes)
        camera->SetPlane(i++, plane);
    // After the loop i equals the number of planes given, so an empty list yields zero for both
    // counts and no plane can cull anything.
    camera->SetPlaneCount(i);
    camera->SetActivePlaneCount(i);
    // A set bit marks a plane that an enclosing bound already lies wholly inside. Starting from
    // zero means that all given planes still have to be tested.
    camera->SetPlaneState(0);
    return camera;
}

// Sets local values only, so a caller that needs a world bound must run Update on the leaf or on
// its parent afterwards. Leaves given the same log record their draws in one shared sequence. The
// returned pointer may be a temporary: once attached, the leaf is kept alive by its parent.
NiPointer<DrawLeaf> LeafAt(const NiPoint3& position, float radius, std::vector<DrawLeaf*>* log = nullptr)
{
    NiPointer<DrawLeaf> leaf = new DrawLeaf(log);
    leaf->SetTranslate(position);
    leaf->m_kModelBound.m_fRadius = radius;
    return leaf;
}

// The hook takes a plain function pointer, so the refuser and the record of questions have to be
// static. s_asked is appended to and not cleared here, so it describes a single draw only when
// read right after the first one.
struct Veto {
    static bool AllowDraw(CVoskGameObject* gameObject, NiAVObject*, NiCamera*)
    {
        s_asked.push_back(gameObject);
        return gameObject != s_pkRefuser;
    }
    static inline std::vector<CVoskGameObject*> s_asked;
    static inline CVoskGameObject* s_pkRefuser = nullptr;
};

// First returns 0 and Second returns 1, so a true result can only come from the second call and
// proves that a zero from the first does not end the run. Both store the normal's x with the
// object to show which side of the contact they were given.
struct Log {
    static int First(NiCollisionContact& c)
    {
        s_calls.push_back({c.m_pkRegistered0, c.m_kNormal0.x});
        return 0;
    }
    static int Second(NiCollisionContact& c)
    {
        s_calls.push_back({c.m_pkRegistered0, c.m_kNormal0.x});
        return 1;
    }
    static inline std::vector<std::pair<NiAVObject*, float>> s_calls;
};

} // namespace

NiImplementTypeRecord(NodeTestLight, NiDynamicEffect);
NiImplementTypeRecord(TestTextureEffect, NiDynamicEffect);

// ---------------------------------------------------------------------------
// Children

TEST(NiNodeTest, ConstructionDefaults)
{
    NiPointer<NiNode> node = new NiNode;
    EXPECT_EQ(node->GetFlags(), 0x0184); // USE_OBBS, rigid, bound valid
    EXPECT_EQ(node->GetCollisionSwitch(), 0x03);
    EXPECT_EQ(node->GetFadeLevel(), 255);
    EXPECT_EQ(node->GetPropagationMode(), NiAVObject::USE_OBBS);
    // One slot is allocated from the start, although the used range of a new node is empty.
    // Allocated size and GetArrayCount are therefore different things.
    EXPECT_EQ(node->GetChildren().GetAllocatedSize(), 1u);
}

TEST(NiNodeTest, AttachMovesAChildAndLeavesAHole)
{
    NiPointer<NiNode> first = new NiNode;
    NiPointer<NiNode> second = new NiNode;
    NiPointer<DrawLeaf> a = new DrawLeaf, b = new DrawLeaf, c = new DrawLeaf;
    first->AttachChild(a);
    first->AttachChild(b);
    first->AttachChild(c);

    second->AttachChild(b);
    EXPECT_EQ(b->GetParent(), second.Get());
    // The array count runs to the end of the used range and includes holes, while the child count
    // leaves them out. With b gone from slot 1 the slots are a, null, c, giving 3 and 2.
    EXPECT_EQ(first->GetArrayCount(), 3u);
    EXPECT_EQ(first->GetChildCount(), 2u);
    EXPECT_EQ(first->GetAt(1), nullptr);

    // Moving the last child shrinks the used range instead.
    second->AttachChild(c);
    // The range gives up just the slot of c. Slot 1 is also empty by now, yet the count goes from
    // 3 to 2 and not down to 1, so trailing holes are not trimmed.
    EXPECT_EQ(first->GetArrayCount(), 2u);
    EXPECT_EQ(second->GetAt(0), b.Get());
    EXPECT_EQ(second->GetAt(1), c.Get());

    // The moved child survives even when the old parent held the only
    // reference.
    DrawLeaf* lone = new DrawLeaf;
    first->AttachChild(lone);
    second->AttachChild(lone);
    EXPECT_EQ(lone->GetParent(), second.Get());
    // One reference means that the slot in second is the sole holder. The move has to take its own
    // reference before the old slot lets go, or the child would be deleted halfway.
    EXPECT_EQ(lone->GetRefCount(), 1u);
}

// A node whose children array is at its largest cannot take another child;
// the child must not keep a parent that does not hold it.
TEST(NiNodeTest, FullNodeRefusesAChildWithoutClaimingIt)
{
    // Declared outside the inner scope so that it outlives the full node. A parent pointer wrongly
    // left in it would then dangle when Update runs at the end.
    NiPointer<NiNode> extra = new NiNode;
    {
        NiPointer<NiNode> full = new NiNode;
        // Fills slots 0 to 65534. The temporary pointers leave the node as the owner of its
        // children.
        for (unsigned int i = 0; i < 65535; ++i)
            full->AttachChild(new NiNode);
        ASSERT_EQ(full->GetArrayCount(), 65535u);
        // Appending and searching for a hole are separate ways to choose a slot. With no hole in
        // the array, both must refuse.
        for (bool firstFree : {false, true}) {
            full->AttachChild(extra, firstFree);
            EXPECT_EQ(extra->GetParent(), nullptr);
        }
        // Moving a child out of a full node into it leaves it where it was.
        NiPointer<NiNode> other = new NiNode;
        NiPointer<NiNode> moved = new NiNode;
        other->AttachChild(moved);
        // The refusal has to be decided before the child is taken from its old parent; otherwise
        // moved would end up in neither node.
        full->AttachChild(moved);
        EXPECT_EQ(moved->GetParent(), other.Get());
        EXPECT_EQ(other->GetAt(0), moved.Get());
        // Its own last child, or any child into a hole, still moves.
        NiAVObject* last = full->GetAt(65534);
        // Taking out the last child first shortens the used range to 65534, so the append lands in
        // the slot it came from.
        full->AttachChild(last);
        EXPECT_EQ(full->GetAt(65534), last);
        NiPointer<NiAVObject> middle = full->GetAt(7);
        // Removing the child opens hole 7, and the first-free search then finds that same hole. An
        // append would not do here, because the range still ends at the limit.
        full->AttachChild(middle, true);
        EXPECT_EQ(full->GetAt(7), middle.Get());
        full->DetachChildAt(9);
        full->AttachChild(moved, true);
        EXPECT_EQ(full->GetAt(9), moved.Get());
        EXPECT_EQ(moved->GetParent(), full.Get());
    }
    extra->Update(0.0f); // no stale parent to reach
    EXPECT_EQ(extra->GetRefCount(), 1u);
}

// A node taken below itself or below one of its children would make the tree
// a ring that every walk up or down follows for ever.
TEST(NiNodeTest, NeverTakesItselfOrAnAncestorAsAChild)
{
    NiPointer<NiNode> root = new NiNode;
    NiPointer<NiNode> middle = new NiNode;
    NiPointer<NiNode> leaf = new NiNode;
    root->AttachChild(middle);
    middle->AttachChild(leaf);
    root->AttachChild(root);
    leaf->AttachChild(root);
    leaf->AttachChild(middle);
    // A refused call returns null, just like a successful one into an empty slot, so the result
    // alone does not tell them apart. The parent and count checks below do.
    EXPECT_EQ(leaf->SetChildAt(0, root), nullptr);
    EXPECT_EQ(root->GetParent(), nullptr);
    EXPECT_EQ(middle->GetParent(), root.Get());
    EXPECT_EQ(leaf->GetParent(), middle.Get());
    // Zero shows that the refusals came before any slot was written or the array was extended.
    EXPECT_EQ(leaf->GetArrayCount(), 0u);
    EXPECT_EQ(root->GetArrayCount(), 1u);
    root->Update(0.0f);
    leaf->UpdateEffectState(); // walks up to the root and stops there
}

// Follows one hole through both attach modes. Removing b empties slot 1, and d attached with
// firstFree goes there. Once d is removed and attached again without firstFree, it goes behind c
// into slot 3 and the hole stays.
TEST(NiNodeTest, FirstFreeFillsHoles)
{
    NiPointer<NiNode> node = new NiNode;
    NiPointer<DrawLeaf> a = new DrawLeaf, b = new DrawLeaf, c = new DrawLeaf, d = new DrawLeaf;
    node->AttachChild(a);
    node->AttachChild(b);
    node->AttachChild(c);
    NiPointer<NiAVObject> detached = node->DetachChild(b);
    EXPECT_EQ(detached.Get(), b.Get());
    EXPECT_EQ(b->GetParent(), nullptr);

    node->AttachChild(d, true);
    EXPECT_EQ(node->GetAt(1), d.Get());
    node->DetachChild(d);
    node->AttachChild(d, false);
    EXPECT_EQ(node->GetAt(3), d.Get());
    EXPECT_EQ(node->GetAt(1), nullptr);

    // Three ways to find nothing: a slot that is a hole, an index beyond the used range, and an
    // object that is no longer a child. Each gives null and changes nothing.
    EXPECT_EQ(node->DetachChildAt(1), nullptr);
    EXPECT_EQ(node->DetachChildAt(9), nullptr);
    EXPECT_EQ(node->DetachChild(b), nullptr);
}

// Writing to slot 4 of an empty node extends the used range to 5 and leaves slots 0 to 3 empty.
// Replacing a child hands the old one back with its parent cleared, so the caller's pointer can
// take over ownership.
TEST(NiNodeTest, SetChildAtReturnsThePrevious)
{
    NiPointer<NiNode> node = new NiNode;
    NiPointer<DrawLeaf> a = new DrawLeaf, b = new DrawLeaf;
    EXPECT_EQ(node->SetChildAt(4, a), nullptr);
    EXPECT_EQ(node->GetArrayCount(), 5u);
    EXPECT_EQ(a->GetParent(), node.Get());
    NiPointer<NiAVObject> previous = node->SetChildAt(4, b);
    EXPECT_EQ(previous.Get(), a.Get());
    EXPECT_EQ(a->GetParent(), nullptr);
    EXPECT_EQ(b->GetParent(), node.Get());
}

// The search tests a node before its children, so the outer "Wheel" hides the inner one. The leaf
// in the first slot has no name set and must be stepped over without being compared as a string.
TEST(NiNodeTest, FindByNameFindsTheNodeFirst)
{
    NiPointer<NiNode> root = new NiNode;
    NiPointer<NiNode> inner = new NiNode;
    NiPointer<DrawLeaf> leaf = new DrawLeaf;
    root->SetName("Wheel");
    inner->SetName("Wheel");
    leaf->SetName("Hub");
    root->AttachChild(new DrawLeaf);
    root->AttachChild(inner);
    inner->AttachChild(leaf);
    EXPECT_EQ(root->FindByName("Wheel"), root.Get());
    EXPECT_EQ(root->FindByName("Hub"), leaf.Get());
    EXPECT_EQ(root->FindByName("hub"), nullptr); // case matters
    // A null name matches nothing, not even the leaf that was never given one.
    EXPECT_EQ(root->FindByName(nullptr), nullptr);
}

TEST(NiNodeTest, NamePath)
{
    NiPointer<NiNode> root = new NiNode;
    NiPointer<NiNode> a = new NiNode;
    NiPointer<DrawLeaf> b = new DrawLeaf;
    root->SetName("root");
    a->SetName("a");
    b->SetName("b");
    root->AttachChild(a);
    a->AttachChild(b);

    char buffer[64];
    b->GetNamePath(buffer, sizeof(buffer));
    EXPECT_STREQ(buffer, "root.a.b");
    // Six bytes hold five characters and the terminator, so "root.a.b" is cut to "root.". The size
    // passed is the whole buffer, and the result stays terminated when it is cut.
    char small[6];
    b->GetNamePath(small, sizeof(small));
    EXPECT_STREQ(small, "root.");
    a->SetName(nullptr);
    b->GetNamePath(buffer, sizeof(buffer));
    EXPECT_STREQ(buffer, "root.(null).b");
}

// ---------------------------------------------------------------------------
// Update passes

TEST(NiNodeTest, UpdateComposesTransformsAndMergesBounds)
{
    NiPointer<NiNode> root = new NiNode;
    NiPointer<NiNode> arm = new NiNode;
    NiPointer<DrawLeaf> left = LeafAt(NiPoint3(-1, 0, 0), 1);
    NiPointer<DrawLeaf> right = LeafAt(NiPoint3(3, 0, 0), 1);
    root->AttachChild(arm);
    arm->AttachChild(left);
    arm->AttachChild(right);

    NiMatrix3 quarter;
    quarter.SetRotationZ(-1.5707963705062866f); // x to y
    root->SetTranslate(NiPoint3(10, 0, 0));
    root->SetScale(2);
    arm->SetRotate(quarter);
    arm->SetTranslate(NiPoint3(0, 1, 0));
    root->Update(0);

    // world = root x arm x leaf
    NiPoint3 expected = root->GetWorldTransform() * (arm->GetLocalTransform() * NiPoint3(3, 0, 0));
    EXPECT_NEAR(right->GetWorldTranslate().x, expected.x, 1e-5f);
    EXPECT_NEAR(right->GetWorldTranslate().y, expected.y, 1e-5f);
    EXPECT_EQ(right->GetWorldScale(), 2.0f);
    // Worked through: the arm turns (3,0,0) into (0,3,0) and adds (0,1,0), giving (0,4,0). The
    // root doubles that to (0,8,0) and adds (10,0,0), giving (10,8,0). The left leaf ends at
    // (10,0,0) in the same way.
    EXPECT_NEAR(right->GetWorldTranslate().x, 10.0f, 1e-5f);
    EXPECT_NEAR(right->GetWorldTranslate().y, 8.0f, 1e-5f);

    // Two unit spheres (radius 2 in world) 8 apart: radius 6 around the middle.
    const NiBound& bound = arm->GetWorldBound();
    // The merged sphere spans y from -2 to 10, which is 12 across. Its radius is therefore 6 and
    // its centre lies at y = 4.
    EXPECT_NEAR(bound.m_fRadius, 6.0f, 1e-5f);
    EXPECT_NEAR(bound.m_kCenter.y, 4.0f, 1e-5f);
    EXPECT_TRUE(arm->GetBoundValid());
    // The arm is the root's one child, so the merge has nothing to add and the bound passes up
    // unchanged.
    EXPECT_EQ(root->GetWorldBound().m_fRadius, bound.m_fRadius);
}

// An empty node still gets a bound, a point at its world position, but it is marked invalid so
// that parents can leave it out. Otherwise an empty node would stretch its parent's sphere towards
// its own position.
TEST(NiNodeTest, EmptyNodeAndNonVisualChildren)
{
    NiPointer<NiNode> node = new NiNode;
    node->SetTranslate(NiPoint3(1, 2, 3));
    node->Update(0);
    EXPECT_EQ(node->GetWorldBound().m_kCenter, NiPoint3(1, 2, 3));
    EXPECT_EQ(node->GetWorldBound().m_fRadius, 0.0f);
    EXPECT_FALSE(node->GetBoundValid());

    // An invalid node bound does not count in its parent; nor does a child
    // whose visual bit is clear.
    NiPointer<NiNode> parent = new NiNode;
    parent->AttachChild(node);
    NiPointer<DrawLeaf> hidden = LeafAt(NiPoint3(50, 0, 0), 5);
    hidden->SetCollisionSwitch(0);
    parent->AttachChild(hidden);
    NiPointer<DrawLeaf> shown = LeafAt(NiPoint3(0, 0, 0), 1);
    parent->AttachChild(shown);
    parent->Update(0);
    // Only shown counts. Had the hidden leaf been merged as well, the sphere would span x from -1
    // to 55 and have a radius of 28.
    EXPECT_EQ(parent->GetWorldBound().m_fRadius, 1.0f);
    EXPECT_EQ(parent->GetWorldBound().m_kCenter, NiPoint3::ZERO);

    // Nothing valid is drawn under a node without a valid bound.
    NiPointer<NiCamera> camera = CameraWithPlanes({});
    node->CullAndDraw(camera);
    EXPECT_EQ(hidden->m_iDraws, 0);
}

// A time of -1 asks for transforms and bounds without animation. The leaf's new translation must
// reach world space while the controllers on the node, the leaf and the leaf's property all stay
// silent.
TEST(NiNodeTest, TimeMinusOneRunsNoControllers)
{
    NiPointer<NiNode> root = new NiNode;
    NiPointer<DrawLeaf> leaf = new DrawLeaf;
    root->AttachChild(leaf);
    NiPointer<TestController> onRoot = new TestController;
    NiPointer<TestController> onLeaf = new TestController;
    NiPointer<TestController> onProperty = new TestController;
    NiPointer<TestProperty> property = new TestProperty;
    onRoot->SetTargetObject(root);
    onLeaf->SetTargetObject(leaf);
    onProperty->SetTargetObject(property);
    leaf->AttachProperty(property);

    leaf->SetTranslate(NiPoint3(0, 0, 7));
    root->Update(-1.0f);
    EXPECT_TRUE(onRoot->m_afTimes.empty());
    EXPECT_TRUE(onLeaf->m_afTimes.empty());
    EXPECT_TRUE(onProperty->m_afTimes.empty());
    EXPECT_EQ(leaf->GetWorldTranslate(), NiPoint3(0, 0, 7));

    root->Update(2.0f);
    EXPECT_EQ(onRoot->m_afTimes, std::vector<float>{2.0f});
    EXPECT_EQ(onLeaf->m_afTimes, std::vector<float>{2.0f});
    EXPECT_EQ(onProperty->m_afTimes, std::vector<float>{2.0f});

    // The second argument switches controllers off even for a valid time, so 3 is recorded
    // nowhere.
    root->Update(3.0f, false);
    EXPECT_EQ(onLeaf->m_afTimes.size(), 1u);

    // RunControllers honours the same -1 rule. The root's controller ends with two entries, 2 and
    // 4, which also confirms that the update at 3 skipped it.
    root->RunControllers(-1.0f);
    root->RunControllers(4.0f);
    EXPECT_EQ(onLeaf->m_afTimes.back(), 4.0f);
    EXPECT_EQ(onRoot->m_afTimes.size(), 2u);
}

TEST(NiNodeTest, ComputeUpdateFlags)
{
    // root - a - animated leaf, and root - b - still leaf
    NiPointer<NiNode> root = new NiNode, a = new NiNode, b = new NiNode;
    NiPointer<DrawLeaf> moving = new DrawLeaf, still = new DrawLeaf, sibling = new DrawLeaf;
    root->AttachChild(a);
    root->AttachChild(b);
    a->AttachChild(moving);
    a->AttachChild(sibling);
    b->AttachChild(still);
    NiPointer<TestController> mover = new TestController;
    mover->m_bAnimatesTransform = true;
    mover->SetTargetObject(moving);

    // Both flags start at the opposite of the expected result, so the checks below prove that the
    // call wrote them.
    bool selective = false, rigid = true;
    root->ComputeUpdateFlags(selective, false, rigid);
    EXPECT_TRUE(selective);
    EXPECT_FALSE(rigid);
    // Ancestors of the animated leaf: selective; not rigid above the leaf's
    // parent.
    EXPECT_TRUE(root->GetFlags() & NiAVObject::SELECTIVE_UPDATE_MASK);
    EXPECT_FALSE(root->GetFlags() & NiAVObject::SELECTIVE_RIGID_MASK);
    EXPECT_TRUE(a->GetFlags() & NiAVObject::SELECTIVE_UPDATE_MASK);
    EXPECT_FALSE(a->GetFlags() & NiAVObject::SELECTIVE_RIGID_MASK);
    EXPECT_TRUE(moving->GetFlags() & NiAVObject::SELECTIVE_UPDATE_MASK);
    EXPECT_TRUE(moving->GetFlags() & NiAVObject::SELECTIVE_XFORMS_MASK);
    // The leaf moves as a whole and its bound keeps its shape, so the leaf itself counts as rigid.
    // Its parent does not, because the merged bound changes when one child moves against another.
    EXPECT_TRUE(moving->GetFlags() & NiAVObject::SELECTIVE_RIGID_MASK);
    // Siblings without controllers stay out of the flagged passes.
    EXPECT_FALSE(sibling->GetFlags() & NiAVObject::SELECTIVE_UPDATE_MASK);
    EXPECT_FALSE(b->GetFlags() & NiAVObject::SELECTIVE_UPDATE_MASK);
    EXPECT_FALSE(still->GetFlags() & NiAVObject::SELECTIVE_UPDATE_MASK);
    EXPECT_TRUE(b->GetFlags() & NiAVObject::SELECTIVE_RIGID_MASK);

    // The flagged pass runs the animated leaf's controller only.
    NiPointer<TestController> idle = new TestController;
    // Relies on the flags that ComputeUpdateFlags stored above. After controllers are added or
    // removed the flags have to be computed again before this pass.
    root->UpdateFlaggedDownward(5.0f);
    EXPECT_EQ(mover->m_afTimes, std::vector<float>{5.0f});
}

// ---------------------------------------------------------------------------
// Culling and drawing

TEST(NiNodeTest, CullAtMinusRadius)
{
    // Plane x >= 0: a unit sphere centred at x = -1 touches it from outside.
    NiPointer<NiCamera> camera = CameraWithPlanes({NiPlane(NiPoint3::UNIT_X, 0.0f)});
    struct Case {
        float x;
        bool drawn;
    };
    // A leaf is culled when its signed distance to the plane is at most minus its radius. At x =
    // -1 the distance equals -1 and it is culled; at -0.999 it is just above and drawn.
    for (Case c : {Case{-1.0f, false}, Case{-0.999f, true}, Case{0.5f, true}, Case{-5.0f, false}}) {
        NiPointer<DrawLeaf> leaf = LeafAt(NiPoint3(c.x, 0, 0), 1);
        leaf->Update(0);
        leaf->CullAndDraw(camera);
        EXPECT_EQ(leaf->m_iDraws, c.drawn ? 1 : 0) << "x = " << c.x;
        // The camera is shared by all cases, so each cull must leave the mask and count as it
        // found them, whether the leaf was drawn or not.
        EXPECT_EQ(camera->GetPlaneState(), 0u);
        EXPECT_EQ(camera->GetActivePlaneCount(), 1u);
    }
}

TEST(NiNodeTest, InsideParentSetsMaskForChildrenAndRestoresIt)
{
    // Planes x >= -10 and x <= 10; the parent lies wholly inside the first.
    NiPointer<NiCamera> camera =
        CameraWithPlanes({NiPlane(NiPoint3::UNIT_X, -10.0f), NiPlane(-NiPoint3::UNIT_X, -10.0f)});

    // Takes its snapshot inside Draw because CullAndDraw restores the camera before it returns.
    // The odd initial values would show up in the checks if Draw were not reached.
    class MaskProbe : public DrawLeaf {
    public:
        void Draw(NiCamera* c) override
        {
            m_uiMask = c->GetPlaneState();
            m_uiActive = c->GetActivePlaneCount();
            DrawLeaf::Draw(c);
        }
        std::uint32_t m_uiMask = 0xFFFF;
        unsigned int m_uiActive = 99;
    };

    NiPointer<NiNode> root = new NiNode;
    NiPointer<MaskProbe> inside = new MaskProbe;
    NiPointer<MaskProbe> crossing = new MaskProbe;
    inside->SetTranslate(NiPoint3(0, 0, 0));
    crossing->SetTranslate(NiPoint3(9.5f, 0, 0));
    root->AttachChild(inside);
    root->AttachChild(crossing);
    root->Update(0);

    root->CullAndDraw(camera);
    // The root has already set bit 0 for the first plane. This leaf also lies wholly inside the
    // second, which sets bit 1 and leaves no plane to test.
    EXPECT_EQ(inside->m_uiMask, 0x3u);
    EXPECT_EQ(inside->m_uiActive, 0u);
    // The sibling starts from the parent's state (plane 0 inside), not from
    // what the first child set.
    EXPECT_EQ(crossing->m_uiMask, 0x1u);
    EXPECT_EQ(crossing->m_uiActive, 1u);
    EXPECT_EQ(camera->GetPlaneState(), 0u);
    EXPECT_EQ(camera->GetActivePlaneCount(), 2u);
}

TEST(NiNodeTest, AppCulledAndNoPlaneCullSwitch)
{
    NiPointer<NiCamera> camera = CameraWithPlanes({NiPlane(NiPoint3::UNIT_X, 0.0f)});
    NiPointer<NiNode> root = new NiNode;
    NiPointer<DrawLeaf> outside = LeafAt(NiPoint3(-50, 0, 0), 1);
    root->AttachChild(outside);
    root->Update(0);
    root->CullAndDraw(camera);
    EXPECT_EQ(outside->m_iDraws, 0);

    // The bit is added to the existing switch so that the visual bit survives. Both objects need
    // it: the root's bound lies outside the plane too, and a culled root would not reach its
    // child.
    outside->SetCollisionSwitch(outside->GetCollisionSwitch() | NiAVObject::SWITCH_NO_PLANE_CULL);
    root->SetCollisionSwitch(root->GetCollisionSwitch() | NiAVObject::SWITCH_NO_PLANE_CULL);
    root->CullAndDraw(camera);
    EXPECT_EQ(outside->m_iDraws, 1);

    // App culling is stronger than the plane switch. The draw count stays at 1 although plane
    // culling is still off for both objects.
    root->SetAppCulled(true);
    root->CullAndDraw(camera);
    EXPECT_EQ(outside->m_iDraws, 1);
}

// AddHead puts new entries in front, so adding third, second, first gives the order first, second,
// third. The first refusal ends the questioning: with second refusing, third is not asked.
TEST(NiNodeTest, GameObjectsVetoDrawing)
{
    // Game objects are opaque to the engine: any distinct addresses do.
    int storage[3];
    auto* first = reinterpret_cast<CVoskGameObject*>(&storage[0]);
    auto* second = reinterpret_cast<CVoskGameObject*>(&storage[1]);
    auto* third = reinterpret_cast<CVoskGameObject*>(&storage[2]);

    NiPointer<NiCamera> camera = CameraWithPlanes({NiPlane(NiPoint3::UNIT_X, -100.0f)});
    NiPointer<DrawLeaf> leaf = LeafAt(NiPoint3::ZERO, 1);
    leaf->Update(0);
    leaf->GetGameObjectList().AddHead(third);
    leaf->GetGameObjectList().AddHead(second);
    leaf->GetGameObjectList().AddHead(first);

    // The hook is global to the process and has to be put back for other tests. EXPECT failures do
    // not leave the function, so the restore at the end is still reached.
    NiGameObjectHook::AllowDrawFunction saved = NiGameObjectHook::GetAllowDraw();
    NiGameObjectHook::SetAllowDraw(&Veto::AllowDraw);
    Veto::s_pkRefuser = second;
    leaf->CullAndDraw(camera);
    EXPECT_EQ(leaf->m_iDraws, 0);
    EXPECT_EQ(Veto::s_asked, (std::vector<CVoskGameObject*>{first, second}));
    // The leaf lies wholly inside the plane, 100 units from it, so the cull would set bit 0. A
    // vetoed draw has to undo that as well.
    EXPECT_EQ(camera->GetPlaneState(), 0u);

    Veto::s_pkRefuser = nullptr;
    leaf->CullAndDraw(camera);
    EXPECT_EQ(leaf->m_iDraws, 1);

    // Without planes the veto still applies.
    camera->SetActivePlaneCount(0);
    Veto::s_pkRefuser = third;
    leaf->CullAndDraw(camera);
    EXPECT_EQ(leaf->m_iDraws, 1);
    NiGameObjectHook::SetAllowDraw(saved);
}

// Slot 2 is filled before slot 0, so drawing in order of attachment would give a, b. The expected
// b, a follows the slots and passes over the empty slot 1.
TEST(NiNodeTest, ChildrenDrawInSlotOrder)
{
    std::vector<DrawLeaf*> log;
    NiPointer<NiCamera> camera = CameraWithPlanes({});
    NiPointer<NiNode> root = new NiNode;
    NiPointer<DrawLeaf> a = LeafAt(NiPoint3::ZERO, 1, &log), b = LeafAt(NiPoint3::ZERO, 1, &log);
    root->SetChildAt(2, a);
    root->SetChildAt(0, b);
    root->Update(0);
    root->CullAndDraw(camera);
    EXPECT_EQ(log, (std::vector<DrawLeaf*>{b.Get(), a.Get()}));
}

// ---------------------------------------------------------------------------
// Properties and effects

TEST(NiNodeTest, PropertyListOrderAndMerge)
{
    NiPointer<DrawLeaf> leaf = new DrawLeaf;
    NiPointer<TestProperty> first = new TestProperty(NiProperty::ALPHA);
    NiPointer<TestProperty> second = new TestProperty(NiProperty::ALPHA);
    NiPointer<TestProperty> fog = new TestProperty(NiProperty::FOG);
    leaf->AttachProperty(first);
    leaf->AttachProperty(second);
    leaf->AttachProperty(nullptr);
    // New properties go to the head, and the null attach adds nothing. The list is now second,
    // first.
    EXPECT_EQ(leaf->GetPropertyList().GetHead().Get(), second.Get());
    EXPECT_EQ(leaf->GetProperty(NiProperty::ALPHA), second.Get());

    NiPointer<NiPropertyState> parent = new NiPropertyState;
    // The merge walks from the head and lets later entries overwrite earlier ones, so it picks
    // first, while GetProperty stops at the first match and returns second. The temporary pointer
    // owns the merged state and releases it at the end of the statement.
    EXPECT_EQ(
        NiPointer<NiPropertyState>(leaf->MergePropertyState(parent, true))->GetProperty(NiProperty::ALPHA),
        first.Get()); // the later list element wins

    // No properties: the parent state itself.
    NiPointer<DrawLeaf> bare = new DrawLeaf;
    EXPECT_EQ(bare->MergePropertyState(parent, true), parent.Get());

    leaf->AttachProperty(fog);
    NiPointer<NiProperty> removed = leaf->RemoveProperty(NiProperty::FOG);
    EXPECT_EQ(removed.Get(), fog.Get());
    EXPECT_EQ(leaf->GetProperty(NiProperty::FOG), nullptr);
    EXPECT_EQ(leaf->RemoveProperty(NiProperty::FOG), nullptr);
    EXPECT_EQ(leaf->RemoveProperty(40), nullptr);
    leaf->DetachProperty(second);
    // Only the test's own pointer is left, so neither the leaf nor the released merged state still
    // holds the property.
    EXPECT_EQ(second->GetRefCount(), 1u);
    leaf->DetachAllProperties();
    EXPECT_EQ(first->GetRefCount(), 1u);
}

// The nearer property wins for each type on its own: the leaf receives mid's fog, while the root's
// wireframe comes through because mid has none.
TEST(NiNodeTest, UpdatePropertyStateInheritsFromAncestors)
{
    NiPointer<NiNode> root = new NiNode, mid = new NiNode;
    NiPointer<DrawLeaf> leaf = new DrawLeaf;
    root->AttachChild(mid);
    mid->AttachChild(leaf);
    NiPointer<TestProperty> rootFog = new TestProperty(NiProperty::FOG);
    NiPointer<TestProperty> midFog = new TestProperty(NiProperty::FOG);
    NiPointer<TestProperty> rootWire = new TestProperty(NiProperty::WIREFRAME);
    root->AttachProperty(rootFog);
    root->AttachProperty(rootWire);
    mid->AttachProperty(midFog);

    root->UpdatePropertyState();
    ASSERT_NE(leaf->m_pkReceived, nullptr);
    EXPECT_EQ(leaf->m_pkReceived->GetProperty(NiProperty::FOG), midFog.Get());
    EXPECT_EQ(leaf->m_pkReceived->GetProperty(NiProperty::WIREFRAME), rootWire.Get());

    // Starting at the leaf builds the same state from its ancestors.
    leaf->m_pkReceived = nullptr;
    // Called on mid, the build has to climb to the root for the wireframe property and still let
    // mid's own fog override the root's.
    NiPointer<NiPropertyState> built = mid->BuildPropertyState();
    EXPECT_EQ(built->GetProperty(NiProperty::FOG), midFog.Get());
    EXPECT_EQ(built->GetProperty(NiProperty::WIREFRAME), rootWire.Get());
}

// Effect and node list each other, so an attach has to update both lists and ignore a pair that is
// already linked. The three lights are created in the order l1, l2, l3, which fixes their index
// order whatever the order of attachment.
TEST(NiNodeTest, EffectsAndEffectStates)
{
    NiPointer<NiNode> root = new NiNode, child = new NiNode;
    root->AttachChild(child);
    NiPointer<NodeTestLight> l1 = new NodeTestLight, l2 = new NodeTestLight, l3 = new NodeTestLight;
    // Attach out of index order: the state sorts by effect index.
    EXPECT_TRUE(child->AttachEffect(l3));
    EXPECT_TRUE(root->AttachEffect(l1));
    EXPECT_TRUE(child->AttachEffect(l2));
    EXPECT_FALSE(child->AttachEffect(l2));
    l1->AttachAffectedNode(root); // listed already: nothing changes
    EXPECT_EQ(l1->GetAffectedNodeList().GetCount(), 1u);
    EXPECT_EQ(root->GetEffectList().GetCount(), 1u);

    NiPointer<NiDynamicEffectState> state = child->BuildEffectState();
    ASSERT_NE(state, nullptr);
    std::vector<NiDynamicEffect*> order;
    for (const NiDynamicEffectState::ListNode* n = state->GetLightList(); n; n = n->m_pkNext)
        order.push_back(n->m_pkEffect);
    EXPECT_EQ(order, (std::vector<NiDynamicEffect*>{l1.Get(), l2.Get(), l3.Get()}));
    state->AddEffect(l2);
    int count = 0;
    for (const NiDynamicEffectState::ListNode* n = state->GetLightList(); n; n = n->m_pkNext)
        ++count;
    EXPECT_EQ(count, 3);
    // Effects pass down the tree and not up: the root's state holds l1 alone, without the lights
    // attached to its child.
    EXPECT_EQ(root->BuildEffectState()->GetLightList()->m_pkNext, nullptr);

    // Texture effects go by mode; a second fog map replaces the first.
    NiPointer<TestTextureEffect> env1 = new TestTextureEffect(NiDynamicEffect::ENVIRONMENT_MAP);
    NiPointer<TestTextureEffect> env2 = new TestTextureEffect(NiDynamicEffect::ENVIRONMENT_MAP);
    NiPointer<TestTextureEffect> fog1 = new TestTextureEffect(NiDynamicEffect::FOG_MAP);
    NiPointer<TestTextureEffect> fog2 = new TestTextureEffect(NiDynamicEffect::FOG_MAP);
    NiPointer<TestTextureEffect> shadow = new TestTextureEffect(NiDynamicEffect::PROJECTED_SHADOW);
    NiPointer<NiDynamicEffectState> fx = new NiDynamicEffectState;
    fx->AddEffect(shadow);
    EXPECT_TRUE(fx->HasTextureEffects());
    fx->RemoveEffect(shadow);
    EXPECT_FALSE(fx->HasTextureEffects());
    fx->AddEffect(env1);
    fx->AddEffect(env2);
    fx->AddEffect(fog1);
    fx->AddEffect(fog2);
    EXPECT_EQ(fx->GetEnvironmentMap(), env2.Get());
    EXPECT_EQ(fx->GetFogMap(), fog2.Get());
    fx->RemoveEffect(env2);
    // Environment maps form a list plus one current entry, which is the last one added. Removing
    // the current map clears that entry and does not fall back to env1, although env1 stays in the
    // list.
    EXPECT_EQ(fx->GetEnvironmentMap(), nullptr);
    EXPECT_EQ(fx->GetEnvironmentMapList()->m_pkEffect, env1.Get());

    // The copy is independent of its source.
    NiPointer<NiDynamicEffectState> copy = new NiDynamicEffectState(*state);
    copy->RemoveEffect(l1);
    EXPECT_EQ(state->GetLightList()->m_pkEffect, l1.Get());
    EXPECT_EQ(copy->GetLightList()->m_pkEffect, l2.Get());
}

// Neither a node's effect list nor an effect state keeps an effect alive. When the inner scope
// ends both effects are destroyed, and their destruction has to remove them from the node and from
// the state the leaf still holds.
TEST(NiNodeTest, DestroyedEffectLeavesNodesAndStates)
{
    class StateLeaf : public DrawLeaf {
    public:
        void SetEffectState(NiDynamicEffectState* state) override { m_spState = state; }
        NiDynamicEffectState* GetEffectState() const override { return m_spState; }
        NiPointer<NiDynamicEffectState> m_spState;
    };
    NiPointer<NiNode> root = new NiNode;
    NiPointer<StateLeaf> leaf = new StateLeaf;
    root->AttachChild(leaf);
    NodeTestLight* light = new NodeTestLight;
    // Created after light, so it has the higher index and follows light in the state's list.
    NiPointer<NodeTestLight> keepOther = new NodeTestLight;
    {
        NiPointer<NodeTestLight> hold = light;
        NiPointer<TestTextureEffect> environment = new TestTextureEffect(NiDynamicEffect::ENVIRONMENT_MAP);
        root->AttachEffect(light);
        root->AttachEffect(keepOther);
        root->AttachEffect(environment);
        root->UpdateEffectState();
        ASSERT_NE(leaf->m_spState, nullptr);
        EXPECT_EQ(leaf->m_spState->GetLightList()->m_pkEffect, light);
        EXPECT_EQ(leaf->m_spState->GetEnvironmentMap(), environment.Get());
    }
    // A texture effect leaves the states too, though its own class part is
    // gone by then.
    EXPECT_EQ(leaf->m_spState->GetEnvironmentMap(), nullptr);
    EXPECT_EQ(leaf->m_spState->GetEnvironmentMapList(), nullptr);
    EXPECT_FALSE(leaf->m_spState->HasTextureEffects());
    // The light is gone: neither the node nor the leaf's state lists it.
    EXPECT_EQ(root->GetEffectList().GetCount(), 1u);
    EXPECT_EQ(root->GetEffectList().GetHead(), keepOther.Get());
    EXPECT_EQ(leaf->m_spState->GetLightList()->m_pkEffect, keepOther.Get());
    EXPECT_EQ(leaf->m_spState->GetLightList()->m_pkNext, nullptr);

    // A node that dies first leaves the effect's list.
    {
        NiPointer<NiNode> shortLived = new NiNode;
        shortLived->AttachEffect(keepOther);
        EXPECT_EQ(keepOther->GetAffectedNodeList().GetCount(), 2u);
    }
    EXPECT_EQ(keepOther->GetAffectedNodeList().GetCount(), 1u);
}

// ---------------------------------------------------------------------------
// Copying, contacts and ray queries

TEST(NiNodeTest, CopyKeepsSlotsPropertiesAndEffects)
{
    NiPointer<NiNode> root = new NiNode;
    NiPointer<DrawLeaf> a = LeafAt(NiPoint3(1, 2, 3), 1);
    root->SetChildAt(1, a);
    NiPointer<TestProperty> p1 = new TestProperty(NiProperty::ALPHA);
    NiPointer<TestProperty> p2 = new TestProperty(NiProperty::FOG);
    // The value 7 marks this property, so its copy can be recognised by content while the pointers
    // differ.
    p2->SetFlags(7);
    root->AttachProperty(p1);
    root->AttachProperty(p2);
    a->AttachProperty(p2); // shared: copied once
    NiPointer<NodeTestLight> inside = new NodeTestLight;
    NiPointer<NodeTestLight> outside = new NodeTestLight;
    root->AttachEffect(outside);
    root->AttachEffect(inside);

    NiPointer<NiObject> copyObject = root->Copy();
    NiNode* copy = NiDynamicCast<NiNode>(copyObject.Get());
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->GetArrayCount(), 2u);
    EXPECT_EQ(copy->GetAt(0), nullptr);
    NiAVObject* aCopy = copy->GetAt(1);
    ASSERT_NE(aCopy, nullptr);
    EXPECT_NE(aCopy, a.Get());
    EXPECT_EQ(aCopy->GetParent(), copy);
    EXPECT_EQ(aCopy->GetTranslate(), NiPoint3(1, 2, 3));
    // The last property attached sits at the head, so the head of the copied list is the copy of
    // p2.
    NiProperty* p2Copy = copy->GetPropertyList().GetHead();
    EXPECT_NE(p2Copy, p2.Get());
    EXPECT_EQ(p2Copy->GetFlags(), 7);
    // Two separate copies would look alike but break the sharing. The copy must map p2 to one new
    // object for both the node and its leaf.
    EXPECT_EQ(aCopy->GetProperty(NiProperty::FOG), p2Copy);
    // Effects outside the copied graph keep lighting the copy, in order.
    EXPECT_EQ(copy->GetEffectList().GetHead(), inside.Get());
    // Neither light is a child of the root, so both are shared with the copy and not duplicated.
    // Each now affects two nodes, the original and the copy.
    EXPECT_EQ(outside->GetAffectedNodeList().GetCount(), 2u);
    EXPECT_TRUE(root->IsSameAs(copy));
}

// Equality covers the children's values, the slots they occupy and the node's own flags. The same
// leaf in slot 1 instead of slot 0 makes a different node.
TEST(NiNodeTest, ComparisonSeesChildrenAndSlots)
{
    auto build = [](float x, unsigned int slot) {
        NiPointer<NiNode> node = new NiNode;
        node->SetChildAt(slot, LeafAt(NiPoint3(x, 0, 0), 1));
        return node;
    };
    EXPECT_TRUE(build(1, 0)->IsSameAs(build(1, 0)));
    EXPECT_FALSE(build(1, 0)->IsSameAs(build(2, 0)));
    EXPECT_FALSE(build(1, 0)->IsSameAs(build(1, 1)));
    NiPointer<NiNode> culled = build(1, 0);
    culled->SetAppCulled(true);
    EXPECT_FALSE(build(1, 0)->IsSameAs(culled));
}

// Each callback sees its own object as side 0, so the contact is exchanged between the two calls.
// a reads normal x = 1, then b reads -1. The call returns false when no callback is set.
TEST(NiNodeTest, CollisionCallbacksSwapSides)
{
    NiPointer<DrawLeaf> a = new DrawLeaf, b = new DrawLeaf;
    NiCollisionContact contact;
    contact.m_pkRegistered0 = a;
    contact.m_pkRegistered1 = b;
    contact.m_kNormal0 = NiPoint3(1, 0, 0);
    contact.m_kNormal1 = NiPoint3(-1, 0, 0);
    EXPECT_FALSE(NiAVObject::RunCollisionCallbacks(contact));
    a->SetCollisionCallback(&Log::First);
    b->SetCollisionCallback(&Log::Second);
    EXPECT_TRUE(NiAVObject::RunCollisionCallbacks(contact));
    ASSERT_EQ(Log::s_calls.size(), 2u);
    EXPECT_EQ(Log::s_calls[0].first, a.Get());
    EXPECT_EQ(Log::s_calls[0].second, 1.0f);
    EXPECT_EQ(Log::s_calls[1].first, b.Get());
    EXPECT_EQ(Log::s_calls[1].second, -1.0f);
    // The registered objects are back; the normals stay exchanged.
    EXPECT_EQ(contact.m_pkRegistered0, a.Get());
    // A caller that uses the contact again must expect the exchanged normals: side 0 began with x
    // = 1 and now holds -1.
    EXPECT_EQ(contact.m_kNormal0.x, -1.0f);
}

// The unit spheres lie 3 apart, which leaves a gap of 1. At speed 2 a full time unit covers 2 and
// closes it, while a quarter covers 0.5 and does not.
TEST(NiNodeTest, BoundsContactOfMovingObjects)
{
    NiPointer<DrawLeaf> a = LeafAt(NiPoint3(0, 0, 0), 1), b = LeafAt(NiPoint3(3, 0, 0), 1);
    a->Update(0);
    b->Update(0);
    a->SetWorldVelocity(NiPoint3(2, 0, 0));
    EXPECT_TRUE(NiAVObject::TestBoundsContact(1.0f, a, b));
    EXPECT_FALSE(NiAVObject::TestBoundsContact(0.25f, a, b));

    NiPointer<NiNode> node = new NiNode;
    node->AttachChild(a);
    node->Update(0);
    NiCollisionPair pair;
    pair.m_akSide[0].m_pkRegistered = pair.m_akSide[0].m_pkTested = node;
    pair.m_akSide[1].m_pkRegistered = pair.m_akSide[1].m_pkTested = b;
    pair.m_fTimeStep = 0.25f;
    EXPECT_FALSE(NiCollisionPairFind(pair));
    // At speed 4 the step of 0.25 covers exactly 1, the width of the gap, so spheres that just
    // touch count as a contact.
    node->SetWorldVelocity(NiPoint3(4, 0, 0));
    EXPECT_TRUE(NiCollisionPairFind(pair));
    // The marker has to be idle again after a search, because the same pair is used for more than
    // one.
    EXPECT_EQ(pair.m_akSide[0].m_uiInTest, NiCollisionPairSide::IDLE);
}

TEST(NiNodeTest, RayQueryOnBounds)
{
    NiPointer<NiNode> root = new NiNode;
    NiPointer<NiNode> near = new NiNode, far = new NiNode;
    near->AttachChild(LeafAt(NiPoint3(5, 0, 0), 1));
    far->AttachChild(LeafAt(NiPoint3(5, 10, 0), 1));
    root->AttachChild(near);
    root->AttachChild(far);
    root->Update(0);

    NiRayQuery query;
    query.m_uiIntersectType = 0; // bounds only
    // The root's bound is hit and answers for its subtree.
    EXPECT_TRUE(root->TestRayIntersection(NiPoint3::ZERO, NiPoint3::UNIT_X, query));
    ASSERT_EQ(query.GetResultCount(), 1u);
    EXPECT_EQ(query.GetLastResult()->m_spObject.Get(), root.Get());

    NiRayQuery missing;
    missing.m_uiIntersectType = 0;
    EXPECT_FALSE(near->TestRayIntersection(NiPoint3::ZERO, -NiPoint3::UNIT_X, missing));  // points away
    EXPECT_FALSE(near->TestRayIntersection(NiPoint3::ZERO, NiPoint3::UNIT_Y, missing));   // passes beside
    EXPECT_TRUE(near->TestRayIntersection(NiPoint3(5, 0, 0), NiPoint3::UNIT_Y, missing)); // starts inside
    near->SetAppCulled(true);
    // The ray that has just hit from inside now finds nothing, because the query respects the
    // app-culled flag.
    missing.m_bObserveAppCulled = true;
    EXPECT_FALSE(near->TestRayIntersection(NiPoint3(5, 0, 0), NiPoint3::UNIT_Y, missing));
}

TEST(NiNodeTest, ModelBoundAndRigidPass)
{
    NiPointer<NiNode> node = new NiNode;
    node->AttachChild(LeafAt(NiPoint3(2, 0, 0), 1));
    node->SetTranslate(NiPoint3(10, 0, 0));
    node->SetScale(2);
    node->Update(0);
    // Needs the world bounds from the Update before it. The merged bound is at x = 14 with radius
    // 2; taken back through the node's translation of 10 and scale of 2, it becomes centre 2 and
    // radius 1.
    node->ComputeModelBound();
    EXPECT_EQ(node->GetModelBound().m_kCenter, NiPoint3(2, 0, 0));
    EXPECT_EQ(node->GetModelBound().m_fRadius, 1.0f);

    // The rigid pass places the model bound instead of merging children.
    bool selective = false, rigid = true;
    // Nothing here has a controller, and objects without one stay out of the flagged passes, so
    // true is passed as the second argument.
    node->ComputeUpdateFlags(selective, true, rigid);
    node->SetTranslate(NiPoint3(20, 0, 0));
    node->UpdateFlaggedRigidDownward(0);
    // The stored model bound goes through the new transform: 20 + 2 * 2 = 24, with radius 1 * 2 =
    // 2.
    EXPECT_EQ(node->GetWorldBound().m_kCenter, NiPoint3(24, 0, 0));
    EXPECT_EQ(node->GetWorldBound().m_fRadius, 2.0f);
}

TEST(NiNodeTest, DebugLines)
{
    NiPointer<NiNode> node = new NiNode;
    node->SetName("Body");
    node->SetTranslate(NiPoint3(1, 2, 3));
    NiPointer<NodeTestLight> light = new NodeTestLight;
    node->AttachEffect(light);
    NiTArray<char*> lines(16, 16);
    node->AppendDebugStrings(lines);
    std::vector<std::string> text;
    for (unsigned int i = 0; i < lines.GetSize(); ++i) {
        // The lines come as separately allocated character arrays that the caller has to free, so
        // each is copied into a string before it is deleted.
        text.push_back(lines.GetAt(i));
        delete[] lines.GetAt(i);
    }
    auto has = [&](const std::string& line) {
        return std::find(text.begin(), text.end(), line) != text.end();
    };
    EXPECT_TRUE(has("--- NiAVObject ---"));
    EXPECT_TRUE(has("m_bAppCulled = false"));
    EXPECT_TRUE(has("m_localTranslate = (1,2,3)"));
    EXPECT_TRUE(has("m_localRotate = ((1,0,0),(0,1,0),(0,0,1))"));
    EXPECT_TRUE(has("m_fLocalScale = 1"));
    // No Update has run, so the world bound is still zero although the local translation is
    // already (1,2,3).
    EXPECT_TRUE(has("m_kWorldBound = (0, 0, 0) , 0"));
    EXPECT_TRUE(has("m_ePropagate = USE_OBBS"));
    EXPECT_TRUE(has("--- NiNode ---"));
    EXPECT_TRUE(has("m_bVisual = true"));
    // Only the beginning is compared, as what follows the prefix identifies the effect. The search
    // from position 0 returns 0 exactly when the line starts with the prefix.
    EXPECT_EQ(text.back().rfind("effect[0] = ", 0), 0u);
}
