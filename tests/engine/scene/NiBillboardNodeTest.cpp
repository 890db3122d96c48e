// Billboard and sort-adjust nodes and the collision-switch bits: facing
// modes, the early-out, degenerate camera positions, the bound, the mode's
// older flag layout, the accumulator swap around a subtree, and the
// scene-file records.
#include "EffectNodeTestSupport.h"
#include "support/ScopedLoaders.h"
#include "support/StubRenderer.h"

#include "engine/core/NiMath.h"
#include "engine/render/NiAccumulator.h"
#include "engine/scene/NiBillboardNode.h"
#include "engine/scene/NiCollisionSwitch.h"
#include "engine/scene/NiSortAdjustNode.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

using namespace effecttest;

namespace {

// A camera at a position whose world axes are the given direction, up and
// right vectors.
NiPointer<NiCamera> CameraAt(const NiPoint3& position, const NiPoint3& dir, const NiPoint3& up,
                             const NiPoint3& right)
{
    // The columns go in as direction, up and right, so column 0 of the camera's rotation is the
    // way it looks. Update then carries the local rotation and position into the world transform,
    // which is what a drawn node works from.
    NiPointer<NiCamera> camera = OpenCamera();
    NiMatrix3 axes;
    axes.SetColumns(dir, up, right);
    camera->SetRotate(axes);
    camera->SetTranslate(position);
    camera->Update(0.0f);
    return camera;
}

// Compares one world axis at a time with a small tolerance, because turned frames come from
// normalised vectors and rarely match to the last bit. Tests that expect a rotation to be left
// alone use exact equality instead.
void ExpectColumn(const NiMatrix3& m, unsigned int column, const NiPoint3& expected)
{
    NiPoint3 actual;
    m.GetColumn(column, actual);
    EXPECT_NEAR(actual.x, expected.x, 1e-5f) << "column " << column;
    EXPECT_NEAR(actual.y, expected.y, 1e-5f) << "column " << column;
    EXPECT_NEAR(actual.z, expected.z, 1e-5f) << "column " << column;
}

// A three-level chain, parent to billboard to leaf, so a test can turn the parent and the node
// separately and watch in the leaf whether the node passed its turn on. The constructor does not
// update anything: each test must call Update on the parent before drawing, or the world
// transforms and bounds are not yet set.
struct Billboard {
    NiPointer<NiNode> parent = new NiNode;
    NiPointer<NiBillboardNode> node = new NiBillboardNode;
    NiPointer<RecordingLeaf> leaf = new RecordingLeaf;

    explicit Billboard(NiBillboardNode::FaceMode mode)
    {
        node->SetMode(mode);
        node->AttachChild(leaf);
        parent->AttachChild(node);
    }
};

// Counts the starts and finishes and still forwards both to the base class, so the base's own idea
// of whether it is collecting stays right. The "own busy" case below depends on that, since it
// starts the accumulator before the node tries to.
class CountingAccumulator : public NiAccumulator {
public:
    NiDeclareTypeRecord static NiObject* CreateObject() { return new CountingAccumulator; }
    NiObject* CreateCopy() override { return new CountingAccumulator; }
    bool TakeGeometry(NiGeometry*) override { return false; }
    bool StartCollecting(NiCamera* camera) override
    {
        ++m_iStarts;
        return NiAccumulator::StartCollecting(camera);
    }
    void FinishCollecting() override
    {
        ++m_iFinishes;
        NiAccumulator::FinishCollecting();
    }
    int m_iStarts = 0;
    int m_iFinishes = 0;
};

class PlainRenderer : public StubRenderer {
public:
};

} // namespace

NiImplementTypeRecord(CountingAccumulator, NiAccumulator);

