// Mouse device (see VoskMouseDevice.h).
#include "app/input/VoskMouseDevice.h"

#include "app/input/VoskInputNames.h"

namespace {

// Turns relative mouse movement into a bounded position, a per-frame movement and button and wheel
// states, all published as controls. Update reads the movement into m_kState, scales it by the
// sensitivity, adds it to the position kept from the frame before, and normalizes both by half the
// position range. The position therefore depends on every earlier Update, while the movement
// values describe the current reading alone.
float Clamp(float v, float lo, float hi) { return v < lo ? lo : (v > hi ? hi : v); }

// The integer part of v within lo..hi (clamped first, so no conversion overflows).
std::int32_t ClampToRange(float v, std::int32_t lo, std::int32_t hi)
{
    return static_cast<std::int32_t>(Clamp(v, static_cast<float>(lo), static_cast<float>(hi)));
}

// A value over half a range, within -1..1; a range without width gives 0.
float OverHalf(float v, std::int32_t half)
{
    return half != 0 ? Clamp(v / static_cast<float>(half), -1.0f, 1.0f) : 0.0f;
}

} // namespace

CVoskMouseDevice::~CVoskMouseDevice() = default;

bool CVoskMouseDevice::Initialize(void*, void* window, std::uint16_t kind, std::uint16_t index)
{
    if (!FindDevice(INPUT_DEVTYPE_MOUSE, kind, index))
        return false;
    m_pkDevice->SetDataFormat(INPUT_FORMAT_MOUSE);
    m_pkDevice->SetCooperativeLevel(window, INPUT_COOP_NONEXCLUSIVE | INPUT_COOP_FOREGROUND);
    // Update adds lX and lY to the position, so the device has to deliver movement and not
    // absolute coordinates.
    m_pkDevice->SetRelativeAxisMode();
    m_pkDevice->Acquire();
    static const std::int32_t kOther[] = {MOUSE_X_POS,    MOUSE_Y_POS,      MOUSE_X_MOVE, MOUSE_Y_MOVE,
                                          MOUSE_WHEEL_UP, MOUSE_WHEEL_DOWN, MOUSE_LEFT,   MOUSE_RIGHT,
                                          MOUSE_DOWN,     MOUSE_UP};
    for (std::int32_t id : kOther)
        AddControl(id);
    for (std::int32_t id = MOUSE_BUTTON1; id <= MOUSE_BUTTON4; ++id)
        AddControl(id);
    m_uiFirstCount = 4;
    m_uiSecondCount = 10;
    return true;
}

void CVoskMouseDevice::Update(float time)
{
    BeginUpdate(time);
    ReadState(sizeof(m_kState), &m_kState);

    for (std::int32_t i = 0; i < 4; ++i)
        UpdateControl(MOUSE_BUTTON1 + i, (m_kState.rgbButtons[i] & 0x80) ? 1.0f : 0.0f);
    // Just the sign of the wheel movement counts: one notch and several in a frame both give 1.
    UpdateControl(MOUSE_WHEEL_UP, m_kState.lZ > 0 ? 1.0f : 0.0f);
    UpdateControl(MOUSE_WHEEL_DOWN, m_kState.lZ < 0 ? 1.0f : 0.0f);

    // Sensitivity 0..1 maps to a factor of 1..8; the default 0.5 gives 4.5.
    const float speed = (8.0f - 1.0f) * m_fSensitivity + 1.0f;
    // The sum is clamped and then cut to an integer. From 490, a movement of 10 gives 45 + 490 =
    // 535, held at 500; from 0, a movement of 1 gives 4.5, stored as 4.
    m_iPosX =
        ClampToRange(static_cast<float>(m_kState.lX) * speed + static_cast<float>(m_iPosX), m_iMinX, m_iMaxX);
    m_iPosY =
        ClampToRange(static_cast<float>(m_kState.lY) * speed + static_cast<float>(m_iPosY), m_iMinY, m_iMaxY);

    const std::int32_t halfX = (m_iMaxX - m_iMinX) / 2;
    const std::int32_t halfY = (m_iMaxY - m_iMinY) / 2;
    m_fPosX = OverHalf(static_cast<float>(m_iPosX), halfX);
    // Raw Y grows downwards, so the sign is turned to make up positive; m_iPosY itself keeps the
    // raw direction.
    m_fPosY = -OverHalf(static_cast<float>(m_iPosY), halfY);
    if (CVoskInputProperty* x = FindControl(MOUSE_X_POS))
        x->SetValue(m_fPosX);
    if (CVoskInputProperty* y = FindControl(MOUSE_Y_POS))
        y->SetValue(m_fPosY);

    // The movement is worked out from the raw reading and not from the change in position, so it
    // still shows when the position is pinned at an edge. A movement of 200 gives 900, clamped to
    // 500, which is 1.0 after scaling.
    const float moveX = Clamp(static_cast<float>(m_kState.lX) * speed, static_cast<float>(m_iMinX),
                              static_cast<float>(m_iMaxX));
    const float moveY = Clamp(static_cast<float>(m_kState.lY) * speed, static_cast<float>(m_iMinY),
                              static_cast<float>(m_iMaxY));
    m_fMoveX = OverHalf(moveX, halfX);
    m_fMoveY = -OverHalf(moveY, halfY);
    UpdateControl(MOUSE_X_MOVE, m_fMoveX);
    UpdateControl(MOUSE_Y_MOVE, m_fMoveY);

    // Each axis is split into two values that are not negative, with the opposite direction set to
    // 0: a movement of -10 gives -45 / 500 = -0.09, so MOUSE_LEFT gets 0.09 and MOUSE_RIGHT 0.
    UpdateControl(MOUSE_LEFT, m_fMoveX < 0.0f ? -m_fMoveX : 0.0f);
    UpdateControl(MOUSE_RIGHT, m_fMoveX < 0.0f ? 0.0f : m_fMoveX);
    UpdateControl(MOUSE_DOWN, m_fMoveY < 0.0f ? -m_fMoveY : 0.0f);
    UpdateControl(MOUSE_UP, m_fMoveY < 0.0f ? 0.0f : m_fMoveY);
}

void CVoskMouseDevice::GetPosition(float& x, float& y)
{
    // Read through the controls rather than from m_fPosX and m_fPosY, so that a disabled control
    // counts.
    x = GetControlValue(MOUSE_X_POS);
    y = GetControlValue(MOUSE_Y_POS);
}
