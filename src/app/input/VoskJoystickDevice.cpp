// Joystick device (see VoskJoystickDevice.h).
#include "app/input/VoskJoystickDevice.h"

#include "app/input/VoskInputNames.h"

namespace {

// Turns a polled joystick state into control values and drives the rumble motor from an output
// control. Initialize must succeed first: it finds the device, records the range of each axis it
// has and creates the controls. Update then runs once a frame, reading the state into m_kState,
// scaling it with the recorded ranges and writing the results to the controls. The rumble output
// runs the other way: its value is read at the end of Update and sent to the device, with
// m_bRumbling remembering that a stop is still owed.
constexpr std::uint32_t kAxisOffsets[3] = {INPUT_AXIS_X, INPUT_AXIS_Y, INPUT_AXIS_Z};

float Clamp(float v, float lo, float hi) { return v < lo ? lo : (v > hi ? hi : v); }

// A raw reading over the axis range, 0..2; an axis whose range has no width gives 1
// (the centre), never a division by zero.
float OverHalf(std::int32_t raw, std::int32_t min, std::int32_t max)
{
    // The subtraction is done in 64 bits because a range spanning all of int32 would overflow;
    // halved, it fits again. A range one unit wide also halves to 0.
    const std::int32_t half = static_cast<std::int32_t>((static_cast<std::int64_t>(max) - min) / 2);
    if (half == 0)
        return 1.0f;
    return static_cast<float>(static_cast<double>(static_cast<std::int64_t>(raw) - min) / half);
}

} // namespace

CVoskJoystickDevice::~CVoskJoystickDevice() = default;

bool CVoskJoystickDevice::Initialize(void*, void* window, std::uint16_t kind, std::uint16_t index)
{
    if (!FindDevice(INPUT_DEVTYPE_JOYSTICK, kind, index))
        return false;
    m_pkDevice->SetDataFormat(INPUT_FORMAT_JOYSTICK);
    m_pkDevice->SetCooperativeLevel(window, INPUT_COOP_NONEXCLUSIVE | INPUT_COOP_FOREGROUND);
    // An axis the device lacks is not asked for its range and keeps the limits already in the
    // members, by default -1000..1000, where a raw 0 reads as the centre.
    for (std::uint32_t axis = 0; axis < 3 && axis < m_kCaps.uiAxes; ++axis) {
        std::int32_t min = 0;
        std::int32_t max = 0;
        if (m_pkDevice->GetAxisRange(kAxisOffsets[axis], min, max) != INPUT_OK) {
            min = -1000;
            max = 1000;
            m_pkDevice->SetAxisRange(kAxisOffsets[axis], min, max);
        }
        m_aiMin[axis] = min;
        m_aiMax[axis] = max;
    }
    // Puts the stored fraction on the newly found device; a failure here does not stop the
    // initialization.
    SetDeadZone(m_fDeadZone);
    m_pkDevice->Acquire();
    for (std::int32_t id = JOY_X_AXIS; id <= JOY_DOWN; ++id)
        AddControl(id);
    for (std::int32_t i = 0; i < JOY_BUTTON_COUNT; ++i)
        AddControl(JOY_BUTTON1 + i);
    m_uiFirstCount = 7;
    m_uiSecondCount = JOY_BUTTON_COUNT;
    AddOutputControl(new CVoskInputProperty(kRumbleOutput, this));
    return true;
}

CVoskInputProperty* CVoskJoystickDevice::GetRumbleOutput() const
{
    for (const auto& control : GetOutputControls())
        if (control.IsValid() && control->GetId() == kRumbleOutput)
            return control.Get();
    return nullptr;
}

void CVoskJoystickDevice::Release()
{
    // The motor has to be stopped while m_pkDevice is still there, so this comes before the base
    // class's Release.
    if (m_bRumbling && m_pkDevice)
        m_pkDevice->Rumble(0.0f, 0);
    m_bRumbling = false;
    CVoskDirectInputDevice::Release();
}

