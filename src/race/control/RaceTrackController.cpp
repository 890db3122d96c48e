// The race on a track (see RaceTrackController.h).
#include "race/control/RaceTrackController.h"
#include "race/control/RaceFlowSteps.h"

#include "ai/drivers/AIVehicleDriverOpponent.h"
#include "app/frame/Application.h"
#include "app/frame/VoskNiApplication.h"
#include "app/scene/VoskNiCamera.h"
#include "app/scene/VoskNiScene.h"
#include "app/scene/VoskNiSceneUtils.h"
#include "effects/Effect.h"
#include "effects/ParticleSystemType.h"
#include "effects/TrackLightTypes.h"
#include "engine/render/NiRenderer.h"
#include "engine/scene/NiNode.h"
#include "foundation/VoskIniFile.h"
#include "foundation/VoskIniFileSystem.h"
#include "foundation/VoskIniTextCache.h"
#include "foundation/VoskLoadReport.h"
#include "gamedata/AppDataManager.h"
#include "level/ShadowSkin.h"
#include "level/VoskGameObjectDummy.h"
#include "level/VoskGameObjectPhantom.h"
#include "level/VoskGameObjectPlaceHolder.h"
#include "level/VoskGameObjectWithPhysics.h"
#include "level/VoskLevelLog.h"
#include "level/VoskRaceChunk.h"
#include "level/VoskRaceChunkVizMgr.h"
#include "level/VoskWaypointSystem.h"
#include "physics/NiVoskPhysicsStreamable.h"
#include "physics/PhysicalObject.h"
#include "physics/PhysicalSurface.h"
#include "platform/system/PlatformConsole.h"
#include "race/cameras/AppCinematicDirector.h"
#include "race/control/AppLevel.h"
#include "race/control/RaceResults.h"
#include "race/control/RaceStandInCar.h"
#include "race/control/RaceTestDriver.h"
#include "vehicle/core/Vehicle.h"
#include "vehicle/core/VehicleController.h"
#include "vehicle/core/VehicleControllerStrategy.h"
#include "vehicle/core/VehicleDriver.h"
#include "vehicle/graphics/GOSirene.h"
#include "vehicle/graphics/SkidMark.h"
#include "vehicle/physics/PhysicalVehicle.h"
#include "vehicle/physics/VehicleCarSystem.h"
#include "vehicle/player/AppGOStartPosition.h"
#include "vehicle/player/AppHumanVehicleDriver.h"
#include "vehicle/player/AppPlayerVehicle.h"
#include "vehicle/player/AppVehicleDetectionPhantom.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace {

// Both tables are indexed by the chosen time, 0 to 3, and have to stay in step: time 1 reads
// [TimeOfDaySettings2] together with [Fog2]. The first entry of each has no number, so the suffix
// is the index plus one from the second entry on.
const char* const kTrackTimeOfDaySections[4] = {"TimeOfDaySettings", "TimeOfDaySettings2",
                                                "TimeOfDaySettings3", "TimeOfDaySettings4"};
const char* const kTrackFogSections[4] = {"Fog", "Fog2", "Fog3", "Fog4"};

// The list is built at the first call, so a registrar added while another source file's statics
// are being set up still finds a constructed list. Entries outlive any one race and are run again
// for the next level.
CVoskArray<CRaceTrackController::TypeRegistrar>& TrackTypeRegistrars()
{
    static CVoskArray<CRaceTrackController::TypeRegistrar> s_registrars;
    return s_registrars;
}

CVoskArray<CRaceTrackController::ContextTypeRegistrar>& TrackContextTypeRegistrars()
{
    static CVoskArray<CRaceTrackController::ContextTypeRegistrar> s_registrars;
    return s_registrars;
}

} // namespace

// The particle type takes the track's colour morph from the track ini before
// the scene's systems are made, since their colours are morphed as they are
// read.
void CRaceTrackController::RegisterTrackTypes(CVoskGameLevel* level, CVoskIniFile* trackIni)
{
    level->RegisterGameObjectType(new CVoskGameObjectWithPhysicsType);
    level->RegisterGameObjectType(new CVoskRaceChunkDelimiterType);
    level->RegisterGameObjectType(new CVoskGameObjectWaypointType);
    level->RegisterGameObjectType(new CVoskGameObjectWithVehiclePhysicsWheelType);
    level->RegisterGameObjectType(new CVoskGameObjectDummyType(VoskString("Dummy")));
    level->RegisterGameObjectType(new CVoskGameObjectPhantomType(VoskString("Phantom")));
    level->RegisterGameObjectType(new CVoskGameObjectPlaceHolderType);
    level->RegisterGameObjectType(new CVoskGameObjectSkidMarkType);
    // The node effects; debris may be removed unseen and stops colliding with
    // cars after one hit.
    const CEffectPhysicsRecord effects{true, 1, 0, 0};
    CEffect::RegisterTypes(level, &effects);
    auto* particles = new CParticleSystemType;
    particles->ReadTrackSettings(trackIni);
    level->RegisterGameObjectType(particles);
    RegisterTrackLightTypes(level);
    // Police cars' sirens, made from their models' placeholders out of the
    // level's coronas.
    RegisterSireneType(level);
    // The grid and the race's lines: a race level may have them already.
    if (!level->FindType(VoskString("PlayerStart")))
        level->RegisterGameObjectType(new CAppGOStartPositionType);
    // The start grid, the police grid and the detection lines are each looked up on their own, so
    // a level that brought only some of them gets just the ones it lacks and no second type of the
    // same name.
    if (!level->FindType(VoskString("Cop")))
        level->RegisterGameObjectType(new CAppGOStartPositionCopType);
    if (!CAppVehicleDetectionPhantomObjectType::FindIn(level))
        level->RegisterGameObjectType(new CAppVehicleDetectionPhantomObjectType);
}

