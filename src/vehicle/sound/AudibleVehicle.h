// The sound of one vehicle: its engine as a car sound layer set (loaded from
// the car's engine-sound file, updated every frame with gear, engine speed
// and throttle), its place and speed for 3D sound, and the surface it runs on.
#pragma once

#include "engine/core/NiPoint3.h"
#include "foundation/VoskObject.h"
#include "vehicle/physics/VoskCarSoundLayerSet.h"

#include <cstdint>

class CAudibleVehicle : public CVoskObjectNoCopy {
public:
    CAudibleVehicle() = default;
    ~CAudibleVehicle();

    // False with the reason in CVoskCarSoundLayerSet::GetLastError.
    bool Load(const char* engineSoundFile, bool prefer2D, std::int32_t context);
    void Start();
    // Engine speed in revolutions per minute; gear as the drive train has it.
    void Update(std::int32_t gear, float engineSpeed, bool accelerating);
    void SetPosition(const NiPoint3& position);
    void SetVelocity(const NiPoint3& velocity);
    // Stops the layers (a pause) and resumes them.
    void Stop();
    void Resume();
    // Water (on) or none under the wheels.
    void SetSurface(bool water) { m_ucWater = water ? 1 : 0; }

    bool IsStarted() const { return m_bStarted; }
    bool IsStopped() const { return m_bStopped; }
    bool IsOnWater() const { return m_ucWater != 0; }
    CVoskCarSoundLayerSet& GetLayers() { return m_kLayers; }
    const CVoskCarSoundLayerSet& GetLayers() const { return m_kLayers; }

private:
    CVoskCarSoundLayerSet m_kLayers;
    bool m_bStarted = false;
    bool m_bStopped = false;
    std::uint8_t m_ucWater = 0;
};
