// The display object of the device renderer: one display of one driver, its
// cooperative level and display mode, and the primary surface. Counted by
// hand; every live object is in a process-wide list.
#pragma once

#include "engine/render/device/NiDX7DeviceDesc.h"
#include "platform/gfx/GfxDevice.h"

class NiDX7DirectDraw {
public:
    // Creates the display for the record's driver; null after an ERROR report.
    static NiDX7DirectDraw* Create(const NiDX7DeviceDesc& record, bool preserveFPU);

    void AddRef() { ++m_uiRefCount; }
    // Destroyed at zero (restoring a changed display mode first).
    void Release();

    // Sets the cooperative level once (later calls succeed at once) and, full
    // screen, the display mode. Failures report their message, set the last
    // error and put the normal level back.
    bool SetCooperativeLevelAndMode(gfx::Window window, bool fullscreen, std::uint32_t width,
                                    std::uint32_t height, std::uint32_t bits);

    gfx::Display* GetDirectDraw() const { return m_pkDirectDraw; }
    gfx::Surface* GetPrimarySurface() const { return m_pkPrimary; }
    // Keeps a reference to the surface as the display's primary surface.
    void SetPrimarySurface(gfx::Surface* surface);
    bool IsHardware() const { return m_bHardware; }
    const gfx::DisplayCaps& GetCaps() const { return m_kCaps; }
    const NiDX7DeviceDesc& GetDeviceDesc() const { return m_kDevice; }
    std::uint32_t GetDisplayBitDepth() const { return m_uiBitDepth; }
    bool IsCooperativeLevelSet() const { return m_bLevelSet; }
    bool IsDisplayModeChanged() const { return m_bModeChanged; }
    std::uint32_t GetRefCount() const { return m_uiRefCount; }

    // Live display objects of the process.
    static std::uint32_t GetCount();

private:
    NiDX7DirectDraw() = default;
    ~NiDX7DirectDraw();
    bool Fail(const char* message);

    gfx::Surface* m_pkPrimary = nullptr;
    bool m_bModeChanged = false;
    gfx::Display* m_pkDirectDraw = nullptr;
    bool m_bHardware = false;
    gfx::DisplayCaps m_kCaps;
    NiDX7DeviceDesc m_kDevice;
    std::uint32_t m_uiBitDepth = 0;
    bool m_bPreserveFPU = false;
    bool m_bLevelSet = false;
    gfx::Window m_pkWindow = nullptr;
    std::uint32_t m_uiRefCount = 1;
};
