// The button: a press and release of the select action (or the pointer)
// becomes a click that screens receive through the click events. The click
// fires as the release begins, so with animation the player sees the button
// go down before the screen reacts. Escape cancels a held press.
#pragma once

#include "menu/framework/VoskMenuControlInteractive.h"

#include <cstdint>

// Pressed: a bool whose Apply fires the click and refuses a press on a
// button that cannot be used.
class CVoskMenuPropertyPressed : public CVoskMenuPropertyBool {
public:
    CVoskMenuPropertyPressed(const char* name, bool defaultValue, bool animated)
        : CVoskMenuPropertyBool(name, defaultValue, animated)
    {
    }
    bool Apply(const bool& value) override;
};

class CVoskMenuControlButton : public CVoskMenuControlInteractive {
public:
    VoskMenuDeclareTypeRecord

    CVoskMenuControlButton(const VoskString& name, CVoskGameObjectType* type);
    ~CVoskMenuControlButton() override;

    // Pressed, Focussed, Invisible, Visible or Enabled.
    void GetStateName(VoskString& out, std::int32_t which) const override;
    // Escape cancels a held press; Tab moves the focus.
    bool HandleInputEvent(CVoskInputDevice* device, std::int32_t key, bool shift) override;
    bool OnPointerPressed(std::int32_t, std::int32_t, std::int32_t) override;
    bool OnPointerReleased(std::int32_t, std::int32_t, std::int32_t) override;
    // Select presses; the directions move the focus.
    bool OnActionPressed(std::int32_t action, std::int32_t extra) override;
    // Select releases (and clicks).
    bool OnActionReleased(std::int32_t action, std::int32_t extra) override;
    // Losing the focus while pressed releases (and clicks).
    void OnFocusChanged(bool focussed) override;

    // A press on a button that was not pressed makes a click pending.
    virtual void SetPressed(bool pressed);

    bool AddClickEvent(CVoskMenuEvent* event) { return AddMenuEvent(m_kClickEvents, event); }
    bool IsClickPending() const { return m_ucClickPending != 0; }
    bool IsPointerHeld() const { return m_ucPointerHeld != 0; }
    CVoskMenuPropertyPressed& GetPressed() { return m_kPressed; }
    const CVoskMenuPropertyPressed& GetPressed() const { return m_kPressed; }

private:
    friend class CVoskMenuPropertyPressed;

    CVoskMenuPropertyPressed m_kPressed;
    std::uint8_t m_ucClickPending = 0;
    std::uint8_t m_ucPointerHeld = 0;
    CVoskMenuEventList m_kClickEvents;
};

class CVoskMenuControlButtonType : public CVoskMenuControlInteractiveType {
public:
    VoskMenuDeclareTypeRecord

        explicit CVoskMenuControlButtonType(const VoskString& name = VoskString("ControlButton"));
    ~CVoskMenuControlButtonType() override;

    CVoskMenuControl* CreateControlObject(const VoskString& name) override;
};
