// The options screens: volumes heard while they move and stored or given
// back, the display mode switched, kept or reverted and a refused one left
// alone, the quality's mirror switch, and the controller presets by device
// type and player with the names of what each action is bound to.
#include "menu/game/frontend/FrontEndTestSupport.h"

#include "app/display/VoskNiDeviceDesc.h"
#include "app/input/VoskInputNames.h"
#include "menu/framework/controls/VoskMenuControlCarousel.h"
#include "menu/game/frontend/WinControllerPC.h"
#include "menu/game/frontend/WinDisplay.h"
#include "menu/game/frontend/WinSound.h"
#include "race/cameras/CameraStaticProperties.h"

#include <set>
#include <vector>

namespace {

using namespace frontend_test;

class OptionsScreensTest : public FrontEndTest {
protected:
    void SetUp() override
    {
        FrontEndTest::SetUp();
        SaveMenuScene("ScrSound.nif", {Window("WinSound", {Carousel("CrsMusic", 11, nullptr, "CrsSound"),
                                                           Carousel("CrsSound", 11, "CrsMusic", nullptr)})});
        SaveMenuScene("ScrDisplay.nif",
                      {Window("WinDisplay", {Carousel("CrsResolution", 5, nullptr, "CrsColourDepth"),
                                             Carousel("CrsColourDepth", 2, "CrsResolution", "CrsQuality"),
                                             Carousel("CrsQuality", 2, "CrsColourDepth")})});
        std::vector<SceneNode> controller = {Control("ControlLabel", "LblControlls"),
                                             Control("ControlLabel", "LblVibration"),
                                             Carousel("CrsTypes", 4, nullptr, "CrsPresets"),
                                             Carousel("CrsPresets", 3, "CrsTypes", "CrsSensitivity"),
                                             Carousel("CrsSensitivity", 11, "CrsPresets")};
        for (const char* row :
             {"LblSteerLeftValue", "LblSteerRightValue", "LblAccelerateValue", "LblBreakValue",
              "LblNitroValue", "LblCameraValue", "LblRespawnValue", "LblMenuValue", "LblHornValue"})
            controller.push_back(Control("ControlLabel", row));
        SaveMenuScene("ScrController.nif", {Window("WinControllerPC", controller)});
        // Player two's keyboard presets 4 and 5, the pad's 7; no 6.
        WriteFile("data/Common/Preset.ini", "[Preset]\nPresetCount=4\n"
                                            "[Preset0]\nId=1\nPresetName=Keys1\nPresetIniFileName=keys.ini\n"
                                            "[Preset1]\nId=4\nPresetName=Keys2\nPresetIniFileName=keys.ini\n"
                                            "[Preset2]\nId=5\nPresetName=Keys3\nPresetIniFileName=keys.ini\n"
                                            "[Preset3]\nId=7\nPresetName=Pad\nPresetIniFileName=pad.ini\n");
        WriteFile("data/Common/keys.ini", "[Keys1]\nDeviceId=Keyboard\nSteerLeft=KEYB_LEFT\n"
                                          "[Keys2]\nDeviceId=Keyboard\nSteerLeft=KEYB_A\nSteerRight=KEYB_D\n"
                                          "Throttle=KEYB_RETURN\nTurbo=\n"
                                          "[Keys3]\nDeviceId=Keyboard\nSteerLeft=KEYB_J\n");
        WriteFile("data/Common/pad.ini", "[Pad]\nDeviceId=Joystick\nSteerLeft=LEFT\nThrottle=BUTTON1\n");
        WriteFile("data/TextLanguage/Langstrings.INI",
                  "[Text]\n33054=Return\n33097=Left arrow\n33110=Pad left\n33114=Button 1\n");
        StartMenu();
    }
};

TEST_F(OptionsScreensTest, VolumesAreHeardWhileMovedAndStoredOnlyOnSelect)
{
    Options().m_fMusicVolume = 0.96f;
    Options().m_fEffectsVolume = 0.5f;
    app->GetSoundManager().SetGroupVolume(APP_SOUND_GROUP_MUSIC, 0.96f);
    app->GetSoundManager().SetGroupVolume(APP_SOUND_GROUP_SFX, 0.5f);
    CVoskRCPtr<CWinSound> sound(new CWinSound(menu.Get()));
    Open(sound.Get());
    // 0.96 is step 10; opening is no change of the player's.
    EXPECT_EQ(Item("CrsMusic"), 10);
    EXPECT_EQ(Item("CrsSound"), 5);
    EXPECT_FLOAT_EQ(Volume(APP_SOUND_GROUP_MUSIC), 0.96f);

    Tap(KEYB_LEFT);
    EXPECT_FLOAT_EQ(Volume(APP_SOUND_GROUP_MUSIC), 0.9f);
    EXPECT_FLOAT_EQ(Options().m_fMusicVolume, 0.96f);
    // Back: the stored volumes are heard again, nothing is stored.
    Tap(KEYB_ESC);
    RunUntilFinished();
    EXPECT_TRUE(sound->IsFinished());
    EXPECT_FLOAT_EQ(Volume(APP_SOUND_GROUP_MUSIC), 0.96f);
    EXPECT_FLOAT_EQ(Options().m_fMusicVolume, 0.96f);

    // Again: the effects down to step 0 and selected.
    sound = new CWinSound(menu.Get());
    Open(sound.Get());
    Tap(KEYB_DOWN);
    for (int i = 0; i < 6; ++i)
        Tap(KEYB_LEFT);
    EXPECT_FLOAT_EQ(Volume(APP_SOUND_GROUP_SFX), 0.0f);
    Tap(KEYB_RETURN);
    RunUntilFinished();
    EXPECT_TRUE(sound->IsFinished());
    EXPECT_EQ(Options().m_fEffectsVolume, 0.0f);
    EXPECT_EQ(Options().m_fMusicVolume, 1.0f);
    EXPECT_FLOAT_EQ(Volume(APP_SOUND_GROUP_MUSIC), 1.0f);
}

// The display screen with the renderer's answers scripted.
class ScriptedDisplay : public CWinDisplay {
public:
    using CWinDisplay::CWinDisplay;
    CVoskNiRendererSettings GetCurrentRendererSettings() override { return current; }
    std::uint32_t CheckRendererSettings(const CVoskNiRendererSettings& settings) override
    {
        checked.push_back(settings.m_uiMode);
        return checkCode;
    }
    std::uint32_t ChangeRendererSettings(const CVoskNiRendererSettings& settings) override
    {
        changed.push_back(settings.m_uiMode);
        if (changeCode <= RENDERER_NOT_HARDWARE)
            current = settings;
        return changeCode;
    }
    bool IsModeOffered(std::uint32_t mode) override { return offered.empty() || offered.count(mode); }
    // The window takes the settings' mode, unless it keeps a size of its own.
    bool GetWindowSize(std::uint32_t& width, std::uint32_t& height) override
    {
        if (windowWidth != 0) {
            width = windowWidth;
            height = windowHeight;
        } else {
            width = CVoskNiDeviceDesc::RESOLUTIONS[current.m_uiMode].m_uiWidth;
            height = CVoskNiDeviceDesc::RESOLUTIONS[current.m_uiMode].m_uiHeight;
        }
        return true;
    }

