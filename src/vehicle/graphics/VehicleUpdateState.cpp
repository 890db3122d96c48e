// The race car's update state (see VehicleUpdateState.h).
#include "vehicle/graphics/VehicleUpdateState.h"

#include "effects/VoskGameObjectLightingProperty.h"
#include "effects/VoskNiDynamicShadow.h"
#include "engine/core/NiSystem.h"
#include "level/RaceGameLevel.h"
#include "level/VoskGameLevelVizMgr.h"
#include "vehicle/core/GlobalVehicleOptions.h"
#include "vehicle/core/Vehicle.h"
#include "vehicle/graphics/GraphicalVehicle.h"
#include "vehicle/graphics/VehicleLighting.h"

#include <vector>

namespace {

struct SRaceCullingPart {
    const char* m_pcName;
    std::int32_t m_iMinLevel;
    // Kept shown at night (the lamps light the road).
    bool m_bDayOnly;
};

const SRaceCullingPart kRaceCullingParts[] = {
    {"Chrome stuff", VDL_MEDIUM, false},
    {"L indicator left", VDL_MEDIUM, false},
    {"L indicator right", VDL_MEDIUM, false},
    {"L rearlights", VDL_MEDIUM, true},
    {"L headlights", VDL_MEDIUM, true},
    {"license plates", VDL_MEDIUM, false},
    {"Windows", VDL_MEDIUM, false},
    {"techy textured stuff", VDL_LOW, false},
    {"Wheel left front", VDL_MIN, false},
    {"Wheel left rear", VDL_MIN, false},
    {"Wheel right front", VDL_MIN, false},
    {"Wheel right rear", VDL_MIN, false},
    {"textured stuff", VDL_LOW, false},
    {"Color #1", VDL_MIN, false},
    {"Color #2", VDL_MIN, false},
};

// Beyond this squared distance the ground found is no ground (200 units).
constexpr float kMaxGroundDistanceSquared = 40000.0f;
constexpr std::uint32_t kMaxShadowQuadDepth = 256;

bool RaceStateLevelIsNight(const CVoskGameFrameContext& context, CVehicle* vehicle)
{
    CVoskGameLevel* level = context.m_pkLevel ? context.m_pkLevel : (vehicle ? vehicle->GetLevel() : nullptr);
    auto* race = dynamic_cast<CRaceGameLevel*>(level);
    CTimeOfDaySettings* tod = race ? race->GetTimeOfDay() : nullptr;
    return tod && tod->IsNightTime();
}

} // namespace

CVehicleUpdateState::CVehicleUpdateState(CVehicle* vehicle, const CVoskGameFrameContext& context)
    : CVehicleUpdateStateBase(vehicle, context), m_pkRaceVehicle(vehicle)
{
    const bool night = RaceStateLevelIsNight(context, vehicle);
    for (const SRaceCullingPart& part : kRaceCullingParts)
        if (!(part.m_bDayOnly && night))
            AddCulling(new CNodeCulling(part.m_pcName, part.m_iMinLevel));
}

CVehicleUpdateState::~CVehicleUpdateState() { m_spShadowQuad = nullptr; }

CVoskGameObjectGraphicalVehicle* CVehicleUpdateState::GetGraphics() const
{
    return m_pkRaceVehicle ? m_pkRaceVehicle->GetGraphicalVehicle() : nullptr;
}

bool CVehicleUpdateState::DefersSceneUpdate(CVoskGameObjectGraphicalVehicle* graphics) const
{
    if (!graphics || !graphics->m_ucDeferredUpdate)
        return false;
    for (std::uint32_t i = 0; i < graphics->GetLightingPropertyCount(); ++i)
        if (CVoskGameObjectLightingProperty* property = graphics->GetLightingProperty(i))
            if (property->m_ucActive == 1)
                return false;
    return true;
}

void CVehicleUpdateState::FindShadowQuad(NiNode* root)
{
    m_bShadowQuadSearched = true;
    if (!root)
        return;
    std::vector<std::pair<NiAVObject*, std::uint32_t>> stack;
    stack.emplace_back(root, 0);
    while (!stack.empty()) {
        auto [object, depth] = stack.back();
        stack.pop_back();
        if (object->GetName() && NiStricmp(object->GetName(), "shadowquad") == 0) {
            m_spShadowQuad = object;
            // A quad found after the shadows were switched follows them now:
            // a car first seen far away keeps its quad hidden.
            if (m_iShadowsOn != -1)
                m_spShadowQuad->SetAppCulled(m_iShadowsOn == 0);
            return;
        }
        auto* node = NiDynamicCast<NiNode>(object);
        if (!node || depth >= kMaxShadowQuadDepth)
            continue;
        for (unsigned int i = node->GetArrayCount(); i-- > 0;)
            if (NiAVObject* child = node->GetAt(i))
                stack.emplace_back(child, depth + 1);
    }
}