void CRaceTrackController::RegisterRaceCarTypes(CVoskGameLevel* level)
{
    // PlaceCar looks types up by name: without "Vehicle" and "VehicleDriver" the load fails, while
    // without "PlayerVehicle" the car is made by the "Vehicle" type instead and PlaceOpponents
    // places nobody.
    RegisterVehicleTypes(level);
    if (level && !level->FindType(VoskString("PlayerVehicle")))
        level->RegisterGameObjectType(new CAppPlayerVehicleType);
}

namespace {

// The test driver's race time: a fixed step per frame, the present's pace.
class CTrackFrameStepClock : public CVoskGameClock {
public:
    static constexpr double kStep = 1.0 / 26.0;
    CTrackFrameStepClock() : CVoskGameClock(CGameControllerBase::kMaxClockStep) {}
    // Time moves by calls, not by the machine's clock: each call adds 1/26 s, so the first returns
    // about 0.038 and 26 calls make one second. A second reading within a frame would make that
    // frame count double.
    double GetSystemTime() override { return m_dNow += kStep; }

private:
    double m_dNow = 0.0;
};

void RequestTrackCapture(const VoskString& file, float seconds)
{
    // With no application, or one of another class, the cast gives null and the request is dropped
    // without a message.
    if (auto* app = dynamic_cast<CVoskNiApplication*>(GetApplication()))
        app->RequestScreenCapture(file, seconds);
}

} // namespace

void CRaceTrackController::AddTypeRegistrar(ContextTypeRegistrar registrar)
{
    // A null or already listed registrar is ignored, so each one runs once per level however often
    // it is added. The list's order is the order they run in.
    if (registrar && TrackContextTypeRegistrars().Find(registrar) < 0)
        TrackContextTypeRegistrars().Add(registrar);
}

void CRaceTrackController::RemoveTypeRegistrar(ContextTypeRegistrar registrar)
{
    // Find gives a negative index for a registrar that is not listed, and removing such a one
    // changes nothing.
    const std::int32_t at = TrackContextTypeRegistrars().Find(registrar);
    if (at >= 0)
        TrackContextTypeRegistrars().RemoveAt(static_cast<std::uint32_t>(at));
}

void CRaceTrackController::AddTypeRegistrar(TypeRegistrar registrar)
{
    if (registrar && TrackTypeRegistrars().Find(registrar) < 0)
        TrackTypeRegistrars().Add(registrar);
}

void CRaceTrackController::RemoveTypeRegistrar(TypeRegistrar registrar)
{
    const std::int32_t at = TrackTypeRegistrars().Find(registrar);
    if (at >= 0)
        TrackTypeRegistrars().RemoveAt(static_cast<std::uint32_t>(at));
}

// Runs both lists on any level, the plain registrars before those that want a frame context,
// without emptying them. RegisterObjectTypes does not call this, because it puts the track's and
// the player's types between the two lists.
void CRaceTrackController::RunTypeRegistrars(CVoskGameLevel* level, const CVoskGameFrameContext& context)
{
    for (TypeRegistrar registrar : TrackTypeRegistrars())
        registrar(level);
    for (ContextTypeRegistrar registrar : TrackContextTypeRegistrars())
        registrar(level, context);
}

CRaceTrackController::SSettings CRaceTrackController::DemoSettings(CApplication* app, bool testDriver)
{
    // Without an application the path is built by hand relative to the working directory:
    // "track.nif" of kind "nif" becomes data/nif/track.nif.
    auto path = [app](const char* name, const char* kind) {
        VoskString out;
        if (app)
            app->GetDataPath(out, VoskString(name), kind);
        else
            out = VoskString("data/") + kind + "/" + name;
        return out;
    };
    SSettings settings;
    settings.m_kSceneFile = path("track.nif", "nif");
    settings.m_kTrackIniFile = path("track.ini", "ini");
    settings.m_kCarModelFile = path("kestrel.nif", "nif");
    settings.m_pfnPlayerTypes = &RegisterRaceCarTypes;
    settings.m_bTestDriver = testDriver;
    settings.m_iOpponents = 3;
    // The preset comes from the player's saved options only when the application has a data
    // manager of this class; otherwise the settings keep their own default.
    if (auto* data = dynamic_cast<CAppDataManager*>(app ? app->GetDataManager() : nullptr))
        settings.m_iPreset = static_cast<std::int32_t>(data->GetGameData().GetOptions().m_uiPlayer1Preset);
    return settings;
}

CRaceTrackController::CRaceTrackController(const SSettings& settings, CApplication* application)
    : CGameControllerBase(application), m_kSettings(settings)
{
    // Every class a scene file may name is known before the scene is read.
    RegisterLevelSceneClasses();
    // With the test driver the race runs on the fixed-step clock, so the game time a frame covers
    // does not depend on how fast the machine draws it.
    RegisterPhysicsSceneClasses();
    if (m_kSettings.m_bTestDriver)
        SetClock(std::make_unique<CTrackFrameStepClock>());
}

CRaceTrackController::~CRaceTrackController() = default;

// Gives a race without the test driver the same fixed step. The clock is a new one that counts
// from zero.
void CRaceTrackController::UseFrameStepClock() { SetClock(std::make_unique<CTrackFrameStepClock>()); }

CVoskRaceChunkVizMgr* CRaceTrackController::GetVizMgr() const
{
    return GetLevel() ? dynamic_cast<CVoskRaceChunkVizMgr*>(GetLevel()->GetVizMgr()) : nullptr;
}

void CRaceTrackController::SetTrackedCar(CVehicle* vehicle) { m_kVehicle = vehicle; }

