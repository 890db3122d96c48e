// The two authored camera flights before a race: the track's intro (the
// camera on the animated node "IntroCamera", looking at "IntroCamera.Target")
// and the line-up (the camera kept at the animated node's offset from the
// car, looking at the car, until the animation's last key).
#pragma once

#include "engine/scene/NiAVObject.h"
#include "race/cameras/CameraFramework.h"

class CEffectAnimationController;
class CVoskGameObjectIntroCameraAnimation;

class CAppCameraPropertyAnimation : public CVoskCameraPropertyDynamicFollowOutside {
public:
    CAppCameraPropertyAnimation() : CVoskCameraPropertyDynamicFollowOutside(VoskString("Animation")) {}

    // Rewinds, enables and activates the intro effect.
    void OnActivate(const CVoskGameFrameContext& frame, CVoskNiCamera* camera) override;
    // Disables and deactivates it.
    void OnDeactivate(const CVoskGameFrameContext& frame, CVoskNiCamera* camera) override;
    void Update(const CVoskGameFrameContext& frame, CVoskNiCamera* camera) override;

    // Given by the intro controller; the nodes are looked up below the
    // object's node. Null forgets the intro.
    void SetIntro(CEffectAnimationController* intro);
    CEffectAnimationController* GetIntro() const;
    NiAVObject* GetCameraNode() const { return m_spCameraNode; }
    NiAVObject* GetTargetNode() const { return m_spTargetNode; }

private:
    CVoskGameObjectWeak m_kIntro;
    NiPointer<NiAVObject> m_spCameraNode;
    NiPointer<NiAVObject> m_spTargetNode;
};

class CAppCameraPropertyLineUpAnimation : public CVoskCameraPropertyDynamicFollowOutside {
public:
    CAppCameraPropertyLineUpAnimation() : CVoskCameraPropertyDynamicFollowOutside(VoskString("Animation")) {}

    // Starts the line-up animation.
    void OnActivate(const CVoskGameFrameContext& frame, CVoskNiCamera* camera) override;
    // Forgets the animation object.
    void OnDeactivate(const CVoskGameFrameContext& frame, CVoskNiCamera* camera) override;
    void Update(const CVoskGameFrameContext& frame, CVoskNiCamera* camera) override;

    void SetAnimation(CVoskGameObjectIntroCameraAnimation* animation);
    CVoskGameObjectIntroCameraAnimation* GetAnimation() const;
    void SetWatched(CVoskGameObject* watched) { m_kWatched = watched; }
    CVoskGameObject* GetWatched() const { return m_kWatched.Get(); }
    bool IsDone() const { return m_bDone; }
    // Marks the line-up as over (an animation that can never end it).
    void SetDone() { m_bDone = true; }

private:
    CVoskGameObjectWeak m_kAnimation;
    bool m_bDone = false;
    CVoskGameObjectWeak m_kWatched;
};
