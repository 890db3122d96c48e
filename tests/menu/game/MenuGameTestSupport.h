// Helpers of the game menu tests: an application object whose frame clock
// the test sets, with a scripted keyboard and a stub renderer; menu scene
// files written into the data folder of kind "Menu"; a screen that records
// its hooks; and frames run through a menu state as the application runs them.
#pragma once

#include "app/AppTestSupport.h"
#include "app/frame/AppGameServices.h"
#include "app/frame/AppSettingsFile.h"
#include "app/frame/Application.h"
#include "app/input/AppActionHandler.h"
#include "app/input/AppInputEvents.h"
#include "app/input/VoskInputManager.h"
#include "app/input/VoskInputNames.h"
#include "engine/render/NiCamera.h"
#include "gamedata/AppDataManager.h"
#include "gamedata/GameDataTestTables.h"
#include "menu/game/AppMenuLevel.h"
#include "menu/game/AppStateMenu.h"
#include "menu/game/AppStateWindow.h"
#include "platform/input/InputLayer.h"
#include "platform/input/InputScript.h"
#include "support/EngineFileFixture.h"
#include "support/FixedClockApp.h"

#include <cstdlib>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

namespace menugame_test {

// A renderer that counts the scene draws of cameras and keeps the
// accumulator each draw found in place.
class CountingRenderer : public apptest::TestRenderer {
public:
    void SetCameraView(const NiPoint3&, const NiPoint3&, const NiPoint3&, const NiPoint3&, const NiFrustum&,
                       const NiRect<float>&) override
    {
        ++draws;
        accumulators.push_back(GetAccumulator());
    }
    int draws = 0;
    std::vector<NiAccumulator*> accumulators;
};

// The application frame as the menus read it; nothing is started.
using MenuTestApp = FixedClockApp;

// One node of a menu scene: its name and node ini text (the "[General]"
// lines are written from type and name); children nest under it.
struct SceneNode {
    std::string name;
    std::string text;
    std::vector<SceneNode> children;
    bool camera = false; // a camera under the node draws its scene
};

inline SceneNode Control(const char* type, const char* name, const std::string& more = "",
                         std::vector<SceneNode> children = {})
{
    return {name, std::string("[General]\r\nType=") + type + "\r\nName=" + name + "\r\n" + more,
            std::move(children)};
}

// A window node ("AppWindow") with its controls; settingsIni names its
// RunTime Settings file.
inline SceneNode Window(const char* name, std::vector<SceneNode> controls, const char* settingsIni = nullptr)
{
    std::string more = settingsIni ? std::string("ini=") + settingsIni + "\r\n" : std::string();
    SceneNode window = Control("AppWindow", name, more, std::move(controls));
    window.camera = true;
    return window;
}

// The objects living in the level (removed slots not counted).
inline std::uint32_t LiveObjects(const CVoskGameLevel* level)
{
    std::uint32_t count = 0;
    for (std::uint32_t i = 0; i < level->GetObjectSlotCount(); ++i)
        count += level->GetObjectAt(i) ? 1 : 0;
    return count;
}

class MenuGameTest : public AppSceneTest {
protected:
    void SetUp() override
    {
        AppSceneTest::SetUp();
        UseEngineFileCreator();
        const std::string config = (Dir() / "config").string();
        setenv("XDG_CONFIG_HOME", config.c_str(), 1);
        InputLayerUseScript(&script);
        keyboard = &script.AddKeyboard();
    }
    // Makes the application; its data roots are read-only from then on, so
    // the scene files are saved before.
    void StartApp()
    {
        app = new MenuTestApp;
        app->SetRenderer(renderer);
        GetInputManager()->Initialize(nullptr, &window);
    }
    // The game's data manager over the game-data test tables, with a
    // settings folder for the saved game: the application started and the
    // data initialised (null without the manager). Files the test adds (main
    // settings, texts) are written before.
    CAppDataManager* StartGameDataApp()
    {
        WriteGameDataTableFiles(
            [this](const std::string& name, const std::string& text) { WriteFile(name, text); });
        std::filesystem::create_directories(Dir() / "settings");
        AppSetSettingsFolder(VoskString((Dir() / "settings").string().c_str()) + "/");
        SAppGameServices services;
        services.pfnCreateDataManager = []() -> CAppDataManagerBase* { return new CAppDataManager; };
        SetAppGameServices(services);
        StartApp();
        auto* data = dynamic_cast<CAppDataManager*>(app->GetDataManager());
        if (data)
            data->Init();
        return data;
    }
    void TearDown() override
    {
        delete app;
        app = nullptr;
        InputLayerUseScript(nullptr);
        unsetenv("XDG_CONFIG_HOME");
        SetAppGameServices(SAppGameServices());
        AppSetSettingsFolder(VoskString());
        AppSceneTest::TearDown();
    }

    // Writes the scene data/menu/<file>: a root holding the nodes (before
    // StartApp).
    void SaveMenuScene(const std::string& file, const std::vector<SceneNode>& nodes)
    {
        NiPointer<NiNode> root = apptest::MakeNode("Scene Root");
        for (const SceneNode& node : nodes)
            Attach(root, node);
        SaveScene("data/menu/" + file, {root});
    }
    // The standing windows' scenes with their controls.
    void SaveStandingScenes()
    {
        SaveMenuScene(
            "ScrBackground.nif",
            {Window("WinBackground",
                    {Control("ControlForm", "FrmBackground"), Control("ControlForm", "FrmWhiteBorder"),
                     Control("ControlForm", "FrmScrController"), Control("ControlForm", "FrmScrSelectCar"),
                     Control("ControlForm", "FrmTransparent")})});
        SaveMenuScene("ScrNavigation.nif",
                      {Window("WinNavigation",
                              {Control("ControlLabel", "LblAccept"), Control("ControlLabel", "LblCancel"),
                               Control("ControlForm", "FrmAccept"), Control("ControlForm", "FrmCancelUK"),
                               Control("ControlForm", "FrmCancelFR")})});
    }

