// The saved game is never lost: no save and an unreadable save are told
// apart, an unreadable save is moved aside (numbered) before a save is
// written and survives any number of saves byte for byte, a damaged or
// missing save beside a good backup gives the backup, a save the reader
// would refuse is not written, and a save writes with two flushes.
#include "gamedata/SavedGameFile.h"

#include "GameDataTestTables.h"
#include "app/frame/AppSettingsFile.h"
#include "foundation/VoskCrc32.h"
#include "foundation/VoskVfs.h"
#include "gamedata/AppFixedDatabase.h"
#include "gamedata/AppGameData.h"
#include "gamedata/MemoryCard.h"
#include "gamedata/SavedGameChecksums.h"
#include "platform/support/ChildProcess.h"
#include "platform/system/PlatformFile.h"
#include "platform/system/PlatformFileSync.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

double SaveClock() { return 10.0; }

std::vector<std::string> g_kSyncs;

bool CountSync(const char* path)
{
    g_kSyncs.push_back(path);
    return true;
}

class SavedGameFileTest : public GameDataTablesTest {
protected:
    void SetUp() override
    {
        GameDataTablesTest::SetUp();
        CAppGameData::SetClock(&SaveClock);
        WriteGameDataTables(3, 8);
        ASSERT_TRUE(m_kDb.Load());
    }
    void TearDown() override
    {
        CAppGameData::SetClock(nullptr);
        PlatformSetSyncFunction(nullptr);
        GameDataTablesTest::TearDown();
    }
    // A game with a best lap of its own on track 1.
    CAppGameData Game(float lap)
    {
        CAppGameData game;
        game.Init(m_kDb);
        game.GetHighscores().GetTrackHighscores(1)->Insert(lap, VoskString("Player 1"));
        return game;
    }
    std::string Saved(CAppGameData game)
    {
        EXPECT_TRUE(Write(game));
        return ReadFile("SaveGame.dat");
    }
    bool Write(CAppGameData& game) { return WriteSavedGame(m_kCard, game, m_kDb, "SaveGame.dat") != nullptr; }
    // Fetched and read, as the memory-card window loads.
    SSavedGameLoad Load(CAppGameData& game)
    {
        SSavedGameFetch fetch = FetchSavedGame(m_kCard, game, "SaveGame.dat");
        return ReadSavedGame(m_kCard, fetch, game, m_kDb, "SaveGame.dat");
    }
    static float Best(const CAppGameData& game)
    {
        float best = 0.0f;
        VoskString name;
        game.GetHighscores().GetBestHighscore(1, best, name);
        return best;
    }
    bool Exists(const char* name) const { return std::filesystem::exists(Dir() / name); }

    CAppFixedDatabase m_kDb;
    CVoskMemoryCardPC m_kCard;
};

TEST_F(SavedGameFileTest, NoSaveIsNotAnUnreadableOne)
{
    CAppGameData game = Game(20.0f);
    SSavedGameLoad load = Load(game);
    EXPECT_EQ(load.m_eResult, SSavedGameLoad::NO_SAVE);
    EXPECT_TRUE(load.m_kMessage.IsEmpty());

    const std::string first = Saved(Game(20.0f));
    CAppGameData read = Game(99.0f);
    load = Load(read);
    EXPECT_EQ(load.m_eResult, SSavedGameLoad::READ);
    EXPECT_TRUE(load.m_kMessage.IsEmpty());
    EXPECT_EQ(Best(read), 20.0f);
}

