// Base of the keyboard, mouse and joystick: opens the index-th attached device of
// its type through the platform's input layer, whose one system object all devices
// share (created with the first user, deleted with the last), and reads the state
// with one re-acquire when a read fails.
#pragma once

#include "app/input/VoskInputDevice.h"
#include "platform/input/InputLayer.h"

#include <cstdint>

class CVoskDirectInputDevice : public CVoskInputDevice {
public:
    CVoskDirectInputDevice() = default;
    ~CVoskDirectInputDevice() override;

    // Unacquires, lets the device and its controls go, and gives up its use of the
    // shared system.
    void Release() override;

    // The shared system while any device uses it, else null.
    static CInputLayerSystem* GetSystem() { return s_pkSystem; }
    static std::uint32_t GetSystemUsers() { return s_uiUsers; }

    std::uint32_t GetFirstControlCount() const { return m_uiFirstCount; }
    std::uint32_t GetSecondControlCount() const { return m_uiSecondCount; }
    const InputDeviceCaps& GetCaps() const { return m_kCaps; }

protected:
    // Joins the shared system, keeps kind and index and opens the index-th attached
    // device of the layer type. False when there is none.
    bool FindDevice(std::uint32_t layerType, std::uint16_t kind, std::uint16_t index);
    // Reads the state; a failed read re-acquires and reads again, and when that
    // fails too the state is all zero for this frame. True when it was read.
    bool ReadState(std::uint32_t size, void* data);

    CInputLayerDevice* m_pkDevice = nullptr;
    InputDeviceCaps m_kCaps;
    std::uint32_t m_uiFirstCount = 0;
    std::uint32_t m_uiSecondCount = 0;

private:
    void LeaveSystem();

    bool m_bSystemUser = false;

    static CInputLayerSystem* s_pkSystem;
    static std::uint32_t s_uiUsers;
};
