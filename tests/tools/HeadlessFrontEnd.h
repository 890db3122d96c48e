// Walks of the whole game's front end on a HeadlessGame (menu mode 0 of the
// demo data set): the fixture that makes the game over its own copy of the
// data set, the first start to the main menu, the wait for a front-end
// screen, and what a screen's labels show.
#pragma once

#include "foundation/VoskLanguage.h"
#include "menu/framework/controls/VoskMenuControlCarousel.h"
#include "menu/framework/controls/VoskMenuControlLabel.h"
#include "menu/framework/text/VoskMenuText.h"
#include "menu/game/AppMenuLevel.h"
#include "menu/game/AppStateVideoPlayer.h"
#include "menu/game/WinMemoryCard.h"
#include "menu/game/WinSplash.h"
#include "menu/game/frontend/AppStateMenuInitialize.h"
#include "support/HeadlessGame.h"
#include "support/TempDirFixture.h"
#include "tools/TestDataSet.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>

// A whole-game test: the demo data set copied into the test's folder and a
// headless game over it (home folder "home") whose frames last frameSeconds.
class HeadlessFrontEndTest : public TempDirTest {
protected:
    explicit HeadlessFrontEndTest(double frameSeconds) : m_dFrameSeconds(frameSeconds) {}

    void SetUp() override
    {
        TempDirTest::SetUp();
        std::string error;
        ASSERT_TRUE(CopyTestDataSet(Dir(), error)) << error;
        HeadlessGame::SOptions options;
        options.m_dFrameSeconds = m_dFrameSeconds;
        game = std::make_unique<HeadlessGame>(Dir() / "home", options);
    }
    void TearDown() override
    {
        game.reset();
        TempDirTest::TearDown();
    }

    std::unique_ptr<HeadlessGame> game;

private:
    double m_dFrameSeconds;
};

// The front end's current window when it shows that screen open; null
// otherwise.
inline CAppStateWindowBase* FrontEndWindowOn(const HeadlessGame& game, std::int32_t screen)
{
    auto* front = game.Find<CAppStateMenuInitialize>();
    auto* window = front ? dynamic_cast<CAppStateWindowBase*>(front->GetSubState()) : nullptr;
    const bool open = front && front->GetScreen() == screen && window &&
                      window->GetWindowState() == CAppStateWindowBase::WINDOW_OPEN;
    return open ? window : nullptr;
}

// A card window's message that waits for the player (a question or a
// notice) taken with select.
inline void AnswerCardMessage(HeadlessGame& game, const CWinMemoryCard& card)
{
    const std::int32_t message = card.GetPendingMessage();
    if (message == CWinMemoryCard::MESSAGE_QUESTION || message == CWinMemoryCard::MESSAGE_ACKNOWLEDGE)
        game.Tap(KEYB_RETURN);
}

// From a first start to the front end's main menu, open: the card window's
// question whether to make a saved game answered yes and its notice taken,
// every video skipped, start pressed on the title screen. False when the
// frames ran out first.
inline bool BootToMainMenu(HeadlessGame& game, std::uint32_t maxFrames)
{
    VoskString skipped;
    const auto boot = [&] {
        if (auto* card = game.Find<CWinMemoryCard>()) {
            AnswerCardMessage(game, *card);
            return false;
        }
        if (auto* player = game.Find<CAppStateVideoPlayer>()) {
            if (player->GetVideoName() != skipped) {
                skipped = player->GetVideoName();
                game.Tap(KEYB_ESC);
            }
            return false;
        }
        if (auto* splash = game.Find<CWinSplash>()) {
            if (splash->GetWindowState() == CAppStateWindowBase::WINDOW_OPEN &&
                splash->GetResult() == CWinSplash::RESULT_WAITING)
                game.Tap(KEYB_RETURN);
            return false;
        }
        return FrontEndWindowOn(game, CAppStateMenuInitialize::SCREEN_MAIN) != nullptr;
    };
    return game.Start() && game.RunUntil(boot, maxFrames);
}

// The control of a window's scene by its control name; null when the
// window binds none of that name.
inline CVoskMenuControl* FindWindowControl(CAppStateWindowBase& window, const char* name)
{
    CAppMenuWindow* menu = window.GetMenuWindow();
    CVoskMenuControlField* field = menu ? menu->FindControlField(name) : nullptr;
    return field ? field->GetControl() : nullptr;
}

// What a label shows: its text, else the language's text of its text id
// ("<no name>" when the window has no such label).
inline std::string ShownText(CAppStateWindowBase& window, const char* name)
{
    auto* label = dynamic_cast<CVoskMenuControlLabel*>(FindWindowControl(window, name));
    if (!label)
        return "<no " + std::string(name) + ">";
    const VoskString& text = label->GetText().GetRequested();
    const std::int32_t id = label->GetTextId().GetRequested();
    return !text.IsEmpty() || id <= 0 ? text.GetChars() : CVoskLanguage::GetInstance().GetText(id).GetChars();
}

// What the text of a node of the window's scene draws, bound to a field or
// not: a label's, a text carousel's current item's or a text node's text
// ("<no name>" when the scene has no such node with a text).
inline std::string DrawnText(CAppStateWindowBase& window, const char* name)
{
    CAppMenuWindow* menu = window.GetMenuWindow();
    NiAVObject* node = menu && menu->GetSceneNode() ? menu->GetSceneNode()->FindByName(name) : nullptr;
    CVoskGameObject* object = node ? CVoskGameObjectNiNodeExtraData::FindGameObject(node) : nullptr;
    if (auto* label = dynamic_cast<CVoskMenuControlLabel*>(object))
        return label->GetGenerator().GetShownText().GetChars();
    if (auto* carousel = dynamic_cast<CVoskMenuControlCarouselText*>(object))
        return carousel->GetGenerator().GetShownText().GetChars();
    if (auto* text = dynamic_cast<CVoskMenuText*>(object))
        return text->GetGenerator().GetShownText().GetChars();
    return "<no " + std::string(name) + ">";
}

// Whether a control of the window is to be shown.
inline bool IsShown(CAppStateWindowBase& window, const char* name)
{
    CVoskMenuControl* control = FindWindowControl(window, name);
    return control && control->GetVisible().GetRequested();
}
