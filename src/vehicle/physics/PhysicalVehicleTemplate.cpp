// The vehicle template record (see PhysicalVehicleTemplate.h).
#include "vehicle/physics/PhysicalVehicleTemplate.h"

#include <algorithm>

// Fills a vehicle record with starting values, with the built-in car, or with the values of
// another record. The constructor sets the wheel, suspension and curve arrays that have no
// initialiser in the class. ApplyBuiltInValues overwrites many tuning values but leaves those it
// does not name, such as m_fMaxRevSpeed and m_afClip, so its result also depends on what the
// record held before. CopyVehicleData carries the tuning values from one record to another and
// bounds the gear count on the way.
CPhysicalVehicleTemplate::CPhysicalVehicleTemplate()
{
    // Wheels 0 and 1 sit at z = 15, wheels 2 and 3 at z = -15. The per-wheel suspension arrays use
    // the same order, front pair first.
    static const NiPoint3 kPositions[4] = {NiPoint3(-15, -2, 15), NiPoint3(15, -2, 15),
                                           NiPoint3(-15, -2, -15), NiPoint3(15, -2, -15)};
    for (int i = 0; i < 4; ++i) {
        m_akWheelPositions[i] = kPositions[i];
        m_afSpringConstant[i] = 15000.0f;
        m_afReboundDampening[i] = 8000.0f;
        m_afCompressionDampening[i] = 1600.0f;
        m_afMaxBodyForce[i] = 8000.0f;
    }
    m_afStabilizer[0] = m_afStabilizer[1] = 10000.0f;
    for (int i = 0; i < kCurvePoints; ++i) {
        // Both friction curves start as straight lines with x equal to y: the front runs from 0.4
        // to 4.0, the rear from 0.5 to 5.0.
        m_akFrontFriction[i] = {0.4f * float(i + 1), 0.4f * float(i + 1)};
        m_akRearFriction[i] = {0.5f * float(i + 1), 0.5f * float(i + 1)};
        m_akEnginePower[i] = {0.1f * float(i), 0.5f};
    }
    // The loop leaves the last point at x = 0.9. Moving it to 1.0 makes the curve span 0 to 1,
    // with a last step of 0.2 instead of 0.1.
    m_akEnginePower[kCurvePoints - 1].x = 1.0f;
}

void CPhysicalVehicleTemplate::ApplyBuiltInValues()
{
    m_fMass = 1500.0f;
    // Mode 1 goes with the three proportions below. CPhysicsDataSet::ApplyBody sets the same pair
    // when a car file gives no complete inertia, and mode 2 when it does.
    m_iInertiaMode = 1;
    m_kInertia = NiPoint3(1.0f, 1.8f, 1.7f);
    m_fLinearDamping = 0.05f;
    m_kRotationDamping = NiPoint3(1.2f, 1.0f, 1.05f);
    m_bCollisionDetection = true;
    m_kMassCenterShift = NiPoint3(0.0f, 1.5f, -1.0f);
    m_iWheelCount = 4;
    m_fDfOffset = 2.0f;
    m_fBodyExtraG = -1.5f;
    for (int i = 0; i < 4; ++i) {
        m_afSpringConstant[i] = 80000.0f;
        m_afReboundDampening[i] = 8000.0f;
        // This is 0.8 times the rebound value of 8000, the same ratio that ApplySuspension applies
        // to values from a file.
        m_afCompressionDampening[i] = 6400.0f;
        m_afMaxBodyForce[i] = 80000.0f;
    }
    m_afStabilizer[0] = m_afStabilizer[1] = 75000.0f;
    m_fMaxSteerLo = 200.0f;
    m_fMaxSteerHi = 200.0f;
    m_fMaxTurboBoostFactor = 1.0f;
    m_fEngineHP = 250.0f;
    m_fMaxRPM = 5500.0f;
    m_fMinRPM = 1500.0f;
    m_fAxleTorqueRatio = 0.0f;
    m_fFrontBrake = 50.5f;
    m_fRearBrake = 1.5f;
    m_fHandBrake = 2.5f;
    m_fMaxSpeed = 400.0f;
    m_fAxleRatio = 3.8f;
    m_iGearCount = 6;
    // Slot 0 holds the only negative ratio. The number of ratios must agree with m_iGearCount;
    // slots 6 and 7 keep what they held.
    const float gears[6] = {-2.8f, 2.8f, 2.2f, 1.3f, 1.0f, 0.8f};
    std::copy(gears, gears + 6, m_afGearRatios);
    m_fFWheelFricFactor = 4.0f;
    m_fRWheelFricFactor = 6.5f;
    for (int i = 0; i < kCurvePoints; ++i) {
        m_akFrontFriction[i] = {0.1f * float(i), 0.5f};
        m_akRearFriction[i] = {0.1f * float(i), 0.5f};
        m_akEnginePower[i] = {0.1f * float(i), 0.5f};
    }
    m_fDownforceB = 0.0f;
    const float tyre[10] = {0.01f, 0.18f, 0.8f, 0.5f, 5.0f, 0.01f, 0.18f, 0.8f, 0.5f, 7.0f};
    std::copy(tyre, tyre + 10, m_afTyre);
}

