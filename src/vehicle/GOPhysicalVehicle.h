// The physics side of a vehicle object. So far: the physics template name a
// car's settings file names, which the application and race set-up read.
#pragma once

#include "foundation/VoskString.h"

#include <cstdint>

class CGOPhysicalVehicle {
public:
    // [physics] "physicstemplatename" of the vehicle settings file
    // "<car>_<number>.ini" (kind "Vehicle"); false when the file has no
    // section "physics".
    static bool ReadPhysicsTemplateName(VoskString& out, const VoskString& carName, std::int32_t carNumber);
};
