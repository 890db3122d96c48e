// The demo-scene state on its own: the scene and its camera, the fade out
// of black, and Escape ending the state with result 0.
#include "app/AppTestSupport.h"
#include "app/input/AppActionHandler.h"
#include "app/input/VoskInputManager.h"
#include "platform/input/InputLayer.h"
#include "platform/input/InputScript.h"
#include "race/AppStateDemoScene.h"

#include <gtest/gtest.h>

namespace {

class DemoSceneStateTest : public AppSceneTest {};

// Drives the state with scripted input: the script feeds the input layer, the input manager reads
// that layer, and the state sees the key through its update calls.
TEST_F(DemoSceneStateTest, ShowsTheSceneAndEndsOnEscape)
{
    NiPointer<NiNode> root = apptest::MakeNode("DemoRoot");
    root->AttachChild(apptest::MakeStrip(2));
    SaveScene("data/nif/demo.nif", {root});

    CInputScript script;
    InputLayerUseScript(&script);
    CInputScript::Device& keyboard = script.AddKeyboard();
    int window = 0;
    CVoskInputManager input;
    input.Initialize(nullptr, &window);
    SetInputManager(&input);

    CVoskRCPtr<CAppStateDemoScene> state =
        new CAppStateDemoScene(VoskString("AppStateFakeGameInitialize"), 1);
    state->Start();
    EXPECT_TRUE(state->HasScene()) << state->GetLoadError().GetChars();
    EXPECT_TRUE(state->GetFade().IsActive());
    EXPECT_NE(state->GetActionHandler(), nullptr);

    // Three frames at times 0, 0.1 and 0.2 with no key down: running and drawing alone must not
    // finish the state.
    for (int frame = 0; frame < 3; ++frame) {
        input.Update(0.1f * float(frame));
        state->PreUpdate();
        state->Update();
        state->Render(0);
        state->Render(1);
    }
    EXPECT_FALSE(state->IsFinished());

    // The press becomes visible to the state after the input manager's next update, and a single
    // frame is then enough to finish it.
    keyboard.SetKey(0x01, true);
    input.Update(0.4f);
    state->PreUpdate();
    state->Update();
    EXPECT_TRUE(state->IsFinished());
    EXPECT_EQ(state->GetResult(), 0u);

    state->Stop();
    EXPECT_EQ(state->GetActionHandler(), nullptr);
    EXPECT_FALSE(state->HasScene());
    // The script and the manager are locals of this test, so the global pointers to them are
    // cleared before they go out of scope.
    SetInputManager(nullptr);
    input.Shutdown();
    InputLayerUseScript(nullptr);
}

// No scene is saved here, so loading fails. The error is kept for the caller to read, while the
// state can still be updated, drawn and stopped, and does not finish by itself.
TEST_F(DemoSceneStateTest, MissingSceneOnlyWaits)
{
    CVoskRCPtr<CAppStateDemoScene> state = new CAppStateDemoScene(VoskString("AppStateGameInitialize"), 1);
    state->Start();
    EXPECT_FALSE(state->HasScene());
    EXPECT_FALSE(state->GetLoadError().IsEmpty());
    state->Update();
    state->Render(0);
    EXPECT_FALSE(state->IsFinished());
    state->Stop();
}

} // namespace
