// The keyboard: 106 key controls read from the scan-code state each frame, the
// shift state for turning keys into text, and exclusive use for the game window.
#pragma once

#include "app/input/VoskDirectInputDevice.h"
#include "app/input/VoskInputNames.h"

#include <cstdint>

class CVoskKeyboardDevice : public CVoskDirectInputDevice {
public:
    CVoskKeyboardDevice() = default;
    ~CVoskKeyboardDevice() override;

    // Only index 0 exists: any other is refused before the shared system is touched.
    bool Initialize(void* instance, void* window, std::uint16_t kind, std::uint16_t index) override;
    void Update(float time) override;
    void Release() override;

    // Exclusive (grabbed) or shared use of the keyboard for the window, both in
    // the foreground; results are not checked.
    void SetExclusive(void* window);
    void SetNonExclusive(void* window);

    // The character a key gives in the current layout with the shift state of the
    // last update; 0 for a key without one.
    std::uint8_t TranslateKey(std::int32_t keyId) const;
    bool IsShiftDown() const { return m_bShift; }

    // The control of a key id, null outside the table.
    CVoskInputProperty* GetKeyControl(std::int32_t keyId) const
    {
        return keyId >= 0 && keyId < KEYB_COUNT ? m_apkKeys[keyId] : nullptr;
    }

private:
    void SetLevel(void* window, std::uint32_t flags);

    std::uint8_t m_aucState[INPUT_KEYBOARD_STATE_SIZE] = {};
    bool m_bShift = false;
    // The key controls in id order (held by the control list).
    CVoskInputProperty* m_apkKeys[KEYB_COUNT] = {};
};
