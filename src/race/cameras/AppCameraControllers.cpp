/*
 * Camera modes of a race look up one of their properties by name when activated, hand it the car,
 * effect or animation to show, and report through IsFinished when the mode is over. The countdown
 * and line-up modes keep that property from OnActivate to OnDeactivate and ask it for progress,
 * while the intro works out its end from the effect's key times and the clock. Cars, intro effects
 * and the line-up object are held weakly and cast again at each use, so an object that has gone
 * reads as null.
 */
#include "race/cameras/AppCameraControllers.h"

#include "effects/EffectAnimationController.h"
#include "engine/animation/NiKeyframeController.h"
#include "gamedata/GameRunSettings.h"
#include "race/cameras/AppCameraPropertyAnimation.h"
#include "race/cameras/AppCameraPropertyOverlay.h"
#include "race/cameras/CameraStaticProperties.h"
#include "trackside/RaceGameObjectAnimation.h"
#include "vehicle/player/AppPlayerVehicle.h"

#include <algorithm>

CAppVehicleCameraController::CAppVehicleCameraController(const VoskString& name, CVoskGameObject* car)
    : CVoskCameraController(name), m_kCar(car)
{
}

void CAppVehicleCameraController::OnActivate(const CVoskGameFrameContext&, CVoskNiCamera*)
{
    auto* manager =
        dynamic_cast<CVoskCameraPropertyStaticVisibilityManager*>(FindPropertyByName("VizManager"));
    // Without run settings the mirror keeps its state here, although OnDeactivate still turns it
    // off.
    if (!manager || !m_pkRunSettings)
        return;
    auto* player = dynamic_cast<CAppPlayerVehicle*>(m_kCar.Get());
    // A car that has gone, or is no CAppPlayerVehicle, counts as a racer, so the mirror still
    // comes on in player mode 0.
    const std::int32_t role = player ? player->GetRaceInfo().m_iRole : CAppPlayerVehicleInfo::ROLE_RACER;
    // Player mode 0 with any other role, and player modes above 1, match neither branch and leave
    // the mirror as it was.
    if (m_pkRunSettings->m_uiPlayerMode == 0 &&
        (role == CAppPlayerVehicleInfo::ROLE_RACER || role == CAppPlayerVehicleInfo::ROLE_COP))
        manager->SetMirrorEnabled(true);
    else if (m_pkRunSettings->m_uiPlayerMode == 1)
        manager->SetMirrorEnabled(false);
}

void CAppVehicleCameraController::OnDeactivate(const CVoskGameFrameContext&, CVoskNiCamera*)
{
    // This depends on neither role nor run settings, so the mirror never stays on for the view
    // that follows.
    if (auto* manager =
            dynamic_cast<CVoskCameraPropertyStaticVisibilityManager*>(FindPropertyByName("VizManager")))
        manager->SetMirrorEnabled(false);
}

CAppCountdownCameraController::CAppCountdownCameraController(const VoskString& name, CVoskGameObject* car)
    : CVoskCameraController(name), m_kCar(car)
{
}

void CAppCountdownCameraController::OnActivate(const CVoskGameFrameContext&, CVoskNiCamera*)
{
    // The property is kept whatever its type; IsFinished repeats the cast, and a property that is
    // no overlay ends the mode at once.
    m_spOverlay = FindPropertyByName("Overlay");
    if (auto* overlay = dynamic_cast<CAppCameraPropertyOverlay*>(m_spOverlay.Get()))
        overlay->RequestCountdown();
}

void CAppCountdownCameraController::OnDeactivate(const CVoskGameFrameContext&, CVoskNiCamera*)
{
    m_spOverlay.Release();
}

bool CAppCountdownCameraController::IsFinished() const
{
    // Done as the third count ends: the race starts with GO, whose sign the
    // overlay shows on for its last second over the racing view.
    auto* overlay = dynamic_cast<CAppCameraPropertyOverlay*>(m_spOverlay.Get());
    // The request made in OnActivate is the only progress the mode tracks: it runs for as long as
    // the overlay still reports it.
    return !overlay || !overlay->IsCountdownRequested();
}

