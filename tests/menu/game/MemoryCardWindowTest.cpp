// The memory-card pop-up over the PC card and over a card whose answers the
// test sets: the start-up load with and without a saved game, saves that
// cannot be read or written, the size token, answers and message times, and
// the answers only a console card gives (absent, unformatted, full, replaced).
#include "menu/game/FakeMemoryCard.h"
#include "menu/game/MenuGameTestSupport.h"

#include "app/frame/AppGameServices.h"
#include "app/frame/AppSettingsFile.h"
#include "foundation/VoskVfs.h"
#include "gamedata/AppDataManager.h"
#include "gamedata/GameDataTestTables.h"
#include "gamedata/MemoryCard.h"
#include "gamedata/SavedGameFile.h"
#include "menu/framework/controls/VoskMenuControlLabel.h"
#include "menu/game/WinMemoryCard.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace {

using namespace menugame_test;

constexpr float kDelta = 0.02f;
constexpr float kMessageTime = 0.2f;
constexpr float kActionMessageTime = 0.3f;
constexpr float kActionDelayTime = 0.1f;

// The window with the messages it showed ("timed 601") and their texts.
class LoggingCardWindow : public CWinMemoryCard {
public:
    using CWinMemoryCard::CWinMemoryCard;
    void ShowMessage(std::int32_t kind, std::int32_t id) override
    {
        static const char* const kKinds[] = {"none", "progress", "acknowledge", "timed", "question"};
        shown.push_back(std::string(kKinds[kind]) + " " + std::to_string(id));
        CWinMemoryCard::ShowMessage(kind, id);
        CVoskMenuControlLabel* label = GetInfoLabel();
        texts[shown.back()] = label ? label->GetText().GetRequested().GetChars() : "(no label)";
    }
    std::vector<std::string> shown;
    std::map<std::string, std::string> texts; // by message, the last shown
};

class MemoryCardWindowTest : public MenuGameTest {
protected:
    void SetUp() override
    {
        MenuGameTest::SetUp();
        SaveStandingScenes();
        SaveMenuScene("PupMemoryCard.nif", {Window("WinMemoryCard", {Control("ControlLabel", "LblInfo")})});
        WriteFile("data/TextLanguage/MCStrings.INI",
                  "[Text]\n601=Checking the card\n401=No #name_of_game# yet\n"
                  "100005=#NAME_OF_GAME# needs #SIZE_OF_SAVEGAME# KB in slot #NUMBER_OF_SLOT#\n"
                  "309=#NAME_OF_GAME# not saved in #FOLDER_OF_GAME#\n"
                  "409=#NAME_OF_GAME# in #FOLDER_OF_GAME# kept as #KEPT_AS#, #BACKUP_OF_GAME# read\n"
                  "410=#BACKUP_OF_GAME# kept as #BACKUP_KEPT_AS#, #NAME_OF_GAME# read\n"
                  "411=#NAME_OF_GAME# kept as #KEPT_AS#, nothing read\n"
                  "412=no save, #BACKUP_OF_GAME# kept as #BACKUP_KEPT_AS#\n"
                  "413=both kept as #KEPT_AS# and #BACKUP_KEPT_AS#\n");
        WriteFile("Korvu04.ini", "[MemoryCardPC]\nMessageTime=" + std::to_string(kMessageTime) +
                                     "\nActionMessageTime=" + std::to_string(kActionMessageTime) +
                                     "\nActionDelayTime=" + std::to_string(kActionDelayTime) + "\n");
        data = StartGameDataApp();
        ASSERT_TRUE(data);
        menu = new CAppStateMenu(VoskString("Menu"), 0);
        menu->Start();
    }
    void TearDown() override
    {
        menu = nullptr;
        MenuGameTest::TearDown();
        SetAppGameServices(SAppGameServices());
        AppSetSettingsFolder(VoskString());
    }

    std::filesystem::path SaveFile(const char* name = "SaveGame.dat") const
    {
        return Dir() / "settings" / name;
    }

    // A window of that mode, shown as the menu's current window.
    CVoskRCPtr<LoggingCardWindow> Show(std::int32_t mode, CVoskMemoryCard* card = nullptr)
    {
        CVoskRCPtr<LoggingCardWindow> window(new LoggingCardWindow(menu.Get()));
        window->SetMode(mode);
        if (card)
            window->SetCard(card);
        menu->SetSubState(window.Get());
        return window;
    }

