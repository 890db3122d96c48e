// Engine application frame, program entry and message loop (see NiApplication.h).
#include "app/frame/NiApplication.h"

#include "app/display/VoskNiDeviceDialog.h"
#include "app/display/VoskNiRendererSettings.h"
#include "app/frame/AppCommandLine.h"
#include "app/input/AppActionHandler.h"
#include "app/input/AppInputEvents.h"
#include "app/input/VoskInputNames.h"
#include "engine/core/NiSystem.h"
#include "engine/core/VoskNiFileCreator.h"
#include "engine/image/NiDevImageConverter.h"
#include "engine/image/NiImageConverter.h"
#include "engine/render/NiCamera.h"
#include "engine/render/NiFrustum.h"
#include "engine/render/NiRect.h"
#include "engine/render/NiRenderer.h"
#include "engine/render/NiScreenPolygon.h"
#include "engine/render/device/NiDX7DeviceDesc.h"
#include "engine/scene/NiNode.h"
#include "engine/texture/NiTexture.h"
#include "foundation/VoskFileProvider.h"
#include "foundation/VoskLog.h"
#include "foundation/VoskMem.h"
#include "foundation/VoskString.h"

#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

// Runs one application from program entry to exit code and turns window messages, elapsed time and
// input into calls on its virtual handlers. NiAppRun drives the life cycle: Begin takes the
// instance lock, parses the command line, calls the factory, opens the window and initialises;
// Pass repeats RunLoopPass; End tears down and gives the lock back. A loop pass drains the message
// queue, then lets IsFrameDue decide whether OnIdle runs. WindowProc is static and finds its
// object through g_pkApplication, which the constructor sets, so the application must exist before
// its window is created.
NiApplication* g_pkApplication = nullptr;
NiApplicationFactory g_pfnFactory = nullptr;

// The cast through int16 keeps the sign of window positions: 0x0014FFF6 gives -10 from LowWord and
// 20 from HighWord.
std::int32_t LowWord(std::intptr_t value) { return std::int16_t(std::uint32_t(value) & 0xFFFFu); }
std::int32_t HighWord(std::intptr_t value) { return std::int16_t((std::uint32_t(value) >> 16) & 0xFFFFu); }

// Walks the heap's live blocks and hands the summary to the debug log.
void ReportHeapStatistics()
{
    // Static storage keeps the 64 rows off the stack and adds no heap block of its own to the
    // totals.
    static VoskMem::HeapSiteStat table[64];
    const std::uint32_t sites = VoskMem::GatherHeapStatistics(table, 64);
    std::uint64_t bytes = 0;
    std::uint64_t blocks = 0;
    for (std::uint32_t i = 0; i < sites; ++i) {
        bytes += table[i].bytes;
        blocks += table[i].blocks;
    }
    char text[128];
    std::snprintf(text, sizeof(text), "Heap at exit: %llu bytes in %llu blocks\n",
                  static_cast<unsigned long long>(bytes), static_cast<unsigned long long>(blocks));
    VoskDebugOutput(text);
}

// The frame's input edges as calls on the application.
class FrameInputSink : public CVoskInputEventSink {
public:
    // Holds only a reference, so the sink must not outlive the application; OnIdle builds one on
    // the stack for each dispatch. The handlers' bool results are dropped here, so the dispatcher
    // does not learn whether an event was handled.
    explicit FrameInputSink(NiApplication& app) : m_app(app) {}
    void OnKeyDown(CVoskInputDevice* d, CVoskInputProperty* c) override { m_app.OnKeyDown(d, c); }
    void OnKeyUp(CVoskInputDevice* d, CVoskInputProperty* c) override { m_app.OnKeyUp(d, c); }
    void OnMouseMove(CVoskInputDevice* d, CVoskInputProperty* c) override { m_app.OnMouseMove(d, c); }
    void OnMouseButtonDown(CVoskInputDevice* d, CVoskInputProperty* c) override
    {
        m_app.OnMouseButtonDown(d, c);
    }
    void OnMouseButtonUp(CVoskInputDevice* d, CVoskInputProperty* c) override { m_app.OnMouseButtonUp(d, c); }
    void OnJoystickButtonDown(CVoskInputDevice* d, std::uint16_t i, CVoskInputProperty* c) override
    {
        m_app.OnJoystickButtonDown(d, i, c);
    }
    void OnJoystickButtonUp(CVoskInputDevice* d, std::uint16_t i, CVoskInputProperty* c) override
    {
        m_app.OnJoystickButtonUp(d, i, c);
    }
    void OnActionPressed(CVoskBindedAction* a) override { m_app.OnActionPressed(a); }
    void OnActionReleased(CVoskBindedAction* a) override { m_app.OnActionReleased(a); }

private:
    NiApplication& m_app;
};

} // namespace

