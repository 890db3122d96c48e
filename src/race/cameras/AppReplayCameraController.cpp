/*
 * Swaps a race view between its own follow camera and track-side cameras as the car passes from
 * waypoint to waypoint. The set-up prepares a camera property for each type and turns the ini
 * sections into records with world positions. On update the car's waypoint number is looked up
 * among the records; a change of record copies its values into the property of its type and puts
 * that in the controller's slot. The settings files must be given before FinishSetup, which reads
 * them and then lets the pointers go.
 */
#include "race/cameras/AppReplayCameraController.h"

#include "foundation/VoskIniFile.h"
#include "level/VoskGameLevel.h"
#include "level/VoskLevelLog.h"
#include "level/VoskWaypointSystem.h"
#include "physics/PhysicalWorldManager.h"
#include "physics/PhysicsRay.h"
#include "race/cameras/AppCameraProperties.h"
#include "race/cameras/AppCameraPropertyFollowVehicle.h"
#include "vehicle/core/Vehicle.h"

#include <cmath>
#include <cstdint>

namespace {

// A float key of the section; the default for a missing or not finite value.
float ReplayFloat(const CVoskIniSection* section, const char* key, float defaultValue)
{
    const float value = CVoskIniSection::QueryFloat(section, key, defaultValue);
    return std::isfinite(value) ? value : defaultValue;
}

} // namespace

CReplayCameraTypesPairList::CReplayCameraTypesPairList() : CVoskIntPairList(VoskString("ReplayCameraType"))
{
    // The order must follow EType: the index found for a name becomes m_iType and later picks the
    // entry of m_aspTypes, so "Static Zoom" has to stand at 2.
    static const char* const kNames[] = {"Default", "Static View", "Static Zoom", "Dynamic View",
                                         "Dynamic Rail"};
    for (std::int32_t i = 0; i < CAppReplayCameraController::TYPE_COUNT; ++i)
        Add(new CVoskIntPair(VoskString(kNames[i]), i));
}

CAppReplayCameraController::CAppReplayCameraController(const VoskString& name, CVoskGameObject* vehicle)
    : CVoskCameraController(name), m_kVehicle(vehicle)
{
}

CAppReplayCameraController::~CAppReplayCameraController() = default;

CVoskCameraProperty* CAppReplayCameraController::GetTypeProperty(std::int32_t type) const
{
    return type >= 0 && type < TYPE_COUNT ? m_aspTypes[type].Get() : nullptr;
}

void CAppReplayCameraController::OnSetupFinished()
{
    for (CVoskRCPtr<CVoskCameraProperty>& type : m_aspTypes)
        type.Release();
    // Taken before a replay camera can be swapped in: FindPropertyByKind returns whatever holds
    // the slot now, and ShowDefaultCamera needs the view's own.
    m_aspTypes[TYPE_DEFAULT] = FindPropertyByKind("Follow");
    auto* vehicle = dynamic_cast<CVehicle*>(m_kVehicle.Get());
    CVoskRCPtr<CAppCameraPropertyFollowVehicle> dynamic = new CAppCameraPropertyFollowVehicle(vehicle);
    if (m_pkDirectorIni)
        dynamic->ReadSection(m_pkDirectorIni->GetSection("DynamicReplayCam"));
    m_aspTypes[TYPE_DYNAMIC_VIEW] = dynamic.Get();
    // One object per type serves all records of that type; ShowReplayCamera writes the record's
    // position into it before the swap.
    for (const std::int32_t type : {TYPE_STATIC_VIEW, TYPE_STATIC_ZOOM, TYPE_DYNAMIC_RAIL})
        m_aspTypes[type] = new CAppCameraPropertyStaticCam(m_kVehicle.Get(), NiPoint3(0, 0, 0), false, 1.0f);
    CVoskGameLevel* level = m_kVehicle.Get() ? m_kVehicle.Get()->GetLevel() : nullptr;
    ReadReplayCameras(m_pkTrackIni, level ? level->GetWaypointSystem() : nullptr,
                      level ? level->GetPhysicsWorld() : nullptr);
    // -1 stands for the follow camera, which already holds the slot, so a first update that finds
    // no record has nothing to swap.
    m_iCurrentCamera = -1;
    // Read once: the files are not kept beyond the set-up.
    m_pkDirectorIni = nullptr;
    m_pkTrackIni = nullptr;
}

