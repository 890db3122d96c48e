// Engine layer of the application object (see VoskNiApplication.h).
#include "app/VoskNiApplication.h"

#include "app/AppDataPath.h"
#include "app/VoskInputNames.h"
#include "app/VoskInputProperty.h"
#include "app/VoskNiGeometryCache.h"
#include "app/VoskNiTextureCache.h"
#include "engine/render/NiCamera.h"
#include "engine/render/NiClusterAccumulator.h"
#include "engine/render/NiRenderer.h"
#include "engine/render/device/NiDX7DeviceDesc.h"
#include "foundation/VoskIniFile.h"
#include "foundation/VoskIniFileSystem.h"
#include "foundation/VoskVfs.h"
#include "platform/PlatformFile.h"

#include <cstring>

namespace {

// Brings the application up in numbered stages, creates its renderer from a settings record,
// splits each frame into an update and two render passes, and looks after the main settings file.
// Initialize takes the default renderer settings first, lets ConfigureFromIni change them, and
// only then starts the base engine. Path requests made through the installed resolver reach the
// running application's virtual ResolvePath, so a derived class can redirect them. The settings
// file is examined on disk before it is first opened, and that result decides whether SaveRootIni
// may write it at destruction.
struct ModeSize {
    std::uint32_t width;
    std::uint32_t height;
};

// Resolution table of the renderer settings (index 9 really is 1152 x 764).
constexpr ModeSize kModes[12] = {{320, 200},  {320, 240},  {400, 300},   {512, 384},
                                 {640, 400},  {640, 480},  {720, 480},   {800, 600},
                                 {1024, 768}, {1152, 764}, {1280, 1024}, {1600, 1200}};

// Every data path of the program goes through the running application's rule.
void ApplicationResolvePath(VoskString& out, const VoskString& name, const char* kind)
{
    // The cast also gives null when no application is registered or it is of another kind; the
    // plain rule then applies, so paths can be resolved without this layer.
    if (auto* app = dynamic_cast<CVoskNiApplication*>(GetApplication()))
        app->ResolvePath(out, name, kind);
    else
        AppResolveDataPath(out, name, kind);
}

} // namespace

// Null names become empty strings. An empty settings file name makes SaveRootIni return false, so
// such an application writes nothing back.
CVoskNiApplication::CVoskNiApplication(std::uint32_t platformMode, const char* appName, const char* iniName,
                                       std::uint32_t width, std::uint32_t height, std::uint32_t bitDepth)
    : NiApplication(platformMode, appName, width, height, 0, 0, bitDepth), m_kAppName(appName ? appName : ""),
      m_kIniName(iniName ? iniName : "")
{
    m_kBackgroundColor = NiColor(0.0f, 0.0f, 0.0f);
    m_spGeometryCache = new CVoskNiGeometryCache("CVoskNiApplication", false, false);
    m_spTextureCache = new CVoskNiTextureCache("CVoskNiApplication");
    AppSetDataPathResolver(&ApplicationResolvePath);
}

CVoskNiApplication::~CVoskNiApplication()
{
    // Saving comes first, while m_spRootIni still holds the file with the keys added in memory and
    // the path resolver is still installed.
    SaveRootIni();
    m_spRootIni = nullptr;
    // The resolver looks up the application object, so it is taken out before that object is gone.
    AppSetDataPathResolver(nullptr);
    m_spTextureCache = nullptr;
    // The purge follows the release of m_spRootIni, so this layer's own reference no longer counts
    // as a use of the file.
    CVoskIniFileSystem::PurgeUnused();
    m_spGeometryCache = nullptr;
}

// ------------------------------------------------------------------ start-up