bool NiApplication::ms_bQuit = false;
std::uint32_t NiApplication::ms_uiCloseCount = 0;
void* NiApplication::ms_pInstance = nullptr;

NiApplication* GetApplication() { return g_pkApplication; }

void NiSetApplicationFactory(NiApplicationFactory factory) { g_pfnFactory = factory; }

// ------------------------------------------------------------------ program entry

int NiAppMain(const char* commandLine, std::int32_t showCommand)
{
    // Every engine file is read through the virtual file system from here on.
    VoskPushFileProvider(new CVoskNiFileCreator);
    return RunApplication(nullptr, commandLine, showCommand);
}

int RunApplication(void* instance, const char* commandLine, std::int32_t showCommand)
{
    // End runs whether or not Begin succeeded, so a failed start still cleans up and yields exit
    // code 1. The destructor's later call finds no application and no lock and changes nothing.
    NiAppRun run;
    if (run.Begin(instance, commandLine, showCommand))
        while (run.Pass()) {
        }
    return run.End();
}

NiAppRun::~NiAppRun() { End(); }

bool NiAppRun::Begin(void* instance, const char* commandLine, std::int32_t showCommand)
{
    if (m_pkApp || m_bLocked)
        return false;
    m_iExitCode = 1;
    // The in-process check comes first: when an application already exists here, the lock is not
    // requested and m_bLocked stays false, so this run's End does not release a lock it never
    // took.
    if (g_pkApplication || !plat::AcquireInstanceLock(NI_APPLICATION_NAME)) {
        // Said once, on the terminal as in the box that waits for its OK.
        const std::string text = "Another copy of the game is running (it holds " +
                                 plat::InstanceLockPath(NI_APPLICATION_NAME) + "); this one ends";
        NiMessageBox(text.c_str(), NI_APPLICATION_NAME);
        return false;
    }
    m_bLocked = true;
    {
        VoskString text(commandLine ? commandLine : "");
        // Parsed before the factory runs, so the application's constructor can already see the
        // options.
        ParseCommandLine(text.GetChars());
    }
    m_pkApp = g_pfnFactory ? g_pfnFactory() : nullptr;
    if (!m_pkApp) {
        NiMessageBox("Unable to create application", NI_APPLICATION_NAME);
        plat::ReleaseInstanceLock();
        m_bLocked = false;
        return false;
    }
    m_pkApp->ProcessCommandLine(GetCommandLineText().GetChars());
    NiApplication::SetInstanceReference(instance);
    // Nothing queued before this run belongs to it.
    plat::FlushMessages();
    // Create names this class for both the main window and the render child, so registration has
    // to come first.
    plat::RegisterWindowClass(NI_APPLICATION_CLASS, &NiApplication::WindowProc);
    if (!m_pkApp->GetAppWindow()->Create(showCommand)) {
        const std::string text = std::string("The game's window could not be opened (") +
                                 plat::LastWindowError() + "); the game ends";
        NiMessageBox(text.c_str(), NI_APPLICATION_NAME);
    }
    // An application that cannot start (no window, no renderer, no data) ends
    // in failure.
    m_bInitialized = m_pkApp->Initialize();
    m_bRunning = m_bInitialized;
    return m_bRunning;
}

bool NiAppRun::Pass()
{
    if (!m_bRunning)
        return false;
    m_bRunning = m_pkApp->RunLoopPass();
    return m_bRunning;
}

