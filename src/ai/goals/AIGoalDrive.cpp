// The drive goals (see AIGoalDrive.h).
#include "ai/goals/AIGoalDrive.h"

#include "ai/drivers/AppAIVehicleDriver.h"
#include "ai/goals/AIVehicleDriver.h"
#include "level/VoskWaypointSystem.h"
#include "vehicle/core/Vehicle.h"
#include "vehicle/core/VehicleController.h"
#include "vehicle/player/AppPlayerVehicle.h"

#include <algorithm>
#include <cmath>

namespace {

// Rates and runs driving along the waypoint path for AI cars. The constructors read the shared
// settings once; each rating then has Factors measure the car against its current waypoint, takes
// the largest factor and lets Rating turn it into a weight. Processing hands the road side and
// PathFlags to the driver's DriveAlongPath. The catch-up form adds a factor from chunk progress,
// feeds the results of the catch-up settings into the same call and may zero the controls
// afterwards, so that order matters.
const VoskString& GoalDriveName()
{
    static const VoskString s_kName("GoalDrive");
    return s_kName;
}

float DriveGoalFloat(CVoskIniSection* section, const char* key, float value)
{
    return AIReadFloat(section, key, value);
}

} // namespace

// Each key falls back on the member's present value, so a missing file, section or key leaves the
// header's default in force.
void SAIDriveGoalSettings::Read(CAIVehicleDriver& driver)
{
    CVoskIniFile* file = driver.GetIniFile();
    CVoskIniSection* section = file ? file->GetSection("GoalDrive") : nullptr;
    if (!section)
        return;
    m_fMinWeight = DriveGoalFloat(section, "MinWeight", m_fMinWeight);
    m_fMaxWeight = DriveGoalFloat(section, "MaxWeight", m_fMaxWeight);
    m_fMaxDistanceToWaypoint = DriveGoalFloat(section, "MaxDistanceToWaypoint", m_fMaxDistanceToWaypoint);
    m_fMinCornerSpeed = DriveGoalFloat(section, "MinCornerSpeed", m_fMinCornerSpeed);
    m_fMaxCornerSpeed = DriveGoalFloat(section, "MaxCornerSpeed", m_fMaxCornerSpeed);
    m_bUseOldCode = section->GetOrAddBool("UseOldCode", m_bUseOldCode);
    m_bDebug = section->GetOrAddBool("DebugFlag", m_bDebug);
    m_bUseCatchup = section->GetOrAddBool("UseCatchup", m_bUseCatchup);
    m_bCheckAllowRacerFlag = section->GetOrAddBool("CheckAllowRacerFlag", m_bCheckAllowRacerFlag);
    // The goal list's reader reports the defaults taken after its goals.
}

void SAIDriveGoalSettings::Factors(const CAIVehicleDriver& driver, float& distance, float& corner) const
{
    // Set first, so that a driver without car or waypoint leaves with two zeros and rates at
    // m_fMinWeight.
    distance = 0.0f;
    corner = 0.0f;
    const CVehicle* vehicle = driver.GetVehicle();
    const CVoskGameObjectWaypoint* w = vehicle ? vehicle->GetCurrentWaypoint() : nullptr;
    if (!w)
        return;
    const float dx = std::fabs(w->m_kPosition.x - vehicle->GetPosition().x);
    // With the default limit of 50, a dx of 20 gives 0.4 and 50 or more gives 1. A limit of zero
    // or less cannot be divided by, so there any offset counts 1.
    distance = m_fMaxDistanceToWaypoint > 0.0f ? std::clamp(dx / m_fMaxDistanceToWaypoint, 0.0f, 1.0f)
                                               : (dx > 0.0f ? 1.0f : 0.0f);
    if (!std::isfinite(distance))
        distance = 0.0f;
    // std::clamp needs its lower bound at or below the upper one. Limits given the wrong way
    // round, say 120 and 100, make lo 100, so s is 100 and corner comes out as 0.
    const float lo = std::min(m_fMinCornerSpeed, m_fMaxCornerSpeed);
    const float speed = driver.ComputeCornerSpeed(w);
    // With the defaults 20 and 100, a corner speed of 40 gives 1 - 20 / 80 = 0.75; 20 or less
    // gives 1 and 100 or more gives 0.
    const float s = std::clamp(speed, lo, m_fMaxCornerSpeed);
    // Equal limits: full rating at or below the speed, none above it (the
    // look-ahead speed itself: the clamped one always equals the limit).
    if (m_fMaxCornerSpeed == m_fMinCornerSpeed)
        corner = speed > m_fMinCornerSpeed ? 0.0f : 1.0f;
    else
        corner = 1.0f - (s - m_fMinCornerSpeed) / (m_fMaxCornerSpeed - m_fMinCornerSpeed);
    if (!std::isfinite(corner))
        corner = 0.0f;
}

float SAIDriveGoalSettings::Rating(float factor) const
{
    // Linear between the weights: with 0.35 and 0.7 a factor of 0.5 gives 0.525. Factors above 1
    // are not cut here, so callers keep them within 0..1.
    return m_fMinWeight + std::max(factor, 0.0f) * (m_fMaxWeight - m_fMinWeight);
}

