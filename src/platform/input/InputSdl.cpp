// SDL input back end (see InputSdl.h). Keyboard and mouse state is gathered by an
// event watch, so events pushed by the window system and by tests alike count, no
// matter who drains the queue. Main thread only, like the rest of the input code.
#include "platform/input/InputSdl.h"

#include "platform/input/InputKeyText.h"

#include <SDL.h>

#include <cmath>
#include <cstring>

namespace {

// Keyboard scan codes (the input code's key table) to SDL's scan codes.
struct ScanPair {
    // Eight bits wide, so it can index the 256-entry table without a range check.
    std::uint8_t scan;
    SDL_Scancode sdl;
};

// Some key pairs differ only by bit 0x80: Enter is 0x1C and keypad Enter 0x9C, left Ctrl 0x1D and
// right Ctrl 0x9D. The number of rows is also the button count the keyboard reports.
constexpr ScanPair kScanPairs[] = {
    {0x01, SDL_SCANCODE_ESCAPE},      {0x02, SDL_SCANCODE_1},           {0x03, SDL_SCANCODE_2},
    {0x04, SDL_SCANCODE_3},           {0x05, SDL_SCANCODE_4},           {0x06, SDL_SCANCODE_5},
    {0x07, SDL_SCANCODE_6},           {0x08, SDL_SCANCODE_7},           {0x09, SDL_SCANCODE_8},
    {0x0A, SDL_SCANCODE_9},           {0x0B, SDL_SCANCODE_0},           {0x0C, SDL_SCANCODE_MINUS},
    {0x0D, SDL_SCANCODE_EQUALS},      {0x0E, SDL_SCANCODE_BACKSPACE},   {0x0F, SDL_SCANCODE_TAB},
    {0x10, SDL_SCANCODE_Q},           {0x11, SDL_SCANCODE_W},           {0x12, SDL_SCANCODE_E},
    {0x13, SDL_SCANCODE_R},           {0x14, SDL_SCANCODE_T},           {0x15, SDL_SCANCODE_Y},
    {0x16, SDL_SCANCODE_U},           {0x17, SDL_SCANCODE_I},           {0x18, SDL_SCANCODE_O},
    {0x19, SDL_SCANCODE_P},           {0x1A, SDL_SCANCODE_LEFTBRACKET}, {0x1B, SDL_SCANCODE_RIGHTBRACKET},
    {0x1C, SDL_SCANCODE_RETURN},      {0x1D, SDL_SCANCODE_LCTRL},       {0x1E, SDL_SCANCODE_A},
    {0x1F, SDL_SCANCODE_S},           {0x20, SDL_SCANCODE_D},           {0x21, SDL_SCANCODE_F},
    {0x22, SDL_SCANCODE_G},           {0x23, SDL_SCANCODE_H},           {0x24, SDL_SCANCODE_J},
    {0x25, SDL_SCANCODE_K},           {0x26, SDL_SCANCODE_L},           {0x27, SDL_SCANCODE_SEMICOLON},
    {0x28, SDL_SCANCODE_APOSTROPHE},  {0x29, SDL_SCANCODE_GRAVE},       {0x2A, SDL_SCANCODE_LSHIFT},
    {0x2B, SDL_SCANCODE_BACKSLASH},   {0x2C, SDL_SCANCODE_Z},           {0x2D, SDL_SCANCODE_X},
    {0x2E, SDL_SCANCODE_C},           {0x2F, SDL_SCANCODE_V},           {0x30, SDL_SCANCODE_B},
    {0x31, SDL_SCANCODE_N},           {0x32, SDL_SCANCODE_M},           {0x33, SDL_SCANCODE_COMMA},
    {0x34, SDL_SCANCODE_PERIOD},      {0x35, SDL_SCANCODE_SLASH},       {0x36, SDL_SCANCODE_RSHIFT},
    {0x37, SDL_SCANCODE_KP_MULTIPLY}, {0x38, SDL_SCANCODE_LALT},        {0x39, SDL_SCANCODE_SPACE},
    {0x3A, SDL_SCANCODE_CAPSLOCK},    {0x3B, SDL_SCANCODE_F1},          {0x3C, SDL_SCANCODE_F2},
    {0x3D, SDL_SCANCODE_F3},          {0x3E, SDL_SCANCODE_F4},          {0x3F, SDL_SCANCODE_F5},
    {0x40, SDL_SCANCODE_F6},          {0x41, SDL_SCANCODE_F7},          {0x42, SDL_SCANCODE_F8},
    {0x43, SDL_SCANCODE_F9},          {0x44, SDL_SCANCODE_F10},         {0x45, SDL_SCANCODE_NUMLOCKCLEAR},
    {0x46, SDL_SCANCODE_SCROLLLOCK},  {0x47, SDL_SCANCODE_KP_7},        {0x48, SDL_SCANCODE_KP_8},
    {0x49, SDL_SCANCODE_KP_9},        {0x4A, SDL_SCANCODE_KP_MINUS},    {0x4B, SDL_SCANCODE_KP_4},
    {0x4C, SDL_SCANCODE_KP_5},        {0x4D, SDL_SCANCODE_KP_6},        {0x4E, SDL_SCANCODE_KP_PLUS},
    {0x4F, SDL_SCANCODE_KP_1},        {0x50, SDL_SCANCODE_KP_2},        {0x51, SDL_SCANCODE_KP_3},
    {0x52, SDL_SCANCODE_KP_0},        {0x53, SDL_SCANCODE_KP_PERIOD},   {0x56, SDL_SCANCODE_NONUSBACKSLASH},
    {0x57, SDL_SCANCODE_F11},         {0x58, SDL_SCANCODE_F12},         {0x64, SDL_SCANCODE_F13},
    {0x65, SDL_SCANCODE_F14},         {0x66, SDL_SCANCODE_F15},         {0x9C, SDL_SCANCODE_KP_ENTER},
    {0x9D, SDL_SCANCODE_RCTRL},       {0xB5, SDL_SCANCODE_KP_DIVIDE},   {0xB7, SDL_SCANCODE_PRINTSCREEN},
    {0xB8, SDL_SCANCODE_RALT},        {0xC5, SDL_SCANCODE_PAUSE},       {0xC7, SDL_SCANCODE_HOME},
    {0xC8, SDL_SCANCODE_UP},          {0xC9, SDL_SCANCODE_PAGEUP},      {0xCB, SDL_SCANCODE_LEFT},
    {0xCD, SDL_SCANCODE_RIGHT},       {0xCF, SDL_SCANCODE_END},         {0xD0, SDL_SCANCODE_DOWN},
    {0xD1, SDL_SCANCODE_PAGEDOWN},    {0xD2, SDL_SCANCODE_INSERT},      {0xD3, SDL_SCANCODE_DELETE},
    {0xDB, SDL_SCANCODE_LGUI},        {0xDC, SDL_SCANCODE_RGUI},        {0xDD, SDL_SCANCODE_APPLICATION},
};

// The pairs spread out for direct lookup by scan code, as a keyboard read goes through all 256
// codes. Codes without a pair hold SDL_SCANCODE_UNKNOWN, which the read takes as a key that is up.
struct ScanTable {
    SDL_Scancode toSdl[256];
    ScanTable()
    {
        for (SDL_Scancode& s : toSdl)
            s = SDL_SCANCODE_UNKNOWN;
        for (const ScanPair& p : kScanPairs)
            toSdl[p.scan] = p.sdl;
    }
};

const ScanTable& Scans()
{
    // Built on the first call and shared by every system afterwards.
    static const ScanTable table;
    return table;
}

// Pad buttons in the order the joystick reports them: face buttons, shoulders,
// back and start, stick clicks, guide, the four directions, then the extras.
constexpr SDL_GameControllerButton kPadButtons[] = {
    SDL_CONTROLLER_BUTTON_A,
    SDL_CONTROLLER_BUTTON_B,
    SDL_CONTROLLER_BUTTON_X,
    SDL_CONTROLLER_BUTTON_Y,
    SDL_CONTROLLER_BUTTON_LEFTSHOULDER,
    SDL_CONTROLLER_BUTTON_RIGHTSHOULDER,
    SDL_CONTROLLER_BUTTON_BACK,
    SDL_CONTROLLER_BUTTON_START,
    SDL_CONTROLLER_BUTTON_LEFTSTICK,
    SDL_CONTROLLER_BUTTON_RIGHTSTICK,
    SDL_CONTROLLER_BUTTON_GUIDE,
    SDL_CONTROLLER_BUTTON_DPAD_UP,
    SDL_CONTROLLER_BUTTON_DPAD_DOWN,
    SDL_CONTROLLER_BUTTON_DPAD_LEFT,
    SDL_CONTROLLER_BUTTON_DPAD_RIGHT,
    SDL_CONTROLLER_BUTTON_MISC1,
    SDL_CONTROLLER_BUTTON_PADDLE1,
    SDL_CONTROLLER_BUTTON_PADDLE2,
    SDL_CONTROLLER_BUTTON_PADDLE3,
    SDL_CONTROLLER_BUTTON_PADDLE4,
    SDL_CONTROLLER_BUTTON_TOUCHPAD,
};
// 21 at present; it must not pass 32, the size of rgbButtons, because ReadPad writes one entry per
// button without a further check.
constexpr std::uint32_t kPadButtonCount = sizeof(kPadButtons) / sizeof(kPadButtons[0]);

// Each eighth of a turn is 4500 hundredths of a degree, so right-down, the third step from up, is
// 13500. Combinations that name no direction, such as up with down, fall to the default and read
// as centred.
std::uint32_t HatToPov(Uint8 hat)
{
    switch (hat) {
    case SDL_HAT_UP:
        return 0;
    case SDL_HAT_RIGHTUP:
        return 4500;
    case SDL_HAT_RIGHT:
        return 9000;
    case SDL_HAT_RIGHTDOWN:
        return 13500;
    case SDL_HAT_DOWN:
        return 18000;
    case SDL_HAT_LEFTDOWN:
        return 22500;
    case SDL_HAT_LEFT:
        return 27000;
    case SDL_HAT_LEFTUP:
        return 31500;
    default:
        return INPUT_POV_CENTERED;
    }
}

class CSdlSystem;

// State common to the devices of one system, fed by the event watch.
struct SharedState {
    // The state as of the latest event, indexed by SDL scan code rather than by the layer's own
    // codes.
    bool abKeyDown[SDL_NUM_SCANCODES] = {};
    // Presses counted per key: a press and release between two reads of the
    // keyboard still shows the key down for one read.
    std::uint32_t auKeyPresses[SDL_NUM_SCANCODES] = {};
    // The counts when the focus was last lost: earlier presses went with it.
    std::uint32_t auKeyPressesAtLoss[SDL_NUM_SCANCODES] = {};
    // Movement adds up here over many events until a mouse read, a mouse acquisition or a focus
    // loss sets it back to zero.
    std::int32_t iMouseDx = 0;
    std::int32_t iMouseDy = 0;
    std::int32_t iWheel = 0;
    std::uint8_t ucMouseButtons = 0; // bit i: button i in the mouse state's order
    bool bFocus = true;
    // A running count rather than a flag, so that a device can tell the focus went away and came
    // back between two of its calls.
    std::uint32_t uiFocusLosses = 0;
    // Each device keeps the value it last saw and hands it to Pump.
    std::uint32_t uiPumps = 0;

