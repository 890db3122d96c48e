/*
 * Steers a camera behind a car by keeping a goal apart from the real position and moving the
 * second towards the first each frame. Update sets the time step; the goal is then computed,
 * shifted around obstacles and under the ceiling, and only after that is the real position
 * smoothed, corrected and written out. The order matters, since each step reads what the earlier
 * ones left in the members. The damping factors are shared too: ComputeHeadingFrame and
 * AvoidObstacles set them, SmoothTowardsDesired turns them into speeds.
 */
#include "race/cameras/AppCameraPropertyFollowVehicle.h"

#include "app/scene/VoskNiCamera.h"
#include "engine/core/NiQuaternion.h"
#include "engine/render/NiCamera.h"
#include "foundation/VoskIniFile.h"
#include "level/VoskGameLevel.h"
#include "level/VoskGameLevelVizMgr.h"
#include "level/VoskLevelLog.h"
#include "physics/PhysicalWorldManager.h"
#include "physics/PhysicsRay.h"
#include "vehicle/core/Vehicle.h"
#include "vehicle/physics/PhysicalVehicle.h"
#include "vehicle/player/AppHumanVehicleDriver.h"

#include <algorithm>
#include <cmath>

namespace {

NiQuaternion FollowQuaternionOf(const NiMatrix3& m)
{
    NiQuaternion q;
    q.SetFromRotation(m);
    return q;
}

// Returns only the Y axis of the blended rotation, which is where HeadingFrame keeps its
// direction.
NiPoint3 FollowSlerpY(float t, const NiQuaternion& p, const NiQuaternion& q)
{
    NiMatrix3 r;
    NiQuaternion::FastSlerp(t, p, q).ToRotation(r);
    NiPoint3 y;
    r.GetColumn(1, y);
    return CameraNormalize(y);
}

} // namespace

CAppCameraPropertyFollowVehicle::CAppCameraPropertyFollowVehicle(CVehicle* vehicle)
    : CVoskCameraPropertyDynamicFollowOutside(VoskString("FollowVehicle"))
{
    // In the heading frame Y points ahead and Z up, so the camera rests 100 behind and 30 above
    // the car. ReadSection takes these values as its defaults.
    RelativeTarget() = NiPoint3(0, 10, 10);
    RelativePosition() = NiPoint3(0, -100, 30);
    SetTarget(vehicle);
}

CAppCameraPropertyFollowVehicle::~CAppCameraPropertyFollowVehicle() = default;

CVehicle* CAppCameraPropertyFollowVehicle::GetVehicle() const { return dynamic_cast<CVehicle*>(GetTarget()); }

const CPhysicalObject* CAppCameraPropertyFollowVehicle::OwnBody() const
{
    CVehicle* vehicle = GetVehicle();
    return vehicle ? vehicle->GetPhysicalVehicle() : nullptr;
}

NiAVObject* CAppCameraPropertyFollowVehicle::GetVehicleNode() const
{
    CVoskGameObject* target = GetTarget();
    return target ? target->GetNode() : nullptr;
}

void CAppCameraPropertyFollowVehicle::Load(CVoskIniFile* ini)
{
    if (ini)
        ReadSection(ini->GetSection("FollowVehicleCameraDefault"));
}

void CAppCameraPropertyFollowVehicle::ReadRelativePoints(CVoskIniSection* section)
{
    NiPoint3& p = RelativePosition();
    p.x = section->GetOrAddFloat("RelativePositionX", p.x);
    p.y = section->GetOrAddFloat("RelativePositionY", p.y);
    p.z = section->GetOrAddFloat("RelativePositionZ", p.z);
    NiPoint3& t = RelativeTarget();
    t.x = section->GetOrAddFloat("RelativeTargetX", t.x);
    t.y = section->GetOrAddFloat("RelativeTargetY", t.y);
    t.z = section->GetOrAddFloat("RelativeTargetZ", t.z);
}

