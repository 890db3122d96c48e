// The standing windows and pop-ups of a menu state: the navigation hints'
// cancel icon by language, the background picture (loaded once, refused or
// kept on failure), and the information pop-up's answers in its two modes.
#include "menu/game/MenuGameTestSupport.h"

#include "app/frame/AppGameServices.h"
#include "engine/image/NiPixelData.h"
#include "engine/scene/NiTexturingProperty.h"
#include "gamedata/AppDataManager.h"
#include "menu/framework/VoskMenuControl.h"
#include "menu/framework/controls/VoskMenuControlLabel.h"
#include "menu/game/WinBackground.h"
#include "menu/game/WinPopups.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

using namespace menugame_test;

// Sets up a menu state with its standing windows and pop-ups and a RecordingWindow as the current
// screen, which logs the pop-up answers it receives. The tests work from the screen's or the
// window's side, run a frame or two, and then look at the controls. Texts are checked as
// requested, visibility as committed, which is why frames lie between a change and its check. The
// data manager's factory is registered before StartApp, since the cancel icon depends on the
// language it holds.
class StandingWindowsTest : public MenuGameTest {
protected:
    void SetUp() override
    {
        MenuGameTest::SetUp();
        SaveStandingScenes();
        SaveMenuScene("PupInfo.nif", {Window("WinInfo", {Control("ControlLabel", "LblInfo")})});
        SaveMenuScene("ScrTest.nif", {Window("WinTest", {})});
        NiPointer<NiPixelData> picture = new NiPixelData(8, 8, NiPixelFormat::RGBA32, 1);
        std::memset(picture->GetPixels(), 0x80, picture->GetSizeInBytes(0));
        // The same pixels are saved twice: Pic1 in the folder background pictures are taken from,
        // Pic2 outside it.
        SaveScene("data/menu/Img/Pic1.nif", {picture});
        SaveScene("data/Pic2.nif", {picture});
        // The game's data manager, for the language.
        SAppGameServices services;
        services.pfnCreateDataManager = []() -> CAppDataManagerBase* { return new CAppDataManager; };
        SetAppGameServices(services);
        StartApp();
        menu = new CAppStateMenu(VoskString("Menu"), 0);
        menu->Start();
        menu->CreatePopups();
        screen = new RecordingWindow(menu.Get(), "ScrTest.nif");
        menu->SetSubState(screen.Get());
        Frames(menu.Get(), 2);
    }
    void TearDown() override
    {
        // The screen was made with the menu, so it is let go first, and both before the base class
        // takes the application down.
        screen = nullptr;
        menu = nullptr;
        MenuGameTest::TearDown();
        SetAppGameServices(SAppGameServices());
    }
    // Looks at the committed visibility, so a change counts after a frame. A field without a
    // control reads as hidden, so a missing icon fails where it is expected to show.
    static bool Shown(CVoskMenuControlField& field)
    {
        CVoskMenuControl* control = field.GetControl();
        return control && control->GetVisible().GetCommitted();
    }

    CVoskRCPtr<CAppStateMenu> menu;
    CVoskRCPtr<RecordingWindow> screen;
};

TEST_F(StandingWindowsTest, CancelHintShowsTheIconOfTheLanguage)
{
    auto* data = dynamic_cast<CAppDataManager*>(app->GetDataManager());
    ASSERT_TRUE(data);
    CWinNavigation* navigation = menu->GetNavigationWindow();
    // English and German share one icon and French has its own. The rows run on the same window,
    // so the third must also take the French icon away again, and the last hides everything
    // whatever the language.
    const struct {
        std::uint32_t language;
        bool visible;
        bool uk;
        bool fr;
    } cases[] = {{CAppDataManager::LANGUAGE_ENGLISH, true, true, false},
                 {CAppDataManager::LANGUAGE_FRENCH, true, false, true},
                 {CAppDataManager::LANGUAGE_GERMAN, true, true, false},
                 {CAppDataManager::LANGUAGE_FRENCH, false, false, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.language << " " << c.visible);
        data->SetLanguage(c.language);
        // The hint is set on the screen but appears in the navigation window, which belongs to the
        // menu state.
        screen->SetNavigationHintText(CAppStateWindow::HINT_CANCEL, c.visible, VoskString("Back"));
        Frames(menu.Get(), 1);
        EXPECT_EQ(Shown(navigation->GetCancelLabel()), c.visible);
        EXPECT_EQ(Shown(navigation->GetCancelIconUK()), c.uk);
        EXPECT_EQ(Shown(navigation->GetCancelIconFR()), c.fr);
        auto* label = navigation->GetCancelLabel().GetControlAs<CVoskMenuControlLabel>();
        ASSERT_TRUE(label);
        // The text is set in the hidden case too.
        EXPECT_STREQ(label->GetText().GetRequested().GetChars(), "Back");
    }
    // The accept hint: label and icon together; other slots nothing.
    screen->SetNavigationHint(CAppStateWindow::HINT_ACCEPT, false, 1001);
    // Slot 5 asks for something visible, yet the accept label and icon hidden by the call above
    // must stay hidden.
    screen->SetNavigationHint(5, true, 1001);
    Frames(menu.Get(), 1);
    EXPECT_FALSE(Shown(navigation->GetAcceptLabel()));
    EXPECT_FALSE(Shown(navigation->GetAcceptIcon()));
    // Hiding the hint does not keep the label from taking the new text id.
    EXPECT_EQ(navigation->GetAcceptLabel().GetControlAs<CVoskMenuControlLabel>()->GetTextId().GetRequested(),
              1001);
}