// Inline: a car seen by the main and the mirror camera switches its level
// twice a frame.
inline void CVehicleUpdateState::ApplyShadowLevelTo(CVoskGameObjectGraphicalVehicle* graphics,
                                                    std::int32_t level, float fraction)
{
    const CVehicleUpdateStateSettings& s = *m_spSettings;
    const std::int32_t on = level >= s.m_iShadowLevel ? 1 : 0;
    if (on != m_iShadowsOn) {
        m_iShadowsOn = on;
        // The quad is looked for at the first switch too, not only at the
        // first shadow update, which never comes while the car is far.
        if (!m_bShadowQuadSearched && m_pkVehicle)
            FindShadowQuad(NiDynamicCast<NiNode>(m_pkVehicle->GetNode()));
        else if (m_spShadowQuad)
            m_spShadowQuad->SetAppCulled(on == 0);
    }
    // The shadow fades out across the last band in which it is on.
    m_fShadowStrength = on == 0 ? 0.0f : (level == s.m_iShadowLevel ? fraction : 1.0f);
    if (!graphics)
        return;
    for (std::uint32_t i = 0; i < graphics->GetLightingPropertyCount(); ++i) {
        CVoskGameObjectLightingProperty* property = graphics->GetLightingProperty(i);
        if (CVoskNiDynamicShadow* shadow = property ? property->GetOwnShadow() : nullptr)
            shadow->SetOpacity(m_fShadowStrength);
    }
}

void CVehicleUpdateState::ApplyLevel()
{
    const CVehicleUpdateStateSettings& s = *m_spSettings;
    CVoskGameObjectGraphicalVehicle* graphics = GetGraphics();
    const std::int32_t effects = m_iLevel >= s.m_iEffectsLevel ? 1 : 0;
    if (effects != m_iEffectsOn) {
        m_iEffectsOn = effects;
        if (graphics)
            graphics->SetDynamicEffectsOn(effects == 1);
    }
    ApplyShadowLevelTo(graphics, m_iLevel, m_fFraction);
    m_iLightingOn = m_iLevel >= s.m_iLightingLevel ? 1 : 0;
    m_iNewSkidMarksOn = m_iLevel >= s.m_iNewSkidMarksLevel ? 1 : 0;
    m_iLightStatesOn = m_iLevel >= s.m_iLightStatesLevel ? 1 : 0;
}

void CVehicleUpdateState::ApplyFraction() { ApplyShadowLevel(m_iLevel, m_fFraction); }

void CVehicleUpdateState::ApplyShadowLevel(std::int32_t level, float fraction)
{
    ApplyShadowLevelTo(GetGraphics(), level, fraction);
}

void CVehicleUpdateState::UpdateShadowsNow(CVoskGameObjectGraphicalVehicle* graphics,
                                           const CVoskGameFrameContext& context)
{
    graphics->UpdateShadows(true, context);
    if (m_fLastShadowUpdate == -1.0f && m_pkVehicle)
        FindShadowQuad(NiDynamicCast<NiNode>(m_pkVehicle->GetNode()));
    m_fLastShadowUpdate = m_fTime;
}

bool CVehicleUpdateState::UpdateFrame(const CVoskGameFrameContext& context)
{
    // Shadows off or already updated this frame: nothing to do whatever the
    // car defers (the common case of far cars, checked before any look-up).
    if (m_iShadowsOn == 0 || (m_iShadowsOn == 1 && m_fLastShadowUpdate == m_fTime))
        return true;
    CVoskGameObjectGraphicalVehicle* graphics = GetGraphics();
    if (!graphics || DefersSceneUpdate(graphics))
        return true;
    if (m_iShadowsOn == -1)
        return false;
    UpdateShadowsNow(graphics, context);
    return true;
}