CVehicle* CRaceTrackController::GetVehicle() const { return dynamic_cast<CVehicle*>(m_kVehicle.Get()); }

// Null also when the car in play is a plain vehicle, as it can be on a track without a grid. The
// callers rely on that to leave out opponents, lap lines and the player's place.
CAppPlayerVehicle* CRaceTrackController::GetRaceCar() const
{
    return dynamic_cast<CAppPlayerVehicle*>(m_kVehicle.Get());
}

// The index counts the cars that were built, not grid places, since a racer left out adds no
// entry. An index past the end gives null, and so does an entry that no longer yields a race car,
// so callers check the result.
CAppPlayerVehicle* CRaceTrackController::GetOpponent(std::uint32_t i) const
{
    return i < m_aOpponents.GetSize() ? dynamic_cast<CAppPlayerVehicle*>(m_aOpponents[i].Get()) : nullptr;
}

void CRaceTrackController::CreateLevel(CVoskRCPtr<CVoskGameLevel>& level)
{
    level = new CAppLevel(nullptr, 0);
}

// The order matters: the ini is opened first because the particle type reads it, and a file that
// fails to open is reported only later, by LoadEnvironment. Plain registrars run before the
// track's own types, so a start grid or detection line type they bring is kept; context registrars
// run last and see all the others.
void CRaceTrackController::RegisterObjectTypes()
{
    CVoskGameLevel* level = GetLevel();
    CVoskIniFileSystem::OpenRef(m_spTrackIni, m_kSettings.m_kTrackIniFile.GetChars());
    for (TypeRegistrar registrar : TrackTypeRegistrars())
        registrar(level);
    // The track's types are offered only to this level, so other races in
    // the process keep their own registrations.
    RegisterTrackTypes(level, m_spTrackIni.Get());
    if (m_kSettings.m_pfnPlayerTypes)
        m_kSettings.m_pfnPlayerTypes(level);
    const CVoskGameFrameContext frame = MakeTimerFrame();
    for (ContextTypeRegistrar registrar : TrackContextTypeRegistrars())
        registrar(level, frame);
    // This has to follow every registration above, as the type may come from a registrar or from
    // RegisterTrackTypes, and it can only be given its play mode's section once it is in the
    // level.
    if (CAppVehicleDetectionPhantomObjectType* lines = CAppVehicleDetectionPhantomObjectType::FindIn(level))
        lines->SetPlayModeSection(
            CAppVehicleDetectionPhantomObjectType::SectionOfPlayMode(m_kSettings.m_kPlayMode.GetChars()));
}

// Loads the scene and applies the track ini's time of day, fog and colour morph to it. Each
// failure goes through FailLoad and returns at once, so nothing after a check has to deal with a
// missing scene or an empty ini.
void CRaceTrackController::LoadEnvironment()
{
    CRaceGameLevel* level = GetRaceLevel();
    VoskString error;
    if (!level || !level->GetScene()->Load(m_kSettings.m_kSceneFile.GetChars(), error, false) ||
        !level->GetSceneRoot()) {
        // The level is tested first, so without one Load never runs and the error text is still
        // empty; the message then says "no race level".
        FailLoad(VoskString::Format("Cannot load the track %s: %s", m_kSettings.m_kSceneFile.GetChars(),
                                    error.IsEmpty() ? "no race level" : error.GetChars()));
        return;
    }
    // The ini was opened in RegisterObjectTypes. A file that opens but holds no section counts as
    // unreadable too, since everything below would otherwise run on defaults alone.
    if (!m_spTrackIni.IsValid() || m_spTrackIni->GetSectionCount() == 0) {
        FailLoad(VoskString::Format("Cannot load the track settings %s: missing, unreadable or without any "
                                    "section",
                                    m_kSettings.m_kTrackIniFile.GetChars()));
        return;
    }
    NiNode* root = level->GetSceneRoot();
    // Time of day and fog of the chosen time, before the objects read their
    // node texts. The level keeps the index: the chunk system picks the sun
    // of the specular highlight by it.
    const std::int32_t time = m_kSettings.m_iTimeOfDay & 3;
    // The mask keeps any setting inside the four-entry tables: 5 becomes 1 and picks
    // [TimeOfDaySettings2] and [Fog2], and -1 becomes 3.
    level->SetTimeOfDayIndex(time);
    // A file without the chosen time's sections is read with their defaults;
    // the player hears of it once.
    for (const char* name : {kTrackTimeOfDaySections[time], kTrackFogSections[time]})
        if (!m_spTrackIni->FindSection(name))
            VoskReportDamagedFile(
                "settings file", m_kSettings.m_kTrackIniFile.GetChars(),
                VoskString::Format("it has no [%s] section; its defaults are used", name).GetChars());
    if (CVoskIniSection* section = m_spTrackIni->FindSection(kTrackTimeOfDaySections[time])) {
        level->GetTimeOfDay()->Read(section);
        // The level keeps its own settings object for later use. The one applied to the scene is a
        // separate object, made here and filled from the same section.
        CVoskRCPtr<CTimeOfDaySettings> fresh = new CTimeOfDaySettings;
        fresh->Read(section);
        fresh->ApplyToScene(root, true);
    }
    // Unlike the time of day, which is skipped when its section is missing, the fog is read and
    // applied in every case; Read is then given null for the section.
    m_kFog.Read(m_spTrackIni->FindSection(kTrackFogSections[time]));
    m_kFog.ApplyToNode(root);
    // The scene colour morph of the track; it changes colours only when the
    // file's [MorphColor] is in use. Applied before the chunk system takes
    // the scene's colour lists, so that they are tinted too.
    m_kColorMorph.ReadFromIni(m_spTrackIni.Get(), false);
    m_kColorMorph.Apply(root);
}

