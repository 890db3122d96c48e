// The race controller of every race (see AppGameCtrl1PlayerRace.h).
#include "race/control/AppGameCtrl1PlayerRace.h"

#include "ai/drivers/AIVehicleDriverOpponent.h"
#include "ai/drivers/AppCopVehicleDriver.h"
#include "ai/traffic/AICheapTrafficVehicle.h"
#include "ai/traffic/AITrafficGenerator.h"
#include "app/frame/AppDataPath.h"
#include "app/frame/Application.h"
#include "app/frame/VoskNiApplication.h"
#include "app/sound/AppSoundManager.h"
#include "app/sound/SndEngine.h"
#include "engine/core/NiExtraData.h"
#include "engine/render/NiCamera.h"
#include "engine/render/NiClusterAccumulator.h"
#include "engine/render/NiRenderer.h"
#include "engine/scene/NiFadeProperty.h"
#include "engine/scene/NiNode.h"
#include "engine/scene/NiTexturingProperty.h"
#include "foundation/VoskIniFile.h"
#include "foundation/VoskIniFileSystem.h"
#include "gamedata/AppDataManager.h"
#include "level/VoskGameObjectPhysics.h"
#include "level/VoskLevelLog.h"
#include "level/VoskRandom.h"
#include "physics/PhysicalWorldManager.h"
#include "race/control/AppLevel.h"
#include "race/control/RaceTestDriver.h"
#include "vehicle/core/VehicleController.h"
#include "vehicle/core/VehicleDriver.h"
#include "vehicle/graphics/GraphicalVehicle.h"
#include "vehicle/physics/GOPhysicalVehicle.h"
#include "vehicle/player/AppGOStartPosition.h"
#include "vehicle/player/AppGhostVehicle.h"
#include "vehicle/player/AppHumanVehicleDriver.h"
#include "vehicle/player/AppPlayerVehicle.h"
#include "vehicle/player/AppPlayerVehicleControllerStrategy.h"
#include "vehicle/player/AppVehicleDetectionPhantom.h"
#include "vehicle/player/VehicleMotionRecorder.h"
#include "vehicle/sound/AudibleVehicle.h"

#include <algorithm>
#include <cmath>
#include <memory>

namespace {

// Drops the ini texts of the scene's objects (read when they were made) and
// lowers every texture filter above bilinear, once the race is set up.
void RaceSceneCleanUp(NiAVObject* object)
{
    if (!object)
        return;
    for (NiExtraData* data = object->GetExtraData(); data;) {
        NiExtraData* next = data->GetNext();
        if (dynamic_cast<NiStringExtraData*>(data))
            object->RemoveExtraData(data);
        data = next;
    }
    if (auto* texturing = static_cast<NiTexturingProperty*>(object->GetProperty(NiProperty::TEXTURING)))
        for (unsigned int i = 0; i < texturing->GetMaps().GetSize(); ++i)
            if (NiTexturingProperty::Map* map = texturing->GetMap(i))
                if (map->GetFilterMode() > NiTexturingProperty::FILTER_BILERP)
                    map->SetFilterMode(NiTexturingProperty::FILTER_BILERP);
    if (auto* node = dynamic_cast<NiNode*>(object))
        for (unsigned int i = 0; i < node->GetChildCount(); ++i)
            RaceSceneCleanUp(node->GetAt(i));
}

// The player infos an iterator of the run settings walks, in its order.
std::vector<CVoskRCPtr<CPlayerInfo>> RacePlayerInfos(CGameRunSettings::PlayerInfoIterator* iterator)
{
    std::unique_ptr<CGameRunSettings::PlayerInfoIterator> it(iterator);
    std::vector<CVoskRCPtr<CPlayerInfo>> infos;
    if (!it)
        return infos;
    for (it->First(); !it->IsDone(); it->Next()) {
        CVoskRCPtr<CPlayerInfo> info;
        it->Current(info);
        if (info.IsValid())
            infos.push_back(info);
    }
    return infos;
}

bool RaceSoundRuns()
{
    CSndEngine* engine = GetSoundEngine();
    return engine && engine->IsRunning();
}

} // namespace

VoskString CAppGameCtrl1PlayerRace::TimeOfDaySection(const char* name, std::int32_t timeOfDay)
{
    if (timeOfDay >= 1 && timeOfDay <= 3)
        return VoskString::Format("%s%d", name, timeOfDay + 1);
    return VoskString(name);
}

const char* CAppGameCtrl1PlayerRace::PlayModeName(std::int32_t playMode)
{
    static const char* const kNames[4] = {"Race", "TimeTrial", "Duel", "VersusCop"};
    return playMode >= 0 && playMode < 4 ? kNames[playMode] : "";
}