void CAppCameraPropertyFollowVehicle::ReadSection(CVoskIniSection* section)
{
    if (!section)
        return;
    ReadRelativePoints(section);
    m_bTakeEvasiveAction = section->GetOrAddBool("TakeEvasiveAction", m_bTakeEvasiveAction);
    m_fEvasiveRadius = std::fabs(section->GetOrAddFloat("EvasiveActionRadius", m_fEvasiveRadius));
    m_fEvasiveSpeed = std::fabs(section->GetOrAddFloat("EvasiveActionSpeed", m_fEvasiveSpeed));
    m_fRotationSpeed = std::fabs(section->GetOrAddFloat("RotationSpeed", m_fRotationSpeed));
    m_fVerticalDeviationSpeedFactor =
        std::fabs(section->GetOrAddFloat("VerticalDeviationSpeedFactor", m_fVerticalDeviationSpeedFactor));
    m_fDisplacementSpeed = std::fabs(section->GetOrAddFloat("DisplacementSpeed", m_fDisplacementSpeed));
    std::int32_t count = section->GetOrAddInt("NumberOfAlternatePositions", m_iAlternateCount);
    if (count < 0 || count > kMaxAlternatePositions) {
        const std::int32_t held = count < 0 ? 0 : kMaxAlternatePositions;
        VoskLevelLog("Follow camera: NumberOfAlternatePositions %d in section %s is held to %d", count,
                     section->GetName().GetChars(), held);
        count = held;
    }
    m_iAlternateCount = count;
    // Needs the relative position and the bounded count read above; a changed position without
    // this call would leave the arcs at the old distance.
    BuildAlternatePositions();
    float ratio = section->GetOrAddFloat("CollisionConeRatio", m_fCollisionConeRatio);
    if (!(ratio >= 0.0f))
        ratio = 0.001f;
    m_fCollisionConeRatio = std::min(ratio, 1.0f);
    m_fTiltMargin = section->GetOrAddFloat("TiltMargin", m_fTiltMargin);
    // The floor stays above zero, otherwise a long flight could bring the damping to zero and the
    // camera distance would stop following the goal.
    m_fMinDamping = std::clamp(section->GetOrAddFloat("MinDamping", m_fMinDamping), 0.001f, 1.0f);
    m_fDampingSpeed = section->GetOrAddFloat("DampingSpeed", m_fDampingSpeed);
    m_fMinRotDamping = std::clamp(section->GetOrAddFloat("MinRotDamping", m_fMinRotDamping), 0.001f, 1.0f);
    m_fRotDampingSpeed = section->GetOrAddFloat("RotDampingSpeed", m_fRotDampingSpeed);
    m_fMaxTimeDiff = section->GetOrAddFloat("MaxTimeDiff", m_fMaxTimeDiff);
    m_fFrameDelta = m_fMaxTimeDiff;
}

// Entries 0 to n-1 swing from the rest position to one side of the car, n to 2n-1 to the other,
// all at the rest distance. For (0, -100, 30) the arcs end at (-100, 0, 30) and (100, 0, 30). With
// n = 4 the shares are 0.25, 0.5, 0.75 and 1, so the rest position itself is left out.
void CAppCameraPropertyFollowVehicle::BuildAlternatePositions()
{
    m_aAlternatePositions.RemoveAll();
    const std::int32_t n = m_iAlternateCount;
    if (n < 1)
        return;
    m_aAlternatePositions.Insert(0, static_cast<std::uint32_t>(2 * n), NiPoint3(0, 0, 0));
    const NiPoint3 p = RelativePosition();
    const float lp = p.Length();
    const NiPoint3 d0 = CameraNormalize(p);
    const NiPoint3 dA = CameraNormalize(NiPoint3(p.y, p.x, p.z));
    const NiPoint3 dB = CameraNormalize(NiPoint3(-p.y, p.x, p.z));
    const NiQuaternion q0 = FollowQuaternionOf(HeadingFrame(d0));
    const NiQuaternion qA = FollowQuaternionOf(HeadingFrame(dA));
    const NiQuaternion qB = FollowQuaternionOf(HeadingFrame(dB));
    // A quaternion and its negative are the same rotation, but blending across a negative dot
    // product takes the long way round.
    const NiQuaternion q0A = NiQuaternion::Dot(q0, qA) < 0.0f ? -q0 : q0;
    const NiQuaternion q0B = NiQuaternion::Dot(q0, qB) < 0.0f ? -q0 : q0;
    for (std::int32_t i = 0; i < n; ++i) {
        const float t = static_cast<float>(i + 1) / static_cast<float>(n);
        m_aAlternatePositions[static_cast<std::uint32_t>(i)] = FollowSlerpY(t, q0A, qA) * lp;
        m_aAlternatePositions[static_cast<std::uint32_t>(n + i)] = FollowSlerpY(t, q0B, qB) * lp;
    }
}

// With the ratio 0.33 and n = 6 the product 1.98 gives entry 1. For n = 0 the result is -1, so ask
// only when the table has entries.
std::int32_t CAppCameraPropertyFollowVehicle::GetConeIndex() const
{
    const std::int32_t n = m_iAlternateCount;
    return std::min(static_cast<std::int32_t>(static_cast<float>(n) * m_fCollisionConeRatio), n - 1);
}

