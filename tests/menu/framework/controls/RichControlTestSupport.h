// Helpers of the rich control tests: a shown window whose fields are named
// up front, controls made from a scene node with child nodes (a carousel's
// strip, a wheel, a text's placeholder), and frames run through every made
// control while the names of the animations they play are recorded.
#pragma once

#include "menu/framework/MenuTestSupport.h"

#include <initializer_list>
#include <memory>
#include <string>
#include <vector>

namespace menu_test {

class RichControlFixture : public MenuFixture {
protected:
    // A shown window holding a field of each name.
    void Window(std::initializer_list<const char*> names)
    {
        auto* plain = static_cast<PlainWindowType*>(windowType);
        for (const char* name : names) {
            fields.push_back(std::make_unique<CVoskMenuControlField>(VoskString(name)));
            plain->fields.push_back(fields.back().get());
        }
        window = MakeWindow("Win", "[Properties]\r\nVisible=1\r\n");
    }
    // A control of type named name in the window, with the node text
    // "[Properties]" + properties + "Visible=1" and the animations lines; the
    // children named are made below its node first, so "Carousel" or
    // "TextNode" find them.
    template <class T>
    T* Make(CVoskMenuControlType* type, const char* name, const std::string& properties,
            const std::string& animations = "", std::initializer_list<const char*> children = {})
    {
        const std::string text =
            "[Properties]\r\nVisible=1\r\n" + properties + "[Animations]\r\n" + animations;
        TimedNode* node = MakeTimedNode(name, text, static_cast<NiNode*>(window->GetSceneNode()));
        for (const char* child : children)
            MakeTimedNode(child, "", node);
        auto* control = static_cast<T*>(
            type->CreateControl(node, nullptr, window, VoskString(name), level.Get(), nullptr));
        controls.push_back(control);
        return control;
    }
    static TimedNode* Child(CVoskMenuNode* control, const char* name)
    {
        return static_cast<TimedNode*>(control->GetSceneNode()->FindByName(name));
    }
    // Focusses control at once (no transition queued behind it).
    void FocusNow(CVoskMenuControlInteractive* control)
    {
        level->SetImmediate(true);
        control->SetFocus(true);
        level->SetImmediate(false);
    }
    // One frame of delta for every made control; the names of the
    // animations each manager in watched plays are appended to played.
    void Run(float delta, int frames = 1)
    {
        for (int i = 0; i < frames; ++i) {
            for (CVoskMenuControl* control : controls)
                control->Update(Frame(level.Get(), delta));
            for (CVoskMenuAnimationManager* manager : watched) {
                CVoskMenuAnimation* animation = manager->GetCurrentAnimation();
                const std::string name = animation ? animation->GetName().GetChars() : "";
                if (animation && (played.empty() || played.back() != name))
                    played.push_back(name);
            }
        }
    }
    bool Played(const std::string& name) const
    {
        for (const std::string& each : played)
            if (each == name)
                return true;
        return false;
    }

    std::vector<std::unique_ptr<CVoskMenuControlField>> fields;
    std::vector<CVoskMenuControl*> controls;
    std::vector<CVoskMenuAnimationManager*> watched;
    std::vector<std::string> played;
    CVoskMenuWindow* window = nullptr;
};

} // namespace menu_test
