// The race after its end (see AppSubStateGameFinished.h).
#include "menu/flow/AppSubStateGameFinished.h"

#include "ai/drivers/AIVehicleDriverOpponent.h"
#include "app/frame/Application.h"
#include "gamedata/AppDataManager.h"
#include "level/RaceGameLevel.h"
#include "level/VoskLevelLog.h"
#include "menu/flow/AppRaceMenus.h"
#include "menu/flow/RaceFlowData.h"
#include "race/cameras/AppCameraPropertyOverlay.h"
#include "race/cameras/AppCinematicDirector.h"
#include "race/cameras/CameraFramework.h"
#include "race/cameras/CameraStaticProperties.h"
#include "race/control/GameControllerBase.h"
#include "vehicle/core/VehicleController.h"
#include "vehicle/core/VehicleDriver.h"
#include "vehicle/player/AppPlayerVehicle.h"

#include <algorithm>

namespace {

// Carries a race from its last racing frame to the player's choice in the after-race menu. Prepare
// may run early to build the autopilots and the menu; OnStart catches up if it has not. OnStart
// then fixes the results, passes the cars to the autopilots and clears the race displays, in that
// order. From there DoUpdate keeps the race ticking and steps m_uiMode from settling, to a menu
// that waits, to a menu that takes input. OnStop drops what was prepared and halts the controller.
CVehicleDriver* DriverAt(const CRaceGameLevel& level, std::uint32_t i)
{
    return dynamic_cast<CVehicleDriver*>(level.GetDriver(i));
}

// Null for a missing driver, a driver without a vehicle, or a vehicle that is not a player
// vehicle; callers use this one test to skip a racer.
CAppPlayerVehicle* PlayerVehicleOf(const CVehicleDriver* driver)
{
    CVehicle* vehicle = driver ? driver->GetVehicle() : nullptr;
    return vehicle ? vehicle->AsPlayerVehicle() : nullptr;
}

// The view's car, or null (a director gone, or one without a car).
CVehicle* TargetOf(CVoskGameObjectCinematicDirector* director)
{
    auto* race = dynamic_cast<CAppCinematicDirector*>(director);
    return race ? race->GetVehicle() : nullptr;
}

// The track's reference lap (seconds): the best of its default best laps;
// 0 for a track without one.
float TrackReferenceLap(const CAppFixedDatabase& db, std::uint32_t trackId)
{
    const CFixedTable* table = db.GetTrackBestLapTimeTable();
    // Zero means no time found yet, which is why the first valid record is taken as it is instead
    // of going through std::min, where 0 would win.
    std::int32_t best = 0;
    for (std::uint32_t i = 0; table && i < table->GetRecordCount(); ++i) {
        const auto* record = static_cast<const CTrackBestLapTime*>(table->GetRecordAt(i));
        if (record && static_cast<std::uint32_t>(record->GetTrackId()) == trackId &&
            record->GetBestLapTime() > 0)
            best = best > 0 ? std::min(best, record->GetBestLapTime()) : record->GetBestLapTime();
    }
    // The table holds hundredths of a second: records of 6250, 0 and 6100 for the track give 6100,
    // so 61.0 seconds.
    return static_cast<float>(best) * 0.01f;
}

} // namespace

CAppSubStateGameFinished::CAppSubStateGameFinished(std::uint32_t id, CGameControllerBase* controller)
    : CAppState(VoskString("AppSubStateGameFinished"), id), m_pkController(controller)
{
}

CAppSubStateGameFinished::~CAppSubStateGameFinished() = default;

CRaceGameLevel* CAppSubStateGameFinished::GetRaceLevel() const
{
    return m_pkController ? dynamic_cast<CRaceGameLevel*>(m_pkController->GetLevel()) : nullptr;
}

CAppDataManager* CAppSubStateGameFinished::GetDataManager() const { return RaceDataManager(m_pkController); }

float CAppSubStateGameFinished::ApplicationTime() const
{
    CApplication* app = RaceApplication(m_pkController);
    return app ? app->GetFrameTimer(false).m_fTime : 0.0f;
}

