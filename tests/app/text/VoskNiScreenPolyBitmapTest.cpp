// Screen bitmaps: power-of-two tiling of any image, placement in the screen
// rectangle, the owner list, and the ini colour reader.
#include "app/FontTestSupport.h"
#include "engine/image/ImageFileBuilder.h"

#include "app/text/VoskNiScreenPolyBitmap.h"
#include "app/text/VoskNiTextWindow.h"
#include "engine/image/NiDevImageConverter.h"
#include "engine/image/NiPixelData.h"
#include "engine/render/NiCamera.h"
#include "engine/render/NiScreenPolygon.h"
#include "engine/scene/NiPropertyState.h"
#include "engine/scene/NiTexturingProperty.h"
#include "engine/texture/NiSourceTexture.h"

#include <fstream>

namespace {

// An uncompressed 24-bit TGA whose pixel (x, y from the top) is
// (x & 0xFF, y & 0xFF, (x >> 8) * 16 + (y >> 8)).
std::string Tga24(std::uint16_t width, std::uint16_t height)
{
    std::string pixels;
    for (std::uint32_t y = 0; y < height; ++y) {
        for (std::uint32_t x = 0; x < width; ++x) {
            // TGA stores blue, green, red. Blue carries the high bits that red and green lose: x =
            // 3 and x = 515 both have red 3, but blue is 0 and 32 in the top rows.
            pixels.push_back(char(((x >> 8) * 16 + (y >> 8)) & 0xFF)); // blue
            pixels.push_back(char(y & 0xFF));                          // green
            pixels.push_back(char(x & 0xFF));                          // red
        }
    }
    image_test::TgaSpec spec;
    spec.width = width;
    spec.height = height;
    // Rows were pushed from the top, so the header has to say so or the image would be read upside
    // down.
    spec.topDown = true;
    return image_test::MakeTga(spec, "", pixels);
}

} // namespace

// Swaps in a converter that can read the TGA files and restores the old one afterwards, as the
// converter is shared by the whole process.
class VoskNiScreenPolyBitmapTest : public AppSceneTest {
protected:
    // Image files are read by the converter the application installs.
    void SetUp() override
    {
        AppSceneTest::SetUp();
        m_spOld = NiImageConverter::GetConverter();
        NiImageConverter::SetConverter(new NiDevImageConverter);
    }
    void TearDown() override
    {
        NiImageConverter::SetConverter(m_spOld);
        m_spOld = nullptr;
        AppSceneTest::TearDown();
    }

    fonttest::TestServices services;
    NiPointer<NiImageConverter> m_spOld;
};

// A side is cut greedily, largest piece first and none above 256: 640 gives 256, 256 and 128. A
// side of 0 gives no pieces.
TEST_F(VoskNiScreenPolyBitmapTest, SplitsSidesIntoPowersOfTwo)
{
    using V = std::vector<std::uint32_t>;
    // The extra parentheses keep the commas inside the braces from splitting the macro's
    // arguments.
    EXPECT_EQ(CVoskNiScreenPolyBitmap::SplitSide(640), (V{256, 256, 128}));
    EXPECT_EQ(CVoskNiScreenPolyBitmap::SplitSide(480), (V{256, 128, 64, 32}));
    EXPECT_EQ(CVoskNiScreenPolyBitmap::SplitSide(7), (V{4, 2, 1}));
    EXPECT_EQ(CVoskNiScreenPolyBitmap::SplitSide(256), (V{256}));
    EXPECT_EQ(CVoskNiScreenPolyBitmap::SplitSide(0), V{});
}