// Sets up sky, chunks and shadow skin, and then the cars. The waypoints must exist by this point,
// because PlaceCar falls back on them when there is no grid place.
void CRaceTrackController::CreatePlayers()
{
    // The chunks and the shadow skin read the same node texts.
    const CVoskIniTextCache::CScope texts;
    CRaceGameLevel* level = GetRaceLevel();
    NiNode* root = level ? level->GetSceneRoot() : nullptr;
    if (!root) {
        FailLoad(VoskString("the track has no scene"));
        return;
    }
    // The sky of the chosen time, with its sun corona; then the chunks with
    // their delimiters and waypoints (made by now), and the shadow skin.
    LoadTrackSky(level, m_spTrackIni.Get(), level->GetTimeOfDayIndex(), MakeTimerFrame());
    CVoskRCPtr<CVoskRaceChunkVizMgr> manager = new CVoskRaceChunkVizMgr(m_kSettings.m_bCulling, false);
    manager->SetSettingsFileName(m_kSettings.m_kTrackIniFile);
    level->SetVizMgr(manager.Get(), 0);
    m_spSkin = CShadowSkin::Create(root);
    // The shadow skin is optional: a scene that yields none still loads, and the chunk manager
    // simply gets no skin.
    if (m_spSkin.IsValid())
        manager->SetShadowSkin(m_spSkin.Get());
    root->Update(0.0f, true);
    // An empty model name means a track without cars, which is not an error. When PlaceCar returns
    // false it has already reported the failure through FailLoad, so nothing is added here.
    if (!m_kSettings.m_kCarModelFile.IsEmpty() && !PlaceCar())
        return;
    if (GetRaceCar())
        PlaceOpponents();
}

// Each computer racer in the car its grid place names, under an opponent
// driver of normal difficulty with the race cars' automatic gearbox; a car
// that cannot be built is left out with a diagnostic (the race goes on). The
// racers take the places of the other column first: play begins at once,
// without a countdown, and a racer starting straight behind the player's
// car would drive into it before the player has moved.
void CRaceTrackController::PlaceOpponents()
{
    CRaceGameLevel* level = GetRaceLevel();
    auto* grid = dynamic_cast<CAppGOStartPositionType*>(level->FindType(VoskString("PlayerStart")));
    auto* raceCars = dynamic_cast<CVehicleType*>(level->FindType(VoskString("PlayerVehicle")));
    if (!grid || !raceCars)
        return;
    const CVoskGameFrameContext context = MakeTimerFrame();
    const std::int32_t places = static_cast<std::int32_t>(grid->GetStartPositionCount());
    std::vector<std::int32_t> order;
    // Place 0 is the player's, so the order starts at 1. With six places the racers fill 1, 3, 5
    // and then 2, 4; with one place or none the list stays empty and the loop below does nothing.
    for (std::int32_t p = 1; p < places; p += 2)
        order.push_back(p);
    for (std::int32_t p = 2; p < places; p += 2)
        order.push_back(p);
    // Asking for too many is only logged. The loop's upper bound is the smaller of the two
    // numbers, so order is never read past its end.
    if (m_kSettings.m_iOpponents > static_cast<std::int32_t>(order.size()))
        VoskLevelLog("race: %d computer racers asked for, the grid has places for %d",
                     int(m_kSettings.m_iOpponents), int(order.size()));
    // The counter starts at 1 and serves both as the racer's number and, less one, as the index
    // into order. A place that fails uses up its turn: if the second of three cars cannot be
    // built, Opponent1 and Opponent3 race and nobody is moved up.
    for (std::int32_t i = 1; i <= std::min(m_kSettings.m_iOpponents, static_cast<std::int32_t>(order.size()));
         ++i) {
        const AppStartPosition* place = grid->GetStartPosition(static_cast<std::uint32_t>(order[i - 1]));
        if (!place || !place->m_spNode)
            continue;
        CVehicleType::CCreateArgs args;
        // An opponent's car is named by its grid place, whereas the player's car is named by the
        // text in its model (see PlaceCar).
        args.m_sCarName = place->m_strCarName;
        args.m_kPosition = place->m_spNode->GetTranslate();
        args.m_kRotation = place->m_spNode->GetRotate();
        args.m_spSceneRoot = level->GetSceneRoot();
        auto* car = dynamic_cast<CAppPlayerVehicle*>(raceCars->CreateFromArgs(args, context));
        if (!car) {
            VoskLevelLog("race: computer racer %d in car '%s' could not be built; left out", int(i),
                         place->m_strCarName.GetChars());
            continue;
        }
        car->GetRaceInfo().m_iLapsOfRace = m_kSettings.m_iLaps;
        auto* driver = new CAIVehicleDriverOpponent(VoskString::Format("Opponent%d", int(i)), nullptr, 1,
                                                    CAIVehicleDriverOpponent::KIND_OPPONENT);
        driver->SetVehicle(car);
        level->AddGameObject(driver);
        // The settings are loaded by car name before the strategy below takes the driver's drive
        // system type, so that a value they bring is the one used.
        driver->LoadSettings(car->GetCarName());
        CVoskRCPtr<CVehicleController> controller = new CVehicleController(car);
        controller->SetStrategy(
            new CVehicleControllerStrategy(controller.Get(), 0, 1, 0, driver->m_iDriveSystemType));
        driver->SetController(controller.Get());
        level->AddDriver(driver, false);
        m_aOpponents.Add(CVoskGameObjectWeak(car));
    }
}

