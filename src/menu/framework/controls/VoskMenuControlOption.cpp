// Option (see VoskMenuControlOption.h).
#include "menu/framework/controls/VoskMenuControlOption.h"

#include "menu/framework/VoskMenuWindow.h"

// Clears a group before checking one of its boxes. Select and direct calls meet in SetChecked,
// which walks the window's fields and then leaves the actual change to the check box class. An
// option without a window only changes itself.
VoskMenuImplementTypeRecord(CVoskMenuControlOption, CVoskMenuControlCheckBox);
VoskMenuImplementTypeRecord(CVoskMenuControlOptionType, CVoskMenuControlCheckBoxType);

CVoskMenuControlOption::CVoskMenuControlOption(const VoskString& name, CVoskGameObjectType* type)
    : CVoskMenuControlCheckBox(name, type), m_kGroup("Group", 0, false)
{
    m_kGroup.SetOwner(this);
}

CVoskMenuControlOption::~CVoskMenuControlOption() = default;

bool CVoskMenuControlOption::OnActionPressed(std::int32_t action, std::int32_t extra)
{
    // Select checks (never unchecks, unlike the check box); the rest as any
    // focusable control.
    if (action == ACTION_SELECT) {
        SetChecked(true);
        return true;
    }
    // Names the interactive class on purpose, passing over the check box's handling of actions.
    return CVoskMenuControlInteractive::OnActionPressed(action, extra);
}

void CVoskMenuControlOption::SetChecked(bool checked)
{
    CVoskGameObjectWeak self(this);
    // Only checking looks up the window. The nested SetChecked(false) calls therefore skip the
    // walk, which ends the recursion after one level.
    if (CVoskMenuWindow* window = checked ? GetWindow() : nullptr) {
        // Read once, so a handler that changes this option's group cannot redirect a walk under
        // way.
        const std::int32_t group = m_kGroup.GetRequested();
        CVoskGameObjectWeak windowHandle(window);
        // Unchecking runs handlers that may change the field list: walk by
        // index with the count read each step.
        for (std::uint32_t i = 0; windowHandle.Get() && i < window->GetControlFields().GetSize(); ++i) {
            CVoskMenuControlField* field = window->GetControlFields()[i];
            auto* option = field ? field->GetControlAs<CVoskMenuControlOption>() : nullptr;
            if (option && option->m_kGroup.GetRequested() == group)
                option->SetChecked(false);
        }
    }
    // Handlers run by the unchecking may have removed this option. Checking comes last because the
    // walk unchecks this option too.
    if (self.Get())
        CVoskMenuControlCheckBox::SetChecked(checked);
}

CVoskMenuControlOptionType::CVoskMenuControlOptionType(const VoskString& name)
    : CVoskMenuControlCheckBoxType(name)
{
}

CVoskMenuControlOptionType::~CVoskMenuControlOptionType() = default;

CVoskMenuControl* CVoskMenuControlOptionType::CreateControlObject(const VoskString& name)
{
    return new CVoskMenuControlOption(name, this);
}
