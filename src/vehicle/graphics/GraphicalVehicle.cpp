// The graphical vehicle, its type and the order in which a car is built (see
// GraphicalVehicle.h).
#include "vehicle/graphics/GraphicalVehicle.h"

#include "app/frame/Application.h"
#include "app/scene/EnvMapModifier.h"
#include "app/scene/VoskNiSceneUtils.h"
#include "effects/VoskGameObjectLightingProperty.h"
#include "effects/VoskNiRuntimeLightingManager.h"
#include "engine/core/NiSystem.h"
#include "engine/scene/NiCollisionSwitch.h"
#include "foundation/VoskCompare.h"
#include "foundation/VoskIniFile.h"
#include "foundation/VoskLoadReport.h"
#include "foundation/VoskUserDataParser.h"
#include "level/VoskGameLevel.h"
#include "level/VoskLevelLog.h"
#include "vehicle/core/GlobalVehicleOptions.h"
#include "vehicle/core/Vehicle.h"
#include "vehicle/graphics/AnimatableVehiclePart.h"
#include "vehicle/graphics/GraphicalDriver.h"
#include "vehicle/graphics/VehicleLighting.h"
#include "vehicle/physics/GlowableObject.h"

#include <cmath>

namespace {

constexpr const char* kGraphicVehicleTypeName = "GraphicVehicle";
// Scene nesting deeper than this is not walked (model files come from outside).
constexpr std::uint32_t kMaxCompactDepth = 256;

// Moves every node's children to the front of its child array, depth first,
// so that no slot of the car's scene is left empty.
void CompactGraphicalVehicleNodes(NiNode* node, std::uint32_t depth)
{
    if (!node || depth > kMaxCompactDepth)
        return;
    node->CompactChildren();
    for (unsigned int i = 0; i < node->GetArrayCount(); ++i)
        if (auto* child = NiDynamicCast<NiNode>(node->GetAt(i)))
            CompactGraphicalVehicleNodes(child, depth + 1);
}

// Whether a wheel's text may set "[wheel] offsetfromphysics": the key's name
// appears somewhere in it (ASCII case folded, as ini keys are matched). Keys
// are taken from the text as they stand, so a text without the name has none.
bool GraphicalWheelTextMayHoldOffset(const char* text)
{
    static constexpr char kKey[] = "offsetfromphysics";
    for (const char* p = text; *p; ++p) {
        std::size_t i = 0;
        while (kKey[i] &&
               VoskFoldLower(static_cast<unsigned char>(p[i])) == static_cast<unsigned char>(kKey[i]))
            ++i;
        if (!kKey[i])
            return true;
    }
    return false;
}

} // namespace

// ------------------------------------------------------------------ LOD info

CVoskVehicleLODInfo::CVoskVehicleLODInfo() = default;

CVoskVehicleLODInfo::~CVoskVehicleLODInfo() { Clear(); }

void CVoskVehicleLODInfo::Clear()
{
    m_aWheels.clear();
    m_aGlowables.RemoveAll();
    m_sModelFile = VoskString();
    m_sModelNode = VoskString();
    m_sDamageFile = VoskString();
    m_sDamageNode = VoskString();
    m_spModel = nullptr;
}

// ------------------------------------------------------------------ creation arguments

CVoskGameObjectGraphicalVehicleType::CArgs::~CArgs() = default;

VoskString CVoskGameObjectGraphicalVehicleType::CArgs::GetColorSetName(CVoskGameObjectGraphicalVehicle*,
                                                                       const CVoskGameFrameContext&)
{
    return VoskString();
}

std::int32_t CVoskGameObjectGraphicalVehicleType::CArgs::GetColorIndex(CVoskGameObjectGraphicalVehicle*,
                                                                       const CVoskGameFrameContext&)
{
    return 0;
}

// ------------------------------------------------------------------ type

