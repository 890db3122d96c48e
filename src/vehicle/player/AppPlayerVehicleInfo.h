// The race bookkeeping every race car keeps: laps counted from the start,
// finish and checkpoint lines, lap and split times with the best lap, the
// car's progress round the ring of race chunks (the key of the race
// positions), wrong-way detection, the estimate for cars still racing when
// the race ends, the turbo reserve and the chase countdown.
#pragma once

#include "engine/core/NiMatrix3.h"
#include "engine/core/NiPoint3.h"
#include "foundation/VoskString.h"
#include "level/VoskGameFrameContext.h"

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

class CRaceGameLevel;
class CVoskRandom;

class CAppPlayerVehicleInfo {
public:
    // The player's role ("Player Role" list).
    enum : std::int32_t {
        ROLE_RACER = 0,
        ROLE_TIME_TRIAL = 1,
        ROLE_DUEL = 2,
        ROLE_COP = 3,
        ROLE_FUGITIVE = 4,
        ROLE_CHECKPOINT = 5,
        ROLE_ENDURANCE = 6
    };

    CAppPlayerVehicleInfo() = default;
    virtual ~CAppPlayerVehicleInfo() = default;

    // Once per frame: initialises on the first call, follows the chunk of the
    // car's current waypoint (-1 for none keeps the progress) and updates the
    // distance to the next chunk and the wrong-way flag.
    virtual void Update(const CVoskGameFrameContext& context, std::int32_t waypointChunk,
                        const NiPoint3& position, const NiMatrix3& rotation);

    // Why the last crossing of the finish line counted no lap (the heads-up
    // display says so for a moment).
    enum ELapRefusal : std::int32_t {
        LAP_COUNTED = 0,
        LAP_MISSED_CHECKPOINT,
        LAP_WRONG_WAY
    };

    // GO: the race clock of every racer starts at this time. The first lap
    // counts from it, so the first crossing of the start line (from the grid
    // behind it) does not restart the lap.
    void StartRaceClock(float time);

    // A detection line passed: "Start", "Finish", "StartFinish" or "CheckPoint".
    void OnPhantom(std::int32_t number, const VoskString& function, const CVoskGameFrameContext& context);
    void OnStartLine(const CVoskGameFrameContext& context);
    void OnFinishLine(const CVoskGameFrameContext& context);
    void OnCheckPoint(std::int32_t k, const CVoskGameFrameContext& context);
    void UpdateChunkProgress(const CVoskGameFrameContext& context, std::int32_t chunk);

    void AddCheckpointTime(std::int32_t index, float time);
    void AddLapTime(float time);

    float GetLapTime(std::int32_t i) const;
    float GetElapsedRaceTime(const CVoskGameFrameContext& context) const;
    float GetCurrentLapTime(const CVoskGameFrameContext& context);
    float GetRemainingTime() const { return m_fRemainingFraction * m_fTimeLimit; }
    // The ranking order of the HUD, the race checks and the results:
    // finished before running, finished cars by their total time (one race
    // clock from GO for all), running cars by race progress: completed laps,
    // then checkpoints passed on this lap, then the way along the track
    // (chunks driven, then the nearer next chunk). Exact ties are decided by
    // the records' addresses so a sort is deterministic.
    bool IsAheadOf(const CAppPlayerVehicleInfo& other) const;
    // Fills the laps a car still racing at the end has not driven with an
    // estimate; random lap times come from the given generator.
    void FinishWithEstimate(const CVoskGameFrameContext& context, CVoskRandom& random);
    void FinishWithEstimate(const CVoskGameFrameContext& context);
    void ConsumeTurbo(float dt);