int NiAppRun::End()
{
    if (!m_pkApp) {
        if (!m_bLocked)
            return m_iExitCode;
        // Ended before an application was made: only the lock to give back.
        plat::ReleaseInstanceLock();
        m_bLocked = false;
        return m_iExitCode;
    }
    // An application that started ends with the loop's exit code.
    if (m_bInitialized)
        m_iExitCode = m_pkApp->GetExitCode();
    // Not left to the destructor: Terminate is virtual, and inside ~NiApplication a derived
    // override would no longer be reached. It also runs after a failed Initialize, so overrides
    // must cope with parts that were never made.
    m_pkApp->Terminate();
    delete m_pkApp;
    m_pkApp = nullptr;
    m_bRunning = m_bInitialized = false;
    // What the dead application's windows left queued goes with them.
    plat::FlushMessages();
    plat::CollectDestroyedWindows();
    plat::UnregisterWindowClass(NI_APPLICATION_CLASS);
    // Given back only after the application is deleted and its class unregistered, so a second
    // copy cannot start in the middle of the teardown.
    plat::ReleaseInstanceLock();
    m_bLocked = false;
    // A program closed through its window skips the heap report.
    // The report is for leak checks: printed only when KORVU_HEAP_REPORT asks.
    const char* report = std::getenv("KORVU_HEAP_REPORT");
    // The close count is static, so it can still be read after the application is deleted. A value
    // beginning with 0 counts as off, so both 0 and 01 print nothing.
    if (NiApplication::GetCloseCount() == 0 && report && *report && *report != '0')
        ReportHeapStatistics();
    return m_iExitCode;
}

// ------------------------------------------------------------------ construction

NiApplication::NiApplication(std::uint32_t platformMode, const char* caption, std::uint32_t width,
                             std::uint32_t height, std::uint32_t menuId, std::uint32_t statusPanes,
                             std::uint32_t bitDepth)
    : m_uiPlatformMode(platformMode), m_uiMenuId(menuId), m_bFullscreen(bitDepth != 0), m_uiBitDepth(bitDepth)
{
    m_bInputEvents = true;
    // Only the window object is made here; the system window waits for Create, which asks
    // GetApplication for its settings and so needs the pointer set below.
    m_pkAppWindow = new NiAppWindow(caption, width, height, statusPanes,
                                    plat::STYLE_CAPTION | plat::STYLE_SYSMENU | plat::STYLE_MINIMIZEBOX);
    ms_bQuit = false;
    NiImageConverter::SetConverter(new NiDevImageConverter);
    NiTexture::SetDefaultMipmapping(false);
    g_pkApplication = this;
    SetInputManager(&m_kInputManager);
    m_uiRendererType = 0;
}

// The window is destroyed while g_pkApplication still points here, so messages caused by that can
// reach WindowProc; by then the derived part is gone and virtual handlers resolve to this class's
// versions. The application and input manager pointers are cleared only if they still refer to
// this object, so a newer application's registration survives.
NiApplication::~NiApplication()
{
    NiImageConverter::SetConverter(new NiImageConverter);
    if (m_pkAppWindow) {
        m_pkAppWindow->Destroy();
        delete m_pkAppWindow;
        m_pkAppWindow = nullptr;
    }
    if (g_pkApplication == this)
        g_pkApplication = nullptr;
    if (GetInputManager() == &m_kInputManager)
        SetInputManager(nullptr);
    m_kInputManager.Shutdown();
    m_spRenderer = nullptr;
    m_spCamera = nullptr;
    m_spScene = nullptr;
    delete m_pkFrameRate;
    m_pkFrameRate = nullptr;
}

// The constructor clears only the quit flag. Without this call, a close counted in an earlier run
// of the same process would still suppress the next run's heap report.
void NiApplication::ResetFrameState()
{
    ms_bQuit = false;
    ms_uiCloseCount = 0;
}

NiNode* NiApplication::GetScene() const { return m_spScene; }
NiCamera* NiApplication::GetCamera() const { return m_spCamera; }
NiRenderer* NiApplication::GetRenderer() const { return m_spRenderer; }
void NiApplication::SetRenderer(NiRenderer* renderer) { m_spRenderer = renderer; }

// ------------------------------------------------------------------ start-up and tear-down

