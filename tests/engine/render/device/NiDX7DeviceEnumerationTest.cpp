// Display device enumeration over fake machines.
#include "FakeDeviceScope.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// Copies the list's pointers into a vector so that a test can index them. The entries stay the
// list's own, so they can be compared by address with what the GetDefault functions return. As
// FakeDeviceScope forgets the list, the first call after it enumerates the fake machine.
std::vector<const NiDX7DeviceDesc*> List()
{
    const NiDX7DeviceList& list = NiDX7Devices::GetDeviceList();
    return {list.begin(), list.end()};
}

TEST(NiDX7DeviceEnumerationTest, OneCardListsHardwareDevicesFirstAndPicksTheDefaults)
{
    FakeDeviceScope scope;
    auto list = List();
    ASSERT_EQ(list.size(), 3u);
    // Hardware devices of the primary driver go to the front, the last enumerated foremost.
    EXPECT_STREQ(list[0]->GetName(), "Fake T&L HAL on Fake 3D card");
    EXPECT_STREQ(list[1]->GetName(), "Fake HAL on Fake 3D card");
    EXPECT_STREQ(list[2]->GetName(), "Fake RGB Emulation on Fake 3D card");
    EXPECT_EQ(list[0]->GetDeviceType(), gfx::DEVICE_TNLHAL);
    EXPECT_EQ(list[0]->GetFlags(), NiDX7DeviceDesc::HARDWARE_TNL | NiDX7DeviceDesc::RENDERS_32_BIT);
    EXPECT_EQ(list[1]->GetDeviceType(), gfx::DEVICE_HAL);
    EXPECT_EQ(list[2]->GetDeviceType(), gfx::DEVICE_RGB);
    for (const NiDX7DeviceDesc* d : list) {
        EXPECT_TRUE(d->IsWindowed());
        EXPECT_TRUE(d->IsFullscreen());
        // A null GUID marks a device of the primary driver; the add-on card in the next test has
        // one of its own.
        EXPECT_EQ(d->GetDriverGuid(), nullptr);
    }
    // The two mode-specific defaults take the foremost hardware device, while the general default
    // is the software device at the back.
    EXPECT_EQ(NiDX7Devices::GetDefaultWindowedDevice(), list[0]);
    EXPECT_EQ(NiDX7Devices::GetDefaultFullscreenDevice(), list[0]);
    EXPECT_EQ(NiDX7Devices::GetDefaultDevice(), list[2]);
}

TEST(NiDX7DeviceEnumerationTest, AddOnCardIsTheFullscreenDeviceAndNeverWindowed)
{
    FakeDeviceScope scope(gfx::FakeProfile::SecondaryCard());
    auto list = List();
    // The 2D card's device without 3D capabilities is dropped; the add-on
    // card's software device is dropped (not on the primary driver).
    ASSERT_EQ(list.size(), 2u);
    EXPECT_STREQ(list[0]->GetName(), "Fake RGB Emulation on Fake 2D card");
    EXPECT_STREQ(list[1]->GetName(), "Fake HAL on Fake add-on 3D card");
    ASSERT_NE(list[1]->GetDriverGuid(), nullptr);
    EXPECT_FALSE(list[1]->IsWindowed());
    // The add-on card cannot draw in a window and the software device is not offered in its place,
    // so this default is null although the list is not empty.
    EXPECT_EQ(NiDX7Devices::GetDefaultWindowedDevice(), nullptr);
    EXPECT_EQ(NiDX7Devices::GetDefaultFullscreenDevice(), list[1]);
    EXPECT_EQ(NiDX7Devices::GetDefaultDevice(), list[0]);
}

