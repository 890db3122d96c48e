// Cut-off, hinder and break-free (see AIGoalBlocking.h).
#include "ai/goals/AIGoalBlocking.h"

#include "ai/drivers/AICatchupSettings.h"
#include "ai/goals/AIGoalWithTarget.h"
#include "ai/goals/AIVehicleDriver.h"
#include "level/RaceGameLevel.h"
#include "vehicle/core/Vehicle.h"

#include <algorithm>
#include <cmath>

namespace {

// Implements three goals: one that closes in on a car ahead, one that sits in front of a car and
// slows it, and one that frees a stuck or overturned car. The first two share a pattern:
// GetDesirability scores the other racers by their position in the own car's frame and stores the
// best in m_kTarget, and ProcessForDriver steers by that target, so the rating has to come first
// in a frame. The third steps through timed states instead. The constructors read their tuning
// from the driver's settings file and keep the defaults when there is no section.
float BlockingClamp01(float v) { return std::isfinite(v) ? std::clamp(v, 0.0f, 1.0f) : 0.0f; }

NiPoint3 BlockingColumn(const NiMatrix3& m, int column)
{
    NiPoint3 c;
    m.GetColumn(column, c);
    return c;
}

// The other car in the own car's frame: x to the right, y forward.
void BlockingRelative(const CVehicle& own, const CVehicle& other, float& x, float& y)
{
    // Projecting the offset on the own car's axes makes the result independent of the world
    // heading. If the own car's axes match the world's, a car 3 units to the right and 20 ahead
    // gives x = 3 and y = 20; a negative y means it is behind.
    const NiPoint3 r = other.GetPosition() - own.GetPosition();
    x = r.Dot(BlockingColumn(own.GetRotation(), 0));
    y = r.Dot(BlockingColumn(own.GetRotation(), 1));
}

// Calls the visitor for every racer's driver with a car other than the own.
template <class Visit>
void BlockingForEachCandidate(const CAIVehicleDriver& driver, Visit&& visit)
{
    // Without a race level or an own car no candidate is visited, so the callers end up with no
    // target and a score of 0.
    const CRaceGameLevel* race = driver.GetRaceLevel();
    const CVehicle* own = driver.GetVehicle();
    if (!race || !own)
        return;
    for (std::uint32_t i = 0; i < race->GetDriverCount(); ++i) {
        auto* candidate = dynamic_cast<CVehicleDriver*>(race->GetDriver(i));
        if (!candidate || candidate == &driver)
            continue;
        const CVehicle* vehicle = candidate->GetVehicle();
        if (!vehicle || vehicle == own)
            continue;
        visit(*candidate, *own, *vehicle);
    }
}

CVoskIniSection* BlockingSection(CAIVehicleDriver* driver, const char* name)
{
    CVoskIniFile* file = driver ? driver->GetIniFile() : nullptr;
    return file ? file->GetSection(name) : nullptr;
}

// The fallback for a driver without a car or waypoint is the caller's choice: the cut-off goal
// passes 30, the hinder goal 0.
void BlockingCorner(const CAIVehicleDriver& driver, float missing, float& speed)
{
    const CVehicle* own = driver.GetVehicle();
    const CVoskGameObjectWaypoint* w = own ? own->GetCurrentWaypoint() : nullptr;
    speed = w ? driver.ComputeCornerSpeed(w) : missing;
}

} // namespace

// ------------------------------------------------------------------ cut-off

CAIGoalCutoff::CAIGoalCutoff(float weight, CAIVehicleDriver* driver)
    : CAIGoalDriverSpecific<CAIVehicleDriver>(weight, driver)
{
    CVoskIniFile* file = driver ? driver->GetIniFile() : nullptr;
    // The count is taken before any key is read so that AIReportDefaultsUsed can compare against
    // it at the end.
    const std::uint32_t before = AICountSettings(file);
    if (CVoskIniSection* section = BlockingSection(driver, "GoalCutoff")) {
        // Despite their names, VerticalRange limits x, the sideways distance, and HorizontalRange
        // limits y, the distance ahead.
        m_fVerticalRange = AIReadFloat(section, "VerticalRange", m_fVerticalRange);
        m_fHorizontalRange = AIReadFloat(section, "HorizontalRange", m_fHorizontalRange);
        m_fSideOffset = AIReadFloat(section, "SideOffset", m_fSideOffset);
        m_fSideFrontOffset = AIReadFloat(section, "SideFrontOffset", m_fSideFrontOffset);
        m_fFrontOffset = AIReadFloat(section, "FrontOffset", m_fFrontOffset);
        m_fFrontSideOffset = AIReadFloat(section, "FrontSideOffset", m_fFrontSideOffset);
        m_bDebug = AIReadInt(section, "DebugFlag", 0) != 0;
    }
    AIGoalCheckDivisor("GoalCutoff", "HorizontalRange", m_fHorizontalRange);
    AIReportDefaultsUsed(file, before);
}

