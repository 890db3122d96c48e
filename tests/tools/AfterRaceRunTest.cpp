// The after-race screens as a player meets them in the whole game, headless
// on the demo data set: from the front end's main menu a single race, won by
// a cheat with a lap that makes the track's best five, the outcome and the
// results, the name typed on the character wheel, the save and the retry
// question declined, back to the main menu; the saved game read back from
// the player's folder, and the highscore screen showing the new lap; then
// the same race once more under the saved name shortened, whose equal lap
// stands ahead of the first in the saved game read back. The results and the
// name entry are compared with golden frames.
#include "HeadlessFrontEnd.h"

#include "gamedata/AppGameData.h"
#include "gamedata/LeagueData.h"
#include "gamedata/MemoryCard.h"
#include "menu/flow/AppStateGameRun.h"
#include "menu/framework/controls/VoskMenuControlEdit.h"
#include "menu/framework/controls/VoskMenuControlLabel.h"
#include "menu/game/AppMenuLevel.h"
#include "menu/game/AppMenuTexts.h"
#include "menu/game/AppStateVideoPlayer.h"
#include "menu/game/WinMemoryCard.h"
#include "menu/game/WinSplash.h"
#include "menu/game/afterrace/AppStateMenuFinalize.h"
#include "menu/game/afterrace/WinFinishRace.h"
#include "menu/game/afterrace/WinHighscore.h"
#include "menu/game/afterrace/WinInputName.h"
#include "menu/game/afterrace/WinRaceResults.h"
#include "menu/game/afterrace/WinRetry.h"
#include "menu/game/frontend/AppStateMenuInitialize.h"
#include "menu/game/frontend/WinSelectCar.h"
#include "support/HeadlessGame.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

namespace after_race_run {

using Front = CAppStateMenuInitialize;
using Finalize = CAppStateMenuFinalize;

// Thirty frames a second: the outcome's five seconds in 150 frames.
constexpr double kWalkFrame = 1.0 / 30.0;
// Every wait gives up after this many frames.
constexpr std::uint32_t kWaitFrames = 3000;
// Colour channels of a menu frame may differ this much (drivers round
// blends differently).
constexpr int kFrameTolerance = 8;

// The cheat keys of "first, with a best lap" (the race's reference lap on
// every lap).
constexpr std::int32_t kFirstWithBestLap[] = {KEYB_F1, KEYB_F2, KEYB_F3, KEYB_F4, KEYB_F5,
                                              KEYB_F6, KEYB_F6, KEYB_F5, KEYB_F4, KEYB_F3};

// The menu panel of a frame, halved in each direction: the race behind
// the after-race screens goes on being drawn (its replay is not the same
// from run to run), and the golden files stay small.
TestImage MenuPanel(const TestImage& frame)
{
    const std::uint32_t left = frame.width * 8 / 100;
    const std::uint32_t top = frame.height * 15 / 100;
    return HalvedPart(frame, left, top, frame.width - 2 * left, frame.height * 81 / 100 - top);
}

std::string LabelText(CVoskMenuControlLabel* label)
{
    return label ? label->GetText().GetRequested().GetChars() : "<no label>";
}

// A label of a window's scene by its control name.
CVoskMenuControlLabel* FindLabel(CAppStateWindowBase& window, const char* name)
{
    return dynamic_cast<CVoskMenuControlLabel*>(FindWindowControl(window, name));
}

class AfterRaceRunTest : public HeadlessFrontEndTest {
protected:
    AfterRaceRunTest() : HeadlessFrontEndTest(kWalkFrame) {}

