// Who drives which car in a race (see RaceParticipants.h).
#include "race/control/RaceParticipants.h"

#include "ai/drivers/AIVehicleDriverOpponent.h"
#include "ai/drivers/AppCopVehicleDriver.h"
#include "app/frame/Application.h"
#include "app/sound/SndEngine.h"
#include "foundation/VoskIniFile.h"
#include "foundation/VoskIniFileSystem.h"
#include "gamedata/AppDataManager.h"
#include "level/RaceGameLevel.h"
#include "level/VoskLevelLog.h"
#include "level/VoskRandom.h"
#include "race/control/AppGameCtrl1PlayerRace.h"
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
#include "vehicle/player/VehicleMotionRecorder.h"
#include "vehicle/sound/AudibleVehicle.h"

#include <algorithm>
#include <cmath>
#include <memory>

namespace {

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

class CRaceParticipants::CBuilder {
public:
    CBuilder(CRaceParticipants& out, CAppGameCtrl1PlayerRace& race, CRaceGameLevel& level)
        : m_kOut(out), m_kRace(race), m_kLevel(level), m_kRun(*race.GetRunSettings()),
          m_kTrackIniFile(race.GetSettings().m_kTrackIniFile)
    {
    }
    // The humans, the computer players, the track's cops and the ghost, in
    // that order; false with GetError when a participant of the run fails.
    bool Run();
    const VoskString& GetError() const { return m_kError; }

private:
    // Who drives a car: the kinds differ in their driver, their car's
    // set-up and the race's lists the car joins.
    enum class EKind {
        HUMAN,
        COMPUTER,
        CHASE_COP,
        TRACK_COP
    };
    // One participant as it is to be made.
    struct SEntry {
        EKind m_eKind = EKind::COMPUTER;
        // The run's player (none for a track cop).
        const CPlayerInfo* m_pkInfo = nullptr;
        // Who the messages name ("player 1", "track cop 0").
        VoskString m_kWho;
        // Empty: the car the grid place names.
        VoskString m_kCarName;
        std::int32_t m_iPaint = 0;
        std::int32_t m_iCreationRole = CREATE_COMPUTER;
        // The place: a place of the grid, or a track cop's own.
        std::uint32_t m_uiGridPlace = 0;
        const NiAVObject* m_pkPlace = nullptr;
        std::uint32_t m_uiListener = 0;
        // A cop's number in its name and in its race info.
        std::int32_t m_iCopNameNumber = 0;
        std::int32_t m_iCopNumber = 0;
    };

    bool CreateHumanPlayers();
    bool CreateComputerPlayers();
    // The police cars of the track's cop places.
    void CreateTrackCops();
    // A participant of the run, on its grid place, in the car its tables name.
    SEntry RunPlayerEntry(EKind kind, const CPlayerInfo& info, const char* who, std::int32_t role) const;
    // The one path of every kind of car: its car on its place, its driver,
    // its set-up and its lists, then a tick of the progress. False when the
    // race cannot go on (a track cop whose car cannot be made is left out).
    bool Add(const SEntry& entry);
    // The car of the entry on its place; null when it cannot be made.
    CAppPlayerVehicle* CreateCar(const SEntry& entry);
    // The driver of the entry's kind, in the level, in charge of the car.
    CVehicleDriver* CreateDriver(const SEntry& entry, CAppPlayerVehicle* car);
    // The driver of a human player's car, of the kind the race sets.
    CVehicleDriver* CreatePlayerDriver(CAppPlayerVehicle* car, const CPlayerInfo& info,
                                       CVoskGameObjectType* type);
    void AttachDriver(CVehicle* vehicle, CVehicleDriver* driver, std::int32_t driveSystem);
    // A computer driver (opponent, fugitive or autopilot) joins the level,
    // reads its settings for the car and takes the car's controller, of its
    // own drive system.
    void AttachComputerDriver(CAppPlayerVehicle* car, CAIVehicleDriverOpponent* driver);
    // The race info of a run's player's car: number, turbo, role, laps.
    CAppPlayerVehicleInfo& SetUpRaceInfo(CAppPlayerVehicle* car, const CPlayerInfo& info);
    void SetUpHumanCar(CAppPlayerVehicle* car, const CPlayerInfo& info);
    void SetUpComputerCar(CAppPlayerVehicle* car, const CPlayerInfo& info);
    void SetUpCopCar(CAppPlayerVehicle* car, std::int32_t number);
    // The time-trial ghost of the car with its recorder.
    void SetUpGhost(CAppPlayerVehicle* car);
    VoskString CarNameOf(const CPlayerInfo& info) const;
    void Tick();
    // Ticks until the count reaches a third (or eight tenths) of the total.
    void TickUpTo(std::int32_t tenths, bool third);
    bool Fail(const VoskString& error)
    {
        m_kError = error;
        return false;
    }

