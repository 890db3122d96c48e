/*
 * Turns a car's position and ini values into camera placement: an offset for the bumper view, a
 * fixed stand that keeps looking at the car, and an orbit around it. Load passes an ini section to
 * ReadSection, and a missing file or section leaves the current values alone. Other properties
 * here act around rendering: two set the car's camera-inside flag in PostRender, to opposite
 * values, and one records where the camera stood.
 */
#include "race/cameras/AppCameraProperties.h"

#include "app/frame/Application.h"
#include "app/scene/VoskNiCamera.h"
#include "engine/render/NiCamera.h"
#include "foundation/VoskIniFile.h"
#include "vehicle/core/Vehicle.h"

#include <cmath>

CAppCameraPropertyBumperCam::CAppCameraPropertyBumperCam(CVehicle* vehicle)
    : CVoskCameraPropertyDynamicFollowInside(VoskString())
{
    SetTarget(vehicle);
}

void CAppCameraPropertyBumperCam::PostRender(const CVoskGameFrameContext&, std::int32_t, CVoskNiCamera*)
{
    // Clears the flag after this camera's render, so it does not carry over into what is drawn
    // next. A target that is no CVehicle is skipped.
    if (auto* vehicle = dynamic_cast<CVehicle*>(GetTarget()))
        vehicle->SetCameraInside(false);
}

void CAppCameraPropertyBumperCam::Load(CVoskIniFile* ini)
{
    if (ini)
        ReadSection(ini->GetSection("BumperCam"));
}

void CAppCameraPropertyBumperCam::ReadSection(CVoskIniSection* section)
{
    if (!section)
        return;
    // An axis the section does not name becomes 0 instead of keeping its earlier value.
    m_kOffset.x = section->GetOrAddFloat("XOffset", 0.0f);
    m_kOffset.y = section->GetOrAddFloat("YOffset", 0.0f);
    m_kOffset.z = section->GetOrAddFloat("ZOffset", 0.0f);
}

CAppCameraPropertyStaticCam::CAppCameraPropertyStaticCam(CVoskGameObject* vehicle, const NiPoint3& position,
                                                         bool zoom, float zoomFactor)
    : CVoskCameraPropertyDynamicFollowOutside(VoskString("StaticCam")), m_bZoom(zoom),
      m_fZoomFactor(zoomFactor)
{
    SetTarget(vehicle);
    // Despite the member's name this is a fixed place in the world, not an offset from the car:
    // Update subtracts it from the car's world position.
    m_kPositionOffset = position;
}

void CAppCameraPropertyStaticCam::Update(const CVoskGameFrameContext&, CVoskNiCamera* camera)
{
    CVoskGameObject* target = GetTarget();
    NiAVObject* node = target ? target->GetNode() : nullptr;
    NiCamera* engineCamera = camera ? camera->GetCamera() : nullptr;
    if (!node || !engineCamera)
        return;
    // Points from the stand to the car; its direction gives the turn and its length the zoom.
    const NiPoint3 d = node->GetWorldTranslate() - m_kPositionOffset;
    // A car exactly at the stand keeps the camera's last turn.
    if (d.SqrLength() > 0.0f)
        engineCamera->SetRotate(LookAtRotation(d));
    NiPoint3 at = m_kPositionOffset;
    if (m_bZoom) {
        float length = 0.0f;
        const NiPoint3 unit = CameraNormalize(d, &length);
        // The zoom moves the camera along the line to the car until it is ten times the factor
        // away. With factor 2 and a car 50 away, r is 30 and the camera ends 20 short of it; at 15
        // away r is clamped to 0 and the camera stays on the stand.
        const float r = std::max(length - m_fZoomFactor * 10.0f, 0.0f);
        at = at + unit * r;
    }
    engineCamera->SetTranslate(at);
    // Must follow both setters, since the world transform is only brought up to date here.
    engineCamera->UpdateDownward(-1.0f, true);
}

CAppCameraPropertyFollowRotate::CAppCameraPropertyFollowRotate(CVehicle* vehicle)
    : CAppCameraPropertyFollowVehicle(vehicle)
{
}