bool NiApplication::Initialize()
{
    // The short circuit fixes the order: if the renderer fails, no camera or scene is made. Parts
    // already made stay in their pointers for Terminate and the destructor to release.
    if (!CreateRenderer() || !CreateCamera() || !CreateScene())
        return false;
    m_spCamera->SetRenderer(m_spRenderer);
    m_spCamera->SetScene(m_spScene);
    m_spScene->Update(0.0f, true);
    m_spScene->UpdatePropertyState();
    m_spScene->UpdateEffectState();
    m_spCamera->Update(0.0f, true);

    m_pkFrameRate = new NiAppFrameRateDisplay;
    m_pkFrameRate->SetColor(NiColorA(1.0f, 0.0f, 0.0f, 1.0f));
    m_pkFrameRate->Reset(true, 0);
    // SetFrameRateDisplay called before this point only stores the flag, as there is no display
    // yet; that earlier wish is carried out here.
    if (m_bFrameRateShown)
        for (std::uint32_t i = 0; i < NiAppFrameRateDisplay::DIGITS; ++i)
            m_spCamera->AddScreenPolygon(m_pkFrameRate->GetPolygon(i));

    m_kInputManager.Initialize(ms_pInstance, plat::GetDeviceWindow(GetWindowReference()));
    ConfigureInput(m_kInputManager);
    return true;
}

// Undoes Initialize in dependency order: the digit polygons leave the camera before their display
// is deleted, and the camera lets go of scene and renderer before the references are dropped. The
// null checks let it work after a partial start and on a second call. The renderer reference
// itself stays until the destructor.
void NiApplication::Terminate()
{
    if (m_pkFrameRate) {
        for (std::uint32_t i = 0; i < NiAppFrameRateDisplay::DIGITS; ++i)
            if (m_spCamera && m_pkFrameRate->GetPolygon(i))
                m_spCamera->RemoveScreenPolygon(m_pkFrameRate->GetPolygon(i));
        m_pkFrameRate->Reset(false, 0);
        delete m_pkFrameRate;
        m_pkFrameRate = nullptr;
    }
    if (m_spCamera) {
        m_spCamera->SetScene(nullptr);
        m_spCamera->SetRenderer(nullptr);
    }
    m_spScene = nullptr;
    m_spCamera = nullptr;
}

bool NiApplication::CreateScene()
{
    m_spScene = new NiNode;
    return true;
}

bool NiApplication::CreateCamera()
{
    m_spCamera = new NiCamera;
    NiFrustum frustum;
    // The view is 0.5 wide and 0.375 high, the 4 to 3 shape of 640 by 480.
    frustum.m_fLeft = -0.25f;
    frustum.m_fRight = 0.25f;
    frustum.m_fTop = 0.1875f;
    frustum.m_fBottom = -0.1875f;
    frustum.m_fNear = 1.0f;
    frustum.m_fFar = 1000.0f;
    m_spCamera->SetFrustum(frustum);
    NiRect<float> port;
    port.m_left = 0.0f;
    port.m_right = 1.0f;
    port.m_top = 1.0f;
    port.m_bottom = 0.0f;
    m_spCamera->SetViewPort(port);
    return true;
}

bool NiApplication::CreateRenderer()
{
    // Only renderer type 0 is made here; an application using another type must override this
    // method, or Initialize fails.
    if (m_uiRendererType != 0) {
        m_spRenderer = nullptr;
        return false;
    }
    // The cast succeeds only when the actual application object also implements
    // CVoskNiRendererHost. Without that interface the default renderer is made even if the dialog
    // is wanted.
    auto* host = dynamic_cast<CVoskNiRendererHost*>(this);
    if (m_bShowDeviceDialog && host) {
        NiPointer<NiRenderer> renderer;
        CreateRendererFromSettings(renderer, *host, true, 0, 640, 480, m_bStencil, m_bMultitexture,
                                   m_bHardware, m_bFullscreen);
        m_spRenderer = renderer;
    } else {
        CreateDefaultRenderer();
    }
    if (!m_spRenderer)
        return false;
    // From here on the field tells what the renderer reports, not what was asked for.
    m_bHardware = (m_spRenderer->GetFlags() & 0x8) != 0;
    m_spRenderer->SetClearColor(m_kBackgroundColor);
    return true;
}

