// The drawn car on the offscreen GL renderer, seen from behind and above:
// brake lights off and on, a second colour set, and the car light dimmed
// over dark road; each picture is compared with its golden image.
#include "GraphicalVehicleFixture.h"
#include "PixelShapes.h"

#include "effects/VoskGameObjectSun.h"
#include "effects/VoskNiRuntimeLightingManager.h"
#include "engine/render/NiAccumulator.h"
#include "engine/render/RendererPixelFixture.h"
#include "engine/scene/NiLight.h"
#include "engine/scene/NiMaterialProperty.h"
#include "engine/scene/NiVertexColorProperty.h"
#include "level/RaceGameLevel.h"
#include "level/VoskGameLevelVizMgr.h"
#include "support/NullVizMgr.h"
#include "vehicle/graphics/VehicleLighting.h"
#include "vehicle/physics/GlowableObject.h"
#include "vehicle/physics/PhysicalVehicle.h"

#include <cmath>
#include <cstring>

namespace {

// The car: a body painted by colour 1 of the set, a cabin, two brake lamps.
NiPointer<NiNode> PixelCar()
{
    NiPointer<NiNode> car = level_test::MakeNode("PIXELCAR");
    NiNode* body = level_test::MakeNode("Body", "[CarLook]\r\nColorIndex=1\r\n", car);
    NiTriShape* hull = pixel_test::LitBox(NiPoint3(-10, -21, -2), NiPoint3(10, 21, 5));
    // Ambient and diffuse colour are taken from the vertices, so the painted colour set shows on
    // the hull although its material is white.
    auto* vertexColours = new NiVertexColorProperty;
    vertexColours->SetSourceMode(NiVertexColorProperty::SOURCE_AMB_DIFF);
    vertexColours->SetLightingMode(NiVertexColorProperty::LIGHTING_E_A_D);
    hull->AttachProperty(vertexColours);
    hull->AttachProperty(pixel_test::FlatMaterial(NiColor(1, 1, 1)));
    body->AttachChild(hull);
    NiNode* cabin = level_test::MakeNode("Cabin", nullptr, car);
    NiTriShape* glass = pixel_test::LitBox(NiPoint3(-6.5f, -9, 5), NiPoint3(6.5f, 7, 10.5f));
    // The cabin names no colour index and gets its look from this material.
    glass->AttachProperty(pixel_test::FlatMaterial(NiColor(0.2f, 0.25f, 0.35f)));
    cabin->AttachChild(glass);
    // Each lamp is 6 wide, centred on x = -6 or 6, and sits on the hull's rear face at y = -21,
    // which the camera sees.
    for (float x : {-6.0f, 6.0f}) {
        NiNode* lamp = level_test::MakeNode(x < 0 ? "brakelight left" : "brakelight right",
                                            "[general]\r\nglowable=1\r\n", car);
        NiTriShape* shape = pixel_test::LitBox(NiPoint3(x - 3, -22, 1), NiPoint3(x + 3, -21, 4));
        // The lit texture is later put into this base map by RedLamps, which reads the property
        // and the map without a null check.
        auto* maps = new NiTexturingProperty;
        maps->SetBaseTexture(NiSourceTexture::Create("lamp.tga"));
        shape->AttachProperty(maps);
        shape->AttachProperty(pixel_test::FlatMaterial(NiColor(0.3f, 0.05f, 0.05f)));
        lamp->AttachChild(shape);
    }
    car->Update(0.0f, true);
    return car;
}

// Answers every ground query with one colour.
class PixelGroundVizMgr : public NullVizMgr {
public:
    PixelGroundVizMgr() : NullVizMgr("ground") {}
    std::int32_t GetGroundLighting(const NiPoint3& point, NiColorA& colour, std::uint8_t& flag,
                                   NiPoint3& position, std::int32_t) override
    {
        // Reports the queried point itself as the ground position, so the answer does not depend
        // on any track geometry.
        colour = ground;
        flag = 0;
        position = point;
        return 0;
    }
    // Public and white by default; a test changes it before drawing to darken the road.
    NiColorA ground = NiColorA(1, 1, 1, 1);
};

// SetUp prepares the level, the sun and the car without a renderer. Each test then creates the
// renderer, gives the lamps their texture and draws; RedLamps needs the renderer's format table,
// so that order matters.
class GraphicalVehiclePixelTest : public RendererPixelFixture {
protected:
    GraphicalVehiclePixelTest() : RendererPixelFixture("graphical vehicle") {}