bool CPhysicalVehicleTemplate::CopyVehicleData(CPhysicalVehicleTemplate* d, const CPhysicalVehicleTemplate* s)
{
    // With either record null nothing is written.
    if (!d || !s)
        return false;
    d->m_fMass = s->m_fMass;
    d->m_iInertiaMode = s->m_iInertiaMode;
    d->m_kInertia = s->m_kInertia;
    d->m_fLinearDamping = s->m_fLinearDamping;
    d->m_bCollisionDetection = s->m_bCollisionDetection;
    d->m_kMassCenterShift = s->m_kMassCenterShift;
    // The rotation damping is a constant here, equal to the one ApplyBuiltInValues and ApplyBody
    // set, and does not depend on the source.
    d->m_kRotationDamping = NiPoint3(1.2f, 1.0f, 1.05f);
    d->m_fDfOffset = s->m_fDfOffset;
    d->m_fBodyExtraG = s->m_fBodyExtraG;
    for (int i = 0; i < 4; ++i) {
        d->m_afSpringConstant[i] = s->m_afSpringConstant[i];
        d->m_afReboundDampening[i] = s->m_afReboundDampening[i];
        d->m_afCompressionDampening[i] = s->m_afCompressionDampening[i];
        d->m_afMaxBodyForce[i] = s->m_afMaxBodyForce[i];
    }
    d->m_afStabilizer[0] = s->m_afStabilizer[0];
    d->m_afStabilizer[1] = s->m_afStabilizer[1];
    d->m_fMaxSteerLo = s->m_fMaxSteerLo;
    d->m_fMaxSteerHi = s->m_fMaxSteerHi;
    d->m_fMaxTurboBoostFactor = s->m_fMaxTurboBoostFactor;
    d->m_fMaxSteerAngleLo = s->m_fMaxSteerAngleLo;
    d->m_fMaxSteerAngleHi = s->m_fMaxSteerAngleHi;
    d->m_fMinSteerAngleLo = s->m_fMinSteerAngleLo;
    d->m_fMinSteerAngleHi = s->m_fMinSteerAngleHi;
    std::copy(s->m_afSteeringParam, s->m_afSteeringParam + 4, d->m_afSteeringParam);
    d->m_fEngineHP = s->m_fEngineHP;
    d->m_fMaxRPM = s->m_fMaxRPM;
    d->m_fMinRPM = s->m_fMinRPM;
    d->m_fAxleTorqueRatio = s->m_fAxleTorqueRatio;
    d->m_fFrontBrake = s->m_fFrontBrake;
    d->m_fRearBrake = s->m_fRearBrake;
    d->m_fHandBrake = s->m_fHandBrake;
    d->m_fMaxSpeed = s->m_fMaxSpeed;
    d->m_fMaxRevSpeed = s->m_fMaxRevSpeed;
    d->m_fAxleRatio = s->m_fAxleRatio;
    // The count is bounded before it drives the loop, so neither ratio array is indexed past its
    // end: a source count of 12 becomes 8, and -1 becomes 0. Ratios beyond the count keep the
    // destination's old values.
    d->m_iGearCount = std::clamp<std::int32_t>(s->m_iGearCount, 0, kMaxGears);
    for (int i = 0; i < d->m_iGearCount; ++i)
        d->m_afGearRatios[i] = s->m_afGearRatios[i];
    d->m_fLowSpeedRatio = s->m_fLowSpeedRatio;
    d->m_fHighSpeedRatio = s->m_fHighSpeedRatio;
    d->m_fStartChangeRatio = s->m_fStartChangeRatio;
    d->m_fStopChangeRatio = s->m_fStopChangeRatio;
    d->m_fFWheelFricFactor = s->m_fFWheelFricFactor;
    d->m_fRWheelFricFactor = s->m_fRWheelFricFactor;
    d->m_fFWheelFricOffset = s->m_fFWheelFricOffset;
    d->m_fRWheelFricOffset = s->m_fRWheelFricOffset;
    std::copy(s->m_akFrontFriction, s->m_akFrontFriction + kCurvePoints, d->m_akFrontFriction);
    std::copy(s->m_akRearFriction, s->m_akRearFriction + kCurvePoints, d->m_akRearFriction);
    std::copy(s->m_akEnginePower, s->m_akEnginePower + kCurvePoints, d->m_akEnginePower);
    d->m_fDownforceA = s->m_fDownforceA;
    d->m_fDownforceB = s->m_fDownforceB;
    std::copy(s->m_afClip, s->m_afClip + 12, d->m_afClip);
    d->m_fTorquePitchFactor = s->m_fTorquePitchFactor;
    d->m_fTorqueRollFactor = s->m_fTorqueRollFactor;
    d->m_fTorqueYawFactor = s->m_fTorqueYawFactor;
    std::copy(s->m_afTyre, s->m_afTyre + 10, d->m_afTyre);
    return true;
}
