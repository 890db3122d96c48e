// The race's loader stages and play (see RaceRunner.h).
#include "race/control/RaceRunner.h"

#include "level/RaceGameLevel.h"
#include "level/VoskGameLevelStateCreateObjects.h"
#include "level/VoskLevelLog.h"
#include "race/cameras/AppCinematicDirector.h"
#include "race/control/GameControllerBase.h"
#include "race/control/RaceFlowSteps.h"
#include "vehicle/player/AppPlayerVehicle.h"

// Takes one race from loading through play to its end, driven by one Frame call per frame. Frame
// sends the stages below STAGE_START_PLAY to LoadFrame and the later ones to PlayFrame, and both
// work on the controller held here. Failure, leaving, race over and Abandon all finish in End,
// which releases that controller. After End the stage stays STAGE_ENDED and only the result, the
// error and the creation errors are left to read.
CRaceRunner::CRaceRunner(CGameControllerBase* controller) : m_spController(controller)
{
    // Fail ends the runner already in the constructor, so the first Frame returns false without
    // touching a controller.
    if (!m_spController.IsValid())
        Fail(VoskString("no race controller"));
}

CRaceRunner::~CRaceRunner() = default;

// Null once the controller is released, or when its level is of another type, so callers test the
// result.
CRaceGameLevel* CRaceRunner::GetRaceLevel() const
{
    return m_spController.IsValid() ? dynamic_cast<CRaceGameLevel*>(m_spController->GetLevel()) : nullptr;
}

bool CRaceRunner::Frame()
{
    if (m_eStage == STAGE_ENDED)
        return false;
    // These comparisons rely on the numeric order of Stage: everything below STAGE_START_PLAY is
    // loading. A request to leave is looked at before the next stage is run.
    if (m_bLeaveRequested && m_eStage < STAGE_START_PLAY)
        End(0); // quit while loading
    else if (m_eStage < STAGE_START_PLAY)
        LoadFrame();
    else
        PlayFrame();
    return m_eStage != STAGE_ENDED;
}

bool CRaceRunner::RunLoading(std::uint32_t maxFrames)
{
    // Frame's result is not needed here, because STAGE_ENDED is greater than STAGE_START_PLAY: a
    // failed load stops the loop too, and the comparison below then gives false.
    for (std::uint32_t frame = 0; frame < maxFrames && m_eStage < STAGE_START_PLAY; ++frame)
        Frame();
    return m_eStage == STAGE_START_PLAY;
}

void CRaceRunner::LoadFrame()
{
    CGameControllerBase& controller = *m_spController;
    switch (m_eStage) {
    case STAGE_LOAD_STEPS:
        // LoadStep returns false both after the last step and on failure, so the failure flag
        // decides whether loading may move on.
        if (!controller.LoadStep() && !controller.HasLoadFailed())
            m_eStage = STAGE_SOUNDS;
        break;
    case STAGE_SOUNDS:
        controller.LoadSounds();
        m_eStage = STAGE_ENVIRONMENT;
        break;
    case STAGE_ENVIRONMENT:
        controller.LoadEnvironment();
        m_eStage = STAGE_TRAFFIC;
        break;
    case STAGE_TRAFFIC:
        controller.InitializeTraffic();
        m_eStage = STAGE_OBJECTS;
        break;
    case STAGE_OBJECTS:
        // Made on the first frame of this stage and kept over the following ones, since creation
        // is spread over many updates.
        if (!m_spCreation.IsValid()) {
            m_spCreation = new CVoskGameLevelStateCreateObjects(controller.GetLevel());
            m_spCreation->SetStepsPerUpdate(kObjectsPerFrame);
            m_spCreation->AddPriorityTypeName(VoskString("Physics"));
        }
        m_spCreation->Update(controller.MakeTimerFrame());
        if (m_spCreation->IsFinished()) {
            // The errors are copied out before the creation state that holds them is released.
            m_aCreationErrors.RemoveAll();
            for (const VoskString& error : m_spCreation->GetErrors())
                m_aCreationErrors.Add(error);
            m_spCreation.Release();
            m_eStage = STAGE_PLAYERS;
        }
        break;
    case STAGE_PLAYERS:
        controller.CreatePlayers();
        m_eStage = STAGE_CAMERAS;
        break;
    case STAGE_CAMERAS:
        controller.CreateCameras();
        m_eStage = STAGE_MUSIC;
        break;
    case STAGE_MUSIC:
        controller.StartMusic();
        // The load's frames are no part of the race.
        controller.GetLevel()->ResetClocks(true);
        controller.GetClock().Restart();
        m_eStage = STAGE_LOADED;
        break;
    case STAGE_LOADED:
        // The level's introduction: the race is not running yet, the world
        // wakes up.
        if (CRaceGameLevel* level = GetRaceLevel())
            level->SetRaceRunning(0);
        controller.m_bPaused = false;
        controller.GetLevel()->SetPhysicsEnabled(true);
        m_eStage = STAGE_START_PLAY;
        break;
    default:
        break;
    }
    // Asked after every stage, so a failure ends the race in the same frame. Fail lets go of the
    // controller, so nothing may use the reference after this.
    if (controller.HasLoadFailed())
        Fail(controller.GetLoadError());
}

