// The flat record a physical vehicle is built from: the chassis template (the
// base), the wheel templates and positions, and every tuning value of a car.
#pragma once

#include "physics/PhysicalObject.h"

#include <cstdint>

struct SVehicleCurvePoint {
    float x;
    float y;
};

class CPhysicalVehicleTemplate : public CPhysicalObjectTemplate {
public:
    enum {
        kCurvePoints = 10,
        kMaxGears = 8
    };

    CPhysicalVehicleTemplate();
    ~CPhysicalVehicleTemplate() override = default;

    // The built-in values of a car without a parameter set.
    void ApplyBuiltInValues();
    // Every vehicle value, not the wheel templates, positions, wheel model,
    // car-system factor or wheel count. False for a null record.
    static bool CopyVehicleData(CPhysicalVehicleTemplate* destination,
                                const CPhysicalVehicleTemplate* source);

    CPhysicalObjectTemplate m_akWheelTemplates[4];
    NiPoint3 m_akWheelPositions[4];
    bool m_bRayCastWheels = true;
    float m_fCarSystemFactor = 0.1f;
    float m_fDfOffset = 2.0f;
    float m_fBodyExtraG = 1.5f;
    float m_afSpringConstant[4];
    float m_afReboundDampening[4];
    float m_afCompressionDampening[4];
    float m_afMaxBodyForce[4];
    float m_afStabilizer[2];
    float m_fMaxSteerLo = 0.4f, m_fMaxSteerHi = 8.0f;
    float m_fMaxTurboBoostFactor = 1.0f;
    float m_fMaxSteerAngleLo = 1.0f, m_fMaxSteerAngleHi = 1.0f;
    float m_fMinSteerAngleLo = 0.0f, m_fMinSteerAngleHi = 0.0f;
    float m_afSteeringParam[4] = {1.0f, 1.0f, 1.0f, 1.0f};
    float m_fEngineHP = 120.0f, m_fMaxRPM = 4000.0f, m_fMinRPM = 1500.0f;
    float m_fAxleTorqueRatio = 0.75f;
    float m_fFrontBrake = 0.5f, m_fRearBrake = 1.5f, m_fHandBrake = 10.5f;
    float m_fMaxSpeed = 180.0f, m_fMaxRevSpeed = -75.0f;
    float m_fAxleRatio = 3.8f;
    std::int32_t m_iGearCount = 0;
    float m_afGearRatios[kMaxGears] = {2.8f, 2.2f, 1.3f, 1.0f, 0.8f, 0.8f, 0.8f, 0.8f};
    float m_fLowSpeedRatio = 0.85f, m_fHighSpeedRatio = 0.55f, m_fStartChangeRatio = 0.2f,
          m_fStopChangeRatio = 0.9f;
    std::int32_t m_iWheelCount = 4;
    float m_fFWheelFricFactor = 1.0f, m_fRWheelFricFactor = 1.0f;
    float m_fFWheelFricOffset = 0.0f, m_fRWheelFricOffset = 0.0f;
    SVehicleCurvePoint m_akFrontFriction[kCurvePoints];
    SVehicleCurvePoint m_akRearFriction[kCurvePoints];
    SVehicleCurvePoint m_akEnginePower[kCurvePoints];
    float m_fDownforceA = 0.0f, m_fDownforceB = 10.5f;
    // TransClipSpeedX..Z, TransClipAccelX..Z, RotClipSpeedX..Z, RotClipAccelX..Z.
    float m_afClip[12] = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
    float m_fTorquePitchFactor = 1.0f, m_fTorqueRollFactor = 1.0f, m_fTorqueYawFactor = 1.0f;
    // FwheelParA..D, FwheelFactor, RwheelParA..D, RwheelFactor.
    float m_afTyre[10] = {0, 0, 0, 0, 1.0f, 0, 0, 0, 0, 1.0f};
};
