/*
 * Exercises the free helpers for scene graphs: name search, texts in a node's string extra data, a
 * pruning walk, shape merging, static marks, plane and angle maths, bit slots, texture precaching
 * and loading a named node. Most tests build a tiny graph in memory with MakeNode and MakeStrip,
 * and the expected counts follow from the strip size: n quads give 2n + 2 vertices and 2n
 * triangles. The last test goes through saved files and so needs a fixture. The precache test
 * changes global state, so it clears the texture map, the callback and the step count before it
 * ends.
 */
#include "app/AppTestSupport.h"

#include "app/scene/VoskNiSceneUtils.h"
#include "engine/core/NiTextureFileMap.h"
#include "engine/render/NiCamera.h"
#include "engine/scene/NiMaterialProperty.h"
#include "engine/texture/NiSourceTexture.h"
#include "engine/texture/NiTextureServices.h"
#include "foundation/VoskIniVariable.h"

#include <cmath>
#include <string>
#include <vector>

namespace {

using apptest::MakeNode;
using apptest::MakeStrip;

// Casts without a check, so the list may hold only objects derived from NiObjectNET, and each must
// have a name because a null one cannot become a std::string.
std::vector<std::string> Names(const CVoskArray<NiPointer<NiObject>>& objects)
{
    std::vector<std::string> names;
    for (const NiPointer<NiObject>& o : objects)
        names.push_back(static_cast<NiObjectNET*>(o.Get())->GetName());
    return names;
}

TEST(VoskNiSceneUtilsTest, FindingAndCollectingByName)
{
    NiPointer<NiNode> root = MakeNode("Car");
    NiPointer<NiNode> wheel = MakeNode("Wheel");
    // The three names differ only in case, which separates the searches that ignore case from the
    // one that does not.
    NiPointer<NiNode> inner = MakeNode("WHEEL");
    root->AttachChild(wheel);
    wheel->AttachChild(inner);
    NiPointer<NiTriShape> shape = MakeStrip(1);
    shape->SetName("wheel");
    root->AttachChild(shape);

    EXPECT_EQ(FindObjectByName(root, "wheel", 0), wheel.Get());
    // The index counts matches with a parent before its children: Wheel is match 0 and the WHEEL
    // inside it match 1.
    EXPECT_EQ(FindObjectByName(root, "WHEEL", 1), inner.Get());
    EXPECT_EQ(FindObjectByName(root, "Tyre", 0), nullptr);
    EXPECT_EQ(FindObjectByName(nullptr, "Car", 0), nullptr);

    CVoskArray<NiPointer<NiObject>> all;
    CollectObjectsByName(root, "wheel", all, 0);
    // The whole branch below Wheel comes before its sibling shape, so the results are in
    // depth-first order.
    EXPECT_EQ(Names(all), (std::vector<std::string>{"Wheel", "WHEEL", "wheel"}));
    EXPECT_EQ(FindNodeByName(root, "wheel"), nullptr) << "exact case finds the shape: not a node";
    EXPECT_EQ(FindNodeByName(root, "Wheel"), wheel.Get());

    EXPECT_STREQ(GetObjectName(root).GetChars(), "Car");
    // Finding the prefix with rfind at position 0 is a starts-with test; the rest of the text is
    // left open.
    EXPECT_EQ(std::string(GetObjectName(nullptr).GetChars()).rfind("<not a NiObjectNet", 0), 0u);
    NiPointer<NiNode> anonymous = new NiNode;
    EXPECT_EQ(std::string(GetObjectName(anonymous).GetChars()).rfind("<no name ", 0), 0u);
    EXPECT_STREQ(FormatPoint3(NiPoint3(1.0f, -2.5f, 1.0f / 3.0f)).GetChars(), "[ 1.00, -2.50, 0.33 ]");
    EXPECT_FALSE(GetObjectDescription(root).IsEmpty());
    EXPECT_LT(GetObjectDescription(root).GetLength(), 200);

    // Copies keep names; detaching reports whether there was a parent.
    NiPointer<NiNode> copy = CloneNode(root);
    ASSERT_TRUE(copy);
    EXPECT_STREQ(copy->GetName(), "Car");
    // Finding the second match in the copy proves that the clone is deep. This has to come before
    // the wheel is detached from the original.
    EXPECT_TRUE(FindObjectByName(copy, "WHEEL", 1));
    EXPECT_TRUE(DetachFromParent(wheel));
    // The wheel has no parent any more, and the local pointer keeps it alive for this second call.
    EXPECT_FALSE(DetachFromParent(wheel));
    // A shape is not a node, so the result is null.
    EXPECT_EQ(CloneNode(shape).Get(), nullptr);

    root->AttachProperty(new NiMaterialProperty);
    EXPECT_EQ(CopyProperties(root, shape), 1u);
    // Compares pointers: both objects now share one material, so a later change to it shows on
    // both.
    EXPECT_EQ(shape->GetProperty(NiProperty::MATERIAL), root->GetProperty(NiProperty::MATERIAL));
}

TEST(VoskNiSceneUtilsTest, NodeTextsAndVariables)
{
    NiPointer<NiNode> node = MakeNode("Road12b");
    EXPECT_STREQ(GetNodeProperty(node, "Road", "Lanes", "none").GetChars(), "none");
    // Extra data that is not a string sits among the texts, so lookup and removal have to step
    // over it.
    node->AddExtraData(new NiExtraData);
    node->AddExtraData(new NiStringExtraData("[Other]\nX=1\n"));
    node->AddExtraData(new NiStringExtraData("[Road]\nLanes=3\nName=Part<<NodeNameNumber>>\n"));
    node->AddExtraData(new NiStringExtraData("[Road]\nLanes=9\n"));
    // The first text of the list is the newest one.
    EXPECT_STREQ(GetNodeProperty(node, "Road", "Lanes", "none").GetChars(), "9");
    EXPECT_STREQ(GetNodeProperty(node, "Road", "Width", "none").GetChars(), "none");
    // Counts the [Other] text and both [Road] texts, not just the one that lookups read.
    EXPECT_EQ(RemoveStringExtraData(node, false), 3u);
    EXPECT_TRUE(node->GetExtraData()) << "the other extra data stays";
    // Without any text the result is an empty string, not null, so callers can read it directly.
    EXPECT_STREQ(GetNodeUserTextPtr(node), "");

    node->AddExtraData(new NiStringExtraData("[Road]\nName=Part<<NodeNameNumber>>\nLane=<<Unknown>>\n"));
    NiPointer<NiNode> child = MakeNode("Plain", "[Road]\nName=<<NodeNameNumber>>\n");
    node->AttachChild(child);
    CVoskRCPtr<CVoskIniVariableDefinition> variables = new CVoskIniVariableDefinition;
    int unresolved = 0;
    // One variable in the node and one in its child are replaced, which gives 2; Unknown has no
    // value and raises the unresolved count instead. The child is reached through the call on its
    // parent.
    EXPECT_EQ(ExpandNodeTextVariables(node, variables.Get(), true, &unresolved), 2);
    EXPECT_EQ(unresolved, 1);
    // The number is taken from inside the name: Road12b gives 12 although a letter follows the
    // digits.
    EXPECT_STREQ(GetNodeProperty(node, "Road", "Name", "").GetChars(), "Part12");
    // Plain has no digits, and -1 is written into the text in place of a number.
    EXPECT_STREQ(GetNodeProperty(child, "Road", "Name", "").GetChars(), "-1");
    // The number belongs to a single node, so no definition of it may be left behind in the set
    // passed in.
    EXPECT_EQ(variables->GetVariableCount(), 0u);
}

TEST(VoskNiSceneUtilsTest, WalkScenePrunesWithoutPushing)
{
    NiPointer<NiNode> root = MakeNode("Root");
    NiPointer<NiNode> skip = MakeNode("Skip");
    root->AttachChild(skip);
    skip->AttachChild(MakeNode("Hidden"));
    root->AttachChild(MakeNode("Last"));

    // The callback is a lambda without captures, so its results travel through the context
    // pointer, which must really point to a Seen.
    struct Seen {
        std::vector<std::string> names;
        std::vector<unsigned int> depths;
    } seen;
    SceneWalkRecord record;
    WalkScene(
        root,
        [](NiObject* object, void* context, SceneWalkRecord* r) {
            Seen* s = static_cast<Seen*>(context);
            s->names.push_back(static_cast<NiObjectNET*>(object)->GetName());
            // The path holds the ancestors but not the object itself, so its size is the depth: 0
            // for Root, 1 for Skip and Last.
            s->depths.push_back(r->m_kPath.GetSize());
            if (s->names.back() == "Skip")
                r->m_ucContinue = 0;
        },
        &seen, &record);
    // Clearing m_ucContinue cuts off only the branch below Skip: Hidden is missing, yet the
    // sibling Last is still visited.
    EXPECT_EQ(seen.names, (std::vector<std::string>{"Root", "Skip", "Last"}));
    EXPECT_EQ(seen.depths, (std::vector<unsigned int>{0u, 1u, 1u}));
    // Each push onto the path is matched by a pop, also around the pruned node.
    EXPECT_EQ(record.m_kPath.GetSize(), 0u);
}

TEST(VoskNiSceneUtilsTest, MergeTriShapesOffsetsAndRefusesOverflow)
{
    const NiColorA red(1.0f, 0.0f, 0.0f, 1.0f);
    NiPointer<NiTriShape> a = MakeStrip(1, 0.0f, &red); // 4 vertices
    NiPointer<NiTriShape> b = MakeStrip(2, 5.0f);       // 6 vertices, no colours
    a->AttachProperty(new NiMaterialProperty);
    NiTArray<NiTriShape*> shapes(2, 1);
    shapes.SetAtGrow(0, a);
    shapes.SetAtGrow(1, b);
    NiPointer<NiTriShape> merged = MergeTriShapesAll(shapes);
    ASSERT_TRUE(merged);
    NiTriShapeData* data = static_cast<NiTriShapeData*>(merged->GetModelData());
    EXPECT_EQ(data->GetVertexCount(), 10u);
    // One quad gives 2 triangles and two quads give 4.
    ASSERT_EQ(data->GetTriangleCount(), 6u);
    // The second shape's first triangle (0, 2, 1) now reads 4, 6, 5.
    std::uint16_t i0 = 0, i1 = 0, i2 = 0;
    // Triangles 0 and 1 come from the first shape, so number 2 is the first of the second shape,
    // its indices raised by the 4 vertices before it.
    data->GetTriangleIndices(2, i0, i1, i2);
    // A z of 5 exists only in the second shape, so this would fail if the indices had not been
    // shifted.
    EXPECT_EQ(data->GetVertices()[i0], NiPoint3(0.0f, 0.0f, 5.0f));
    EXPECT_EQ(data->GetVertices()[i1], NiPoint3(1.0f, 0.0f, 5.0f));
    ASSERT_TRUE(data->GetColors());
    EXPECT_EQ(data->GetColors()[i0].r, 0.0f) << "a shape without colours adds black";
    data->GetTriangleIndices(0, i0, i1, i2);
    EXPECT_EQ(data->GetColors()[i0].r, 1.0f);
    EXPECT_EQ(merged->GetProperty(NiProperty::MATERIAL), a->GetProperty(NiProperty::MATERIAL));

    // With no flags set, the merged shape gets neither colours nor properties, though the first
    // source has both.
    NiPointer<NiTriShape> plain = MergeTriShapes(shapes, 0);
    ASSERT_TRUE(plain);
    EXPECT_EQ(plain->GetModelData()->GetColors(), nullptr);
    EXPECT_EQ(plain->GetProperty(NiProperty::MATERIAL), nullptr);

    // 65,534 + 4 vertices do not fit 16-bit indices.
    NiPointer<NiTriShape> huge = MakeStrip(32766);
    // Takes the place of the second shape. It would fit by itself; only the sum of 65,538 is too
    // large.
    shapes.SetAtGrow(1, huge);
    EXPECT_EQ(MergeTriShapesAll(shapes).Get(), nullptr);
    // Has one slot but no shape in it, so there is nothing to merge and the result is null.
    NiTArray<NiTriShape*> empty(1, 1);
    EXPECT_EQ(MergeTriShapesAll(empty).Get(), nullptr);
}

TEST(VoskNiSceneUtilsTest, StaticMarksAndGeometrySet)
{
    NiPointer<NiNode> root = MakeNode("Root");
    NiPointer<NiNode> inner = MakeNode("Inner");
    root->AttachChild(inner);
    NiPointer<NiTriShape> a = MakeStrip(1);
    // A second shape on the same data object, which makes the number of shapes differ from the
    // number of data objects.
    NiPointer<NiTriShape> shared = new NiTriShape(static_cast<NiTriShapeData*>(a->GetModelData()));
    inner->AttachChild(a);
    inner->AttachChild(shared);
    root->AttachChild(MakeStrip(2));
    NiPointer<apptest::TestRenderer> renderer = new apptest::TestRenderer;
    // Counts shapes, so the shared data is marked once for each shape that uses it.
    EXPECT_EQ(MarkStaticTriGeometryTree(root, renderer), 3u);
    EXPECT_EQ(renderer->m_uiMarked, 3u);
    EXPECT_FALSE(HasUVController(a));

    GeometryDataSet set;
    // Counts distinct data objects: the shared one and that of the two-quad strip.
    EXPECT_EQ(set.AddGeometry(root), 2u);
    // A second pass finds the same data objects and adds none.
    EXPECT_EQ(set.AddGeometry(root), 0u);

    EXPECT_FALSE(IsLargeRootNode(root));
    for (int i = 0; i < 101; ++i)
        root->AttachChild(MakeNode("Many"));
    // The root already had two children and now has 103.
    EXPECT_TRUE(IsLargeRootNode(root));
    EXPECT_FALSE(IsLargeRootNode(inner));
}

TEST(VoskNiSceneUtilsTest, PlanesAnglesAndBitSlots)
{
    NiPointer<NiCamera> camera = new NiCamera;
    camera->SetPlaneCount(2);
    camera->SetPlane(0, NiPlane(NiPoint3::UNIT_X, 0.0f));
    camera->SetPlane(1, NiPlane(NiPoint3::UNIT_Y, 0.0f));
    // The centre lies 1 in front of both planes, more than the radius of 0.5.
    EXPECT_FALSE(IsSphereOutsideAnyPlane(camera, NiBound(NiPoint3(1, 1, 0), 0.5f)));
    // The centre is 1 behind the y plane, exactly the radius, and this limit already counts as
    // outside.
    EXPECT_TRUE(IsSphereOutsideAnyPlane(camera, NiBound(NiPoint3(1, -1, 0), 1.0f)))
        << "touching from outside";
    // A radius of 1.5 reaches 0.5 past the plane, so the sphere is partly inside.
    EXPECT_FALSE(IsSphereOutsideAnyPlane(camera, NiBound(NiPoint3(1, -1, 0), 1.5f)));

    const float a[4] = {1, 2, 3, 4};
    const float b[4] = {1.1f, 2, 3, 3.9f};
    // The largest difference between two components is about 0.1, so 0.11 accepts the pair and
    // 0.05 does not.
    EXPECT_TRUE(VectorsNearlyEqual4(a, b, 0.11f));
    EXPECT_FALSE(VectorsNearlyEqual4(a, b, 0.05f));

    // Equal directions: rounding must not carry the cosine past 1.
    for (int i = 1; i < 200; ++i) {
        const NiPoint3 d(0.1f * i, 0.37f * i + 0.01f, 0.0f);
        // The second vector has a z of 7, which must be ignored: only x and y count.
        const float angle = SignedAngle2D(d, NiPoint3(d.x, d.y, 7.0f));
        EXPECT_FALSE(std::isnan(angle)) << i;
        EXPECT_NEAR(angle, 0.0f, 1e-3f) << i;
    }
    // Turning from x towards y, counterclockwise seen from +z, gives a negative angle.
    EXPECT_NEAR(SignedAngle2D(NiPoint3(1, 0, 0), NiPoint3(0, 1, 0)), -1.5707964f, 1e-6f);
    EXPECT_NEAR(SignedAngle2D(NiPoint3(0, 1, 0), NiPoint3(1, 0, 0)), 1.5707964f, 1e-6f);

    BitSlotOwner owner;
    owner.m_uiSlotCount = 4;
    owner.m_uiMask = 0b0101;
    std::uint32_t word = 0xF0F2;
    TransferBitMask(owner, word);
    // Only the four slot bits change: the low 0010 becomes 0101, and the bits above them stay.
    EXPECT_EQ(word, 0xF0F5u);
    EXPECT_EQ(owner.m_uiMask, 0u);
    // The counter reads 2 after two mask bits were cleared, 0 after two were set and 1 after one
    // was cleared.
    EXPECT_EQ(owner.m_uiCounter, 2u);
    SyncBitMask(owner, 0b0011);
    EXPECT_EQ(owner.m_uiMask, 0b0011u);
    EXPECT_EQ(owner.m_uiCounter, 0u);
    SyncBitMask(owner, 0b0010);
    EXPECT_EQ(owner.m_uiCounter, 1u);
}

// Global because the progress callback takes no context and its lambda captures nothing.
unsigned int g_progressCalls = 0;

TEST(VoskNiSceneUtilsTest, PrecacheReportsProgressSteps)
{
    NiPurgeTextureFileMap(true);
    const char* names[] = {"a.bmp", "b.bmp", "c.bmp"};
    for (const char* name : names)
        NiSetTextureFile(name, NiSourceTexture::Create(name));
    NiStream::SetLoadProgressCallback([] { ++g_progressCalls; });
    VoskSetPrecacheProgressSteps(14);
    g_progressCalls = 0;
    EXPECT_EQ(VoskPrecacheTextureFiles(), 0u);
    // With 14 steps for only three files, the number of calls follows the steps and not the files.
    EXPECT_EQ(g_progressCalls, 14u);
    VoskSetPrecacheProgressSteps(-1);
    NiStream::SetLoadProgressCallback(nullptr);
    NiPurgeTextureFileMap(true);
}

class LoadObjectTest : public AppSceneTest {};

TEST_F(LoadObjectTest, LoadObjectFromNifFindsANamedNode)
{
    NiPointer<NiNode> root = MakeNode("Root");
    NiPointer<NiNode> arrow = MakeNode("Arrow");
    root->AttachChild(arrow);
    root->AttachChild(MakeStrip(1));
    // The cast relies on the strip being the second child attached, and so at index 1.
    static_cast<NiTriShape*>(root->GetAt(1))->SetName("Shape");
    SaveScene("arrow.nif", {root});

    NiPointer<NiNode> parent = MakeNode("Parent");
    NiPointer<NiNode> out;
    // The name matches without regard to case, and the node found is attached to the given parent.
    ASSERT_TRUE(LoadObjectFromNif("arrow.nif", parent, "ARROW", out));
    EXPECT_STREQ(out->GetName(), "Arrow");
    EXPECT_EQ(out->GetParent(), parent.Get());
    // Shape is in the file but is not a node, so it fails just like a name that is absent.
    EXPECT_FALSE(LoadObjectFromNif("arrow.nif", nullptr, "Shape", out));
    EXPECT_FALSE(LoadObjectFromNif("arrow.nif", nullptr, "None", out));
    EXPECT_FALSE(LoadObjectFromNif("missing.nif", nullptr, "Arrow", out));
}

} // namespace
