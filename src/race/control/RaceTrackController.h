// A track's race level: a race controller whose load hooks take the track's
// scene to a race level with the track's object types, its time of day and
// fog, colour morph, sky, chunk visibility manager with its delimiters and
// waypoints and the shadow skin. The game's race (CAppGameCtrl1PlayerRace)
// builds on it; on its own it serves the tools and checks that load a track
// and (when a car model is named) drive one car on it, under the human
// driver or the test driver, with plain computer racers.
// Also the list of object-type registrars that every race level gets (each
// library that brings types adds one at start-up).
#pragma once

#include "engine/render/NiCamera.h"
#include "foundation/VoskArray.h"
#include "foundation/VoskRC.h"
#include "foundation/VoskString.h"
#include "level/RaceGameLevel.h"
#include "level/VoskGameFrameContext.h"
#include "level/VoskGameObject.h"
#include "level/VoskNiSceneColorMorpher.h"
#include "race/control/GameControllerBase.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

class CAppCinematicDirector;
class CAppPlayerVehicle;
class CApplication;
class CShadowSkin;
class CVehicle;
class CVoskIniFile;
class CVoskRaceChunkVizMgr;

class CRaceTrackController : public CGameControllerBase {
public:
    // Registers the types of one library with a new race level.
    using TypeRegistrar = void (*)(CVoskGameLevel* level);
    // The same for types that read the run (the application of the frame).
    using ContextTypeRegistrar = void (*)(CVoskGameLevel* level, const CVoskGameFrameContext& context);
    // Added once per library at start-up; run in the order added.
    static void AddTypeRegistrar(TypeRegistrar registrar);
    static void RemoveTypeRegistrar(TypeRegistrar registrar);
    static void AddTypeRegistrar(ContextTypeRegistrar registrar);
    static void RemoveTypeRegistrar(ContextTypeRegistrar registrar);
    // Runs the plain registrars, then the context ones.
    static void RunTypeRegistrars(CVoskGameLevel* level, const CVoskGameFrameContext& context);
    // The track's own object types (physics, chunk delimiters, waypoints,
    // wheels, dummies, phantoms, place holders, node effects, particles with
    // the track's colour morph, lights and sky, the grid's start markers and
    // the start, finish and checkpoint lines).
    static void RegisterTrackTypes(CVoskGameLevel* level, CVoskIniFile* trackIni);
    // The vehicle library's types and the race cars' "PlayerVehicle".
    static void RegisterRaceCarTypes(CVoskGameLevel* level);

    // The chase camera: behind and above the car, looking a little ahead.
    static constexpr float kCameraBehind = 75.0f;
    static constexpr float kCameraAbove = 24.0f;
    // A car on its side or roof, or fallen below the road, this long is put
    // back on the nearest waypoint.
    static constexpr float kRecoverySeconds = 3.0f;
    // Below the nearest waypoint by more than this (game units) is below the road.
    static constexpr float kFallenDepth = 50.0f;

    struct SSettings {
        VoskString m_kSceneFile;       // e.g. "data/nif/track.nif"
        VoskString m_kTrackIniFile;    // e.g. "data/ini/track.ini"
        std::int32_t m_iTimeOfDay = 0; // 0 .. 3: the time-of-day and fog sections
        bool m_bCulling = true;
        // Types of the cars and players the race adds (run after the
        // track's types); offered to this level only.
        TypeRegistrar m_pfnPlayerTypes = nullptr;
        // The player's car's scene file; empty for a track without a car.
        VoskString m_kCarModelFile;
        bool m_bTestDriver = false;
        // The player's controller preset (an id of the Preset table), which
        // the race's action handler binds during play.
        std::int32_t m_iPreset = 1;
        // The play mode whose section of the lines' node texts is read
        // ("Race", "TimeTrial", "Duel", "VersusCop").
        VoskString m_kPlayMode = VoskString("Race");
        // Laps of the player's race car; the race is over when it has
        // driven them.
        std::int32_t m_iLaps = 3;
        // Computer racers on the grid's places behind the player's car.
        std::int32_t m_iOpponents = 0;
    };
    // The demo track with its car, resolved in the application's data
    // folders (or under data/ without one).
    static SSettings DemoSettings(CApplication* application, bool testDriver);

    CRaceTrackController(const SSettings& settings, CApplication* application);
    ~CRaceTrackController() override;

    void CreateLevel(CVoskRCPtr<CVoskGameLevel>& level) override;
    void RegisterObjectTypes() override;
    void LoadEnvironment() override;
    void CreatePlayers() override;
    void CreateCameras() override;
    // After the frame: puts an upset car back, moves the camera, prints the
    // state line and takes the capture that is due.
    void PostUpdate() override;
    // The race's results on the log: position, car, total time and best
    // lap of every race car (after the finish's estimates).
    void Finalize() override;
    // Pass 0 also shows the visible chunks through the chase camera.
    void UpdateRenderPass(std::int32_t pass) override;