const VoskString& CAIGoalCutoff::GetName() const
{
    static const VoskString s_kName("GoalCutoff");
    return s_kName;
}

CVehicleDriver* CAIGoalCutoff::GetTarget() const { return dynamic_cast<CVehicleDriver*>(m_kTarget.Get()); }

float CAIGoalCutoff::GetDesirability(const CVoskGameFrameContext& context)
{
    (void)context;
    // The target is chosen afresh on each rating, so one from an earlier frame cannot linger once
    // it leaves the range.
    m_kTarget.Reset();
    float best = 0.0f;
    if (!m_pkDriver)
        return 0.0f;
    BlockingForEachCandidate(
        *m_pkDriver, [&](CVehicleDriver& candidate, const CVehicle& own, const CVehicle& vehicle) {
            float x = 0.0f, y = 0.0f;
            BlockingRelative(own, vehicle, x, y);
            float score = 0.0f;
            // The score falls with distance beyond FrontOffset. With FrontOffset 10 and
            // HorizontalRange 50, a car 20 ahead scores 1 - 10/50 = 0.8 and one 45 ahead 1 - 35/50
            // = 0.3; from 50 on it is 0. Testing the range for being above zero also guards the
            // division.
            if (y > m_fFrontOffset && y < m_fHorizontalRange && -m_fVerticalRange < x &&
                x < m_fVerticalRange && m_fHorizontalRange > 0.0f)
                score = BlockingClamp01(1.0f - std::fabs(y - m_fFrontOffset) / m_fHorizontalRange);
            // The strict comparison keeps the earlier driver on a tie and never makes a target of
            // a car that scores 0.
            if (score > best) {
                best = score;
                m_kTarget = &candidate;
            }
        });
    return m_kTarget.Get() ? best : 0.0f;
}

void CAIGoalCutoff::ProcessForDriver(CAIVehicleDriver& driver, const CVoskGameFrameContext& context)
{
    const CVehicleDriver* target = GetTarget();
    const CVehicle* vehicle = target ? target->GetVehicle() : nullptr;
    const CVehicle* own = driver.GetVehicle();
    // The goal can be current with no target, for instance when it is first in the list and every
    // goal scores 0; it then gives no driving command.
    if (!vehicle || !own)
        return;
    float x = 0.0f, y = 0.0f;
    BlockingRelative(*own, *vehicle, x, y);
    NiPoint3 offset;
    // The offset is in the target's frame and is subtracted below, so its sign is reversed: a
    // target to the left (x <= 0) gives an aim point on the target's right, the side the own car
    // is on. With x = -2, SideOffset 4 and SideFrontOffset 10 the aim is 4 to the right of the
    // target and 10 behind it. Once y is no more than SideFrontOffset, the FrontOffset pair takes
    // over.
    if (y > m_fSideFrontOffset)
        offset = NiPoint3(x <= 0.0f ? -m_fSideOffset : m_fSideOffset, m_fSideFrontOffset, 0.0f);
    else
        offset = NiPoint3(x <= 0.0f ? -m_fFrontSideOffset : m_fFrontSideOffset, m_fFrontOffset, 0.0f);
    const NiPoint3 aim = vehicle->GetPosition() - vehicle->GetRotation() * offset;
    float speed = 0.0f;
    BlockingCorner(driver, 30.0f, speed);
    driver.FollowPath(context, aim, BlockingColumn(vehicle->GetRotation(), 1), vehicle->GetSpeed(), speed,
                      false, true, 1.0f, 1.0f);
}

// ------------------------------------------------------------------ hinder

