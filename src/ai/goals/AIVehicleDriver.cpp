// The AI vehicle driver's settings, goal list and per-frame update (see
// AIVehicleDriver.h; the driving itself is in AIVehicleDriverPath.cpp).
#include "ai/goals/AIVehicleDriver.h"

#include "ai/goals/AIGoalDrive.h"
#include "app/frame/AppDataPath.h"
#include "foundation/VoskCompare.h"
#include "foundation/VoskLoadReport.h"
#include "level/RaceGameLevel.h"
#include "level/VoskGameLevel.h"
#include "level/VoskGameObjectPhysics.h"
#include "level/VoskLevelLog.h"
#include "level/VoskRandom.h"
#include "level/VoskTrackSettingsFile.h"
#include "level/VoskWaypointSystem.h"
#include "physics/PhysicalObject.h"
#include "vehicle/core/Vehicle.h"
#include "vehicle/core/VehicleController.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdarg>
#include <cstdio>

// The message is expanded here first and then passed on as an argument of "%s", so a percent sign
// inside a section or car name is printed as it stands and not taken as a second format.
void AILog(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    const VoskString text = VoskString::FormatV(format, args);
    va_end(args);
    VoskLevelLog("AI: %s", text.GetChars());
}

// A missing file counts as 0 settings; the callers can take the count without checking, because
// AIReportDefaultsUsed turns a null file away too.
std::uint32_t AICountSettings(const CVoskIniFile* file) { return file ? VoskCountIniEntries(file) : 0; }

bool AIReportDefaultsUsed(const CVoskIniFile* file, std::uint32_t countBefore)
{
    if (!file || file->GetName().IsEmpty())
        return false;
    // A count of ~0u is never the file's: the line is always due.
    VoskReportDefaultsUsed(file, countBefore);
    return true;
}

std::int32_t AIRandom() { return VoskRandomGlobal().Next(); }

// The section must not be null. A missing key is stored as text and read back from it, so the
// default passes through six decimals: 1/3 comes back as 0.333333. An entry that reads as infinity
// or NaN gives the default, but its text in the section stays as it was.
float AIReadFloat(CVoskIniSection* section, const char* key, float value)
{
    const CVoskIniEntry* entry = section->FindEntry(key);
    if (!entry) {
        char text[64];
        std::snprintf(text, sizeof(text), "%f", static_cast<double>(value));
        entry = section->AddEntry(key, text);
    }
    const float read = entry ? entry->GetFloat() : value;
    return std::isfinite(read) ? read : value;
}

std::int32_t AIReadInt(CVoskIniSection* section, const char* key, std::int32_t value)
{
    const CVoskIniEntry* entry = section->FindEntry(key);
    if (!entry) {
        char text[32];
        std::snprintf(text, sizeof(text), "%d", static_cast<int>(value));
        entry = section->AddEntry(key, text);
    }
    return entry ? entry->GetInt() : value;
}

namespace {

float AIDriverFloatKey(CVoskIniSection* section, const char* key, float value)
{
    return AIReadFloat(section, key, value);
}

// The index of a "CurveSpeed<n>" key (any case), -1 for any other key.
std::int32_t AICurveSpeedIndex(const char* key, std::uint32_t length)
{
    static const char kPrefix[] = "curvespeed";
    constexpr std::uint32_t kPrefixLength = sizeof(kPrefix) - 1;
    // The suffix may have one to six digits, so the index can't exceed 999999 and the sum below
    // can't overflow. "CurveSpeed12" has length 12 with a prefix of 10 and gives 12; a bare
    // "CurveSpeed" gives -1. Leading zeros are accepted, so "CurveSpeed03" and "CurveSpeed3" name
    // the same index.
    if (length <= kPrefixLength || length > kPrefixLength + 6)
        return -1;
    for (std::uint32_t i = 0; i < kPrefixLength; ++i)
        if (VoskFoldLower(static_cast<unsigned char>(key[i])) != kPrefix[i])
            return -1;
    std::int32_t index = 0;
    for (std::uint32_t i = kPrefixLength; i < length; ++i) {
        if (key[i] < '0' || key[i] > '9')
            return -1;
        index = index * 10 + (key[i] - '0');
    }
    return index;
}

// std::clamp would let NaN through, since its comparisons are all false. Any value that isn't
// finite therefore gives the lower bound, even positive infinity.
float AIDriverClamp(float v, float lo, float hi) { return std::isfinite(v) ? std::clamp(v, lo, hi) : lo; }

} // namespace

