// The state control: a control whose look is a number the screen chooses.
// Its state name is "CurrentState" in decimal, so it idles in the animation
// named by the number and changes through "<old>_TO_<new>" (2_TO_5).
// "StateCount" is kept for the screens and does nothing itself.
#pragma once

#include "menu/framework/VoskMenuControl.h"

class CVoskMenuControlState : public CVoskMenuControl {
public:
    VoskMenuDeclareTypeRecord

    CVoskMenuControlState(const VoskString& name, CVoskGameObjectType* type);
    ~CVoskMenuControlState() override;

    void GetStateName(VoskString& out, std::int32_t which) const override;

    CVoskMenuPropertyInt& GetCurrentState() { return m_kCurrentState; }
    const CVoskMenuPropertyInt& GetCurrentState() const { return m_kCurrentState; }
    CVoskMenuPropertyInt& GetStateCount() { return m_kStateCount; }

private:
    CVoskMenuPropertyInt m_kCurrentState;
    CVoskMenuPropertyInt m_kStateCount;
};

class CVoskMenuControlStateType : public CVoskMenuControlType {
public:
    VoskMenuDeclareTypeRecord

        explicit CVoskMenuControlStateType(const VoskString& name = VoskString("ControlState"));
    ~CVoskMenuControlStateType() override;

    CVoskMenuControl* CreateControlObject(const VoskString& name) override;
};