TEST(NiBillboardNodeTest, RotateAboutUp)
{
    // The first camera is exactly above the node, so its offset has no horizontal part and gives
    // no heading to turn to. The result must equal the parent's turn exactly, as the node's local
    // rotation was never set.
    Billboard b(NiBillboardNode::ROTATE_ABOUT_UP);
    NiMatrix3 turn;
    turn.SetRotationY(0.5f);
    b.parent->SetRotate(turn);
    b.parent->Update(0.0f);

    // Straight overhead the node stays as its parent and local transform say.
    b.node->Draw(CameraAt(NiPoint3(0, 10, 0), -NiPoint3::UNIT_Y, NiPoint3::UNIT_Z, NiPoint3::UNIT_X));
    EXPECT_EQ(b.node->GetWorldRotate(), turn);

    // Otherwise local Z turns towards the camera's horizontal direction.
    Billboard level(NiBillboardNode::ROTATE_ABOUT_UP);
    level.parent->Update(0.0f);
    // The camera's offset is (3, 7, 4). Dropping the height leaves (3, 4) in x and z, whose length
    // is 5, so local Z becomes (3/5, 0, 4/5). The viewing direction along x plays no part, and
    // local Y must stay vertical although the camera is higher up.
    level.node->Draw(CameraAt(NiPoint3(3, 7, 4), NiPoint3::UNIT_X, NiPoint3::UNIT_Y, NiPoint3::UNIT_Z));
    ExpectColumn(level.node->GetWorldRotate(), 2, NiPoint3(0.6f, 0, 0.8f));
    ExpectColumn(level.node->GetWorldRotate(), 1, NiPoint3::UNIT_Y);
}

TEST(NiBillboardNodeTest, RigidFaceCameraTakesTheCamerasFrame)
{
    Billboard b(NiBillboardNode::RIGID_FACE_CAMERA);
    // Both turns are arbitrary and must leave no trace in the world rotation. The node has to undo
    // the parent's rotation and override its own local one to end up exactly in the camera's
    // frame.
    NiMatrix3 parentTurn, localTurn;
    parentTurn.FromEulerAnglesZXY(0.3f, -1.1f, 2.0f);
    localTurn.FromEulerAnglesZXY(-0.7f, 0.2f, 0.4f);
    b.parent->SetRotate(parentTurn);
    b.node->SetRotate(localTurn);
    b.parent->Update(0.0f);

    NiMatrix3 view;
    view.FromEulerAnglesZXY(1.2f, 0.5f, -0.9f);
    NiPoint3 dir, up, right;
    view.GetColumn(0, dir);
    view.GetColumn(1, up);
    view.GetColumn(2, right);
    NiPointer<NiCamera> camera = CameraAt(NiPoint3(4, -2, 9), dir, up, right);
    b.node->Draw(camera);
    // The billboard's axes are the camera's right, up and reversed direction. Reversing the
    // direction makes local Z point back at the viewer and keeps the frame right-handed, since
    // right cross up is minus the direction.
    ExpectColumn(b.node->GetWorldRotate(), 0, right);
    ExpectColumn(b.node->GetWorldRotate(), 1, up);
    ExpectColumn(b.node->GetWorldRotate(), 2, -dir);
}

TEST(NiBillboardNodeTest, AlwaysFaceCamera)
{
    // A camera whose frame is the node's own leaves the node unturned.
    Billboard b(NiBillboardNode::ALWAYS_FACE_CAMERA);
    b.parent->Update(0.0f);
    // This camera's right, up and reversed direction are the world x, y and z axes, so the wanted
    // frame is already the identity. The comparison is exact: no rounding may creep in when no
    // turn is needed.
    b.node->Draw(CameraAt(NiPoint3(0, 0, 10), -NiPoint3::UNIT_Z, NiPoint3::UNIT_Y, NiPoint3::UNIT_X));
    EXPECT_EQ(b.node->GetWorldRotate(), NiMatrix3::IDENTITY);

    // A tilted camera: local Z still faces it and local Y stays upright.
    Billboard tilted(NiBillboardNode::ALWAYS_FACE_CAMERA);
    tilted.parent->Update(0.0f);
    NiMatrix3 view;
    view.FromEulerAnglesZXY(0.0f, 0.4f, 0.0f);
    NiPoint3 dir, up, right;
    view.GetColumn(0, dir);
    view.GetColumn(1, up);
    view.GetColumn(2, right);
    tilted.node->Draw(CameraAt(NiPoint3(0, 0, 10), dir, up, right));
    ExpectColumn(tilted.node->GetWorldRotate(), 2, -dir);
    NiPoint3 y;
    tilted.node->GetWorldRotate().GetColumn(1, y);
    // Y is checked only for unit length and for being perpendicular to the facing axis. Together
    // with the Z check this shows the frame has not been skewed or scaled by the tilt, without
    // fixing the roll to one value.
    EXPECT_NEAR(y.Length(), 1.0f, 1e-5f);
    EXPECT_NEAR(y.Dot(-dir), 0.0f, 1e-5f);
}

