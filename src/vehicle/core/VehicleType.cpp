// The vehicle type (see CVehicleType in Vehicle.h): cars built on a scene
// node of the track, or made by name for a race.
#include "app/frame/AppDataPath.h"
#include "app/scene/VoskNiGeometryCache.h"
#include "app/scene/VoskNiSceneUtils.h"
#include "app/sound/SndEngine.h"
#include "engine/scene/NiNode.h"
#include "foundation/VoskIniFile.h"
#include "foundation/VoskLoadReport.h"
#include "foundation/VoskLog.h"
#include "level/VoskGameLevel.h"
#include "level/VoskGameObjectPhysics.h"
#include "level/VoskLevelLog.h"
#include "vehicle/core/GlobalVehicleOptions.h"
#include "vehicle/core/Vehicle.h"
#include "vehicle/graphics/GraphicalVehicle.h"
#include "vehicle/physics/GOPhysicalVehicle.h"
#include "vehicle/sound/AudibleVehicle.h"

namespace {

// True only when an engine exists and reports that it runs. CreateFromArgs asks this before it
// opens the audio settings, and CreateVehicle asks again before it makes the audible vehicle.
bool SoundRuns()
{
    CSndEngine* engine = GetSoundEngine();
    return engine && engine->IsRunning();
}

// The collision group of vehicle bodies (the first of the vehicle bits).
constexpr std::uint32_t kVehicleGroup = 0x800;

} // namespace

CVehicleType::CVehicleType() : CVehicleType(VoskString("Vehicle")) {}

CVehicleType::CVehicleType(const VoskString& name) : CRaceGameObjectEntityType(name) {}

CVehicleType::~CVehicleType() = default;

// The return type is the base object, so BuildVehicle and CreateVehicle cast the result back to
// CVehicle and give up on null.
CVoskGameObject* CVehicleType::NewObject(const VoskString& name) { return new CVehicle(name, this); }

// Builds a car around a model that already hangs in the scene. The result is not yet in the level:
// CreateVehicle adds it, while CreateObject hands it back as it is. Missing physics fails the
// build; missing sound or graphics does not.
CVehicle* CVehicleType::BuildVehicle(NiAVObject* model, const VoskString& carName, std::int32_t upgradeLevel,
                                     CVoskGameLevel* level, CApplication* application, CVoskIniFile* nodeIni)
{
    if (!model)
        return nullptr;
    // Keeps the model alive for the whole call, also when a failed vehicle is dropped or the model
    // is detached from its parent.
    NiPointer<NiAVObject> hold(model);
    auto* vehicle = dynamic_cast<CVehicle*>(
        NewObject(VoskString::Format("%s_%u", carName.GetChars(), GetInstanceCount())));
    if (!vehicle)
        return nullptr;
    // The node and the car come first, because the wheel search and the physics below take neither
    // as an argument.
    vehicle->SetNode(model, 1);
    vehicle->SetCar(carName, upgradeLevel);
    vehicle->FindWheelNodes();
    // Cars built here share the group bit 0x800, unlike those made from CCreateArgs, which ask
    // NewCollisionBit for one.
    if (!vehicle->CreatePhysics(level, nodeIni, application, kVehicleGroup | GetPhysicsFlags())) {
        VoskLevelLog("Vehicle '%s' (car '%s', level %d) has no physics", vehicle->GetName().GetChars(),
                     carName.GetChars(), static_cast<int>(upgradeLevel));
        // The log above reads the vehicle's name, so the drop has to stay after it.
        CVoskGameObjectHandle drop(vehicle); // released here
        return nullptr;
    }
    // Without node settings the section is null, and the queries below answer with their defaults:
    // no engine sound.
    const CVoskIniSection* section = nodeIni ? nodeIni->FindSection("Vehicle") : nullptr;
    const VoskString sound = CVoskIniSection::QueryString(section, "EngineSound", "");
    if (!sound.IsEmpty())
        vehicle->CreateSound(sound.GetChars(), CVoskIniSection::QueryBool(section, "Prefer2D", false), 0);

    // The drawn car named by the car's settings file, where the model hangs;
    // it replaces the model, which stays the physics' shape only.
    CVoskRCPtr<CVoskIniFile> carSettings;
    // Car "abc" at level 2 reads "abc_2.ini".
    OpenIniFile(carSettings,
                VoskString::Format("%s_%d.ini", carName.GetChars(), static_cast<int>(upgradeLevel)),
                "vehicle");
    CCreateArgs args;
    args.m_sCarName = carName;
    args.m_iVariant = upgradeLevel;
    args.m_spGraphicsIni = OpenGraphicsSettings(carSettings.Get(), args.m_iLevelOfDetail);
    // Parent, position and rotation are taken from the model, so the drawn car appears exactly
    // where the model hangs. The level of detail keeps the value CCreateArgs starts with.
    args.m_spSceneRoot = model->GetParent();
    args.m_kPosition = model->GetTranslate();
    args.m_kRotation = model->GetRotate();
    CVoskGameFrameContext context;
    context.m_pkApplication = application;
    context.m_pkLevel = level;
    // The order of the tests matters: graphics are made only with a settings file and a parent to
    // hang them on. If they fail, the vehicle goes on with the model as its node. The last test
    // keeps the model in the scene when CreateGraphics left the vehicle's node alone, as it does
    // when the physics skin is drawn.
    if (args.m_spGraphicsIni.IsValid() && args.m_spSceneRoot && CreateGraphics(vehicle, args, context) &&
        vehicle->GetNode() != model) {
        // The parent exists here, since m_spSceneRoot was taken from it and tested above.
        vehicle->m_spPhysicsNode = model;
        model->GetParent()->DetachChild(model);
    }
    return vehicle;
}