CAIGoalHinder::CAIGoalHinder(float weight, CAIVehicleDriver* driver)
    : CAIGoalDriverSpecific<CAIVehicleDriver>(weight, driver)
{
    CVoskIniFile* file = driver ? driver->GetIniFile() : nullptr;
    const std::uint32_t before = AICountSettings(file);
    if (CVoskIniSection* section = BlockingSection(driver, "GoalHinder")) {
        m_fRearRange = AIReadFloat(section, "RearRange", m_fRearRange);
        m_fFrontRange = AIReadFloat(section, "FrontRange", m_fFrontRange);
        m_fSideRange = AIReadFloat(section, "SideRange", m_fSideRange);
        m_fSpeedRange = AIReadFloat(section, "SpeedRange", m_fSpeedRange);
        m_fMaxRelativeSpeed = AIReadFloat(section, "MaxRelativeSpeed", m_fMaxRelativeSpeed);
        m_fMinRelativeSpeed = AIReadFloat(section, "MinRelativeSpeed", m_fMinRelativeSpeed);
        m_fPositionOffset = AIReadFloat(section, "PositionOffset", m_fPositionOffset);
        m_fSpeedOffset = AIReadFloat(section, "SpeedOffset", m_fSpeedOffset);
        m_bDebug = AIReadInt(section, "DebugFlag", 0) != 0;
    }
    // Both values divide in GetDesirability, where one that is not above zero turns its factor,
    // and with it the whole score, into 0.
    AIGoalCheckDivisor("GoalHinder", "SpeedRange", m_fSpeedRange);
    AIGoalCheckDivisor("GoalHinder", "MaxRelativeSpeed", m_fMaxRelativeSpeed);
    AIReportDefaultsUsed(file, before);
}

const VoskString& CAIGoalHinder::GetName() const
{
    static const VoskString s_kName("GoalHinder");
    return s_kName;
}

CVehicleDriver* CAIGoalHinder::GetTarget() const { return dynamic_cast<CVehicleDriver*>(m_kTarget.Get()); }

float CAIGoalHinder::GetDesirability(const CVoskGameFrameContext& context)
{
    (void)context;
    m_kTarget.Reset();
    float best = 0.0f;
    if (!m_pkDriver)
        return 0.0f;
    float c = 0.0f;
    // Worked out once before the loop because it depends only on the own car, not on the
    // candidate.
    BlockingCorner(*m_pkDriver, 0.0f, c);
    BlockingForEachCandidate(*m_pkDriver, [&](CVehicleDriver& candidate, const CVehicle& own,
                                              const CVehicle& vehicle) {
        float x = 0.0f, y = 0.0f;
        BlockingRelative(own, vehicle, x, y);
        float score = 0.0f;
        // Only cars strictly inside this box around the own car are rated; RearRange and SideRange
        // are given as positive distances.
        if (-m_fRearRange < y && y < m_fFrontRange && -m_fSideRange < x && x < m_fSideRange) {
            const float v = own.GetSpeed();
            // This factor peaks when the own speed equals the corner speed. With a corner speed of
            // 40, an own speed of 30 and SpeedRange 20 it is 1 - 10/20 = 0.5.
            const float a =
                m_fSpeedRange > 0.0f ? BlockingClamp01(1.0f - std::fabs(c - v) / m_fSpeedRange) : 0.0f;
            // This factor grows the faster the other car is than the own. At 38 against 30, with
            // MinRelativeSpeed 2 and MaxRelativeSpeed 20, it is (8 + 2)/20 = 0.5.
            const float b =
                m_fMaxRelativeSpeed > 0.0f
                    ? BlockingClamp01((vehicle.GetSpeed() - v + m_fMinRelativeSpeed) / m_fMaxRelativeSpeed)
                    : 0.0f;
            // As a product, the score is 0 as soon as either factor is; the two examples above
            // give 0.25.
            score = a * b;
        }
        if (score > best) {
            best = score;
            m_kTarget = &candidate;
        }
    });
    return m_kTarget.Get() ? best : 0.0f;
}

