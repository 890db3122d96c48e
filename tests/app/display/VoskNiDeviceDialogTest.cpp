// The device dialog's model on its own, and the creation loop with scripted
// and headless front ends.
#include "app/RendererSettingsSupport.h"

#include "app/display/VoskNiDeviceDialog.h"

#include <array>
#include <functional>
#include <memory>

using settingstest::FakeCreator;
using settingstest::RendererSettingsTest;

namespace {

// Each mode is width, height and bits; 16 becomes RGBA16 and every other number RGBA32, so a 24
// here would turn into a 32-bit mode without notice. The caller owns the returned description and
// must delete it.
NiDX7DeviceDesc* MakeDevice(const char* name, bool windowed, std::vector<std::array<std::uint32_t, 3>> modes)
{
    auto* d = new NiDX7DeviceDesc;
    d->m_kName = name;
    d->m_bWindowed = windowed;
    d->m_bHardware = true;
    for (const auto& m : modes) {
        NiPixelFormat format = m[2] == 16 ? NiPixelFormat::RGBA16 : NiPixelFormat::RGBA32;
        d->m_kModes.push_back({m[0], m[1], format});
    }
    return d;
}

// Owns the descriptions behind the raw pointers in its list. The model is given the list's
// address, so a DeviceList is declared before the model and outlives it; a copy would delete the
// same devices twice.
class DeviceList {
public:
    DeviceList()
    {
        // 640 x 480 x 16 stands at index 1 on purpose for the tests: a default selection of 1
        // cannot come from simply taking the first or the last mode.
        list.push_back(MakeDevice("Card on Desk", true, {{800, 600, 32}, {640, 480, 16}, {640, 480, 32}}));
        list.push_back(MakeDevice("Box on Addon", false, {{1024, 768, 16}, {800, 600, 16}}));
    }
    ~DeviceList()
    {
        for (NiDX7DeviceDesc* d : list)
            delete d;
    }
    NiDX7DeviceList list;
};

} // namespace

// Full screen lists the display's own modes only; the standard sizes the
// display shows scaled are not offered, and the chosen mode is the one used.
TEST(DeviceDialogModelTest, ListsTheDisplaysOwnModesOnly)
{
    std::unique_ptr<NiDX7DeviceDesc> device(
        MakeDevice("Card on Desk", true, {{1920, 1080, 32}, {640, 480, 16}}));
    device->m_kModes[1].m_bScaled = true;
    device->m_kModes.push_back({1280, 720, NiPixelFormat::RGBA32});
    NiDX7DeviceList list{device.get()};
    CVoskNiDeviceDialogModel model(&list);
    model.Init();
    using M = CVoskNiDeviceDialogModel;
    model.SelectMode(1);
    const M::Box& modes = model.GetBox(M::RESOLUTION_LIST);
    ASSERT_EQ(modes.items.size(), 2u);
    EXPECT_EQ(modes.items[0].text, "1920 x 1080 x 32 bpp");
    EXPECT_EQ(modes.items[1].text, "1280 x 720 x 32 bpp");
    // The scaled mode is skipped, so row 1 stands for m_kModes[2]. Taking the row number as an
    // index into m_kModes would yield 640 x 480 instead of 1280 x 720.
    model.SelectResolution(1);
    model.Ok();
    ASSERT_TRUE(model.GetSelectedMode());
    EXPECT_EQ(model.GetSelectedMode()->m_uiWidth, 1280u);
    EXPECT_EQ(model.GetSelectedMode()->m_uiHeight, 720u);
}

