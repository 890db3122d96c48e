// Scripted input back end (see InputScript.h).
#include "platform/input/InputScript.h"

#include "platform/input/InputKeyText.h"

#include <cstring>

// Acts out an input back end from memory. The script owns the device records that a test fills and
// inspects; a CScriptSystem finds them by type and index and hands out CScriptDevice handles that
// read and write those same records. Format, acquisition, counters and injected failures therefore
// live in the record, not in the handle. The script has to outlive its systems and handles, and a
// handle needs its data format set before Acquire, and Acquire before reads.
CInputScript::Device& CInputScript::AddKeyboard()
{
    auto device = std::make_unique<Device>();
    device->uiType = INPUT_DEVTYPE_KEYBOARD;
    device->kCaps.uiButtons = 256;
    m_devices.push_back(std::move(device));
    return *m_devices.back();
}

CInputScript::Device& CInputScript::AddMouse()
{
    auto device = std::make_unique<Device>();
    device->uiType = INPUT_DEVTYPE_MOUSE;
    // X, Y and the wheel, matching lX, lY and lZ of the mouse record.
    device->kCaps.uiAxes = 3;
    device->kCaps.uiButtons = 4;
    m_devices.push_back(std::move(device));
    return *m_devices.back();
}

CInputScript::Device& CInputScript::AddJoystick(std::uint32_t axes, std::uint32_t buttons)
{
    auto device = std::make_unique<Device>();
    device->uiType = INPUT_DEVTYPE_JOYSTICK;
    device->kCaps.uiAxes = axes;
    device->kCaps.uiButtons = buttons;
    // A zeroed hat would read as pushed up (0 degrees), so each is set to centred although the
    // caps report no hats.
    for (std::uint32_t& pov : device->kJoystick.rgdwPOV)
        pov = INPUT_POV_CENTERED;
    // The vector holds pointers, so the reference returned here stays valid when later devices
    // make the vector grow.
    m_devices.push_back(std::move(device));
    return *m_devices.back();
}

std::uint32_t CInputScript::CountOfType(std::uint32_t type) const
{
    std::uint32_t n = 0;
    for (const auto& device : m_devices)
        n += device->uiType == type ? 1 : 0;
    return n;
}

CInputScript::Device* CInputScript::FindOfType(std::uint32_t type, std::uint32_t index)
{
    for (const auto& device : m_devices) {
        // The index is counted down only on a type match, as && stops early. With a keyboard and
        // two joysticks attached, joystick 1 skips the keyboard, drops to 0 at the first joystick
        // and returns the second.
        if (device->uiType == type && index-- == 0)
            return device.get();
    }
    return nullptr;
}

namespace {

// Turns a byte offset in the joystick record into an array index: 12 gives 3, while 10 (not a
// multiple of 4) and 24 (past the last axis) give -1.
std::int32_t AxisSlot(std::uint32_t axis)
{
    if (axis % 4 != 0 || axis > INPUT_AXIS_RZ)
        return -1;
    return static_cast<std::int32_t>(axis / 4);
}

// A handle over one script record. Two handles opened on the same record share its acquisition and
// format, and deleting either one clears the acquisition.
class CScriptDevice final : public CInputLayerDevice {
public:
    CScriptDevice(CInputScript& script, CInputScript::Device& device) : m_script(script), m_device(device) {}
    ~CScriptDevice() override { m_device.bAcquired = false; }

    std::uint32_t GetType() const override { return m_device.uiType; }
    InputDeviceCaps GetCaps() const override { return m_device.kCaps; }

    std::int32_t SetDataFormat(InputDataFormat format) override
    {
        // A type that is neither keyboard nor mouse is treated as a joystick.
        const InputDataFormat wanted = m_device.uiType == INPUT_DEVTYPE_KEYBOARD ? INPUT_FORMAT_KEYBOARD
                                       : m_device.uiType == INPUT_DEVTYPE_MOUSE  ? INPUT_FORMAT_MOUSE
                                                                                 : INPUT_FORMAT_JOYSTICK;
        if (format != wanted)
            return INPUT_ERR_INVALIDPARAM;
        m_device.eFormat = format;
        return INPUT_OK;
    }

    std::int32_t SetCooperativeLevel(void* window, std::uint32_t flags) override
    {
        m_device.pWindow = window;
        m_device.uiCoopFlags = flags;
        return INPUT_OK;
    }

    std::int32_t SetRelativeAxisMode() override
    {
        if (m_device.uiType != INPUT_DEVTYPE_MOUSE)
            return INPUT_ERR_UNSUPPORTED;
        m_device.bRelative = true;
        return INPUT_OK;
    }

    std::int32_t GetAxisRange(std::uint32_t axis, std::int32_t& min, std::int32_t& max) override
    {
        const std::int32_t slot = HasAxis(axis);
        if (slot < 0)
            return INPUT_ERR_OBJECTNOTFOUND;
        // A missing axis is reported before an unreadable range, so a test can tell the two
        // failures apart.
        if (!m_device.bRangeReadable)
            return INPUT_ERR_UNSUPPORTED;
        min = m_device.aiRangeMin[slot];
        max = m_device.aiRangeMax[slot];
        return INPUT_OK;
    }

    std::int32_t SetAxisRange(std::uint32_t axis, std::int32_t min, std::int32_t max) override
    {
        const std::int32_t slot = HasAxis(axis);
        if (slot < 0)
            return INPUT_ERR_OBJECTNOTFOUND;
        // Equal ends are refused too: a range must have some width.
        if (min >= max)
            return INPUT_ERR_INVALIDPARAM;
        m_device.aiRangeMin[slot] = min;
        m_device.aiRangeMax[slot] = max;
        return INPUT_OK;
    }

