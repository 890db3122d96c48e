// Game framework application object (see Application.h).
#include "app/frame/Application.h"

#include "app/frame/AppDataManagerBase.h"
#include "app/frame/AppDataPath.h"
#include "app/frame/AppFailureScreen.h"
#include "app/frame/AppGameServices.h"
#include "app/frame/AppOptions.h"
#include "app/frame/AppSettingsFile.h"
#include "app/frame/AppShutdownHooks.h"
#include "app/frame/AppStartUpSettings.h"
#include "app/frame/AppState.h"
#include "app/frame/VoskGameClock.h"
#include "app/input/VoskKeyboardDevice.h"
#include "app/scene/VoskNiGeometryCache.h"
#include "app/scene/VoskNiTextureCache.h"
#include "engine/render/NiClusterAccumulator.h"
#include "engine/render/NiDX7Renderer.h"
#include "engine/render/NiRenderer.h"
#include "engine/texture/NiTexture.h"
#include "foundation/VoskIniFile.h"
#include "foundation/VoskIniFileSystem.h"
#include "foundation/VoskLoadReport.h"
#include "foundation/VoskVfs.h"

#include <cstdio>

// Builds the game around one root state and drives it from start-up to exit. The constructor
// settles which settings file is read before it loads the options; AfterEngineInitialize then
// readies input and sound and starts the root state. Each frame UpdateFrame advances clock, sound
// and state tree, and RenderPass draws the tree. A failure replaces both with a message screen
// that waits for the player to quit. m_bRootRunning is shared by these paths: it lets keys through
// to the tree and tells the failure screen and Terminate whether the root state still has to be
// stopped.
CApplication::CApplication(std::uint32_t platformMode, const char* appName, const char* archiveName,
                           const char* iniName)
    : CVoskNiApplication(platformMode, appName, iniName, 640, 480, 0),
      m_kArchiveName(archiveName ? archiveName : "")
{
    m_kFrameTimer.m_pkApplication = this;
    AppMountResources(platformMode, m_kArchiveName);
    if (!AppGetSettingsFolder().IsEmpty()) {
        VoskString path, error;
        const bool ready = AppPrepareSettingsFile(m_kIniName, path, error);
        if (!ready)
            VoskTellPlayer(VoskString::Format("%s; the settings are read from the data set and not saved",
                                              error.GetChars())
                               .GetChars());
        // When the preparation failed, path still holds the plain ini name that
        // AppPrepareSettingsFile stores first, so the data set's copy is read.
        SetRootIniPath(path, !ready);
        if (ready)
            ReadDefaultsForDamagedSettings(path);
    }
    // Opened only now, because the steps above may have changed the path twice: to the player's
    // folder, then back to the defaults when the player's file is damaged.
    GetRootIni(m_spMainSettings);
    // Settings that cannot be read, with no readable copy of the data set's in
    // their place, start the game as the data set's own would: its start-up
    // modes, English texts and the menus' fonts.
    if (m_spMainSettings.IsValid() && (m_bRootIniDamaged || (m_bPlayerSettingsDamaged && m_bRootIniMissing)))
        AppAddStartUpSettings(*m_spMainSettings);
    const SAppGameServices& services = GetAppGameServices();
    m_pkDataManager =
        services.pfnCreateDataManager ? services.pfnCreateDataManager() : new CAppDataManagerBase;
    // The general options: the game clock and three switches of [General].
    m_pkGameClock = new CVoskGameClock(1.0f);
    if (m_spMainSettings.IsValid()) {
        // Filled with the present values first, so a switch that the reader leaves alone keeps its
        // value.
        SAppGeneralOptions general;
        general.bScreenShotMode = m_bScreenShotMode;
        general.bEnableScreenShot = m_bEnableScreenShot;
        general.bDisableSound = m_bDisableSound;
        AppReadGeneralOptions(*m_spMainSettings, general);
        m_bScreenShotMode = general.bScreenShotMode;
        m_bEnableScreenShot = general.bEnableScreenShot;
        m_bDisableSound = general.bDisableSound;
        if (services.pfnReadPhysicsOptions)
            services.pfnReadPhysicsOptions(m_spMainSettings.Get());
        m_kRenderOptions.Read(*m_spMainSettings);
    }
}

CApplication::~CApplication()
{
    // The references go first: if this frees the root state, its destructor stops it while data
    // manager, input and sound still exist. Shutdown and the deletes follow.
    m_spMainSettings = nullptr;
    m_spRootState = nullptr;
    m_spRenderer = nullptr;
    Shutdown();
    delete m_pkGameClock;
    m_pkGameClock = nullptr;
    if (GetAppGameServices().pfnReleasePhysicsData)
        GetAppGameServices().pfnReleasePhysicsData();
    delete m_pkDataManager;
    m_pkDataManager = nullptr;
    ReleasePreload();
}

