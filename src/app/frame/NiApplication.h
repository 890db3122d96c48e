// The engine's application frame: the one application object of the program
// with its window, scene root, camera, renderer, input manager, frame limiter
// and frame-rate display; the program entry that runs it; the message loop and
// the window procedure that turns window messages into its handlers.
#pragma once

#include "app/frame/NiAppFrameRateDisplay.h"
#include "app/frame/NiAppWindow.h"
#include "app/input/VoskInputManager.h"
#include "engine/core/NiColor.h"
#include "engine/core/NiRefObject.h"
#include "foundation/VoskObject.h"
#include "platform/window/PlatformWindow.h"

#include <cstdint>

class NiCamera;
class NiNode;
class NiRenderer;
class NiApplication;

// The window class of every window of the frame.
inline constexpr const char* NI_APPLICATION_CLASS = "Nimbus Application";
// The game's own name: its window titles, its message boxes and the lock that
// keeps a second copy from starting carry it.
inline constexpr const char* NI_APPLICATION_NAME = "Korvu04";

// The program's entry: pushes the engine's file creator and runs the application.
int NiAppMain(const char* commandLine, std::int32_t showCommand);
// Runs one application object from creation to deletion; the exit code (0 on
// every failure path).
int RunApplication(void* instance, const char* commandLine, std::int32_t showCommand);

// RunApplication in its steps, for tests that run the whole program in
// their process and look at it between frames.
class NiAppRun {
public:
    NiAppRun() = default;
    // Ends a run that is still going.
    ~NiAppRun();
    NiAppRun(const NiAppRun&) = delete;
    NiAppRun& operator=(const NiAppRun&) = delete;

    // Makes, opens and initialises the application; false when it cannot
    // start (End still gives the exit code and cleans up).
    bool Begin(void* instance, const char* commandLine, std::int32_t showCommand);
    // One pass of the message loop: the queued messages, then the frame when
    // one is due. False once the program is ending.
    bool Pass();
    // Terminates and deletes the application; the program's exit code.
    int End();

    bool IsRunning() const { return m_bRunning; }
    NiApplication* GetApplication() const { return m_pkApp; }

private:
    NiApplication* m_pkApp = nullptr;
    bool m_bLocked = false;
    bool m_bInitialized = false;
    bool m_bRunning = false;
    int m_iExitCode = 1;
};

// The factory RunApplication creates the application with (the game's in the
// program; tests install their own). Null means no application can be made.
using NiApplicationFactory = NiApplication* (*)();
void NiSetApplicationFactory(NiApplicationFactory factory);

// The one application object; null when none exists.
NiApplication* GetApplication();

// Renderer creation flags the frame passes.
enum : std::uint32_t {
    NIAPP_CREATE_DEFAULT = 0x01,
    NIAPP_CREATE_DEEP_Z = 0x02,
    NIAPP_CREATE_STENCIL = 0x04,
    NIAPP_CREATE_16BIT = 0x08,
    NIAPP_CREATE_32BIT = 0x10,
    NIAPP_CREATE_NO_MULTITEXTURE = 0x40,
};

class NiApplication : public CVoskObjectVirtual {
public:
    // caption: the window caption; bitDepth 0 windowed, 16 or 32 full screen.
    NiApplication(std::uint32_t platformMode, const char* caption, std::uint32_t width, std::uint32_t height,
                  std::uint32_t menuId, std::uint32_t statusPanes, std::uint32_t bitDepth);
    virtual ~NiApplication();
    NiApplication(const NiApplication&) = delete;
    NiApplication& operator=(const NiApplication&) = delete;

    // --- the virtual interface, in its slot order
    virtual void SetFrameRateDisplay(bool show);
    virtual bool Initialize();
    virtual void Terminate();
    virtual void ProcessCommandLine(const char* commandLine);
    virtual bool OnCommand(std::uint32_t notifyCode, std::uint32_t id, plat::Window control);
    virtual bool OnPaint(void* deviceContext);
    virtual bool OnEraseBackground(plat::Window window);
    virtual bool OnStateFlag(std::uint32_t a, std::uint32_t b);
    virtual bool OnCreate(void* createStructure);
    virtual bool OnSize(std::uint32_t width, std::uint32_t height, std::uint32_t sizeType,
                        std::uint32_t spare);
    virtual bool OnDestroy(plat::Window window, std::uint32_t spare);
    virtual bool OnMove(std::int32_t x, std::int32_t y, std::uint32_t spare);
    virtual void ConfigureInput(CVoskInputManager& manager);
    virtual bool OnActionPressed(CVoskBindedAction* action);
    virtual bool OnActionReleased(CVoskBindedAction* action);
    virtual bool OnKeyDown(CVoskInputDevice* device, CVoskInputProperty* control);
    virtual bool OnKeyUp(CVoskInputDevice* device, CVoskInputProperty* control);
    virtual bool OnMouseButtonDown(CVoskInputDevice* device, CVoskInputProperty* control);
    virtual bool OnMouseButtonUp(CVoskInputDevice* device, CVoskInputProperty* control);
    virtual bool OnMouseMove(CVoskInputDevice* device, CVoskInputProperty* control);
    virtual bool OnJoystickButtonDown(CVoskInputDevice* device, std::uint16_t index,
                                      CVoskInputProperty* control);
    virtual bool OnJoystickButtonUp(CVoskInputDevice* device, std::uint16_t index,
                                    CVoskInputProperty* control);
    virtual bool OnWindowMessage(const plat::Message& message);
    virtual void OnIdle();
    virtual bool CreateScene();
    virtual bool CreateCamera();
    virtual bool CreateRenderer();
    virtual bool IsFrameDue();
    virtual void UpdateFrameRate();

