// The cheats: the press rules of a sequence, each cheat's effect on the saved
// game and the league data, the sound of a completed cheat, and the six cheat
// buttons on F1 to F6 (unbound without a keyboard).
#include "menu/game/AppCheats.h"

#include "app/InputTestSupport.h"
#include "app/input/VoskInputNames.h"
#include "gamedata/AppDataManager.h"
#include "gamedata/AppGameData.h"
#include "gamedata/GameDataTestTables.h"
#include "gamedata/LeagueData.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

// Checks the cheat sequences at two levels: by feeding button codes straight into a cheat or the
// handler, and by pressing scripted keys that pass through the input manager into the handler's
// ProcessInput. Each test starts from a game with everything locked, so whatever is open
// afterwards was opened by the cheat typed. A completed cheat shows in the saved game or the
// league's forced result, and in the recorded sounds. The enumerators are the indices passed to
// GetCheat, so their order must match the handler's: the first four are eight presses long, the
// rest ten.
enum Cheat : std::uint32_t {
    CARS_AND_TRACKS,
    CARS,
    TRACKS,
    CHAMPIONSHIPS,
    CHAMPIONSHIPS_PLUS,
    FIRST_NO_HIGHSCORE,
    FIRST_WITH_HIGHSCORE,
    LAST_NO_HIGHSCORE,
    LAST_WITH_HIGHSCORE,
    TOTAL_LOSS
};

// Holds data, scripted devices, input manager and handler for one test. SetUp makes only the data;
// a test must call StartInput before it uses handler, because whether a keyboard exists is chosen
// there.
class CheatsTest : public GameDataTablesTest {
protected:
    void SetUp() override
    {
        GameDataTablesTest::SetUp();
        // Two tracks and eight cars: CARS_AND_TRACKS opens as many as these tables hold, so the
        // counts expected below depend on these numbers.
        WriteGameDataTables(2, 8);
        data = std::make_unique<CAppDataManager>();
        data->Init();
        InputLayerUseScript(&script);
        LockEverything();
    }
    void TearDown() override
    {
        // The handler goes first, while the manager still lives, because its release takes its six
        // actions out of that manager. The script is detached only after the manager has shut
        // down.
        handler.Release();
        SetInputManager(nullptr);
        manager.Shutdown();
        InputLayerUseScript(nullptr);
        data.reset();
        GameDataTablesTest::TearDown();
    }
    // Devices join the script before the manager initializes, and the manager is installed before
    // the handler is made, whose buttons are bound or left unbound by the keyboard's presence.
    // Without a keyboard keys stays null, so Press must not be called.
    void StartInput(bool keyboard)
    {
        if (keyboard)
            keys = &script.AddKeyboard();
        script.AddJoystick();
        manager.Initialize(nullptr, &window);
        SetInputManager(&manager);
        // The callback records the sound's name in place of playing it, so the size of sounds
        // counts the completed cheats.
        handler =
            new CAppMenuActionHandlerCheat(data.get(), [this](const char* type) { sounds.push_back(type); });
    }
    // 1 means locked and 0 open. Races are also set to not won, but the forced result in the
    // league data is left as it is.
    void LockEverything()
    {
        CAppGameData& game = data->GetGameData();
        for (std::uint32_t i = 0; i < CAppGameData::kTracks; ++i)
            game.SetTrackLocked(i, 1);
        for (std::uint32_t i = 0; i < CAppGameData::kCars; ++i)
            game.SetCarLocked(i, 1);
        for (std::uint32_t i = 0; i < CAppGameData::kMovies; ++i)
            game.SetMovieLocked(i, 1);
        game.SetReverseLock(1);
        CAppGameDataChampionship& championships = game.GetChampionship();
        for (std::uint32_t c = 0; c < 4; ++c) {
            championships.m_aucLocked[c] = 1;
            for (std::uint32_t l = 0; l < 4; ++l)
                championships.m_aaucRaceWon[c][l] = 0;
        }
    }
    // Types the cheat's whole sequence into that cheat alone (the others,
    // fed the same presses, could be left part-way in).
    void Type(Cheat cheat)
    {
        CAppCheat* typed = handler->GetCheat(cheat);
        for (std::int32_t button : typed->GetCode())
            typed->Feed(button);
    }
    // Counts the entries whose getter returns 0. The getter is passed as a member pointer so that
    // cars, tracks and movies share the loop; count has to be the matching constant.
    std::uint32_t Unlocked(std::uint8_t (CAppGameData::*locked)(std::uint32_t) const,
                           std::uint32_t count) const
    {
        std::uint32_t open = 0;
        for (std::uint32_t i = 0; i < count; ++i)
            open += (data->GetGameData().*locked)(i) == 0 ? 1u : 0u;
        return open;
    }
    // One frame with the key held, one with it let go.
    void Press(std::int32_t key)
    {
        // The release needs its own frame: a key still held is no new press, so a sequence with
        // the same button twice in a row would stall. The manager updates before the handler reads
        // it, and time grows by 0.05 on each update.
        for (const bool down : {true, false}) {
            keys->SetKey(VoskKeyScanCode(key), down);
            manager.Update(time += 0.05f);
            handler->ProcessInput();
        }
    }

