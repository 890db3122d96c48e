// The progress screen: its labels follow the card from frame to frame, the
// reset asks first (and nothing without a card), and a confirmed reset is
// saved through the memory-card window, also with saving switched off.
#include "menu/game/FakeMemoryCard.h"
#include "menu/game/MenuGameTestSupport.h"

#include "app/frame/AppGameServices.h"
#include "app/frame/AppSettingsFile.h"
#include "foundation/VoskLanguage.h"
#include "gamedata/AppDataManager.h"
#include "gamedata/GameDataTestTables.h"
#include "menu/framework/controls/VoskMenuControlLabel.h"
#include "menu/game/WinMemoryCard.h"
#include "menu/game/WinPopups.h"
#include "menu/game/WinProgress.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace {

using namespace menugame_test;

// Runs a real CWinProgress as the sub-state of a menu state, with a FakeMemoryCard as its card,
// and moves it on frame by frame. SetUp writes the scenes, texts and settings before the
// application starts, then puts known values into the game data and opens the screen. The tests
// change the fake card or the game data between frames, press keys through Tap and read the
// results back through Label and the fake's save counter. A change shows once a frame has run, so
// each check comes after one.
class ProgressScreenTest : public MenuGameTest {
protected:
    void SetUp() override
    {
        MenuGameTest::SetUp();
        SaveStandingScenes();
        SavePopupScenes();
        SaveMenuScene("PupMemoryCard.nif", {Window("WinMemoryCard", {Control("ControlLabel", "LblInfo")})});
        SaveMenuScene(
            "ScrLoadSave.nif",
            {Window("WinProgress", {Control("ControlButton", "BtnReset", "[Properties]\r\nVisible=1\r\n"),
                                    Control("ControlLabel", "LblCompletedValue"),
                                    Control("ControlLabel", "LblTimePlayedValue")})});
        // The text is a printf pattern: %d takes the completion and %% prints one percent sign, so
        // 42 becomes "42% done".
        WriteFile("data/TextLanguage/Langstrings.INI", "[Text]\n2218=%d%% done\n");
        // Short message times let a save end well within the 500 frames RunSave allows.
        WriteFile("Korvu04.ini",
                  "[MemoryCardPC]\nMessageTime=0.1\nActionMessageTime=0.1\nActionDelayTime=0.05\n");
        data = StartGameDataApp();
        ASSERT_TRUE(data);
        data->GetGameData().GetInfo().m_uiCompletion = 42;
        // 3725 s is 1 * 3600 + 2 * 60 + 5, which the label must show as "01:02:05".
        data->GetGameData().GetInfo().m_fPlayTime = 3725.0f;
        menu = new CAppStateMenu(VoskString("Menu"), 0);
        menu->Start();
        menu->CreatePopups();
        card = new FakeMemoryCard;
        screen = new CWinProgress(menu.Get());
        // The card is handed over before the screen becomes the sub-state, so its first updates
        // already ask the fake.
        screen->SetCard(card.Get());
        menu->SetSubState(screen.Get());
        Frames(menu.Get(), 3);
        ASSERT_EQ(screen->GetWindowState(), CAppStateWindowBase::WINDOW_OPEN);
    }
    void TearDown() override
    {
        // The references go before the base class takes the application down, the screen ahead of
        // the menu it was built with.
        screen = nullptr;
        menu = nullptr;
        card = nullptr;
        CVoskLanguage::GetInstance().Clear();
        MenuGameTest::TearDown();
        // The services and the settings folder are set outside the fixture object, so they are put
        // back to empty values or they would carry over into the next test.
        SetAppGameServices(SAppGameServices());
        AppSetSettingsFolder(VoskString());
    }

    // Reads the text last requested of the label. A missing field or one of another type gives
    // "(none)", so a wrong scene fails as a text mismatch instead of a null access.
    std::string Label(const char* name) const
    {
        CVoskMenuControlField* field = screen->GetMenuWindow()->FindControlField(name);
        auto* label = field ? field->GetControlAs<CVoskMenuControlLabel>() : nullptr;
        return label ? label->GetText().GetRequested().GetChars() : "(none)";
    }
    void Tap(std::int32_t key) { MenuGameTest::Tap(menu.Get(), key); }
    // Runs until the reset's save is over (capped).
    void RunSave()
    {
        // Both conditions count: the save may be over while the card window is still up as the
        // sub-state. With the cap a save that never ends fails the assertion below instead of
        // hanging the run.
        for (int i = 0; i < 500 && (screen->IsSavePending() || screen->GetSubState()); ++i)
            Frame(menu.Get());
        ASSERT_FALSE(screen->IsSavePending());
    }