TEST(NiBillboardNodeTest, FaceCenterTurnsTowardsTheCameraPosition)
{
    // The camera looks along x from above the node: the turned frame faces
    // straight up at it, keeping up along y.
    Billboard b(NiBillboardNode::RIGID_FACE_CENTER);
    b.parent->Update(0.0f);
    NiPointer<NiCamera> camera =
        CameraAt(NiPoint3(0, 0, 10), NiPoint3::UNIT_X, NiPoint3::UNIT_Y, NiPoint3::UNIT_Z);
    NiPoint3 facing, up, right;
    // The frame is worked out from positions alone: from the node at the origin to the camera at
    // (0, 0, 10) gives a facing vector of (0, 0, 1), whatever way the camera looks. The return
    // value says whether the frame is defined, so the vectors may be read only when it is true.
    ASSERT_TRUE(NiBillboardNode::GetCenterFacingFrame(camera, NiPoint3::ZERO, facing, up, right));
    EXPECT_NEAR(facing.z, 1.0f, 1e-6f);
    b.node->Draw(camera);
    // Facing is z and up is y, so the remaining axis is y cross z, which is x. A node that
    // followed the camera's direction, as the camera modes do, would have put minus x in the last
    // column instead.
    ExpectColumn(b.node->GetWorldRotate(), 0, NiPoint3::UNIT_X);
    ExpectColumn(b.node->GetWorldRotate(), 1, NiPoint3::UNIT_Y);
    ExpectColumn(b.node->GetWorldRotate(), 2, NiPoint3::UNIT_Z);

    // Within 0.0316 units of the node the frame is not defined: the node
    // keeps its parent-and-local rotation.
    for (NiBillboardNode::FaceMode mode :
         {NiBillboardNode::ALWAYS_FACE_CENTER, NiBillboardNode::RIGID_FACE_CENTER}) {
        Billboard close(mode);
        NiMatrix3 turn;
        turn.SetRotationX(0.8f);
        close.node->SetRotate(turn);
        close.parent->Update(0.0f);
        // The camera is sqrt(0.02 * 0.02 + 0.01 * 0.01), about 0.0224 units from the node, inside
        // the limit but not on the node itself. This reaches the threshold test and not just a
        // check for a zero vector.
        close.node->Draw(
            CameraAt(NiPoint3(0.02f, 0.0f, 0.01f), NiPoint3::UNIT_X, NiPoint3::UNIT_Y, NiPoint3::UNIT_Z));
        EXPECT_EQ(close.node->GetWorldRotate(), turn) << mode;
    }
}

