// A police car's siren on the offscreen GL renderer: three lamps joined to the
// steps of a siren whose coronas have the ids 3, 1 and 2; in the second lit
// step only the middle lamp glows. The picture is compared with its golden image.
#include "GraphicalVehicleFixture.h"
#include "PixelShapes.h"

#include "effects/VoskGameObjectCorona.h"
#include "engine/render/RendererPixelFixture.h"
#include "engine/scene/NiMaterialProperty.h"
#include "vehicle/graphics/GOSirene.h"
#include "vehicle/physics/GlowableObject.h"

#include <cmath>
#include <cstring>
#include <string>

namespace {

class SirenePixelTest : public RendererPixelFixture {
protected:
    SirenePixelTest() : RendererPixelFixture("siren") {}

    void SetUp() override
    {
        RendererPixelFixture::SetUp();
        m_spLevel = new CRaceGameLevel(nullptr, 0);
        CVoskRCPtr<CVoskNiScene> scene(new CVoskNiScene);
        m_spRoot = level_test::MakeNode("Scene Root");
        scene->SetRoot(m_spRoot);
        m_spLevel->SetScene(scene.Get());
        m_spLevel->RegisterGameObjectType(new CVoskGameObjectCoronaType);
        RegisterSireneType(m_spLevel.Get());
    }
    void TearDown() override
    {
        ReleaseRenderer();
        m_spLevel.Release();
        m_spRoot = nullptr;
        RendererPixelFixture::TearDown();
    }

    // The car: a dark body and, on its roof, a siren of three lamps. The
    // lamps show a texture of the device's format (blue, red, blue) when lit.
    CGOSirene* MakeCar()
    {
        NiNode* car = level_test::MakeNode("VehicleRoot of COP_1", nullptr, m_spRoot);
        NiTriShape* body = pixel_test::LitBox(NiPoint3(-10, -20, -2), NiPoint3(10, 20, 5));
        body->AttachProperty(pixel_test::GlowingMaterial(NiColor(0.15f, 0.15f, 0.18f)));
        car->AttachChild(body);
        NiNode* siren = level_test::MakeNode(
            "siren", "[sirene]\r\nenabled=1\r\ncoronaontime=0.2\r\ncoronaswitchtime=0.1\r\n", car);
        for (int id : {3, 1, 2})
            level_test::MakeNode(
                ("corona " + std::to_string(id)).c_str(),
                ("[General]\r\nType=Corona\r\n[sirene]\r\nid=" + std::to_string(id) + "\r\n").c_str(), siren);
        const NiDX7TextureFormat* argb = renderer->GetTextureFormats().Get(NiDX7TextureFormatTable::ARGB8888);
        EXPECT_NE(argb, nullptr);
        const std::uint32_t colours[3] = {0xFF2040FFu, 0xFFFF2010u, 0xFF2040FFu};
        for (int step = 0; step < 3 && argb; ++step) {
            const std::string text =
                "[sirene]\r\nglowable=1\r\nconnectioncount=1\r\nconnectedtocorona=" + std::to_string(step) +
                "\r\n";
            NiNode* lamp =
                level_test::MakeNode(("lamp " + std::to_string(step)).c_str(), text.c_str(), siren);
            const float x = -7.0f + 7.0f * float(step);
            NiTriShape* shape = pixel_test::LitBox(NiPoint3(x - 3, -3, 5), NiPoint3(x + 3, 3, 8));
            NiPointer<NiPixelData> pixels = new NiPixelData(4, 4, argb->m_kFormat, 1);
            for (std::uint32_t y = 0; y < 4; ++y)
                for (std::uint32_t xx = 0; xx < 4; ++xx)
                    std::memcpy(pixels->GetPixel(xx, y), &colours[step], 4);
            auto* maps = new NiTexturingProperty;
            maps->SetBaseTexture(
                NiSourceTexture::CreateFromPixelData(pixels, NiTexture::FormatPreferences(5, 0, 3)));
            shape->AttachProperty(maps);
            shape->AttachProperty(pixel_test::GlowingMaterial(NiColor(0.05f, 0.05f, 0.05f)));
            lamp->AttachChild(shape);
        }
        m_spRoot->Update(0.0f, true);
        CVoskRCPtr<CVoskIniFile> ini(new CVoskIniFakeFile(VoskString("siren"), GetNodeUserText(siren)));
        auto* object = dynamic_cast<CGOSirene*>(
            m_spLevel->FindType(VoskString("Sirene"))->Create(siren, ini.Get(), m_spLevel.Get(), nullptr));
        if (object)
            m_spLevel->AddGameObject(object);
        return object;
    }

    TestImage Draw()
    {
        MakeCamera();
        camera->SetFrustum({-0.5f, 0.5f, 0.375f, -0.375f, 5.0f, 500.0f});
        camera->SetTranslate(NiPoint3(0, -45, 30));
        camera->Update(0.0f);
        camera->LookAt(NiPoint3(0, 0, 4), NiPoint3(0, 0, 1));
        camera->Update(0.0f);
        DrawScene(m_spRoot, NiColor(0.1f, 0.1f, 0.15f));
        return Capture();
    }

    CVoskRCPtr<CRaceGameLevel> m_spLevel;
    NiPointer<NiNode> m_spRoot;
};

// Sum of one channel over a small square around the pixel.
std::uint32_t SireneChannel(const TestImage& image, std::uint32_t cx, std::uint32_t cy, int shift)
{
    std::uint32_t sum = 0;
    for (std::uint32_t y = cy - 2; y <= cy + 2; ++y)
        for (std::uint32_t x = cx - 2; x <= cx + 2; ++x)
            sum += (image.pixels[y * image.width + x] >> shift) & 0xFF;
    return sum;
}

} // namespace

TEST_F(SirenePixelTest, SecondStepLightsTheMiddleLampOnly)
{
    ASSERT_TRUE(CreateRenderer());
    CGOSirene* siren = MakeCar();
    ASSERT_NE(siren, nullptr);
    ASSERT_EQ(siren->GetStepCount(), 3u);
    // Step 0 is lit from the start; at 0.4 s the second step is.
    const float step = 1.0f / 64.0f;
    for (int frame = 1; frame * step <= 0.4f; ++frame)
        siren->Update(level_test::Frame(m_spLevel.Get(), frame * step, step));
    ASSERT_EQ(siren->GetCurrentStep(), 1);
    ASSERT_TRUE(siren->GetStep(1).m_ucOn);
    const TestImage image = Draw();
    // The middle lamp glows red; the blue lamps beside it stay dark.
    EXPECT_GT(SireneChannel(image, 80, 52, 16), 25u * 200u);
    EXPECT_LT(SireneChannel(image, 56, 52, 0), 25u * 60u);
    EXPECT_LT(SireneChannel(image, 104, 52, 0), 25u * 60u);
    std::string why;
    EXPECT_TRUE(MatchesGolden("vehicle", "siren_second_step", image, 10, why)) << why;
}
