#include "foundation/VoskFolderPath.h"
#include "platform/PlatformFile.h"
#include "support/TempDirFixture.h"

#include <filesystem>

namespace {

class FolderPathTest : public TempDirTest {
protected:
    void SetUp() override
    {
        TempDirTest::SetUp();
        VoskFolderClearCache();
    }

    std::string ReadFd(int fd)
    {
        std::string s;
        char buf[256];
        for (std::ptrdiff_t n; (n = PlatformFileRead(fd, buf, sizeof(buf))) > 0;)
            s.append(buf, static_cast<std::size_t>(n));
        PlatformFileClose(fd);
        return s;
    }
};

TEST_F(FolderPathTest, ResolvesBackslashesAndAnyLetterCase)
{
    WriteFile("Data/Ini/Game.ini", "game");
    WriteFile("data/bitmaps/tex.BMP", "tex");
    struct Case {
        const char* root;
        const char* rel;
        const char* expect;
    } cases[] = {
        {".\\", "Data\\Ini\\Game.ini", "./Data/Ini/Game.ini"},
        {".\\", "data\\ini\\GAME.INI", "./Data/Ini/Game.ini"},
        {"", "DATA/BITMAPS/Tex.bmp", "data/bitmaps/tex.BMP"},
        {"./", "data/Bitmaps/../Bitmaps/tex.bmp", "./data/bitmaps/../bitmaps/tex.BMP"},
    };
    for (const Case& c : cases) {
        std::string out;
        ASSERT_TRUE(VoskFolderResolve(c.root, c.rel, false, out)) << c.rel;
        EXPECT_EQ(out, c.expect) << c.rel;
        int fd = VoskFolderOpen(c.root, c.rel, PlatformOpenRead);
        ASSERT_GE(fd, 0) << c.rel;
        PlatformFileClose(fd);
    }
    std::string out;
    EXPECT_FALSE(VoskFolderResolve("./", "data/ini/missing.ini", false, out));
    EXPECT_FALSE(VoskFolderResolve("./", "nofolder/game.ini", true, out));
}

TEST_F(FolderPathTest, PicksExactNameThenSmallestVariant)
{
    WriteFile("dup/abc", "lower");
    WriteFile("dup/ABC", "upper");
    WriteFile("dup/Abc", "mixed");
    EXPECT_EQ(ReadFd(VoskFolderOpen("", "dup/abc", PlatformOpenRead)), "lower");
    EXPECT_EQ(ReadFd(VoskFolderOpen("", "dup/Abc", PlatformOpenRead)), "mixed");
    // No exact match: the byte-wise smallest variant, every time.
    EXPECT_EQ(ReadFd(VoskFolderOpen("", "dup/aBC", PlatformOpenRead)), "upper");
    EXPECT_EQ(ReadFd(VoskFolderOpen("", "DUP/abC", PlatformOpenRead)), "upper");
}

TEST_F(FolderPathTest, CreatedFilesReuseAnExistingCaseVariant)
{
    WriteFile("Save/Game.DAT", "old contents");
    const int create = PlatformOpenWrite | PlatformOpenCreate | PlatformOpenTruncate;
    int fd = VoskFolderOpen("", "save\\game.dat", create);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(PlatformFileWrite(fd, "new", 3), 3);
    PlatformFileClose(fd);
    EXPECT_EQ(ReadFile("Save/Game.DAT"), "new");
    EXPECT_FALSE(std::filesystem::exists(Dir() / "Save/game.dat"));

    // A new name keeps its spelling inside the resolved folder.
    fd = VoskFolderOpen("", "SAVE/Other.dat", create);
    ASSERT_GE(fd, 0);
    PlatformFileClose(fd);
    EXPECT_TRUE(std::filesystem::exists(Dir() / "Save/Other.dat"));
}

TEST_F(FolderPathTest, SeesFilesAddedAfterTheListingWasCached)
{
    WriteFile("dir/First.txt", "1");
    std::string out;
    ASSERT_TRUE(VoskFolderResolve("", "DIR/first.txt", false, out));
    WriteFile("dir/Second.txt", "2");
    ASSERT_TRUE(VoskFolderResolve("", "DIR/second.TXT", false, out));
    EXPECT_EQ(out, "dir/Second.txt");
    std::filesystem::remove(Dir() / "dir/Second.txt");
    EXPECT_FALSE(VoskFolderFileExists("", "dir/second.txt"));
}

TEST_F(FolderPathTest, RefusesFoldersAsFiles)
{
    WriteFile("Data/x.txt", "x");
    EXPECT_LT(VoskFolderOpen("", "data", PlatformOpenRead), 0);
    EXPECT_LT(VoskFolderOpen("", "Data", PlatformOpenRead), 0);
    EXPECT_FALSE(VoskFolderFileExists("", "DATA"));
    EXPECT_TRUE(VoskFolderFileExists("", "DATA/X.TXT"));
}

} // namespace