TEST(DeviceDialogModelTest, ListsFollowTheModeAndPick640x480x16)
{
    DeviceList devices;
    CVoskNiDeviceDialogModel model(&devices.list);
    model.Init();
    using M = CVoskNiDeviceDialogModel;
    // Windowed: only drivers that can render windowed, no resolutions.
    ASSERT_EQ(model.GetBox(M::MODE_LIST).items.size(), 2u);
    EXPECT_EQ(model.GetBox(M::MODE_LIST).selection, 0);
    EXPECT_FALSE(model.IsFullscreen());
    ASSERT_EQ(model.GetBox(M::DRIVER_LIST).items.size(), 1u);
    EXPECT_EQ(model.GetSelectedDriver(), devices.list.front());
    EXPECT_TRUE(model.GetBox(M::RESOLUTION_LIST).items.empty());

    // Full screen: every driver, the modes of the first, 640 x 480 x 16 chosen.
    model.SelectMode(1);
    EXPECT_TRUE(model.IsFullscreen());
    EXPECT_EQ(model.GetBox(M::DRIVER_LIST).items.size(), 2u);
    const M::Box& modes = model.GetBox(M::RESOLUTION_LIST);
    ASSERT_EQ(modes.items.size(), 3u);
    EXPECT_EQ(modes.items[1].text, "640 x 480 x 16 bpp");
    EXPECT_EQ(modes.selection, 1);
    model.SetDeepZ(true);
    model.Ok();
    EXPECT_EQ(model.GetResult(), 1);
    // The choices outlive the dialog: Ok empties the driver box, as checked below, but the chosen
    // mode and the deep z flag can still be read.
    ASSERT_TRUE(model.GetSelectedMode());
    EXPECT_EQ(model.GetSelectedMode()->m_uiWidth, 640u);
    EXPECT_EQ(model.GetSelectedMode()->m_kFormat.GetBitsPerPixel(), 16u);
    EXPECT_TRUE(model.IsDeepZ());
    EXPECT_TRUE(model.GetBox(M::DRIVER_LIST).items.empty());

    // Without 640 x 480 x 16 the first mode is taken; a double click in the
    // driver list confirms with the selections as they stand.
    model.Init();
    model.SelectMode(1);
    // Changing the driver refills the resolution box from the second device, so row 1, chosen for
    // the first device, must not be carried over.
    model.SelectDriver(1);
    EXPECT_EQ(model.GetBox(M::RESOLUTION_LIST).selection, 0);
    model.SelectResolution(1);
    model.DoubleClickDriver();
    EXPECT_EQ(model.GetResult(), 1);
    EXPECT_EQ(model.GetSelectedDriver(), devices.list.back());
    EXPECT_EQ(model.GetSelectedMode()->m_uiWidth, 800u);
    // The first run set this flag to true, so false here shows that the second run started afresh.
    EXPECT_FALSE(model.IsDeepZ());

    model.Init();
    model.Cancel();
    EXPECT_EQ(model.GetResult(), 0);
}

namespace {

// Answers each run with a script step; interactive like a player.
class ScriptedDialog : public CVoskNiDeviceDialogFrontEnd {
public:
    std::vector<std::function<bool(CVoskNiDeviceDialogModel&)>> steps;
    std::vector<std::string> errors;
    // Counts the steps used and is the index of the next one. A test that gives the same dialog a
    // new script must set it back to 0.
    std::size_t runs = 0;

    bool Run(CVoskNiDeviceDialogModel& model) override
    {
        // Running out of steps cancels, so a creation loop that asks once more than the script
        // expects ends instead of reading past the vector.
        if (runs >= steps.size()) {
            model.Cancel();
            return false;
        }
        return steps[runs++](model);
    }
    void ShowError(const char* caption, const char* text) override
    {
        errors.push_back(std::string(caption) + ": " + text);
    }
    bool IsInteractive() const override { return true; }
};

} // namespace

class DeviceDialogTest : public RendererSettingsTest {
protected:
    void SetUp() override
    {
        RendererSettingsTest::SetUp();
        Install(gfx::FakeProfile::SingleCard());
        host.m_pkMain = system->CreateWindow(30, 40, 320, 200);
    }
};

TEST_F(DeviceDialogTest, RetriesAfterAFailureWithoutStencil)
{
    ScriptedDialog dialog;
    // No resolution is selected, so the model's own choice of 640 x 480 x 16 stands.
    const auto fullscreen640 = [](CVoskNiDeviceDialogModel& m) {
        m.SelectMode(1);
        m.Ok();
        return true;
    };
    dialog.steps = {fullscreen640, fullscreen640};
    // One failure for two scripted steps: the first creation fails, the dialog opens again and the
    // second creation succeeds.
    creator.failures = 1;
    bool fullscreen = false;
    NiPointer<NiRenderer> renderer = ShowDeviceDialog(host, true, fullscreen, &dialog);
    ASSERT_TRUE(renderer);
    EXPECT_TRUE(fullscreen);
    ASSERT_EQ(creator.calls.size(), 2u);
    // The two calls differ in 0x4 alone, 0xD against 0x9: the retry is made without the stencil
    // that the first attempt asked for.
    EXPECT_EQ(creator.calls[0].flags, 0x4u | 0x1u | 0x8u);
    EXPECT_EQ(creator.calls[1].flags, 0x1u | 0x8u);
    EXPECT_EQ(creator.calls[1].width, 640u);
    EXPECT_EQ(creator.calls[1].window, host.m_pkMain);
    ASSERT_EQ(dialog.errors.size(), 1u);
    EXPECT_EQ(dialog.errors[0],
              "Korvu04: Renderer Creation Failure: D3D Render Creation Error\nError string from renderer "
              "was:\n\"Creation failed: fake 1\"\n");
    // The main window went back where it was.
    EXPECT_EQ(host.m_kMoves, (std::vector<std::string>{"30,40,320,200 before create 2"}));

    // Windowed with the deep z-buffer, on the render window.
    dialog.runs = 0;
    // Without the reset above, runs would still be 2 against one step and Run would cancel at
    // once. SelectMode is not called, so the windowed mode stays chosen.
    dialog.steps = {[](CVoskNiDeviceDialogModel& m) {
        m.SetDeepZ(true);
        m.Ok();
        return true;
    }};
    renderer = ShowDeviceDialog(host, false, fullscreen, &dialog);
    ASSERT_TRUE(renderer);
    // The first dialog left this variable true, so false proves that the second call wrote it.
    EXPECT_FALSE(fullscreen);
    EXPECT_EQ(creator.calls.back().fullscreen, 0u);
    EXPECT_EQ(creator.calls.back().flags, 0x2u);
    EXPECT_EQ(creator.calls.back().window, host.m_pkRender);

    // Cancel gives no renderer.
    dialog.runs = 0;
    dialog.steps.clear();
    EXPECT_FALSE(ShowDeviceDialog(host, false, fullscreen, &dialog));
}