bool CVoskNiApplication::Initialize()
{
    // The state is set before each stage, so after a false return it still names the stage that
    // failed: 2, for example, when NiApplication::Initialize fails.
    m_uiStartupState = VOSKAPP_STATE_DEVICES;
    // This must precede ConfigureFromIni, because it replaces m_kSettings as a whole and would
    // wipe out values taken from the settings file.
    EnumerateDisplayVendors();
    {
        // The block ends this local reference early; the file stays open through m_spRootIni,
        // which GetRootIni sets.
        CVoskRCPtr<CVoskIniFile> ini;
        GetRootIni(ini);
        if (!ConfigureFromIni(ini.Get()))
            return false;
    }
    if (!BeforeEngineInitialize())
        return false;
    m_uiStartupState = VOSKAPP_STATE_ENGINE;
    if (!NiApplication::Initialize())
        return false;
    m_uiStartupState = VOSKAPP_STATE_RESOURCES;
    LoadFonts(m_pkFontMgr);
    if (!AfterEngineInitialize())
        return false;
    m_uiStartupState = VOSKAPP_STATE_RUNNING;
    return true;
}

void CVoskNiApplication::EnumerateDisplayVendors()
{
    // The devices are grouped by their driver; this platform has one display
    // driver, so the settings start from the defaults with the default vendor.
    NiDX7Devices::GetDeviceList();
    SelectDefaultVendor();
    m_kSettings = CVoskNiRendererSettings();
    AdjustDefaultRendererSettings(m_kSettings);
}

// An index of 12 or more gives 0 x 0, which CreateRendererFromSettings recognises by the zero
// width. Index 7 gives 800 x 600.
void CVoskNiApplication::GetModeSize(std::uint32_t mode, std::uint32_t& width, std::uint32_t& height)
{
    width = mode < 12 ? kModes[mode].width : 0;
    height = mode < 12 ? kModes[mode].height : 0;
}

// Failure codes tell how far it got. After 2 (renderer type) or 3 (resolution) the current
// renderer is untouched; after 6 it is kept too, but OnRendererReleasing has already run; after 7
// the old renderer has been released and the camera has none.
std::uint32_t CVoskNiApplication::CreateRendererFromSettings(const CVoskNiRendererSettings& settings)
{
    m_kRendererError = VoskString();
    if (m_uiRendererType != 0) {
        m_kRendererError = VoskString("Invalid renderer type (m_eRenderer): ") + VoskString("0x1");
        return 2;
    }
    const NiDX7DeviceDesc* device = settings.m_bHardware
                                        ? (settings.m_bFullscreen ? NiDX7Devices::GetDefaultFullscreenDevice()
                                                                  : NiDX7Devices::GetDefaultWindowedDevice())
                                        : NiDX7Devices::GetDefaultDevice();
    std::uint32_t width = 0, height = 0;
    GetModeSize(settings.m_uiMode, width, height);
    if (width == 0) {
        m_kRendererError = VoskString("Illegal Resolution");
        return 3;
    }
    std::uint32_t flags = NIAPP_CREATE_DEFAULT;
    // All ones makes the depth buffer follow the colour depth: with m_uiDepth 1, z becomes 1 and
    // the deep buffer is requested. An explicit m_uiZDepth of 0 leaves that flag out even with
    // 32-bit colour.
    const std::uint32_t z = settings.m_uiZDepth == 0xFFFFFFFFu ? settings.m_uiDepth : settings.m_uiZDepth;
    if (z == 1)
        flags |= NIAPP_CREATE_DEEP_Z;
    if (settings.m_bStencil)
        flags |= NIAPP_CREATE_STENCIL;
    flags |= settings.m_uiDepth == 0 ? NIAPP_CREATE_16BIT : NIAPP_CREATE_32BIT;

    // The hook runs before the reference count is tested, which gives a derived class the chance
    // to drop its own references; one still held ends the call with code 6.
    OnRendererReleasing();
    // One reference is m_spRenderer itself, so a count of 2 or more means that clearing the member
    // would not free the renderer.
    if (m_spRenderer && m_spRenderer->GetRefCount() >= 2) {
        m_kRendererError =
            VoskString("Cannot free current renderer.\nExternal references to the renderer exist.");
        return 6;
    }
    // The camera is detached before the renderer is released, so it is not left pointing at the
    // old one if creation fails below.
    if (m_spCamera)
        m_spCamera->SetRenderer(nullptr);
    m_spRenderer = nullptr;

    NiRendererCreateFunction create = NiGetRendererCreateFunction();
    void* main = plat::GetDeviceWindow(GetWindowReference());
    NiPointer<NiRenderer> renderer;
    // Without a registered create function the renderer stays null and the call ends with code 7.
    if (create) {
        if (settings.m_bFullscreen) {
            renderer = create(true, width, height, flags, main, main, device);
        } else {
            // The window is given the size of the mode before the windowed renderer is created on
            // its render window.
            plat::MoveWindow(GetWindowReference(), 0, 0, std::int32_t(width), std::int32_t(height), true);
            renderer = create(false, width, height, flags, plat::GetDeviceWindow(GetRenderWindowReference()),
                              main, device);
        }
    }
    if (!renderer) {
        m_kRendererError = VoskString("D3D Render Creation Error\nError string from renderer was:\n\"\"\n");
        return 7;
    }
    m_spRenderer = renderer;
    m_kSettings = settings;
    m_spRenderer->SetClearColor(m_kBackgroundColor);
    m_spRenderer->SetAccumulator(new NiAlphaAccumulator);
    // The requested value gives way to what the new renderer reports, so the stored settings
    // describe the renderer in use.
    m_kSettings.m_bHardware = (m_spRenderer->GetFlags() & 0x8) != 0;
    m_bHardware = m_kSettings.m_bHardware;
    m_bFullscreen = m_kSettings.m_bFullscreen;
    m_uiBitDepth = m_kSettings.m_uiDepth == 0 ? 16 : 32;
    // Full screen hides the cursor; a window shows it.
    if (m_bFullscreen)
        while (plat::ShowCursor(false) >= 0) {
        }
    else
        while (plat::ShowCursor(true) < 0) {
        }
    // The camera is connected before OnRendererCreated, so an override of that hook can already
    // use it with the new renderer.
    if (m_spCamera)
        m_spCamera->SetRenderer(m_spRenderer);
    OnRendererCreated(m_spRenderer);
    return (m_spRenderer->GetFlags() & 0x8) != 0 || !settings.m_bHardware ? 0 : 1;
}

