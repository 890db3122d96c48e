// Fixture scenes of the value and marker controls (see MenuControlScenes.h).
#include "MenuControlScenes.h"

#include "SceneMaker.h"

#include "engine/core/NiStream.h"
#include "engine/render/NiCamera.h"

#include <cmath>
#include <filesystem>
#include <system_error>

namespace content {

namespace {

constexpr float kFrame = 1.0f / 30.0f;

struct Range {
    const char* name;
    int start;
    int end;
};

// "[General]" with the type and name, "[Properties]" with the lines, and
// "[Animations]" with the ranges.
std::string NodeText(const char* type, const char* name, const std::string& properties,
                     std::initializer_list<Range> ranges = {})
{
    std::string text =
        std::string("[General]\r\nType=") + type + "\r\nName=" + name + "\r\n[Properties]\r\n" + properties;
    if (ranges.size() > 0) {
        text += "[Animations]\r\n";
        for (const Range& range : ranges)
            text += std::string(range.name) + "=" + std::to_string(range.start) + "," +
                    std::to_string(range.end) + "\r\n";
    }
    return text;
}

// A root with one shown window node of the name.
NiPointer<NiNode> WindowScene(const char* window, NiPointer<NiNode>& windowNode)
{
    NiPointer<NiNode> root = MakeTextNode("Scene Root", "", nullptr);
    windowNode = MakeTextNode(window, NodeText("AppWindow", window, "Visible=1\r\n"), root);
    return root;
}

NiPointer<NiNode> ProgressScene()
{
    NiPointer<NiNode> window;
    NiPointer<NiNode> root = WindowScene("WinFixtureProgress", window);
    // The bar comes first: items find it when they read their properties.
    MakeTextNode("PrgFixture", NodeText("ControlProgress", "PrgFixture", "Visible=1\r\n"), window);
    for (int i = 0; i < kProgressItems; ++i) {
        const std::string name = "PrgItem" + std::to_string(i);
        NiPointer<NiNode> item = MakeTextNode(
            name,
            NodeText("ControlProgressItem", name.c_str(),
                     "Visible=1\r\nIndex=" + std::to_string(i) + "\r\nProgressControl=PrgFixture\r\n",
                     {{"Enabled", 0, 0},
                      {"Enabled_TO_Selected", 0, 6},
                      {"Selected", 6, 6},
                      {"Selected_TO_Enabled", 6, 0}}),
            window);
        const float x = 0.3f * static_cast<float>(i);
        AttachPositionKeys(item, {{0.0f, NiPoint3(x, 0, 0)},
                                  {6 * kFrame, NiPoint3(x, 0, 0.3f)},
                                  {7 * kFrame, NiPoint3(x, 0, 0.3f)}});
    }
    return root;
}

NiPointer<NiNode> SliderScene()
{
    NiPointer<NiNode> window;
    NiPointer<NiNode> root = WindowScene("WinFixtureSlider", window);
    NiPointer<NiNode> slider =
        MakeTextNode("SldFixture",
                     NodeText("ControlSlider", "SldFixture",
                              "Visible=1\r\nCount=" + std::to_string(kSliderPositions) +
                                  "\r\nScrollTime=20\r\nThumb=NulThumb\r\n",
                              {{"Enabled", 0, 0}, {"Focussed", 0, 0}}),
                     window);
    NiPointer<NiNode> thumb = MakeTextNode("NulThumb", "", slider);
    auto at = [](int position) {
        return NiPoint3(kThumbStartX + kThumbStepX * static_cast<float>(position), 0, 0);
    };
    AttachPositionKeys(thumb, {{0.0f, at(0)},
                               {kFrame, at(1)},
                               {2 * kFrame, at(2)},
                               {3 * kFrame, at(3)},
                               {4 * kFrame, at(4)},
                               {5 * kFrame, at(4)}});
    return root;
}

NiPointer<NiNode> StateScene()
{
    NiPointer<NiNode> window;
    NiPointer<NiNode> root = WindowScene("WinFixtureState", window);
    NiPointer<NiNode> state =
        MakeTextNode("StaFixture",
                     NodeText("ControlState", "StaFixture", "Visible=1\r\nCurrentState=0\r\nStateCount=3\r\n",
                              {{"0", 0, 0},
                               {"1", 10, 10},
                               {"2", 20, 20},
                               {"0_TO_1", 0, 10},
                               {"1_TO_2", 10, 20},
                               {"2_TO_0", 20, 0},
                               {"0_TO_2", 0, 20},
                               {"2_TO_1", 20, 10},
                               {"1_TO_0", 10, 0}}),
                     window);
    AttachPositionKeys(state, {{0.0f, NiPoint3(0, 0, 0)},
                               {20 * kFrame, NiPoint3(0, 0, 1.0f)},
                               {21 * kFrame, NiPoint3(0, 0, 1.0f)}});
    return root;
}

NiPointer<NiNode> FollowerScene()
{
    NiPointer<NiNode> window = MakeTextNode(
        "WinFixtureFollower",
        NodeText("AppWindow", "WinFixtureFollower", "Visible=1\r\nFirstControl=BtnA\r\n"), nullptr);
    NiPointer<NiNode> root = MakeTextNode("Scene Root", "", nullptr);
    root->AttachChild(window);
    const char* names[] = {"BtnA", "BtnB", "BtnC"};
    for (int i = 0; i < 3; ++i) {
        std::string links = "Visible=1\r\n";
        if (i > 0)
            links += std::string("NextUp=") + names[i - 1] + "\r\n";
        if (i < 2)
            links += std::string("NextDown=") + names[i + 1] + "\r\n";
        NiPointer<NiNode> button = MakeTextNode(names[i], NodeText("ControlButton", names[i], links), window);
        button->SetTranslate(NiPoint3(0, -0.5f * static_cast<float>(i), 0));
    }
    // The marker: one place per button (frames 0, 10, 20) and the moves
    // between them.
    NiPointer<NiNode> follower = MakeTextNode("NulFollower",
                                              NodeText("FocusFollower", "NulFollower", "",
                                                       {{"BtnA", 0, 0},
                                                        {"BtnB", 10, 10},
                                                        {"BtnC", 20, 20},
                                                        {"BtnA_TO_BtnB", 0, 10},
                                                        {"BtnB_TO_BtnC", 10, 20},
                                                        {"BtnC_TO_BtnB", 20, 10},
                                                        {"BtnB_TO_BtnA", 10, 0},
                                                        {"BtnA_TO_BtnC", 0, 20},
                                                        {"BtnC_TO_BtnA", 20, 0}}),
                                              window);
    AttachPositionKeys(follower, {{0.0f, NiPoint3(0, 0, 0)},
                                  {20 * kFrame, NiPoint3(0, -1.0f, 0)},
                                  {21 * kFrame, NiPoint3(0, -1.0f, 0)}});
    return root;
}

// The cursor: the horizontal axis node runs x from -1 to 1 over frames 0
// and 1, the vertical one (under it) z from 0.75 down to -0.75, and the
// cursor node under both bobs while busy. The camera looks at it from -x.
NiPointer<NiNode> MouseScene()
{
    NiPointer<NiNode> root = MakeTextNode("Cursor Root", "", nullptr);
    NiPointer<NiNode> mouse = MakeTextNode(
        "NulMouse",
        NodeText(
            "Mouse", "NulMouse", "CursorNode=NulCursor\r\nXAxis=NulX\r\nYAxis=NulY\r\n",
            {{"Default", 0, 10}, {"Busy", 20, 30}, {"Default_TO_Busy", 10, 20}, {"Busy_TO_Default", 30, 40}}),
        root);
    NiPointer<NiNode> xAxis = MakeTextNode("NulX", "", mouse);
    AttachPositionKeys(
        xAxis,
        {{0.0f, NiPoint3(0, -1.0f, 0)}, {kFrame, NiPoint3(0, 1.0f, 0)}, {2 * kFrame, NiPoint3(0, 1.0f, 0)}});
    NiPointer<NiNode> yAxis = MakeTextNode("NulY", "", xAxis);
    AttachPositionKeys(yAxis, {{0.0f, NiPoint3(0, 0, 0.75f)},
                               {kFrame, NiPoint3(0, 0, -0.75f)},
                               {2 * kFrame, NiPoint3(0, 0, -0.75f)}});
    NiPointer<NiNode> cursor = MakeTextNode("NulCursor", "", yAxis);
    AttachPositionKeys(cursor, {{0.0f, NiPoint3(0, 0, 0)},
                                {10 * kFrame, NiPoint3(0, 0, 0)},
                                {25 * kFrame, NiPoint3(0, 0, 0.1f)},
                                {40 * kFrame, NiPoint3(0, 0, 0)},
                                {41 * kFrame, NiPoint3(0, 0, 0)}});
    const NiColorA white(1, 1, 1, 1);
    cursor->AttachChild(
        MakeBoxShape("Arrow", NiPoint3(0, -0.05f, -0.05f), NiPoint3(0.05f, 0.05f, 0.05f), &white));
    NiPointer<NiCamera> camera = new NiCamera;
    camera->SetName("MouseCamera");
    camera->SetFrustum({-0.5f, 0.5f, 0.375f, -0.375f, 1.0f, 20.0f});
    camera->SetTranslate(NiPoint3(-2.0f, 0, 0));
    mouse->AttachChild(camera);
    return root;
}

} // namespace

std::vector<std::pair<std::string, NiPointer<NiNode>>> MenuControlScenes()
{
    std::vector<std::pair<std::string, NiPointer<NiNode>>> scenes;
    scenes.emplace_back(kMenuProgressFile, ProgressScene());
    scenes.emplace_back(kMenuSliderFile, SliderScene());
    scenes.emplace_back(kMenuStateFile, StateScene());
    scenes.emplace_back(kMenuFollowerFile, FollowerScene());
    scenes.emplace_back(kMenuMouseFile, MouseScene());
    return scenes;
}

bool WriteMenuControlScenes(const std::string& root, std::string& error)
{
    std::error_code made;
    std::filesystem::create_directories(root + "/data/menu", made);
    for (const auto& [file, scene] : MenuControlScenes()) {
        NiStream stream;
        stream.InsertObject(scene);
        if (!stream.Save(("file:" + file).c_str())) {
            error = file + ": " + NiStream::GetLastErrorMessage();
            return false;
        }
    }
    return true;
}

} // namespace content
