// Catch-up: an AI car too far ahead of its reference car (the leading human
// player's) slows down and drives more cautiously, one too far behind speeds
// up and drives more boldly. The target gap starts as a lead for the AI car,
// wanders sinusoidally in the middle of the race (each car in its own phase)
// and shifts over the last stretch so that the finish stays open.
#pragma once

#include <cstdint>

class CAppPlayerVehicle;
class CVehicle;
class CVoskIniSection;

class CAICatchupSettings {
public:
    // The defaults and a random phase from the project's generator.
    CAICatchupSettings();

    // Every key of the section, a missing one written with the current value.
    void Read(CVoskIniSection* section);

    // The catch-up ratio -1..1 (negative: slow down) at the level time; the
    // target offset (chunks) is written.
    float ComputeRatio(const CAppPlayerVehicle& ai, const CAppPlayerVehicle& reference, float time,
                       float& targetOffset);
    // Boldness and speed factor for the ratio; returns the ratio.
    float Evaluate(const CAppPlayerVehicle& ai, const CAppPlayerVehicle& reference, float time,
                   float& boldness, float& speedFactor, float& targetOffset);
    // The same from the progress figures alone (chunk progress of both cars,
    // chunks of the ring and laps of the race).
    float ComputeRatio(std::int32_t aiProgress, std::int32_t referenceProgress, std::int32_t chunks,
                       std::int32_t laps, float time, float& targetOffset);
    void EvaluateRatio(float ratio, float& boldness, float& speedFactor) const;

    // a - b brought into -n/2..n/2 (integer half); n of 0 or less leaves a - b.
    static std::int32_t RingDistance(std::int32_t a, std::int32_t b, std::int32_t n);
    // Chunk progress of a minus that of b (0 when either is not a race car).
    static std::int32_t ProgressDifference(const CVehicle* a, const CVehicle* b);

    std::int32_t m_iMaxChunksAhead = 15;
    std::int32_t m_iMaxChunksBehind = 10;
    float m_fVariableShiftTime = 20.0f;
    std::int32_t m_iVariableShiftRange = 12;
    std::int32_t m_iFinishShiftBonus = 2;
    std::int32_t m_iStartShiftBonus = 2;
    std::int32_t m_iConsiderableChunkRange = 60;
    float m_fBoldnessMaxChunksAhead = 0.6f;
    float m_fSpeedFactorMaxChunksAhead = 0.6f;
    float m_fBoldnessNearPlayer = 0.95f;
    float m_fSpeedFactorNearPlayer = 0.95f;
    float m_fBoldnessMaxChunksBehind = 1.0f;
    float m_fSpeedFactorMaxChunksBehind = 1.1f;
    float m_fPhase = 0.0f;

private:
    // The last sine argument and value (not recomputed for an equal argument).
    float m_fSineArgument = 0.0f;
    float m_fSineValue = 0.0f;
};
