// The cops' driver (see AppCopVehicleDriver.h).
#include "ai/drivers/AppCopVehicleDriver.h"

#include "ai/goals/AIGoalBlocking.h"
#include "ai/goals/AIGoalPatrol.h"
#include "ai/goals/AIGoalWithTarget.h"
#include "app/frame/AppDataPath.h"
#include "level/RaceGameLevel.h"
#include "vehicle/core/Vehicle.h"
#include "vehicle/core/VehicleController.h"

#include <cmath>

// Runs a police car as a small state machine on top of the goal system. CreateGoalManager reads
// the cop's own settings file, has the goals built and parks the cop. From then on UpdateRacing
// puts an overturned car back and hands over to UpdateState, which wakes a parked cop or runs the
// goals of an active one. Until that set-up has run the state is COP_NONE and UpdateState does
// nothing.
CAppCopVehicleDriver::CAppCopVehicleDriver(const VoskString& name, CVoskGameObjectType* type,
                                           std::int32_t difficulty, std::int32_t kind, std::uint32_t number)
    : CAppAIVehicleDriver(name, type, difficulty, number), m_iKind(kind)
{
}

CAppCopVehicleDriver::~CAppCopVehicleDriver() = default;

VoskString CAppCopVehicleDriver::GetIniFileName() const
{
    // An unknown kind leaves the pattern null, which ends in an empty name and, through
    // GetIniFile, in a file held in memory only.
    const char* pattern = m_iKind == KIND_TRACK   ? "AICopsFBI%s.ini"
                          : m_iKind == KIND_CHASE ? "AICopChase%s.ini"
                                                  : nullptr;
    return AIDriverFileName("cop", GetName(), pattern, m_iKind, m_iDifficulty);
}

CVoskIniFile* CAppCopVehicleDriver::GetIniFile()
{
    // Opened on first use and then kept, so goals that ask for it in their constructors share one
    // file with the cop's own keys.
    if (!m_spCopIniFile.IsValid())
        AIOpenDriverFile(m_spCopIniFile, GetIniFileName());
    return m_spCopIniFile.Get();
}

CVoskIniSection* CAppCopVehicleDriver::GetGoalsSectionName()
{
    CVoskIniFile* file = GetIniFile();
    return file ? file->GetSection("Goals") : nullptr;
}

CAIGoal* CAppCopVehicleDriver::CreateGoal(const VoskString& name, float weight)
{
    // Only the copy is lowered: matching ignores case, while the base class still receives the
    // name as written.
    VoskString lower = name;
    lower.MakeLower();
    if (lower == "patrol")
        return new CAIGoalPatrol(weight, this);
    // With the setting off the result is null, a value CAIGoalComposite::Add skips.
    if (lower == "standstill")
        return m_bStandStill ? new CAIGoalStandStill(weight, this) : nullptr;
    if (lower == "push")
        return new CAIGoalPush(weight, this);
    if (lower == "breakfree")
        return new CAIGoalBreakFree(weight, this);
    if (lower == "bash")
        return new CAIGoalBashByCop(weight, this);
    return CAppAIVehicleDriver::CreateGoal(name, weight);
}

