// Named input actions: a bound action is pressed while any of its combos is held
// and takes the largest combo value; an output action carries a value back to the
// output controls of the devices.
#pragma once

#include "app/input/VoskInputProperty.h"
#include "foundation/VoskArray.h"
#include "foundation/VoskRC.h"
#include "foundation/VoskString.h"

#include <cstdint>

class CVoskIOAction : public CVoskRC {
public:
    CVoskIOAction() = default;
    CVoskIOAction(std::int32_t id, const VoskString& name) : m_strName(name), m_iId(id) {}
    ~CVoskIOAction() override;

    const VoskString& GetName() const { return m_strName; }
    std::int32_t GetId() const { return m_iId; }

protected:
    VoskString m_strName;
    std::int32_t m_iId = -1;
};

class CVoskBindedAction : public CVoskIOAction {
public:
    CVoskBindedAction() = default;
    CVoskBindedAction(std::int32_t id, const VoskString& name) : CVoskIOAction(id, name) {}
    ~CVoskBindedAction() override;

    bool IsPressed(float threshold) const;
    bool WasPressed(float threshold) const;
    bool IsNewlyPressed(float threshold) const { return IsPressed(threshold) && !WasPressed(threshold); }
    bool IsNewlyReleased(float threshold) const { return WasPressed(threshold) && !IsPressed(threshold); }
    // The largest combo value, from 0 (no combos: 0).
    float GetValue() const;

    // A new combo holding the control; returns its index, or -1 when out of memory.
    std::int32_t AddCombo(CVoskInputProperty* control);
    // Appends the control to the combo at that index (ignored for an index outside).
    void AddControlToCombo(CVoskInputProperty* control, std::int32_t combo);

    // Drops every combo: the action is bound to nothing.
    void RemoveAllCombos() { m_combos.RemoveAll(true); }
    std::uint32_t GetComboCount() const { return m_combos.GetSize(); }
    CVoskPropertyCombo* GetCombo(std::uint32_t i) const { return m_combos[i].Get(); }

private:
    CVoskArray<CVoskRCPtr<CVoskPropertyCombo>> m_combos;
};

class CVoskOutputAction : public CVoskIOAction {
public:
    CVoskOutputAction() = default;
    CVoskOutputAction(std::int32_t id, const VoskString& name) : CVoskIOAction(id, name) {}
    ~CVoskOutputAction() override;

    // Keeps the value and writes it into the raw value of every output control.
    void SetValue(float value);
    float GetValue() const { return m_fValue; }
    bool AddControl(CVoskInputProperty* control);
    bool HasControl(const CVoskInputProperty* control) const;

private:
    float m_fValue = 0.0f;
    CVoskArray<CVoskRCPtr<CVoskInputProperty>> m_controls;
};
