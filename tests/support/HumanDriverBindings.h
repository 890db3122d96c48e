// Tests and benchmarks that drive a human driver without the race's action
// handler bind the player's actions here: the keyboard's arrows and W A S D,
// left shift turbo, R respawn, H horn, space hand brake, C camera; or the
// pad's stick and buttons 1 to 7 with every output on its rumble.
#pragma once

#include "app/input/AppActionHandler.h"
#include "app/input/VoskInputManager.h"
#include "app/input/VoskInputNames.h"
#include "app/input/VoskJoystickDevice.h"
#include "vehicle/player/AppHumanVehicleDriver.h"

#include <cstdint>

namespace test_support {

struct SHumanKeyBinding {
    std::int32_t iAction; // offset from the player's first action id
    const char* pcName;
    std::uint32_t auiKeys[2];
    std::uint32_t uiPad;
};

inline constexpr SHumanKeyBinding kHumanKeyBindings[] = {
    {0, "SteerLeft", {KEYB_LEFT, KEYB_A}, JOY_LEFT},
    {1, "SteerRight", {KEYB_RIGHT, KEYB_D}, JOY_RIGHT},
    {2, "Throttle", {KEYB_UP, KEYB_W}, JOY_BUTTON1},
    {3, "Brake", {KEYB_DOWN, KEYB_S}, JOY_BUTTON1 + 1},
    {4, "Turbo", {KEYB_LSHIFT, KEYB_LSHIFT}, JOY_BUTTON1 + 2},
    {5, "NextCamera", {KEYB_C, KEYB_C}, JOY_BUTTON1 + 6},
    {6, "Respawn", {KEYB_R, KEYB_R}, JOY_BUTTON1 + 3},
    {8, "Horn", {KEYB_H, KEYB_H}, JOY_BUTTON1 + 4},
    {9, "HandBrake", {KEYB_SPACE, KEYB_SPACE}, JOY_BUTTON1 + 5},
};

inline void BindHumanTestControl(CVoskBindedAction* action, CVoskInputDevice* device, std::uint32_t control)
{
    CAppBinding::ControlList controls;
    CAppBinding::InitControlList(controls, control);
    CAppBinding binding(device, controls);
    CAppBinding::BindAction(action, binding);
}

// Binds the player's (0 or 1) actions on the device, replacing earlier ones
// of those ids; the configuration that reads them (the pad's analog).
inline CAppDriverInputConfig BindHumanTestActions(CVoskInputManager& manager, std::int32_t player,
                                                  CVoskInputDevice* device)
{
    CAppDriverInputConfig config = CAppDriverInputConfig::ForPlayer(player);
    const bool pad = device && device->GetKind() == VOSK_DEVICE_JOYSTICK;
    config.m_bAnalogSteering = pad;
    config.m_bJoystick = pad;
    for (const SHumanKeyBinding& b : kHumanKeyBindings) {
        const std::int32_t id = config.m_iSteerLeft + b.iAction;
        while (CVoskBindedAction* old = manager.FindAction(id))
            manager.RemoveAction(old);
        CVoskRCPtr<CVoskBindedAction> action = manager.CreateAction(id, VoskString(b.pcName));
        if (!action.IsValid() || !device)
            continue;
        if (pad) {
            BindHumanTestControl(action.Get(), device, b.uiPad);
        } else if (device->GetKind() == VOSK_DEVICE_KEYBOARD) {
            BindHumanTestControl(action.Get(), device, b.auiKeys[0]);
            if (b.auiKeys[1] != b.auiKeys[0])
                BindHumanTestControl(action.Get(), device, b.auiKeys[1]);
        }
    }
    auto* joystick = dynamic_cast<CVoskJoystickDevice*>(device);
    CVoskInputProperty* rumble = joystick ? joystick->GetRumbleOutput() : nullptr;
    const std::int32_t outputs[] = {config.m_iCollideOutput, config.m_iSkidOutput, config.m_iBoostOutput,
                                    config.m_iInAirOutput};
    for (std::int32_t id : outputs) {
        if (!rumble)
            break;
        CVoskOutputAction* action = manager.FindOutputAction(id);
        if (!action) {
            CVoskRCPtr<CVoskOutputAction> made = new CVoskOutputAction(id, VoskString("Output"));
            if (!manager.AddOutputAction(made.Get()))
                continue;
            action = made.Get();
        }
        if (!action->HasControl(rumble))
            action->AddControl(rumble);
    }
    return config;
}

// A human driver for the car driven from the device, input and output on.
inline CAppHumanVehicleDriver* CreateHumanTestDriver(CVehicle* car, std::int32_t player,
                                                     CVoskInputDevice* device)
{
    CAppHumanVehicleDriver* driver = CAppHumanVehicleDriver::Create(car, player);
    CVoskInputManager* manager = GetInputManager();
    if (!driver)
        return nullptr;
    if (manager)
        driver->SetInputConfig(BindHumanTestActions(*manager, player, device));
    driver->SetInputEnabled(true);
    driver->SetForceFeedbackEnabled(true);
    return driver;
}

} // namespace test_support
