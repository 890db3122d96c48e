#include "engine/image/NiNIFImageReader.h"

#include "ImageFileBuilder.h"
#include "engine/NiEngineRegistration.h"
#include "engine/core/NiStream.h"
#include "engine/image/NiDevImageConverter.h"
#include "foundation/VoskVfs.h"
#include "support/SceneFileBuilder.h"
#include "support/ScopedLoaders.h"
#include "support/TempDirFixture.h"

#include <gtest/gtest.h>

using namespace image_test;

namespace {

// Pixel data of a class derived from NiPixelData, stored as a fill byte: the
// reader must take it by its type record chain.
class TestStoredImage : public NiPixelData {
public:
    NiDeclareTypeRecord TestStoredImage() : NiPixelData(4, 2, NiPixelFormat::RGB24, 1) {}
    static NiObject* Create() { return new TestStoredImage; }
    void ReadFromStream(NiStream& stream) override
    {
        NiObject::ReadFromStream(stream);
        std::uint8_t fill = 0;
        stream.Read(fill);
        std::memset(GetPixels(0), fill, GetTotalSizeInBytes());
    }
    // Its record has no palette link to take.
    void ResolveLinks(NiStream&) override {}
};
NiImplementTypeRecord(TestStoredImage, NiPixelData);

class NIFImageReaderTest : public TempDirTest {
protected:
    void SetUp() override
    {
        TempDirTest::SetUp();
        VfsShutdown();
        NiRegisterEngineClasses();
        m_kLoaders.Register("TestStoredImage", TestStoredImage::Create);
    }
    void TearDown() override
    {
        VfsShutdown();
        TempDirTest::TearDown();
    }
    ScopedLoaders m_kLoaders;

    static std::string OneImage(std::uint8_t fill)
    {
        return SceneFileBuilder().Object("TestStoredImage").U8(fill).TopLevel({0}).Build();
    }
};

} // namespace

TEST_F(NIFImageReaderTest, TakesTheFilesOnlyObjectWhenItIsPixelData)
{
    NiNIFImageReader reader;
    NiPointer<NiPixelData> data = ReadImage(reader, OneImage(0x5C));
    ASSERT_TRUE(data);
    EXPECT_TRUE(NiIsExactKindOf<TestStoredImage>(data));
    EXPECT_EQ(LevelBytes(*data), std::vector<std::uint8_t>(24, 0x5C));
    // The reader keeps nothing of the file.
    EXPECT_EQ(data->GetRefCount(), 1u);

    std::uint32_t w = 0, h = 0;
    NiPixelFormat f;
    bool mipmap = true;
    ASSERT_TRUE(ReadImageHeader(reader, OneImage(1), w, h, f, mipmap));
    EXPECT_EQ(w, 4u);
    EXPECT_EQ(h, 2u);
    EXPECT_EQ(f, NiPixelFormat::RGB24);
    EXPECT_FALSE(mipmap);

    struct Case {
        const char* what;
        std::string file;
    } cases[] = {
        {"two top-level images", SceneFileBuilder()
                                     .Object("TestStoredImage")
                                     .U8(1)
                                     .Object("TestStoredImage")
                                     .U8(2)
                                     .TopLevel({0, 1})
                                     .Build()},
        {"one object that is no image", SceneFileBuilder().ExtraData("\x01\x02").TopLevel({0}).Build()},
        {"an image that is not top-level",
         SceneFileBuilder().Object("TestStoredImage").U8(1).ExtraData("").TopLevel({1}).Build()},
        {"no top-level object", SceneFileBuilder().Object("TestStoredImage").U8(1).Build()},
        {"a null top-level link",
         SceneFileBuilder().Object("TestStoredImage").U8(1).TopLevel({0xFFFFFFFFu}).Build()},
        {"not a scene file", "GIF89a and the rest"},
        {"truncated", OneImage(1).substr(0, OneImage(1).size() - 1)},
    };
    for (const Case& c : cases) {
        EXPECT_FALSE(ReadImage(reader, c.file)) << c.what;
        EXPECT_FALSE(ReadImageHeader(reader, c.file, w, h, f, mipmap)) << c.what;
    }
}

TEST_F(NIFImageReaderTest, ReadsStoredPixelDataRecords)
{
    if (!NiStream::FindLoader("NiPixelData"))
        GTEST_SKIP() << "pixel data records are not registered in this build";
    // A 2 x 2 PALA8 image with two levels and its palette.
    SceneFileBuilder b;
    b.Object("NiPixelData").U32(3).U32(0).U32(0).U32(0).U32(0).U32(8).U32(0x23).U32(0).Link(1);
    b.U32(2).U32(1).U32(2).U32(2).U32(0).U32(1).U32(1).U32(4).U32(5).Bytes(
        std::string("\x00\x01\x02\x03\x04", 5));
    std::string entries;
    for (int i = 0; i < 256; ++i)
        entries += std::string{char(i), char(255 - i), char(i / 2), char(128)};
    b.Object("NiPalette").U8(1).U32(256).Bytes(entries).TopLevel({0});
    NiNIFImageReader reader;
    NiPointer<NiPixelData> data = ReadImage(reader, b.Build());
    ASSERT_TRUE(data);
    EXPECT_EQ(data->GetPixelFormat(), NiPixelFormat::PALA8);
    ASSERT_EQ(data->GetMipmapLevels(), 2u);
    EXPECT_EQ(LevelBytes(*data, 0), (std::vector<std::uint8_t>{0, 1, 2, 3}));
    EXPECT_EQ(LevelBytes(*data, 1), (std::vector<std::uint8_t>{4}));
    ASSERT_NE(data->GetPalette(), nullptr);
    EXPECT_TRUE(data->GetPalette()->GetAlpha());
    EXPECT_EQ(data->GetPalette()->GetEntries()[3].m_ucGreen, 252);
}

TEST_F(NIFImageReaderTest, BothConvertersReadSceneFileImages)
{
    ASSERT_EQ(VfsAddPrefixDirectory("file:", "./"), 0);
    WriteFile("Stored.NIF", OneImage(9));
    BmpSpec bmp;
    bmp.width = 1;
    bmp.height = 1;
    WriteFile("plain.bmp", MakeBmp(bmp, {1, 2, 3}));

    NiImageConverter plain;
    NiPointer<NiPixelData> data = plain.ReadImageFile("Stored.NIF", nullptr);
    ASSERT_TRUE(data);
    EXPECT_EQ(data->GetPixels(0)[0], 9);
    NiPixelFormat f;
    bool mipmap;
    std::uint32_t w = 0, h = 0;
    EXPECT_TRUE(plain.ReadImageFileInfo("Stored.NIF", f, mipmap, w, h));
    EXPECT_EQ(w, 4u);
    // The start-up converter reads nothing but scene files.
    EXPECT_FALSE(plain.ReadImageFile("plain.bmp", nullptr));
    EXPECT_FALSE(plain.ReadImageFileInfo("plain.bmp", f, mipmap, w, h));
    EXPECT_FALSE(plain.ReadImageFile("missing.nif", nullptr));

    NiDevImageConverter dev;
    EXPECT_TRUE(dev.CanReadImageFile("Stored.NIF"));
    data = dev.ReadImageFile("Stored.NIF", nullptr);
    ASSERT_TRUE(data);
    EXPECT_EQ(data->GetPixels(0)[23], 9);
    EXPECT_TRUE(dev.ReadImageFile("plain.bmp", nullptr));
}