CRaceTrackController::SSettings CAppGameCtrl1PlayerRace::TrackSettingsOf(const CGameRunSettings& run,
                                                                         const SSettings& fallback,
                                                                         bool trackOfRun)
{
    SSettings settings = fallback;
    const VoskString scene = trackOfRun ? run.GetTrackNifName() : VoskString();
    const VoskString ini = trackOfRun ? run.GetTrackIniPath() : VoskString();
    if (!scene.IsEmpty() && !ini.IsEmpty()) {
        AppGetDataPath(settings.m_kSceneFile, scene, "Tracks");
        settings.m_kTrackIniFile = ini;
    }
    settings.m_kCarModelFile = VoskString();
    settings.m_bTestDriver = false;
    settings.m_iTimeOfDay = static_cast<std::int32_t>(run.m_uiTimeOfDay);
    settings.m_kPlayMode = VoskString(PlayModeName(run.GetPlayMode()));
    settings.m_pfnPlayerTypes = &RegisterRaceCarTypes;
    return settings;
}

CAppGameCtrl1PlayerRace::CAppGameCtrl1PlayerRace(CGameRunSettings* run, const SSettings& track,
                                                 CApplication* application, bool trackOfRun)
    : CRaceTrackController(run ? TrackSettingsOf(*run, track, trackOfRun) : track, application), m_spRun(run)
{
    if (!m_spRun.IsValid())
        m_spRun = new CGameRunSettings;
}

CAppGameCtrl1PlayerRace::~CAppGameCtrl1PlayerRace() = default;

CVehicle* CAppGameCtrl1PlayerRace::GetPlayerVehicle(std::uint32_t i) const
{
    return i < m_aPlayerVehicles.size() ? dynamic_cast<CVehicle*>(m_aPlayerVehicles[i].Get()) : nullptr;
}

CAppPlayerVehicle* CAppGameCtrl1PlayerRace::GetTrackedVehicle() const
{
    return dynamic_cast<CAppPlayerVehicle*>(m_kTrackedVehicle.Get());
}

CVehicleMotionRecorder* CAppGameCtrl1PlayerRace::GetMotionRecorder() const
{
    return dynamic_cast<CVehicleMotionRecorder*>(m_kMotionRecorder.Get());
}

void CAppGameCtrl1PlayerRace::CreateLevel(CVoskRCPtr<CVoskGameLevel>& level)
{
    CVoskTrafficGeneratorBase* traffic = m_spRun->m_ucTraffic ? new CAITrafficGenerator : nullptr;
    level = new CAppLevel(traffic, 0);
    // Alpha-sorted geometry of a race is sorted with a finer depth step.
    NiClusterAccumulator::SetDepthDivisor(6.0f);
    ResetCollisionFlagAllocators(true);
    ResetVehicleCollisionMask();
}

void CAppGameCtrl1PlayerRace::RegisterObjectTypes()
{
    // The track's types with its grid, cop places and lines (for the run's
    // play mode), then the race cars on the race's physics geometry cache and
    // the ghost's recorder.
    CRaceTrackController::RegisterObjectTypes();
    CVoskGameLevel* level = GetLevel();
    if (!level->FindType(VoskString("PlayerVehicle")))
        level->RegisterGameObjectType(new CAppPlayerVehicleType);
    if (auto* cars = dynamic_cast<CVehicleType*>(level->FindType(VoskString("PlayerVehicle"))))
        cars->SetGeometryCache(GetPhysicsGeometryCache());
    // The traffic cars share one collision bit of the second allocator.
    if (!level->FindType(VoskString("CheapTrafficVehicle")))
        RegisterCheapTrafficVehicleType(level, VoskNextFlagBitB(), GetPhysicsGeometryCache());
    if (!level->FindType(VoskString("GhostCar")))
        level->RegisterGameObjectType(new CAppGhostVehicleType);
    if (!level->FindType(VoskString("VehicleRecorder")))
        level->RegisterGameObjectType(new CVehicleMotionRecorderType);
}

void CAppGameCtrl1PlayerRace::LoadSounds()
{
    m_aSoundFiles.clear();
    if (m_spRun->m_ucMuteEffects)
        m_aSoundFiles.push_back(VoskString("SoundEffectsMute.ini"));
    else {
        m_aSoundFiles.push_back(VoskString("SoundMenu.ini"));
        m_aSoundFiles.push_back(VoskString("SoundEffects.ini"));
    }
    CApplication* app = GetApplication();
    if (!app)
        return;
    std::vector<CVoskRCPtr<CVoskIniFile>> files;
    for (const VoskString& name : m_aSoundFiles) {
        CVoskRCPtr<CVoskIniFile> file;
        OpenIniFile(file, name, "Sound");
        files.push_back(file);
    }
    CVoskRCPtr<CVoskIniFile> track;
    CVoskIniFileSystem::OpenRef(track, GetSettings().m_kTrackIniFile.GetChars());
    files.push_back(track);
    std::vector<CVoskIniFile*> list;
    for (const auto& file : files)
        if (file.IsValid())
            list.push_back(file.Get());
    list.push_back(nullptr);
    app->GetSoundManager().LoadSoundTypes(list.data(), "Sound");
}

