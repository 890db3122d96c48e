#include "engine/core/VoskNiFileCreator.h"
#include "foundation/ResourceArchiveTestBuilder.h"
#include "foundation/VoskFileProvider.h"
#include "foundation/VoskVfs.h"
#include "support/TempDirFixture.h"

#include <memory>
#include <string>

using namespace archive_test;

namespace {

class VoskNiFileCreatorTest : public TempDirTest {
protected:
};

TEST_F(VoskNiFileCreatorTest, FrameworkFilesAreEngineFilesOverTheFileSystem)
{
    const std::string ini = Compressible(20000, 4);
    WriteFile("data/ini/Loose.ini", "[Loose]\r\n");
    ASSERT_TRUE(WriteArchive113("game", {{"data/ini/Packed.ini", ini, true}}));
    ASSERT_EQ(VfsAddPrefixDirectory("file:", ".\\"), 0);
    ASSERT_EQ(VfsAddPrefixImage("file:", ".\\game.img"), 0);
    VoskPushFileProvider(new CVoskNiFileCreator());

    std::unique_ptr<CVoskFileBase> loose(VoskOpenFile("data\\ini\\loose.ini", 0));
    ASSERT_TRUE(loose && loose->IsGood());
    EXPECT_EQ(loose->GetSize(), 9);
    char buf[64];
    EXPECT_EQ(loose->Read(buf, sizeof(buf)), 9u);
    EXPECT_EQ(std::string(buf, 9), "[Loose]\r\n");

    // A packed item: the size is the stored one, the reads are unpacked.
    std::unique_ptr<CVoskFileBase> packed(VoskOpenFile("data/ini/packed.ini", 0));
    ASSERT_TRUE(packed && packed->IsGood());
    EXPECT_LT(packed->GetSize(), static_cast<std::int32_t>(ini.size()));
    std::string got;
    for (std::uint32_t n; (n = packed->Read(buf, sizeof(buf))) > 0;)
        got.append(buf, n);
    EXPECT_EQ(got, ini);

    std::unique_ptr<CVoskFileBase> missing(VoskOpenFile("data/ini/none.ini", 0));
    ASSERT_TRUE(missing);
    EXPECT_FALSE(missing->IsGood());
    EXPECT_EQ(missing->GetSize(), -1);

    std::unique_ptr<CVoskFileBase> out(VoskOpenFile("data/ini/Saved.ini", 1));
    ASSERT_TRUE(out && out->IsGood());
    EXPECT_EQ(out->Write("[A]\r\n", 5), 5u);
    EXPECT_TRUE(out->Flush());
    EXPECT_EQ(ReadFile("data/ini/Saved.ini"), "[A]\r\n");
    EXPECT_EQ(out->Write("k=1\r\n", 5), 5u);
    EXPECT_TRUE(out->Close());
    EXPECT_EQ(ReadFile("data/ini/Saved.ini"), "[A]\r\nk=1\r\n");

    std::unique_ptr<CVoskFileBase> app(VoskOpenFile("data/ini/saved.ini", 2));
    ASSERT_TRUE(app && app->IsGood());
    EXPECT_EQ(app->Write("x", 1), 1u);
    app.reset();
    EXPECT_EQ(ReadFile("data/ini/Saved.ini"), "[A]\r\nk=1\r\nx");
}

TEST_F(VoskNiFileCreatorTest, FlushDiscardsReadsAndReportsShortWrites)
{
    WriteFile("data/ini/Read.ini", "abcdefgh");
    ASSERT_EQ(VfsAddPrefixDirectory("file:", ".\\"), 0);
    VoskPushFileProvider(new CVoskNiFileCreator());

    // Reading: the buffered rest is discarded, the flush succeeds.
    std::unique_ptr<CVoskFileBase> in(VoskOpenFile("data/ini/Read.ini", 0));
    ASSERT_TRUE(in && in->IsGood());
    char buf[8];
    EXPECT_EQ(in->Read(buf, 2), 2u);
    EXPECT_TRUE(in->Flush());
    EXPECT_EQ(in->Read(buf, sizeof(buf)), 0u); // the file's position is past the buffered bytes
    EXPECT_TRUE(in->IsGood());

    // Nothing pending: success without touching the file.
    std::unique_ptr<CVoskFileBase> out(VoskOpenFile("data/ini/Out.ini", 1));
    ASSERT_TRUE(out && out->IsGood());
    EXPECT_TRUE(out->Flush());
    EXPECT_EQ(ReadFile("data/ini/Out.ini"), "");

    // A write that falls short (the handle is closed behind the file's back,
    // so the file system takes no bytes): the flush fails and the file turns bad.
    auto* full = new CVoskNiFile("data/ini/Full.ini", 1);
    std::unique_ptr<CVoskFileBase> owner(full);
    ASSERT_TRUE(full->IsGood());
    EXPECT_EQ(full->Write("xyz", 3), 3u); // buffered
    VfsClose(full->GetHandleForTests());
    EXPECT_FALSE(full->Flush());
    EXPECT_FALSE(full->IsGood());
}

} // namespace
