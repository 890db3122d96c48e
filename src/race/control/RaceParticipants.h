// Who drives which car in a race: the participants of the race's run, each
// on its place in a car with its driver (the human players at the keys or
// under the autopilot or the test driver, the computer racers and fugitives,
// the chase cops of a "VersusCop" run, the track's own cops) and the
// time-trial ghost. Every kind of car comes through one path: its place, its
// car, its driver, its set-up, then its entry in the race's lists.
#pragma once

#include "foundation/VoskString.h"
#include "level/VoskGameObject.h"

#include <cstdint>
#include <vector>

class CAppGameCtrl1PlayerRace;
class CAppPlayerVehicle;
class CRaceGameLevel;
class CVehicle;
class CVehicleMotionRecorder;

class CRaceParticipants {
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

    // Makes every participant of the race's run on the level (the track
    // cops with the run's police flag, the ghost in a time trial that asks
    // for it), ticking the race's progress as the cars are made. False with
    // the error, naming the player, when a participant of the run cannot be
    // made; a track cop whose car cannot be made is left out.
    bool Create(CAppGameCtrl1PlayerRace& race, CRaceGameLevel& level, VoskString& error);

    // The human players' cars, in player order (null once gone).
    std::uint32_t GetPlayerVehicleCount() const
    {
        return static_cast<std::uint32_t>(m_aPlayerVehicles.size());
    }
    CVehicle* GetPlayerVehicle(std::uint32_t i) const;
    // The car the ghost follows and its recorder (null without a ghost).
    CAppPlayerVehicle* GetTrackedVehicle() const;
    CVehicleMotionRecorder* GetMotionRecorder() const;
    std::int32_t GetProgressCount() const { return m_iProgress; }

private:
    // The creation itself, with the race and its level (lives in Create only).
    class CBuilder;

    std::vector<CVoskGameObjectWeak> m_aPlayerVehicles;
    CVoskGameObjectWeak m_kTrackedVehicle;
    CVoskGameObjectWeak m_kMotionRecorder;
    std::int32_t m_iProgress = 0;
};