void CAppGameCtrl1PlayerRace::LoadEnvironment()
{
    if (CApplication* app = GetApplication())
        if (NiRenderer* renderer = app->GetRenderer())
            renderer->PurgeAllTextures(1);
    // The key the vehicles' lights read is made to exist before the time of
    // day is read: night for time of day 3.
    const std::int32_t time = GetSettings().m_iTimeOfDay;
    CVoskRCPtr<CVoskIniFile> ini;
    CVoskIniFileSystem::OpenRef(ini, GetSettings().m_kTrackIniFile.GetChars());
    if (ini.IsValid())
        if (CVoskIniSection* section =
                ini->GetSection(TimeOfDaySection("TimeOfDaySettings", time).GetChars()))
            section->GetOrAddBool("NightTimeForVehicleLighting", time == 3);
    CRaceTrackController::LoadEnvironment();
    if (HasLoadFailed() || !ini.IsValid())
        return;
    CVoskIniSection* ai = ini->GetSection("AI");
    if (!ai)
        return;
    m_kCatchUp.m_bEnabled = ai->GetOrAddBool("EnableCatchup", m_kCatchUp.m_bEnabled);
    m_kCatchUp.m_iDistance = ai->GetOrAddInt("CatchupDistance", m_kCatchUp.m_iDistance);
    m_kCatchUp.m_fMinimumRatio = ai->GetOrAddFloat("CatchUpMinimumRatio", m_kCatchUp.m_fMinimumRatio);
}

void CAppGameCtrl1PlayerRace::InitializeTraffic()
{
    CRaceGameLevel* level = GetRaceLevel();
    if (!level || !level->GetTrafficGenerator())
        return;
    CVoskRCPtr<CVoskIniFile> ini;
    CVoskIniFileSystem::OpenRef(ini, GetSettings().m_kTrackIniFile.GetChars());
    level->GetTrafficGenerator()->Initialize(ini.Get(), MakeRaceFrame());
}

void CAppGameCtrl1PlayerRace::Tick()
{
    if (m_iProgress < kProgressTicks) {
        ++m_iProgress;
        ReportPlayerProgress();
    }
}

// Ticks until the count reaches a third (or eight tenths) of the total.
void CAppGameCtrl1PlayerRace::TickUpTo(std::int32_t tenths, bool third)
{
    const std::int32_t goal = third ? kProgressTicks * 10 / 3 : kProgressTicks * tenths;
    while (m_iProgress < kProgressTicks && m_iProgress * 10 < goal)
        Tick();
}

VoskString CAppGameCtrl1PlayerRace::CarNameOf(const CPlayerInfo& info) const
{
    CApplication* app = GetApplication();
    auto* data = app ? dynamic_cast<CAppDataManager*>(app->GetDataManager()) : nullptr;
    return data ? data->LookupAppDataEntry(info) : VoskString();
}

CAppPlayerVehicle* CAppGameCtrl1PlayerRace::CreateRaceVehicle(const VoskString& carName, std::int32_t paint,
                                                              std::int32_t role, std::uint32_t startIndex,
                                                              std::uint32_t listener, const char* who)
{
    CVoskGameLevel* level = GetLevel();
    auto* starts = dynamic_cast<CAppGOStartPositionType*>(level->FindType(VoskString("PlayerStart")));
    const AppStartPosition* start = starts ? starts->GetStartPosition(startIndex) : nullptr;
    if (!start || !start->m_spNode) {
        FailLoad(VoskString::Format("%s: start position %u is not on the track (it has %u)", who, startIndex,
                                    starts ? starts->GetStartPositionCount() : 0u));
        return nullptr;
    }
    // A run without the car tables takes the car the start marker names.
    const VoskString name = carName.IsEmpty() ? start->m_strCarName : carName;
    CAppPlayerVehicle* car = CreateCarAt(name, paint, role, start->m_spNode, listener);
    if (!car) {
        FailLoad(VoskString::Format("Cannot load the car '%s' of %s", name.GetChars(), who));
        return nullptr;
    }
    // The track's own particle systems at the wheels (dust, spray).
    CVoskRCPtr<CVoskIniFile> track;
    CVoskIniFileSystem::OpenRef(track, GetSettings().m_kTrackIniFile.GetChars());
    if (track.IsValid() && track->FindSection("wheelparticlesystems"))
        if (CVoskGameObjectGraphicalVehicle* graphics = car->GetGraphicalVehicle())
            graphics->CreateWheelParticleSystems(track.Get(), MakeRaceFrame());
    return car;
}

CAppPlayerVehicle* CAppGameCtrl1PlayerRace::CreateCarAt(const VoskString& carName, std::int32_t paint,
                                                        std::int32_t role, const NiAVObject* node,
                                                        std::uint32_t listener)
{
    CVoskGameLevel* level = GetLevel();
    CVehicleType::CCreateArgs args;
    args.m_sCarName = carName;
    args.m_kPosition = node->GetTranslate();
    args.m_kRotation = node->GetRotate();
    args.m_spSceneRoot = level->GetSceneRoot();
    args.m_iColourSet = paint;
    args.m_iRole = role;
    args.m_uiListener = listener;
    return CAppPlayerVehicleType::CreateFromName(args, MakeRaceFrame());
}

void CAppGameCtrl1PlayerRace::AttachDriver(CVehicle* vehicle, CVehicleDriver* driver,
                                           std::int32_t driveSystem)
{
    driver->SetVehicle(vehicle);
    CVoskRCPtr<CVehicleController> controller = new CVehicleController(vehicle);
    controller->SetStrategy(new CAppPlayerVehicleControllerStrategy(controller.Get(), 0, 1, 0, driveSystem));
    driver->SetController(controller.Get());
}

