// Renderer settings fixtures: a fake display system installed for the
// device list, an application host that records what it is asked, and a
// renderer creator that makes test renderers or fails on request.
#pragma once

#include "support/StubRenderer.h"

#include "app/display/VoskNiRendererSettings.h"
#include "engine/render/NiCamera.h"
#include "engine/render/device/NiDX7DeviceDesc.h"
#include "engine/render/device/NiDX7Diagnostics.h"
#include "platform/gfx/fake/GfxFake.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

namespace settingstest {

// A created renderer: hardware when its device is.
class DeviceRenderer : public StubRenderer {
public:
    // Bit 0x8 is the only flag these renderers ever report; a software device gives 0.
    explicit DeviceRenderer(bool hardware) : m_uiFlags(hardware ? 0x8 : 0) {}
    std::uint32_t GetFlags() const override { return m_uiFlags; }

private:
    std::uint32_t m_uiFlags;
};

// Create is static and carries no object, so it reaches the running test's recorder through
// Current(), which must be set before any renderer is created.
struct FakeCreator {
    struct Call {
        unsigned int fullscreen, width, height;
        std::uint32_t flags;
        gfx::Window window;
        gfx::Window focus;
        // The pointer as passed in, not a copy: it is good only while the caller's descriptor
        // lives.
        const NiDX7DeviceDesc* device;
    };
    std::vector<Call> calls;
    int failures = 0;     // the next calls that fail
    int failureCount = 0; // failures so far, numbered in the error text

    // Returns the pointer by reference so that the fixture can assign it, both to install its
    // creator and to clear it.
    static FakeCreator*& Current()
    {
        static FakeCreator* s_pkCurrent = nullptr;
        return s_pkCurrent;
    }
    static NiPointer<NiRenderer> Create(unsigned int fullscreen, unsigned int width, unsigned int height,
                                        std::uint32_t flags, gfx::Window window, gfx::Window focus,
                                        const NiDX7DeviceDesc* device)
    {
        FakeCreator& c = *Current();
        // Recorded before the failure check, so refused attempts count too: with failures = 2, two
        // calls return null, the third succeeds, and calls holds 3 entries.
        c.calls.push_back({fullscreen, width, height, flags, window, focus, device});
        if (c.failures > 0) {
            --c.failures;
            NiDX7Diagnostics::Error(("Creation failed: fake " + std::to_string(++c.failureCount)).c_str());
            return nullptr;
        }
        // A null device is accepted and gives a software renderer.
        return new DeviceRenderer(device && device->IsHardware());
    }
};

class TestHost : public CVoskNiRendererHost {
public:
    NiRenderer* GetRenderer() override { return m_spRenderer; }
    void SetRenderer(NiRenderer* renderer) override { m_spRenderer = renderer; }
    std::uint32_t GetRendererType() override { return m_uiType; }
    gfx::Window GetMainWindow() override { return m_pkMain; }
    gfx::Window GetRenderWindow() override { return m_pkRender; }
    void MoveMainWindow(int x, int y, int width, int height) override
    {
        // Ties each move to the creation it precedes: a move to 0,0,640,480 with no creation
        // recorded yet reads "0,0,640,480 before create 1".
        m_kMoves.push_back(std::to_string(x) + "," + std::to_string(y) + "," + std::to_string(width) + "," +
                           std::to_string(height) + " before create " +
                           std::to_string(FakeCreator::Current()->calls.size() + 1));
    }
    void SetFrameFields(bool hardware, bool fullscreen, std::uint32_t bitDepth) override
    {
        m_bHardware = hardware;
        m_bFullscreen = fullscreen;
        m_uiBitDepth = bitDepth;
    }
    void ShowCursor(bool show) override { m_bCursor = show; }

    NiPointer<NiRenderer> m_spRenderer;
    std::uint32_t m_uiType = 0;
    // Made-up, distinct, non-null handles, so a recorded call shows which of the two windows it
    // was given.
    gfx::Window m_pkMain = reinterpret_cast<gfx::Window>(std::uintptr_t(0x100));
    gfx::Window m_pkRender = reinterpret_cast<gfx::Window>(std::uintptr_t(0x200));
    std::vector<std::string> m_kMoves;
    bool m_bHardware = false;
    bool m_bFullscreen = false;
    std::uint32_t m_uiBitDepth = 0;
    bool m_bCursor = true;
};

class RendererSettingsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        FakeCreator::Current() = &creator;
        VoskNiSetRendererCreator(FakeCreator::Create);
    }
    void TearDown() override
    {
        // Taken down from the renderer to the display system beneath it. The system is unhooked
        // here because the member that owns it is destroyed only after TearDown.
        host.SetRenderer(nullptr);
        setup.ReleaseVendors();
        NiDX7Devices::Shutdown();
        gfx::SetSystem(nullptr);
        VoskNiSetRendererCreator(nullptr);
        FakeCreator::Current() = nullptr;
    }

    // A machine with this profile: its device list and vendors.
    void Install(const gfx::FakeProfile& profile)
    {
        // Drops whatever an earlier Install built, so a test may switch machines midway.
        host.SetRenderer(nullptr);
        setup.ReleaseVendors();
        NiDX7Devices::Shutdown();
        // The assignment destroys the previous fake while gfx still holds its address, so the next
        // line must follow directly.
        system = std::make_unique<gfx::FakeSystem>(profile);
        gfx::SetSystem(system.get());
        // Runs after SetSystem so that the vendors come from the new profile.
        setup.EnumerateDisplayVendors();
    }

    FakeCreator creator;
    TestHost host;
    // Bound to host, so it must stay declared after it: built later, destroyed earlier.
    CVoskNiRendererSetup setup{host};
    std::unique_ptr<gfx::FakeSystem> system;
};

} // namespace settingstest
