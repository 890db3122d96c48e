// The check box: the select action (or a pointer press) flips "Checked".
// Its state names add "_Checked" while it is shown and checked
// (Focussed_Checked, Enabled_Checked, ...). The option derives from it.
#pragma once

#include "menu/framework/VoskMenuControlInteractive.h"

class CVoskMenuControlCheckBox : public CVoskMenuControlInteractive {
public:
    VoskMenuDeclareTypeRecord

    CVoskMenuControlCheckBox(const VoskString& name, CVoskGameObjectType* type);
    ~CVoskMenuControlCheckBox() override;

    void GetStateName(VoskString& out, std::int32_t which) const override;
    bool OnPointerPressed(std::int32_t, std::int32_t, std::int32_t) override;
    // Select flips the requested value; the directions move the focus.
    bool OnActionPressed(std::int32_t action, std::int32_t extra) override;

    // Sets "Checked" by the property's rule (animated unless immediate).
    virtual void SetChecked(bool checked);

    CVoskMenuPropertyBool& GetChecked() { return m_kChecked; }
    const CVoskMenuPropertyBool& GetChecked() const { return m_kChecked; }

private:
    CVoskMenuPropertyBool m_kChecked;
};

class CVoskMenuControlCheckBoxType : public CVoskMenuControlInteractiveType {
public:
    VoskMenuDeclareTypeRecord

        explicit CVoskMenuControlCheckBoxType(const VoskString& name = VoskString("ControlCheckBox"));
    ~CVoskMenuControlCheckBoxType() override;

    CVoskMenuControl* CreateControlObject(const VoskString& name) override;
};
