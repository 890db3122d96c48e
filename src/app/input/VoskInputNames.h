// The name tables of the input code: device kinds, the controls of the keyboard
// (with the scan code of each key), the mouse and the joystick, and the game's
// input actions, output actions and binding types; ini files and presets name
// devices, controls and actions by these words.
#pragma once

#include "foundation/VoskIntPair.h"

#include <cstdint>

// Keyboard control ids, one per key.
enum : std::int32_t {
    KEYB_ESC = 0,
    KEYB_1 = 1,
    KEYB_2 = 2,
    KEYB_3 = 3,
    KEYB_4 = 4,
    KEYB_5 = 5,
    KEYB_6 = 6,
    KEYB_7 = 7,
    KEYB_8 = 8,
    KEYB_9 = 9,
    KEYB_0 = 10,
    KEYB_MINUS = 11,
    KEYB_EQUALS = 12,
    KEYB_BACK = 13,
    KEYB_TAB = 14,
    KEYB_Q = 15,
    KEYB_W = 16,
    KEYB_E = 17,
    KEYB_R = 18,
    KEYB_T = 19,
    KEYB_Y = 20,
    KEYB_U = 21,
    KEYB_I = 22,
    KEYB_O = 23,
    KEYB_P = 24,
    KEYB_LBRACKET = 25,
    KEYB_RBRACKET = 26,
    KEYB_RETURN = 27,
    KEYB_LCONTROL = 28,
    KEYB_A = 29,
    KEYB_S = 30,
    KEYB_D = 31,
    KEYB_F = 32,
    KEYB_G = 33,
    KEYB_H = 34,
    KEYB_J = 35,
    KEYB_K = 36,
    KEYB_L = 37,
    KEYB_SEMICOLON = 38,
    KEYB_APOSTROPH = 39,
    KEYB_TILDE = 40,
    KEYB_LSHIFT = 41,
    KEYB_BACKSLASH = 42,
    KEYB_Z = 43,
    KEYB_X = 44,
    KEYB_C = 45,
    KEYB_V = 46,
    KEYB_B = 47,
    KEYB_N = 48,
    KEYB_M = 49,
    KEYB_COMMA = 50,
    KEYB_PERIOD = 51,
    KEYB_SLASH = 52,
    KEYB_RSHIFT = 53,
    KEYB_MULTIPLY = 54,
    KEYB_LALT = 55,
    KEYB_SPACE = 56,
    KEYB_CAPITAL = 57,
    KEYB_F1 = 58,
    KEYB_F2 = 59,
    KEYB_F3 = 60,
    KEYB_F4 = 61,
    KEYB_F5 = 62,
    KEYB_F6 = 63,
    KEYB_F7 = 64,
    KEYB_F8 = 65,
    KEYB_F9 = 66,
    KEYB_F10 = 67,
    KEYB_NUMLOCK = 68,
    KEYB_SCROLL = 69,
    KEYB_NUMPAD7 = 70,
    KEYB_NUMPAD8 = 71,
    KEYB_NUMPAD9 = 72,
    KEYB_SUBTRACT = 73,
    KEYB_NUMPAD4 = 74,
    KEYB_NUMPAD5 = 75,
    KEYB_NUMPAD6 = 76,
    KEYB_ADD = 77,
    KEYB_NUMPAD1 = 78,
    KEYB_NUMPAD2 = 79,
    KEYB_NUMPAD3 = 80,
    KEYB_NUMPAD0 = 81,
    KEYB_DECIMAL = 82,
    KEYB_F11 = 83,
    KEYB_F12 = 84,
    KEYB_F13 = 85,
    KEYB_F14 = 86,
    KEYB_F15 = 87,
    KEYB_ENTER = 88,
    KEYB_RCONTROL = 89,
    KEYB_DIVIDE = 90,
    KEYB_SYSRQ = 91,
    KEYB_RALT = 92,
    KEYB_HOME = 93,
    KEYB_UP = 94,
    KEYB_PRIOR = 95,
    KEYB_LEFT = 96,
    KEYB_RIGHT = 97,
    KEYB_END = 98,
    KEYB_DOWN = 99,
    KEYB_NEXT = 100,
    KEYB_INSERT = 101,
    KEYB_DELETE = 102,
    KEYB_LWIN = 103,
    KEYB_RWIN = 104,
    KEYB_APPS = 105,
    KEYB_COUNT = 106,
};

