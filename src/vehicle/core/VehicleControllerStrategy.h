// The controller strategy of a vehicle: turns the short control record the
// driver wrote into the full record that drives the physics, with every value
// limited to its range (steering and assist -1 .. 1; fast turn, throttle,
// clutch, brakes and drive shares 0 .. 1; a value that is not a number takes
// its resting value).
#pragma once

#include "foundation/VoskRC.h"
#include "vehicle/physics/PhysicalVehicle.h"

class CVehicle;

class CVehicleControllerStrategy : public CVoskRC {
public:
    CVehicleControllerStrategy() = default;
    ~CVehicleControllerStrategy() override;

    // Writes the full record into the vehicle.
    void Update(CVehicle& vehicle);
    // The record limited to the ranges above.
    static void Clamp(SVehicleControls& controls);

protected:
    // The unlimited record; the default spreads the short record's brake over
    // the four wheels and gives each wheel a quarter of the drive.
    virtual void Compute(const CVehicle& vehicle, SVehicleControls& out);
};
