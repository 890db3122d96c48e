// Target goals: bash and push (see AIGoalWithTarget.h).
#include "ai/goals/AIGoalWithTarget.h"

#include "ai/drivers/AICatchupSettings.h"
#include "ai/drivers/AppAIVehicleDriver.h"
#include "level/RaceGameLevel.h"
#include "level/VoskRaceChunkSystem.h"
#include "level/VoskWaypointSystem.h"
#include "vehicle/core/Vehicle.h"
#include "vehicle/core/VehicleController.h"
#include "vehicle/player/AppPlayerVehicleInfo.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <utility>
#include <vector>

namespace {

// Makes a car pick a rival and ram or push it. GetDesirability scores the cached drivers through
// IsValidTarget and RateTarget of the derived goal and only notes the best one in m_kChosenTarget.
// ProcessForDriver must first call UpdateTargetRegistration, which moves that choice into the
// driver's m_kRegisteredTarget and signs the driver up with the target; the steering then reads
// the registered car alone. Target counts limit how many drivers go for one car, so a registration
// is undone on a change of target or in Deactivate. RateTarget relies on m_fUnit, which
// GetDesirability sets beforehand.
float TargetGoalClamp01(float v) { return std::isfinite(v) ? std::clamp(v, 0.0f, 1.0f) : 0.0f; }

float TargetGoalDistance(const NiPoint3& a, const NiPoint3& b)
{
    const NiPoint3 d = a - b;
    return std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z);
}

// In this code column 0 of a car's rotation serves as its sideways axis and column 1 as its
// forward axis.
NiPoint3 TargetGoalColumn(const NiMatrix3& m, int column)
{
    NiPoint3 c;
    m.GetColumn(column, c);
    return c;
}

float TargetGoalDt(const CVoskGameFrameContext& context)
{
    // A NaN added to a timer would stay there, and a negative step would run it back, so both
    // count as 0.
    return std::isfinite(context.m_fDelta) ? std::max(context.m_fDelta, 0.0f) : 0.0f;
}

// The racers' drivers of the race level as drivers, gathered again only when
// the level's lists change (the goals of all cops score the same candidates).
// A driver that dies reads null in its handle.
struct STargetCandidates {
    const CRaceGameLevel* m_pkLevel = nullptr;
    std::uint32_t m_uiRevision = 0;
    // The raw pointer spares a cast on every use, but may be used only while the handle beside it
    // is not null.
    std::vector<std::pair<CVoskGameObjectWeak, CVehicleDriver*>> m_akDrivers;
};

const STargetCandidates& TargetGoalCandidates(const CRaceGameLevel& race)
{
    static STargetCandidates s_candidates;
    // The pointer alone would miss a changed list, and the revision alone could match that of
    // another level.
    if (s_candidates.m_pkLevel != &race || s_candidates.m_uiRevision != race.GetDriverListRevision()) {
        s_candidates.m_pkLevel = &race;
        s_candidates.m_uiRevision = race.GetDriverListRevision();
        s_candidates.m_akDrivers.clear();
        for (std::uint32_t i = 0; i < race.GetDriverCount(); ++i)
            if (auto* driver = dynamic_cast<CVehicleDriver*>(race.GetDriver(i)))
                s_candidates.m_akDrivers.emplace_back(CVoskGameObjectWeak(driver), driver);
    }
    return s_candidates;
}

} // namespace

float AIGoalCheckDivisor(const char* goal, const char* key, float value)
{
    // Written as a negated test so that NaN is reported too. The value goes back unchanged; the
    // RateTarget methods guard their divisions themselves.
    if (!(value > 0.0f))
        AILog("%s: \"%s\" %f is no range; the factor it divides counts 0", goal, key, double(value));
    return value;
}

CVehicle* AIGoalVehicleOf(const CVoskGameObject* driver)
{
    // A dynamic_cast of null yields null, so an empty target handle needs no test by the caller.
    const auto* vehicleDriver = dynamic_cast<const CVehicleDriver*>(driver);
    return vehicleDriver ? vehicleDriver->GetVehicle() : nullptr;
}

// ------------------------------------------------------------------ with target

CAIGoalWithTarget::CAIGoalWithTarget(float weight, CAppAIVehicleDriver* driver)
    : CAIGoalDriverSpecific<CAppAIVehicleDriver>(weight, driver)
{
}