    // Pumps SDL's events (which also updates the joysticks) unless another device
    // has pumped since this one last did: the first device read in a frame pumps
    // for all, as pumping is far dearer than reading.
    void Pump(std::uint32_t& seen)
    {
        // Keyboard and mouse both start at 0. The keyboard's read finds 0 == 0, pumps and makes it
        // 1; the mouse's read finds 0 != 1, skips the pump and notes 1. In the next frame the
        // keyboard finds 1 == 1 and pumps again.
        if (seen == uiPumps) {
            SDL_PumpEvents();
            // With this hint off, SDL_PumpEvents leaves the joysticks alone, so they are updated
            // by hand.
            if (!SDL_GetHintBoolean(SDL_HINT_AUTO_UPDATE_JOYSTICKS, SDL_TRUE))
                SDL_JoystickUpdate();
            ++uiPumps;
        }
        // Noted whether or not this call pumped, so the same device's next read pumps if nobody
        // else has by then.
        seen = uiPumps;
    }
};

// Base of the three device kinds: data format, cooperative level and acquisition,
// which ends when the program's window loses the input focus.
class CSdlDevice : public CInputLayerDevice {
public:
    CSdlDevice(SharedState& shared, std::uint32_t type, InputDataFormat format)
        : m_shared(shared), m_uiType(type), m_eWanted(format)
    {
    }
    // The derived part is already destroyed at this point, so OnUnacquire reaches the empty base
    // version. A device with something to release must do it in its own destructor, as the
    // keyboard does with its grab.
    ~CSdlDevice() override { CSdlDevice::Unacquire(); }