// Mouse control ids.
enum : std::int32_t {
    MOUSE_X_POS = 0,
    MOUSE_Y_POS = 1,
    MOUSE_X_MOVE = 2,
    MOUSE_Y_MOVE = 3,
    MOUSE_BUTTON1 = 4,
    MOUSE_BUTTON2 = 5,
    MOUSE_BUTTON3 = 6,
    MOUSE_BUTTON4 = 7,
    MOUSE_WHEEL_UP = 8,
    MOUSE_WHEEL_DOWN = 9,
    MOUSE_LEFT = 10,
    MOUSE_RIGHT = 11,
    MOUSE_DOWN = 12,
    MOUSE_UP = 13,
};

// Joystick control ids; button n (from 1) is n + 6, and the device has 32 buttons.
enum : std::int32_t {
    JOY_X_AXIS = 0,
    JOY_Y_AXIS = 1,
    JOY_Z_AXIS = 2,
    JOY_LEFT = 3,
    JOY_RIGHT = 4,
    JOY_UP = 5,
    JOY_DOWN = 6,
    JOY_BUTTON1 = 7,
    JOY_BUTTON_COUNT = 32,
};

// The game's input actions: driving and menu.
enum : std::int32_t {
    INPUT_ACTION_STEER_LEFT = 100,
    INPUT_ACTION_STEER_RIGHT = 101,
    INPUT_ACTION_THROTTLE = 102,
    INPUT_ACTION_BRAKE = 103,
    INPUT_ACTION_TURBO = 104,
    INPUT_ACTION_NEXT_CAMERA = 105,
    INPUT_ACTION_RESPAWN = 106,
    INPUT_ACTION_PAUSE = 107,
    INPUT_ACTION_HORN = 108,
    INPUT_ACTION_HAND_BRAKE = 109,
    INPUT_ACTION_MENU_LEFT = 1001,
    INPUT_ACTION_MENU_RIGHT = 1002,
    INPUT_ACTION_MENU_UP = 1003,
    INPUT_ACTION_MENU_DOWN = 1004,
    INPUT_ACTION_MENU_SELECT = 1005,
};

// The scan code of a keyboard control id, 0 for an id outside the table.
std::uint8_t VoskKeyScanCode(std::int32_t keyId);

// The name lists, built on first use and kept to the end of the program.
class CTDeviceIDPairList : public CVoskIntPairList {
public:
    CTDeviceIDPairList();
    static const CTDeviceIDPairList& Get();
};

class CTKeyboardIDPairList : public CVoskIntPairList {
public:
    CTKeyboardIDPairList();
    static const CTKeyboardIDPairList& Get();
};

class CTMouseIDPairList : public CVoskIntPairList {
public:
    CTMouseIDPairList();
    static const CTMouseIDPairList& Get();
};

class CTJoystickIDPairList : public CVoskIntPairList {
public:
    CTJoystickIDPairList();
    static const CTJoystickIDPairList& Get();
};

namespace AppDataType {

class CInputActionPairList : public CVoskIntPairList {
public:
    CInputActionPairList();
    static const CInputActionPairList& Get();
};

class COutputActionPairList : public CVoskIntPairList {
public:
    COutputActionPairList();
    static const COutputActionPairList& Get();
};

class CBindingTypePairList : public CVoskIntPairList {
public:
    CBindingTypePairList();
    static const CBindingTypePairList& Get();
};

} // namespace AppDataType
