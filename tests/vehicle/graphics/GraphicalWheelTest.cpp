// Graphical wheels: names from settings files and from nodes, suspension
// limits, scaled spin and the wheel settings.
#include "vehicle/graphics/GraphicalWheel.h"

#include "engine/scene/NiNode.h"
#include "foundation/VoskIniFile.h"
#include "level/LevelTestSupport.h"
#include "level/VoskGameFrameContext.h"
#include "vehicle/core/Vehicle.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

NiMatrix3 RotX(float a)
{
    NiMatrix3 m;
    m.SetRotationX(a);
    return m;
}

TEST(GraphicalWheelTest, WheelNamesOfSettingsFiles)
{
    const struct {
        const char* text;
        std::int32_t index;
    } cases[] = {{" rr ", 3}, {"2", 2},           {"4", -1},      {"-1", -1}, {"FrontLeft", 0},
                 {"lr", 2},   {"right_front", 1}, {"middle", -1}, {"", -1}};
    for (const auto& c : cases)
        EXPECT_EQ(ParseWheelName(c.text), c.index) << "'" << c.text << "'";
    EXPECT_STREQ(GetWheelName(2), "LEFT_REAR");
    EXPECT_STREQ(GetWheelName(7), "NO_WHEEL");
}

TEST(GraphicalWheelTest, IndexFromTheStartOfTheNodeName)
{
    EXPECT_EQ(GraphicalWheel::IndexFromNodeName("WHEEL Left Front rim"), 0);
    EXPECT_EQ(GraphicalWheel::IndexFromNodeName("wheel right rear"), 3);
    EXPECT_EQ(GraphicalWheel::IndexFromNodeName("my wheel left front"), -1);
}

TEST(GraphicalWheelTest, SettingsOffsetsAndScale)
{
    CVoskRCPtr<CVoskIniFile> ini = new CVoskIniFakeFile(
        VoskString("g"), VoskString("[Wheels]\nFrontOffset=1\nBackOffset=2\nScale=-2\nWheelSizeFactor=0\n"));
    SGraphicalWheelSettings settings;
    settings.Read(ini.Get());
    NiPointer<NiNode> front = level_test::MakeNode("extra wheel left front");
    front->SetTranslate(NiPoint3(0, 0, 5));
    GraphicalWheel wheel;
    wheel.Init(front, nullptr, settings);
    // A name that names no wheel takes the front settings.
    EXPECT_EQ(wheel.GetWheelIndex(), -1);
    EXPECT_FLOAT_EQ(wheel.GetOffset(), 1.0f);
    EXPECT_FLOAT_EQ(front->GetScale(), 2.0f);
    // A size factor that cannot divide keeps the physics spin.
    EXPECT_FLOAT_EQ(wheel.GetSpinFactor(), 1.0f);

    // Without a section: offset 0, scale 1, spin factor 1.
    SGraphicalWheelSettings none;
    none.Read(nullptr);
    NiPointer<NiNode> rear = level_test::MakeNode("wheel right rear");
    rear->SetScale(3.0f);
    wheel.Init(rear, nullptr, none);
    EXPECT_EQ(wheel.GetWheelIndex(), 3);
    EXPECT_FLOAT_EQ(wheel.GetOffset(), 0.0f);
    EXPECT_FLOAT_EQ(rear->GetScale(), 1.0f);
    EXPECT_FLOAT_EQ(wheel.GetSpinFactor(), 1.0f);
}

TEST(GraphicalWheelTest, PlacementHoldsTheLimitsAndScalesTheSpin)
{
    NiPointer<NiNode> node = level_test::MakeNode("wheel left rear");
    node->SetTranslate(NiPoint3(-3, -4, 2));
    CVoskRCPtr<CVoskIniFile> text =
        new CVoskIniFakeFile(VoskString("n"), VoskString("[wheel]\noffsetfromphysics=0.5,0,0\n"));
    SGraphicalWheelSettings settings;
    settings.m_fBackOffset = 1.0f;
    settings.m_fWheelSizeFactor = 2.0f;
    GraphicalWheel wheel;
    wheel.Init(node, text.Get(), settings);
    EXPECT_FLOAT_EQ(wheel.GetMaxHeight(), 3.0f);
    EXPECT_FLOAT_EQ(wheel.GetMinHeight(), 3.0f);

    CVoskGameFrameContext frame;
    frame.m_fDelta = 0.1f;
    VehicleWheelState state;
    state.m_kPosition = NiPoint3(10 - 3, 20 - 4, 40);
    state.m_kRotation = RotX(0.3f);
    state.m_fSpin = 2.0f;
    wheel.Update(NiPoint3(10, 20, 0), NiMatrix3::IDENTITY, state, nullptr, frame);
    // The suspension moved 40 up; deviations 0 hold rest z + offset.
    EXPECT_FLOAT_EQ(node->GetTranslate().x, -2.5f);
    EXPECT_FLOAT_EQ(node->GetTranslate().y, -4.0f);
    EXPECT_FLOAT_EQ(node->GetTranslate().z, 3.0f);
    // The physics roll (0.3) is replaced by half the physics spin over the frame.
    EXPECT_FLOAT_EQ(wheel.GetSpin(), 0.1f);
    const NiMatrix3 expected = RotX(-0.1f);
    for (unsigned r = 0; r < 3; ++r)
        for (unsigned c = 0; c < 3; ++c)
            EXPECT_NEAR(node->GetRotate().GetEntry(r, c), expected.GetEntry(r, c), 1e-5f);

    // A factor of 1 takes the physics orientation unchanged and keeps the spin.
    GraphicalWheel plain;
    plain.Init(node, nullptr, SGraphicalWheelSettings());
    plain.Update(NiPoint3(0, 0, 0), NiMatrix3::IDENTITY, state, nullptr, frame);
    EXPECT_EQ(node->GetRotate(), state.m_kRotation);
    EXPECT_FLOAT_EQ(plain.GetSpin(), 0.0f);
}

} // namespace
