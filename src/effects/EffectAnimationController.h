// The animation controller effect: plays the time controllers of its node's
// subtree (those of subtrees that belong to another animation controller
// excepted) under the effect's enabled state, with start and stop delays that
// may ramp the speed, a maximum play time, and either the game clock or a
// frame range of its own played forwards, backwards or looped.
#pragma once

#include "effects/Effect.h"
#include "engine/scene/NiTimeController.h"

#include <cstdint>

class CEffectAnimationController : public CEffect {
public:
    enum State : std::int32_t {
        STATE_START_DELAY = 0,
        STATE_PLAYING = 1,
        STATE_STOP_DELAY = 2,
        STATE_STOPPED = 3,
    };
    enum AnimType : std::int32_t {
        ANIM_FORWARDS = 0,
        ANIM_BACKWARDS = 1,
        ANIM_LOOPED = 2,
        ANIM_NONE = 3,
        ANIM_GAME_TIME = 4,
    };
    static constexpr float kFramesPerSecond = 30.0f;

    using CEffect::CEffect;
    ~CEffectAnimationController() override;

    void Update(const CVoskGameFrameContext& context) override;
    bool TestVisibility(NiAVObject* node, NiCamera* camera) override;
    void HandleEvent(CVoskGameObject* sender, const VoskString& event) override;
    void OnEnabledChanged() override;
    bool NeedsUpdate() const override;

    // Animation time 0 and the subtree posed there.
    void ResetAnimation();

    // Collects the controllers below the node (see the type) and, with any
    // found, reads [Animation]; the effect is ready afterwards.
    void Setup(NiAVObject* node, CVoskIniFile* ini, CVoskGameLevel* level);

    bool IsReady() const { return m_ucReady != 0; }
    std::int32_t GetState() const { return m_iState; }
    std::int32_t GetAnimType() const { return m_iAnimType; }
    float GetAnimationTime() const { return m_fAnimationTime; }
    float GetPlayTime() const { return m_fPlayTime; }
    float GetStopDelay() const { return m_fStopDelay; }
    float GetStartDelay() const { return m_fStartDelay; }
    float GetRangeStart() const { return m_fRangeStart; }
    float GetRangeEnd() const { return m_fRangeEnd; }
    const SEffectTimer& GetDelayTimer() const { return m_kTimer; }
    std::uint32_t GetControllerCount() const { return m_aControllers.GetSize(); }
    NiTimeController* GetController(std::uint32_t i) const { return m_aControllers[i]; }

private:
    void Advance(const CVoskGameFrameContext& context);
    void ReadAnimationSettings(CVoskIniFile* ini);
    void UpdateSubtree(float time);
    // Stopped: the timer reset and the enabled flag cleared (with its hook).
    void Stop();

    CVoskArray<NiPointer<NiTimeController>> m_aControllers;
    std::uint8_t m_ucUpdateAlways = 1;
    std::uint8_t m_ucStopDelayProgressive = 1;
    std::uint8_t m_ucStartDelayProgressive = 1;
    std::uint8_t m_ucReady = 0;
    std::int32_t m_iState = STATE_START_DELAY;
    SEffectTimer m_kTimer;
    float m_fStopDelay = 0.0f;
    float m_fStartDelay = 0.0f;
    float m_fAnimationTime = 0.0f;
    float m_fMaxAnimationTime = -1.0f;
    float m_fPlayTime = 0.0f;
    float m_fLastFrameTime = -1.0f;
    std::int32_t m_iAnimType = ANIM_GAME_TIME;
    float m_fRangeStart = 0.0f;
    float m_fRangeEnd = 0.0f;
};

class CEffectAnimationControllerType : public CEffectType {
public:
    CEffectAnimationControllerType();
    CVoskGameObject* NewObject(const VoskString& name) override;
    bool OwnsNodeAnimations(NiAVObject*) const override { return true; }
    const char* GetClassName() const override { return "CEffectAnimationControllerType"; }

protected:
    bool CreateOwnParts(CEffect* effect, NiAVObject* node, CVoskIniFile* ini, CVoskGameLevel* level,
                        CApplication* application) override;
};