CAppIntroCameraController::CAppIntroCameraController(const VoskString& name,
                                                     const CVoskArray<CEffectAnimationController*>& intros)
    : CVoskCameraController(name)
{
    // All intros are stored, but OnActivate and IsFinished use only the first.
    for (std::uint32_t i = 0; i < intros.GetSize(); ++i)
        m_aIntros.Add(CVoskGameObjectWeak(intros[i]));
}

void CAppIntroCameraController::OnUpdate(const CVoskGameFrameContext& frame, CVoskNiCamera*)
{
    // IsFinished receives no frame, so the latest time is kept here for its elapsed-time test.
    m_fNow = frame.m_fTime;
}

void CAppIntroCameraController::OnActivate(const CVoskGameFrameContext& frame, CVoskNiCamera*)
{
    // Both times start equal, so the elapsed time is 0 until the first update, even when the mode
    // is activated again.
    m_fStartTime = frame.m_fTime;
    m_fNow = frame.m_fTime;
    auto* property = dynamic_cast<CAppCameraPropertyAnimation*>(FindPropertyByName("Animation"));
    m_spProperty = property;
    auto* intro =
        m_aIntros.GetSize() ? dynamic_cast<CEffectAnimationController*>(m_aIntros[0].Get()) : nullptr;
    // Both the property and the effect are needed; with either one missing, IsFinished returns
    // true at once.
    m_bHasIntro = property && intro;
    if (m_bHasIntro)
        property->SetIntro(intro);
}

void CAppIntroCameraController::OnDeactivate(const CVoskGameFrameContext&, CVoskNiCamera*)
{
    m_spProperty.Release();
}

bool CAppIntroCameraController::IsFinished() const
{
    // The effect is fetched anew because it may have been removed since the activation, which also
    // ends the flight.
    auto* intro =
        m_aIntros.GetSize() ? dynamic_cast<CEffectAnimationController*>(m_aIntros[0].Get()) : nullptr;
    if (IsSuspended() || !m_bHasIntro || !intro ||
        intro->GetState() == CEffectAnimationController::STATE_STOPPED)
        return true;
    // The intro's flight ends at its animation's last key.
    float begin = 0.0f;
    float end = 0.0f;
    float frequency = 1.0f;
    // The span covers the controllers together: keys from 1 to 4 and from 0 to 6 give begin 0 and
    // end 6. Only the first controller sets the frequency, and only a positive one, so the
    // division below never meets zero.
    for (std::uint32_t i = 0; i < intro->GetControllerCount(); ++i)
        if (NiTimeController* keys = intro->GetController(i)) {
            if (i == 0 || keys->GetBeginKeyTime() < begin)
                begin = keys->GetBeginKeyTime();
            end = std::max(end, keys->GetEndKeyTime());
            if (i == 0 && keys->GetFrequency() > 0.0f)
                frequency = keys->GetFrequency();
        }
    // Multiplying by the frequency turns animation time into key time. With keys from 1 to 7 and
    // frequency 2, this test holds from animation time 3.5, while the one below holds once 3 has
    // passed since the activation.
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

void CAppLineUpCameraController::OnActivate(const CVoskGameFrameContext&, CVoskNiCamera*)
{
    auto* property = dynamic_cast<CAppCameraPropertyLineUpAnimation*>(FindPropertyByName("Animation"));
    m_spProperty = property;
    if (!property)
        return;
    // The car is handed over even when there is no animation object to go with it.
    property->SetWatched(m_kCar.Get());
    if (CVoskGameObjectIntroCameraAnimation* animation = GetAnimation())
        property->SetAnimation(animation);
}

// The line-up plays once a race.
void CAppLineUpCameraController::OnDeactivate(const CVoskGameFrameContext&, CVoskNiCamera*)
{
    m_spProperty.Release();
    // From here on GetAnimation returns null, so a later activation hands over no animation and
    // IsFinished returns true at once.
    m_kAnimation.Reset();
}

bool CAppLineUpCameraController::IsFinished() const
{
    CVoskGameObjectIntroCameraAnimation* animation = GetAnimation();
    NiAVObject* node = animation ? animation->GetNode() : nullptr;
    if (!node || !node->FindControllerOfType(&NiKeyframeController::ms_kTypeRecord))
        return true;
    auto* property = dynamic_cast<CAppCameraPropertyLineUpAnimation*>(m_spProperty.Get());
    return property && property->IsDone();
}
