#include "race/cameras/AppCameraControllers.h"

#include "effects/EffectAnimationController.h"
#include "engine/animation/NiKeyframeController.h"
#include "race/cameras/AppCameraPropertyAnimation.h"
#include "race/cameras/AppCameraPropertyOverlay.h"
#include "trackside/RaceGameObjectAnimation.h"

#include <algorithm>

CAppVehicleCameraController::CAppVehicleCameraController(const VoskString& name, CVoskGameObject* car)
    : CVoskCameraController(name), m_kCar(car)
{
}

void CAppCountdownCameraController::OnActivateHook(const CVoskGameFrameContext&)
{
    m_bStarted = true;
    m_spOverlay = FindProperty("Overlay");
    if (auto* overlay = dynamic_cast<CAppCameraPropertyOverlay*>(m_spOverlay.Get()))
        overlay->RequestCountdown();
}

bool CAppCountdownCameraController::IsFinished() const
{
    if (!m_bStarted)
        return false;
    auto* overlay = dynamic_cast<CAppCameraPropertyOverlay*>(m_spOverlay.Get());
    return !overlay || (overlay->GetCountdownState() == CAppCameraPropertyOverlay::COUNTDOWN_IDLE &&
                        !overlay->IsCountdownRequested());
}

CAppIntroCameraController::CAppIntroCameraController(const VoskString& name,
                                                     const CVoskArray<CEffectAnimationController*>& intros)
    : CVoskCameraController(name)
{
    for (std::uint32_t i = 0; i < intros.GetSize(); ++i)
        m_aIntros.Add(CVoskGameObjectWeak(intros[i]));
}

void CAppIntroCameraController::Update(const CVoskGameFrameContext& frame, CVoskNiCamera* camera)
{
    m_fNow = frame.m_fTime;
    CVoskCameraController::Update(frame, camera);
}

void CAppIntroCameraController::OnActivateHook(const CVoskGameFrameContext& frame)
{
    m_fStartTime = frame.m_fTime;
    m_fNow = frame.m_fTime;
    auto* property = dynamic_cast<CAppCameraPropertyAnimation*>(FindProperty("Animation"));
    auto* intro =
        m_aIntros.GetSize() ? dynamic_cast<CEffectAnimationController*>(m_aIntros[0].Get()) : nullptr;
    if (!property || !intro)
        return;
    property->SetIntro(intro);
    m_bHasIntro = true;
}

bool CAppIntroCameraController::IsFinished() const
{
    auto* intro =
        m_aIntros.GetSize() ? dynamic_cast<CEffectAnimationController*>(m_aIntros[0].Get()) : nullptr;
    if (!m_bHasIntro || !intro)
        return true;
    // The intro's flight ends at its animation's last key.
    float begin = 0.0f;
    float end = 0.0f;
    float frequency = 1.0f;
    for (std::uint32_t i = 0; i < intro->GetControllerCount(); ++i)
        if (NiTimeController* keys = intro->GetController(i)) {
            if (i == 0 || keys->GetBeginKeyTime() < begin)
                begin = keys->GetBeginKeyTime();
            end = std::max(end, keys->GetEndKeyTime());
            if (i == 0 && keys->GetFrequency() > 0.0f)
                frequency = keys->GetFrequency();
        }
    if (frequency * intro->GetAnimationTime() >= end)
        return true;
    // A looped or backward animation never reaches its last key: the flight
    // ends once its length has passed.
    return m_fNow - m_fStartTime >= (end - begin) / frequency;
}

CAppLineUpCameraController::CAppLineUpCameraController(const VoskString& name,
                                                       CVoskGameObjectIntroCameraAnimation* animation,
                                                       CVoskGameObject* car)
    : CVoskCameraController(name), m_kAnimation(animation), m_kCar(car)
{
}

CVoskGameObjectIntroCameraAnimation* CAppLineUpCameraController::GetAnimation() const
{
    return dynamic_cast<CVoskGameObjectIntroCameraAnimation*>(m_kAnimation.Get());
}

void CAppLineUpCameraController::OnActivateHook(const CVoskGameFrameContext&)
{
    auto* property = dynamic_cast<CAppCameraPropertyLineUpAnimation*>(FindProperty("Animation"));
    m_spProperty = property;
    CVoskGameObjectIntroCameraAnimation* animation = GetAnimation();
    if (!property)
        return;
    property->SetWatched(m_kCar.Get());
    if (animation) {
        property->SetAnimation(animation);
        m_bHadAnimation = true;
    }
}

void CAppLineUpCameraController::OnDeactivateHook(const CVoskGameFrameContext&) { m_spProperty.Release(); }

bool CAppLineUpCameraController::IsFinished() const
{
    CVoskGameObjectIntroCameraAnimation* animation = GetAnimation();
    NiAVObject* node = animation ? animation->GetNode() : nullptr;
    if (!node || !node->FindControllerOfType(&NiKeyframeController::ms_kTypeRecord))
        return true;
    auto* property = dynamic_cast<CAppCameraPropertyLineUpAnimation*>(m_spProperty.Get());
    return property && property->IsDone();
}