TEST(NiBillboardNodeTest, CameraAtTheNodeGivesAFiniteOrientation)
{
    // Runs through all eight values the three mode bits can hold, including any without a name,
    // because a scene file can store such a value in the flags.
    for (unsigned int mode = 0; mode < 8; ++mode) {
        Billboard b(static_cast<NiBillboardNode::FaceMode>(mode));
        b.parent->SetTranslate(NiPoint3(1, 2, 3));
        b.parent->Update(0.0f);
        // The camera sits exactly at the node's world position, so the vector between them has
        // zero length. Normalising it without a check would put infinities or NaNs in the
        // rotation, and these would spread to the children.
        b.node->Draw(CameraAt(NiPoint3(1, 2, 3), NiPoint3::UNIT_X, NiPoint3::UNIT_Y, NiPoint3::UNIT_Z));
        for (unsigned int r = 0; r < 3; ++r) {
            for (unsigned int c = 0; c < 3; ++c)
                EXPECT_TRUE(std::isfinite(b.node->GetWorldRotate().GetEntry(r, c))) << "mode " << mode;
        }
        // One update comes from the parent's Update and the second from Draw. The second is
        // expected in each mode, even where no facing direction exists.
        EXPECT_EQ(b.leaf->m_akUpdates.size(), 2u) << "mode " << mode; // children follow the turn
    }
}

TEST(NiBillboardNodeTest, FacingNodeSkipsTheSameCamera)
{
    Billboard b(NiBillboardNode::RIGID_FACE_CAMERA);
    // The time 2.5 and the false flag are unusual on purpose: Draw receives neither, so the node
    // must have remembered them from this call to hand them to its children when it turns.
    b.parent->Update(2.5f, false);
    ASSERT_EQ(b.leaf->m_akUpdates.size(), 1u);
    NiPointer<NiCamera> camera =
        CameraAt(NiPoint3(0, 0, 10), -NiPoint3::UNIT_Z, NiPoint3::UNIT_Y, NiPoint3::UNIT_X);
    b.node->Draw(camera);
    ASSERT_EQ(b.leaf->m_akUpdates.size(), 2u);
    // Children follow with the last update's time and flag.
    EXPECT_EQ(b.leaf->m_akUpdates[1].time, 2.5f);
    EXPECT_FALSE(b.leaf->m_akUpdates[1].runControllers);
    EXPECT_EQ(b.leaf->m_iDraws, 1);
    // The same camera with nothing moved: the leaf is drawn a second time but gets no third
    // update. The early-out skips only the turning, never the drawing.
    b.node->Draw(camera);
    EXPECT_EQ(b.leaf->m_akUpdates.size(), 2u);
    EXPECT_EQ(b.leaf->m_iDraws, 2);
    // Another camera always turns the node again.
    NiPointer<NiCamera> other =
        CameraAt(NiPoint3(0, 0, 10), -NiPoint3::UNIT_Z, NiPoint3::UNIT_Y, NiPoint3::UNIT_X);
    // This camera has the same position and axes as the first, so the third update shows that the
    // early-out compares the camera object and not just its placing.
    b.node->Draw(other);
    EXPECT_EQ(b.leaf->m_akUpdates.size(), 3u);
    EXPECT_EQ(b.node->GetLastCamera(), other.Get());
}

TEST(NiBillboardNodeTest, BoundHoldsEveryOrientation)
{
    Billboard b(NiBillboardNode::ALWAYS_FACE_CAMERA);
    // The leaf lies 3 units from the billboard's origin and can swing to any side of it as the
    // node turns. The bound is therefore centred on the node at (0, 0, 5), not on the leaf at (3,
    // 0, 5), and its radius of 4 is that distance of 3 plus 1 for the leaf itself.
    b.leaf->SetTranslate(NiPoint3(3, 0, 0));
    b.node->SetTranslate(NiPoint3(0, 0, 5));
    b.parent->Update(0.0f);
    EXPECT_EQ(b.node->GetWorldBound().m_kCenter, NiPoint3(0, 0, 5));
    EXPECT_EQ(b.node->GetWorldBound().m_fRadius, 4.0f);

    NiPointer<NiBillboardNode> empty = new NiBillboardNode;
    empty->SetWorldBound(NiBound(NiPoint3(1, 1, 1), 2.0f));
    // With no children there is nothing to enclose, so the centre set before the call must survive
    // it.
    empty->UpdateWorldBound();
    EXPECT_EQ(empty->GetWorldBound().m_kCenter, NiPoint3(1, 1, 1));
}