// Loads the player's car model, poses it, builds the vehicle from it and gives it a driver. On any
// failure it calls FailLoad and returns false, and CreatePlayers stops there.
bool CRaceTrackController::PlaceCar()
{
    CRaceGameLevel* level = GetRaceLevel();
    NiNode* root = level->GetSceneRoot();
    CApplication* app = GetApplication();
    const VoskString& modelPath = m_kSettings.m_kCarModelFile;
    CVoskRCPtr<CVoskNiScene> model = new CVoskNiScene;
    VoskString error;
    auto* type = dynamic_cast<CVehicleType*>(level->FindType(VoskString("Vehicle")));
    auto* drivers = dynamic_cast<CVehicleDriverType*>(level->FindType(VoskString("VehicleDriver")));
    // The types are tested before the model is loaded, so a missing type leaves the error text
    // empty and the message says "no vehicle types".
    if (!type || !drivers || !model->Load(modelPath.GetChars(), error, false) || !model->GetRoot()) {
        FailLoad(VoskString::Format("Cannot load the car %s: %s", modelPath.GetChars(),
                                    error.IsEmpty() ? "no vehicle types" : error.GetChars()));
        return false;
    }
    // The player's car on the grid's first place as a race car; on a track
    // without a grid, on the start waypoint.
    NiPointer<NiNode> car = model->GetRoot();
    auto* grid = dynamic_cast<CAppGOStartPositionType*>(level->FindType(VoskString("PlayerStart")));
    const AppStartPosition* place = grid ? grid->GetStartPosition(0) : nullptr;
    auto* raceCars = dynamic_cast<CVehicleType*>(level->FindType(VoskString("PlayerVehicle")));
    // All three are needed for a race car: a first grid place, its node and the race car type. If
    // one is missing, type stays the "Vehicle" type found above and the car is posed on a waypoint
    // instead.
    if (place && place->m_spNode && raceCars) {
        type = raceCars;
        car->SetTranslate(place->m_spNode->GetTranslate());
        car->SetRotate(place->m_spNode->GetRotate());
    } else {
        // With waypoints on the track the car is posed on the first of them; with none,
        // PoseOnWaypoint is given null.
        NiPoint3 at;
        NiMatrix3 facing;
        CRaceStandInCar::PoseOnWaypoint(
            level->GetWaypointSystem()->GetCount() ? level->GetWaypointSystem()->GetAt(0) : nullptr, 6.0f, at,
            facing);
        car->SetTranslate(at);
        car->SetRotate(facing);
    }
    // The node is posed and attached first and then updated, so that its world transform and the
    // properties and effects it inherits from the track's scene are current when CreateVehicle
    // receives it.
    root->AttachChild(car);
    root->Update(0.0f, true);
    root->UpdatePropertyState();
    root->UpdateEffectState();
    // The user text on the car's node is read as if it were an ini file. Its [Vehicle] section
    // names the car under "Car", and "kestrel" is used when the key is not there.
    CVoskRCPtr<CVoskIniFile> text = new CVoskIniFakeFile(VoskString(car->GetName()), GetNodeUserText(car));
    const VoskString carName = CVoskIniSection::QueryString(text->FindSection("Vehicle"), "Car", "kestrel");
    CVehicle* vehicle = type->CreateVehicle(car, carName, 0, level, app, text.Get());
    if (!vehicle) {
        FailLoad(VoskString::Format("Cannot load the car %s: car '%s' could not be built",
                                    modelPath.GetChars(), carName.GetChars()));
        return false;
    }
    m_kVehicle = vehicle;
    // Only a race car carries race info, so a plain vehicle skips this and has no lap count or
    // player number.
    if (CAppPlayerVehicle* raceCar = GetRaceCar()) {
        raceCar->GetRaceInfo().m_iLapsOfRace = m_kSettings.m_iLaps;
        raceCar->GetRaceInfo().m_iPlayerNumber = 1;
        raceCar->GetRaceInfo().m_iValueP6 = m_kSettings.m_iPreset;
        raceCar->SetHumanPlayer(true);
    }
    // Just one of the two drivers is made. The test driver needs the "VehicleDriver" type looked
    // up at the top, and is added to the level here, after it has its vehicle.
    if (m_kSettings.m_bTestDriver) {
        auto* driver = new CRaceTestVehicleDriver(VoskString("PlayerCar_driver"), drivers);
        driver->SetVehicle(vehicle);
        level->AddGameObject(driver);
    } else {
        CAppHumanVehicleDriver::Create(vehicle, 0);
    }
    return true;
}

// Without a car there is no camera and no director; PlaceCamera and UpdateRenderPass both check
// for the missing camera and do nothing.
void CRaceTrackController::CreateCameras()
{
    CVehicle* vehicle = GetVehicle();
    CVoskGameLevel* level = GetLevel();
    if (!vehicle || !level)
        return;
    CApplication* app = GetApplication();
    // The player's view: a camera over the level's scene, moved and drawn
    // by the player's director.
    m_spCamera = NewViewCamera();
    // Puts the camera behind the car once, so that it already has a sensible pose when the
    // director is set up with it.
    PlaceCamera();
    m_kDirector = AddPlayerView(vehicle, m_spCamera, 0, GetViewCount());
    // The sky colour clears the screen, so the far road fades into it.
    if (app && app->GetRenderer())
        app->GetRenderer()->SetClearColor(CAppCinematicDirector::ReadSkyColor(
            m_spTrackIni.Get(), GetRaceLevel() ? GetRaceLevel()->GetTimeOfDayIndex() : 0));
}

