// The race controller of every race the game runs: it takes the race from
// the game-run settings (track, time of day, modes, participants) to a race
// level with the track's types, sounds, scene and environment, traffic,
// every participant on the grid in a car with its driver (made by
// CRaceParticipants), the players' views, and then checks
// the race after every frame: places, catch-up, the end of the race and the
// laps of the time-trial ghost.
#pragma once

#include "engine/render/NiCamera.h"
#include "foundation/VoskRC.h"
#include "foundation/VoskString.h"
#include "gamedata/GameRunSettings.h"
#include "level/VoskGameObject.h"
#include "race/control/RaceChecks.h"
#include "race/control/RaceParticipants.h"
#include "race/control/RaceTrackController.h"

#include <cstdint>
#include <vector>

class CAppPlayerVehicle;
class CVehicle;
class CVehicleController;
class CVehicleDriver;
class CVehicleMotionRecorder;

class CAppGameCtrl1PlayerRace : public CRaceTrackController {
public:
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
    // The participants as CRaceParticipants made them.
    std::uint32_t GetPlayerVehicleCount() const { return m_kParticipants.GetPlayerVehicleCount(); }
    CVehicle* GetPlayerVehicle(std::uint32_t i) const { return m_kParticipants.GetPlayerVehicle(i); }
    CAppPlayerVehicle* GetTrackedVehicle() const { return m_kParticipants.GetTrackedVehicle(); }
    CVehicleMotionRecorder* GetMotionRecorder() const { return m_kParticipants.GetMotionRecorder(); }
    std::int32_t GetGhostLapMark() const { return m_iGhostLapMark; }
    std::int32_t GetProgressCount() const { return m_kParticipants.GetProgressCount(); }
    // The ini files handed to the sound types' loader (data kind, name).
    const std::vector<VoskString>& GetSoundFiles() const { return m_aSoundFiles; }

protected:
    std::int32_t GetViewCount() const override;
    std::uint32_t GetPlacedCarCount() const override;

private:
    // The main settings' fade distances for objects that fade out far away
    // (when "EnableFadeableObjects" is on).
    void ApplyFadeableObjects();

    CVoskRCPtr<CGameRunSettings> m_spRun;
    CRaceParticipants m_kParticipants;
    std::int32_t m_iGhostLapMark = -1;
    SRaceCatchUpSettings m_kCatchUp;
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
