// The demo data set's test window run without the game's boot, on a fixed
// clock with scripted keys, drawn offscreen by the window itself with its
// scene's camera: three presses of down walk the focus into the button ring
// and round to the third button, select clicks it once its press has
// played, and the frame (texts, focus, ticks and the logo at a fixed time)
// is compared with a golden image kept in tests/tools/golden/.
#include "DataSetFixture.h"
#include "MenuKeysSupport.h"
#include "MenuMaker.h"

#include "app/input/VoskInputManager.h"
#include "app/input/VoskInputNames.h"
#include "app/scene/VoskNiScene.h"
#include "engine/NiEngineRegistration.h"
#include "engine/image/NiDevImageConverter.h"
#include "engine/render/NiCamera.h"
#include "engine/render/NiDX7Renderer.h"
#include "engine/render/device/NiDX7DeviceDesc.h"
#include "engine/render/device/NiDX7Diagnostics.h"
#include "engine/scene/NiLight.h"
#include "foundation/VoskIniFileSystem.h"
#include "level/VoskGameLevelStateCreateObjects.h"
#include "menu/framework/MenuTestControls.h"
#include "menu/framework/VoskMenuLevel.h"
#include "menu/framework/VoskMenuWindow.h"
#include "menu/framework/controls/VoskMenuControlButton.h"
#include "menu/framework/controls/VoskMenuControlCheckBox.h"
#include "menu/framework/controls/VoskMenuControlOption.h"
#include "menu/game/MenuGameTestSupport.h"
#include "platform/gfx/gl/GfxGL.h"
#include "platform/input/InputScript.h"
#include "support/PngImage.h"
#include "support/RendererPixels.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

namespace {

constexpr std::uint32_t kWidth = 320, kHeight = 240;
constexpr float kFrameTime = 1.0f / 30.0f;
// Colour channels may differ this much (drivers round blends differently).
constexpr int kTolerance = 8;

class MenuTestWindowTest : public DemoDataSetTest {
protected:
    void SetUp() override
    {
        DemoDataSetTest::SetUp();
        setenv("XDG_CONFIG_HOME", (Dir() / "config").string().c_str(), 1);
        NiRegisterEngineClasses();
        m_spOldConverter = NiImageConverter::GetConverter();
        NiImageConverter::SetConverter(new NiDevImageConverter);
        NiDX7Devices::Shutdown();
        gfx::SetSystem(nullptr);
        glWindow = gfx::CreateGLWindow("menu test window", kWidth, kHeight, false);
        ASSERT_NE(glWindow, nullptr) << "no offscreen GL window";
        renderer =
            NiDX7Renderer::Create(0, 0, 0, NiDX7Renderer::CREATE_ZBUFFER_16, glWindow, nullptr, nullptr);
        ASSERT_NE(renderer, nullptr) << NiDX7Diagnostics::GetLastErrorString();
        NiDX7Renderer::SetFrameRateCap(0.0f);
        renderer->SetClearColor(NiColor(0.0f, 0.0f, 0.0f));
        app = std::make_unique<menugame_test::MenuTestApp>();
        app->SetRenderer(renderer);

        InputLayerUseScript(&script);
        keyboard = &script.AddKeyboard();
        input.Initialize(nullptr, &inputWindow);
        SetInputManager(&input);

        level = new CVoskMenuLevel;
        level->RegisterNodeTypes();
        CVoskGameFrameContext start = Context(0.0f);
        level->LoadFonts(start);
        auto* windowType = new menu_test::PlainWindowType;
        for (const char* name : content::kMenuTestControls) {
            fields.push_back(std::make_unique<CVoskMenuControlField>(VoskString(name)));
            windowType->fields.push_back(fields.back().get());
        }
        windowType->made = &window;
        level->RegisterGameObjectType(windowType);
        ASSERT_TRUE(menu_keys::BindMenuKeys(*level, input));

        CVoskRCPtr<CVoskNiScene> scene(new CVoskNiScene);
        VoskString loadError;
        ASSERT_TRUE(scene->Load((std::string("file:") + content::kMenuTestFile).c_str(), loadError, false))
            << loadError.GetChars();
        level->SetScene(scene.Get());
        CVoskRCPtr<CVoskGameLevelStateCreateObjects> creation(
            new CVoskGameLevelStateCreateObjects(level.Get()));
        creation->SetProcessAllChildren(true);
        creation->CreateAllNow(app.get());
        ASSERT_NE(window, nullptr);
        window->CollectCameras(app.get());
        // The screen's set-up: the middle speed and the sound on, at once.
        auto* medium = Control<CVoskMenuControlOption>("OptMedium");
        auto* sound = Control<CVoskMenuControlCheckBox>("ChkSound");
        ASSERT_TRUE(medium && sound);
        level->SetImmediate(true);
        medium->SetChecked(true);
        sound->SetChecked(true);
        level->SetImmediate(false);
    }
    void TearDown() override
    {
        level.Release();
        fields.clear();
        SetInputManager(nullptr);
        input.Shutdown();
        InputLayerUseScript(nullptr);
        app.reset();
        NiDX7Renderer::SetFrameRateCap(25.0f);
        renderer = nullptr;
        if (glWindow)
            gfx::DestroyGLWindow(glWindow);
        NiDX7Devices::Shutdown();
        NiImageConverter::SetConverter(m_spOldConverter);
        m_spOldConverter = nullptr;
        CVoskIniFileSystem::PurgeUnused();
        unsetenv("XDG_CONFIG_HOME");
        DemoDataSetTest::TearDown();
    }