    // --- the message loop and the window procedure
    int MainLoop();
    // One pass of the loop: every queued message, then the frame when it is
    // due; false once the program is ending.
    bool RunLoopPass();
    static std::intptr_t WindowProc(plat::Window window, std::uint32_t message, std::uintptr_t wParam,
                                    std::intptr_t lParam);
    // Asks the program to end: posts the destroy message to the main window.
    void PostQuit();
    // The process exit code the loop returns (0 unless a failure ends the run).
    void SetExitCode(int code) { m_iExitCode = code; }
    int GetExitCode() const { return m_iExitCode; }
    // The engine road of renderer creation from the frame's own fields.
    bool CreateDefaultRenderer();

    // --- process-wide frame state
    static bool IsQuitRequested() { return ms_bQuit; }
    static std::uint32_t GetCloseCount() { return ms_uiCloseCount; }
    static void* GetInstanceReference() { return ms_pInstance; }
    static void SetInstanceReference(void* instance) { ms_pInstance = instance; }
    // Clears the quit flag and the close counter (a new run in the same process).
    static void ResetFrameState();

    // --- accessors
    NiNode* GetScene() const;
    NiCamera* GetCamera() const;
    NiRenderer* GetRenderer() const;
    void SetRenderer(NiRenderer* renderer);
    NiAppWindow* GetAppWindow() const { return m_pkAppWindow; }
    plat::Window GetWindowReference() const
    {
        return m_pkAppWindow ? m_pkAppWindow->GetWindowReference() : nullptr;
    }
    plat::Window GetRenderWindowReference() const
    {
        return m_pkAppWindow ? m_pkAppWindow->GetRenderWindowReference() : nullptr;
    }
    std::uint32_t GetPlatformMode() const { return m_uiPlatformMode; }
    std::uint32_t GetMenuId() const { return m_uiMenuId; }
    std::uint32_t GetRendererType() const { return m_uiRendererType; }
    void SetRendererType(std::uint32_t type) { m_uiRendererType = type; }
    bool GetFullscreen() const { return m_bFullscreen; }
    void SetFullscreen(bool fullscreen) { m_bFullscreen = fullscreen; }
    bool GetHardware() const { return m_bHardware; }
    void SetHardware(bool hardware) { m_bHardware = hardware; }
    bool GetStencil() const { return m_bStencil; }
    bool GetMultitexture() const { return m_bMultitexture; }
    bool GetShowDeviceDialog() const { return m_bShowDeviceDialog; }
    void SetShowDeviceDialog(bool show) { m_bShowDeviceDialog = show; }
    std::uint32_t GetBitDepth() const { return m_uiBitDepth; }
    void SetBitDepth(std::uint32_t bits) { m_uiBitDepth = bits; }
    const NiColor& GetBackgroundColor() const { return m_kBackgroundColor; }
    bool GetFrameRateDisplayShown() const { return m_bFrameRateShown; }
    NiAppFrameRateDisplay* GetFrameRateDisplay() const { return m_pkFrameRate; }
    CVoskInputManager& GetEmbeddedInputManager() { return m_kInputManager; }
    bool GetInputEventsEnabled() const { return m_bInputEvents; }
    void SetInputEventsEnabled(bool enabled) { m_bInputEvents = enabled; }

    float GetCurrentTime() const { return m_fCurrentTime; }
    float GetLastTime() const { return m_fLastTime; }
    float GetFrameDelta() const { return m_fFrameDelta; }
    float GetAccumTime() const { return m_fAccumTime; }
    float GetMinFramePeriod() const { return m_fMinFramePeriod; }
    void SetMinFramePeriod(float period) { m_fMinFramePeriod = period; }
    float GetLastFrameAccumTime() const { return m_fLastFrame; }
    std::uint32_t GetFrameCount() const { return m_uiFrameCount; }
    float GetFramesPerSecond() const { return m_fFramesPerSecond; }

protected:
    NiPointer<NiNode> m_spScene;
    NiPointer<NiCamera> m_spCamera;
    NiPointer<NiRenderer> m_spRenderer;
    std::uint32_t m_uiPlatformMode;
    NiAppWindow* m_pkAppWindow = nullptr;
    std::uint32_t m_uiMenuId;
    std::uint32_t m_uiRendererType = 0;
    bool m_bFullscreen;
    bool m_bHardware = true;
    bool m_bStencil = false;
    bool m_bMultitexture = true;
    bool m_bShowDeviceDialog = true;
    std::uint32_t m_uiBitDepth;
    NiColor m_kBackgroundColor{0.5f, 0.5f, 0.5f};
    bool m_bFrameRateShown = false;
    NiAppFrameRateDisplay* m_pkFrameRate = nullptr;
    std::int32_t m_iFrameRatePeriod = 30;
    std::int32_t m_iFramesUntilUpdate = 1;
    float m_fCurrentTime = 0.0f;
    float m_fLastTime = -1.0f;
    float m_fFrameDelta = 0.0f;
    float m_fAccumTime = 0.0f;
    std::uint32_t m_uiFrameCount = 0;
    float m_fFramesPerSecond = 0.0f;
    float m_fLastRateAccumTime = 0.0f;
    std::uint32_t m_uiLastRateFrameCount = 0;
    float m_fMinFramePeriod = 0.01f;
    float m_fLastFrame = 0.0f;
    CVoskInputManager m_kInputManager;
    bool m_bInputEvents = true;
    int m_iExitCode = 0;

    static bool ms_bQuit;
    static std::uint32_t ms_uiCloseCount;
    static void* ms_pInstance;
};