CVoskGameObjectGraphicalVehicleType::CVoskGameObjectGraphicalVehicleType()
    : CVoskGameObjectGraphicalVehicleType(VoskString(kGraphicVehicleTypeName))
{
}

CVoskGameObjectGraphicalVehicleType::CVoskGameObjectGraphicalVehicleType(const VoskString& name)
    : CVoskGameObjectType(name)
{
}

CVoskGameObjectGraphicalVehicleType::~CVoskGameObjectGraphicalVehicleType() { m_aModifiers.RemoveAll(); }

CVoskGameObject* CVoskGameObjectGraphicalVehicleType::NewObject(const VoskString& name)
{
    return new CVoskGameObjectGraphicalVehicle(name, this);
}

CVoskGameObjectGraphicalVehicle*
CVoskGameObjectGraphicalVehicleType::CreateFromLevel(const CVoskGameFrameContext& context, CArgs& args)
{
    CVoskGameLevel* level = context.m_pkLevel;
    auto* type = level ? dynamic_cast<CVoskGameObjectGraphicalVehicleType*>(
                             level->FindType(VoskString(kGraphicVehicleTypeName)))
                       : nullptr;
    return type ? type->CreateVehicle(args, context) : nullptr;
}

CVoskGameObjectGraphicalVehicle*
CVoskGameObjectGraphicalVehicleType::CreateVehicle(CArgs& args, const CVoskGameFrameContext& context)
{
    if (!args.m_pkSettings || !args.m_pkParentNode) {
        VoskLevelLog("Graphical vehicle '%s': no %s; the car is built without one",
                     args.m_sCarName.GetChars(), args.m_pkSettings ? "parent node" : "settings file");
        return nullptr;
    }
    CVoskGameFrameContext build = context;
    if (!build.m_pkLevel)
        build.m_pkLevel = GetLevel();

    // The object, named after the type's count; each step of the build is
    // recorded in the order it ran.
    auto* vehicle = dynamic_cast<CVoskGameObjectGraphicalVehicle*>(CreateInstance(
        VoskString::Format("%s_%u", kGraphicVehicleTypeName, static_cast<unsigned>(GetInstanceCount()))));
    if (!vehicle)
        return nullptr;
    vehicle->m_aBuildSteps.push_back(1);
    vehicle->m_pkCreateArgs = &args;
    ReadVehicleSettings(*vehicle, args);
    BuildVehicleScene(*vehicle, args, build);
    FinishVehicleScene(*vehicle);
    vehicle->m_pkCreateArgs = nullptr;
    vehicle->m_aBuildSteps.push_back(20);
    return vehicle;
}

void CVoskGameObjectGraphicalVehicleType::ReadVehicleSettings(CVoskGameObjectGraphicalVehicle& vehicle,
                                                              CArgs& args)
{
    std::vector<std::int32_t>& steps = vehicle.m_aBuildSteps;
    CVoskIniFile* settings = args.m_pkSettings;

    // Vertex paint, settings file name, role.
    vehicle.m_kVertexPaint.m_uiTarget = static_cast<std::uint32_t>(args.m_iVertexPaintMode);
    vehicle.m_sSettingsFileName = settings->GetName();
    vehicle.m_iRole = args.m_iRole;
    steps.push_back(2);

    // Which model. The readers below only ever append missing keys (and
    // sections): the counts tell whether the file gained any.
    const std::uint32_t keysBefore = VoskCountIniEntries(settings);
    vehicle.m_kLODInfo.ReadSettings(settings, args.m_sCarName);
    steps.push_back(3);

    // Wheel settings.
    if (args.m_iRole != 5 && !args.m_ucNoWheelSettings)
        vehicle.m_kWheelSettings.Read(settings);
    steps.push_back(4);

    // The shadow is for racers only.
    vehicle.m_kLODInfo.SetRoleFlags(args.m_iRole);
    steps.push_back(5);

    // Colour sets and tyres.
    vehicle.ReadColorSets(settings);
    const TireSettings tyres = ReadTireSettings(settings);
    vehicle.m_fTyreWidth = tyres.m_fWidth;
    vehicle.m_fTyreRadius = tyres.m_fRadius;
    steps.push_back(6);

    // Defaults taken for missing keys stay in memory: the data set is never
    // written; the file is named once.
    VoskReportDefaultsUsed(settings, keysBefore);
    steps.push_back(7);
}