    std::unique_ptr<CAppDataManager> data;
    CInputScript script;
    CInputScript::Device* keys = nullptr;
    CVoskInputManager manager;
    int window = 0;
    float time = 0.0f;
    CVoskRCPtr<CAppMenuActionHandlerCheat> handler;
    std::vector<std::string> sounds;
};

TEST_F(CheatsTest, EveryCheatHasItsLengthAndTheSequencesDiffer)
{
    StartInput(true);
    for (std::uint32_t i = 0; i < CAppMenuActionHandlerCheat::kCheatCount; ++i) {
        const CVoskArray<std::int32_t>& code = handler->GetCheat(i)->GetCode();
        EXPECT_EQ(code.GetSize(), i < 4 ? 8u : 10u) << i;
        for (std::int32_t button : code)
            EXPECT_TRUE(button >= 4000 && button <= 4005) << i;
        for (std::uint32_t j = 0; j < i; ++j) {
            // Compares only the shorter length, 8 when an eight-press cheat meets a ten-press one.
            // If one were a start of the other, typing the longer would also complete the shorter.
            const CVoskArray<std::int32_t>& other = handler->GetCheat(j)->GetCode();
            EXPECT_FALSE(std::equal(code.begin(), code.begin() + std::min(code.GetSize(), other.GetSize()),
                                    other.begin()))
                << "cheat " << j << " is a start of cheat " << i;
        }
    }
}

TEST_F(CheatsTest, AWrongPressRestartsTheCheatOnePressInWhenItIsTheFirstButton)
{
    StartInput(true);
    CAppCheat* cheat = handler->GetCheat(TOTAL_LOSS);
    const CVoskArray<std::int32_t>& code = cheat->GetCode();
    const std::int32_t first = code[0];
    std::int32_t other = 4000;
    // At most two of the six codes are ruled out, so this stops by 4002: with first 4000 and
    // code[3] 4001, other becomes 4002.
    while (other == first || other == code[3])
        ++other;
    for (const std::int32_t wrong : {first, other}) {
        SCOPED_TRACE(wrong);
        for (std::uint32_t i = 0; i < 3; ++i)
            cheat->Feed(code[i]);
        ASSERT_EQ(cheat->GetProgress(), 3);
        // If the fourth button were equal to the wrong one, the press would be correct and the
        // test would prove nothing.
        ASSERT_NE(wrong, code[3]);
        cheat->Feed(wrong);
        EXPECT_EQ(cheat->GetProgress(), wrong == first ? 1 : 0);
        // No time limit: the sequence goes on from there.
        if (wrong != first)
            cheat->Feed(code[0]);
        // Starts at 1 because the first button is already in: either the wrong press was that
        // button, or it was fed just above. Completion puts progress back to 0.
        for (std::uint32_t i = 1; i < code.GetSize(); ++i)
            cheat->Feed(code[i]);
        EXPECT_EQ(cheat->GetProgress(), 0);
    }
    EXPECT_EQ(sounds.size(), 2u);
    EXPECT_EQ(data->GetLeagueData().m_uiForcedResult, 5u);
}

