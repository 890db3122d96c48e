// A car drawn on the offscreen GL renderer through its detail levels: near,
// every part shows; seen through a camera that makes it far, the renderer's
// visibility question lets the car's update state hide its windows and its
// textured parts while the painted body stays. Each picture is compared with
// its golden image.
#include "engine/render/RendererPixelFixture.h"
#include "engine/scene/NiMaterialProperty.h"
#include "level/LevelTestSupport.h"
#include "level/RaceGameLevel.h"
#include "support/CubeShape.h"
#include "vehicle/core/GlobalVehicleOptions.h"
#include "vehicle/core/Vehicle.h"
#include "vehicle/graphics/VehicleUpdateState.h"

#include <gtest/gtest.h>

namespace {

NiMaterialProperty* DetailPixelGlow(const NiColor& c)
{
    auto* m = new NiMaterialProperty;
    m->SetAmbientColor(NiColor(0, 0, 0));
    m->SetDiffuseColor(NiColor(0, 0, 0));
    m->SetSpecularColor(NiColor(0, 0, 0));
    m->SetEmittance(c);
    m->SetAlpha(1.0f);
    return m;
}

// A part: a glowing box of the colour at the offset.
NiNode* DetailPixelPart(const char* name, const NiPoint3& at, float half, const NiColor& c, NiNode* parent)
{
    NiNode* node = level_test::MakeNode(name, nullptr, parent);
    node->SetTranslate(at);
    NiTriShape* box = MakeCubeShape(half);
    box->AttachProperty(DetailPixelGlow(c));
    node->AttachChild(box);
    return node;
}

class VehicleDetailPixelTest : public RendererPixelFixture {
protected:
    VehicleDetailPixelTest() : RendererPixelFixture("vehicle detail") {}

    void SetUp() override
    {
        RendererPixelFixture::SetUp();
        ResetGlobalVehicleOptions();
        CVehicleUpdateStateSettings::Set(new CVehicleUpdateStateSettings);
        m_spLevel = new CRaceGameLevel(nullptr, 0);
        CVoskRCPtr<CVoskNiScene> scene(new CVoskNiScene);
        m_spRoot = level_test::MakeNode("Scene Root");
        scene->SetRoot(m_spRoot);
        m_spLevel->SetScene(scene.Get());
        // The car ahead of the camera (which looks along +x).
        NiNode* model = level_test::MakeNode("far car", nullptr, m_spRoot);
        model->SetTranslate(NiPoint3(40, 0, 0));
        DetailPixelPart("Color #1", NiPoint3(0, 0, -2.0f), 4.0f, NiColor(0.9f, 0.1f, 0.1f), model);
        DetailPixelPart("Windows", NiPoint3(-3.0f, 0, 3.5f), 2.0f, NiColor(0.2f, 0.4f, 1.0f), model);
        DetailPixelPart("textured stuff", NiPoint3(-3.0f, 5.5f, 2.0f), 1.8f, NiColor(0.1f, 0.9f, 0.2f),
                        model);
        m_pkCar = new CVehicle(VoskString("car"), nullptr);
        m_pkCar->SetNode(model, 1);
        m_spLevel->AddGameObject(m_pkCar);
        // The renderer asks the car before it draws the model.
        m_pkCar->RegisterNode(model, true);
    }
    void TearDown() override
    {
        ReleaseRenderer();
        m_spLevel.Release();
        m_spRoot = nullptr;
        CVehicleUpdateStateSettings::Set(nullptr);
        ResetGlobalVehicleOptions();
        RendererPixelFixture::TearDown();
    }

    // One car update at the time, then a draw through a camera whose
    // level-of-detail factor makes the car near (1) or far.
    TestImage Draw(float time, float lod)
    {
        m_pkCar->Update(level_test::Frame(m_spLevel.Get(), time));
        MakeCamera();
        camera->SetFrustum({-0.5f, 0.5f, 0.375f, -0.375f, 1.0f, 100.0f});
        camera->SetLODAdjust(lod);
        camera->Update(0.0f);
        DrawScene(m_spRoot, NiColor(0.1f, 0.1f, 0.1f));
        return Capture();
    }

    void Expect(const char* name, const TestImage& image)
    {
        std::string why;
        EXPECT_TRUE(MatchesGolden("vehicle", name, image, 10, why)) << why;
    }

    CVoskRCPtr<CRaceGameLevel> m_spLevel;
    NiPointer<NiNode> m_spRoot;
    CVehicle* m_pkCar = nullptr;
};

} // namespace

TEST_F(VehicleDetailPixelTest, FarCarWithItsPartsCulled)
{
    ASSERT_TRUE(CreateRenderer());
    const TestImage near = Draw(0.0f, 1.0f);
    ASSERT_NE(m_pkCar->GetUpdateState(), nullptr);
    EXPECT_EQ(m_pkCar->GetUpdateState()->GetLevel(), 5);
    Expect("vehicle_detail_near", near);
    // 40 units at a factor of 0.06 count as 667: level 1.
    const TestImage far = Draw(0.1f, 0.06f);
    EXPECT_EQ(m_pkCar->GetUpdateState()->GetLevel(), 1);
    Expect("vehicle_detail_far_culled", far);
    EXPECT_NE(near.pixels, far.pixels);
}
