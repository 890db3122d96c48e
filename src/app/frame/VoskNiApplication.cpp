// Engine layer of the application object (see VoskNiApplication.h).
#include "app/frame/VoskNiApplication.h"

#include "app/frame/AppDataPath.h"
#include "app/frame/AppScreenCapture.h"
#include "app/input/VoskInputNames.h"
#include "app/input/VoskInputProperty.h"
#include "app/scene/VoskNiGeometryCache.h"
#include "app/scene/VoskNiTextureCache.h"
#include "engine/render/NiCamera.h"
#include "engine/render/NiClusterAccumulator.h"
#include "engine/render/NiRenderer.h"
#include "foundation/VoskIniFile.h"
#include "foundation/VoskIniFileReader.h"
#include "foundation/VoskIniFileSystem.h"
#include "foundation/VoskLoadReport.h"
#include "foundation/VoskVfs.h"
#include "platform/system/PlatformFile.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

// Every data path of the program goes through the running application's rule.
void ApplicationResolvePath(VoskString& out, const VoskString& name, const char* kind)
{
    // The cast gives null both when no application exists and when it is of another class; the
    // default rule then serves.
    if (auto* app = dynamic_cast<CVoskNiApplication*>(GetApplication()))
        app->ResolvePath(out, name, kind);
    else
        AppResolveDataPath(out, name, kind);
}

} // namespace

CVoskNiApplication::CVoskNiApplication(std::uint32_t platformMode, const char* appName, const char* iniName,
                                       std::uint32_t width, std::uint32_t height, std::uint32_t bitDepth)
    : NiApplication(platformMode, appName, width, height, 0, 0, bitDepth), m_kAppName(appName ? appName : ""),
      m_kIniName(iniName ? iniName : ""), m_kRendererSetup(*this)
{
    m_spFontMgr = new CVoskNiFontMgr;
    m_kBackgroundColor = NiColor(0.0f, 0.0f, 0.0f);
    m_spGeometryCache = new CVoskNiGeometryCache("CVoskNiApplication", false, false);
    m_spTextureCache = new CVoskNiTextureCache("CVoskNiApplication");
    // Both registrations point back at this object or its rule, so the destructor has to withdraw
    // them.
    AppSetDataPathResolver(&ApplicationResolvePath);
    CVoskNiEngineServices::Set(this);
}

CVoskNiApplication::~CVoskNiApplication()
{
    // Saving comes first, while the path resolver and the settings file are still in place. The
    // derived part of the object is already gone here, so virtual calls end in this layer's
    // versions.
    SaveRootIni();
    // Released only after the save, because SaveRootIni goes through GetRootIni, which takes this
    // reference again when it is empty.
    m_spRootIni = nullptr;
    AppSetDataPathResolver(nullptr);
    // Another object may have registered itself since; its registration is left alone.
    if (CVoskNiEngineServices::Get() == this)
        CVoskNiEngineServices::Set(nullptr);
    m_spTextureCache = nullptr;
    CVoskIniFileSystem::PurgeUnused();
    m_kRendererSetup.ReleaseVendors();
    m_kScreenBitmaps.Release();
    if (m_spFontMgr.IsValid())
        m_spFontMgr->ReleaseFonts();
    m_spFontMgr = nullptr;
    m_spGeometryCache = nullptr;
}

// ------------------------------------------------------------------ start-up

