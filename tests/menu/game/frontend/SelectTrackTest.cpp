// The track screen (the stored choice it opens on, locks of tracks and of
// the reverse direction, what select stores, lists with ids it cannot
// show) and the role screen (its pictures from the role ini, the category
// it stores or clears).
#include "menu/game/frontend/ChoiceScreensTestSupport.h"

#include "engine/scene/NiTexturingProperty.h"
#include "menu/framework/controls/VoskMenuControlCarousel.h"
#include "menu/game/frontend/WinSelectRole.h"
#include "menu/game/frontend/WinSelectTrack.h"

namespace {

using namespace choicescreens_test;

// Fixture for the track screen. A test calls Start with the ids for the order list, then OpenAt to
// set the stored choice and open the screen. The stored index holds track and direction in one
// number: track id minus 1, plus 20 for reverse, so track 6 is 5 forward and 25 reverse.
class SelectTrackTest : public ChoiceScreensTest {
protected:
    void SetUp() override
    {
        // Set ahead of the base SetUp so the value is in place when that runs; id 9 lies above it
        // on purpose in a later test.
        tracks = 7;
        ChoiceScreensTest::SetUp();
        SaveMenuScene(
            "ScrSelectTrack.nif",
            {Window("WinSelectTrack", {Control("ControlCarouselText", "CrsSelectTrack", Shown()),
                                       Control("ControlCarouselText", "CrsSelectTime", Shown(3)),
                                       Control("ControlCarouselText", "CrsSelectDirection", Shown(2)),
                                       Control("ControlForm", "FrmSelectTrack", Shown()),
                                       Control("ControlLabel", "LblLocked", Shown())})});
    }
    void TearDown() override
    {
        // The screen was built on the menu, so it is let go before the base class takes its own
        // things down.
        screen = nullptr;
        ChoiceScreensTest::TearDown();
    }
    // The game with the [order] "tracks" list.
    void Start(const char* order)
    {
        StartFrontEnd(std::string("[order]\r\ntracks=") + order + "\r\n");
        screen = new CWinSelectTrack(menu.Get());
    }
    CAppGameData& Game() { return data->GetGameData(); }
    // Both values have to be in the game data before Open, because the screen picks its track,
    // direction and lock state from them as it opens.
    void OpenAt(std::uint32_t index, bool reverseLock)
    {
        Game().GetQuickRace().m_uiTrackIndex = index;
        Game().SetReverseLock(reverseLock ? 1 : 0);
        Open(screen.Get());
    }
    // Leaves through Escape and waits for the end, so the next case of a loop can open the same
    // screen object again.
    void Back()
    {
        Tap(KEYB_ESC);
        RunUntilFinished(screen.Get());
        EXPECT_EQ(screen->GetResult(), CWinSelectTrack::RESULT_BACK);
    }