    std::uint32_t GetType() const override { return m_uiType; }

    std::int32_t SetDataFormat(InputDataFormat format) override
    {
        // Each kind accepts just the one format given at construction, so m_eFormat is either that
        // one or none.
        if (format != m_eWanted)
            return INPUT_ERR_INVALIDPARAM;
        m_eFormat = format;
        return INPUT_OK;
    }

    std::int32_t SetCooperativeLevel(void* window, std::uint32_t flags) override
    {
        m_pWindow = static_cast<SDL_Window*>(window);
        m_uiCoop = flags;
        return INPUT_OK;
    }

    // These four answers suit a device without adjustable axes. The mouse replaces the first, the
    // joystick the other three.
    std::int32_t SetRelativeAxisMode() override { return INPUT_ERR_UNSUPPORTED; }
    std::int32_t GetAxisRange(std::uint32_t, std::int32_t&, std::int32_t&) override
    {
        return INPUT_ERR_OBJECTNOTFOUND;
    }
    std::int32_t SetAxisRange(std::uint32_t, std::int32_t, std::int32_t) override
    {
        return INPUT_ERR_OBJECTNOTFOUND;
    }
    std::int32_t SetDeadZone(std::uint32_t, std::uint32_t) override { return INPUT_ERR_OBJECTNOTFOUND; }

    std::int32_t Acquire() override
    {
        if (m_eFormat == INPUT_FORMAT_NONE)
            return INPUT_ERR_NOTINITIALIZED;
        // Tested against the focus state gathered so far; Acquire doesn't pump events itself.
        if (Foreground() && !m_shared.bFocus)
            return INPUT_ERR_OTHERAPPHASPRIO;
        // The hook runs only on a real change. Acquiring a mouse that is already acquired must not
        // throw away movement that is waiting to be read.
        if (!m_bAcquired)
            OnAcquire();
        m_bAcquired = true;
        // Remembers the losses up to now, so only a later one ends this acquisition.
        m_uiFocusLosses = m_shared.uiFocusLosses;
        return INPUT_OK;
    }

    std::int32_t Unacquire() override
    {
        if (m_bAcquired)
            OnUnacquire();
        m_bAcquired = false;
        return INPUT_OK;
    }

    // No pump here. Keyboard and mouse pump in GetDeviceState, and the joystick overrides Poll to
    // pump first.
    std::int32_t Poll() override { return Lost() ? INPUT_ERR_NOTACQUIRED : INPUT_OK; }

protected:
    // Hooks for a change of acquisition, called before m_bAcquired is updated.
    virtual void OnAcquire() {}
    virtual void OnUnacquire() {}

    bool Foreground() const { return (m_uiCoop & INPUT_COOP_BACKGROUND) == 0; }

    // A foreground device loses its acquisition when the focus goes, even when it
    // has come back since: the program acquires again, as it would anywhere.
    bool Lost()
    {
        // Acquired at 2 losses, then the focus goes and returns: bFocus is true again but the
        // count is 3, so the device is lost all the same. Background devices skip the test.
        if (m_bAcquired && Foreground() && (!m_shared.bFocus || m_uiFocusLosses != m_shared.uiFocusLosses))
            Unacquire();
        return !m_bAcquired;
    }

