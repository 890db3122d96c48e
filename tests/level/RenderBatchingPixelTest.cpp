// Render batching on the OpenGL back end, offscreen: a small batched track
// drawn through the chunk visibility manager gives the same picture with its
// batches drawn through the renderer's batch interface (sorted or not), drawn
// by the scene, and with batching off; the picture is kept as a golden image.
#include "level/BatchTestSupport.h"
#include "level/VoskRaceChunkVizMgr.h"
#include "level/VoskSpecularInfo.h"

#include "app/scene/VoskNiSceneUtils.h"
#include "engine/image/NiDevImageConverter.h"
#include "engine/image/NiPixelData.h"
#include "engine/render/RendererPixelFixture.h"
#include "engine/scene/NiTextureEffect.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

constexpr int kTolerance = 6;

// A 16x16 texture of two colours in 4x4 squares; with alpha (opaque) it
// carries the alpha mode that takes the sun's specular.
NiPointer<NiTexture> Checker(std::uint8_t r, std::uint8_t g, std::uint8_t b, bool alpha = false)
{
    const std::uint32_t bytes = alpha ? 4 : 3;
    NiPointer<NiPixelData> pixels =
        new NiPixelData(16, 16, alpha ? NiPixelFormat::RGBA32 : NiPixelFormat::RGB24, 1);
    for (std::uint32_t y = 0; y < 16; ++y)
        for (std::uint32_t x = 0; x < 16; ++x) {
            const bool light = ((x / 4) + (y / 4)) & 1;
            std::uint8_t* texel = pixels->GetPixels() + (y * 16 + x) * bytes;
            texel[0] = light ? 255 : r;
            texel[1] = light ? 255 : g;
            texel[2] = light ? 255 : b;
            if (alpha)
                texel[3] = 255;
        }
    NiTexture::FormatPreferences prefs(NiTexture::FormatPreferences::PIXEL_LAYOUT_DEFAULT,
                                       NiTexture::FormatPreferences::MIPMAP_NO,
                                       alpha ? unsigned(NiTexture::FormatPreferences::ALPHA_DEFAULT) : 0u);
    return NiSourceTexture::CreateFromPixelData(pixels, prefs);
}

class RenderBatchingPixelTest : public RendererPixelFixture {
protected:
    RenderBatchingPixelTest() : RendererPixelFixture("batching") {}
    void SetUp() override
    {
        plainConverter = NiImageConverter::GetConverter();
        NiImageConverter::SetConverter(new NiDevImageConverter);
        RendererPixelFixture::SetUp();
    }
    void TearDown() override
    {
        RendererPixelFixture::TearDown();
        NiImageConverter::SetConverter(plainConverter);
    }

    // The track with the settings, drawn through its visibility manager.
    TestImage DrawTrack(const char* settings)
    {
        std::vector<NiPointer<NiTexture>> keys = {Checker(200, 60, 40), Checker(40, 160, 60),
                                                  Checker(50, 70, 210)};
        // Eight chunks in two groups; the three textures spread over both.
        batch_test::Track track(8, settings,
                                {{0, 0}, {0, 1}, {1, 0}, {1, 2}, {0, 2}, {1, 1}, {0, 0}, {1, -1}}, keys);
        // Chunk geometry the scene draws beside the batches, overlapping one.
        NiTriShape* chunkQuad = batch_test::Quad(3.0f, -0.3f, 0.3f, -1.2f, 0.4f, NiColorA(1, 0.8f, 0.1f, 1));
        NiNode* chunkRoot = FindNodeByName(track.root, "ChunkRoot[02]");
        chunkRoot->AttachChild(chunkQuad);
        CVoskRCPtr<CVoskGameLevel> level = level_test::MakeLevel();
        CVoskRCPtr<CVoskRaceChunkVizMgr> manager = new CVoskRaceChunkVizMgr(true, false);
        manager->Build(track.root, level.Get());
        if (!camera)
            MakeCamera();
        camera->SetScene(track.root);
        renderer->SetClearColor(NiColor(0.1f, 0.1f, 0.15f));
        camera->ClearViewport(NiRenderer::CLEAR_ALL);
        manager->UpdateVisibility(camera, nullptr, 1.0f);
        track.root->Update(0.0f);
        manager->RenderVisibleChunks(camera, nullptr);
        TestImage image = Capture();
        manager->Shutdown();
        camera->SetScene(nullptr);
        return image;
    }

    NiPointer<NiImageConverter> plainConverter;
};