// Each kind of unreadable save is moved aside before anything writes, named
// once in the message, and stays byte for byte through two later saves.
TEST_F(SavedGameFileTest, AnUnreadableSaveSurvivesTwoSaves)
{
    const std::string good = Saved(Game(20.0f));
    ASSERT_TRUE(std::filesystem::remove(Dir() / "SaveGame.dat"));
    std::string otherVersion = good;
    otherVersion[4] = 23; // the stamp, after the card's size field
    CAppFixedDatabase moreTracks;
    WriteGameDataTables(4, 8);
    ASSERT_TRUE(moreTracks.Load());
    WriteGameDataTables(3, 8);
    CAppGameData bigger;
    bigger.Init(moreTracks);
    CVoskMemoryCardPC::CSaveGamePC biggerBytes;
    ASSERT_TRUE(bigger.Write(biggerBytes));
    std::string anotherTrackCount(4, '\0');
    for (int i = 0; i < 4; ++i)
        anotherTrackCount[i] = static_cast<char>(biggerBytes.GetSize() >> (8 * i));
    anotherTrackCount +=
        std::string(reinterpret_cast<const char*>(biggerBytes.GetData()), biggerBytes.GetSize());
    std::string damaged = good;
    damaged[40] = static_cast<char>(0xEE); // the first list's entry count
    const struct {
        const char* what;
        std::string bytes;
        const char* reason;
    } kinds[] = {
        {"another version", otherVersion, "another version"},
        {"another number of tracks", anotherTrackCount, "cannot be read"},
        {"damaged", damaged, "cannot be read"},
        {"cut short", good.substr(0, good.size() / 2), "cut short"},
        {"empty", std::string(), "cut short"},
    };
    for (const auto& kind : kinds) {
        SCOPED_TRACE(kind.what);
        // Put there by something else: no checksum of the game's names it.
        for (const char* name : {"SaveGame.dat", "SaveGame.bak", "SaveGame.unread.dat", "SaveGame.sum"})
            std::filesystem::remove(Dir() / name);
        WriteFile("SaveGame.dat", kind.bytes);
        CAppGameData game = Game(30.0f);
        const SSavedGameLoad load = Load(game);
        EXPECT_EQ(load.m_eResult, SSavedGameLoad::UNREADABLE);
        EXPECT_STREQ(load.m_kMovedTo.GetChars(), "SaveGame.unread.dat");
        EXPECT_NE(std::string(load.m_kMessage.GetChars()).find("SaveGame.unread.dat"), std::string::npos)
            << load.m_kMessage.GetChars();
        EXPECT_NE(std::string(load.m_kMessage.GetChars()).find(kind.reason), std::string::npos)
            << load.m_kMessage.GetChars();
        EXPECT_EQ(Best(game), 30.0f) << "the game keeps its state";
        for (float lap : {25.0f, 24.0f}) {
            game.GetHighscores().GetTrackHighscores(1)->Insert(lap, VoskString("Player 1"));
            EXPECT_TRUE(Write(game)) << lap;
        }
        EXPECT_EQ(ReadFile("SaveGame.unread.dat"), kind.bytes);
    }
    // With one kept already the next goes beside it, numbered.
    WriteFile("SaveGame.dat", "bad");
    CAppGameData game = Game(30.0f);
    const SSavedGameLoad load = Load(game);
    EXPECT_STREQ(load.m_kMovedTo.GetChars(), "SaveGame.unread2.dat");
    EXPECT_EQ(ReadFile("SaveGame.unread2.dat"), "bad");
    EXPECT_TRUE(Exists("SaveGame.unread.dat"));
}

TEST_F(SavedGameFileTest, ADamagedSaveBesideAGoodBackupReadsTheBackup)
{
    Saved(Game(20.0f));
    const std::string second = Saved(Game(19.0f));
    ASSERT_TRUE(Exists("SaveGame.bak"));
    WriteFile("SaveGame.dat", second.substr(0, 30));
    CAppGameData game = Game(90.0f);
    SSavedGameLoad load = Load(game);
    EXPECT_EQ(load.m_eResult, SSavedGameLoad::READ_FROM_BACKUP);
    EXPECT_EQ(Best(game), 20.0f);
    EXPECT_NE(std::string(load.m_kMessage.GetChars()).find("SaveGame.bak was read"), std::string::npos)
        << load.m_kMessage.GetChars();
    // The next save keeps the backup that was read: the damaged file is
    // aside, so nothing is renamed over the backup.
    const std::string backup = ReadFile("SaveGame.bak");
    ASSERT_TRUE(Write(game));
    EXPECT_EQ(ReadFile("SaveGame.bak"), backup);
    EXPECT_EQ(ReadFile("SaveGame.unread.dat"), second.substr(0, 30));

    // A save cut off between its two renames: no save, the backup reads.
    ASSERT_TRUE(std::filesystem::remove(Dir() / "SaveGame.dat"));
    CAppGameData again = Game(90.0f);
    load = Load(again);
    EXPECT_EQ(load.m_eResult, SSavedGameLoad::READ_FROM_BACKUP);
    EXPECT_EQ(Best(again), 20.0f);
}

