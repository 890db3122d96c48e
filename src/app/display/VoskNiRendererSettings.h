// Renderer settings of the engine layer: the settings record (vendor,
// resolution, colour depth, hardware, full screen, stencil, z-buffer depth),
// its validation against the display vendors with numbered result codes and
// kept error texts, and creating or changing the device renderer from it with
// a fall-back to the previous settings. The application embeds one
// CVoskNiRendererSetup and answers its host questions (windows, renderer
// slot, cursor).
#pragma once

#include "app/display/VoskNiDeviceDesc.h"
#include "engine/core/NiColor.h"
#include "engine/core/NiRefObject.h"
#include "foundation/VoskArray.h"
#include "foundation/VoskRC.h"
#include "foundation/VoskString.h"
#include "platform/gfx/GfxTypes.h"

#include <cstdint>

class NiDX7DeviceDesc;
class NiRenderer;

// Results of validation and creation; above RENDERER_NOT_HARDWARE is a failure.
enum : std::uint32_t {
    RENDERER_OK = 0,
    RENDERER_NOT_HARDWARE = 1,
    RENDERER_INVALID_TYPE = 2,
    RENDERER_ILLEGAL_RESOLUTION = 3,
    RENDERER_ILLEGAL_BITDEPTH = 4,
    RENDERER_UNKNOWN_VENDOR = 5,
    RENDERER_HELD_ELSEWHERE = 6,
    RENDERER_CREATION_FAILED = 7,
    RENDERER_NO_DEFAULT_VENDOR = 8,
    RENDERER_NO_FULLSCREEN_DEVICE = 9,
    RENDERER_NO_WINDOWED_DEVICE = 10,
    RENDERER_NO_SOFTWARE_DEVICE = 11,
    RENDERER_RECREATION_FAILED = 12,
};

struct CVoskNiRendererSettings {
    static constexpr std::uint32_t FOLLOW_COLOR_DEPTH = 0xFFFFFFFF;

    VoskString m_kVendor;        // empty: the default vendor
    std::uint32_t m_uiMode = 5;  // index into the resolution table
    std::uint32_t m_uiDepth = 1; // 0: 16 bits, 1: 32 bits
    bool m_bHardware = true;
    bool m_bFullscreen = true;
    bool m_bStencil = false;
    bool m_bSpare = false;                         // compared, not read otherwise
    std::uint32_t m_uiZDepth = FOLLOW_COLOR_DEPTH; // 0: 16 bits, 1: deep

    // The z-buffer depth index in force.
    std::uint32_t GetEffectiveZDepth() const
    {
        return m_uiZDepth == FOLLOW_COLOR_DEPTH ? m_uiDepth : m_uiZDepth;
    }
    // Same vendor, mode, depth, the four bools and the same effective z depth.
    bool IsSameAs(const CVoskNiRendererSettings& other) const;
};

// Creates the device renderer (fullscreen 1 for full screen; width and height
// are the full-screen mode); null on failure with the renderer's last error
// set. The engine's device renderer unless another creator is installed.
using VoskNiRendererCreator = NiPointer<NiRenderer> (*)(unsigned int fullscreen, unsigned int width,
                                                        unsigned int height, std::uint32_t flags,
                                                        gfx::Window deviceWindow, gfx::Window focusWindow,
                                                        const NiDX7DeviceDesc* device);
NiPointer<NiRenderer> VoskNiCreateDeviceRenderer(unsigned int fullscreen, unsigned int width,
                                                 unsigned int height, std::uint32_t flags,
                                                 gfx::Window deviceWindow, gfx::Window focusWindow,
                                                 const NiDX7DeviceDesc* device);
// Installs a creator (null: the default); returns the previous one.
VoskNiRendererCreator VoskNiSetRendererCreator(VoskNiRendererCreator creator);
// The device renderer's last error text.
const char* VoskNiGetRendererError();