    // From the first start to the front end's main menu (menu mode 0 of the
    // data set): the card window's question whether to make a saved game
    // answered yes, every video skipped, start pressed on the title screen.
    // The front end's race draws are seeded.
    void BootToMainMenu()
    {
        ASSERT_TRUE(::BootToMainMenu(*game, kWaitFrames)) << game->StatePath();
        game->Find<Front>()->SetRaceSeed(7);
    }
    // A card message that waits for the player is taken with select.
    void AnswerCard(CWinMemoryCard& card) { AnswerCardMessage(*game, card); }
    // Frames until the front end shows that screen with its window open.
    bool OnFrontScreen(std::int32_t screen)
    {
        return game->RunUntil([&] { return FrontEndWindowOn(*game, screen) != nullptr; }, kWaitFrames);
    }
    // Taps the key and lets the screen's carousels come to rest.
    void Press(std::int32_t key)
    {
        game->Tap(key);
        Settle();
    }
    void Settle(int frames = 15)
    {
        for (int i = 0; i < frames; ++i)
            game->Frame();
    }
    // Frames until the after-race window is the open current window.
    bool AfterRaceOpens(CAppStateWindowBase* window)
    {
        return window && game->RunUntil(
                             [&] {
                                 auto* after = game->Find<Finalize>();
                                 return after && after->GetSubState() == window &&
                                        window->GetWindowState() == CAppStateWindowBase::WINDOW_OPEN;
                             },
                             kWaitFrames);
    }
    // Turns the wheel the short way to the character and selects it.
    void TypeOnWheel(CVoskMenuControlEdit& wheel, char c)
    {
        const auto count = static_cast<std::int32_t>(wheel.GetItems().GetRequested().GetLength());
        const std::int32_t to = wheel.IndexOfChar(c);
        ASSERT_GE(to, 0) << c;
        const std::int32_t right =
            ((to - wheel.IndexOfChar(wheel.GetCurrentItem().GetRequested())) % count + count) % count;
        const bool turnRight = right <= count / 2;
        // A step of the wheel takes a tenth of a second.
        for (std::int32_t i = 0; i < (turnRight ? right : count - right); ++i) {
            game->Tap(turnRight ? KEYB_RIGHT : KEYB_LEFT);
            Settle(4);
        }
        ASSERT_EQ(wheel.GetCurrentItem().GetRequested(), c);
        game->Tap(KEYB_SPACE);
        Settle(4);
    }
    // The frame compared with its golden image; kept as a picture when
    // KORVU_KEEP_FRAMES names a folder to keep them in.
    void ExpectGolden(const char* name)
    {
        const TestImage frame = MenuPanel(game->Capture());
        if (const char* folder = std::getenv("KORVU_KEEP_FRAMES"))
            WritePng(std::string(folder) + "/" + name + ".png", frame);
        std::string why;
        EXPECT_TRUE(MatchesGolden("tools", name, frame, kFrameTolerance, why)) << why;
    }
    // The saved game as the player's folder holds it, read into a new game
    // data over the game's tables; false when it does not read.
    bool ReadSavedGame(CAppGameData& into, std::string& why)
    {
        const std::filesystem::path path = game->SettingsFolder() / "SaveGame.dat";
        std::ifstream in(path, std::ios::binary);
        std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(in)),
                                        std::istreambuf_iterator<char>());
        // A byte count, then the bytes.
        if (bytes.size() < 4) {
            why = "no saved game at " + path.string();
            return false;
        }
        const std::uint32_t count = bytes[0] | bytes[1] << 8 | bytes[2] << 16 | std::uint32_t(bytes[3]) << 24;
        if (count != bytes.size() - 4) {
            why = "the saved game's byte count is not its size";
            return false;
        }
        CVoskMemoryCardPC::CSaveGamePC save(std::vector<std::uint8_t>(bytes.begin() + 4, bytes.end()));
        into.Init(game->Data()->GetDatabase());
        VoskString reason;
        if (!into.Read(save, game->Data()->GetDatabase(), &reason)) {
            why = reason.GetChars();
            return false;
        }
        return true;
    }
};

