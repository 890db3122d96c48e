// The race's camera modes: the countdown, the car views ("Race", "Bumber
// cam", "TotalLoss"), the track's intro and the line-up. Their activation
// hooks hand their properties the objects they show. The finish view's
// replay is in AppReplayCameraController.h.
#pragma once

#include "foundation/VoskArray.h"
#include "race/cameras/CameraFramework.h"

class CEffectAnimationController;
class CGameRunSettings;
class CVoskGameObjectIntroCameraAnimation;

// A car view: turns the rear-view mirror on when it becomes current in a
// one-player race driven as racer or cop, off in a two-player race, and off
// whenever it is left.
class CAppVehicleCameraController : public CVoskCameraController {
public:
    CAppVehicleCameraController(const VoskString& name, CVoskGameObject* car);
    CVoskGameObject* GetCar() const { return m_kCar.Get(); }
    // The run settings whose player mode switches the mirror (the director
    // hands its own or the data manager's); without any the mirror keeps
    // its setting.
    void SetRunSettings(CGameRunSettings* settings) { m_pkRunSettings = settings; }

protected:
    void OnActivate(const CVoskGameFrameContext& frame, CVoskNiCamera* camera) override;
    void OnDeactivate(const CVoskGameFrameContext& frame, CVoskNiCamera* camera) override;

private:
    CVoskGameObjectWeak m_kCar;
    CGameRunSettings* m_pkRunSettings = nullptr;
};

// The countdown view: its activation asks the "Overlay" property for the
// countdown; finished once the overlay's countdown has run (at once without
// an overlay).
class CAppCountdownCameraController : public CVoskCameraController {
public:
    CAppCountdownCameraController(const VoskString& name, CVoskGameObject* car);
    bool IsFinished() const override;
    CVoskGameObject* GetCar() const { return m_kCar.Get(); }

protected:
    void OnActivate(const CVoskGameFrameContext& frame, CVoskNiCamera* camera) override;
    void OnDeactivate(const CVoskGameFrameContext& frame, CVoskNiCamera* camera) override;

private:
    CVoskGameObjectWeak m_kCar;
    CVoskRCPtr<CVoskCameraProperty> m_spOverlay;
};

// The track's intro flight: hands its "Animation" property the first intro
// effect; finished when that effect has stopped or its animation has reached
// its last key (or, for an animation that loops or runs backwards, once the
// flight's length has passed since the activation); at once without an intro.
class CAppIntroCameraController : public CVoskCameraController {
public:
    CAppIntroCameraController(const VoskString& name, const CVoskArray<CEffectAnimationController*>& intros);
    bool HasIntro() const { return m_bHasIntro; }
    bool IsFinished() const override;
    std::uint32_t GetIntroCount() const { return m_aIntros.GetSize(); }

protected:
    void OnActivate(const CVoskGameFrameContext& frame, CVoskNiCamera* camera) override;
    void OnDeactivate(const CVoskGameFrameContext& frame, CVoskNiCamera* camera) override;
    void OnUpdate(const CVoskGameFrameContext& frame, CVoskNiCamera* camera) override;

private:
    CVoskArray<CVoskGameObjectWeak> m_aIntros;
    CVoskRCPtr<CVoskCameraProperty> m_spProperty;
    bool m_bHasIntro = false;
    float m_fStartTime = 0.0f;
    float m_fNow = 0.0f;
};

// The line-up around the car: hands its "Animation" property the line-up
// animation object and the car. Finished when the property is done, and at
// once when there is no line-up object or its node has no keyframes (the
// line-up could never end then and the race would wait for a key nothing
// asks for).
class CAppLineUpCameraController : public CVoskCameraController {
public:
    CAppLineUpCameraController(const VoskString& name, CVoskGameObjectIntroCameraAnimation* animation,
                               CVoskGameObject* car);
    bool IsFinished() const override;
    CVoskGameObjectIntroCameraAnimation* GetAnimation() const;

protected:
    void OnActivate(const CVoskGameFrameContext& frame, CVoskNiCamera* camera) override;
    void OnDeactivate(const CVoskGameFrameContext& frame, CVoskNiCamera* camera) override;

private:
    CVoskGameObjectWeak m_kAnimation;
    CVoskGameObjectWeak m_kCar;
    CVoskRCPtr<CVoskCameraProperty> m_spProperty;
};