    SharedState& m_shared;
    std::uint32_t m_uiType;
    InputDataFormat m_eWanted;
    InputDataFormat m_eFormat = INPUT_FORMAT_NONE;
    SDL_Window* m_pWindow = nullptr;
    // Until a level is set the device behaves as non-exclusive and foreground, so it follows the
    // focus.
    std::uint32_t m_uiCoop = INPUT_COOP_NONEXCLUSIVE | INPUT_COOP_FOREGROUND;
    bool m_bAcquired = false;
    std::uint32_t m_uiFocusLosses = 0;
    std::uint32_t m_uiPumpsSeen = 0;
};

// Turns the shared press counts into one up or down state per key. What has been reported is kept
// per device, so one keyboard device reading a press doesn't hide it from another.
class CSdlKeyboard final : public CSdlDevice {
public:
    explicit CSdlKeyboard(SharedState& shared)
        : CSdlDevice(shared, INPUT_DEVTYPE_KEYBOARD, INPUT_FORMAT_KEYBOARD)
    {
    }
    ~CSdlKeyboard() override { Ungrab(); }

    InputDeviceCaps GetCaps() const override
    {
        InputDeviceCaps caps;
        // The number of mapped keys, not the 256 entries of the state record.
        caps.uiButtons = sizeof(kScanPairs) / sizeof(kScanPairs[0]);
        return caps;
    }

    // Exclusive use grabs the keyboard for the window, so system keys reach the game.
    std::int32_t SetCooperativeLevel(void* window, std::uint32_t flags) override
    {
        // The old grab goes first; otherwise a change of window or a move to non-exclusive use
        // would leave the earlier window grabbed.
        Ungrab();
        CSdlDevice::SetCooperativeLevel(window, flags);
        if ((flags & INPUT_COOP_EXCLUSIVE) && m_pWindow) {
            SDL_SetWindowKeyboardGrab(m_pWindow, SDL_TRUE);
            m_uiGrabbedId = SDL_GetWindowID(m_pWindow);
        }
        return INPUT_OK;
    }

    std::int32_t GetDeviceState(std::uint32_t size, void* data) override
    {
        // Pumping comes before the acquisition check, so a focus loss that arrives with these
        // events already fails this read.
        m_shared.Pump(m_uiPumpsSeen);
        if (Lost())
            return INPUT_ERR_NOTACQUIRED;
        // Checked before any key is handled, so a refused call doesn't use up presses.
        if (size != INPUT_KEYBOARD_STATE_SIZE || !data)
            return INPUT_ERR_INVALIDPARAM;
        std::uint8_t* keys = static_cast<std::uint8_t*>(data);
        const ScanTable& table = Scans();
        for (std::uint32_t s = 0; s < INPUT_KEYBOARD_STATE_SIZE; ++s) {
            const SDL_Scancode sdl = table.toSdl[s];
            if (sdl == SDL_SCANCODE_UNKNOWN) {
                keys[s] = 0;
                continue;
            }
            // Counts only grow (a wrap takes 2^32 presses).
            if (m_auPressesSeen[sdl] < m_shared.auKeyPressesAtLoss[sdl])
                m_auPressesSeen[sdl] = m_shared.auKeyPressesAtLoss[sdl];
            // A quick tap: the count goes from 4 to 5 and the key is up again. The counts differ
            // and the last report was up, so this read says down and stores 5; the next read finds
            // them equal and takes the real state, up.
            const std::uint32_t presses = m_shared.auKeyPresses[sdl];
            bool down = m_shared.abKeyDown[sdl];
            if (presses != m_auPressesSeen[sdl] && m_abReportedDown[sdl]) {
                // Let go and pressed again since the last read said down (a
                // press needs the key up first): this read says up and the
                // next one the new press, so two slow reads in a row that
                // each saw a tap give two presses, not one held key. More
                // taps than that between two reads count as that one.
                down = false;
                // Leaves exactly one press outstanding. With 5 seen and 8 counted it stores 7 and
                // says up; the next read finds 8 against 7 with the key last reported up, and says
                // down.
                m_auPressesSeen[sdl] = presses - 1;
            } else if (presses != m_auPressesSeen[sdl]) {
                down = true;
                m_auPressesSeen[sdl] = presses;
            }
            // Stored for each mapped key, because the next read picks its branch by it.
            m_abReportedDown[sdl] = down;
            keys[s] = down ? 0x80 : 0;
        }
        return INPUT_OK;
    }

private:
    // The grabbed window is found again by its id: it may have been closed since.
    void Ungrab()
    {
        // 0 means that nothing is grabbed; SDL doesn't give that id to a window.
        if (m_uiGrabbedId != 0) {
            if (SDL_Window* window = SDL_GetWindowFromID(m_uiGrabbedId))
                SDL_SetWindowKeyboardGrab(window, SDL_FALSE);
        }
        m_uiGrabbedId = 0;
    }

    // Set only while an exclusive level with a window is in force.
    Uint32 m_uiGrabbedId = 0;
    // The press counts this device last reported, and whether it last
    // reported each key down.
    std::uint32_t m_auPressesSeen[SDL_NUM_SCANCODES] = {};
    bool m_abReportedDown[SDL_NUM_SCANCODES] = {};
};

// Reports the shared movement totals and clears them. Unlike key presses, movement is not tracked
// per device: two mouse devices of one system would split it between them, each getting what came
// since the other's read.
class CSdlMouse final : public CSdlDevice {
public:
    explicit CSdlMouse(SharedState& shared) : CSdlDevice(shared, INPUT_DEVTYPE_MOUSE, INPUT_FORMAT_MOUSE) {}