bool NiApplication::CreateDefaultRenderer()
{
    // The flags are separate bits: stencil at 16 bits with multitexture gives 0x01 | 0x04 | 0x08 =
    // 0x0D. A depth other than 16 or 32 adds no depth bit.
    std::uint32_t flags = NIAPP_CREATE_DEFAULT;
    if (m_bStencil)
        flags |= NIAPP_CREATE_STENCIL;
    if (!m_bMultitexture)
        flags |= NIAPP_CREATE_NO_MULTITEXTURE;
    if (m_uiBitDepth == 16)
        flags |= NIAPP_CREATE_16BIT;
    else if (m_uiBitDepth == 32)
        flags |= NIAPP_CREATE_32BIT;
    const NiDX7DeviceDesc* device = m_bHardware ? (m_bFullscreen ? NiDX7Devices::GetDefaultFullscreenDevice()
                                                                 : NiDX7Devices::GetDefaultWindowedDevice())
                                                : NiDX7Devices::GetDefaultDevice();
    auto* main = static_cast<gfx::Window>(plat::GetDeviceWindow(GetWindowReference()));
    // Full screen draws into the main window; windowed drawing goes to the render child, which
    // OnSize keeps clear of the status bar.
    auto* window =
        m_bFullscreen ? main : static_cast<gfx::Window>(plat::GetDeviceWindow(GetRenderWindowReference()));
    NiPointer<NiRenderer> renderer;
    // Depth 16 or 32 uses the window's stored size, full screen with another depth falls back to
    // 640 by 480, and windowed mode passes zero sizes.
    if (m_uiBitDepth == 16 || m_uiBitDepth == 32)
        renderer = VoskNiCreateDeviceRenderer(1, m_pkAppWindow->GetWidth(), m_pkAppWindow->GetHeight(), flags,
                                              window, main, device);
    else if (m_bFullscreen)
        renderer = VoskNiCreateDeviceRenderer(1, 640, 480, flags, window, main, device);
    else
        renderer = VoskNiCreateDeviceRenderer(0, 0, 0, flags, window, main, device);
    m_spRenderer = renderer;
    return m_spRenderer != nullptr;
}

// ------------------------------------------------------------------ the frame

bool NiApplication::IsFrameDue()
{
    // The value -1 marks a clock not yet started; without this step the first delta would be
    // measured from that marker.
    if (m_fLastTime == -1.0f) {
        m_fLastTime = float(NiAppFrameClock());
        m_fAccumTime = 0.0f;
        m_uiFrameCount = 0;
    }
    const float now = float(NiAppFrameClock());
    m_fCurrentTime = now;
    float delta = now - m_fLastTime;
    // The floor keeps the delta above zero. Accumulated time can therefore run ahead of the clock
    // when passes are very quick, so code that wants clock time has to read m_fCurrentTime.
    if (delta < 0.002f)
        delta = 0.002f;
    m_fFrameDelta = delta;
    m_fLastTime = now;
    m_fAccumTime += delta;
    // Both sides are accumulated time. With a period of 0.01 and passes of 0.004 the sum reaches
    // 0.004, 0.008, then 0.012, so the third pass is due; m_fLastFrame becomes 0.012 and the next
    // frame waits for 0.022.
    if (m_fAccumTime < m_fMinFramePeriod + m_fLastFrame)
        return false;
    m_fLastFrame = m_fAccumTime;
    // The status-bar rate counts due frames against the accumulated time.
    ++m_uiFrameCount;
    return true;
}

// Updates the digits and the input but draws nothing. An override that renders should call this
// version too, or input stops arriving.
void NiApplication::OnIdle()
{
    if (m_bFrameRateShown && m_pkFrameRate) {
        m_pkFrameRate->SampleFrame();
        m_pkFrameRate->UpdateDigits();
    }
    m_kInputManager.Update(m_fCurrentTime);
    // Turning events off stops only the handler calls; the manager's state is still updated above.
    if (m_bInputEvents) {
        FrameInputSink sink(*this);
        DispatchInputEvents(m_kInputManager, sink);
    }
}

