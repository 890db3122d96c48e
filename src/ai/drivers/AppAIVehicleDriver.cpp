// The game's AI driver (see AppAIVehicleDriver.h).
#include "ai/drivers/AppAIVehicleDriver.h"

#include "ai/goals/AIGoalDrive.h"
#include "app/frame/AppDataPath.h"
#include "app/frame/Application.h"
#include "app/frame/NiApplication.h"
#include "gamedata/GameRunSettings.h"
#include "level/RaceGameLevel.h"
#include "vehicle/core/Vehicle.h"
#include "vehicle/player/AppPlayerVehicle.h"

// Gives a game driver its settings files, its catch-up tuning and its memory of being hit. The
// file getters are virtual and open on demand, so a derived driver can redirect goals or catch-up
// to another file while CreateGoalManager stays the same. OnCollision only sets a flag and feeds
// the collision handler; the next Update turns the flag into a hit time, which WasHitRecently then
// reads. The last methods look up the cars that catch-up compares.
VoskString AIDriverFileName(const char* who, const VoskString& name, const char* pattern, std::int32_t kind,
                            std::int32_t difficulty)
{
    static const char* const kDifficulties[3] = {"_Easy", "_Normal", "_Hard"};
    if (!pattern) {
        AILog("%s '%s': unknown kind %d; no settings file", who, name.GetChars(), kind);
        return VoskString();
    }
    if (difficulty < 0 || difficulty > 2) {
        AILog("%s '%s': unknown difficulty %d; no settings file", who, name.GetChars(), difficulty);
        return VoskString();
    }
    return VoskString::Format(pattern, kDifficulties[difficulty]);
}

void AIOpenDriverFile(CVoskRCPtr<CVoskIniFile>& out, const VoskString& name)
{
    // A name that could not be formed still produces a file object, just one with no file name,
    // and nothing is opened from disk.
    if (name.IsEmpty())
        out = new CVoskIniFile(VoskString());
    else
        OpenIniFile(out, name, "ini");
}

CAppAIVehicleDriver::CAppAIVehicleDriver(const VoskString& name, CVoskGameObjectType* type,
                                         std::int32_t difficulty, std::uint32_t ownerValue)
    : CAIVehicleDriver(name, type, ownerValue), m_iDifficulty(difficulty),
      m_pkCollisionHandler(std::make_unique<CAppAIVehicleCollisionHandler>(this))
{
}

CAppAIVehicleDriver::~CAppAIVehicleDriver() = default;

CVoskIniFile* CAppAIVehicleDriver::GetIniFile()
{
    // The file is opened once per driver and then held. Derived drivers that override this getter
    // can still reach "AI.INI" by a qualified call.
    if (!m_spAppIniFile.IsValid())
        OpenIniFile(m_spAppIniFile, VoskString("AI.INI"), "ini");
    return m_spAppIniFile.Get();
}

CVoskIniSection* CAppAIVehicleDriver::GetGoalsSectionName()
{
    CVoskIniFile* file = GetIniFile();
    return file ? file->GetSection("GoalsOfDefaultDriver") : nullptr;
}

CVoskIniFile* CAppAIVehicleDriver::GetCatchupIniFile() { return GetIniFile(); }

CVoskIniFile* CAppAIVehicleDriver::GetTrackIniFile()
{
    // A track file held by the driver itself wins over the one of the current run. With neither,
    // the result is null, which callers must test.
    if (m_spTrackIni.IsValid())
        return m_spTrackIni.Get();
    auto* app = dynamic_cast<CApplication*>(GetApplication());
    CGameRunSettings* run = app ? CGameRunSettings::FromApplication(app) : nullptr;
    return run ? run->GetTrackIniFile() : nullptr;
}

CAIGoal* CAppAIVehicleDriver::CreateGoal(const VoskString& name, float weight)
{
    VoskString lower = name;
    lower.MakeLower();
    // Only the driving goal is replaced by the variant with catch-up; other names go to the base
    // class unchanged.
    if (lower == "drive")
        return new CAIGoalDriveWithCatchup(weight, this);
    return CAIVehicleDriver::CreateGoal(name, weight);
}

void CAppAIVehicleDriver::CreateGoalManager()
{
    CAIVehicleDriver::CreateGoalManager();
    if (CVoskIniFile* file = GetCatchupIniFile()) {
        const std::uint32_t before = AICountSettings(file);
        // Sections are numbered from 1 and difficulties from 0, so difficulty 2 reads
        // "CatchupDifficulty3".
        m_kCatchup.Read(
            file->GetSection(VoskString::Format("CatchupDifficulty%d", m_iDifficulty + 1).GetChars()));
        AIReportDefaultsUsed(file, before);
    }
}

void CAppAIVehicleDriver::Update(const CVoskGameFrameContext& context)
{
    CAIVehicleDriver::Update(context);
    // The collision event is not given the level time here, so the hit is stamped with the time of
    // this frame. Several hits between two updates count as one.
    if (m_bHitByPlayer) {
        m_fLastHitTime = context.m_fTime;
        m_bEverHit = true;
        m_bHitByPlayer = false;
    }
    if (m_pkCollisionHandler)
        m_pkCollisionHandler->Update(context);
}

void CAppAIVehicleDriver::UpdateRacing(const CVoskGameFrameContext& context)
{
    CAIVehicleDriver::UpdateRacing(context);
}

void CAppAIVehicleDriver::OnCollision(const CPhysicalCollisionEvent& event)
{
    // Only a car under player control sets the flag; the handler below gets the event in any case
    // and does its own sorting.
    const auto* other = dynamic_cast<const CVehicle*>(AICollisionOtherParty(event, GetVehicle()));
    if (other && other->IsPlayerControlled())
        m_bHitByPlayer = true;
    if (m_pkCollisionHandler)
        m_pkCollisionHandler->OnCollision(event);
}

bool CAppAIVehicleDriver::WasHitRecently(float time) const
{
    // The first test keeps the initial hit time from passing for a real hit before anything has
    // happened.
    return m_bEverHit && time - m_fLastHitTime < kHitMemorySeconds;
}

CVehicle* CAppAIVehicleDriver::GetReferenceVehicle() const
{
    const CRaceGameLevel* race = GetRaceLevel();
    if (!race)
        return nullptr;
    // The first human driver in the level's list that passes the cast supplies the car. Its
    // vehicle is returned as it is, so the result can be null even when a driver was found.
    for (std::uint32_t i = 0; i < race->GetHumanDriverCount(); ++i)
        if (const auto* driver = m_kHumanCast.Cast(race->GetHumanDriver(i)))
            return driver->GetVehicle();
    return nullptr;
}

const CAppPlayerVehicle* CAppAIVehicleDriver::GetOwnRaceCar() const
{
    const CVehicle* car = GetVehicle();
    // Null covers both a driver without a car and a car that is not a player vehicle.
    return car ? car->AsPlayerVehicle() : nullptr;
}

const CAppPlayerVehicle* CAppAIVehicleDriver::RaceCarOfReference(CVehicle* reference) const
{
    return reference ? reference->AsPlayerVehicle() : nullptr;
}