void CAppCopVehicleDriver::CreateGoalManager()
{
    CVoskIniFile* file = GetIniFile();
    const std::uint32_t before = AICountSettings(file);
    CVoskIniSection* cops = file ? file->GetSection("Cops") : nullptr;
    // Must be read before the base call below, because CreateGoal checks m_bStandStill when the
    // goals are made.
    if (cops)
        m_bStandStill = cops->GetOrAddBool("StandStill", false);
    CAppAIVehicleDriver::CreateGoalManager();
    if (cops) {
        m_iDebugDistance = cops->GetOrAddInt("DebugDistance", m_iDebugDistance);
        const auto readChance = [cops](const char* key, float value) {
            // A missing key is first requested with its default and then looked up again; if there
            // is still no entry, or its value is not finite, the default is returned.
            if (!cops->FindEntry(key))
                cops->GetEntryFloat(key, value, 3);
            const CVoskIniEntry* entry = cops->FindEntry(key);
            const float read = entry ? entry->GetFloat() : value;
            return std::isfinite(read) ? read : value;
        };
        m_fChanceSayClose = readChance("ChanceSayClose", m_fChanceSayClose);
        m_fChanceSayLost = readChance("ChanceSayLost", m_fChanceSayLost);
        m_fChanceSayTargeted = readChance("ChanceSayTargeted", m_fChanceSayTargeted);
        m_iMaxActiveCount = cops->GetOrAddInt("MaxActiveCount", m_iMaxActiveCount);
        m_fMinVoiceTimeToPass = cops->GetOrAddFloat("MinVoiceTimeToPass", m_fMinVoiceTimeToPass);
        m_fViewingDistance = cops->GetOrAddFloat("ViewingDistance", m_fViewingDistance);
    }
    if (CVoskIniSection* phantom = file ? file->GetSection("Phantom") : nullptr) {
        m_fPhantomMaxSpeed = phantom->GetOrAddFloat("MaxSpeed", m_fPhantomMaxSpeed);
        m_fPhantomMaxOffset = phantom->GetOrAddFloat("MaxOffset", m_fPhantomMaxOffset);
    }
    AIReportDefaultsUsed(file, before);
    m_iCopState = COP_PARKED;
}

void CAppCopVehicleDriver::Update(const CVoskGameFrameContext& context)
{
    if (CVehicleController* controller = GetController()) {
        const auto* race = dynamic_cast<const CRaceGameLevel*>(GetLevel());
        const bool night = race && race->GetTimeOfDay() && race->GetTimeOfDay()->IsNightTime();
        controller->SetControlFlagB(night ? 1 : 0);
    }
    CAppAIVehicleDriver::Update(context);
}

void CAppCopVehicleDriver::UpdateRacing(const CVoskGameFrameContext& context)
{
    // The limit can come from the file too: the break-free goal's constructor stores
    // MaxUpsideDownTime in it.
    if (GetUpsideDownTime() > m_fUpsideDownLimit) {
        CVehicle* vehicle = ControlledVehicle();
        const float last = vehicle ? vehicle->GetLastRespawnTime() : -1.0f;
        // A negative time means there is no earlier respawn to wait for. After one at 12.0 s, a
        // frame at 12.3 s is held back (0.3 <= 0.4) and one at 12.5 s is not.
        const bool justPutBack = last >= 0.0f && context.m_fTime - last <= kRespawnGuard;
        if (vehicle && !justPutBack)
            vehicle->Respawn(-1, true, true);
    }
    UpdateState(context);
}

void CAppCopVehicleDriver::Activate()
{
    m_iCopState = COP_ACTIVE;
    ResetStuckTimers();
}

void CAppCopVehicleDriver::UpdateState(const CVoskGameFrameContext& context)
{
    switch (m_iCopState) {
    case COP_PARKED:
        if (CVehicleController* controller = GetController())
            controller->SetControlFlagA(0);
        // Activate only changes the state for the next call; the switch has already chosen this
        // case, so OnParkedUpdate still runs in the waking frame.
        if (IsTargetInView())
            Activate();
        OnParkedUpdate(context);
        break;
    case COP_ACTIVE:
        if (IsTargetInView()) {
            // The qualified name matters: a virtual call would land in this class's UpdateRacing,
            // which calls UpdateState again without end.
            CAIVehicleDriver::UpdateRacing(context);
            m_bHasBeenActive = true;
        }
        OnActiveUpdate(context);
        break;
    default:
        break;
    }
}

void CAppCopVehicleDriver::StopCop(const CVoskGameFrameContext& context)
{
    StopVehicle(context, 0.0f);
    if (CVehicleController* controller = GetController())
        controller->SetControlFlagA(0);
    // The chased driver has to be told before the handle is reset, as the handle is the only link
    // to it here. The cop state is left as it was.
    if (auto* target = dynamic_cast<CVehicleDriver*>(m_kRegisteredTarget.Get()))
        target->RemoveTarget(this);
    m_kRegisteredTarget.Reset();
}
