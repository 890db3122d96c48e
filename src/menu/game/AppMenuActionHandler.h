// The input of an open menu window: the handler binds the keyboard keys of
// the seven menu actions afresh (Space, Return and keypad Enter select,
// Escape goes back, Home starts, the arrows move) and each frame hands every
// action to its window, which turns press and release edges into its hooks.
// The actions are shared by every menu level, so the handler made last
// decides their bindings for the whole program. Menu input is keyboard only:
// making a handler empties the actions' bindings of every device.
#pragma once

#include "app/input/AppActionHandler.h"
#include "foundation/VoskRC.h"
#include "level/VoskWeakHandle.h"

#include <cstdint>

class CAppStateWindowBase;

class CAppMenuActionHandler : public CAppActionHandler {
public:
    static constexpr std::uint32_t kActionCount = 7;

    // Takes the seven actions of the window owner's menu level and binds
    // their keys on keyboard 0 (none without a keyboard).
    explicit CAppMenuActionHandler(CAppStateWindowBase* window);
    ~CAppMenuActionHandler() override;

    // Each action, in menu order, to the window while it lives.
    void ProcessInput() override;

    CVoskBindedAction* GetAction(std::uint32_t index) const
    {
        return index < kActionCount ? m_aspActions[index].Get() : nullptr;
    }
    // The action a keyboard key is bound to; null for a key of none.
    CVoskBindedAction* GetActionOfKey(std::int32_t key) const;
    // The keyboard key of the action that went down this frame (the first
    // of its keys that is down when none did); -1 for none.
    std::int32_t GetPressedKey(const CVoskBindedAction* action) const;
    CAppStateWindowBase* GetWindow() const { return m_kWindow.Get(); }

private:
    void BindKeys();

    CVoskWeakHandle<CAppStateWindowBase> m_kWindow;
    CVoskRCPtr<CVoskBindedAction> m_aspActions[kActionCount];
};

// The handlers of screens that serve the first or the second player; they
// behave as the default one.
class CAppMenuActionHandlerCtrl1 : public CAppMenuActionHandler {
public:
    explicit CAppMenuActionHandlerCtrl1(CAppStateWindowBase* window) : CAppMenuActionHandler(window) {}
};

class CAppMenuActionHandlerCtrl2 : public CAppMenuActionHandler {
public:
    explicit CAppMenuActionHandlerCtrl2(CAppStateWindowBase* window) : CAppMenuActionHandler(window) {}
};