// BuildVehicle plus the entry in the level. Without a level the vehicle is still returned, and
// adding it is left to the caller.
CVehicle* CVehicleType::CreateVehicle(NiAVObject* model, const VoskString& carName, std::int32_t upgradeLevel,
                                      CVoskGameLevel* level, CApplication* application, CVoskIniFile* nodeIni)
{
    CVehicle* vehicle = BuildVehicle(model, carName, upgradeLevel, level, application, nodeIni);
    if (vehicle && level)
        level->AddGameObject(vehicle);
    return vehicle;
}

// Reads car and level from the node's [Vehicle] section. A node "abc" without that section becomes
// car "abc" at level 0, so its settings file is "abc_0.ini". A null node yields an empty name here
// and null from BuildVehicle.
CVoskGameObject* CVehicleType::CreateObject(NiAVObject* node, CVoskIniFile* nodeIni, CVoskGameLevel* level,
                                            CApplication* application)
{
    const CVoskIniSection* section = nodeIni ? nodeIni->FindSection("Vehicle") : nullptr;
    const char* nodeName = node && node->GetName() ? node->GetName() : "";
    const VoskString car = CVoskIniSection::QueryString(section, "Car", nodeName);
    const std::int32_t upgrade = CVoskIniSection::QueryInt(section, "UpgradeLevel", 0);
    return BuildVehicle(node, car, upgrade, level, application, nodeIni);
}

CVehicleType::CCreateArgs::~CCreateArgs() = default;

// Made on first use and then kept, so cars of this type that load the same scene go through one
// cache.
CVoskNiGeometryCache* CVehicleType::GetGeometryCache()
{
    if (m_spGeometryCache.IsNull())
        m_spGeometryCache = new CVoskNiGeometryCache("CVehicleType", false, false);
    return m_spGeometryCache.Get();
}

// A cache set before the first use is taken in place of the type's own. After setting null, the
// next GetGeometryCache makes a new one.
void CVehicleType::SetGeometryCache(CVoskNiGeometryCache* cache) { m_spGeometryCache = cache; }

// Indexes the cars in the order CreateFromArgs made them; an index past the end gives null. The
// unchecked cast relies on nothing but CVehicle objects being put in the list.
CVehicle* CVehicleType::GetVehicle(std::uint32_t i) const
{
    return i < m_aVehicles.GetSize() ? static_cast<CVehicle*>(m_aVehicles[i].Get()) : nullptr;
}

