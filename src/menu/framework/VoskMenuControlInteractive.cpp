// Interactive controls (see VoskMenuControlInteractive.h).
#include "menu/framework/VoskMenuControlInteractive.h"

#include "app/input/VoskInputNames.h"
#include "menu/framework/VoskMenuWindow.h"

// Adds focus to the control base. The window holds the focus: SetFocus and HasFocus go through
// GetWindow, so a control outside a window cannot have it. Input and actions are offered to the
// window first, and Tab and the four directions count as taken even if it declines them.
VoskMenuImplementTypeRecord(CVoskMenuControlInteractive, CVoskMenuControl);
VoskMenuImplementTypeRecord(CVoskMenuControlInteractiveType, CVoskMenuControlType);

CVoskMenuControlInteractive::CVoskMenuControlInteractive(const VoskString& name, CVoskGameObjectType* type)
    : CVoskMenuControl(name, type),
      m_kFocussed("Focussed", false, true), m_akLinks{{"TabNext", false},  {"TabPrev", false},
                                                      {"NextUp", false},   {"NextDown", false},
                                                      {"NextLeft", false}, {"NextRight", false}}
{
    // These seven properties join the base's four, so settings keys such as "NextUp" reach them
    // through FindProperty.
    m_kFocussed.SetOwner(this);
    for (CVoskMenuPropertyControl& link : m_akLinks)
        link.SetOwner(this);
}

CVoskMenuControlInteractive::~CVoskMenuControlInteractive()
{
    // The window's focus is a weak handle: it reads null from here on.
}

void CVoskMenuControlInteractive::GetStateName(VoskString& out, std::int32_t which) const
{
    // Focus outranks the other states. An enabled control that loses it therefore makes a
    // transition from the focussed to the enabled state.
    if (m_kFocussed.Get(which))
        out = kMenuStateFocussed;
    else
        CVoskMenuControl::GetStateName(out, which);
}

bool CVoskMenuControlInteractive::HandleInputEvent(CVoskInputDevice* device, std::int32_t key, bool shift)
{
    // The window moves the focus on Tab; Tab is taken even without a window.
    return CVoskMenuControl::HandleInputEvent(device, key, shift) || key == KEYB_TAB;
}

bool CVoskMenuControlInteractive::OnPointerPressed(std::int32_t, std::int32_t, std::int32_t)
{
    SetFocus(true);
    return false;
}

bool CVoskMenuControlInteractive::OnPointerNotify4(std::int32_t, std::int32_t, std::int32_t)
{
    SetFocus(true);
    return true;
}

bool VoskMenuMoveFocusForAction(CVoskMenuWindow* window, std::int32_t action)
{
    // Relies on the four direction ids being consecutive, 1001 to 1004: 1003 moves up, while 1005
    // (select) is refused here.
    if (action < CVoskMenuControl::ACTION_LEFT || action > CVoskMenuControl::ACTION_DOWN)
        return false;
    if (!window)
        return true;
    switch (action) {
    case CVoskMenuControl::ACTION_LEFT:
        window->FocusNextLeft();
        break;
    case CVoskMenuControl::ACTION_RIGHT:
        window->FocusNextRight();
        break;
    case CVoskMenuControl::ACTION_UP:
        window->FocusNextUp();
        break;
    // After the range test only ACTION_DOWN can arrive here.
    default:
        window->FocusNextDown();
        break;
    }
    return true;
}

bool CVoskMenuControlInteractive::OnActionPressed(std::int32_t action, std::int32_t extra)
{
    // The window moves the focus on the four directions; they are taken even
    // without a window.
    if (CVoskMenuControl::OnActionPressed(action, extra))
        return true;
    return action >= ACTION_LEFT && action <= ACTION_DOWN;
}

void CVoskMenuControlInteractive::SetEnabled(bool value)
{
    // Focus is given up before the value changes, so the window is not left focussing a control
    // being disabled. Enabling it again does not bring the focus back.
    if (!value)
        SetFocus(false);
    CVoskMenuControl::SetEnabled(value);
}

void CVoskMenuControlInteractive::SetVisible(bool value)
{
    if (!value)
        SetFocus(false);
    CVoskMenuControl::SetVisible(value);
}

void CVoskMenuControlInteractive::SetFocus(bool focus)
{
    CVoskMenuWindow* window = GetWindow();
    if (!window)
        return;
    // Clearing is limited to a control that holds the focus; otherwise hiding one button would
    // take the focus from another.
    if (focus)
        window->SetFocus(this);
    else if (window->GetFocus() == this)
        window->SetFocus(nullptr);
}

bool CVoskMenuControlInteractive::IsFocusable() const
{
    // Parent chains are short; bounded anyway against a cycle.
    const CVoskMenuControl* at = this;
    // The control and its ancestors must all be requested visible and enabled, so a button in a
    // disabled form is refused even if its own values are true.
    for (std::uint32_t steps = 0; at && steps < 4096; ++steps) {
        if (!at->GetVisible().GetRequested() || !at->GetEnabled().GetRequested())
            return false;
        at = at->GetParentControl();
    }
    return true;
}

bool CVoskMenuControlInteractive::HasFocus() const
{
    const CVoskMenuWindow* window = GetWindow();
    // Asks the window rather than the Focussed property, which serves the state name.
    return window && window->GetFocus() == this;
}

CVoskMenuControlInteractiveType::CVoskMenuControlInteractiveType(const VoskString& name)
    : CVoskMenuControlType(name)
{
}

CVoskMenuControlInteractiveType::~CVoskMenuControlInteractiveType() = default;
