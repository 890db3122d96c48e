// Memory card: saves and loads through the file layer, the kept previous
// save, read-only and unwritable places, failing writes, and files whose size
// field does not match what they hold.
#include "gamedata/MemoryCard.h"

#include "platform/system/PlatformFile.h"
#include "support/EngineFileFixture.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>

namespace {

// Drives the PC memory card against real files in the fixture's folder and compares the raw bytes
// on disk. A save starts as a buffer made by the card, is filled and handed to Save, and ends up
// as a size field followed by the payload, with the earlier save kept as the backup. Load goes the
// other way and returns null on failure. The reason is then read from GetLastError before the next
// call on the card, since a later call can replace it.
class MemoryCardTest : public EngineFileTest {
protected:
    static std::unique_ptr<CVoskSaveGame> Buffer(CVoskMemoryCard& card, const std::string& bytes)
    {
        std::unique_ptr<CVoskSaveGame> save(card.CreateSaveGame());
        // EXPECT rather than ASSERT, because ASSERT can't be used in a function that returns a
        // value; the buffer is returned even if the write failed.
        EXPECT_TRUE(save->Write(bytes.data(), static_cast<std::uint32_t>(bytes.size())));
        return save;
    }
    static std::string Stored(const std::string& bytes)
    {
        std::string s;
        // The size goes in front as four bytes, lowest first: "new" is stored as 3, 0, 0, 0 and
        // then its three letters.
        for (int i = 0; i < 4; ++i)
            s += static_cast<char>(bytes.size() >> (8 * i));
        return s + bytes;
    }
    CVoskMemoryCardPC m_kCard;
};

TEST_F(MemoryCardTest, SavedBytesLoadBackEqual)
{
    const std::string bytes = "\x01\x02\x00\xff payload";
    // The temporary buffer lives until the end of the full expression, so it outlasts the call to
    // Save.
    ASSERT_TRUE(m_kCard.Save(*Buffer(m_kCard, bytes), "SaveGame.dat", 2, 99999));
    EXPECT_EQ(ReadFile("SaveGame.dat"), Stored(bytes));
    std::unique_ptr<CVoskSaveGame> loaded(m_kCard.Load("SaveGame.dat"));
    ASSERT_NE(loaded, nullptr);
    // The size field is not part of the loaded buffer: reading starts at the first payload byte.
    EXPECT_EQ(static_cast<CVoskMemoryCardPC::CSaveGamePC*>(loaded.get())->GetReadPosition(), 0u);
    std::string read(bytes.size(), '\0');
    ASSERT_TRUE(loaded->Read(read.data(), static_cast<std::uint32_t>(read.size())));
    EXPECT_EQ(read, bytes);
    char more = 0;
    EXPECT_FALSE(loaded->Read(&more, 1)) << "past the end";
    // Reading nothing at the very end succeeds; only a read that needs bytes beyond the size
    // fails.
    EXPECT_TRUE(loaded->Read(&more, 0));

    // A second save keeps the first as the backup.
    ASSERT_TRUE(m_kCard.Save(*Buffer(m_kCard, "new"), "SaveGame.dat", 2, 99999));
    EXPECT_EQ(ReadFile("SaveGame.dat"), Stored("new"));
    EXPECT_EQ(ReadFile("SaveGame.bak"), Stored(bytes));
    // The temporary file must not outlive a successful save.
    EXPECT_FALSE(std::filesystem::exists(Dir() / "SaveGame.~dat"));

    EXPECT_TRUE(m_kCard.Delete("SaveGame.dat"));
    EXPECT_FALSE(std::filesystem::exists(Dir() / "SaveGame.dat"));
    EXPECT_FALSE(m_kCard.Delete("SaveGame.dat"));
}

TEST_F(MemoryCardTest, SizeFieldMustMatchTheFile)
{
    struct Case {
        const char* what;
        std::string file;
        std::int32_t error; // 0: loads
        std::uint32_t size;
    };
    // The strings are built with explicit lengths, as a literal with zero bytes would otherwise
    // end at the first one. The size field is read lowest byte first, so 0, 0, 1, 0 is 65536, one
    // above the limit. In the second case 2 bytes are announced and 3 follow: it loads, with size
    // 2.
    const Case cases[] = {
        {"size 0", std::string("\0\0\0\0", 4), 0, 0},
        {"bytes after the announced ones", std::string("\x02\0\0\0abc", 7), 0, 2},
        {"size beyond the file", std::string("\x05\0\0\0abc", 7), CVoskMemoryCard::ERROR_DAMAGED, 0},
        {"size above 65535", std::string("\0\0\x01\0", 4), CVoskMemoryCard::ERROR_DAMAGED, 0},
        {"no size field", std::string("\x01\0", 2), CVoskMemoryCard::ERROR_DAMAGED, 0},
    };
    for (const Case& c : cases) {
        WriteFile("SaveGame.dat", c.file);
        std::unique_ptr<CVoskSaveGame> loaded(m_kCard.Load("SaveGame.dat"));
        if (c.error == 0) {
            // Stops the test here on null, as the next line uses the pointer.
            ASSERT_NE(loaded, nullptr) << c.what;
            EXPECT_EQ(loaded->GetSize(), c.size) << c.what;
        } else {
            EXPECT_EQ(loaded, nullptr) << c.what;
            EXPECT_EQ(m_kCard.GetLastError(), c.error) << c.what;
        }
    }
    std::unique_ptr<CVoskSaveGame> missing(m_kCard.Load("Missing.dat"));
    EXPECT_EQ(missing, nullptr);
    EXPECT_EQ(m_kCard.GetLastError(), CVoskMemoryCard::ERROR_NOT_FOUND);
    EXPECT_EQ(m_kCard.GetFreeSpace(), 0x7FFFFFFFu);
    // A call that succeeds clears the NOT_FOUND left by the load before it.
    EXPECT_EQ(m_kCard.GetLastError(), CVoskMemoryCard::ERROR_NONE);
}

// A save that is there but cannot be opened is damaged, not missing: the
// game must not offer to write a new one over it as if there were none.
TEST_F(MemoryCardTest, SaveThatCannotBeOpenedIsNoMissingSave)
{
    std::filesystem::create_directories(Dir() / "SaveGame.dat");
    EXPECT_EQ(std::unique_ptr<CVoskSaveGame>(m_kCard.Load("SaveGame.dat")), nullptr);
    EXPECT_EQ(m_kCard.GetLastError(), CVoskMemoryCard::ERROR_DAMAGED) << "a folder of that name";
    // The folder has to go first, or no file of that name could be written.
    std::filesystem::remove(Dir() / "SaveGame.dat");

    WriteFile("SaveGame.dat", Stored("old"));
    std::filesystem::permissions(Dir() / "SaveGame.dat", std::filesystem::perms::none);
    // Opening the file directly shows whether the permissions bind this user; the refusal is only
    // checked where they do.
    if (std::FILE* probe = std::fopen((Dir() / "SaveGame.dat").c_str(), "rb")) {
        std::fclose(probe); // the super-user reads it all the same
    } else {
        EXPECT_EQ(std::unique_ptr<CVoskSaveGame>(m_kCard.Load("SaveGame.dat")), nullptr);
        EXPECT_EQ(m_kCard.GetLastError(), CVoskMemoryCard::ERROR_DAMAGED) << "no read permission";
    }
    // Reached on both branches and after failed checks too, since EXPECT does not leave the test.
    std::filesystem::permissions(Dir() / "SaveGame.dat", std::filesystem::perms::owner_all);
}

TEST_F(MemoryCardTest, FailedSavesKeepTheOldOne)
{
    WriteFile("SaveGame.dat", Stored("old"));
    // Writing refused by the file layer: the place is unwritable.
    VfsSetWriteAllowed(false);
    EXPECT_FALSE(m_kCard.Save(*Buffer(m_kCard, "new"), "SaveGame.dat", 2, 99999));
    // Switched back before the checks, because the setting lies outside the card and would
    // otherwise stay in force for what runs next.
    VfsSetWriteAllowed(true);
    EXPECT_EQ(m_kCard.GetLastError(), CVoskMemoryCard::ERROR_SAVE_FAILED);
    EXPECT_EQ(ReadFile("SaveGame.dat"), Stored("old"));

    // A full file system in the middle of the write.
    {
        // The save needs 5004 bytes with its size field, so it is cut short after 1000. The braces
        // end the limit before the checks.
        PlatformFileSizeLimit limit(1000);
        EXPECT_FALSE(m_kCard.Save(*Buffer(m_kCard, std::string(5000, 'n')), "SaveGame.dat", 2, 99999));
    }
    EXPECT_EQ(m_kCard.GetLastError(), CVoskMemoryCard::ERROR_SAVE_FAILED);
    EXPECT_EQ(ReadFile("SaveGame.dat"), Stored("old"));
    // The part already written is removed as well, not only left unused.
    EXPECT_FALSE(std::filesystem::exists(Dir() / "SaveGame.~dat"));
}

TEST_F(MemoryCardTest, ReadOnlySaveIsReplaced)
{
    WriteFile("SaveGame.dat", Stored("old"));
    // Without write permission the old file can't be overwritten in place, yet the save must
    // succeed and the old bytes must turn up in the backup.
    std::filesystem::permissions(Dir() / "SaveGame.dat", std::filesystem::perms::owner_read);
    ASSERT_TRUE(m_kCard.Save(*Buffer(m_kCard, "new"), "SaveGame.dat", 2, 99999));
    EXPECT_EQ(ReadFile("SaveGame.dat"), Stored("new"));
    EXPECT_EQ(ReadFile("SaveGame.bak"), Stored("old"));
}

TEST_F(MemoryCardTest, BufferHoldsAtMost65535Bytes)
{
    std::unique_ptr<CVoskSaveGame> save(m_kCard.CreateSaveGame());
    const std::string full(65535, 'x');
    ASSERT_TRUE(save->Write(full.data(), 65535));
    EXPECT_FALSE(save->Write("y", 1)) << "the 65536th byte";
    // The refused write leaves the size alone; 65535 is also the largest size that Load accepts.
    EXPECT_EQ(save->GetSize(), 65535u);
    // Repeated calls for slot 0 give the same card, and slot 1 has none.
    EXPECT_EQ(CVoskMemoryCardManager::GetCard(0), CVoskMemoryCardManager::GetCard(0));
    EXPECT_EQ(CVoskMemoryCardManager::GetCard(1), nullptr);
}

} // namespace