    InputDeviceCaps GetCaps() const override
    {
        InputDeviceCaps caps;
        caps.uiAxes = 3;
        caps.uiButtons = 4;
        return caps;
    }

    // Nothing to switch, since the totals are built from relative motion to begin with.
    std::int32_t SetRelativeAxisMode() override { return INPUT_OK; }

    // Movement since the previous read, the wheel in notches of 120.
    std::int32_t GetDeviceState(std::uint32_t size, void* data) override
    {
        m_shared.Pump(m_uiPumpsSeen);
        if (Lost())
            return INPUT_ERR_NOTACQUIRED;
        // A refused call returns before the totals are cleared, so the movement is still there for
        // the next read.
        if (size != sizeof(InputMouseState) || !data)
            return INPUT_ERR_INVALIDPARAM;
        InputMouseState state = {};
        state.lX = m_shared.iMouseDx;
        state.lY = m_shared.iMouseDy;
        state.lZ = m_shared.iWheel;
        // Bit 0 goes to rgbButtons[0] and so on, in the order set by OnEvent: left, right, middle,
        // X1.
        for (int i = 0; i < 4; ++i)
            state.rgbButtons[i] = (m_shared.ucMouseButtons >> i) & 1 ? 0x80 : 0;
        // Cleared once copied, so the next read starts from zero; the buttons are a state and
        // stay.
        m_shared.iMouseDx = m_shared.iMouseDy = m_shared.iWheel = 0;
        std::memcpy(data, &state, sizeof(state));
        return INPUT_OK;
    }

private:
    // Movement made before the acquisition is not reported.
    void OnAcquire() override { m_shared.iMouseDx = m_shared.iMouseDy = m_shared.iWheel = 0; }
};

// Reads either a game controller through SDL's fixed pad layout or a plain joystick through its
// raw axes, buttons and hats. m_pPad decides which and is null for a plain joystick, while
// m_pJoystick is set in both cases. The object owns what was opened.
class CSdlJoystick final : public CSdlDevice {
public:
    CSdlJoystick(SharedState& shared, SDL_Joystick* joystick, SDL_GameController* pad)
        : CSdlDevice(shared, INPUT_DEVTYPE_JOYSTICK, INPUT_FORMAT_JOYSTICK), m_pJoystick(joystick),
          m_pPad(pad)
    {
        // All six slots get a range, even those the device lacks, so the arrays never hold unset
        // values.
        for (int i = 0; i < 6; ++i) {
            m_aiMin[i] = 0;
            m_aiMax[i] = 65535;
            m_auiDead[i] = 0;
        }
    }
    ~CSdlJoystick() override
    {
        // Closing the controller also closes the joystick beneath it, so only one of the two calls
        // may be made.
        if (m_pPad)
            SDL_GameControllerClose(m_pPad);
        else
            SDL_JoystickClose(m_pJoystick);
    }

    InputDeviceCaps GetCaps() const override
    {
        InputDeviceCaps caps;
        if (m_pPad) {
            // Five axes are slots 0..4, so INPUT_AXIS_RZ does not exist on a pad and its property
            // calls answer object not found.
            caps.uiAxes = 5; // left stick, both triggers on Z, right stick
            caps.uiButtons = kPadButtonCount;
            caps.uiPOVs = 1;
        } else {
            const int axes = SDL_JoystickNumAxes(m_pJoystick);
            const int buttons = SDL_JoystickNumButtons(m_pJoystick);
            const int hats = SDL_JoystickNumHats(m_pJoystick);
            // Cut to what the record holds: six axes and two sliders, 32 buttons, four hats. SDL's
            // negative error results become 0. ReadJoystick relies on these limits for its array
            // bounds.
            caps.uiAxes = axes > 0 ? static_cast<std::uint32_t>(axes < 8 ? axes : 8) : 0;
            caps.uiButtons = buttons > 0 ? static_cast<std::uint32_t>(buttons < 32 ? buttons : 32) : 0;
            caps.uiPOVs = hats > 0 ? static_cast<std::uint32_t>(hats < 4 ? hats : 4) : 0;
        }
        return caps;
    }

    std::int32_t GetAxisRange(std::uint32_t axis, std::int32_t& min, std::int32_t& max) override
    {
        const int slot = Slot(axis);
        if (slot < 0)
            return INPUT_ERR_OBJECTNOTFOUND;
        min = m_aiMin[slot];
        max = m_aiMax[slot];
        return INPUT_OK;
    }

    std::int32_t SetAxisRange(std::uint32_t axis, std::int32_t min, std::int32_t max) override
    {
        const int slot = Slot(axis);
        if (slot < 0)
            return INPUT_ERR_OBJECTNOTFOUND;
        // Equal ends are refused as well, so MapAxis has a rising range to map into.
        if (min >= max)
            return INPUT_ERR_INVALIDPARAM;
        m_aiMin[slot] = min;
        m_aiMax[slot] = max;
        return INPUT_OK;
    }

    std::int32_t SetDeadZone(std::uint32_t axis, std::uint32_t units) override
    {
        const int slot = Slot(axis);
        if (slot < 0)
            return INPUT_ERR_OBJECTNOTFOUND;
        // 10000 is the whole half range; with it the axis stays at the centre.
        if (units > 10000)
            return INPUT_ERR_INVALIDPARAM;
        m_auiDead[slot] = units;
        return INPUT_OK;
    }

