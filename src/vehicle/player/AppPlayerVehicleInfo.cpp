#include "vehicle/player/AppPlayerVehicleInfo.h"

#include "level/RaceGameLevel.h"
#include "level/VoskLevelLog.h"
#include "level/VoskRaceChunk.h"
#include "level/VoskRaceChunkSystem.h"
#include "level/VoskRandom.h"
#include "level/VoskWaypointSystem.h"
#include "vehicle/player/AppVehicleDetectionPhantom.h"

#include <algorithm>
#include <numeric>

namespace {

std::int32_t ChunkCountOf(const CVoskGameLevel* level)
{
    const CVoskRaceChunkSystem* chunks = RaceChunkSystemOf(level);
    return chunks ? chunks->GetChunkCount() : 0;
}

bool FlipRoadSide(const CVoskGameLevel* level)
{
    const CVoskWaypointSystem* waypoints = level ? level->GetWaypointSystem() : nullptr;
    return waypoints && waypoints->IsFlipRoadSide();
}

float SumOf(const std::vector<float>& values) { return std::accumulate(values.begin(), values.end(), 0.0f); }

} // namespace

void CAppPlayerVehicleInfo::Initialize(const CVoskGameFrameContext& context)
{
    // The checkpoints of the track: the flags hold the start line (always
    // set) and one entry per checkpoint.
    m_iCheckpointCount = 0;
    if (const CAppVehicleDetectionPhantomObjectType* type =
            CAppVehicleDetectionPhantomObjectType::FindIn(context.m_pkLevel))
        for (std::uint32_t i = 0; i < type->GetPhantomCount(); ++i)
            if (const CAppVehicleDetectionPhantomObject* phantom = type->GetPhantom(i))
                if (phantom->GetFunction() == "CheckPoint")
                    ++m_iCheckpointCount;
    SetCheckpointCount(m_iCheckpointCount);

    auto* race = dynamic_cast<CRaceGameLevel*>(context.m_pkLevel);
    m_iCurrentChunk = race ? race->GetStartChunkIndex() : 0;
    if (m_iCurrentChunk < 0) {
        // A track without a start line: progress counts from chunk 0.
        VoskLevelLog("race info: the track has no start line; progress counts from chunk 0");
        m_iCurrentChunk = 0;
    }
    m_iChunkProgress = 0;
    m_bInitialized = true;
}

void CAppPlayerVehicleInfo::SetCheckpointCount(std::int32_t count)
{
    m_iCheckpointCount = std::max(count, 0);
    m_aiCheckpointFlags.assign(static_cast<std::size_t>(m_iCheckpointCount) + 1, 0);
    m_aiCheckpointFlags[0] = 1;
    m_iCheckpointsPassed = 0;
}

void CAppPlayerVehicleInfo::Update(const CVoskGameFrameContext& context, std::int32_t waypointChunk,
                                   const NiPoint3& position, const NiMatrix3& rotation)
{
    if (!m_bInitialized)
        Initialize(context);
    if (waypointChunk >= 0)
        UpdateChunkProgress(context, waypointChunk);

    const CVoskRaceChunkSystem* chunks = RaceChunkSystemOf(context.m_pkLevel);
    if (!chunks)
        return;
    const std::int32_t m = chunks->GetChunkCount();
    const CVoskRaceChunk* current = chunks->GetChunk(m_iCurrentChunk);
    const CVoskRaceChunk* next = chunks->GetChunk(m_iCurrentChunk == m - 1 ? 0 : m_iCurrentChunk + 1);
    if (!current || !next)
        return;
    m_fDistanceToNext = (next->m_kOrigin - position).SqrLength();
    if (m_iRole == ROLE_COP) {
        m_bWrongWay = m_iPosition == 0;
        return;
    }
    NiPoint3 direction = next->m_kOrigin - current->m_kOrigin;
    const float length = direction.Length();
    direction = length > 1e-6f ? direction * (1.0f / length) : NiPoint3(0.0f, 0.0f, 0.0f);
    NiPoint3 forward;
    rotation.GetColumn(1, forward);
    const bool facingForward = direction.Dot(forward) >= 0.0f;
    m_bWrongWay = FlipRoadSide(context.m_pkLevel) ? facingForward : !facingForward;
}