    CVoskNiRendererSettings current;
    std::uint32_t checkCode = RENDERER_OK;
    std::uint32_t changeCode = RENDERER_OK;
    std::vector<std::uint32_t> checked;
    std::vector<std::uint32_t> changed;
    std::set<std::uint32_t> offered; // every mode when empty
    std::uint32_t windowWidth = 0;   // 0: the window follows the settings
    std::uint32_t windowHeight = 0;
};

class DisplayScreenTest : public OptionsScreensTest {
protected:
    void OpenDisplay()
    {
        display = new ScriptedDisplay(menu.Get());
        display->current.m_uiMode = 7;
        display->current.m_uiDepth = 0;
        Open(display.Get());
    }
    // The information pop-up runs over the screen with that text.
    void ExpectAsked(std::int32_t textId, std::int32_t mode = CWinInfo::MODE_TWO_CHOICES)
    {
        Frames(menu.Get(), 3);
        CWinInfo* info = menu->GetInfoPopup();
        ASSERT_EQ(display->GetSubState(), info);
        EXPECT_EQ(info->GetMode(), mode);
        EXPECT_EQ(info->GetMessageLabel()->GetTextId().GetRequested(), textId);
    }
    void TearDown() override
    {
        display = nullptr;
        CVoskCameraPropertyStaticVisibilityManager::ResetRearViewMirrorAllowed();
        OptionsScreensTest::TearDown();
    }

