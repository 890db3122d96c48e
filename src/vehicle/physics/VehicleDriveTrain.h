// The drive train of a physical vehicle: engine speed and torque from the
// power curve, gearbox and clutch, per-wheel drive torque and the brakes with
// wheel locking. Runs once per handling step.
#pragma once

#include "foundation/VoskFormula.h"
#include "vehicle/physics/PhysicalVehicleTemplate.h"

#include <cstdint>

class CPhysicalVehicle;

class CVehicleDriveTrain {
public:
    CVehicleDriveTrain(CPhysicalVehicle* vehicle, std::int32_t pointCount, const SVehicleCurvePoint* points,
                       std::int32_t gearCount, const float* gearRatios, float axleRatio,
                       std::int32_t wheelCount);

    // The controls of one step.
    void SetInputs(float throttle, bool handbrake, const float* brakes, float clutch, const float* shares,
                   std::int32_t gear, bool turbo);
    // Wheel speeds, engine, torque, brakes and the torques to the car system.
    void Step(float forwardSpeed, float dt);

    float GetEngineSpeed() const { return m_fEngineSpeed; }
    float GetEngineTorque() const { return m_fEngineTorque; }
    // Scales the torque the engine hands the axle (1: as the engine gives it).
    void SetTorqueScale(float scale) { m_fTorqueScale = scale; }
    float GetTorqueScale() const { return m_fTorqueScale; }
    std::int32_t GetCurrentGear() const { return m_iCurrentGear; }
    std::int32_t GetGearCount() const { return m_iGearCount; }
    float GetWheelSpeed(std::int32_t wheel) const { return m_afWheelSpeed[wheel]; }
    float GetDriveTorque(std::int32_t wheel) const { return m_afDriveTorque[wheel]; }
    float GetBrakeTorque(std::int32_t wheel) const { return m_afBrakeTorque[wheel]; }
    bool IsLocked(std::int32_t wheel) const { return m_abLocked[wheel] != 0; }
    float GetBrakeScale() const { return m_fBrakeScale; }
    bool IsTurboActive() const { return m_bTurbo; }
    float GetPower(float x) { return m_kPowerCurve.Evaluate(x); }

private:
    void MeasureWheelSpeeds();
    void EngineSpeedFromWheels();
    void UpdateEngine(float dt);
    void ComputeTorque(float forwardSpeed, float dt);
    void UpdateBrakes();
    void ApplyTorques();
    void SetLocked(std::int32_t wheel, bool locked);

    CPhysicalVehicle* m_pkVehicle;
    std::int32_t m_iWheelCount;
    std::int32_t m_iRequestedGear = 0;
    float m_fThrottle = 0.0f;
    float m_fClutch = 1.0f;
    float m_afShares[4] = {0, 0, 0, 0};
    float m_afBrakes[4] = {0, 0, 0, 0};
    bool m_bHandbrake = false;
    bool m_bTurbo = false;
    float m_afWheelSpeed[4] = {0, 0, 0, 0};
    float m_fEngineThrottle = 0.0f;
    float m_fMaxRPM;
    float m_fInputSpeed = 0.0f;
    float m_fEngineSpeed = 0.0f;
    float m_fEngineHP;
    float m_fEngineTorque = 0.0f;
    CVoskInterpolatedFormula m_kPowerCurve;
    float m_fClutchUsed = 1.0f;
    std::int32_t m_iCurrentGear = 0;
    std::int32_t m_iGearCount;
    float m_fAxleRatio;
    float m_afGearRatios[CPhysicalVehicleTemplate::kMaxGears] = {0, 0, 0, 0, 0, 0, 0, 0};
    float m_afDriveTorque[4] = {0, 0, 0, 0};
    float m_fBrakeScale = 0.0f;
    float m_afBrakeTorque[4] = {0, 0, 0, 0};
    std::int32_t m_abLocked[4] = {0, 0, 0, 0};
    float m_fTorqueScale = 1.0f;
};
