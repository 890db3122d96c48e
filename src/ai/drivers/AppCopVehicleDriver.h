// The police cars' driver: the cops waiting at a track's cop places and the
// chase cops of a "VersusCop" race. A game AI driver with the cops' goals
// (patrol, stand still, push, bash, break free) from a per-kind and
// per-difficulty file; it is parked when its goals are set up and becomes
// active on its first racing frame, so its goals first run on the second.
#pragma once

#include "ai/drivers/AppAIVehicleDriver.h"

#include <cstdint>

class CAppCopVehicleDriver : public CAppAIVehicleDriver {
public:
    enum Kind : std::int32_t {
        KIND_TRACK = 0,
        KIND_CHASE = 1
    };
    enum CopState : std::int32_t {
        COP_NONE = 0,
        COP_PARKED = 1,
        COP_ACTIVE = 2
    };
    // A car put back less than this long ago is not put back again (s).
    static constexpr float kRespawnGuard = 0.4f;

    // The cop's number is the driver base's owner value.
    CAppCopVehicleDriver(const VoskString& name, CVoskGameObjectType* type, std::int32_t difficulty,
                         std::int32_t kind, std::uint32_t number = 0);
    ~CAppCopVehicleDriver() override;

    bool IsCop() const override { return true; }
    // The headlights follow the level's night, then the game AI's update.
    void Update(const CVoskGameFrameContext& context) override;
    // The car is held before the start.
    void PrepareStandingStart(const CVoskGameFrameContext& context) override { StopCop(context); }
    void UpdateRacing(const CVoskGameFrameContext& context) override;
    void UpdateFinished(const CVoskGameFrameContext& context) override { UpdateRacing(context); }
    void UpdateRaceOver(const CVoskGameFrameContext& context) override { UpdateRacing(context); }
    void UpdateWrecked(const CVoskGameFrameContext& context) override { StopCop(context); }

    // "StandStill" of [Cops], the goals and catch-up, the cops' further keys;
    // defaults the file lacked are reported and the cop parked.
    void CreateGoalManager() override;
    // The cops' goals by name; "StandStill" only with the stand-still setting.
    CAIGoal* CreateGoal(const VoskString& name, float weight) override;
    CVoskIniFile* GetIniFile() override;
    CVoskIniSection* GetGoalsSectionName() override;
    CVoskIniFile* GetCatchupIniFile() override { return GetIniFile(); }

    // Parked or active by state (nothing before the goals are set up).
    virtual void UpdateState(const CVoskGameFrameContext& context);
    virtual bool IsTargetInView() const { return true; }
    // Active: the stuck and upside-down counts start afresh.
    void Activate();
    // Holds the car, clears the siren and lets go of the chased car.
    void StopCop(const CVoskGameFrameContext& context);

    // "AICopsFBI_Normal.ini", "AICopChase_Easy.ini", ...; an unknown kind or
    // difficulty gives an empty name (reported).
    VoskString GetIniFileName() const;
    bool IsStandStill() const { return m_bStandStill; }
    bool HasBeenActive() const { return m_bHasBeenActive; }
    std::int32_t GetCopState() const { return m_iCopState; }
    std::int32_t GetKind() const { return m_iKind; }
    const VoskString& GetCopName() const { return m_kCopName; }

    // [Cops] and [Phantom] keys that steer nothing; kept with the file.
    std::int32_t m_iDebugDistance = 0;
    float m_fChanceSayClose = 0.0f;
    float m_fChanceSayLost = 0.0f;
    float m_fChanceSayTargeted = 0.0f;
    std::int32_t m_iMaxActiveCount = 3;
    float m_fMinVoiceTimeToPass = 5.0f;
    float m_fViewingDistance = 1000.0f;
    float m_fPhantomMaxSpeed = 20.0f;
    float m_fPhantomMaxOffset = 100.0f;

protected:
    virtual void OnParkedUpdate(const CVoskGameFrameContext& context) { (void)context; }
    virtual void OnActiveUpdate(const CVoskGameFrameContext& context) { (void)context; }

    std::int32_t m_iCopState = COP_NONE;
    std::int32_t m_iKind;
    bool m_bHasBeenActive = false;
    bool m_bStandStill = false;
    // The cop's own name, apart from its object's; empty until one is given.
    VoskString m_kCopName;
    CVoskRCPtr<CVoskIniFile> m_spCopIniFile;
};