// The order matters: the results are read through the driver list before the hand-over changes it,
// and the displays are hidden on whichever camera is current after the wreck cameras have been
// chosen.
void CAppSubStateGameFinished::OnStart()
{
    if (!m_bPrepared)
        Prepare();
    // The race is over for the drivers too, before the cars are given their
    // results.
    if (CRaceGameLevel* level = GetRaceLevel())
        level->SetRaceRunning(2);
    ComputeResults();
    if (m_pkController)
        for (std::uint32_t i = 0; i < m_pkController->GetCinematicDirectorCount(); ++i) {
            CVoskGameObjectCinematicDirector* director = m_pkController->GetCinematicDirector(i);
            // Only wrecks change camera now; the other views wait for SelectFinishCameras. A car
            // found here implies a director, since TargetOf gives null for a null one.
            if (CVehicle* car = TargetOf(director); car && car->IsTotalLoss())
                director->SelectControllerByName(kCameraModeTotalLoss);
        }
    HandOverToAutopilots();
    HideRaceDisplays();
    SetMode(kModeSettle);
}

void CAppSubStateGameFinished::OnStop()
{
    // Autopilots and controllers that no car took over are dropped here. The prepared flag is
    // cleared too, so a new start prepares again.
    ReleasePrepared();
    if (m_pkController)
        m_pkController->m_bHalted = true;
    SetActionHandler(nullptr);
}

void CAppSubStateGameFinished::Prepare()
{
    if (m_bPrepared)
        return;
    ReleasePrepared();
    // In other modes no menu is made ahead; SetMode then asks for one, with false as the second
    // argument, when the waiting mode begins.
    if (CAppDataManager* data = GetDataManager();
        data && data->GetMenuMode() == 0 && data->GetGameMode() == 0)
        m_spAfterRaceMenu = CAppRaceMenus::CreateAfterRaceMenu(kModeMenuWaits, true, m_pkController);
    if (CRaceGameLevel* level = GetRaceLevel()) {
        CVoskGameObjectType* type = level->FindType(VoskString("VehicleDriverType"));
        // Slots share the index of the driver list. With four drivers of which number 2 has no
        // car, slots 0, 1 and 3 are filled and slot 2 stays empty.
        m_aPrepared.resize(level->GetDriverCount());
        for (std::uint32_t i = 0; i < level->GetDriverCount(); ++i) {
            // A racer without a car gets an empty slot.
            CAppPlayerVehicle* car = PlayerVehicleOf(DriverAt(*level, i));
            if (!car)
                continue;
            SPrepared& slot = m_aPrepared[i];
            slot.m_spAutoPilot = CAppAIAutoPilot::MakeFor(*car, type);
            slot.m_spController = new CVehicleController(car);
            slot.m_kVehicle = car;
        }
    }
    m_bPrepared = true;
}

void CAppSubStateGameFinished::ReleasePrepared()
{
    m_spAfterRaceMenu.Release();
    m_aPrepared.clear();
    m_bPrepared = false;
}

void CAppSubStateGameFinished::ComputeResults()
{
    CAppDataManager* data = GetDataManager();
    CRaceGameLevel* level = GetRaceLevel();
    // Nothing is ranked or written if one of the three is missing.
    if (!data || !level || !m_pkController)
        return;
    CAppLeagueData& league = data->GetLeagueData();
    // The reference lap of the league's current race; none without one.
    float reference = 0.0f;
    std::uint32_t laps = 0;
    if (const CAppLeagueTrackData* race = league.GetRace(league.m_uiCurrentRace)) {
        reference = CAppRaceRanking::ReferenceLap(TrackReferenceLap(data->GetDatabase(), race->m_uiTrackId),
                                                  league.m_uiPlayMode, league.m_fValueF);
        laps = race->m_uiLapCount;
    }
    // The cars still racing get the rest of their race estimated, unless a
    // cheat decides the outcome.
    const bool estimate = league.m_uiForcedResult == 0;
    // One frame context serves every estimate, so all unfinished cars are estimated from the same
    // moment.
    const CVoskGameFrameContext frame = m_pkController->MakeRaceFrame();
    m_aRacers.clear();
    // Filled in step with m_aRacers: a driver without a car is left out of both, so equal indices
    // mean the same racer.
    std::vector<CAppPlayerVehicle*> cars;
    for (std::uint32_t i = 0; i < level->GetDriverCount(); ++i) {
        CAppPlayerVehicle* car = PlayerVehicleOf(DriverAt(*level, i));
        if (!car)
            continue;
        CAppPlayerVehicleInfo& info = car->GetRaceInfo();
        SRaceRankingRacer& racer = m_aRacers.emplace_back();
        racer.m_iRacerId = info.m_iPlayerNumber;
        racer.m_iRole = info.m_iRole;
        // The finished flag and the place are taken before any estimate, so an estimated car still
        // counts as not finished for the ranking. Times, distance and finish state are read after
        // it.
        racer.m_bFinished = car->HasFinished();
        racer.m_bTotalLoss = car->IsTotalLoss();
        racer.m_iPlace = info.m_iPosition;
        const bool chaseSide =
            racer.m_iRole == CAppRaceRanking::kRoleChaser || racer.m_iRole == CAppRaceRanking::kRoleChased;
        // Of a finished car, a wreck, a chaser and an ordinary car still driving, only the last
        // one gets an estimate, and only while no result is forced.
        if (estimate && !chaseSide && !racer.m_bTotalLoss && !racer.m_bFinished)
            info.FinishWithEstimate(frame);
        racer.m_fRaceTime = info.m_fTotalTime;
        racer.m_fBestLap = info.GetLapTime(info.m_iBestLap);
        racer.m_fRaceDistance = static_cast<float>(info.m_iChunkProgress);
        racer.m_iFinishState = info.GetFinishState();
        cars.push_back(car);
    }
    // The write-back below pairs cars[i] with m_aRacers[i], so Rank has to report places in
    // m_iPlace and leave the order of the list alone.
    m_kRanking.Rank(m_aRacers, league, reference, laps);
    // The chase's sides take the places the ranking gave them.
    for (std::size_t i = 0; i < cars.size(); ++i)
        cars[i]->GetRaceInfo().m_iPosition = m_aRacers[i].m_iPlace;
}