TEST_F(AfterRaceRunTest, ASingleRaceWonWithABestLapIsNamedSavedAndListed)
{
    BootToMainMenu();
    CAppDataManager* data = game->Data();
    ASSERT_NE(data, nullptr);
    // A new saved game: no player name, the track's default best laps.
    CAppGameData& saved = data->GetGameData();
    EXPECT_TRUE(saved.GetName(0).IsEmpty());
    CAppGameData newGame = saved;

    // The single race (left of the championship), its track, the first car
    // the new game has earned, and the racer set-up's select starts it.
    Press(KEYB_LEFT);
    Press(KEYB_RETURN);
    ASSERT_TRUE(OnFrontScreen(Front::SCREEN_TRACK));
    Press(KEYB_RETURN);
    ASSERT_TRUE(OnFrontScreen(Front::SCREEN_CAR));
    auto* cars = dynamic_cast<CWinSelectCar*>(game->Find<Front>()->GetSubState());
    ASSERT_NE(cars, nullptr);
    for (std::uint32_t i = 0;
         i < cars->GetCarIds().GetSize() && CWinSelectCar::IsCarLocked(cars->GetCurrentCarId()); ++i)
        Press(KEYB_LEFT);
    const std::int32_t carId = cars->GetCurrentCarId();
    ASSERT_FALSE(CWinSelectCar::IsCarLocked(carId));
    Press(KEYB_RETURN);
    ASSERT_TRUE(OnFrontScreen(Front::SCREEN_RACER_SETUP));
    Press(KEYB_RETURN);

    // The race, decided by the cheat once it runs: player 1 first with the
    // reference lap.
    const auto racing = [&] {
        auto* run = game->Find<CAppStateGameRun>();
        return run && run->GetPhase() == CAppStateGameRun::PHASE_PLAY;
    };
    ASSERT_TRUE(game->RunUntil(racing, kWaitFrames)) << game->StatePath();
    const CAppGameDataQuickRace choices = saved.GetQuickRace();
    EXPECT_EQ(choices.m_uiPlayMode, 0u);
    EXPECT_EQ(choices.m_uiPlayerMode, 0u);
    EXPECT_EQ(choices.m_uiCarIndex1, static_cast<std::uint32_t>(carId - 1));
    for (std::int32_t key : kFirstWithBestLap)
        game->Tap(key);
    ASSERT_TRUE(game->RunUntil([&] { return game->Find<Finalize>(); }, kWaitFrames)) << game->StatePath();
    Finalize* after = game->Find<Finalize>();

    // The run's records: the front end's single race holds four racers,
    // player 1 placed first with a lap that beats the track's best five.
    const CAppLeagueData& league = data->GetLeagueData();
    ASSERT_EQ(league.GetRacerCount(), 4u);
    const CAppLeagueRacerData* player = league.FindRacerData(1);
    ASSERT_NE(player, nullptr);
    EXPECT_EQ(player->GetPosition(), 1u);
    EXPECT_EQ(player->GetStatus(), CAppLeagueRacerData::STATUS_FINISHED);
    const float lap = player->GetBestLap();
    const float total = player->GetRaceTime();
    ASSERT_EQ(league.GetRaceCount(), 1u);
    const auto trackId = static_cast<std::int32_t>(league.GetRace(0)->m_uiTrackId);
    ASSERT_NE(saved.GetHighscores().GetTrackHighscores(trackId), nullptr);
    // The list before the race (the game's own is changed by the entry).
    const CAppGameDataTrackHighscores* best = newGame.GetHighscores().GetTrackHighscores(trackId);
    ASSERT_EQ(best->GetCount(), CAppGameDataTrackHighscores::kMaxEntries);
    ASSERT_LT(lap, best->GetAt(0).m_fTime) << "the forced lap is to top the list";

    // The outcome, its five seconds and then its details page, taken with
    // select.
    CWinFinishRace* outcome = after->GetFinishRaceWindow();
    ASSERT_TRUE(AfterRaceOpens(outcome));
    ASSERT_TRUE(game->RunUntil([&] { return outcome->GetPage() == CWinFinishRace::PAGE_DETAILS; }, 300));
    game->Tap(KEYB_RETURN);

    // The results: each racer in the row of its place with its total and
    // best lap (the cheat gives the others no times), player 1 first.
    CWinRaceResults* results = after->GetRaceResultsWindow();
    ASSERT_TRUE(AfterRaceOpens(results));
    Settle(30);
    for (std::uint32_t i = 0; i < league.GetRacerCount(); ++i) {
        const CAppLeagueRacerData* racer = league.GetRacer(i);
        const auto row = static_cast<std::int32_t>(racer->GetPosition()) - 1;
        ASSERT_TRUE(row >= 0 && row < CWinRaceResults::kRows) << racer->m_uiRacerId;
        CVoskMenuControlLabel* name = results->GetRowLabel(row, 0);
        ASSERT_NE(name, nullptr);
        EXPECT_EQ(name->GetTextId().GetRequested(),
                  racer->m_uiRacerId == 1 ? 3012 : 3035 + racer->m_uiRacerId);
        EXPECT_EQ(LabelText(results->GetRowLabel(row, 1)), FormatRaceTime(racer->GetRaceTime()).GetChars());
        EXPECT_EQ(LabelText(results->GetRowLabel(row, 2)), FormatRaceTime(racer->GetBestLap()).GetChars());
    }
    EXPECT_EQ(LabelText(results->GetRowLabel(0, 1)), FormatRaceTime(total).GetChars());
    ExpectGolden("after_race_run_results");
    game->Tap(KEYB_RETURN);

    // The name entry: a new game has no name, so the wheel starts on "a".
    // "bea9" typed, the "9" deleted with "~", ">" accepts.
    CWinInputName* entry = after->GetInputNameWindow();
    ASSERT_TRUE(AfterRaceOpens(entry));
    EXPECT_EQ(after->GetScreen(), Finalize::SCREEN_NAME_PLAYER1);
    CVoskMenuControlEdit* wheel = entry->GetNameEdit();
    ASSERT_NE(wheel, nullptr);
    EXPECT_EQ(wheel->GetCurrentItem().GetRequested(), 'a');
    ASSERT_NE(entry->GetInfoLabel(), nullptr);
    EXPECT_EQ(entry->GetInfoLabel()->GetTextId().GetRequested(), 3054) << "one player's prompt";
    for (char c : std::string("bea9~"))
        TypeOnWheel(*wheel, c);
    EXPECT_EQ(entry->GetTypedText(), VoskString("bea"));
    ExpectGolden("after_race_run_name");
    TypeOnWheel(*wheel, '>');

    // The save through the card window, once; then the retry question,
    // declined with back.
    ASSERT_TRUE(game->RunUntil(
        [&] {
            if (auto* card = game->Find<CWinMemoryCard>())
                AnswerCard(*card);
            return after->GetScreen() == Finalize::SCREEN_RETRY;
        },
        kWaitFrames));
    EXPECT_EQ(after->GetSaveCount(), 1);
    EXPECT_TRUE(std::filesystem::exists(game->SettingsFolder() / "SaveGame.dat"));
    ASSERT_TRUE(AfterRaceOpens(after->GetRetryWindow()));
    after = nullptr;
    game->Tap(KEYB_ESC);
    EXPECT_EQ(data->GetAfterRaceChoice(), static_cast<std::uint32_t>(Finalize::CHOICE_MENUS));
    ASSERT_TRUE(OnFrontScreen(Front::SCREEN_MAIN)) << game->StatePath();
    EXPECT_EQ(game->Find<Finalize>(), nullptr);

    // The saved game read back: the new lap at the top of the track's list
    // under the typed name (the slowest default dropped), the name kept as
    // player 1's, the race's choices; the rest as the new game had it.
    CAppGameData reloaded;
    std::string why;
    ASSERT_TRUE(ReadSavedGame(reloaded, why)) << why;
    const CAppGameDataTrackHighscores* list = reloaded.GetHighscores().GetTrackHighscores(trackId);
    ASSERT_NE(list, nullptr);
    ASSERT_EQ(list->GetCount(), CAppGameDataTrackHighscores::kMaxEntries);
    EXPECT_EQ(std::string(list->GetAt(0).m_kName.GetChars()), "bea");
    EXPECT_EQ(list->GetAt(0).m_fTime, lap);
    for (std::uint32_t i = 1; i < list->GetCount(); ++i) {
        EXPECT_EQ(list->GetAt(i).m_kName, best->GetAt(i - 1).m_kName) << i;
        EXPECT_EQ(list->GetAt(i).m_fTime, best->GetAt(i - 1).m_fTime) << i;
    }
    EXPECT_EQ(reloaded.GetName(0), VoskString("bea"));
    EXPECT_EQ(reloaded.GetName(1), newGame.GetName(1));
    EXPECT_EQ(reloaded.GetQuickRace(), choices);
    const CAppGameDataChampionship& progress = reloaded.GetChampionship();
    CAppGameDataChampionship& start = newGame.GetChampionship();
    EXPECT_EQ(progress.m_uiCurrentLeague, start.m_uiCurrentLeague);
    for (std::uint32_t i = 0; i < CAppGameDataChampionship::kLeagues; ++i) {
        EXPECT_EQ(progress.m_aucLocked[i], start.m_aucLocked[i]) << i;
        EXPECT_EQ(progress.m_aucCompleted[i], start.m_aucCompleted[i]) << i;
        for (std::uint32_t r = 0; r < CAppGameDataChampionship::kRaces; ++r)
            EXPECT_EQ(progress.m_aaucRaceWon[i][r], start.m_aaucRaceWon[i][r]) << i << " " << r;
    }
    for (std::uint32_t i = 0; i < CAppGameData::kTracks; ++i)
        EXPECT_EQ(reloaded.GetTrackLocked(i), newGame.GetTrackLocked(i)) << "track " << i + 1;
    for (std::uint32_t i = 0; i < CAppGameData::kCars; ++i) {
        EXPECT_EQ(reloaded.GetCarLocked(i), newGame.GetCarLocked(i)) << "car " << i + 1;
        EXPECT_EQ(reloaded.GetCarPaint(i), saved.GetCarPaint(i)) << "car " << i + 1;
    }
    for (std::uint32_t i = 0; i < CAppGameData::kMovies; ++i)
        EXPECT_EQ(reloaded.GetMovieLocked(i), newGame.GetMovieLocked(i)) << "movie " << i + 1;
    EXPECT_EQ(reloaded.GetReverseLock(), newGame.GetReverseLock());
    const CAppGameDataOptions& options = reloaded.GetOptions();
    const CAppGameDataOptions& held = saved.GetOptions();
    EXPECT_EQ(options.m_fMusicVolume, held.m_fMusicVolume);
    EXPECT_EQ(options.m_fEffectsVolume, held.m_fEffectsVolume);
    EXPECT_EQ(options.m_uiPlayer1Preset, held.m_uiPlayer1Preset);
    EXPECT_EQ(options.m_uiPlayer2Preset, held.m_uiPlayer2Preset);
    EXPECT_EQ(options.m_uiResolution, held.m_uiResolution);
    EXPECT_EQ(options.m_uiQuality, held.m_uiQuality);
    // Only the player's folder holds it.
    EXPECT_FALSE(std::filesystem::exists(Dir() / "SaveGame.dat"));

    // The highscore screen (the options' sixth item) lists the new lap
    // first, the defaults after it.
    Press(KEYB_DOWN);
    Press(KEYB_DOWN);
    for (int i = 0; i < 5; ++i)
        Press(KEYB_RIGHT);
    Press(KEYB_RETURN);
    ASSERT_TRUE(OnFrontScreen(Front::SCREEN_HIGHSCORE)) << game->Find<Front>()->GetScreen();
    auto* highscores = dynamic_cast<CWinHighscore*>(game->Find<Front>()->GetSubState());
    ASSERT_NE(highscores, nullptr);
    ASSERT_FALSE(highscores->GetForwardIds().empty());
    EXPECT_EQ(highscores->GetForwardIds().front(), trackId);
    EXPECT_EQ(LabelText(FindLabel(*highscores, "LblHighscore1")), "bea");
    EXPECT_EQ(LabelText(FindLabel(*highscores, "LblHighscore1Value")), FormatRaceTime(lap).GetChars());
    EXPECT_EQ(LabelText(FindLabel(*highscores, "LblHighscore2")), best->GetAt(0).m_kName.GetChars());
    EXPECT_EQ(LabelText(FindLabel(*highscores, "LblHighscore5Value")),
              FormatRaceTime(best->GetAt(3).m_fTime).GetChars());
    Press(KEYB_ESC);
    ASSERT_TRUE(OnFrontScreen(Front::SCREEN_MAIN));

    // The same race again: the after-race screens are made afresh, the name
    // entry offers the saved name with the wheel on ">"; its last letter
    // deleted, the equal lap goes into the list ahead of the first and stays
    // there when the saved game is read back.
    Press(KEYB_UP);
    Press(KEYB_UP);
    Press(KEYB_RETURN);
    ASSERT_TRUE(OnFrontScreen(Front::SCREEN_TRACK));
    Press(KEYB_RETURN);
    ASSERT_TRUE(OnFrontScreen(Front::SCREEN_CAR));
    Press(KEYB_RETURN);
    ASSERT_TRUE(OnFrontScreen(Front::SCREEN_RACER_SETUP));
    Press(KEYB_RETURN);
    ASSERT_TRUE(game->RunUntil(racing, kWaitFrames)) << game->StatePath();
    for (std::int32_t key : kFirstWithBestLap)
        game->Tap(key);
    ASSERT_TRUE(game->RunUntil([&] { return game->Find<Finalize>(); }, kWaitFrames)) << game->StatePath();
    after = game->Find<Finalize>();
    ASSERT_TRUE(AfterRaceOpens(after->GetFinishRaceWindow()));
    ASSERT_TRUE(game->RunUntil(
        [&] { return after->GetFinishRaceWindow()->GetPage() == CWinFinishRace::PAGE_DETAILS; }, 300));
    game->Tap(KEYB_RETURN);
    ASSERT_TRUE(AfterRaceOpens(after->GetRaceResultsWindow()));
    game->Tap(KEYB_RETURN);
    entry = after->GetInputNameWindow();
    ASSERT_TRUE(AfterRaceOpens(entry));
    EXPECT_EQ(entry->GetTypedText(), VoskString("bea"));
    EXPECT_EQ(entry->GetNameEdit()->GetCurrentItem().GetRequested(), '>');
    // This time with the keyboard's keys: Backspace deletes, "z" and "7"
    // type, another Backspace, Return accepts.
    for (std::int32_t key : {KEYB_BACK, KEYB_Z, KEYB_7, KEYB_BACK}) {
        game->Tap(key);
        Settle(4);
    }
    EXPECT_EQ(entry->GetTypedText(), VoskString("bez"));
    game->Tap(KEYB_RETURN);
    ASSERT_TRUE(game->RunUntil(
        [&] {
            if (auto* card = game->Find<CWinMemoryCard>())
                AnswerCard(*card);
            return after->GetScreen() == Finalize::SCREEN_RETRY;
        },
        kWaitFrames));
    EXPECT_EQ(after->GetSaveCount(), 1);
    ASSERT_TRUE(AfterRaceOpens(after->GetRetryWindow()));
    after = nullptr;
    game->Tap(KEYB_ESC);
    ASSERT_TRUE(OnFrontScreen(Front::SCREEN_MAIN)) << game->StatePath();
    ASSERT_TRUE(ReadSavedGame(reloaded, why)) << why;
    list = reloaded.GetHighscores().GetTrackHighscores(trackId);
    ASSERT_NE(list, nullptr);
    ASSERT_EQ(list->GetCount(), CAppGameDataTrackHighscores::kMaxEntries);
    EXPECT_EQ(std::string(list->GetAt(0).m_kName.GetChars()), "bez");
    EXPECT_EQ(std::string(list->GetAt(1).m_kName.GetChars()), "bea");
    EXPECT_EQ(list->GetAt(0).m_fTime, lap);
    EXPECT_EQ(list->GetAt(1).m_fTime, lap);
    EXPECT_EQ(list->GetAt(2).m_kName, best->GetAt(0).m_kName);
    EXPECT_EQ(reloaded.GetName(0), VoskString("bez"));
    EXPECT_EQ(game->End(), 0);
}

} // namespace after_race_run