NiMatrix3 CAppCameraPropertyFollowVehicle::FlatHeadingFrame(NiAVObject* node) const
{
    NiPoint3 f;
    node->GetRotate().GetColumn(1, f);
    f.z = 0.0f;
    return HeadingFrame(CameraNormalize(f));
}

// Chooses the heading and, as a side effect, moves both damping factors by one time step, so a
// second call in a frame would apply that change twice. The car's node must exist.
NiMatrix3 CAppCameraPropertyFollowVehicle::ComputeHeadingFrame()
{
    NiAVObject* node = GetVehicleNode();
    const float dt = m_fFrameDelta;
    const NiMatrix3& r = node->GetWorldRotate();
    // The Z part of the car's up axis is the cosine of its tilt: the default margin 0.96 is passed
    // at about 16 degrees.
    const float tilt = r.GetEntry(2, 2);
    NiPoint3 heading;
    r.GetColumn(1, heading);
    if (tilt >= m_fTiltMargin) {
        CVehicle* vehicle = GetVehicle();
        CPhysicalVehicle* physics = vehicle ? vehicle->GetPhysicalVehicle() : nullptr;
        // With three wheels down the damping climbs back to 1; at the default rotation rate of 3
        // the way up from 0.01 takes about 0.33 seconds.
        if (physics && physics->GetWheelsOnGround() >= 3) {
            m_fRotationDamping = std::min(m_fRotationDamping + m_fRotDampingSpeed * dt, 1.0f);
            m_fPositionDamping = std::min(m_fPositionDamping + m_fDampingSpeed * dt, 1.0f);
        } else if (auto* human =
                       dynamic_cast<CAppHumanVehicleDriver*>(vehicle ? vehicle->GetDriver() : nullptr)) {
            // Full factors during a respawn let the camera catch up at full speed. A car without a
            // human driver reaches neither branch and keeps its factors.
            if (human->IsRespawning()) {
                m_fRotationDamping = 1.0f;
                m_fPositionDamping = 1.0f;
            } else {
                m_fRotationDamping = std::max(m_fRotationDamping - m_fRotDampingSpeed * dt, m_fMinRotDamping);
                m_fPositionDamping =
                    std::max(m_fPositionDamping - 0.5f * m_fDampingSpeed * dt, m_fMinDamping);
            }
        }
    } else {
        // A tumbling car's own axis swings about, so the last heading stays in use until the tilt
        // is back within the margin. A zero vector means none is stored, as after OnActivate.
        if (!(m_kLastHeading.x == 0.0f && m_kLastHeading.y == 0.0f && m_kLastHeading.z == 0.0f))
            heading = m_kLastHeading;
        heading = CameraNormalize(heading);
        m_fRotationDamping = std::max(m_fRotationDamping - m_fRotDampingSpeed * dt, m_fMinRotDamping);
        m_fPositionDamping = std::max(m_fPositionDamping - m_fDampingSpeed * dt, m_fMinDamping);
    }
    m_kLastHeading = heading;
    return HeadingFrame(heading);
}

void CAppCameraPropertyFollowVehicle::ComputeDesiredPosition(const CVoskGameFrameContext&, CVoskNiCamera*)
{
    NiAVObject* node = GetVehicleNode();
    if (!node)
        return;
    const NiMatrix3 h = ComputeHeadingFrame();
    const NiPoint3& t = node->GetTranslate();
    m_kDesiredPosition = t + h * RelativePosition();
    m_kTargetPoint = t + h * RelativeTarget();
}

bool CAppCameraPropertyFollowVehicle::IsLineBlocked(const CVoskGameFrameContext& frame, const NiPoint3& from,
                                                    const NiPoint3& to) const
{
    const CVoskGameLevel* level =
        frame.m_pkLevel ? frame.m_pkLevel : (GetTarget() ? GetTarget()->GetLevel() : nullptr);
    const CPhysicalWorldManager* world = level ? level->GetPhysicsWorld() : nullptr;
    const float scale = GetPhysicsUnitScale();
    float length = 0.0f;
    const NiPoint3 direction = CameraNormalize((to - from) * scale, &length);
    if (length == 0.0f)
        return false;
    return CastPhysicsRayKit(world, from * scale, direction, length + m_fEvasiveRadius * scale, OwnBody()) <
           1e20f;
}

