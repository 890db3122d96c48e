// The run phase of one race (see AppStateGameRun.h).
#include "menu/flow/AppStateGameRun.h"

#include "app/frame/Application.h"
#include "app/sound/AppSoundManager.h"
#include "app/sound/SndEngine.h"
#include "engine/render/NiCamera.h"
#include "foundation/VoskIniFile.h"
#include "foundation/VoskIniFileSystem.h"
#include "gamedata/AppDataManager.h"
#include "gamedata/GameRunSettings.h"
#include "level/RaceGameLevel.h"
#include "level/VoskLevelLog.h"
#include "menu/flow/AppRaceMenus.h"
#include "menu/flow/AppStateWaitForSkip.h"
#include "menu/flow/AppSubStateGameFinished.h"
#include "menu/flow/AppSubStateGameLoad.h"
#include "menu/flow/AppSubStateGamePlay.h"
#include "menu/game/AppCheats.h"
#include "race/RaceSwitches.h"
#include "race/cameras/AppCinematicDirector.h"
#include "race/control/AppGameCtrl1PlayerRace.h"
#include "race/control/GameControllerBase.h"
#include "race/control/RaceFlowSteps.h"
#include "race/control/RaceTrackController.h"

// Carries one race from loading to its end as a chain of phases, each with a sub-state whose id is
// the phase. SetPhase does the work of entering a phase (level, cameras, music, sub-state), and
// DoUpdate moves on when the sub-state finishes. The play and outro states are built once after a
// successful load and kept, and they share the controller made in OnStart. Leaving through
// PHASE_END or through OnStop both go by way of EndRace, which finalises the controller only once
// per start.
const char* const CAppStateGameRun::kIntroduction = "Intro";
const char* const CAppStateGameRun::kLineUp = "Line up";
const char* const CAppStateGameRun::kCountdown = "Countdown";
const char* const CAppStateGameRun::kRace = "Race";

namespace {

CApplication* RunApplication() { return dynamic_cast<CApplication*>(GetApplication()); }

CAppSoundManager* RunSound()
{
    CApplication* app = RunApplication();
    return app ? &app->GetSoundManager() : nullptr;
}

// The game's race of the run settings, on the demo track's files when the
// run names none.
CGameControllerBase* NewDefaultRaceController(CApplication* application)
{
    CVoskRCPtr<CGameRunSettings> run = CGameRunSettings::FromApplication(application);
    // With no settings on the application, the race is still built, from a fresh set of defaults.
    if (run.IsNull())
        run = new CGameRunSettings;
    return new CAppGameCtrl1PlayerRace(run.Get(), CRaceTrackController::DemoSettings(application, false),
                                       application);
}

CAppState* MakeGameRunState(const VoskString& name, std::uint32_t id, GameRaceControllerFactory factory)
{
    return new CAppStateGameRun(name, id, factory);
}

} // namespace

CAppStateGameRun::CAppStateGameRun(const VoskString& name, std::uint32_t id,
                                   GameRaceControllerFactory factory)
    : CAppState(name, id), m_pfnFactory(factory)
{
}

CAppStateGameRun::~CAppStateGameRun()
{
    // The play and outro states were built with the controller's pointer, so they are let go
    // before it.
    m_spOutroSound = nullptr;
    m_spFinishedState = nullptr;
    m_spPlayState = nullptr;
    m_spController = nullptr;
}

CGameControllerBase* CAppStateGameRun::CreateController()
{
    // A null factory, the usual way to ask for the normal race, selects the 1-player controller
    // above.
    return (m_pfnFactory ? m_pfnFactory : &NewDefaultRaceController)(RunApplication());
}

