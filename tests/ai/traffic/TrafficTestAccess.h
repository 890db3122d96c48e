// The traffic car's state as the physics and the level would give it, and
// the generator's pool as the fleet's creation fills it, set by the tests and
// the traffic benchmark (friends of the car and the generator).
#pragma once

#include "ai/traffic/AICheapTrafficVehicle.h"
#include "ai/traffic/AITrafficGenerator.h"
#include "app/sound/SndSource.h"
#include "level/VoskWaypointSystem.h"

class CAICheapTrafficVehicleTestAccess {
public:
    static void SetMotion(CAICheapTrafficVehicle& car, const NiPoint3& position, const NiMatrix3& rotation,
                          const NiPoint3& velocity)
    {
        car.m_kPosition = position;
        car.m_kRotation = rotation;
        car.m_kVelocity = velocity;
        car.m_kLocalVelocity = rotation.Transposed() * velocity;
    }
    // The waypoint the car is on, registered there (the old one let go).
    static void SetCurrentWaypoint(CAICheapTrafficVehicle& car, CVoskGameObjectWaypoint* waypoint)
    {
        if (car.m_pkCurrentWaypoint)
            car.m_pkCurrentWaypoint->UnregisterVehicle(&car);
        car.m_pkCurrentWaypoint = waypoint;
        if (waypoint)
            waypoint->RegisterVehicle(&car);
    }
    static void SetUnseenTime(CAICheapTrafficVehicle& car, float seconds) { car.m_fUnseenTime = seconds; }
    static void SetStuckTime(CAICheapTrafficVehicle& car, float seconds) { car.m_fStuckTime = seconds; }
    static void SetEngineSound(CAICheapTrafficVehicle& car, CSndSource* sound)
    {
        car.m_spEngineSound = sound;
    }
};

class CAITrafficGeneratorTestAccess {
public:
    static void AddToPool(CAITrafficGenerator& traffic, CAICheapTrafficVehicle* car)
    {
        if (car)
            traffic.m_aPooled.push_back(CVoskGameObjectWeak(car));
    }
};
