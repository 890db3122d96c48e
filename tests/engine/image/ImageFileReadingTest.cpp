// Image files read by path through the converter: reader choice by extension,
// its reports, and textures inside packed archive items.
#include "engine/image/NiDevImageConverter.h"

#include "ImageFileBuilder.h"
#include "foundation/ResourceArchiveTestBuilder.h"
#include "foundation/VoskVfs.h"
#include "support/TempDirFixture.h"

#include <gtest/gtest.h>

using namespace image_test;

namespace {

class ImageFileReadingTest : public TempDirTest {
protected:
    static std::string Bmp(std::int32_t w, std::int32_t h, std::uint32_t gap,
                           const std::vector<std::uint8_t>& rgb)
    {
        BmpSpec spec;
        spec.width = w;
        spec.height = h;
        spec.gap = gap;
        return MakeBmp(spec, rgb);
    }
};

} // namespace

TEST_F(ImageFileReadingTest, PicksTheReaderByExtensionInAnyCase)
{
    ASSERT_EQ(VfsAddPrefixDirectory("file:", "./"), 0);
    const std::vector<std::uint8_t> rgb = Pattern(3 * 2 * 3, 1);
    SgiSpec sgi;
    sgi.x = 3;
    sgi.y = 2;
    sgi.z = 3;
    TgaSpec tga;
    tga.width = 3;
    tga.height = 2;
    DdsSpec dds;
    dds.width = 4;
    dds.height = 4;
    const std::vector<std::uint8_t> block = Pattern(8, 2);
    struct Case {
        const char* name;
        std::string bytes;
        NiPixelFormat format;
    } cases[] = {
        {"TEX.BMP", Bmp(3, 2, 0, rgb), NiPixelFormat::RGB24},
        {"Tex.Dds", MakeDds(dds, block), NiPixelFormat()},
        {"grey.INT", MakeSgi(sgi, Pattern(18, 3)), NiPixelFormat::RGB24},
        {"sky.Rgba", MakeSgi(sgi, Pattern(18, 3)), NiPixelFormat::RGB24},
        {"a.SGI", MakeSgi(sgi, Pattern(18, 3)), NiPixelFormat::RGB24},
        {"b.TARGA", MakeTga(tga, "", std::string(18, '\x21')), NiPixelFormat::RGB24},
        {"c.tGa", MakeTga(tga, "", std::string(18, '\x21')), NiPixelFormat::RGB24},
    };
    cases[1].format.FromFormat(NiPixelFormat::FORMAT_DXT1);
    NiDevImageConverter converter;
    for (const Case& c : cases) {
        WriteFile(c.name, c.bytes);
        EXPECT_TRUE(converter.CanReadImageFile(c.name)) << c.name;
        NiPixelFormat format;
        bool mipmap = true;
        std::uint32_t w = 0, h = 0;
        EXPECT_TRUE(converter.ReadImageFileInfo(c.name, format, mipmap, w, h)) << c.name;
        EXPECT_EQ(format, c.format) << c.name;
        NiPointer<NiPixelData> data = converter.ReadImageFile(c.name, nullptr);
        ASSERT_TRUE(data) << c.name;
        EXPECT_EQ(data->GetPixelFormat(), c.format) << c.name;
        EXPECT_EQ(data->GetWidth(), w) << c.name;
        EXPECT_EQ(data->GetHeight(), h) << c.name;
    }
    NiPointer<NiPixelData> data = converter.ReadImageFile("TEX.BMP", nullptr);
    ASSERT_TRUE(data);
    EXPECT_EQ(LevelBytes(*data), rgb);
}

TEST_F(ImageFileReadingTest, ReportsMissingUnknownAndInvalidFiles)
{
    ASSERT_EQ(VfsAddPrefixDirectory("file:", "./"), 0);
    WriteFile("photo.png", "not an image the engine reads");
    TgaSpec tga;
    tga.imageType = 4;
    tga.width = 1;
    tga.height = 1;
    WriteFile("bad.tga", MakeTga(tga, "", "abc"));
    NiDevImageConverter converter;

    EXPECT_FALSE(converter.ReadImageFile("photo.png", nullptr));
    EXPECT_STREQ(converter.GetLastReport().GetChars(),
                 "Texture file unknown format/extension (?) : 'photo.png'");
    EXPECT_FALSE(converter.CanReadImageFile("photo.png"));

    EXPECT_FALSE(converter.ReadImageFile("missing.bmp", nullptr));
    EXPECT_STREQ(converter.GetLastReport().GetChars(), "Texture file not found: 'missing.bmp'");
    EXPECT_FALSE(converter.CanReadImageFile("missing.bmp"));

    EXPECT_FALSE(converter.ReadImageFile("bad.tga", nullptr));
    EXPECT_STREQ(converter.GetLastReport().GetChars(), "Texture file invalid (?) : 'bad.tga'");
    EXPECT_TRUE(converter.CanReadImageFile("bad.tga"));
    NiPixelFormat format;
    bool mipmap;
    std::uint32_t w, h;
    EXPECT_FALSE(converter.ReadImageFileInfo("bad.tga", format, mipmap, w, h));
    EXPECT_FALSE(converter.ReadImageFileInfo("missing.bmp", format, mipmap, w, h));
    EXPECT_FALSE(converter.ReadImageFileInfo("photo.png", format, mipmap, w, h));
}

TEST_F(ImageFileReadingTest, ReadsTexturesFromPackedArchiveItems)
{
    // A bitmap whose pixels start after a gap (a forward seek inside the packed
    // item) and a mipmapped DXT5 surface, both packed in an archive.
    std::vector<std::uint8_t> rgb(64 * 48 * 3);
    for (std::size_t i = 0; i < rgb.size(); ++i)
        rgb[i] = static_cast<std::uint8_t>((i / 3 / 16) * 40 + i % 3);
    const std::string bmp = Bmp(64, -48, 5000, rgb);
    DdsSpec dds;
    dds.width = 16;
    dds.height = 16;
    dds.fourCC = "DXT5";
    dds.caps = 0x401008;
    dds.mipmapCount = 5;
    std::vector<std::uint8_t> blocks((16 + 4 + 1 + 1 + 1) * 16);
    for (std::size_t i = 0; i < blocks.size(); ++i)
        blocks[i] = static_cast<std::uint8_t>(i / 48);
    const std::string surface = MakeDds(dds, blocks);
    ASSERT_TRUE(archive_test::WriteArchive113(
        "textures", {{"data/bitmaps/Road.bmp", bmp, true}, {"data/bitmaps/Sky.dds", surface, true}}));
    ASSERT_EQ(VfsAddPrefixImage("file:", "textures.IMG"), 0);

    NiDevImageConverter converter;
    NiPointer<NiPixelData> road = converter.ReadImageFile("data/bitmaps/road.BMP", nullptr);
    ASSERT_TRUE(road) << converter.GetLastReport().GetChars();
    EXPECT_EQ(LevelBytes(*road), rgb);

    NiPointer<NiPixelData> sky = converter.ReadImageFile("data\\bitmaps\\sky.dds", nullptr);
    ASSERT_TRUE(sky) << converter.GetLastReport().GetChars();
    ASSERT_EQ(sky->GetMipmapLevels(), 5u);
    EXPECT_EQ(0, std::memcmp(sky->GetPixels(0), blocks.data(), blocks.size()));
}
