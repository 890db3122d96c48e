// The run phase (see AppStateGameRun.h).
#include "race/control/AppStateGameRun.h"

#include "app/frame/Application.h"
#include "app/frame/VoskNiApplication.h"
#include "engine/render/NiCamera.h"
#include "foundation/VoskLoadReport.h"
#include "level/VoskLevelLog.h"
#include "race/AppStateDemoScene.h"
#include "race/control/GameControllerBase.h"
#include "race/flow/AppRaceActionHandler.h"

#include <cstddef>

// The factory is kept, not called once, because each new race needs a new controller.
CAppStateGameRun::CAppStateGameRun(const VoskString& name, std::uint32_t id, ControllerFactory factory)
    : CAppState(name, id), m_kFactory(std::move(factory))
{
}

CAppStateGameRun::~CAppStateGameRun() = default;

void CAppStateGameRun::OnStart()
{
    auto* app = dynamic_cast<CApplication*>(GetApplication());
    if (app) {
        // The game data is set up here and not in StartRace, which runs again for each repeated
        // race.
        app->InitializeGameData();
        app->SetFrameRateDisplay(true);
    }
    StartRace();
}

// Used for the first race and again from the results screen, where the caller has already stopped
// the input and dropped the old runner.
void CAppStateGameRun::StartRace()
{
    auto* app = dynamic_cast<CApplication*>(GetApplication());
    // An empty factory gives the runner a null controller. The local reference keeps a new
    // controller alive until the runner has been built.
    CVoskRCPtr<CGameControllerBase> controller(m_kFactory ? m_kFactory(app) : nullptr);
    m_pkRunner = std::make_unique<CRaceRunner>(controller.Get());
    m_kFade.Stop();
    m_kFade.Start(CVoskGameObjectScreenFade::FADE_OUT, NiColorA(0.0f, 0.0f, 0.0f, 1.0f), kFadeSeconds);
    // A new handler for each race, so a quit or Enter noted by the last one does not carry over.
    m_spHandler = new CAppDemoSceneActionHandler;
    SetActionHandler(m_spHandler.Get());
    // The runner can have ended as soon as it is made. DoUpdate passes over an ended runner, so
    // the end has to be handled here.
    if (m_pkRunner->HasEnded())
        OnRaceEnded();
}

void CAppStateGameRun::OnStop()
{
    // The window closed (or the game was told to end) in the middle of a
    // race: it ends as left, with the laps driven.
    if (m_pkRunner && !m_pkRunner->HasFailed())
        m_pkRunner->Abandon();
    // The input handler was made with the controller, so it is stopped before the runner goes at
    // the end of this method.
    StopRaceInput();
    SetActionHandler(nullptr);
    m_spHandler = nullptr;
    m_kFade.Stop();
    m_spErrorText = nullptr;
    m_aResultsTexts.clear();
    m_bShowingResults = false;
    m_pkRunner.reset();
}

namespace {

// One line of the results screen, lines running down from the top.
CVoskRCPtr<CVoskNiFontText> MakeGameRunResultsLine(const VoskString& text, std::size_t line)
{
    auto* app = dynamic_cast<CVoskNiApplication*>(GetApplication());
    // Without the font the line stays empty and the caller leaves it out. If that happens to each
    // line, no results screen is shown.
    CVoskNiFont* font = app ? app->FindFont("deffont") : nullptr;
    if (!font)
        return CVoskRCPtr<CVoskNiFontText>();
    CVoskRCPtr<CVoskNiFontText> shown = new CVoskNiFontText(CVoskNiFontText::RENDER_SCREEN_POLYGONS);
    const NiRect<float> rect{0.1f, 0.9f, 0.85f, 0.05f};
    const float y = rect.m_top - rect.m_bottom - CVoskNiFont::GLYPH_HEIGHT * (1.0f + 1.5f * float(line));
    shown->Set(text.GetChars(), font, 0.0f, y, CVoskNiFontText::ALIGN_LEFT, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f,
               0.0f, 0.0f, 0.0f, rect, CVoskNiFontText::CLIP_WRAP);
    return shown;
}

} // namespace

// Needs a runner, because the phase's result comes from it. The capture hold is lifted first,
// since DoUpdate may not get round to it again.
void CAppStateGameRun::FinishPhase()
{
    if (auto* app = dynamic_cast<CVoskNiApplication*>(GetApplication()))
        app->HoldScreenCapture(false);
    SetResult(m_pkRunner->GetResult());
    SetFinished(true);
}

void CAppStateGameRun::OnRaceEnded()
{
    if (m_pkRunner->HasFailed()) {
        // The race cannot start: why, on the terminal and on screen (no fade
        // hides it) until the player quits, and the game ends in failure. An
        // asked-for capture shows the reason.
        VoskTellPlayer((m_pkRunner->GetError() + "; the race cannot start").GetChars());
        m_spErrorText =
            MakeLoadErrorText(m_pkRunner->GetError() + ". The race cannot start; press Escape to quit.");
        m_kFade.Stop();
        if (NiApplication* application = GetApplication())
            application->SetExitCode(1);
        if (!m_kFailureCapture.IsEmpty()) {
            if (auto* app = dynamic_cast<CVoskNiApplication*>(GetApplication()))
                app->RequestScreenCapture(m_kFailureCapture, 0.0f);
            // The name is used up, so the capture is asked for once.
            m_kFailureCapture = VoskString();
        }
        // The phase is not finished yet: DoUpdate waits for the quit and then ends it.
        return;
    }
    // The results screen over black until Enter (race again) or Escape.
    const std::vector<VoskString> lines = m_kResultsSource ? m_kResultsSource() : std::vector<VoskString>();
    m_aResultsTexts.clear();
    for (std::size_t i = 0; i < lines.size(); ++i)
        if (CVoskRCPtr<CVoskNiFontText> text = MakeGameRunResultsLine(lines[i], i); text.IsValid())
            m_aResultsTexts.push_back(text);
    // The phase finishes at once when there is nothing to show, when no key is to be waited for,
    // or when the player has already asked to quit.
    if (m_aResultsTexts.empty() || !m_bResultsWaitForKey ||
        (m_spHandler.IsValid() && m_spHandler->IsQuitRequested())) {
        FinishPhase();
        return;
    }
    m_kFade.Stop();
    m_bShowingResults = true;
    // Only an Enter pressed on the results screen races again.
    if (m_spHandler.IsValid())
        m_spHandler->ForgetEnter();
}