// Needs a level, as the camera takes its scene root without a check. The application may be
// missing; the camera then has no renderer.
NiCamera* CRaceTrackController::NewViewCamera() const
{
    CApplication* app = GetApplication();
    auto* camera = new NiCamera;
    if (app)
        camera->SetRenderer(app->GetRenderer());
    camera->SetScene(GetLevel()->GetSceneRoot());
    // The frustum's sides are tangents of the half angles. tan(0.55) is about 0.613, a horizontal
    // view of 1.1 radians or some 63 degrees; three quarters of it upwards gives a 4:3 picture,
    // about 49 degrees high.
    const float halfWidth = std::tan(0.55f);
    NiFrustum frustum;
    frustum.m_fLeft = -halfWidth;
    frustum.m_fRight = halfWidth;
    frustum.m_fTop = halfWidth * 0.75f;
    frustum.m_fBottom = -halfWidth * 0.75f;
    frustum.m_fNear = 2.0f;
    frustum.m_fFar = 5000.0f;
    camera->SetFrustum(frustum);
    camera->SetViewPort(NiRect<float>{0.0f, 1.0f, 1.0f, 0.0f});
    return camera;
}

// Makes one view's director, where view counts from 0 and must be below views, the number of views
// sharing the screen. The director type is registered with the first view and reused by the later
// ones.
CAppCinematicDirector* CRaceTrackController::AddPlayerView(CVehicle* vehicle, NiCamera* camera,
                                                           std::int32_t view, std::int32_t views)
{
    CVoskGameLevel* level = GetLevel();
    if (!level->FindType(VoskString("AppCinematicDirector")))
        level->RegisterGameObjectType(new CAppCinematicDirectorType);
    CVoskGameObjectType* type = level->FindType(VoskString("AppCinematicDirector"));
    auto* director = new CAppCinematicDirector(
        VoskString::Format("AppCinematicDirector%u", type ? type->GetInstanceCount() : 0u), type);
    level->AddGameObject(director);
    director->SetTrackSettings(m_spTrackIni.Get(), GetRaceLevel() ? GetRaceLevel()->GetTimeOfDayIndex() : 0);
    // Player i's 3D listener.
    director->SetListenerIndex(view);
    CVoskRCPtr<CVoskNiCamera> wrapped = new CVoskNiCamera(camera, false);
    director->Setup(vehicle, GetSplitScreenViewportPreset(view, views), wrapped.Get(), GetClockLink(),
                    GetTextureCache(), views == 1);
    // From here on the director count is no longer zero, so UpdateRenderPass stops drawing the
    // chunks itself and leaves them to the director's view.
    AddCinematicDirector(director);
    return director;
}

CAppCinematicDirector* CRaceTrackController::GetDirector() const
{
    return dynamic_cast<CAppCinematicDirector*>(m_kDirector.Get());
}

// Runs the whole load in one call, within at most maxFrames steps. Running out of steps is not a
// failure the loader reports itself, so it is turned into one here. After any failure the level is
// released, so a caller that gets false has no level to use.
bool CRaceTrackController::LoadNow(std::uint32_t maxFrames)
{
    const bool loaded = RaceLoadSteps(*this, maxFrames, &m_aCreationErrors);
    if (!loaded && !HasLoadFailed())
        FailLoad(VoskString("the race did not finish loading"));
    if (!loaded) {
        ReleaseLevel();
        return false;
    }
    // The world wakes up as for the race's introduction.
    if (CRaceGameLevel* level = GetRaceLevel())
        level->SetRaceRunning(0);
    // The race state stays 0 after loading, so PostUpdate counts played seconds from the first
    // frame but race seconds only once the state becomes 1.
    m_bPaused = false;
    GetLevel()->SetPhysicsEnabled(true);
    return true;
}

// A simple chase view behind the car, used until a director exists.
void CRaceTrackController::PlaceCamera()
{
    CVehicle* vehicle = GetVehicle();
    NiAVObject* node = vehicle ? vehicle->GetNode() : nullptr;
    if (!m_spCamera || !node)
        return;
    const float time = GetClock().GetGameTime();
    const NiPoint3 position = node->GetWorldTranslate();
    NiPoint3 forward = node->GetWorldRotate() * NiPoint3(0, 1, 0);
    // Only the heading counts, so the camera does not dip or climb with the car's nose. A car
    // standing on its nose or tail leaves almost no horizontal part; dividing by that length would
    // blow up, so the world's +Y is used instead.
    forward.z = 0.0f;
    const float length = forward.Length();
    forward = length > 1e-3f ? forward / length : NiPoint3(0, 1, 0);
    m_spCamera->SetTranslate(position - forward * kCameraBehind + NiPoint3(0, 0, kCameraAbove));
    // The first update brings the camera's world position up to date, which LookAt works from; the
    // second carries the new rotation into the world transform.
    m_spCamera->Update(time, true);
    m_spCamera->LookAt(position + forward * 20.0f + NiPoint3(0, 0, 6.0f), NiPoint3::UNIT_Z);
    m_spCamera->Update(time, true);
}

// Asks for a respawn once the car has been on its side or below the road for kRecoverySeconds
// without a break. One good frame sets the timer back to zero, and so does a respawn already under
// way, so no second one is asked for meanwhile.
void CRaceTrackController::WatchForUpset(float delta)
{
    CVehicle* vehicle = GetVehicle();
    CPhysicalVehicle* physics = vehicle ? vehicle->GetPhysicalVehicle() : nullptr;
    CVoskWaypointSystem* waypoints = GetLevel() ? GetLevel()->GetWaypointSystem() : nullptr;
    if (!physics || !waypoints || vehicle->IsRespawnPending()) {
        m_fUpsetSeconds = 0.0f;
        return;
    }
    physics->RefreshTransform();
    const NiPoint3 position = physics->GetPosition();
    // This entry is the height of the car's own up axis: 1 upright, 0 on its side, -1 on its roof.
    // Below 0.3 the car leans by more than about 72 degrees.
    const bool onItsSide = physics->GetRotation().GetEntry(2, 2) < 0.3f;
    const CVoskGameObjectWaypoint* nearest = waypoints->FindNearestWaypointAll(position, -1);
    // The depth is measured from the nearest waypoint's height rather than from a fixed level, so
    // tracks with hills work. Without any waypoint found the car never counts as fallen.
    const bool fallen = nearest && position.z < nearest->m_kPosition.z - kFallenDepth;
    if (!onItsSide && !fallen) {
        m_fUpsetSeconds = 0.0f;
        return;
    }
    // Both conditions share one timer, so a car that rolls over and then falls off the road does
    // not start its wait again.
    m_fUpsetSeconds += delta;
    if (m_fUpsetSeconds >= kRecoverySeconds) {
        m_fUpsetSeconds = 0.0f;
        vehicle->RequestRespawn(-1, true);
    }
}