CAIGoalWithTarget::~CAIGoalWithTarget() = default;

const VoskString& CAIGoalWithTarget::GetName() const
{
    static const VoskString s_kName("GoalWithTarget");
    return s_kName;
}

CVehicleDriver* CAIGoalWithTarget::GetChosenTarget() const
{
    return dynamic_cast<CVehicleDriver*>(m_kChosenTarget.Get());
}

CVehicleDriver* CAIGoalWithTarget::GetRegisteredTarget() const
{
    // The registration belongs to the driver and not to the goal, so its target goals share it.
    return m_pkDriver ? dynamic_cast<CVehicleDriver*>(m_pkDriver->m_kRegisteredTarget.Get()) : nullptr;
}

float CAIGoalWithTarget::SceneScale() const
{
    return SceneScaleOf(m_pkDriver ? m_pkDriver->GetLevel() : nullptr);
}

std::int32_t CAIGoalWithTarget::ChunkDistanceTo(const CVehicle& other) const
{
    const CVehicle* own = m_pkDriver ? m_pkDriver->GetVehicle() : nullptr;
    const CVoskGameObjectWaypoint* from = own ? own->GetCurrentWaypoint() : nullptr;
    const CVoskGameObjectWaypoint* to = other.GetCurrentWaypoint();
    // An unknown chunk on either side counts as 0, which callers treat like the same chunk: no
    // uncapped chase in DriveTowardTarget and the front range in push.
    if (!from || !to || from->m_sChunk < 0 || to->m_sChunk < 0)
        return 0;
    CVoskGameLevel* level = m_pkDriver->GetLevel();
    // Waypoints carry race-chunk numbers, so the ring is the chunk count.
    const CVoskRaceChunkSystem* chunks = RaceChunkSystemOf(level);
    const std::int32_t n = chunks ? chunks->GetChunkCount() : 0;
    std::int32_t k = CAICatchupSettings::RingDistance(to->m_sChunk, from->m_sChunk, n);
    // A track driven against its numbering counts the other way.
    const CVoskWaypointSystem* waypoints = level ? level->GetWaypointSystem() : nullptr;
    if (waypoints && waypoints->IsFlipRoadSide())
        k = -k;
    return k;
}

float CAIGoalWithTarget::GetDesirability(const CVoskGameFrameContext& context)
{
    CRaceGameLevel* race = m_pkDriver ? m_pkDriver->GetRaceLevel() : nullptr;
    const CVehicle* own = m_pkDriver ? m_pkDriver->GetVehicle() : nullptr;
    if (!race || !own)
        return 0.0f;
    const CVoskGameObject* registered = m_pkDriver->m_kRegisteredTarget.Get();
    const CVoskGameObject* chosen = m_kChosenTarget.Get();
    const bool keepSame = KeepSameTarget();
    const std::int32_t maxTargeted = GetMaxTargetedCount();
    const float unit = SceneScale();
    // Set before the loop because RateTarget methods read it.
    m_fUnit = unit;
    float best = 0.0f;
    CVehicleDriver* bestTarget = nullptr;
    for (const auto& entry : TargetGoalCandidates(*race).m_akDrivers) {
        CVehicleDriver* candidate = entry.first.Get() ? entry.second : nullptr;
        if (!candidate || candidate == m_pkDriver || !IsValidTarget(*candidate, context))
            continue;
        // The registered car already counts this driver among its pursuers, so the limit does not
        // apply to it; otherwise a full car would be lost by those already on it.
        if (candidate != registered && candidate->CountTargets() >= maxTargeted)
            continue;
        const CVehicle* vehicle = candidate->GetVehicle();
        if (!vehicle || vehicle == own)
            continue;
        const float d = TargetGoalDistance(vehicle->GetPosition(), own->GetPosition());
        // While a choice is held and is to be kept, another car gets a score only within the
        // takeover distance. The negated test also passes over a NaN distance.
        if (keepSame && chosen && chosen != candidate && !(d / unit < GetTakeoverDistance()))
            continue;
        const float score = RateTarget(context, d, *candidate);
        // Starting from 0 with a strict comparison, a car rated 0 is not chosen, and of equals the
        // first in the list wins.
        if (score > best) {
            best = score;
            bestTarget = candidate;
        }
    }
    // The handle is written only on a change. If no car scores, an older choice stays, but best is
    // then 0 and so is the rating.
    if (bestTarget && bestTarget != chosen)
        m_kChosenTarget = bestTarget;
    return m_kChosenTarget.Get() ? best : 0.0f;
}