    void SetUp() override
    {
        RendererPixelFixture::SetUp();
        m_kFiles.SetUp();
        ResetGlobalVehicleOptions();
        // Installed ahead of CreateLightingManager, so the level's manager can come from this
        // factory; TearDown removes it again.
        CVoskNiRuntimeLightingManager::InstallFactory();
        m_spLevel = new CRaceGameLevel(nullptr, 0);
        CVoskRCPtr<CVoskNiScene> scene(new CVoskNiScene);
        scene->SetRoot(level_test::MakeNode("Scene Root"));
        m_spLevel->SetScene(scene.Get());
        m_spLevel->CreateLightingManager(0);
        m_spLevel->RegisterGameObjectType(new CVoskGameObjectSunType);
        RegisterGraphicalVehicleType(m_spLevel.Get());
        m_pkViz = new PixelGroundVizMgr;
        // The plain pointer stays in the fixture so that a test can alter the ground colour after
        // the level has been given the object.
        m_spLevel->SetVizMgr(m_pkViz, 0);
        // The sun: from above, a little from the side and behind.
        CVoskRCPtr<CVoskIniFile> track = new CVoskIniFakeFile(
            VoskString("track"), VoskString("[Sun]\nambient=0.35,0.35,0.35\ndiffuse=1,1,1\ndimmer=1\n"
                                            "direction=0.3,0.4,-1\n"));
        // Comes after the sun's type is registered and the lighting manager exists.
        CVehicleLighting::CreateSun(track->FindSection("Sun"), Frame());

        std::filesystem::create_directories("data/vehicle");
        NiStream stream;
        stream.InsertObject(PixelCar());
        ASSERT_TRUE(stream.Save("file:data/vehicle/pixelcar.nif"));
        m_kFiles.WriteFile(
            "data/vehicle/pixelcar_g.ini",
            "[lod_0]\nlodfilename=pixelcar.nif\nlodnodename=PIXELCAR\n[colorsets]\nsetcount=2\n"
            "[colorset_0]\narraycount=1\ncolor_1=220,30,25\n[colorset_1]\narraycount=1\n"
            "color_1=40,90,210\n");
        OpenIniFile(m_spSettings, VoskString("pixelcar_g.ini"), "vehicle");
        CVoskGameObjectGraphicalVehicleType::CArgs args;
        args.m_pkSettings = m_spSettings.Get();
        args.m_pkParentNode = m_spLevel->GetSceneRoot();
        args.m_sCarName = VoskString("PIXELCAR");
        // The model and settings must be on disk by now, because the car is loaded from them
        // through the level's registered type.
        m_pkCar = CVoskGameObjectGraphicalVehicleType::CreateFromLevel(Frame(), args);
        ASSERT_NE(m_pkCar, nullptr);
        m_spLevel->AddGameObject(m_pkCar);
        // Both lamps have to be recognised as glowing; otherwise the brake pictures would have
        // nothing to light.
        ASSERT_EQ(m_pkCar->GetLODInfo().m_aGlowables.GetSize(), 2u);
    }
    void TearDown() override
    {
        // The renderer is released while the scene it drew still exists. The car pointer is plain
        // and is cleared before its level goes, and the settings are released before the purge so
        // that they count as unused.
        ReleaseRenderer();
        m_pkCar = nullptr;
        m_spSettings.Release();
        m_spLevel.Release();
        CVoskLevelLightingManager::SetFactory(nullptr);
        CVoskIniFileSystem::PurgeUnused();
        m_kFiles.TearDown();
        RendererPixelFixture::TearDown();
    }

    CVoskGameFrameContext Frame(float time = 0.0f) { return level_test::Frame(m_spLevel.Get(), time); }

    // The lamps show a red texture of the device's format when lit.
    void RedLamps()
    {
        // The format is taken from the running renderer's table, which is why this is called after
        // CreateRenderer.
        const NiDX7TextureFormat* argb = renderer->GetTextureFormats().Get(NiDX7TextureFormatTable::ARGB8888);
        ASSERT_NE(argb, nullptr);
        NiPointer<NiPixelData> pixels = new NiPixelData(4, 4, argb->m_kFormat, 1);
        for (std::uint32_t y = 0; y < 4; ++y)
            for (std::uint32_t x = 0; x < 4; ++x) {
                // In ARGB order this is opaque, with red 255, green 32 and blue 16.
                const std::uint32_t v = 0xFFFF2010u;
                std::memcpy(pixels->GetPixel(x, y), &v, 4);
            }
        NiPointer<NiSourceTexture> red =
            NiSourceTexture::CreateFromPixelData(pixels, NiTexture::FormatPreferences(5, 0, 3));
        // Both lamps share one texture, and the counted references in their maps keep it alive
        // after this function returns.
        for (std::uint32_t i = 0; i < m_pkCar->GetLODInfo().m_aGlowables.GetSize(); ++i)
            m_pkCar->GetLODInfo().m_aGlowables[i]->GetTexturingProperty()->GetBaseMap()->SetTexture(red);
    }

