// A level with the "GraphicVehicle" type in a temporary data folder, a car
// model written as a scene file and graphics settings written as an ini file.
#pragma once

#include "app/frame/AppDataPath.h"
#include "engine/NiEngineRegistration.h"
#include "engine/core/NiStream.h"
#include "engine/scene/NiTextureEffect.h"
#include "engine/scene/NiTexturingProperty.h"
#include "engine/texture/NiSourceTexture.h"
#include "foundation/VoskIniFileSystem.h"
#include "level/EntityTestSupport.h"
#include "level/LevelTestSupport.h"
#include "support/EngineFileFixture.h"
#include "vehicle/core/GlobalVehicleOptions.h"
#include "vehicle/graphics/GraphicalVehicle.h"

#include <gtest/gtest.h>

#include <string>

namespace gv_test {

// A glowing node: its text and a box with a base-mapped texturing property.
inline NiNode* MakeGlowNode(const char* name, const char* text, NiNode* parent, bool withProperty = true)
{
    // The caller gets a plain pointer; the node lives as long as its parent holds it.
    NiNode* node = level_test::MakeNode(name, text, parent);
    NiTriShape* shape = MakeCubeShape(0.5f);
    // Passing false leaves the box without a texturing property, for a glowing node that has no
    // base map to change.
    if (withProperty) {
        auto* property = new NiTexturingProperty;
        property->SetBaseTexture(NiSourceTexture::Create("lights.bmp"));
        shape->AttachProperty(property);
    }
    node->AttachChild(shape);
    return node;
}

// The model "CAR": a body with a shadow node and a chrome effect, four wheels
// typed "graphicalwheel", brake and reverse lights that glow.
inline NiPointer<NiNode> MakeCarModel()
{
    NiPointer<NiNode> car = level_test::MakeNode("CAR");
    // The body allows a mapped shadow while its child "shadownode" sets Never, so the model holds
    // both settings, one nested in the other.
    NiNode* body = level_test::MakeNode("Body", "[Lighting]\r\nShadowType=Map\r\nMaxNumShadows=1\r\n", car);
    body->AttachChild(MakeCubeShape(4.0f));
    level_test::MakeNode("shadownode", "[Lighting]\r\nShadowType=Never\r\n", body)
        ->AttachChild(MakeCubeShape(1.0f));
    auto* chrome = new NiTextureEffect;
    chrome->SetName("Chrome");
    body->AttachChild(chrome);
    // The spellings differ in case and one carries an extra word, so searches by wheel name meet
    // uneven names.
    const char* wheels[4] = {"wheel left front", "wheel right front", "Wheel Left Rear tyre",
                             "wheel right rear"};
    // Positions pair with the names by index: left wheels have x = -3, and front wheels y = 4.
    const NiPoint3 at[4] = {{-3, 4, -1}, {3, 4, -1}, {-3, -4, -1}, {3, -4, -1}};
    for (int i = 0; i < 4; ++i) {
        NiNode* wheel = level_test::MakeNode(
            wheels[i], "[General]\r\nType=GraphicalWheel\r\n[wheel]\r\noffsetfromphysics=0,0,0.5\r\n", car);
        wheel->SetTranslate(at[i]);
        wheel->AttachChild(MakeCubeShape(1.0f));
    }
    // This light has only its node name to go by, whereas "lamp" below states a light name in its
    // text.
    MakeGlowNode("brakelight left", "[general]\r\nglowable=1\r\n", car);
    MakeGlowNode("lamp", "[general]\r\nglowable=1\r\n[glowobject]\r\nlightname=brasklight\r\n", car);
    // Run last, so that the world transforms include every child attached above.
    car->Update(0.0f, true);
    return car;
}

// Tests build in a fixed order: SaveModel writes the scene file, Settings writes and opens the ini
// that refers to it, and Build creates the car from both.
class GraphicalVehicleTest : public entity_test::EntityLevelTest {
public:
    using Files = EngineFiles;

protected:
    void SetUp() override
    {
        // The files come first and go last, so the level starts and ends while the data folder is
        // in place.
        m_kFiles.SetUp();
        EntityLevelTest::SetUp();
        NiRegisterEngineClasses();
        ResetGlobalVehicleOptions();
        // The level is given the type, and the plain pointer is kept only so that Build can call
        // it.
        m_pkType = new CVoskGameObjectGraphicalVehicleType;
        Level()->RegisterGameObjectType(m_pkType);
    }
    void TearDown() override
    {
        SetCollectSFXAdapters(nullptr);
        // Settings carry the same file name in each test, so cached files no longer in use are
        // dropped before the next test writes its own.
        CVoskIniFileSystem::PurgeUnused();
        ResetGlobalVehicleOptions();
        EntityLevelTest::TearDown();
        m_kFiles.TearDown();
    }

    // Writes the model to data/vehicle/<file>.
    void SaveModel(NiNode* model, const char* file = "car.nif")
    {
        std::filesystem::create_directories("data/vehicle");
        NiStream stream;
        stream.InsertObject(model);
        // A failed ASSERT returns from this helper only; the calling test continues.
        ASSERT_TRUE(stream.Save((std::string("file:data/vehicle/") + file).c_str()));
    }

    // The graphics settings file data/vehicle/car_g.ini with that text.
    CVoskRCPtr<CVoskIniFile> Settings(const std::string& text)
    {
        m_kFiles.WriteFile("data/vehicle/car_g.ini", text);
        CVoskRCPtr<CVoskIniFile> ini;
        OpenIniFile(ini, VoskString("car_g.ini"), "vehicle");
        return ini;
    }

    CVoskGameFrameContext Frame(float time = 0.0f) { return level_test::Frame(Level(), time); }

    // A car built from the settings (added to the level), or null.
    CVoskGameObjectGraphicalVehicle* Build(CVoskIniFile* ini,
                                           CVoskGameObjectGraphicalVehicleType::CArgs* given = nullptr)
    {
        CVoskGameObjectGraphicalVehicleType::CArgs local;
        // When the caller passes arguments they are used exactly as given and ini is ignored; the
        // defaults below fill only the local set.
        CVoskGameObjectGraphicalVehicleType::CArgs& args = given ? *given : local;
        if (!given) {
            args.m_pkSettings = ini;
            args.m_pkParentNode = m_spRoot;
            args.m_sCarName = VoskString("CAR");
            args.m_iRole = 1;
        }
        CVoskGameObjectGraphicalVehicle* car = m_pkType->CreateVehicle(args, Frame());
        // Creation may yield null, which is passed on to the test and not added to the level.
        if (car)
            Level()->AddGameObject(car);
        return car;
    }

    static const char* const kSettings;

    Files m_kFiles;
    CVoskGameObjectGraphicalVehicleType* m_pkType = nullptr;
};

// Two colour sets, red then blue, and a negative wheel scale. Being inline, the definition can sit
// in a header included by several test files.
inline const char* const GraphicalVehicleTest::kSettings =
    "[lod_0]\nlodfilename=car.nif\n[colorsets]\nsetcount=2\n[colorset_0]\narraycount=1\ncolor_1=255,0,0\n"
    "[colorset_1]\narraycount=1\ncolor_1=0,0,255\n[Wheels]\nScale=-2\nWheelSizeFactor=2\n";

} // namespace gv_test
