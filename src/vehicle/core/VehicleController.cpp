// The controller (see VehicleController.h).
#include "vehicle/core/VehicleController.h"

#include "vehicle/core/Vehicle.h"
#include "vehicle/core/VehicleControllerStrategy.h"

// The car is held weakly, so the controller does not keep it alive. Control values are not stored
// here either: what is set before a strategy is attached is lost, and a new strategy starts from
// its own defaults.
CVehicleController::CVehicleController(CVehicle* vehicle) : m_kVehicle(vehicle) {}

CVehicleController::~CVehicleController()
{
    // The strategy may be held elsewhere and outlive the controller, and it has only a raw pointer
    // back. The link is cleared only if it still names this controller.
    if (m_spStrategy.IsValid() && m_spStrategy->GetController() == this)
        m_spStrategy->ForgetController();
}

CVehicle* CVehicleController::GetVehicle() const { return static_cast<CVehicle*>(m_kVehicle.Get()); }

// Leaves the strategy's own back link alone; that one comes from the strategy's constructor and
// decides which car it writes into.
void CVehicleController::SetStrategy(CVehicleControllerStrategy* strategy) { m_spStrategy = strategy; }

#define KORVU_FORWARD(Name, Type)                                                                            \
    void CVehicleController::Name(Type value)                                                                \
    {                                                                                                        \
        if (m_spStrategy.IsValid())                                                                          \
            m_spStrategy->Name(value);                                                                       \
    }
KORVU_FORWARD(SetSteering, float)
KORVU_FORWARD(SetSecondAxis, float)
KORVU_FORWARD(SetThrottle, float)
KORVU_FORWARD(SetBrake, float)
KORVU_FORWARD(SetTurbo, bool)
KORVU_FORWARD(SetTurboAmount, float)
KORVU_FORWARD(SetControlFactor, float)
KORVU_FORWARD(SetGear, std::int32_t)
KORVU_FORWARD(SetControlFlagA, std::uint8_t)
KORVU_FORWARD(SetControlFlagB, std::uint8_t)
KORVU_FORWARD(SetHandbrakeFlag, std::uint8_t)
#undef KORVU_FORWARD

void CVehicleController::ResetControls()
{
    SetSteering(0.0f);
    SetSecondAxis(0.0f);
    SetThrottle(0.0f);
    SetBrake(0.0f);
    SetTurboAmount(0.0f);
    SetControlFactor(1.0f);
    // Gear 0 is reverse, 1 neutral, and forward gears start at 2.
    SetGear(1);
    SetControlFlagA(0);
    SetHandbrakeFlag(0);
}
