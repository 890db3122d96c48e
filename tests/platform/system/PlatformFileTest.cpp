#include "platform/system/PlatformFile.h"
#include "support/TempDirFixture.h"

#include <algorithm>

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
    EXPECT_EQ(PlatformFileSeek(fd, 6, PlatformSeekSet), 6);
    EXPECT_EQ(PlatformFileWrite(fd, "W", 1), 1);
    EXPECT_EQ(PlatformFileSeek(fd, -2, PlatformSeekEnd), 9);
    EXPECT_EQ(PlatformFileSeek(fd, 1, PlatformSeekCurrent), 10);
    EXPECT_EQ(PlatformFileReadAt(fd, buf, sizeof(buf), 4), 7);
    EXPECT_EQ(std::string(buf, 7), "o World");
    EXPECT_EQ(PlatformFileClose(fd), 0);

    fd = PlatformFileOpen("a.bin", PlatformOpenWrite | PlatformOpenAppend);
    ASSERT_GE(fd, 0);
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
    EXPECT_FALSE(PlatformPathInfo("nothing", info));
    EXPECT_EQ(info.kind, PlatformEntryKind::Missing);

    int fd = PlatformFileOpen("dir/f.txt", PlatformOpenRead);
    ASSERT_GE(fd, 0);
    PlatformEntryInfo byFd;
    ASSERT_TRUE(PlatformFileInfo(fd, byFd));
    PlatformFileClose(fd);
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
    std::vector<std::string> names{"stale"};
    ASSERT_TRUE(PlatformListFolder("dir", names));
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"B.txt", "a.txt", "sub"}));
    EXPECT_FALSE(PlatformListFolder("dir/a.txt", names));
    EXPECT_FALSE(PlatformListFolder("none", names));
}

TEST_F(PlatformFileTest, FileSizeLimitMakesWritesFallShortAndIsLifted)
{
    std::string big(4000, 'x');
    int fd = PlatformFileOpen("big.bin", PlatformOpenWrite | PlatformOpenCreate | PlatformOpenTruncate);
    ASSERT_GE(fd, 0);
    {
        PlatformFileSizeLimit limit(1000);
        EXPECT_EQ(PlatformFileWrite(fd, big.data(), big.size()), 1000);
        EXPECT_LT(PlatformFileWrite(fd, big.data(), big.size()), 0);
    }
    EXPECT_EQ(PlatformFileWrite(fd, big.data(), big.size()), 4000);
    PlatformFileClose(fd);
}

} // namespace