void CAppStateGameRun::OnStart()
{
    CApplication* app = RunApplication();
    // The game data is initialised before the controller is made, because the factory takes its
    // settings from the application.
    if (app)
        app->InitializeGameData();
    m_spController = CreateController();
    // Cleared on each start, or EndRace would skip the controller of a second race.
    m_bRaceEnded = false;
    m_bLevelIntroduction = false;
    if (CVoskIniFile* settings = app ? app->GetMainSettings() : nullptr)
        if (CVoskIniSection* general = settings->GetSection("General"))
            m_bLevelIntroduction = general->GetOrAddBool("EnableLevelIntroduction", false);
    // The cheat codes are read on every frame of the race, loading included.
    SetActionHandler(CVoskRCPtr<CAppActionHandler>(new CAppMenuActionHandlerCheat).Get());
    m_kFade.Stop();
    SetPhase(PHASE_LOAD);
}

void CAppStateGameRun::SelectOnEveryView(const char* mode)
{
    // Called from SetPhase, which also runs when no controller was made; a view without a director
    // is passed over.
    if (m_spController.IsNull())
        return;
    for (std::uint32_t i = 0; i < m_spController->GetCinematicDirectorCount(); ++i)
        if (CVoskGameObjectCinematicDirector* director = m_spController->GetCinematicDirector(i))
            director->SelectControllerByName(mode);
}

void CAppStateGameRun::SetPhase(std::int32_t phase)
{
    // A phase out of range is ignored and the current sub-state carries on.
    if (phase < PHASE_LOAD || phase > PHASE_END)
        return;
    CAppSoundManager* sound = RunSound();
    CGameControllerBase* controller = m_spController.Get();
    CRaceGameLevel* level =
        controller && controller->GetLevel() ? controller->GetLevel()->AsRaceLevel() : nullptr;
    // The world wakes up when the race is first shown: in the introduction,
    // or in play when the debug mode goes there from the load.
    auto wake = [&] {
        if (level)
            level->SetRaceRunning(0);
        if (controller) {
            controller->m_bPaused = false;
            if (controller->GetLevel())
                controller->GetLevel()->SetPhysicsEnabled(true);
        }
        if (sound)
            sound->GetMusic().Play();
        m_kFade.Start(CVoskGameObjectScreenFade::FADE_OUT, NiColorA(0.0f, 0.0f, 0.0f, 1.0f), kFadeSeconds);
    };
    switch (phase) {
    case PHASE_LOAD: {
        CVoskRCPtr<CAppSubStateGameLoad> load = new CAppSubStateGameLoad(PHASE_LOAD, controller);
        load->SetCaptureOnFailure(GetRaceSwitches().m_kCaptureFile);
        SetSubState(load.Get());
        break;
    }
    case PHASE_INTRODUCTION:
        wake();
        // The world has been woken by now, which the line-up does not do itself, so skipping the
        // introduction may only happen after wake().
        if (!m_bLevelIntroduction) {
            SetPhase(PHASE_LINE_UP);
            return;
        }
        SelectOnEveryView(kIntroduction);
        SetSubState(CVoskRCPtr<CAppState>(new CAppStateWaitForSkip(PHASE_INTRODUCTION, controller)).Get());
        break;
    case PHASE_LINE_UP:
        SelectOnEveryView(kLineUp);
        SetSubState(CVoskRCPtr<CAppState>(new CAppStateWaitForSkip(PHASE_LINE_UP, controller)).Get());
        break;
    case PHASE_COUNTDOWN:
        SelectOnEveryView(kCountdown);
        // The music drops to level 0.5 for the countdown and PHASE_PLAY brings it back to 1.0.
        if (sound)
            sound->GetMusic().ApplyFadeLevel(0.5f, 0.3f);
        SetSubState(CVoskRCPtr<CAppState>(new CAppStateWaitForSkip(PHASE_COUNTDOWN, controller)).Get());
        break;
    case PHASE_PLAY:
        // True only when play follows the load directly. Coming from the countdown the world is
        // already awake, and waking it again would start another fade from black in front of the
        // player.
        if (GetPhase() == PHASE_LOAD)
            wake();
        if (level)
            level->SetRaceRunning(1);
        SelectOnEveryView(kRace);
        if (sound)
            sound->GetMusic().ApplyFadeLevel(1.0f, 0.3f);
        // GO: every racer's race clock starts now.
        if (controller)
            RaceStartClocks(*controller);
        // Normally PrepareRaceStates has made this state already, with its pause menu; this one is
        // the fallback and gets no pause menu here.
        if (m_spPlayState.IsNull())
            m_spPlayState = new CAppSubStateGamePlay(PHASE_PLAY, controller);
        SetSubState(m_spPlayState.Get());
        break;
    case PHASE_OUTRO:
        if (sound) {
            sound->GetMusic().ApplyFadeLevel(0.0f, 0.3f);
            // Effects go down to 0.33 and turbo to silence under the outro. PHASE_END sets these
            // groups back to 1.0, so the next race does not start with them lowered.
            sound->SetGroupVolume(APP_SOUND_GROUP_GAMEFX, 0.33f);
            sound->SetGroupVolume(APP_SOUND_GROUP_TURBO, 0.0f);
        }
        m_spOutroSound = nullptr;
        if (CSndEngine* engine = CSndEngine::GetInstance())
            m_spOutroSound = engine->CreateSource("OUTRO", false, 0);
        // The music is stopped outright only when the outro sound exists; otherwise it is just
        // faded to 0 and stopped in PHASE_END.
        if (m_spOutroSound.IsValid()) {
            m_spOutroSound->Play(false);
            if (sound)
                sound->GetMusic().Stop();
        }
        if (m_spFinishedState.IsNull())
            m_spFinishedState = new CAppSubStateGameFinished(PHASE_OUTRO, controller);
        SetSubState(m_spFinishedState.Get());
        break;
    case PHASE_END:
        // Finalises the race unless that has been done; a load that failed comes through here too.
        EndRace();
        if (sound)
            sound->GetMusic().Stop();
        if (m_spOutroSound.IsValid()) {
            m_spOutroSound->Stop();
            m_spOutroSound = nullptr;
        }
        if (sound) {
            sound->StopAllSounds();
            sound->SetGroupVolume(APP_SOUND_GROUP_GAMEFX, 1.0f);
            sound->SetGroupVolume(APP_SOUND_GROUP_GAMESOUND, 1.0f);
            sound->SetGroupVolume(APP_SOUND_GROUP_TURBO, 1.0f);
        }
        // The marker gives DoUpdate a sub-state with the id PHASE_END, and its finishing is what
        // finishes the whole run.
        SetSubState(CVoskRCPtr<CAppState>(new CAppStateNull(PHASE_END)).Get());
        break;
    default:
        break;
    }
}