void CVoskGameObjectGraphicalVehicleType::BuildVehicleScene(CVoskGameObjectGraphicalVehicle& vehicle,
                                                            CArgs& args, const CVoskGameFrameContext& build)
{
    std::vector<std::int32_t>& steps = vehicle.m_aBuildSteps;
    CVoskIniFile* settings = args.m_pkSettings;

    // The root with the model.
    vehicle.BuildModelRoot(args, build);
    steps.push_back(8);

    // Shadow.
    vehicle.SetUpShadow(args, build);
    steps.push_back(9);

    // Wheels.
    vehicle.CollectGraphicalWheels(vehicle.m_spRoot, args.UsesWheelRoot());
    steps.push_back(10);

    // Glowing light nodes. The drawing states of the whole car are built once
    // after them: nothing before reads them, and each lamp's texturing may
    // have been replaced by its own copy.
    if (args.m_ucGlowables)
        vehicle.CollectGlowables(vehicle.m_spRoot);
    vehicle.m_spRoot->UpdatePropertyState();
    steps.push_back(11);

    // Effect adapters and particle systems.
    if (args.m_ucEffects) {
        CollectSFXAdapters(vehicle.m_aAdapters, vehicle.m_spRoot, vehicle.m_spRoot, nullptr,
                           SVehicleWheelRecord(), build.m_pkLevel, &args);
        vehicle.CreateCollisionParticleSystems(settings, build);
    }
    steps.push_back(12);

    // The car's own light.
    vehicle.m_spLighting = new CVehicleLighting(vehicle.m_spRoot, settings, build);
    steps.push_back(13);

    // The driver figure and the animated parts.
    vehicle.m_spDriver = vehicle.CreateGraphicalDriver(build);
    vehicle.m_spAnimatedParts = vehicle.CreateAnimatablePartManager(build);
    steps.push_back(14);
}

void CVoskGameObjectGraphicalVehicleType::FinishVehicleScene(CVoskGameObjectGraphicalVehicle& vehicle)
{
    std::vector<std::int32_t>& steps = vehicle.m_aBuildSteps;
    const GlobalVehicleOptions& options = GetGlobalVehicleOptions();

    // The effect objects follow the graphical vehicle's updates.
    for (std::uint32_t i = 0; i < vehicle.m_aAdapters.GetSize(); ++i)
        if (CVoskGameObject* effect =
                vehicle.m_aAdapters[i].IsValid() ? vehicle.m_aAdapters[i]->GetGameObject() : nullptr)
            effect->SetParent(&vehicle);
    steps.push_back(15);

    // Environment maps, with the track's modifiers applied to each.
    vehicle.CollectTextureEffects(vehicle.m_aTextureEffects, vehicle.m_spRoot);
    if (options.m_bCleanupEnvMaps)
        vehicle.CleanupEnvMaps();
    for (std::uint32_t m = 0; m < m_aModifiers.GetSize(); ++m)
        for (std::uint32_t e = 0; e < vehicle.m_aTextureEffects.GetSize(); ++e)
            m_aModifiers[m]->Apply(vehicle.m_aTextureEffects[e], vehicle.m_spRoot);
    steps.push_back(16);

    // The built scene's world transforms and bounds brought up to date.
    vehicle.m_spRoot->UpdateDownward(-1.0f, true);
    steps.push_back(17);

    // Culling work skipped on request.
    if (options.m_bSkipCulling) {
        NiCollisionSwitch::SetBit(vehicle.m_spRoot, 2, true, true);
        for (unsigned int i = 0; i < vehicle.m_spRoot->GetArrayCount(); ++i)
            NiCollisionSwitch::SetBit(vehicle.m_spRoot->GetAt(i), 3, true, true);
    }
    steps.push_back(18);

    // No empty child slots are left behind by the scans.
    CompactGraphicalVehicleNodes(vehicle.m_spRoot, 0);
    steps.push_back(19);
}