// The states are tested in order: results screen, failed start, ended race, running race. Each of
// the first three returns, so only a running race gets input and a frame.
void CAppStateGameRun::DoUpdate()
{
    auto* app = dynamic_cast<CApplication*>(GetApplication());
    const CApplication::FrameTimer* timer = app ? &app->GetFrameTimer(false) : nullptr;
    // Moved on before the early returns, so the fade runs in each state. Without a timer it stands
    // still.
    m_kFade.Update(timer ? timer->m_fDelta : 0.0f);
    CAppState::DoUpdate();
    if (m_bShowingResults) {
        // A quit wins over an Enter noted in the same update.
        if (m_spHandler.IsValid() && m_spHandler->IsEnterPressed() && !m_spHandler->IsQuitRequested()) {
            m_bShowingResults = false;
            m_aResultsTexts.clear();
            SetActionHandler(nullptr);
            // The race input goes before the runner, as in OnStop, and StartRace then sets up a
            // new handler and runner.
            StopRaceInput();
            m_pkRunner.reset();
            StartRace();
            return;
        }
        if (m_spHandler.IsValid() && m_spHandler->IsQuitRequested()) {
            m_bShowingResults = false;
            FinishPhase();
        }
        return;
    }
    // A race that could not start waits for the player to quit.
    if (m_pkRunner && m_pkRunner->HasFailed()) {
        if (m_spHandler.IsValid() && m_spHandler->IsQuitRequested())
            FinishPhase();
        return;
    }
    if (!m_pkRunner || m_pkRunner->HasEnded())
        return;
    // Input is handled before the frame, so the frame already works with this update's keys.
    UpdateRaceInput();
    if (m_spHandler.IsValid() && m_spHandler->IsQuitRequested()) {
        m_pkRunner->RequestLeave();
        m_pkRunner->EndPause(true);
    }
    // Leaving may have ended the race just above, so this is asked again before another frame is
    // run.
    if (!m_pkRunner->HasEnded())
        m_pkRunner->Frame();
    // An asked-for capture shows the race (or why it cannot start), not its
    // loading, however long the loading takes.
    if (auto* app = dynamic_cast<CVoskNiApplication*>(GetApplication()))
        app->HoldScreenCapture(!m_pkRunner->HasFailed() &&
                               m_pkRunner->GetStage() < CRaceRunner::STAGE_START_PLAY);
    // Reached once per race: afterwards the results or failure branch above takes over, or the
    // phase is finished.
    if (m_pkRunner->HasEnded()) {
        StopRaceInput();
        OnRaceEnded();
    }
}

void CAppStateGameRun::UpdateRaceInput()
{
    CGameControllerBase* controller = GetController();
    // Race input exists only while the race phase is being played. In other phases it is stopped
    // on each update, which does nothing if there is none.
    if (!controller || !m_pkRunner->IsPlaying() || m_pkRunner->GetPhase() != CRaceRunner::PHASE_RACE) {
        StopRaceInput();
        return;
    }
    if (!m_spRaceInput.IsValid()) {
        m_spRaceInput = new CAppRaceActionHandler(controller, m_pkPresets);
        m_spRaceInput->Activate();
    }
    m_spRaceInput->ProcessInput();
    // The pause pressed again goes on with the race.
    if (m_pkRunner->IsPauseOpen() && controller->m_bPauseRequested) {
        // The request is used up here; left set, it would still stand in the next update.
        controller->m_bPauseRequested = false;
        m_pkRunner->EndPause(false);
    }
}

void CAppStateGameRun::StopRaceInput()
{
    if (!m_spRaceInput.IsValid())
        return;
    // The local reference keeps the handler alive through Deactivate. The member is already null
    // by then, so a call that comes back here returns at once.
    CVoskRCPtr<CAppRaceActionHandler> handler(m_spRaceInput);
    m_spRaceInput = nullptr;
    handler->Deactivate();
}

void CAppStateGameRun::DoRender(std::uint32_t pass)
{
    CGameControllerBase* controller = GetController();
    // Nothing of the race is drawn while it is still loading, and the controller gets passes 0 and
    // 1 only.
    if (controller && m_pkRunner->GetStage() >= CRaceRunner::STAGE_START_PLAY && pass <= 1)
        controller->UpdateRenderPass(static_cast<std::int32_t>(pass));
    // The texts are drawn after the controller's own pass, and the fade after the texts, so a fade
    // still running would cover them.
    if (pass == 1) {
        if (m_spErrorText.IsValid())
            m_spErrorText->Render();
        if (m_bShowingResults)
            for (const CVoskRCPtr<CVoskNiFontText>& text : m_aResultsTexts)
                text->Render();
        m_kFade.Render(pass);
        if (NiCamera* camera = GetApplication() ? GetApplication()->GetCamera() : nullptr)
            camera->RenderScene();
    }
    CAppState::DoRender(pass);
}