    // A game controller rumbles through its own call, a plain joystick
    // through the joystick's; both motors take the strength.
    std::int32_t Rumble(float strength, std::uint32_t milliseconds) override
    {
        // NaN would slip through the clamp below, as its comparisons are false, and can't be
        // converted to a level.
        if (!std::isfinite(strength))
            return INPUT_ERR_INVALIDPARAM;
        const float clamped = strength < 0.0f ? 0.0f : (strength > 1.0f ? 1.0f : strength);
        // Scales to SDL's 16-bit motor level: 0.5 gives 32768 and 1 gives 65535.
        const auto level = static_cast<Uint16>(std::lround(clamped * 65535.0f));
        const int result = m_pPad ? SDL_GameControllerRumble(m_pPad, level, level, milliseconds)
                                  : SDL_JoystickRumble(m_pJoystick, level, level, milliseconds);
        return result == 0 ? INPUT_OK : INPUT_ERR_UNSUPPORTED;
    }

    std::int32_t Poll() override
    {
        // The joystick pumps here and not in GetDeviceState, so a caller polls before each read to
        // get fresh values.
        m_shared.Pump(m_uiPumpsSeen);
        // An unplugged device is a read fault, which is reported ahead of a lost acquisition.
        if (!SDL_JoystickGetAttached(m_pJoystick))
            return INPUT_ERR_READFAULT;
        return CSdlDevice::Poll();
    }

    std::int32_t GetDeviceState(std::uint32_t size, void* data) override
    {
        if (Lost())
            return INPUT_ERR_NOTACQUIRED;
        if (size != sizeof(InputJoystickState) || !data)
            return INPUT_ERR_INVALIDPARAM;
        if (!SDL_JoystickGetAttached(m_pJoystick))
            return INPUT_ERR_READFAULT;
        // Whatever the device doesn't supply keeps its zero, such as lRz and both sliders on a
        // pad. Hats are the exception, since 0 would mean up.
        InputJoystickState state = {};
        for (std::uint32_t& pov : state.rgdwPOV)
            pov = INPUT_POV_CENTERED;
        if (m_pPad)
            ReadPad(state);
        else
            ReadJoystick(state);
        std::memcpy(data, &state, sizeof(state));
        return INPUT_OK;
    }

private:
    // Same offset rule as the record: 16 gives slot 4. The device's axis count limits it further.
    // Sliders have no slot, so they take neither a range nor a dead zone.
    int Slot(std::uint32_t axis) const
    {
        if (axis % 4 != 0 || axis > INPUT_AXIS_RZ)
            return -1;
        const int slot = static_cast<int>(axis / 4);
        return static_cast<std::uint32_t>(slot) < GetCaps().uiAxes ? slot : -1;
    }

    // A raw SDL axis value (-32768..32767) through the dead zone into the set range.
    std::int32_t MapAxis(int slot, int raw) const
    {
        // The half step makes the uneven raw range symmetrical: -32768 becomes exactly -1 and
        // 32767 exactly 1.
        double n = (raw + 0.5) / 32767.5;
        const double dead = m_auiDead[slot] / 10000.0;
        if (dead > 0.0) {
            const double mag = std::fabs(n);
            // What lies outside the dead zone is stretched back over the full range, so the axis
            // leaves the centre without a jump. With 2500 units (0.25), 0.625 becomes 0.375 / 0.75
            // = 0.5. A full dead zone is caught first, as it would divide by zero.
            n = mag <= dead || dead >= 1.0 ? 0.0 : std::copysign((mag - dead) / (1.0 - dead), n);
        }
        const double lo = m_aiMin[slot];
        const double hi = m_aiMax[slot];
        // Maps -1..1 onto the range and rounds to the nearest integer. In the default 0..65535,
        // raw -32768 gives 0, raw 0 gives 32768 and raw 32767 gives 65535. Working in double keeps
        // hi - lo from overflowing on very wide ranges.
        return static_cast<std::int32_t>(std::floor(lo + (n + 1.0) * 0.5 * (hi - lo) + 0.5));
    }

    void ReadPad(InputJoystickState& state) const
    {
        state.lX = MapAxis(0, SDL_GameControllerGetAxis(m_pPad, SDL_CONTROLLER_AXIS_LEFTX));
        state.lY = MapAxis(1, SDL_GameControllerGetAxis(m_pPad, SDL_CONTROLLER_AXIS_LEFTY));
        // The triggers share Z: the right one pushes it up, the left one down.
        const int right = SDL_GameControllerGetAxis(m_pPad, SDL_CONTROLLER_AXIS_TRIGGERRIGHT);
        const int left = SDL_GameControllerGetAxis(m_pPad, SDL_CONTROLLER_AXIS_TRIGGERLEFT);
        // A trigger reads 0 at rest and 32767 when fully pulled, so the difference stays within
        // the raw axis range. The right one alone gives the top of the range; none, or both pulled
        // equally, gives the centre.
        state.lZ = MapAxis(2, right - left);
        state.lRx = MapAxis(3, SDL_GameControllerGetAxis(m_pPad, SDL_CONTROLLER_AXIS_RIGHTX));
        state.lRy = MapAxis(4, SDL_GameControllerGetAxis(m_pPad, SDL_CONTROLLER_AXIS_RIGHTY));
        for (std::uint32_t i = 0; i < kPadButtonCount; ++i)
            state.rgbButtons[i] = SDL_GameControllerGetButton(m_pPad, kPadButtons[i]) ? 0x80 : 0;
        // The directional pad is reported twice: as buttons 11 to 14 above and as the first hat
        // here. Two neighbouring directions combine into a diagonal, so up and right give 4500.
        Uint8 hat = 0;
        if (SDL_GameControllerGetButton(m_pPad, SDL_CONTROLLER_BUTTON_DPAD_UP))
            hat |= SDL_HAT_UP;
        if (SDL_GameControllerGetButton(m_pPad, SDL_CONTROLLER_BUTTON_DPAD_RIGHT))
            hat |= SDL_HAT_RIGHT;
        if (SDL_GameControllerGetButton(m_pPad, SDL_CONTROLLER_BUTTON_DPAD_DOWN))
            hat |= SDL_HAT_DOWN;
        if (SDL_GameControllerGetButton(m_pPad, SDL_CONTROLLER_BUTTON_DPAD_LEFT))
            hat |= SDL_HAT_LEFT;
        state.rgdwPOV[0] = HatToPov(hat);
    }