TEST_F(StandingWindowsTest, BackgroundPictureLoadsOnceAndKeepsTheOldOneOnFailure)
{
    CWinBackground* background = menu->GetBackgroundWindow();
    CVoskMenuControl* frame = background->GetElement(CAppStateWindow::ELEMENT_PICTURE);
    ASSERT_TRUE(frame);
    // Fetches the property anew at each call, so a replaced texture shows up as a different
    // pointer.
    auto texturing = [&] { return frame->GetSceneNode()->GetProperty(NiProperty::TEXTURING); };
    // True means that a new picture was put in. The texture is there as soon as the call returns,
    // without a frame in between.
    EXPECT_TRUE(background->SetPicture(VoskString("Pic1.nif"), true));
    NiProperty* first = texturing();
    ASSERT_TRUE(first);
    const struct {
        const char* name;
        bool visible;
    } cases[] = {
        {"PIC1.NIF", false},     // the current picture: only the visibility changes
        {"", true},              // no name: likewise
        {"Missing.nif", true},   // cannot be loaded: the old picture stays
        {"../Pic2.nif", true},   // outside the picture folder: refused
        {"/tmp/Pic2.nif", true}, // likewise
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // False says that no new picture was put in, not that nothing happened: the first row
        // still hides the frame and the second shows it again.
        EXPECT_FALSE(background->SetPicture(VoskString(c.name), c.visible));
        Frames(menu.Get(), 1);
        EXPECT_EQ(texturing(), first);
        // The name stays as it was first given, even after the same picture was asked for in
        // capitals.
        EXPECT_STREQ(background->GetPictureName().GetChars(), "Pic1.nif");
        EXPECT_EQ(frame->GetVisible().GetCommitted(), c.visible);
    }
}

TEST_F(StandingWindowsTest, InformationPopupAnswersByMode)
{
    CWinInfo* info = menu->GetInfoPopup();
    // With one choice, back and select both give answer 1. With two, select gives 2 and back gives
    // 3, the same numbers the yes/no question uses for yes and no.
    const struct {
        std::int32_t mode;
        std::int32_t action;
        bool closes;
        std::uint32_t answer;
    } cases[] = {
        {CWinInfo::MODE_ONE_CHOICE, CVoskMenuControl::ACTION_BACK, true, 1},
        {CWinInfo::MODE_ONE_CHOICE, CVoskMenuControl::ACTION_SELECT, true, 1},
        {CWinInfo::MODE_TWO_CHOICES, CVoskMenuControl::ACTION_SELECT, true, 2},
        {CWinInfo::MODE_TWO_CHOICES, CVoskMenuControl::ACTION_BACK, true, 3},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.mode << " " << c.action);
        // The first two rows give the same answer, so without clearing the log the second could
        // pass on the first one's entry.
        screen->log.clear();
        // This call passes the message itself; ShowPopup at the end of the test passes a text id
        // instead.
        screen->ShowPopupText(c.mode, VoskString("Message"));
        Frames(menu.Get(), 2);
        ASSERT_EQ(info->GetWindowState(), CAppStateWindowBase::WINDOW_OPEN);
        EXPECT_EQ(info->GetMode(), c.mode);
        EXPECT_STREQ(info->GetMessageLabel()->GetText().GetRequested().GetChars(), "Message");
        // Taken in every mode, whether it answers or not.
        EXPECT_TRUE(info->OnActionReleased(c.action));
        // Directions are not taken by the pop-up, so it reports them as not handled.
        EXPECT_FALSE(info->OnActionReleased(CVoskMenuControl::ACTION_LEFT));
        Frames(menu.Get(), 2);
        EXPECT_EQ(screen->Logged("popup " + std::to_string(c.answer)), c.closes);
        if (!c.closes) {
            EXPECT_EQ(screen->GetWindowState(), CAppStateWindowBase::WINDOW_POPUP);
            info->OnActionReleased(CVoskMenuControl::ACTION_SELECT);
            Frames(menu.Get(), 2);
        }
        // With the answer in, the screen goes from its pop-up state back to open, as the next
        // round needs it.
        EXPECT_EQ(screen->GetWindowState(), CAppStateWindowBase::WINDOW_OPEN);
    }
    // The hints the pop-up shows in each mode.
    auto* accept = menu->GetNavigationWindow()->GetAcceptLabel().GetControlAs<CVoskMenuControlLabel>();
    screen->ShowPopup(CWinInfo::MODE_TWO_CHOICES, 7);
    Frames(menu.Get(), 2);
    // While the pop-up is up, the accept hint in the menu's navigation window carries its text and
    // not the screen's.
    EXPECT_EQ(accept->GetTextId().GetRequested(), 1005);
    EXPECT_EQ(info->GetMessageLabel()->GetTextId().GetRequested(), 7);
}

} // namespace
