// Input and output actions (see VoskInputAction.h).
#include "app/input/VoskInputAction.h"

// Bound actions keep no pressed state of their own: each query asks the combos afresh. Output
// actions work the other way and push one value into their controls. Both hold counted references,
// so a control can stay alive here after its device has gone.
CVoskIOAction::~CVoskIOAction() = default;

CVoskBindedAction::~CVoskBindedAction() { m_combos.RemoveAll(true); }

bool CVoskBindedAction::IsPressed(float threshold) const
{
    for (const auto& combo : m_combos) {
        if (combo.IsValid() && combo->IsPressed(threshold))
            return true;
    }
    return false;
}

// Edges compare the action as a whole. If a second combo is pressed while the first is held and
// the first is then let go, IsPressed and WasPressed both stay true and no edge is reported.
bool CVoskBindedAction::WasPressed(float threshold) const
{
    for (const auto& combo : m_combos) {
        if (combo.IsValid() && combo->WasPressed(threshold))
            return true;
    }
    return false;
}

float CVoskBindedAction::GetValue() const
{
    // Starting at 0 hides negative values: combos at -0.5 and 0.3 give 0.3, and -0.5 alone gives
    // 0.
    float value = 0.0f;
    for (const auto& combo : m_combos) {
        if (!combo.IsValid())
            continue;
        const float v = combo->GetValue();
        if (v > value)
            value = v;
    }
    return value;
}

std::int32_t CVoskBindedAction::AddCombo(CVoskInputProperty* control)
{
    CVoskRCPtr<CVoskPropertyCombo> combo = new CVoskPropertyCombo;
    // On failure the local reference frees the new combo, and the action's list gains no entry.
    if (!combo->Add(control) || !m_combos.Add(combo))
        return -1;
    return static_cast<std::int32_t>(m_combos.GetSize()) - 1;
}

void CVoskBindedAction::AddControlToCombo(CVoskInputProperty* control, std::int32_t combo)
{
    // The negative test must come before the unsigned cast; it also catches the -1 of a failed
    // AddCombo.
    if (combo < 0 || static_cast<std::uint32_t>(combo) >= m_combos.GetSize() || !m_combos[combo].IsValid())
        return;
    m_combos[combo]->Add(control);
}

CVoskOutputAction::~CVoskOutputAction() { m_controls.RemoveAll(true); }

void CVoskOutputAction::SetValue(float value)
{
    // The value is kept even with no controls. A control added later receives it only at the next
    // SetValue.
    m_fValue = value;
    for (auto& control : m_controls) {
        if (control.IsValid())
            control->SetRawValue(value);
    }
}

bool CVoskOutputAction::AddControl(CVoskInputProperty* control)
{
    return m_controls.Add(CVoskRCPtr<CVoskInputProperty>(control)) != nullptr;
}

bool CVoskOutputAction::HasControl(const CVoskInputProperty* control) const
{
    // Compares the objects themselves, not their ids.
    for (const auto& held : m_controls)
        if (held.Get() == control)
            return true;
    return false;
}
