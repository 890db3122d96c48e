// Carousels: the plain carousel's item states and short way round, the
// simple carousel's strip scrolled frame by frame (wrap, hurry, odd frame
// counts and scroll times), the text carousel's item texts, and the pointer
// pick.
#include "menu/framework/controls/RichControlTestSupport.h"
#include "menu/framework/controls/VoskMenuControlCarousel.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <utility>
#include <vector>

namespace {

using namespace menu_test;

// Registers the carousel types and opens a window with the one field CrsA, so a test that needs
// several carousels makes them one after another under that name. Tests drive a carousel by
// presses or direct sets, let time pass with Run, then compare the requested item, the committed
// item and the times the strip was given.
class MenuCarouselTest : public RichControlFixture {
protected:
    MenuCarouselTest()
    {
        // The type members are set by their own initialisers, which run before this body, so they
        // can be registered here.
        for (CVoskMenuControlType* type : {plainType, simpleType, textType})
            level->RegisterGameObjectType(type);
        Window({"CrsA"});
    }
    // A simple carousel of count items, 10 frames each, on the strip "Strip".
    // Animations of its own move the strip too (it lies below the control's
    // node): only the click test gives it some.
    CVoskMenuControlCarouselSimple* Simple(int count, const std::string& more = "",
                                           const std::string& animations = "")
    {
        // The name Strip has to agree in three places: the Carousel property, the list of child
        // nodes to make, and the lookup below.
        auto* carousel = Make<CVoskMenuControlCarouselSimple>(
            simpleType, "CrsA",
            "Carousel=Strip\r\nFramesPerItem=10\r\nItemCount=" + std::to_string(count) + "\r\n" + more,
            animations, {"Strip"});
        strip = Child(carousel, "Strip");
        return carousel;
    }
    // Thirty frames make a second, so frame 30 is 1.0 and frame 32 about 1.067.
    static float FrameTime(int frame) { return static_cast<float>(frame / 30.0); }