float CAppReplayCameraController::WrapAngle(float angle)
{
    if (!std::isfinite(angle))
        return 0.0f;
    // Whole turns of 360 as a loop of additions and subtractions would take
    // them, without its endless run on a huge value.
    if (angle > 360.0f) {
        angle = std::fmod(angle, 360.0f);
        // A whole multiple ends at 360, as repeated subtraction would: 720 gives 360, while 370
        // gives 10.
        if (angle == 0.0f)
            angle = 360.0f;
    } else if (angle < 0.0f) {
        angle = std::fmod(angle, 360.0f);
        // fmod keeps the sign: -400 becomes -40 and then 320, while -360 becomes zero and needs no
        // addition.
        if (angle < 0.0f)
            angle += 360.0f;
    }
    return angle;
}

NiPoint3 CAppReplayCameraController::PlaceFromWaypoint(const NiPoint3& waypoint, const NiPoint3& next,
                                                       const NiPoint3& vector, float distance, float angle)
{
    // If next equals the waypoint, the heading, the frame and the offset are all zero and the
    // camera stands on the waypoint.
    const NiMatrix3 frame = HeadingFrame(CameraNormalize(next - waypoint));
    // Just the direction of the vector counts; the distance replaces its length. For a course
    // along +Y the frame is the identity, so vector (2, 0, 0) with distance 5 gives (5, 0, 0), to
    // the right of the course.
    const NiPoint3 offset = CameraNormalize(frame * vector) * distance;
    NiMatrix3 turn;
    turn.SetRotationZ(WrapAngle(angle));
    return waypoint + turn * offset;
}

NiPoint3 CAppReplayCameraController::PullIn(const CPhysicalWorldManager* world, const NiPoint3& position,
                                            const NiPoint3& waypoint)
{
    NiPoint3 start = position;
    NiPoint3 end = waypoint;
    ScaleVectorToPhysicsUnits(start);
    ScaleVectorToPhysicsUnits(end);
    const NiPoint3 direction = CameraNormalize(end - start);
    if (!world || direction.SqrLength() == 0.0f)
        return position;
    const float hit = CastPhysicsRayKit(world, start, direction, 1.0f);
    // Written as a negated less-than so that a NaN counts as no hit, just like a huge value.
    if (!(hit < 1e20f))
        return position;
    NiPoint3 at = start + direction * hit;
    ScaleVectorFromPhysicsUnits(at);
    return at;
}

void CAppReplayCameraController::ReadReplayCameras(const CVoskIniFile* trackIni,
                                                   const CVoskWaypointSystem* waypoints,
                                                   const CPhysicalWorldManager* world)
{
    // Emptied before the null checks, so a call without a file or waypoints leaves no records from
    // an earlier one.
    m_aCameras.RemoveAll();
    if (!waypoints || !trackIni)
        return;
    const CReplayCameraTypesPairList types;
    const std::uint32_t count = waypoints->GetCount();
    for (std::uint32_t n = 0; n < count; ++n) {
        // A slot only a link made is no waypoint of that number.
        const CVoskGameObjectWaypoint* waypoint = waypoints->GetAt(n);
        if (!waypoint || waypoint->m_sNumber != static_cast<std::int32_t>(n))
            continue;
        const CVoskIniSection* section =
            trackIni->FindSection(VoskString::Format("ReplayCam%u", n).GetChars());
        if (!section)
            continue;
        SReplayCamera camera;
        camera.m_iWaypoint = static_cast<std::int32_t>(n);
        camera.m_iRange = CVoskIniSection::QueryInt(section, "Range", 10);
        // With the strict comparison in FindCamera a range of 0 matches no waypoint, and a range
        // of 1 just the camera's own.
        if (camera.m_iRange < 0)
            camera.m_iRange = 0;
        const VoskString type = CVoskIniSection::QueryString(section, "Type", "Default");
        camera.m_iType = types.FindIndexByName(type.GetChars());
        if (camera.m_iType < 0) {
            VoskLevelLog("Replay camera %u: unknown type %s, shown as Default", n, type.GetChars());
            camera.m_iType = TYPE_DEFAULT;
        }
        camera.m_fFactor = ReplayFloat(section, "Factor", 10.0f);
        camera.m_bDisableClipping = CVoskIniSection::QueryBool(section, "DisableClipping", false);
        NiPoint3 vector(0, 0, 0);
        if (const CVoskIniEntry* entry = section->FindEntry("Vector")) {
            float* components[3] = {&vector.x, &vector.y, &vector.z};
            const int listed = entry->GetListCount();
            for (int i = 0; i < 3 && i < listed; ++i) {
                const float value = entry->GetListFloat(i);
                *components[i] = std::isfinite(value) ? value : 0.0f;
            }
        }
        if (CVoskIniSection::QueryBool(section, "IsVectorPosition", false)) {
            camera.m_kPosition = vector;
        } else {
            const NiPoint3& at = waypoint->m_kPosition;
            // The heading is the way the course goes on from here (the
            // links follow a reversed course), else to the next number.
            const CVoskGameObjectWaypoint* after = waypoint->m_pkNext;
            if (!after) {
                // The last number goes on to the first: with 40 waypoints, 39 looks at (39 + 1) %
                // 40 = 0. A slot with a negative number gives no heading.
                after = waypoints->GetAt((n + 1) % count);
                if (after && after->m_sNumber < 0)
                    after = nullptr;
            }
            const NiPoint3& next = after ? after->m_kPosition : at;
            camera.m_kPosition = PlaceFromWaypoint(at, next, vector, ReplayFloat(section, "Distance", 0.0f),
                                                   ReplayFloat(section, "Angle", 0.0f));
            // An offset past the floats' range stands at the waypoint.
            if (!std::isfinite(camera.m_kPosition.x) || !std::isfinite(camera.m_kPosition.y) ||
                !std::isfinite(camera.m_kPosition.z))
                camera.m_kPosition = at;
            if (!camera.m_bDisableClipping)
                camera.m_kPosition = PullIn(world, camera.m_kPosition, at);
        }
        m_aCameras.Add(camera);
    }
}

