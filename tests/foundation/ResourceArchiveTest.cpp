/*
 * Checks reading and writing of resource archives, which are pairs of an image file with the data
 * and an index file with the folder tree. Most tests write a pair, either byte by byte or with
 * WriteArchive113, open it through CVoskResourceImage and read items by path through numbered
 * handles. The writing tests go the other way: header first, then the data of the items, then the
 * index made from the folder tree, and at last a reopening to check the result. Failures are told
 * apart by negative codes and by the error text.
 */
#include "foundation/ResourceArchiveTestBuilder.h"
#include "foundation/VoskFolderPath.h"
#include "foundation/VoskResourceArchive.h"
#include "platform/system/PlatformFile.h"
#include "support/TempDirFixture.h"

#include <string>

using namespace archive_test;

namespace {

class ResourceArchiveTest : public TempDirTest {
protected:
    void SetUp() override
    {
        TempDirTest::SetUp();
        // Names such as old.IMG come back in several tests, each in its own folder, so listings
        // remembered from an earlier test must not be used here.
        VoskFolderClearCache();
    }

    // Opens, reads to the end and closes, so no handle stays taken. A failed open is recorded with
    // EXPECT because ASSERT needs a function that returns void; the result is then empty.
    std::string ReadItem(CVoskResourceImage& image, const char* path)
    {
        int h = image.OpenItem(path);
        EXPECT_GE(h, 0) << path;
        if (h < 0)
            return {};
        std::string s;
        // A buffer this small forces several reads, so the position kept by the handle is tested
        // too: 16 bytes arrive as 7, 7 and 2. The end is reported as a negative code, which is why
        // the loop asks for more than 0.
        char buf[7];
        for (int n; (n = image.ReadItem(h, buf, sizeof(buf))) > 0;)
            s.append(buf, static_cast<std::size_t>(n));
        image.CloseItem(h);
        return s;
    }

