/*
 * Drives NiFile through a virtual file system whose prefixes map to directories, then tests the
 * buffer cache NiMemCache on its own. The NiFile tests register "file:" before they open anything
 * through NiFile, and check results by reading the data back. Buffering links most of the cases:
 * it decides when a short write is noticed and what a seek returns.
 */
#include "engine/core/NiFile.h"
#include "NiFileTestSupport.h"
#include "engine/core/NiMemCache.h"
#include "engine/core/VoskNiFileCreator.h"
#include "foundation/ResourceArchiveTestBuilder.h"
#include "foundation/VoskVfs.h"
#include "platform/system/PlatformFile.h"
#include "support/TempDirFixture.h"

#include <string>

using namespace archive_test;

namespace {

using nifiletest::ReadThrough;

class NiFileTest : public TempDirTest {};

TEST_F(NiFileTest, PathsWithoutPrefixOpenUnderFile)
{
    WriteFile("a.txt", "loose a");
    WriteFile("other/a.txt", "other a");
    ASSERT_EQ(VfsAddPrefixDirectory("file:", "./"), 0);
    ASSERT_EQ(VfsAddPrefixDirectory("data:", "other/"), 0);
    ASSERT_EQ(VfsAddPrefixDirectory("C:", "other/"), 0);

    EXPECT_EQ(ReadThrough("a.txt", 0), "loose a");
    EXPECT_EQ(ReadThrough("file:a.txt", 0), "loose a");
    EXPECT_EQ(ReadThrough("data:a.txt", 0), "other a");
    EXPECT_EQ(ReadThrough("C:a.txt", 0), "other a");
    // A drive path goes under "file:", where absolute names are refused.
    EXPECT_EQ(ReadThrough("C:\\a.txt", 0), "<not good>");
    EXPECT_EQ(ReadThrough("C:/a.txt", 0), "<not good>");
    // The result is 0 for found and -1 for not found, so it can't be used as a boolean. The
    // upper-case name finds "a.txt".
    EXPECT_EQ(NiFileExists("A.TXT"), 0);
    EXPECT_EQ(NiFileExists("missing.txt"), -1);
    EXPECT_EQ(NiFileExists("nowhere:a.txt"), -1);
}

TEST_F(NiFileTest, GetLineSplitsOnLfAndDropsCr)
{
    WriteFile("lines.txt", "AB\r\nC");
    ASSERT_EQ(VfsAddPrefixDirectory("file:", "./"), 0);
    struct Step {
        unsigned int size;
        const char* text;
        unsigned int consumed;
    };
    // The size includes the terminator, so size 2 takes one character per call. "\r\n" then yields
    // empty text with 2 bytes consumed, which differs from end of file, where 0 are consumed. Size
    // 1 has no room for a character and consumes nothing, so the next call still gets the whole
    // "AB" line.
    const std::vector<std::vector<Step>> runs = {
        {{64, "AB", 4}, {64, "C", 1}, {64, "", 0}},
        {{2, "A", 1}, {2, "B", 1}, {2, "", 2}, {2, "C", 1}},
        {{1, "", 0}, {64, "AB", 4}},
    };
    for (const auto& run : runs) {
        NiFile file("lines.txt", NiFile::READ_ONLY);
        ASSERT_TRUE(file.IsGood());
        for (const Step& s : run) {
            // The old contents show that GetLine terminates the buffer even when it consumes
            // nothing.
            char buf[64] = "junk";
            EXPECT_EQ(file.GetLine(buf, s.size), s.consumed);
            EXPECT_STREQ(buf, s.text);
        }
    }
}

TEST_F(NiFileTest, WritesBufferAndReportsShortWritesOnClose)
{
    ASSERT_EQ(VfsAddPrefixDirectory("file:", "./"), 0);
    std::string big = Compressible(200000);
    {
        NiFile out("out.bin", NiFile::WRITE_ONLY);
        ASSERT_TRUE(out.IsGood());
        EXPECT_EQ(out.Write(big.data(), 10), 10u);
        EXPECT_EQ(out.Write(big.data() + 10, 70000), 70000u);
        EXPECT_EQ(out.Write(big.data() + 70010, 129990), 129990u);
        EXPECT_TRUE(out.Close());
        EXPECT_FALSE(out.IsGood());
    }
    EXPECT_EQ(ReadFile("out.bin"), big);
    {
        NiFile app("out.bin", NiFile::APPEND_ONLY);
        // There is no Close here: the destructor at the end of the block has to write out the
        // tail.
        EXPECT_EQ(app.Write("tail", 4), 4u);
    }
    EXPECT_EQ(ReadFile("out.bin"), big + "tail");

    // A file-size limit makes the system's writes fall short.
    bool buffered, bigWrite, closed;
    {
        PlatformFileSizeLimit limit(1000);
        NiFile a("short1.bin", NiFile::WRITE_ONLY);
        buffered = a.Write(big.data(), 5000) == 5000u; // only buffered so far
        // The 5000 accepted bytes meet the 1000-byte limit only when Close writes them out, so a
        // caller who ignores its result misses the loss.
        closed = a.Close();
        NiFile b("short2.bin", NiFile::WRITE_ONLY);
        // A failed large write returns 0 rather than a partial count, and the file then refuses
        // even a single byte.
        bigWrite = b.Write(big.data(), 100000) == 0u;
        EXPECT_FALSE(b.IsGood());
        EXPECT_EQ(b.Write("x", 1), 0u);
        EXPECT_FALSE(b.Close());
    }
    EXPECT_TRUE(buffered);
    EXPECT_FALSE(closed);
    EXPECT_TRUE(bigWrite);
}

TEST_F(NiFileTest, SeeksInBufferedAndUnbufferedData)
{
    std::string data = Compressible(300000, 7);
    WriteFile("d.bin", data);
    ASSERT_EQ(VfsAddPrefixDirectory("file:", "./"), 0);
    NiFile f("d.bin", NiFile::READ_ONLY);
    char buf[16];
    ASSERT_EQ(f.Read(buf, 10), 10u);
    // Inside the buffered data only the buffer position moves.
    EXPECT_EQ(f.Seek(5, 1), 10);
    ASSERT_EQ(f.Read(buf, 4), 4u);
    EXPECT_EQ(std::string(buf, 4), data.substr(15, 4));
    // The last read ended at 15 + 4 = 19, so this lands on 100019. Here the new offset is
    // returned, whereas the short seek above returned 10 although reading went on at 15.
    EXPECT_EQ(f.Seek(100000, 1), 100019);
    ASSERT_EQ(f.Read(buf, 4), 4u);
    EXPECT_EQ(std::string(buf, 4), data.substr(100019, 4));
    EXPECT_EQ(f.Seek(-8, 2), 299992);
    ASSERT_EQ(f.Read(buf, 16), 8u);
    EXPECT_EQ(std::string(buf, 8), data.substr(299992));
    // A seek before the start marks the file bad for good: the later seek to 0 returns 0, but
    // reads still give nothing.
    EXPECT_EQ(f.Seek(-10, 0), -1);
    EXPECT_FALSE(f.IsGood());
    EXPECT_EQ(f.Seek(0, 0), 0);
    EXPECT_EQ(f.Read(buf, 1), 0u);
}

TEST(NiMemCacheTest, HandsOutTheOldestBufferAndGrowsInOrder)
{
    NiPointer<NiMemCache> cache = new NiMemCache(1000);
    void* a = cache->GetBuffer();
    void* b = cache->GetBuffer();
    void* c = cache->GetBuffer();
    ASSERT_TRUE(a && b && c);
    EXPECT_EQ(reinterpret_cast<std::uintptr_t>(a) % 128, 0u);
    cache->ReleaseBuffer(nullptr);
    cache->ReleaseBuffer(b);
    cache->ReleaseBuffer(a); // ring of 1 grows to 2
    void* d = cache->GetBuffer();
    cache->ReleaseBuffer(c); // wraps
    // The ring held a, then c in the wrapped slot. Growing must copy from the oldest entry, not
    // from slot 0, to give a, c, b.
    cache->ReleaseBuffer(d); // grows to 4, order kept
    EXPECT_EQ(d, b);
    EXPECT_EQ(cache->GetBuffer(), a);
    EXPECT_EQ(cache->GetBuffer(), c);
    EXPECT_EQ(cache->GetBuffer(), b);
    void* fresh = cache->GetBuffer();
    EXPECT_NE(fresh, nullptr);
    for (void* p : {a, b, c, fresh})
        cache->ReleaseBuffer(p);
}

} // namespace
