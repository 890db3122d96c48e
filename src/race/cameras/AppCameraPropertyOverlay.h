// The heads-up display of a view: its HUD level chosen by player mode, play
// mode and player number, the indicator groups of the car's role, and the
// start countdown (three counted steps and a final one, with their sounds).
// Also the name lists of the player modes, play modes and player roles.
#pragma once

#include "foundation/VoskIntPair.h"
#include "race/cameras/CameraFramework.h"

class CAppOverlayLevelBase;
class CGameRunSettings;

namespace AppDataType {

// "Player mode": "Single player" 0, "Two player" 1.
class CPlayerModePairList : public CVoskIntPairList {
public:
    CPlayerModePairList();
};
// "Play Mode": "Race" 0, "TimeTrial" 1, "Duel" 2, "VersusCop" 3.
class CPlayModePairList : public CVoskIntPairList {
public:
    CPlayModePairList();
};
// "Player Role": "Racer" 0 .. "Endurance" 6.
class CPlayerRolePairList : public CVoskIntPairList {
public:
    CPlayerRolePairList();
};

} // namespace AppDataType

class CAppCameraPropertyOverlay : public CVoskCameraPropertyStatic {
public:
    enum : std::int32_t {
        COUNTDOWN_COUNTING = 0,
        COUNTDOWN_FINAL = 1,
        COUNTDOWN_IDLE = 2
    };

    explicit CAppCameraPropertyOverlay(CVoskGameObject* car);
    ~CAppCameraPropertyOverlay() override;

    // Starts the countdown when it was requested.
    void OnActivate(const CVoskGameFrameContext& frame, CVoskNiCamera* camera) override;
    // The countdown step, then the HUD level's update (also while hidden).
    void Update(const CVoskGameFrameContext& frame, CVoskNiCamera* camera) override;
    // The HUD level's passes while visible.
    void PostRender(const CVoskGameFrameContext& frame, std::int32_t pass, CVoskNiCamera* camera) override;
    // The HUD scene and the indicator groups; without a player car in a race
    // level, or with a mode or role not in its list, there is no HUD.
    void Load(CVoskIniFile* ini) override;

    void RequestCountdown() { m_bCountdownRequested = true; }
    void SetCountdownState(std::int32_t state) { m_iCountdownState = state; }
    void SetVisible(bool on) { m_bVisible = on; }
    bool IsVisible() const { return m_bVisible; }
    // The game-run settings the modes come from (the data manager's when unset).
    void SetRunSettings(CGameRunSettings* settings) { m_pkRunSettings = settings; }

    // Null without a player car, modes or an installed overlay maker.
    CAppOverlayLevelBase* GetOverlayLevel() const { return m_spLevel.Get(); }
    // The overlay scene chosen at the last Load.
    const VoskString& GetSceneFileName() const { return m_sSceneFile; }
    bool IsCountdownRequested() const { return m_bCountdownRequested; }
    std::int32_t GetCountdownState() const { return m_iCountdownState; }
    std::int32_t GetStepsDone() const { return m_iStepsDone; }
    float GetFractionLeft() const { return m_fFractionLeft; }

private:
    void StepCountdown(const CVoskGameFrameContext& frame);

    CVoskGameObjectWeak m_kCar;
    CVoskRCPtr<CAppOverlayLevelBase> m_spLevel;
    VoskString m_sSceneFile;
    CGameRunSettings* m_pkRunSettings = nullptr;
    bool m_bCountdownRequested = false;
    bool m_bVisible = true;
    float m_fStepLength = -1.0f;
    float m_fStepEndTime = -1.0f;
    float m_fFractionLeft = 1.0f;
    bool m_bStepRunning = true;
    std::int32_t m_iStepsDone = 0;
    std::int32_t m_iCountdownState = COUNTDOWN_IDLE;
};