TEST(NiBillboardNodeTest, ModeFlagsAcrossVersions)
{
    struct Case {
        std::uint32_t version;
        std::uint16_t stored;
        std::uint16_t loaded;
        unsigned int mode;
    };
    const Case cases[] = {
        {NiMakeVersion(4, 1, 0, 12), 0x1C00, 0x2C00, NiBillboardNode::ALWAYS_FACE_CENTER},
        {NiMakeVersion(4, 2, 0, 2), 0x148C, 0x248C, NiBillboardNode::ROTATE_ABOUT_UP},
        {NiMakeVersion(4, 2, 0, 3), 0x108C, 0x108C, NiBillboardNode::RIGID_FACE_CENTER},
        {NiMakeVersion(4, 2, 2, 0), 0x088C, 0x088C, NiBillboardNode::RIGID_FACE_CAMERA},
    };
    for (const Case& c : cases) {
        B b(c.version);
        Node(b, "NiBillboardNode", "", c.stored, {}, {}, c.version);
        NiStream stream;
        ASSERT_TRUE(LoadBytes(stream, b.TopLevel({0}).Build())) << NiStream::GetLastErrorMessage();
        NiBillboardNode* node = NiDynamicCast<NiBillboardNode>(stream.GetObjectAt(0));
        ASSERT_NE(node, nullptr);
        EXPECT_EQ(node->GetFlags(), c.loaded) << std::hex << c.version;
        EXPECT_EQ(node->GetMode(), c.mode) << std::hex << c.version;
    }

    NiPointer<NiObject> created = NiBillboardNode::CreateObject();
    EXPECT_EQ(NiDynamicCast<NiBillboardNode>(created)->GetMode(), NiBillboardNode::ROTATE_ABOUT_UP);
}

TEST(NiBillboardNodeTest, RecordCopyAndDebugLines)
{
    B b;
    Node(b, "NiBillboardNode", "sign", 0x0D8C, {1});
    Node(b, "NiNode", "face", 0x18C, {});
    NiPointer<NiObject> loaded = CheckRoundTrip(b.TopLevel({0}).Build());
    NiBillboardNode* node = NiDynamicCast<NiBillboardNode>(loaded);
    ASSERT_NE(node, nullptr);
    EXPECT_EQ(node->GetMode(), NiBillboardNode::ALWAYS_FACE_CENTER);

    SameNameCopies names;
    NiPointer<NiBillboardNode> copy = NiDynamicCast<NiBillboardNode>(node->Copy());
    copy->SetMode(NiBillboardNode::ROTATE_ABOUT_UP);
    EXPECT_FALSE(node->IsSameAs(copy));

    // The node appends strings allocated with new[], which the caller must free. The last one is
    // copied into a std::string before the loop deletes them all; returning the raw pointer would
    // leave it dangling.
    auto lastLine = [](const NiBillboardNode* billboard) {
        NiTArray<char*> lines(8, 8);
        billboard->AppendDebugStrings(lines);
        std::string last = lines.GetAt(lines.GetSize() - 1);
        for (unsigned int i = 0; i < lines.GetSize(); ++i)
            delete[] lines.GetAt(i);
        return last;
    };
    EXPECT_EQ(lastLine(node), "m_eMode = ALWAYS_FACE_CENTER");
    // Setting the whole mask gives mode 7, which has no name, so the debug line must fall back to
    // the number.
    copy->SetFlags(static_cast<std::uint16_t>(copy->GetFlags() | NiBillboardNode::MODE_MASK));
    EXPECT_EQ(lastLine(copy), "m_eMode = 7");
}