    // Runs the window until it finishes: every message it shows is listed
    // ("timed 601"), and each acknowledge or question is answered with the
    // next of the answers (Return; Escape for "no"), Return once they run out.
    std::vector<std::string> Run(LoggingCardWindow& window, std::vector<bool> answers = {},
                                 int maxFrames = 2000)
    {
        window.shown.clear();
        std::size_t next = 0;
        std::size_t answered = 0; // messages shown when the last answer was given
        std::int32_t held = -1;
        for (int i = 0; i < maxFrames && !window.IsFinished(); ++i) {
            if (held >= 0) {
                Key(held, false);
                held = -1;
            } else if ((window.GetPendingMessage() == CWinMemoryCard::MESSAGE_ACKNOWLEDGE ||
                        window.GetPendingMessage() == CWinMemoryCard::MESSAGE_QUESTION) &&
                       window.shown.size() != answered) {
                answered = window.shown.size();
                held = next < answers.size() && !answers[next] ? KEYB_ESC : KEYB_RETURN;
                ++next;
                Key(held, true);
            }
            Frame(menu.Get(), kDelta);
        }
        return window.shown;
    }
    static bool Has(const std::vector<std::string>& shown, const char* message)
    {
        for (const std::string& s : shown)
            if (s == message)
                return true;
        return false;
    }
    // Writes the game data as the saved game through the PC card->
    void WriteSave(const std::string& name)
    {
        data->GetGameData().SetName(0, VoskString(name.c_str()));
        ASSERT_STREQ(SavedGamePath(data->GetGameData()).GetChars(), "save:SaveGame.dat");
        std::unique_ptr<CVoskSaveGame> save(CVoskMemoryCardManager::GetCard(0)->CreateSaveGame());
        ASSERT_TRUE(data->GetGameData().Write(*save));
        ASSERT_TRUE(CVoskMemoryCardManager::GetCard(0)->Save(*save, "save:SaveGame.dat", 2, 99999));
    }

    CAppDataManager* data = nullptr;
    CVoskRCPtr<CAppStateMenu> menu;
};

TEST_F(MemoryCardWindowTest, StartUpWithoutASavedGameOffersOneAndWritesIt)
{
    CVoskRCPtr<LoggingCardWindow> window = Show(CWinMemoryCard::MODE_STARTUP_LOAD);
    const std::vector<std::string> shown = Run(*window);
    EXPECT_EQ(shown,
              (std::vector<std::string>{"timed 601", "timed 601", "timed 601", "timed 401", "question 100002",
                                        "progress 311", "timed 313", "acknowledge 100003"}));
    EXPECT_TRUE(window->IsFinished());
    EXPECT_EQ(window->GetState(), CWinMemoryCard::kStateFinished);
    EXPECT_TRUE(std::filesystem::exists(SaveFile()));
    EXPECT_FALSE(std::filesystem::exists(Dir() / "SaveGame.dat")) << "never beside the data";
    // The texts: tokens in any case, the language table's empty ids from the
    // card's table, an id neither holds as its number.
    EXPECT_STREQ(window->ComposeText(401).GetChars(), "No SaveGame.dat yet");
    EXPECT_STREQ(window->ComposeText(999).GetChars(), "#999");
}

TEST_F(MemoryCardWindowTest, ValidSaveLoadsSilently)
{
    WriteSave("Kept");
    data->GetGameData().SetName(0, VoskString("Other"));
    CVoskRCPtr<LoggingCardWindow> window = Show(CWinMemoryCard::MODE_STARTUP_LOAD);
    EXPECT_EQ(Run(*window),
              (std::vector<std::string>{"timed 601", "timed 601", "timed 601", "progress 407", "timed 408"}));
    EXPECT_TRUE(window->IsFinished());
    EXPECT_STREQ(data->GetGameData().GetName(0).GetChars(), "Kept");
}