void RegisterGraphicalVehicleType(CVoskGameLevel* level)
{
    if (level && !level->FindType(VoskString(kGraphicVehicleTypeName)))
        level->RegisterGameObjectType(new CVoskGameObjectGraphicalVehicleType);
}

// ------------------------------------------------------------------ object

CVoskGameObjectGraphicalVehicle::CVoskGameObjectGraphicalVehicle(const VoskString& name,
                                                                 CVoskGameObjectType* type)
    : CVoskGameObject(name, type)
{
}

CVoskGameObjectGraphicalVehicle::~CVoskGameObjectGraphicalVehicle()
{
    m_spDriver = nullptr;
    m_spAnimatedParts = nullptr;
    m_kOwner.Reset();
    m_aAdapters.RemoveAll();
    m_aTextureEffects.RemoveAll();
    m_aLightingProperties.RemoveAll();
    m_spLighting = nullptr;
    if (m_spRoot && m_spRoot->GetParent())
        m_spRoot->GetParent()->DetachChild(m_spRoot);
    m_spRoot = nullptr;
    m_kLODInfo.Clear();
    m_aColorSets.clear();
}

void CVoskGameObjectGraphicalVehicle::Update(const CVoskGameFrameContext& context)
{
    CVoskGameObject::Update(context);
}

bool CVoskGameObjectGraphicalVehicle::TestVisibility(NiAVObject*, NiCamera*) { return true; }

CVoskRCPtr<CGraphicalDriver>
CVoskGameObjectGraphicalVehicle::CreateGraphicalDriver(const CVoskGameFrameContext& context)
{
    CApplication* app =
        context.m_pkApplication ? context.m_pkApplication : dynamic_cast<CApplication*>(GetApplication());
    return new CGraphicalDriver(app ? app->GetMainSettings() : nullptr);
}

void CVoskGameObjectGraphicalVehicle::UpdateDriverFigure(const CVoskGameFrameContext& context,
                                                         CVoskGameObject* vehicle, NiCamera* camera,
                                                         bool animate)
{
    CVoskRCPtr<CGraphicalDriver> driver = m_spDriver;
    if (!driver.IsValid())
        return;
    auto* car = dynamic_cast<CVehicle*>(vehicle);
    if (animate)
        driver->Update(context, car);
    driver->Draw(context, car, camera, !animate);
}

void CVoskGameObjectGraphicalVehicle::UpdateAnimatedParts(const CVoskGameFrameContext& context)
{
    if (m_spAnimatedParts.IsNull())
        return;
    CVoskRCPtr<CAnimatableVehiclePartManager> parts = m_spAnimatedParts;
    if (parts.IsValid())
        parts->UpdateParts(context.m_fTime);
}

CVoskRCPtr<CAnimatableVehiclePartManager>
CVoskGameObjectGraphicalVehicle::CreateAnimatablePartManager(const CVoskGameFrameContext&)
{
    return new CAnimatableVehiclePartManager(m_spRoot);
}

CVoskGameObjectLightingProperty* CVoskGameObjectGraphicalVehicle::GetLightingProperty(std::uint32_t i) const
{
    return i < m_aLightingProperties.GetSize() ? m_aLightingProperties[i].Get() : nullptr;
}

void CVoskGameObjectGraphicalVehicle::SetTurboSparks(bool on)
{
    const std::uint8_t value = on ? 1 : 0;
    if (value != m_ucTurboSparks) {
        m_ucTurboSparks = value;
        m_ucEffectInputsChanged = 1;
    }
}

