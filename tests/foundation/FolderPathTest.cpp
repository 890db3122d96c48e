/*
 * Checks that paths with backslashes and any letter case are matched to the real names on a
 * case-sensitive file system. The tests build a small tree in the current folder, resolve or open
 * a path in it, and compare the name found or the contents read. Folder listings are remembered
 * between calls, so several tests change the disk between two lookups. One test compares the
 * results with a plain recursive search over random trees, and the last two use symbolic links.
 */
#include "foundation/VoskFolderPath.h"
#include "platform/system/PlatformFile.h"
#include "support/TempDirFixture.h"

#include <algorithm>
#include <filesystem>
#include <functional>
#include <random>
#include <vector>

namespace {

class FolderPathTest : public TempDirTest {
protected:
    void SetUp() override
    {
        TempDirTest::SetUp();
        // The remembered listings outlive a test, and the paths here are relative, so those of an
        // earlier test's folder must not answer for this one.
        VoskFolderClearCache();
    }

    // Takes over the descriptor and closes it, so the result of an open can be passed straight in.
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
    // Data and data are two different folders here, and only one of them leads to each file. For
    // data\ini\GAME.INI the exact name data comes first but holds no ini, so the search has to
    // back out and try Data. The last case shows that ".." stays in the result instead of being
    // folded away.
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
    // A missing file fails, and so does a missing folder, even with the third argument true.
    EXPECT_FALSE(VoskFolderResolve("./", "data/ini/missing.ini", false, out));
    EXPECT_FALSE(VoskFolderResolve("./", "nofolder/game.ini", true, out));
}

TEST_F(FolderPathTest, PicksExactNameThenSmallestVariant)
{
    // Capitals have lower byte values than small letters, so the order is ABC, Abc, abc, and a
    // spelling that matches none of them exactly opens "upper".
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
    // Passing the requested spelling straight to a creating open would make a second file,
    // game.dat, beside Game.DAT. The existing variant has to be looked up first and then
    // truncated.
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
    // The lookup above has already listed the folder, so this file is missing from what was
    // remembered; a miss there must not be taken as final.
    WriteFile("dir/Second.txt", "2");
    ASSERT_TRUE(VoskFolderResolve("", "DIR/second.TXT", false, out));
    EXPECT_EQ(out, "dir/Second.txt");
    std::filesystem::remove(Dir() / "dir/Second.txt");
    // The reverse case: a remembered name whose file is gone must not be reported as present.
    EXPECT_FALSE(VoskFolderFileExists("", "dir/second.txt"));
}

TEST_F(FolderPathTest, RefusesFoldersAsFiles)
{
    WriteFile("Data/x.txt", "x");
    // The first name needs case matching and the second is exact. POSIX allows a folder to be
    // opened for reading, so the refusal cannot be left to the system's open.
    EXPECT_LT(VoskFolderOpen("", "data", PlatformOpenRead), 0);
    EXPECT_LT(VoskFolderOpen("", "Data", PlatformOpenRead), 0);
    EXPECT_FALSE(VoskFolderFileExists("", "DATA"));
    EXPECT_TRUE(VoskFolderFileExists("", "DATA/X.TXT"));
}

// The plain search the folder layer must agree with: the name as spelled,
// else every case variant in byte order, depth first, the first full match.
bool ReferenceResolve(const std::string& dir, const std::vector<std::string>& comps, std::size_t i,
                      std::string& out)
{
    namespace fs = std::filesystem;
    // Reached only when comps is empty, since the last component returns below; out is then left
    // as it was.
    if (i == comps.size())
        return true;
    auto lower = [](std::string t) {
        for (char& c : t)
            c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        return t;
    };
    // The exact spelling goes in without a look at the listing; the exists check below drops it if
    // it is not there. The variants leave it out so that it is not tried twice.
    std::vector<std::string> names{comps[i]};
    std::vector<std::string> variants;
    for (const fs::directory_entry& e : fs::directory_iterator(dir)) {
        std::string name = e.path().filename().string();
        if (name != comps[i] && lower(name) == lower(comps[i]))
            variants.push_back(name);
    }
    std::sort(variants.begin(), variants.end());
    names.insert(names.end(), variants.begin(), variants.end());
    const bool last = i + 1 == comps.size();
    for (const std::string& name : names) {
        const std::string path = dir + "/" + name;
        std::error_code ec;
        if (!fs::exists(path, ec))
            continue;
        if (last) {
            out = path;
            return true;
        }
        // A folder that matches but leads nowhere is given up and the next variant tried.
        if (fs::is_directory(path, ec) && ReferenceResolve(path, comps, i + 1, out))
            return true;
    }
    return false;
}

TEST_F(FolderPathTest, FindsWhatThePlainSearchFindsForEveryName)
{
    // Folders and files in several case variants, some leading nowhere.
    std::mt19937 rng(5);
    // The seed is fixed and the draws use plain remainders, so the tree and the paths are the same
    // in each run and a failure can be repeated.
    const char* folders[] = {"a", "A", "b", "B"};
    const char* files[] = {"x.txt", "X.txt", "X.TXT", "y.txt"};
    std::function<void(const std::string&, int)> fill = [&](const std::string& dir, int depth) {
        // The content of a file is its own path, so reading it back tells which variant was
        // opened.
        for (const char* f : files)
            if (rng() % 3 == 0)
                WriteFile(dir + "/" + f, dir + "/" + f);
        if (depth == 0)
            return;
        for (const char* f : folders)
            if (rng() % 2 == 0) {
                // Made explicitly because the folder may stay empty, which gives the search dead
                // ends.
                std::filesystem::create_directories(Dir() / dir / f);
                fill(dir + "/" + f, depth - 1);
            }
    };
    std::filesystem::create_directory(Dir() / "t");
    fill("t", 3);

    const char* names[] = {"a", "A", "b", "B"};
    // x.TXT and Y.txt are not among the files made, so they are found only through a variant;
    // z.txt is not found at all.
    const char* leaves[] = {"x.txt", "X.TXT", "x.TXT", "Y.txt", "z.txt"};
    int found = 0;
    for (int n = 0; n < 400; ++n) {
        std::vector<std::string> comps;
        const int depth = static_cast<int>(rng() % 4);
        std::string rel;
        for (int d = 0; d < depth; ++d) {
            comps.push_back(names[rng() % 4]);
            rel += comps.back() + (rng() % 2 ? "/" : "\\");
        }
        comps.push_back(leaves[rng() % 5]);
        rel += comps.back();
        std::string expected, actual;
        // The reference adds its own slash after "t", so both results have the form t/A/x.txt and
        // can be compared as text.
        const bool expectFound = ReferenceResolve("t", comps, 0, expected);
        ASSERT_EQ(VoskFolderResolve("t/", rel, false, actual), expectFound) << rel;
        if (expectFound) {
            ++found;
            EXPECT_EQ(actual, expected) << rel;
            // A second time, from what was remembered.
            EXPECT_EQ(ReadFd(VoskFolderOpen("t/", rel, PlatformOpenRead)), ReadFile(expected)) << rel;
        }
    }
    // Guards the test itself: if nearly all lookups failed, agreement would prove little.
    EXPECT_GT(found, 40);
}

TEST_F(FolderPathTest, FindsTheFileAgainAfterItChangesCase)
{
    WriteFile("d/File.txt", "first");
    EXPECT_EQ(ReadFd(VoskFolderOpen("", "D/FILE.TXT", PlatformOpenRead)), "first");
    // The spelling File.txt is remembered by now. The same request must drop it and find FILE.txt,
    // and after the second removal find nothing.
    std::filesystem::remove(Dir() / "d/File.txt");
    WriteFile("d/FILE.txt", "second");
    EXPECT_EQ(ReadFd(VoskFolderOpen("", "D/FILE.TXT", PlatformOpenRead)), "second");
    std::string out;
    EXPECT_TRUE(VoskFolderFileExists("", "D/File.TXT", &out));
    EXPECT_EQ(out, "d/FILE.txt");
    std::filesystem::remove(Dir() / "d/FILE.txt");
    EXPECT_LT(VoskFolderOpen("", "D/FILE.TXT", PlatformOpenRead), 0);
    EXPECT_FALSE(VoskFolderFileExists("", "D/File.TXT"));
}

// Two links back to their own folder make every path of a's and A's a valid
// folder: a missing file deep down is looked for once per level, not once per
// spelling of the path.
TEST_F(FolderPathTest, LinksBackToTheFolderAreSearchedOncePerLevel)
{
    // Both links match at each level, so trying every spelling of 24 levels would take 2 to the
    // power of 24, about 16.7 million, paths. Linux follows at most 40 links in one path, so 24
    // can still be opened.
    WriteFile("m/x.txt", "x");
    std::filesystem::create_directory_symlink(".", Dir() / "m/a");
    std::filesystem::create_directory_symlink(".", Dir() / "m/A");
    std::string deep, deepOtherCase;
    for (int i = 0; i < 24; ++i) {
        deep += i % 2 ? "A/" : "a/";
        deepOtherCase += i % 3 ? "a\\" : "A\\";
    }
    std::string out;
    EXPECT_FALSE(VoskFolderResolve("m/", deep + "missing.txt", false, out));
    EXPECT_FALSE(VoskFolderResolve("m/", deepOtherCase + "MISSING.TXT", false, out));
    EXPECT_LT(VoskFolderOpen("m/", deep + "missing.txt", PlatformOpenRead), 0);
    ASSERT_TRUE(VoskFolderResolve("m/", deep + "X.TXT", false, out));
    EXPECT_EQ(out, "m/" + deep + "x.txt");
}

TEST_F(FolderPathTest, NeverFollowsALinkOutOfTheRootWhenMatchingCase)
{
    WriteFile("outside/secret.txt", "secret");
    WriteFile("m/sub/inner.txt", "inner");
    // A link's target is relative to the folder that holds the link, so this one leads out of m,
    // while In stays inside it.
    std::filesystem::create_directory_symlink("../outside", Dir() / "m/Out");
    std::filesystem::create_directory_symlink("sub", Dir() / "m/In");
    std::filesystem::create_symlink("../outside/secret.txt", Dir() / "m/Secret.txt");
    EXPECT_FALSE(VoskFolderFileExists("m/", "OUT/SECRET.TXT"));
    EXPECT_LT(VoskFolderOpen("m/", "out/secret.txt", PlatformOpenRead), 0);
    EXPECT_LT(VoskFolderOpen("m/", "secret.txt", PlatformOpenRead), 0);
    // Links that stay inside are followed.
    EXPECT_EQ(ReadFd(VoskFolderOpen("m/", "IN/INNER.TXT", PlatformOpenRead)), "inner");
    // Without a root there is no folder to keep to.
    EXPECT_EQ(ReadFd(VoskFolderOpen("", "m/out/SECRET.TXT", PlatformOpenRead)), "secret");
}

} // namespace
