// The vehicle action set from a preset (see AppVehicleActionSet.h).
#include "gamedata/AppVehicleActionSet.h"

#include "app/input/AppActionHandler.h"
#include "app/input/VoskInputManager.h"
#include "app/input/VoskInputNames.h"
#include "gamedata/AppFixedDatabase.h"

#include <cstring>

// Copies the preset's analog flags and scales into the player's set, then makes each driving
// binding a new input action under that player's ids and hands the outputs to BindVehicleOutput.
// The ids come from CAppVehicleActionSet::ForPlayer, so that call has to come first. A null device
// still gives a full set, but its actions get no controls.
CAppVehicleActionSet BuildVehicleActionSet(CVoskInputManager& manager, const CPreset& preset,
                                           std::int32_t player, CVoskInputDevice* device)
{
    CAppVehicleActionSet set = CAppVehicleActionSet::ForPlayer(player);
    set.m_bAnalogSteering = preset.IsAnalogSteering();
    set.m_bAnalogThrottle = preset.IsAnalogThrottle();
    set.m_bAnalogBrake = preset.IsAnalogBrake();
    set.m_bJoystick = preset.GetDeviceId() == CPreset::DEVICE_JOYSTICK;
    set.m_fSteeringSensitivity = preset.GetAnalogSensitivity();
    set.m_fThrottleFullScale = preset.GetPressureSensitiveFactor();

    // Distance from the preset's action ids to this player's. The range check below works on the
    // preset's ids, before this is added.
    const std::int32_t offset = set.m_iSteerLeft - INPUT_ACTION_STEER_LEFT;
    for (std::uint32_t i = 0; i < preset.GetBindingCount(); ++i) {
        const CPresetBinding* binding = preset.GetBindingAt(i);
        if (!binding || binding->m_uiActionId < INPUT_ACTION_STEER_LEFT ||
            binding->m_uiActionId > INPUT_ACTION_HAND_BRAKE)
            continue;
        const std::int32_t id = static_cast<std::int32_t>(binding->m_uiActionId) + offset;
        // Repeats until no action holds the id. If the preset binds one action twice, the later
        // binding therefore replaces the earlier one.
        while (CVoskBindedAction* old = manager.FindAction(id))
            manager.RemoveAction(old);
        CVoskRCPtr<CVoskBindedAction> action = manager.CreateAction(id, binding->m_kActionName);
        // The action made above stays registered without controls in these cases.
        if (!action.IsValid() || !device || binding->m_kControls.GetSize() == 0)
            continue;
        CAppBinding controls(device, binding->m_kControls);
        CAppBinding::BindAction(action.Get(), controls);
    }

    // The preset names the outputs it drives.
    for (std::uint32_t i = 0; i < preset.GetOutputBindingCount(); ++i) {
        const CPresetBinding* output = preset.GetOutputBindingAt(i);
        const char* name = output ? output->m_kActionName.GetChars() : "";
        // A name outside the four below is passed on with -1.
        std::int32_t id = -1;
        if (std::strcmp(name, "Collide") == 0)
            id = set.m_iCollisionOutput;
        else if (std::strcmp(name, "Skid") == 0)
            id = set.m_iSurfaceOutput;
        else if (std::strcmp(name, "Boost") == 0)
            id = set.m_iTurboOutput;
        else if (std::strcmp(name, "InAir") == 0)
            id = set.m_iAirborneOutput;
        BindVehicleOutput(manager, id, name, device);
    }
    return set;
}
