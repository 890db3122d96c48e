// A simple driver for tests and the captured frame (tooling: the AI drivers
// replace it in the game): it follows the middle of the road between each
// pair of waypoints, steers towards a point ahead, picks its speed from the
// turn radii of the next waypoints, brakes when too fast and shifts its five
// forward gears by engine speed. A car in its way ahead (one the waypoints
// near it hold) is passed on a side the road has room on, closing
// in no faster than a little above that car's speed, rather than pushed
// along. It writes the full control record.
#pragma once

#include "engine/core/NiPoint3.h"
#include "vehicle/core/Vehicle.h"
#include "vehicle/core/VehicleDriver.h"

#include <cstdint>
#include <memory>

class CPhysicalVehicle;
class CVoskGameObjectWaypoint;
class CVoskWaypointSystem;
struct SVehicleControls;

class CRaceTestDriver {
public:
    // Lateral grip the speed rule counts on (m/s^2) and the speed limits.
    static constexpr float kCornerGrip = 6.0f;
    static constexpr float kMinSpeed = 9.0f;  // m/s
    static constexpr float kMaxSpeed = 38.0f; // m/s
    // Passing: how far to the side of a car ahead it aims (game units), and
    // how much faster than that car it closes in while still behind it.
    static constexpr float kPassOffset = 45.0f;
    static constexpr float kClosingSpeed = 4.0f; // m/s

    // Starts at the waypoint nearest to the vehicle.
    CRaceTestDriver(CVoskWaypointSystem* waypoints, CPhysicalVehicle* vehicle);

    // This frame's controls for the car (taken each frame: its physics may
    // be made anew during a race, and the driver keeps no link to them).
    void Think(CPhysicalVehicle& car, SVehicleControls& controls);

    // Waypoint pairs reached since the start (a lap is the pair count).
    std::int32_t GetPassed() const { return m_iPassed; }
    float GetTargetSpeed() const { return m_fTargetSpeed; }
    std::int32_t GetGear() const { return m_iGear; }
    const CVoskGameObjectWaypoint* GetTarget() const { return m_pkTarget; }
    // The waypoints it follows.
    const CVoskWaypointSystem* GetWaypoints() const { return m_pkWaypoints; }

private:
    // The middle of the road at a waypoint (between it and its right one).
    static NiPoint3 Middle(const CVoskGameObjectWaypoint* waypoint);
    void Advance(const NiPoint3& position);
    float SpeedAhead() const;
    // The aim (the road's middle at the target) moved beside the nearest
    // car in the way ahead, and the speed to close in on it at; the aim
    // unchanged and no limit when the way is clear.
    NiPoint3 AimPastCarsAhead(const CPhysicalVehicle& car, const NiPoint3& position, const NiPoint3& aim,
                              float& speedLimit);
    // The nearest car ahead across the car's path, within reach (game units).
    CVehicleBase* FindCarInTheWay(const CPhysicalVehicle& car, const NiPoint3& position, float reach) const;
    void ChooseGear(const CPhysicalVehicle& car, float speed);

    CVoskWaypointSystem* m_pkWaypoints;
    const CVoskGameObjectWaypoint* m_pkTarget = nullptr;
    std::int32_t m_iPassed = 0;
    std::int32_t m_iGear = 1;
    float m_fTargetSpeed = 0.0f;
    // The car being passed and the side it is passed on (-1 or +1 across).
    CVoskGameObjectWeak m_kPassing;
    float m_fPassSide = 1.0f;
};

// The test driver as the driver of a vehicle (the game's --test-driver):
// in a race it takes the player's place and drives through the car's
// controller as the keys do; on a track without one its record becomes the
// vehicle's short record.
class CRaceTestVehicleDriver : public CVehicleDriver {
public:
    CRaceTestVehicleDriver(const VoskString& name, CVoskGameObjectType* type);
    ~CRaceTestVehicleDriver() override;
    const CRaceTestDriver* GetTestDriver() const { return m_pkDriver.get(); }

protected:
    // Without a controller: the car's short record.
    void Drive(CVehicle& vehicle, SVehicleControlsSimple& controls, float dt) override;
    // With a controller (the race's player driver): through it.
    void PrepareStandingStart(const CVoskGameFrameContext& context) override;
    void UpdateRacing(const CVoskGameFrameContext& context) override;
    void UpdateFinished(const CVoskGameFrameContext& context) override;

private:
    // This frame's controls: held on the grid until the race runs; false
    // without a car on a level.
    bool Think(CVehicle& vehicle, SVehicleControls& full);
    void WriteToController();

    std::unique_ptr<CRaceTestDriver> m_pkDriver;
};
