// The engine's demo scene the command line's switch asks for: shows the
// demo scene through a camera aimed at it, coming out of black, with the
// frame-rate counter, and ends (result 0, so the game ends) when Escape is
// pressed.
#pragma once

#include "app/frame/AppFailureScreen.h"
#include "app/frame/AppState.h"
#include "app/frame/VoskGameObjectScreenFade.h"
#include "app/input/AppActionHandler.h"
#include "app/scene/VoskNiCamera.h"
#include "app/scene/VoskNiScene.h"
#include "app/text/VoskNiFontText.h"

#include <cstdint>

class CAppStateDemoScene : public CAppState {
public:
    static constexpr const char* kSceneFile = "demo.nif";
    // The scene comes out of black over this time.
    static constexpr float kFadeSeconds = 1.0f;

    CAppStateDemoScene(const VoskString& name, std::uint32_t id);

    // Loads the game data and the scene, shows the frame-rate counter and
    // installs the Escape handler. Without the scene the state only waits.
    void OnStart() override;
    void OnStop() override;
    // Starts the frame timer, moves the scene on to its time and ends the
    // state on Escape.
    void DoUpdate() override;
    // Pass 0 draws the scene, pass 1 the fade and the application camera's
    // overlays.
    void DoRender(std::uint32_t pass) override;

    bool HasScene() const { return m_spScene.IsValid() && m_spScene->GetRoot() != nullptr; }
    const VoskString& GetLoadError() const { return m_kLoadError; }
    const CVoskGameObjectScreenFade& GetFade() const { return m_kFade; }
    // The load error on screen, or null while the scene loaded or no font
    // could show it.
    const CVoskNiFontText* GetErrorText() const { return m_spErrorText.Get(); }

private:
    CVoskRCPtr<CVoskNiScene> m_spScene;
    CVoskRCPtr<CVoskNiCamera> m_spCamera;
    CVoskRCPtr<CAppDemoSceneActionHandler> m_spHandler;
    // Lays the load error out in the default font over the whole screen.
    void ShowLoadError(const VoskString& path);

    VoskString m_kLoadError;
    CVoskRCPtr<CVoskNiFontText> m_spErrorText;
    CVoskGameObjectScreenFade m_kFade;
};
