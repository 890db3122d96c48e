// The joystick: X, Y and Z axes scaled from the device's ranges, the four stick
// directions derived from X and Y, and 32 buttons. Only buttons report threshold
// crossings; axes and directions are read as values. Its one output control, the
// rumble motor, passes its value on as the rumble strength, renewed each frame
// while it holds (a pad without rumble ignores it).
#pragma once

#include "app/input/VoskDirectInputDevice.h"

#include <cstdint>

class CVoskJoystickDevice : public CVoskDirectInputDevice {
public:
    CVoskJoystickDevice() = default;
    ~CVoskJoystickDevice() override;

    // The id of the rumble output control.
    static constexpr std::int32_t kRumbleOutput = 0;

    bool Initialize(void* instance, void* window, std::uint16_t kind, std::uint16_t index) override;
    void Update(float time) override;
    // Stops a running rumble before the device goes.
    void Release() override;
    // The rumble output control (null before Initialize or after Release).
    CVoskInputProperty* GetRumbleOutput() const;

    // Sets the dead zone (a fraction of the half range) on the X and then the Y
    // axis; true when both took it.
    bool SetDeadZone(float fraction);
    float GetDeadZone() const { return m_fDeadZone; }
    // Description of the last failed dead-zone call, empty when none failed.
    const char* GetLastErrorText() const { return m_pcLastError; }

    void GetRange(int axis, std::int32_t& min, std::int32_t& max) const
    {
        min = m_aiMin[axis];
        max = m_aiMax[axis];
    }

private:
    InputJoystickState m_kState = {};
    std::int32_t m_aiMin[3] = {-1000, -1000, -1000};
    std::int32_t m_aiMax[3] = {1000, 1000, 1000};
    float m_fX = 0.0f;
    float m_fY = 0.0f;
    float m_fZ = 0.0f;
    float m_fDeadZone = 0.0f;
    float m_fSensitivity = 0.5f;
    bool m_bRumbling = false;
    const char* m_pcLastError = "";
};