// Assembles a car on a loaded scene node: physics first, then skins, graphics, sound and effects.
// Only a missing node or object, a missing collision bit or missing physics makes it fail. The
// caller adds the result to the level.
CVehicle* CVehicleType::CreateVehicle(CCreateArgs& args, const CVoskGameFrameContext& context, NiNode* node,
                                      CVoskIniFile* nodeSettings)
{
    // The level of the frame context wins; the type's own level is the fallback.
    CVoskGameLevel* level = context.m_pkLevel ? context.m_pkLevel : GetLevel();
    if (!node)
        return nullptr;
    NiPointer<NiNode> hold(node);
    auto* vehicle = dynamic_cast<CVehicle*>(NewObject(VoskString::Format(
        "%s_%d", node->GetName() ? node->GetName() : "", static_cast<int>(GetInstanceCount()))));
    if (!vehicle)
        return nullptr;
    // A car that cannot be built is dropped here (nothing else holds it yet).
    auto fail = [vehicle]() -> CVehicle* {
        CVoskGameObjectHandle drop(vehicle);
        return nullptr;
    };
    vehicle->SetCar(args.m_sCarName, args.m_iVariant);
    vehicle->m_iVariant = args.m_iVariant;
    // The vehicle gets the same physics object twice, through SetPhysics and as a pointer of the
    // concrete type. The two must stay in step if the physics is ever replaced.
    auto* physics = new CGOPhysicalVehicle;
    vehicle->SetPhysics(physics);
    vehicle->m_pkVehiclePhysics = physics;
    physics->SetCar(args.m_sCarName, args.m_iVariant);
    vehicle->SetNode(node, 1);
    vehicle->SetVisibilityNotify(true);
    vehicle->FindTypedWheelNodes();
    vehicle->CreateWheels();
    // 0 means that no bit is left. The build stops there, before any physics is created with the
    // bit.
    const std::uint32_t bit = vehicle->NewCollisionBit();
    if (bit == 0) {
        VoskLevelLog("Vehicle '%s': no collision group is left for car '%s'", vehicle->GetName().GetChars(),
                     args.m_sCarName.GetChars());
        return fail();
    }
    physics->CreatePhysicalVehicle(vehicle, nodeSettings, level, context.m_pkApplication,
                                   bit | GetPhysicsFlags());
    // The call above reports nothing itself; success shows only in whether a physical vehicle now
    // exists.
    if (!physics->GetVehicle()) {
        VoskLevelLog("Vehicle '%s': car '%s' has no physics", vehicle->GetName().GetChars(),
                     args.m_sCarName.GetChars());
        return fail();
    }
    {
        // The block lets go of the settings file as soon as the skins are made.
        CVoskRCPtr<CVoskIniFile> settings;
        OpenIniFile(
            settings,
            VoskString::Format("%s_%d.ini", args.m_sCarName.GetChars(), static_cast<int>(args.m_iVariant)),
            "vehicle");
        vehicle->CreatePhysicsSkins(settings.Get(), level, GetGeometryCache(), node->GetName());
    }
    // The caller's context is const and may lack a level, so a copy carries the level chosen above
    // to the graphics and the update state.
    CVoskGameFrameContext build = context;
    build.m_pkLevel = level;
    // Null is accepted here: the car then keeps the scene node as its node and gets no colour set.
    CVoskGameObjectGraphicalVehicle* graphics = CreateGraphics(vehicle, args, build);
    if (SoundRuns() && args.m_spAudibleIni.IsValid()) {
        auto* audible = new CAudibleVehicle(vehicle, args.m_uiListener);
        audible->Load(args.m_spAudibleIni.Get(), args.m_uiListener);
        vehicle->SetAudible(audible);
    }
    // A negative colour set leaves the colours alone; 0 is already a valid set.
    if (graphics && args.m_iColourSet >= 0)
        graphics->ApplyColorSet(args.m_iColourSet);
    vehicle->CreateVehicleEffect();
    // Comes last, when physics, graphics and sound are in place.
    vehicle->CreateUpdateState(build);
    return vehicle;
}

