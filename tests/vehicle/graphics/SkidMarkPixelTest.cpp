// Skid marks on the offscreen GL renderer: a car that braked hard down a grey
// road has left two dark ribbons behind its rear wheels, fading in where they
// start; the picture is compared with its golden image.
#include "GraphicalVehicleFixture.h"

#include "engine/image/ImageFileBuilder.h"
#include "engine/render/RendererPixelFixture.h"
#include "engine/scene/NiVertexColorProperty.h"
#include "vehicle/SkidMarkTestSupport.h"

#include <filesystem>

namespace {

// A flat shape of one colour shown as it is (no lighting).
NiTriShape* FlatQuad(const NiPoint3& lo, const NiPoint3& hi, const NiColorA& colour)
{
    auto* p = new NiPoint3[4]{{lo.x, lo.y, lo.z}, {hi.x, lo.y, lo.z}, {hi.x, hi.y, hi.z}, {lo.x, hi.y, hi.z}};
    auto* c = new NiColorA[4]{colour, colour, colour, colour};
    auto* list = new std::uint16_t[12]{0, 1, 2, 0, 2, 3, 0, 2, 1, 0, 3, 2};
    auto* shape = new NiTriShape(4, p, nullptr, c, nullptr, 4, list);
    auto* vertexColours = new NiVertexColorProperty;
    vertexColours->SetSourceMode(NiVertexColorProperty::SOURCE_EMISSIVE);
    vertexColours->SetLightingMode(NiVertexColorProperty::LIGHTING_E);
    shape->AttachProperty(vertexColours);
    return shape;
}

class SkidMarkPixelTest : public RendererPixelFixture {
protected:
    SkidMarkPixelTest() : RendererPixelFixture("skid marks") {}

    void SetUp() override
    {
        RendererPixelFixture::SetUp();
        m_kFiles.SetUp();
        // The mark texture: 4 x 256 texels, dark, a little lighter along its
        // middle.
        std::filesystem::create_directories("data/bitmaps");
        std::string pixels;
        for (int y = 0; y < 256; ++y)
            for (int x = 0; x < 4; ++x) {
                const char v = char(x == 1 || x == 2 ? 40 : 15);
                pixels += std::string{v, v, v, char(255)};
            }
        image_test::TgaSpec spec;
        spec.width = 4;
        spec.height = 256;
        spec.depth = 32;
        m_kFiles.WriteFile("data/bitmaps/skidtexture.tga", image_test::MakeTga(spec, "", pixels));
    }
    // The level, once the renderer has made the texture of the marks.
    void MakeLevel()
    {

        m_spLevel = level_test::MakeLevel();
        NiNode* root = m_spLevel->GetSceneRoot();
        root->AttachChild(
            FlatQuad(NiPoint3(-40, -200, 0), NiPoint3(40, 60, 0), NiColorA(0.55f, 0.55f, 0.55f, 1)));
        // The car's roof and its rear, where it stopped.
        root->AttachChild(
            FlatQuad(NiPoint3(-10, -21, 8), NiPoint3(10, 21, 8), NiColorA(0.8f, 0.1f, 0.1f, 1)));
        root->AttachChild(
            FlatQuad(NiPoint3(-10, -21, 0), NiPoint3(10, -21, 8), NiColorA(0.6f, 0.05f, 0.05f, 1)));
        m_pkType = new CVoskGameObjectSkidMarkType;
        m_spLevel->RegisterGameObjectType(m_pkType);
        m_spLevel->Initialize(level_test::Frame(m_spLevel.Get(), 0.0f));
        m_spLevel->Finalize(level_test::Frame(m_spLevel.Get(), 0.0f), false);
    }
    void TearDown() override
    {
        ReleaseRenderer();
        m_spLevel.Release();
        m_kFiles.TearDown();
        RendererPixelFixture::TearDown();
    }

    // Both rear wheels braking from 60 units a second to a stop at the car.
    void Brake()
    {
        skid_test::TestWheel wheels[2];
        CVoskGameObjectSkidMark* marks[2];
        for (int w = 0; w < 2; ++w) {
            wheels[w].m_kPosition = NiPoint3(w ? 7.0f : -7.0f, -110.0f, 4.0f);
            marks[w] = m_pkType->ObtainSkidMark(wheels[w].m_kPosition,
                                                level_test::Frame(m_spLevel.Get(), 0.0f), SSkidMarkSurface());
            ASSERT_NE(marks[w], nullptr);
            marks[w]->SetWidth(3.5f);
        }
        float speed = 60.0f, t = 0.0f;
        const float dt = 1.0f / 30.0f;
        while (speed > 0.0f) {
            for (int w = 0; w < 2; ++w) {
                wheels[w].m_kPosition.y += speed * dt;
                marks[w]->AddPoint(&wheels[w], t);
            }
            speed -= 20.0f * dt;
            t += dt;
        }
        m_pkType->Update(level_test::Frame(m_spLevel.Get(), t));
    }

    TestImage Draw()
    {
        MakeCamera();
        camera->SetFrustum({-0.5f, 0.5f, 0.375f, -0.375f, 5.0f, 600.0f});
        camera->SetTranslate(NiPoint3(30, -230, 70));
        camera->Update(0.0f);
        camera->LookAt(NiPoint3(0, -70, 0), NiPoint3(0, 0, 1));
        camera->Update(0.0f);
        DrawScene(m_spLevel->GetSceneRoot(), NiColor(0.2f, 0.3f, 0.5f));
        return Capture();
    }

    gv_test::GraphicalVehicleTest::Files m_kFiles;
    CVoskRCPtr<CVoskGameLevel> m_spLevel;
    CVoskGameObjectSkidMarkType* m_pkType = nullptr;
};

} // namespace

TEST_F(SkidMarkPixelTest, SkidMarksBehindABrakingCar)
{
    ASSERT_TRUE(CreateRenderer());
    MakeLevel();
    const TestImage road = Draw();
    Brake();
    EXPECT_FLOAT_EQ(m_pkType->GetTextureHeight(), 256.0f);
    const TestImage marked = Draw();
    EXPECT_NE(road.pixels, marked.pixels);
    std::string why;
    EXPECT_TRUE(MatchesGolden("vehicle", "skid_marks_braking_car", marked, 10, why)) << why;
}
