// Catch-up (see AICatchupSettings.h).
#include "ai/drivers/AICatchupSettings.h"

#include "ai/goals/AIVehicleDriver.h"
#include "foundation/VoskIniFile.h"
#include "level/VoskRaceChunkSystem.h"
#include "vehicle/player/AppPlayerVehicle.h"

#include <algorithm>
#include <cmath>

namespace {

// Turns the progress gap between an AI car and its reference car into a ratio from -1 to 1, then
// turns that ratio into boldness and a speed factor. Evaluate runs both halves: ComputeRatio works
// out the wanted gap for the current part of the race and measures how far the real gap is from
// it, and EvaluateRatio blends between the tuned values for ahead, near and behind. Read replaces
// the built-in tuning with values from a settings section. ComputeRatio keeps its last sine, so it
// changes the object and is not const.
constexpr float kCatchupTwoPi = 6.2831853f;

std::int32_t CatchupIntText(CVoskIniSection* section, const char* key, std::int32_t value)
{
    return AIReadInt(section, key, value);
}

float CatchupFloatText(CVoskIniSection* section, const char* key, float value)
{
    return AIReadFloat(section, key, value);
}

} // namespace

// The phase is a fraction of a full turn below 1, in steps of 0.0001: a random remainder of 4321
// gives 0.4321.
CAICatchupSettings::CAICatchupSettings() { m_fPhase = static_cast<float>(AIRandom() % 10000) * 0.0001f; }

void CAICatchupSettings::Read(CVoskIniSection* section)
{
    // Without a section the current tuning stays in force.
    if (!section)
        return;
    m_iMaxChunksAhead = CatchupIntText(section, "MaxChunksAhead", m_iMaxChunksAhead);
    m_iMaxChunksBehind = CatchupIntText(section, "MaxChunksBehind", m_iMaxChunksBehind);
    m_fVariableShiftTime = section->GetOrAddFloat("CatchupVariableShiftTime", m_fVariableShiftTime);
    // A shift time that is not finite becomes 0, which ComputeRatio takes as a wave standing
    // still, so it never divides by it.
    if (!std::isfinite(m_fVariableShiftTime))
        m_fVariableShiftTime = 0.0f;
    m_iVariableShiftRange = section->GetOrAddInt("CatchupVariableShiftRange", m_iVariableShiftRange);
    m_iFinishShiftBonus = section->GetOrAddInt("CatchupFinishShiftBonus", m_iFinishShiftBonus);
    m_iStartShiftBonus = section->GetOrAddInt("CatchupStartShiftBonus", m_iStartShiftBonus);
    m_iConsiderableChunkRange =
        section->GetOrAddInt("CatchupConsiderableChunkRange", m_iConsiderableChunkRange);
    m_fBoldnessMaxChunksAhead =
        CatchupFloatText(section, "BoldnessMaxChunksAhead", m_fBoldnessMaxChunksAhead);
    m_fSpeedFactorMaxChunksAhead =
        CatchupFloatText(section, "SpeedFactorMaxChunksAhead", m_fSpeedFactorMaxChunksAhead);
    m_fBoldnessNearPlayer = CatchupFloatText(section, "BoldnessNearPlayer", m_fBoldnessNearPlayer);
    m_fSpeedFactorNearPlayer = CatchupFloatText(section, "SpeedFactorNearPlayer", m_fSpeedFactorNearPlayer);
    m_fBoldnessMaxChunksBehind =
        CatchupFloatText(section, "BoldnessMaxChunksBehind", m_fBoldnessMaxChunksBehind);
    m_fSpeedFactorMaxChunksBehind =
        CatchupFloatText(section, "SpeedFactorMaxChunksBehind", m_fSpeedFactorMaxChunksBehind);
}

std::int32_t CAICatchupSettings::RingDistance(std::int32_t a, std::int32_t b, std::int32_t n)
{
    // The subtraction is done in 64 bits so that distant values cannot overflow. The divisions
    // below round up to the number of whole rings to remove: with n = 100, 95 and 5 differ by 90,
    // one ring comes off and the result is -10. A difference of exactly half, 50 or -50, stays as
    // it is.
    std::int64_t d = static_cast<std::int64_t>(a) - b;
    if (n <= 0)
        return static_cast<std::int32_t>(d);
    const std::int64_t half = n / 2;
    if (d > half)
        d -= ((d - half + n - 1) / n) * n;
    else if (d < -half)
        d += ((-half - d + n - 1) / n) * n;
    return static_cast<std::int32_t>(d);
}

std::int32_t CAICatchupSettings::ProgressDifference(const CVehicle* a, const CVehicle* b)
{
    const CAppPlayerVehicle* pa = a ? a->AsPlayerVehicle() : nullptr;
    const CAppPlayerVehicle* pb = b ? b->AsPlayerVehicle() : nullptr;
    if (!pa || !pb)
        return 0;
    return pa->GetRaceInfo().m_iChunkProgress - pb->GetRaceInfo().m_iChunkProgress;
}

float CAICatchupSettings::ComputeRatio(const CAppPlayerVehicle& ai, const CAppPlayerVehicle& reference,
                                       float time, float& targetOffset)
{
    const CVoskRaceChunkSystem* chunks = RaceChunkSystemOf(ai.GetLevel());
    // A level without a chunk system passes 0 chunks, which the other overload answers with ratio
    // 0 and offset 0.
    return ComputeRatio(ai.GetRaceInfo().m_iChunkProgress, reference.GetRaceInfo().m_iChunkProgress,
                        chunks ? chunks->GetChunkCount() : 0, ai.GetRaceInfo().m_iLapsOfRace, time,
                        targetOffset);
}