    CVoskGameFrameContext Context(float at)
    {
        CVoskGameFrameContext context;
        context.m_pkApplication = app.get();
        context.m_pkLevel = level.Get();
        context.m_fTime = at;
        context.m_fDelta = kFrameTime;
        return context;
    }
    // One frame as a screen runs it: the devices, the menu actions that
    // changed to the focussed control (the window without focus), the menu
    // level, then the buffers cleared and the level's drawing pass.
    void Frame()
    {
        time += kFrameTime;
        app->SetFrame(time, kFrameTime);
        input.Update(time);
        menu_keys::RouteMenuActions(*level, *window);
        const CVoskGameFrameContext context = Context(time);
        level->Update(context);
        NiPointer<NiCamera> clear = new NiCamera;
        clear->SetRenderer(renderer);
        clear->ClearViewport(NiRenderer::CLEAR_ALL);
        level->UpdatePasses(context, 0);
    }
    // Holds the key for a frame, lets it go and lets the animations run.
    void Press(std::int32_t key)
    {
        keyboard->SetKey(VoskKeyScanCode(key), true);
        Frame();
        keyboard->SetKey(VoskKeyScanCode(key), false);
        for (int i = 0; i < 20; ++i)
            Frame();
    }
    template <class T>
    T* Control(const char* name) const
    {
        CVoskMenuControlField* field = window->FindControlField(name);
        return field ? field->GetControlAs<T>() : nullptr;
    }
    const char* FocusName() const
    {
        return window->GetFocus() ? window->GetFocus()->GetName().GetChars() : "";
    }

    NiPointer<NiImageConverter> m_spOldConverter;
    gfx::Window glWindow = nullptr;
    NiPointer<NiDX7Renderer> renderer;
    std::unique_ptr<menugame_test::MenuTestApp> app;
    CInputScript script;
    CInputScript::Device* keyboard = nullptr;
    CVoskInputManager input;
    int inputWindow = 0;
    float time = 0.0f;
    CVoskRCPtr<CVoskMenuLevel> level;
    std::vector<std::unique_ptr<CVoskMenuControlField>> fields;
    CVoskMenuWindow* window = nullptr;
};

TEST_F(MenuTestWindowTest, DownThreeTimesAndSelectClicksTheThirdButton)
{
    CVoskMenuControlButton* const buttons[] = {Control<CVoskMenuControlButton>("BtnOne"),
                                               Control<CVoskMenuControlButton>("BtnTwo"),
                                               Control<CVoskMenuControlButton>("BtnThree")};
    for (CVoskMenuControlButton* button : buttons)
        ASSERT_NE(button, nullptr);
    ASSERT_EQ(level->GetActiveWindowCount(), 1u);
    ASSERT_NE(window->GetCameras().GetCurrent(), nullptr);

    std::vector<int> clicks(3, 0);
    int index = 0;
    for (CVoskMenuControlButton* button : buttons) {
        int* count = &clicks[static_cast<std::size_t>(index++)];
        button->AddClickEvent(CVoskMenuEvent::BindCallable(
            button, [count](CVoskMenuControlButton&, CVoskMenuNode*) { ++*count; }));
    }

    // The first down focuses "FirstControl"; the ring then leads on.
    const char* const expected[] = {"BtnOne", "BtnTwo", "BtnThree"};
    for (const char* name : expected) {
        Press(KEYB_DOWN);
        EXPECT_STREQ(FocusName(), name);
    }
    Press(KEYB_RETURN);
    EXPECT_EQ(clicks, (std::vector<int>{0, 0, 1}));
    EXPECT_STREQ(FocusName(), "BtnThree");

    // The logo stands at a fixed time of its turn in the compared frame.
    while (time < 4.5f)
        Frame();
    const TestImage image = CaptureScreenImage(*renderer);
    ASSERT_EQ(image.width, kWidth);
    std::string why;
    EXPECT_TRUE(MatchesGolden("tools", "menu_test_window", image, kTolerance, why)) << why;
}

TEST_F(MenuTestWindowTest, HidingTheWindowSwitchesItsLightsOffAndStopsItsDrawing)
{
    Frame();
    auto lightsOn = [this](bool on) {
        for (const char* name : {"TestAmbient", "TestKeyLight"}) {
            auto* light = NiDynamicCast<NiLight>(window->GetSceneNode()->FindByName(name));
            ASSERT_NE(light, nullptr) << name;
            EXPECT_EQ(light->GetSwitch(), on) << name;
        }
    };
    lightsOn(true);
    const TestImage shown = CaptureScreenImage(*renderer);
    window->GetVisible().Set(false);
    for (int i = 0; i < 5; ++i)
        Frame();
    lightsOn(false);
    EXPECT_EQ(level->GetActiveWindowCount(), 0u);
    const TestImage hidden = CaptureScreenImage(*renderer);
    // Nothing but the cleared black is left.
    EXPECT_NE(shown.pixels, hidden.pixels);
    EXPECT_EQ(std::count(hidden.pixels.begin(), hidden.pixels.end(), 0u),
              static_cast<long>(hidden.pixels.size()));
}

} // namespace