void CApplication::Terminate()
{
    // A root state still running (the window closed) stops here, while data,
    // sound and renderer are there for what its states do on the way out.
    if (m_bRootRunning && m_spRootState.IsValid()) {
        CVoskRCPtr<CAppState> root = m_spRootState;
        // Cleared before the stop, so keys no longer reach the tree while it closes and a second
        // Terminate does not stop it again. The local reference keeps the root alive meanwhile.
        m_bRootRunning = false;
        root->Stop();
    }
    CVoskNiApplication::Terminate();
}

// ------------------------------------------------------------------ start-up

bool CApplication::CreateRenderer()
{
    // The qualified call goes straight to NiApplication's version and passes over the one in
    // CVoskNiApplication. Either way success is judged by whether m_spRenderer is set.
    if (m_kRenderOptions.m_ucShowDialog)
        NiApplication::CreateRenderer();
    else
        CVoskNiApplication::CreateRenderer();
    if (!m_spRenderer)
        return false;
    if (auto* device = NiDynamicCast<NiDX7Renderer>(m_spRenderer.Get()))
        device->SetWorldSpaceEnvMapping(m_kRenderOptions.m_ucWorldSpaceEnvMapping != 0);
    NiTexture::SetDefaultMipmapping(false);
    m_spRenderer->SetAccumulator(new NiAlphaAccumulator);
    return true;
}

// Devices, keyboard and sound come before the root state, whose OnStart may already use them. A
// root state set earlier with SetRootState is kept; CreateRootState is asked only when there is
// none.
bool CApplication::AfterEngineInitialize()
{
    plat::ShowCursor(false);
    PrepareDevices();
    GrabKeyboard();
    InitializeSound();
    if (!m_spRootState.IsValid())
        CreateRootState(m_spRootState);
    if (m_spRootState.IsValid()) {
        CVoskRCPtr<CAppState> root = m_spRootState;
        root->Start();
        // Set after Start has returned, so OnKeyDown passes no keys to a tree that is still
        // starting.
        m_bRootRunning = true;
    }
    return true;
}

void CApplication::CreateRootState(CVoskRCPtr<CAppState>& out) { out = new CAppStateNull(0); }

// Only stores the state, without stopping the old one or starting the new. It has to be set before
// AfterEngineInitialize to be started there.
void CApplication::SetRootState(CAppState* state) { m_spRootState = state; }

void CApplication::ReadDefaultsForDamagedSettings(const VoskString& path)
{
    CheckRootIniOnDisk();
    if (!m_bRootIniDamaged)
        return;
    // Kept apart from m_bRootIniDamaged because the constructor still needs to know this when the
    // data set's copy, read next, turns out to be missing.
    m_bPlayerSettingsDamaged = true;
    char real[1024];
    // The report should name the real file on disk; if the path cannot be resolved, the "config:"
    // name is shown instead.
    if (!VfsResolvePath(VfsPrefixedPath(path.GetChars()).c_str(), real, sizeof(real)))
        std::snprintf(real, sizeof(real), "%s", path.GetChars());
    // The data set's copy is the game's default settings (without one, the
    // defaults built into the game's readers).
    VoskString defaults;
    GetDataPath(defaults, m_kIniName, "root");
    SetRootIniPath(defaults, true);
    VoskReportDataFile(real, "damaged (not a readable text file)",
                       "the game's default settings are read in its place; it is kept as it is, and "
                       "changes to the settings are not saved");
}

void CApplication::PrepareDevices() {}

void CApplication::InitializeGameData() {}

void CApplication::GrabKeyboard()
{
    auto* keyboard = static_cast<CVoskKeyboardDevice*>(m_kInputManager.GetDevice(VOSK_DEVICE_KEYBOARD, 0));
    if (!keyboard)
        return;
    keyboard->SetExclusive(plat::GetDeviceWindow(GetWindowReference()));
    // Remembered so that ShutdownInput gives the keyboard back only if it was taken.
    m_bKeyboardGrabbed = true;
}

void CApplication::InitializeSound()
{
    // Disabled before Initialize, so the manager already knows it when it starts.
    if (m_bDisableSound)
        m_kSoundManager.Disable();
    CVoskRCPtr<CVoskIniFile> groups;
    OpenIniFile(groups, VoskString("SoundGroups.ini"), "Sound");
    m_kSoundManager.Initialize(groups.Get(), plat::GetDeviceWindow(GetWindowReference()),
                               m_spMainSettings.Get());
}

// ------------------------------------------------------------------ the frame

