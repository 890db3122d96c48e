// Installs a fake display system with a capability profile for one test and
// forgets the device list before and after, so each profile is enumerated anew.
#pragma once

#include "engine/render/device/NiDX7DeviceDesc.h"
#include "engine/render/device/NiDX7Diagnostics.h"
#include "platform/gfx/fake/GfxFake.h"

#include <memory>

struct FakeDeviceScope {
    explicit FakeDeviceScope(gfx::FakeProfile profile = gfx::FakeProfile::SingleCard())
        : system(std::make_unique<gfx::FakeSystem>(std::move(profile)))
    {
        NiDX7Devices::Shutdown();
        gfx::SetSystem(system.get());
        NiDX7Diagnostics::SetLastErrorString(nullptr);
    }
    ~FakeDeviceScope()
    {
        NiDX7Devices::Shutdown();
        gfx::SetSystem(nullptr);
    }
    FakeDeviceScope(const FakeDeviceScope&) = delete;
    FakeDeviceScope& operator=(const FakeDeviceScope&) = delete;

    std::size_t Count(const std::string& prefix) const
    {
        std::size_t n = 0;
        for (const std::string& line : system->log)
            n += line.rfind(prefix, 0) == 0;
        return n;
    }

    std::unique_ptr<gfx::FakeSystem> system;
};
