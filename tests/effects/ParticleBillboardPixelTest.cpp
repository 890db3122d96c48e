// Particle drawing on the OpenGL back end, offscreen: a seeded system's
// camera-facing quads drawn through the level's scene match the golden image
// kept in tests/effects/golden/, and a second seeded run draws the same; a
// sprite without symmetry shows each particle's turn.
#include "ParticleTestSupport.h"
#include "engine/core/NiTextureFileMap.h"
#include "engine/image/NiPixelData.h"
#include "engine/render/RendererPixelFixture.h"
#include "engine/texture/NiSourceTexture.h"
#include "level/VoskRandom.h"

#include <gtest/gtest.h>

namespace {

constexpr int kTolerance = 6;

// Untextured (the texture file is absent), alpha-blended quads rising on the
// screen, shrinking colour from orange to a faint blue.
const char* kSystem = "[ParticleSystem]\r\nMaximumNumber=40\r\nGravity=0\r\nAirFriction=0\r\nBlendMode=1\r\n"
                      "DirectionXYZ=0,1,0\r\n[Particle]\r\nMinimumSpeed=1.5\r\nMaximumSpeed=3\r\n"
                      "MinimumAngle=0\r\nMaximumAngle=25\r\nStartSize=0.25\r\nEndSize=0.8\r\n"
                      "MinimumLifeTime=1.5\r\nMaximumLifeTime=2\r\nStartColorRGBA=255,140,20,255\r\n"
                      "EndColorRGBA=40,60,255,60\r\n";

// Large white sprites of a texture without symmetry, each started at 30
// degrees and turning at 40 degrees a second.
const char* kTurnedSystem =
    "[ParticleSystem]\r\nMaximumNumber=12\r\nGravity=0\r\nAirFriction=0\r\nBlendMode=1\r\n"
    "DirectionXYZ=0,1,0\r\nTextureName=turned.tga\r\nStartRotation=30\r\n[Particle]\r\n"
    "MinimumSpeed=1.5\r\nMaximumSpeed=3\r\nMinimumAngle=0\r\nMaximumAngle=25\r\nStartSize=0.6\r\n"
    "EndSize=0.8\r\nMinimumRotationSpeed=40\r\nMaximumRotationSpeed=40\r\nMinimumLifeTime=1.5\r\n"
    "MaximumLifeTime=2\r\nStartColorRGBA=255,255,255,255\r\nEndColorRGBA=255,255,255,255\r\n";

// A 16 x 16 "F": opaque white strokes on a clear ground; no turn or mirror
// maps it onto itself.
NiPointer<NiSourceTexture> MakeTurnedTexture()
{
    NiPointer<NiPixelData> pixels = new NiPixelData(16, 16, NiPixelFormat::RGBA32, 1);
    for (std::uint32_t y = 0; y < 16; ++y)
        for (std::uint32_t x = 0; x < 16; ++x) {
            const bool stroke = x < 4 || (y < 4 && x < 14) || (y >= 7 && y < 10 && x < 10);
            std::uint8_t* p = pixels->GetPixels() + (y * 16 + x) * 4;
            p[0] = p[1] = p[2] = 255;
            p[3] = stroke ? 255 : 0;
        }
    return NiSourceTexture::CreateFromPixelData(pixels);
}

class ParticleBillboardPixelTest : public RendererPixelFixture {
protected:
    ParticleBillboardPixelTest() : RendererPixelFixture("particles") {}

    // A fresh level with the seeded system 12 units ahead, run for 1.5 s and
    // drawn through the camera.
    TestImage DrawSeeded(const char* text = kSystem, std::uint32_t fewest = 11)
    {
        // The project generator is put back afterwards, for the tests that
        // run after this one in the same program.
        const CVoskRandom saved = VoskRandomGlobal();
        struct Restore {
            CVoskRandom value;
            ~Restore() { VoskRandomGlobal() = value; }
        } restore{saved};
        VoskRandomGlobal().Seed(1234);
        particle_test::World world;
        CParticleSystem* system = world.Make(text, NiPoint3(12.0f, -2.5f, 0.0f));
        EXPECT_NE(system, nullptr);
        for (int i = 0; i < 30; ++i)
            world.Step(0.05f);
        EXPECT_GE(system->GetParticleCount(), fewest);
        // The level's scene holds nothing but the emitter and the system's
        // placeholder node: the system's own bound gets it drawn.
        DrawScene(world.level->GetSceneRoot(), NiColor(0.05f, 0.05f, 0.08f));
        TestImage image = Capture();
        EXPECT_EQ(system->GetShapeCount(), 1u);
        camera->SetScene(nullptr);
        return image;
    }
};

} // namespace

TEST_F(ParticleBillboardPixelTest, SeededSystemMatchesItsGolden)
{
    ASSERT_TRUE(CreateRenderer());
    const TestImage image = DrawSeeded();
    ASSERT_EQ(image.width, W);
    std::string why;
    EXPECT_TRUE(MatchesGolden("effects", "particle_billboards", image, kTolerance, why)) << why;
    // Quads were drawn: a good share of the picture is not the clear colour.
    int drawn = 0;
    for (std::uint32_t p : image.pixels)
        drawn += p != image.pixels[0];
    EXPECT_GT(drawn, 200);
    // The same seed draws the same picture.
    const TestImage again = DrawSeeded();
    EXPECT_EQ(again.pixels, image.pixels);
}

TEST_F(ParticleBillboardPixelTest, SpritesWithoutSymmetryShowTheirTurn)
{
    ASSERT_TRUE(CreateRenderer());
    // The system's texture name resolves to this file name; the texture cache
    // finds the texture under it without reading a file.
    const char* file = "data/bitmaps/turned.tga";
    NiSetTextureFile(file, MakeTurnedTexture());
    const TestImage image = DrawSeeded(kTurnedSystem, 3);
    NiSetTextureFile(file, nullptr);
    ASSERT_EQ(image.width, W);
    std::string why;
    EXPECT_TRUE(MatchesGolden("effects", "particle_turned_sprites", image, kTolerance, why)) << why;
}
