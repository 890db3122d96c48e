// Stand-in for the race until race control exists: loads the demo track
// through the race loader, puts the player's car on the start waypoint and
// shows it through the chunk visibility manager with a camera behind the car.
// The player drives with the keyboard or a pad (the human driver), or the
// test driver drives; Escape ends the state (result 0, so the game ends).
#pragma once

#include "app/frame/AppState.h"
#include "app/frame/VoskGameClock.h"
#include "app/frame/VoskGameObjectScreenFade.h"
#include "engine/render/NiCamera.h"
#include "foundation/VoskRC.h"
#include "level/VoskGameObject.h"
#include "race/AppStateDemoScene.h"

#include <cstdint>
#include <memory>

class CRaceTrackSession;
class CVehicle;

class CAppStateRaceStandIn : public CAppState {
public:
    static constexpr const char* kTrackScene = "track.nif";
    static constexpr const char* kTrackSettings = "track.ini";
    static constexpr const char* kCarModel = "kestrel.nif";
    static constexpr float kFadeSeconds = 1.0f;
    // The chase camera: behind and above the car, looking a little ahead.
    static constexpr float kCameraBehind = 75.0f;
    static constexpr float kCameraAbove = 24.0f;
    // A car on its side or roof, or fallen below the road, this long is put
    // back on the nearest waypoint.
    static constexpr float kRecoverySeconds = 3.0f;
    // Below the nearest waypoint by more than this (game units) is below the road.
    static constexpr float kFallenDepth = 50.0f;

    CAppStateRaceStandIn(const VoskString& name, std::uint32_t id, bool testDriver);
    ~CAppStateRaceStandIn() override;

    void OnStart() override;
    void OnStop() override;
    // One race frame: the level (drivers, physics, the car), the camera.
    void DoUpdate() override;
    // Pass 0 shows the visible chunks, pass 1 the fade and the overlays.
    void DoRender(std::uint32_t pass) override;

    // The race's clock (a real-time one unless given before the start; the
    // test driver's race steps a fixed 1/26 s per frame).
    void SetClock(std::unique_ptr<CVoskGameClock> clock) { m_pkClock = std::move(clock); }
    // Asks the application for a screen capture once the race has run that
    // many seconds (at once when the track cannot be loaded).
    void SetCapture(const VoskString& file, float raceSeconds)
    {
        m_kCaptureFile = file;
        m_fCaptureAfter = raceSeconds;
    }

    // Prints a line with the player's car's place, attitude, speed and ground
    // once per second of race time (for checks of the running game).
    void SetStateLines(bool on) { m_bStateLines = on; }

    bool IsLoaded() const { return m_spCamera != nullptr; }
    const VoskString& GetLoadError() const { return m_kLoadError; }
    CRaceTrackSession* GetSession() const { return m_spSession.Get(); }
    CVehicle* GetVehicle() const;
    NiCamera* GetCamera() const { return m_spCamera; }

private:
    bool LoadTrack();
    void PlaceCamera();
    // Counts the race time the player's car has been upset and asks for its
    // respawn once that reaches kRecoverySeconds.
    void WatchForUpset(float delta);
    void PrintStateLine();

    bool m_bTestDriver;
    VoskString m_kLoadError;
    CVoskRCPtr<CRaceTrackSession> m_spSession;
    std::unique_ptr<CVoskGameClock> m_pkClock;
    CVoskGameObjectWeak m_kVehicle;
    NiPointer<NiCamera> m_spCamera;
    CVoskRCPtr<CAppDemoSceneActionHandler> m_spHandler;
    CVoskGameObjectScreenFade m_kFade;
    VoskString m_kCaptureFile;
    float m_fCaptureAfter = 0.0f;
    float m_fUpsetSeconds = 0.0f;
    bool m_bStateLines = false;
    float m_fRaceSeconds = 0.0f;
    float m_fNextStateLine = 1.0f;
};