    // Loads the whole race at once, its steps as the loading screen runs
    // them, and wakes the world; false with GetLoadError when it fails.
    bool LoadNow(std::uint32_t maxFrames = 100000);

    // The race clock (tests and the test driver's fixed step give their own).
    void UseClock(std::unique_ptr<CVoskGameClock> clock) { SetClock(std::move(clock)); }
    // The test driver's clock: a fixed step per frame.
    void UseFrameStepClock();
    // Asks the application for a screen capture once the race has run that
    // many seconds.
    // Seconds of race time, or (fromFirstFrame) of clock time from the first
    // played frame, so the views' line-up and countdown can be captured too.
    void SetCapture(const VoskString& file, float raceSeconds, bool fromFirstFrame = false)
    {
        m_kCaptureFile = file;
        m_fCaptureAfter = raceSeconds;
        m_bCaptureFromFirstFrame = fromFirstFrame;
    }
    const VoskString& GetCaptureFile() const { return m_kCaptureFile; }
    // Prints a line with the player's car's place, attitude, speed and ground
    // once per second of race time, and one when the race has loaded, has
    // begun and has ended (for checks of the running game, which wait on
    // these lines rather than on the clock).
    void SetStateLines(bool on) { m_bStateLines = on; }

    CRaceGameLevel* GetRaceLevel() const { return GetLevel() ? GetLevel()->AsRaceLevel() : nullptr; }
    CVoskRaceChunkVizMgr* GetVizMgr() const;
    CShadowSkin* GetShadowSkin() const { return m_spSkin.Get(); }
    const FogSettings& GetFog() const { return m_kFog; }
    const VoskNiSceneColorMorpher& GetColorMorph() const { return m_kColorMorph; }
    const SSettings& GetSettings() const { return m_kSettings; }
    const CVoskArray<VoskString>& GetCreationErrors() const { return m_aCreationErrors; }
    CVehicle* GetVehicle() const;
    NiCamera* GetCamera() const { return m_spCamera; }
    // The player's car as a race car (on the grid), or null.
    CAppPlayerVehicle* GetRaceCar() const;
    // The player's view (null before the cameras are made).
    CAppCinematicDirector* GetDirector() const;
    // The computer racers' cars (null once gone).
    CAppPlayerVehicle* GetOpponent(std::uint32_t i) const;
    std::uint32_t GetOpponentCount() const { return m_aOpponents.GetSize(); }
    float GetRaceSeconds() const { return m_fRaceSeconds; }

protected:
    // The state line of a race that has ended (with state lines on).
    void SayRaceEnded();
    // The car the camera follows and the upset watch looks after.
    void SetTrackedCar(CVehicle* vehicle);
    // How many views share the screen (the players' cars).
    virtual std::int32_t GetViewCount() const { return 1; }
    // How many cars the race places (the player's among them).
    virtual std::uint32_t GetPlacedCarCount() const { return GetOpponentCount() + 1; }
    // A camera over the level's scene with the race's frustum, whole screen.
    NiCamera* NewViewCamera() const;
    // The director of view `view` of `views` showing the car through the
    // camera (its viewport the view's part of the screen), in the level.
    CAppCinematicDirector* AddPlayerView(CVehicle* vehicle, NiCamera* camera, std::int32_t view,
                                         std::int32_t views);

private:
    bool PlaceCar();
    void PlaceOpponents();
    void PlaceCamera();
    void WatchForUpset(float delta);
    void PrintStateLine();
    void PrintResult();

    SSettings m_kSettings;
    CVoskRCPtr<CVoskIniFile> m_spTrackIni;
    CVoskArray<VoskString> m_aCreationErrors;
    CVoskRCPtr<CShadowSkin> m_spSkin;
    FogSettings m_kFog;
    CVoskGameObjectWeak m_kVehicle;
    CVoskArray<CVoskGameObjectWeak> m_aOpponents;
    NiPointer<NiCamera> m_spCamera;
    CVoskGameObjectWeak m_kDirector;
    VoskString m_kCaptureFile;
    float m_fCaptureAfter = 0.0f;
    bool m_bCaptureFromFirstFrame = false;
    float m_fPlayedSeconds = 0.0f;
    float m_fUpsetSeconds = 0.0f;
    bool m_bStateLines = false;
    // The race's state lines said so far: loaded, then racing (each second
    // played before the start is said between them).
    bool m_bToldLoaded = false;
    bool m_bToldRacing = false;
    float m_fRaceSeconds = 0.0f;
    float m_fNextStateLine = 1.0f;
    float m_fNextWaitLine = 1.0f;
    std::int32_t m_iLapsPrinted = 0;
    // The crossing of the line last said to count no lap (its clock time).
    float m_fRefusalPrinted = -1.0f;
    // Declared last: it lets go of the scene before the level does.
    VoskNiSceneColorMorpher m_kColorMorph;
};