void CAppPlayerVehicleInfo::UpdateChunkProgress(const CVoskGameFrameContext& context, std::int32_t chunk)
{
    if (chunk < 0 || chunk == m_iCurrentChunk)
        return;
    const std::int32_t m = ChunkCountOf(context.m_pkLevel);
    const std::int32_t step =
        FlipRoadSide(context.m_pkLevel) ? m_iCurrentChunk - chunk : chunk - m_iCurrentChunk;
    m_iCurrentChunk = chunk;
    const std::int32_t half = m / 2;
    if (step > half)
        m_iChunkProgress += step - m;
    else if (step < -half)
        m_iChunkProgress += step + m;
    else
        m_iChunkProgress += step;
}

void CAppPlayerVehicleInfo::OnPhantom(std::int32_t number, const VoskString& function,
                                      const CVoskGameFrameContext& context)
{
    // A finished car keeps its result: later crossings count nothing.
    if (m_bFinished)
        return;
    if (function == "Start") {
        OnStartLine(context);
    } else if (function == "Finish") {
        OnFinishLine(context);
    } else if (function == "StartFinish") {
        OnFinishLine(context);
        OnStartLine(context);
    } else if (function == "CheckPoint") {
        OnCheckPoint(number, context);
    }
}

void CAppPlayerVehicleInfo::StartRaceClock(float time)
{
    if (m_bStarted)
        return;
    m_bStarted = true;
    m_fRaceStartTime = time;
    m_fLapStartTime = time;
    m_fLastLapEnd = time;
    m_bOpeningCrossingDue = true;
}

void CAppPlayerVehicleInfo::OnStartLine(const CVoskGameFrameContext& context)
{
    // The lap started at GO goes on over the line from the grid: a crossing
    // within the first half lap. A car whose grid slot is past the line
    // first crosses a lap later; its first lap starts there.
    const std::int32_t m = ChunkCountOf(context.m_pkLevel);
    const bool fromTheGrid = m_bOpeningCrossingDue && (m <= 0 || m_iChunkProgress < m / 2);
    m_bOpeningCrossingDue = false;
    if (!fromTheGrid) {
        // The lap is timed from here: the race time since the lap's start (or
        // the last lap's end, when a finish line lies before this one) falls
        // in no lap.
        if (m_bStarted)
            m_fTimeOutsideLaps += std::max(context.m_fTime - std::max(m_fLapStartTime, m_fLastLapEnd), 0.0f);
        m_fLapStartTime = context.m_fTime;
    }
    // Without GO the first crossing starts the race clock.
    if (!m_bStarted) {
        m_bStarted = true;
        m_fRaceStartTime = context.m_fTime;
        m_fLastLapEnd = context.m_fTime;
    }
    m_iLastCheckpoint = 0;
    // A car that crossed the line is never counted a lap behind its laps.
    if (m_iChunkProgress < m_iLapsDone * m - m / 2)
        m_iChunkProgress += m;
}

void CAppPlayerVehicleInfo::ClearCheckpointFlags()
{
    for (std::size_t k = 1; k < m_aiCheckpointFlags.size(); ++k)
        m_aiCheckpointFlags[k] = 0;
    m_iCheckpointsPassed = 0;
}

bool CAppPlayerVehicleInfo::AllCheckpointsSet() const
{
    return std::all_of(m_aiCheckpointFlags.begin() + 1, m_aiCheckpointFlags.end(),
                       [](std::int32_t flag) { return flag != 0; });
}