bool CVehicleUpdateState::UpdateVisible(NiAVObject* node, NiCamera* camera)
{
    (void)node;
    CVehicle* vehicle = m_pkRaceVehicle;
    CVoskGameObjectGraphicalVehicle* graphics = GetGraphics();
    if (!vehicle || !graphics)
        return true;
    const CVehicleUpdateStateSettings& s = *m_spSettings;
    CVoskGameFrameContext u;
    u.m_fTime = m_fTime;
    u.m_fDelta = m_fDelta;
    u.m_pkApplication = m_pkApplication;
    u.m_pkLevel = vehicle->GetLevel();
    const bool defers = graphics->m_ucDeferredUpdate && DefersSceneUpdate(graphics);

    // The scene update the car's own update left to the draw.
    if (defers)
        if (NiAVObject* carNode = vehicle->GetNode())
            carNode->UpdateDownward(-1.0f, true);

    // Wheels from the cached physics state.
    if (m_iLevel >= s.m_iWheelUpdateLevel && m_fLastWheelUpdate != m_fTime) {
        auto& wheels = graphics->GetLODInfo().m_aWheels;
        const NiMatrix3 inverse = wheels.empty() ? NiMatrix3::IDENTITY : vehicle->GetRotation().Transposed();
        for (GraphicalWheel& wheel : wheels) {
            const std::int32_t index = wheel.GetWheelIndex();
            if (index < 0 || index >= CVehicleBase::kWheelCount)
                continue;
            wheel.Update(vehicle->GetPosition(), inverse, vehicle->GetWheelState(index),
                         graphics->GetRootNode(), u);
            // The wheel's world pose follows at once (the draw comes next).
            if (NiAVObject* wheelNode = wheel.GetNode())
                wheelNode->UpdateDownward(-1.0f, true);
        }
        m_fLastWheelUpdate = m_fTime;
    }

    // The car light; once at the first draw whatever the level.
    if ((m_iLightingOn == 1 && m_fLastLightingUpdate != m_fTime) || m_fLastLightingUpdate == -1.0f) {
        if (graphics->GetLighting()) {
            NiNode* root = graphics->GetRootNode();
            graphics->GetLighting()->Update(vehicle->GetVizRecord(),
                                            root ? root->GetTranslate() : vehicle->GetPosition(), u);
        }
        m_fLastLightingUpdate = m_fTime;
    }

    // Skid marks: new ones only near; running ones go on a band further.
    if (m_iNewSkidMarksOn == 1 && m_fLastSkidMarkUpdate != m_fTime) {
        m_iActiveSkidMarks = vehicle->UpdateSkidMarks(2, u);
        m_fLastSkidMarkUpdate = m_fTime;
    } else if (m_iActiveSkidMarks > 0) {
        m_iActiveSkidMarks = vehicle->UpdateSkidMarks(m_iLevel >= s.m_iExistingSkidMarksLevel ? 1 : 0, u);
    }

    // Light states from the controls.
    if (m_iLightStatesOn == 1 && m_fLastLightStateUpdate != m_fTime) {
        if (GetGlobalVehicleOptions().m_bVehicleLights) {
            if (graphics->m_ucControlsDriveLights)
                graphics->SetLightStatesFromControls(vehicle->GetControls());
            graphics->ApplyLightStates();
        }
        m_fLastLightStateUpdate = m_fTime;
    }

    // The driver figure: animated near, posed only further away.
    if (m_iLevel >= s.m_iDriverLevel && graphics->HasDriverFigure())
        graphics->UpdateDriverFigure(u, vehicle, camera, m_iLevel >= s.m_iDriverAnimationLevel);

    // The hull effect turns by the frame's delta: once an update, or a car
    // the mirror also draws would spin twice as fast.
    if (m_fLastHullUpdate != m_fTime) {
        vehicle->UpdateHullEffect(u);
        m_fLastHullUpdate = m_fTime;
    }

    // Animated parts (most cars have none).
    if (graphics->GetAnimatedParts())
        graphics->UpdateAnimatedParts(u);

    // Shadows the frame step left to the draw.
    if (defers && m_iShadowsOn == 1 && m_fLastShadowUpdate != m_fTime)
        UpdateShadowsNow(graphics, u);

    // What the rear wheels run on.
    if (GetGlobalVehicleOptions().m_bSurfaceDetection && u.m_pkLevel && u.m_pkLevel->GetVizMgr())
        DetectSurfaces(graphics);
    return true;
}

void CVehicleUpdateState::DetectSurfaces(CVoskGameObjectGraphicalVehicle* graphics)
{
    CVoskGameLevelVizMgr* viz = m_pkVehicle->GetLevel()->GetVizMgr();
    bool before[2][4];
    for (std::int32_t w = 0; w < 4; ++w) {
        before[0][w] = graphics->m_aucDetectedWater[w] != 0;
        before[1][w] = graphics->m_aucDetectedDirt[w] != 0;
    }
    for (std::int32_t w = 0; w < 4; ++w) {
        graphics->SetWheelFlag(graphics->m_aucDetectedWater, w, false);
        graphics->SetWheelFlag(graphics->m_aucGrass, w, false);
        graphics->SetWheelFlag(graphics->m_aucDetectedDirt, w, false);
        graphics->SetWheelFlag(graphics->m_aucRoad, w, false);
    }
    for (const GraphicalWheel& wheel : graphics->GetLODInfo().m_aWheels) {
        const std::int32_t w = wheel.GetWheelIndex();
        NiAVObject* node = wheel.GetNode();
        if ((w != 2 && w != 3) || !node)
            continue;
        const NiPoint3 at = node->GetWorldTranslate();
        NiColorA colour;
        std::uint8_t kind = 0;
        NiPoint3 ground;
        viz->GetGroundLighting(at, colour, kind, ground, -1);
        if ((ground - at).SqrLength() > kMaxGroundDistanceSquared)
            kind = 0;
        switch (kind) {
        case 1:
            graphics->SetWheelFlag(graphics->m_aucDetectedWater, w, true);
            break;
        case 3:
            graphics->SetWheelFlag(graphics->m_aucGrass, w, true);
            break;
        case 4:
            graphics->SetWheelFlag(graphics->m_aucDetectedDirt, w, true);
            break;
        default:
            graphics->SetWheelFlag(graphics->m_aucRoad, w, true);
            break;
        }
    }
    // The sound hears of water and dirt the detection found or lost.
    for (std::int32_t w = 0; w < 4; ++w)
        if (before[0][w] != (graphics->m_aucDetectedWater[w] != 0) ||
            before[1][w] != (graphics->m_aucDetectedDirt[w] != 0)) {
            m_pkRaceVehicle->UpdateSurfaceSound();
            break;
        }
}