// Picks the section by level of detail: 0 is "low", 1 is "medium", and any other value, negative
// ones too, is "high". The result is null when the section, the file name or the file's content is
// missing, so callers need to test only for validity.
CVoskRCPtr<CVoskIniFile> CVehicleType::OpenGraphicsSettings(CVoskIniFile* carSettings,
                                                            std::int32_t levelOfDetail)
{
    CVoskRCPtr<CVoskIniFile> file;
    const char* lod = levelOfDetail == 0 ? "low" : (levelOfDetail == 1 ? "medium" : "high");
    CVoskIniSection* section = carSettings ? carSettings->FindSection(lod) : nullptr;
    if (!section)
        return file;
    const VoskString graphics = section->GetOrAddString("graphicsinifilename", "");
    if (graphics.IsEmpty())
        return file;
    OpenIniFile(file, graphics, "vehicle");
    // A file without sections counts as no file.
    if (file.IsValid() && file->GetSectionCount() == 0)
        file.Release();
    return file;
}

// Makes the drawn car and ties it to the vehicle. On null the vehicle keeps the node it had.
CVoskGameObjectGraphicalVehicle* CVehicleType::CreateGraphics(CVehicle* vehicle, CCreateArgs& args,
                                                              const CVoskGameFrameContext& context)
{
    if (!vehicle)
        return nullptr;
    CVoskGameLevel* level = context.m_pkLevel ? context.m_pkLevel : GetLevel();
    // This branch uses nothing from args, so it works without graphics settings. BuildVehicle
    // still asks for them before it calls.
    if (GetGlobalVehicleOptions().m_bUsePhysicsSkin) {
        // The physics scene is drawn: an empty graphical vehicle carries the
        // car's drawn state, and the car keeps its node.
        auto* type = level ? dynamic_cast<CVoskGameObjectGraphicalVehicleType*>(
                                 level->FindType(VoskString("GraphicVehicle")))
                           : nullptr;
        auto* graphics = type ? dynamic_cast<CVoskGameObjectGraphicalVehicle*>(type->CreateInstance(
                                    VoskString::Format("GraphicalVehicle %u", type->GetInstanceCount())))
                              : nullptr;
        if (!graphics)
            return nullptr;
        vehicle->Initialize(graphics, context);
        vehicle->RegisterNode(vehicle->GetNode(), true);
        vehicle->SetVisibilityNotify(true);
        // The level needs no test here: without one there would be no type and no graphics.
        level->AddGameObject(graphics);
        graphics->SetParent(vehicle);
        return graphics;
    }
    CVoskGameObjectGraphicalVehicleType::CArgs graphicsArgs;
    graphicsArgs.m_iRole = args.m_iRole;
    graphicsArgs.m_iVolumeShadow = static_cast<std::int32_t>(args.m_uiVolumeShadow);
    graphicsArgs.m_iKeepShadowType = static_cast<std::int32_t>(args.m_uiKeepShadowType);
    graphicsArgs.m_pkSettings = args.m_spGraphicsIni.Get();
    graphicsArgs.m_pkParentNode = args.m_spSceneRoot.Get();
    graphicsArgs.m_kRotation = args.m_kRotation;
    graphicsArgs.m_kTranslation = args.m_kPosition;
    graphicsArgs.m_sCarName = args.m_sCarName;
    CVoskGameObjectGraphicalVehicle* graphics =
        CVoskGameObjectGraphicalVehicleType::CreateFromLevel(context, graphicsArgs);
    if (!graphics) {
        // A car without graphics settings stays silent; only a settings file that led to nothing
        // is logged.
        if (args.m_spGraphicsIni.IsValid())
            VoskLevelLog("Vehicle '%s': car '%s' has no graphical vehicle", vehicle->GetName().GetChars(),
                         args.m_sCarName.GetChars());
        return nullptr;
    }
    vehicle->Initialize(graphics, context);
    // The node is exchanged before RegisterNode, so the one registered is the drawn car's root and
    // not the physics scene.
    vehicle->SetNode(graphics->GetRootNode(), 1);
    vehicle->RegisterNode(vehicle->GetNode(), true);
    vehicle->SetVisibilityNotify(true);
    if (level)
        level->AddGameObject(graphics);
    graphics->SetParent(vehicle);
    return graphics;
}

