// Check box (see VoskMenuControlCheckBox.h).
#include "menu/framework/controls/VoskMenuControlCheckBox.h"

// Keeps one checked flag and flips it on the select action or a pointer press. Both inputs go
// through the virtual SetChecked, so a derived control can change what a flip does in one place.
// The flag in turn feeds the state name.
VoskMenuImplementTypeRecord(CVoskMenuControlCheckBox, CVoskMenuControlInteractive);
VoskMenuImplementTypeRecord(CVoskMenuControlCheckBoxType, CVoskMenuControlInteractiveType);

CVoskMenuControlCheckBox::CVoskMenuControlCheckBox(const VoskString& name, CVoskGameObjectType* type)
    : CVoskMenuControlInteractive(name, type), m_kChecked("Checked", false, true)
{
    m_kChecked.SetOwner(this);
}

CVoskMenuControlCheckBox::~CVoskMenuControlCheckBox() = default;

void CVoskMenuControlCheckBox::GetStateName(VoskString& out, std::int32_t which) const
{
    CVoskMenuControlInteractive::GetStateName(out, which);
    // Visibility and the flag are read for the same which as the base name, so the suffix matches
    // that name's set of values.
    if (GetVisible().Get(which) && m_kChecked.Get(which))
        out = VoskString::Format("%s_%s", out.GetChars(), "Checked");
}

bool CVoskMenuControlCheckBox::OnPointerPressed(std::int32_t, std::int32_t, std::int32_t)
{
    // Changing the flag may remove this control, so the weak reference is tested before SetFocus
    // uses it.
    CVoskGameObjectWeak self(this);
    SetChecked(!m_kChecked.GetRequested());
    if (self.Get())
        SetFocus(true);
    return false;
}

bool CVoskMenuControlCheckBox::OnActionPressed(std::int32_t action, std::int32_t extra)
{
    if (action == ACTION_SELECT) {
        SetChecked(!m_kChecked.GetRequested());
        return true;
    }
    return CVoskMenuControlInteractive::OnActionPressed(action, extra);
}

void CVoskMenuControlCheckBox::SetChecked(bool checked) { m_kChecked.Set(checked); }

CVoskMenuControlCheckBoxType::CVoskMenuControlCheckBoxType(const VoskString& name)
    : CVoskMenuControlInteractiveType(name)
{
}

CVoskMenuControlCheckBoxType::~CVoskMenuControlCheckBoxType() = default;

CVoskMenuControl* CVoskMenuControlCheckBoxType::CreateControlObject(const VoskString& name)
{
    return new CVoskMenuControlCheckBox(name, this);
}
