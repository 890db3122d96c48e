// The scripted input back end: tests attach devices, set what each one reads in the
// next frame, take the input focus away and make opens, acquires or reads fail,
// then look at what the input code asked of the devices.
#pragma once

#include "platform/input/InputLayer.h"

#include <cstdint>
#include <memory>
#include <vector>

class CInputScript {
public:
    // One attached device: what it reads and what was asked of it.
    struct Device {
        std::uint32_t uiType = 0;
        InputDeviceCaps kCaps;

        // What reads give. Mouse movement is consumed by each read, like the real
        // mouse's movement since the previous read.
        std::uint8_t aucKeys[INPUT_KEYBOARD_STATE_SIZE] = {};
        InputMouseState kMouse = {};
        InputJoystickState kJoystick = {};

        // Joystick axis ranges (X, Y, Z, Rx, Ry, Rz); readable unless cleared.
        bool bRangeReadable = true;
        std::int32_t aiRangeMin[6] = {0, 0, 0, 0, 0, 0};
        std::int32_t aiRangeMax[6] = {65535, 65535, 65535, 65535, 65535, 65535};

        // Injected failures.
        bool bOpenFails = false;
        bool bAcquireFails = false;
        std::uint32_t uiReadFailures = 0; // the next reads that fail

        // Observed.
        std::uint32_t uiOpenCount = 0;
        std::uint32_t uiCoopFlags = 0;
        void* pWindow = nullptr;
        InputDataFormat eFormat = INPUT_FORMAT_NONE;
        bool bAcquired = false;
        bool bRelative = false;
        std::uint32_t auiDeadZone[6] = {};
        std::uint32_t uiPolls = 0;
        std::uint32_t uiReads = 0;

        // Force feedback: a joystick rumbles unless this is cleared; every
        // rumble call is recorded (strength and duration in milliseconds).
        bool bRumble = true;
        struct RumbleCall {
            float fStrength;
            std::uint32_t uiMilliseconds;
        };
        std::vector<RumbleCall> akRumble;

        void SetKey(std::uint8_t scanCode, bool down) { aucKeys[scanCode] = down ? 0x80 : 0; }
    };

    CInputScript() = default;
    CInputScript(const CInputScript&) = delete;
    CInputScript& operator=(const CInputScript&) = delete;

    Device& AddKeyboard();
    Device& AddMouse();
    // A joystick with the given axes and buttons and no hats.
    Device& AddJoystick(std::uint32_t axes = 3, std::uint32_t buttons = 32);

    // Whether the program's window has the input focus.
    bool bFocus = true;
    // Key text: the standard layout unless a test replaces it.
    std::uint8_t (*pfnKeyText)(std::uint8_t scanCode, bool shift) = nullptr;

    // Systems made over the script and still alive, and made in all.
    std::uint32_t uiLiveSystems = 0;
    std::uint32_t uiSystemsCreated = 0;

    // Devices of a type in attach order.
    std::uint32_t CountOfType(std::uint32_t type) const;
    Device* FindOfType(std::uint32_t type, std::uint32_t index);

private:
    std::vector<std::unique_ptr<Device>> m_devices;
};

// A system that reads the script; made by InputLayerCreateSystem while a script is installed.
CInputLayerSystem* InputScriptCreateSystem(CInputScript& script);