const CApplication::FrameTimer& CApplication::GetFrameTimer(bool force)
{
    // The first call, or a forced one, ticks the clock; later calls return the values of the last
    // tick. Until that first call UpdateFrame leaves the sound alone and RenderPass draws nothing,
    // as UpdateFrameTimer does not clear the flag itself.
    if (force || m_bTimerNotStarted) {
        UpdateFrameTimer();
        m_bTimerNotStarted = false;
    }
    return m_kFrameTimer;
}

void CApplication::UpdateFrameTimer()
{
    if (!m_pkGameClock)
        return;
    m_pkGameClock->Tick();
    m_kFrameTimer.m_fTime = m_pkGameClock->GetGameTime();
    m_kFrameTimer.m_fDelta = m_pkGameClock->GetDelta();
}

void CApplication::FailWithReason(const VoskString& reason)
{
    // The first reason stays on the screen; later failures are often only its consequences.
    if (m_bFailed)
        return;
    m_bFailed = true;
    SetExitCode(1);
    m_spFailureText = MakeLoadErrorText(reason + ". The game cannot go on; press Escape to quit.");
    // The failure screen has its own key handler because the state tree gets no more updates. The
    // root state is not stopped here but when the player quits.
    m_spFailureKeys = new CAppDemoSceneActionHandler;
    HoldScreenCapture(false);
    CAppState::TakeWaitingCapture();
}

void CApplication::UpdateFrame()
{
    UpdateFrameTimer();
    if (m_bFailed) {
        m_spFailureKeys->ProcessInput();
        if (m_spFailureKeys->IsQuitRequested() && m_bRootRunning) {
            // Clearing the flag makes the stop and the quit request happen once, even if further
            // frames run before the application ends.
            m_bRootRunning = false;
            if (m_spRootState.IsValid())
                CVoskRCPtr<CAppState>(m_spRootState)->Stop();
            PostQuit();
        }
        return;
    }
    if (!m_bTimerNotStarted)
        m_kSoundManager.Update(m_kFrameTimer.m_fDelta);
    // Held for the whole frame, so the root survives its own calls even if m_spRootState is
    // replaced during them.
    CVoskRCPtr<CAppState> root = m_spRootState;
    if (!root.IsValid())
        return;
    root->PreUpdate();
    root->Update();
    root->PostUpdate();
    // Tested after all three updates, so a root that finishes in any of them ends the game in the
    // same frame. It has no owner state to stop it, so that is done here.
    if (root->IsFinished()) {
        m_bRootRunning = false;
        root->Stop();
        PostQuit();
    }
}

void CApplication::RenderPass(std::uint32_t pass)
{
    if (m_bTimerNotStarted)
        return;
    if (m_bFailed) {
        // Drawn in pass 1 only, so the text appears once a frame.
        if (pass == 1 && m_spFailureText.IsValid())
            m_spFailureText->Render();
        return;
    }
    CVoskRCPtr<CAppState> root = m_spRootState;
    if (root.IsValid())
        root->Render(pass);
}

bool CApplication::OnKeyDown(CVoskInputDevice* device, CVoskInputProperty* control)
{
    // Keys go down the state tree (a menu's focussed control types them).
    CVoskRCPtr<CAppState> root = m_spRootState;
    // Only the control's id goes down the tree, and the result is dropped: the method returns true
    // whether or not a state took the key.
    if (control && root.IsValid() && m_bRootRunning)
        root->KeyPressed(device, control->GetId());
    return true;
}

// ------------------------------------------------------------------ shut-down

void CApplication::Shutdown()
{
    // The higher libraries' clean-up first: it may still use data, input or sound.
    RunAppShutdownHooks();
    // May run more than once: the hook list is empty after the first time, and the data manager
    // and the keyboard are each guarded by their own check.
    ShutdownAppData();
    ShutdownInput();
    ShutdownSound();
}

void CApplication::ShutdownAppData()
{
    if (m_pkDataManager && m_pkDataManager->IsLoaded())
        m_pkDataManager->Shutdown();
}

void CApplication::ShutdownInput()
{
    // The keyboard is given back before the input manager shuts down, since the device is fetched
    // from that manager.
    if (m_bKeyboardGrabbed) {
        if (auto* keyboard =
                static_cast<CVoskKeyboardDevice*>(m_kInputManager.GetDevice(VOSK_DEVICE_KEYBOARD, 0)))
            keyboard->SetNonExclusive(plat::GetDeviceWindow(GetWindowReference()));
        m_bKeyboardGrabbed = false;
    }
    m_kInputManager.Shutdown();
}

void CApplication::ShutdownSound() { m_kSoundManager.Shutdown(); }