bool CVoskNiApplication::Initialize()
{
    // Each state is set before its step begins, so after a failed start m_uiStartupState still
    // names the step that failed: VOSKAPP_STATE_ENGINE, for example, when the base class could not
    // initialize.
    m_uiStartupState = VOSKAPP_STATE_DEVICES;
    EnumerateDisplayVendors();
    {
        // The block ends this local reference before the engine starts; m_spRootIni goes on
        // holding the file.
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
    LoadFonts(m_spFontMgr.Get());
    if (!AfterEngineInitialize())
        return false;
    m_uiStartupState = VOSKAPP_STATE_RUNNING;
    return true;
}

void CVoskNiApplication::EnumerateDisplayVendors()
{
    m_kRendererSetup.EnumerateDisplayVendors();
    SelectDefaultVendor();
}

void CVoskNiApplication::SelectDefaultVendor() { m_kRendererSetup.SelectDefaultVendor(); }

bool CVoskNiApplication::CreateRenderer()
{
    // Only renderer type 0 is created through the renderer settings; other types are left to the
    // base class and do not get the accumulator set below.
    if (m_uiRendererType != 0)
        return NiApplication::CreateRenderer();
    if (!m_kRendererSetup.CreateRenderer() || !m_spRenderer)
        return false;
    m_spRenderer->SetAccumulator(new NiAlphaAccumulator);
    return true;
}

NiRenderer* CVoskNiApplication::GetRenderer() { return m_spRenderer; }

void CVoskNiApplication::SetRenderer(NiRenderer* renderer) { m_spRenderer = renderer; }

gfx::Window CVoskNiApplication::GetMainWindow()
{
    return static_cast<gfx::Window>(plat::GetDeviceWindow(GetWindowReference()));
}

gfx::Window CVoskNiApplication::GetRenderWindow()
{
    return static_cast<gfx::Window>(plat::GetDeviceWindow(GetRenderWindowReference()));
}

void CVoskNiApplication::MoveMainWindow(int x, int y, int width, int height)
{
    plat::MoveWindow(GetWindowReference(), x, y, width, height, true);
}

void CVoskNiApplication::SetFrameFields(bool hardware, bool fullscreen, std::uint32_t bitDepth)
{
    m_bHardware = hardware;
    m_bFullscreen = fullscreen;
    m_uiBitDepth = bitDepth;
}

void CVoskNiApplication::ShowCursor(bool show)
{
    // The platform call changes a counter by one and returns the new value, and the cursor shows
    // while it is 0 or more. From -3, showing takes three calls (-2, -1, 0); from 1, hiding takes
    // two (0, -1). At least one call is made each time, even if the cursor is already in the
    // wanted state.
    if (show)
        while (plat::ShowCursor(true) < 0) {
        }
    else
        while (plat::ShowCursor(false) >= 0) {
        }
}

CVoskNiFont* CVoskNiApplication::FindFont(const char* name) const
{
    return m_spFontMgr.IsValid() ? m_spFontMgr->FindFontOrDefault(name) : nullptr;
}

VoskString CVoskNiApplication::ResolvePath(const char* name, const char* kind)
{
    VoskString path;
    GetDataPath(path, VoskString(name ? name : ""), kind);
    return path;
}

// ------------------------------------------------------------------ the frame

void CVoskNiApplication::OnIdle()
{
    // The counter starts at -1, so the first frame has number 0 by the time UpdateFrame and
    // RenderFrame run.
    ++m_iFrameCounter;
    NiApplication::OnIdle();
    UpdateFrame();
    RenderFrame();
}

void CVoskNiApplication::RenderFrame()
{
    if (m_spCamera)
        m_spCamera->ClearViewport(0x5);
    // Code called from pass 0 can tell by the start-up state that it runs inside that pass. The
    // former state is put back before pass 1, which therefore sees the normal one.
    const std::uint32_t state = m_uiStartupState;
    m_uiStartupState = VOSKAPP_STATE_RENDER_PASS0;
    RenderPass(0);
    m_uiStartupState = state;
    RenderPass(1);
    // A negative time means no frame has been drawn yet. During a hold the start moves along with
    // every frame, so the delay counts from the last held one: a hold whose last frame is at 12 s
    // with a delay of 2 s gives a capture at the first frame from 14 s on.
    if (m_fFirstFrameTime < 0.0f || m_bCaptureHeld)
        m_fFirstFrameTime = GetCurrentTime();
    // Copied because the member is cleared below, before the choice between quitting and playing
    // on is made.
    const bool playOn = m_bCapturePlaysOn;
    // An empty path means no capture is pending. With a delay of 3 s, a request counted from a
    // first frame at 0.5 s is due at 3.5 s, and one made from now at 20 s is due at 23 s. The
    // capture is taken ahead of Present, from what the two passes have just drawn.
    if (!m_kCapturePath.IsEmpty() && !m_bCaptureHeld &&
        GetCurrentTime() - (playOn ? m_fCaptureFrom : m_fFirstFrameTime) >= m_fCaptureAfter) {
        VoskString error;
        NiRenderer* renderer = GetRenderer();
        if (!renderer)
            error = "no renderer";
        if (renderer && AppWriteScreenPng(*renderer, m_kCapturePath.GetChars(), error))
            VoskTellPlayer(VoskString::Format("screen written to %s", m_kCapturePath.GetChars()).GetChars());
        else {
            VoskTellPlayer(VoskString::Format("screen capture failed: %s", error.GetChars()).GetChars());
            // The exit code lets whoever started the program see that no picture was written.
            SetExitCode(1);
        }
        // Cleared after a failure too, so each request gets one attempt and not one per frame.
        m_kCapturePath = VoskString();
        m_bCapturePlaysOn = false;
        if (!playOn)
            PostQuit();
    }
    if (m_spCamera)
        m_spCamera->Present();
    // A start-up measurement from outside the process asks for one line on
    // the error stream once the first frame has been presented.
    static bool s_bFirstPresentTold = false;
    if (m_spCamera && !s_bFirstPresentTold) {
        // Set before the variable is looked up, so the environment is read once in a run and not
        // on every frame.
        s_bFirstPresentTold = true;
        if (std::getenv("KORVU_TELL_FIRST_FRAME")) {
            VoskTellPlayer("first frame presented");
        }
    }
}

void CVoskNiApplication::RequestScreenCapture(const VoskString& path, float afterSeconds)
{
    // There is room for one request: a new one replaces a pending one of either kind. If the delay
    // since the first frame has already passed, the next frame drawn is captured, unless captures
    // are held.
    m_kCapturePath = path;
    m_fCaptureAfter = afterSeconds;
    m_bCapturePlaysOn = false;
}

void CVoskNiApplication::RequestScreenCaptureFromNow(const VoskString& path, float afterSeconds)
{
    m_kCapturePath = path;
    m_fCaptureAfter = afterSeconds;
    m_fCaptureFrom = GetCurrentTime();
    m_bCapturePlaysOn = true;
}

bool CVoskNiApplication::OnKeyDown(CVoskInputDevice*, CVoskInputProperty* control)
{
    if (control && control->GetId() == KEYB_ESC) {
        PostQuit();
        return true;
    }
    // The tilde key is reported as handled although nothing is done with it here; other keys, and
    // a null control, return false.
    return control && control->GetId() == KEYB_TILDE;
}

bool CVoskNiApplication::OnStateFlag(std::uint32_t, std::uint32_t b)
{
    // Only the low eight bits are kept: 0x101 is stored as 0x01.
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

void CVoskNiApplication::GetRootIniPath(VoskString& out)
{
    // A path set through SetRootIniPath takes precedence over the "root" rule and is used exactly
    // as given.
    if (!m_kRootIniPath.IsEmpty())
        out = m_kRootIniPath;
    else
        GetDataPath(out, m_kIniName, "root");
}

void CVoskNiApplication::SetRootIniPath(const VoskString& path, bool readOnly)
{
    m_kRootIniPath = path;
    m_bRootIniReadOnly = readOnly;
    // The findings belong to the former path, so the next open or save examines the new one.
    m_bRootIniChecked = false;
}

void CVoskNiApplication::GetRootIni(CVoskRCPtr<CVoskIniFile>& out)
{
    VoskString path;
    GetRootIniPath(path);
    // The check comes before the open, so the flags describe the file as it was found on disk.
    if (!m_bRootIniChecked)
        CheckRootIniOnDisk();
    CVoskIniFileSystem::OpenRef(out, path.GetChars());
    // The layer keeps the file open until it is written back, so the keys
    // added in memory meanwhile are not lost when other holders let go.
    if (!m_spRootIni.IsValid())
        m_spRootIni = out;
}

void CVoskNiApplication::CheckRootIniOnDisk()
{
    // m_bRootIniReadOnly is not reset with the others, since SetRootIniPath may have set it for
    // this very path.
    m_bRootIniChecked = true;
    m_bRootIniDamaged = false;
    m_bRootIniMissing = false;
    VoskString path;
    GetRootIniPath(path);
    char real[1024];
    if (!VfsResolvePath(VfsPrefixedPath(path.GetChars()).c_str(), real, sizeof(real))) {
        // Missing (it is made with the defaults), unless something stands there
        // that the file system cannot resolve as a file.
        PlatformEntryInfo info;
        // A directory of that name, for example, counts as damaged, which blocks writing; if
        // nothing is found there the file is merely missing and may be created.
        m_bRootIniDamaged = PlatformPathInfo(path.GetChars(), info) && info.kind != PlatformEntryKind::File;
        m_bRootIniMissing = !m_bRootIniDamaged;
        return;
    }
    PlatformEntryInfo info;
    if (!PlatformPathInfo(real, info) || info.kind != PlatformEntryKind::File) {
        m_bRootIniDamaged = true;
        return;
    }
    // The player made it read-only: it is read, and never replaced.
    if (!info.writable && !m_bRootIniReadOnly) {
        m_bRootIniReadOnly = true;
        VoskTellPlayer(
            VoskString::Format("the settings file %s is read-only: it is read, changes are not saved", real)
                .GetChars());
    }
    const int fd = PlatformFileOpen(real, PlatformOpenRead);
    if (fd < 0) {
        m_bRootIniDamaged = true;
        return;
    }
    // Bytes that are not text (the reader's one rule) mean the file is not
    // what it should be: it is never written over.
    char buffer[4096];
    // The whole file is read in blocks of up to 4096 bytes, and one bad block is enough to mark
    // it. An empty file ends at the first read and stays undamaged. The loop is left by break, not
    // return, so that the descriptor is closed.
    for (;;) {
        const std::ptrdiff_t n = PlatformFileRead(fd, buffer, sizeof(buffer));
        if (n < 0) {
            m_bRootIniDamaged = true;
            break;
        }
        if (n == 0)
            break;
        if (!CVoskIniFileReader::IsText(buffer, static_cast<std::uint32_t>(n))) {
            m_bRootIniDamaged = true;
            break;
        }
    }
    PlatformFileClose(fd);
}

bool CVoskNiApplication::IsRootIniWritable() const
{
    VoskString path;
    // The cast is needed because GetRootIniPath is not const: it may go through the virtual
    // ResolvePath.
    const_cast<CVoskNiApplication*>(this)->GetRootIniPath(path);
    // A missing file does not count against writing. The flags mean something only once
    // CheckRootIniOnDisk has run for the current path, which SaveRootIni sees to before it asks.
    return !m_bRootIniDamaged && !m_bRootIniReadOnly && !VfsIsWriteRefused(path.GetChars());
}

bool CVoskNiApplication::SaveRootIni()
{
    if (m_kIniName.GetLength() == 0)
        return false;
    if (!m_bRootIniChecked)
        CheckRootIniOnDisk();
    if (!IsRootIniWritable())
        return false;
    CVoskRCPtr<CVoskIniFile> ini;
    GetRootIni(ini);
    return ini.IsValid() && ini->Save();
}

// ------------------------------------------------------------------ defaults of the layer's operations

void CVoskNiApplication::LoadFonts(CVoskNiFontMgr*) {}
// This default and the two below return true so that start-up goes on; an override that returns
// false makes Initialize stop and fail at that point.
bool CVoskNiApplication::BeforeEngineInitialize() { return true; }
bool CVoskNiApplication::AfterEngineInitialize() { return true; }
bool CVoskNiApplication::ConfigureFromIni(CVoskIniFile*) { return true; }
void CVoskNiApplication::UpdateFrame() {}
void CVoskNiApplication::AdjustDefaultRendererSettings(CVoskNiRendererSettings&) {}
void CVoskNiApplication::OnRendererReleasing() {}
void CVoskNiApplication::OnRendererCreated(NiRenderer*) {}
// Called twice a frame by RenderFrame, with 0 and then 1; what pass 1 draws comes after everything
// from pass 0.
void CVoskNiApplication::RenderPass(std::uint32_t) {}