// Recomputes once every m_iFrameRatePeriod calls; the countdown starts at 1, so the first call
// computes at once. The rate covers only the span since the last update: 30 frames over 0.5 of
// accumulated time give 60.0. If the time has not advanced, the old rate stays, which avoids a
// division by zero.
void NiApplication::UpdateFrameRate()
{
    if (--m_iFramesUntilUpdate > 0)
        return;
    if (m_fAccumTime <= 0.0f)
        m_fFramesPerSecond = 0.0f;
    else if (m_fAccumTime > m_fLastRateAccumTime)
        m_fFramesPerSecond =
            float(m_uiFrameCount - m_uiLastRateFrameCount) / (m_fAccumTime - m_fLastRateAccumTime);
    if (m_pkAppWindow && m_pkAppWindow->HasStatusBar()) {
        char text[64];
        std::snprintf(text, sizeof(text), "fps: %.1f", double(m_fFramesPerSecond));
        m_pkAppWindow->SetStatusText(text);
    }
    m_iFramesUntilUpdate = m_iFrameRatePeriod;
    m_fLastRateAccumTime = m_fAccumTime;
    m_uiLastRateFrameCount = m_uiFrameCount;
}

// Touches the camera only on a real change, since a repeated show would add the same polygons
// again.
void NiApplication::SetFrameRateDisplay(bool show)
{
    if (m_pkFrameRate && show != m_bFrameRateShown && m_pkFrameRate->IsBuilt() && m_spCamera) {
        for (std::uint32_t i = 0; i < NiAppFrameRateDisplay::DIGITS; ++i) {
            if (show)
                m_spCamera->AddScreenPolygon(m_pkFrameRate->GetPolygon(i));
            else
                m_spCamera->RemoveScreenPolygon(m_pkFrameRate->GetPolygon(i));
        }
    }
    m_bFrameRateShown = show;
}

// ------------------------------------------------------------------ loop and window procedure

int NiApplication::MainLoop()
{
    while (RunLoopPass()) {
    }
    return m_iExitCode;
}

// Empties the queue before any frame work, so a frame sees the effect of the messages that were
// waiting. When no frame is due it returns true without waiting, and the caller simply calls
// again.
bool NiApplication::RunLoopPass()
{
    if (ms_bQuit)
        return false;
    plat::Message message;
    while (plat::PeekMessage(message)) {
        if (message.message == plat::MSG_QUIT) {
            ms_bQuit = true;
            return false;
        }
        // No accelerator table is loaded, so nothing is translated.
        plat::DispatchMessage(message);
        // The message just dispatched may have been the main window's destroy; leaving now keeps
        // OnIdle from running after it.
        if (ms_bQuit)
            return false;
    }
    if (IsFrameDue())
        OnIdle();
    return !ms_bQuit;
}

std::intptr_t NiApplication::WindowProc(plat::Window window, std::uint32_t message, std::uintptr_t wParam,
                                        std::intptr_t lParam)
{
    NiApplication* app = g_pkApplication;
    if (!app)
        return plat::DefWindowProc(window, message, wParam, lParam);
    switch (message) {
    case plat::MSG_CREATE:
        return app->OnCreate(reinterpret_cast<void*>(lParam)) ? 0 : -1;
    case plat::MSG_DESTROY:
        // The render child shares this procedure, and its destruction alone must not end the
        // program.
        if (window == app->GetWindowReference()) {
            app->OnDestroy(window, 0);
            plat::PostQuitMessage(0);
            ms_bQuit = true;
        }
        return 0;
    case plat::MSG_MOVE:
        if (app->OnMove(LowWord(lParam), HighWord(lParam), 0))
            return 0;
        break;
    case plat::MSG_SIZE:
        // The render child shares this procedure; only the main window's size is
        // the client size (resizing the child from OnSize sends the child one).
        if (window != app->GetWindowReference())
            break;
        // Sizes are taken unsigned, unlike the position above: 0x01E00280 is 640 wide and 480
        // high.
        if (app->OnSize(std::uint32_t(lParam) & 0xFFFFu, (std::uint32_t(lParam) >> 16) & 0xFFFFu,
                        std::uint32_t(wParam), 0))
            return 0;
        break;
    case plat::MSG_PAINT:
        if (app->OnPaint(nullptr))
            return 0;
        break;
    case plat::MSG_CLOSE:
        // Only counted here, for the heap report decision in NiAppRun::End; the default procedure
        // still handles the close.
        ++ms_uiCloseCount;
        break;
    case plat::MSG_ERASEBKGND:
        if (app->OnEraseBackground(window))
            return 0;
        break;
    case plat::MSG_COMMAND:
        if (app->OnCommand((std::uint32_t(wParam) >> 16) & 0xFFFFu, std::uint32_t(wParam) & 0xFFFFu,
                           reinterpret_cast<plat::Window>(lParam)))
            return 0;
        break;
    default:
        if (app->OnWindowMessage({window, message, wParam, lParam}))
            return 0;
        break;
    }
    return plat::DefWindowProc(window, message, wParam, lParam);
}

