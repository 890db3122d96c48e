// Demo-scene state (see AppStateDemoScene.h).
#include "race/AppStateDemoScene.h"

#include "app/frame/Application.h"
#include "app/frame/VoskNiApplication.h"
#include "app/input/VoskInputDevice.h"
#include "app/input/VoskInputManager.h"
#include "app/input/VoskInputNames.h"
#include "engine/render/NiCamera.h"
#include "engine/scene/NiNode.h"
#include "foundation/VoskLoadReport.h"

#include <cstdio>

// Shows one loaded scene, or the reason it could not be loaded, behind a fade from black. OnStart
// loads the scene, picks a camera, starts the fade and installs the action handler; each DoUpdate
// then advances the fade and the scene and asks the handler whether to quit. DoRender draws the
// scene in pass 0 and everything laid over it in pass 1. A failed load leaves scene and camera
// null, and the later steps test for that.
CAppStateDemoScene::CAppStateDemoScene(const VoskString& name, std::uint32_t id) : CAppState(name, id) {}

void CAppStateDemoScene::OnStart()
{
    auto* app = dynamic_cast<CApplication*>(GetApplication());
    if (app)
        app->InitializeGameData();

    m_spScene = new CVoskNiScene;
    VoskString path;
    // Without a CApplication the path is built by hand, relative to the working directory.
    if (app)
        app->GetDataPath(path, VoskString(kSceneFile), "nif");
    else
        path = VoskString("data/nif/") + kSceneFile;
    if (m_spScene->Load(path.GetChars(), m_kLoadError, true)) {
        // The scene's own camera where it has one, else one aimed at it.
        m_spCamera = m_spScene->GetCameras().GetCurrent();
        if (!m_spCamera.IsValid())
            m_spCamera = m_spScene->AddDefaultCamera();
        if (m_spCamera.IsValid() && app)
            m_spCamera->GetCamera()->SetRenderer(app->GetRenderer());
    } else {
        VoskReportLoadFailure("scene", path.GetChars(), m_kLoadError.GetChars());
        // Dropping the scene makes HasScene false, so DoUpdate does not touch a half-loaded graph.
        m_spScene = nullptr;
        ShowLoadError(path);
    }
    if (app)
        app->SetFrameRateDisplay(true);
    m_kFade.Stop();
    m_kFade.Start(CVoskGameObjectScreenFade::FADE_OUT, NiColorA(0.0f, 0.0f, 0.0f, 1.0f), kFadeSeconds);
    m_spHandler = new CAppDemoSceneActionHandler;
    SetActionHandler(m_spHandler.Get());
}

void CAppStateDemoScene::ShowLoadError(const VoskString& path)
{
    m_spErrorText = MakeLoadErrorText(VoskString("Cannot load the scene ") + path + ": " + m_kLoadError);
}

void CAppStateDemoScene::OnStop()
{
    // The handler is uninstalled before its reference is dropped, and the camera is released
    // before the scene it may belong to.
    SetActionHandler(nullptr);
    m_spHandler = nullptr;
    m_kFade.Stop();
    m_spCamera = nullptr;
    m_spScene = nullptr;
    m_spErrorText = nullptr;
}

void CAppStateDemoScene::DoUpdate()
{
    auto* app = dynamic_cast<CApplication*>(GetApplication());
    const CApplication::FrameTimer* timer = app ? &app->GetFrameTimer(false) : nullptr;
    const float time = timer ? timer->m_fTime : 0.0f;
    // Without an application the delta is 0, so the fade stands still.
    m_kFade.Update(timer ? timer->m_fDelta : 0.0f);
    // The scene is shown once its fade from black is over (or why it cannot
    // be loaded is): an asked-for capture counts its seconds from there, as
    // slow as the frames may come.
    if (!m_kFade.IsRunning())
        if (auto* shown = dynamic_cast<CVoskNiApplication*>(app))
            shown->HoldScreenCapture(false);
    if (HasScene())
        m_spScene->GetRoot()->Update(time, true);
    CAppState::DoUpdate();
    if (m_spHandler.IsValid() && m_spHandler->IsQuitRequested()) {
        SetResult(0);
        SetFinished(true);
    }
}

void CAppStateDemoScene::DoRender(std::uint32_t pass)
{
    if (pass == 0) {
        if (m_spCamera.IsValid())
            m_spCamera->GetCamera()->RenderScene();
    } else if (pass == 1) {
        // Drawn before the fade, so the error text comes out of black just as a scene would.
        if (m_spErrorText.IsValid())
            m_spErrorText->Render();
        m_kFade.Render(pass);
        if (NiCamera* camera = GetApplication() ? GetApplication()->GetCamera() : nullptr)
            camera->RenderScene();
    }
    CAppState::DoRender(pass);
}