void CAppCameraPropertyFollowRotate::Load(CVoskIniFile* ini)
{
    if (ini)
        ReadSection(ini->GetSection("FollowRotateDefault"));
}

void CAppCameraPropertyFollowRotate::ReadSection(CVoskIniSection* section)
{
    if (!section)
        return;
    ReadRelativePoints(section);
    // A missing key keeps the current speed. The sign is dropped, so -0.25 orbits in the same
    // direction as 0.25.
    m_fRotationSpeed = std::fabs(section->GetOrAddFloat("RotationSpeed", m_fRotationSpeed));
}

void CAppCameraPropertyFollowRotate::ComputeDesiredPosition(const CVoskGameFrameContext& frame,
                                                            CVoskNiCamera*)
{
    NiAVObject* node = GetVehicleNode();
    if (!node)
        return;
    // The speed is in turns per unit of time: 0.25 after 2 units gives half a turn. Taking the
    // angle from the start time, not adding it up frame by frame, keeps the orbit independent of
    // the frame rate.
    const float angle = (frame.m_fTime - m_fStartTime) * m_fRotationSpeed * 6.2831855f;
    NiMatrix3 turn;
    turn.SetRotationZ(angle);
    // The base rotation dates from the activation, so the orbit follows the car's position but not
    // its later steering.
    const NiMatrix3 m = m_kBaseRotation * turn;
    const NiPoint3& t = node->GetTranslate();
    m_kDesiredPosition = t + m * RelativePosition();
    m_kTargetPoint = t + m * RelativeTarget();
    // Setting both positions alike puts the camera straight on the orbit, with no gap left to
    // close.
    m_kCurrentPosition = m_kDesiredPosition;
}

void CAppCameraPropertyFollowRotate::OnActivate(const CVoskGameFrameContext& frame, CVoskNiCamera* camera)
{
    NiAVObject* node = GetVehicleNode();
    if (!node)
        return;
    // The base rotation and start time must be set before ComputeDesiredPosition, which reads
    // both; the orbit then begins at angle 0.
    m_kBaseRotation = FlatHeadingFrame(node);
    m_fStartTime = frame.m_fTime;
    m_kLastHeading = NiPoint3(0, 0, 0);
    ComputeDesiredPosition(frame, camera);
    m_kCurrentPosition = m_kDesiredPosition;
    ApplyToCamera(frame, camera);
}

CAppCameraPropertyRenderVehicle::CAppCameraPropertyRenderVehicle(CVehicle* vehicle)
    : CVoskCameraPropertyStatic(VoskString()), m_kVehicle(vehicle)
{
}

// Leaves the flag on after this camera's render, the reverse of what the bumper view does.
void CAppCameraPropertyRenderVehicle::PostRender(const CVoskGameFrameContext&, std::int32_t, CVoskNiCamera*)
{
    // Held weakly: a car removed from the race is not touched.
    if (auto* vehicle = dynamic_cast<CVehicle*>(m_kVehicle.Get()))
        vehicle->SetCameraInside(true);
}

void CAppCameraPropertyStaticPostRenderEffect::OnActivate(const CVoskGameFrameContext& frame, CVoskNiCamera*)
{
    if (!frame.m_pkApplication)
        return;
    CVoskRCPtr<CVoskIniFile> root;
    frame.m_pkApplication->GetRootIni(root);
    CVoskIniSection* section = root.IsValid() ? root->GetSection("KnightVision") : nullptr;
    if (!section)
        return;
    section->GetOrAddFloat("R", 0.0f);
    section->GetOrAddFloat("G", 1.0f);
    section->GetOrAddFloat("B", 0.0f);
    section->GetOrAddFloat("TileFactor", 0.5f);
    section->GetOrAddInt("MultiPassCount", 2);
}

void CAppCamEffectProperty::Update(const CVoskGameFrameContext&, CVoskNiCamera* camera)
{
    NiCamera* engineCamera = camera ? camera->GetCamera() : nullptr;
    if (!engineCamera)
        return;
    // The world position includes the transforms of any parent nodes. Without a camera the last
    // recorded position stays, and m_bValid remains true once a position has been taken.
    m_kCameraPosition = engineCamera->GetWorldTranslate();
    m_bValid = true;
}
