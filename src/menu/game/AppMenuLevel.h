// The game's menu level, window control and window node type. The level adds
// the two game menu actions "MenuBack" and "MenuStart" to the framework's
// five; like those they are found in (or made in) the application's input
// manager, so every menu level of the program shares the same seven action
// objects. "AppWindow" nodes of a menu scene become CAppMenuWindow controls,
// which hand a menu action to their focussed control or take it themselves.
#pragma once

#include "menu/framework/VoskMenuLevel.h"
#include "menu/framework/VoskMenuWindow.h"

#include <cstdint>

class CAppMenuLevel : public CVoskMenuLevel {
public:
    enum : std::int32_t {
        ACTION_ID_BACK = 3000,
        ACTION_ID_START = 3004,
    };
    static constexpr std::uint32_t kActionCount = kMenuActionCount + 2;

    CAppMenuLevel();
    ~CAppMenuLevel() override;

    // MenuLeft, MenuRight, MenuUp, MenuDown, MenuSelect, MenuBack, MenuStart;
    // null without an input manager or past the last.
    CVoskBindedAction* GetAction(std::uint32_t index) const;

private:
    CVoskRCPtr<CVoskBindedAction> m_spBack;
    CVoskRCPtr<CVoskBindedAction> m_spStart;
};

class CAppMenuWindow : public CVoskMenuWindow {
public:
    VoskMenuDeclareTypeRecord

    CAppMenuWindow(const VoskString& name, CVoskGameObjectType* type);
    ~CAppMenuWindow() override;

    // To the focussed control, or the window itself without one; the answer
    // says whether the action was taken.
    bool ForwardActionPressed(std::int32_t action);
    bool ForwardActionReleased(std::int32_t action);

private:
    CVoskMenuControl* FocusOrSelf();
};

class CAppMenuWindowType : public CVoskMenuWindowType {
public:
    VoskMenuDeclareTypeRecord

    CAppMenuWindowType();
    ~CAppMenuWindowType() override;

    CVoskMenuControl* CreateControlObject(const VoskString& name) override;
};
