// The quick-start menus: what a first run writes and races, the
// participants of each play mode, "Back" from the options, the choices
// that name no track, car or cop car the tables hold, and a chase whose
// players are gone when its options apply.
#include "menu/game/quickstart/SimpleMenuTestSupport.h"

#include "app/frame/AppGameServices.h"
#include "foundation/VoskIniFile.h"
#include "gamedata/AppDataManager.h"
#include "gamedata/GameRunSettings.h"
#include "menu/flow/AppGameFlowMenus.h"
#include "menu/flow/AppStateFakeGameInitialize.h"
#include "menu/flow/AppStateFakeMenu.h"
#include "menu/game/quickstart/SimpleMenuState.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using namespace simplemenu_test;

// One entry of the run's player list, flattened so that a whole line-up compares in one
// expectation. The braces in the tables below follow this order: {2, 3, 1, 0, 4} is racer 2 in car
// 3 at start position 1, with role 0 and preset 4. Adding or moving a member changes the meaning
// of those tables.
struct Participant {
    std::uint32_t racer;
    std::uint32_t car;
    std::uint32_t position;
    std::uint32_t role;
    std::uint32_t preset;
    bool operator==(const Participant&) const = default;
};

// GoogleTest finds this operator by argument-dependent lookup, so it has to stay in the namespace
// of Participant. Without it a failed comparison would print raw bytes instead of the fields.
std::ostream& operator<<(std::ostream& out, const Participant& p)
{
    return out << "{racer " << p.racer << ", car " << p.car << ", position " << p.position << ", role "
               << p.role << ", preset " << p.preset << "}";
}

class QuickStartMenusTest : public SimpleMenuTest {
protected:
    void SetUp() override
    {
        SimpleMenuTest::SetUp();
        // Tracks 1 and 2, cars 1 to 3 and the cop's car 20, with names.
        WriteFile("data/Common/Track.ini", "[Track]\nTrackCount=2\n[Track0]\nId=1\nTextIdName=100\n"
                                           "[Track1]\nId=2\nTextIdName=101\n");
        // Car 20 is the one that the chases below give to the second participant. Tests that need
        // tables without it write the file again before they call Start.
        WriteCars({1, 2, 3, 20});
        WriteFile("data/TextLanguage/Langstrings.INI",
                  "[TEXT]\n100=Harbour\n101=Hills\n200=Kestrel\n201=Heron\n"
                  "202=Swift\n219=Patrol\n");
        SAppGameServices services;
        // Start casts the application's data manager to CAppDataManager, so the services must make
        // that type, and they must be set before the application starts.
        services.pfnCreateDataManager = []() -> CAppDataManagerBase* { return new CAppDataManager; };
        SetAppGameServices(services);
    }
    void TearDown() override
    {
        // The flow state goes before the base fixture tears down, in the same order as the loops
        // below, which drop it before they delete the application.
        flow = nullptr;
        SimpleMenuTest::TearDown();
        // The services are set process-wide, so empty ones are put back to keep this fixture's
        // maker out of later tests.
        SetAppGameServices(SAppGameServices());
    }

