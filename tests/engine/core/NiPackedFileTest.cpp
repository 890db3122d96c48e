/*
 * Checks the reading of LZSS-packed data at three levels: the streaming decoder fed from memory,
 * the file class reading archive items, and the ini readers on top. Expected bytes come from the
 * original text, which the block decoder and unpacked copies of the same content must match as
 * well. The archive tests keep one order: write the archive, mount it under a prefix, then open
 * its items. When a stream breaks off or goes wrong, the decoder must still deliver the good bytes
 * before the damage and then report it.
 */
#include "NiFileTestSupport.h"
#include "engine/core/NiFile.h"
#include "engine/core/VoskLZSSState.h"
#include "engine/core/VoskNiFileCreator.h"
#include "foundation/ResourceArchiveTestBuilder.h"
#include "foundation/VoskFileProvider.h"
#include "foundation/VoskIniFileReader.h"
#include "foundation/VoskIniFileSystem.h"
#include "foundation/VoskVfs.h"
#include "support/TempDirFixture.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

using namespace archive_test;

namespace {

// Decodes a packed string held in memory, delivering it in small source pieces.
class StringDecoder : public CVoskLZSSState {
public:
    explicit StringDecoder(std::string packed) : CVoskLZSSState(1024), m_packed(std::move(packed)) {}
    std::int32_t ReadSource(void* buffer, std::int32_t size) override
    {
        // A short answer ends the source, so only the last piece may be short.
        std::size_t n = std::min<std::size_t>(static_cast<std::size_t>(size), m_packed.size() - m_pos);
        // At the end of the string n is 0, and the zero return tells the decoder that the source
        // is used up.
        std::memcpy(buffer, m_packed.data() + m_pos, n);
        m_pos += n;
        return static_cast<std::int32_t>(n);
    }
    bool FromScratchPad() const { return m_bInputFromScratchPad && m_bOutputFromScratchPad; }
    // Asks for one piece at a time and appends just the count returned, so a short last piece adds
    // no padding. A result of zero or less ends the loop at the normal end and after damage alike;
    // IsDamaged tells the two apart.
    std::string DecodeAll(std::size_t piece)
    {
        std::string out;
        std::string buf(piece, '\0');
        for (std::int32_t n; (n = Decode(buf.data(), static_cast<std::int32_t>(piece))) > 0;)
            out.append(buf.data(), static_cast<std::size_t>(n));
        return out;
    }

private:
    std::string m_packed;
    std::size_t m_pos = 0;
};

using nifiletest::ReadThrough;

class NiPackedFileTest : public TempDirTest {};

TEST_F(NiPackedFileTest, DecoderGivesTheBlockDecodersBytesInAnyPieces)
{
    std::string original = Compressible(150000, 3);
    std::string packed = Pack(original);
    ASSERT_FALSE(packed.empty());
    ASSERT_LT(packed.size(), original.size());
    std::string block(original.size(), '\0');
    CVoskLzssCodec codec;
    ASSERT_EQ(codec.Decompress(block.data(), packed.data(), static_cast<std::int32_t>(packed.size()),
                               static_cast<std::int32_t>(block.size())),
              static_cast<std::int32_t>(original.size()));
    ASSERT_EQ(block, original);
    // One byte per call makes the decoder stop inside copy runs and resume them on the next call;
    // the last size asks for more than the whole output.
    for (std::size_t piece : {std::size_t(1), std::size_t(100), original.size() + 10}) {
        StringDecoder d(packed);
        EXPECT_EQ(d.DecodeAll(piece), original) << piece;
        EXPECT_FALSE(d.IsDamaged());
    }
}

TEST_F(NiPackedFileTest, DecodersTakeScratchPadBuffersUntilItIsFull)
{
    std::string original = Compressible(40000, 8);
    std::string packed = Pack(original);
    ASSERT_FALSE(packed.empty());
    std::vector<std::unique_ptr<StringDecoder>> decoders;
    for (int i = 0; i < 8; ++i)
        decoders.push_back(std::make_unique<StringDecoder>(packed));
    // The decoders stay alive together, so each keeps its buffers. The first gets scratch pad
    // room, while the eighth finds too little left and must work with buffers from elsewhere.
    EXPECT_TRUE(decoders.front()->FromScratchPad());
    EXPECT_FALSE(decoders.back()->FromScratchPad());
    for (auto& d : decoders) {
        ASSERT_TRUE(d->HasBuffers());
        EXPECT_EQ(d->DecodeAll(333), original);
    }
    decoders.clear();
    // Everything went back: a new decoder finds room in the scratch pad again.
    StringDecoder again(packed);
    EXPECT_TRUE(again.FromScratchPad());
}

TEST_F(NiPackedFileTest, DamagedStreamsStopWithoutOverrun)
{
    struct Case {
        const char* what;
        std::string packed;
        std::string expect;
    } cases[] = {
        {"copy before the start", std::string("ab\xFB\x09\x04", 5), "ab"},
        {"run larger than the buffers",
         std::string("x\xFD"
                     "y\xFF\xFF",
                     5),
         "x"},
        {"token cut by the end", std::string("abc\xFC\x03", 5), "abc"},
        {"mirrored copy before the start", std::string("abcd\xF9\x03\x04", 7), "abcd"},
    };
    for (const Case& c : cases) {
        // With one-byte reads the damage is met on a later call than the good bytes. With 4096
        // both fall into the same call, so for "ab" the decoder must return 2 first and not lose
        // the bytes to the error.
        for (std::size_t piece : {std::size_t(1), std::size_t(4096)}) {
            StringDecoder d(c.packed);
            EXPECT_EQ(d.DecodeAll(piece), c.expect) << c.what;
            EXPECT_TRUE(d.IsDamaged()) << c.what;
        }
    }
}

TEST_F(NiPackedFileTest, PackedItemReadsEqualLooseAndOldArchiveReads)
{
    const std::string original = Compressible(400000, 11);
    WriteFile("packed/readme.txt", "");
    // The item is stored as Car.nif and opened below as car.nif, and the old archive holds
    // upper-case names, so the lookups must ignore case.
    ASSERT_TRUE(WriteArchive113("packed/game", {{"data/nif/Car.nif", original, true}}));
    WriteFile("loose/data/nif/car.nif", original);
    // The same file in a 0x101 archive (stored, never packed).
    Bytes img;
    img.Header(0x101).Raw(original);
    Bytes idx;
    idx.Header(0x101)
        .U32(0)
        .Fixed("", 32)
        .U32(1)
        .U32(0)
        .Fixed("DATA", 32)
        .U32(1)
        .U32(0)
        .Fixed("NIF", 32)
        .U32(1);
    idx.U32(1).Fixed("CAR.NIF", 32).U32(static_cast<std::uint32_t>(original.size())).U32(32).U32(0).U32(0);
    ASSERT_TRUE(WriteBytes("old.IMG", img.s));
    ASSERT_TRUE(WriteBytes("old.IDX", idx.s));

    ASSERT_EQ(VfsAddPrefixImage("packed:", "packed/game.img"), 0);
    ASSERT_EQ(VfsAddPrefixDirectory("loose:", "loose/"), 0);
    ASSERT_EQ(VfsAddPrefixImage("old:", "old.img"), 0);
    {
        NiFile f("packed:data/nif/car.nif", NiFile::READ_ONLY);
        ASSERT_TRUE(f.IsGood());
        EXPECT_TRUE(f.IsPacked());
        EXPECT_LT(VfsGetStoredSize(f.GetFileHandle()), VfsGetSize(f.GetFileHandle()));
    }
    // The three prefixes lead to the same content, so any difference comes from the way it is
    // stored or from the read size.
    for (const char* path : {"packed:data/nif/car.nif", "loose:data/nif/car.nif", "old:data/nif/car.nif"}) {
        for (unsigned int piece : {1u, 100u, 0u}) {
            EXPECT_EQ(ReadThrough(path, piece), original) << path << " " << piece;
        }
    }
    EXPECT_EQ(NiFileExists("packed:data/nif/car.nif"), 0);
}

TEST_F(NiPackedFileTest, PackedItemsSeekForwardOnly)
{
    const std::string original = Compressible(100000, 5);
    ASSERT_TRUE(WriteArchive113("game", {{"a.bin", original, true}}));
    // Names opened without a prefix are looked up under "file:", so plain "a.bin" reaches this
    // archive.
    ASSERT_EQ(VfsAddPrefixImage("file:", "game.img"), 0);
    NiFile f("a.bin", NiFile::READ_ONLY);
    ASSERT_TRUE(f.IsPacked());
    char buf[8];
    EXPECT_EQ(f.Seek(1000, 0), 0);
    ASSERT_EQ(f.Read(buf, 8), 8u);
    EXPECT_EQ(std::string(buf, 8), original.substr(1000, 8));
    EXPECT_EQ(f.Seek(50000, 1), 0);
    ASSERT_EQ(f.Read(buf, 8), 8u);
    EXPECT_EQ(std::string(buf, 8), original.substr(51016, 8));
    // Four bytes before the end: the eight-byte read gives 4 and the one after it gives 0.
    EXPECT_EQ(f.Seek(-4, 2), 0);
    ASSERT_EQ(f.Read(buf, 8), 4u);
    EXPECT_EQ(std::string(buf, 4), original.substr(original.size() - 4));
    EXPECT_EQ(f.Read(buf, 8), 0u);
    // Offset 0 lies behind the current position, and a packed item cannot go back. The refused
    // seek also leaves the file marked bad.
    EXPECT_EQ(f.Seek(0, 0), -1);
    EXPECT_FALSE(f.IsGood());
}

TEST_F(NiPackedFileTest, DamagedPackedItemsGiveShortReads)
{
    const std::string original = Compressible(50000, 9);
    std::string packed = Pack(original);
    ASSERT_FALSE(packed.empty());
    // A stream that would unpack to more than the item's size, and one cut short.
    std::string longer = packed + packed;
    std::string cut = packed.substr(0, packed.size() / 2);
    // The fourth field supplies the stored stream as it is, while the item's size still follows
    // the original text.
    ASSERT_TRUE(
        WriteArchive113("game", {{"long.bin", original, false, longer}, {"cut.bin", original, false, cut}}));
    ASSERT_EQ(VfsAddPrefixImage("file:", "game.img"), 0);
    // Reading ends at the item's size of 50000 bytes although the stream could go on.
    EXPECT_EQ(ReadThrough("long.bin", 0), original);
    EXPECT_EQ(ReadThrough("long.bin", 100), original);
    // The cut item delivers what it holds and then marks the file bad.
    NiFile f("cut.bin", NiFile::READ_ONLY);
    std::string partial(original.size(), '\0');
    const unsigned int got = f.Read(partial.data(), static_cast<unsigned int>(partial.size()));
    EXPECT_LT(got, original.size());
    EXPECT_EQ(partial.substr(0, got), original.substr(0, got));
    EXPECT_FALSE(f.IsGood());
    // Once the file is bad, further reads deliver nothing.
    EXPECT_EQ(f.Read(partial.data(), 10), 0u);
}

// An ini file whose packed item is cut short fails to read instead of
// loading the sections before the cut.
TEST_F(NiPackedFileTest, IniReadersRefuseADamagedPackedItem)
{
    std::string text;
    // Many sections, so that a third of the packed stream still holds readable ones and a reader
    // that ignored the damage would have something to load.
    for (int i = 0; i < 40; ++i)
        text += "[Section" + std::to_string(i) + "]\r\nKey=" + Compressible(200, i + 1) + "\r\n";
    std::string packed = Pack(text);
    ASSERT_FALSE(packed.empty());
    ASSERT_TRUE(WriteArchive113(
        "game", {{"whole.ini", text, true}, {"cut.ini", text, false, packed.substr(0, packed.size() / 3)}}));
    ASSERT_EQ(VfsAddPrefixImage("file:", "game.img"), 0);
    // Pushed before the first Open, so that the ini readers get their files through the engine's
    // file class and reach the mounted archive.
    VoskPushFileProvider(new CVoskNiFileCreator);
    CVoskIniFileReader whole("whole.ini");
    EXPECT_TRUE(whole.Open());
    EXPECT_EQ(std::string(whole.GetText(), whole.GetTextLength()), text);
    CVoskIniFileReader cut("cut.ini");
    // The same damage must show in both ways of opening: false from the reader, null from the file
    // system.
    EXPECT_FALSE(cut.Open());
    EXPECT_EQ(CVoskIniFileSystem::OpenEx("cut.ini", false), nullptr);
}

} // namespace