void CAIGoalWithTarget::UpdateTargetRegistration(const CVoskGameFrameContext& context)
{
    (void)context;
    if (!m_pkDriver)
        return;
    // Mostly the registration holds the chosen car already.
    if (m_pkDriver->m_kRegisteredTarget.Get() == m_kChosenTarget.Get()) {
        // The choice has done its work; the next rating makes a new one.
        m_kChosenTarget.Reset();
        return;
    }
    CVehicleDriver* chosen = GetChosenTarget();
    CVehicleDriver* registered = GetRegisteredTarget();
    // Checked again because other drivers may have signed up since the rating. The old
    // registration then stays as it was.
    if (chosen && chosen->CountTargets() >= GetMaxTargetedCount()) {
        m_kChosenTarget.Reset();
        return;
    }
    // The old target must be told before the handle is overwritten, or it would go on counting
    // this driver.
    if (registered)
        registered->RemoveTarget(m_pkDriver);
    if (chosen) {
        m_pkDriver->m_kRegisteredTarget = chosen;
        chosen->AddTarget(m_pkDriver);
        return;
    }
    m_pkDriver->m_kRegisteredTarget.Reset();
    m_kChosenTarget.Reset();
}

void CAIGoalWithTarget::Deactivate(const CVoskGameFrameContext& context)
{
    (void)context;
    m_kChosenTarget.Reset();
    if (!m_pkDriver)
        return;
    if (CVehicleDriver* registered = GetRegisteredTarget())
        registered->RemoveTarget(m_pkDriver);
    m_pkDriver->m_kRegisteredTarget.Reset();
}

void CAIGoalWithTarget::DriveTowardTarget(const CVoskGameFrameContext& context, float throttleLimit,
                                          float speedFactor)
{
    const CVehicle* target = AIGoalVehicleOf(m_pkDriver ? m_pkDriver->m_kRegisteredTarget.Get() : nullptr);
    if (!target)
        return;
    const std::int32_t side = m_pkDriver->KeepsRightSide() ? 1 : 0;
    // A target in a chunk further on is chased along the road without a practical speed cap.
    if (ChunkDistanceTo(*target) > 0) {
        m_pkDriver->DriveAlongPath(context, side, 0x51, true, 1.0f, throttleLimit, 10000.0f, true);
        return;
    }
    const CVehicle* own = m_pkDriver->GetVehicle();
    const float v = target->GetSpeed();
    const float cap = v > 0.0f ? v * speedFactor : 0.0f;
    // The cap bites only while the own car is faster than it. With a target at 20 and a factor of
    // 1.2 it is 24: at 30 the car is held to 24, at 22 it may speed up freely. A standing or
    // reversing target makes the cap 0.
    const float speedCap = own && own->GetSpeed() > cap ? cap : 10000.0f;
    m_pkDriver->DriveAlongPath(context, side, 1, false, 1.0f, throttleLimit, speedCap, true);
}

// ------------------------------------------------------------------ bash

CAIGoalBash::CAIGoalBash(float weight, CAppAIVehicleDriver* driver) : CAIGoalWithTarget(weight, driver)
{
    // A random share of the interval keeps several bashers from swinging in step. AimPoint takes
    // the sum modulo the interval, so the exact size does not matter.
    m_fPhase = static_cast<float>(AIRandom() % 1000) * 0.001f * m_fAdvancedBashInterval;
}

CVoskIniSection* CAIGoalBash::ReadBashSettings()
{
    CVoskIniFile* file = m_pkDriver ? m_pkDriver->GetIniFile() : nullptr;
    CVoskIniSection* section = file ? file->GetSection("GoalBash") : nullptr;
    if (!section)
        return nullptr;
    m_fBashSpeed = AIReadFloat(section, "BashSpeed", m_fBashSpeed);
    m_fDecrementInterval = AIReadFloat(section, "DecrementInterval", m_fDecrementInterval);
    m_fAdvancedBashThreshold = AIReadFloat(section, "AdvancedBashThreshold", m_fAdvancedBashThreshold);
    m_fAdvancedBashInterval = AIReadFloat(section, "AdvancedBashInterval", m_fAdvancedBashInterval);
    m_fAdvancedBashRange = AIReadFloat(section, "AdvancedBashRange", m_fAdvancedBashRange);
    m_fAdvancedDecrementInterval =
        AIReadFloat(section, "AdvancedDecrementInterval", m_fAdvancedDecrementInterval);
    return section;
}