    // A 0x101 archive: root { data { ini { A.ini } }, readme.txt } with its data.
    void Write101(const std::string& base)
    {
        std::string a = "[Race]\r\nLaps=3\r\n";
        std::string readme = "made for tests";
        Bytes img;
        // The header takes 32 bytes, so the first text starts at offset 32 and the second at 32 +
        // 16 = 48. The offsets in the index below must follow this order.
        img.Header(0x101).Raw(a).Raw(readme);
        Bytes idx;
        // Records are written depth first, a folder being followed at once by its children. Tag 0
        // is a folder: 32 bytes of name, then the child count. Tag 1 is a file: name, size, offset
        // in the image, and two more numbers. The counts 2, 1 and 1 alone decide which folder a
        // record belongs to.
        idx.Header(0x101).U32(0).Fixed("", 32).U32(2);
        idx.U32(0).Fixed("data", 32).U32(1);
        idx.U32(0).Fixed("ini", 32).U32(1);
        idx.U32(1).Fixed("A.ini", 32).U32(static_cast<std::uint32_t>(a.size())).U32(32).U32(0).U32(0);
        idx.U32(1)
            .Fixed("readme.txt", 32)
            .U32(static_cast<std::uint32_t>(readme.size()))
            .U32(static_cast<std::uint32_t>(32 + a.size()))
            .U32(0)
            .U32(0);
        ASSERT_TRUE(WriteBytes(base + ".IMG", img.s));
        ASSERT_TRUE(WriteBytes(base + ".IDX", idx.s));
    }
};

TEST_F(ResourceArchiveTest, ReadsBothVersionsByAnyCasePath)
{
    ASSERT_TRUE(WriteArchive113("Game", {{"data/ini/A.ini", "[Race]\r\nLaps=3\r\n"},
                                         {"data/nif/car.nif", std::string(100000, 'c')},
                                         {"readme.txt", "made for tests"}}));
    Write101("old");

    CVoskResourceImage img113, img101;
    // Neither path is spelled like the files on disk, Game.IMG and old.IMG, so opening has to
    // match case as well.
    ASSERT_EQ(img113.Open(".\\Game.img", 0), 0) << img113.GetErrorText();
    ASSERT_EQ(img101.Open("./OLD.img", 0), 0) << img101.GetErrorText();
    EXPECT_EQ(img113.GetVersion(), 0x113u);
    EXPECT_EQ(img101.GetVersion(), 0x101u);
    for (CVoskResourceImage* img : {&img113, &img101}) {
        EXPECT_EQ(ReadItem(*img, "./data/ini/A.ini"), "[Race]\r\nLaps=3\r\n");
        EXPECT_EQ(ReadItem(*img, ".\\DATA\\Ini\\a.INI"), "[Race]\r\nLaps=3\r\n");
        EXPECT_EQ(ReadItem(*img, "README.TXT"), "made for tests");
    }
    EXPECT_EQ(ReadItem(img113, "data/nif/car.nif"), std::string(100000, 'c'));

    // A 0x101 file record has one data offset and equal sizes.
    auto* file = static_cast<CVoskResourceFile*>(img101.GetRoot()->Find("data/ini/a.ini", true));
    ASSERT_NE(file, nullptr);
    EXPECT_EQ(file->GetOffsetCount(), 1u);
    EXPECT_EQ(file->GetStoredSize(), file->GetSize());
}

TEST_F(ResourceArchiveTest, OpenErrorsCarryTheirCodesAndTexts)
{
    Write101("old");
    ASSERT_TRUE(WriteArchive113("new", {{"a.txt", "a"}}));
    // Index 0x113 beside an image 0x101.
    ASSERT_TRUE(WriteBytes("mixed.IMG", Bytes().Header(0x101).s));
    // Tag 0, an empty name and no children make a complete empty root folder, so only the version
    // disagrees with the image.
    ASSERT_TRUE(WriteBytes("mixed.IDX", Bytes().Header(0x113).U16(0).Name113("").U32(0).s));
    // Root tag 1 in a 0x101 index.
    ASSERT_TRUE(WriteBytes("rootfile.IMG", Bytes().Header(0x101).s));
    ASSERT_TRUE(WriteBytes("rootfile.IDX", Bytes().Header(0x101).U32(1).Fixed("x", 32).s));
    // Both files carry the unknown version, yet the code expected is the image's -5 and not the
    // index's -8: the image is checked first.
    ASSERT_TRUE(WriteBytes("badimg.IMG", Bytes().Header(0x200).s));
    ASSERT_TRUE(WriteBytes("badimg.IDX", Bytes().Header(0x200).s));
    // The two bytes are the start of 0x113 in little-endian order, but the header ends there; a
    // partial header counts as an incorrect version.
    ASSERT_TRUE(WriteBytes("short.IMG", "\x13\x01"));
    ASSERT_TRUE(WriteBytes("short.IDX", Bytes().Header(0x113).U16(0).Name113("").U32(0).s));
    ASSERT_TRUE(WriteBytes("noindex.IMG", Bytes().Header(0x113).s));

    struct Case {
        const char* path;
        int code;
        const char* text;
    } cases[] = {
        {"mixed.img", -8, "Index file has incorrect version."},
        {"rootfile.img", -8, "Index file should start with root folder."},
        {"badimg.img", -5, "Image file has incorrect version."},
        {"short.img", -5, "Image file has incorrect version."},
        {"missing.img", -2, "Could not open image file."},
        {"noindex.img", -7, "Could not open index file."},
    };
    for (const Case& c : cases) {
        CVoskResourceImage img;
        EXPECT_EQ(img.Open(c.path, 0), c.code) << c.path;
        EXPECT_STREQ(img.GetErrorText(), c.text) << c.path;
        EXPECT_EQ(img.GetRoot(), nullptr);
        // A failed open leaves the object free for another archive.
        EXPECT_EQ(img.Open("new.img", 0), 0) << c.path;
    }

    CVoskResourceImage img;
    // With no archive open, item calls give -4. With one open, a second Open gives -3 instead of
    // replacing it, so the caller must Close first.
    EXPECT_EQ(img.OpenItem("a.txt"), -4);
    EXPECT_STREQ(img.GetErrorText(), "No image file loaded.");
    ASSERT_EQ(img.Open("new.img", 0), 0);
    EXPECT_EQ(img.Open("old.img", 0), -3);
    EXPECT_STREQ(img.GetErrorText(), "Another image is opened.");
}

TEST_F(ResourceArchiveTest, RefusesDamagedIndexes)
{
    // Adds the header and the root's folder tag, so a body starts with the root's name.
    auto index113 = [](const Bytes& body) { return Bytes().Header(0x113).U16(0).Raw(body.s).s; };
    std::string deep;
    {
        // Well formed except for its depth: 2000 folders with one child each and an empty last
        // one, 2001 in all. A reader that calls itself for each folder would use more stack with
        // every level.
        Bytes b;
        for (int i = 0; i < 2000; ++i)
            b.Name113("f").U32(1).U16(0);
        b.Name113("f").U32(0);
        deep = index113(b);
    }
    // The image below is 32 + 64 = 96 bytes long. Eight bytes at offset 90 would end at 98, and 64
    // bytes at offset 40 would end at 104, so both reach past it. The huge counts and the info
    // length of 1000 cannot be met by the few bytes that follow them in the index.
    struct Case {
        const char* what;
        std::string idx;
    } cases[] = {
        {"child count beyond the file", index113(Bytes().Name113("").U32(0x40000000))},
        {"name without terminator",
         index113(
             Bytes().Name113("").U32(1).U16(1).U16(3).Fixed("", 8).Raw("abc").U32(1).U32(1).U32(1).U32(32))},
        {"0x101 name without terminator", Bytes()
                                              .Header(0x101)
                                              .U32(0)
                                              .Fixed("", 32)
                                              .U32(1)
                                              .U32(1)
                                              .Raw(std::string(32, 'n'))
                                              .U32(1)
                                              .U32(32)
                                              .U32(0)
                                              .U32(0)
                                              .s},
        {"offset outside the image",
         index113(Bytes().Name113("").U32(1).U16(1).Name113("a").U32(8).U32(8).U32(1).U32(90))},
        {"data running past the image",
         index113(Bytes().Name113("").U32(1).U16(1).Name113("a").U32(64).U32(64).U32(1).U32(40))},
        {"offset count beyond the file",
         index113(Bytes().Name113("").U32(1).U16(1).Name113("a").U32(1).U32(1).U32(0x10000000))},
        {"data without offsets",
         index113(Bytes().Name113("").U32(1).U16(1).Name113("a").U32(4).U32(4).U32(0))},
        {"unknown type tag", index113(Bytes().Name113("").U32(1).U16(7).Name113("a").U32(0))},
        {"truncated file record", index113(Bytes().Name113("").U32(1).U16(1).Name113("a").U32(4))},
        {"info length beyond the file",
         index113(Bytes().Name113("").U32(1).U16(2).Name113("a").U32(1).U32(1).U32(1).U32(32).U32(1000).Raw(
             "ab"))},
        {"deep folder nesting", deep},
    };
    // The image takes its first four bytes from the index, so the versions agree and the error can
    // only come from the index.
    for (const Case& c : cases) {
        // The image: 64 bytes of data after a header of the index's version.
        ASSERT_TRUE(WriteBytes("d.IMG", c.idx.substr(0, 4) + std::string(28, '\0') + std::string(64, 'x')));
        ASSERT_TRUE(WriteBytes("d.IDX", c.idx));
        CVoskResourceImage img;
        EXPECT_EQ(img.Open("d.img", 0), -8) << c.what;
        EXPECT_STREQ(img.GetErrorText(), "Index file is damaged.") << c.what;
    }
}

TEST_F(ResourceArchiveTest, ItemHandlesFindSeekAndRead)
{
    ASSERT_TRUE(WriteArchive113("g", {{"data/ini/A.ini", "0123456789"}}));
    CVoskResourceImage img;
    ASSERT_EQ(img.Open("g.img", 0), 0);

    // A folder is not an item: opening one gives the same code as a name that does not exist.
    EXPECT_EQ(img.OpenItem("data/ini"), -10);
    EXPECT_STREQ(img.GetErrorText(), "Item not found");
    EXPECT_EQ(img.OpenItem("data/ini/B.ini"), -10);

    int h = img.OpenItem("data/ini/a.ini");
    // The first handle is 0, so callers must test for a negative value and not for zero.
    ASSERT_EQ(h, 0);
    char buf[16];
    // The third argument is 0 for the start, 1 for the current position and 2 for the end. A seek
    // before the start stops at 0; reading 3 bytes and moving on by 4 leads to 7, where a request
    // for 16 bytes gets the remaining 3. Two before the end leads to 8 and leaves 2 bytes.
    EXPECT_EQ(img.SeekItem(h, -5, 0), 0);
    EXPECT_EQ(img.ReadItem(h, buf, 3), 3);
    EXPECT_EQ(std::string(buf, 3), "012");
    EXPECT_EQ(img.SeekItem(h, 4, 1), 0);
    EXPECT_EQ(img.ReadItem(h, buf, 16), 3);
    EXPECT_EQ(std::string(buf, 3), "789");
    EXPECT_EQ(img.SeekItem(h, 10, 2), 0);
    // At or past the end a read gives -11 and not 0, so a loop must stop on a negative value too.
    EXPECT_EQ(img.ReadItem(h, buf, 1), -11);
    EXPECT_EQ(img.SeekItem(h, -2, 2), 0);
    EXPECT_EQ(img.ReadItem(h, buf, 16), 2);
    EXPECT_EQ(img.GetItemSize(h), 10);
    EXPECT_EQ(img.GetItemStoredSize(h), 10);

    // 32 handles at most; the lowest freed one is taken next.
    for (int i = 1; i < 32; ++i)
        ASSERT_EQ(img.OpenItem("DATA/INI/A.INI"), i);
    EXPECT_EQ(img.OpenItem("data/ini/A.ini"), -12);
    EXPECT_STREQ(img.GetErrorText(), "No free handles. Maximum number of open handles is 32.");
    EXPECT_EQ(img.CloseItem(7), 0);
    EXPECT_EQ(img.CloseItem(3), 0);
    EXPECT_EQ(img.OpenItem("data/ini/A.ini"), 3);
    EXPECT_EQ(img.CloseItem(3), 0);
    // Closing twice is an error and does not disturb the table.
    EXPECT_EQ(img.CloseItem(3), -13);
    EXPECT_STREQ(img.GetErrorText(), "Invalid handle.");
    // 32 is the first number past the valid range of 0 to 31.
    EXPECT_EQ(img.ReadItem(32, buf, 1), -13);

    // Closing the archive ends every handle: none reaches the destroyed items.
    EXPECT_EQ(img.Close(), 0);
    // A closed archive is reported before the handle is looked at. After reopening, the old number
    // stays invalid until OpenItem gives it out again.
    EXPECT_EQ(img.ReadItem(h, buf, 1), -4);
    ASSERT_EQ(img.Open("g.img", 0), 0);
    EXPECT_EQ(img.ReadItem(h, buf, 1), -13);
}

TEST_F(ResourceArchiveTest, WriterKeepsInfoFilesPackedSizesAndExtracts)
{
    int image = VfsOpenStream("w.IMG", 3);
    ASSERT_GE(image, 0);
    // The header has to be written before any data is added, since the items go behind it and
    // their offsets count from the start of the image.
    ASSERT_TRUE(CVoskResourceImage::WriteHeader(image));
    ASSERT_TRUE(WriteBytes("src.bin", "payload bytes"));
    ASSERT_TRUE(WriteBytes("other.bin", "different size"));
    CVoskResourceFolder root;
    auto* sub = new CVoskResourceFolder("Sub");
    root.AddChild(sub);
    auto* info = new CVoskResourceInfoFile("Info.dat");
    sub->AddChild(info);
    ASSERT_TRUE(info->AddData(image, "src.bin"));
    // Adding the same source again stores a second copy and a second offset. All copies share one
    // size, so other.bin with 14 bytes is refused after 13.
    ASSERT_TRUE(info->AddData(image, "src.bin"));
    EXPECT_FALSE(info->AddData(image, "other.bin"));
    ASSERT_TRUE(info->SetInfo("blob!", 5));
    auto* packed = new CVoskResourceFile("packed.bin");
    sub->AddChild(packed);
    ASSERT_TRUE(packed->AddData(image, "other.bin"));
    // Declares 1000 bytes unpacked for the 14 bytes just stored, which is how a packed item looks
    // to a reader.
    packed->SetSizes(1000, 14);
    ASSERT_EQ(PlatformFileClose(image), 0);
    // Written last, because only now are all offsets, sizes and the info block known.
    ASSERT_TRUE(CVoskResourceImage::WriteIndexFile("w.IDX", root));

    CVoskResourceImage img;
    ASSERT_EQ(img.Open("w.img", 0), 0);
    auto* got = static_cast<CVoskResourceFile*>(img.GetRoot()->Find("sub/info.dat", true));
    ASSERT_NE(got, nullptr);
    EXPECT_EQ(got->GetType(), VOSK_RESOURCE_INFO_FILE);
    EXPECT_EQ(got->GetOffsetCount(), 2u);
    char blob[8] = {};
    // At most as many bytes as the buffer holds are copied, and the number copied is returned: 3
    // of "blob!" first, then all 5 although 8 were offered.
    EXPECT_EQ(got->GetInfo(blob, 3), 3u);
    EXPECT_EQ(std::string(blob, 3), "blo");
    EXPECT_EQ(got->GetInfo(blob, 8), 5u);
    EXPECT_EQ(ReadItem(img, "Sub/Info.dat"), "payload bytes");
    // Extraction reads through the image's own stream, so the archive must still be open.
    ASSERT_TRUE(got->Extract(img.GetImageStream(), "out.bin"));
    EXPECT_EQ(ReadFile("out.bin"), "payload bytes");

    int h = img.OpenItem("sub/packed.bin");
    ASSERT_GE(h, 0);
    EXPECT_EQ(img.GetItemSize(h), 1000);
    EXPECT_EQ(img.GetItemStoredSize(h), 14);
    // Raw reads of a packed item stop at its stored bytes.
    char buf[64];
    EXPECT_EQ(img.ReadItem(h, buf, 64), 14);
    EXPECT_EQ(img.ReadItem(h, buf, 64), -11);
}

// Items written from memory are stored as items copied from files are: the
// same image bytes, and a second copy must be as long as the first.
TEST_F(ResourceArchiveTest, ItemsFromMemoryMatchItemsFromFiles)
{
    ASSERT_TRUE(WriteBytes("src.bin", "payload bytes"));
    std::string images[2];
    // Pass 0 copies the item from a file and pass 1 from memory; all other steps are the same, so
    // a difference in the results can only come from the way of adding.
    for (int fromMemory = 0; fromMemory < 2; ++fromMemory) {
        const std::string name = fromMemory ? "m.img" : "f.img";
        int image = VfsOpenStream(name.c_str(), 3);
        ASSERT_GE(image, 0);
        ASSERT_TRUE(CVoskResourceImage::WriteHeader(image));
        CVoskResourceFolder root;
        auto* file = new CVoskResourceFile("item.bin");
        root.AddChild(file);
        for (int copy = 0; copy < 2; ++copy)
            ASSERT_TRUE(fromMemory ? file->AddBytes(image, "payload bytes", 13)
                                   : file->AddData(image, "src.bin"));
        // 14 bytes do not match the 13 of the first copy. The refused call must leave the two
        // offsets as they are.
        EXPECT_FALSE(file->AddBytes(image, "longer payload", 14));
        EXPECT_EQ(file->GetOffsetCount(), 2u);
        ASSERT_EQ(PlatformFileClose(image), 0);
        ASSERT_TRUE(CVoskResourceImage::WriteIndexFile((fromMemory ? "m.idx" : "f.idx"), root));
        images[fromMemory] = ReadFile(name);

        CVoskResourceImage img;
        ASSERT_EQ(img.Open(name.c_str(), 0), 0);
        EXPECT_EQ(ReadItem(img, "item.bin"), "payload bytes");
    }
    EXPECT_EQ(images[1], images[0]);
    EXPECT_EQ(ReadFile("m.idx"), ReadFile("f.idx"));
}

TEST_F(ResourceArchiveTest, LargeFoldersFindTheFirstMatchingChild)
{
    CVoskResourceFolder root;
    // Children keep the order in which they were added, so File57 is child 57; the last is File99,
    // and file100 does not exist.
    for (int i = 0; i < 100; ++i)
        root.AddChild(new CVoskResourceFile(("File" + std::to_string(i)).c_str()));
    // The two names differ only in case, and the file comes first. A plain lookup returns the
    // file, but a path through dup has to pass over it and go into the folder, since a file has no
    // children.
    auto* asFile = new CVoskResourceFile("Dup");
    auto* asFolder = new CVoskResourceFolder("dup");
    root.AddChild(asFile);
    root.AddChild(asFolder);
    asFolder->AddChild(new CVoskResourceFile("x"));
    EXPECT_EQ(root.Find("file57", false), root.GetChild(57));
    EXPECT_EQ(root.Find("DUP", false), asFile);
    EXPECT_EQ(root.Find("dup/X", true), asFolder->GetChild(0));
    // With false the slash is not split, so the whole text is looked up as one name.
    EXPECT_EQ(root.Find("dup/x", false), nullptr);
    EXPECT_EQ(root.Find("file100", false), nullptr);
}

} // namespace