// Prints "race loaded" and "racing" once each, and then at most one line per second. Every line is
// flushed, so a program reading the output through a pipe sees it at once.
void CRaceTrackController::PrintStateLine()
{
    if (!m_bToldLoaded) {
        m_bToldLoaded = true;
        std::printf("%srace loaded\n", PlatformConsolePrefix());
        std::fflush(stdout);
    }
    // Without a race level the race counts as running straight away, the same rule PostUpdate uses
    // for the race seconds.
    if (!m_bToldRacing && (!GetRaceLevel() || GetRaceLevel()->GetRaceRunning() == 1)) {
        m_bToldRacing = true;
        std::printf("%sracing\n", PlatformConsolePrefix());
        std::fflush(stdout);
    }
    // The views before the start say each second played too, so that a
    // watcher of a slow machine can tell a long introduction from a stuck one.
    if (!m_bToldRacing) {
        if (m_fPlayedSeconds >= m_fNextWaitLine) {
            // The next line is due at the next whole second: printed at 3.4 s it says 3.0 and the
            // next comes at 4.0. A frame that spans several seconds gives one line, not one for
            // each second missed.
            m_fNextWaitLine = std::floor(m_fPlayedSeconds) + 1.0f;
            std::printf("%sbefore the start %.1f s\n", PlatformConsolePrefix(),
                        double(std::floor(m_fPlayedSeconds)));
            std::fflush(stdout);
        }
        return;
    }
    const float time = m_fRaceSeconds;
    CVehicle* vehicle = GetVehicle();
    CPhysicalVehicle* physics = vehicle ? vehicle->GetPhysicalVehicle() : nullptr;
    if (!physics || time < m_fNextStateLine)
        return;
    m_fNextStateLine = std::floor(time) + 1.0f;
    physics->RefreshTransform();
    const NiPoint3 p = physics->GetPosition();
    // The first wheel that touches something with a surface names the ground; the other wheels are
    // not looked at. "none" stays when no wheel finds one, as with the car in the air.
    VoskString ground("none");
    for (std::int32_t i = 0; i < physics->GetWheelCount(); ++i)
        if (CPhysicalObject* hit = physics->GetCarSystem()->GetHitObject(i))
            if (CPhysicalSurface* surface = hit->GetSurface()) {
                ground = surface->GetName();
                break;
            }
    // The player's place among the race's cars (counted from 1), where the
    // race keeps places.
    char place[48] = "";
    // The stored position counts from 0 and is negative while the race keeps no places, in which
    // case the text stays empty and the line ends after the surface.
    if (const CAppPlayerVehicle* car = GetRaceCar(); car && car->GetRaceInfo().m_iPosition >= 0)
        std::snprintf(place, sizeof(place), ", place %d of %u", int(car->GetRaceInfo().m_iPosition + 1),
                      unsigned(GetPlacedCarCount()));
    std::printf("%srace %.1f s: car at %.1f %.1f %.1f, up %.2f, %.1f m/s, %d wheels on the ground, on "
                "'%s'%s\n",
                PlatformConsolePrefix(), double(time), double(p.x), double(p.y), double(p.z),
                double(physics->GetRotation().GetEntry(2, 2)), double(physics->GetForwardSpeed()),
                int(physics->GetWheelsOnGround()), ground.GetChars(), place);
    std::fflush(stdout);
}

// Each lap of the player's race car as it is driven; the race is over when
// the car has finished.
void CRaceTrackController::PrintResult()
{
    CAppPlayerVehicle* car = GetRaceCar();
    if (!car)
        return;
    const CAppPlayerVehicleInfo& info = car->GetRaceInfo();
    const std::vector<float>& laps = info.GetLapTimes();
    // The count of printed laps is kept between frames, so each lap is printed once, and two laps
    // that arrive in the same frame are both printed.
    for (; m_iLapsPrinted < static_cast<std::int32_t>(laps.size()); ++m_iLapsPrinted)
        std::printf("%slap %d of %d: %.3f s\n", PlatformConsolePrefix(), int(m_iLapsPrinted + 1),
                    int(info.m_iLapsOfRace), double(laps[static_cast<std::size_t>(m_iLapsPrinted)]));
    // A crossing of the line that counted no lap (the HUD says so too): the
    // lap is timed again from it, and the race time before it is in no lap.
    const float refusedAt = info.GetLapRefusalTime();
    // The refusal stays in the race info after it happens, so its time tells a new one from the
    // one already printed; without that comparison the line would repeat every frame.
    if (info.GetLapRefusal() != CAppPlayerVehicleInfo::LAP_COUNTED && refusedAt != m_fRefusalPrinted) {
        m_fRefusalPrinted = refusedAt;
        std::printf("%slap %d of %d: the line crossed at %.3f s counts no lap (%s); the lap is timed from "
                    "there, the race time before it is in no lap (%.3f s so far)\n",
                    PlatformConsolePrefix(), int(std::max(info.m_iLapsDone, 0) + 1), int(info.m_iLapsOfRace),
                    double(refusedAt - info.m_fRaceStartTime),
                    info.GetLapRefusal() == CAppPlayerVehicleInfo::LAP_WRONG_WAY ? "driven the wrong way"
                                                                                 : "a checkpoint missed",
                    double(info.GetTimeOutsideLaps()));
    }
    // The flag lets this through once, since the car stays finished in every later frame.
    if (info.m_bFinished && !m_bRaceOver) {
        // The laps and the time in no lap add up to the race time as shown.
        const SRaceTimeShown shown = RaceTimeShown(info.m_fTotalTime, laps);
        VoskString outside;
        // The shown times are in whole milliseconds. Half a millisecond is the least that rounds
        // up to 0.001 s, and the second test drops the note when the rounded figures leave nothing
        // over.
        if (info.GetTimeOutsideLaps() >= 0.0005f && shown.OutsideLaps() > 0)
            outside =
                VoskString::Format(" (the laps %.3f s, %.3f s in no lap)", double(shown.m_iLaps) / 1000.0,
                                   double(shown.OutsideLaps()) / 1000.0);
        std::printf("%srace over: %d laps in %.3f s%s\n", PlatformConsolePrefix(), int(laps.size()),
                    double(info.m_fTotalTime), outside.GetChars());
        m_bRaceOver = true;
    }
    std::fflush(stdout);
}