    // The information pop-up and the yes/no question (yes on the left).
    void SavePopupScenes()
    {
        SaveMenuScene("PupInfo.nif", {Window("WinInfo", {Control("ControlLabel", "LblInfo")})});
        SaveMenuScene("PupYesNo.nif", {Window("WinYesNo", {Control("ControlButton", "BtnYes",
                                                                   "[Properties]\r\nVisible=1\r\n"
                                                                   "NextRight=BtnNo\r\n"),
                                                           Control("ControlButton", "BtnNo",
                                                                   "[Properties]\r\nVisible=1\r\n"
                                                                   "NextLeft=BtnYes\r\n"),
                                                           Control("ControlLabel", "LblInfo")})});
    }

    // Holds or lets go a key of the keyboard table in the next frames.
    void Key(std::int32_t keyId, bool down) { keyboard->SetKey(VoskKeyScanCode(keyId), down); }

    // One application frame of the state: input (the keys' presses handed
    // down the states as the application hands them), pre-update, update,
    // post-update and the two passes.
    void Frame(CAppState* state, float delta = 0.02f)
    {
        time += delta;
        app->SetFrame(time, delta);
        GetInputManager()->Update(time);
        struct KeySink : CVoskInputEventSink {
            CAppState* state;
            void OnKeyDown(CVoskInputDevice* device, CVoskInputProperty* control) override
            {
                state->KeyPressed(device, control->GetId());
            }
        } keys;
        keys.state = state;
        DispatchInputEvents(*GetInputManager(), keys);
        state->PreUpdate();
        state->Update();
        state->PostUpdate();
        state->Render(0);
        state->Render(1);
    }
    void Frames(CAppState* state, int count)
    {
        for (int i = 0; i < count; ++i)
            Frame(state);
    }
    // A key pressed for one frame of the state and let go in the next.
    void Tap(CAppState* state, std::int32_t keyId)
    {
        Key(keyId, true);
        Frame(state);
        Key(keyId, false);
        Frame(state);
    }

    CInputScript script;
    CInputScript::Device* keyboard = nullptr;
    int window = 0; // stands for the platform window
    NiPointer<CountingRenderer> renderer = new CountingRenderer;
    MenuTestApp* app = nullptr;
    float time = 0.0f;

private:
    static void Attach(NiNode* parent, const SceneNode& node)
    {
        NiPointer<NiNode> made = apptest::MakeNode(node.name.c_str(), node.text.c_str());
        for (const SceneNode& child : node.children)
            Attach(made, child);
        if (node.camera)
            made->AttachChild(new NiCamera);
        parent->AttachChild(made);
    }
};

// A screen that records its hooks ("show begin", "popup 2", "pressed 1005"
// ...) and can be told to ask a question when it has been shown, or to take
// the actions it is given.
class RecordingWindow : public CAppStateWindow {
public:
    RecordingWindow(CAppStateMenuBase* owner, const char* scene)
        : CAppStateWindow(owner, VoskString("WinRecording"), VoskString(scene))
    {
    }
    void OnSceneLoaded(CVoskNiScene&) override { ++scenesLoaded; }
    void BindControls() override { log.push_back("bind"); }
    void Refresh() override
    {
        CAppStateWindow::Refresh();
        log.push_back("refresh");
    }
    void OnShowBegin() override { log.push_back("show begin"); }
    void OnShowEnd() override
    {
        log.push_back("show end");
        if (askOnShow >= 0)
            ShowPopup(askOnShow, 2022);
    }
    void OnActivate() override { log.push_back("activate"); }
    void OnPopupResult(std::uint32_t result) override
    {
        log.push_back("popup " + std::to_string(result));
        if (askAgain >= 0) {
            const std::int32_t kind = askAgain;
            askAgain = -1;
            ShowPopup(kind, 3000);
        }
    }
    void OnHideEnd() override { log.push_back("hide end"); }
    bool OnActionPressed(std::int32_t action) override
    {
        log.push_back("pressed " + std::to_string(action));
        return takeActions;
    }
    bool OnActionReleased(std::int32_t action) override
    {
        log.push_back("released " + std::to_string(action));
        return takeActions;
    }
    bool TakesInput() const override { return takesInput; }
    bool TakesKeptPress() const override { return takesKeptPress; }
    // Whether the log holds the entry.
    bool Logged(const std::string& entry) const
    {
        for (const std::string& e : log)
            if (e == entry)
                return true;
        return false;
    }
    // The log's press and release entries, in order.
    std::vector<std::string> Presses() const
    {
        std::vector<std::string> out;
        for (const std::string& e : log)
            if (e.rfind("pressed ", 0) == 0 || e.rfind("released ", 0) == 0)
                out.push_back(e);
        return out;
    }

    std::vector<std::string> log;
    int scenesLoaded = 0;
    std::int32_t askOnShow = -1;
    std::int32_t askAgain = -1;
    bool takeActions = true;
    bool takesInput = true;
    bool takesKeptPress = true;
};

} // namespace menugame_test
