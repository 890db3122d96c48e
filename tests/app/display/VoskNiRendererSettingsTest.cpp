// Renderer settings against fake display systems: vendors and their chosen
// devices, every result code, creating and changing the renderer with its
// fall-back.
#include "app/RendererSettingsSupport.h"
#include "app/display/VoskNiDeviceDesc.h"

using settingstest::FakeCreator;
using settingstest::RendererSettingsTest;

TEST_F(RendererSettingsTest, VendorsGroupDevicesAndChooseThem)
{
    Install(gfx::FakeProfile::SecondaryCard());
    ASSERT_EQ(setup.GetVendorCount(), 2u);
    CVoskNiDeviceVendor* primary = setup.GetVendorAt(0);
    CVoskNiDeviceVendor* addon = setup.GetVendorAt(1);
    EXPECT_STREQ(primary->GetName().GetChars(), "Fake 2D card");
    EXPECT_STREQ(addon->GetName().GetChars(), "Fake add-on 3D card");
    EXPECT_EQ(setup.GetDefaultVendor(), primary);
    // The 2D card has only its software device; the add-on card only its
    // hardware device, full screen.
    ASSERT_EQ(primary->GetDeviceCount(), 1u);
    EXPECT_EQ(primary->GetSoftwareDevice(), primary->GetDeviceAt(0));
    EXPECT_EQ(primary->GetWindowedDevice(), primary->GetDeviceAt(0));
    EXPECT_EQ(primary->GetFullscreenDevice(), primary->GetDeviceAt(0));
    EXPECT_EQ(addon->GetSoftwareDevice(), nullptr);
    EXPECT_EQ(addon->GetWindowedDevice(), nullptr);
    EXPECT_TRUE(addon->GetFullscreenDevice()->GetDevice()->IsHardware());

    // Defaults: the default vendor at 640 x 480 x 32, hardware, full screen.
    const CVoskNiRendererSettings& s = setup.GetCurrentSettings();
    EXPECT_STREQ(s.m_kVendor.GetChars(), "Fake 2D card");
    EXPECT_EQ(s.m_uiMode, 5u);
    EXPECT_EQ(s.m_uiDepth, 1u);
    EXPECT_TRUE(s.m_bHardware && s.m_bFullscreen && !s.m_bStencil && !s.m_bSpare);
    EXPECT_EQ(s.m_uiZDepth, 0xFFFFFFFFu);

    // One card: the transform-and-lighting device for both windowed and full
    // screen, the emulation device as software; its support table follows
    // the modes.
    Install(gfx::FakeProfile::SingleCard());
    ASSERT_EQ(setup.GetVendorCount(), 1u);
    CVoskNiDeviceVendor* card = setup.GetVendorAt(0);
    ASSERT_EQ(card->GetDeviceCount(), 3u);
    EXPECT_STREQ(card->GetWindowedDevice()->GetDevice()->GetName(), "Fake T&L HAL on Fake 3D card");
    EXPECT_EQ(card->GetFullscreenDevice(), card->GetWindowedDevice());
    EXPECT_FALSE(card->GetSoftwareDevice()->GetDevice()->IsHardware());
    const CVoskNiDeviceDesc* device = card->GetWindowedDevice();
    EXPECT_TRUE(device->IsSupported(5, 0));
    EXPECT_TRUE(device->IsSupported(8, 1));
    EXPECT_FALSE(device->IsSupported(9, 1));
    EXPECT_FALSE(device->IsSupported(12, 0));
    EXPECT_FALSE(device->IsSupported(5, 2));
    EXPECT_STREQ(CVoskNiDeviceDesc::VendorOf("HAL").GetChars(), "Unknown");
    EXPECT_STREQ(CVoskNiDeviceDesc::VendorOf("A on B on C").GetChars(), "B on C");
}