TEST_F(DeviceDialogTest, HeadlessAnswersDefaultsAndStopsAfterOneFailure)
{
    CVoskNiHeadlessDeviceDialog headless;
    bool fullscreen = true;
    NiPointer<NiRenderer> renderer = ShowDeviceDialog(host, false, fullscreen, &headless);
    ASSERT_TRUE(renderer);
    EXPECT_FALSE(fullscreen);
    EXPECT_STREQ(creator.calls.back().device->GetName(), "Fake T&L HAL on Fake 3D card");

    // A creation that always fails ends after one attempt.
    CVoskNiHeadlessDeviceDialog failing;
    // Far more failures than any sensible number of attempts, so a loop that kept retrying would
    // show up as extra calls.
    creator.failures = 1000;
    const std::size_t before = creator.calls.size();
    EXPECT_FALSE(ShowDeviceDialog(host, false, fullscreen, &failing));
    EXPECT_EQ(creator.calls.size(), before + 1);
    EXPECT_LE(failing.GetRunCount(), 2u);
    // This looks for a part of the text, so a longer number such as 1000 after "fake " would match
    // too.
    EXPECT_NE(failing.GetLastError().find("Creation failed: fake 1"), std::string::npos);
}

TEST_F(DeviceDialogTest, EngineRoadFromTheFrameFields)
{
    NiPointer<NiRenderer> renderer;
    bool hardware = true;
    bool fullscreen = true;
    // The dialog is asked for here as well, but a bit depth of 16 is given, so the frame's fields
    // decide and no front end has to be passed.
    CreateRendererFromSettings(renderer, host, true, 16, 800, 600, true, false, hardware, fullscreen);
    ASSERT_TRUE(renderer);
    EXPECT_EQ(creator.calls.back().fullscreen, 1u);
    EXPECT_EQ(creator.calls.back().width, 800u);
    EXPECT_EQ(creator.calls.back().flags, 0x1u | 0x4u | 0x40u | 0x8u);
    EXPECT_EQ(creator.calls.back().device, NiDX7Devices::GetDefaultFullscreenDevice());
    EXPECT_TRUE(hardware);

    fullscreen = false;
    CreateRendererFromSettings(renderer, host, false, 0, 0, 0, false, true, hardware, fullscreen);
    EXPECT_EQ(creator.calls.back().fullscreen, 0u);
    EXPECT_EQ(creator.calls.back().window, host.m_pkRender);
    EXPECT_EQ(creator.calls.back().device, NiDX7Devices::GetDefaultWindowedDevice());

    // Software: the engine's last-resort device; the renderer says it is not
    // hardware.
    hardware = false;
    fullscreen = true;
    CreateRendererFromSettings(renderer, host, false, 0, 0, 0, false, true, hardware, fullscreen);
    // The size went in as 0 x 0, so the width of 640 is a default filled in for full screen.
    EXPECT_EQ(creator.calls.back().width, 640u);
    EXPECT_EQ(creator.calls.back().device, NiDX7Devices::GetDefaultDevice());
    EXPECT_FALSE(hardware);

    // With the dialog asked for and no bit depth, the dialog decides.
    CVoskNiHeadlessDeviceDialog headless;
    // fullscreen is still true from the software case; the headless dialog's windowed default is
    // what turns it to false.
    CreateRendererFromSettings(renderer, host, true, 0, 0, 0, false, true, hardware, fullscreen, &headless);
    EXPECT_EQ(headless.GetRunCount(), 1u);
    EXPECT_FALSE(fullscreen);
}