bool CVoskJoystickDevice::SetDeadZone(float fraction)
{
    if (!m_pkDevice)
        return false;
    // The device takes the dead zone in ten-thousandths: 0.25 becomes 2500, and anything above 1
    // is sent as 10000. Negative fractions give 0, so the unsigned conversion never sees them.
    const std::uint32_t units =
        fraction > 0.0f ? static_cast<std::uint32_t>(Clamp(fraction, 0.0f, 1.0f) * 10000.0f) : 0;
    std::int32_t result = m_pkDevice->SetDeadZone(INPUT_AXIS_X, units);
    if (result == INPUT_OK)
        result = m_pkDevice->SetDeadZone(INPUT_AXIS_Y, units);
    if (result == INPUT_OK) {
        m_fDeadZone = fraction;
        return true;
    }
    const char* text = InputLayerDescribeResult(result);
    // The fallback keeps GetLastErrorText from returning null when a code has no description.
    m_pcLastError = text ? text : "Unknown DI error occured!";
    return false;
}

void CVoskJoystickDevice::Update(float time)
{
    BeginUpdate(time);
    if (m_pkDevice)
        m_pkDevice->Poll();
    ReadState(sizeof(m_kState), &m_kState);

    for (std::int32_t i = 0; i < JOY_BUTTON_COUNT; ++i)
        UpdateControl(JOY_BUTTON1 + i, (m_kState.rgbButtons[i] & 0x80) ? 1.0f : 0.0f);

    const float scale = 1.0f + m_fSensitivity;
    // The sensitivity makes the stick reach its end early. With a range of -1000..1000 and
    // sensitivity 0.5, raw 500 gives 1.5 - 1 = 0.5, times 1.5 = 0.75; from about raw 667 on, the
    // clamp holds the value at 1.
    m_fX = Clamp((OverHalf(m_kState.lX, m_aiMin[0], m_aiMax[0]) - 1.0f) * scale, -1.0f, 1.0f);
    // The subtraction is turned round, so the low end of the raw range gives +1, which feeds
    // JOY_UP.
    m_fY = Clamp((1.0f - OverHalf(m_kState.lY, m_aiMin[1], m_aiMax[1])) * scale, -1.0f, 1.0f);
    m_fZ = OverHalf(m_kState.lZ, m_aiMin[2], m_aiMax[2]) - 1.0f;

    // Axes and directions change without reporting crossings.
    auto set = [this](std::int32_t id, float v) {
        if (CVoskInputProperty* control = FindControl(id))
            control->SetValue(v);
    };
    set(JOY_X_AXIS, m_fX);
    set(JOY_Y_AXIS, m_fY);
    set(JOY_Z_AXIS, m_fZ);
    set(JOY_LEFT, m_fX < 0.0f ? -m_fX : 0.0f);
    set(JOY_RIGHT, m_fX < 0.0f ? 0.0f : m_fX);
    set(JOY_UP, m_fY >= 0.0f ? m_fY : 0.0f);
    set(JOY_DOWN, m_fY >= 0.0f ? 0.0f : -m_fY);

    // Rumble for one frame at the output's value, renewed while it holds;
    // stopped once when it falls to 0.
    const CVoskInputProperty* rumble = GetRumbleOutput();
    const float strength = rumble ? rumble->GetRawValue() : 0.0f;
    if (m_pkDevice && strength > VOSK_INPUT_THRESHOLD) {
        // A frame time of 0 or of a second and more is replaced by a sixtieth of a second. The
        // added millisecond makes up for the truncation, so that the rumble outlasts the frame:
        // 0.016 s gives 17 ms.
        const float frame = m_fDeltaTime > 0.0f && m_fDeltaTime < 1.0f ? m_fDeltaTime : 1.0f / 60.0f;
        m_pkDevice->Rumble(Clamp(strength, 0.0f, 1.0f), static_cast<std::uint32_t>(frame * 1000.0f) + 1);
        m_bRumbling = true;
    } else if (m_bRumbling) {
        if (m_pkDevice)
            m_pkDevice->Rumble(0.0f, 0);
        m_bRumbling = false;
    }
}
