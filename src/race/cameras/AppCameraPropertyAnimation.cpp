/*
 * Moves the race camera along authored flights, one for the track's intro and one for the line-up.
 * Each property holds its animation object through a weak handle and casts it back on use, so a
 * frame has to cope with an object that is gone. Activation starts the animation, and Update then
 * copies the animated pose into the NiCamera. SetIntro or SetAnimation has to come before
 * activation, or nothing is started.
 */
#include "race/cameras/AppCameraPropertyAnimation.h"

#include "app/scene/VoskNiCamera.h"
#include "effects/EffectAnimationController.h"
#include "engine/animation/NiKeyframeController.h"
#include "engine/render/NiCamera.h"
#include "trackside/RaceGameObjectAnimation.h"

void CAppCameraPropertyAnimation::SetIntro(CEffectAnimationController* intro)
{
    m_kIntro = intro;
    // Cleared first, so a null intro or one without a node does not keep the nodes of the previous
    // one.
    m_spCameraNode = nullptr;
    m_spTargetNode = nullptr;
    if (NiAVObject* node = intro ? intro->GetNode() : nullptr) {
        m_spCameraNode = node->FindByName("IntroCamera");
        m_spTargetNode = node->FindByName("IntroCamera.Target");
    }
}

CEffectAnimationController* CAppCameraPropertyAnimation::GetIntro() const
{
    return dynamic_cast<CEffectAnimationController*>(m_kIntro.Get());
}

void CAppCameraPropertyAnimation::OnActivate(const CVoskGameFrameContext&, CVoskNiCamera*)
{
    CEffectAnimationController* intro = GetIntro();
    if (!intro)
        return;
    intro->ResetAnimation();
    intro->SetEnabled(true, false);
    intro->SetActive(true);
}

void CAppCameraPropertyAnimation::OnDeactivate(const CVoskGameFrameContext&, CVoskNiCamera*)
{
    CEffectAnimationController* intro = GetIntro();
    if (!intro)
        return;
    intro->SetEnabled(false, false);
    intro->SetActive(false);
}

void CAppCameraPropertyAnimation::Update(const CVoskGameFrameContext&, CVoskNiCamera* camera)
{
    NiCamera* view = camera ? camera->GetCamera() : nullptr;
    // Every read checked: an intro scene without its two nodes moves nothing.
    if (!GetIntro() || !m_spCameraNode || !m_spTargetNode || !view)
        return;
    const NiPoint3 c = m_spCameraNode->GetTranslate();
    const NiPoint3 t = m_spTargetNode->GetTranslate();
    // With both nodes at one point there is no direction to look along: the view keeps its
    // rotation and only moves.
    if ((t - c).SqrLength() > 0.0f)
        view->SetRotate(LookAtRotation(t - c));
    view->SetTranslate(c);
    view->Update(-1.0f, true);
}

void CAppCameraPropertyLineUpAnimation::SetAnimation(CVoskGameObjectIntroCameraAnimation* animation)
{
    m_kAnimation = animation;
}

CVoskGameObjectIntroCameraAnimation* CAppCameraPropertyLineUpAnimation::GetAnimation() const
{
    return dynamic_cast<CVoskGameObjectIntroCameraAnimation*>(m_kAnimation.Get());
}

void CAppCameraPropertyLineUpAnimation::OnActivate(const CVoskGameFrameContext&, CVoskNiCamera*)
{
    if (CVoskGameObjectIntroCameraAnimation* animation = GetAnimation())
        animation->Play();
}

void CAppCameraPropertyLineUpAnimation::OnDeactivate(const CVoskGameFrameContext&, CVoskNiCamera*)
{
    // A later activation plays nothing until SetAnimation is called again.
    m_kAnimation.Reset();
}

void CAppCameraPropertyLineUpAnimation::Update(const CVoskGameFrameContext&, CVoskNiCamera* camera)
{
    if (m_bDone)
        return;
    NiCamera* view = camera ? camera->GetCamera() : nullptr;
    CVoskGameObject* watched = m_kWatched.Get();
    NiAVObject* car = watched ? watched->GetNode() : nullptr;
    // Without the animation or its node there is no place for the camera:
    // the camera stays as it is.
    CVoskGameObjectIntroCameraAnimation* animation = GetAnimation();
    NiAVObject* node = animation ? animation->GetNode() : nullptr;
    if (!view || !car || !node)
        return;
    NiTimeController* keys = node->FindControllerOfType(&NiKeyframeController::ms_kTypeRecord);
    // At the last key the view stays in its previous pose. A node without a keyframe controller
    // does not end here; SetDone covers that case.
    if (keys && animation->GetTime() >= keys->GetEndKeyTime()) {
        m_bDone = true;
        return;
    }
    // The node's position, turned by its own rotation, serves as an offset from the car, so the
    // flight fits wherever the car stands.
    const NiPoint3 v = node->GetTranslate() * node->GetRotate().Inverted();
    const NiPoint3 p = car->GetTranslate() + v;
    // With an offset of (0, -10, 0), f is (0, 1, 0), n is (1, 0, 0) and w is (0, 0, 1): the view's
    // direction, right and up.
    const NiPoint3 f = CameraNormalize(car->GetTranslate() - p);
    const NiPoint3 n = CameraNormalize(NiPoint3(f.y, -f.x, 0.0f));
    const NiPoint3 w = CameraNormalize(n.Cross(f));
    NiMatrix3 rotation;
    rotation.SetColumns(f, w, n);
    view->SetRotate(rotation);
    view->SetTranslate(p);
    view->Update(0.0f, true);
}