CAIVehicleDriver::CAIVehicleDriver(const VoskString& name, CVoskGameObjectType* type,
                                   std::uint32_t ownerValue)
    : CVehicleDriver(name, type, ownerValue)
{
    // The generator's value is reduced to a phase from 0 to 0.9999 in steps of 0.0001: a draw of
    // 12345 leaves 2345 and gives 0.2345.
    m_fRandomPhase = static_cast<float>(AIRandom() % 10000) * 0.0001f;
}

CAIVehicleDriver::~CAIVehicleDriver() = default;

// The controller's vehicle wins; the driver's own vehicle is used when there is no controller or
// it holds none. The result can still be null, so callers check it.
CVehicle* CAIVehicleDriver::ControlledVehicle() const
{
    CVehicleController* controller = GetController();
    CVehicle* vehicle = controller ? controller->GetVehicle() : nullptr;
    return vehicle ? vehicle : GetVehicle();
}

CVoskIniFile* CAIVehicleDriver::GetIniFile()
{
    // The file is opened on the first request and kept. While no valid file is held, each call
    // tries to open it again, and the callers have to cope with null.
    if (!m_spIniFile.IsValid())
        OpenIniFile(m_spIniFile, VoskString("AI.ini"), "ini");
    return m_spIniFile.Get();
}

// Returns the section itself, not its name; null without a settings file.
CVoskIniSection* CAIVehicleDriver::GetGoalsSectionName()
{
    CVoskIniFile* file = GetIniFile();
    return file ? file->GetSection("Goals") : nullptr;
}

// The comparison is made on a lower-case copy, so the list may spell the name in any case. An
// unknown name gives null, which CreateGoalManager skips without a message.
CAIGoal* CAIVehicleDriver::CreateGoal(const VoskString& name, float weight)
{
    VoskString lower = name;
    lower.MakeLower();
    if (lower == "drive")
        return new CAIGoalDrive(weight, this);
    return nullptr;
}

void CAIVehicleDriver::CreateGoalManager()
{
    // Counted before the goal section is touched, because the reads below can add default entries;
    // the report at the end compares against this number.
    const std::uint32_t before = AICountSettings(GetIniFile());
    // The composite is made even when there is no section, so the manager then gets an empty one
    // and not a null pointer.
    auto* composite = new CAIGoalComposite;
    if (CVoskIniSection* section = GetGoalsSectionName()) {
        std::int32_t count = section->GetOrAddInt("Count", 1);
        if (count < 0 || count > kMaxGoalCount) {
            AILog("driver '%s': goal count %d in [%s] taken as %d", GetName().GetChars(), count,
                  section->GetName().GetChars(), std::clamp(count, 0, kMaxGoalCount));
            count = std::clamp(count, 0, kMaxGoalCount);
        }
        for (std::int32_t i = 0; i < count; ++i) {
            char key[16];
            std::snprintf(key, sizeof(key), "%d", static_cast<int>(i));
            // The entry is a list of name and weight. An index below the count that has no entry
            // falls back to "Drive, 1.0", so with the default count of 1 an empty section yields
            // one drive goal of weight 1.
            CVoskIniEntry* entry = section->GetEntry(key, "Drive, 1.0");
            if (!entry)
                continue;
            VoskString goalName = entry->GetListString(0);
            goalName.TrimLeft();
            goalName.TrimRight();
            float weight = entry->GetListFloat(1);
            // A weight that isn't finite becomes 0, so NaN never reaches a goal from this list.
            if (!std::isfinite(weight))
                weight = 0.0f;
            if (CAIGoal* goal = CreateGoal(goalName, weight))
                composite->Add(goal);
        }
    }
    AIReportDefaultsUsed(GetIniFile(), before);
    m_kGoalManager.SetComposite(composite);
}