// Only what reads is ever renamed over: an unreadable backup is kept aside as
// the save is, whether the save beside it reads, does not or is missing, and
// stays byte for byte through two later saves.
TEST_F(SavedGameFileTest, AnUnreadableBackupSurvivesTwoSaves)
{
    const std::string good = Saved(Game(20.0f));
    std::string otherVersion = good;
    otherVersion[4] = 23;
    const std::string cut = good.substr(0, good.size() / 2);
    const struct {
        const char* what;
        std::string save, backup; // empty: no file
        SSavedGameLoad::EResult result;
    } cases[] = {
        {"a lone cut-short backup", "", cut, SSavedGameLoad::NO_SAVE},
        {"a lone backup of another version", "", otherVersion, SSavedGameLoad::NO_SAVE},
        {"both cut short", cut, cut + "x", SSavedGameLoad::UNREADABLE},
        {"both of another version", otherVersion, otherVersion + "x", SSavedGameLoad::UNREADABLE},
        {"a good save beside it", good, cut, SSavedGameLoad::READ},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        for (const char* name :
             {"SaveGame.dat", "SaveGame.bak", "SaveGame.unread.dat", "SaveGame.unread.bak", "SaveGame.sum"})
            std::filesystem::remove(Dir() / name);
        if (!c.save.empty())
            WriteFile("SaveGame.dat", c.save);
        WriteFile("SaveGame.bak", c.backup);
        CAppGameData game = Game(30.0f);
        const SSavedGameLoad load = Load(game);
        EXPECT_EQ(load.m_eResult, c.result);
        EXPECT_STREQ(load.m_kBackupMovedTo.GetChars(), "SaveGame.unread.bak");
        EXPECT_TRUE(load.m_bAllKeptAside);
        const std::string message = load.m_kMessage.GetChars();
        EXPECT_NE(message.find("SaveGame.bak cannot be read"), std::string::npos) << message;
        EXPECT_NE(message.find("kept as ./SaveGame.unread.bak"), std::string::npos) << message;
        for (float lap : {25.0f, 24.0f}) {
            game.GetHighscores().GetTrackHighscores(1)->Insert(lap, VoskString("Player 1"));
            EXPECT_TRUE(Write(game)) << lap;
        }
        EXPECT_EQ(ReadFile("SaveGame.unread.bak"), c.backup);
        if (c.result == SSavedGameLoad::UNREADABLE) {
            EXPECT_EQ(ReadFile("SaveGame.unread.dat"), c.save);
        }
    }
    // With one kept already the next goes beside it, numbered.
    WriteFile("SaveGame.bak", "bad");
    CAppGameData game = Game(30.0f);
    EXPECT_STREQ(Load(game).m_kBackupMovedTo.GetChars(), "SaveGame.unread2.bak");
    EXPECT_EQ(ReadFile("SaveGame.unread2.bak"), "bad");
}

// A save killed before it finished leaves its temporary file: the next load
// removes it once the save is read (or found missing), and says so.
TEST_F(SavedGameFileTest, AStaleTemporaryFileIsRemovedAfterTheLoad)
{
    for (const bool saved : {true, false}) {
        SCOPED_TRACE(saved ? "beside a save" : "alone");
        std::filesystem::remove(Dir() / "SaveGame.dat");
        if (saved)
            Saved(Game(20.0f));
        WriteFile("SaveGame.~dat", "half a save");
        WriteFile("SaveGame.sum.~", "half a checksum file");
        CAppGameData game = Game(30.0f);
        const SSavedGameLoad load = Load(game);
        EXPECT_EQ(load.m_eResult, saved ? SSavedGameLoad::READ : SSavedGameLoad::NO_SAVE);
        EXPECT_EQ(Best(game), saved ? 20.0f : 30.0f);
        const std::string message = load.m_kMessage.GetChars();
        for (const char* file : {"SaveGame.~dat", "SaveGame.sum.~"}) {
            EXPECT_FALSE(Exists(file)) << file;
            EXPECT_NE(message.find(std::string(file) + ", left by a save that was cut off"),
                      std::string::npos)
                << message;
        }
    }
}