int Differing(const TestImage& a, const TestImage& b)
{
    if (a.width != b.width || a.height != b.height)
        return -1;
    int differing = 0;
    for (std::size_t i = 0; i < a.pixels.size(); ++i) {
        for (int shift = 0; shift < 24; shift += 8) {
            const int d = int((a.pixels[i] >> shift) & 0xFF) - int((b.pixels[i] >> shift) & 0xFF);
            if (d > kTolerance || d < -kTolerance) {
                ++differing;
                break;
            }
        }
    }
    return differing;
}

} // namespace

TEST_F(RenderBatchingPixelTest, BatchingOnAndOffGivesTheSamePicture)
{
    ASSERT_TRUE(CreateRenderer());
    const TestImage smart = DrawTrack("[ChunkBatching]\r\n");
    ASSERT_EQ(smart.width, W);
    std::string why;
    EXPECT_TRUE(MatchesGolden("level", "batching_track", smart, kTolerance, why)) << why;

    // The quads' colours are there: the picture is not the clear colour.
    int lit = 0;
    for (std::uint32_t p : smart.pixels)
        lit += p != smart.pixels[0];
    EXPECT_GT(lit, int(W * H / 3));

    const char* others[] = {
        "[ChunkBatching]\r\nRenderSmart=0\r\n",
        "[ChunkBatching]\r\nRenderBatchesSeparately=0\r\n",
        "[ChunkBatching]\r\nUseBatching=0\r\n",
        "[ChunkBatching]\r\nCombineChunks=1\r\n",
    };
    for (const char* settings : others)
        EXPECT_EQ(Differing(DrawTrack(settings), smart), 0) << settings;

    // "HideBatches" leaves only the chunk geometry.
    EXPECT_GT(Differing(DrawTrack("[ChunkBatching]\r\nHideBatches=1\r\n"), smart), int(W * H / 4));
}

// The sun's specular map shows on the batched geometry whose texture carries
// alpha (bright vertex colours give it strength) and on no other.
TEST_F(RenderBatchingPixelTest, SunSpecularShowsOnTheGeometryThatTakesIt)
{
    ASSERT_TRUE(CreateRenderer());
    auto draw = [&](bool withMap) {
        std::vector<NiPointer<NiTexture>> keys = {Checker(200, 60, 40), Checker(90, 90, 90, true)};
        batch_test::Track track(4, "[ChunkBatching]\r\n", {{0, 0}, {0, 1}, {0, 0}, {0, 1}}, keys);
        CVoskRCPtr<CVoskGameLevel> level = level_test::MakeLevel();
        CVoskRCPtr<CVoskRaceChunkVizMgr> manager = new CVoskRaceChunkVizMgr(true, false);
        manager->Build(track.root, level.Get());
        // A bright map in place of the track's (absent) specular map file.
        NiPointer<NiTexture> map = Checker(255, 255, 255);
        NiTextureEffect* effect = manager->GetSpecularInfo()->GetEffect();
        effect->SetEffectTexture(withMap ? map.Get() : nullptr);
        if (!camera)
            MakeCamera();
        camera->SetScene(track.root);
        renderer->SetClearColor(NiColor(0.1f, 0.1f, 0.15f));
        camera->ClearViewport(NiRenderer::CLEAR_ALL);
        manager->UpdateVisibility(camera, nullptr, 1.0f);
        manager->RenderVisibleChunks(camera, nullptr);
        TestImage image = Capture();
        manager->Shutdown();
        camera->SetScene(nullptr);
        return image;
    };
    const TestImage plain = draw(false);
    const TestImage lit = draw(true);
    ASSERT_EQ(plain.width, W);
    // The quads of the alpha texture brighten; the others stay as they were.
    int brighter = 0, changedElsewhere = 0;
    for (std::uint32_t y = 0; y < H; ++y)
        for (std::uint32_t x = 0; x < W; ++x) {
            const std::uint32_t a = plain.pixels[y * W + x], b = lit.pixels[y * W + x];
            if (a == b)
                continue;
            const int before = int(a & 0xFF) + int((a >> 8) & 0xFF) + int((a >> 16) & 0xFF);
            const int after = int(b & 0xFF) + int((b >> 8) & 0xFF) + int((b >> 16) & 0xFF);
            if (after > before + 3 * kTolerance)
                ++brighter;
            else
                ++changedElsewhere;
        }
    EXPECT_GT(brighter, 100);
    EXPECT_LT(changedElsewhere, 20);
}
