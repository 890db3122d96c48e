// Interactive controls: the base of every control that can hold its
// window's focus. It adds the Focussed property and the six focus links
// ("TabNext", "TabPrev", "NextUp", "NextDown", "NextLeft", "NextRight"),
// each naming a field of the same window; the window performs the moves.
#pragma once

#include "menu/framework/VoskMenuControl.h"

class CVoskMenuControlInteractive : public CVoskMenuControl {
public:
    VoskMenuDeclareTypeRecord

        // The focus links, in the order the properties are registered.
        enum Link : std::int32_t {
        LINK_TAB_NEXT,
        LINK_TAB_PREV,
        LINK_UP,
        LINK_DOWN,
        LINK_LEFT,
        LINK_RIGHT,
        LINK_COUNT
    };

    CVoskMenuControlInteractive(const VoskString& name, CVoskGameObjectType* type);
    ~CVoskMenuControlInteractive() override;

    // Focussed first, then Invisible, Visible or Enabled.
    void GetStateName(VoskString& out, std::int32_t which) const override;
    // Tab moves the focus (shift: backwards).
    bool HandleInputEvent(CVoskInputDevice* device, std::int32_t key, bool shift) override;
    bool OnPointerPressed(std::int32_t, std::int32_t, std::int32_t) override;
    bool OnPointerNotify4(std::int32_t, std::int32_t, std::int32_t) override;
    // The four directions move the focus.
    bool OnActionPressed(std::int32_t action, std::int32_t extra) override;
    // A control that is disabled or hidden gives up the focus first.
    void SetEnabled(bool value) override;
    void SetVisible(bool value) override;

    // The control gains (true) or loses (false) the focus, before Focussed
    // changes.
    virtual void OnFocusChanged(bool) {}
    // Asks the window for the focus (true) or gives it up (false).
    virtual void SetFocus(bool focus);

    // This control and every parent requested visible and enabled.
    bool IsFocusable() const;
    bool HasFocus() const;

    CVoskMenuPropertyBool& GetFocussed() { return m_kFocussed; }
    const CVoskMenuPropertyBool& GetFocussed() const { return m_kFocussed; }
    CVoskMenuPropertyControl& GetLink(Link link) { return m_akLinks[link]; }
    const CVoskMenuPropertyControl& GetLink(Link link) const { return m_akLinks[link]; }

private:
    CVoskMenuPropertyBool m_kFocussed;
    CVoskMenuPropertyControl m_akLinks[LINK_COUNT];
};

// Factory base of the focusable kinds; makes nothing itself.
class CVoskMenuControlInteractiveType : public CVoskMenuControlType {
public:
    VoskMenuDeclareTypeRecord

        explicit CVoskMenuControlInteractiveType(const VoskString& name);
    ~CVoskMenuControlInteractiveType() override;
};

// Whether a direction action (MenuLeft .. MenuDown) moved the window's focus:
// asks window to move along the action's link; false for other actions.
bool VoskMenuMoveFocusForAction(CVoskMenuWindow* window, std::int32_t action);
