// The controller strategy (see VehicleControllerStrategy.h).
#include "vehicle/core/VehicleControllerStrategy.h"

#include "vehicle/core/Vehicle.h"

#include <algorithm>
#include <cmath>

namespace {

float Limit(float v, float low, float high, float rest)
{
    return std::isfinite(v) ? std::clamp(v, low, high) : rest;
}

} // namespace

CVehicleControllerStrategy::~CVehicleControllerStrategy() = default;

void CVehicleControllerStrategy::Compute(const CVehicle& vehicle, SVehicleControls& out)
{
    const SVehicleControlsSimple& in = vehicle.GetControls();
    out.m_fSteering = in.m_fSteering;
    out.m_fAssist = 0.0f;
    out.m_fFastTurn = in.m_fFastTurn;
    out.m_fThrottle = in.m_fThrottle;
    out.m_fClutch = in.m_fClutch;
    out.m_iGear = in.m_iGear;
    out.m_fTurbo = in.m_fTurbo;
    out.m_ucHandbrake = in.m_ucHandbrake;
    for (int i = 0; i < 4; ++i) {
        out.m_afBrake[i] = in.m_fBrake;
        out.m_afDriveShare[i] = 0.25f;
    }
}

void CVehicleControllerStrategy::Clamp(SVehicleControls& c)
{
    c.m_fSteering = Limit(c.m_fSteering, -1.0f, 1.0f, 0.0f);
    c.m_fAssist = Limit(c.m_fAssist, -1.0f, 1.0f, 0.0f);
    c.m_fFastTurn = Limit(c.m_fFastTurn, 0.0f, 1.0f, 0.0f);
    c.m_fThrottle = Limit(c.m_fThrottle, 0.0f, 1.0f, 0.0f);
    c.m_fClutch = Limit(c.m_fClutch, 0.0f, 1.0f, 1.0f);
    // The turbo is a switch the handling reads against 0.5; kept finite only.
    c.m_fTurbo = std::isfinite(c.m_fTurbo) ? c.m_fTurbo : 0.0f;
    c.m_ucHandbrake = c.m_ucHandbrake ? 1 : 0;
    for (int i = 0; i < 4; ++i) {
        c.m_afBrake[i] = Limit(c.m_afBrake[i], 0.0f, 1.0f, 0.0f);
        c.m_afDriveShare[i] = Limit(c.m_afDriveShare[i], 0.0f, 1.0f, 0.0f);
    }
}

void CVehicleControllerStrategy::Update(CVehicle& vehicle)
{
    SVehicleControls controls;
    Compute(vehicle, controls);
    Clamp(controls);
    vehicle.GetFullControls() = controls;
}
