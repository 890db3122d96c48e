// Menu action handlers (see AppMenuActionHandler.h).
#include "menu/game/AppMenuActionHandler.h"

#include "app/input/VoskInputManager.h"
#include "app/input/VoskInputNames.h"
#include "menu/game/AppMenuLevel.h"
#include "menu/game/AppStateWindow.h"

namespace {

// Keys of each action, in menu action order; unused slots are -1.
constexpr std::int32_t kMenuKeys[CAppMenuActionHandler::kActionCount][3] = {
    {KEYB_LEFT, -1, -1},
    {KEYB_RIGHT, -1, -1},
    {KEYB_UP, -1, -1},
    {KEYB_DOWN, -1, -1},
    {KEYB_SPACE, KEYB_RETURN, KEYB_ENTER},
    {KEYB_ESC, -1, -1},
    {KEYB_HOME, -1, -1},
};

} // namespace

// With no window, or a window without a menu level, the action slots stay null; BindKeys and
// ProcessInput both skip null slots.
CAppMenuActionHandler::CAppMenuActionHandler(CAppStateWindowBase* window) : m_kWindow(window)
{
    if (CAppMenuLevel* level = window ? window->GetMenuLevel() : nullptr)
        for (std::uint32_t i = 0; i < kActionCount; ++i)
            m_aspActions[i] = level->GetAction(i);
    BindKeys();
}

CAppMenuActionHandler::~CAppMenuActionHandler()
{
    // Only the references are dropped. The actions are shared, so removing their combos here would
    // also wipe the keys that a handler made in the meantime has bound.
    for (CVoskRCPtr<CVoskBindedAction>& action : m_aspActions)
        action = nullptr;
}

void CAppMenuActionHandler::BindKeys()
{
    // Clearing comes before the keyboard test, so without a keyboard the actions end up with no
    // combos at all. It also keeps keys bound by an earlier handler from piling up on the shared
    // actions.
    for (CVoskRCPtr<CVoskBindedAction>& action : m_aspActions)
        if (action.IsValid())
            action->RemoveAllCombos();
    CVoskInputManager* input = GetInputManager();
    if (!input || !input->HasDevice(VOSK_DEVICE_KEYBOARD, 0))
        return;
    CVoskInputDevice* keyboard = input->GetDevice(VOSK_DEVICE_KEYBOARD, 0);
    for (std::uint32_t i = 0; i < kActionCount; ++i) {
        if (m_aspActions[i].IsNull())
            continue;
        // Each key gets a binding of its own instead of joining one control list, so the select
        // action receives three separate bindings.
        for (std::int32_t key : kMenuKeys[i]) {
            if (key < 0)
                continue;
            CAppBinding::ControlList controls;
            CAppBinding::InitControlList(controls, static_cast<std::uint32_t>(key));
            CAppBinding binding(keyboard, controls);
            CAppBinding::BindAction(m_aspActions[i].Get(), binding);
        }
    }
}

// Looks the key up in the fixed table, not in the live bindings, so the result does not depend on
// a keyboard being present. The test for bound >= 0 keeps a key of -1 from matching an unused
// slot.
CVoskBindedAction* CAppMenuActionHandler::GetActionOfKey(std::int32_t key) const
{
    for (std::uint32_t i = 0; i < kActionCount; ++i)
        for (std::int32_t bound : kMenuKeys[i])
            if (bound >= 0 && bound == key)
                return m_aspActions[i].Get();
    return nullptr;
}

std::int32_t CAppMenuActionHandler::GetPressedKey(const CVoskBindedAction* action) const
{
    CVoskInputManager* input = GetInputManager();
    CVoskInputDevice* keyboard = input ? input->GetDevice(VOSK_DEVICE_KEYBOARD, 0) : nullptr;
    if (!action || !keyboard)
        return -1;
    for (std::uint32_t i = 0; i < kActionCount; ++i) {
        if (m_aspActions[i].Get() != action)
            continue;
        // Remembers the first held key while the search for a newly pressed one goes on. With
        // Space held and Return newly pressed, Space is noted here but Return is returned; if
        // neither is new, Space is the answer.
        std::int32_t down = -1;
        for (std::int32_t key : kMenuKeys[i]) {
            CVoskInputProperty* control = key >= 0 ? keyboard->FindControl(key) : nullptr;
            if (control && control->IsNewlyPressed())
                return key;
            if (control && down < 0 && control->GetValue() > 0.5f)
                down = key;
        }
        return down;
    }
    return -1;
}

void CAppMenuActionHandler::ProcessInput()
{
    // Any action may close the window or replace its handler: both are held,
    // and the walk stops once this handler is no longer the window's.
    CVoskRCPtr<CAppMenuActionHandler> self(this);
    for (std::uint32_t i = 0; i < kActionCount; ++i) {
        // Fetched again for each action, since an earlier action may have closed the window and
        // the weak handle then gives null.
        CVoskRCPtr<CAppStateWindowBase> window(m_kWindow.Get());
        if (window.IsNull() || window->GetActionHandler() != this)
            return;
        CVoskRCPtr<CVoskBindedAction> action(m_aspActions[i]);
        if (action.IsValid())
            window->HandleMenuAction(action.Get());
    }
}
