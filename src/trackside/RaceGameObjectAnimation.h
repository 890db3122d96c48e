// Game objects that play the keyframe animations of a track's scene file: the
// race animation ("Animation") plays in game time and stops on any event; the
// intro camera animation ("IntroCameraAnimation") flies the camera path once
// when the line-up camera starts it; the time-controlled animation
// ("GOTimeControllerAnimation") runs forwards, backwards, looped or with game
// time over a frame range, switched by "on", "off" and "toggle".
#pragma once

#include "engine/core/NiRefObject.h"
#include "foundation/VoskArray.h"
#include "level/VoskGameObject.h"
#include "level/VoskGameObjectType.h"
#include "trackside/FadeTimer.h"

#include <cstdint>

class NiNode;
class NiTimeController;

// Gives every filled child slot of the node the alpha: its material property
// takes the alpha, its alpha property blends by source alpha; the child's
// property state is brought up to date.
void SetChildrenAlpha(NiNode* node, float alpha);

class CVoskRaceGameObjectAnimation : public CVoskGameObject {
public:
    CVoskRaceGameObjectAnimation(const VoskString& name, CVoskGameObjectType* type);

    void Update(const CVoskGameFrameContext& context) override;
    // Any event stops the node's first controller.
    void HandleEvent(CVoskGameObject* sender, const VoskString& event) override;
};

class CVoskRaceGameObjectAnimationType : public CVoskGameObjectType {
public:
    CVoskRaceGameObjectAnimationType();
    explicit CVoskRaceGameObjectAnimationType(const VoskString& name);

    CVoskGameObject* CreateObject(NiAVObject* node, CVoskIniFile* nodeIni, CVoskGameLevel* level,
                                  CApplication* application) override;
    CVoskGameObject* NewObject(const VoskString& name) override;
    const char* GetClassName() const override { return "CVoskRaceGameObjectAnimationType"; }
};

class CVoskGameObjectIntroCameraAnimation : public CVoskRaceGameObjectAnimation {
public:
    using CVoskRaceGameObjectAnimation::CVoskRaceGameObjectAnimation;

    void Update(const CVoskGameFrameContext& context) override;

    // Called by the line-up camera.
    void Play() { m_ucPlaying = 1; }
    float GetTime() const { return m_fTime; }
    bool IsPlaying() const { return m_ucPlaying != 0; }
    float GetEndTime() const { return m_fEndTime; }

private:
    float m_fTime = 0.0f;
    std::uint8_t m_ucPlaying = 0;
    float m_fEndTime = 0.0f;
};

class CVoskGameObjectIntroCameraAnimationType : public CVoskRaceGameObjectAnimationType {
public:
    CVoskGameObjectIntroCameraAnimationType();

    CVoskGameObject* CreateObject(NiAVObject* node, CVoskIniFile* nodeIni, CVoskGameLevel* level,
                                  CApplication* application) override;
    CVoskGameObject* NewObject(const VoskString& name) override;
    const char* GetClassName() const override { return "CVoskGameObjectIntroCameraAnimationType"; }
};

class CGOTimeControllerAnimation : public CVoskGameObject {
public:
    enum EAnimType : std::int32_t {
        ANIM_FORWARDS = 0,
        ANIM_BACKWARDS = 1,
        ANIM_LOOPED = 2,
        ANIM_STOPPED = 3,
        ANIM_GAME_TIME = 4,
    };

    CGOTimeControllerAnimation(const VoskString& name, CVoskGameObjectType* type);
    ~CGOTimeControllerAnimation() override;

    void Update(const CVoskGameFrameContext& context) override;
    void HandleEvent(CVoskGameObject* sender, const VoskString& event) override;

    // Collects the controllers of the node's subtree and reads section
    // "Animation" of the node text.
    void SetUp(NiAVObject* node, CVoskIniFile* nodeIni);

    void Enable() { m_ucEnabled = 1; }
    bool IsEnabled() const { return m_ucEnabled != 0; }
    bool UpdatesAlways() const { return m_ucUpdateAlways != 0; }
    bool IsLifeTimeRunning() const { return m_ucLifeTimeRunning != 0; }
    std::int32_t GetAnimType() const { return m_iAnimType; }
    float GetAnimationTime() const { return m_fAnimationTime; }
    float GetStartTime() const { return m_fStartTime; }
    float GetEndTime() const { return m_fEndTime; }
    float GetLifeTime() const { return m_fLifeTime; }
    std::uint32_t GetControllerCount() const { return m_aControllers.GetSize(); }
    NiTimeController* GetController(std::uint32_t i) const { return m_aControllers[i]; }

private:
    // The first controller's frequency (1.0 without controllers).
    float GetFrequency() const;

    CVoskArray<NiPointer<NiTimeController>> m_aControllers;
    std::uint8_t m_ucEnabled = 0;
    std::uint8_t m_ucLifeTimeRunning = 0;
    std::uint8_t m_ucUpdateAlways = 0;
    SFadeTimer m_kLifeTimer;
    float m_fLifeTime = 0.0f;
    float m_fAnimationTime = 0.0f;
    std::int32_t m_iAnimType = ANIM_GAME_TIME;
    float m_fStartTime = 0.0f;
    float m_fEndTime = 0.0f;
};

class CGOTimeControllerAnimationType : public CVoskGameObjectType {
public:
    CGOTimeControllerAnimationType();

    CVoskGameObject* CreateObject(NiAVObject* node, CVoskIniFile* nodeIni, CVoskGameLevel* level,
                                  CApplication* application) override;
    CVoskGameObject* NewObject(const VoskString& name) override;
    const char* GetClassName() const override { return "CGOTimeControllerAnimationType"; }
};