void CAppPlayerVehicleInfo::OnFinishLine(const CVoskGameFrameContext& context)
{
    // The first crossing only opens lap counting.
    if (m_iLapsDone == -1) {
        m_iLapsDone = 0;
        m_iLastCheckpoint = 0;
        return;
    }
    // Back over the line after the first checkpoint scores no lap; with a
    // single checkpoint that is the ordinary way round, which counts. The
    // refused lap's splits go with its checkpoints: the next lap's are its own.
    if (m_iLastCheckpoint == 1 && m_iCheckpointCount > 1) {
        ClearCheckpointFlags();
        m_afCurrentSplits.clear();
        m_iLastCheckpoint = 0;
        m_eLapRefusal = LAP_WRONG_WAY;
        m_fLapRefusalTime = context.m_fTime;
        return;
    }
    if (!AllCheckpointsSet()) {
        m_eLapRefusal = LAP_MISSED_CHECKPOINT;
        m_fLapRefusalTime = context.m_fTime;
    } else {
        m_eLapRefusal = LAP_COUNTED;
        AddLapTime(context.m_fTime - m_fLapStartTime);
        m_fLastLapEnd = context.m_fTime;
        ++m_iLapsDone;
        if (m_iRole != ROLE_COP && m_iLapsDone == m_iLapsOfRace) {
            m_bFinished = true;
            m_fTotalTime = GetElapsedRaceTime(context);
        }
        ClearCheckpointFlags();
    }
    m_iLastCheckpoint = 0;
}

void CAppPlayerVehicleInfo::OnCheckPoint(std::int32_t k, const CVoskGameFrameContext& context)
{
    // Only in order 1, 2, ..., n: a checkpoint counts once every one before
    // it has. A detour (over a later line, or put back on the road behind
    // one) never locks it out: it counts whenever the car comes by in
    // order. A number outside the track's checkpoints sets nothing.
    if (k >= 1 && k <= m_iCheckpointCount && m_aiCheckpointFlags[k - 1] == 1 && m_aiCheckpointFlags[k] == 0) {
        m_aiCheckpointFlags[k] = 1;
        m_iCheckpointsPassed = k;
        AddCheckpointTime(k - 1, context.m_fTime - m_fLapStartTime);
    }
    m_iLastCheckpoint = k;
}

void CAppPlayerVehicleInfo::AddCheckpointTime(std::int32_t index, float time)
{
    if (index == static_cast<std::int32_t>(m_afCurrentSplits.size()))
        m_afCurrentSplits.push_back(time);
}

void CAppPlayerVehicleInfo::AddLapTime(float time)
{
    if (m_iLapsDone != static_cast<std::int32_t>(m_afLapTimes.size()))
        return;
    m_afLapTimes.push_back(time);
    m_aafLapSplits.push_back(std::move(m_afCurrentSplits));
    m_afCurrentSplits.clear();
    m_iBestLap = static_cast<std::int32_t>(std::min_element(m_afLapTimes.begin(), m_afLapTimes.end()) -
                                           m_afLapTimes.begin());
}

float CAppPlayerVehicleInfo::GetLapTime(std::int32_t i) const
{
    return i >= 0 && i < static_cast<std::int32_t>(m_afLapTimes.size()) ? m_afLapTimes[i] : 0.0f;
}

float CAppPlayerVehicleInfo::GetElapsedRaceTime(const CVoskGameFrameContext& context) const
{
    return m_bStarted ? context.m_fTime - m_fRaceStartTime : 0.0f;
}

float CAppPlayerVehicleInfo::GetCurrentLapTime(const CVoskGameFrameContext& context)
{
    if (m_iRole == ROLE_COP || m_iRole == ROLE_FUGITIVE) {
        const auto* race = dynamic_cast<const CRaceGameLevel*>(context.m_pkLevel);
        if (!race || race->GetRaceRunning() != 1)
            return m_fRemainingFraction * m_fTimeLimit;
        // The chase countdown starts at the first query while racing.
        if (m_fTimeLimit == -1.0f) {
            m_bTimeLeft = true;
            return m_fRemainingFraction * m_fTimeLimit;
        }
        if (m_fEndTime == -1.0f) {
            m_fEndTime = context.m_fTime + m_fTimeLimit;
            m_fRemainingFraction = 1.0f;
            m_bTimeLeft = true;
            return m_fTimeLimit;
        }
        if (context.m_fTime > m_fEndTime || !(m_fTimeLimit > 0.0f)) {
            m_fRemainingFraction = 0.0f;
            m_bTimeLeft = false;
            return 0.0f;
        }
        m_fRemainingFraction = (m_fEndTime - context.m_fTime) / m_fTimeLimit;
        m_bTimeLeft = true;
        return m_fRemainingFraction * m_fTimeLimit;
    }
    if (!m_bStarted || m_bFinished)
        return 0.0f;
    return context.m_fTime - m_fLapStartTime;
}

