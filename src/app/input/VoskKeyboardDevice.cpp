// Keyboard device (see VoskKeyboardDevice.h).
#include "app/input/VoskKeyboardDevice.h"

namespace {
// Reads the whole keyboard as an array indexed by scan code and copies it into one control per key
// id. Initialize fills m_apkKeys with the controls it creates, Update writes through those
// pointers, and Release clears them. Update also keeps the shift state, which TranslateKey later
// combines with a key's scan code to get a character.
constexpr std::uint8_t kScanLeftShift = 0x2A;
constexpr std::uint8_t kScanRightShift = 0x36;
} // namespace

CVoskKeyboardDevice::~CVoskKeyboardDevice() = default;

bool CVoskKeyboardDevice::Initialize(void*, void* window, std::uint16_t kind, std::uint16_t index)
{
    if (index != 0)
        return false;
    if (!FindDevice(INPUT_DEVTYPE_KEYBOARD, kind, index))
        return false;
    m_pkDevice->SetDataFormat(INPUT_FORMAT_KEYBOARD);
    m_pkDevice->SetCooperativeLevel(window, INPUT_COOP_NONEXCLUSIVE | INPUT_COOP_FOREGROUND);
    m_pkDevice->Acquire();
    for (std::int32_t id = 0; id < KEYB_COUNT; ++id)
        m_apkKeys[id] = AddControl(id);
    m_uiFirstCount = KEYB_COUNT;
    return true;
}

void CVoskKeyboardDevice::Release()
{
    // The pointers do not own the controls, so they are cleared before the base class releases its
    // side; Update and GetKeyControl then meet null instead of a stale control.
    for (CVoskInputProperty*& key : m_apkKeys)
        key = nullptr;
    CVoskDirectInputDevice::Release();
}

void CVoskKeyboardDevice::Update(float time)
{
    BeginUpdate(time);
    ReadState(sizeof(m_aucState), m_aucState);
    for (std::int32_t id = 0; id < KEYB_COUNT; ++id) {
        // The high bit of a state byte means the key is down; the id is first mapped to the scan
        // code that indexes the array.
        if (m_apkKeys[id])
            UpdateControlValue(m_apkKeys[id], (m_aucState[VoskKeyScanCode(id)] & 0x80) ? 1.0f : 0.0f);
    }
    m_bShift = (m_aucState[kScanLeftShift] & 0x80) || (m_aucState[kScanRightShift] & 0x80);
}

void CVoskKeyboardDevice::SetLevel(void* window, std::uint32_t flags)
{
    if (!m_pkDevice)
        return;
    // DirectInput does not accept a new cooperative level while the device is acquired, hence the
    // release before and the acquire after.
    m_pkDevice->Unacquire();
    m_pkDevice->SetCooperativeLevel(window, flags);
    m_pkDevice->Acquire();
}

void CVoskKeyboardDevice::SetExclusive(void* window)
{
    SetLevel(window, INPUT_COOP_EXCLUSIVE | INPUT_COOP_FOREGROUND);
}

void CVoskKeyboardDevice::SetNonExclusive(void* window)
{
    SetLevel(window, INPUT_COOP_NONEXCLUSIVE | INPUT_COOP_FOREGROUND);
}

// The shift state is that of the last update on every call: nothing carries over
// from one translated key to the next.
std::uint8_t CVoskKeyboardDevice::TranslateKey(std::int32_t keyId) const
{
    const std::uint8_t scan = VoskKeyScanCode(keyId);
    CInputLayerSystem* system = GetSystem();
    // Scan code 0 stands for a key without a code.
    if (scan == 0 || !system)
        return 0;
    return system->TranslateScanCode(scan, m_bShift);
}
