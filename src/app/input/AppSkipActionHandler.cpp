// Skip handler (see AppSkipActionHandler.h).
#include "app/input/AppSkipActionHandler.h"

#include "app/input/VoskInputManager.h"
#include "app/input/VoskInputNames.h"

// Each key becomes a combo of its own, so one key is enough to press the action. Without a manager
// or keyboard the action stays null or unbound, and ProcessInput then never sees a press.
CAppSkipActionHandler::CAppSkipActionHandler()
{
    CreateInputAction(m_spAction, "Skip");
    CVoskInputManager* manager = GetInputManager();
    if (!m_spAction.IsValid() || !manager || !manager->HasDevice(VOSK_DEVICE_KEYBOARD, 0))
        return;
    CVoskInputDevice* keyboard = manager->GetDevice(VOSK_DEVICE_KEYBOARD, 0);
    static const std::uint32_t kKeys[] = {KEYB_BACK, KEYB_SPACE, KEYB_RETURN, KEYB_ESC};
    for (std::uint32_t key : kKeys) {
        CAppBinding::ControlList controls;
        CAppBinding::InitControlList(controls, key);
        CAppBinding binding(keyboard, controls);
        CAppBinding::BindAction(m_spAction.Get(), binding);
    }
}

CAppSkipActionHandler::~CAppSkipActionHandler()
{
    // The manager drops the action before this handler's own reference goes; the base destructor
    // resets the outputs afterwards.
    if (m_spAction.IsValid())
        RemoveInputAction(m_spAction.Get());
    m_spAction.Release();
}

void CAppSkipActionHandler::ProcessInput()
{
    // A missing action counts as not pressed. The edge logic still has to run each update, because
    // that is what clears the skip flag again.
    ProcessSkipInput(m_spAction.IsValid() && m_spAction->IsPressed(VOSK_INPUT_THRESHOLD));
}
