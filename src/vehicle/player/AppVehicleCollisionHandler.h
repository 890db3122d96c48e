// The race cars' collision handler: a fugitive rammed by a cop takes the
// cop's attack damage on top of its own damage scale for that hit.
#pragma once

#include "vehicle/core/VehicleCollisionHandler.h"

class CAppVehicleCollisionHandler : public CVehicleCollisionHandler {
public:
    using CVehicleCollisionHandler::CVehicleCollisionHandler;
    using CVehicleCollisionHandler::OnCollision;
    // Only for a race car; the bonus applies with the fugitive as partner 0
    // and a cop's race car as partner 1, capped at 1.0, for this call only.
    void OnCollision(const CPhysicalCollisionEvent& event) override;
    // The damage scale a hit is counted with (the bonus included).
    float ScaleFor(const CPhysicalCollisionEvent& event) const;
};