TEST(NiDX7DeviceEnumerationTest, DriversWithoutHardwareCapsOrWindowedRenderingAreHandledAsSpecified)
{
    gfx::FakeProfile profile = gfx::FakeProfile::SingleCard();
    // Copied before the first driver loses its windowed capability, so the copy's missing hardware
    // capability word alone has to keep it out. Its hardware devices would otherwise raise the
    // count above 3.
    gfx::FakeDriverProfile silent = profile.drivers[0];
    silent.primary = false;
    silent.guid = {7, 7, 7, {7}};
    silent.hardware.caps = 0; // no hardware capability word: skipped entirely
    profile.drivers.push_back(silent);
    profile.drivers[0].hardware.caps2 = 0; // cannot render windowed
    FakeDeviceScope scope(profile);
    auto list = List();
    ASSERT_EQ(list.size(), 3u);
    for (const NiDX7DeviceDesc* d : list)
        EXPECT_FALSE(d->IsWindowed());
    EXPECT_EQ(NiDX7Devices::GetDefaultWindowedDevice(), nullptr);
    EXPECT_EQ(NiDX7Devices::GetDefaultFullscreenDevice(), list[0]);
}

TEST(NiDX7DeviceEnumerationTest, ModesKeepOnlyDepthsTheDeviceRendersTo)
{
    gfx::FakeProfile profile = gfx::FakeProfile::SingleCard();
    // Index 0 is the enumeration order of the profile; the same device ends up last in the list,
    // as list[2].
    profile.drivers[0].devices[0].desc.renderBitDepth = gfx::BD_16; // the software device
    FakeDeviceScope scope(profile);
    auto list = List();
    ASSERT_EQ(list.size(), 3u);
    for (const NiDX7DeviceDesc* d : list) {
        std::size_t n16 = 0, n32 = 0;
        for (const NiDX7DeviceDesc::DisplayMode& m : d->GetModes()) {
            std::uint32_t bits = m.m_kFormat.GetBitsPerPixel();
            ASSERT_TRUE(bits == 16 || bits == 32) << bits;
            (bits == 16 ? n16 : n32)++;
        }
        EXPECT_EQ(n16, 3u);
        // The fake card offers three modes in each depth. A hardware device keeps 3 + 3, while the
        // software device, limited to 16 bits, loses its three 32-bit ones.
        EXPECT_EQ(n32, d->IsHardware() ? 3u : 0u);
    }
    EXPECT_EQ(list[2]->GetFlags() & NiDX7DeviceDesc::RENDERS_32_BIT, 0u);
    // Index 3 exists because a hardware device keeps six modes; the one found there must be 32
    // bits wide with no alpha mask.
    EXPECT_EQ(list[0]->GetModes()[3].m_kFormat, NiPixelFormat(0xFF0000, 0xFF00, 0xFF, 0, 32));
}

TEST(NiDX7DeviceEnumerationTest, ListIsBuiltOnceEvenWhenADefaultStaysNull)
{
    FakeDeviceScope scope(gfx::FakeProfile::SecondaryCard());
    // A null default must not be taken for a list that is not built yet, so asking twice may not
    // enumerate twice.
    EXPECT_EQ(NiDX7Devices::GetDefaultWindowedDevice(), nullptr);
    EXPECT_EQ(NiDX7Devices::GetDefaultWindowedDevice(), nullptr);
    const NiDX7DeviceList* first = &NiDX7Devices::GetDeviceList();
    EXPECT_EQ(&NiDX7Devices::GetDeviceList(), first);
    EXPECT_EQ(scope.Count("EnumerateDrivers 0x7"), 1u);
}

TEST(NiDX7DeviceEnumerationTest, NothingUsableGivesAnEmptyListAndNoDefaults)
{
    gfx::FakeProfile profile;
    FakeDeviceScope scope(profile);
    EXPECT_TRUE(NiDX7Devices::GetDeviceList().empty());
    // With no software device either, even the general default has nothing to fall back on.
    EXPECT_EQ(NiDX7Devices::GetDefaultDevice(), nullptr);
    EXPECT_EQ(NiDX7Devices::GetDefaultFullscreenDevice(), nullptr);
}

} // namespace