// Posted, so the caller returns first and a later queue drain lets WindowProc set the quit flag.
// The window itself is left for the destructor to destroy.
void NiApplication::PostQuit() { plat::PostMessage(GetWindowReference(), plat::MSG_DESTROY, 0, 0); }

// ------------------------------------------------------------------ default handlers

void NiApplication::ProcessCommandLine(const char*) {}
// For the handlers WindowProc calls, false means not handled and sends the message on to the
// default procedure.
bool NiApplication::OnCommand(std::uint32_t, std::uint32_t, plat::Window) { return false; }
bool NiApplication::OnPaint(void*) { return false; }
bool NiApplication::OnEraseBackground(plat::Window) { return false; }
bool NiApplication::OnStateFlag(std::uint32_t, std::uint32_t) { return false; }
// True lets creation go on; false makes WindowProc answer -1.
bool NiApplication::OnCreate(void*) { return true; }
bool NiApplication::OnDestroy(plat::Window, std::uint32_t) { return true; }
bool NiApplication::OnMove(std::int32_t, std::int32_t, std::uint32_t) { return false; }
void NiApplication::ConfigureInput(CVoskInputManager&) {}
bool NiApplication::OnActionPressed(CVoskBindedAction*) { return false; }
bool NiApplication::OnActionReleased(CVoskBindedAction*) { return false; }
bool NiApplication::OnKeyDown(CVoskInputDevice*, CVoskInputProperty*) { return false; }
bool NiApplication::OnKeyUp(CVoskInputDevice*, CVoskInputProperty*) { return false; }
bool NiApplication::OnMouseButtonDown(CVoskInputDevice*, CVoskInputProperty*) { return false; }
bool NiApplication::OnMouseButtonUp(CVoskInputDevice*, CVoskInputProperty*) { return false; }
bool NiApplication::OnMouseMove(CVoskInputDevice*, CVoskInputProperty*) { return false; }
bool NiApplication::OnJoystickButtonDown(CVoskInputDevice*, std::uint16_t, CVoskInputProperty*)
{
    return false;
}
bool NiApplication::OnJoystickButtonUp(CVoskInputDevice*, std::uint16_t, CVoskInputProperty*)
{
    return false;
}
bool NiApplication::OnWindowMessage(const plat::Message&) { return false; }

// Fits the render child to the new client area, less the bar's strip: 640 by 480 with a bar gives
// a child of 640 by 460. A height of 10 with a bar would give -10 and is raised to 1. Width and
// height are then read back from the child, so they hold its actual size, while the parent size
// keeps the full client area.
bool NiApplication::OnSize(std::uint32_t width, std::uint32_t height, std::uint32_t, std::uint32_t)
{
    NiAppWindow* w = m_pkAppWindow;
    if (!w)
        return true;
    w->SetParentWidth(width);
    w->SetParentHeight(height);
    std::int32_t bar = w->HasStatusBar() ? NiAppWindow::STATUS_BAR_HEIGHT : 0;
    if (plat::Window child = w->GetRenderWindowReference()) {
        const std::int32_t childHeight = std::int32_t(height) - bar;
        plat::MoveWindow(child, 0, 0, std::int32_t(width), childHeight > 1 ? childHeight : 1, false);
        std::int32_t cw = 0, ch = 0;
        if (plat::GetWindowSize(child, cw, ch)) {
            w->SetWidth(std::uint32_t(cw));
            w->SetHeight(std::uint32_t(ch));
        }
    }
    return true;
}
