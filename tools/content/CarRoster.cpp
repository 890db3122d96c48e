// The demo's cars (see the header). The light model's variants are quick and
// nervous, the heavy model's steadier and faster on the straights; within
// each family power and top speed grow with the id, so the cars unlocked
// later are the faster ones. A new game's quick race starts in car 7, so it
// is open from the start, painted red first like the first car.
#include "CarRoster.h"

#include "CarMaker.h"

#include <stdexcept>

namespace content {

const std::vector<RosterCar>& CarRoster()
{
    static const std::vector<RosterCar> roster = {
        {1,
         "Kestrel",
         kCarName,
         kCarName,
         {"217,31,26", "38,90,204", "240,200,40"},
         {1200, 150, 190, 5.0f, 4.0f},
         false},
        {2,
         "Heron",
         kSecondCarName,
         kSecondCarName,
         {"217,31,26", "38,90,204", "240,200,40"},
         {1150, 175, 205, 5.2f, 4.0f},
         true},
        {3,
         "Merlin",
         "merlin",
         kCarName,
         {"30,140,70", "230,230,225", "20,20,24"},
         {1180, 155, 192, 5.0f, 4.1f},
         false},
        {4,
         "Egret",
         "egret",
         kSecondCarName,
         {"236,236,240", "120,170,220", "60,60,70"},
         {1210, 160, 196, 5.1f, 4.0f},
         false},
        {5,
         "Swift",
         "swift",
         kCarName,
         {"250,120,20", "20,20,24", "200,200,205"},
         {1120, 160, 195, 4.8f, 4.2f},
         true},
        {6,
         "Stork",
         "stork",
         kSecondCarName,
         {"20,30,80", "236,236,240", "190,30,40"},
         {1260, 170, 200, 5.3f, 3.9f},
         true},
        {7,
         "Kite",
         "kite",
         kCarName,
         {"205,35,30", "250,210,30", "30,60,150"},
         {1150, 165, 198, 5.0f, 4.2f},
         false},
        {8,
         "Crane",
         "crane",
         kSecondCarName,
         {"150,150,155", "200,40,40", "40,120,80"},
         {1240, 175, 203, 5.3f, 4.0f},
         true},
        {9,
         "Harrier",
         "harrier",
         kCarName,
         {"120,20,140", "240,240,240", "20,160,170"},
         {1160, 170, 201, 5.1f, 4.3f},
         true},
        {10,
         "Ibis",
         "ibis",
         kSecondCarName,
         {"230,90,90", "40,40,46", "240,200,150"},
         {1230, 180, 206, 5.4f, 4.0f},
         true},
        {11,
         "Hobby",
         "hobby",
         kCarName,
         {"40,170,230", "250,250,250", "230,60,30"},
         {1140, 175, 204, 5.1f, 4.3f},
         true},
        {12,
         "Bittern",
         "bittern",
         kSecondCarName,
         {"110,80,40", "210,190,140", "40,70,40"},
         {1220, 185, 208, 5.4f, 4.1f},
         true},
        {13,
         "Falcon",
         "falcon",
         kCarName,
         {"60,60,66", "220,30,30", "230,230,230"},
         {1130, 180, 207, 5.2f, 4.4f},
         true},
        {14,
         "Pelican",
         "pelican",
         kSecondCarName,
         {"245,230,200", "30,100,160", "220,120,30"},
         {1210, 190, 211, 5.5f, 4.1f},
         true},
        {15,
         "Osprey",
         "osprey",
         kCarName,
         {"20,90,60", "240,220,60", "250,250,250"},
         {1120, 185, 210, 5.2f, 4.4f},
         true},
        {16,
         "Gannet",
         "gannet",
         kSecondCarName,
         {"250,250,250", "20,20,24", "250,180,20"},
         {1200, 195, 214, 5.5f, 4.2f},
         true},
        {17,
         "Peregrine",
         "peregrine",
         kCarName,
         {"140,20,30", "20,20,24", "200,170,90"},
         {1110, 190, 213, 5.3f, 4.5f},
         true},
        {18,
         "Albatross",
         "albatross",
         kSecondCarName,
         {"30,50,110", "200,200,210", "160,20,30"},
         {1190, 200, 217, 5.6f, 4.2f},
         true},
        {19,
         "Gyrfalcon",
         "gyrfalcon",
         kCarName,
         {"235,235,240", "150,150,160", "30,30,36"},
         {1100, 200, 218, 5.4f, 4.5f},
         true},
        // The police car drives as the heavy model; not locked, as the car
        // screen offers it to a player who chooses to be the cop.
        {kPoliceCarId,
         "Patrol",
         kPoliceCarName,
         kSecondCarName,
         {"20,24,40", "235,235,240", "20,24,40"},
         {1150, 175, 205, 5.2f, 4.0f},
         false},
    };
    return roster;
}

const RosterCar& RosterCarById(int id)
{
    if (id < 1 || id > kRosterSize)
        throw std::out_of_range("no car of that id in the roster");
    return CarRoster()[static_cast<std::size_t>(id - 1)];
}

std::vector<int> UnlockedCarIds()
{
    std::vector<int> ids;
    for (const RosterCar& car : CarRoster())
        if (!car.locked && car.id != kPoliceCarId)
            ids.push_back(car.id);
    return ids;
}

std::vector<int> LockedCarIds()
{
    std::vector<int> ids;
    for (const RosterCar& car : CarRoster())
        if (car.locked)
            ids.push_back(car.id);
    return ids;
}

} // namespace content