TEST_F(RendererSettingsTest, ValidationCodes)
{
    gfx::FakeProfile profile = gfx::FakeProfile::SecondaryCard();
    // 800 x 600 only in 16 bits on the add-on card.
    auto& modes = profile.drivers[1].modes;
    modes.erase(std::remove_if(modes.begin(), modes.end(),
                               [](const gfx::FakeMode& m) { return m.width == 800 && m.bits == 32; }),
                modes.end());
    Install(profile);

    const auto make = [](const char* vendor, std::uint32_t mode, std::uint32_t depth, bool hardware,
                         bool fullscreen) {
        CVoskNiRendererSettings s;
        s.m_kVendor = vendor;
        s.m_uiMode = mode;
        s.m_uiDepth = depth;
        s.m_bHardware = hardware;
        s.m_bFullscreen = fullscreen;
        return s;
    };
    const char* addon = "Fake add-on 3D card";
    const struct {
        CVoskNiRendererSettings settings;
        std::uint32_t code;
        const char* text;
    } cases[] = {
        {make(addon, 5, 1, true, true), 0, ""},
        {make("", 7, 0, false, false), 0, ""},
        {make("Fake 2D card", 5, 0, true, true), 1, ""},
        {make(addon, 9, 1, true, true), 3, "Illegal Resolution (1152x764x32)"},
        {make(addon, 12, 0, true, true), 3, "Illegal Resolution (0x0x16)"},
        {make(addon, 0xFFFFFFFF, 1, true, true), 3, "Illegal Resolution (0x0x32)"},
        {make(addon, 7, 1, true, true), 4, "Illegal Bitdepth (800x600x32)"},
        {make(addon, 5, 2, true, true), 4, "Illegal Bitdepth (640x480x0)"},
        {make(addon, 5, 0xFFFFFFFF, true, true), 4, "Illegal Bitdepth (640x480x0)"},
        {make("Nobody", 5, 1, true, true), 5, "Unknown Vendor: \"Nobody\""},
        {make("fake add-on 3d card", 5, 1, true, true), 5, "Unknown Vendor: \"fake add-on 3d card\""},
        {make(addon, 5, 1, true, false), 10,
         "Vendor: \"Fake add-on 3D card\" has no suitable windowed device"},
        {make(addon, 5, 1, false, true), 11,
         "Vendor: \"Fake add-on 3D card\" has no suitable software device"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(setup.CheckRendererSettings(c.settings), c.code)
            << c.settings.m_kVendor.GetChars() << " mode " << c.settings.m_uiMode << " depth "
            << c.settings.m_uiDepth;
        EXPECT_STREQ(setup.GetErrorText().GetChars(), c.text);
    }

    // An empty vendor name is the default vendor's, written back.
    CVoskNiRendererSettings s = make("", 5, 1, false, true);
    CVoskNiDeviceDesc* device = nullptr;
    std::uint32_t w = 0, h = 0;
    EXPECT_EQ(setup.ResolveRendererSettings(s, device, w, h), 0u);
    EXPECT_STREQ(s.m_kVendor.GetChars(), "Fake 2D card");
    EXPECT_EQ(w, 640u);
    EXPECT_EQ(h, 480u);

    host.m_uiType = 1;
    EXPECT_EQ(setup.CheckRendererSettings(make(addon, 5, 1, true, true)), 2u);
    EXPECT_STREQ(setup.GetErrorText().GetChars(), "Invalid renderer type (m_eRenderer): 0x1");
    host.m_uiType = 0;

    // No full-screen device on a vendor.
    for (NiDX7DeviceDesc* d : NiDX7Devices::GetDeviceList())
        d->m_bFullscreen = false;
    setup.EnumerateDisplayVendors();
    EXPECT_EQ(setup.CheckRendererSettings(make(addon, 5, 1, true, true)), 9u);
    EXPECT_STREQ(setup.GetErrorText().GetChars(),
                 "Vendor: \"Fake add-on 3D card\" has no suitable fullscreen device");

    // No devices at all: no default vendor.
    Install(gfx::FakeProfile());
    EXPECT_EQ(setup.GetVendorCount(), 0u);
    EXPECT_EQ(setup.CheckRendererSettings(make("", 5, 1, true, true)), 8u);
    EXPECT_STREQ(setup.GetErrorText().GetChars(), "No default Vendor.");
    EXPECT_EQ(setup.CheckRendererSettings(make(addon, 5, 1, true, true)), 5u);
}

TEST_F(RendererSettingsTest, CreatesFullscreenAndWindowedRenderers)
{
    Install(gfx::FakeProfile::SingleCard());
    NiPointer<NiCamera> camera = new NiCamera;
    CVoskNiRendererSettings s = setup.GetCurrentSettings();
    s.m_bStencil = true;
    ASSERT_EQ(setup.CreateRendererFromSettings(s), 0u);
    ASSERT_TRUE(host.GetRenderer());
    EXPECT_EQ(camera->GetRenderer(), host.GetRenderer());
    ASSERT_EQ(creator.calls.size(), 1u);
    const FakeCreator::Call& full = creator.calls[0];
    EXPECT_EQ(full.fullscreen, 1u);
    EXPECT_EQ(full.width, 640u);
    EXPECT_EQ(full.height, 480u);
    EXPECT_EQ(full.flags, 0x1u | 0x2u | 0x4u | 0x10u);
    EXPECT_EQ(full.window, host.m_pkMain);
    EXPECT_STREQ(full.device->GetName(), "Fake T&L HAL on Fake 3D card");
    EXPECT_FALSE(host.m_bCursor);
    EXPECT_TRUE(host.m_bHardware);
    EXPECT_EQ(host.m_uiBitDepth, 32u);
    EXPECT_TRUE(host.GetRenderer()->GetAccumulator());
    EXPECT_TRUE(setup.GetCurrentSettings().IsSameAs(s));

    // Windowed, 16 bits, shallow z-buffer: the main window takes the mode's
    // size before the renderer is made on the render window.
    s.m_bFullscreen = false;
    s.m_bStencil = false;
    s.m_uiMode = 7;
    s.m_uiDepth = 0;
    ASSERT_EQ(setup.ChangeRendererSettings(s), 0u);
    ASSERT_EQ(creator.calls.size(), 2u);
    EXPECT_EQ(host.m_kMoves, (std::vector<std::string>{"0,0,800,600 before create 2"}));
    EXPECT_EQ(creator.calls[1].fullscreen, 0u);
    EXPECT_EQ(creator.calls[1].window, host.m_pkRender);
    EXPECT_EQ(creator.calls[1].flags, 0x1u | 0x8u);
    EXPECT_TRUE(host.m_bCursor);
    EXPECT_EQ(host.m_uiBitDepth, 16u);
    EXPECT_EQ(camera->GetRenderer(), host.GetRenderer());

    // A hardware request on a device without hardware rasterisation: code 1,
    // and the current hardware flag reads false.
    Install(gfx::FakeProfile::SecondaryCard());
    CVoskNiRendererSettings soft = setup.GetCurrentSettings();
    EXPECT_EQ(setup.CreateRendererFromSettings(soft), 1u);
    EXPECT_FALSE(setup.GetCurrentSettings().m_bHardware);
    EXPECT_FALSE(host.m_bHardware);
    camera = nullptr;
}

TEST_F(RendererSettingsTest, ChangeComparesAllSettingsAndFallsBack)
{
    Install(gfx::FakeProfile::SingleCard());
    ASSERT_TRUE(setup.CreateRenderer());
    NiRenderer* first = host.GetRenderer();
    ASSERT_TRUE(first);

    // Equal settings (the z depth that follows the colour depth included)
    // change nothing; the spare flag alone makes a difference.
    CVoskNiRendererSettings same = setup.GetCurrentSettings();
    same.m_uiZDepth = 1;
    EXPECT_EQ(setup.ChangeRendererSettings(same), 0u);
    EXPECT_EQ(host.GetRenderer(), first);
    EXPECT_EQ(creator.calls.size(), 1u);
    CVoskNiRendererSettings spare = setup.GetCurrentSettings();
    spare.m_bSpare = true;
    EXPECT_EQ(setup.ChangeRendererSettings(spare), 0u);
    EXPECT_EQ(creator.calls.size(), 2u);
    EXPECT_TRUE(setup.GetCurrentSettings().m_bSpare);

    // A validation failure leaves the renderer in place.
    CVoskNiRendererSettings bad = spare;
    bad.m_uiMode = 9;
    NiRenderer* current = host.GetRenderer();
    EXPECT_EQ(setup.ChangeRendererSettings(bad), 3u);
    EXPECT_EQ(host.GetRenderer(), current);

    // A failed creation falls back to the previous settings and keeps the
    // failure's text.
    CVoskNiRendererSettings other = spare;
    other.m_uiMode = 8;
    creator.failures = 1;
    EXPECT_EQ(setup.ChangeRendererSettings(other), 7u);
    ASSERT_TRUE(host.GetRenderer());
    EXPECT_EQ(creator.calls.back().width, 640u);
    EXPECT_EQ(setup.GetCurrentSettings().m_uiMode, 5u);
    EXPECT_STREQ(setup.GetErrorText().GetChars(),
                 "D3D Render Creation Error\nError string from renderer was:\n\"Creation failed: fake 1\"\n");

    // Both failing: code 12 with the first failure's text.
    creator.failures = 2;
    EXPECT_EQ(setup.ChangeRendererSettings(other), 12u);
    EXPECT_FALSE(host.GetRenderer());
    EXPECT_STREQ(setup.GetErrorText().GetChars(),
                 "D3D Render Creation Error\nError string from renderer was:\n\"Creation failed: fake 2\"\n"
                 "Unable to recreate renderer with previous settings.");
}

TEST_F(RendererSettingsTest, RendererHeldElsewhereIsKept)
{
    Install(gfx::FakeProfile::SingleCard());
    ASSERT_TRUE(setup.CreateRenderer());
    NiPointer<NiCamera> camera = new NiCamera;
    camera->SetRenderer(host.GetRenderer());
    NiPointer<NiRenderer> held = host.GetRenderer();
    CVoskNiRendererSettings other = setup.GetCurrentSettings();
    other.m_uiMode = 7;
    EXPECT_EQ(setup.ChangeRendererSettings(other), 6u);
    EXPECT_EQ(host.GetRenderer(), held.Get());
    EXPECT_EQ(camera->GetRenderer(), held.Get());
    EXPECT_STREQ(setup.GetErrorText().GetChars(),
                 "Cannot free current renderer.\nExternal references to the renderer exist.");
    held = nullptr;
    // The cameras' references alone do not count.
    EXPECT_EQ(setup.ChangeRendererSettings(other), 0u);
    EXPECT_EQ(camera->GetRenderer(), host.GetRenderer());
    camera = nullptr;
}

// The display's own modes are told from the standard sizes it shows scaled
// in a larger one: both can be set, only the own ones are the display's. The
// window's size is the one it has now.
TEST_F(RendererSettingsTest, OwnModesAndTheWindowsSize)
{
    gfx::FakeProfile profile = gfx::FakeProfile::SingleCard();
    for (gfx::FakeMode& mode : profile.drivers[0].modes)
        mode.scaled = mode.width != 1024;
    Install(profile);
    const CVoskNiDeviceDesc* device = setup.GetDefaultVendor()->GetFullscreenDevice();
    EXPECT_TRUE(device->IsSupported(7, 1));
    EXPECT_FALSE(device->IsOwnMode(7, 1));
    EXPECT_TRUE(device->IsOwnMode(8, 0));
    EXPECT_TRUE(device->IsOwnMode(8, 1));
    EXPECT_FALSE(device->IsOwnMode(12, 1));
    CVoskNiRendererSettings settings = setup.GetCurrentSettings();
    for (const auto& [mode, own] :
         {std::pair{5u, false}, std::pair{7u, false}, std::pair{8u, true}, std::pair{10u, false}}) {
        settings.m_uiMode = mode;
        EXPECT_EQ(setup.IsDisplayOwnMode(settings), own) << mode;
    }
    settings.m_kVendor = VoskString("No such card");
    settings.m_uiMode = 8;
    EXPECT_FALSE(setup.IsDisplayOwnMode(settings));
    EXPECT_EQ(CVoskNiDeviceDesc::ModeOfSize(1024, 768), 8u);
    EXPECT_EQ(CVoskNiDeviceDesc::ModeOfSize(1920, 1080), CVoskNiDeviceDesc::MODE_COUNT);

    std::uint32_t width = 0, height = 0;
    EXPECT_FALSE(setup.GetWindowSize(width, height)) << "the host's window is no window of the system";
    host.m_pkMain = system->CreateWindow(0, 0, 1024, 768);
    ASSERT_TRUE(setup.GetWindowSize(width, height));
    EXPECT_EQ(width, 1024u);
    EXPECT_EQ(height, 768u);
    system->ResizeWindow(host.m_pkMain, 800, 600);
    ASSERT_TRUE(setup.GetWindowSize(width, height));
    EXPECT_EQ(width, 800u);
    EXPECT_EQ(height, 600u);
}

// The menus and the start-up's display check store display modes by index.
TEST(DisplayModeTableTest, ModesTheMenusStoreKeepTheirSizes)
{
    const struct {
        std::uint32_t mode, width, height;
    } modes[] = {{5, 640, 480}, {7, 800, 600}, {8, 1024, 768}, {10, 1280, 1024}, {11, 1600, 1200}};
    for (const auto& m : modes) {
        EXPECT_EQ(CVoskNiDeviceDesc::RESOLUTIONS[m.mode].m_uiWidth, m.width) << m.mode;
        EXPECT_EQ(CVoskNiDeviceDesc::RESOLUTIONS[m.mode].m_uiHeight, m.height) << m.mode;
    }
}