    bool IsInitialized() const { return m_bInitialized; }
    // The track's checkpoints (the first update counts the level's lines),
    // none passed yet.
    void SetCheckpointCount(std::int32_t count);
    std::int32_t GetCheckpointCount() const { return m_iCheckpointCount; }
    bool IsCheckpointSet(std::int32_t k) const
    {
        return k >= 0 && k < static_cast<std::int32_t>(m_aiCheckpointFlags.size()) &&
               m_aiCheckpointFlags[k] != 0;
    }
    // Checkpoints passed (in order) on the lap being driven.
    std::int32_t GetCheckpointsPassed() const { return m_iCheckpointsPassed; }
    ELapRefusal GetLapRefusal() const { return m_eLapRefusal; }
    float GetLapRefusalTime() const { return m_fLapRefusalTime; }
    // Laps driven on the track: those before the end's estimate filled the
    // rest (all of them when the car finished by itself).
    std::int32_t GetDrivenLapCount() const
    {
        return m_iEstimatedFrom >= 0 ? m_iEstimatedFrom : static_cast<std::int32_t>(m_afLapTimes.size());
    }
    bool IsEstimated() const { return m_iEstimatedFrom >= 0; }
    // How the car's race ended: still racing, finished by itself, or given
    // the estimate of its rest at the race's end (a result not driven).
    enum EFinishState : std::int32_t {
        FINISH_RACING = 0,
        FINISH_DRIVEN = 1,
        FINISH_ESTIMATED = 3
    };
    std::int32_t GetFinishState() const
    {
        return IsEstimated() ? FINISH_ESTIMATED : m_bFinished ? FINISH_DRIVEN : FINISH_RACING;
    }
    // The best of the laps driven (below 0 without one). The best lap index
    // covers every lap time, the estimate's too.
    float GetBestDrivenLap() const;
    // Seconds of the race clock that lie in no lap: before a crossing of the
    // line that counted no lap (the lap is timed again from that crossing),
    // between a finish line and a start line apart from it, from GO to the
    // first crossing of a car whose grid slot lies past the line. With the
    // laps they add up to the race time.
    float GetTimeOutsideLaps() const { return m_fTimeOutsideLaps; }
    // The lap times driven, without the estimate's: what results and records
    // show.
    std::span<const float> GetDrivenLaps() const
    {
        return std::span<const float>(m_afLapTimes).first(static_cast<std::size_t>(GetDrivenLapCount()));
    }
    const std::vector<float>& GetLapTimes() const { return m_afLapTimes; }
    const std::vector<float>& GetCurrentSplits() const { return m_afCurrentSplits; }
    const std::vector<std::vector<float>>& GetLapSplits() const { return m_aafLapSplits; }

    std::int32_t m_iPlayerNumber = -1;
    float m_fTurboReserve = 0.0f;
    std::int32_t m_iPosition = -1;
    std::int32_t m_iLapsDone = -1;
    std::int32_t m_iLastCheckpoint = 0;
    float m_fTotalTime = 0.0f;
    std::int32_t m_iBestLap = -1;
    float m_fTimeLimit = -1.0f;
    float m_fEndTime = -1.0f;
    float m_fRemainingFraction = 1.0f;
    bool m_bTimeLeft = true;
    std::int32_t m_iLapsOfRace = 0;
    std::int32_t m_iCurrentChunk = 0;
    float m_fDistanceToNext = 0.0f;
    bool m_bWrongWay = false;
    float m_fRaceStartTime = 0.0f;
    float m_fLapStartTime = 0.0f;
    // Set by the first start-line crossing: a race clock of 0 is a valid
    // start time, so the times above cannot tell it themselves.
    bool m_bStarted = false;
    bool m_bTurboUnlimited = false;
    float m_fTurboPeriod = 0.1f;
    float m_fTurboStep = 0.01f;
    std::int32_t m_iChunkProgress = 0;
    bool m_bFinished = false;
    std::int32_t m_iRole = ROLE_RACER;
    // Two values of the player's settings the race set-up copies in.
    std::int32_t m_iValueP4 = 0;
    std::int32_t m_iValueP6 = 0;

private:
    void Initialize(const CVoskGameFrameContext& context);
    void ClearCheckpointFlags();
    bool AllCheckpointsSet() const;

    std::vector<std::vector<float>> m_aafLapSplits;
    std::vector<float> m_afCurrentSplits;
    std::vector<float> m_afLapTimes;
    std::vector<std::int32_t> m_aiCheckpointFlags{1};
    std::int32_t m_iCheckpointCount = 0;
    std::int32_t m_iCheckpointsPassed = 0;
    bool m_bInitialized = false;
    // Set at GO until the first crossing of the start line.
    bool m_bOpeningCrossingDue = false;
    ELapRefusal m_eLapRefusal = LAP_COUNTED;
    float m_fLapRefusalTime = 0.0f;
    float m_fTimeOutsideLaps = 0.0f;
    // Clock time the last counted lap ended (the race's start before one).
    float m_fLastLapEnd = 0.0f;
    std::int32_t m_iEstimatedFrom = -1;
};
