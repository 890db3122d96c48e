// Shared-system devices (see VoskDirectInputDevice.h).
#include "app/input/VoskDirectInputDevice.h"

#include <cstring>

// All devices share one system object, counted by its users: FindDevice joins it and LeaveSystem
// gives the use back. With two devices the count goes 2, 1, 0, and the system is deleted at 0.
CInputLayerSystem* CVoskDirectInputDevice::s_pkSystem = nullptr;
std::uint32_t CVoskDirectInputDevice::s_uiUsers = 0;

CVoskDirectInputDevice::~CVoskDirectInputDevice()
{
    // A device deleted without Release still gives its device and its use back.
    if (m_pkDevice) {
        m_pkDevice->Unacquire();
        delete m_pkDevice;
        m_pkDevice = nullptr;
    }
    LeaveSystem();
}

void CVoskDirectInputDevice::Release()
{
    if (m_pkDevice) {
        m_pkDevice->Unacquire();
        delete m_pkDevice;
        m_pkDevice = nullptr;
    }
    // Comes after the device is deleted, since this may delete the system that opened it.
    LeaveSystem();
    CVoskInputDevice::Release();
}

void CVoskDirectInputDevice::LeaveSystem()
{
    // The flag lets Release and the destructor both call this while the use is given back only
    // once.
    if (!m_bSystemUser)
        return;
    m_bSystemUser = false;
    if (--s_uiUsers == 0) {
        delete s_pkSystem;
        s_pkSystem = nullptr;
    }
}

bool CVoskDirectInputDevice::FindDevice(std::uint32_t layerType, std::uint16_t kind, std::uint16_t index)
{
    if (!s_pkSystem) {
        s_pkSystem = InputLayerCreateSystem();
        if (!s_pkSystem)
            return false;
    }
    // The use is counted before the device is opened, so a failed open still holds the system
    // until Release or destruction. Calling again does not count twice.
    if (!m_bSystemUser) {
        m_bSystemUser = true;
        ++s_uiUsers;
    }
    CVoskInputDevice::Initialize(nullptr, nullptr, kind, index);
    m_pkDevice = s_pkSystem->OpenDevice(layerType, index);
    if (!m_pkDevice)
        return false;
    m_kCaps = m_pkDevice->GetCaps();
    return true;
}

bool CVoskDirectInputDevice::ReadState(std::uint32_t size, void* data)
{
    if (m_pkDevice) {
        if (m_pkDevice->GetDeviceState(size, data) == INPUT_OK)
            return true;
        if (m_pkDevice->Acquire() == INPUT_OK && m_pkDevice->GetDeviceState(size, data) == INPUT_OK)
            return true;
    }
    // Leaves no stale or partly filled state behind, so the caller reads zeros; data must have
    // room for size bytes.
    std::memset(data, 0, size);
    return false;
}