void CAppGameCtrl1PlayerRace::AttachComputerDriver(CAppPlayerVehicle* car, CAIVehicleDriverOpponent* driver)
{
    GetLevel()->AddGameObject(driver);
    driver->LoadSettings(car->GetCarName());
    AttachDriver(car, driver, driver->m_iDriveSystemType);
}

void CAppGameCtrl1PlayerRace::SetUpHumanCar(CAppPlayerVehicle* car, const CPlayerInfo& info)
{
    if (RaceSoundRuns() && car->GetAudible())
        car->GetAudible()->LoadEngineSoundLayers(true);
    car->SetPlayerControlled(true);
    car->SetFlag(CVoskGameObject::FLAG_FORCE_DYNAMIC, true);
    car->SetEffectsEnabled(true);
    car->SetCollisionEventsEnabled(true);
    CAppPlayerVehicleInfo& race = car->GetRaceInfo();
    race.m_iPlayerNumber = static_cast<std::int32_t>(info.m_uiKind);
    race.m_fTurboReserve = std::trunc(info.m_fTurboReserve);
    race.m_iValueP4 = static_cast<std::int32_t>(info.m_uiValueP4);
    race.m_iValueP6 = static_cast<std::int32_t>(info.m_uiPreset);
    race.m_iRole = static_cast<std::int32_t>(info.m_uiRole);
    race.m_iLapsOfRace = static_cast<std::int32_t>(m_spRun->m_uiLapCount);
    if (m_spRun->m_uiRunType > 1)
        return;
    race.m_fEndTime = -1.0f;
    race.m_fRemainingFraction = 1.0f;
    race.m_bTimeLeft = true;
    if (race.m_iRole == CAppPlayerVehicleInfo::ROLE_COP ||
        race.m_iRole == CAppPlayerVehicleInfo::ROLE_FUGITIVE) {
        race.m_fTimeLimit = m_spRun->m_fValueF;
        race.m_bTurboUnlimited = race.m_iRole == CAppPlayerVehicleInfo::ROLE_COP;
        car->EnableDamage();
        car->SetVisualFlag(race.m_iRole == CAppPlayerVehicleInfo::ROLE_FUGITIVE);
        return;
    }
    race.m_fTimeLimit = 0.0f;
    car->EnableDamage();
    car->SetVisualFlag(m_spRun->GetDamageSwitch() == 1);
}

void CAppGameCtrl1PlayerRace::SetUpComputerCar(CAppPlayerVehicle* car, const CPlayerInfo& info)
{
    if (RaceSoundRuns() && car->GetAudible()) {
        car->GetAudible()->DisableTurbo();
        car->GetAudible()->LoadEngineSoundLayers(false);
    }
    car->SetEffectsEnabled(true);
    car->SetCollisionEventsEnabled(true);
    car->EnableDamage();
    car->SetVisualFlag(m_spRun->GetDamageSwitch() == 1);
    CAppPlayerVehicleInfo& race = car->GetRaceInfo();
    race.m_iPlayerNumber = static_cast<std::int32_t>(info.m_uiKind);
    race.m_fTurboReserve = std::trunc(info.m_fTurboReserve);
    race.m_iValueP4 = static_cast<std::int32_t>(info.m_uiValueP4);
    race.m_iRole = static_cast<std::int32_t>(info.m_uiRole);
    race.m_iLapsOfRace = static_cast<std::int32_t>(m_spRun->m_uiLapCount);
    if (race.m_iRole == CAppPlayerVehicleInfo::ROLE_COP ||
        race.m_iRole == CAppPlayerVehicleInfo::ROLE_FUGITIVE) {
        race.m_fTimeLimit = 999999.0f;
        race.m_fEndTime = -1.0f;
        race.m_fRemainingFraction = 1.0f;
        race.m_bTimeLeft = true;
        car->SetVisualFlag(true);
    }
}

bool CAppGameCtrl1PlayerRace::CreateHumanPlayers(CRaceGameLevel& level)
{
    const std::vector<CVoskRCPtr<CPlayerInfo>> humans = RacePlayerInfos(m_spRun->CreateHumanIterator());
    const std::int32_t role = humans.size() > 1 ? CREATE_PLAYER_SPLIT : CREATE_PLAYER;
    CSndEngine* sound = GetSoundEngine();
    std::int32_t made = 0;
    for (const CVoskRCPtr<CPlayerInfo>& entry : humans) {
        const CPlayerInfo& info = *entry;
        const std::uint32_t listener =
            made == 0 || !sound ? 0u : static_cast<std::uint32_t>(std::max(sound->AddListener(), 0));
        const VoskString who = VoskString::Format("player %u", info.m_uiKind);
        CAppPlayerVehicle* car = CreateRaceVehicle(CarNameOf(info), static_cast<std::int32_t>(info.m_uiPaint),
                                                   role, info.m_uiStartPosition, listener, who.GetChars());
        if (!car)
            return false;
        CVehicleDriver* driver = CreatePlayerDriver(car, info);
        if (!driver) {
            FailLoad(VoskString::Format("%s: no driver for the car", who.GetChars()));
            return false;
        }
        SetUpHumanCar(car, info);
        m_aPlayerVehicles.push_back(CVoskGameObjectWeak(car));
        level.AddDriver(driver, true);
        ++made;
        Tick();
    }
    return true;
}