void CAIGoalHinder::ProcessForDriver(CAIVehicleDriver& driver, const CVoskGameFrameContext& context)
{
    const CVehicleDriver* target = GetTarget();
    const CVehicle* vehicle = target ? target->GetVehicle() : nullptr;
    if (!vehicle)
        return;
    const NiPoint3 forward = BlockingColumn(vehicle->GetRotation(), 1);
    // The aim point lies PositionOffset along the target's own heading, so it turns with the
    // target. The speed is set below the target's: at 40 with a SpeedOffset of 5 it is 35.
    driver.FollowPath(context, vehicle->GetPosition() + forward * m_fPositionOffset, forward,
                      vehicle->GetSpeed(), vehicle->GetSpeed() - m_fSpeedOffset, false, true, 1.0f, 1.0f);
}

// ------------------------------------------------------------------ break-free

CAIGoalBreakFree::CAIGoalBreakFree(float weight, CAIVehicleDriver* driver)
    : CAIGoalDriverSpecific<CAIVehicleDriver>(weight, driver)
{
    CVoskIniFile* file = driver ? driver->GetIniFile() : nullptr;
    const std::uint32_t before = AICountSettings(file);
    CVoskIniSection* section = BlockingSection(driver, "GoalBreakFree");
    // Without a section the driver's stuck and upside-down limits below also stay as they are.
    if (!section)
        return;
    // A value that is not finite is replaced by the default, since it would upset the timer
    // comparisons that depend on it.
    const auto readFloat = [section](const char* key, float value) {
        const float read = section->GetOrAddFloat(key, value);
        return std::isfinite(read) ? read : value;
    };
    m_fAttemptTime = readFloat("AttemptTime", m_fAttemptTime);
    m_fBreakFreeSpeed = readFloat("BreakFreeSpeed", m_fBreakFreeSpeed);
    m_bUseRespawn = section->GetOrAddBool("UseRespawn", m_bUseRespawn);
    m_iRespawnChunksAhead = section->GetOrAddInt("RespawnChunksAhead", m_iRespawnChunksAhead);
    m_iRespawnChunksBehind = section->GetOrAddInt("RespawnChunksBehind", m_iRespawnChunksBehind);
    m_fRespawnTimeAhead = readFloat("RespawnTimeAhead", m_fRespawnTimeAhead);
    m_fRespawnTimeInRange = readFloat("RespawnTimeInRange", m_fRespawnTimeInRange);
    m_fRespawnTimeBehind = readFloat("RespawnTimeBehind", m_fRespawnTimeBehind);
    // These steer the driver's own stuck and upside-down timing.
    driver->m_fStuckLimit = readFloat("PerhapsStuckTime", driver->m_fStuckLimit);
    driver->m_fUpsideDownLimit = readFloat("MaxUpsideDownTime", driver->m_fUpsideDownLimit);
    driver->m_fStuckDistance = readFloat("PerhapsStuckRange", driver->m_fStuckDistance);
    AIReportDefaultsUsed(file, before);
}

const VoskString& CAIGoalBreakFree::GetName() const
{
    static const VoskString s_kName("GoalBreakFree");
    return s_kName;
}

float CAIGoalBreakFree::GetDesirability(const CVoskGameFrameContext& context)
{
    (void)context;
    if (!m_pkDriver)
        return 0.0f;
    // A running attempt keeps its full score even if the car starts to move and the stuck time
    // drops; only STATE_OVER lets the goal be judged anew. Another goal can still win with a
    // higher weighted score.
    if (m_bActive && m_iState != STATE_OVER)
        return 1.0f;
    // The time past the limit must also exceed the margin. With a limit of 3 and a margin of 1, a
    // stuck time of 3.5 gives 0.5 and is not enough, while 4.5 gives 1.5 and is.
    const float stuck = std::max(m_pkDriver->GetStuckTime() - m_pkDriver->m_fStuckLimit, 0.0f);
    if (stuck > m_pkDriver->m_fStuckMargin ||
        m_pkDriver->GetUpsideDownTime() > m_pkDriver->m_fUpsideDownLimit)
        return 1.0f;
    return 0.0f;
}

void CAIGoalBreakFree::Activate(const CVoskGameFrameContext& context)
{
    // Each activation begins with reversing, whatever state the last attempt ended in.
    m_iState = STATE_REVERSING;
    m_fStateTimer = 0.0f;
    if (context.m_fTime - m_fLastEndTime > 3.0f)
        m_fRespawnTimer = 0.0f;
}

