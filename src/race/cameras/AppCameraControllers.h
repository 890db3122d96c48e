// The race's camera modes: the countdown, the car views ("Race", "Bumber
// cam", "TotalLoss"), the track's intro, the line-up and the finish view.
// Their activation hooks hand their properties the objects they show.
#pragma once

#include "foundation/VoskArray.h"
#include "race/cameras/CameraFramework.h"

class CEffectAnimationController;
class CVoskGameObjectIntroCameraAnimation;

// A mode that watches one car (held weakly).
class CAppVehicleCameraController : public CVoskCameraController {
public:
    CAppVehicleCameraController(const VoskString& name, CVoskGameObject* car);
    CVoskGameObject* GetCar() const { return m_kCar.Get(); }

private:
    CVoskGameObjectWeak m_kCar;
};

// The countdown view: its activation asks the "Overlay" property for the
// countdown.
class CAppCountdownCameraController : public CAppVehicleCameraController {
public:
    using CAppVehicleCameraController::CAppVehicleCameraController;
    // Once activated, when the overlay's countdown has run its four steps
    // (at once without an overlay).
    bool IsFinished() const override;

protected:
    void OnActivateHook(const CVoskGameFrameContext& frame) override;

private:
    CVoskRCPtr<CVoskCameraProperty> m_spOverlay;
    bool m_bStarted = false;
};

// The finish view.
class CAppReplayCameraController : public CAppVehicleCameraController {
public:
    using CAppVehicleCameraController::CAppVehicleCameraController;
};

// The track's intro flight: hands its "Animation" property the first intro
// effect; finished when the effect's animation has reached its last key (or,
// for an animation that loops or runs backwards, once the flight's length has
// passed since the activation), at once without an intro.
class CAppIntroCameraController : public CVoskCameraController {
public:
    CAppIntroCameraController(const VoskString& name, const CVoskArray<CEffectAnimationController*>& intros);
    void Update(const CVoskGameFrameContext& frame, CVoskNiCamera* camera) override;
    bool HasIntro() const { return m_bHasIntro; }
    bool IsFinished() const override;
    std::uint32_t GetIntroCount() const { return m_aIntros.GetSize(); }

protected:
    void OnActivateHook(const CVoskGameFrameContext& frame) override;

private:
    CVoskArray<CVoskGameObjectWeak> m_aIntros;
    bool m_bHasIntro = false;
    float m_fStartTime = 0.0f;
    float m_fNow = 0.0f;
};

// The line-up around the car: hands its "Animation" property the line-up
// animation object and the car. Finished when the property is done, and at
// once when there is no line-up object or its node has no keyframes (the
// line-up could never end then).
class CAppLineUpCameraController : public CVoskCameraController {
public:
    CAppLineUpCameraController(const VoskString& name, CVoskGameObjectIntroCameraAnimation* animation,
                               CVoskGameObject* car);
    bool IsFinished() const override;
    CVoskGameObjectIntroCameraAnimation* GetAnimation() const;

protected:
    void OnActivateHook(const CVoskGameFrameContext& frame) override;
    void OnDeactivateHook(const CVoskGameFrameContext& frame) override;

private:
    CVoskGameObjectWeak m_kAnimation;
    CVoskGameObjectWeak m_kCar;
    CVoskRCPtr<CVoskCameraProperty> m_spProperty;
    bool m_bHadAnimation = false;
};