    CAppDataManager* data = nullptr;
    CVoskRCPtr<CAppStateMenu> menu;
    CVoskRCPtr<FakeMemoryCard> card;
    CVoskRCPtr<CWinProgress> screen;
};

TEST_F(ProgressScreenTest, LabelsFollowTheCard)
{
    EXPECT_EQ(Label("LblCompletedValue"), "42% done");
    EXPECT_EQ(Label("LblTimePlayedValue"), "01:02:05");
    EXPECT_EQ(data->GetMenuData().m_iCardStatus, CWinProgress::CARD_SAVED_GAME);
    // The first row has a saved game but no card, so presence must be looked at before the save.
    // The last row brings the card back, so the values must return after the dashes.
    const struct {
        bool present;
        bool exists;
        std::int32_t status;
    } cases[] = {{false, true, CWinProgress::CARD_NONE},
                 {true, false, CWinProgress::CARD_NO_SAVED_GAME},
                 {true, true, CWinProgress::CARD_SAVED_GAME}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.status);
        card->present = c.present;
        card->exists = c.exists;
        // One frame has to be enough for the screen and the shared menu data to take the new
        // status.
        Frame(menu.Get());
        EXPECT_EQ(screen->GetShownStatus(), c.status);
        EXPECT_EQ(data->GetMenuData().m_iCardStatus, c.status);
        const bool values = c.status == CWinProgress::CARD_SAVED_GAME;
        EXPECT_EQ(Label("LblCompletedValue"), values ? "42% done" : "-");
        EXPECT_EQ(Label("LblTimePlayedValue"), values ? "01:02:05" : "-");
    }
}

TEST_F(ProgressScreenTest, ResetIsAskedAndSaved)
{
    // Declined: nothing changes.
    Tap(KEYB_RETURN);
    // The question is the menu state's own pop-up, so the screen's sub-state must be that very
    // object.
    CWinYesNo* question = menu->GetYesNoPopup();
    ASSERT_EQ(screen->GetSubState(), question);
    EXPECT_EQ(question->GetQuestionLabel()->GetTextId().GetRequested(), 2210);
    Tap(KEYB_RETURN); // "No"
    Frames(menu.Get(), 2);
    EXPECT_EQ(data->GetGameData().GetInfo().m_uiCompletion, 42u);
    EXPECT_EQ(card->saveCalls, 0);

    // Confirmed with saving switched off: the reset is saved all the same
    // and the player's choice given back.
    for (bool saveEnabled : {false, true}) {
        SCOPED_TRACE(saveEnabled);
        // Set again in each round, as the confirmed reset leaves 0 behind.
        data->GetGameData().GetInfo().m_uiCompletion = 42;
        data->GetMenuData().SetSaveEnabled(saveEnabled);
        // The counter runs on over both rounds, so the check below is against its value here.
        const int saves = card->saveCalls;
        Frames(menu.Get(), 2);
        Tap(KEYB_RETURN);
        ASSERT_EQ(screen->GetSubState(), menu->GetYesNoPopup());
        Frames(menu.Get(), 2);
        ASSERT_EQ(menu->GetYesNoPopup()->GetWindowState(), CAppStateWindowBase::WINDOW_OPEN);
        // The question opens on "No"; one step to the left reaches "Yes". The pop-up has to be
        // open by now to take the key.
        Tap(KEYB_LEFT);
        Tap(KEYB_RETURN); // "Yes"
        Frames(menu.Get(), 2);
        EXPECT_EQ(screen->GetSubState(), screen->GetCardWindow());
        // The game data is cleared as soon as the answer is in, before the save has run to its
        // end.
        EXPECT_EQ(data->GetGameData().GetInfo().m_uiCompletion, 0u);
        RunSave();
        EXPECT_EQ(card->saveCalls, saves + 1);
        EXPECT_EQ(data->GetMenuData().IsSaveEnabled(), saveEnabled);
        EXPECT_EQ(screen->GetWindowState(), CAppStateWindowBase::WINDOW_OPEN);
        Frames(menu.Get(), 2);
        EXPECT_EQ(Label("LblCompletedValue"), "0% done");
    }

    // Without a card the reset asks nothing.
    card->present = false;
    // Lets the screen notice the missing card before the key is pressed.
    Frames(menu.Get(), 2);
    Tap(KEYB_RETURN);
    Frames(menu.Get(), 2);
    EXPECT_EQ(screen->GetSubState(), nullptr);

    // Back closes the screen.
    Tap(KEYB_ESC);
    Frames(menu.Get(), 3);
    EXPECT_TRUE(screen->IsFinished());
}

} // namespace