// Adds an eased offset towards a free point on the arcs. It must follow ComputeDesiredPosition,
// which writes the goal afresh, or the offset would pile up frame after frame.
void CAppCameraPropertyFollowVehicle::AvoidObstacles(const CVoskGameFrameContext& frame, CVoskNiCamera*)
{
    if (!m_bTakeEvasiveAction)
        return;
    NiAVObject* node = GetVehicleNode();
    if (!node)
        return;
    m_kEvasiveOffsetGoal = NiPoint3(0, 0, 0);
    if (!IsLineBlocked(frame, m_kTargetPoint, m_kDesiredPosition)) {
        m_iEvasiveStartIndex = -1;
    } else {
        const NiPoint3& t = node->GetTranslate();
        const NiMatrix3 hh = FlatHeadingFrame(node);
        const std::int32_t n = m_iAlternateCount;
        const std::int32_t entries = static_cast<std::int32_t>(m_aAlternatePositions.GetSize());
        auto at = [&](std::int32_t j) {
            return t + hh * m_aAlternatePositions[static_cast<std::uint32_t>(j)];
        };
        auto blocked = [&](std::int32_t j) { return IsLineBlocked(frame, m_kTargetPoint, at(j)); };
        for (std::int32_t i = 0; i < entries; ++i) {
            // The arc is chosen once for each blocked spell and kept until the view clears.
            // Sitting inside the loop, the choice is never made with an empty table, which
            // GetConeIndex could not serve.
            if (m_iEvasiveStartIndex == -1) {
                const std::int32_t k = GetConeIndex();
                if (blocked(k))
                    m_iEvasiveStartIndex = 0;
                else if (blocked(n + k))
                    m_iEvasiveStartIndex = n;
                else
                    m_iEvasiveStartIndex = (!blocked(n - 1) && blocked(2 * n - 1)) ? n : 0;
            }
            // Walks the chosen arc and wraps to the other: with n = 4 and start 4 the order is 4,
            // 5, 6, 7, 0, 1, 2, 3.
            const std::int32_t j = (m_iEvasiveStartIndex + i) % entries;
            const NiPoint3 p = at(j);
            if (!IsLineBlocked(frame, m_kTargetPoint, p)) {
                // SmoothTowardsDesired reads these in the same frame, so the swing runs at full
                // speed even if the car is in the air.
                m_fPositionDamping = 1.0f;
                m_fRotationDamping = 1.0f;
                m_kEvasiveOffsetGoal = p - m_kDesiredPosition;
                break;
            }
        }
        if (entries == 0)
            m_iEvasiveStartIndex = -1;
    }
    // Speed 2 and a step of 0.05 cover a tenth of the remaining way; the cap at 1 stops a long
    // frame from overshooting.
    const float s = std::min(m_fEvasiveSpeed * m_fFrameDelta, 1.0f);
    m_kEvasiveOffset = m_kEvasiveOffset * (1.0f - s) + m_kEvasiveOffsetGoal * s;
    m_kDesiredPosition += m_kEvasiveOffset;
}

// The ceiling is a height above the car: a goal 30 above it under a ceiling of 20 gets a drop of
// 10, and zero or less sets no limit. Running after AvoidObstacles, it also covers the height of
// the evasive offset.
void CAppCameraPropertyFollowVehicle::ApplyCameraCeiling(const CVoskGameFrameContext& frame,
                                                         CVoskNiCamera* camera)
{
    CVoskGameLevel* level =
        frame.m_pkLevel ? frame.m_pkLevel : (GetTarget() ? GetTarget()->GetLevel() : nullptr);
    CVoskGameLevelVizMgr* manager = level ? level->GetVizMgr() : nullptr;
    NiAVObject* node = GetVehicleNode();
    if (!manager || !node)
        return;
    NiCamera* engineCamera = camera ? camera->GetCamera() : nullptr;
    const float ceiling = manager->GetCameraCeiling(engineCamera);
    const float h = m_kDesiredPosition.z - node->GetTranslate().z;
    m_fCeilingDropGoal = (ceiling > 0.0f && h > ceiling) ? h - ceiling : 0.0f;
    const float s = std::min(m_fEvasiveSpeed * m_fFrameDelta, 1.0f);
    m_fCeilingDrop = s * m_fCeilingDropGoal + (1.0f - s) * m_fCeilingDrop;
    m_kDesiredPosition.z -= m_fCeilingDrop;
}