    // Sections are numbered by place in the list, not by id: {1, 2, 3, 20} puts car 20 into
    // [Cars3]. The name's text id is 199 plus the car id, so car 1 is 200, "Kestrel", and car 20
    // is 219, "Patrol".
    void WriteCars(const std::vector<int>& ids)
    {
        std::string text = "[Cars]\nCarsCount=" + std::to_string(ids.size()) + "\n";
        for (std::size_t i = 0; i < ids.size(); ++i)
            text += "[Cars" + std::to_string(i) + "]\nId=" + std::to_string(ids[i]) +
                    "\nTextIdName=" + std::to_string(199 + ids[i]) + "\n";
        WriteFile("data/Common/Cars.ini", text);
    }
    // The main settings file with the lists and any further lines, then the
    // application and the quick-start phase started.
    void Start(const std::string& trackIds = "1,2", const std::string& carIds = "1,2,3",
               const std::string& more = "")
    {
        // The further lines land behind CarIds, still inside [Active Data], so a caller's text has
        // to open its own section first.
        WriteFile("Korvu04.ini", "[Active Data]\nTrackIds=" + trackIds + "\nCarIds=" + carIds + "\n" + more);
        StartWithFonts();
        data = dynamic_cast<CAppDataManager*>(app->GetDataManager());
        // A failed ASSERT leaves only Start, not the test that called it; the flow would then
        // still be null there.
        ASSERT_TRUE(data);
        flow = new CAppStateFakeGameInitialize(1);
        flow->Start();
        // One frame brings up the first menu, so tests can look at MenuId or press keys right
        // after Start.
        Frame(flow.Get());
    }
    void Tap(std::int32_t key) { MenuGameTest::Tap(flow.Get(), key); }
    // Return on the first line ("Run Game") of the menu shown.
    void RunGame() { Tap(KEYB_RETURN); }
    // 99 stands for no menu at all; it differs from 0, the quick-start menu, and 1, the options.
    std::uint32_t MenuId() const { return flow->GetSubState() ? flow->GetSubState()->GetId() : 99; }
    VoskString Saved(const char* section, const char* key) const
    {
        return app->GetMainSettings()->GetString(section, key, "<none>");
    }
    CGameRunSettings& Run() const { return *data->GetGameRunSettings(); }
    std::vector<Participant> Participants() const
    {
        std::vector<Participant> out;
        for (const CVoskRCPtr<CPlayerInfo>& p : Run().GetPlayerInfos())
            out.push_back({p->m_uiKind, p->m_uiCarId, p->m_uiStartPosition, p->m_uiRole, p->m_uiPreset});
        return out;
    }

    // Taken from the application that Start made. The loops delete that application, so read this,
    // and Run and Participants which go through it, only between a Start and the next delete.
    CAppDataManager* data = nullptr;
    CVoskRCPtr<CAppStateFakeGameInitialize> flow;
};

} // namespace

TEST_F(QuickStartMenusTest, AFirstRunWritesItsChoicesAndRacesOneLapAlone)
{
    Start();
    ASSERT_EQ(MenuId(), 0u);
    EXPECT_EQ(data->IsLoaded(), true);
    RunGame();
    ASSERT_EQ(MenuId(), 1u) << "the options follow";
    RunGame();
    EXPECT_TRUE(flow->IsFinished());
    EXPECT_EQ(flow->GetResult(), 1u);

    const struct {
        const char* key;
        const char* text;
    } quick[] = {{"Play Mode", "Race"},        {"Select Race", "Harbour"},   {"TimeOfDay", "Morning"},
                 {"Set Lap Count", "1"},       {"Set Racer Count", "1"},     {"Player1 car", "Kestrel"},
                 {"Player2 car", "Kestrel"},   {"Opponent1 car", "Kestrel"}, {"Opponent2 car", "Kestrel"},
                 {"Opponent3 car", "Kestrel"}, {"Font", "ArialSmall"},       {"Bitmap", "Menu.tga"}};
    for (const auto& line : quick)
        EXPECT_STREQ(Saved("Fake Menu", line.key).GetChars(), line.text) << line.key;
    for (const char* key : {"Traffic", "Police", "Music"})
        EXPECT_STREQ(Saved("Fake Menu Options", key).GetChars(), "Off") << key;
    // The run was a plain race, and the cop choice is not saved for it, unlike the three options
    // above.
    EXPECT_STREQ(Saved("Fake Menu Options", "Player1IsCop").GetChars(), "<none>");

    EXPECT_EQ(Run().GetPlayMode(), CGameRunSettings::PLAY_MODE_RACE);
    EXPECT_EQ(Run().m_iTrackId, 1);
    EXPECT_EQ(Run().m_uiLapCount, 1u);
    EXPECT_EQ(Run().m_uiTimeOfDay, 0u);
    EXPECT_EQ(Run().m_fMusicVolume, 0.0f);
    EXPECT_EQ(Run().m_ucTraffic, 0);
    EXPECT_EQ(Run().m_fValueF, 90.0f);
    EXPECT_EQ(Participants(), (std::vector<Participant>{{1, 1, 0, 0, 1}}));
}

