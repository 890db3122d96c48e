// The menu actions of the headless menu runs on the scripted keyboard: the
// arrow keys and Return bound to MenuLeft .. MenuSelect, and each frame's
// newly pressed or released actions handed on as a screen hands them on.
#pragma once

#include "app/input/VoskInputManager.h"
#include "app/input/VoskInputNames.h"
#include "menu/framework/VoskMenuLevel.h"
#include "menu/framework/VoskMenuWindow.h"

#include <cstdint>

namespace menu_keys {

// The keys of the menu actions MenuLeft .. MenuSelect.
inline constexpr std::int32_t kActionKeys[CVoskMenuLevel::kMenuActionCount] = {KEYB_LEFT, KEYB_RIGHT, KEYB_UP,
                                                                               KEYB_DOWN, KEYB_RETURN};

// False when the input manager has no keyboard.
inline bool BindMenuKeys(CVoskMenuLevel& level, CVoskInputManager& input)
{
    CVoskInputDevice* keys = input.GetDevice(VOSK_DEVICE_KEYBOARD, 0);
    if (!keys)
        return false;
    for (std::uint32_t i = 0; i < CVoskMenuLevel::kMenuActionCount; ++i)
        level.GetMenuAction(i)->AddCombo(keys->FindControl(kActionKeys[i]));
    return true;
}

// The menu actions that changed this frame to the focussed control (the
// window without focus).
inline void RouteMenuActions(CVoskMenuLevel& level, CVoskMenuWindow& window)
{
    for (std::uint32_t i = 0; i < CVoskMenuLevel::kMenuActionCount; ++i) {
        CVoskBindedAction* action = level.GetMenuAction(i);
        CVoskMenuControl* target = window.GetFocus();
        if (!target)
            target = &window;
        if (action->IsNewlyPressed(0.5f))
            target->OnActionPressed(action->GetId(), 0);
        else if (action->IsNewlyReleased(0.5f))
            target->OnActionReleased(action->GetId(), 0);
    }
}

} // namespace menu_keys