    void ReadJoystick(InputJoystickState& state) const
    {
        // The first six follow the order of the INPUT_AXIS offsets, so index i is also the slot
        // whose range and dead zone apply.
        std::int32_t* axes[8] = {&state.lX,  &state.lY,  &state.lZ,           &state.lRx,
                                 &state.lRy, &state.lRz, &state.rglSlider[0], &state.rglSlider[1]};
        const InputDeviceCaps caps = GetCaps();
        for (std::uint32_t i = 0; i < caps.uiAxes; ++i) {
            // Axes 6 and 7 go to the sliders, which have no set range: the raw value is only
            // shifted, from -32768..32767 to 0..65535.
            const int raw = SDL_JoystickGetAxis(m_pJoystick, static_cast<int>(i));
            *axes[i] = i < 6 ? MapAxis(static_cast<int>(i), raw) : raw + 32768;
        }
        for (std::uint32_t i = 0; i < caps.uiButtons; ++i)
            state.rgbButtons[i] = SDL_JoystickGetButton(m_pJoystick, static_cast<int>(i)) ? 0x80 : 0;
        for (std::uint32_t i = 0; i < caps.uiPOVs; ++i)
            state.rgdwPOV[i] = HatToPov(SDL_JoystickGetHat(m_pJoystick, static_cast<int>(i)));
    }

    SDL_Joystick* m_pJoystick;
    SDL_GameController* m_pPad;
    std::int32_t m_aiMin[6];
    std::int32_t m_aiMax[6];
    std::uint32_t m_auiDead[6];
};

// Owns the shared state, fills it from SDL's event watch and opens devices that refer to it. Those
// devices must be deleted first, because their destructors still use SDL and their reads use this
// state.
class CSdlSystem final : public CInputLayerSystem {
public:
    CSdlSystem(Uint32 subsystems) : m_uiSubsystems(subsystems)
    {
        // SDL keeps this pointer, so the object must stay at its address until the destructor
        // removes the watch.
        SDL_AddEventWatch(&CSdlSystem::Watch, this);
    }
    ~CSdlSystem() override
    {
        // The watch is removed before the subsystems are released, so no event can reach a system
        // that is being destroyed.
        SDL_DelEventWatch(&CSdlSystem::Watch, this);
        SDL_QuitSubSystem(m_uiSubsystems);
    }

    std::uint32_t GetDeviceCount(std::uint32_t type) override
    {
        switch (type) {
        case INPUT_DEVTYPE_KEYBOARD:
        case INPUT_DEVTYPE_MOUSE:
            return 1; // the system keyboard and mouse gather every attached one
        case INPUT_DEVTYPE_JOYSTICK:
            // Set when only the event subsystem could be started; no joystick call may be made
            // then.
            if (!(m_uiSubsystems & SDL_INIT_JOYSTICK))
                return 0;
            // Lets SDL take note of devices plugged in or removed since the last update, so the
            // count is current.
            SDL_JoystickUpdate();
            return static_cast<std::uint32_t>(SDL_NumJoysticks() > 0 ? SDL_NumJoysticks() : 0);
        default:
            return 0;
        }
    }

    CInputLayerDevice* OpenDevice(std::uint32_t type, std::uint32_t index) override
    {
        // Also turns away unknown types, whose count is 0. For joysticks it refreshes the device
        // list just before the index is used.
        if (index >= GetDeviceCount(type))
            return nullptr;
        switch (type) {
        case INPUT_DEVTYPE_KEYBOARD:
            return new CSdlKeyboard(m_shared);
        case INPUT_DEVTYPE_MOUSE:
            return new CSdlMouse(m_shared);
        case INPUT_DEVTYPE_JOYSTICK:
            return OpenJoystick(static_cast<int>(index));
        default:
            return nullptr;
        }
    }

    std::uint8_t TranslateScanCode(std::uint8_t scanCode, bool shift) override
    {
        // The standard table decides whether a key gives text at all, so function and cursor keys
        // give 0 in any layout.
        const std::uint8_t standard = InputStandardKeyText(scanCode, false);
        if (standard == 0)
            return 0;
        // The layout's own character for the key where a video back end knows it.
        SDL_Keycode key = SDLK_UNKNOWN;
        if (SDL_WasInit(SDL_INIT_VIDEO))
            key = SDL_GetKeyFromScancode(Scans().toSdl[scanCode]);
        // Only a printable character that fits in eight bits is taken from the layout. SDL's
        // keypad codes lie far above 0xFF, so keypad 7 falls back to the table's '7'; Enter, Tab,
        // Escape and Backspace do so through their control characters.
        if (key < 0x20 || key > 0xFF || key == SDLK_DELETE || standard < 0x20)
            return InputStandardKeyText(scanCode, shift);
        const std::uint8_t c = static_cast<std::uint8_t>(key);
        // On a layout with 'a' at scan 0x10, the key gives 'a', and 'A' with shift, where the
        // standard table would give 'q' and 'Q'.
        return shift ? InputStandardShifted(c) : c;
    }

private:
    CInputLayerDevice* OpenJoystick(int index)
    {
        // If the controller can't be opened, the device is still tried as a plain joystick below.
        if (SDL_IsGameController(index)) {
            if (SDL_GameController* pad = SDL_GameControllerOpen(index))
                return new CSdlJoystick(m_shared, SDL_GameControllerGetJoystick(pad), pad);
        }
        if (SDL_Joystick* joystick = SDL_JoystickOpen(index))
            return new CSdlJoystick(m_shared, joystick, nullptr);
        return nullptr;
    }

