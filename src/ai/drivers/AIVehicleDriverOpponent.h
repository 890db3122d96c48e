// The computer rivals of a race and the fugitive of a chase: a game AI driver
// whose goals, name and catch-up tuning come from a per-character or
// per-difficulty file. Before the start it revs in random bursts; when it has
// lain on its roof too long it puts itself back on the road and waits a
// moment before driving on. The autopilot that takes over a human player's
// car at the end of a race is one with its own file.
#pragma once

#include "ai/drivers/AppAIVehicleDriver.h"

#include <cstdint>

class CAppPlayerVehicle;
class CRaceGameLevel;
class CVehicleController;

class CAIVehicleDriverOpponent : public CAppAIVehicleDriver {
public:
    enum Kind : std::int32_t {
        KIND_CHARACTER = 0,
        KIND_OPPONENT = 1,
        KIND_FUGITIVE = 2
    };
    // The pause after a respawn (s).
    static constexpr float kRespawnPause = 0.4f;

    // The character number is the driver base's owner value.
    CAIVehicleDriverOpponent(const VoskString& name, CVoskGameObjectType* type, std::int32_t difficulty,
                             std::int32_t kind, std::uint32_t character = 0);
    ~CAIVehicleDriverOpponent() override;

    void PrepareStandingStart(const CVoskGameFrameContext& context) override;
    void UpdateRacing(const CVoskGameFrameContext& context) override;
    void UpdateFinished(const CVoskGameFrameContext& context) override { UpdateRacing(context); }
    void UpdateRaceOver(const CVoskGameFrameContext& context) override { UpdateRacing(context); }
    void UpdateWrecked(const CVoskGameFrameContext& context) override { StopDriving(context); }

    // Goals and catch-up, then the name from [General] "Name".
    void CreateGoalManager() override;
    // The rivals' goals by name, else the game driver's.
    CAIGoal* CreateGoal(const VoskString& name, float weight) override;
    CVoskIniFile* GetIniFile() override;
    CVoskIniSection* GetGoalsSectionName() override;
    // The track's file when it holds all three catch-up sections, else the driver's own.
    CVoskIniFile* GetCatchupIniFile() override;
    virtual bool IsRacer() const { return m_iKind != KIND_FUGITIVE; }

    // The name of the driver's file ("AICharacter7.ini", "AIOpponent_Hard.ini", ...);
    // empty for an unknown kind or difficulty (reported).
    virtual VoskString GetIniFileName() const;
    const VoskString& GetDriverName() const { return m_kDriverName; }
    std::int32_t GetKind() const { return m_iKind; }
    std::uint32_t GetCharacter() const { return m_uiOwnerValue; }
    bool IsPausing() const { return m_bPausing; }
    float GetPhantomMaxSpeed() const { return m_fPhantomMaxSpeed; }
    float GetPhantomMaxOffset() const { return m_fPhantomMaxOffset; }

protected:
    VoskString m_kDriverName = VoskString("Unknown");
    std::int32_t m_iKind;
    float m_fPauseDuration = 0.0f;
    float m_fPauseEnd = -1.0f;
    float m_fPauseRemaining = 1.0f;
    bool m_bPausing = true;
    float m_fRevElapsed = 0.0f;
    bool m_bRevNewCycle = true;
    float m_fRevOffTime = 0.0f;
    float m_fRevOnTime = 0.0f;
    float m_fPhantomMaxSpeed = 20.0f;
    float m_fPhantomMaxOffset = 100.0f;
    CVoskRCPtr<CVoskIniFile> m_spOwnIniFile;
};

// Drives a player's car after the race: an opponent configured by
// "AIAutoPilot.ini".
class CAppAIAutoPilot : public CAIVehicleDriverOpponent {
public:
    CAppAIAutoPilot(const VoskString& name, CVoskGameObjectType* type);
    ~CAppAIAutoPilot() override;
    VoskString GetIniFileName() const override { return VoskString("AIAutoPilot.ini"); }

    // The autopilot "AutoPilot<racer id>" for the car, its settings read for
    // the car's physics template; it drives nothing until it takes over.
    static CAppAIAutoPilot* MakeFor(CAppPlayerVehicle& car, CVoskGameObjectType* type);
    // Takes the car of the driver through the controller (made for that car):
    // the race's strategy with automatic gears and the pilot's drive system,
    // the pilot in the level and in the driver's places of the racer lists,
    // the driver marked for removal.
    void TakeOver(CRaceGameLevel& level, CVoskGameObject* driver, CVehicleController& controller);
};
