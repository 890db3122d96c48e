// The race while it is played (see AppSubStateGamePlay.h).
#include "menu/flow/AppSubStateGamePlay.h"

#include "app/input/AppActionHandler.h"
#include "app/input/VoskInputManager.h"
#include "engine/render/NiCamera.h"
#include "engine/render/NiRenderer.h"
#include "gamedata/AppDataManager.h"
#include "level/RaceGameLevel.h"
#include "level/VoskLevelLog.h"
#include "menu/flow/AppRaceMenus.h"
#include "menu/flow/RaceFlowData.h"
#include "race/cameras/CameraFramework.h"
#include "race/control/GameControllerBase.h"
#include "vehicle/player/AppHumanVehicleDriver.h"

#if __has_include("race/flow/AppRaceActionHandler.h")
#include "race/flow/AppRaceActionHandler.h"
// Set only when the header is there to include. Without it OnStart installs no handler, and
// DoPreUpdate then finds none to pass input to while racing.
#define KORVU_HAS_RACE_ACTION_HANDLER 1
#endif

CAppSubStateGamePlay::CAppSubStateGamePlay(CGameControllerBase* controller)
    : CAppSubStateGamePlay(kStateId, controller)
{
}

CAppSubStateGamePlay::CAppSubStateGamePlay(std::uint32_t id, CGameControllerBase* controller)
    : CAppState(VoskString("AppSubStateGamePlay"), id), m_pkController(controller)
{
}

CAppSubStateGamePlay::~CAppSubStateGamePlay() = default;

CAppDataManager* CAppSubStateGamePlay::GetDataManager() const { return RaceDataManager(m_pkController); }

void CAppSubStateGamePlay::OnStart()
{
#ifdef KORVU_HAS_RACE_ACTION_HANDLER
    SetActionHandler(m_pkController ? new CAppRaceActionHandler(m_pkController) : nullptr);
#endif
    SetMode(kModeRacing);
}

void CAppSubStateGamePlay::OnStop()
{
    // Drops this state's reference to the menu. A later Pause then has to make a new one unless
    // SetPauseMenu has supplied it.
    m_spPauseMenu.Release();
    SetActionHandler(nullptr);
}

// A value other than the two modes changes nothing. Asking for the paused mode may also leave the
// race running, when Pause finds no menu.
void CAppSubStateGamePlay::SetMode(std::uint32_t mode)
{
    if (mode == kModeRacing)
        Resume();
    else if (mode == kModePaused)
        Pause();
}

// Also used by OnStart for the first entry into the race. It does not give the drivers their flags
// back; OnPauseMenuFinished does that beforehand.
void CAppSubStateGamePlay::Resume()
{
    if (m_pkController) {
        m_pkController->m_bPaused = false;
        if (CVoskGameLevel* level = m_pkController->GetLevel())
            level->SetPhysicsEnabled(true);
    }
    m_uiMode = kModeRacing;
    // Takes the place of the pause menu as sub-state, while m_spPauseMenu keeps the menu for the
    // next pause.
    SetSubState(new CAppStateNull(kModeRacing));
}

bool CAppSubStateGamePlay::Pause()
{
    // The menu is secured before anything is changed, so a pause that fails leaves physics, inputs
    // and mode as they were.
    if (!m_spPauseMenu.IsValid())
        m_spPauseMenu = CAppRaceMenus::CreatePauseMenu(kModePaused, false, m_pkController);
    // Without a pause menu nothing could resume the race: it goes on.
    if (!m_spPauseMenu.IsValid()) {
        // Creation is tried again at each pause request, but the log gets the message only once.
        if (!m_bNoPauseMenuTold)
            VoskLevelLog("race: there is no pause menu; the race goes on");
        m_bNoPauseMenuTold = true;
        return false;
    }
    if (m_pkController) {
        m_pkController->m_bPaused = true;
        if (CVoskGameLevel* level = m_pkController->GetLevel())
            level->SetPhysicsEnabled(false);
    }
    if (CVoskInputManager* input = GetInputManager())
        input->ResetOutputs();
    SaveAndClearInputs();
    m_uiMode = kModePaused;
    SetSubState(m_spPauseMenu.Get());
    return true;
}