float CAppPlayerVehicleInfo::GetBestDrivenLap() const
{
    const std::span<const float> driven = GetDrivenLaps();
    return driven.empty() ? -1.0f : *std::min_element(driven.begin(), driven.end());
}

bool CAppPlayerVehicleInfo::IsAheadOf(const CAppPlayerVehicleInfo& other) const
{
    if (m_bFinished != other.m_bFinished)
        return m_bFinished;
    if (m_bFinished) {
        if (m_fTotalTime != other.m_fTotalTime)
            return m_fTotalTime < other.m_fTotalTime;
    } else {
        if (m_iLapsDone != other.m_iLapsDone)
            return m_iLapsDone > other.m_iLapsDone;
        if (m_iCheckpointsPassed != other.m_iCheckpointsPassed)
            return m_iCheckpointsPassed > other.m_iCheckpointsPassed;
        if (m_iChunkProgress != other.m_iChunkProgress)
            return m_iChunkProgress > other.m_iChunkProgress;
        if (m_fDistanceToNext != other.m_fDistanceToNext)
            return m_fDistanceToNext < other.m_fDistanceToNext;
    }
    return this < &other;
}

void CAppPlayerVehicleInfo::FinishWithEstimate(const CVoskGameFrameContext& context)
{
    FinishWithEstimate(context, VoskRandomGlobal());
}

void CAppPlayerVehicleInfo::FinishWithEstimate(const CVoskGameFrameContext& context, CVoskRandom& random)
{
    if (m_bFinished)
        return;
    const std::int32_t laps = std::max(m_iLapsOfRace, 0);
    const std::int32_t m = ChunkCountOf(context.m_pkLevel);
    // A lap of 180 to 240 s.
    auto randomEstimate = [&] {
        return (static_cast<float>(random.Next() % 10000) * 0.006f + 180.0f) * static_cast<float>(laps);
    };
    float estimate;
    if (m_iChunkProgress >= 10 && m > 0 && laps > 0) {
        const float share = static_cast<float>(m_iChunkProgress) / static_cast<float>(m * laps);
        estimate = GetElapsedRaceTime(context) / share * (static_cast<float>(m_iPosition) * 0.02f + 1.0f);
    } else {
        estimate = randomEstimate();
    }
    if (estimate > static_cast<float>(laps) * 240.0f)
        estimate = randomEstimate();

    // The missing laps share what the estimate leaves, so all lap times sum
    // to it. They count as laps of the race (the best lap among them);
    // GetDrivenLaps leaves them out.
    m_iEstimatedFrom = static_cast<std::int32_t>(m_afLapTimes.size());
    m_iLapsDone = std::max(m_iLapsDone, 0);
    const std::int32_t missing = laps - m_iLapsDone;
    if (missing > 0) {
        const float perLap = (estimate - SumOf(m_afLapTimes)) / static_cast<float>(missing);
        while (m_iLapsDone < laps) {
            AddLapTime(perLap);
            ++m_iLapsDone;
        }
    }
    m_fTotalTime = SumOf(m_afLapTimes);
    ClearCheckpointFlags();
    m_bFinished = true;
}

void CAppPlayerVehicleInfo::ConsumeTurbo(float dt)
{
    if (m_bTurboUnlimited || !(m_fTurboPeriod > 0.0f))
        return;
    m_fTurboReserve = std::clamp(m_fTurboReserve - dt / m_fTurboPeriod * m_fTurboStep, 0.0f, 1.0f);
}