void CAppStateGameRun::PrepareRaceStates()
{
    // Runs once the load has succeeded and before the first race phase. States that already exist
    // are kept, and SetPhase later enters these same objects.
    if (m_spPlayState.IsNull()) {
        CVoskRCPtr<CAppSubStateGamePlay> play = new CAppSubStateGamePlay(PHASE_PLAY, m_spController.Get());
        // The pause menu is made and loaded now, so pausing costs no loading.
        if (!play->GetPauseMenu())
            play->SetPauseMenu(CAppRaceMenus::CreatePauseMenu(1, true, m_spController.Get()));
        m_spPlayState = play.Get();
    }
    if (m_spFinishedState.IsNull()) {
        CVoskRCPtr<CAppSubStateGameFinished> finished =
            new CAppSubStateGameFinished(PHASE_OUTRO, m_spController.Get());
        finished->Prepare();
        m_spFinishedState = finished.Get();
    }
    CVoskIniFileSystem::PurgeUnused();
}

void CAppStateGameRun::EndRace()
{
    // Both PHASE_END and OnStop may ask for the end. The flag is set before Finalize, so a
    // repeated call does nothing.
    if (m_bRaceEnded || m_spController.IsNull())
        return;
    m_bRaceEnded = true;
    m_spController->Finalize();
}

