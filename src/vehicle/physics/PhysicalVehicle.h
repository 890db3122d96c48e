// A car in the physics world: the chassis body (the physical object), the
// kit's car system that carries its wheels and suspension, one wheel info per
// wheel, the drive train and the handling state that turns the controls into
// wheel torques, friction and forces every step.
#pragma once

#include "foundation/VoskFormula.h"
#include "physics/PhysicalObject.h"
#include "vehicle/physics/PhysicalVehicleTemplate.h"

#include <cstdint>

class CVehicleCarSystem;
class CVehicleDriveTrain;
class CWheelInfo;

// The full control record of the vehicle core's strategies.
struct SVehicleControls {
    float m_fSteering = 0.0f;
    float m_fAssist = 0.0f;
    float m_fFastTurn = 0.0f;
    float m_fThrottle = 0.0f;
    float m_fClutch = 1.0f;
    std::int32_t m_iGear = 1;
    float m_fTurbo = 0.0f;
    std::uint8_t m_ucHandbrake = 0;
    float m_afBrake[4] = {0, 0, 0, 0};
    float m_afDriveShare[4] = {0, 0, 0, 0};
};

// The short record (one brake for all wheels, equal drive shares).
struct SVehicleControlsSimple {
    float m_fSteering;
    float m_fFastTurn;
    float m_fThrottle;
    float m_fClutch;
    std::int32_t m_iGear;
    float m_fTurbo;
    std::uint8_t m_ucHandbrake;
    float m_fBrake;
    // Carried for the vehicle core (the handling does not read them): the
    // race's catch-up axis and the drivers' two switches.
    float m_fSecondAxis = 0.0f;
    std::uint8_t m_ucFlagB = 0;
    std::uint8_t m_ucFlagA = 0;
};

void InitVehicleControls(SVehicleControlsSimple& controls);
inline float KmhToMs(float kmh) { return kmh * 0.2777778f; }

class CPhysicalVehicle : public CPhysicalObject {
public:
    CPhysicalVehicle();
    ~CPhysicalVehicle() override;

    void SetCollisionEnabled(bool on) override;
    void BeamTo(const NiPoint3& position, const NiMatrix3& rotation) override;
    void SetWheelFlags(std::uint32_t bits) override;
    void ApplyContributedForces(void* argument) override;
    // Creates the chassis at the position and the kit's ray-cast car on it.
    virtual bool BuildFromTemplate(const CPhysicalVehicleTemplate& vehicleTemplate, const NiPoint3& position);

    // The tuning and handling state over a car system that exists already
    // (the kit's, or a scripted one); the vehicle owns it from now on.
    void BuildWithCarSystem(const CPhysicalVehicleTemplate& vehicleTemplate, CVehicleCarSystem* carSystem,
                            const float* wheelRadii);

    // One handling step.
    void UpdateDriving(const SVehicleControls& controls, float dt);
    void UpdateDrivingSimple(const SVehicleControlsSimple& controls, float dt);

    // Handling pieces (public for the tests and the vehicle core).
    float ComputeSlipAngle(CWheelInfo* wheel) const;
    void UpdateFriction();
    void ApplyBoost(bool on, float amount);
    void ApplyDownforce();
    void ComputeWheelSpin();
    void ComputeWheelSkid();
    float FrictionFromCurve(std::int32_t axle, float slip);
    // The push of the chassis force actuator this step (chassis frame).
    void SetChassisForce(const NiPoint3& force);

    // Accessors.
    CVehicleCarSystem* GetCarSystem() const { return m_pkCarSystem; }
    CWheelInfo* GetWheelInfo(std::int32_t i) const { return m_apkWheelInfos[i]; }
    CVehicleDriveTrain* GetDriveTrain() const { return m_pkDriveTrain; }
    std::int32_t GetWheelCount() const { return m_iWheelCount; }
    float GetForwardSpeed() const { return m_fForwardSpeed; }
    float GetForwardSpeedLimit() const { return m_fForwardSpeedLimit; }
    float GetReverseSpeedLimit() const { return m_fReverseSpeedLimit; }
    float GetWheelSpeedLimit() const { return m_fWheelSpeedLimit; }
    std::int32_t GetWheelsOnGround() const { return m_iWheelsOnGround; }
    float GetSteeringInput() const { return m_fSteeringInput; }
    float GetWheelSpin(std::int32_t i) const { return m_afWheelSpin[i]; }
    float GetWheelSkid(std::int32_t i) const { return m_afWheelSkid[i]; }
    float GetSlipAngle(std::int32_t axle) const { return axle == 0 ? m_fFrontSlip : m_fRearSlip; }
    float GetAxleFriction(std::int32_t axle) const { return axle == 0 ? m_fFrontFriction : m_fRearFriction; }
    const NiPoint3& GetChassisForce() const { return m_kChassisForce; }
    float GetBodyDownforce() const { return m_fBodyDownforce; }
    const NiPoint3& GetWheelPosition(std::int32_t i) const { return m_akWheelPositions[i]; }
    float GetPreTension(std::int32_t i) const { return m_afPreTension[i]; }
    float GetMaxWheelRotation(std::int32_t axle) const { return m_afMaxWheelRotation[axle]; }
    const float* GetTransClip() const { return m_afTransClip; }
    const float* GetRotClip() const { return m_afRotClip; }
    bool IsRayCast() const { return m_bRayCast; }
    float GetMeanWheelRadius() const { return m_fMeanWheelRadius; }
    const NiPoint3& GetActuatorAttach() const { return m_kActuatorAttach; }
    bool IsEnabled() const { return m_bEnabled; }
    bool m_bNoDownforce = false;

