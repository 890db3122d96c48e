// The form: the plain grouping control. A node of type "ControlForm" gives a
// control without behaviour of its own; the controls made from its scene
// children are its children, shown and hidden with its node.
#pragma once

#include "menu/framework/VoskMenuControl.h"

class CVoskMenuControlForm : public CVoskMenuControl {
public:
    VoskMenuDeclareTypeRecord

    CVoskMenuControlForm(const VoskString& name, CVoskGameObjectType* type)
        : CVoskMenuControl(name, type)
    {
    }
    ~CVoskMenuControlForm() override;
};

class CVoskMenuControlFormType : public CVoskMenuControlType {
public:
    VoskMenuDeclareTypeRecord

    CVoskMenuControlFormType()
        : CVoskMenuControlType(VoskString("ControlForm"))
    {
    }
    ~CVoskMenuControlFormType() override;

    CVoskMenuControl* CreateControlObject(const VoskString& name) override;
};