// What the settings need of the application.
class CVoskNiRendererHost {
public:
    virtual ~CVoskNiRendererHost() = default;

    // The application's renderer slot (it holds one reference).
    virtual NiRenderer* GetRenderer() = 0;
    virtual void SetRenderer(NiRenderer* renderer) = 0;
    // 0 is the only type that can be created.
    virtual std::uint32_t GetRendererType() { return 0; }
    virtual gfx::Window GetMainWindow() = 0;
    virtual gfx::Window GetRenderWindow() = 0;
    virtual void MoveMainWindow(int x, int y, int width, int height) = 0;
    virtual NiColor GetBackgroundColor() { return NiColor(0.0f, 0.0f, 0.0f); }
    // The frame's hardware and full-screen fields and its bit depth (16, 32, 0).
    virtual void SetFrameFields(bool hardware, bool fullscreen, std::uint32_t bitDepth) = 0;
    virtual void ShowCursor(bool show) = 0;
    virtual void OnRendererReleasing() {}
    virtual void OnRendererCreated(NiRenderer*) {}
    virtual void AdjustDefaultRendererSettings(CVoskNiRendererSettings&) {}
};

class CVoskNiRendererSetup {
public:
    explicit CVoskNiRendererSetup(CVoskNiRendererHost& host) : m_kHost(host) {}
    ~CVoskNiRendererSetup();
    CVoskNiRendererSetup(const CVoskNiRendererSetup&) = delete;
    CVoskNiRendererSetup& operator=(const CVoskNiRendererSetup&) = delete;

    // Groups the device list into vendors, chooses their devices and the
    // default vendor, and fills the default settings.
    void EnumerateDisplayVendors();
    // The first vendor, or none.
    void SelectDefaultVendor();
    // Vendor, device and size for the settings (an empty vendor name is
    // filled in); a code.
    std::uint32_t ResolveRendererSettings(CVoskNiRendererSettings& settings, CVoskNiDeviceDesc*& device,
                                          std::uint32_t& width, std::uint32_t& height);
    std::uint32_t CheckRendererSettings(const CVoskNiRendererSettings& settings);
    // Whether the settings' mode is one of the display's own modes on their
    // device (not a size the display shows scaled in a larger mode).
    bool IsDisplayOwnMode(const CVoskNiRendererSettings& settings);
    // The size the main window has now (a full-screen one: the display
    // mode it took); false without a window.
    bool GetWindowSize(std::uint32_t& width, std::uint32_t& height);
    // Replaces the renderer by one made from the settings; a code.
    std::uint32_t CreateRendererFromSettings(const CVoskNiRendererSettings& settings);
    // Recreates the renderer when the settings differ, falling back to the
    // current ones when creation fails; a code.
    std::uint32_t ChangeRendererSettings(const CVoskNiRendererSettings& settings);
    // The renderer from the current settings; false for a failure code.
    bool CreateRenderer();

    const VoskString& GetErrorText() const { return m_sError; }
    const CVoskNiRendererSettings& GetCurrentSettings() const { return m_kCurrent; }
    CVoskNiRendererSettings& GetCurrentSettings() { return m_kCurrent; }
    std::uint32_t GetVendorCount() const { return m_kVendors.GetSize(); }
    CVoskNiDeviceVendor* GetVendorAt(std::uint32_t index) const { return m_kVendors[index].Get(); }
    CVoskNiDeviceVendor* GetDefaultVendor() const { return m_pkDefaultVendor; }
    // Deletes the vendors (the application's shut-down).
    void ReleaseVendors();

private:
    std::uint32_t Fail(std::uint32_t code, const VoskString& text);

    CVoskNiRendererHost& m_kHost;
    CVoskArray<CVoskRCPtr<CVoskNiDeviceVendor>> m_kVendors;
    CVoskNiDeviceVendor* m_pkDefaultVendor = nullptr; // one of m_kVendors
    VoskString m_sError;
    CVoskNiRendererSettings m_kCurrent;
};
