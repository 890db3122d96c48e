// Game menu level, window and window type (see AppMenuLevel.h).
#include "menu/game/AppMenuLevel.h"

#include "app/input/AppActionHandler.h"
#include "app/input/VoskInputManager.h"

// Extends the framework's menus with a back and a start action and with a window control that
// routes actions by focus. The level finds or creates its two actions when it is built and puts
// them behind the framework's own in one index range. The window type creates the windows, and a
// window passes a press or release to its focussed control, or to itself when nothing has the
// focus.
VoskMenuImplementTypeRecord(CAppMenuWindow, CVoskMenuWindow);
VoskMenuImplementTypeRecord(CAppMenuWindowType, CVoskMenuWindowType);

CAppMenuLevel::CAppMenuLevel()
{
    if (CVoskInputManager* input = GetInputManager()) {
        m_spBack = input->FindOrCreateAction(ACTION_ID_BACK, VoskString("MenuBack"));
        m_spStart = input->FindOrCreateAction(ACTION_ID_START, VoskString("MenuStart"));
    }
}

CAppMenuLevel::~CAppMenuLevel()
{
    m_spBack = nullptr;
    m_spStart = nullptr;
}

CVoskBindedAction* CAppMenuLevel::GetAction(std::uint32_t index) const
{
    if (index < kMenuActionCount)
        return GetMenuAction(index);
    // The added actions follow the framework's five: index 5 is back, 6 is start, and 7 or more
    // gives null.
    if (index == kMenuActionCount)
        return m_spBack.Get();
    if (index == kMenuActionCount + 1)
        return m_spStart.Get();
    return nullptr;
}

CAppMenuWindow::CAppMenuWindow(const VoskString& name, CVoskGameObjectType* type)
    : CVoskMenuWindow(name, type)
{
}

CAppMenuWindow::~CAppMenuWindow() = default;

// Never returns null, which lets both forwarding methods call through their handle without a test.
CVoskMenuControl* CAppMenuWindow::FocusOrSelf()
{
    CVoskMenuControl* focus = GetFocus();
    return focus ? focus : this;
}

bool CAppMenuWindow::ForwardActionPressed(std::int32_t action)
{
    // Held for the call: a handler may remove the control.
    CVoskGameObjectHandle target(FocusOrSelf());
    return static_cast<CVoskMenuControl*>(target.Get())->OnActionPressed(action, 0);
}

bool CAppMenuWindow::ForwardActionReleased(std::int32_t action)
{
    CVoskGameObjectHandle target(FocusOrSelf());
    return static_cast<CVoskMenuControl*>(target.Get())->OnActionReleased(action, 0);
}

CAppMenuWindowType::CAppMenuWindowType() : CVoskMenuWindowType(VoskString("AppWindow")) {}

CAppMenuWindowType::~CAppMenuWindowType() = default;

CVoskMenuControl* CAppMenuWindowType::CreateControlObject(const VoskString& name)
{
    return new CAppMenuWindow(name, this);
}
