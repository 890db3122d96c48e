// A headless session over the demo data set's session screen: scripted keys
// go through the keyboard device and the menu actions to the focussed
// control, as a screen hands them on, and after each key the car carousel,
// the name wheel with its label, the volume slider and the focus are where
// the script says. The last frame is drawn offscreen and kept as a golden
// image.
#include "DataSet.h"
#include "MenuControlScenes.h"
#include "MenuKeysSupport.h"
#include "tools/TestDataSet.h"

#include "app/input/AppActionHandler.h"
#include "app/input/VoskInputManager.h"
#include "app/input/VoskInputNames.h"
#include "app/scene/VoskNiScene.h"
#include "engine/render/RendererPixelFixture.h"
#include "foundation/VoskIniFileSystem.h"
#include "foundation/VoskVfs.h"
#include "level/VoskGameLevelStateCreateObjects.h"
#include "menu/framework/MenuTestControls.h"
#include "menu/framework/VoskMenuLevel.h"
#include "menu/framework/VoskMenuWindow.h"
#include "menu/framework/controls/VoskMenuControlCarousel.h"
#include "menu/framework/controls/VoskMenuControlEdit.h"
#include "menu/framework/controls/VoskMenuControlLabel.h"
#include "menu/framework/controls/VoskMenuControlSlider.h"
#include "platform/input/InputScript.h"
#include "support/EngineFileFixture.h"
#include "support/PngImage.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

constexpr const char* kFields[] = {"CrsCar", "EdtName", "LblName", "SldVolume"};

class MenuControlSessionTest : public RendererPixelFixture {
protected:
    MenuControlSessionTest() : RendererPixelFixture("menu-session") {}

    void SetUp() override
    {
        RendererPixelFixture::SetUp();
        files.SetUp();
        std::string error;
        ASSERT_TRUE(CopyTestDataSet(files.Dir(), error)) << error;
        VfsShutdown();
        ASSERT_EQ(VfsAddPrefixDirectory("file:", "./"), 0);

        InputLayerUseScript(&script);
        keyboard = &script.AddKeyboard();
        input.Initialize(nullptr, &windowHandle);
        SetInputManager(&input);

        level = new CVoskMenuLevel;
        level->RegisterNodeTypes();
        auto* windowType = new menu_test::PlainWindowType;
        for (const char* name : kFields) {
            fields.push_back(std::make_unique<CVoskMenuControlField>(VoskString(name)));
            windowType->fields.push_back(fields.back().get());
        }
        windowType->made = &window;
        level->RegisterGameObjectType(windowType);
        // The screen's key bindings of the menu actions.
        ASSERT_TRUE(menu_keys::BindMenuKeys(*level, input));

        CVoskRCPtr<CVoskNiScene> scene(new CVoskNiScene);
        VoskString loadError;
        ASSERT_TRUE(scene->Load((std::string("file:") + content::kMenuSessionFile).c_str(), loadError, false))
            << loadError.GetChars();
        level->SetScene(scene.Get());
        CVoskRCPtr<CVoskGameLevelStateCreateObjects> creation(
            new CVoskGameLevelStateCreateObjects(level.Get()));
        creation->SetProcessAllChildren(true);
        creation->CreateAllNow(nullptr);
        ASSERT_NE(window, nullptr);
    }
    void TearDown() override
    {
        level.Release();
        fields.clear();
        SetInputManager(nullptr);
        input.Shutdown();
        InputLayerUseScript(nullptr);
        CVoskIniFileSystem::PurgeUnused();
        files.TearDown();
        RendererPixelFixture::TearDown();
    }

    // One frame: the devices, the menu actions that changed to the focussed
    // control (the window without focus), then the menu level.
    void Frame()
    {
        constexpr float kDelta = 1.0f / 30.0f;
        time += kDelta;
        input.Update(time);
        menu_keys::RouteMenuActions(*level, *window);
        CVoskGameFrameContext context;
        context.m_pkLevel = level.Get();
        context.m_fTime = time;
        context.m_fDelta = kDelta;
        level->Update(context);
    }
    // Holds the key for a frame, lets it go and waits for the animations.
    void Press(std::int32_t key)
    {
        keyboard->SetKey(VoskKeyScanCode(key), true);
        Frame();
        keyboard->SetKey(VoskKeyScanCode(key), false);
        for (int i = 0; i < 12; ++i)
            Frame();
    }
    template <class T>
    T* Control(std::size_t field) const
    {
        return fields[field]->GetControlAs<T>();
    }
    // Where a node of the screen stands across the view (+z is right).
    float Across(const char* node) const
    {
        NiAVObject* found = window->GetSceneNode()->FindByName(node);
        return found ? found->GetTranslate().z : -99.0f;
    }

