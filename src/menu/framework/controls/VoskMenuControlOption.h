// The option: a check box of a numbered group. Checking it unchecks every
// option of the same group among its window's fields, as radio buttons do;
// select never unchecks it (a pointer press still toggles).
#pragma once

#include "menu/framework/controls/VoskMenuControlCheckBox.h"

class CVoskMenuControlOption : public CVoskMenuControlCheckBox {
public:
    VoskMenuDeclareTypeRecord

    CVoskMenuControlOption(const VoskString& name, CVoskGameObjectType* type);
    ~CVoskMenuControlOption() override;

    // Select checks; the directions move the focus.
    bool OnActionPressed(std::int32_t action, std::int32_t extra) override;
    // Checking first unchecks the group's options (this one included).
    void SetChecked(bool checked) override;

    CVoskMenuPropertyInt& GetGroup() { return m_kGroup; }

private:
    CVoskMenuPropertyInt m_kGroup;
};

class CVoskMenuControlOptionType : public CVoskMenuControlCheckBoxType {
public:
    VoskMenuDeclareTypeRecord

        explicit CVoskMenuControlOptionType(const VoskString& name = VoskString("ControlOption"));
    ~CVoskMenuControlOptionType() override;

    CVoskMenuControl* CreateControlObject(const VoskString& name) override;
};