std::int32_t CAppReplayCameraController::FindCamera(std::int32_t waypoint) const
{
    for (std::uint32_t i = 0; i < m_aCameras.GetSize(); ++i) {
        const SReplayCamera& camera = m_aCameras[i];
        // Both ends are excluded: waypoint 20 with range 10 covers 11 to 29. The sums use 64 bits
        // because the ini may give a range near the 32-bit limit.
        const std::int64_t from = static_cast<std::int64_t>(camera.m_iWaypoint) - camera.m_iRange;
        const std::int64_t to = static_cast<std::int64_t>(camera.m_iWaypoint) + camera.m_iRange;
        // Records stand in waypoint order, so the lowest number wins an overlap: with cameras at
        // 10 and 15, both of range 10, waypoint 18 still gets the first and 20 the second.
        if (from < waypoint && waypoint < to)
            return static_cast<std::int32_t>(i);
    }
    return -1;
}

// UpdateProperties calls this before the properties' own updates, so a camera swapped in here
// already runs in the same frame. A vehicle that is gone counts as having no waypoint.
void CAppReplayCameraController::OnUpdate(const CVoskGameFrameContext&, CVoskNiCamera*)
{
    auto* vehicle = dynamic_cast<CVehicle*>(m_kVehicle.Get());
    const CVoskGameObjectWaypoint* waypoint = vehicle ? vehicle->GetCurrentWaypoint() : nullptr;
    ShowCameraAt(waypoint ? waypoint->m_sNumber : kNoWaypoint);
}

void CAppReplayCameraController::ShowCameraAt(std::int32_t waypoint)
{
    const std::int32_t wanted = waypoint == kNoWaypoint ? -1 : FindCamera(waypoint);
    if (wanted == m_iCurrentCamera)
        return;
    m_iCurrentCamera = wanted;
    if (wanted < 0)
        ShowDefaultCamera();
    else
        ShowReplayCamera(m_aCameras[static_cast<std::uint32_t>(wanted)]);
}

void CAppReplayCameraController::ShowReplayCamera(const SReplayCamera& camera)
{
    CVoskCameraProperty* property = GetTypeProperty(camera.m_iType);
    if (!property)
        return;
    // The values go in before ReplaceProperty attaches the property. Two neighbouring Static View
    // records thus hand over the same object, each time with a new position.
    switch (camera.m_iType) {
    case TYPE_STATIC_VIEW:
    case TYPE_DYNAMIC_RAIL:
    case TYPE_STATIC_ZOOM:
        if (auto* still = dynamic_cast<CAppCameraPropertyStaticCam*>(property)) {
            still->m_kPositionOffset = camera.m_kPosition;
            if (camera.m_iType == TYPE_STATIC_ZOOM) {
                still->m_bZoom = true;
                still->m_fZoomFactor = camera.m_fFactor;
            }
        }
        break;
    case TYPE_DYNAMIC_VIEW:
        if (auto* follow = dynamic_cast<CAppCameraPropertyFollowVehicle*>(property)) {
            follow->SetClipping(!camera.m_bDisableClipping);
            follow->SetStartPoint(camera.m_kPosition);
        }
        break;
    // A Default record has nothing to copy: it puts the follow camera back, yet still counts as
    // the current record.
    default:
        break;
    }
    ReplaceProperty(property);
}

void CAppReplayCameraController::ShowDefaultCamera()
{
    if (CVoskCameraProperty* follow = m_aspTypes[TYPE_DEFAULT].Get())
        ReplaceProperty(follow);
}