void CRaceTrackController::SayRaceEnded()
{
    if (!m_bStateLines)
        return;
    std::printf("%srace ended\n", PlatformConsolePrefix());
    std::fflush(stdout);
}

// Prints the final ranking of the player and the opponents, finished or not. The results come
// whether or not state lines are on; only the "race ended" line depends on that setting.
void CRaceTrackController::Finalize()
{
    SayRaceEnded();
    std::vector<CAppPlayerVehicle*> cars;
    if (CAppPlayerVehicle* player = GetRaceCar())
        cars.push_back(player);
    for (std::uint32_t i = 0; i < GetOpponentCount(); ++i)
        if (CAppPlayerVehicle* car = GetOpponent(i))
            cars.push_back(car);
    if (cars.empty())
        return;
    // The stable sort keeps cars of which neither is ahead in the order they were collected: the
    // player first, then the opponents in the order they were built.
    std::stable_sort(cars.begin(), cars.end(), [](const CAppPlayerVehicle* a, const CAppPlayerVehicle* b) {
        return a->GetRaceInfo().IsAheadOf(b->GetRaceInfo());
    });
    std::printf("%sresults:\n", PlatformConsolePrefix());
    for (std::size_t i = 0; i < cars.size(); ++i) {
        const CAppPlayerVehicleInfo& info = cars[i]->GetRaceInfo();
        // The estimate's laps of a car still running at the end are no laps
        // it drove.
        const float best = std::max(info.GetBestDrivenLap(), 0.0f);
        VoskString outside;
        // The time in no lap is given only for a car that drove to its finish itself, with the
        // same two limits as in PrintResult.
        if (const std::int64_t ms = RaceTimeShown(info.m_fTotalTime, info.GetDrivenLaps()).OutsideLaps();
            info.GetFinishState() == CAppPlayerVehicleInfo::FINISH_DRIVEN &&
            info.GetTimeOutsideLaps() >= 0.0005f && ms > 0)
            outside = VoskString::Format(", %.3f s in no lap", double(ms) / 1000.0);
        std::printf("%s%zu. %-8s %-8s total %.3f s, best lap %.3f s%s%s\n", PlatformConsolePrefix(), i + 1,
                    cars[i] == GetRaceCar() ? "player" : "computer", cars[i]->GetCarName().GetChars(),
                    double(info.m_fTotalTime), double(best), outside.GetChars(),
                    info.m_bFinished ? "" : " (not finished)");
    }
    std::fflush(stdout);
}

// While paused the delta is zero, so race time, played time and the upset timer all stand still,
// though the checks and prints still run. The times are advanced first because the state lines and
// the capture below compare against them.
void CRaceTrackController::PostUpdate()
{
    const float delta = m_bPaused ? 0.0f : GetClock().GetDelta();
    // Race seconds count while the race runs (not through the views' intro,
    // line-up and countdown).
    if (!GetRaceLevel() || GetRaceLevel()->GetRaceRunning() == 1)
        m_fRaceSeconds += delta;
    m_fPlayedSeconds += delta;
    WatchForUpset(delta);
    if (m_bStateLines)
        PrintStateLine();
    // The director moves the camera once it exists.
    if (!GetDirector())
        PlaceCamera();
    PrintResult();
    // The wait is measured either from the first frame played or from the start of the race.
    // Emptying the name afterwards is what makes this a single capture.
    if (!m_kCaptureFile.IsEmpty() &&
        (m_bCaptureFromFirstFrame ? m_fPlayedSeconds : m_fRaceSeconds) >= m_fCaptureAfter) {
        RequestTrackCapture(m_kCaptureFile, 0.0f);
        m_kCaptureFile = VoskString();
    }
}

void CRaceTrackController::UpdateRenderPass(std::int32_t pass)
{
    CGameControllerBase::UpdateRenderPass(pass);
    // A race with a director draws its chunks through the director's view.
    if (pass != 0 || GetCinematicDirectorCount())
        return;
    // Visibility has to be worked out for this camera before the chunks are drawn, as the second
    // call draws what the first one found visible.
    CVoskRaceChunkVizMgr* manager = GetVizMgr();
    if (m_spCamera && manager) {
        manager->UpdateVisibility(m_spCamera, nullptr, GetClock().GetGameTime());
        manager->RenderVisibleChunks(m_spCamera, nullptr);
    }
}