    CVoskMenuControlType* plainType = new CVoskMenuControlCarouselType;
    CVoskMenuControlType* simpleType = new CVoskMenuControlCarouselSimpleType;
    CVoskMenuControlType* textType = new CVoskMenuControlCarouselTextType;
    // Belongs to the carousel that Simple made last, and is null until Simple has run.
    TimedNode* strip = nullptr;
};

TEST_F(MenuCarouselTest, PlainCarouselWrapsInOneStepAndStopsAtItsEndsWithoutLooping)
{
    auto* carousel = Make<CVoskMenuControlCarousel>(plainType, "CrsA", "ItemCount=5\r\n",
                                                    "Focussed_ITEM0_TO_Focussed_ITEM4=0,10\r\nFocussed_ITEM4="
                                                    "10,20\r\nFocussed_ITEM4_TO_Focussed_ITEM3=20,30\r\n"
                                                    "Focussed_ITEM3=30,40\r\n");
    FocusNow(carousel);
    // Watching starts once the focus is given, so the list compared below begins with the change
    // of item.
    watched = {carousel->GetAnimationManager()};
    // Left of item 0 is ItemCount - 1 = 4, reached in one change and not by way of 3, 2 and 1.
    EXPECT_TRUE(carousel->OnActionPressed(CVoskMenuControl::ACTION_LEFT, 0));
    EXPECT_EQ(carousel->GetCurrentItem().GetRequested(), 4);
    // One second is enough for the ten-frame change, a third of a second at 30 frames a second,
    // and for the idle of item 4 to start.
    Run(0.1f, 10);
    EXPECT_EQ(played, (std::vector<std::string>{"Focussed_ITEM0_TO_Focussed_ITEM4", "Focussed_ITEM4"}));
    EXPECT_EQ(carousel->GetCurrentItem().GetCommitted(), 4);

    // 4 to 1 the short way round, 0 on the way: each step its own change.
    carousel->StepTo(1);
    // 4 to 0 to 1 is two steps against three the other way, and each step puts two entries in the
    // queue.
    EXPECT_EQ(carousel->GetAnimationManager()->GetQueueCount(), 4u);

    // Sets made in immediate mode take effect at once. The mode goes off again before the press,
    // so that a wrongly allowed step would show up in the queue.
    level->SetImmediate(true);
    carousel->GetLooping().Set(false);
    carousel->GetCurrentItem().Set(4);
    level->SetImmediate(false);
    // Entries of the earlier steps may still be waiting, so the press is judged by an unchanged
    // count and not by zero.
    const std::uint32_t queued = carousel->GetAnimationManager()->GetQueueCount();
    // The press counts as handled even though there is nowhere to go.
    EXPECT_TRUE(carousel->OnActionPressed(CVoskMenuControl::ACTION_RIGHT, 0));
    EXPECT_EQ(carousel->GetCurrentItem().GetRequested(), 4);
    EXPECT_EQ(carousel->GetAnimationManager()->GetQueueCount(), queued);

    VoskString state;
    level->SetImmediate(true);
    carousel->SetVisible(false);
    // A hidden carousel's state name carries no item number, although the item is still 4.
    carousel->GetStateName(state, CVoskMenuControl::TARGET);
    EXPECT_STREQ(state.GetChars(), "Invisible");
}

TEST_F(MenuCarouselTest, LongStepRunsReachTheirTarget)
{
    struct Case {
        const char* looping;
        int target;
    };
    // Without looping the target is 90000 single steps away. With looping, 50000 of 100000 items
    // is exactly half way round, the longest distance the short way can have.
    for (const Case& c : {Case{"Looping=0\r\n", 90000}, Case{"Looping=1\r\n", 50000}}) {
        controls.clear();
        auto* carousel = Make<CVoskMenuControlCarousel>(plainType, "CrsA",
                                                        std::string("ItemCount=100000\r\n") + c.looping);
        carousel->StepTo(c.target);
        // There are only 20 updates for tens of thousands of steps. This carousel has no
        // animations to wait for, so many steps must finish within one update.
        Run(0.1f, 20);
        EXPECT_EQ(carousel->GetCurrentItem().GetRequested(), c.target) << c.looping;
        EXPECT_EQ(carousel->GetCurrentItem().GetCommitted(), c.target) << c.looping;
        EXPECT_EQ(carousel->GetAnimationManager()->GetQueueCount(), 0u) << c.looping;
        level->RemoveGameObject(carousel);
    }
}

TEST_F(MenuCarouselTest, SimpleCarouselScrollsTheShortWayOverTheExtraPosition)
{
    auto* carousel = Simple(4);
    level->SetImmediate(true);
    carousel->GetCurrentItem().Set(3);
    level->SetImmediate(false);
    Run(0.02f);
    EXPECT_FLOAT_EQ(strip->Last(), FrameTime(30));

    // 3 -> 0 plays frames 30 to 40 (the extra position) in 0.1 s, two
    // frames each 0.02 s, then holds 0.
    strip->times.clear();
    carousel->OnActionPressed(CVoskMenuControl::ACTION_RIGHT, 0);
    // Four updates show frames 32, 34, 36 and 38. At 0.08 s of 0.1 s the step is still running, so
    // item 3 stays committed.
    Run(0.02f, 4);
    EXPECT_NEAR(strip->times.front(), FrameTime(32), 1e-5f);
    EXPECT_GT(strip->Last(), FrameTime(30));
    EXPECT_LT(strip->Last(), FrameTime(40) + 1e-4f);
    EXPECT_EQ(carousel->GetCurrentItem().GetCommitted(), 3);
    // The step ends within these updates, and the strip goes from the extra position at frame 40
    // to frame 0, the place of item 0.
    Run(0.02f, 3);
    EXPECT_FLOAT_EQ(strip->Last(), 0.0f);
    EXPECT_EQ(carousel->GetCurrentItem().GetCommitted(), 0);

    // 0 -> 3 with MenuLeft plays 40 down to 30.
    strip->times.clear();
    carousel->OnActionPressed(CVoskMenuControl::ACTION_LEFT, 0);
    Run(0.02f, 8);
    // The way back starts from the extra position and not from frame 0, so the first update shows
    // 40 - 2 = 38.
    EXPECT_NEAR(strip->times.front(), FrameTime(38), 1e-5f);
    EXPECT_FLOAT_EQ(strip->Last(), FrameTime(30));
    EXPECT_EQ(carousel->GetCurrentItem().GetCommitted(), 3);
}

TEST_F(MenuCarouselTest, SimpleCarouselShowsTheItemReadFromItsNodeText)
{
    Simple(4, "CurrentItem=3\r\n");
    // A single update must put the strip at 3 * 10 = 30 frames, with no scroll from item 0.
    Run(0.02f);
    EXPECT_FLOAT_EQ(strip->Last(), FrameTime(30));
}

TEST_F(MenuCarouselTest, QuickStepsHurryWhileFourOrMoreRequestsWait)
{
    auto* carousel = Simple(8);
    Run(0.01f);
    // No update runs between the presses, so all six steps are waiting when the first one starts.
    // With eight items none of them wraps, and the strip time only rises from step to step.
    for (int i = 0; i < 6; ++i)
        carousel->OnActionPressed(CVoskMenuControl::ACTION_RIGHT, 0);
    // Each step is 10 frames in 0.1 s; with its idle behind it, four steps
    // wait behind the first four (double speed), the last two play at
    // normal speed: about 4 x 0.05 + 2 x 0.1 s.
    std::vector<std::pair<int, float>> samples; // committed item, strip time
    // The limit of 200 samples, 2 s, ends the loop if item 6 is never committed. The upper bound
    // below then fails.
    while (carousel->GetCurrentItem().GetCommitted() != 6 && samples.size() < 200) {
        Run(0.01f);
        samples.emplace_back(carousel->GetCurrentItem().GetCommitted(), strip->Last());
    }
    // 0.4 s in updates of 0.01 s is 40 samples; the few above that allow for time lost where one
    // step meets the next.
    EXPECT_GE(samples.size(), 40u);
    EXPECT_LE(samples.size(), 46u);
    // Strip frames per 0.01 s frame while the step from item committed plays.
    auto rate = [&samples](int committed) {
        // Both samples must lie within the same step and rise, so a pair that spans a commit is
        // passed over. A step without such a pair gives 0 and fails the comparison.
        for (std::size_t i = 1; i < samples.size(); ++i)
            if (samples[i - 1].first == committed && samples[i].first == committed &&
                samples[i].second > samples[i - 1].second)
                return (samples[i].second - samples[i - 1].second) * 30.0f;
        return 0.0f;
    };
    EXPECT_NEAR(rate(0), 2.0f, 1e-3f);
    // Behind step 3 wait its idle and two more steps with theirs, five entries, so it still
    // hurries. Behind step 5 only its idle is left.
    EXPECT_NEAR(rate(3), 2.0f, 1e-3f);
    EXPECT_NEAR(rate(5), 1.0f, 1e-3f);
}

TEST_F(MenuCarouselTest, StepsPlayTheirClickEvenWhenTheItemStays)
{
    // With no items there is nothing to step to, which leaves the click animations as the only
    // effect of a press.
    auto* carousel = Simple(0, "", "ClickLeft=0,5\r\nClickRight=5,10\r\n");
    watched = {carousel->GetAnimationManager()};
    FocusNow(carousel);
    EXPECT_TRUE(carousel->OnActionPressed(CVoskMenuControl::ACTION_RIGHT, 0));
    EXPECT_TRUE(carousel->OnActionPressed(CVoskMenuControl::ACTION_LEFT, 0));
    Run(0.1f, 5);
    EXPECT_EQ(carousel->GetCurrentItem().GetRequested(), 0);
    EXPECT_TRUE(Played("ClickRight"));
    EXPECT_TRUE(Played("ClickLeft"));
}

TEST_F(MenuCarouselTest, OddFramesAndScrollTimesStillCommitTheStep)
{
    struct Case {
        const char* settings;
        bool stripMoves;
    };
    // At 2000000000 frames each, item 1 still fits a 32-bit int but item 2 would lie at
    // 4000000000. Zero or negative frames leave the strip still, yet the step has to commit.
    for (const Case& c : {Case{"ScrollTime=-50\r\n", true}, Case{"FramesPerItem=0\r\n", false},
                          Case{"FramesPerItem=-3\r\n", false}, Case{"FramesPerItem=2000000000\r\n", true}}) {
        controls.clear();
        auto* carousel = Simple(4, c.settings);
        Run(0.01f);
        // Drops the times of the starting position, so that stripMoves is judged only by what the
        // press causes.
        strip->times.clear();
        carousel->OnActionPressed(CVoskMenuControl::ACTION_RIGHT, 0);
        // 20 s is far too short for 2000000000 frames at 30 a second, so the step has to keep to a
        // scroll time whatever its frame count.
        Run(0.1f, 200);
        EXPECT_EQ(carousel->GetCurrentItem().GetCommitted(), 1) << c.settings;
        EXPECT_EQ(!strip->times.empty(), c.stripMoves) << c.settings;
        EXPECT_EQ(carousel->GetCarouselAnimations()->GetQueueCount(), 0u) << c.settings;
        level->RemoveGameObject(carousel);
    }
}

TEST_F(MenuCarouselTest, PointerPicksTheItemOfTheNodeUnderThePointer)
{
    auto* carousel = Simple(4);
    level->SetPointerText(VoskString("[Mouse]\r\nItem=2\r\n"));
    // The result is false although the item is picked and the focus taken, so it does not tell
    // whether the pointer hit an item.
    EXPECT_FALSE(carousel->OnPointerPressed(0, 0, 0));
    EXPECT_EQ(carousel->GetCurrentItem().GetRequested(), 2);
    EXPECT_EQ(window->GetFocus(), carousel);

    for (const char* text :
         {"[Mouse]\r\nItem=7\r\n", "[Mouse]\r\nItem=-1\r\n", "[Other]\r\nItem=1\r\n", ""}) {
        // Item 2 from the pick above must survive each text: 7 and -1 lie outside 0 to 3, and an
        // Item under another section does not count.
        level->SetPointerText(VoskString(text));
        carousel->OnPointerPressed(0, 0, 0);
        EXPECT_EQ(carousel->GetCurrentItem().GetRequested(), 2) << text;
    }
}

TEST_F(MenuCarouselTest, TextCarouselShowsTheItemText)
{
    // Item 2 has a text id in place of a text. The state name here holds no item number, so a
    // change of item plays Focussed_TO_Focussed.
    auto* carousel = Make<CVoskMenuControlCarouselText>(
        textType, "CrsA", "ItemCount=3\r\nText0=Red\r\nText1=Green\r\nTextID2=12\r\nTextNode=Txt\r\n",
        "Focussed_TO_Focussed=0,5\r\nClickRight=5,10\r\n", {"Txt"});
    watched = {carousel->GetAnimationManager()};
    EXPECT_STREQ(carousel->GetGenerator().GetSettings().sText.GetChars(), "Red");
    FocusNow(carousel);
    carousel->OnActionPressed(CVoskMenuControl::ACTION_RIGHT, 0);
    // The text changes with the request, before any time has passed.
    EXPECT_STREQ(carousel->GetGenerator().GetSettings().sText.GetChars(), "Green");
    Run(0.1f, 5);
    EXPECT_EQ(played, (std::vector<std::string>{"Focussed_TO_Focussed", "ClickRight"}));
    carousel->OnActionPressed(CVoskMenuControl::ACTION_RIGHT, 0);
    EXPECT_EQ(carousel->GetGenerator().GetSettings().iTextId, 12);

    carousel->SetCurrentItem(7); // not an item: ignored
    EXPECT_EQ(carousel->GetCurrentItem().GetRequested(), 2);
    // An item without a text (a node text can set any number) shows none.
    level->SetImmediate(true);
    // A direct set skips the range check that SetCurrentItem makes, so the text update itself has
    // to cope with item 9.
    carousel->GetCurrentItem().Set(9);
    carousel->UpdateText();
    EXPECT_STREQ(carousel->GetGenerator().GetSettings().sText.GetChars(), "");
    // The id 12 of the item before must be cleared too, or its text would stay in the settings.
    EXPECT_EQ(carousel->GetGenerator().GetSettings().iTextId, -1);
}

TEST_F(MenuCarouselTest, TextCarouselReadsTextsForAtMostTheArrayLimit)
{
    LogCapture log;
    for (const char* count : {"0", "-4", "100000"}) {
        auto* carousel = Make<CVoskMenuControlCarouselText>(
            textType, "CrsA", std::string("Text0=Red\r\nItemCount=") + count + "\r\n");
        // Only "100000" begins with a 1. It is held to 65535, the largest 16-bit unsigned value,
        // while 0 and -4 read no texts at all.
        const std::uint32_t expected = count[0] == '1' ? 65535u : 0u;
        EXPECT_EQ(carousel->GetItemTextCount(), expected) << count;
        EXPECT_STREQ(carousel->GetGenerator().GetSettings().sText.GetChars(), count[0] == '1' ? "Red" : "")
            << count;
        // Nothing is compared after this press: it has to get through even when no item has a
        // text.
        carousel->OnActionPressed(CVoskMenuControl::ACTION_RIGHT, 0);
        level->RemoveGameObject(carousel);
    }
    // The message gives the count that was asked for, not the one that was kept.
    EXPECT_TRUE(log.Contains("100000 items"));
}

} // namespace
