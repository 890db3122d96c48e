// The race controller of every race the game runs: it takes the race from
// the game-run settings (track, time of day, modes, participants) to a race
// level with the track's types, sounds, scene and environment, traffic,
// every participant on the grid in a car with its driver, and then checks
// the race after every frame: places, catch-up, the end of the race and the
// laps of the time-trial ghost.
#pragma once

#include "engine/render/NiCamera.h"
#include "foundation/VoskRC.h"
#include "foundation/VoskString.h"
#include "gamedata/GameRunSettings.h"
#include "level/VoskGameObject.h"
#include "race/control/RaceChecks.h"
#include "race/control/RaceTrackController.h"

#include <cstdint>
#include <vector>

class CAIVehicleDriverOpponent;
class CAppCopVehicleDriver;
class CAppPlayerVehicle;
class CRaceGameLevel;
class NiAVObject;
class CVehicle;
class CVehicleController;
class CVehicleDriver;
class CVehicleMotionRecorder;
class CVoskIniFile;

class CAppGameCtrl1PlayerRace : public CRaceTrackController {
public:
    // The role a car is created with (the vehicle type's creation role),
    // distinct from the race role of its race info.
    enum ECreationRole : std::int32_t {
        CREATE_GHOST = 0,
        CREATE_PLAYER = 1, // also a cop car
        CREATE_PLAYER_SPLIT = 2,
        CREATE_COMPUTER = 3,
        CREATE_TRAFFIC = 4,
        CREATE_NO_WHEELS = 5
    };
    // Ticks of the players' creation in the loader's progress.
    static constexpr std::int32_t kProgressTicks = 20;

    // The section name of the time of day: "" for 0 (and any value outside
    // 1..3), "2", "3", "4" for 1, 2, 3 appended.
    static VoskString TimeOfDaySection(const char* name, std::int32_t timeOfDay);
    // The play mode's name ("Race", "TimeTrial", "Duel", "VersusCop"; empty
    // for another value): its lines are the ones the race uses.
    static const char* PlayModeName(std::int32_t playMode);
    // The race's track settings: the run's time of day and play mode, and the
    // files of the run's track (under the "Tracks" data kind) when asked for
    // and the run names one, else those of the fallback.
    static SSettings TrackSettingsOf(const CGameRunSettings& run, const SSettings& fallback, bool trackOfRun);

    // The settings are held for the race; the track files of the fallback
    // serve a run that is not to use the track of the tables (tests, the
    // demo before the menus choose a race).
    CAppGameCtrl1PlayerRace(CGameRunSettings* run, const SSettings& track, CApplication* application,
                            bool trackOfRun = true);
    ~CAppGameCtrl1PlayerRace() override;

    void CreateLevel(CVoskRCPtr<CVoskGameLevel>& level) override;
    void RegisterObjectTypes() override;
    void LoadSounds() override;
    void LoadEnvironment() override;
    void InitializeTraffic() override;
    void CreatePlayers() override;
    // One view per human player (a director on its part of the screen), each
    // camera with the far plane of the time of day's camera section.
    void CreateCameras() override;
    // Fadeable objects, the radio, the volumes, then the scene is cleaned of
    // its node texts and its finest texture filters.
    void StartMusic() override;
    void Finalize() override;
    // Stops the music and lets go of its source.
    void ReleaseMusic() override;
    // Places, catch-up, race end, ghost laps (after the track's own checks).
    void PostUpdate() override;

    // The four checks one by one.
    void UpdatePositions();
    void UpdateCatchUp();
    void CheckRaceEnd();
    void UpdateGhostLaps();
    // The racers of the level's racer list with their controllers (drivers
    // gone, without a controller or a race car are left out).
    std::vector<SRaceCheckRacer> CollectRacers() const;

    // Who drives the human players' cars: the player at the keys, the
    // autopilot or the test driver. Every kind takes the player's place in
    // the race (the level's player drivers), so traffic, catch-up and the
    // checks follow its car as they follow a player's.
    enum EPlayerDriver : std::int32_t {
        PLAYER_AT_KEYS,
        PLAYER_AUTOPILOT,
        PLAYER_TEST_DRIVER
    };
    void SetPlayerDriver(EPlayerDriver kind) { m_ePlayerDriver = kind; }
    EPlayerDriver GetPlayerDriver() const { return m_ePlayerDriver; }