bool CVoskNiApplication::CreateRenderer()
{
    // A non-zero type goes to the base class, since CreateRendererFromSettings would refuse it
    // with code 2.
    if (m_uiRendererType != 0)
        return NiApplication::CreateRenderer();
    if (CreateRendererFromSettings(m_kSettings) > 1)
        return false;
    m_spRenderer->SetAccumulator(new NiAlphaAccumulator);
    return true;
}

// ------------------------------------------------------------------ the frame

void CVoskNiApplication::OnIdle()
{
    // The counter starts at -1, so the first frame is number 0. It is raised before the base call,
    // so everything run in this frame sees the same number.
    ++m_iFrameCounter;
    NiApplication::OnIdle();
    UpdateFrame();
    RenderFrame();
}

void CVoskNiApplication::RenderFrame()
{
    if (m_spCamera)
        m_spCamera->ClearViewport(0x5);
    // Code called from the passes can tell them apart by GetStartupState: it reads 5 during pass 0
    // and the saved state, normally 4, during pass 1. Restoring it here also keeps the state of a
    // running application intact between frames.
    const std::uint32_t state = m_uiStartupState;
    m_uiStartupState = VOSKAPP_STATE_RENDER_PASS0;
    RenderPass(0);
    m_uiStartupState = state;
    RenderPass(1);
    if (m_spCamera)
        m_spCamera->Present();
}

// Escape asks the application to quit. The tilde key is only reported as handled, and a null
// control or another key returns false.
bool CVoskNiApplication::OnKeyDown(CVoskInputDevice*, CVoskInputProperty* control)
{
    if (control && control->GetId() == KEYB_ESC) {
        PostQuit();
        return true;
    }
    return control && control->GetId() == KEYB_TILDE;
}

bool CVoskNiApplication::OnStateFlag(std::uint32_t, std::uint32_t b)
{
    m_ucStateFlag = std::uint8_t(b);
    return false;
}

// ------------------------------------------------------------------ paths and the main settings file

void CVoskNiApplication::ResolvePath(VoskString& out, const VoskString& name, const char* kind)
{
    AppResolveDataPath(out, name, kind);
}