TEST_F(CheatsTest, TypedTwiceACheatActsTwiceWithTwoSounds)
{
    StartInput(true);
    Type(CARS);
    EXPECT_EQ(Unlocked(&CAppGameData::GetCarLocked, CAppGameData::kCars), 8u);
    // Locks the cars again, since otherwise the second count would pass on what the first run
    // opened.
    LockEverything();
    Type(CARS);
    EXPECT_EQ(Unlocked(&CAppGameData::GetCarLocked, CAppGameData::kCars), 8u);
    EXPECT_EQ(sounds, (std::vector<std::string>{"CHEATER", "CHEATER"}));
}

TEST_F(CheatsTest, CheatsSharingAStartBothAdvance)
{
    StartInput(true);
    const std::pair<Cheat, Cheat> pairs[] = {{CHAMPIONSHIPS, CHAMPIONSHIPS_PLUS},
                                             {FIRST_NO_HIGHSCORE, FIRST_WITH_HIGHSCORE}};
    for (const auto& [a, b] : pairs) {
        const CVoskArray<std::int32_t>& code = handler->GetCheat(a)->GetCode();
        std::uint32_t shared = 0;
        // Feeds the common start to all cheats and counts it. The loop has no bound of its own; it
        // ends because the two sequences differ before the shorter runs out.
        while (code[shared] == handler->GetCheat(b)->GetCode()[shared])
            handler->FeedAll(code[shared++]);
        ASSERT_GE(shared, 2u);
        EXPECT_EQ(handler->GetCheat(a)->GetProgress(), std::int32_t(shared));
        EXPECT_EQ(handler->GetCheat(b)->GetProgress(), std::int32_t(shared));
        // The first finishes; the second, pressed wrong, starts over.
        for (std::uint32_t i = shared; i < code.GetSize(); ++i)
            handler->FeedAll(code[i]);
        EXPECT_EQ(handler->GetCheat(a)->GetProgress(), 0);
        EXPECT_LT(handler->GetCheat(b)->GetProgress(), std::int32_t(shared));
    }
    EXPECT_EQ(sounds.size(), 2u);
}

TEST_F(CheatsTest, EachCheatChangesItsDataInMemory)
{
    StartInput(true);
    CAppGameData& game = data->GetGameData();
    const CAppGameDataChampionship& championships = game.GetChampionship();
    auto allChampionshipsWon = [&](bool lastOpen) {
        for (std::uint32_t c = 0; c < 4; ++c) {
            EXPECT_EQ(championships.m_aucLocked[c], 0) << c;
            // With lastOpen, 15 of the 16 races are won and only race 3 of championship 3 stays
            // open.
            for (std::uint32_t l = 0; l < 4; ++l)
                EXPECT_EQ(championships.m_aaucRaceWon[c][l], lastOpen && c == 3 && l == 3 ? 0 : 1) << c << l;
        }
    };

    Type(TRACKS); // 40 whatever the two-track table
    EXPECT_EQ(Unlocked(&CAppGameData::GetTrackLocked, CAppGameData::kTracks), 40u);
    EXPECT_EQ(game.GetReverseLock(), 0);
    EXPECT_EQ(Unlocked(&CAppGameData::GetCarLocked, CAppGameData::kCars), 0u);

    LockEverything();
    Type(CARS_AND_TRACKS); // as many as the tables hold
    EXPECT_EQ(Unlocked(&CAppGameData::GetTrackLocked, CAppGameData::kTracks), 2u);
    EXPECT_EQ(game.GetTrackLocked(0), 0);
    EXPECT_EQ(game.GetTrackLocked(1), 0);
    EXPECT_EQ(Unlocked(&CAppGameData::GetCarLocked, CAppGameData::kCars), 8u);
    EXPECT_EQ(Unlocked(&CAppGameData::GetMovieLocked, CAppGameData::kMovies), 20u);
    EXPECT_EQ(game.GetReverseLock(), 0);
    allChampionshipsWon(false);

    LockEverything();
    Type(CHAMPIONSHIPS);
    allChampionshipsWon(false);
    EXPECT_EQ(Unlocked(&CAppGameData::GetCarLocked, CAppGameData::kCars), 0u);
    LockEverything();
    Type(CHAMPIONSHIPS_PLUS);
    allChampionshipsWon(true);

    for (const Cheat outcome :
         {FIRST_NO_HIGHSCORE, FIRST_WITH_HIGHSCORE, LAST_NO_HIGHSCORE, LAST_WITH_HIGHSCORE, TOTAL_LOSS}) {
        Type(outcome);
        // The forced result runs from 1 to 5 in enum order: FIRST_NO_HIGHSCORE gives 5 - 5 + 1 =
        // 1, TOTAL_LOSS 9 - 5 + 1 = 5. Each cheat overwrites the last value, so no reset is needed
        // between them.
        EXPECT_EQ(data->GetLeagueData().m_uiForcedResult, std::uint32_t(outcome - FIRST_NO_HIGHSCORE + 1));
    }
    // Four unlocking cheats and five outcomes; CARS is not typed here.
    EXPECT_EQ(sounds.size(), 9u);
}