NiPoint3 CAIGoalBash::AimPoint(CAppAIVehicleDriver& driver, const CVehicle& target,
                               const CVoskGameFrameContext& context)
{
    const float dt = TargetGoalDt(context);
    CAppAIVehicleCollisionHandler* hits = driver.GetCollisionHandler();
    // A fast target is aimed at directly, a slow one through the sweep below. Each case has its
    // own timer for wearing down the hit counts, which runs only while that case holds.
    if (std::fabs(target.GetSpeed()) >= m_fAdvancedBashThreshold) {
        m_fDecrementTimer += dt;
        if (m_fDecrementTimer > m_fDecrementInterval) {
            if (hits)
                hits->DecrementHitCounts();
            m_fDecrementTimer = 0.0f;
        }
        return target.GetPosition();
    }
    // A triangle wave from R behind the target to R ahead and back once per interval.
    float p = 0.0f;
    if (m_fAdvancedBashInterval > 0.0f) {
        p = std::fmod(context.m_fTime + m_fPhase, m_fAdvancedBashInterval) / m_fAdvancedBashInterval;
        if (!std::isfinite(p) || p < 0.0f)
            p = 0.0f;
    }
    const float r = m_fAdvancedBashRange;
    // With r = 8, p = 0 gives -8, 0.25 gives 0, 0.5 gives 8 and 0.75 gives 0 again, so the two
    // halves meet without a jump.
    const float offset = p < 0.5f ? r * (4.0f * p - 1.0f) : r * (3.0f - 4.0f * p);
    m_fAdvancedDecrementTimer += dt;
    if (m_fAdvancedDecrementTimer > m_fAdvancedDecrementInterval) {
        if (hits)
            hits->DecrementHitCounts();
        m_fAdvancedDecrementTimer = 0.0f;
    }
    return target.GetPosition() + TargetGoalColumn(target.GetRotation(), 1) * offset;
}

void CAIGoalBash::ProcessForDriver(CAppAIVehicleDriver& driver, const CVoskGameFrameContext& context)
{
    // Must come first, as the next line reads the registration it updates.
    UpdateTargetRegistration(context);
    const CVehicle* target = AIGoalVehicleOf(driver.m_kRegisteredTarget.Get());
    if (!target)
        return;
    const NiPoint3 aim = AimPoint(driver, *target, context);
    const float v = target->GetSpeed();
    // The wanted speed pulses between the target's speed and m_fBashSpeed above it, so the car
    // surges at the target again and again. With a target at 20 and a bash speed of 10 it runs
    // between 20 and 30 and peaks about every 1.57 seconds.
    driver.FollowPath(context, aim, TargetGoalColumn(target->GetRotation(), 1), v,
                      v + std::fabs(std::sin(2.0f * context.m_fTime)) * m_fBashSpeed, false, true, 1.0f,
                      1.0f);
    if (CVehicleController* controller = driver.GetController())
        controller->SetControlFlagA(1);
}

CAIGoalBashByCop::CAIGoalBashByCop(float weight, CAppAIVehicleDriver* driver) : CAIGoalBash(weight, driver)
{
    CVoskIniFile* file = driver ? driver->GetIniFile() : nullptr;
    const std::uint32_t before = AICountSettings(file);
    if (CVoskIniSection* section = ReadBashSettings()) {
        const float speed = AIReadFloat(section, "MaxPlayerSpeed", static_cast<float>(m_iMaxPlayerSpeed));
        // The bound keeps the cast defined; NaN or a huge value becomes 0, which makes RateTarget
        // return 0. Fractions are cut off.
        m_iMaxPlayerSpeed = std::fabs(speed) < 2.0e9f ? static_cast<std::int32_t>(speed) : 0;
        m_fBashRange = AIReadFloat(section, "BashRange", m_fBashRange);
    }
    AIGoalCheckDivisor("GoalBash", "MaxPlayerSpeed", static_cast<float>(m_iMaxPlayerSpeed));
    AIGoalCheckDivisor("GoalBash", "BashRange", m_fBashRange);
    AIReportDefaultsUsed(file, before);
}