    std::int32_t SetDeadZone(std::uint32_t axis, std::uint32_t units) override
    {
        const std::int32_t slot = HasAxis(axis);
        if (slot < 0)
            return INPUT_ERR_OBJECTNOTFOUND;
        if (units > 10000)
            return INPUT_ERR_INVALIDPARAM;
        m_device.auiDeadZone[slot] = units;
        return INPUT_OK;
    }

    std::int32_t Acquire() override
    {
        // The missing format is reported first, even when the focus is away or acquisition is set
        // to fail.
        if (m_device.eFormat == INPUT_FORMAT_NONE)
            return INPUT_ERR_NOTINITIALIZED;
        if (m_device.bAcquireFails || (Foreground() && !m_script.bFocus))
            return INPUT_ERR_OTHERAPPHASPRIO;
        m_device.bAcquired = true;
        return INPUT_OK;
    }

    std::int32_t Unacquire() override
    {
        m_device.bAcquired = false;
        return INPUT_OK;
    }

    std::int32_t Poll() override
    {
        // Counted before the acquisition check, so failed polls show up in the total as well.
        ++m_device.uiPolls;
        return Lost() ? INPUT_ERR_NOTACQUIRED : INPUT_OK;
    }

    std::int32_t Rumble(float strength, std::uint32_t milliseconds) override
    {
        if (m_device.uiType != INPUT_DEVTYPE_JOYSTICK || !m_device.bRumble)
            return INPUT_ERR_UNSUPPORTED;
        m_device.akRumble.push_back({strength, milliseconds});
        return INPUT_OK;
    }

    std::int32_t GetDeviceState(std::uint32_t size, void* data) override
    {
        ++m_device.uiReads;
        if (Lost())
            return INPUT_ERR_NOTACQUIRED;
        // An injected failure also drops the acquisition. With 2 set, the first read leaves 1; a
        // second read without Acquire fails in Lost and still leaves 1, so the caller must acquire
        // again to meet the next one.
        if (m_device.uiReadFailures > 0) {
            --m_device.uiReadFailures;
            m_device.bAcquired = false;
            return INPUT_ERR_NOTACQUIRED;
        }
        switch (m_device.eFormat) {
        case INPUT_FORMAT_KEYBOARD:
            if (size != INPUT_KEYBOARD_STATE_SIZE)
                return INPUT_ERR_INVALIDPARAM;
            std::memcpy(data, m_device.aucKeys, size);
            return INPUT_OK;
        case INPUT_FORMAT_MOUSE:
            if (size != sizeof(InputMouseState))
                return INPUT_ERR_INVALIDPARAM;
            std::memcpy(data, &m_device.kMouse, size);
            // Only movement is consumed; the buttons stay as the test set them. A wrong size
            // returns earlier and keeps the movement.
            m_device.kMouse.lX = m_device.kMouse.lY = m_device.kMouse.lZ = 0;
            return INPUT_OK;
        case INPUT_FORMAT_JOYSTICK:
            if (size != sizeof(InputJoystickState))
                return INPUT_ERR_INVALIDPARAM;
            std::memcpy(data, &m_device.kJoystick, size);
            return INPUT_OK;
        case INPUT_FORMAT_NONE:
            break;
        }
        return INPUT_ERR_NOTINITIALIZED;
    }

private:
    // Anything without the background flag counts as foreground, including flags of 0 before a
    // cooperative level is set.
    bool Foreground() const { return (m_device.uiCoopFlags & INPUT_COOP_BACKGROUND) == 0; }

    // A foreground device loses its acquisition with the focus.
    bool Lost()
    {
        // The focus is looked at only during a poll or read, and the loss then lasts until Acquire
        // succeeds, even if the focus returns.
        if (m_device.bAcquired && Foreground() && !m_script.bFocus)
            m_device.bAcquired = false;
        return !m_device.bAcquired;
    }

    std::int32_t HasAxis(std::uint32_t axis) const
    {
        const std::int32_t slot = AxisSlot(axis);
        // With the default 3 axes, INPUT_AXIS_RX is slot 3 and is refused. Accepted slots stay
        // within 0..5, the size of the range and dead-zone arrays, however many axes the script
        // claims.
        if (m_device.uiType != INPUT_DEVTYPE_JOYSTICK || slot < 0 ||
            static_cast<std::uint32_t>(slot) >= m_device.kCaps.uiAxes)
            return -1;
        return slot;
    }

    CInputScript& m_script;
    CInputScript::Device& m_device;
};

// Counts itself in the script while alive, which lets a test see whether the input code deleted
// its system.
class CScriptSystem final : public CInputLayerSystem {
public:
    explicit CScriptSystem(CInputScript& script) : m_script(script)
    {
        ++m_script.uiLiveSystems;
        ++m_script.uiSystemsCreated;
    }
    ~CScriptSystem() override { --m_script.uiLiveSystems; }

    std::uint32_t GetDeviceCount(std::uint32_t type) override { return m_script.CountOfType(type); }

    CInputLayerDevice* OpenDevice(std::uint32_t type, std::uint32_t index) override
    {
        CInputScript::Device* device = m_script.FindOfType(type, index);
        if (!device || device->bOpenFails)
            return nullptr;
        // Only successful opens are counted. The caller owns the returned handle.
        ++device->uiOpenCount;
        return new CScriptDevice(m_script, *device);
    }

    std::uint8_t TranslateScanCode(std::uint8_t scanCode, bool shift) override
    {
        if (m_script.pfnKeyText)
            return m_script.pfnKeyText(scanCode, shift);
        return InputStandardKeyText(scanCode, shift);
    }

private:
    CInputScript& m_script;
};

} // namespace

CInputLayerSystem* InputScriptCreateSystem(CInputScript& script) { return new CScriptSystem(script); }
