/*
 * Checks the descriptor-based file calls against real file system objects: regular files, folders,
 * named pipes, links and a device. Failure shows as a negative number or as false, and for refused
 * opens the errno value matters too. Awkward inputs are made with plain POSIX calls such as mkfifo
 * and symlink, so they do not depend on the layer being tested.
 */
#include "platform/system/PlatformFile.h"
#include "support/TempDirFixture.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <future>
#include <utility>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

class PlatformFileTest : public TempDirTest {};

TEST_F(PlatformFileTest, OpenFlagsReadWriteSeekAndAppend)
{
    const int create = PlatformOpenWrite | PlatformOpenCreate | PlatformOpenTruncate;
    int fd = PlatformFileOpen("a.bin", create);
    ASSERT_GE(fd, 0);
    EXPECT_EQ(PlatformFileWrite(fd, "hello world", 11), 11);
    char buf[16] = {};
    EXPECT_LT(PlatformFileRead(fd, buf, 4), 0) << "a write-only descriptor must refuse reads";
    EXPECT_EQ(PlatformFileClose(fd), 0);

    fd = PlatformFileOpen("a.bin", PlatformOpenRead | PlatformOpenWrite);
    ASSERT_GE(fd, 0);
    // Offset 6 is the "w" of "hello world", so the one-byte write below turns the text into "hello
    // World" without changing its length of 11.
    EXPECT_EQ(PlatformFileSeek(fd, 6, PlatformSeekSet), 6);
    EXPECT_EQ(PlatformFileWrite(fd, "W", 1), 1);
    // The end is 11, so two back is 9, and one forward from there is 10.
    EXPECT_EQ(PlatformFileSeek(fd, -2, PlatformSeekEnd), 9);
    EXPECT_EQ(PlatformFileSeek(fd, 1, PlatformSeekCurrent), 10);
    // Reads from offset 4 although the position is 10. Only 11 - 4 = 7 bytes remain, so the
    // 16-byte buffer is filled in part and the count says how far.
    EXPECT_EQ(PlatformFileReadAt(fd, buf, sizeof(buf), 4), 7);
    EXPECT_EQ(std::string(buf, 7), "o World");
    EXPECT_EQ(PlatformFileClose(fd), 0);

    fd = PlatformFileOpen("a.bin", PlatformOpenWrite | PlatformOpenAppend);
    ASSERT_GE(fd, 0);
    // Append mode must ignore this seek: if the position counted, "!" would replace the "h"
    // instead of landing at the end.
    PlatformFileSeek(fd, 0, PlatformSeekSet);
    EXPECT_EQ(PlatformFileWrite(fd, "!", 1), 1);
    PlatformFileClose(fd);
    EXPECT_EQ(ReadFile("a.bin"), "hello World!");

    EXPECT_LT(PlatformFileOpen("missing.bin", PlatformOpenRead), 0);
}

TEST_F(PlatformFileTest, InfoTellsKindSizeAndChange)
{
    WriteFile("dir/f.txt", "12345");
    PlatformEntryInfo info;
    ASSERT_TRUE(PlatformPathInfo("dir/f.txt", info));
    EXPECT_EQ(info.kind, PlatformEntryKind::File);
    EXPECT_EQ(info.size, 5);
    ASSERT_TRUE(PlatformPathInfo("dir", info));
    EXPECT_EQ(info.kind, PlatformEntryKind::Folder);
    // info still holds Folder from the call before, so this also shows that a failed lookup
    // overwrites the kind instead of leaving old data behind.
    EXPECT_FALSE(PlatformPathInfo("nothing", info));
    EXPECT_EQ(info.kind, PlatformEntryKind::Missing);

    int fd = PlatformFileOpen("dir/f.txt", PlatformOpenRead);
    ASSERT_GE(fd, 0);
    PlatformEntryInfo byFd;
    ASSERT_TRUE(PlatformFileInfo(fd, byFd));
    PlatformFileClose(fd);
    // Device and inode together identify a file, so equal values show that the path and the
    // descriptor lead to the same one, and the change times must agree to the nanosecond.
    PlatformPathInfo("dir/f.txt", info);
    EXPECT_EQ(byFd.size, 5);
    EXPECT_EQ(byFd.device, info.device);
    EXPECT_EQ(byFd.inode, info.inode);
    EXPECT_EQ(byFd.changedSeconds, info.changedSeconds);
    EXPECT_EQ(byFd.changedNanoseconds, info.changedNanoseconds);
    EXPECT_FALSE(PlatformFileInfo(-1, byFd));
}

