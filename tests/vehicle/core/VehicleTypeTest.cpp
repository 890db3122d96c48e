// Cars made by name from their settings file and scene, the process-wide
// vehicle options and the tyre settings.
#include "../VehicleLevelFixture.h"
#include "engine/NiEngineRegistration.h"
#include "engine/core/NiStream.h"
#include "foundation/VoskIniFileSystem.h"
#include "level/VoskGameObjectPhysics.h"
#include "physics/PhysicalSurface.h"
#include "vehicle/core/GlobalVehicleOptions.h"
#include "vehicle/physics/GOPhysicalVehicle.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>

namespace {

// Writes settings files and a scene to disk, has the vehicle type make cars from them by name, and
// reads files back to see what was added. The fixture prepares a good car called racer; the tests
// then vary the level of detail, take away a scene or the collision bits, or list extra skins. The
// last test makes no car and reads options and tyre sizes from small settings files. A file that
// cannot be opened reads as empty text here.
std::string ReadText(const char* path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

class VehicleTypeTest : public VehicleLevelTest {
protected:
    void SetUp() override
    {
        VehicleLevelTest::SetUp();
        NiRegisterEngineClasses();
        // Collision bits are handed out process-wide, and one test uses them all up. Starting
        // afresh also makes the first car's bit predictable, 0x800.
        ResetCollisionFlagAllocators(true);
        m_pkType = new CVehicleType;
        Level()->RegisterGameObjectType(m_pkType);
        // The scene: the model with five children typed "wheel" (any case).
        NiPointer<NiNode> model = MakeModel();
        for (int i = 0; i < 5; ++i) {
            NiNode* wheel =
                level_test::MakeNode(i == 4 ? "Spare" : "Wheel", "[General]\r\nType=Wheel\r\n", model);
            // Bit 0 of the index picks the side and bit 1 the axle: 0 is left front, 3 is right
            // rear at (14, -22). Index 4 falls on the same place as 0.
            wheel->SetTranslate(NiPoint3(i & 1 ? 14.0f : -14.0f, i & 2 ? -22.0f : 22.0f, -3.0f));
        }
        // The model leaves the level's scene before it is saved; the smart pointer keeps it alive
        // once its parent lets go.
        model->GetParent()->DetachChild(model);
        NiStream stream;
        stream.InsertObject(model);
        std::filesystem::create_directories("data/vehicle");
        ASSERT_TRUE(stream.Save("file:data/vehicle/racer.nif"));
        m_kFiles.WriteFile("data/vehicle/racer_0.ini",
                           "[physics]\nphysicsniffilename=racer.nif\n[low]\ngraphicsinifilename=missing.ini\n"
                           "[high]\ngraphicsinifilename=racer_g.ini\n");
        m_kFiles.WriteFile("data/vehicle/racer_g.ini", "[TireSettings]\nWidth=2\n");
    }
    void TearDown() override
    {
        // Settings files no longer in use are dropped, so that the next test reads its own files
        // of the same name.
        CVoskIniFileSystem::PurgeUnused();
        ResetGlobalVehicleOptions();
        VehicleLevelTest::TearDown();
    }
    // The arguments go both ways: the graphics settings that were opened come back in them.
    CVehicle* Create(const char* car, CVehicleType::CCreateArgs& args)
    {
        args.m_sCarName = VoskString(car);
        args.m_kPosition = NiPoint3(0, 0, 20);
        CVoskGameFrameContext context;
        context.m_pkLevel = Level();
        return m_pkType->CreateFromArgs(args, context);
    }
};

TEST_F(VehicleTypeTest, CarIsMadeByNameWithFourWheelsAndWaypointSlots)
{
    CVehicleType::CCreateArgs args;
    args.m_iLevelOfDetail = 5;
    CVehicle* car = Create("racer", args);
    ASSERT_NE(car, nullptr);
    EXPECT_EQ(car->GetLevel(), Level());
    EXPECT_EQ(car->GetName(), VoskString("Racer_0"));
    EXPECT_EQ(car->GetWheelNodeCount(), 4) << "the fifth wheel node is ignored";
    EXPECT_NE(car->GetPhysicalVehicle(), nullptr);
    EXPECT_EQ(car->GetAheadSlotCount(), 1u);
    EXPECT_EQ(car->GetBehindSlotCount(), 1u);
    EXPECT_EQ(car->GetAudible(), nullptr) << "no sound engine, no car sound";
    ASSERT_TRUE(args.m_spGraphicsIni.IsValid()) << "level of detail 5 reads [high]";
    EXPECT_NE(args.m_spGraphicsIni->GetName().FindNoCase("racer_g.ini"), -1);
    EXPECT_EQ(m_pkType->GetVehicleCount(), 1u);
    EXPECT_EQ(CGOPhysicalVehicle::GetVehicleGroupMask() & 0x800u, 0x800u) << "the first collision bit";
    const std::string written = ReadText("data/vehicle/racer_0.ini");
    EXPECT_EQ(written.find("[audio]"), std::string::npos) << "sound off: no audio section";

    // The same arguments are used again, so the settings kept from the first call must be cleared.
    // Level 0 reads [low], whose file does not exist, and the car is made all the same.
    args.m_iLevelOfDetail = 0;
    ASSERT_NE(Create("racer", args), nullptr);
    EXPECT_FALSE(args.m_spGraphicsIni.IsValid()) << "a missing graphics file is not kept";
}

TEST_F(VehicleTypeTest, CarsThatCannotBeBuiltAreRefused)
{
    CVehicleType::CCreateArgs args;
    EXPECT_EQ(Create("ghost", args), nullptr) << "no settings file, no scene";
    EXPECT_EQ(ReadText("data/vehicle/ghost_0.ini"), "") << "the data set gains no file";

    m_kFiles.WriteFile("data/vehicle/broken_0.ini", "[physics]\nphysicsniffilename=nothing.nif\n");
    EXPECT_EQ(Create("broken", args), nullptr) << "a scene that does not load";

    // Every collision bit handed out: the car is not made.
    while (VoskNextFlagBit() != 0) {
    }
    // The racer's files are good, so only the empty supply of collision bits can stop this car.
    EXPECT_EQ(Create("racer", args), nullptr);
    EXPECT_EQ(m_pkType->GetVehicleCount(), 0u);
}

TEST_F(VehicleTypeTest, PhysicsSkinsFollowTheBodyUpToTheFirstNone)
{
    // A skin scene: one box of triangles.
    NiPointer<NiNode> skin = new NiNode;
    skin->SetName("SkinScene");
    skin->AttachChild(entity_test::MakeCubeShape(10.0f));
    NiStream stream;
    stream.InsertObject(skin);
    ASSERT_TRUE(stream.Save("file:data/vehicle/skin.nif"));
    m_kFiles.WriteFile("data/vehicle/skinned_0.ini",
                       "[physics]\nphysicsniffilename=racer.nif\nPhysicsAltNifFilename0=skin.nif\n"
                       "PhysicsAltNifFilename1=missing.nif\nPhysicsAltNifFilename2=skin.nif\n"
                       "PhysicsAltNifFilename3=None\nPhysicsAltNifFilename4=skin.nif\n");
    CVehicleType::CCreateArgs args;
    CVehicle* car = Create("skinned", args);
    ASSERT_NE(car, nullptr);
    ASSERT_EQ(car->GetPhysicsSkinCount(), 3u) << "the body, skins 0 and 2; 1 does not load, 3 ends the list";
    EXPECT_EQ(car->GetPhysicsSkin(0), car->GetPhysicalVehicle()->GetSurface());
    for (std::uint32_t i : {1u, 2u}) {
        CPhysicalSurface* surface = car->GetPhysicsSkin(i);
        ASSERT_NE(surface, nullptr);
        EXPECT_NE(surface->GetShape(), nullptr);
        // The number in the name is that of the key, not of the slot: slots 1 and 2 hold
        // RacerSkin0 and RacerSkin2, because skin 1 did not load. Key 4 names a good scene but
        // comes after None and is not reached.
        EXPECT_EQ(surface->GetName(), VoskString::Format("RacerSkin%d", i == 1 ? 0 : 2));
    }
    CVehicle* second = Create("skinned", args);
    ASSERT_NE(second, nullptr);
    ASSERT_EQ(second->GetPhysicsSkinCount(), 3u);
    EXPECT_EQ(second->GetPhysicsSkin(1), car->GetPhysicsSkin(1)) << "skins are shared by name";

    CVehicle* plain = Create("racer", args);
    ASSERT_NE(plain, nullptr);
    EXPECT_EQ(plain->GetPhysicsSkinCount(), 1u) << "no alternative scenes: the body's own surface";
    EXPECT_EQ(ReadText("data/vehicle/racer_0.ini").find("PhysicsAltNifFilename"), std::string::npos)
        << "the keys are read, not added";
}

TEST_F(VehicleTypeTest, OptionsAddEveryKeyOnceAndTyresStayInRange)
{
    m_kFiles.WriteFile("Main.ini", "[GlobalVehicleOptions]\nParticleSystems=0\n");
    CVoskRCPtr<CVoskIniFile> main;
    CVoskIniFileSystem::OpenRef(main, "Main.ini");
    GlobalVehicleOptions options;
    options.Read(main.Get());
    EXPECT_FALSE(options.m_bParticleSystems) << "a present key is kept";
    // The 24 entries include the key that was there before; only the other 23 were added.
    EXPECT_EQ(main->FindSection("GlobalVehicleOptions")->GetEntryCount(), 24u);
    const std::string written = ReadText("Main.ini");
    for (const char* key : {"VehicleLights=1", "RaycastRespawnLength=100", "m_CleanupEnvMapsPC=0"})
        EXPECT_NE(written.find(key), std::string::npos) << key;

    struct Case {
        const char* text;
        float width, radius;
    };
    // Widths 0.3 and 30 and radii 0.4 and 40 are accepted. The values 0.29 and 41 give the
    // defaults 3 and 4, the same as when the keys are absent, so a bad value is replaced and not
    // pulled to the nearest limit.
    const Case cases[] = {{"Width=0.3\nRadius=40\n", 0.3f, 40.0f},
                          {"Width=0.29\nRadius=41\n", 3.0f, 4.0f},
                          {"Width=30\nRadius=0.4\n", 30.0f, 0.4f},
                          {"", 3.0f, 4.0f}};
    for (const Case& c : cases) {
        CVoskRCPtr<CVoskIniFile> ini(new CVoskIniFakeFile(
            VoskString("g.ini"), VoskString((std::string("[TireSettings]\n") + c.text).c_str())));
        const TireSettings tyre = ReadTireSettings(ini.Get());
        EXPECT_FLOAT_EQ(tyre.m_fWidth, c.width) << c.text;
        EXPECT_FLOAT_EQ(tyre.m_fRadius, c.radius) << c.text;
    }
}

} // namespace
