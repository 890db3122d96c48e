// The race's checks after every frame: the places of the racers, the catch-up
// of the cars trailing the leader, the end of the race, on the list of racers
// (each car with its driver's controller).
#pragma once

#include <cstdint>
#include <vector>

class CAppPlayerVehicle;
class CVehicleController;

struct SRaceCheckRacer {
    CAppPlayerVehicle* m_pkCar = nullptr;
    CVehicleController* m_pkController = nullptr;
    // The catch-up factor handed to the controller this frame.
    float m_fCatchUp = 0.0f;
};

struct SRaceCatchUpSettings {
    bool m_bEnabled = false;
    // Chunks behind the leader at which the catch-up is full.
    std::int32_t m_iDistance = 10;
    // Below this share of the distance there is none.
    float m_fMinimumRatio = 0.01f;
};

class CRaceChecks {
public:
    // Places by race progress (CAppPlayerVehicleInfo::IsAheadOf): finished
    // cars first in the order they finished, then the running cars by laps,
    // checkpoints and the way along the track. In the chase against a cop
    // the cop and the fugitive are 0 and 1 by who is ahead of whom on the road.
    static void UpdatePositions(std::vector<SRaceCheckRacer>& racers, std::int32_t playMode);
    // The factor of a car that many chunks behind the leader: 1.0 beyond the
    // distance, 0 under the minimum ratio, the share in between. A distance
    // of 0 or less gives 1.0 for any gap and 0 for none.
    static float CatchUpFactor(std::int32_t chunksBehind, const SRaceCatchUpSettings& settings);
    // Catch-up for the trailing cars (all of them when it is on, else only
    // the human players'). Runs only with two racers or more, the
    // selection's catch-up switch on and either a player mode other than 0
    // or the track's catch-up on. True when it ran.
    static bool UpdateCatchUp(std::vector<SRaceCheckRacer>& racers, const SRaceCatchUpSettings& settings,
                              std::uint32_t playerMode, std::uint32_t catchUpSwitch);
    // Cars out of the race stop reacting to collisions; true when one of
    // them is a human player's or the fugitive's (the race is over).
    static bool CheckRaceEnd(const std::vector<SRaceCheckRacer>& racers);
};