void CAIVehicleDriver::ReadCurveData(const VoskString& carSection)
{
    CVoskRCPtr<CVoskIniFile> file;
    OpenIniFile(file, VoskString("CurveData.INI"), "ini");
    if (!file.IsValid())
        return;
    // The driver keeps the file loaded (once).
    if (!m_spCurveData.IsValid()) {
        m_spCurveData = file;
        if (CVoskGameObjectType* type = GetType())
            type->HoldIniFile(file.Get());
    }
    const std::uint32_t before = AICountSettings(file.Get());
    CVoskIniSection* section = file->GetSection(carSection.GetChars());
    if (!section)
        return;

    std::int32_t count = section->GetOrAddInt("CurveSpeedCount", 1);
    if (count < 0 || count > kMaxCurveSpeedCount) {
        AILog("car '%s': CurveSpeedCount %d taken as %d", carSection.GetChars(), count,
              std::clamp(count, 0, kMaxCurveSpeedCount));
        count = std::clamp(count, 0, kMaxCurveSpeedCount);
    }
    const float rawFactor = section->GetOrAddFloat("CurveSpeedFactor", 0.0f);
    const float factor = AIDriverClamp(rawFactor, 0.05f, 5.0f);
    // A factor out of range, including the 0 read for a missing key, is written back to the entry
    // as the clamped value. Rewriting leaves the entry count unchanged, so the count comparison
    // can't notice it; ~0u forces the report.
    if (factor != rawFactor) {
        if (CVoskIniEntry* entry = section->FindEntry("CurveSpeedFactor"))
            entry->SetValue(VoskString::Format("%f", factor));
        AIReportDefaultsUsed(file.Get(), ~0u);
    }
    // A second load reads the table afresh. The entries are found in one pass
    // over the section (the first of a repeated key counts).
    m_afCurveSpeeds.clear();
    // One slot for each index below the count, null where the table has a gap. The pointers are
    // borrowed from the section and are used up before the reads further down can add entries to
    // it.
    std::vector<const CVoskIniEntry*> entries(static_cast<std::size_t>(count), nullptr);
    for (std::uint32_t e = 0; e < section->GetEntryCount(); ++e) {
        const CVoskIniEntry* entry = section->GetEntryAt(e);
        const std::int32_t index = AICurveSpeedIndex(entry->GetKeyChars(), entry->GetKeyLength());
        if (index >= 0 && index < count && !entries[static_cast<std::size_t>(index)])
            entries[static_cast<std::size_t>(index)] = entry;
    }
    float previous = 0.0f;
    for (std::int32_t i = 0; i < count; ++i) {
        const CVoskIniEntry* entry = entries[static_cast<std::size_t>(i)];
        // A gap or a bad value repeats the last good speed, kept in km/h before the factor. With a
        // count of 4 and only CurveSpeed0=60 and CurveSpeed2=90, the table becomes 60, 60, 90, 90.
        float kmph = previous;
        if (entry) {
            kmph = entry->GetFloat();
            if (!std::isfinite(kmph) || kmph < 0.0f) {
                AILog("car '%s': CurveSpeed%d is no speed; the previous one is used", carSection.GetChars(),
                      i);
                kmph = previous;
            }
        }
        previous = kmph;
        // Stored in m/s: 90 km/h with a factor of 1 becomes 25.
        m_afCurveSpeeds.push_back(kmph * factor * (1.0f / 3.6f));
    }
    if (m_afCurveSpeeds.empty())
        AILog("car '%s': no cornering speeds; %.0f km/h is used", carSection.GetChars(),
              double(kDefaultCurveSpeedKmph));

    m_fMaxCurveRadius = AIDriverFloatKey(section, "MaxCurveRadius", 5000.0f);
    float deceleration = AIDriverFloatKey(section, "MaxDeceleration", -1.0f);
    // The braking value is kept strictly negative. A positive one is taken as a magnitude with its
    // sign flipped, so 5 becomes -5, and 0 becomes -1.
    if (!(deceleration < 0.0f)) {
        const float taken = deceleration > 0.0f ? -deceleration : -1.0f;
        AILog("car '%s': MaxDeceleration %f must be negative; %f is used", carSection.GetChars(),
              double(deceleration), double(taken));
        deceleration = taken;
    }
    m_fMaxDeceleration = deceleration;
    std::int32_t lookAhead = section->GetOrAddInt("WPLookAheadCount", 8);
    if (lookAhead < 0 || lookAhead > kMaxLookAheadCount) {
        AILog("car '%s': WPLookAheadCount %d taken as %d", carSection.GetChars(), lookAhead,
              std::clamp(lookAhead, 0, kMaxLookAheadCount));
        lookAhead = std::clamp(lookAhead, 0, kMaxLookAheadCount);
    }
    m_iLookAheadCount = lookAhead;
    // The default is the member's present value, so a file without the key leaves it as it was,
    // apart from the rounding to six decimals.
    m_fMaxStraightAheadDot = AIDriverFloatKey(section, "MaxStraightAheadDot", m_fMaxStraightAheadDot);
    m_fDampingMinSpeedForward =
        AIDriverClamp(AIDriverFloatKey(section, "DampingMinSpeedForward", 20.0f), 5.0f, 100.0f);
    m_fDampingMinSpeedBackward =
        AIDriverClamp(AIDriverFloatKey(section, "DampingMinSpeedBackward", 3.0f), 1.0f, 100.0f);
    // Unlike the counts above, a value outside 0 to 1 is clamped without a message.
    m_iDriveSystemType = std::clamp(section->GetOrAddInt("DriveSystemType", 0), 0, 1);
    AIReportDefaultsUsed(file.Get(), before);
}