const VoskString& CAIGoalBashByCop::GetName() const
{
    static const VoskString s_kName("GoalBashByCop");
    return s_kName;
}

float CAIGoalBashByCop::RateTarget(const CVoskGameFrameContext& context, float d, CVehicleDriver& candidate)
{
    (void)context;
    const CVehicle* vehicle = candidate.GetVehicle();
    if (!vehicle || !(m_fBashRange > 0.0f) || m_iMaxPlayerSpeed <= 0 || !(d < m_fBashRange))
        return 0.0f;
    const float s = std::fabs(vehicle->GetSpeed()) / m_fUnit;
    const float limit = static_cast<float>(m_iMaxPlayerSpeed);
    if (!(s < limit))
        return 0.0f;
    // Near and slow cars rate highest, and both must hold as the factors are multiplied. With a
    // range of 100 and a limit of 80, d = 25 and s = 20 give 0.75 * 0.75 = 0.5625.
    return TargetGoalClamp01(1.0f - d / m_fBashRange) * TargetGoalClamp01(1.0f - s / limit);
}

CAIGoalBashByOpponent::CAIGoalBashByOpponent(float weight, CAppAIVehicleDriver* driver)
    : CAIGoalBash(weight, driver)
{
    CVoskIniFile* file = driver ? driver->GetIniFile() : nullptr;
    const std::uint32_t before = AICountSettings(file);
    ReadBashSettings();
    if (CVoskIniSection* section = file ? file->GetSection("GoalBashByOpponent") : nullptr) {
        const auto readCount = [section](const char* key, std::int32_t value) {
            const float read = AIReadFloat(section, key, static_cast<float>(value));
            // An unusable number keeps the default here, and the comparison also fails for NaN.
            return std::fabs(read) < 1.0e9f ? static_cast<std::int32_t>(read) : value;
        };
        m_iMinIrritationThreshold = readCount("MinIrritationThreshold", m_iMinIrritationThreshold);
        m_iMaxIrritationThreshold = readCount("MaxIrritationThreshold", m_iMaxIrritationThreshold);
        m_fBashRange = AIReadFloat(section, "BashRange", m_fBashRange);
        m_fSideRange = AIReadFloat(section, "SideRange", m_fSideRange);
    }
    // Needs both thresholds in their final form; RateTarget divides by it and treats 0 apart.
    m_iIrritationSpan = m_iMaxIrritationThreshold - m_iMinIrritationThreshold;
    AIGoalCheckDivisor("GoalBashByOpponent", "BashRange", m_fBashRange);
    AIReportDefaultsUsed(file, before);
}

const VoskString& CAIGoalBashByOpponent::GetName() const
{
    static const VoskString s_kName("GoalBashByOpponent");
    return s_kName;
}

float CAIGoalBashByOpponent::RateTarget(const CVoskGameFrameContext& context, float d,
                                        CVehicleDriver& candidate)
{
    (void)context;
    CAppAIVehicleCollisionHandler* hits = m_pkDriver ? m_pkDriver->GetCollisionHandler() : nullptr;
    if (!m_bCapSet) {
        if (hits)
            hits->SetMaxHitCount(m_iMaxIrritationThreshold);
        m_bCapSet = true;
    }
    const CVehicle* own = m_pkDriver ? m_pkDriver->GetVehicle() : nullptr;
    const CVehicle* vehicle = candidate.GetVehicle();
    if (!own || !vehicle || !(m_fBashRange > 0.0f))
        return 0.0f;
    const NiPoint3 r = vehicle->GetPosition() - own->GetPosition();
    // The offset in the own car's frame: x to the side, y along its length, so the range test is a
    // box that turns with the car.
    const float x = r.Dot(TargetGoalColumn(own->GetRotation(), 0));
    const float y = r.Dot(TargetGoalColumn(own->GetRotation(), 1));
    if (!(-m_fBashRange < y && y < m_fBashRange && -m_fSideRange < x && x < m_fSideRange))
        return 0.0f;
    const float a = TargetGoalClamp01(1.0f - d / m_fBashRange);
    const std::int32_t h = hits ? hits->GetHitCount(vehicle) : 0;
    if (h < m_iMinIrritationThreshold)
        return 0.0f;
    // Equal thresholds: every count at or above the threshold irritates fully.
    if (m_iIrritationSpan == 0)
        return a;
    // Whole-number division makes this a switch, not a ramp: with thresholds 3 and 10, 9 hits give
    // 6 / 7 = 0 and 10 hits give 1.
    const std::int32_t b = std::clamp((h - m_iMinIrritationThreshold) / m_iIrritationSpan, 0, 1);
    return a * static_cast<float>(b);
}