float CAICatchupSettings::ComputeRatio(std::int32_t aiProgress, std::int32_t referenceProgress,
                                       std::int32_t chunkCount, std::int32_t laps, float time,
                                       float& targetOffset)
{
    const float n = static_cast<float>(chunkCount) * static_cast<float>(laps);
    if (!(n > 0.0f)) {
        targetOffset = 0.0f;
        return 0.0f;
    }
    // Progress and the borders of the race's parts are shares of the whole distance. With 100
    // chunks, 3 laps and a range of 60, n is 300, so the borders r1, e2 and e1 lie at 0.2, 0.6 and
    // 0.8.
    const float p = static_cast<float>(aiProgress) / n;
    const float range = static_cast<float>(m_iConsiderableChunkRange);
    const float r1 = range / n;
    const float e2 = 1.0f - 2.0f * range / n;
    const float e1 = 1.0f - range / n;
    const float start = static_cast<float>(m_iStartShiftBonus);
    const float finish = static_cast<float>(m_iFinishShiftBonus);
    float amplitude = 1.0f, shift = 0.0f, floor = -1.0f;
    if (p < r1) {
        // The wave grows in while the start bonus fades out: halfway through this part, a bonus of
        // 2 leaves a shift of 1 and an amplitude of 0.5.
        const float share = p <= 0.0f || r1 <= 0.0f ? 0.0f : p / r1;
        amplitude = share;
        shift = start * (1.0f - share);
    } else if (p < e2) {
        amplitude = 1.0f;
        shift = 0.0f;
    } else if (p < e1) {
        const float q = p - e2, length = e1 - e2;
        const float share = q <= 0.0f ? 0.0f : (q >= length || length <= 0.0f ? 1.0f : q / length);
        amplitude = 1.0f - 0.6f * share;
        shift = -finish * share;
    } else {
        // Over the last stretch the shift swings from minus to plus the finish bonus and the wave
        // dies out. The floor rises from -1 to 1, so from halfway on the ratio can no longer be
        // negative, and at the finish it is 1 whatever the gap.
        const float q = p - e1, length = 1.0f - e1;
        const float share = q <= 0.0f ? 0.0f : (q >= length || length <= 0.0f ? 1.0f : q / length);
        amplitude = 0.4f - 0.4f * share;
        shift = -finish + 2.0f * finish * share;
        floor = 2.0f * share - 1.0f;
    }
    // A shift time of 0 keeps the wave at its phase.
    const float turns = m_fPhase + (m_fVariableShiftTime != 0.0f ? time / m_fVariableShiftTime : 0.0f);
    const float argument = kCatchupTwoPi * (std::isfinite(turns) ? turns : m_fPhase);
    // The stored pair starts as 0 and 0, which is already right for the sine of 0.
    if (argument != m_fSineArgument) {
        m_fSineArgument = argument;
        m_fSineValue = std::sin(argument);
    }
    targetOffset = shift + m_fSineValue * static_cast<float>(m_iVariableShiftRange) * amplitude;

    // A lap ahead counts as level: whole laps (one lap's chunks each) come
    // off a lead beyond twice the range.
    std::int64_t d = static_cast<std::int64_t>(aiProgress) - referenceProgress;
    const std::int64_t twoRange = 2 * static_cast<std::int64_t>(m_iConsiderableChunkRange);
    const std::int64_t lap = chunkCount;
    // Rounding up removes just enough laps: with a range of 60 and 100 chunks per lap, a lead of
    // 250 loses two laps and becomes 50. A deficit is left whole.
    if (d > twoRange && lap > 0)
        d -= ((d - twoRange + lap - 1) / lap) * lap;
    const float e = static_cast<float>(d) - targetOffset;
    float ratio;
    // The excess over the target is scaled by its limit and capped: 5 chunks too far ahead of a
    // limit of 15 gives -0.33, 5 too far behind a limit of 10 gives 0.5. A limit of 0 or less
    // makes any excess count in full.
    if (e >= 0.0f) {
        const float ahead = static_cast<float>(m_iMaxChunksAhead);
        ratio = ahead > 0.0f ? -std::min(e, ahead) / ahead : (e > 0.0f ? -1.0f : 0.0f);
    } else {
        const float behind = static_cast<float>(m_iMaxChunksBehind);
        ratio = behind > 0.0f ? std::min(-e, behind) / behind : 1.0f;
    }
    return std::max(ratio, floor);
}

void CAICatchupSettings::EvaluateRatio(float ratio, float& boldness, float& speedFactor) const
{
    // Both branches meet at the near-player values when the ratio is 0. With the defaults, 0.5
    // gives boldness 0.975 and speed factor 1.025, and -1 gives 0.6 for both.
    if (ratio >= 0.0f) {
        boldness = m_fBoldnessNearPlayer + (m_fBoldnessMaxChunksBehind - m_fBoldnessNearPlayer) * ratio;
        speedFactor =
            m_fSpeedFactorNearPlayer + (m_fSpeedFactorMaxChunksBehind - m_fSpeedFactorNearPlayer) * ratio;
    } else {
        boldness = m_fBoldnessNearPlayer + (m_fBoldnessMaxChunksAhead - m_fBoldnessNearPlayer) * -ratio;
        speedFactor =
            m_fSpeedFactorNearPlayer + (m_fSpeedFactorMaxChunksAhead - m_fSpeedFactorNearPlayer) * -ratio;
    }
}

float CAICatchupSettings::Evaluate(const CAppPlayerVehicle& ai, const CAppPlayerVehicle& reference,
                                   float time, float& boldness, float& speedFactor, float& targetOffset)
{
    const float ratio = ComputeRatio(ai, reference, time, targetOffset);
    EvaluateRatio(ratio, boldness, speedFactor);
    return ratio;
}