void CAIVehicleDriver::ReadHandbrakeSettings()
{
    CVoskIniFile* file = GetIniFile();
    CVoskIniSection* section = file ? file->GetSection("Handbrake") : nullptr;
    if (!section)
        return;
    m_bHandbrakeUse = section->GetOrAddBool("Use", true);
    m_fHandbrakeDuration = AIDriverClamp(AIDriverFloatKey(section, "DurationSecs", 0.3f), 0.0f, 1.0f);
    m_fHandbrakeMinSpeed =
        AIDriverClamp(AIDriverFloatKey(section, "MinSpeedKmph", 30.0f), 50.0f, 300.0f) * (1.0f / 3.6f);
}

bool CAIVehicleDriver::LoadSettings(const VoskString& carSection)
{
    CreateGoalManager();
    ReadCurveData(carSection);
    // CreateGoalManager has already reported the defaults it added to this file, so a fresh count
    // is taken to cover the handbrake section alone.
    const std::uint32_t before = AICountSettings(GetIniFile());
    ReadHandbrakeSettings();
    const bool named = AIReportDefaultsUsed(GetIniFile(), before);
    // Set even when the settings files or sections were missing; the return value only tells
    // whether the driver's file has a name.
    m_bLoaded = true;
    return named;
}

void CAIVehicleDriver::Update(const CVoskGameFrameContext& context)
{
    if (CVehicle* vehicle = ControlledVehicle())
        if (CVoskGameObjectPhysics* physics = vehicle->GetPhysics())
            if (CPhysicalObject* body = physics->GetPhysicalObject())
                if (!body->IsAwake())
                    body->SetCollisionEnabled(true);
    const float t = context.m_fTime;
    // An end of exactly -1 is the mark that starts the timer on the next update. With a duration
    // of 2 started at time 10 the end is 12: the fraction is 0.5 at 11 and 0 at 12, still active,
    // and the timer goes inactive once the time is past 12.
    if (m_fHandbrakeTimerEnd == -1.0f) {
        m_fHandbrakeTimerEnd = t + m_fHandbrakeTimerDuration;
        m_fHandbrakeTimerFraction = 1.0f;
        m_bHandbrakeTimerActive = true;
    } else if (t > m_fHandbrakeTimerEnd) {
        m_fHandbrakeTimerFraction = 0.0f;
        // Catches a duration of 0 or less while the end isn't past yet, which would otherwise
        // divide by zero below.
        m_bHandbrakeTimerActive = false;
    } else if (m_fHandbrakeTimerDuration <= 0.0f) {
        m_fHandbrakeTimerFraction = 0.0f;
        m_bHandbrakeTimerActive = true;
    } else {
        m_fHandbrakeTimerFraction = (m_fHandbrakeTimerEnd - t) / m_fHandbrakeTimerDuration;
        m_bHandbrakeTimerActive = true;
    }
    // The base update runs last, so whatever it calls sees the handbrake timer of this frame.
    CVehicleDriver::Update(context);
}

void CAIVehicleDriver::UpdateRacing(const CVoskGameFrameContext& context) { m_kGoalManager.Run(context); }

CRaceGameLevel* CAIVehicleDriver::GetRaceLevel() const
{
    CVoskGameLevel* level = GetLevel();
    return level ? level->AsRaceLevel() : nullptr;
}

std::int32_t CAIVehicleDriver::GetCurrentWaypointNumber() const
{
    const CVehicle* vehicle = ControlledVehicle();
    const CVoskGameObjectWaypoint* waypoint = vehicle ? vehicle->GetCurrentWaypoint() : nullptr;
    return waypoint ? waypoint->m_sChunk : -1;
}

// Without a level or a waypoint system the answer is true, the same as for a system not in that
// mode.
bool CAIVehicleDriver::KeepsRightSide() const
{
    CVoskGameLevel* level = GetLevel();
    CVoskWaypointSystem* waypoints = level ? level->GetWaypointSystem() : nullptr;
    return !(waypoints && waypoints->IsBritishMode());
}