void CAppSubStateGamePlay::SaveAndClearInputs()
{
    // Entries from an earlier pause must not be restored along with the new ones.
    m_aSavedInputs.clear();
    auto* level = m_pkController ? dynamic_cast<CRaceGameLevel*>(m_pkController->GetLevel()) : nullptr;
    if (!level)
        return;
    for (std::uint32_t i = 0; i < level->GetHumanDriverCount(); ++i) {
        auto* driver = dynamic_cast<CAppHumanVehicleDriver*>(level->GetHumanDriver(i));
        if (!driver)
            continue;
        // The reference points into the vector and is valid only until the next emplace_back,
        // which may move the elements.
        SSavedInput& saved = m_aSavedInputs.emplace_back();
        saved.m_kDriver = driver;
        // Both flags are read before they are cleared. A driver whose input was already off is
        // saved as false and so stays off after the pause.
        saved.m_bReadInput = driver->IsInputEnabled();
        saved.m_bDriveOutputs = driver->IsForceFeedbackEnabled();
        driver->SetInputEnabled(false);
        driver->SetForceFeedbackEnabled(false);
    }
}

void CAppSubStateGamePlay::RestoreInputs()
{
    // A driver gone while the race stood (a car removed) is left out.
    for (const SSavedInput& saved : m_aSavedInputs)
        if (auto* driver = dynamic_cast<CAppHumanVehicleDriver*>(saved.m_kDriver.Get())) {
            driver->SetInputEnabled(saved.m_bReadInput);
            driver->SetForceFeedbackEnabled(saved.m_bDriveOutputs);
        }
    // Emptied so that a second call would not write old flags over newer ones.
    m_aSavedInputs.clear();
}

void CAppSubStateGamePlay::DoUpdate()
{
    // Runs in the paused mode too; the controller learns of the pause through m_bPaused, which
    // Pause sets.
    if (m_pkController)
        m_pkController->RaceTick();
    CAppState::DoUpdate();
    if (!m_pkController)
        return;
    if (m_uiMode == kModeRacing) {
        m_pkController->PostUpdate();
        CAppDataManager* data = GetDataManager();
        const bool forced = data && data->GetLeagueData().m_uiForcedResult != 0;
        // The end of the race is tested first, so a pause requested in the same frame is passed
        // over.
        if (forced || m_pkController->m_bRaceOver) {
            SetResult(1);
            SetFinished(true);
        } else if (m_pkController->m_bPauseRequested) {
            // Cleared before the attempt, so a request that finds no pause menu is not tried again
            // on each frame.
            m_pkController->m_bPauseRequested = false;
            SetMode(kModePaused);
        }
    } else if (m_spPauseMenu.IsValid() && m_spPauseMenu->IsFinished()) {
        OnPauseMenuFinished();
    }
}

// Needs a controller, which it uses unchecked; DoUpdate returns earlier when there is none.
void CAppSubStateGamePlay::OnPauseMenuFinished()
{
    // Comes before the choice is looked at, so the drivers get their flags back on restart and
    // quit as well as on resume.
    RestoreInputs();
    switch (m_spPauseMenu->GetResult()) {
    case kPauseRestart:
        EndRace(1);
        break;
    case kPauseQuit:
        EndRace(2);
        break;
    default:
        // Drops a request raised while the menu was open, which would otherwise pause the race
        // again on the next racing update.
        m_pkController->m_bPauseRequested = false;
        SetMode(kModeRacing);
        break;
    }
}

void CAppSubStateGamePlay::EndRace(std::uint32_t afterRaceChoice)
{
    if (CAppDataManager* data = GetDataManager())
        data->SetAfterRaceChoice(afterRaceChoice);
    // From here on DoRender no longer asks the controller to render the race. Result 0 sets this
    // ending apart from a race that ran to its end, which gives 1.
    m_pkController->m_bHalted = true;
    SetResult(0);
    SetFinished(true);
}

void CAppSubStateGamePlay::DoRender(std::uint32_t pass)
{
    if (m_pkController && !m_pkController->m_bHalted)
        m_pkController->UpdateRenderPass(static_cast<std::int32_t>(pass));
    // What draws over the race (the pause menu) is not hidden by its depth.
    if (m_pkController && m_pkController->GetCinematicDirectorCount() > 0)
        if (CVoskGameObjectCinematicDirector* director = m_pkController->GetCinematicDirector(0))
            if (NiCamera* camera = director->GetEngineCamera())
                camera->ClearViewport(NiRenderer::CLEAR_ZBUFFER);
    CAppState::DoRender(pass);
}

void CAppSubStateGamePlay::DoPreUpdate()
{
    // While paused, input goes to the menu alone and the race's action handler is not run, so the
    // cars get no commands from it.
    if (m_uiMode == kModePaused) {
        CVoskRCPtr<CAppState> menu(GetSubState());
        if (menu.IsValid())
            menu->PreUpdate();
        return;
    }
    // The reference keeps the handler alive during the call, even if handling the input replaces
    // it.
    CVoskRCPtr<CAppActionHandler> handler(GetActionHandler());
    if (handler.IsValid())
        handler->ProcessInput();
}