    CVoskRCPtr<CWinSelectTrack> screen;
};

TEST_F(SelectTrackTest, OpensOnTheStoredTrackAndDirection)
{
    Start("1,2,6,7");
    // Index 25 is 20 + 5, so it opens on track 6 in reverse; 5 is the same track forward. Index 3
    // means track 4, which the list lacks, so the screen falls back to track 1.
    const struct {
        std::uint32_t index;
        bool reverseLock;
        std::int32_t track;
        std::int32_t direction;
        bool directionShown;
    } cases[] = {{25, false, 6, 1, true},
                 {5, false, 6, 0, true},
                 {0, false, 1, 0, true},
                 // Not in the list: the first track.
                 {3, false, 1, 0, true},
                 // The reverse lock forces forward and hides the choice.
                 {25, true, 6, 0, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.index);
        OpenAt(c.index, c.reverseLock);
        EXPECT_EQ(screen->GetCurrentTrackId(), c.track);
        EXPECT_EQ(Item(screen.Get(), "CrsSelectDirection"), c.direction);
        EXPECT_EQ(Visible(screen.Get(), "CrsSelectDirection"), c.directionShown);
        Back();
    }
}

TEST_F(SelectTrackTest, LockedTracksAndDirectionsAreDenied)
{
    Start("1,2,6");
    // Track 2 is locked: forward, and reverse even without the reverse lock.
    Game().SetTrackLocked(1, 1);
    // The lock takes a zero-based track index, so 1 means track 2. Stored indexes 1 and 21 are its
    // two directions, and both must read as locked.
    const struct {
        std::uint32_t index;
        bool reverseLock;
        bool locked;
    } cases[] = {
        {1, false, true}, {21, false, true}, {0, false, false}, {20, false, false}, {5, true, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.index);
        OpenAt(c.index, c.reverseLock);
        EXPECT_EQ(screen->IsLocked(), c.locked);
        EXPECT_EQ(Visible(screen.Get(), "LblLocked"), c.locked);
        EXPECT_EQ(Visible(screen.Get(), "FrmSelectTrack"), !c.locked);
        Back();
    }
    // With the reverse lock held a reverse choice is locked too.
    Game().SetReverseLock(1);
    Game().GetQuickRace().m_uiTrackIndex = 0;
    Open(screen.Get());
    // With the lock held the screen opens on forward and hides the direction control, so the test
    // sets the reverse item on the carousel directly.
    SetItem(screen.Get(), "CrsSelectDirection", 1);
    EXPECT_TRUE(screen->IsLocked());
    // Select on a locked choice is denied and the screen stays.
    SetItem(screen.Get(), "CrsSelectTrack", 1);
    SetItem(screen.Get(), "CrsSelectDirection", 0);
    const int denied = Plays("Denied");
    Tap(KEYB_RETURN);
    Frames(menu.Get(), 5);
    EXPECT_EQ(Plays("Denied"), denied + 1);
    EXPECT_FALSE(screen->IsFinished());
    EXPECT_EQ(Game().GetQuickRace().m_uiTrackIndex, 0u);
}

TEST_F(SelectTrackTest, SelectStoresTrackDirectionAndTime)
{
    Start("1,2,6");
    OpenAt(0, false);
    // Item 2 of the list 1,2,6 is track 6 and direction item 1 is reverse, so the stored index
    // becomes 6 - 1 + 20 = 25.
    SetItem(screen.Get(), "CrsSelectTrack", 2);
    SetItem(screen.Get(), "CrsSelectDirection", 1);
    SetItem(screen.Get(), "CrsSelectTime", 2);
    Tap(KEYB_RETURN);
    RunUntilFinished(screen.Get());
    EXPECT_EQ(screen->GetResult(), CWinSelectTrack::RESULT_CHOSEN);
    EXPECT_EQ(Game().GetQuickRace().m_uiTrackIndex, 25u);
    EXPECT_EQ(Game().GetQuickRace().m_uiTimeOfDay, 2u);
    EXPECT_EQ(Plays("Confirm"), 1);
}

TEST_F(SelectTrackTest, ListsWithIdsTheScreenCannotShow)
{
    // 20 and above (the menu keeps pictures for 1..19) and 0 are left out;
    // 9 has no Track record: no name, and it cannot be chosen.
    Start("0,20,1,9,25");
    OpenAt(0, false);
    // Ids 1 and 9 remain, in list order. The ASSERT guards the checks below, which use item 1.
    ASSERT_EQ(screen->GetTrackIds().GetSize(), 2u);
    auto* carousel = Field(screen.Get(), "CrsSelectTrack")->GetControlAs<CVoskMenuControlCarouselText>();
    ASSERT_TRUE(carousel);
    EXPECT_EQ(carousel->GetItemCount().GetRequested(), 2);
    EXPECT_EQ(carousel->GetItemTextId(1), -1);
    SetItem(screen.Get(), "CrsSelectTrack", 1);
    EXPECT_EQ(screen->GetCurrentTrackId(), 9);
    // Without a record track 9 counts as locked, so Return takes the same denied path as for a
    // locked track.
    EXPECT_TRUE(screen->IsLocked());
    Tap(KEYB_RETURN);
    Frames(menu.Get(), 5);
    EXPECT_FALSE(screen->IsFinished());
    EXPECT_EQ(Plays("Denied"), 1);
    Back();
}

TEST_F(SelectTrackTest, AnEmptyListAcceptsOnlyBack)
{
    Start("");
    OpenAt(25, false);
    // Id 0 means that no track is current; it cannot clash with a listed one, as a 0 in the list
    // is left out.
    EXPECT_EQ(screen->GetCurrentTrackId(), 0);
    for (std::int32_t key : {KEYB_RIGHT, KEYB_LEFT, KEYB_RETURN})
        Tap(key);
    Frames(menu.Get(), 5);
    EXPECT_FALSE(screen->IsFinished());
    EXPECT_EQ(Game().GetQuickRace().m_uiTrackIndex, 25u);
    Back();
}

class SelectRoleTest : public ChoiceScreensTest {
protected:
    void SetUp() override
    {
        ChoiceScreensTest::SetUp();
        SaveMenuScene("ScrSelectRole.nif",
                      {Window("WinSelectRole", {Control("ControlCarouselText", "CrsSelectRole", Shown(2)),
                                                Control("ControlForm", "FrmSelectRole", Shown())})});
        SavePicture("data/MenuNif/ImgPolice.nif");
        SavePicture("data/MenuNif/ImgFugitive.nif");
    }
    void TearDown() override
    {
        screen = nullptr;
        ChoiceScreensTest::TearDown();
    }
    // The ini has to be on disk before the screen is made and opened, since the picture names come
    // from it.
    void Start(const std::string& roleIni)
    {
        if (!roleIni.empty())
            WriteFile("data/MenuIni/ScrSelectRole.ini", roleIni);
        StartFrontEnd("");
        screen = new CWinSelectRole(menu.Get());
        Open(screen.Get());
    }
    // Null means the form shows no picture. The tests compare the pointer itself to tell one
    // picture from another.
    NiTexturingProperty* Picture() const
    {
        CVoskMenuControl* frame = Field(screen.Get(), "FrmSelectRole")->GetControl();
        return static_cast<NiTexturingProperty*>(frame->GetSceneNode()->GetProperty(NiProperty::TEXTURING));
    }