    CGameRunSettings* GetRunSettings() const { return m_spRun.Get(); }
    const SRaceCatchUpSettings& GetCatchUp() const { return m_kCatchUp; }
    std::uint32_t GetPlayerVehicleCount() const
    {
        return static_cast<std::uint32_t>(m_aPlayerVehicles.size());
    }
    CVehicle* GetPlayerVehicle(std::uint32_t i) const;
    CAppPlayerVehicle* GetTrackedVehicle() const;
    CVehicleMotionRecorder* GetMotionRecorder() const;
    std::int32_t GetGhostLapMark() const { return m_iGhostLapMark; }
    std::int32_t GetProgressCount() const { return m_iProgress; }
    // The ini files handed to the sound types' loader (data kind, name).
    const std::vector<VoskString>& GetSoundFiles() const { return m_aSoundFiles; }

    // The participants' cars and drivers (each fails the load with a message
    // naming the player when it cannot be made).
    CAppPlayerVehicle* CreateRaceVehicle(const VoskString& carName, std::int32_t paint, std::int32_t role,
                                         std::uint32_t startIndex, std::uint32_t listener, const char* who);
    void AttachDriver(CVehicle* vehicle, CVehicleDriver* driver, std::int32_t driveSystem);
    // A computer driver (opponent, fugitive or autopilot) joins the level,
    // reads its settings for the car and takes the car's controller, of its
    // own drive system.
    void AttachComputerDriver(CAppPlayerVehicle* car, CAIVehicleDriverOpponent* driver);
    void SetUpHumanCar(CAppPlayerVehicle* car, const CPlayerInfo& info);
    void SetUpComputerCar(CAppPlayerVehicle* car, const CPlayerInfo& info);
    void SetUpGhost(CAppPlayerVehicle* car);
    // A cop's driver for the car (a chase cop of "VersusCop", or a track
    // cop), its controller and the car's set-up; the driver joins the level's
    // cop list. The name carries the name number, the race info the number.
    CAppCopVehicleDriver* CreateCopDriver(CAppPlayerVehicle* car, std::int32_t nameNumber,
                                          std::int32_t number, bool versus);
    void SetUpCopCar(CAppPlayerVehicle* car, std::int32_t number);

protected:
    std::int32_t GetViewCount() const override;
    std::uint32_t GetPlacedCarCount() const override;

private:
    // The main settings' fade distances for objects that fade out far away
    // (when "EnableFadeableObjects" is on).
    void ApplyFadeableObjects();
    void Tick();
    void TickUpTo(std::int32_t tenths, bool third);
    VoskString CarNameOf(const CPlayerInfo& info) const;
    bool CreateHumanPlayers(CRaceGameLevel& level);
    bool CreateComputerPlayers(CRaceGameLevel& level);
    // The driver of a human player's car, of the kind set, in the level.
    CVehicleDriver* CreatePlayerDriver(CAppPlayerVehicle* car, const CPlayerInfo& info);
    // The police cars of the track's cop places (with the run's police flag).
    void CreateTrackCops();
    // A car at the node (no wheel particle systems); null when it cannot be made.
    CAppPlayerVehicle* CreateCarAt(const VoskString& carName, std::int32_t paint, std::int32_t role,
                                   const NiAVObject* node, std::uint32_t listener);

    CVoskRCPtr<CGameRunSettings> m_spRun;
    std::vector<CVoskGameObjectWeak> m_aPlayerVehicles;
    std::int32_t m_iGhostLapMark = -1;
    CVoskGameObjectWeak m_kTrackedVehicle;
    CVoskGameObjectWeak m_kMotionRecorder;
    SRaceCatchUpSettings m_kCatchUp;
    std::int32_t m_iProgress = 0;
    std::int32_t m_iCopPlayerCount = 0;
    std::vector<VoskString> m_aSoundFiles;
    // The cameras of the views after player 1's.
    std::vector<NiPointer<NiCamera>> m_aViewCameras;
    EPlayerDriver m_ePlayerDriver = PLAYER_AT_KEYS;

    // The racer list, kept between frames: collected again only when a slot
    // of the level's racer list, a driver's controller or a controller's car
    // has changed since. The objects are checked through weak handles, so one
    // that died (or a new one at its address) is never taken for the one the
    // list was made from.
    struct SRacerSource {
        CVoskGameObjectWeak m_kSlot;
        const CVoskGameObject* m_pkSlotSeen = nullptr;
        CVehicleDriver* m_pkDriver = nullptr;
        CVehicleController* m_pkController = nullptr;
        CVoskGameObjectWeak m_kVehicle;
        const CVoskGameObject* m_pkVehicleSeen = nullptr;
    };
    const std::vector<SRaceCheckRacer>& Racers() const;
    mutable const void* m_pkRacersLevel = nullptr;
    mutable std::vector<SRacerSource> m_aRacerSources;
    mutable std::vector<SRaceCheckRacer> m_aRacers;
    // The checks' copy of the list (they write into it), reused every frame.
    std::vector<SRaceCheckRacer> m_aRacerWork;
};