    // Takes a picture for a given brake value. The controls are initialised first, so the brake
    // and gear set here are the only differences from their defaults.
    TestImage Draw(float brake)
    {
        SVehicleControlsSimple controls;
        InitVehicleControls(controls);
        controls.m_fBrake = brake;
        controls.m_iGear = 2;
        // The controls set the light states and ApplyLightStates then brings them to the model, so
        // both have to run before the scene is drawn.
        m_pkCar->SetLightStatesFromControls(controls);
        m_pkCar->ApplyLightStates();
        // Evaluates the lighting on every picture, so a ground colour set beforehand takes effect
        // in this one.
        m_pkCar->UpdateLighting(nullptr, true, Frame());
        MakeCamera();
        // The view is 1 by 0.75, a ratio of 4:3. The camera stands about 89 units from the car,
        // well between the near plane at 5 and the far plane at 500.
        camera->SetFrustum({-0.5f, 0.5f, 0.375f, -0.375f, 5.0f, 500.0f});
        camera->SetTranslate(NiPoint3(25, -75, 40));
        // Brings the new position into the camera's world transform before LookAt aims it; the
        // update after LookAt does the same for the rotation.
        camera->Update(0.0f);
        camera->LookAt(NiPoint3(0, 0, 0), NiPoint3(0, 0, 1));
        camera->Update(0.0f);
        DrawScene(m_spLevel->GetSceneRoot(), NiColor(0.2f, 0.3f, 0.5f));
        return Capture();
    }

    void Expect(const char* name, const TestImage& image)
    {
        std::string why;
        // The condition is evaluated before the message is streamed, so why is already filled in
        // when a failure prints it.
        EXPECT_TRUE(MatchesGolden("vehicle", name, image, 10, why)) << why;
    }

    gv_test::GraphicalVehicleTest::Files m_kFiles;
    CVoskRCPtr<CRaceGameLevel> m_spLevel;
    PixelGroundVizMgr* m_pkViz = nullptr;
    CVoskRCPtr<CVoskIniFile> m_spSettings;
    CVoskGameObjectGraphicalVehicle* m_pkCar = nullptr;
};

} // namespace

TEST_F(GraphicalVehiclePixelTest, BrakeLightsOffAndOn)
{
    ASSERT_TRUE(CreateRenderer());
    RedLamps();
    const TestImage off = Draw(0.0f);
    Expect("graphical_vehicle_brakes_off", off);
    const TestImage on = Draw(1.0f);
    Expect("graphical_vehicle_brakes_on", on);
    // Guards the pair: two golden images showing the same lamps would pass the comparisons above,
    // but not this check.
    EXPECT_NE(off.pixels, on.pixels);
}

TEST_F(GraphicalVehiclePixelTest, SecondColourSet)
{
    ASSERT_TRUE(CreateRenderer());
    RedLamps();
    // Index 1 is the blue set, 40,90,210. It repaints the hull and has to be applied before the
    // picture is taken.
    m_pkCar->ApplyColorSet(1);
    Expect("graphical_vehicle_colour_set_1", Draw(0.0f));
}

TEST_F(GraphicalVehiclePixelTest, CarLightOverDarkRoad)
{
    ASSERT_TRUE(CreateRenderer());
    RedLamps();
    // Set before Draw, whose lighting update asks for the ground colour; 0.05 is close to black,
    // against the white of the other tests.
    m_pkViz->ground = NiColorA(0.05f, 0.05f, 0.05f, 1.0f);
    const TestImage dark = Draw(0.0f);
    Expect("graphical_vehicle_dark_road", dark);
    // Checks the number behind the picture as well: dark ground has to bring the car light's
    // dimmer below 0.6.
    EXPECT_LT(m_pkCar->GetLighting()->GetCarLight()->GetDimmer(), 0.6f);
}
