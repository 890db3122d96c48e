// The device-input layer: finds the attached keyboard, mouse and joysticks by type
// and index, opens one, and reads its state each frame as a fixed record. Two back
// ends stand behind it: real devices through SDL, and a script that tests fill.
#pragma once

#include <cstdint>

// Device types, as the input code asks for them.
enum : std::uint32_t {
    INPUT_DEVTYPE_MOUSE = 2,
    INPUT_DEVTYPE_KEYBOARD = 3,
    INPUT_DEVTYPE_JOYSTICK = 4,
};

// Results: 0 is success, the rest are failures.
enum : std::int32_t {
    INPUT_OK = 0,
    INPUT_ERR_NOTACQUIRED = -1,     // the device is not acquired (or lost its acquisition)
    INPUT_ERR_OTHERAPPHASPRIO = -2, // acquisition refused: the window does not have the input focus
    INPUT_ERR_INVALIDPARAM = -3,    // a size, format or argument does not fit the device
    INPUT_ERR_OBJECTNOTFOUND = -4,  // the device has no such axis
    INPUT_ERR_UNSUPPORTED = -5,     // the back end cannot do this on this device
    INPUT_ERR_NOTINITIALIZED = -6,  // the data format was not set
    INPUT_ERR_READFAULT = -7,       // reading the device failed
};

// Cooperative-level flags; the input code uses 5 (exclusive, foreground) and 6
// (non-exclusive, foreground).
enum : std::uint32_t {
    INPUT_COOP_EXCLUSIVE = 0x1,
    INPUT_COOP_NONEXCLUSIVE = 0x2,
    INPUT_COOP_FOREGROUND = 0x4,
    INPUT_COOP_BACKGROUND = 0x8,
};

// The record a device reads into.
enum InputDataFormat : std::uint32_t {
    INPUT_FORMAT_NONE = 0,
    INPUT_FORMAT_KEYBOARD = 1, // 256 bytes, one per scan code, high bit = down
    INPUT_FORMAT_MOUSE = 2,    // InputMouseState
    INPUT_FORMAT_JOYSTICK = 3, // InputJoystickState
};

// Axis offsets within InputJoystickState, which name an axis in the property calls.
enum : std::uint32_t {
    INPUT_AXIS_X = 0,
    INPUT_AXIS_Y = 4,
    INPUT_AXIS_Z = 8,
    INPUT_AXIS_RX = 12,
    INPUT_AXIS_RY = 16,
    INPUT_AXIS_RZ = 20,
};

// Mouse state: movement since the previous read (wheel in steps of 120 per notch,
// positive away from the user) and four buttons (high bit = down).
struct InputMouseState {
    std::int32_t lX;
    std::int32_t lY;
    std::int32_t lZ;
    std::uint8_t rgbButtons[4];
};
static_assert(sizeof(InputMouseState) == 16);

// Joystick state: six axes in their set ranges, two sliders, four point-of-view
// hats (hundredths of degrees clockwise from up; 0xFFFFFFFF when centred) and 32
// buttons (high bit = down).
struct InputJoystickState {
    std::int32_t lX;
    std::int32_t lY;
    std::int32_t lZ;
    std::int32_t lRx;
    std::int32_t lRy;
    std::int32_t lRz;
    std::int32_t rglSlider[2];
    std::uint32_t rgdwPOV[4];
    std::uint8_t rgbButtons[32];
};
static_assert(sizeof(InputJoystickState) == 80);

inline constexpr std::uint32_t INPUT_KEYBOARD_STATE_SIZE = 256;
inline constexpr std::uint32_t INPUT_POV_CENTERED = 0xFFFFFFFFu;

// What a device has.
struct InputDeviceCaps {
    std::uint32_t uiAxes = 0;
    std::uint32_t uiButtons = 0;
    std::uint32_t uiPOVs = 0;
};

// One opened device. Property and state calls follow the usual order: set the data
// format, the cooperative level and the properties, acquire, then poll and read
// each frame. A device whose window loses the input focus loses its acquisition
// (when it asked for foreground use); reads then fail until Acquire succeeds again.
class CInputLayerDevice {
public:
    virtual ~CInputLayerDevice() = default;

    virtual std::uint32_t GetType() const = 0;
    virtual InputDeviceCaps GetCaps() const = 0;

    virtual std::int32_t SetDataFormat(InputDataFormat format) = 0;
    // window: the platform window (an SDL window) or null for none.
    virtual std::int32_t SetCooperativeLevel(void* window, std::uint32_t flags) = 0;
    // Mouse only: relative movement (the only mode this layer gives).
    virtual std::int32_t SetRelativeAxisMode() = 0;
    // Joystick axes by offset (INPUT_AXIS_*): the range that readings map into and
    // the dead zone around the centre in 1/10000 of the half range.
    virtual std::int32_t GetAxisRange(std::uint32_t axis, std::int32_t& min, std::int32_t& max) = 0;
    virtual std::int32_t SetAxisRange(std::uint32_t axis, std::int32_t min, std::int32_t max) = 0;
    virtual std::int32_t SetDeadZone(std::uint32_t axis, std::uint32_t units) = 0;

    virtual std::int32_t Acquire() = 0;
    virtual std::int32_t Unacquire() = 0;
    virtual std::int32_t Poll() = 0;
    // size must match the data format's record.
    virtual std::int32_t GetDeviceState(std::uint32_t size, void* data) = 0;
    // Force feedback: rumbles at the strength (0..1; 0 stops it) for the
    // duration in milliseconds. A device without rumble answers unsupported.
    virtual std::int32_t Rumble(float strength, std::uint32_t milliseconds)
    {
        (void)strength;
        (void)milliseconds;
        return INPUT_ERR_UNSUPPORTED;
    }
};

// One input system per process user group: it lists and opens devices and turns
// keys into text. Devices it opened must be deleted before it.
class CInputLayerSystem {
public:
    virtual ~CInputLayerSystem() = default;

    // Attached devices of a type, counted from 0.
    virtual std::uint32_t GetDeviceCount(std::uint32_t type) = 0;
    // The index-th attached device of the type, or null when there is none.
    virtual CInputLayerDevice* OpenDevice(std::uint32_t type, std::uint32_t index) = 0;
    // The character a key (by scan code) gives in the current keyboard layout with
    // or without shift; 0 for a key without one.
    virtual std::uint8_t TranslateScanCode(std::uint8_t scanCode, bool shift) = 0;
};

class CInputScript;

// A new system over the back end in use: the script when one is installed, else
// real devices. Null when the real back end cannot start.
CInputLayerSystem* InputLayerCreateSystem();

// Installs a script (not owned; null goes back to real devices). Systems created
// afterwards read the script.
void InputLayerUseScript(CInputScript* script);

// A short description of a result code.
const char* InputLayerDescribeResult(std::int32_t result);
