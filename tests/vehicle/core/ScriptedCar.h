// A car whose physics is a scripted car system: the speed, revs, wheel slips
// and pose a test sets are what the strategies and drivers read.
#pragma once

#include "../FakeCarSystem.h"
#include "vehicle/core/Vehicle.h"
#include "vehicle/physics/GOPhysicalVehicle.h"
#include "vehicle/physics/PhysicalVehicle.h"
#include "vehicle/physics/PhysicalVehicleTemplate.h"

class ScriptedPhysics : public CGOPhysicalVehicle {
public:
    void Adopt(CPhysicalVehicle* vehicle) { m_pkPhysicalObject = vehicle; }
};

// Any vehicle kind with the (name, type) constructor can be scripted.
template <class Base = CVehicle>
class ScriptedCarOf : public Base {
public:
    // Top speed 180 km/h (50 m/s), reverse -75 km/h, shift up above 6000 - 200
    // and down below 1000 revs, five gears; drive split 0.8 -> 0.4 between
    // speed ratios 0.2 and 0.6.
    ScriptedCarOf() : Base(VoskString("car"), nullptr)
    {
        CPhysicalVehicleTemplate t;
        t.ApplyBuiltInValues();
        t.m_fMaxSpeed = 180.0f;
        t.m_fMaxRevSpeed = 0.0f;
        car = new FakeCarSystem;
        physical = new CPhysicalVehicle;
        const float radii[4] = {0.5f, 0.5f, 0.5f, 0.5f};
        physical->BuildWithCarSystem(t, car, radii);
        physical->m_fMaxRPM = 6000.0f;
        physical->m_fMinRPM = 1000.0f;
        physical->m_iGearCount = 5;
        physical->m_fLowSpeedRatio = 0.8f;
        physical->m_fHighSpeedRatio = 0.4f;
        physical->m_fStartChangeRatio = 0.2f;
        physical->m_fStopChangeRatio = 0.6f;
        auto* physics = new ScriptedPhysics;
        physics->Adopt(physical);
        this->SetPhysics(physics);
        this->m_pkVehiclePhysics = physics;
    }
    void Set(float speed, float rpm)
    {
        this->m_fSpeed = speed;
        this->m_fEngineSpeed = rpm;
    }
    // Top speed (km/h) and gear as the physics would report them.
    void SetTopSpeed(float kmh) { this->m_fTopSpeed = kmh; }
    void SetCurrentGear(std::int32_t gear) { this->m_iCurrentGear = gear; }
    void SetSlip(int wheel, float slip) { this->m_akWheelStates[wheel].m_fSlip = slip; }
    void SetSkid(int wheel, float skid) { this->m_akWheelStates[wheel].m_fSkidIntensity = skid; }
    void SetRumble(int wheel, float rumble) { this->m_akWheelStates[wheel].m_fRumble = rumble; }
    void SetPose(const NiPoint3& position, bool upsideDown)
    {
        this->m_kPosition = position;
        this->m_kRotation = upsideDown ? NiMatrix3(1, 0, 0, 0, -1, 0, 0, 0, -1) : NiMatrix3::IDENTITY;
    }
    void SetDamage(float damage)
    {
        this->EnableDamage();
        this->GetDamage()->m_fDamage = damage;
    }
    // Every wheel turning slower than the ground by the step's measure (slip -1).
    void LockWheels()
    {
        car->speed = 10.0f;
        for (float& w : car->omega)
            w = 0.0f;
        SVehicleControls controls;
        physical->UpdateDriving(controls, 1.0f / 60.0f);
    }

    // Every wheel on the ground or none: the physics counts them in its step.
    void Ground(bool on)
    {
        for (bool& c : car->contact)
            c = on;
        SVehicleControls controls;
        physical->UpdateDriving(controls, 1.0f / 60.0f);
    }

    FakeCarSystem* car = nullptr;
    CPhysicalVehicle* physical = nullptr;
};

using ScriptedCar = ScriptedCarOf<>;