    // SDL needs a plain function, so the system travels as userdata. The return value has no
    // effect for a watch, and the event stays in the queue for others.
    static int SDLCALL Watch(void* userdata, SDL_Event* event)
    {
        static_cast<CSdlSystem*>(userdata)->OnEvent(*event);
        return 0;
    }

    void OnEvent(const SDL_Event& event)
    {
        SharedState& s = m_shared;
        switch (event.type) {
        case SDL_KEYDOWN:
        case SDL_KEYUP: {
            const SDL_Scancode sc = event.key.keysym.scancode;
            // The scan code indexes the shared arrays, so values outside them are dropped.
            if (sc > SDL_SCANCODE_UNKNOWN && sc < SDL_NUM_SCANCODES) {
                s.abKeyDown[sc] = event.type == SDL_KEYDOWN;
                // Auto-repeat sends more key-down events for a held key; counting them would make
                // the keyboard report releases that never happened.
                if (event.type == SDL_KEYDOWN && !event.key.repeat)
                    ++s.auKeyPresses[sc];
            }
            break;
        }
        case SDL_MOUSEMOTION:
            s.iMouseDx += event.motion.xrel;
            s.iMouseDy += event.motion.yrel;
            break;
        case SDL_MOUSEBUTTONDOWN:
        case SDL_MOUSEBUTTONUP: {
            // SDL numbers the buttons left, middle, right, while the mouse record has right before
            // middle. Buttons without a place in the record keep -1 and are ignored.
            int bit = -1;
            switch (event.button.button) {
            case SDL_BUTTON_LEFT:
                bit = 0;
                break;
            case SDL_BUTTON_RIGHT:
                bit = 1;
                break;
            case SDL_BUTTON_MIDDLE:
                bit = 2;
                break;
            case SDL_BUTTON_X1:
                bit = 3;
                break;
            default:
                break;
            }
            if (bit >= 0) {
                if (event.type == SDL_MOUSEBUTTONDOWN)
                    s.ucMouseButtons = static_cast<std::uint8_t>(s.ucMouseButtons | (1u << bit));
                else
                    s.ucMouseButtons = static_cast<std::uint8_t>(s.ucMouseButtons & ~(1u << bit));
            }
            break;
        }
        case SDL_MOUSEWHEEL: {
            // A flipped wheel reports its values with the sign reversed; negating them keeps
            // positive as away from the user.
            const int y = event.wheel.direction == SDL_MOUSEWHEEL_FLIPPED ? -event.wheel.y : event.wheel.y;
            s.iWheel += y * 120;
            break;
        }
        case SDL_WINDOWEVENT:
            if (event.window.event == SDL_WINDOWEVENT_FOCUS_LOST) {
                // Whatever was held is let go; the devices lose their acquisition.
                s.bFocus = false;
                ++s.uiFocusLosses;
                std::memset(s.abKeyDown, 0, sizeof(s.abKeyDown));
                // Writes off presses that no read has seen. With 6 counted and 4 seen, 6 is stored
                // here and the keyboard lifts its seen count to 6, so no old tap shows up after
                // the focus returns.
                std::memcpy(s.auKeyPressesAtLoss, s.auKeyPresses, sizeof(s.auKeyPresses));
                s.ucMouseButtons = 0;
                s.iMouseDx = s.iMouseDy = s.iWheel = 0;
            } else if (event.window.event == SDL_WINDOWEVENT_FOCUS_GAINED) {
                // Only permits acquisition again; devices that lost theirs must still call
                // Acquire.
                s.bFocus = true;
            }
            break;
        default:
            break;
        }
    }

    // Exactly what was started for this system, so that the destructor releases the same set.
    Uint32 m_uiSubsystems;
    SharedState m_shared;
};

} // namespace

CInputLayerSystem* InputSdlCreateSystem()
{
    // SDL counts each subsystem's users, so the window code may start and stop the
    // same ones independently.
    const Uint32 all = SDL_INIT_EVENTS | SDL_INIT_JOYSTICK | SDL_INIT_GAMECONTROLLER;
    // Whether a device reads while the window is out of focus is its
    // cooperative level's choice, made above; SDL must not drop pad input then.
    SDL_SetHint(SDL_HINT_JOYSTICK_ALLOW_BACKGROUND_EVENTS, "1");
    // If joystick support can't start, a second attempt with events alone still gives keyboard and
    // mouse, and GetDeviceCount then reports no joysticks.
    if (SDL_InitSubSystem(all) == 0)
        return new CSdlSystem(all);
    if (SDL_InitSubSystem(SDL_INIT_EVENTS) == 0)
        return new CSdlSystem(SDL_INIT_EVENTS);
    // Neither attempt worked, so callers must be ready for null.
    return nullptr;
}
