// The game framework's application object: the sound manager, render options,
// resource mounting, main settings file, data manager, frame timer and the root
// application state that every frame updates and draws. The game's own
// application object derives from it.
#pragma once

#include "app/frame/AppRenderOptions.h"
#include "app/frame/VoskNiApplication.h"
#include "app/sound/AppSoundManager.h"
#include "foundation/VoskRC.h"
#include "foundation/VoskString.h"

#include <cstdint>

class CAppDataManagerBase;
class CAppDemoSceneActionHandler;
class CVoskNiFontText;
class CAppState;
class CAppPreload;
class CVoskGameClock;
class CVoskNiGeometryCache;
class CVoskNiTextureCache;
class CVoskIniFile;

class CApplication : public CVoskNiApplication {
public:
    // The frame timer record: game-clock time and delta of the frame (seconds)
    // and the application.
    struct FrameTimer {
        float m_fTime = 0.0f;
        float m_fDelta = 0.0f;
        CApplication* m_pkApplication = nullptr;
    };

    // Mounts the resources of the platform mode, opens the main settings file,
    // creates the data manager and reads the general, physics and render options.
    CApplication(std::uint32_t platformMode, const char* appName, const char* archiveName,
                 const char* iniName);
    ~CApplication() override;

    // Hands the key's press to the root state; the key never quits.
    bool OnKeyDown(CVoskInputDevice* device, CVoskInputProperty* control) override;
    // Stops a root state still running while the application is whole (a
    // window closed in the middle of a race ends the race with data, sound
    // and renderer still there), then the engine frame's tear-down. The root
    // state itself is released with the application.
    void Terminate() override;
    bool CreateRenderer() override;
    bool AfterEngineInitialize() override;
    void UpdateFrame() override;
    void RenderPass(std::uint32_t pass) override;

    // --- the layer's own virtual interface, in slot order
    virtual void InitializeGameData();
    // Runs the shut-down hooks (AppShutdownHooks.h), then shuts down the data
    // manager, the input and the sound, in this order.
    virtual void Shutdown();
    // A null state with id 0: a bare application ends on its first frame.
    virtual void CreateRootState(CVoskRCPtr<CAppState>& out);
    virtual void PrepareDevices();
    // Keyboard 0 exclusive and in the foreground.
    virtual void GrabKeyboard();
    virtual void InitializeSound();
    virtual void ShutdownAppData();
    // The keyboard back to shared use, then the input manager shut down. Safe to repeat.
    virtual void ShutdownInput();
    virtual void ShutdownSound();

    // The frame timer; ticks it first when forced or not started yet.
    const FrameTimer& GetFrameTimer(bool force);
    bool IsFrameTimerStarted() const { return !m_bTimerNotStarted; }
    void UpdateFrameTimer();

    CAppRenderOptions* GetEmbeddedRecord() { return &m_kRenderOptions; }
    CAppSoundManager& GetSoundManager() { return m_kSoundManager; }
    CAppDataManagerBase* GetDataManager() const { return m_pkDataManager; }
    CVoskGameClock* GetGameClock() const { return m_pkGameClock; }
    CVoskIniFile* GetMainSettings() const { return m_spMainSettings.Get(); }
    CAppState* GetRootState() const { return m_spRootState.Get(); }
    void SetRootState(CAppState* state);
    // Ends the game on a failure it cannot go on from (a menu scene that
    // cannot be loaded): from the next frame the states are neither updated
    // nor drawn, the reason stands on a black screen with how to quit, the
    // exit code becomes 1, and Escape ends the program. A capture waiting
    // for a screen is taken of it. The first reason stays.
    void FailWithReason(const VoskString& reason);
    bool HasFailed() const { return m_bFailed; }
    const VoskString& GetArchiveName() const { return m_kArchiveName; }
    bool GetScreenShotMode() const { return m_bScreenShotMode; }
    bool GetDisableSound() const { return m_bDisableSound; }
    bool GetEnableScreenShot() const { return m_bEnableScreenShot; }

    // Caches of the whole run, made on first request: "CApplication(physics)",
    // "CApplication(misc)" and the texture cache "General use".
    CVoskNiGeometryCache* GetPhysicsGeometryCache();
    CVoskNiGeometryCache* GetMiscGeometryCache();
    CVoskNiTextureCache* GetGeneralTextureCache();
    // One batch of the preload list "PreLoad.INI" into the caches (the cursor as
    // CVoskPreload::Load takes it); false drops the preload object.
    bool Preload(int& cursor);
    // Drops the preload object and the three caches (the application's end).
    void ReleasePreload();

protected:
    // The player's settings file at path, damaged (unreadable, or bytes that
    // are not text): named once with its full path and kept as it is; the
    // game's default settings are read in its place and never saved (the
    // data set's copy, or the game's start-up settings where that cannot
    // be read either).
    void ReadDefaultsForDamagedSettings(const VoskString& path);

    CAppSoundManager m_kSoundManager;
    CAppDataManagerBase* m_pkDataManager = nullptr;
    CAppRenderOptions m_kRenderOptions;
    FrameTimer m_kFrameTimer;
    CVoskGameClock* m_pkGameClock = nullptr;
    CVoskRCPtr<CVoskIniFile> m_spMainSettings;
    CVoskRCPtr<CAppState> m_spRootState;
    bool m_bTimerNotStarted = true;
    bool m_bScreenShotMode = false;
    bool m_bDisableSound = false;
    bool m_bEnableScreenShot = false;
    bool m_bKeyboardGrabbed = false;
    // Started and not yet stopped: Terminate stops it.
    bool m_bRootRunning = false;
    // The player's settings file was damaged: the data set's copy stands in.
    bool m_bPlayerSettingsDamaged = false;
    VoskString m_kArchiveName;
    CAppPreload* m_pkPreload = nullptr;
    CVoskRCPtr<CVoskNiGeometryCache> m_spPhysicsGeometryCache;
    CVoskRCPtr<CVoskNiGeometryCache> m_spMiscGeometryCache;
    CVoskRCPtr<CVoskNiTextureCache> m_spGeneralTextureCache;
    bool m_bFailed = false;
    CVoskRCPtr<CVoskNiFontText> m_spFailureText;
    CVoskRCPtr<CAppDemoSceneActionHandler> m_spFailureKeys;
};