void CVoskGameObjectGraphicalVehicle::SetDamageLevel(float level)
{
    if (!std::isfinite(level))
        return;
    if (level != m_fDamageLevel) {
        m_fDamageLevel = level;
        m_ucEffectInputsChanged = 1;
    }
}

void CVoskGameObjectGraphicalVehicle::SetSkidFlags(bool on)
{
    for (std::int32_t w = 0; w < 4; ++w)
        SetWheelFlag(m_aucSkid, w, on);
}

void CVoskGameObjectGraphicalVehicle::SetWheelFlag(std::uint8_t (&flags)[4], std::int32_t wheel, bool on)
{
    if (wheel < 0 || wheel > 3)
        return;
    const std::uint8_t value = on ? 1 : 0;
    if (flags[wheel] != value) {
        flags[wheel] = value;
        m_ucEffectInputsChanged = 1;
    }
}

void CVoskGameObjectGraphicalVehicle::UpdateLighting(CVoskGameObjectVizInfo* record, bool enabled,
                                                     const CVoskGameFrameContext& context)
{
    if (m_spLighting.IsValid() && enabled && m_spRoot)
        m_spLighting->Update(record, m_spRoot->GetTranslate(), context);
}

void CVoskGameObjectGraphicalVehicle::SetDynamicEffectsOn(bool on)
{
    for (std::uint32_t i = 0; i < m_aTextureEffects.GetSize(); ++i)
        if (m_aTextureEffects[i])
            m_aTextureEffects[i]->SetSwitch(on);
}

void CVoskGameObjectGraphicalVehicle::RotateWheels(float angle)
{
    NiMatrix3 turn;
    turn.SetRotationX(angle);
    for (GraphicalWheel& wheel : m_kLODInfo.m_aWheels)
        if (NiAVObject* node = wheel.GetNode())
            node->SetRotate(node->GetRotate() * turn);
}

float CVoskGameObjectGraphicalVehicle::GetWheelRadius() const
{
    if (GetGlobalVehicleOptions().m_bUsePhysicsSkin)
        return 9.0f;
    if (m_kLODInfo.m_aWheels.empty() || !m_kLODInfo.m_aWheels.front().GetNode())
        return 0.0f;
    return m_kLODInfo.m_aWheels.front().GetNode()->GetWorldBound().GetRadius();
}

void CVoskGameObjectGraphicalVehicle::CollectGraphicalWheels(NiNode* node, bool flag)
{
    CollectGraphicalWheelsAt(node, flag, 0);
}

void CVoskGameObjectGraphicalVehicle::CollectGraphicalWheelsAt(NiNode* node, bool flag, std::uint32_t depth)
{
    if (!node || depth > kMaxCompactDepth)
        return;
    // Read in place, and only a text naming the type: most nodes carry no
    // text or another type.
    const char* text = GetNodeUserTextPtr(node);
    if (CVoskUserDataParser::TextMayHold(text, "graphicalwheel") &&
        CVoskUserDataParser(text).ValueEquals("General", "Type", "graphicalwheel", 0)) {
        // The wheel reads one key from its text: a text that does not hold
        // the key's name anywhere is not parsed into a settings file.
        CVoskRCPtr<CVoskIniFile> ini;
        if (GraphicalWheelTextMayHoldOffset(text))
            ini = new CVoskIniFakeFile(VoskString(node->GetName() ? node->GetName() : ""),
                                       GetNodeUserText(node));
        GraphicalWheel wheel;
        wheel.Init(node, ini.Get(), m_kWheelSettings);
        m_kLODInfo.m_aWheels.push_back(wheel);
        return;
    }
    for (unsigned int i = 0; i < node->GetArrayCount(); ++i)
        if (auto* child = NiDynamicCast<NiNode>(node->GetAt(i)))
            CollectGraphicalWheelsAt(child, flag, depth + 1);
}