// ------------------------------------------------------------------ push

CAIGoalPush::CAIGoalPush(float weight, CAppAIVehicleDriver* driver) : CAIGoalWithTarget(weight, driver)
{
    CVoskIniFile* file = driver ? driver->GetIniFile() : nullptr;
    const std::uint32_t before = AICountSettings(file);
    if (CVoskIniSection* section = file ? file->GetSection("GoalPush") : nullptr) {
        m_fFollowTime = AIReadFloat(section, "FollowTime", m_fFollowTime);
        m_bKeepSameTarget = AIReadInt(section, "KeepSameTarget", m_bKeepSameTarget ? 1 : 0) != 0;
        m_fMaxRange = AIReadFloat(section, "MaxRange", m_fMaxRange);
        m_fMaxRememberedWeight = AIReadFloat(section, "MaxRememberedWeight", m_fMaxRememberedWeight);
        m_fMaxSpeedDifference = AIReadFloat(section, "MaxSpeedDifference", m_fMaxSpeedDifference);
        m_fMaxSpeedFactor = AIReadFloat(section, "MaxSpeedFactor", m_fMaxSpeedFactor);
        m_iMaxTargetedCount = AIReadInt(section, "MaxTargetedCount", m_iMaxTargetedCount);
        m_fMinDesiredSpeed = AIReadFloat(section, "MinDesiredSpeed", m_fMinDesiredSpeed);
        m_fMinRange = AIReadFloat(section, "MinRange", m_fMinRange);
        m_fPlayerOffset = AIReadFloat(section, "PlayerOffset", m_fPlayerOffset);
        m_fSpeedFactor = AIReadFloat(section, "SpeedFactor", m_fSpeedFactor);
        m_fStartRange = AIReadFloat(section, "StartRange", m_fStartRange);
        m_fStartRangeBack = AIReadFloat(section, "StartRangeBack", m_fStartRangeBack);
        m_fTakeoverDistance = AIReadFloat(section, "TakeoverDistance", m_fTakeoverDistance);
        m_fMinTargetSpeed = AIReadFloat(section, "MinTargetSpeed", m_fMinTargetSpeed);
        m_fTargetIgnoreTime = AIReadFloat(section, "TargetIgnoreTime", m_fTargetIgnoreTime);
    }
    AIGoalCheckDivisor("GoalPush", "MaxRange", m_fMaxRange);
    AIGoalCheckDivisor("GoalPush", "MaxSpeedDifference", m_fMaxSpeedDifference);
    AIGoalCheckDivisor("GoalPush", "StartRange", m_fStartRange);
    AIGoalCheckDivisor("GoalPush", "StartRangeBack", m_fStartRangeBack);
    AIReportDefaultsUsed(file, before);
}

const VoskString& CAIGoalPush::GetName() const
{
    static const VoskString s_kName("GoalPush");
    return s_kName;
}

bool CAIGoalPush::IsValidTarget(const CVehicleDriver& candidate, const CVoskGameFrameContext& context)
{
    return !(m_kIgnoredTarget.Get() == &candidate && context.m_fTime < m_fIgnoreUntil);
}

float CAIGoalPush::GetDesirability(const CVoskGameFrameContext& context)
{
    const float d = CAIGoalWithTarget::GetDesirability(context);
    // Stored after the scoring, so RateTarget works with the value of the previous rating. The cap
    // limits how strongly an old score can hold.
    m_fRememberedWeight = std::min(d, m_fMaxRememberedWeight);
    return d;
}

