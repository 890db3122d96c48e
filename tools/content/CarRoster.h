// The cars of the demo's Cars table: ids 1..20 without gaps, each built on
// one of the two demo models (or the police model) with its own name, paint
// and handling. Car 20 is the police car, the cop's car of a police chase.
#pragma once

#include <cstdint>
#include <vector>

namespace content {

// A car's handling beside the base tuning of its model.
struct CarHandling {
    int mass;        // kg
    int power;       // engine horse power
    int topSpeed;    // km/h
    float rearGrip;  // rear wheel friction factor
    float frontGrip; // front wheel friction factor
};

struct RosterCar {
    int id;
    const char* name;    // shown name (the english text of its TextIdName)
    const char* vehicle; // VehicleName: names its vehicle files
    const char* model;   // the model it is drawn and driven with
    // Three paints "r,g,b"; the first is also its menu card's colour.
    const char* paints[3];
    CarHandling handling;
    bool locked; // locked in a new game
};

inline constexpr int kRosterSize = 20;
inline constexpr int kPoliceCarId = 20;

// The cars by id (the vector's index is id - 1).
const std::vector<RosterCar>& CarRoster();
const RosterCar& RosterCarById(int id);

// The cars a new game offers without unlocking; the league unlocks in order.
std::vector<int> UnlockedCarIds();
std::vector<int> LockedCarIds();

} // namespace content
