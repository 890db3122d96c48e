// Button (see VoskMenuControlButton.h).
#include "menu/framework/controls/VoskMenuControlButton.h"

#include "app/input/VoskInputNames.h"

// Turns presses from the pointer and the select action into clicks. Both go through SetPressed,
// which marks a click as pending and sets the Pressed property; the property's Apply fires the
// click events when the release is applied. The pending mark is what joins the two halves, so
// clearing it before a release cancels the click. Click handlers may drop the button, which is why
// strong handles are held around these calls.
VoskMenuImplementTypeRecord(CVoskMenuControlButton, CVoskMenuControlInteractive);
VoskMenuImplementTypeRecord(CVoskMenuControlButtonType, CVoskMenuControlInteractiveType);

bool CVoskMenuPropertyPressed::Apply(const bool& value)
{
    auto* button = VoskMenuCast<CVoskMenuControlButton>(GetOwner());
    if (!button)
        return true;
    if (!value && button->m_ucClickPending) {
        // Cleared first: a handler that presses again starts a new click.
        button->m_ucClickPending = 0;
        InvokeMenuEvents(button->m_kClickEvents, button, button);
    }
    if (!button->IsFocusable()) {
        // A refused press leaves nothing for a later release to click.
        if (value)
            button->m_ucClickPending = 0;
        // Refuses a press but accepts a release, so a button that became unusable while down can
        // still come up.
        return !value;
    }
    return true;
}

CVoskMenuControlButton::CVoskMenuControlButton(const VoskString& name, CVoskGameObjectType* type)
    : CVoskMenuControlInteractive(name, type), m_kPressed("Pressed", false, true)
{
    m_kPressed.SetOwner(this);
}

CVoskMenuControlButton::~CVoskMenuControlButton() = default;

void CVoskMenuControlButton::GetStateName(VoskString& out, std::int32_t which) const
{
    // Pressed wins over the state names of the base class.
    if (m_kPressed.Get(which))
        out = kMenuStatePressed;
    else
        CVoskMenuControlInteractive::GetStateName(out, which);
}

bool CVoskMenuControlButton::HandleInputEvent(CVoskInputDevice* device, std::int32_t key, bool shift)
{
    if (key == KEYB_ESC) {
        // Cleared before the release, so Apply finds no pending click and fires nothing.
        m_ucClickPending = 0;
        SetPressed(false);
        return true;
    }
    return CVoskMenuControlInteractive::HandleInputEvent(device, key, shift);
}

bool CVoskMenuControlButton::OnPointerPressed(std::int32_t, std::int32_t, std::int32_t)
{
    // The handle inside SetPressed ends when that call returns; this one keeps the button for
    // SetFocus.
    CVoskGameObjectHandle hold(this);
    m_ucPointerHeld = 1;
    SetPressed(true);
    SetFocus(true);
    return false;
}

bool CVoskMenuControlButton::OnPointerReleased(std::int32_t, std::int32_t, std::int32_t)
{
    // Cleared first, so a click handler run by the release sees the pointer as no longer held.
    m_ucPointerHeld = 0;
    SetPressed(false);
    return false;
}

bool CVoskMenuControlButton::OnActionPressed(std::int32_t action, std::int32_t extra)
{
    if (action == ACTION_SELECT) {
        SetPressed(true);
        return true;
    }
    return CVoskMenuControlInteractive::OnActionPressed(action, extra);
}

bool CVoskMenuControlButton::OnActionReleased(std::int32_t action, std::int32_t extra)
{
    if (action == ACTION_SELECT) {
        SetPressed(false);
        return true;
    }
    return CVoskMenuControlInteractive::OnActionReleased(action, extra);
}

void CVoskMenuControlButton::OnFocusChanged(bool focussed)
{
    // Tests the requested value, so a button that is already up or on its way up gets no second
    // release.
    if (!focussed && m_kPressed.GetRequested())
        SetPressed(false);
}

void CVoskMenuControlButton::SetPressed(bool pressed)
{
    // In immediate mode the click runs inside Set: the button outlives it.
    CVoskGameObjectHandle hold(this);
    // Only the change from up to down starts a click; a repeated press while down adds none. The
    // mark is set before Set because Apply may run inside it and clears the mark if the press is
    // refused.
    if (pressed && !m_kPressed.GetRequested())
        m_ucClickPending = 1;
    m_kPressed.Set(pressed);
}

CVoskMenuControlButtonType::CVoskMenuControlButtonType(const VoskString& name)
    : CVoskMenuControlInteractiveType(name)
{
}

CVoskMenuControlButtonType::~CVoskMenuControlButtonType() = default;

CVoskMenuControl* CVoskMenuControlButtonType::CreateControlObject(const VoskString& name)
{
    return new CVoskMenuControlButton(name, this);
}