TEST_F(VoskNiScreenPolyBitmapTest, TilesA640By480ImageAndPlacesThem)
{
    WriteFile("pic.tga", Tga24(640, 480));
    CVoskNiScreenPolyBitmap::OwnerList owner;
    // The negative top asks for a height that fits the image, and the alpha of 2 is out of range
    // on purpose; both are checked below.
    CVoskRCPtr<CVoskNiScreenPolyBitmap> bitmap =
        CVoskNiScreenPolyBitmap::Create(owner, "pic.tga", NiRect<float>{0.1f, 0.9f, -1.0f, 0.2f}, 1, 1, 1, 2);
    ASSERT_TRUE(bitmap.Get());
    EXPECT_EQ(owner.GetSize(), 1u);
    EXPECT_EQ(bitmap->GetColumnCount(), 3u);
    EXPECT_EQ(bitmap->GetRowCount(), 4u);
    // Every tile is one polygon on the bitmap's camera: 3 columns by 4 rows.
    EXPECT_EQ(bitmap->GetCamera()->GetScreenPolygons().GetEffectiveSize(), 12u);
    // A negative top keeps the proportions: 0.8 wide is 0.6 high.
    EXPECT_FLOAT_EQ(bitmap->GetRect().m_top, 0.2f + 0.6f);

    // The bottom row comes first: 32 texels high, from image row 448.
    const CVoskNiScreenPolyBitmap::CTile& corner = bitmap->GetTile(0);
    EXPECT_EQ(corner.m_uiX, 0u);
    // 480 is split from the top into 256, 128, 64 and 32, so the last piece starts at 256 + 128 +
    // 64 = 448.
    EXPECT_EQ(corner.m_uiY, 448u);
    EXPECT_EQ(corner.m_uiHeight, 32u);
    const NiPoint3* v = corner.m_spPolygon->GetVertices();
    EXPECT_FLOAT_EQ(v[0].x, 0.1f);
    EXPECT_FLOAT_EQ(v[0].y, 0.2f);
    // A tile takes its share of the rectangle: 0.8 * 256 / 640 = 0.32 wide and 0.6 * 32 / 480 =
    // 0.04 high. Corner 0 is the bottom left, corner 2 the top right.
    EXPECT_NEAR(v[2].x, 0.1f + 0.8f * 256 / 640, 1e-6f);
    EXPECT_NEAR(v[2].y, 0.2f + 0.6f * 32 / 480, 1e-6f);
    // The top-right tile: 128 x 256 from (512, 0), ending at the corner.
    const CVoskNiScreenPolyBitmap::CTile& top = bitmap->GetTile(11);
    EXPECT_EQ(top.m_uiX, 512u);
    EXPECT_EQ(top.m_uiY, 0u);
    EXPECT_EQ(top.m_uiWidth, 128u);
    EXPECT_NEAR(top.m_spPolygon->GetVertices()[2].x, 0.9f, 1e-6f);
    EXPECT_NEAR(top.m_spPolygon->GetVertices()[2].y, 0.8f, 1e-6f);
    // Tiles clamp their texture: filtering at a tile's edge never reads its
    // opposite edge.
    for (std::uint32_t i = 0; i < bitmap->GetTileCount(); ++i) {
        const auto* texturing = static_cast<const NiTexturingProperty*>(
            bitmap->GetTile(i).m_spPolygon->GetPropertyState()->GetProperty(NiProperty::TEXTURING));
        ASSERT_TRUE(texturing && texturing->GetBaseMap());
        EXPECT_EQ(texturing->GetBaseMap()->GetClampMode(), NiTexturingProperty::CLAMP_S_CLAMP_T);
    }

    // Tiles hold the image's pixels as 32-bit RGBA; alpha is clamped to 1.
    ASSERT_EQ(top.m_spPixels->GetPixelFormat(), NiPixelFormat::RGBA32);
    // Pixel (3, 5) of a tile that starts at (512, 0) is image pixel (515, 5), so red is 3, green 5
    // and blue 2 * 16 = 32.
    const std::uint8_t* p = top.m_spPixels->GetPixel(3, 5);
    EXPECT_EQ(p[0], (512 + 3) & 0xFF);
    EXPECT_EQ(p[1], 5);
    EXPECT_EQ(p[2], 2 * 16);
    // The 24-bit file has no alpha, so the tiles are filled in as opaque.
    EXPECT_EQ(p[3], 255);
    EXPECT_TRUE(top.m_spTexture);
    EXPECT_FLOAT_EQ(top.m_spPolygon->GetColors()[0].a, 1.0f);

    // Moves the lower left corner and keeps the size, so right and top become the width 0.8 and
    // height 0.6.
    bitmap->SetPosition(0.0f, 0.0f);
    EXPECT_FLOAT_EQ(bitmap->GetRect().m_right, 0.8f);
    EXPECT_FLOAT_EQ(bitmap->GetRect().m_top, 0.6f);
    EXPECT_FLOAT_EQ(bitmap->GetTile(0).m_spPolygon->GetVertices()[0].x, 0.0f);

    // The first argument is a tile index; 3 is the first tile of the second row from the bottom.
    bitmap->SetAlpha(3, 0.5f);
    EXPECT_FLOAT_EQ(bitmap->GetTile(3).m_spPolygon->GetColors()[2].a, 0.5f);
    bitmap->SetRGB(3, 0.0f, 0.25f, 1.0f);
    EXPECT_FLOAT_EQ(bitmap->GetTile(3).m_spPolygon->GetColors()[2].g, 0.25f);
    // Drop the test's own reference first, then let the list give up its bitmap.
    bitmap = nullptr;
    CVoskNiScreenPolyBitmap::ReleaseOwnerList(owner);
}

