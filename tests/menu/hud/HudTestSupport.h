// Helpers of the heads-up overlay tests: overlay element nodes (texts with
// their four-corner placeholder, animable nodes whose first animation moves
// them along x by one unit a second) and an overlay scene file with a camera
// and any set of named elements, written below the test's folder.
#pragma once

#include "engine/NiEngineRegistration.h"
#include "engine/animation/AnimationTestSupport.h"
#include "engine/animation/NiKeyframeController.h"
#include "engine/core/NiStream.h"
#include "engine/geometry/NiTriShape.h"
#include "engine/render/NiCamera.h"
#include "foundation/VoskVfs.h"
#include "level/LevelTestSupport.h"
#include "support/TempDirFixture.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

namespace hud_test {

using level_test::MakeNode;

// The shape a text lays itself in: a unit square facing the camera.
inline NiTriShape* TextPlace()
{
    auto* positions =
        new NiPoint3[4]{NiPoint3(0, 0, 0), NiPoint3(1, 0, 0), NiPoint3(1, 0, 1), NiPoint3(0, 0, 1)};
    auto* uvs = new NiPoint2[4]{};
    auto* triangles = new std::uint16_t[6]{0, 1, 2, 0, 2, 3};
    return new NiTriShape(4, positions, nullptr, nullptr, uvs, 2, triangles);
}

// x of the node follows its time: one unit a second from 0 to 1 (held
// there after).
inline void MoveAlongX(NiAVObject* node)
{
    NiPointer<NiKeyframeData> data = new NiKeyframeData;
    data->ReplacePosKeys(animtest::LinearPositions({{0.0f, NiPoint3(0, 0, 0)}, {1.0f, NiPoint3(1, 0, 0)}}), 2,
                         KEYTYPE_LINEAR);
    auto* keys = new NiKeyframeController;
    keys->SetData(data);
    keys->SetTargetObject(node);
}

// An element node of the kind ("OverlayElementAnimable" or
// "OverlayElementAnimableText") named entity ("" for no "OverlayEntity");
// animable kinds get the first animation "Run" over frames 0..30.
inline NiNode* ElementNode(const char* kind, const std::string& entity, NiNode* parent,
                           const std::string& more = "")
{
    std::string text = std::string("[General]\r\nType=") + kind + "\r\n[Properties]\r\n";
    if (!entity.empty())
        text += "OverlayEntity=" + entity + "\r\n";
    text += more + "[Animations]\r\nRun=0,30\r\n";
    NiNode* node = MakeNode(entity.empty() ? "Unnamed" : entity.c_str(), text.c_str(), parent);
    node->AttachChild(TextPlace());
    MoveAlongX(node);
    return node;
}

inline const std::vector<std::string>& TextNames()
{
    static const std::vector<std::string> names = {
        "CurrentLap",      "LapCount",      "LapLabel",      "LapSlash",           "PositionCount",
        "CurrentPosition", "PositionLabel", "PositionSlash", "AmountOfMoneyLabel", "AmountOfMoney",
        "SpeedText",       "SpeedTypeText", "CurrentGear",   "CurrentTime",        "CurrentTimeLabel",
        "LastTime",        "LastTimeLabel", "BestTime",      "BestTimeLabel",      "Remark",
        "TurboText",       "DamageText"};
    return names;
}

inline const std::vector<std::string>& AnimationNames()
{
    static const std::vector<std::string> names = {"Speed", "Turbo", "Damage", "WrongWay", "CountDown"};
    return names;
}

// Runs each test in a folder of its own mounted as the data root, where
// overlay scenes are written ("data/nif/<name>").
class OverlayFileTest : public TempDirTest {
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
    // The scene root with a camera (unless told not to) and, below it, the
    // 27 named elements.
    static NiPointer<NiNode> FullScene(bool camera = true)
    {
        NiPointer<NiNode> root = MakeNode("Scene Root");
        if (camera) {
            NiPointer<NiCamera> view = new NiCamera;
            view->SetName("HudCamera");
            root->AttachChild(view);
        }
        for (const std::string& name : TextNames())
            ElementNode("OverlayElementAnimableText", name, root, "Text=" + name + "\r\n");
        for (const std::string& name : AnimationNames())
            ElementNode("OverlayElementAnimable", name, root);
        return root;
    }
    static void Save(NiNode* root, const char* name)
    {
        std::filesystem::create_directories("data/nif");
        NiStream saver;
        saver.InsertObject(root);
        ASSERT_TRUE(saver.Save((std::string("data/nif/") + name).c_str())) << NiStream::GetLastErrorMessage();
    }
};

} // namespace hud_test
