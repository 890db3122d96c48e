// Patrol and stand-still (see AIGoalPatrol.h).
#include "ai/goals/AIGoalPatrol.h"

#include "ai/drivers/AppCopVehicleDriver.h"
#include "level/RaceGameLevel.h"
#include "vehicle/core/Vehicle.h"
#include "vehicle/core/VehicleController.h"

#include <cmath>

// Runs the two goals a cop falls back on, parked waiting and slow cruising. The driver's
// HasBeenActive separates its first goal run from later ones: patrol takes over the road side only
// in the first, and stand-still loses its standing flag when activated afterwards. That flag
// decides the whole stand-still goal: while set it yields the weight and the scan for racers, once
// cleared the rating is 0 and nothing here sets it again.
CAIGoalPatrol::CAIGoalPatrol(float weight, CAppCopVehicleDriver* driver)
    : CAIGoalDriverSpecific<CAppCopVehicleDriver>(weight, driver)
{
    CVoskIniFile* file = driver ? driver->GetIniFile() : nullptr;
    // Taken before the first read, since the report at the end starts from this count.
    const std::uint32_t before = AICountSettings(file);
    if (CVoskIniSection* section = file ? file->GetSection("GoalPatrol") : nullptr) {
        m_fSpeedFactor = AIReadFloat(section, "SpeedFactor", m_fSpeedFactor);
        m_fStaticWeight = AIReadFloat(section, "StaticWeight", m_fStaticWeight);
    }
    AIReportDefaultsUsed(file, before);
}

const VoskString& CAIGoalPatrol::GetName() const
{
    static const VoskString s_kName("GoalPatrol");
    return s_kName;
}

void CAIGoalPatrol::Activate(const CVoskGameFrameContext& context)
{
    (void)context;
    if (m_pkDriver && !m_pkDriver->HasBeenActive())
        m_iSide = m_pkDriver->KeepsRightSide() ? 1 : 0;
}

float CAIGoalPatrol::SpeedCap() const
{
    const CVehicle* vehicle = m_pkDriver ? m_pkDriver->GetVehicle() : nullptr;
    // A top speed of 180 km/h is 50 m/s, and the default factor 0.5 makes the cap 25. Without a
    // car the cap is 0.
    return vehicle ? vehicle->GetTopSpeed() * (1.0f / 3.6f) * m_fSpeedFactor : 0.0f;
}

void CAIGoalPatrol::ProcessForDriver(CAppCopVehicleDriver& driver, const CVoskGameFrameContext& context)
{
    driver.DriveAlongPath(context, m_iSide, 1, false, 1.0f, 1.0f, SpeedCap(), true);
    // Bash and push set this flag to 1; without the reset it could stay on after a hunt.
    if (CVehicleController* controller = driver.GetController())
        controller->SetControlFlagA(0);
}

CAIGoalStandStill::CAIGoalStandStill(float weight, CAppCopVehicleDriver* driver)
    : CAIGoalDriverSpecific<CAppCopVehicleDriver>(weight, driver)
{
    CVoskIniFile* file = driver ? driver->GetIniFile() : nullptr;
    const std::uint32_t before = AICountSettings(file);
    if (CVoskIniSection* section = file ? file->GetSection("GoalStandStill") : nullptr) {
        m_fScanDistance = AIReadFloat(section, "ScanDistance", m_fScanDistance);
        m_fStaticWeight = AIReadFloat(section, "StaticWeight", m_fStaticWeight);
    }
    AIReportDefaultsUsed(file, before);
}

const VoskString& CAIGoalStandStill::GetName() const
{
    static const VoskString s_kName("GoalStandStill");
    return s_kName;
}

void CAIGoalStandStill::Activate(const CVoskGameFrameContext& context)
{
    (void)context;
    // Only the cop's first goal run may start it standing.
    if (m_pkDriver && m_pkDriver->HasBeenActive())
        m_bStanding = false;
}

void CAIGoalStandStill::Deactivate(const CVoskGameFrameContext& context)
{
    (void)context;
    m_bStanding = false;
}

void CAIGoalStandStill::ProcessForDriver(CAppCopVehicleDriver& driver, const CVoskGameFrameContext& context)
{
    (void)context;
    if (!m_bStanding)
        return;
    const CVehicle* own = driver.GetVehicle();
    const CRaceGameLevel* race = driver.GetRaceLevel();
    if (own && race) {
        const float unit = race->GetSceneScale();
        // Racers only: another cop nearby never ends the wait.
        for (std::uint32_t i = 0; i < race->GetDriverCount(); ++i) {
            const auto* racer = dynamic_cast<const CVehicleDriver*>(race->GetDriver(i));
            const CVehicleController* controller = racer ? racer->GetController() : nullptr;
            const CVehicle* vehicle = controller ? controller->GetVehicle() : nullptr;
            if (!vehicle || vehicle == own)
                continue;
            const NiPoint3 d = vehicle->GetPosition() - own->GetPosition();
            // Dividing by the scene scale puts the distance into the unit of the scan distance: at
            // a scale of 10, 400 scene units count as 40 and end a wait with the default 50.
            if (std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z) / unit < m_fScanDistance)
                m_bStanding = false;
        }
    }
    if (CVehicleController* controller = driver.GetController())
        controller->SetControlFlagA(0);
    // A parked car makes no headway, so the wait must not count as being stuck. The reset also
    // runs in the frame that ends the wait.
    driver.ResetStuckTimers();
}