bool CAppGameCtrl1PlayerRace::CreateComputerPlayers(CRaceGameLevel& level)
{
    std::int32_t opponents = 0;
    for (const CVoskRCPtr<CPlayerInfo>& entry : RacePlayerInfos(m_spRun->CreateComputerIterator())) {
        CPlayerInfo& info = *entry.Get();
        const bool fugitive = info.m_uiRole == CAppPlayerVehicleInfo::ROLE_FUGITIVE;
        if (info.m_uiRole == CAppPlayerVehicleInfo::ROLE_COP) {
            const VoskString who = VoskString::Format("computer player %u", info.m_uiKind);
            CAppPlayerVehicle* car =
                CreateRaceVehicle(CarNameOf(info), static_cast<std::int32_t>(info.m_uiPaint), CREATE_COMPUTER,
                                  info.m_uiStartPosition, 0, who.GetChars());
            if (!car)
                return false;
            // The chase cops count from 0 in their order; the track's cops follow them.
            CreateCopDriver(car, static_cast<std::int32_t>(info.m_uiKind), m_iCopPlayerCount, true);
            ++m_iCopPlayerCount;
            Tick();
            continue;
        }
        if (fugitive)
            info.m_uiPaint = static_cast<std::uint32_t>(VoskRandomGlobal().Next() % 4);
        const VoskString who = VoskString::Format("computer player %u", info.m_uiKind);
        CAppPlayerVehicle* car =
            CreateRaceVehicle(CarNameOf(info), static_cast<std::int32_t>(info.m_uiPaint), CREATE_COMPUTER,
                              info.m_uiStartPosition, 0, who.GetChars());
        if (!car)
            return false;
        auto* driver = new CAIVehicleDriverOpponent(
            VoskString::Format(fugitive ? "Fugitive%u" : "Driver%u", info.m_uiKind),
            level.FindType(VoskString("VehicleDriverType")), static_cast<std::int32_t>(info.m_uiDifficulty),
            fugitive ? CAIVehicleDriverOpponent::KIND_FUGITIVE : CAIVehicleDriverOpponent::KIND_CHARACTER,
            info.m_uiKind);
        AttachComputerDriver(car, driver);
        SetUpComputerCar(car, info);
        level.AddDriver(driver, false);
        ++opponents;
        Tick();
    }
    return true;
}

void CAppGameCtrl1PlayerRace::CreatePlayers()
{
    // The sky, the chunk visibility and the shadow skin of the track first.
    CRaceTrackController::CreatePlayers();
    if (HasLoadFailed())
        return;
    // The track's set-up has failed the load without a race level already.
    CRaceGameLevel* level = GetRaceLevel();
    if (!level) {
        FailLoad(VoskString("no race level for the participants"));
        return;
    }
    m_iProgress = 0;
    Tick();
    m_aPlayerVehicles.clear();
    m_iCopPlayerCount = 0;
    if (!CreateHumanPlayers(*level))
        return;
    TickUpTo(0, true);
    if (!CreateComputerPlayers(*level))
        return;
    TickUpTo(8, false);
    if (m_spRun->m_ucPolice)
        CreateTrackCops();
    TickUpTo(10, false);
    if (m_spRun->GetPlayMode() == CGameRunSettings::PLAY_MODE_TIME_TRIAL && !m_aPlayerVehicles.empty() &&
        m_spRun->m_uiValueB == 1)
        SetUpGhost(dynamic_cast<CAppPlayerVehicle*>(m_aPlayerVehicles.front().Get()));
    // No wheel collides with a car body.
    if (CPhysicalWorldManager* world = GetLevel()->GetPhysicsWorld())
        world->SetWheelFlags(CGOPhysicalVehicle::GetVehicleGroupMask());
    if (!m_aPlayerVehicles.empty())
        SetTrackedCar(dynamic_cast<CVehicle*>(m_aPlayerVehicles.front().Get()));
}