void CAIGoalBreakFree::Deactivate(const CVoskGameFrameContext& context)
{
    m_fStateTimer = 0.0f;
    m_fRespawnTimer = 0.0f;
    m_fLastEndTime = context.m_fTime;
}

void CAIGoalBreakFree::ProcessForDriver(CAIVehicleDriver& driver, const CVoskGameFrameContext& context)
{
    // A negative or non-finite frame time counts as 0, so the timers cannot run backwards or be
    // spoiled for good.
    const float dt = std::isfinite(context.m_fDelta) ? std::max(context.m_fDelta, 0.0f) : 0.0f;
    m_fStateTimer += dt;
    // One timer spans both phases and at most one step of this chain is taken per frame. With an
    // AttemptTime of 4 s the car reverses until just past 2 s, drives on until 4 s, and the
    // attempt is over.
    if (m_iState == STATE_REVERSING && m_fStateTimer > 0.5f * m_fAttemptTime) {
        m_iState = STATE_DRIVING_ON;
    } else if (m_iState == STATE_DRIVING_ON && m_fStateTimer >= m_fAttemptTime) {
        m_iState = STATE_OVER;
    } else if (m_iState == STATE_OVER) {
        // Reached only if the goal is still current a frame after the attempt ended: an overturned
        // car is put back on the track, any other starts a new attempt with a fresh timer.
        if (driver.GetUpsideDownTime() > driver.m_fUpsideDownLimit) {
            m_iState = STATE_RESPAWN;
            m_fRespawnTimer = 0.0f;
        } else {
            m_iState = STATE_REVERSING;
            m_fStateTimer = 0.0f;
        }
    }

    // This timer runs on through repeated attempts, and when it is due it overrides the state
    // chosen above within the same frame.
    if (m_bUseRespawn) {
        m_fRespawnTimer += dt;
        const float r = m_fRespawnTimer;
        const CRaceGameLevel* race = driver.GetRaceLevel();
        const CVehicle* human = nullptr;
        if (race)
            for (std::uint32_t i = 0; i < race->GetHumanDriverCount() && !human; ++i)
                human = AIGoalVehicleOf(race->GetHumanDriver(i));
        if (human) {
            // A difference at or above RespawnChunksAhead uses the time for being ahead, one at or
            // below minus RespawnChunksBehind the time for being behind. With both set to 5, a
            // difference of 6 is ahead, -5 is behind and 2 is in range.
            const std::int32_t c = CAICatchupSettings::ProgressDifference(driver.GetVehicle(), human);
            float due = m_fRespawnTimeInRange;
            if (c >= m_iRespawnChunksAhead)
                due = m_fRespawnTimeAhead;
            else if (c <= -m_iRespawnChunksBehind)
                due = m_fRespawnTimeBehind;
            if (r >= due)
                m_iState = STATE_RESPAWN;
        } else if (r >= std::min({m_fRespawnTimeAhead, m_fRespawnTimeInRange, m_fRespawnTimeBehind})) {
            // With no human car to measure against, the shortest of the three times decides.
            m_iState = STATE_RESPAWN;
        }
    }

    CVehicle* own = driver.GetVehicle();
    switch (m_iState) {
    case STATE_RESPAWN:
        if (own)
            own->Respawn(-1, true, true);
        // Clearing the timers and ending the attempt belong together: with either left as it was,
        // the next rating could still return 1 for a car that has just been put back.
        driver.ResetStuckTimers();
        m_iState = STATE_OVER;
        break;
    case STATE_DRIVING_ON:
        driver.DriveAlongPath(context, driver.KeepsRightSide() ? 1 : 0, 0x250, false, 1.0f, 1.0f, 10000.0f,
                              true);
        break;
    case STATE_REVERSING:
        if (own) {
            NiPoint3 forward;
            own->GetRotation().GetColumn(1, forward);
            // The aim point is 100 units behind the car while the direction passed stays forward.
            // It is recomputed each frame from the current position, so the car does not reach it
            // while this state lasts.
            driver.FollowPath(context, own->GetPosition() - forward * 100.0f, forward, own->GetSpeed(),
                              m_fBreakFreeSpeed, false, true, 1.0f, 1.0f);
        }
        break;
    // STATE_OVER gives no driving command; the frame only lets the next rating decide whether the
    // goal goes on.
    default:
        break;
    }
}