std::uint32_t SAIDriveGoalSettings::PathFlags() const { return m_bCheckAllowRacerFlag ? 0x251u : 0x250u; }

// ------------------------------------------------------------------ plain

CAIGoalDrive::CAIGoalDrive(float weight, CAIVehicleDriver* driver)
    : CAIGoalDriverSpecific<CAIVehicleDriver>(weight, driver)
{
    if (driver)
        m_kSettings.Read(*driver);
    m_bDebug = m_kSettings.m_bDebug;
}

const VoskString& CAIGoalDrive::GetName() const { return GoalDriveName(); }

float CAIGoalDrive::GetDesirability(const CVoskGameFrameContext&)
{
    float a = 0.0f, t = 0.0f;
    if (m_pkDriver)
        m_kSettings.Factors(*m_pkDriver, a, t);
    // The larger factor decides, not the sum, so one strong reason is enough: 0.4 and 0.75 rate as
    // 0.75, which is 0.6125 with the default weights.
    return m_kSettings.Rating(std::max(a, t));
}

void CAIGoalDrive::ProcessForDriver(CAIVehicleDriver& driver, const CVoskGameFrameContext& context)
{
    driver.DriveAlongPath(context, driver.KeepsRightSide() ? 1 : 0, m_kSettings.PathFlags(), true, 1.0f, 1.0f,
                          10000.0f, true);
}

// ------------------------------------------------------------------ with catch-up

CAIGoalDriveWithCatchup::CAIGoalDriveWithCatchup(float weight, CAppAIVehicleDriver* driver)
    : CAIGoalDriverSpecific<CAppAIVehicleDriver>(weight, driver)
{
    if (driver)
        m_kSettings.Read(*driver);
    m_bDebug = m_kSettings.m_bDebug;
}

const VoskString& CAIGoalDriveWithCatchup::GetName() const { return GoalDriveName(); }

float CAIGoalDriveWithCatchup::CatchupFactor(std::int32_t c) const
{
    if (!m_pkDriver)
        return 0.0f;
    const CAICatchupSettings& catchup = m_pkDriver->GetCatchupSettings();
    // Ahead there is no ramp: the factor stays 0 up to the bound and jumps to 1 beyond it.
    if (c > 0)
        return c > catchup.m_iMaxChunksAhead ? 1.0f : 0.0f;
    const std::int32_t behind = catchup.m_iMaxChunksBehind;
    // A bound of 0: any distance behind it is the full factor.
    if (behind <= 0)
        return c < 0 ? 1.0f : 0.0f;
    // With a bound of 20, a car 5 chunks behind gets 0.25 and one 20 or more behind gets 1.
    return std::clamp(static_cast<float>(-c) / static_cast<float>(behind), 0.0f, 1.0f);
}

float CAIGoalDriveWithCatchup::GetDesirability(const CVoskGameFrameContext&)
{
    if (!m_pkDriver)
        return m_kSettings.Rating(0.0f);
    float a = 0.0f, t = 0.0f, u = 0.0f;
    m_kSettings.Factors(*m_pkDriver, a, t);
    if (m_kSettings.m_bUseCatchup) {
        if (CVehicle* reference = m_pkDriver->GetReferenceVehicle()) {
            // The chunks between the two cars; none unless both are race cars.
            const CAppPlayerVehicle* own = m_pkDriver->GetOwnRaceCar();
            const CAppPlayerVehicle* other = m_pkDriver->RaceCarOfReference(reference);
            // Own minus reference, so a car that is behind gives a negative number, as
            // CatchupFactor expects.
            u = CatchupFactor(own && other ? own->GetRaceInfo().m_iChunkProgress -
                                                 other->GetRaceInfo().m_iChunkProgress
                                           : 0);
        }
    }
    return m_kSettings.Rating(std::max({a, t, u}));
}

void CAIGoalDriveWithCatchup::ProcessForDriver(CAppAIVehicleDriver& driver,
                                               const CVoskGameFrameContext& context)
{
    // Neutral values, used as they are when catch-up is off or either race car is missing.
    float aggression = 1.0f, limit = 1.0f, boost = 0.0f;
    if (m_kSettings.m_bUseCatchup) {
        const CAppPlayerVehicle* own = driver.GetOwnRaceCar();
        const CAppPlayerVehicle* reference = driver.RaceCarOfReference(driver.GetReferenceVehicle());
        if (own && reference) {
            float offset = 0.0f;
            boost = driver.GetCatchupSettings().Evaluate(*own, *reference, context.m_fTime, aggression, limit,
                                                         offset);
        }
    }
    driver.DriveAlongPath(context, driver.KeepsRightSide() ? 1 : 0, m_kSettings.PathFlags(), boost > 0.0f,
                          aggression, limit, 10000.0f, true);
    if (driver.WasHitRecently(context.m_fTime))
        if (CVehicleController* controller = driver.GetController()) {
            // Written after DriveAlongPath so that the zeros are this method's last word on
            // steering and throttle.
            controller->SetSteering(0.0f);
            controller->SetThrottle(0.0f);
        }
}
