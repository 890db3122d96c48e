// State control (see VoskMenuControlState.h).
#include "menu/framework/controls/VoskMenuControlState.h"

// Shows a control's look by number: the "CurrentState" property supplies the state name, and the
// type object creates controls bound to itself.
VoskMenuImplementTypeRecord(CVoskMenuControlState, CVoskMenuControl);
VoskMenuImplementTypeRecord(CVoskMenuControlStateType, CVoskMenuControlType);

CVoskMenuControlState::CVoskMenuControlState(const VoskString& name, CVoskGameObjectType* type)
    : CVoskMenuControl(name, type), m_kCurrentState("CurrentState", 0, true),
      m_kStateCount("StateCount", 1, false)
{
    m_kCurrentState.SetOwner(this);
    m_kStateCount.SetOwner(this);
}

CVoskMenuControlState::~CVoskMenuControlState() = default;

void CVoskMenuControlState::GetStateName(VoskString& out, std::int32_t which) const
{
    // The caller's which goes straight to the property, so the names for different stages of a
    // change come from the same code. A value of 2 gives "2".
    out = VoskString::Format("%d", m_kCurrentState.Get(which));
}

CVoskMenuControlStateType::CVoskMenuControlStateType(const VoskString& name) : CVoskMenuControlType(name) {}

CVoskMenuControlStateType::~CVoskMenuControlStateType() = default;

CVoskMenuControl* CVoskMenuControlStateType::CreateControlObject(const VoskString& name)
{
    return new CVoskMenuControlState(name, this);
}