TEST_F(VoskNiScreenPolyBitmapTest, OwnerListFindsByNameAndMovesWithTheWindow)
{
    WriteFile("Small.tga", Tga24(20, 10));
    CVoskRCPtr<CVoskNiTextWindow> window = new CVoskNiTextWindow(0);
    // The plain pointer stays valid because the window's list holds the bitmap.
    CVoskNiScreenPolyBitmap* a = CVoskNiScreenPolyBitmap::Create(
        window->GetBitmaps(), "Small.tga", NiRect<float>{0.0f, 0.5f, 0.5f, 0.0f}, 1, 1, 1, 1);
    ASSERT_TRUE(a);
    // The name is found without regard to case, and the existing bitmap comes back unchanged: the
    // empty rectangle passed here is ignored, as the positions below show.
    EXPECT_EQ(CVoskNiScreenPolyBitmap::Create(window->GetBitmaps(), "SMALL.TGA", NiRect<float>{}, 1, 1, 1, 1),
              a);
    EXPECT_EQ(window->GetBitmaps().GetSize(), 1u);
    EXPECT_EQ(CVoskNiScreenPolyBitmap::Create(window->GetBitmaps(), "none.tga", NiRect<float>{}, 1, 1, 1, 1),
              nullptr);
    EXPECT_EQ(a->GetColumnCount(), 2u); // 16 + 4
    EXPECT_EQ(a->GetRowCount(), 2u);    // 8 + 2

    // Bitmaps move by the same offset as the window. The top goes from 0.5 to 0.5 + 0.125 = 0.625.
    window->SetPosition(0.25f, 0.125f);
    EXPECT_FLOAT_EQ(a->GetRect().m_left, 0.25f);
    EXPECT_FLOAT_EQ(a->GetRect().m_bottom, 0.125f);
    EXPECT_FLOAT_EQ(a->GetRect().m_top, 0.625f);

    // A bitmap held past its window outlives the list safely.
    CVoskRCPtr<CVoskNiScreenPolyBitmap> kept = a;
    // Destroys the window and its list, leaving kept as the only reference the test holds.
    window = nullptr;
    // The name keeps the spelling of the first Create, not that of the later lookup.
    EXPECT_EQ(kept->GetName(), VoskString("Small.tga"));
}

// Mode 0 goes by the values: 255,128,0,255 is divided by 255, while 1,0.5,0,1 is taken as it
// stands. Mode 255 divides even those small values, and mode 1 divides nothing. Components left
// out of the text become 0, alpha included.
TEST(ParseColorATest, ScaleModes)
{
    const struct {
        const char* text;
        int mode;
        NiColorA expected;
    } cases[] = {
        {"255,128,0,255", 0, NiColorA(1.0f, 128.0f / 255, 0.0f, 1.0f)},
        {"1,0.5,0,1", 0, NiColorA(1.0f, 0.5f, 0.0f, 1.0f)},
        {"1,0.5,0,1", 255, NiColorA(1.0f / 255, 0.5f / 255, 0.0f, 1.0f / 255)},
        {"255,128,0,255", 1, NiColorA(255.0f, 128.0f, 0.0f, 255.0f)},
        {"0.5", 0, NiColorA(0.5f, 0.0f, 0.0f, 0.0f)},
        {"", 0, NiColorA(0.0f, 0.0f, 0.0f, 0.0f)},
    };
    for (const auto& c : cases) {
        const NiColorA color = ParseColorA(c.text, c.mode);
        EXPECT_NEAR(color.r, c.expected.r, 1e-5f) << c.text << " mode " << c.mode;
        EXPECT_NEAR(color.g, c.expected.g, 1e-5f) << c.text << " mode " << c.mode;
        EXPECT_NEAR(color.b, c.expected.b, 1e-5f) << c.text << " mode " << c.mode;
        EXPECT_NEAR(color.a, c.expected.a, 1e-5f) << c.text << " mode " << c.mode;
    }
    // Checks the division against a plain decimal, 128 / 255 being about 0.502, rather than
    // against the same expression as in the table.
    EXPECT_NEAR(ParseColorA("255,128,0,255", 0).g, 0.502f, 1e-3f);
}