// Values the reader drops or holds in range are said with the file they
// came from.
TEST_F(SavedGameFileTest, ValuesTheReaderChangedAreSaid)
{
    CAppGameData game = Game(20.0f);
    game.GetOptions().m_fMusicVolume = 1.5f;
    WriteFile("SaveGame.dat", Saved(game));
    CAppGameData read = Game(30.0f);
    const SSavedGameLoad load = Load(read);
    EXPECT_EQ(load.m_eResult, SSavedGameLoad::READ);
    EXPECT_STREQ(load.m_kMessage.GetChars(), "the saved game ./SaveGame.dat was read with changes: the music "
                                             "volume 1.5 is outside 0..1: 1 is used");
}

// A save damaged in a way its reader cannot see no longer matches the
// checksum kept beside it: it is kept aside and its backup read. A file with
// the game's bytes is taken whatever its time; without a readable checksum
// file the saves are read as they are (a damaged one is named).
TEST_F(SavedGameFileTest, ASaveThatNoLongerMatchesItsChecksumIsUnreadable)
{
    // Bytes changed in place: xor with value, or zeroed for value 0.
    const auto change = [](std::size_t at, int count, char value) {
        return [=](std::string bytes) {
            for (int i = 0; i < count; ++i)
                bytes[at + i] = value == 0 ? char(0) : static_cast<char>(bytes[at + i] ^ value);
            return bytes;
        };
    };
    // The first best lap: after the card's size field, the stamp and the
    // championship, the list's count and the name "Player 1". Zeroed bytes
    // from 8 on take the championship's flags.
    const std::size_t lap = 4 + 32 + 4 + 13;
    const struct {
        const char* what;
        const char* file; // the file changed
        std::function<std::string(std::string)> damage;
        const char* sums; // the checksum file's bytes; null: as the game wrote it
        SSavedGameLoad::EResult result;
        float best;
        const char* said; // in the message; null: no message
    } cases[] = {
        {"a bit of the save's lap flipped", "SaveGame.dat", change(lap, 1, 0x01), nullptr,
         SSavedGameLoad::READ_FROM_BACKUP, 20.0f,
         "does not match the checksum the game keeps for it in ./SaveGame.sum"},
        {"16 bytes of the save zeroed", "SaveGame.dat", change(8, 16, 0), nullptr,
         SSavedGameLoad::READ_FROM_BACKUP, 20.0f, "kept as ./SaveGame.unread.dat"},
        {"a bit of the backup flipped", "SaveGame.bak", change(lap + 2, 1, 0x10), nullptr,
         SSavedGameLoad::READ, 19.0f, "kept as ./SaveGame.unread.bak"},
        {"the save written anew", "SaveGame.dat", change(0, 0, 0), nullptr, SSavedGameLoad::READ, 19.0f,
         nullptr},
        {"no checksum file", "SaveGame.dat", change(8, 16, 0), "", SSavedGameLoad::READ, 19.0f, nullptr},
        {"a damaged checksum file", "SaveGame.dat", change(8, 16, 0), "korvu04 saved game checksums 1\n12",
         SSavedGameLoad::READ, 19.0f, nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        for (const char* name :
             {"SaveGame.dat", "SaveGame.bak", "SaveGame.unread.dat", "SaveGame.unread.bak", "SaveGame.sum"})
            std::filesystem::remove(Dir() / name);
        Saved(Game(20.0f));
        Saved(Game(19.0f));
        WriteFile(c.file, c.damage(ReadFile(c.file)));
        if (c.sums && !*c.sums)
            std::filesystem::remove(Dir() / "SaveGame.sum");
        else if (c.sums)
            WriteFile("SaveGame.sum", c.sums);
        testing::internal::CaptureStderr();
        CAppGameData game = Game(90.0f);
        const SSavedGameLoad load = Load(game);
        const std::string said = testing::internal::GetCapturedStderr();
        EXPECT_EQ(load.m_eResult, c.result);
        EXPECT_EQ(Best(game), c.best);
        const std::string message = load.m_kMessage.GetChars();
        if (c.said) {
            EXPECT_NE(message.find(c.said), std::string::npos) << message;
        } else {
            EXPECT_EQ(message, "");
        }
        if (c.sums && *c.sums) {
            EXPECT_NE(said.find("SaveGame.sum: the checksum file of the saved games cannot be read"),
                      std::string::npos)
                << said;
        }
    }
}

// Where the card cannot move an unreadable save aside, the load says so; the
// memory-card window then offers to go on without saving (its test).
TEST_F(SavedGameFileTest, ASaveThatCannotBeMovedAsideIsSaid)
{
    WriteFile("SaveGame.dat", "unreadable");
    // Something that is no file holds the name it would be moved to.
    std::filesystem::create_directory(Dir() / "SaveGame.unread.dat");
    CAppGameData game = Game(30.0f);
    const SSavedGameLoad load = Load(game);
    EXPECT_EQ(load.m_eResult, SSavedGameLoad::UNREADABLE);
    EXPECT_TRUE(load.m_kMovedTo.IsEmpty());
    EXPECT_NE(std::string(load.m_kMessage.GetChars()).find("no progress is saved over it"), std::string::npos)
        << load.m_kMessage.GetChars();
    EXPECT_EQ(ReadFile("SaveGame.dat"), "unreadable");
}

// A game whose bytes the reader would refuse (its quick-race car outside the
// Cars table) is never written: the old save stands.
TEST_F(SavedGameFileTest, ASaveThatWouldNotReadBackIsNotWritten)
{
    const std::string good = Saved(Game(20.0f));
    CAppGameData game = Game(19.0f);
    game.GetQuickRace().m_uiCarIndex1 = 1000;
    EXPECT_FALSE(Write(game));
    EXPECT_EQ(ReadFile("SaveGame.dat"), good);
    EXPECT_FALSE(Exists("SaveGame.bak"));
}

// One flush of the new file, one of its folder, however many saves there
// were before.
TEST_F(SavedGameFileTest, ASaveFlushesTwice)
{
    Saved(Game(20.0f));
    PlatformSetSyncFunction(&CountSync);
    g_kSyncs.clear();
    Saved(Game(19.0f));
    ASSERT_EQ(g_kSyncs.size(), 2u);
    EXPECT_NE(g_kSyncs[0].find("SaveGame.~dat"), std::string::npos) << g_kSyncs[0];
    EXPECT_TRUE(std::filesystem::is_directory(g_kSyncs[1])) << g_kSyncs[1];
    EXPECT_TRUE(Exists("SaveGame.bak"));
}

// A save that fails is said once on the terminal with the file's path, why
// and what stands instead; the same failure again says nothing new.
TEST_F(SavedGameFileTest, AFailedSaveIsSaidOnTheTerminal)
{
    std::filesystem::create_directories(Dir() / "settings");
    AppSetSettingsFolder(VoskString((Dir() / "settings").string().append("/").c_str()));
    CAppGameData game = Game(20.0f);
    // Long names make the save larger than the line, so the size limit of a
    // full disk cuts the save short but not the captured terminal.
    game.SetName(0, VoskString(std::string(255, 'a').c_str()));
    game.SetName(1, VoskString(std::string(255, 'b').c_str()));
    const VoskString path = SavedGamePath(game);
    const std::string shown = (Dir() / "settings" / "SaveGame.dat").string();
    auto save = [&] { return WriteSavedGame(m_kCard, game, m_kDb, path.GetChars()) != nullptr; };
    const struct {
        const char* what;
        bool saved; // a save is there already
        std::function<void()> before, after;
        const char* reason;
        const char* instead;
    } cases[] = {
        {"read-only folder", false, [] { VfsSetWriteAllowed(false); }, [] { VfsSetWriteAllowed(true); },
         "its folder does not take a new file", "nothing is saved"},
        {"full disk", true, [] {}, [] {}, "writing it fell short (the disk may be full", "stays as it was"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        if (c.saved) {
            ASSERT_TRUE(save());
        }
        testing::internal::CaptureStderr();
        {
            std::unique_ptr<PlatformFileSizeLimit> full;
            if (c.saved) {
                full = std::make_unique<PlatformFileSizeLimit>(400);
            } else {
                c.before();
            }
            EXPECT_FALSE(save());
            EXPECT_FALSE(save());
            c.after();
        }
        const std::string said = testing::internal::GetCapturedStderr();
        const std::string line = "korvu04: cannot save the game to " + shown + ": " + c.reason;
        EXPECT_EQ(said.find(line), 0u) << said;
        EXPECT_NE(said.find(c.instead), std::string::npos) << said;
        EXPECT_EQ(said.find("korvu04:", 1), std::string::npos) << "said once: " << said;
    }
    AppSetSettingsFolder(VoskString());
}

// The checksum file names exactly the files that stand after a save: the new
// save and the save that became its backup, or the backup left where it was
// when there was no save to take its place.
TEST_F(SavedGameFileTest, TheChecksumFileNamesTheSaveAndItsBackup)
{
    const auto record = [this](const char* name) {
        const std::string bytes = ReadFile(name);
        const std::filesystem::path path = Dir() / name;
        PlatformEntryInfo info;
        EXPECT_TRUE(PlatformPathInfo(path.c_str(), info)) << name;
        return CSavedGameChecksums::SRecord{
            info.size, info.changedSeconds, info.changedNanoseconds,
            VoskCrc32(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size())};
    };
    const auto kept = [] {
        CSavedGameChecksums sums;
        EXPECT_EQ(sums.Read("SaveGame.sum"), CSavedGameChecksums::EState::Read);
        return sums.GetRecords();
    };
    Saved(Game(20.0f));
    EXPECT_EQ(kept(), std::vector{record("SaveGame.dat")});
    for (float lap : {19.0f, 18.0f, 17.0f}) {
        Saved(Game(lap));
        EXPECT_EQ(kept(), (std::vector{record("SaveGame.dat"), record("SaveGame.bak")})) << lap;
    }
    // A damaged save is kept aside at the load; the next save leaves the
    // backup that was read where it is, and both read at the next load.
    WriteFile("SaveGame.dat", "damaged");
    CAppGameData game = Game(90.0f);
    ASSERT_EQ(Load(game).m_eResult, SSavedGameLoad::READ_FROM_BACKUP);
    const std::string backup = ReadFile("SaveGame.bak");
    ASSERT_TRUE(Write(game));
    EXPECT_EQ(kept(), (std::vector{record("SaveGame.dat"), record("SaveGame.bak")}));
    EXPECT_EQ(ReadFile("SaveGame.bak"), backup);
    CAppGameData again = Game(90.0f);
    const SSavedGameLoad load = Load(again);
    EXPECT_EQ(load.m_eResult, SSavedGameLoad::READ);
    EXPECT_TRUE(load.m_kMessage.IsEmpty()) << load.m_kMessage.GetChars();
}

bool FailFilesFlush(const char* path) { return std::filesystem::is_directory(path); }
bool FailFoldersFlush(const char* path) { return !std::filesystem::is_directory(path); }

// Failed saves leave the saves there readable, however many fail in a row: a
// save that fails puts back every file it changed, the checksum file too,
// and the last good save is read with nothing set aside.
TEST_F(SavedGameFileTest, FailedSavesLeaveTheLastGoodSaveReadable)
{
    const struct {
        const char* what;
        PlatformSyncFunction sync;
        bool checksumRefused; // a folder holds the checksum file's temporary name
    } failures[] = {
        {"the new file's flush fails", &FailFilesFlush, false},
        {"the folder's flush fails", &FailFoldersFlush, false},
        {"the checksum file cannot be written", nullptr, true},
    };
    for (const auto& failure : failures)
        for (int k = 1; k <= 6; ++k) {
            SCOPED_TRACE(std::string(failure.what) + ", " + std::to_string(k) + " failed saves");
            for (const char* name : {"SaveGame.dat", "SaveGame.bak", "SaveGame.sum"})
                std::filesystem::remove(Dir() / name);
            Saved(Game(20.0f));
            const std::string good = Saved(Game(19.0f));
            const std::string sums = ReadFile("SaveGame.sum");
            PlatformSetSyncFunction(failure.sync);
            if (failure.checksumRefused)
                std::filesystem::create_directory(Dir() / "SaveGame.sum.~");
            for (int i = 0; i < k; ++i) {
                CAppGameData game = Game(18.0f - static_cast<float>(i));
                EXPECT_FALSE(Write(game)) << i;
            }
            PlatformSetSyncFunction(nullptr);
            std::filesystem::remove(Dir() / "SaveGame.sum.~");
            EXPECT_EQ(ReadFile("SaveGame.dat"), good);
            EXPECT_EQ(ReadFile("SaveGame.sum"), sums);
            EXPECT_FALSE(Exists("SaveGame.~dat"));
            CAppGameData game = Game(90.0f);
            const SSavedGameLoad load = Load(game);
            EXPECT_EQ(load.m_eResult, SSavedGameLoad::READ);
            EXPECT_EQ(Best(game), 19.0f);
            EXPECT_TRUE(load.m_kMovedTo.IsEmpty());
            EXPECT_TRUE(load.m_kBackupMovedTo.IsEmpty());
        }
}

// A card whose saves are cut off, as by a kill, once they reach a step.
class CutOffCard : public CVoskMemoryCardPC {
public:
    using CVoskMemoryCardPC::ESaveStep;
    static constexpr int kCutOff = 42;
    explicit CutOffCard(ESaveStep step) : m_eStep(step) {}

protected:
    void SaveStepReached(ESaveStep step) override
    {
        if (step == m_eStep)
            test_support::EndThisProcess(kCutOff);
    }

private:
    ESaveStep m_eStep;
};

// Saves killed at each of their steps, up to six in a row without a load
// between them: the load then reads the last save that got its checksum file
// (one cut off before that is no good save), never a new game.
TEST_F(SavedGameFileTest, KilledSavesLeaveTheLastGoodSaveReadable)
{
    using Step = CutOffCard::ESaveStep;
    // The flushes' order has its own test; here they would only take time.
    PlatformSetSyncFunction([](const char*) { return true; });
    const struct {
        const char* what;
        Step step;
        bool done; // the save cut off there is in place
    } steps[] = {
        {"written", Step::Written, false},
        {"flushed", Step::Flushed, false},
        {"the save moved to the backup", Step::SaveMovedToBackup, false},
        {"the new save named", Step::NewSaveNamed, false},
        {"the checksum file written", Step::ChecksumsWritten, true},
        {"the folder flushed", Step::FolderFlushed, true},
    };
    for (const auto& step : steps)
        for (int k = 1; k <= 6; ++k) {
            SCOPED_TRACE(std::string("cut off once ") + step.what + ", " + std::to_string(k) + " saves");
            for (const std::filesystem::directory_entry& entry : std::filesystem::directory_iterator(Dir()))
                if (entry.path().filename().string().rfind("SaveGame", 0) == 0)
                    std::filesystem::remove(entry.path());
            Saved(Game(20.0f));
            Saved(Game(19.0f));
            float last = 19.0f;
            for (int i = 0; i < k; ++i) {
                last = 18.0f - static_cast<float>(i);
                const int code = test_support::ExitCodeOfChild([&] {
                    CutOffCard card(step.step);
                    CAppGameData game = Game(last);
                    WriteSavedGame(card, game, m_kDb, "SaveGame.dat");
                    return 0;
                });
                ASSERT_EQ(code, CutOffCard::kCutOff) << i;
            }
            CAppGameData game = Game(90.0f);
            const SSavedGameLoad load = Load(game);
            EXPECT_NE(load.m_eResult, SSavedGameLoad::UNREADABLE);
            EXPECT_EQ(Best(game), step.done ? last : 19.0f);
        }
}

} // namespace