    CVoskRCPtr<CWinSelectRole> screen;
};

TEST_F(SelectRoleTest, PicturesFollowTheRoleAndSelectStoresItsCategory)
{
    Start("[Role nifs]\ncount=2\n0=ImgPolice.nif\n1=ImgFugitive.nif\n");
    ASSERT_EQ(screen->GetPictureCount(), 2u);
    NiTexturingProperty* police = Picture();
    ASSERT_TRUE(police);
    SetItem(screen.Get(), "CrsSelectRole", 1);
    ASSERT_TRUE(Picture());
    EXPECT_NE(Picture(), police);
    Tap(KEYB_RETURN);
    RunUntilFinished(screen.Get());
    EXPECT_EQ(screen->GetResult(), CWinSelectRole::RESULT_CHOSEN);
    // The role is stored as a category value, not as the item number: item 1 gives 4.
    EXPECT_EQ(data->GetGameData().GetQuickRace().m_uiRole, 4u);
    // Opened again: the police, and back clears the category.
    Open(screen.Get());
    EXPECT_EQ(Picture(), police);
    Tap(KEYB_ESC);
    RunUntilFinished(screen.Get());
    EXPECT_EQ(screen->GetResult(), CWinSelectRole::RESULT_BACK);
    EXPECT_EQ(data->GetGameData().GetQuickRace().m_uiRole, 0u);
}

TEST_F(SelectRoleTest, ARoleIniWithCountZeroShowsNoPicture)
{
    // The count decides how many names are used: entry 0 names a picture that exists, yet it is
    // left alone.
    Start("[Role nifs]\ncount=0\n0=ImgPolice.nif\n");
    EXPECT_EQ(screen->GetPictureCount(), 0u);
    EXPECT_EQ(Picture(), nullptr);
}

TEST_F(SelectRoleTest, AHugeCountIsCappedAndNamesOutsideTheDataLoadNothing)
{
    // ImgPolice.nif does exist in data/MenuNif, so the first name would lead to a real picture if
    // it were followed; a null picture shows that the name itself is refused. The count of 100000
    // comes down to 2, as many as the role carousel has items.
    Start("[Role nifs]\ncount=100000\n0=../MenuNif/ImgPolice.nif\n1=/etc/passwd\n");
    EXPECT_EQ(screen->GetPictureCount(), 2u);
    EXPECT_EQ(Picture(), nullptr);
    SetItem(screen.Get(), "CrsSelectRole", 1);
    EXPECT_EQ(Picture(), nullptr);
}

} // namespace