void CAppStateGameRun::DoUpdate()
{
    // The fade advances before any phase change below, so a fade started in this update takes its
    // first step in the next one.
    if (CApplication* app = RunApplication())
        m_kFade.Update(app->GetFrameTimer(false).m_fDelta);
    CAppState::DoUpdate();
    CVoskRCPtr<CAppState> sub(GetSubState());
    if (sub.IsNull()) {
        // A phase without its state would never end: the race ends.
        VoskLevelLog("race: phase without a state; the race ends");
        SetPhase(PHASE_END);
        return;
    }
    if (!sub->IsFinished())
        return;
    switch (sub->GetId()) {
    case PHASE_LOAD: {
        auto* load = dynamic_cast<CAppSubStateGameLoad*>(sub.Get());
        // After a failed load no race states are prepared; the run goes straight to its end.
        if (load && load->HasFailed()) {
            SetPhase(PHASE_END);
            break;
        }
        PrepareRaceStates();
        CApplication* app = RunApplication();
        auto* data = dynamic_cast<CAppDataManager*>(app ? app->GetDataManager() : nullptr);
        // Game mode 3 skips introduction, line-up and countdown. Any other mode, or no data
        // manager, takes the full sequence.
        SetPhase(data && data->GetGameMode() == 3 ? PHASE_PLAY : PHASE_INTRODUCTION);
        break;
    }
    case PHASE_INTRODUCTION:
        SetPhase(PHASE_LINE_UP);
        break;
    case PHASE_LINE_UP:
        SetPhase(PHASE_COUNTDOWN);
        break;
    case PHASE_COUNTDOWN:
        SetPhase(PHASE_PLAY);
        break;
    case PHASE_PLAY:
        // The play state's result becomes the result of the run. With 0 the outro is left out; any
        // other value leads through it.
        SetResult(sub->GetResult());
        SetPhase(sub->GetResult() != 0 ? PHASE_OUTRO : PHASE_END);
        break;
    case PHASE_OUTRO:
        SetPhase(PHASE_END);
        break;
    case PHASE_END:
        SetFinished(true);
        break;
    default:
        break;
    }
}

void CAppStateGameRun::DoRender(std::uint32_t pass)
{
    // The sub-state renders first and the fade after it; the camera's scene comes last, and both
    // extras belong to pass 1 only.
    CAppState::DoRender(pass);
    if (pass == 1) {
        m_kFade.Render(pass);
        if (NiCamera* camera = GetApplication() ? GetApplication()->GetCamera() : nullptr)
            camera->RenderScene();
    }
}

void CAppStateGameRun::OnStop()
{
    // The pause menu is released through the play state, so this has to happen before the pointer
    // is cleared; the same holds for the outro state's prepared parts below.
    if (auto* play = dynamic_cast<CAppSubStateGamePlay*>(m_spPlayState.Get()))
        play->ReleasePauseMenu();
    m_spPlayState = nullptr;
    if (auto* finished = dynamic_cast<CAppSubStateGameFinished*>(m_spFinishedState.Get()))
        finished->ReleasePrepared();
    m_spFinishedState = nullptr;
    if (m_spController.IsValid()) {
        // Stopped in the middle of a race (the window closed): it ends as
        // left, with the laps driven.
        if (!m_bRaceEnded) {
            // Set before EndRace, so the controller is already marked as halted when Finalize
            // runs.
            m_spController->m_bHalted = true;
            EndRace();
        }
        // Music and level are released while the controller is still held, and after the race has
        // been finalised.
        m_spController->ReleaseMusic();
        m_spController->ReleaseLevel();
    }
    m_spController = nullptr;
    m_kFade.Stop();
    // Takes away the cheat code handler that OnStart put in, so it does not outlast the race.
    SetActionHandler(nullptr);
}

// Hands over the function that makes this state by name, id and factory, so the caller of the
// maker needs no knowledge of the class.
void RegisterGameRunState() { SetGameRunStateMaker(&MakeGameRunState); }