TEST(NiSortAdjustNodeTest, AccumulatorForTheSubtree)
{
    enum Seen {
        PREVIOUS,
        OWN,
        NONE
    };
    struct Case {
        const char* what;
        NiSortAdjustNode::SortingMode mode;
        bool hasOwn;
        bool ownBusy;
        Seen seen;
        int finishes;
    };
    // An own accumulator that is missing or busy leaves the subtree with none; it does not fall
    // back to the previous one. A busy one must not be finished either, as the collection under
    // way belongs to the other camera. An unknown mode behaves like inheriting.
    const Case cases[] = {
        {"inherit", NiSortAdjustNode::SORT_INHERIT_ACCUMULATOR, true, false, PREVIOUS, 0},
        {"none", NiSortAdjustNode::SORT_NO_ACCUMULATOR, true, false, NONE, 0},
        {"own", NiSortAdjustNode::SORT_OWN_ACCUMULATOR, true, false, OWN, 1},
        {"own missing", NiSortAdjustNode::SORT_OWN_ACCUMULATOR, false, false, NONE, 0},
        {"own busy", NiSortAdjustNode::SORT_OWN_ACCUMULATOR, true, true, NONE, 0},
        {"unknown mode", static_cast<NiSortAdjustNode::SortingMode>(9), true, false, PREVIOUS, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        NiPointer<PlainRenderer> renderer = new PlainRenderer;
        NiPointer<CountingAccumulator> previous = new CountingAccumulator;
        NiPointer<CountingAccumulator> own = new CountingAccumulator;
        renderer->SetAccumulator(previous);
        NiPointer<NiCamera> camera = OpenCamera();
        camera->SetRenderer(renderer);
        NiPointer<NiCamera> elsewhere = OpenCamera();
        if (c.ownBusy)
            own->StartCollecting(elsewhere);

        NiPointer<NiSortAdjustNode> node = new NiSortAdjustNode;
        NiPointer<RecordingLeaf> leaf = new RecordingLeaf;
        node->AttachChild(leaf);
        node->SetSortingMode(c.mode);
        if (c.hasOwn)
            node->SetAccumulator(own);
        node->Update(0.0f);
        node->CullAndDraw(camera);

        EXPECT_EQ(leaf->m_iDraws, 1);
        NiAccumulator* expected = c.seen == PREVIOUS ? previous.Get() : c.seen == OWN ? own.Get() : nullptr;
        EXPECT_EQ(leaf->m_pkAccumulatorAtDraw, expected);
        EXPECT_EQ(own->m_iFinishes, c.finishes);
        // Whatever the subtree saw, the renderer must have its former accumulator back after the
        // draw. The count of 2 is the local pointer and the renderer, so a reference lost or kept
        // too long in the swap would show here.
        EXPECT_EQ(renderer->GetAccumulator(), previous.Get());
        EXPECT_EQ(previous->GetRefCount(), 2u);
    }

    // The own accumulator finishes even when the subtree draws nothing.
    NiPointer<PlainRenderer> renderer = new PlainRenderer;
    NiPointer<NiCamera> camera = OpenCamera();
    camera->SetRenderer(renderer);
    NiPointer<CountingAccumulator> own = new CountingAccumulator;
    NiPointer<NiSortAdjustNode> empty = new NiSortAdjustNode;
    empty->SetSortingMode(NiSortAdjustNode::SORT_OWN_ACCUMULATOR);
    empty->SetAccumulator(own);
    empty->Update(0.0f);
    EXPECT_FALSE(empty->GetBoundValid());
    // Draw is called directly because the childless node has no valid bound to cull by. Start and
    // finish must still pair up, and the renderer, which never had an accumulator, must end with
    // none.
    empty->Draw(camera);
    EXPECT_EQ(own->m_iStarts, 1);
    EXPECT_EQ(own->m_iFinishes, 1);
    EXPECT_EQ(renderer->GetAccumulator(), nullptr);
}

TEST(NiSortAdjustNodeTest, SceneFileRecords)
{
    NiRegisterEngineClasses();
    ScopedLoaders loaders;
    // The test's own class is unknown to the engine's loaders, so it is registered here before any
    // file naming it is loaded.
    loaders.Register("CountingAccumulator", CountingAccumulator::CreateObject);
    {
        B b;
        // Record 0 lists record 1 as its child and then stores the sorting mode followed by a link
        // to record 2, the accumulator. Changing the order of the records below would make both
        // numbers point at the wrong objects.
        Node(b, "NiSortAdjustNode", "sorted", 0x18C, {1}).U32(NiSortAdjustNode::SORT_OWN_ACCUMULATOR).Link(2);
        Node(b, "NiNode", "", 0x18C, {});
        b.Object("CountingAccumulator");
        NiPointer<NiObject> loaded = CheckRoundTrip(b.TopLevel({0}).Build());
        NiSortAdjustNode* node = NiDynamicCast<NiSortAdjustNode>(loaded);
        ASSERT_NE(node, nullptr);
        EXPECT_EQ(node->GetSortingMode(), NiSortAdjustNode::SORT_OWN_ACCUMULATOR);
        EXPECT_TRUE(NiIsKindOf<CountingAccumulator>(node->GetAccumulator()));
    }
    {
        B b;
        Node(b, "NiSortAdjustNode", "", 0x18C, {}).U32(NiSortAdjustNode::SORT_NO_ACCUMULATOR).Link(kNull);
        NiPointer<NiObject> loaded = CheckRoundTrip(b.TopLevel({0}).Build());
        NiSortAdjustNode* node = NiDynamicCast<NiSortAdjustNode>(loaded);
        ASSERT_NE(node, nullptr);
        EXPECT_EQ(node->GetAccumulator(), nullptr);
    }
    {
        // The accumulator link must name an accumulator.
        B b;
        // Link 1 leads to an existing record of the wrong type, so loading must fail on the type
        // and not because the index is out of range.
        Node(b, "NiSortAdjustNode", "", 0x18C, {}).U32(2).Link(1);
        Node(b, "NiNode", "", 0x18C, {});
        NiStream stream;
        EXPECT_FALSE(LoadBytes(stream, b.TopLevel({0}).Build()));
        EXPECT_EQ(NiStream::GetLastError(), NiStream::ERROR_BAD_LINK);
    }
}

TEST(NiCollisionSwitchTest, SetBitOnObjectsAndSubtrees)
{
    NiPointer<NiNode> root = new NiNode, inner = new NiNode;
    NiPointer<RecordingLeaf> leaf = new RecordingLeaf, other = new RecordingLeaf;
    root->AttachChild(inner);
    root->AttachChild(other);
    inner->AttachChild(leaf);
    // Detaching leaves slot 0 empty instead of closing the gap, so the children become empty,
    // other, inner. A recursive walk has to step over the empty slot and still reach the last one.
    root->DetachChildAt(0);
    root->SetChildAt(2, inner); // with a hole before it

    // Bit 3 is the mask 0x08. The third argument is the value to write, and the last one decides
    // whether the subtree is changed too.
    NiCollisionSwitch::SetBit(root, 3, true, true);
    for (NiAVObject* object : {static_cast<NiAVObject*>(root), static_cast<NiAVObject*>(inner),
                               static_cast<NiAVObject*>(leaf), static_cast<NiAVObject*>(other)})
        EXPECT_TRUE(object->GetCollisionSwitch() & 0x08);

    NiCollisionSwitch::SetBit(leaf, 0, false, true);
    EXPECT_EQ(leaf->GetCollisionSwitch(), 0x08);
    NiCollisionSwitch::SetBit(inner, 4, true, false);
    // The nodes start with bits 0 and 1 set, so 0x03 with 0x08 and 0x10 added is 0x1B. The leaf
    // keeps its 0x08 because this call did not recurse.
    EXPECT_EQ(inner->GetCollisionSwitch(), 0x1B);
    EXPECT_EQ(leaf->GetCollisionSwitch(), 0x08);

    NiCollisionSwitch::SetBit(nullptr, 1, true, true);
    // The switch has only bits 0 to 7. Bit 8 must be ignored and not wrap round to another bit,
    // and a null object must be accepted quietly, so root keeps 0x03 plus 0x08.
    NiCollisionSwitch::SetBit(root, 8, true, true);
    EXPECT_EQ(root->GetCollisionSwitch(), 0x0B);
}