CAppSubStateGameFinished::SPrepared* CAppSubStateGameFinished::FindPrepared(const CVoskGameObject* vehicle,
                                                                            std::uint32_t hint)
{
    // Without this test a null vehicle could match the slot of a racer that has no car.
    if (!vehicle)
        return nullptr;
    // The hint is the racer's current index and normally hits at once. If the list has shifted,
    // say a car prepared in slot 2 now stands at index 1, the search below still finds slot 2.
    if (hint < m_aPrepared.size() && m_aPrepared[hint].m_kVehicle.Get() == vehicle)
        return &m_aPrepared[hint];
    for (SPrepared& slot : m_aPrepared)
        if (slot.m_kVehicle.Get() == vehicle)
            return &slot;
    return nullptr;
}

void CAppSubStateGameFinished::HandOverToAutopilots()
{
    CRaceGameLevel* level = GetRaceLevel();
    if (!level)
        return;
    // The list as it stands: the hand-over itself changes its entries.
    std::vector<CVoskGameObjectWeak> racers;
    for (std::uint32_t i = 0; i < level->GetDriverCount(); ++i)
        racers.emplace_back(level->GetDriver(i));
    for (std::uint32_t i = 0; i < racers.size(); ++i) {
        // The entries are weak references, so a driver that went away during an earlier hand-over
        // comes back as null and is skipped.
        auto* old = dynamic_cast<CVehicleDriver*>(racers[i].Get());
        CAppPlayerVehicle* car = PlayerVehicleOf(old);
        // A wreck keeps its driver; its unused autopilot stays in the slot until ReleasePrepared.
        if (!car || car->IsTotalLoss())
            continue;
        SPrepared* slot = FindPrepared(car, i);
        if (!slot || !slot->m_spAutoPilot.IsValid() || !slot->m_spController.IsValid()) {
            VoskLevelLog("race end: no autopilot was prepared for racer %d; its driver keeps the car",
                         car->GetRaceInfo().m_iPlayerNumber);
            continue;
        }
        // This extra reference keeps the autopilot alive to the end of the pass, even after the
        // slot has let go of it.
        CVoskRefPropPtr<CAppAIAutoPilot> pilot = slot->m_spAutoPilot;
        pilot->TakeOver(*level, old, *slot->m_spController);
        // The level owns them now.
        slot->m_spAutoPilot.Release();
        slot->m_spController.Release();
    }
}

void CAppSubStateGameFinished::HideRaceDisplays()
{
    if (!m_pkController)
        return;
    for (std::uint32_t i = 0; i < m_pkController->GetCinematicDirectorCount(); ++i) {
        CVoskGameObjectCinematicDirector* director = m_pkController->GetCinematicDirector(i);
        // Only the camera current at this moment is changed, not the view's other cameras.
        CVoskCameraController* current = director ? director->GetCurrentController() : nullptr;
        if (!current)
            continue;
        // A camera without this property, or with one of another type, fails the cast and is left
        // as it is.
        if (auto* overlay = dynamic_cast<CAppCameraPropertyOverlay*>(current->FindPropertyByName("Overlay")))
            overlay->SetVisible(false);
        if (auto* visibility = dynamic_cast<CVoskCameraPropertyStaticVisibilityManager*>(
                current->FindPropertyByName("VizManager")))
            visibility->SetMirrorEnabled(false);
    }
}

