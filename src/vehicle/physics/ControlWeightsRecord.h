// The control record a vehicle hands its physics every frame: the clamped
// result of its controller strategy. Wheels go 0 left front, 1 right front,
// 2 left rear, 3 right rear.
#pragma once

#include <cstdint>

struct ControlWeightsRecord {
    float m_fSteering = 0.0f;       // -1 (left) .. 1
    float m_fSecondAxis = 0.0f;     // -1 .. 1: the race's catch-up axis
    float m_fSteeringAssist = 0.0f; // 0 .. 1, carried (the physics does not read it)
    float m_fThrottle = 0.0f;       // 0 .. 1
    float m_fControlFactor = 1.0f;  // 0 .. 1, the clutch
    std::int32_t m_iGear = 0;       // 0 reverse, 1 neutral, 2 and up forward
    float m_fTurboAmount = 0.0f;    // above 0.05 boosts, 0.5 and up counts as on
    std::uint32_t m_uiHandbrake = 0;
    float m_afBrake[4] = {0.0f, 0.0f, 0.0f, 0.0f};
    float m_afDrive[4] = {0.25f, 0.25f, 0.25f, 0.25f};
};

inline void InitControlWeightsRecord(ControlWeightsRecord& record) { record = ControlWeightsRecord(); }