float CAIGoalPush::RateTarget(const CVoskGameFrameContext& context, float d, CVehicleDriver& candidate)
{
    (void)context;
    const CVehicle* own = m_pkDriver ? m_pkDriver->GetVehicle() : nullptr;
    const CVehicle* vehicle = candidate.GetVehicle();
    if (!own || !vehicle || !(m_fMaxRange > 0.0f))
        return 0.0f;
    const float unit = m_fUnit;
    const float rd = d / unit;
    if (!(rd < m_fMaxRange))
        return 0.0f;
    const float range = ChunkDistanceTo(*vehicle) >= 0 ? m_fStartRange : m_fStartRangeBack;
    // The follow time is the patience with a target out of range: until it has run out, the
    // remembered weight below can still hold a registered car whose own score is 0.
    if (rd >= range && m_fFollowTimer > m_fFollowTime)
        return 0.0f;
    const float a = range > 0.0f ? TargetGoalClamp01(1.0f - rd / range) : 0.0f;
    const float b = m_fMaxSpeedDifference > 0.0f
                        ? TargetGoalClamp01(1.0f - std::fabs(std::fabs(vehicle->GetSpeed()) / unit -
                                                             std::fabs(own->GetSpeed()) / unit) /
                                                       m_fMaxSpeedDifference)
                        : 0.0f;
    // With a range of 50 and a largest speed difference of 20, a distance of 10 and a difference
    // of 5 give 0.8 * 0.75 = 0.6.
    const float score = a * b;
    // From here on the registered target does not drop below the remembered weight, so a short dip
    // in its score does not show. With a cap of 0.5, a score of 0.6 followed by one of 0.3 still
    // returns 0.5.
    if (&candidate == GetRegisteredTarget() && score < m_fRememberedWeight)
        return m_fRememberedWeight;
    return score;
}

void CAIGoalPush::ProcessForDriver(CAppAIVehicleDriver& driver, const CVoskGameFrameContext& context)
{
    UpdateTargetRegistration(context);
    CVoskGameObject* targetDriver = driver.m_kRegisteredTarget.Get();
    const CVehicle* target = AIGoalVehicleOf(targetDriver);
    const CVehicle* own = driver.GetVehicle();
    if (!target || !own)
        return;
    const float unit = SceneScale();
    const float r = TargetGoalDistance(own->GetPosition(), target->GetPosition()) / unit;
    const float v = target->GetSpeed();
    // A target too far off, pulling away too fast or too slow itself means closing in instead of
    // pushing. The difference is signed: being faster than the target is no reason to break off.
    if (r > m_fMinRange || (v - own->GetSpeed()) / unit > m_fMaxSpeedDifference || v < m_fMinTargetSpeed) {
        // Counts the time spent only following, which RateTarget compares with the follow time; a
        // push sets it back to 0.
        m_fFollowTimer += TargetGoalDt(context);
        DriveTowardTarget(context, m_fSpeedFactor, m_fMaxSpeedFactor);
        // Once a push has broken off, the target is left alone for a while.
        if (m_bPushing) {
            // The pushing flag stays set until Activate, so each following frame after a push
            // moves the end of the ignore time on.
            m_kIgnoredTarget = targetDriver;
            m_fIgnoreUntil = context.m_fTime + m_fTargetIgnoreTime;
        }
    } else {
        m_bPushing = true;
        m_fFollowTimer = 0.0f;
        const NiPoint3 aim =
            target->GetPosition() + TargetGoalColumn(target->GetRotation(), 1) * (unit * m_fPlayerOffset);
        // With a minimum of 10, a target at 20 gives 30, while a speed of -5 still gives 10 and
        // not 5.
        driver.FollowPath(context, aim, aim - own->GetPosition(), v,
                          std::max(v + m_fMinDesiredSpeed, m_fMinDesiredSpeed), false, false, 1.0f, 1.0f);
    }
    if (CVehicleController* controller = driver.GetController())
        controller->SetControlFlagA(1);
}

void CAIGoalPush::Activate(const CVoskGameFrameContext& context)
{
    (void)context;
    // The ignored car and its end time are left alone, so they outlast a change of goal.
    m_fFollowTimer = 0.0f;
    m_fRememberedWeight = 0.0f;
    m_bPushing = false;
}

void CAIGoalPush::Deactivate(const CVoskGameFrameContext& context)
{
    CAIGoalWithTarget::Deactivate(context);
    m_fFollowTimer = 0.0f;
    m_fRememberedWeight = 0.0f;
}