void CVoskNiApplication::GetDataPath(VoskString& out, const VoskString& name, const char* kind)
{
    ResolvePath(out, name, kind);
}

void CVoskNiApplication::GetRootIniPath(VoskString& out) { GetDataPath(out, m_kIniName, "root"); }

void CVoskNiApplication::GetRootIni(CVoskRCPtr<CVoskIniFile>& out)
{
    VoskString path;
    GetRootIniPath(path);
    // The check has to come before OpenRef so that it judges the file as it was found on disk.
    if (!m_bRootIniChecked)
        CheckRootIniOnDisk();
    CVoskIniFileSystem::OpenRef(out, path.GetChars());
    // The layer keeps the file open until it is written back, so the keys
    // added in memory meanwhile are not lost when other holders let go.
    if (!m_spRootIni.IsValid())
        m_spRootIni = out;
}

// Runs once for the object: the result stays for its lifetime, and later changes to the file on
// disk are not noticed.
void CVoskNiApplication::CheckRootIniOnDisk()
{
    m_bRootIniChecked = true;
    m_bRootIniDamaged = false;
    VoskString path;
    GetRootIniPath(path);
    char real[1024];
    if (!VfsResolvePath(VfsPrefixedPath(path.GetChars()).c_str(), real, sizeof(real))) {
        // Missing (it is made with the defaults), unless something stands there
        // that the file system cannot resolve as a file.
        PlatformEntryInfo info;
        // If nothing exists at the path the file does not count as damaged, so a later save may
        // create it; a directory there does count.
        m_bRootIniDamaged = PlatformPathInfo(path.GetChars(), info) && info.kind != PlatformEntryKind::File;
        return;
    }
    PlatformEntryInfo info;
    if (!PlatformPathInfo(real, info) || info.kind != PlatformEntryKind::File) {
        m_bRootIniDamaged = true;
        return;
    }
    const int fd = PlatformFileOpen(real, PlatformOpenRead);
    if (fd < 0) {
        m_bRootIniDamaged = true;
        return;
    }
    // A settings text holds no NUL byte: one means the file is not what it
    // should be, and parsing would lose everything after it.
    char buffer[4096];
    // The file is scanned to its end in blocks of 4096 bytes. An empty file ends at the first read
    // and counts as undamaged.
    for (;;) {
        const std::ptrdiff_t n = PlatformFileRead(fd, buffer, sizeof(buffer));
        if (n < 0) {
            m_bRootIniDamaged = true;
            break;
        }
        if (n == 0)
            break;
        if (std::memchr(buffer, '\0', std::size_t(n))) {
            m_bRootIniDamaged = true;
            break;
        }
    }
    // Each way out of the loop passes here, so the descriptor is closed after a read error as
    // well.
    PlatformFileClose(fd);
}

bool CVoskNiApplication::SaveRootIni()
{
    if (m_kIniName.GetLength() == 0)
        return false;
    if (!m_bRootIniChecked)
        CheckRootIniOnDisk();
    // A damaged file is refused before it is opened, so what the player has on disk is not
    // overwritten with defaults.
    if (m_bRootIniDamaged)
        return false;
    CVoskRCPtr<CVoskIniFile> ini;
    GetRootIni(ini);
    return ini.IsValid() && ini->Save();
}

// ------------------------------------------------------------------ defaults of the layer's operations

void CVoskNiApplication::LoadFonts(CVoskNiFontMgr*) {}
// These three return true so that Initialize goes on; an override that returns false stops the
// start-up at its stage.
bool CVoskNiApplication::BeforeEngineInitialize() { return true; }
bool CVoskNiApplication::AfterEngineInitialize() { return true; }
bool CVoskNiApplication::ConfigureFromIni(CVoskIniFile*) { return true; }
void CVoskNiApplication::UpdateFrame() {}
void CVoskNiApplication::AdjustDefaultRendererSettings(CVoskNiRendererSettings&) {}
void CVoskNiApplication::SelectDefaultVendor() {}
void CVoskNiApplication::OnRendererReleasing() {}
void CVoskNiApplication::OnRendererCreated(NiRenderer*) {}
void CVoskNiApplication::RenderPass(std::uint32_t) {}
