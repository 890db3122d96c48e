// Input controls and combos: one key, button, axis or direction of a device with its
// value, key repeat and simulated analog ramp; and a set of controls that must be
// held together. A value counts as pressed when strictly above the threshold.
#pragma once

#include "foundation/VoskArray.h"
#include "foundation/VoskRC.h"

#include <cstdint>

class CVoskInputDevice;

// The press threshold of every input test.
inline constexpr float VOSK_INPUT_THRESHOLD = 0.001f;

// Identifier and owning device of an input or output control. The device pointer
// is not counted: the device clears it when it lets its controls go, after which
// the control reads 0.
class CVoskIOProperty : public CVoskRC {
public:
    CVoskIOProperty(std::int32_t id, CVoskInputDevice* device) : m_iId(id), m_pkDevice(device) {}
    ~CVoskIOProperty() override;

    std::int32_t GetId() const { return m_iId; }
    CVoskInputDevice* GetDevice() const { return m_pkDevice; }
    void DetachDevice() { m_pkDevice = nullptr; }

protected:
    std::int32_t m_iId;
    CVoskInputDevice* m_pkDevice;
};

class CVoskInputProperty : public CVoskIOProperty {
public:
    CVoskInputProperty(std::int32_t id, CVoskInputDevice* device) : CVoskIOProperty(id, device) {}
    ~CVoskInputProperty() override;

    // Takes a raw value: previous := current, then the repeat and the simulated
    // analog steps give the new current value, which is returned. Records no crossing.
    float SetValue(float raw);

    // Current and previous values; 0 while the device is disabled or gone.
    float GetValue() const;
    float GetPreviousValue() const;
    float GetRawValue() const { return m_fRaw; }
    void SetRawValue(float raw) { m_fRaw = raw; }

    bool IsNewlyPressed() const;
    bool IsNewlyReleased() const;

    // Settings that bindings give the controls they bind.
    void SetSimulatedAnalog(bool on) { m_bSimulatedAnalog = on; }
    bool IsSimulatedAnalog() const { return m_bSimulatedAnalog; }
    void SetRates(float rise, float fall)
    {
        m_fRiseRate = rise;
        m_fFallRate = fall;
    }
    float GetRiseRate() const { return m_fRiseRate; }
    float GetFallRate() const { return m_fFallRate; }
    void SetRepeat(bool on) { m_bRepeat = on; }
    bool IsRepeat() const { return m_bRepeat; }
    void SetRepeatTimes(float delay, float interval)
    {
        m_fRepeatDelay = delay;
        m_fRepeatInterval = interval;
    }
    float GetRepeatDelay() const { return m_fRepeatDelay; }
    float GetRepeatInterval() const { return m_fRepeatInterval; }

private:
    bool DeviceEnabled() const;
    float RepeatStep(float raw, float threshold);
    float SimulatedAnalogStep(float value, float threshold) const;

    float m_fRaw = 0.0f;
    float m_fPrevious = 0.0f;
    float m_fCurrent = 0.0f;
    float m_fRiseRate = 1.0f;
    float m_fFallRate = 1.0f;
    bool m_bSimulatedAnalog = false;
    float m_fRepeatDelay = 0.6f;
    float m_fRepeatInterval = 0.2f;
    bool m_bRepeat = false;
    float m_fRepeatMark = 0.0f;
    float m_fRepeatRemaining = 0.0f;
    bool m_bHeld = false;
};

// Controls that count as pressed only together. Empty: pressed, value 1.0. A
// missing control (a binding to an id the device lacks) reads 0.
class CVoskPropertyCombo : public CVoskRC {
public:
    CVoskPropertyCombo() = default;
    ~CVoskPropertyCombo() override;

    bool Add(CVoskInputProperty* control);
    bool IsPressed(float threshold) const;
    bool WasPressed(float threshold) const;
    // Smallest current value of the controls, from 1.0.
    float GetValue() const;

    std::uint32_t GetSize() const { return m_controls.GetSize(); }
    CVoskInputProperty* GetAt(std::uint32_t i) const { return m_controls[i].Get(); }

private:
    CVoskArray<CVoskRCPtr<CVoskInputProperty>> m_controls;
};