// Makes a car by name for a race: opens its settings, loads its physics scene, builds it and adds
// it to the level. The graphics and audio settings found on the way are written into the caller's
// args.
CVehicle* CVehicleType::CreateFromArgs(CCreateArgs& args, const CVoskGameFrameContext& context)
{
    CVoskGameLevel* level = context.m_pkLevel ? context.m_pkLevel : GetLevel();
    const VoskString settingsName =
        VoskString::Format("%s_%d.ini", args.m_sCarName.GetChars(), static_cast<int>(args.m_iVariant));
    CVoskRCPtr<CVoskIniFile> settings;
    OpenIniFile(settings, settingsName, "vehicle");
    if (settings.IsNull()) {
        VoskLevelLog("Vehicle '%s': settings file '%s' cannot be opened", args.m_sCarName.GetChars(),
                     settingsName.GetChars());
        return nullptr;
    }
    // Counted before any lookup, since the lookups below can add missing keys to the file; the
    // report at the end compares against this number.
    const std::uint32_t entriesBefore = VoskCountIniEntries(settings.Get());
    CVoskIniSection* physicsSection = settings->GetSection("physics");
    const VoskString sceneName =
        physicsSection ? physicsSection->GetOrAddString("physicsniffilename", "") : VoskString();

    args.m_spGraphicsIni = OpenGraphicsSettings(settings.Get(), args.m_iLevelOfDetail);
    if (SoundRuns()) {
        if (CVoskIniSection* audio = settings->GetSection("audio")) {
            const VoskString audible = audio->GetOrAddString("audibleinifilename", "VehicleSettings.ini");
            CVoskRCPtr<CVoskIniFile> file;
            OpenIniFile(file, audible, "sound");
            // Assigned even when the file did not open; the null then makes CreateVehicle skip the
            // sound.
            args.m_spAudibleIni = file;
        }
    }

    // From here on failures are logged and fall through instead of returning, so the report on
    // defaults is made for them too.
    CVehicle* vehicle = nullptr;
    if (sceneName.IsEmpty()) {
        VoskLevelLog("Vehicle '%s': no scene file in [physics] of '%s'", args.m_sCarName.GetChars(),
                     settingsName.GetChars());
    } else {
        VoskString path;
        AppResolveDataPath(path, sceneName, "vehicle");
        NiPointer<NiNode> node;
        if (!GetGeometryCache()->Get(path.GetChars(), nullptr, VOSK_ROOT_OBJECT_NAME, node, "", false) ||
            !node) {
            VoskLevelLog("Vehicle '%s': scene '%s' cannot be loaded", args.m_sCarName.GetChars(),
                         path.GetChars());
        } else {
            // The node is placed before the build, because CreateVehicle passes the position in
            // args on to the graphics only.
            node->SetTranslate(args.m_kPosition);
            node->SetRotate(args.m_kRotation);
            const char* nodeName = node->GetName() ? node->GetName() : "";
            // The node's user text is read as if it were an ini file named after the node, and
            // gives the physics its settings.
            CVoskRCPtr<CVoskIniFile> nodeSettings =
                new CVoskIniFakeFile(VoskString(nodeName), GetNodeUserText(node));
            vehicle = CreateVehicle(args, context, node, nodeSettings.Get());
            if (!vehicle)
                VoskLevelLog("Vehicle '%s' could not be built", args.m_sCarName.GetChars());
        }
    }
    if (vehicle) {
        vehicle->LoadDamageSettings(settings.Get(), args.m_iRole);
        vehicle->SetWaypointSlots(1, 1);
        // The list takes a weak handle, so it is not what keeps the car alive.
        m_aVehicles.Add(CVoskGameObjectWeak(vehicle));
        if (level)
            level->AddGameObject(vehicle);
    }
    // Has to follow the damage settings, which are read from the same file.
    VoskReportDefaultsUsed(settings.Get(), entriesBefore);
    return vehicle;
}
