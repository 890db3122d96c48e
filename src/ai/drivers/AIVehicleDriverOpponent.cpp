// Opponents, the fugitive and the autopilot (see AIVehicleDriverOpponent.h).
#include "ai/drivers/AIVehicleDriverOpponent.h"

#include "ai/goals/AIGoalBlocking.h"
#include "ai/goals/AIGoalWithTarget.h"
#include "app/frame/AppDataPath.h"
#include "level/RaceGameLevel.h"
#include "vehicle/core/Vehicle.h"
#include "vehicle/core/VehicleController.h"
#include "vehicle/physics/GOPhysicalVehicle.h"
#include "vehicle/player/AppPlayerVehicle.h"
#include "vehicle/player/AppPlayerVehicleControllerStrategy.h"

#include <cmath>

// Runs a rival through its settings, its wait at the start and its driving. The settings file is
// opened on first use and feeds the goals, the driver name and, unless the track supplies them,
// the catch-up values. PrepareStandingStart plays throttle bursts, while UpdateRacing puts a pause
// timer and the roof respawn in front of the base class's driving. The autopilot reuses all of
// this with another file name; it is made and configured by MakeFor first and gets its car later
// through TakeOver.
CAIVehicleDriverOpponent::CAIVehicleDriverOpponent(const VoskString& name, CVoskGameObjectType* type,
                                                   std::int32_t difficulty, std::int32_t kind,
                                                   std::uint32_t character)
    : CAppAIVehicleDriver(name, type, difficulty, character), m_iKind(kind)
{
}

CAIVehicleDriverOpponent::~CAIVehicleDriverOpponent() = default;

VoskString CAIVehicleDriverOpponent::GetIniFileName() const
{
    if (m_iKind == KIND_CHARACTER)
        return VoskString::Format("AICharacter%u", m_uiOwnerValue) + ".ini";
    const char* pattern = m_iKind == KIND_OPPONENT   ? "AIOpponent%s.ini"
                          : m_iKind == KIND_FUGITIVE ? "AIFugitive%s.ini"
                                                     : nullptr;
    // The pattern receives the difficulty suffix, so an opponent of difficulty 2 reads
    // "AIOpponent_Hard.ini". A kind outside the enum leaves the pattern null, which the helper
    // reports.
    return AIDriverFileName("driver", GetName(), pattern, m_iKind, m_iDifficulty);
}

CVoskIniFile* CAIVehicleDriverOpponent::GetIniFile()
{
    // Opening waits for the first request because the file name is virtual: called from this
    // class's constructor, it could not reach the autopilot's override.
    if (!m_spOwnIniFile.IsValid())
        AIOpenDriverFile(m_spOwnIniFile, GetIniFileName());
    return m_spOwnIniFile.Get();
}

CVoskIniSection* CAIVehicleDriverOpponent::GetGoalsSectionName()
{
    CVoskIniFile* file = GetIniFile();
    return file ? file->GetSection("Goals") : nullptr;
}

CVoskIniFile* CAIVehicleDriverOpponent::GetCatchupIniFile()
{
    if (CVoskIniFile* track = GetTrackIniFile()) {
        // One missing section rejects the whole track file, even when the section for this
        // driver's own difficulty is there, so the three difficulties come from the same source.
        bool all = true;
        for (int i = 1; i <= 3 && all; ++i)
            all = track->FindSection(VoskString::Format("CatchupDifficulty%d", i).GetChars()) != nullptr;
        if (all)
            return track;
    }
    return GetIniFile();
}

CAIGoal* CAIVehicleDriverOpponent::CreateGoal(const VoskString& name, float weight)
{
    // Names match in any letter case. A name not found here goes on to the base class as it was
    // written.
    VoskString lower = name;
    lower.MakeLower();
    if (lower == "breakfree")
        return new CAIGoalBreakFree(weight, this);
    if (lower == "bashbyopponent")
        return new CAIGoalBashByOpponent(weight, this);
    if (lower == "hinder")
        return new CAIGoalHinder(weight, this);
    if (lower == "cutoff")
        return new CAIGoalCutoff(weight, this);
    return CAppAIVehicleDriver::CreateGoal(name, weight);
}

void CAIVehicleDriverOpponent::CreateGoalManager()
{
    // The base class goes first. The count below is taken after it, so it covers just the settings
    // read in this method.
    CAppAIVehicleDriver::CreateGoalManager();
    CVoskIniFile* file = GetIniFile();
    if (!file)
        return;
    const std::uint32_t before = AICountSettings(file);
    if (CVoskIniSection* general = file->GetSection("General"))
        m_kDriverName = general->GetOrAddString("Name", VoskString::Format("Character%u", m_uiOwnerValue));
    // "AI.INI" [Phantom]: read (defaults reported); nothing uses them further.
    // The driver holds the shared file (as it holds the cornering table), so
    // the drivers of a race read it once between them.
    CVoskIniFile* shared = CAppAIVehicleDriver::GetIniFile();
    // The qualified call above bypasses this class's override and yields "AI.INI" instead of the
    // driver's own file.
    const std::uint32_t sharedBefore = AICountSettings(shared);
    if (CVoskIniSection* phantom = shared ? shared->GetSection("Phantom") : nullptr) {
        m_fPhantomMaxSpeed = phantom->GetOrAddFloat("MaxSpeed", 20.0f);
        m_fPhantomMaxOffset = phantom->GetOrAddFloat("MaxOffset", 100.0f);
        // A speed of 0 is stored as 1 with no offset, so GetPhantomMaxSpeed does not return 0.
        if (m_fPhantomMaxSpeed == 0.0f) {
            m_fPhantomMaxSpeed = 1.0f;
            m_fPhantomMaxOffset = 0.0f;
        }
        AIReportDefaultsUsed(shared, sharedBefore);
    }
    AIReportDefaultsUsed(file, before);
}