namespace {

// Create mode starts from an empty index and leaves every byte of the image
// as it was until items are added; update mode reads the archive as it is.
TEST_F(ResourceArchiveTest, CreateAndUpdateModesKeepTheImage)
{
    ASSERT_TRUE(WriteArchive113("game", {{"a.txt", "first archive"}, {"b.txt", "second item"}}));
    const std::string image = ReadFile("game.IMG");
    const std::string index = ReadFile("game.IDX");
    ASSERT_TRUE(WriteBytes("loose.IMG", Bytes().Header(0x113).Raw("old bytes").s));

    struct Case {
        const char* path;
        int mode;
        bool itemsVisible;
    } cases[] = {
        {"game.img", 1, false}, {"game.img", 2, true}, {"loose.img", 1, false}, // no index at all
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.path) + " mode " + std::to_string(c.mode));
        std::string imagePath = c.path;
        // Open matches any case, but ReadFile is given the spelling on disk, which ends in IMG.
        imagePath.replace(imagePath.size() - 3, 3, "IMG");
        const std::string before = ReadFile(imagePath);
        CVoskResourceImage img;
        ASSERT_EQ(img.Open(c.path, c.mode), 0) << img.GetErrorText();
        ASSERT_NE(img.GetRoot(), nullptr);
        EXPECT_EQ(img.GetRoot()->Find("a.txt", true) != nullptr, c.itemsVisible);
        img.Close();
        EXPECT_EQ(ReadFile(imagePath), before);
    }
    // The empty index of create mode exists only in memory: opening and closing leave the index
    // file unchanged until WriteIndexFile is called.
    EXPECT_EQ(ReadFile("game.IDX"), index);
    EXPECT_EQ(ReadFile("game.IMG"), image);

    // Items added in create mode go behind the old bytes; the new index
    // names only them.
    {
        // The inner block ends the life of this object before the archive is opened again for
        // reading.
        CVoskResourceImage img;
        ASSERT_EQ(img.Open("game.img", 1), 0) << img.GetErrorText();
        auto* file = new CVoskResourceFile("c.txt");
        img.GetRoot()->AddChild(file);
        ASSERT_TRUE(WriteBytes("item.tmp", "new item"));
        ASSERT_TRUE(file->AddData(img.GetImageStream(), "item.tmp"));
        // Called after AddData, so that the new item's offset is known; this replaces the old
        // index.
        ASSERT_TRUE(CVoskResourceImage::WriteIndexFile("game.IDX", *img.GetRoot()));
    }
    CVoskResourceImage img;
    ASSERT_EQ(img.Open("game.img", 0), 0) << img.GetErrorText();
    EXPECT_EQ(ReadItem(img, "c.txt"), "new item");
    // The bytes of a.txt are still in the image, but without an index entry they cannot be reached
    // by name.
    EXPECT_EQ(img.OpenItem("a.txt"), VOSK_RES_ERR_NOT_FOUND);
    EXPECT_EQ(ReadFile("game.IMG").substr(0, image.size()), image);

    // A new, empty image gets its header; an old-version image is refused.
    ASSERT_TRUE(WriteBytes("empty.IMG", ""));
    CVoskResourceImage fresh;
    ASSERT_EQ(fresh.Open("empty.img", 1), 0) << fresh.GetErrorText();
    fresh.Close();
    // 32 bytes is the header alone.
    EXPECT_EQ(ReadFile("empty.IMG").size(), 32u);
    Write101("old");
    const std::string old = ReadFile("old.IMG");
    CVoskResourceImage refused;
    // The version is checked before anything is written, so the refused image keeps its bytes.
    EXPECT_EQ(refused.Open("old.img", 1), -5);
    EXPECT_EQ(ReadFile("old.IMG"), old);
}

} // namespace
