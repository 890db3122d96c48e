// The racer set-up: which carousels each play mode shows and which items it
// takes from the saved settings, and what select and back store.
#include "menu/game/frontend/ChoiceScreensTestSupport.h"

#include "menu/game/frontend/WinRacerSetup.h"

namespace {

using namespace choicescreens_test;

// The order matters: in the first test, the same index picks a name here, a character of the shown
// string and an entry of the items array.
constexpr const char* kNames[] = {"CrsLaps",   "CrsDifficulty", "CrsDamage", "CrsTraffic",
                                  "CrsPolice", "CrsGhostCar",   "CrsCatchup"};

class RacerSetupTest : public ChoiceScreensTest {
protected:
    void SetUp() override
    {
        ChoiceScreensTest::SetUp();
        SaveMenuScene("ScrRacerSetup.nif",
                      {Window("WinRacerSetup", {Control("ControlCarouselText", "CrsLaps", Shown(6)),
                                                Control("ControlCarouselText", "CrsDifficulty", Shown(3)),
                                                Control("ControlCarouselText", "CrsDamage", Shown(2)),
                                                Control("ControlCarouselText", "CrsTraffic", Shown(2)),
                                                Control("ControlCarouselText", "CrsPolice", Shown(2)),
                                                Control("ControlCarouselText", "CrsGhostCar", Shown(2)),
                                                Control("ControlCarouselText", "CrsCatchup", Shown(2))})});
        StartFrontEnd("");
        screen = new CWinRacerSetup(menu.Get());
    }
    void TearDown() override
    {
        // The screen was built on the menu, so its reference is dropped before the base fixture
        // tears down.
        screen = nullptr;
        ChoiceScreensTest::TearDown();
    }
    CAppGameDataQuickRace& Quick() { return data->GetGameData().GetQuickRace(); }
    // Both modes are written to the quick race before the screen opens, because what it shows and
    // the items it opens on depend on them.
    void OpenFor(bool twoPlayers, std::uint32_t mode)
    {
        Quick().m_uiPlayerMode = twoPlayers ? 1 : 0;
        Quick().m_uiPlayMode = mode;
        Open(screen.Get());
    }

    CVoskRCPtr<CWinRacerSetup> screen;
};

// Items are checked on hidden carousels too. In the row for one player and mode 3, ".x.x..." shows
// only difficulty and traffic, yet laps must still hold the stored 3 and catch-up must be on 1.
TEST_F(RacerSetupTest, PlayModesShowTheirCarouselsWithTheStoredItems)
{
    // Carousels in the order laps, difficulty, damage, traffic, police,
    // ghost car, catch-up: "x" shown; the items the screen opens on.
    const struct {
        bool twoPlayers;
        std::uint32_t mode;
        const char* shown;
        int items[7];
    } cases[] = {
        {false, 0, "x.xx...", {3, 2, 1, 1, 0, 0, 0}}, {false, 1, "x..x.x.", {3, 2, 0, 1, 0, 1, 0}},
        {false, 3, ".x.x...", {3, 2, 0, 0, 0, 0, 1}}, {true, 2, "x.x...x", {3, 2, 1, 0, 0, 0, 1}},
        {true, 3, ".x.....", {3, 2, 0, 0, 0, 0, 1}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.twoPlayers) + " " + std::to_string(c.mode));
        // Start each case from default values, so that nothing the previous case left behind can
        // decide which items appear.
        Quick() = CAppGameDataQuickRace();
        Quick().m_uiLapChoice = 3;
        Quick().m_uiCopTimeChoice = 2;
        OpenFor(c.twoPlayers, c.mode);
        for (int i = 0; i < 7; ++i) {
            SCOPED_TRACE(kNames[i]);
            EXPECT_EQ(Visible(screen.Get(), kNames[i]), c.shown[i] == 'x');
            EXPECT_EQ(Item(screen.Get(), kNames[i]), c.items[i]);
        }
        // One screen object serves all the cases, so it has to finish before the next one opens it
        // again.
        Tap(KEYB_ESC);
        RunUntilFinished(screen.Get());
    }
}

// Every case sets the same items, so differences in the stored values come from the mode. Laps
// item 2 is stored as 2 outside mode 3, while mode 3 stores 4 for one player and 0 for two.
// Traffic item 1 is stored as 1 for one player, but as 0 for two, where its carousel is hidden.
TEST_F(RacerSetupTest, SelectStoresWhatIsShownAndChasesTheirLapChoice)
{
    const struct {
        bool twoPlayers;
        std::uint32_t mode;
        std::uint32_t laps;
        std::uint8_t traffic;
    } cases[] = {{false, 0, 2, 1}, {false, 1, 2, 1}, {false, 3, 4, 1}, {true, 2, 2, 0}, {true, 3, 0, 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.twoPlayers) + " " + std::to_string(c.mode));
        Quick() = CAppGameDataQuickRace();
        // Cleared first, so the 1 expected below can only have been written after this point.
        Quick().m_uiSettingA = 0;
        OpenFor(c.twoPlayers, c.mode);
        // Hidden carousels set on: police never counts, traffic only shown.
        SetItem(screen.Get(), "CrsPolice", 1);
        SetItem(screen.Get(), "CrsTraffic", 1);
        // Item 2 differs from both 4 and 0, so a chase that stored the carousel's item would be
        // noticed.
        SetItem(screen.Get(), "CrsLaps", 2);
        SetItem(screen.Get(), "CrsDifficulty", 0);
        Tap(KEYB_RETURN);
        RunUntilFinished(screen.Get());
        EXPECT_EQ(screen->GetResult(), CWinRacerSetup::RESULT_ACCEPTED);
        EXPECT_EQ(Quick().m_uiLapChoice, c.laps);
        EXPECT_EQ(Quick().m_ucPolice, 0);
        EXPECT_EQ(Quick().m_ucTraffic, c.traffic);
        EXPECT_EQ(Quick().m_uiCopTimeChoice, 0u); // the difficulty chosen
        EXPECT_EQ(Quick().m_uiSettingA, 1u);
    }
    // This is a lower bound over the five selects together, not a count for each case.
    EXPECT_GE(Plays("Confirm"), 1);
}

TEST_F(RacerSetupTest, BackStoresNothing)
{
    OpenFor(false, 0);
    // The copy is taken after opening, since OpenFor itself writes the two modes and would
    // otherwise make the comparison fail.
    const CAppGameDataQuickRace before = Quick();
    SetItem(screen.Get(), "CrsLaps", 5);
    SetItem(screen.Get(), "CrsDamage", 0);
    Tap(KEYB_ESC);
    RunUntilFinished(screen.Get());
    EXPECT_EQ(screen->GetResult(), CWinRacerSetup::RESULT_BACK);
    EXPECT_TRUE(Quick() == before);
    EXPECT_EQ(Plays("Cancel"), 1);
}

} // namespace