void CRaceRunner::PlayFrame()
{
    CGameControllerBase& controller = *m_spController;
    // The stage changes on the first played frame, and that frame goes on to tick the race as
    // well.
    if (m_eStage == STAGE_START_PLAY) {
        m_eStage = STAGE_PLAY;
        // Without views the race starts at once.
        EnterPhase(controller.GetCinematicDirectorCount() ? PHASE_INTRO : PHASE_RACE);
    }
    controller.RaceTick();
    // While the pause is open only the tick above runs; the post-update, the phases and the checks
    // for the end wait.
    if (m_bPauseOpen)
        return;
    controller.PostUpdate();
    AdvancePhase();
    // The order decides when several things happen in one frame: race over comes before a request
    // to leave, so the result is 1, and a pause is opened only if the race goes on.
    if (controller.m_bRaceOver) {
        // Over for the drivers too, before the cars are given their results.
        if (CRaceGameLevel* level = GetRaceLevel())
            level->SetRaceRunning(2);
        End(1);
    } else if (m_bLeaveRequested) {
        End(0);
    } else if (controller.m_bPauseRequested) {
        // Cleared first, so one request opens one pause.
        controller.m_bPauseRequested = false;
        BeginPause();
    }
}

void CRaceRunner::EnterPhase(Phase phase)
{
    // Indexed by Phase, so the order must match the enum.
    static const char* const kModes[] = {kCameraModeIntro, kCameraModeLineUp, kCameraModeCountdown,
                                         kCameraModeRace};
    m_ePhase = phase;
    // The race runs (the drivers drive) only in its own phase.
    if (CRaceGameLevel* level = GetRaceLevel())
        level->SetRaceRunning(phase == PHASE_RACE ? 1 : 0);
    if (phase == PHASE_RACE)
        RaceStartClocks(*m_spController);
    m_spController->SelectCameraMode(kModes[phase]);
}

void CRaceRunner::AdvancePhase()
{
    static const char* const kModes[] = {kCameraModeIntro, kCameraModeLineUp, kCameraModeCountdown};
    // PHASE_RACE has no entry in the table above and no phase after it, so it must return here. A
    // finished countdown, phase 2, moves on to phase 3, the race.
    if (m_eStage != STAGE_PLAY || m_ePhase == PHASE_RACE || !m_spController.IsValid())
        return;
    if (m_spController->IsCameraModeFinished(kModes[m_ePhase]))
        EnterPhase(static_cast<Phase>(m_ePhase + 1));
}

void CRaceRunner::Abandon()
{
    if (m_eStage != STAGE_ENDED)
        End(0);
}

void CRaceRunner::BeginPause()
{
    // A second call would find physics already off and store that as the state to restore.
    if (m_bPauseOpen || !IsPlaying())
        return;
    CGameControllerBase& controller = *m_spController;
    m_bPauseOpen = true;
    controller.m_bPaused = true;
    m_bPhysicsBeforePause = controller.GetLevel()->IsPhysicsEnabled();
    controller.GetLevel()->SetPhysicsEnabled(false);
}

void CRaceRunner::EndPause(bool leave)
{
    if (!m_bPauseOpen)
        return;
    m_bPauseOpen = false;
    CGameControllerBase& controller = *m_spController;
    // End releases the controller, so this path returns before the lines that resume the race.
    if (leave) {
        End(0);
        return;
    }
    controller.m_bPaused = false;
    controller.GetLevel()->SetPhysicsEnabled(m_bPhysicsBeforePause);
}

void CRaceRunner::Fail(const VoskString& error)
{
    // Set before End, which reads it to neither halt the controller nor estimate results after a
    // failed load. The text is copied and logged first because it may belong to the controller
    // that End lets go of.
    m_bFailed = true;
    m_sError = error;
    VoskLevelLog("race: the race could not be loaded: %s", error.GetChars());
    End(0);
}

void CRaceRunner::End(std::uint32_t result)
{
    // The first call decides the result; later ones change nothing. The stage is set before the
    // teardown, so a call made during it returns here as well.
    if (m_eStage == STAGE_ENDED)
        return;
    m_eStage = STAGE_ENDED;
    m_uiResult = result;
    m_spCreation.Release();
    if (!m_spController.IsValid())
        return;
    CGameControllerBase& controller = *m_spController;
    // A race that ends without race over was left (stopped): its cars keep
    // the laps they drove, and nothing is made up for the rest.
    if (result == 0 && !m_bFailed)
        controller.m_bHalted = true;
    RaceShowEndCameras(controller);
    // At the end of a race that was run to its end, cars still racing get
    // the result their progress promises (cops race for no place).
    if (!m_bFailed && result == 1)
        RaceEstimateUnfinished(controller);
    // Estimates come before this, while the controller and its level are still held; the runner's
    // own reference goes last.
    controller.Finalize();
    controller.ReleaseLevel();
    m_spController.Release();
}