    CVoskRCPtr<ScriptedDisplay> display;
};

TEST_F(DisplayScreenTest, ModeInUseClosesAtOnceStoringTheQuality)
{
    Options().m_uiResolution = 7;
    Options().m_uiColourDepth = 0;
    Options().m_uiQuality = 2;
    CVoskCameraPropertyStaticVisibilityManager::SetRearViewMirrorAllowed(true);
    OpenDisplay();
    EXPECT_EQ(Item("CrsResolution"), 1);
    EXPECT_EQ(Item("CrsColourDepth"), 0);
    EXPECT_EQ(Item("CrsQuality"), 0);
    Tap(KEYB_DOWN);
    Tap(KEYB_DOWN);
    Tap(KEYB_RIGHT); // low quality
    Tap(KEYB_RETURN);
    RunUntilFinished();
    EXPECT_TRUE(display->IsFinished());
    EXPECT_TRUE(display->checked.empty());
    EXPECT_EQ(Options().m_uiQuality, 0u);
    EXPECT_FALSE(CVoskCameraPropertyStaticVisibilityManager::IsRearViewMirrorAllowed());
    EXPECT_EQ(Options().m_uiResolution, 7u);
}

TEST_F(DisplayScreenTest, NewModeIsKeptOnTheFirstAnswerAndRevertedOnTheSecond)
{
    Options().m_uiResolution = 7;
    OpenDisplay();
    Tap(KEYB_RIGHT); // 1024 x 768
    Tap(KEYB_RETURN);
    ExpectAsked(3413);
    EXPECT_EQ(display->changed, (std::vector<std::uint32_t>{8}));
    EXPECT_EQ(display->GetPending(), CWinDisplay::PENDING_CONFIRM);
    // The second answer: the old mode again, the screen stays for another try.
    Tap(KEYB_ESC);
    Frames(menu.Get(), 3);
    EXPECT_EQ(display->changed, (std::vector<std::uint32_t>{8, 7}));
    EXPECT_EQ(display->current.m_uiMode, 7u);
    EXPECT_FALSE(display->IsFinished());
    EXPECT_EQ(display->GetWindowState(), CAppStateWindowBase::WINDOW_OPEN);
    EXPECT_EQ(Options().m_uiResolution, 7u);

    // The first answer stores the mode and closes.
    Tap(KEYB_RETURN);
    ExpectAsked(3413);
    Tap(KEYB_RETURN);
    RunUntilFinished();
    EXPECT_TRUE(display->IsFinished());
    EXPECT_EQ(Options().m_uiResolution, 8u);
    EXPECT_EQ(Options().m_uiColourDepth, 0u);
    EXPECT_EQ(display->current.m_uiMode, 8u);
}

TEST_F(DisplayScreenTest, RefusedModeIsSaidAndNothingStored)
{
    for (bool atCheck : {true, false}) {
        SCOPED_TRACE(atCheck);
        Options().m_uiResolution = 7;
        OpenDisplay();
        display->checkCode = atCheck ? RENDERER_INVALID_TYPE : RENDERER_OK;
        display->changeCode = atCheck ? RENDERER_OK : RENDERER_ILLEGAL_RESOLUTION;
        Tap(KEYB_LEFT); // 640 x 480
        Tap(KEYB_DOWN);
        Tap(KEYB_RIGHT); // 32 bit
        Tap(KEYB_RETURN);
        // A message with one answer; it keeps the screen, whose fields show
        // the mode in use again.
        ExpectAsked(3412, CWinInfo::MODE_ONE_CHOICE);
        EXPECT_EQ(display->GetPending(), CWinDisplay::PENDING_FAILED);
        EXPECT_EQ(display->changed.size(), atCheck ? 0u : 1u);
        EXPECT_EQ(display->current.m_uiMode, 7u);
        Tap(atCheck ? KEYB_RETURN : KEYB_ESC);
        Frames(menu.Get(), 3);
        EXPECT_FALSE(display->IsFinished());
        EXPECT_EQ(display->GetPending(), CWinDisplay::PENDING_NONE);
        EXPECT_EQ(Item("CrsResolution"), 1);
        EXPECT_EQ(Item("CrsColourDepth"), 0);
        Tap(KEYB_ESC);
        RunUntilFinished();
        EXPECT_TRUE(display->IsFinished());
        EXPECT_EQ(Options().m_uiResolution, 7u);
    }
}

// Only the modes the display reports as its own are offered (the one in
// use always); a stored mode it lacks shows the one in use.
TEST_F(DisplayScreenTest, OnlyTheDisplaysModesAreOffered)
{
    Options().m_uiResolution = 11;
    display = new ScriptedDisplay(menu.Get());
    display->current.m_uiMode = 7;
    display->offered = {5, 8};
    Open(display.Get());
    EXPECT_EQ(display->GetOfferedModes(), (std::vector<std::uint32_t>{5, 7, 8}));
    auto* resolution = dynamic_cast<CVoskMenuControlCarouselText*>(ControlOf("CrsResolution"));
    ASSERT_NE(resolution, nullptr);
    EXPECT_EQ(resolution->GetItemCount().GetRequested(), 3);
    EXPECT_STREQ(resolution->GetItemText(2).GetChars(), "1024 x 768");
    EXPECT_EQ(Item("CrsResolution"), 1);
    Tap(KEYB_RIGHT);
    Tap(KEYB_RETURN);
    ExpectAsked(3413);
    EXPECT_EQ(display->changed, (std::vector<std::uint32_t>{8}));
}

// The mode in use is the window's: a picture smaller than every mode of the
// display (800 x 600 on a display of 1024 x 768 only) is shown scaled in the
// window's mode, which is the one in use; only the display's own modes are
// offered, so there is nothing else to choose and Select closes, switching
// and storing nothing. A window size outside the table is offered by its
// size, in size order.
TEST_F(DisplayScreenTest, ModeInUseIsTheWindowsAndOnlyTheDisplaysOwnModesAreOffered)
{
    const struct {
        std::uint32_t width, height;
        std::set<std::uint32_t> own;
        std::vector<std::uint32_t> offered;
        const char* shown;
        std::int32_t item;
    } cases[] = {{1024, 768, {8}, {8}, "1024 x 768", 0},
                 {1920, 1080, {5, 8}, {5, 8, CVoskNiDeviceDesc::MODE_COUNT}, "1920 x 1080", 2}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.shown);
        Options().m_uiResolution = 7;
        display = new ScriptedDisplay(menu.Get());
        display->current.m_uiMode = 7;
        display->current.m_uiDepth = 0;
        display->windowWidth = c.width;
        display->windowHeight = c.height;
        display->offered = c.own;
        Open(display.Get());
        EXPECT_EQ(display->GetOfferedModes(), c.offered);
        auto* resolution = dynamic_cast<CVoskMenuControlCarouselText*>(ControlOf("CrsResolution"));
        ASSERT_NE(resolution, nullptr);
        EXPECT_EQ(resolution->GetItemCount().GetRequested(), std::int32_t(c.offered.size()));
        EXPECT_EQ(Item("CrsResolution"), c.item);
        EXPECT_STREQ(resolution->GetItemText(c.item).GetChars(), c.shown);
        Tap(KEYB_RIGHT);
        Tap(KEYB_RETURN);
        RunUntilFinished();
        EXPECT_TRUE(display->IsFinished());
        EXPECT_TRUE(display->checked.empty());
        EXPECT_TRUE(display->changed.empty());
        EXPECT_EQ(Options().m_uiResolution, 7u);
    }
}