TEST_F(PlatformFileTest, ListsFolderNamesWithoutDots)
{
    WriteFile("dir/B.txt", "");
    WriteFile("dir/a.txt", "");
    WriteFile("dir/sub/c.txt", "");
    // The leftover entry shows that the listing replaces the vector's contents rather than adding
    // to them.
    std::vector<std::string> names{"stale"};
    ASSERT_TRUE(PlatformListFolder("dir", names));
    // A folder's own order is not defined, so the names are sorted first. The sort compares bytes,
    // which puts "B.txt" before "a.txt".
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"B.txt", "a.txt", "sub"}));
    EXPECT_FALSE(PlatformListFolder("dir/a.txt", names));
    EXPECT_FALSE(PlatformListFolder("none", names));
}

// Only regular files open: a folder is refused by EISDIR, a named pipe or a
// device by ENXIO, whether it is named itself or through a link, and at
// once: a pipe is not waited on (for a writer when read, for a reader when
// written), a device never opened.
TEST_F(PlatformFileTest, RefusesWhatIsNoRegularFileWithoutWaitingOnIt)
{
    WriteFile("folder/f.txt", "f");
    ASSERT_EQ(::mkfifo("pipe", 0600), 0);
    ASSERT_EQ(::symlink("pipe", "link-to-pipe"), 0);
    ASSERT_EQ(::symlink("/dev/zero", "device"), 0);
    const int read = PlatformOpenRead;
    const int write = PlatformOpenWrite | PlatformOpenCreate | PlatformOpenTruncate;
    const struct {
        const char* path;
        int flags;
        int error;
    } cases[] = {
        {"folder", read, EISDIR}, {"folder", write, EISDIR},     {"pipe", read, ENXIO},
        {"pipe", write, ENXIO},   {"pipe", read | write, ENXIO}, {"link-to-pipe", read, ENXIO},
        {"device", read, ENXIO},  {"device", write, ENXIO},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.path) + " flags " + std::to_string(c.flags));
        // The open runs on a thread of its own so that a blocked one shows up as a timeout instead
        // of hanging the test. errno belongs to each thread, so it is read here, right after the
        // call, and handed back with the descriptor.
        auto opening = std::async(std::launch::async, [&c] {
            const int fd = PlatformFileOpen(c.path, c.flags);
            return std::pair(fd, errno);
        });
        if (opening.wait_for(std::chrono::seconds(10)) != std::future_status::ready) {
            ADD_FAILURE() << "the open waits on the pipe";
            // The pipe's other end lets the waiting open go on.
            const int release = ::open("pipe", O_RDWR | O_NONBLOCK);
            // The release descriptor stays open until the stuck open has returned, since closing
            // it earlier could take the pipe's other end away again. The wait cannot be skipped,
            // as a future from std::async also waits in its destructor.
            opening.wait();
            ::close(release);
        }
        const auto [fd, error] = opening.get();
        EXPECT_LT(fd, 0);
        // An open that wrongly succeeded is still closed, so one failing case does not leak a
        // descriptor into the next.
        if (fd >= 0)
            PlatformFileClose(fd);
        EXPECT_EQ(error, c.error) << std::strerror(error);
    }
    PlatformEntryInfo info;
    ASSERT_TRUE(PlatformPathInfo("pipe", info));
    EXPECT_EQ(info.kind, PlatformEntryKind::Other) << "the pipe was replaced";

    // A regular file reached through a link opens, and reads wait as usual.
    WriteFile("real.txt", "real");
    ASSERT_EQ(::symlink("real.txt", "link-to-file"), 0);
    const int fd = PlatformFileOpen("link-to-file", PlatformOpenRead);
    ASSERT_GE(fd, 0);
    EXPECT_EQ(::fcntl(fd, F_GETFL) & O_NONBLOCK, 0);
    char buf[8] = {};
    EXPECT_EQ(PlatformFileRead(fd, buf, sizeof(buf)), 4);
    PlatformFileClose(fd);
}

TEST_F(PlatformFileTest, FileSizeLimitMakesWritesFallShortAndIsLifted)
{
    std::string big(4000, 'x');
    int fd = PlatformFileOpen("big.bin", PlatformOpenWrite | PlatformOpenCreate | PlatformOpenTruncate);
    ASSERT_GE(fd, 0);
    {
        // With 1000 bytes allowed, the first write of 4000 stops short at 1000 and the second has
        // no room for even one byte, so it fails. The inner braces end the limit's lifetime, after
        // which the full 4000 bytes go through on the same descriptor.
        PlatformFileSizeLimit limit(1000);
        EXPECT_EQ(PlatformFileWrite(fd, big.data(), big.size()), 1000);
        EXPECT_LT(PlatformFileWrite(fd, big.data(), big.size()), 0);
    }
    EXPECT_EQ(PlatformFileWrite(fd, big.data(), big.size()), 4000);
    PlatformFileClose(fd);
}

} // namespace
