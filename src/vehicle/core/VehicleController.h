// The driver's hold on a car: every control call goes to the car's strategy.
#pragma once

#include "foundation/VoskRC.h"
#include "level/VoskGameObject.h"

#include <cstdint>

class CVehicle;
class CVehicleControllerStrategy;

class CVehicleController : public CVoskRC {
public:
    explicit CVehicleController(CVehicle* vehicle);
    ~CVehicleController() override;

    // Null once the car is gone.
    CVehicle* GetVehicle() const;
    void SetStrategy(CVehicleControllerStrategy* strategy);
    CVehicleControllerStrategy* GetStrategy() const { return m_spStrategy.Get(); }

    void SetSteering(float value);
    void SetSecondAxis(float value);
    void SetThrottle(float value);
    void SetBrake(float value);
    void SetTurbo(bool on);
    void SetTurboAmount(float value);
    void SetControlFactor(float value);
    void SetGear(std::int32_t gear);
    void SetControlFlagA(std::uint8_t on);
    void SetControlFlagB(std::uint8_t on);
    void SetHandbrakeFlag(std::uint8_t on);
    // Everything at rest and the gearbox in neutral; flag B stays.
    void ResetControls();

private:
    CVoskGameObjectWeak m_kVehicle;
    CVoskRCPtr<CVehicleControllerStrategy> m_spStrategy;
};