// A mode the renderer takes but the window does not (it keeps its size) is
// not in force: the old mode comes back, the refusal is said in a message
// with one answer, the fields then show the mode in use, nothing is stored.
TEST_F(DisplayScreenTest, ModeTheWindowDoesNotTakeIsRefused)
{
    Options().m_uiResolution = 8;
    display = new ScriptedDisplay(menu.Get());
    display->current.m_uiMode = 8;
    display->current.m_uiDepth = 0;
    display->windowWidth = 1024;
    display->windowHeight = 768;
    display->offered = {7, 8};
    Open(display.Get());
    EXPECT_EQ(Item("CrsResolution"), 1);
    Tap(KEYB_LEFT); // 800 x 600
    Tap(KEYB_RETURN);
    ExpectAsked(3412, CWinInfo::MODE_ONE_CHOICE);
    EXPECT_EQ(display->GetPending(), CWinDisplay::PENDING_FAILED);
    EXPECT_EQ(display->changed, (std::vector<std::uint32_t>{7, 8}));
    EXPECT_EQ(display->current.m_uiMode, 8u);
    Tap(KEYB_RETURN);
    Frames(menu.Get(), 3);
    EXPECT_FALSE(display->IsFinished());
    EXPECT_EQ(display->GetPending(), CWinDisplay::PENDING_NONE);
    EXPECT_EQ(Item("CrsResolution"), 1);
    Tap(KEYB_ESC);
    RunUntilFinished();
    EXPECT_EQ(Options().m_uiResolution, 8u);
}