    CRaceParticipants& m_kOut;
    CAppGameCtrl1PlayerRace& m_kRace;
    CRaceGameLevel& m_kLevel;
    CGameRunSettings& m_kRun;
    const VoskString m_kTrackIniFile;
    VoskString m_kError;
    std::int32_t m_iCopPlayerCount = 0;
};

bool CRaceParticipants::Create(CAppGameCtrl1PlayerRace& race, CRaceGameLevel& level, VoskString& error)
{
    CBuilder builder(*this, race, level);
    if (builder.Run())
        return true;
    error = builder.GetError();
    return false;
}

CVehicle* CRaceParticipants::GetPlayerVehicle(std::uint32_t i) const
{
    return i < m_aPlayerVehicles.size() ? dynamic_cast<CVehicle*>(m_aPlayerVehicles[i].Get()) : nullptr;
}

CAppPlayerVehicle* CRaceParticipants::GetTrackedVehicle() const
{
    return dynamic_cast<CAppPlayerVehicle*>(m_kTrackedVehicle.Get());
}

CVehicleMotionRecorder* CRaceParticipants::GetMotionRecorder() const
{
    return dynamic_cast<CVehicleMotionRecorder*>(m_kMotionRecorder.Get());
}

bool CRaceParticipants::CBuilder::Run()
{
    m_kOut.m_iProgress = 0;
    Tick();
    m_kOut.m_aPlayerVehicles.clear();
    if (!CreateHumanPlayers())
        return false;
    TickUpTo(0, true);
    if (!CreateComputerPlayers())
        return false;
    TickUpTo(8, false);
    if (m_kRun.m_ucPolice)
        CreateTrackCops();
    TickUpTo(10, false);
    if (m_kRun.GetPlayMode() == CGameRunSettings::PLAY_MODE_TIME_TRIAL && !m_kOut.m_aPlayerVehicles.empty() &&
        m_kRun.m_uiValueB == 1)
        SetUpGhost(dynamic_cast<CAppPlayerVehicle*>(m_kOut.m_aPlayerVehicles.front().Get()));
    return true;
}

void CRaceParticipants::CBuilder::Tick()
{
    if (m_kOut.m_iProgress < kProgressTicks) {
        ++m_kOut.m_iProgress;
        m_kRace.ReportPlayerProgress();
    }
}

void CRaceParticipants::CBuilder::TickUpTo(std::int32_t tenths, bool third)
{
    const std::int32_t goal = third ? kProgressTicks * 10 / 3 : kProgressTicks * tenths;
    while (m_kOut.m_iProgress < kProgressTicks && m_kOut.m_iProgress * 10 < goal)
        Tick();
}

VoskString CRaceParticipants::CBuilder::CarNameOf(const CPlayerInfo& info) const
{
    CApplication* app = m_kRace.GetApplication();
    auto* data = app ? dynamic_cast<CAppDataManager*>(app->GetDataManager()) : nullptr;
    return data ? data->LookupAppDataEntry(info) : VoskString();
}

CRaceParticipants::CBuilder::SEntry CRaceParticipants::CBuilder::RunPlayerEntry(EKind kind,
                                                                                const CPlayerInfo& info,
                                                                                const char* who,
                                                                                std::int32_t role) const
{
    SEntry entry;
    entry.m_eKind = kind;
    entry.m_pkInfo = &info;
    entry.m_kWho = VoskString::Format(who, info.m_uiKind);
    entry.m_kCarName = CarNameOf(info);
    entry.m_iPaint = static_cast<std::int32_t>(info.m_uiPaint);
    entry.m_iCreationRole = role;
    entry.m_uiGridPlace = info.m_uiStartPosition;
    return entry;
}

bool CRaceParticipants::CBuilder::CreateHumanPlayers()
{
    const std::vector<CVoskRCPtr<CPlayerInfo>> humans = RacePlayerInfos(m_kRun.CreateHumanIterator());
    const std::int32_t role = humans.size() > 1 ? CREATE_PLAYER_SPLIT : CREATE_PLAYER;
    CSndEngine* sound = GetSoundEngine();
    for (std::size_t i = 0; i < humans.size(); ++i) {
        // Player 1 hears through the engine's listener, each other human
        // through one of its own.
        const std::uint32_t listener =
            i == 0 || !sound ? 0u : static_cast<std::uint32_t>(std::max(sound->AddListener(), 0));
        SEntry entry = RunPlayerEntry(EKind::HUMAN, *humans[i], "player %u", role);
        entry.m_uiListener = listener;
        if (!Add(entry))
            return false;
    }
    return true;
}

bool CRaceParticipants::CBuilder::CreateComputerPlayers()
{
    for (const CVoskRCPtr<CPlayerInfo>& player : RacePlayerInfos(m_kRun.CreateComputerIterator())) {
        CPlayerInfo& info = *player.Get();
        const bool cop = info.m_uiRole == CAppPlayerVehicleInfo::ROLE_COP;
        if (info.m_uiRole == CAppPlayerVehicleInfo::ROLE_FUGITIVE)
            info.m_uiPaint = static_cast<std::uint32_t>(VoskRandomGlobal().Next() % 4);
        SEntry entry = RunPlayerEntry(cop ? EKind::CHASE_COP : EKind::COMPUTER, info, "computer player %u",
                                      CREATE_COMPUTER);
        // The chase cops count from 0 in their order; the track's cops follow them.
        entry.m_iCopNameNumber = static_cast<std::int32_t>(info.m_uiKind);
        entry.m_iCopNumber = m_iCopPlayerCount;
        if (!Add(entry))
            return false;
    }
    return true;
}

void CRaceParticipants::CBuilder::CreateTrackCops()
{
    auto* starts = dynamic_cast<CAppGOStartPositionCopType*>(m_kLevel.FindType(VoskString("Cop")));
    if (!starts)
        return;
    CVoskRCPtr<CVoskIniFile> track;
    CVoskIniFileSystem::OpenRef(track, m_kTrackIniFile.GetChars());
    CVoskIniSection* types = track.IsValid() ? track->GetSection("CopType") : nullptr;
    const VoskString local = types ? types->GetOrAddString("Local", "cop01") : VoskString("cop01");
    const VoskString inter = types ? types->GetOrAddString("Inter", "cop02") : VoskString("cop02");
    for (std::uint32_t i = 0; i < starts->GetStartPositionCount(); ++i) {
        const AppCopStartPosition* start = starts->GetStartPosition(i);
        if (!start || !start->m_spNode)
            continue;
        SEntry entry;
        entry.m_eKind = EKind::TRACK_COP;
        entry.m_kWho = VoskString::Format("track cop %u", i);
        entry.m_kCarName = start->m_iCopType == AppCopStartPosition::COP_STATE ? local : inter;
        entry.m_iCreationRole = CREATE_PLAYER;
        entry.m_pkPlace = start->m_spNode;
        // Numbered after the chase cops, so that no two cops share a number.
        entry.m_iCopNumber = m_iCopPlayerCount + static_cast<std::int32_t>(i);
        entry.m_iCopNameNumber = entry.m_iCopNumber;
        Add(entry);
    }
}

bool CRaceParticipants::CBuilder::Add(const SEntry& entry)
{
    CAppPlayerVehicle* car = CreateCar(entry);
    if (!car)
        return entry.m_eKind == EKind::TRACK_COP;
    CVehicleDriver* driver = CreateDriver(entry, car);
    if (!driver)
        return Fail(VoskString::Format("%s: no driver for the car", entry.m_kWho.GetChars()));
    switch (entry.m_eKind) {
    case EKind::HUMAN:
        SetUpHumanCar(car, *entry.m_pkInfo);
        m_kOut.m_aPlayerVehicles.push_back(CVoskGameObjectWeak(car));
        m_kLevel.AddDriver(driver, true);
        break;
    case EKind::COMPUTER:
        SetUpComputerCar(car, *entry.m_pkInfo);
        m_kLevel.AddDriver(driver, false);
        break;
    case EKind::CHASE_COP:
        SetUpCopCar(car, entry.m_iCopNumber);
        ++m_iCopPlayerCount;
        break;
    case EKind::TRACK_COP:
        SetUpCopCar(car, entry.m_iCopNumber);
        break;
    }
    Tick();
    return true;
}

CAppPlayerVehicle* CRaceParticipants::CBuilder::CreateCar(const SEntry& entry)
{
    const NiAVObject* place = entry.m_pkPlace;
    VoskString name = entry.m_kCarName;
    const bool onGrid = !place;
    if (onGrid) {
        auto* starts = dynamic_cast<CAppGOStartPositionType*>(m_kLevel.FindType(VoskString("PlayerStart")));
        const AppStartPosition* start = starts ? starts->GetStartPosition(entry.m_uiGridPlace) : nullptr;
        if (!start || !start->m_spNode) {
            Fail(VoskString::Format("%s: start position %u is not on the track (it has %u)",
                                    entry.m_kWho.GetChars(), entry.m_uiGridPlace,
                                    starts ? starts->GetStartPositionCount() : 0u));
            return nullptr;
        }
        place = start->m_spNode;
        // A run without the car tables takes the car the start marker names.
        if (name.IsEmpty())
            name = start->m_strCarName;
    }
    CVehicleType::CCreateArgs args;
    args.m_sCarName = name;
    args.m_kPosition = place->GetTranslate();
    args.m_kRotation = place->GetRotate();
    args.m_spSceneRoot = m_kLevel.GetSceneRoot();
    args.m_iColourSet = entry.m_iPaint;
    args.m_iRole = entry.m_iCreationRole;
    args.m_uiListener = entry.m_uiListener;
    CAppPlayerVehicle* car = CAppPlayerVehicleType::CreateFromName(args, m_kRace.MakeRaceFrame());
    if (!car) {
        if (onGrid)
            Fail(VoskString::Format("Cannot load the car '%s' of %s", name.GetChars(),
                                    entry.m_kWho.GetChars()));
        else
            // A track cop whose car cannot be made is left out; the race goes on.
            VoskLevelLog("race set-up: the car '%s' of %s cannot be loaded; the cop is left out",
                         name.GetChars(), entry.m_kWho.GetChars());
        return nullptr;
    }
    // The track's own particle systems at the wheels (dust, spray) of the
    // cars on the grid.
    if (onGrid) {
        CVoskRCPtr<CVoskIniFile> track;
        CVoskIniFileSystem::OpenRef(track, m_kTrackIniFile.GetChars());
        if (track.IsValid() && track->FindSection("wheelparticlesystems"))
            if (CVoskGameObjectGraphicalVehicle* graphics = car->GetGraphicalVehicle())
                graphics->CreateWheelParticleSystems(track.Get(), m_kRace.MakeRaceFrame());
    }
    return car;
}

CVehicleDriver* CRaceParticipants::CBuilder::CreateDriver(const SEntry& entry, CAppPlayerVehicle* car)
{
    CVoskGameObjectType* type = m_kLevel.FindType(VoskString("VehicleDriverType"));
    switch (entry.m_eKind) {
    case EKind::HUMAN:
        return CreatePlayerDriver(car, *entry.m_pkInfo, type);
    case EKind::COMPUTER: {
        const CPlayerInfo& info = *entry.m_pkInfo;
        const bool fugitive = info.m_uiRole == CAppPlayerVehicleInfo::ROLE_FUGITIVE;
        auto* driver = new CAIVehicleDriverOpponent(
            VoskString::Format(fugitive ? "Fugitive%u" : "Driver%u", info.m_uiKind), type,
            static_cast<std::int32_t>(info.m_uiDifficulty),
            fugitive ? CAIVehicleDriverOpponent::KIND_FUGITIVE : CAIVehicleDriverOpponent::KIND_CHARACTER,
            info.m_uiKind);
        AttachComputerDriver(car, driver);
        return driver;
    }
    case EKind::CHASE_COP:
    case EKind::TRACK_COP: {
        auto* driver =
            new CAppCopVehicleDriver(VoskString::Format("Cop%d", entry.m_iCopNameNumber), type,
                                     static_cast<std::int32_t>(m_kRun.m_uiDifficulty),
                                     entry.m_eKind == EKind::CHASE_COP ? CAppCopVehicleDriver::KIND_CHASE
                                                                       : CAppCopVehicleDriver::KIND_TRACK,
                                     static_cast<std::uint32_t>(std::max(entry.m_iCopNumber, 0)));
        driver->SetVehicle(car);
        m_kLevel.AddGameObject(driver);
        // The cornering table is filed under the car's physics template.
        driver->LoadSettings(CGOPhysicalVehicle::PhysicsTemplateSectionOf(car->GetCarName()));
        AttachDriver(car, driver, 1);
        return driver;
    }
    }
    return nullptr;
}

CVehicleDriver* CRaceParticipants::CBuilder::CreatePlayerDriver(CAppPlayerVehicle* car,
                                                                const CPlayerInfo& info,
                                                                CVoskGameObjectType* type)
{
    // Whoever drives it, the car stays the player's car (respawn, triggers,
    // sound priority treat it as such).
    car->SetHumanPlayer(true);
    switch (m_kRace.GetPlayerDriver()) {
    case CAppGameCtrl1PlayerRace::PLAYER_AUTOPILOT: {
        auto* pilot = new CAppAIAutoPilot(VoskString::Format("AutoPilot%u", info.m_uiKind), type);
        AttachComputerDriver(car, pilot);
        return pilot;
    }
    case CAppGameCtrl1PlayerRace::PLAYER_TEST_DRIVER: {
        auto* tester = new CRaceTestVehicleDriver(VoskString::Format("TestDriver%u", info.m_uiKind), type);
        m_kLevel.AddGameObject(tester);
        AttachDriver(car, tester, 0);
        return tester;
    }
    case CAppGameCtrl1PlayerRace::PLAYER_AT_KEYS:
        break;
    }
    // The race's action handler binds the player's preset during play.
    return CAppHumanVehicleDriver::Create(car, static_cast<std::int32_t>(info.m_uiKind) - 1);
}

void CRaceParticipants::CBuilder::AttachDriver(CVehicle* vehicle, CVehicleDriver* driver,
                                               std::int32_t driveSystem)
{
    driver->SetVehicle(vehicle);
    CVoskRCPtr<CVehicleController> controller = new CVehicleController(vehicle);
    controller->SetStrategy(new CAppPlayerVehicleControllerStrategy(controller.Get(), 0, 1, 0, driveSystem));
    driver->SetController(controller.Get());
}

void CRaceParticipants::CBuilder::AttachComputerDriver(CAppPlayerVehicle* car,
                                                       CAIVehicleDriverOpponent* driver)
{
    m_kLevel.AddGameObject(driver);
    driver->LoadSettings(car->GetCarName());
    AttachDriver(car, driver, driver->m_iDriveSystemType);
}

CAppPlayerVehicleInfo& CRaceParticipants::CBuilder::SetUpRaceInfo(CAppPlayerVehicle* car,
                                                                  const CPlayerInfo& info)
{
    CAppPlayerVehicleInfo& race = car->GetRaceInfo();
    race.m_iPlayerNumber = static_cast<std::int32_t>(info.m_uiKind);
    race.m_fTurboReserve = std::trunc(info.m_fTurboReserve);
    race.m_iValueP4 = static_cast<std::int32_t>(info.m_uiValueP4);
    race.m_iRole = static_cast<std::int32_t>(info.m_uiRole);
    race.m_iLapsOfRace = static_cast<std::int32_t>(m_kRun.m_uiLapCount);
    return race;
}

void CRaceParticipants::CBuilder::SetUpHumanCar(CAppPlayerVehicle* car, const CPlayerInfo& info)
{
    if (RaceSoundRuns() && car->GetAudible())
        car->GetAudible()->LoadEngineSoundLayers(true);
    car->SetPlayerControlled(true);
    car->SetFlag(CVoskGameObject::FLAG_FORCE_DYNAMIC, true);
    car->SetEffectsEnabled(true);
    car->SetCollisionEventsEnabled(true);
    CAppPlayerVehicleInfo& race = SetUpRaceInfo(car, info);
    race.m_iValueP6 = static_cast<std::int32_t>(info.m_uiPreset);
    if (m_kRun.m_uiRunType > 1)
        return;
    race.m_fEndTime = -1.0f;
    race.m_fRemainingFraction = 1.0f;
    race.m_bTimeLeft = true;
    if (race.m_iRole == CAppPlayerVehicleInfo::ROLE_COP ||
        race.m_iRole == CAppPlayerVehicleInfo::ROLE_FUGITIVE) {
        race.m_fTimeLimit = m_kRun.m_fValueF;
        race.m_bTurboUnlimited = race.m_iRole == CAppPlayerVehicleInfo::ROLE_COP;
        car->EnableDamage();
        car->SetVisualFlag(race.m_iRole == CAppPlayerVehicleInfo::ROLE_FUGITIVE);
        return;
    }
    race.m_fTimeLimit = 0.0f;
    car->EnableDamage();
    car->SetVisualFlag(m_kRun.GetDamageSwitch() == 1);
}

void CRaceParticipants::CBuilder::SetUpComputerCar(CAppPlayerVehicle* car, const CPlayerInfo& info)
{
    if (RaceSoundRuns() && car->GetAudible()) {
        car->GetAudible()->DisableTurbo();
        car->GetAudible()->LoadEngineSoundLayers(false);
    }
    car->SetEffectsEnabled(true);
    car->SetCollisionEventsEnabled(true);
    car->EnableDamage();
    car->SetVisualFlag(m_kRun.GetDamageSwitch() == 1);
    CAppPlayerVehicleInfo& race = SetUpRaceInfo(car, info);
    if (race.m_iRole == CAppPlayerVehicleInfo::ROLE_COP ||
        race.m_iRole == CAppPlayerVehicleInfo::ROLE_FUGITIVE) {
        race.m_fTimeLimit = 999999.0f;
        race.m_fEndTime = -1.0f;
        race.m_fRemainingFraction = 1.0f;
        race.m_bTimeLeft = true;
        car->SetVisualFlag(true);
    }
}

void CRaceParticipants::CBuilder::SetUpCopCar(CAppPlayerVehicle* car, std::int32_t number)
{
    if (RaceSoundRuns() && car->GetAudible())
        car->GetAudible()->Suspend();
    car->SetEffectsEnabled(false);
    car->SetCollisionEventsEnabled(true);
    car->SetVisualFlag(false);
    CAppPlayerVehicleInfo& race = car->GetRaceInfo();
    race.m_iPlayerNumber = number + 9;
    const bool chase = m_kRun.GetPlayMode() == CGameRunSettings::PLAY_MODE_VERSUS_COP;
    race.m_iRole = chase ? CAppPlayerVehicleInfo::ROLE_COP : 0;
    if (!chase)
        race.m_iLapsOfRace = static_cast<std::int32_t>(m_kRun.m_uiLapCount);
    car->SetInfoUpdateEnabled(false);
}

void CRaceParticipants::CBuilder::SetUpGhost(CAppPlayerVehicle* car)
{
    if (!car)
        return;
    auto* ghosts = dynamic_cast<CAppGhostVehicleType*>(m_kLevel.FindType(VoskString("GhostCar")));
    auto* recorders =
        dynamic_cast<CVehicleMotionRecorderType*>(m_kLevel.FindType(VoskString("VehicleRecorder")));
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
        args.m_pkParentNode = m_kLevel.GetSceneRoot();
        args.m_iRole = CREATE_GHOST;
        ghost = ghosts->CreateGhost(args, m_kRace.MakeRaceFrame());
        // The ghost wears the car's colours (its sets are the car's own).
        const std::int32_t colours = graphics->GetCurrentColorSet();
        if (ghost && colours >= 0 && static_cast<std::uint32_t>(colours) < ghost->GetColorSetCount())
            ghost->ApplyColorSet(colours);
    }
    if (!ghost)
        VoskLevelLog("race set-up: the ghost of '%s' cannot be drawn; its laps are recorded unseen",
                     car->GetCarName().GetChars());
    CVehicleMotionRecorder* recorder = recorders->CreateRecorder(car, ghost);
    m_kOut.m_kMotionRecorder = recorder;
    m_kOut.m_kTrackedVehicle = car;
    if (ghost) {
        ghost->SetParent(car);
        m_kLevel.AddGameObject(ghost);
    }
    recorder->SetParent(car);
    m_kLevel.AddGameObject(recorder);
}
