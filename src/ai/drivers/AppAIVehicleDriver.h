// The game's goal-driven AI driver: a difficulty, catch-up settings that its
// drive goal uses to keep the race close, memory of recent hits by a human
// player's car and a collision memory per opponent car. The opponents, the
// fugitive, the autopilot and the cops derive from it.
#pragma once

#include "ai/drivers/AICatchupSettings.h"
#include "ai/drivers/AppAIVehicleCollisionHandler.h"
#include "ai/goals/AICastMemo.h"
#include "ai/goals/AIVehicleDriver.h"
#include "level/VoskGameObject.h"

#include <cstdint>
#include <memory>

class CAppPlayerVehicle;
class CVehicle;
class CVehicleDriver;

class CAppAIVehicleDriver : public CAIVehicleDriver {
public:
    // How long after a player's hit the driver counts as just hit (s).
    static constexpr float kHitMemorySeconds = 0.5f;

    CAppAIVehicleDriver(const VoskString& name, CVoskGameObjectType* type, std::int32_t difficulty,
                        std::uint32_t ownerValue = 0);
    ~CAppAIVehicleDriver() override;

    // The AI driver's update, then the time of a player's hit, then the
    // collision memory's decay.
    void Update(const CVoskGameFrameContext& context) override;
    void UpdateRacing(const CVoskGameFrameContext& context) override;
    void OnCollision(const CPhysicalCollisionEvent& event) override;
    using CVehicleDriver::OnCollision;

    // Goals, then catch-up from "CatchupDifficulty<difficulty + 1>".
    void CreateGoalManager() override;
    // "Drive" makes the catch-up drive goal; other names go to the base driver.
    CAIGoal* CreateGoal(const VoskString& name, float weight) override;
    // "AI.INI" of the "ini" kind.
    CVoskIniFile* GetIniFile() override;
    // [GoalsOfDefaultDriver].
    CVoskIniSection* GetGoalsSectionName() override;
    virtual CVoskIniFile* GetCatchupIniFile();

    bool WasHitRecently(float time) const;
    bool IsHitByPlayer() const { return m_bHitByPlayer; }
    float GetLastHitTime() const { return m_fLastHitTime; }
    CAppAIVehicleCollisionHandler* GetCollisionHandler() const { return m_pkCollisionHandler.get(); }
    CAICatchupSettings& GetCatchupSettings() { return m_kCatchup; }
    std::int32_t GetDifficulty() const { return m_iDifficulty; }
    // The car catch-up measures against: the first human player's.
    CVehicle* GetReferenceVehicle() const;
    // This driver's car and a reference car as race cars (null when not one);
    // the catch-up reads them every frame, so the casts are remembered.
    const CAppPlayerVehicle* GetOwnRaceCar() const;
    const CAppPlayerVehicle* RaceCarOfReference(CVehicle* reference) const;

    // The track's settings file the race set-up hands over (the run
    // settings' track file when none is given).
    void SetTrackIniFile(CVoskIniFile* file) { m_spTrackIni = file; }
    CVoskIniFile* GetTrackIniFile();

    CVoskGameObjectWeak m_kRegisteredTarget;

protected:
    std::int32_t m_iDifficulty;
    CAICatchupSettings m_kCatchup;
    std::unique_ptr<CAppAIVehicleCollisionHandler> m_pkCollisionHandler;
    bool m_bHitByPlayer = false;
    float m_fLastHitTime = 0.0f;
    // Set with the first hit: a driver never hit is not "just hit".
    bool m_bEverHit = false;
    CVoskRCPtr<CVoskIniFile> m_spAppIniFile;
    CVoskRCPtr<CVoskIniFile> m_spTrackIni;

private:
    mutable SAICastMemo<const CVehicleDriver> m_kHumanCast;
};

// The name of a driver's own settings file: the pattern with "_Easy",
// "_Normal" or "_Hard" for the difficulty; empty, and reported, without a
// pattern (an unknown kind) or for an unknown difficulty.
VoskString AIDriverFileName(const char* who, const VoskString& name, const char* pattern, std::int32_t kind,
                            std::int32_t difficulty);
// A driver's own settings file of the "ini" kind; without a name (an unknown
// kind or difficulty) an empty file that lives in memory only, so every
// setting takes its default and nothing is written.
void AIOpenDriverFile(CVoskRCPtr<CVoskIniFile>& out, const VoskString& name);