void CAppGameCtrl1PlayerRace::CreateTrackCops()
{
    CVoskGameLevel* level = GetLevel();
    auto* starts = dynamic_cast<CAppGOStartPositionCopType*>(level->FindType(VoskString("Cop")));
    if (!starts)
        return;
    CVoskRCPtr<CVoskIniFile> track;
    CVoskIniFileSystem::OpenRef(track, GetSettings().m_kTrackIniFile.GetChars());
    CVoskIniSection* types = track.IsValid() ? track->GetSection("CopType") : nullptr;
    const VoskString local = types ? types->GetOrAddString("Local", "cop01") : VoskString("cop01");
    const VoskString inter = types ? types->GetOrAddString("Inter", "cop02") : VoskString("cop02");
    for (std::uint32_t i = 0; i < starts->GetStartPositionCount(); ++i) {
        const AppCopStartPosition* start = starts->GetStartPosition(i);
        if (!start || !start->m_spNode)
            continue;
        // Numbered after the chase cops, so that no two cops share a number.
        const std::int32_t number = m_iCopPlayerCount + static_cast<std::int32_t>(i);
        const VoskString who = VoskString::Format("track cop %u", i);
        const VoskString& carName = start->m_iCopType == AppCopStartPosition::COP_STATE ? local : inter;
        CAppPlayerVehicle* car = CreateCarAt(carName, 0, CREATE_PLAYER, start->m_spNode, 0);
        if (!car) {
            // A track cop whose car cannot be made is left out; the race goes on.
            VoskLevelLog("race set-up: the car '%s' of %s cannot be loaded; the cop is left out",
                         carName.GetChars(), who.GetChars());
            continue;
        }
        CreateCopDriver(car, number, number, false);
        Tick();
    }
}

CAppCopVehicleDriver* CAppGameCtrl1PlayerRace::CreateCopDriver(CAppPlayerVehicle* car,
                                                               std::int32_t nameNumber, std::int32_t number,
                                                               bool versus)
{
    CVoskGameLevel* level = GetLevel();
    auto* driver = new CAppCopVehicleDriver(
        VoskString::Format("Cop%d", nameNumber), level->FindType(VoskString("VehicleDriverType")),
        static_cast<std::int32_t>(m_spRun->m_uiDifficulty),
        versus ? CAppCopVehicleDriver::KIND_CHASE : CAppCopVehicleDriver::KIND_TRACK,
        static_cast<std::uint32_t>(std::max(number, 0)));
    driver->SetVehicle(car);
    level->AddGameObject(driver);
    // The cornering table is filed under the car's physics template.
    driver->LoadSettings(CGOPhysicalVehicle::PhysicsTemplateSectionOf(car->GetCarName()));
    AttachDriver(car, driver, 1);
    SetUpCopCar(car, number);
    return driver;
}

void CAppGameCtrl1PlayerRace::SetUpCopCar(CAppPlayerVehicle* car, std::int32_t number)
{
    if (RaceSoundRuns() && car->GetAudible())
        car->GetAudible()->Suspend();
    car->SetEffectsEnabled(false);
    car->SetCollisionEventsEnabled(true);
    car->SetVisualFlag(false);
    CAppPlayerVehicleInfo& race = car->GetRaceInfo();
    race.m_iPlayerNumber = number + 9;
    const bool chase = m_spRun->GetPlayMode() == CGameRunSettings::PLAY_MODE_VERSUS_COP;
    race.m_iRole = chase ? CAppPlayerVehicleInfo::ROLE_COP : 0;
    if (!chase)
        race.m_iLapsOfRace = static_cast<std::int32_t>(m_spRun->m_uiLapCount);
    car->SetInfoUpdateEnabled(false);
}

CVehicleDriver* CAppGameCtrl1PlayerRace::CreatePlayerDriver(CAppPlayerVehicle* car, const CPlayerInfo& info)
{
    CVoskGameLevel* level = GetLevel();
    CVoskGameObjectType* type = level->FindType(VoskString("VehicleDriverType"));
    // Whoever drives it, the car stays the player's car (respawn, triggers,
    // sound priority treat it as such).
    car->SetHumanPlayer(true);
    switch (m_ePlayerDriver) {
    case PLAYER_AUTOPILOT: {
        auto* pilot = new CAppAIAutoPilot(VoskString::Format("AutoPilot%u", info.m_uiKind), type);
        AttachComputerDriver(car, pilot);
        return pilot;
    }
    case PLAYER_TEST_DRIVER: {
        auto* tester = new CRaceTestVehicleDriver(VoskString::Format("TestDriver%u", info.m_uiKind), type);
        level->AddGameObject(tester);
        AttachDriver(car, tester, 0);
        return tester;
    }
    case PLAYER_AT_KEYS:
        break;
    }
    // The race's action handler binds the player's preset during play.
    return CAppHumanVehicleDriver::Create(car, static_cast<std::int32_t>(info.m_uiKind) - 1);
}