// A save that exists but does not read is told, kept aside under a name no
// save takes and never written over; the card is then one without a save and
// a new one is offered. A save that cannot be kept aside (a folder of its
// name, its aside name taken, a card that cannot) is offered to go on without
// saving.
TEST_F(MemoryCardWindowTest, UnreadableSavesAreKeptAsideAndANewOneOffered)
{
    const struct {
        const char* what;
        std::string bytes; // empty: a folder of the save's name
        bool asideTaken;   // a folder holds the name it would be moved to
    } cases[] = {
        {"truncated", std::string("\x40\0\0\0abc", 7), false},
        {"another stamp", std::string("\x04\0\0\0\x07\0\0\0", 8), false},
        {"cannot be opened", std::string(), false},
        {"cannot be moved aside", std::string("\x04\0\0\0\x07\0\0\0", 8), true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        for (const char* name : {"SaveGame.dat", "SaveGame.unread.dat", "SaveGame.bak"})
            std::filesystem::remove_all(SaveFile(name));
        if (c.bytes.empty())
            std::filesystem::create_directories(SaveFile());
        else
            WriteFile("settings/SaveGame.dat", c.bytes);
        if (c.asideTaken)
            std::filesystem::create_directories(SaveFile("SaveGame.unread.dat"));
        data->GetMenuData().SetSaveEnabled(true);
        CVoskRCPtr<LoggingCardWindow> window = Show(CWinMemoryCard::MODE_STARTUP_LOAD);
        const std::vector<std::string> shown = Run(*window, {true, true});
        EXPECT_TRUE(window->IsFinished());
        if (c.bytes.empty() || c.asideTaken) {
            EXPECT_TRUE(Has(shown, "acknowledge 406"));
            // Go on without saving: the save stays as it was, and the next
            // save writes nothing.
            EXPECT_TRUE(Has(shown, "question 100001"));
            EXPECT_FALSE(Has(shown, "question 100002"));
            EXPECT_FALSE(data->GetMenuData().IsSaveEnabled());
            window = Show(CWinMemoryCard::MODE_SAVE);
            Run(*window);
            if (c.bytes.empty())
                EXPECT_TRUE(std::filesystem::is_directory(SaveFile()));
            else
                EXPECT_EQ(ReadFile("settings/SaveGame.dat"), c.bytes);
            EXPECT_FALSE(std::filesystem::exists(SaveFile("SaveGame.bak")));
            continue;
        }
        // Said on screen: which file, under what name, and that nothing
        // was read in its place.
        EXPECT_FALSE(Has(shown, "acknowledge 406"));
        EXPECT_EQ(window->texts["acknowledge 411"], "SaveGame.dat kept as SaveGame.unread.dat, nothing read");
        EXPECT_FALSE(Has(shown, "question 100001"));
        EXPECT_TRUE(Has(shown, "question 100002"));
        EXPECT_TRUE(data->GetMenuData().IsSaveEnabled());
        EXPECT_EQ(ReadFile("settings/SaveGame.unread.dat"), c.bytes);
        // The new save reads.
        window = Show(CWinMemoryCard::MODE_STARTUP_LOAD);
        EXPECT_TRUE(Has(Run(*window), "timed 408"));
    }
    std::filesystem::remove_all(SaveFile());
    std::filesystem::remove_all(SaveFile("SaveGame.unread.dat"));

    // Counted: the window holds the card until the menu lets it go.
    CVoskRCPtr<FakeMemoryCard> card(new FakeMemoryCard);
    card->saves["save:SaveGame.dat"] = {1, 2, 3};
    data->GetMenuData().SetSaveEnabled(true);
    CVoskRCPtr<LoggingCardWindow> window = Show(CWinMemoryCard::MODE_STARTUP_LOAD, card.Get());
    const std::vector<std::string> shown = Run(*window, {true, true});
    EXPECT_TRUE(Has(shown, "question 100001"));
    EXPECT_FALSE(Has(shown, "question 100002"));
    EXPECT_EQ(card->saveCalls, 0);
}

// Without a save, a backup that does not read and a temporary file left by a
// cut-off save are said on the terminal at start-up, the backup on screen too:
// the backup is kept aside (never renamed over by the saves that follow), the
// temporary file removed, and a new save is offered.
TEST_F(MemoryCardWindowTest, WithoutASaveAnUnreadableBackupIsKeptAndAStaleTemporaryFileRemoved)
{
    const struct {
        const char* what;
        const char* file;
        std::string bytes;
        const char* said;
        const char* onScreen; // the notice of the backup kept aside; null: none
    } cases[] = {
        {"a cut-short backup", "SaveGame.bak", std::string("\x40\0\0\0abc", 7), "SaveGame.bak cannot be read",
         "no save, SaveGame.bak kept as SaveGame.unread.bak"},
        {"a backup of another stamp", "SaveGame.bak", std::string("\x04\0\0\0\x07\0\0\0", 8),
         "SaveGame.bak cannot be read", "no save, SaveGame.bak kept as SaveGame.unread.bak"},
        {"a temporary file", "SaveGame.~dat", "half a save", "SaveGame.~dat, left by a save that was cut off",
         nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        for (const char* name : {"SaveGame.dat", "SaveGame.bak", "SaveGame.unread.bak", "SaveGame.~dat"})
            std::filesystem::remove_all(SaveFile(name));
        WriteFile(std::string("settings/") + c.file, c.bytes);
        data->GetMenuData().SetSaveEnabled(true);
        CVoskRCPtr<LoggingCardWindow> window = Show(CWinMemoryCard::MODE_STARTUP_LOAD);
        testing::internal::CaptureStderr();
        const std::vector<std::string> shown = Run(*window);
        const std::string said = testing::internal::GetCapturedStderr();
        EXPECT_NE(said.find(c.said), std::string::npos) << said;
        if (c.onScreen) {
            EXPECT_EQ(window->texts["acknowledge 412"], c.onScreen);
        } else {
            EXPECT_FALSE(Has(shown, "acknowledge 412"));
        }
        EXPECT_TRUE(Has(shown, "question 100002")) << testing::PrintToString(shown);
        EXPECT_FALSE(Has(shown, "question 100001"));
        EXPECT_FALSE(std::filesystem::exists(SaveFile(c.file)));
        window = Show(CWinMemoryCard::MODE_SAVE);
        EXPECT_TRUE(Has(Run(*window), "timed 313"));
        EXPECT_TRUE(std::filesystem::exists(SaveFile("SaveGame.bak")));
        if (std::string(c.file) == "SaveGame.bak") {
            EXPECT_EQ(ReadFile("settings/SaveGame.unread.bak"), c.bytes);
        }
    }
}

// A damaged or missing save beside a backup that reads: the backup gives the
// progress, a damaged file is kept aside all the same and the window says so
// (which file, where it is kept, what was read in its place) and waits for
// the player; nothing is asked. The next save keeps the backup that was read.
TEST_F(MemoryCardWindowTest, DamagedOrMissingSaveBesideAGoodBackupReadsTheBackup)
{
    const struct {
        const char* what;
        std::string bytes; // empty: no save beside the backup
    } cases[] = {
        {"truncated", std::string("\x40\0\0\0abc", 7)},            // the card cannot load it
        {"another stamp", std::string("\x04\0\0\0\x07\0\0\0", 8)}, // loaded, the reader refuses it
        {"missing", std::string()},                                // a save cut off between its renames
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        for (const char* name : {"SaveGame.dat", "SaveGame.unread.dat", "SaveGame.bak"})
            std::filesystem::remove_all(SaveFile(name));
        WriteSave("Backed up");
        std::filesystem::rename(SaveFile(), SaveFile("SaveGame.bak"));
        const std::string backup = ReadFile("settings/SaveGame.bak");
        if (!c.bytes.empty())
            WriteFile("settings/SaveGame.dat", c.bytes);
        data->GetGameData().SetName(0, VoskString("Other"));
        CVoskRCPtr<LoggingCardWindow> window = Show(CWinMemoryCard::MODE_STARTUP_LOAD);
        const std::vector<std::string> shown = Run(*window);
        EXPECT_TRUE(window->IsFinished());
        if (c.bytes.empty()) {
            EXPECT_TRUE(Has(shown, "timed 408"));
            EXPECT_FALSE(Has(shown, "acknowledge 409"));
        } else {
            EXPECT_EQ(window->texts["acknowledge 409"],
                      "SaveGame.dat in " + (Dir() / "settings").string() +
                          " kept as SaveGame.unread.dat, SaveGame.bak read");
        }
        for (const std::string& message : shown)
            EXPECT_EQ(message.find("question"), std::string::npos) << message;
        EXPECT_FALSE(Has(shown, "timed 401"));
        EXPECT_FALSE(Has(shown, "acknowledge 406"));
        EXPECT_FALSE(Has(shown, "question 100002"));
        EXPECT_STREQ(data->GetGameData().GetName(0).GetChars(), "Backed up");
        if (c.bytes.empty())
            EXPECT_FALSE(std::filesystem::exists(SaveFile("SaveGame.unread.dat")));
        else
            EXPECT_EQ(ReadFile("settings/SaveGame.unread.dat"), c.bytes);
        window = Show(CWinMemoryCard::MODE_SAVE);
        EXPECT_TRUE(Has(Run(*window), "timed 313"));
        EXPECT_EQ(ReadFile("settings/SaveGame.bak"), backup);
    }
}

// A backup that does not read beside a save that does, or both unreadable:
// each kept aside and said on screen; the folder is shown from the home
// folder on ("$HOME").
TEST_F(MemoryCardWindowTest, FilesKeptAsideAreSaidOnScreen)
{
    const std::string cut("\x40\0\0\0abc", 7);
    const struct {
        const char* what;
        bool saveReads;
        const char* message;
        const char* text;
    } cases[] = {
        {"a damaged backup", true, "acknowledge 410",
         "SaveGame.bak kept as SaveGame.unread.bak, SaveGame.dat read"},
        {"both damaged", false, "acknowledge 413",
         "both kept as SaveGame.unread.dat and SaveGame.unread.bak"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        for (const char* name :
             {"SaveGame.dat", "SaveGame.bak", "SaveGame.sum", "SaveGame.unread.dat", "SaveGame.unread.bak"})
            std::filesystem::remove_all(SaveFile(name));
        WriteSave("Kept");
        if (!c.saveReads)
            WriteFile("settings/SaveGame.dat", cut);
        WriteFile("settings/SaveGame.bak", cut);
        CVoskRCPtr<LoggingCardWindow> window = Show(CWinMemoryCard::MODE_STARTUP_LOAD);
        const std::vector<std::string> shown = Run(*window);
        EXPECT_EQ(window->texts[c.message], c.text) << testing::PrintToString(shown);
        EXPECT_TRUE(window->IsFinished());
    }
    const char* home = std::getenv("HOME");
    const std::string was = home ? home : "";
    setenv("HOME", Dir().c_str(), 1);
    CVoskRCPtr<LoggingCardWindow> window = Show(CWinMemoryCard::MODE_STARTUP_LOAD);
    const std::string folder = window->ComposeText(309).GetChars();
    if (home)
        setenv("HOME", was.c_str(), 1);
    else
        unsetenv("HOME");
    EXPECT_EQ(folder, "SaveGame.dat not saved in $HOME/settings");
}

// Nobody at the keys: the start-up load runs through at once, answering
// every question with its first choice.
TEST_F(MemoryCardWindowTest, UnattendedStartUpMakesTheSaveWithoutWaiting)
{
    CVoskRCPtr<LoggingCardWindow> window = Show(CWinMemoryCard::MODE_STARTUP_LOAD);
    window->SetUnattended(true);
    window->shown.clear();
    int frames = 0;
    for (; frames < 100 && !window->IsFinished(); ++frames)
        Frame(menu.Get(), kDelta);
    EXPECT_TRUE(window->IsFinished());
    EXPECT_LT(frames, 40);
    EXPECT_TRUE(Has(window->shown, "question 100002"));
    EXPECT_TRUE(std::filesystem::exists(SaveFile()));
}

TEST_F(MemoryCardWindowTest, SavesWithoutAQuestionAndReportsAFailedWrite)
{
    CVoskRCPtr<LoggingCardWindow> window = Show(CWinMemoryCard::MODE_SAVE);
    EXPECT_EQ(Run(*window), (std::vector<std::string>{"timed 601", "progress 311", "timed 313"}));
    ASSERT_TRUE(std::filesystem::exists(SaveFile()));
    const std::string saved = ReadFile("settings/SaveGame.dat");

    // The place refuses the write: 309, never 313, and the old file stands.
    data->GetGameData().SetName(0, VoskString("Changed"));
    VfsSetWriteAllowed(false);
    window = Show(CWinMemoryCard::MODE_SAVE);
    const std::vector<std::string> shown = Run(*window);
    VfsSetWriteAllowed(true);
    EXPECT_EQ(shown, (std::vector<std::string>{"timed 601", "acknowledge 309", "question 100001"}));
    EXPECT_EQ(window->texts["acknowledge 309"], "SaveGame.dat not saved in " + (Dir() / "settings").string());
    EXPECT_EQ(ReadFile("settings/SaveGame.dat"), saved);
    EXPECT_FALSE(data->GetMenuData().IsSaveEnabled()) << "went on without saving";
}

TEST_F(MemoryCardWindowTest, SavedGameTheBufferCannotHoldIsNotWritten)
{
    CVoskRCPtr<FakeMemoryCard> card(new FakeMemoryCard);
    card->bufferLimit = 16;
    CVoskRCPtr<LoggingCardWindow> window = Show(CWinMemoryCard::MODE_SAVE, card.Get());
    EXPECT_EQ(Run(*window, {true, true}),
              (std::vector<std::string>{"timed 601", "acknowledge 309", "question 100001"}));
    EXPECT_EQ(card->saveCalls, 0);
    EXPECT_TRUE(card->saves.empty());
}

TEST_F(MemoryCardWindowTest, WithSavingOffASaveFinishesAtOnce)
{
    data->GetMenuData().SetSaveEnabled(false);
    CVoskRCPtr<FakeMemoryCard> card(new FakeMemoryCard);
    CVoskRCPtr<LoggingCardWindow> window = Show(CWinMemoryCard::MODE_SAVE, card.Get());
    EXPECT_TRUE(Run(*window).empty());
    EXPECT_TRUE(window->IsFinished());
    EXPECT_EQ(card->saveCalls, 0);

    // Without a settings folder there is no place to save either.
    AppSetSettingsFolder(VoskString());
    data->GetMenuData().SetSaveEnabled(true);
    window = Show(CWinMemoryCard::MODE_SAVE, card.Get());
    EXPECT_TRUE(Run(*window).empty());
    EXPECT_EQ(card->saveCalls, 0);
}

TEST_F(MemoryCardWindowTest, SizeTokenCountsStartedKilobytes)
{
    for (const auto& [size, text] : {std::pair{1023, "SaveGame.dat needs 1 KB in slot 1"},
                                     std::pair{1024, "SaveGame.dat needs 2 KB in slot 1"}}) {
        CVoskRCPtr<FakeMemoryCard> card(new FakeMemoryCard);
        card->reportedSize = size;
        CVoskRCPtr<LoggingCardWindow> window = Show(CWinMemoryCard::MODE_SAVE, card.Get());
        Frames(menu.Get(), 3);
        EXPECT_EQ(window->GetSaveSize(), size);
        EXPECT_STREQ(window->ComposeText(100005).GetChars(), text);
    }
}

// An answer given at once counts; the message closes once its delay has
// passed. A progress message stays its time even when the card is done.
TEST_F(MemoryCardWindowTest, MessageTimes)
{
    CVoskRCPtr<FakeMemoryCard> card(new FakeMemoryCard);
    card->exists = false;
    CVoskRCPtr<LoggingCardWindow> window = Show(CWinMemoryCard::MODE_STARTUP_LOAD, card.Get());
    int frames = 0;
    while (window->GetMessageId() != 100002 && frames++ < 1000)
        Frame(menu.Get(), kDelta);
    ASSERT_EQ(window->GetPendingMessage(), CWinMemoryCard::MESSAGE_QUESTION);
    Key(KEYB_RETURN, true);
    Frame(menu.Get(), kDelta);
    Key(KEYB_RETURN, false);
    Frame(menu.Get(), kDelta);
    int waited = 2;
    while (window->GetMessageId() == 100002 && waited < 100) {
        Frame(menu.Get(), kDelta);
        ++waited;
    }
    EXPECT_EQ(window->GetMessageId(), 311) << "the answer given at once was taken";
    EXPECT_LE(waited, static_cast<int>(kActionDelayTime / kDelta) + 3);

    int progress = 0;
    while (window->GetMessageId() == 311 && progress < 100) {
        Frame(menu.Get(), kDelta);
        ++progress;
    }
    EXPECT_EQ(window->GetMessageId(), 313);
    EXPECT_GE(progress * kDelta, kActionMessageTime);
}

// Answers the PC card never gives: each reaches its messages, and every road
// ends in a finished window.
TEST_F(MemoryCardWindowTest, ConsoleCardAnswers)
{
    struct Case {
        const char* what;
        std::int32_t mode;
        void (*set)(FakeMemoryCard&);
        std::vector<std::string> expected; // in this order, among others
        std::vector<bool> answers = {};    // yes to the rest
    };
    const Case cases[] = {
        {"absent at start-up",
         CWinMemoryCard::MODE_STARTUP_LOAD,
         [](FakeMemoryCard& c) { c.present = false; },
         {"timed 100004", "acknowledge 201", "question 100001"}},
        {"absent when saving",
         CWinMemoryCard::MODE_SAVE,
         [](FakeMemoryCard& c) { c.present = false; },
         {"acknowledge 403", "question 100001"}},
        {"unformatted",
         CWinMemoryCard::MODE_SAVE,
         [](FakeMemoryCard& c) {
             c.formatted = false;
             c.exists = false;
             c.busyQueries = 3;
         },
         {"question 301", "progress 803", "timed 806", "progress 311", "timed 313"}},
        {"format fails",
         CWinMemoryCard::MODE_SAVE,
         [](FakeMemoryCard& c) {
             c.formatted = false;
             c.formatSucceeds = false;
         },
         {"question 301", "acknowledge 807", "question 301", "question 100001"},
         {true, true, false, true}},
        {"full",
         CWinMemoryCard::MODE_SAVE,
         [](FakeMemoryCard& c) {
             c.exists = false;
             c.freeSpace = 0;
         },
         {"acknowledge 202", "question 100001"}},
        {"full at start-up",
         CWinMemoryCard::MODE_STARTUP_LOAD,
         [](FakeMemoryCard& c) { c.freeSpace = 0; },
         {"timed 401", "question 100005"}},
        {"replaced",
         CWinMemoryCard::MODE_SAVE,
         [](FakeMemoryCard& c) { c.replacedReports = 1; },
         {"question 312", "progress 311", "timed 313"}},
        {"replaced while open",
         CWinMemoryCard::MODE_SAVE_ASK,
         [](FakeMemoryCard& c) { c.replacedReports = 2; },
         {"timed 601", "question 100009"}},
        {"exchanged while saving",
         CWinMemoryCard::MODE_SAVE,
         [](FakeMemoryCard& c) {
             c.unchanged = false;
             c.busyQueries = 100;
         },
         {"progress 311", "acknowledge 309", "question 100001"}},
        {"load asked and declined",
         CWinMemoryCard::MODE_LOAD,
         [](FakeMemoryCard&) {},
         {"question 100008"},
         {false}},
        {"reset",
         CWinMemoryCard::MODE_RESET_SAVE,
         [](FakeMemoryCard&) {},
         {"question 100007", "progress 311", "timed 313", "acknowledge 100003"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        data->GetMenuData().SetSaveEnabled(true);
        CVoskRCPtr<FakeMemoryCard> card(new FakeMemoryCard);
        c.set(*card);
        CVoskRCPtr<LoggingCardWindow> window = Show(c.mode, card.Get());
        const std::vector<std::string> shown = Run(*window, c.answers);
        std::size_t at = 0;
        for (const std::string& s : shown)
            if (at < c.expected.size() && s == c.expected[at])
                ++at;
        EXPECT_EQ(at, c.expected.size()) << testing::PrintToString(shown);
        EXPECT_TRUE(window->IsFinished());
    }
}

// Finished, the window hides with one update of the menu level per frame: in
// the menus its owner's, not a second one of its own.
TEST_F(MemoryCardWindowTest, FinishedWindowUpdatesTheLevelOnlyWhenItsOwnerDoesNot)
{
    data->GetMenuData().SetSaveEnabled(false);
    CVoskRCPtr<LoggingCardWindow> window = Show(CWinMemoryCard::MODE_SAVE);
    CAppMenuLevel* level = menu->GetMenuLevel();
    for (int i = 0; i < 10; ++i) {
        const std::int32_t before = level->GetFrameCounter();
        Frame(menu.Get(), kDelta);
        EXPECT_EQ(level->GetFrameCounter(), before + 1);
    }
    EXPECT_TRUE(window->IsFinished());
}

} // namespace
