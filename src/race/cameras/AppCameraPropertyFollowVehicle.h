// The chase camera behind a car: a rest position in the car's heading frame,
// swung onto one of two arcs beside the car when the view is blocked, kept
// under the chunk's camera ceiling, damped towards its goal (less while the
// car flies or tumbles) and pulled in front of anything between it and the
// car.
#pragma once

#include "foundation/VoskArray.h"
#include "race/cameras/CameraFramework.h"

class CPhysicalObject;
class CVehicle;
class CVoskIniSection;

class CAppCameraPropertyFollowVehicle : public CVoskCameraPropertyDynamicFollowOutside {
public:
    // Bound of "NumberOfAlternatePositions": the table holds 2N points and a
    // blocked view may cast 2N rays a frame.
    static constexpr std::int32_t kMaxAlternatePositions = 16;

    explicit CAppCameraPropertyFollowVehicle(CVehicle* vehicle);
    ~CAppCameraPropertyFollowVehicle() override;

    void OnAttach() override;
    void OnActivate(const CVoskGameFrameContext& frame, CVoskNiCamera* camera) override;
    void Update(const CVoskGameFrameContext& frame, CVoskNiCamera* camera) override;
    // The section "FollowVehicleCameraDefault", then ReadSection.
    void Load(CVoskIniFile* ini) override;
    virtual void ReadSection(CVoskIniSection* section);
    // Whether the camera keeps clear of bodies (on by default; a replay
    // camera may switch it off).
    void SetClipping(bool on) { m_bClipping = on; }
    bool IsClipping() const { return m_bClipping; }
    // The point the camera starts from at its next attachment (a replay
    // camera's stand), instead of its place behind the car.
    void SetStartPoint(const NiPoint3& point)
    {
        m_kStartPoint = point;
        m_bHasStartPoint = true;
    }

    virtual void ComputeDesiredPosition(const CVoskGameFrameContext& frame, CVoskNiCamera* camera);
    virtual void AvoidObstacles(const CVoskGameFrameContext& frame, CVoskNiCamera* camera);
    virtual void ApplyCameraCeiling(const CVoskGameFrameContext& frame, CVoskNiCamera* camera);
    virtual void ClampToObstacles(const CVoskGameFrameContext& frame, CVoskNiCamera* camera);
    virtual void SmoothTowardsDesired(const CVoskGameFrameContext& frame, CVoskNiCamera* camera);
    virtual void ApplyToCamera(const CVoskGameFrameContext& frame, CVoskNiCamera* camera);

    NiMatrix3 ComputeHeadingFrame();
    void BuildAlternatePositions();
    // Whether the physics world has a body on the line (and up to the evasive
    // radius beyond its end).
    bool IsLineBlocked(const CVoskGameFrameContext& frame, const NiPoint3& from, const NiPoint3& to) const;

    CVehicle* GetVehicle() const;
    // The table entry an evasive episode probes first on each arc: the
    // integer part of N x cone ratio, at most N - 1.
    std::int32_t GetConeIndex() const;

    // The look-at point and the camera position in the heading frame are the
    // base's two offsets.
    NiPoint3& RelativeTarget() { return m_kLookAtOffset; }
    NiPoint3& RelativePosition() { return m_kPositionOffset; }

    NiPoint3 m_kTargetPoint = NiPoint3(0, 0, 0);
    NiPoint3 m_kStartPoint = NiPoint3(0, 0, 0);
    bool m_bHasStartPoint = false;
    bool m_bClipping = true;
    NiPoint3 m_kCurrentPosition = NiPoint3(0, 0, 0);
    NiPoint3 m_kDesiredPosition = NiPoint3(0, 0, 0);
    float m_fRotationSpeed = 10.0f;
    CVoskArray<NiPoint3> m_aAlternatePositions;
    std::int32_t m_iAlternateCount = 0;
    std::int32_t m_iEvasiveStartIndex = -1;
    float m_fCollisionConeRatio = 0.33f;
    float m_fMaxTimeDiff = 0.3f;
    float m_fFrameDelta = 0.3f;
    float m_fDisplacementSpeed = 50.0f;
    float m_fVerticalDeviationSpeedFactor = 0.0f;
    bool m_bTakeEvasiveAction = true;
    float m_fEvasiveRadius = 10.0f;
    float m_fEvasiveSpeed = 2.0f;
    NiPoint3 m_kEvasiveOffset = NiPoint3(0, 0, 0);
    NiPoint3 m_kEvasiveOffsetGoal = NiPoint3(0, 0, 0);
    float m_fCeilingDrop = 0.0f;
    float m_fCeilingDropGoal = 0.0f;
    float m_fTiltMargin = 0.96f;
    float m_fPositionDamping = 1.0f;
    float m_fMinDamping = 0.1f;
    float m_fDampingSpeed = 1.0f;
    float m_fRotationDamping = 1.0f;
    float m_fMinRotDamping = 0.01f;
    float m_fRotDampingSpeed = 3.0f;
    NiPoint3 m_kLastHeading = NiPoint3(0, 0, 0);

protected:
    // The followed car's own body, which the camera's rays pass through (the
    // look-at point lies inside it).
    const CPhysicalObject* OwnBody() const;
    // The car's node, or null when the car is gone.
    NiAVObject* GetVehicleNode() const;
    // The heading frame of the car's flat forward axis (Initialize and the
    // evasive table).
    NiMatrix3 FlatHeadingFrame(NiAVObject* node) const;
    // "RelativePosition" and "RelativeTarget" followed by X, Y, Z (the
    // current values as defaults).
    void ReadRelativePoints(CVoskIniSection* section);
    // The last orientation written (kept for a zero view direction).
    NiMatrix3 m_kLastOrientation = NiMatrix3::IDENTITY;
};
