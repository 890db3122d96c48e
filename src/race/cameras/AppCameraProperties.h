// The small race camera properties beside the chase camera: the bumper view,
// the static replay stand, the chase camera circling the car, the marker of
// an exterior view for the car's drawing, the settings-only post effect and
// the effect camera's last position.
#pragma once

#include "race/cameras/AppCameraPropertyFollowVehicle.h"
#include "race/cameras/CameraFramework.h"

class CVehicle;
class CVoskIniSection;

// A camera fixed to the car at an offset, looking along the car's forward axis.
class CAppCameraPropertyBumperCam : public CVoskCameraPropertyDynamicFollowInside {
public:
    explicit CAppCameraPropertyBumperCam(CVehicle* vehicle);
    // Tells the car the view is from inside (no turbo sparks drawn).
    void PostRender(const CVoskGameFrameContext& frame, std::int32_t pass, CVoskNiCamera* camera) override;
    // Section "BumperCam", then ReadSection.
    void Load(CVoskIniFile* ini) override;
    // "XOffset", "YOffset", "ZOffset" (default 0 each).
    void ReadSection(CVoskIniSection* section);
};

// A camera at a fixed world point watching the car, optionally moving in
// along its line of sight to zoom factor x 10 units from the car.
class CAppCameraPropertyStaticCam : public CVoskCameraPropertyDynamicFollowOutside {
public:
    CAppCameraPropertyStaticCam(CVoskGameObject* vehicle, const NiPoint3& position, bool zoom,
                                float zoomFactor);
    void Update(const CVoskGameFrameContext& frame, CVoskNiCamera* camera) override;

    bool m_bZoom = false;
    float m_fZoomFactor = 1.0f;
};

// The chase camera circling the car at a constant speed (turns per second)
// from the car's heading at activation; no damping, evasion or ceiling.
class CAppCameraPropertyFollowRotate : public CAppCameraPropertyFollowVehicle {
public:
    explicit CAppCameraPropertyFollowRotate(CVehicle* vehicle);
    void OnActivate(const CVoskGameFrameContext& frame, CVoskNiCamera* camera) override;
    // Section "FollowRotateDefault", then ReadSection.
    void Load(CVoskIniFile* ini) override;
    // The two points and "RotationSpeed" only.
    void ReadSection(CVoskIniSection* section) override;
    void ComputeDesiredPosition(const CVoskGameFrameContext& frame, CVoskNiCamera* camera) override;
    void AvoidObstacles(const CVoskGameFrameContext&, CVoskNiCamera*) override {}
    void ApplyCameraCeiling(const CVoskGameFrameContext&, CVoskNiCamera*) override {}
    void SmoothTowardsDesired(const CVoskGameFrameContext&, CVoskNiCamera*) override {}

    float m_fStartTime = 0.0f;
    NiMatrix3 m_kBaseRotation = NiMatrix3::IDENTITY;
};

// Tells its car, in every render pass, that the view is an exterior one.
class CAppCameraPropertyRenderVehicle : public CVoskCameraPropertyStatic {
public:
    explicit CAppCameraPropertyRenderVehicle(CVehicle* vehicle);
    void PostRender(const CVoskGameFrameContext& frame, std::int32_t pass, CVoskNiCamera* camera) override;

private:
    CVoskGameObjectWeak m_kVehicle;
};

// Carried by the race modes without effect; its activation only makes sure
// the main settings file has the "KnightVision" section.
class CAppCameraPropertyStaticPostRenderEffect : public CVoskCameraPropertyStatic {
public:
    CAppCameraPropertyStaticPostRenderEffect() : CVoskCameraPropertyStatic(VoskString()) {}
    void OnActivate(const CVoskGameFrameContext& frame, CVoskNiCamera* camera) override;
};

// Keeps the camera's last world position for effects of the finish view.
class CAppCamEffectProperty : public CVoskCameraPropertyDynamic {
public:
    CAppCamEffectProperty() : CVoskCameraPropertyDynamic(VoskString("EffectProperty")) {}
    const char* GetKindName() const override { return "EffectProp"; }
    void OnActivate(const CVoskGameFrameContext&, CVoskNiCamera*) override { m_bValid = false; }
    void OnDeactivate(const CVoskGameFrameContext&, CVoskNiCamera*) override { m_bValid = false; }
    void Update(const CVoskGameFrameContext& frame, CVoskNiCamera* camera) override;

    NiPoint3 m_kCameraPosition = NiPoint3(0, 0, 0);
    bool m_bValid = false;
};
