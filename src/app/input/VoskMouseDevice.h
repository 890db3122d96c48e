// The mouse: four buttons and the wheel, a position accumulated from relative
// movement within a fixed range, and the movement of each frame as axes and as
// four directions. Moving the mouse up gives positive Y.
#pragma once

#include "app/input/VoskDirectInputDevice.h"

#include <cstdint>

class CVoskMouseDevice : public CVoskDirectInputDevice {
public:
    CVoskMouseDevice() = default;
    ~CVoskMouseDevice() override;

    bool Initialize(void* instance, void* window, std::uint16_t kind, std::uint16_t index) override;
    void Update(float time) override;

    // The "X_POS" and "Y_POS" values (0 when missing or disabled).
    void GetPosition(float& x, float& y);

    std::int32_t GetPositionX() const { return m_iPosX; }
    std::int32_t GetPositionY() const { return m_iPosY; }

private:
    InputMouseState m_kState = {};
    std::int32_t m_iPosX = 0;
    std::int32_t m_iPosY = 0;
    float m_fPosX = 0.0f;
    float m_fPosY = 0.0f;
    float m_fMoveX = 0.0f;
    float m_fMoveY = 0.0f;
    std::int32_t m_iMinX = -500;
    std::int32_t m_iMaxX = 500;
    std::int32_t m_iMinY = -500;
    std::int32_t m_iMaxY = 500;
    float m_fSensitivity = 0.5f;
};