    EngineFiles files;
    CInputScript script;
    CInputScript::Device* keyboard = nullptr;
    CVoskInputManager input;
    int windowHandle = 0;
    float time = 0.0f;
    CVoskRCPtr<CVoskMenuLevel> level;
    std::vector<std::unique_ptr<CVoskMenuControlField>> fields;
    CVoskMenuWindow* window = nullptr;
};

TEST_F(MenuControlSessionTest, ScriptedKeysDriveTheCarouselWheelAndSlider)
{
    auto* cars = Control<CVoskMenuControlCarouselSimple>(0);
    auto* name = Control<CVoskMenuControlEdit>(1);
    auto* label = Control<CVoskMenuControlLabel>(2);
    auto* volume = Control<CVoskMenuControlSlider>(3);
    ASSERT_TRUE(cars && name && label && volume);
    // The screen opens with its first control focussed.
    window->FocusNextDown();
    Frame();

    struct Step {
        std::int32_t key;
        int car;
        char character;
        const char* text;
        int position;
        const char* focus;
    };
    const Step script[] = {
        {KEYB_RIGHT, 1, 'A', "", 0, "CrsCar"},     {KEYB_LEFT, 0, 'A', "", 0, "CrsCar"},
        {KEYB_LEFT, 3, 'A', "", 0, "CrsCar"}, // the short way round
        {KEYB_DOWN, 3, 'A', "", 0, "EdtName"},     {KEYB_RIGHT, 3, 'B', "", 0, "EdtName"},
        {KEYB_RETURN, 3, 'B', "B", 0, "EdtName"},  {KEYB_RIGHT, 3, 'C', "B", 0, "EdtName"},
        {KEYB_RETURN, 3, 'C', "BC", 0, "EdtName"}, {KEYB_RIGHT, 3, '~', "BC", 0, "EdtName"},
        {KEYB_RETURN, 3, '~', "B", 0, "EdtName"}, // the wheel's delete
        {KEYB_LEFT, 3, 'C', "B", 0, "EdtName"},    {KEYB_DOWN, 3, 'C', "B", 0, "SldVolume"},
        {KEYB_RIGHT, 3, 'C', "B", 1, "SldVolume"}, {KEYB_RIGHT, 3, 'C', "B", 2, "SldVolume"},
        {KEYB_RIGHT, 3, 'C', "B", 3, "SldVolume"}, {KEYB_LEFT, 3, 'C', "B", 2, "SldVolume"},
    };
    const std::string items = content::kSessionWheelItems;
    int index = 0;
    for (const Step& step : script) {
        Press(step.key);
        const std::string at = "step " + std::to_string(index++);
        EXPECT_EQ(cars->GetCurrentItem().GetCommitted(), step.car) << at;
        EXPECT_NEAR(Across("NulCarStrip"), -1.2f * static_cast<float>(step.car), 1e-3f) << at;
        EXPECT_EQ(name->GetCurrentItem().GetCommitted(), step.character) << at;
        EXPECT_NEAR(Across("NulWheel"), -0.6f * static_cast<float>(items.find(step.character)), 1e-3f) << at;
        EXPECT_STREQ(label->GetText().GetRequested().GetChars(), step.text) << at;
        EXPECT_EQ(volume->GetPosition().GetCommitted(), step.position) << at;
        EXPECT_NEAR(Across("NulVolumeThumb"), -1.6f + 0.8f * static_cast<float>(step.position), 1e-3f) << at;
        ASSERT_NE(window->GetFocus(), nullptr) << at;
        EXPECT_STREQ(window->GetFocus()->GetName().GetChars(), step.focus) << at;
    }

    // The last frame, drawn as the window draws its scene.
    ASSERT_TRUE(CreateRenderer());
    MakeCamera();
    NiNode* root = level->GetSceneRoot();
    root->UpdatePropertyState();
    root->UpdateEffectState();
    camera->SetScene(root);
    renderer->SetClearColor(NiColor(0.05f, 0.05f, 0.1f));
    camera->ClearViewport(NiRenderer::CLEAR_ALL);
    camera->RenderScene();
    const TestImage image = Capture();
    camera->SetScene(nullptr);
    std::string why;
    EXPECT_TRUE(MatchesGolden("tools", "menu-control-session", image, 6, why)) << why;
}

} // namespace