void CAIVehicleDriverOpponent::PrepareStandingStart(const CVoskGameFrameContext& context)
{
    CVehicleController* controller = GetController();
    if (!controller)
        return;
    const CVehicle* vehicle = controller->GetVehicle();
    // A car still rolling along its local y axis faster than 0.1, either way, is held with the
    // handbrake.
    if (vehicle && std::fabs(vehicle->GetLocalVelocity().y) > 0.1f)
        controller->SetHandbrakeFlag(1);
    // Each cycle draws its own lengths: 0.5 to 1.3 s without throttle, then 0.3 to 0.6 s at full
    // throttle. With 0.9 and 0.45 the throttle opens at 0.9 s, and the first frame at or past 1.35
    // s asks for a new draw, made on the next call.
    if (m_bRevNewCycle) {
        m_fRevOffTime = 0.5f + static_cast<float>(AIRandom() % 10000) * 0.00008f;
        m_fRevOnTime = 0.3f + static_cast<float>(AIRandom() % 10000) * 0.00003f;
        m_fRevElapsed = 0.0f;
        m_bRevNewCycle = false;
    }
    if (std::isfinite(context.m_fDelta) && context.m_fDelta > 0.0f)
        m_fRevElapsed += context.m_fDelta;
    if (m_fRevElapsed < m_fRevOffTime) {
        controller->SetThrottle(0.0f);
    } else {
        controller->SetThrottle(1.0f);
        if (m_fRevElapsed - m_fRevOffTime >= m_fRevOnTime)
            m_bRevNewCycle = true;
    }
    controller->SetSteering(0.0f);
    controller->SetGear(2);
    controller->SetControlFactor(0.0f);
}

void CAIVehicleDriverOpponent::UpdateRacing(const CVoskGameFrameContext& context)
{
    const float t = context.m_fTime;
    // An end of -1 means the pause is requested but not yet begun; the first call fixes the end
    // from the level time. A pause of 0.4 s begun at 10.0 ends at 10.4, and at 10.1 the remaining
    // share is 0.75. The initial duration of 0 therefore costs one frame without driving. Testing
    // for a duration of 0 or less also protects the division in the last branch.
    if (m_fPauseDuration != -1.0f) {
        if (m_fPauseEnd == -1.0f) {
            m_fPauseEnd = t + m_fPauseDuration;
            m_fPauseRemaining = 1.0f;
            m_bPausing = true;
        } else if (t > m_fPauseEnd || m_fPauseDuration <= 0.0f) {
            m_fPauseRemaining = 0.0f;
            m_bPausing = false;
        } else {
            m_fPauseRemaining = (m_fPauseEnd - t) / m_fPauseDuration;
            m_bPausing = true;
        }
    }
    if (m_bPausing)
        return;
    if (GetUpsideDownTime() > m_fUpsideDownLimit) {
        // This only requests the pause; its clock starts with the next call. Until it runs out,
        // the base class's driving is not reached.
        m_fPauseDuration = kRespawnPause;
        m_fPauseEnd = -1.0f;
        m_fPauseRemaining = 1.0f;
        m_bPausing = true;
        m_fUpsideDownTime = 0.0f;
        if (CVehicle* vehicle = ControlledVehicle())
            vehicle->Respawn(-1, true, true);
        return;
    }
    CAppAIVehicleDriver::UpdateRacing(context);
}

// Kind and character number do not pick the file here, since GetIniFileName is overridden.
// Difficulty 1 still counts: it selects the section "CatchupDifficulty2".
CAppAIAutoPilot::CAppAIAutoPilot(const VoskString& name, CVoskGameObjectType* type)
    : CAIVehicleDriverOpponent(name, type, 1, KIND_CHARACTER, 0)
{
}

CAppAIAutoPilot::~CAppAIAutoPilot() = default;

CAppAIAutoPilot* CAppAIAutoPilot::MakeFor(CAppPlayerVehicle& car, CVoskGameObjectType* type)
{
    auto* pilot =
        new CAppAIAutoPilot(VoskString::Format("AutoPilot%d", car.GetRaceInfo().m_iPlayerNumber), type);
    // Settings are loaded once the object is complete, so that virtual calls reach the autopilot's
    // own versions.
    pilot->LoadSettings(CGOPhysicalVehicle::PhysicsTemplateSectionOf(car.GetCarName()));
    return pilot;
}

void CAppAIAutoPilot::TakeOver(CRaceGameLevel& level, CVoskGameObject* driver, CVehicleController& controller)
{
    // A pilot already on this controller keeps its vehicle and controller; the rest of the
    // takeover still runs.
    if (GetController() != &controller) {
        SetVehicle(controller.GetVehicle());
        SetController(&controller);
    }
    controller.SetStrategy(new CAppPlayerVehicleControllerStrategy(&controller, 0, 1, 0, m_iDriveSystemType));
    // The pilot enters the level and takes over the driver's places before that driver is removed,
    // so the racer lists pass directly from one to the other.
    level.AddGameObject(this);
    level.ReplaceDriver(driver, this);
    level.RemoveGameObject(driver);
}
