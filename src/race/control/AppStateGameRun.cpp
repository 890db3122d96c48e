// The run phase (see AppStateGameRun.h).
#include "race/control/AppStateGameRun.h"

#include "app/frame/Application.h"
#include "app/frame/VoskNiApplication.h"
#include "engine/render/NiCamera.h"
#include "foundation/VoskLoadReport.h"
#include "level/VoskLevelLog.h"
#include "race/AppStateDemoScene.h"
#include "race/control/GameControllerBase.h"

CAppStateGameRun::CAppStateGameRun(const VoskString& name, std::uint32_t id, ControllerFactory factory)
    : CAppState(name, id), m_kFactory(std::move(factory))
{
}

CAppStateGameRun::~CAppStateGameRun() = default;

void CAppStateGameRun::OnStart()
{
    auto* app = dynamic_cast<CApplication*>(GetApplication());
    if (app) {
        app->InitializeGameData();
        app->SetFrameRateDisplay(true);
    }
    CVoskRCPtr<CGameControllerBase> controller(m_kFactory ? m_kFactory(app) : nullptr);
    m_pkRunner = std::make_unique<CRaceRunner>(controller.Get());
    m_kFade.Stop();
    m_kFade.Start(CVoskGameObjectScreenFade::FADE_OUT, NiColorA(0.0f, 0.0f, 0.0f, 1.0f), kFadeSeconds);
    m_spHandler = new CAppDemoSceneActionHandler;
    SetActionHandler(m_spHandler.Get());
    if (m_pkRunner->HasEnded())
        OnRaceEnded();
}

void CAppStateGameRun::OnStop()
{
    SetActionHandler(nullptr);
    m_spHandler = nullptr;
    m_kFade.Stop();
    m_spErrorText = nullptr;
    m_pkRunner.reset();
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
            m_kFailureCapture = VoskString();
        }
        return;
    }
    SetResult(m_pkRunner->GetResult());
    SetFinished(true);
}

void CAppStateGameRun::DoUpdate()
{
    auto* app = dynamic_cast<CApplication*>(GetApplication());
    const CApplication::FrameTimer* timer = app ? &app->GetFrameTimer(false) : nullptr;
    m_kFade.Update(timer ? timer->m_fDelta : 0.0f);
    CAppState::DoUpdate();
    // A race that could not start waits for the player to quit.
    if (m_pkRunner && m_pkRunner->HasFailed()) {
        if (m_spHandler.IsValid() && m_spHandler->IsQuitRequested()) {
            SetResult(m_pkRunner->GetResult());
            SetFinished(true);
        }
        return;
    }
    if (!m_pkRunner || m_pkRunner->HasEnded())
        return;
    if (m_spHandler.IsValid() && m_spHandler->IsQuitRequested())
        m_pkRunner->RequestLeave();
    m_pkRunner->Frame();
    if (m_pkRunner->HasEnded())
        OnRaceEnded();
}

void CAppStateGameRun::DoRender(std::uint32_t pass)
{
    CGameControllerBase* controller = GetController();
    if (controller && m_pkRunner->GetStage() >= CRaceRunner::STAGE_START_PLAY && pass <= 1)
        controller->UpdateRenderPass(static_cast<std::int32_t>(pass));
    if (pass == 1) {
        if (m_spErrorText.IsValid())
            m_spErrorText->Render();
        m_kFade.Render(pass);
        if (NiCamera* camera = GetApplication() ? GetApplication()->GetCamera() : nullptr)
            camera->RenderScene();
    }
    CAppState::DoRender(pass);
}