void CAppGameCtrl1PlayerRace::SetUpGhost(CAppPlayerVehicle* car)
{
    if (!car)
        return;
    CVoskGameLevel* level = GetLevel();
    auto* ghosts = dynamic_cast<CAppGhostVehicleType*>(level->FindType(VoskString("GhostCar")));
    auto* recorders =
        dynamic_cast<CVehicleMotionRecorderType*>(level->FindType(VoskString("VehicleRecorder")));
    if (!ghosts || !recorders)
        return;
    // The ghost is drawn from the car's own graphics settings.
    CAppGhostVehicle* ghost = nullptr;
    CVoskGameObjectGraphicalVehicle* graphics = car->GetGraphicalVehicle();
    CVoskRCPtr<CVoskIniFile> settings;
    if (graphics)
        CVoskIniFileSystem::OpenRef(settings, graphics->GetSettingsFileName().GetChars());
    if (settings.IsValid() && settings->GetSectionCount() > 0) {
        CVoskGameObjectGraphicalVehicleType::CArgs args;
        args.m_sCarName = car->GetCarName();
        args.m_pkSettings = settings.Get();
        args.m_pkParentNode = level->GetSceneRoot();
        args.m_iRole = CREATE_GHOST;
        ghost = ghosts->CreateGhost(args, MakeRaceFrame());
        // The ghost wears the car's colours (its sets are the car's own).
        const std::int32_t colours = graphics->GetCurrentColorSet();
        if (ghost && colours >= 0 && static_cast<std::uint32_t>(colours) < ghost->GetColorSetCount())
            ghost->ApplyColorSet(colours);
    }
    if (!ghost)
        VoskLevelLog("race set-up: the ghost of '%s' cannot be drawn; its laps are recorded unseen",
                     car->GetCarName().GetChars());
    CVehicleMotionRecorder* recorder = recorders->CreateRecorder(car, ghost);
    m_kMotionRecorder = recorder;
    m_kTrackedVehicle = car;
    if (ghost) {
        ghost->SetParent(car);
        level->AddGameObject(ghost);
    }
    recorder->SetParent(car);
    level->AddGameObject(recorder);
}

std::int32_t CAppGameCtrl1PlayerRace::GetViewCount() const
{
    return std::max<std::int32_t>(1, static_cast<std::int32_t>(m_aPlayerVehicles.size()));
}

std::uint32_t CAppGameCtrl1PlayerRace::GetPlacedCarCount() const
{
    std::uint32_t placed = 0;
    for (const SRaceCheckRacer& racer : Racers())
        placed += racer.m_pkCar && racer.m_pkCar->GetRaceInfo().m_iPosition >= 0 ? 1u : 0u;
    return placed;
}

void CAppGameCtrl1PlayerRace::CreateCameras()
{
    // Player 1's view (the track race's), then one more per human player,
    // each on its part of the screen.
    CRaceTrackController::CreateCameras();
    std::vector<NiCamera*> cameras;
    if (GetCamera())
        cameras.push_back(GetCamera());
    const std::int32_t views = GetViewCount();
    m_aViewCameras.clear();
    for (std::int32_t i = 1; i < views; ++i) {
        CVehicle* car = GetPlayerVehicle(static_cast<std::uint32_t>(i));
        if (!car || !GetLevel())
            continue;
        NiPointer<NiCamera> camera = NewViewCamera();
        AddPlayerView(car, camera, i, views);
        m_aViewCameras.push_back(camera);
        cameras.push_back(camera);
    }
    // The far plane of the time of day's camera section.
    CVoskRCPtr<CVoskIniFile> ini;
    CVoskIniFileSystem::OpenRef(ini, GetSettings().m_kTrackIniFile.GetChars());
    CVoskIniSection* section =
        ini.IsValid() ? ini->GetSection(TimeOfDaySection("Camera", GetSettings().m_iTimeOfDay).GetChars())
                      : nullptr;
    if (!section)
        return;
    for (NiCamera* camera : cameras) {
        NiFrustum frustum = camera->GetFrustum();
        const float farPlane = section->GetOrAddFloat("Farplane", frustum.m_fFar);
        if (std::isfinite(farPlane) && farPlane > frustum.m_fNear) {
            frustum.m_fFar = farPlane;
            camera->SetFrustum(frustum);
        }
    }
}

void CAppGameCtrl1PlayerRace::ApplyFadeableObjects()
{
    auto* app = dynamic_cast<CVoskNiApplication*>(GetApplication());
    CVoskRCPtr<CVoskIniFile> main;
    if (app)
        app->GetRootIni(main);
    CVoskIniSection* options = main.IsValid() ? main->FindSection("RenderOptionsPC") : nullptr;
    if (!CVoskIniSection::QueryBool(options, "EnableFadeableObjects", false))
        return;
    CVoskRCPtr<CVoskIniFile> fade;
    OpenIniFile(fade, VoskString("FadeProperties.ini"), "Ini");
    CVoskIniSection* section = fade.IsValid() ? fade->GetSection("ObjectVisibilityPC") : nullptr;
    if (!section)
        return;
    const float minimum = section->GetOrAddFloat("MinimumDistanceFactor", 7.0f);
    const float maximum = section->GetOrAddFloat("MaximumDistanceFactor", 10.0f);
    const float radius = section->GetOrAddFloat("MinimumRadius", 100.0f);
    NiFadeProperty::SetDistanceFactors(minimum, maximum);
    NiFadeProperty::SetMinimumRadius(radius);
    if (GetLevel() && GetLevel()->GetSceneRoot())
        GetLevel()->GetSceneRoot()->UpdatePropertyState();
}

void CAppGameCtrl1PlayerRace::StartMusic()
{
    ApplyFadeableObjects();
    CApplication* app = GetApplication();
    if (app) {
        CAppSoundManager& sound = app->GetSoundManager();
        sound.GetMusic().SetTrack("RADIO");
        sound.SetGroupVolume(1, m_spRun->m_fMusicVolume);
        sound.SetGroupVolume(0, m_spRun->m_fEffectsVolume);
    }
    CVoskIniFileSystem::PurgeUnused();
    if (GetLevel())
        RaceSceneCleanUp(GetLevel()->GetSceneRoot());
}

