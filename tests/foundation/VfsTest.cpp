/*
 * Exercises the virtual file layer, which turns a path such as file:data/a.txt into a handle by
 * searching the folders and archives mounted under its prefix, in mount order. Tests write files
 * or build archives in the fixture's directory, mount them, then open, read, seek, write or
 * resolve through the prefix. Relative mounts such as ./ work because that directory is the
 * current one. The last error is shared by the calls, so it is checked right after the call it
 * concerns.
 */
#include "foundation/ResourceArchiveTestBuilder.h"
#include "foundation/VoskFolderPath.h"
#include "foundation/VoskVfs.h"
#include "platform/support/ChildProcess.h"
#include "support/TempDirFixture.h"

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <sstream>
#include <string>

using namespace archive_test;

namespace {

class VfsTest : public TempDirTest {
protected:
    // Reads from the current position in pieces of five bytes, so longer content also tests that
    // the position advances between reads. A result of 0 or below ends the loop, so an error looks
    // like the end of the data.
    static std::string ReadAll(int h)
    {
        std::string s;
        char buf[5];
        for (int n; (n = VfsRead(h, buf, sizeof(buf))) > 0;)
            s.append(buf, static_cast<std::size_t>(n));
        return s;
    }
    // Location -1 tries the mounts in order, while 0 or 1 picks one by its index. The marker text
    // keeps a failed open apart from an empty file.
    static std::string ReadPath(const char* path, int location = -1)
    {
        int h = VfsOpen(path, VFS_MODE_READ, location);
        if (h < 0)
            return "<not opened>";
        std::string s = ReadAll(h);
        VfsClose(h);
        return s;
    }
};

// The prefix ends at the first colon, so the later one in host0:./x:y/z is ordinary text. The
// folder part keeps its last separator, and the extension starts at the last dot of the final
// name, which leaves file:dir/.hidden with an empty name.
TEST_F(VfsTest, SplitsPaths)
{
    struct Case {
        const char* path;
        const char *prefix, *dir, *name, *ext;
    } cases[] = {
        {"file:data/ini/A.ini", "file:", "data/ini/", "A", ".ini"},
        {"file:readme", "file:", "", "readme", ""},
        {"noprefix.txt", "", "", "noprefix", ".txt"},
        {"file:a.b\\c.tar.gz", "file:", "a.b\\", "c.tar", ".gz"},
        {"cdrom0:\\game.img", "cdrom0:", "\\", "game", ".img"},
        {"file:dir/.hidden", "file:", "dir/", "", ".hidden"},
        {"host0:./x:y/z", "host0:", "./x:y/", "z", ""},
    };
    for (const Case& c : cases) {
        char prefix[VFS_MAX_PREFIX + 1], dir[VFS_MAX_DIR + 1], name[VFS_MAX_NAME + 1], ext[VFS_MAX_EXT + 1];
        ASSERT_TRUE(VfsSplitPath(c.path, prefix, dir, name, ext)) << c.path;
        EXPECT_STREQ(prefix, c.prefix) << c.path;
        EXPECT_STREQ(dir, c.dir) << c.path;
        EXPECT_STREQ(name, c.name) << c.path;
        EXPECT_STREQ(ext, c.ext) << c.path;
    }
    // Over-long parts are refused, never cut.
    char name[VFS_MAX_NAME + 1] = "x";
    EXPECT_TRUE(
        VfsSplitPath(("file:" + std::string(63, 'n') + ".ext").c_str(), nullptr, nullptr, name, nullptr));
    // One letter more than the 63 that just passed. The buffer still holds those 63, so the empty
    // string checked next shows that a refusal clears the output.
    EXPECT_FALSE(
        VfsSplitPath(("file:" + std::string(64, 'n') + ".ext").c_str(), nullptr, nullptr, name, nullptr));
    EXPECT_STREQ(name, "");
    // A null output skips the copy of a part but not its length check: 256 letters and the slash
    // make a folder part of 257 characters.
    EXPECT_FALSE(
        VfsSplitPath(("file:" + std::string(256, 'd') + "/a").c_str(), nullptr, nullptr, nullptr, nullptr));
    EXPECT_FALSE(VfsSplitPath("file:a.0123456789abcdef", nullptr, nullptr, nullptr, nullptr));
    EXPECT_FALSE(VfsSplitPath((std::string(32, 'p') + ":a").c_str(), nullptr, nullptr, nullptr, nullptr));
}

TEST_F(VfsTest, OpensThroughPrefixesAndReportsUnknownOnes)
{
    WriteFile("Data/Ini/Game.ini", "[Game]");
    ASSERT_EQ(VfsAddPrefixDirectory("file:", ".\\"), 0);
    // Mounting the same folder again succeeds without adding a location; otherwise the open with
    // index 1 at the end of this test would find the file.
    ASSERT_EQ(VfsAddPrefixDirectory("file:", ".\\"), 0);
    EXPECT_EQ(ReadPath("file:data\\ini\\GAME.INI"), "[Game]");
    EXPECT_EQ(VfsGetLastError(), 0);

    EXPECT_EQ(VfsOpen("data/ini/Game.ini", VFS_MODE_READ), -1);
    EXPECT_EQ(VfsGetLastError(), -2);
    EXPECT_STREQ(VfsGetLastErrorText(), "Prefix not defined.");
    // Prefixes are compared with case, unlike the path behind them, which was found above as
    // data\ini\GAME.INI.
    EXPECT_EQ(VfsOpen("FILE:data/ini/Game.ini", VFS_MODE_READ), -1);
    EXPECT_EQ(VfsGetLastError(), -2);
    EXPECT_EQ(VfsOpen("file:data/ini/none.ini", VFS_MODE_READ), -1);
    EXPECT_EQ(VfsGetLastError(), -5);
    EXPECT_STREQ(VfsGetLastErrorText(), "File not opened");
    // The folder itself, and a second location index that does not exist.
    EXPECT_EQ(VfsOpen("file:data/ini", VFS_MODE_READ), -1);
    EXPECT_EQ(VfsOpen("file:data/ini/Game.ini", VFS_MODE_READ, 1), -1);
}

TEST_F(VfsTest, FailedPlainFileCallsRecordTheSystemsError)
{
    WriteFile("a.txt", "abc");
    ASSERT_EQ(VfsAddPrefixDirectory("file:", "./"), 0);
    // Copied into strings because strerror may reuse its buffer on the next call.
    const std::string badHandle = std::strerror(EBADF);
    const std::string badArgument = std::strerror(EINVAL);

    int h = VfsOpen("file:a.txt", VFS_MODE_READ);
    ASSERT_GE(h, 0);
    EXPECT_EQ(VfsWrite(h, "x", 1), -1);
    EXPECT_EQ(VfsGetLastError(), VFS_ERR_FAILED);
    EXPECT_EQ(VfsGetLastErrorText(), badHandle);
    EXPECT_EQ(VfsSeek(h, -10, 0), -1);
    EXPECT_EQ(VfsGetLastError(), VFS_ERR_FAILED);
    EXPECT_EQ(VfsGetLastErrorText(), badArgument);
    EXPECT_EQ(VfsClose(h), 0);

    h = VfsOpen("file:b.txt", VFS_MODE_CREATE);
    ASSERT_GE(h, 0);
    char buffer[4];
    // Create mode opens for writing alone, so the system refuses the read.
    EXPECT_EQ(VfsRead(h, buffer, sizeof(buffer)), -1);
    EXPECT_EQ(VfsGetLastError(), VFS_ERR_FAILED);
    EXPECT_EQ(VfsGetLastErrorText(), badHandle);
    EXPECT_EQ(VfsClose(h), 0);
}

TEST_F(VfsTest, RefusesPathsThatLeaveTheLocation)
{
    WriteFile("root/data/a.txt", "a");
    // This file exists, so the refusals of the ../outside.txt paths below cannot come from a
    // missing file.
    WriteFile("outside.txt", "secret");
    ASSERT_EQ(VfsAddPrefixDirectory("file:", "root/"), 0);
    // Refused although it would end inside the location: a .. part is not worked out first.
    EXPECT_EQ(ReadPath("file:data/../data/a.txt"), "<not opened>");
    const std::string refused[] = {"file:../outside.txt",
                                   "file:..\\outside.txt",
                                   "file:data/../../outside.txt",
                                   "file:/etc/hostname",
                                   "file:\\etc\\hostname",
                                   "file:C:\\outside.txt",
                                   "file:" + std::string(300, 'd') + "/a.txt"};
    for (const std::string& s : refused) {
        const char* p = s.c_str();
        EXPECT_EQ(VfsOpen(p, VFS_MODE_READ), -1) << p;
        EXPECT_EQ(VfsGetLastError(), -5) << p;
        EXPECT_EQ(VfsOpen(p, VFS_MODE_CREATE), -1) << p;
        char out[512];
        EXPECT_FALSE(VfsResolvePath(p, out, sizeof(out))) << p;
    }
    EXPECT_EQ(ReadPath("file:./data/A.TXT"), "a");
    // A prefix of 41 characters counts as undefined and gives -2, where the over-long folder part
    // above gives -5.
    EXPECT_EQ(VfsOpen((std::string(40, 'p') + ":a.txt").c_str(), VFS_MODE_READ), -1);
    EXPECT_EQ(VfsGetLastError(), -2);
}

TEST_F(VfsTest, ThirtyTwoHandlesAndTheLowestFreeSlotIsReused)
{
    WriteFile("a.txt", "a");
    ASSERT_EQ(VfsAddPrefixDirectory("file:", "./"), 0);
    for (int i = 0; i < 32; ++i)
        ASSERT_EQ(VfsOpen("file:a.txt", VFS_MODE_READ), i);
    EXPECT_EQ(VfsOpen("file:a.txt", VFS_MODE_READ), -1);
    EXPECT_EQ(VfsGetLastError(), -3);
    EXPECT_STREQ(VfsGetLastErrorText(), "Too many files are open. (>32)");
    // Slots are closed high to low but handed back low first: 9, then 20, although 20 became free
    // earlier.
    EXPECT_EQ(VfsClose(20), 0);
    EXPECT_EQ(VfsClose(9), 0);
    EXPECT_EQ(VfsOpen("file:a.txt", VFS_MODE_READ), 9);
    EXPECT_EQ(VfsOpen("file:a.txt", VFS_MODE_READ), 20);

    char c;
    for (int bad : {32, -1}) {
        EXPECT_EQ(VfsRead(bad, &c, 1), -1);
        EXPECT_EQ(VfsGetLastError(), -6);
        EXPECT_STREQ(VfsGetLastErrorText(), "Invalid handle");
    }
    VfsClose(5);
    EXPECT_EQ(VfsRead(5, &c, 1), -1);
    EXPECT_EQ(VfsClose(5), -1);
    EXPECT_EQ(VfsGetLastError(), -6);
}

TEST_F(VfsTest, MountOrderDecidesWhichCopyIsRead)
{
    WriteFile("data/a.txt", "loose");
    ASSERT_TRUE(WriteArchive113("game", {{"data/a.txt", "archived"}, {"data/only.txt", "only archived"}}));

    // Folder first, then the archive.
    ASSERT_EQ(VfsAddPrefixDirectory("file:", ".\\"), 0);
    ASSERT_EQ(VfsAddPrefixImage("file:", ".\\game.img"), 0);
    ASSERT_EQ(VfsAddPrefixImage("file:", ".\\GAME.img"), 0); // already mounted
    EXPECT_EQ(ReadPath("file:data/a.txt"), "loose");
    EXPECT_EQ(ReadPath("file:data/a.txt", 1), "archived");
    EXPECT_EQ(ReadPath("file:data/a.txt", 0), "loose");
    // The folder at index 0 lacks this file, so the search goes on to the archive at index 1.
    EXPECT_EQ(ReadPath("file:DATA\\Only.TXT"), "only archived");

    // The disc modes mount the archive first.
    ASSERT_EQ(VfsAddPrefixImage("cdrom0:", "game.img"), 0);
    ASSERT_EQ(VfsAddPrefixDirectory("cdrom0:", "./"), 0);
    EXPECT_EQ(ReadPath("cdrom0:data/a.txt"), "archived");

    char out[64];
    // Resolving gives a real path spelled as on disk, so an item found only in the archive has
    // none. This result needs 13 bytes with its terminator, so the buffer of 5 is refused below.
    ASSERT_TRUE(VfsResolvePath("file:data\\A.TXT", out, sizeof(out)));
    EXPECT_STREQ(out, "./data/a.txt");
    EXPECT_FALSE(VfsResolvePath("file:data/only.txt", out, sizeof(out)));
    EXPECT_FALSE(VfsResolvePath("file:data/a.txt", out, 5));
    EXPECT_FALSE(VfsResolvePath("none:data/a.txt", out, sizeof(out)));
    EXPECT_EQ(VfsGetLastError(), -2);
    // With a known prefix, a missing file returns false and sets the error to 0, replacing the -2
    // left by the call before.
    EXPECT_FALSE(VfsResolvePath("file:data/none.txt", out, sizeof(out)));
    EXPECT_EQ(VfsGetLastError(), 0);

    EXPECT_EQ(VfsAddPrefixImage("file:", "missing.img"), -1);
    EXPECT_EQ(VfsGetLastError(), -4);
    EXPECT_STREQ(VfsGetLastErrorText(), "Could not open image file.");
}

TEST_F(VfsTest, ArchiveItemsReadSeekAndSizeThroughHandles)
{
    // The item p.bin is stored as the three given bytes, with 1 and 3 recorded as its sizes. That
    // is enough here because its content is not read.
    ASSERT_TRUE(WriteArchive113("game", {{"a.txt", "0123456789"}, {"p.bin", "x", false, "xyz"}}));
    WriteFile("plain.txt", "plain!");
    ASSERT_EQ(VfsAddPrefixImage("file:", "game.img"), 0);
    ASSERT_EQ(VfsAddPrefixDirectory("file:", "./"), 0);

    int h = VfsOpen("file:a.txt", VFS_MODE_READ);
    ASSERT_GE(h, 0);
    char buf[16];
    // A successful seek in an archive item returns 0, while the plain file below returns its new
    // position, 6 - 2 = 4.
    EXPECT_EQ(VfsSeek(h, 7, 0), 0);
    EXPECT_EQ(VfsRead(h, buf, 16), 3);
    // Two failures with the same code keep the first text.
    EXPECT_EQ(VfsWrite(h, "x", 1), -1);
    EXPECT_EQ(VfsGetLastError(), -7);
    EXPECT_STREQ(VfsGetLastErrorText(), "Unsupported");
    // The first read took the last 3 of the 10 bytes, so this one starts at the end of the item;
    // it returns -1, not 0.
    EXPECT_EQ(VfsRead(h, buf, 16), -1);
    EXPECT_EQ(VfsGetLastError(), -7);
    EXPECT_STREQ(VfsGetLastErrorText(), "Unsupported");
    EXPECT_EQ(VfsClose(h), 0);

    int p = VfsOpen("file:p.bin", VFS_MODE_READ);
    ASSERT_GE(p, 0);
    EXPECT_EQ(VfsGetSize(p), 1);
    EXPECT_EQ(VfsGetStoredSize(p), 3);
    int q = VfsOpen("file:plain.txt", VFS_MODE_READ);
    ASSERT_GE(q, 0);
    EXPECT_EQ(VfsGetSize(q), 6);
    EXPECT_EQ(VfsGetStoredSize(q), 6);
    EXPECT_EQ(VfsSeek(q, -2, 2), 4);
    EXPECT_EQ(ReadAll(q), "n!");
    VfsClose(p);
    VfsClose(q);
}

TEST_F(VfsTest, WritePermission)
{
    WriteFile("Saves/old.dat", "old");
    ASSERT_EQ(VfsAddPrefixDirectory("file:", "./"), 0);

    // The existing folder Saves is found without regard to case, so the new file lands there.
    int h = VfsOpen("file:saves/new.dat", VFS_MODE_CREATE);
    ASSERT_GE(h, 0);
    EXPECT_EQ(VfsWrite(h, "new", 3), 3);
    EXPECT_EQ(VfsClose(h), 0);
    EXPECT_EQ(ReadFile("Saves/new.dat"), "new");
    h = VfsOpen("file:SAVES/NEW.DAT", VFS_MODE_APPEND);
    ASSERT_GE(h, 0);
    EXPECT_EQ(VfsWrite(h, "er", 2), 2);
    VfsClose(h);
    EXPECT_EQ(ReadFile("Saves/new.dat"), "newer");

    int reader = VfsOpen("file:saves/old.dat", VFS_MODE_READ);
    ASSERT_GE(reader, 0);
    VfsSetWriteAllowed(false);
    for (int mode : {VFS_MODE_WRITE, VFS_MODE_CREATE, VFS_MODE_APPEND}) {
        EXPECT_EQ(VfsOpen("file:saves/old.dat", mode), -1) << mode;
        EXPECT_EQ(VfsGetLastError(), -5);
    }
    EXPECT_EQ(VfsOpen("file:saves/missing.dat", VFS_MODE_CREATE), -1);
    // Read-write opens read only; any write is refused.
    int rw = VfsOpen("file:saves/old.dat", VFS_MODE_READWRITE);
    ASSERT_GE(rw, 0);
    // Handle 31 was not opened here, yet the error is -8 and not -6, so permission is checked
    // before the handle. The reader shows that the switch also covers handles opened earlier.
    for (int handle : {rw, reader, 31}) {
        EXPECT_EQ(VfsWrite(handle, "x", 1), -1);
        EXPECT_EQ(VfsGetLastError(), -8);
        EXPECT_STREQ(VfsGetLastErrorText(), "Writing is not allowed.");
    }
    EXPECT_EQ(ReadAll(rw), "old");
    VfsSetWriteAllowed(true);
    EXPECT_EQ(VfsWrite(rw, "x", 1), -1); // the system refuses: opened read only
    EXPECT_EQ(VfsGetLastError(), VFS_ERR_FAILED);
    EXPECT_STREQ(VfsGetLastErrorText(), std::strerror(EBADF));
    VfsClose(rw);
    VfsClose(reader);
    // Still the old text, so none of the refused opens, create mode included, emptied the file.
    EXPECT_EQ(ReadFile("Saves/old.dat"), "old");
}

// A data name whose entry is no regular file (a named pipe, a folder, a link
// to a device) is named once on the terminal however often it is looked for,
// and taken as missing: the next location's copy is read, and nothing waits
// on the pipe.
TEST_F(VfsTest, EntriesThatAreNoFilesAreNamedOnceAndTakenAsMissing)
{
    // An open that waits on the pipe ends the test program instead of
    // holding it.
    test_support::EndThisProcessAfter(60);
    // Written just to create first/data, which the pipe, the folder and the link need as their
    // parent.
    WriteFile("first/data/other.txt", "");
    ASSERT_TRUE(test_support::MakeNamedPipe("first/data/NoFilePipe.ini"));
    ASSERT_TRUE(std::filesystem::create_directory("first/data/NoFileFolder.ini"));
    std::filesystem::create_symlink("/dev/zero", "first/data/NoFileDevice.ini");
    const char* const names[] = {"NoFilePipe.ini", "NoFileFolder.ini", "NoFileDevice.ini"};
    for (const char* name : names)
        WriteFile(std::string("second/data/") + name, "second copy");
    ASSERT_EQ(VfsAddPrefixDirectory("file:", "first/"), 0);
    ASSERT_EQ(VfsAddPrefixDirectory("file:", "second/"), 0);

    testing::internal::CaptureStderr();
    // A round looks for each name three times, by two opens and one resolve, so six lookups must
    // give one line.
    for (int round = 0; round < 2; ++round)
        for (const char* name : names) {
            const std::string path = std::string("file:data/") + name;
            EXPECT_EQ(ReadPath(path.c_str()), "second copy") << name;
            EXPECT_EQ(ReadPath(path.c_str(), 0), "<not opened>") << name;
            char real[64];
            ASSERT_TRUE(VfsResolvePath(path.c_str(), real, sizeof(real))) << name;
            EXPECT_EQ(std::string(real), std::string("second/data/") + name);
        }
    const std::string said = testing::internal::GetCapturedStderr();
    test_support::EndThisProcessAfter(0);
    for (const char* name : names) {
        std::size_t lines = 0;
        std::istringstream in(said);
        // Counts lines holding the full path and a colon, so other text on the error stream does
        // not matter.
        for (std::string line; std::getline(in, line);)
            if (line.find(std::string("first/data/") + name + ": ") != std::string::npos) {
                ++lines;
                EXPECT_NE(line.find("taken as a missing file"), std::string::npos) << line;
            }
        EXPECT_EQ(lines, 1u) << name << " in:\n" << said;
    }
    EXPECT_TRUE(std::filesystem::is_fifo("first/data/NoFilePipe.ini"));
}

} // namespace