// Shows how play mode, racer count and cop choice turn into the player list. In the race of four
// the second player's car is ignored, since the others are racers 3, 4 and 5; Opponent2 has no
// saved car and gets car 1. The duel asks for three racers but keeps two. In a chase the second
// participant drives car 20: a computer is racer 9 with role 3 when the player flees, and racer 3
// with role 4 when the player is the cop.
TEST_F(QuickStartMenusTest, EachPlayModeMakesItsParticipants)
{
    const struct {
        const char* name;
        const char* quick;
        const char* options;
        std::int32_t mode;
        std::uint32_t players;
        std::vector<Participant> participants;
    } cases[] = {
        {"race of four",
         "Set Racer Count=4\nOpponent1 car=Heron\nOpponent3 car=Swift\nPlayer2 car=Swift\n",
         "",
         0,
         0,
         {{1, 1, 0, 0, 1}, {3, 2, 1, 0, 1}, {4, 1, 2, 0, 1}, {5, 3, 3, 0, 1}}},
        {"time trial",
         "Play Mode=TimeTrial\nSet Racer Count=2\n",
         "",
         1,
         0,
         {{1, 1, 0, 1, 1}, {3, 1, 1, 1, 1}}},
        {"duel of three",
         "Play Mode=Duel\nSet Racer Count=3\nPlayer2 car=Swift\n",
         "",
         2,
         1,
         {{1, 1, 0, 0, 1}, {2, 3, 1, 0, 4}}},
        {"chase, player flees", "Play Mode=VersusCop\n", "", 3, 0, {{1, 1, 0, 4, 1}, {9, 20, 1, 3, 4}}},
        {"chase, player is cop",
         "Play Mode=VersusCop\n",
         "Player1IsCop=On\n",
         3,
         0,
         {{1, 1, 0, 3, 1}, {3, 20, 1, 4, 4}}},
        {"chase of two players",
         "Play Mode=VersusCop\nSet Racer Count=2\n",
         "Player1IsCop=On\n",
         3,
         1,
         {{1, 1, 0, 3, 1}, {2, 20, 1, 4, 4}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Both parts are plain lines under their section heads, so the quick-start lines must end
        // in a newline or the second head would run into the last value.
        Start("1,2", "1,2,3", std::string("[Fake Menu]\n") + c.quick + "[Fake Menu Options]\n" + c.options);
        RunGame();
        RunGame();
        ASSERT_TRUE(flow->IsFinished());
        EXPECT_EQ(Run().GetPlayMode(), c.mode);
        EXPECT_EQ(Run().m_uiPlayerMode, c.players);
        EXPECT_EQ(Participants(), c.participants);
        // The next pass calls Start again, which makes a new application; the old state and
        // application have to be gone by then, the state first.
        flow = nullptr;
        delete app;
        app = nullptr;
    }
}

// Keys act on the selected line, so the test steps off "Run Game", changes a value and steps back
// before it presses Return.
TEST_F(QuickStartMenusTest, BackFromTheOptionsKeepsTheChoicesAndShowsTheQuickStartMenuAgain)
{
    Start();
    Tap(KEYB_DOWN);
    Tap(KEYB_RIGHT); // TimeTrial
    Tap(KEYB_UP);
    RunGame();
    ASSERT_EQ(MenuId(), 1u);
    Tap(KEYB_DOWN);
    Tap(KEYB_LEFT); // Traffic On
    Tap(KEYB_UP);
    Tap(KEYB_UP); // "Back", the last line
    // The second step up wrapped round from the first line to the last, so this Return presses
    // "Back" and not "Run Game".
    RunGame();
    EXPECT_FALSE(flow->IsFinished());
    ASSERT_EQ(MenuId(), 0u);
    EXPECT_STREQ(Saved("Fake Menu", "Play Mode").GetChars(), "TimeTrial");
    EXPECT_STREQ(Saved("Fake Menu Options", "Traffic").GetChars(), "On");
    auto* menu = dynamic_cast<CSimpleMenuBase*>(flow->GetSubState());
    ASSERT_TRUE(menu);
    EXPECT_STREQ(menu->GetMenuDef()->FindItem("Play Mode")->GetText().GetChars(), "TimeTrial");
    // The menu shown again starts on its first line, so Return runs the game without moving the
    // selection.
    RunGame();
    RunGame();
    EXPECT_TRUE(flow->IsFinished());
    EXPECT_EQ(Run().GetPlayMode(), CGameRunSettings::PLAY_MODE_TIME_TRIAL);
    EXPECT_EQ(Run().m_ucTraffic, 1);
}

// The fallback follows the order of the settings' lists, not of the tables: "2,1" gives track 2,
// and "0,7,2" skips 0 and 7, which the tables lack, and gives 2. Counts are clamped: laps 0 to 1
// and 9 to 5, racers -4 to 1 and 99999999999, too large for 32 bits, to 4. An unknown play mode
// becomes a race.
TEST_F(QuickStartMenusTest, ChoicesTheTablesDoNotHoldTakeTheFirstHeldId)
{
    const struct {
        const char* name;
        const char* tracks;
        const char* cars;
        const char* quick;
        std::int32_t track;
        std::uint32_t car;
        std::uint32_t laps;
        std::uint32_t racers;
    } cases[] = {
        {"unknown saved texts", "2,1", "3,1", "Select Race=Nowhere\nPlayer1 car=Tank\nPlay Mode=Flying\n", 2,
         3, 1, 1},
        {"ids 0 and unknown ids", "0,7,2", "0,99,2", "Select Race=Track 0\nPlayer1 car=Car 99\n", 2, 2, 1, 1},
        {"counts out of range", "1", "1", "Set Lap Count=0\nSet Racer Count=99999999999\n", 1, 1, 1, 4},
        {"negative counts", "1", "1", "Set Lap Count=9\nSet Racer Count=-4\n", 1, 1, 5, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Start(c.tracks, c.cars, std::string("[Fake Menu]\n") + c.quick);
        RunGame();
        RunGame();
        ASSERT_TRUE(flow->IsFinished());
        EXPECT_EQ(Run().GetPlayMode(), CGameRunSettings::PLAY_MODE_RACE);
        EXPECT_EQ(Run().m_iTrackId, c.track);
        EXPECT_EQ(Run().m_uiLapCount, c.laps);
        // Stops the test on a wrong count, so that the index 0 below is not read from an empty
        // list.
        ASSERT_EQ(Run().GetPlayerInfos().GetSize(), c.racers);
        EXPECT_EQ(Run().GetPlayerInfos()[0]->m_uiCarId, c.car);
        flow = nullptr;
        delete app;
        app = nullptr;
    }
}

// The note on the menu must name the settings key to mend. The first three cases keep car 20 in
// the table, so only the track or car list can be at fault; the last two drop it, once with no
// police list and once with one naming only cars 7 and 8, which the table lacks.
TEST_F(QuickStartMenusTest, NoTrackCarOrCopCarStartsNoRaceAndSaysWhy)
{
    const struct {
        const char* name;
        const char* tracks;
        const char* cars;
        const char* more;
        bool copCar20;
        const char* says;
    } cases[] = {
        {"no track ids", "", "1", "", true, "TrackIds"},
        {"no held track", "8,9", "1", "", true, "TrackIds"},
        {"no car ids", "1", "", "", true, "CarIds"},
        {"chase without police car", "1", "1,2", "[Fake Menu]\nPlay Mode=VersusCop\n", false, "CopVehicles"},
        {"chase, police list of unknown cars", "1", "1",
         "[Fake Menu]\nPlay Mode=VersusCop\n[order]\nCopVehicles=7,8\n", false, "CopVehicles"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        WriteCars(c.copCar20 ? std::vector<int>{1, 2, 3, 20} : std::vector<int>{1, 2, 3});
        Start(c.tracks, c.cars, c.more);
        // One Return is enough here: the run is refused on the first menu, before the options
        // would show.
        RunGame();
        EXPECT_FALSE(flow->IsFinished());
        ASSERT_EQ(MenuId(), 0u) << "back to the quick-start menu";
        auto* menu = dynamic_cast<CSimpleMenuBase*>(flow->GetSubState());
        ASSERT_TRUE(menu);
        auto* state = dynamic_cast<CSimpleMenuState*>(menu->GetSubState());
        ASSERT_TRUE(state && state->GetNoteItem());
        EXPECT_NE(std::string(state->GetNoteItem()->GetText().GetChars()).find(c.says), std::string::npos)
            << state->GetNoteItem()->GetText().GetChars();
        EXPECT_EQ(Run().GetPlayerInfos().GetSize(), 0u);
        flow = nullptr;
        delete app;
        app = nullptr;
    }
}

// The list 9,3,2 is taken in its own order: 9 is not in the table, so the cop gets car 3, although
// car 2 is held too and has the lower id.
TEST_F(QuickStartMenusTest, AChaseWithoutCar20TakesTheFirstPoliceCarTheTablesHold)
{
    WriteCars({1, 2, 3});
    Start("1", "1", "[Fake Menu]\nPlay Mode=VersusCop\n[order]\nCopVehicles=9,3,2\n");
    RunGame();
    RunGame();
    ASSERT_TRUE(flow->IsFinished());
    EXPECT_EQ(Participants(), (std::vector<Participant>{{1, 1, 0, 4, 1}, {9, 3, 1, 3, 4}}));
}

TEST_F(QuickStartMenusTest, AChaseWhosePlayersAreGoneTakesTheOptionsWithoutThem)
{
    // The run lost players 1 and 2 between the menus: the options still
    // apply, to whoever is left.
    for (bool computer : {true, false}) {
        SCOPED_TRACE(computer ? "computer left" : "nobody left");
        Start("1,2", "1,2,3",
              "[Fake Menu]\nPlay Mode=VersusCop\n[Fake Menu Options]\nPlayer1IsCop=On\nTraffic=On\n");
        RunGame();
        ASSERT_EQ(MenuId(), 1u);
        // Reset empties the player list but keeps the play mode, so the options still treat the
        // run as a chase. The first Return had already filled the list.
        Run().Reset();
        ASSERT_EQ(Run().GetPlayMode(), CGameRunSettings::PLAY_MODE_VERSUS_COP);
        if (computer) {
            CVoskRCPtr<CPlayerInfo> left = new CPlayerInfo;
            left->m_uiKind = 9;
            Run().AddPlayerInfo(left.Get());
        }
        RunGame();
        ASSERT_TRUE(flow->IsFinished());
        EXPECT_EQ(Run().m_ucTraffic, 1);
        // The entry went in as kind 9, and with Player1IsCop on it comes out as racer 3 with role
        // 4, as in the case "chase, player is cop". It keeps car 1 and preset 1 instead of car 20
        // and preset 4, so the options step does not hand those out.
        const std::vector<Participant> left =
            computer ? std::vector<Participant>{{3, 1, 0, 4, 1}} : std::vector<Participant>{};
        EXPECT_EQ(Participants(), left);
        flow = nullptr;
        delete app;
        app = nullptr;
    }
}

TEST_F(QuickStartMenusTest, TheGameFlowMakesTheQuickStartPhaseThroughTheInstalledMaker)
{
    AppRegisterQuickStartMenus();
    CVoskRCPtr<CAppState> made(CAppGameFlowMenus::CreateQuickStart(1));
    // The maker is shared by the whole program, so it is taken out before the checks; a failing
    // ASSERT would otherwise leave it installed for later tests.
    CAppGameFlowMenus::SetQuickStartMaker(nullptr);
    ASSERT_TRUE(made.IsValid());
    EXPECT_STREQ(made->GetName().GetChars(), "AppStateFakeGameInitialize");
    EXPECT_EQ(made->GetId(), 1u);
}