void CAppGameCtrl1PlayerRace::Finalize()
{
    SayRaceEnded();
    ReleaseMusic();
}

void CAppGameCtrl1PlayerRace::ReleaseMusic()
{
    if (CApplication* app = GetApplication())
        app->GetSoundManager().GetMusic().Release();
}

namespace {

// Whether a slot still holds what it held: the same live object, or nothing
// as before.
bool RacerSourceSame(const CVoskGameObjectWeak& weak, const CVoskGameObject* seen, const CVoskGameObject* now)
{
    return now ? weak.Get() == now : seen == nullptr;
}

} // namespace

const std::vector<SRaceCheckRacer>& CAppGameCtrl1PlayerRace::Racers() const
{
    const CRaceGameLevel* level = GetRaceLevel();
    const std::uint32_t count = level ? level->GetDriverCount() : 0;
    bool same = level == m_pkRacersLevel && count == m_aRacerSources.size();
    for (std::uint32_t i = 0; same && i < count; ++i) {
        const SRacerSource& source = m_aRacerSources[i];
        if (!RacerSourceSame(source.m_kSlot, source.m_pkSlotSeen, level->GetDriver(i))) {
            same = false;
            break;
        }
        CVehicleController* controller = source.m_pkDriver ? source.m_pkDriver->GetController() : nullptr;
        const CVoskGameObject* vehicle = controller ? controller->GetVehicle() : nullptr;
        same = controller == source.m_pkController &&
               RacerSourceSame(source.m_kVehicle, source.m_pkVehicleSeen, vehicle);
    }
    if (same)
        return m_aRacers;

    m_pkRacersLevel = level;
    m_aRacerSources.clear();
    m_aRacers.clear();
    for (std::uint32_t i = 0; i < count; ++i) {
        CVoskGameObject* slot = level->GetDriver(i);
        auto* driver = dynamic_cast<CVehicleDriver*>(slot);
        CVehicleController* controller = driver ? driver->GetController() : nullptr;
        CVehicle* vehicle = controller ? controller->GetVehicle() : nullptr;
        SRacerSource& source = m_aRacerSources.emplace_back();
        source.m_kSlot = slot;
        source.m_pkSlotSeen = slot;
        source.m_pkDriver = driver;
        source.m_pkController = controller;
        source.m_kVehicle = vehicle;
        source.m_pkVehicleSeen = vehicle;
        if (auto* car = dynamic_cast<CAppPlayerVehicle*>(vehicle))
            m_aRacers.push_back(SRaceCheckRacer{car, controller, 0.0f});
    }
    return m_aRacers;
}

std::vector<SRaceCheckRacer> CAppGameCtrl1PlayerRace::CollectRacers() const { return Racers(); }

void CAppGameCtrl1PlayerRace::UpdatePositions()
{
    m_aRacerWork = Racers();
    CRaceChecks::UpdatePositions(m_aRacerWork, m_spRun->GetPlayMode());
}

void CAppGameCtrl1PlayerRace::UpdateCatchUp()
{
    m_aRacerWork = Racers();
    CRaceChecks::UpdateCatchUp(m_aRacerWork, m_kCatchUp, m_spRun->m_uiPlayerMode, m_spRun->m_uiValueC);
}

void CAppGameCtrl1PlayerRace::CheckRaceEnd()
{
    if (CRaceChecks::CheckRaceEnd(Racers()))
        m_bRaceOver = true;
}

void CAppGameCtrl1PlayerRace::UpdateGhostLaps()
{
    CVehicleMotionRecorder* recorder = GetMotionRecorder();
    CAppPlayerVehicle* car = GetTrackedVehicle();
    if (!recorder || !car || car->GetRaceInfo().m_iLapsDone == m_iGhostLapMark)
        return;
    const CVoskGameFrameContext frame = MakeRaceFrame();
    const CAppPlayerVehicleInfo& info = car->GetRaceInfo();
    if (recorder->IsRecording()) {
        recorder->SetRecording(false);
        recorder->StopPlayback();
        if (!info.m_bFinished) {
            if (m_iGhostLapMark == info.m_iBestLap)
                recorder->NewLap();
            else
                recorder->ResetRecording();
            recorder->StartPlayback(frame.m_fTime);
            recorder->StartRecording(frame.m_fTime);
        } else
            recorder->StartPlayback(frame.m_fTime);
    } else
        recorder->StartRecording(frame.m_fTime);
    m_iGhostLapMark = info.m_iLapsDone;
}

void CAppGameCtrl1PlayerRace::PostUpdate()
{
    CRaceTrackController::PostUpdate();
    m_aRacerWork = Racers();
    CRaceChecks::UpdatePositions(m_aRacerWork, m_spRun->GetPlayMode());
    CRaceChecks::UpdateCatchUp(m_aRacerWork, m_kCatchUp, m_spRun->m_uiPlayerMode, m_spRun->m_uiValueC);
    if (CRaceChecks::CheckRaceEnd(m_aRacerWork))
        m_bRaceOver = true;
    UpdateGhostLaps();
}
