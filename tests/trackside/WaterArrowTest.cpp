// Water that ripples while drawn, and two-way arrows replaced for the
// track's driving side.
#include "vehicle/RaceLevelTestSupport.h"

#include "engine/core/NiStream.h"
#include "engine/geometry/NiGeometryData.h"
#include "engine/geometry/NiTriShape.h"
#include "trackside/VoskGameObjectTwoWayArrow.h"
#include "trackside/VoskGameObjectWater.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

using namespace trackside_test;

namespace {

// Tests water waves on a small mesh and the replacement of arrow signs by models from a file. For
// water, Update() gives the object its time and TestVisibility() then moves the vertices, so the
// tests call them in that order and compare heights read straight from the mesh. For arrows, the
// fixture saves one file with a left and a right model, and creating the object swaps the sign's
// node for the one that the type's driving side selects.
std::vector<float> Heights(NiTriShape* shape)
{
    std::vector<float> z;
    NiGeometryData* data = shape->GetModelData();
    for (unsigned int i = 0; i < data->GetVertexCount(); ++i)
        z.push_back(data->GetVertices()[i].z);
    return z;
}

class WaterTest : public ::testing::Test {
protected:
    CVoskGameObjectWater* Water(NiNode* node)
    {
        // A failed cast is only reported here and null is returned, so a test that uses the result
        // must assert it.
        auto* water = dynamic_cast<CVoskGameObjectWater*>(Make(m_spLevel.Get(), m_pkType, node));
        EXPECT_NE(water, nullptr);
        return water;
    }
    void Frame(CVoskGameObject* water, float time)
    {
        water->Update(level_test::Frame(m_spLevel.Get(), time, 0.1f));
    }
    CVoskRCPtr<CVoskGameLevel> m_spLevel = level_test::MakeLevel();
    CVoskGameObjectWaterType* m_pkType = new CVoskGameObjectWaterType;
};

TEST_F(WaterTest, WavesMoveOnlyWhileDrawnAndRepeatEveryWaveTime)
{
    // The factor is 1/180, so the index counts degrees, with 3.14 for pi. Entry 90 is sin(1.57),
    // almost exactly 1, the crest of the wave.
    EXPECT_NEAR(CVoskGameObjectWater::GetWaveTableEntry(90), std::sin(90 * 0.0055555557f * 3.14f), 1e-6f);
    NiNode* pond = level_test::MakeNode("pond", "[Water]\r\nwaveamp=2\r\n", m_spLevel->GetSceneRoot());
    pond->SetTranslate(NiPoint3(0, 0, 5));
    // Placed first so that the search for a shape has to go past a child that is not one.
    pond->AttachChild(level_test::MakeNode("marker")); // not a triangle shape
    NiPointer<NiTriShape> surface = entity_test::MakeCubeShape(40.0f);
    pond->AttachChild(surface);
    m_spLevel->GetSceneRoot()->Update(0.0f, true);
    CVoskGameObjectWater* water = Water(pond);
    ASSERT_NE(water, nullptr);
    EXPECT_STREQ(water->GetName().GetChars(), "pond_0");
    EXPECT_EQ(water->GetShape(), surface) << "a later child that is a triangle shape";
    EXPECT_EQ(water->GetBaseVertexCount(), 8u);
    // The node's text sets only the amplitude, so this is the default period.
    EXPECT_FLOAT_EQ(water->GetWaveTime(), 5.0f);

    const std::vector<float> rest = Heights(surface);
    Frame(water, 1.0f);
    EXPECT_EQ(Heights(surface), rest) << "not drawn: no waves";
    ASSERT_TRUE(water->TestVisibility(pond, nullptr));
    const std::vector<float> first = Heights(surface);
    EXPECT_NE(first, rest);
    // The cube's vertices rest at z = 40 or -40 and the amplitude is 2, so each height's size must
    // lie between 38 and 42. The outer difference covers both signs.
    for (float z : first)
        EXPECT_LE(std::fabs(std::fabs(z) - 40.0f), 2.0f + 1e-4f) << "within the amplitude";
    // 2.5 s after the first drawing is half of the 5 s period, where the shape must differ.
    Frame(water, 3.5f);
    water->TestVisibility(pond, nullptr);
    EXPECT_NE(Heights(surface), first);
    // 1.0 + 5.0 = 6.0 is one whole period after the first drawing. Equal heights also show that
    // waves are worked out from the resting mesh and do not add up from one drawing to the next.
    Frame(water, 6.0f);
    water->TestVisibility(pond, nullptr);
    const std::vector<float> later = Heights(surface);
    for (std::size_t i = 0; i < first.size(); ++i)
        EXPECT_NEAR(later[i], first[i], 1e-4f) << "the pattern repeats every 5 s";
}

TEST_F(WaterTest, NodeWithoutATriangleShapeGetsNoWaves)
{
    NiNode* dry = level_test::MakeNode("dry", "", m_spLevel->GetSceneRoot());
    dry->AttachChild(level_test::MakeNode("marker"));
    CVoskGameObjectWater* water = Water(dry);
    ASSERT_NE(water, nullptr);
    EXPECT_EQ(water->GetShape(), nullptr);
    Frame(water, 1.0f);
    // Without a shape there are no vertices to move, but the node still counts as visible.
    EXPECT_TRUE(water->TestVisibility(dry, nullptr));
}

class ArrowTest : public RaceLevelTest {
protected:
    void SetUp() override
    {
        RaceLevelTest::SetUp();
        std::filesystem::create_directories(Dir() / "data" / "nif");
        NiPointer<NiNode> root = level_test::MakeNode("Arrows");
        level_test::MakeNode("ArrowLeft", nullptr, root);
        level_test::MakeNode("ArrowRight", nullptr, root);
        NiStream saver;
        saver.InsertObject(root);
        ASSERT_TRUE(saver.Save("data/nif/arrows.nif")) << NiStream::GetLastErrorMessage();
    }
    NiNode* Sign(const char* fileName)
    {
        // Both sections name the same file and differ only in the object, so the resulting node's
        // name tells which section was used.
        return Node("sign",
                    std::string("[ReplaceNormal]\r\nFileName=") + fileName +
                        "\r\nObjectName=ArrowRight\r\n[ReplaceReversed]\r\nFileName=" + fileName +
                        "\r\nObjectName=ArrowLeft\r\n",
                    {10, 20, 0});
    }
};

TEST_F(ArrowTest, TheDrivingSideChoosesTheReplacement)
{
    for (bool normal : {true, false}) {
        // The side is fixed when the type is made, so each round needs a type of its own.
        auto* type = new CVoskGameObjectTwoWayArrowType(normal);
        // This reference keeps the sign alive after the swap takes it out of the scene; without it
        // the parent check below could read a deleted node.
        NiPointer<NiNode> sign = Sign("arrows.nif");
        CVoskGameObject* arrow = Make(type, sign);
        ASSERT_NE(arrow, nullptr);
        EXPECT_STREQ(arrow->GetName().GetChars(), "TwoWayArrow");
        ASSERT_NE(arrow->GetNode(), nullptr);
        EXPECT_STREQ(arrow->GetNode()->GetName(), normal ? "ArrowRight" : "ArrowLeft");
        // The replacement takes over the sign's position.
        EXPECT_EQ(arrow->GetNode()->GetTranslate(), NiPoint3(10, 20, 0));
        EXPECT_EQ(sign->GetParent(), nullptr) << "the sign was replaced";
        Level()->RemoveGameObject(arrow);
    }
}

TEST_F(ArrowTest, FilesOutsideTheDataGiveNoArrow)
{
    // The capture must be in place before the first creation, as the refusals are logged there.
    level_test::LogCapture log;
    auto* type = new CVoskGameObjectTwoWayArrowType(true);
    // Among these are a path that climbs out of the folder, an absolute path and one with a
    // prefix.
    for (const char* name : {"../arrows.nif", "/etc/arrows.nif", "file:arrows.nif", ""}) {
        NiPointer<NiNode> sign = Sign(name);
        EXPECT_EQ(Make(type, sign), nullptr) << name;
        // A refused sign keeps its place in the scene.
        EXPECT_NE(sign->GetParent(), nullptr) << name;
    }
    EXPECT_TRUE(log.Contains("not a plain data path"));
}

} // namespace