void CAppCameraPropertyFollowVehicle::SmoothTowardsDesired(const CVoskGameFrameContext&, CVoskNiCamera*)
{
    const float dt = m_fFrameDelta;
    float la = 0.0f;
    float lb = 0.0f;
    const NiPoint3 a = CameraNormalize(m_kTargetPoint - m_kCurrentPosition, &la);
    const NiPoint3 b = CameraNormalize(m_kTargetPoint - m_kDesiredPosition, &lb);
    NiQuaternion qa = FollowQuaternionOf(HeadingFrame(a));
    const NiQuaternion qb = FollowQuaternionOf(HeadingFrame(b));
    float t = m_fRotationDamping * m_fRotationSpeed;
    // Speeds up the turn when the camera is at the wrong height: the added term is zero when the
    // vertical parts of a and b agree.
    if (m_fVerticalDeviationSpeedFactor > 0.0f) {
        const NiPoint3 c = CameraNormalize(NiPoint3(a.x, a.y, b.z));
        t += (1.0f - c.Dot(a)) * m_fVerticalDeviationSpeedFactor;
    }
    t = std::min(t * dt, 1.0f);
    if (NiQuaternion::Dot(qa, qb) < 0.0f)
        qa = -qa;
    const NiPoint3 view = FollowSlerpY(t, qa, qb);
    const float s = std::min(m_fPositionDamping * m_fDisplacementSpeed * dt, 1.0f);
    const float distance = (1.0f - s) * la + s * lb;
    m_kCurrentPosition = m_kTargetPoint - view * distance;
}

// AvoidObstacles tests only the goal, while the smoothed position lies elsewhere on its way there,
// so it needs a ray of its own.
void CAppCameraPropertyFollowVehicle::ClampToObstacles(const CVoskGameFrameContext& frame, CVoskNiCamera*)
{
    const CVoskGameLevel* level =
        frame.m_pkLevel ? frame.m_pkLevel : (GetTarget() ? GetTarget()->GetLevel() : nullptr);
    const CPhysicalWorldManager* world = level ? level->GetPhysicsWorld() : nullptr;
    const float scale = GetPhysicsUnitScale();
    float length = 0.0f;
    const NiPoint3 direction = CameraNormalize((m_kCurrentPosition - m_kTargetPoint) * scale, &length);
    if (length == 0.0f)
        return;
    const float hit = CastPhysicsRayKit(world, m_kTargetPoint * scale, direction,
                                        length + m_fEvasiveRadius * scale, OwnBody());
    if (hit < 1e20f)
        m_kCurrentPosition = m_kTargetPoint + direction * (hit / scale);
}

void CAppCameraPropertyFollowVehicle::ApplyToCamera(const CVoskGameFrameContext&, CVoskNiCamera* camera)
{
    NiCamera* engineCamera = camera ? camera->GetCamera() : nullptr;
    if (!engineCamera)
        return;
    // A camera on its target point keeps its last orientation: the all-zero
    // rotation of a zero direction would make the view singular.
    const NiPoint3 view = CameraNormalize(m_kTargetPoint - m_kCurrentPosition);
    if (view.SqrLength() > 0.0f)
        m_kLastOrientation = LookAtRotation(view);
    engineCamera->SetRotate(m_kLastOrientation);
    engineCamera->SetTranslate(m_kCurrentPosition);
    engineCamera->Update(0.0f, true);
}

void CAppCameraPropertyFollowVehicle::OnAttach()
{
    NiAVObject* node = GetVehicleNode();
    if (!node)
        return;
    const NiMatrix3 h = FlatHeadingFrame(node);
    const NiPoint3& t = node->GetTranslate();
    m_kDesiredPosition = t + h * RelativePosition();
    m_kTargetPoint = t + h * RelativeTarget();
    // The start point serves one attachment; clearing its flag lets the next one begin behind the
    // car again.
    m_kCurrentPosition = m_bHasStartPoint ? m_kStartPoint : m_kDesiredPosition;
    m_bHasStartPoint = false;
}

// Jumps to the goal without easing. Clearing the stored heading first makes a tilted car be viewed
// along its present axis, not an old one.
void CAppCameraPropertyFollowVehicle::OnActivate(const CVoskGameFrameContext& frame, CVoskNiCamera* camera)
{
    if (!GetVehicleNode())
        return;
    m_kLastHeading = NiPoint3(0, 0, 0);
    ComputeDesiredPosition(frame, camera);
    m_kCurrentPosition = m_kDesiredPosition;
    ApplyToCamera(frame, camera);
}

void CAppCameraPropertyFollowVehicle::Update(const CVoskGameFrameContext& frame, CVoskNiCamera* camera)
{
    if (!GetVehicleNode())
        return;
    // A hitch of 1 second counts as 0.3 with the default limit, which bounds every damping and
    // easing step below.
    m_fFrameDelta = std::min(frame.m_fDelta, m_fMaxTimeDiff);
    ComputeDesiredPosition(frame, camera);
    if (m_bClipping)
        AvoidObstacles(frame, camera);
    ApplyCameraCeiling(frame, camera);
    SmoothTowardsDesired(frame, camera);
    if (m_bClipping)
        ClampToObstacles(frame, camera);
    ApplyToCamera(frame, camera);
}
