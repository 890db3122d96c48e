// Base of the input devices: kind and index, the frame's time step, the controls
// with their round-robin lookup, and the list of controls whose value crossed the
// press threshold in the last update.
#pragma once

#include "app/input/VoskInputProperty.h"
#include "foundation/VoskArray.h"
#include "foundation/VoskRC.h"

#include <cstdint>

// Device kinds.
enum : std::uint16_t {
    VOSK_DEVICE_KEYBOARD = 1,
    VOSK_DEVICE_MOUSE = 2,
    VOSK_DEVICE_JOYSTICK = 3,
    VOSK_DEVICE_PAD = 4,
};

// The input manager owns its devices: it holds one count on each and lets it go
// when it releases them. Release below is the device's own operation (it lets
// the controls go), not the count's, so devices are held through
// CVoskInputDeviceRef, never through counted pointers.
class CVoskInputDevice : public CVoskRC {
public:
    using ControlArray = CVoskArray<CVoskRCPtr<CVoskInputProperty>>;

    CVoskInputDevice() = default;
    ~CVoskInputDevice() override;

    // instance and window: the program's handles (the window is the platform
    // window). The base keeps kind and index and answers true.
    virtual bool Initialize(void* instance, void* window, std::uint16_t kind, std::uint16_t index);
    // Zeroes the output controls and lets every control go.
    virtual void Release();
    // Reads the device and updates its controls; the base takes the time step only.
    virtual void Update(float time);
    virtual bool IsAvailable() const { return true; }

    std::uint16_t GetKind() const { return m_usKind; }
    std::uint16_t GetIndex() const { return m_usIndex; }
    bool IsEnabled() const { return m_bEnabled; }
    void SetEnabled(bool enabled) { m_bEnabled = enabled; }
    float GetTime() const { return m_fTime; }
    float GetDeltaTime() const { return m_fDeltaTime; }

    // The control with that id, searched from the last hit; null when none.
    CVoskInputProperty* FindControl(std::int32_t id);
    // Sets a control's raw value and records a threshold crossing; returns the new
    // current value (0 for an id the device lacks).
    float UpdateControl(std::int32_t id, float raw);
    // Current value of a control; 0 when missing or the device is disabled.
    float GetControlValue(std::int32_t id);
    void SetRepeatTimes(float delay, float interval);

    const ControlArray& GetControls() const { return m_controls; }
    const ControlArray& GetOutputControls() const { return m_outputControls; }
    // Controls whose value crossed the threshold in the last update.
    const ControlArray& GetChangedControls() const { return m_changedControls; }
    bool AddOutputControl(CVoskInputProperty* control);

protected:
    // The time step every device class takes first: time, delta, and an empty
    // changed-controls list.
    void BeginUpdate(float time);
    // Appends a new control with the default settings; null when out of memory.
    CVoskInputProperty* AddControl(std::int32_t id);
    // UpdateControl on a known control.
    float UpdateControlValue(CVoskInputProperty* control, float raw);

    std::uint16_t m_usKind = 0;
    std::uint16_t m_usIndex = 0;
    bool m_bEnabled = true;
    float m_fTime = 0.0f;
    float m_fLastTime = 0.0f;
    float m_fDeltaTime = 0.0f;
    ControlArray m_controls;
    std::uint32_t m_uiSearchPos = 0;
    ControlArray m_outputControls;
    ControlArray m_changedControls;
};

// Holds a device alive (its count, not its Release) while code that a handler may
// re-enter walks it: the device events hold the device whose controls they walk.
class CVoskInputDeviceRef {
public:
    explicit CVoskInputDeviceRef(CVoskInputDevice* device) : m_pkDevice(device)
    {
        if (m_pkDevice)
            m_pkDevice->AddRef();
    }
    ~CVoskInputDeviceRef()
    {
        if (m_pkDevice)
            static_cast<CVoskRC*>(m_pkDevice)->Release();
    }
    CVoskInputDeviceRef(const CVoskInputDeviceRef&) = delete;
    CVoskInputDeviceRef& operator=(const CVoskInputDeviceRef&) = delete;

private:
    CVoskInputDevice* m_pkDevice;
};
