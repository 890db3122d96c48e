// Helpers of the menu framework tests: a menu level over a scene root with a
// plain control type, a form type and a window type registered, scene nodes
// that record the times they are set to, and frame records.
#pragma once

#include "app/scene/VoskNiScene.h"
#include "engine/core/NiExtraData.h"
#include "engine/scene/NiNode.h"
#include "level/LevelTestSupport.h"
#include "level/VoskGameLevelStateCreateObjects.h"
#include "menu/framework/MenuTestControls.h"
#include "menu/framework/VoskMenuControl.h"
#include "menu/framework/VoskMenuControlForm.h"
#include "menu/framework/VoskMenuLevel.h"
#include "menu/framework/VoskMenuWindow.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace menu_test {

using level_test::LogCapture;

// A scene node that records every time it is updated to.
class TimedNode : public NiNode {
public:
    void UpdateDownward(float time, bool runControllers) override
    {
        times.push_back(time);
        NiNode::UpdateDownward(time, runControllers);
    }
    float Last() const { return times.empty() ? -1.0f : times.back(); }
    std::vector<float> times;
};

inline TimedNode* MakeTimedNode(const char* name, const std::string& text, NiNode* parent = nullptr)
{
    auto* node = new TimedNode;
    node->SetName(name);
    if (!text.empty())
        node->AddExtraData(new NiStringExtraData(text.c_str()));
    if (parent)
        parent->AttachChild(node);
    return node;
}

inline CVoskGameFrameContext Frame(CVoskGameLevel* level, float delta)
{
    return level_test::Frame(level, 0.0f, delta);
}

class MenuFixture : public ::testing::Test {
protected:
    MenuFixture()
        : level(new CVoskMenuLevel), controlType(new PlainControlType),
          formType(new CVoskMenuControlFormType), windowType(new PlainWindowType)
    {
        CVoskRCPtr<CVoskNiScene> scene(new CVoskNiScene);
        root = new NiNode;
        root->SetName("Scene Root");
        scene->SetRoot(root);
        level->SetScene(scene.Get());
        level->RegisterGameObjectType(controlType);
        level->RegisterGameObjectType(formType);
        level->RegisterGameObjectType(windowType);
    }

    // A window control made from a node under the scene root.
    CVoskMenuWindow* MakeWindow(const char* name = "Win", const std::string& text = "")
    {
        TimedNode* node = MakeTimedNode(name, text, root);
        return static_cast<CVoskMenuWindow*>(
            windowType->CreateControl(node, nullptr, nullptr, VoskString(name), level.Get(), nullptr));
    }
    // A control of type (the plain one by default) under parent, its scene
    // node under the parent's node (or the root).
    CVoskMenuControl* MakeControl(const char* name, const std::string& text,
                                  CVoskMenuControl* parent = nullptr, CVoskMenuControlType* type = nullptr)
    {
        auto* parentNode = parent ? static_cast<NiNode*>(parent->GetSceneNode()) : root.Get();
        TimedNode* node = MakeTimedNode(name, text, parentNode);
        return (type ? type : controlType)
            ->CreateControl(node, nullptr, parent, VoskString(name), level.Get(), nullptr);
    }
    static TimedNode* NodeOf(CVoskMenuNode* node) { return static_cast<TimedNode*>(node->GetSceneNode()); }
    // Runs frames of delta through the control's update.
    void Step(CVoskGameObject* control, float delta, int frames = 1)
    {
        for (int i = 0; i < frames; ++i)
            control->Update(Frame(level.Get(), delta));
    }

    CVoskRCPtr<CVoskMenuLevel> level;
    NiPointer<NiNode> root;
    CVoskMenuControlType* controlType;
    CVoskMenuControlType* formType;
    CVoskMenuControlType* windowType;
};

} // namespace menu_test