void CAppSubStateGameFinished::SelectFinishCameras()
{
    if (!m_pkController)
        return;
    for (std::uint32_t i = 0; i < m_pkController->GetCinematicDirectorCount(); ++i) {
        CVoskGameObjectCinematicDirector* director = m_pkController->GetCinematicDirector(i);
        if (!director)
            continue;
        CVehicle* car = TargetOf(director);
        // A car that finished and was wrecked afterwards counts as a finisher and gets the finish
        // camera, as does a view without a car.
        const bool wreck = car && !car->HasFinished() && car->IsTotalLoss();
        director->SelectControllerByName(wreck ? kCameraModeTotalLoss : kCameraModeFinish);
    }
}

// The mode numbers do not follow the running order, which is 0, then 2, then 1. Unknown values
// change nothing.
void CAppSubStateGameFinished::SetMode(std::uint32_t mode)
{
    switch (mode) {
    case kModeSettle:
        m_uiMode = mode;
        // An empty sub-state fills the place until the next DoUpdate, which moves on to the menu.
        SetSubState(new CAppStateNull(kModeSettle));
        break;
    case kModeMenuWaits: {
        m_uiMode = mode;
        m_kMenuTimer.Restart(kMenuInputDelay);
        if (!m_spAfterRaceMenu.IsValid())
            m_spAfterRaceMenu = CAppRaceMenus::CreateAfterRaceMenu(kModeMenuWaits, false, m_pkController);
        // Without a menu the state ends after the delay.
        SetSubState(m_spAfterRaceMenu.Get());
        break;
    }
    case kModeMenuTakesInput:
        // The menu stays the sub-state. The new mode only opens the gate in DoPreUpdate and
        // changes how DoUpdate ends the state.
        SelectFinishCameras();
        m_uiMode = mode;
        break;
    default:
        break;
    }
}

void CAppSubStateGameFinished::DoUpdate()
{
    // The race is ticked before the menu is updated, so the autopilots' cars keep moving behind
    // it.
    if (m_pkController)
        m_pkController->RaceTick();
    CAppState::DoUpdate();
    CAppState* menu = GetSubState();
    switch (m_uiMode) {
    case kModeSettle:
        // Settling lasts a single update; the delay is first tested in the following one.
        SetMode(kModeMenuWaits);
        break;
    case kModeMenuWaits:
        // A menu that finishes by itself ends the state even before the delay is over.
        if (menu && menu->IsFinished()) {
            SetFinished(true);
        } else if (!UpdateFadeTimer(m_kMenuTimer, ApplicationTime())) {
            if (menu) {
                SetMode(kModeMenuTakesInput);
            } else {
                // No after-race menu to choose: back to the menus.
                if (CAppDataManager* data = GetDataManager())
                    data->SetAfterRaceChoice(kChoiceWithoutMenu);
                // The choice is stored before the state reports finished, so it is in place for
                // whoever reacts to that.
                SetFinished(true);
            }
        }
        break;
    case kModeMenuTakesInput:
        // A menu that has gone counts as finished; otherwise the state would wait for ever.
        if (!menu || menu->IsFinished())
            SetFinished(true);
        break;
    default:
        break;
    }
}

void CAppSubStateGameFinished::DoRender(std::uint32_t pass)
{
    // The race is drawn first and the sub-state after it, so the menu comes on top. Once the race
    // is halted only the sub-state is drawn.
    if (m_pkController && !m_pkController->m_bHalted)
        m_pkController->UpdateRenderPass(static_cast<std::int32_t>(pass));
    CAppState::DoRender(pass);
}

void CAppSubStateGameFinished::DoPreUpdate()
{
    // This is what holds back the menu's input: its PreUpdate is passed on in this one mode, while
    // DoUpdate and DoRender reach it during the delay as well.
    if (m_uiMode != kModeMenuTakesInput)
        return;
    // The counted pointer keeps the menu alive for the whole call, even if PreUpdate leads to
    // another sub-state being set.
    CVoskRCPtr<CAppState> menu(GetSubState());
    if (menu.IsValid())
        menu->PreUpdate();
}