TEST_F(CheatsTest, TheButtonsAreFOneToSixOnTheKeyboard)
{
    StartInput(true);
    const char* const names[] = {"CheatL1", "CheatL2", "CheatR1", "CheatR2", "CheatSquare", "CheatCircle"};
    for (std::uint32_t i = 0; i < 6; ++i) {
        CVoskBindedAction* action = handler->GetButtonAction(i);
        ASSERT_NE(action, nullptr);
        EXPECT_STREQ(action->GetName().GetChars(), names[i]);
        EXPECT_EQ(action->GetComboCount(), 1u);
        EXPECT_EQ(manager.FindAction(action->GetId()), action);
    }
    const CVoskArray<std::int32_t>& code = handler->GetCheat(FIRST_WITH_HIGHSCORE)->GetCode();
    for (std::int32_t button : code)
        Press(KEYB_F1 + (button - 4000));
    EXPECT_EQ(data->GetLeagueData().m_uiForcedResult, 2u);
    EXPECT_EQ(sounds.size(), 1u);
    // Held, a key is one press.
    keys->SetKey(VoskKeyScanCode(KEYB_F1), true);
    for (int i = 0; i < 3; ++i) {
        manager.Update(time += 0.05f);
        handler->ProcessInput();
    }
    EXPECT_EQ(handler->GetCheat(CARS_AND_TRACKS)->GetProgress(), 1);

    // Gone, the handler takes its six actions with it.
    std::vector<std::int32_t> ids;
    // The ids are copied first, because the actions can't be asked for them once the handler is
    // gone.
    for (std::uint32_t i = 0; i < 6; ++i)
        ids.push_back(handler->GetButtonAction(i)->GetId());
    handler.Release();
    for (std::int32_t id : ids)
        EXPECT_EQ(manager.FindAction(id), nullptr) << id;
}

TEST_F(CheatsTest, WithoutAKeyboardTheButtonsExistUnbound)
{
    StartInput(false);
    for (std::uint32_t i = 0; i < 6; ++i) {
        ASSERT_NE(handler->GetButtonAction(i), nullptr);
        // A joystick is present, yet it binds nothing: the actions exist with no key combination.
        EXPECT_EQ(handler->GetButtonAction(i)->GetComboCount(), 0u);
    }
    for (int i = 0; i < 20; ++i) {
        manager.Update(time += 0.05f);
        handler->ProcessInput();
    }
    for (std::uint32_t i = 0; i < CAppMenuActionHandlerCheat::kCheatCount; ++i)
        EXPECT_EQ(handler->GetCheat(i)->GetProgress(), 0);
    EXPECT_TRUE(sounds.empty());
}

} // namespace