    // What the vehicle core reads back. Top speed (km/h): the smaller of
    // "MaxSpeed" and the gearing's; reverse top speed (km/h, negative).
    float GetTopSpeed() const { return m_fForwardSpeedLimit; }
    float GetReverseTopSpeed() const { return m_fReverseSpeedLimit; }
    // A wheel's slip: negative while it turns slower than the ground, 0 off it.
    float GetWheelSlip(std::int32_t i) const { return m_afWheelSpin[i & 3]; }
    std::int32_t GetCurrentGear() const;
    float GetEngineSpeed() const;

    // Tuning read by the handling model and the vehicle core.
    float m_fMaxSteerLo = 0, m_fMaxSteerHi = 0, m_fMaxTurboBoostFactor = 1.0f;
    float m_fMaxSteerAngleLo = 1.0f, m_fMaxSteerAngleHi = 1.0f, m_fMinSteerAngleLo = 0,
          m_fMinSteerAngleHi = 0;
    float m_afSteeringParam[4] = {0, 0, 0, 0};
    float m_fEngineHP = 0, m_fMaxRPM = 0, m_fMinRPM = 0;
    std::int32_t m_iGearCount = 0;
    float m_afGearRatios[CPhysicalVehicleTemplate::kMaxGears] = {0, 0, 0, 0, 0, 0, 0, 0};
    float m_fAxleTorqueRatio = 0, m_fAxleRatio = 0, m_fLowSpeedRatio = 0, m_fHighSpeedRatio = 0;
    float m_fStartChangeRatio = 0, m_fStopChangeRatio = 0, m_fFrontBrake = 0, m_fRearBrake = 0,
          m_fHandBrake = 0;
    float m_fFWheelFricFactor = 0, m_fRWheelFricFactor = 0, m_fFWheelFricOffset = 0, m_fRWheelFricOffset = 0;
    float m_fDownforceA = 0, m_fDownforceB = 0, m_fLinearDamping = 0;
    float m_afTyre[10] = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
    float m_afSpringConstant[4] = {15000, 15000, 15000, 15000};
    float m_afReboundDampening[4] = {8000, 8000, 8000, 8000};
    float m_afCompressionDampening[4] = {1600, 1600, 1600, 1600};
    float m_afStabilizer[2] = {10000, 10000};

private:
    void TakeTuning(const CPhysicalVehicleTemplate& t);
    void Step(float steering, float fastTurn, float dt, float assist, float turbo, bool full);
    // The start both handling steps share: forces cleared, wheel caches
    // dropped, speed, friction and ground contact read. False when the car
    // cannot drive (no car system or drive train, or a negative step).
    bool BeginDrivingStep(float dt);

    CVehicleCarSystem* m_pkCarSystem = nullptr;
    CWheelInfo* m_apkWheelInfos[4] = {nullptr, nullptr, nullptr, nullptr};
    NiPoint3 m_akWheelPositions[4];
    CVehicleDriveTrain* m_pkDriveTrain = nullptr;
    bool m_bRayCast = true;
    bool m_bEnabled = true;
    float m_fForwardSpeed = 0.0f;
    float m_fForwardSpeedLimit = 0.0f;
    float m_fReverseSpeedLimit = -75.0f;
    float m_fWheelSpeedLimit = 0.0f;
    std::int32_t m_iWheelsOnGround = 0;
    float m_fSteeringInput = 0.0f;
    std::int32_t m_iWheelCount = 4;
    float m_fMeanWheelRadius = 0.0f;
    float m_fFrontSlip = 0, m_fFrontFriction = 0, m_fRearSlip = 0, m_fRearFriction = 0;
    float m_afWheelSpin[4] = {0, 0, 0, 0};
    float m_afWheelSkid[4] = {0, 0, 0, 0};
    CVoskInterpolatedFormula m_kFrontFriction;
    CVoskInterpolatedFormula m_kRearFriction;
    float m_afTransClip[6] = {0, 0, 0, 0, 0, 0};
    float m_afRotClip[6] = {0, 0, 0, 0, 0, 0};
    float m_afPreTension[4] = {0, 0, 0, 0};
    float m_afMaxWheelRotation[2] = {0, 0};
    NiPoint3 m_kChassisForce = NiPoint3(0, 0, 0);
    float m_fBodyDownforce = 0.0f;
    float m_fAssistThrottle = 0.0f;
    NiPoint3 m_kActuatorAttach = NiPoint3(0, 0, 0);
    std::int32_t m_iActuator = -1;
};