TEST_F(OptionsScreensTest, PresetIdsFollowTypeAndPlayer)
{
    const struct {
        std::int32_t player, type, preset, id;
    } cases[] = {{0, 0, 0, 1}, {1, 0, 2, 6},  {0, 0, 2, 3},  {1, 0, 0, 4},
                 {0, 1, 1, 8}, {1, 2, 2, 12}, {0, 3, 0, 19}, {1, 3, 2, 21}};
    for (const auto& c : cases) {
        EXPECT_EQ(CWinControllerPC::PresetId(c.player, c.type, c.preset), c.id) << c.id;
        std::int32_t type = -1;
        std::int32_t preset = -1;
        CWinControllerPC::PresetItems(c.id, type, preset);
        EXPECT_EQ(type, c.type) << c.id;
        EXPECT_EQ(preset, c.preset) << c.id;
    }
    // Ids outside the table open on the first keyboard preset.
    for (std::int32_t id : {0, 13, 18, 22, -1}) {
        std::int32_t type = -1;
        std::int32_t preset = -1;
        CWinControllerPC::PresetItems(id, type, preset);
        EXPECT_EQ(type * 10 + preset, 0) << id;
    }
}

TEST_F(OptionsScreensTest, ControlNamesComeFromTheTextsOrTheKeysCharacter)
{
    EXPECT_STREQ(CWinControllerPC::ControlName(0, KEYB_A).GetChars(), "A");
    EXPECT_STREQ(CWinControllerPC::ControlName(0, KEYB_RETURN).GetChars(), "Return");
    EXPECT_STREQ(CWinControllerPC::ControlName(0, KEYB_F1).GetChars(), "");
    EXPECT_STREQ(CWinControllerPC::ControlName(0, KEYB_COUNT + 5).GetChars(), "");
    EXPECT_STREQ(CWinControllerPC::ControlName(1, 7).GetChars(), "Button 1");
    EXPECT_STREQ(CWinControllerPC::ControlName(2, 39).GetChars(), "");
}

TEST_F(OptionsScreensTest, ControllerScreenShowsThePresetsBindingsAndStoresTheChoice)
{
    Options().m_uiPlayer2Preset = 4;
    Options().m_fSensitivity = 0.3f;
    CVoskRCPtr<CWinControllerPC> controller(new CWinControllerPC(menu.Get()));
    controller->SetPlayer(1);
    Open(controller.Get());
    EXPECT_EQ(Label("LblControlls"), "#2430");
    EXPECT_EQ(Item("CrsTypes"), 0);
    EXPECT_EQ(Item("CrsPresets"), 0);
    EXPECT_EQ(Item("CrsSensitivity"), 3);
    EXPECT_FALSE(Visible("CrsSensitivity"));
    EXPECT_EQ(Label("LblSteerLeftValue"), "A");
    EXPECT_EQ(Label("LblSteerRightValue"), "D");
    EXPECT_EQ(Label("LblAccelerateValue"), "Return");
    EXPECT_EQ(Label("LblNitroValue"), ""); // bound to nothing
    EXPECT_EQ(Label("LblBreakValue"), "");

    // Preset 5 binds J; preset 6 has no record and shows nothing.
    Tap(KEYB_RIGHT);
    EXPECT_EQ(Label("LblSteerLeftValue"), "J");
    Tap(KEYB_RIGHT);
    EXPECT_EQ(Label("LblSteerLeftValue"), "");
    EXPECT_EQ(Label("LblSteerRightValue"), "");

    // The pad (type 1, preset 7): named controls and the sensitivity.
    Tap(KEYB_UP);
    Tap(KEYB_RIGHT);
    EXPECT_TRUE(Visible("CrsSensitivity"));
    Tap(KEYB_DOWN);
    Tap(KEYB_LEFT);
    Tap(KEYB_LEFT);
    EXPECT_EQ(Label("LblSteerLeftValue"), "Pad left");
    EXPECT_EQ(Label("LblAccelerateValue"), "Button 1");
    Tap(KEYB_DOWN);
    Tap(KEYB_RIGHT);
    Tap(KEYB_RETURN);
    RunUntilFinished();
    EXPECT_TRUE(controller->IsFinished());
    EXPECT_EQ(Options().m_uiPlayer2Preset, 7u);
    EXPECT_EQ(Options().m_uiPlayer1Preset, 1u);
    EXPECT_FLOAT_EQ(Options().m_fSensitivity, 0.4f);
    // The table's presets keep no bindings.
    EXPECT_EQ(data->GetDatabase().FindPreset(7)->GetBindingCount(), 0u);

    // Back stores nothing.
    controller = new CWinControllerPC(menu.Get());
    controller->SetPlayer(0);
    Open(controller.Get());
    EXPECT_EQ(Label("LblControlls"), "#2429");
    EXPECT_EQ(Label("LblSteerLeftValue"), "Left arrow");
    Tap(KEYB_RIGHT);
    Tap(KEYB_ESC);
    RunUntilFinished();
    EXPECT_EQ(Options().m_uiPlayer1Preset, 1u);
}

} // namespace
