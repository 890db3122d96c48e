// Input controls and combos (see VoskInputProperty.h).
#include "app/input/VoskInputProperty.h"

#include "app/input/VoskInputDevice.h"

// Turns the raw values of a device into control values, and joins controls into combos. SetValue
// passes a raw value through the key repeat and then the analog ramp, both timed by the owning
// device. The press and release tests compare the results of the last two SetValue calls. Combos
// read their controls through the same getters, so controls of a disabled or detached device count
// as 0 there too.
CVoskIOProperty::~CVoskIOProperty() = default;
CVoskInputProperty::~CVoskInputProperty() = default;

bool CVoskInputProperty::DeviceEnabled() const { return m_pkDevice && m_pkDevice->IsEnabled(); }

float CVoskInputProperty::SetValue(float raw)
{
    // Must come before the steps, because the ramp starts from m_fPrevious.
    m_fPrevious = m_fCurrent;
    m_fRaw = raw;
    float v = RepeatStep(raw, VOSK_INPUT_THRESHOLD);
    v = SimulatedAnalogStep(v, VOSK_INPUT_THRESHOLD);
    m_fCurrent = v;
    return v;
}

// A held key reads pressed in its first frame, 0 until the delay has run out, then
// pressed for one frame every interval.
float CVoskInputProperty::RepeatStep(float raw, float threshold)
{
    if (!m_bRepeat || !(raw > threshold)) {
        // Letting go clears the hold, so the next press starts a full delay again.
        m_bHeld = raw > threshold;
        return raw;
    }
    const float now = m_pkDevice ? m_pkDevice->GetTime() : 0.0f;
    const float elapsed = now - m_fRepeatMark;
    m_fRepeatMark = now;
    if (!m_bHeld) {
        m_fRepeatRemaining = m_fRepeatDelay;
        m_bHeld = true;
        return raw;
    }
    m_fRepeatRemaining -= elapsed;
    m_bHeld = true;
    if (m_fRepeatRemaining < 0.0f) {
        // Adds instead of assigning, so the overshoot counts towards the next repeat: -0.05 with
        // an interval of 0.2 leaves 0.15.
        m_fRepeatRemaining += m_fRepeatInterval;
        m_fRepeatMark = now;
        return raw;
    }
    return 0.0f;
}

// A digital input ramps up and down at the rise and fall rates, within 0..1.
float CVoskInputProperty::SimulatedAnalogStep(float value, float threshold) const
{
    if (!m_bSimulatedAnalog)
        return value;
    const float dt = m_pkDevice ? m_pkDevice->GetDeltaTime() : 0.0f;
    // With a rise rate of 1 and a time step of 0.1, 0.3 becomes 0.4.
    float v = value > threshold ? m_fPrevious + dt * m_fRiseRate : m_fPrevious - dt * m_fFallRate;
    if (v < 0.0f)
        v = 0.0f;
    else if (v > 1.0f)
        v = 1.0f;
    return v;
}

float CVoskInputProperty::GetValue() const { return DeviceEnabled() ? m_fCurrent : 0.0f; }

float CVoskInputProperty::GetPreviousValue() const { return DeviceEnabled() ? m_fPrevious : 0.0f; }

bool CVoskInputProperty::IsNewlyPressed() const
{
    return DeviceEnabled() && m_fCurrent > VOSK_INPUT_THRESHOLD && !(m_fPrevious > VOSK_INPUT_THRESHOLD);
}

bool CVoskInputProperty::IsNewlyReleased() const
{
    return DeviceEnabled() && m_fPrevious > VOSK_INPUT_THRESHOLD && !(m_fCurrent > VOSK_INPUT_THRESHOLD);
}

CVoskPropertyCombo::~CVoskPropertyCombo() { m_controls.RemoveAll(true); }

// A null control is stored too, and the combo then never counts as pressed.
bool CVoskPropertyCombo::Add(CVoskInputProperty* control)
{
    return m_controls.Add(CVoskRCPtr<CVoskInputProperty>(control)) != nullptr;
}

bool CVoskPropertyCombo::IsPressed(float threshold) const
{
    for (const auto& control : m_controls) {
        if (!control.IsValid() || !(control->GetValue() > threshold))
            return false;
    }
    return true;
}

// With one control held and the other pressed just now, this is false while IsPressed is true.
bool CVoskPropertyCombo::WasPressed(float threshold) const
{
    for (const auto& control : m_controls) {
        if (!control.IsValid() || !(control->GetPreviousValue() > threshold))
            return false;
    }
    return true;
}

// Values 0.4 and 0.9 give 0.4; a smallest value above 1 is cut to 1.
float CVoskPropertyCombo::GetValue() const
{
    float value = 1.0f;
    for (const auto& control : m_controls) {
        const float v = control.IsValid() ? control->GetValue() : 0.0f;
        if (v < value)
            value = v;
    }
    return value;
}
