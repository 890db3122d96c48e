// The vehicle physics component: tuning choice, wheel templates, materials,
// the group mask, the library's vehicle creator, driving and node sync.
#include "../VehicleLevelFixture.h"
#include "vehicle/physics/GOPhysicalVehicle.h"
#include "vehicle/physics/PhysicalVehicle.h"
#include "vehicle/physics/WheelInfo.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

namespace {

// Keeps a copy of the template as it stands when the vehicle is built.
class ProbeVehicle : public CGOPhysicalVehicle {
public:
    void CreatePhysicalObject(CVoskGameLevel* level) override
    {
        // The copy has to be taken before the base call builds the vehicle: the component drops
        // its template once creation is over, so afterwards the tests can see its values only
        // here.
        m_kSeen = *GetVehicleTemplate();
        CGOPhysicalVehicle::CreatePhysicalObject(level);
    }
    CPhysicalVehicleTemplate m_kSeen;
};

// Turns cube corners at -1 and 1 into half sizes of 16, 30 and 4, the 32 x 60 x 8 hull.
NiPoint3 ScaleBox(const NiPoint3& p) { return NiPoint3(p.x * 16.0f, p.y * 30.0f, p.z * 4.0f); }

// Data files in a temporary folder beside a level with a physics world.
class VehicleComponentTest : public VehicleLevelTest {
protected:
    void TearDown() override
    {
        // The components go first, while the level and the physics world they belong to still
        // exist; the base class takes those down afterwards.
        m_akCars.clear();
        VehicleLevelTest::TearDown();
    }
    // A car component over a box node at the position.
    ProbeVehicle* MakeCar(const char* car, std::int32_t level, const NiPoint3& at = NiPoint3(0, 0, 20))
    {
        // A flat chassis hull 32 x 60 x 8 like a car's.
        NiNode* node = level_test::MakeNode(car, "[Physics]\r\n", m_spRoot.Get());
        node->SetTranslate(at);
        NiTriShape* shape = entity_test::MakeCubeShape(1.0f);
        for (std::uint16_t i = 0; i < 8; ++i)
            shape->GetModelData()->GetVertices()[i] = ScaleBox(shape->GetModelData()->GetVertices()[i]);
        node->AttachChild(shape);
        // Brings the node's world transform up to date with the new position and shape before a
        // vehicle is built from it.
        m_spRoot->Update(0.0f, true);
        auto* object = new CVoskGameObject(VoskString(car), nullptr);
        object->SetNode(node, 1);
        m_spLevel->AddGameObject(object);
        auto probe = std::make_unique<ProbeVehicle>();
        probe->SetCar(VoskString(car), level);
        // The order is front left, front right, rear left, rear right: negative x is left and
        // positive y is front.
        const NiPoint3 corners[4] = {{-14, 22, -3}, {14, 22, -3}, {-14, -22, -3}, {14, -22, -3}};
        for (int i = 0; i < 4; ++i)
            probe->SetWheelPosition(i, corners[i]);
        ProbeVehicle* raw = probe.get();
        m_akCars.push_back(std::move(probe));
        // Both lists grow together, so a component and its game object share an index; Create
        // relies on that to find the owner.
        m_akOwners.push_back(object);
        return raw;
    }
    void Create(ProbeVehicle* car, std::uint32_t flags = 0x800)
    {
        // Starts from the newest car's owner and then looks for the car's own entry. MakeCar must
        // have run before, since the index would wrap on an empty list.
        CVoskGameObject* owner = m_akOwners[m_akCars.size() - 1];
        for (std::size_t i = 0; i < m_akCars.size(); ++i)
            if (m_akCars[i].get() == car)
                owner = m_akOwners[i];
        car->CreatePhysicalVehicle(owner, nullptr, m_spLevel.Get(), nullptr, flags);
    }

    std::vector<std::unique_ptr<ProbeVehicle>> m_akCars;
    std::vector<CVoskGameObject*> m_akOwners;
};

TEST_F(VehicleComponentTest, NoCarFileGivesBuiltInsThroughTheLibrarysCreator)
{
    // A fresh world knows no vehicle creator; the first component to create a vehicle registers
    // it, as the check after Create shows.
    EXPECT_EQ(World()->FindCreator("VehicleObject"), nullptr);
    ProbeVehicle* car = MakeCar("Nobody", 0);
    // The wheel counter is static and may have been moved on by earlier tests in the same process,
    // so the names below are worked out from its present value.
    const std::int32_t firstWheel = CGOPhysicalVehicle::GetWheelCounter();
    Create(car);
    ASSERT_NE(car->GetVehicle(), nullptr);
    EXPECT_NE(World()->FindCreator("VehicleObject"), nullptr) << "registered by the component";
    EXPECT_EQ(car->GetTemplate(), nullptr) << "the template lives only during creation";
    EXPECT_FLOAT_EQ(car->m_kSeen.m_fMass, 1500.0f);
    for (int i = 0; i < 4; ++i) {
        const CPhysicalObjectTemplate& w = car->m_kSeen.m_akWheelTemplates[i];
        EXPECT_FLOAT_EQ(w.m_fBallRadius, 5.5f);
        EXPECT_TRUE(w.m_bIsBall);
        EXPECT_FLOAT_EQ(w.m_fMass, 150.0f);
        EXPECT_EQ(w.m_kName, VoskString::Format("wheel%d", firstWheel + i));
        // The wheels take the car's collision group with bit 2 added.
        EXPECT_EQ(w.m_iCollisionGroup, car->m_kSeen.m_iCollisionGroup | 2);
        ASSERT_NE(w.m_pkMaterial, nullptr);
        // The number in the material's name is one higher than in the wheel's: with the counter at
        // 0, "wheel0" goes with "Mat_VehicleNobodyWheel1".
        EXPECT_EQ(w.m_pkMaterial,
                  World()->FindMaterial(VoskString::Format("Mat_VehicleNobodyWheel%d", firstWheel + i + 1)));
    }
    // The radius of 5.5 world units is 0.55 in the kit, a tenth.
    EXPECT_NEAR(car->GetVehicle()->GetMeanWheelRadius(), 0.55f, 1e-5f); // kit units
    EXPECT_EQ(car->m_kSeen.m_pkMaterial, World()->FindMaterial(VoskString("DefaultMaterial")))
        << "no vehicle_body material";

    // Numbers keep growing with the next car, and "vehicle_body" is taken when there.
    World()->CreateMaterial(VoskString("vehicle_body"), 1.0f, 0.2f);
    // At x = 80 the second hull, 32 wide, stands well clear of the first. Each car uses four wheel
    // numbers, so the counter ends 8 above its start.
    ProbeVehicle* second = MakeCar("Second", 0, NiPoint3(80, 0, 20));
    Create(second);
    EXPECT_EQ(CGOPhysicalVehicle::GetWheelCounter(), firstWheel + 8);
    EXPECT_EQ(second->m_kSeen.m_akWheelTemplates[0].m_kName, VoskString::Format("wheel%d", firstWheel + 4));
    EXPECT_EQ(second->m_kSeen.m_pkMaterial, World()->FindMaterial(VoskString("vehicle_body")));
}

TEST_F(VehicleComponentTest, WheelPositionsGoByTheirSignsAndTheLaterWins)
{
    ProbeVehicle* car = MakeCar("Signs", 0);
    // This replaces the front right position given under index 1. At creation indices 0 and 1 then
    // both have front left signs, so (-10, 20) overrides (-14, 22). No position is left for the
    // front right slot, which keeps the template's default.
    car->SetWheelPosition(1, NiPoint3(-10, 20, -3)); // front left again
    Create(car);
    const CPhysicalVehicleTemplate fresh;
    EXPECT_EQ(car->m_kSeen.m_akWheelPositions[0], NiPoint3(-10, 20, -3));
    EXPECT_EQ(car->m_kSeen.m_akWheelPositions[1], fresh.m_akWheelPositions[1]) << "front right kept";
    EXPECT_EQ(car->m_kSeen.m_akWheelPositions[2], NiPoint3(-14, -22, -3));
    EXPECT_EQ(car->m_kSeen.m_akWheelPositions[3], NiPoint3(14, -22, -3));
}

TEST_F(VehicleComponentTest, GroupMaskTakesHighBitsAndRayCastWheelsKeepTheirGroup)
{
    // The mask is static and collects bits from every car created, so bits from earlier tests have
    // to be cleared first.
    CGOPhysicalVehicle::ResetVehicleGroupMask();
    ProbeVehicle* a = MakeCar("MaskA", 0);
    ProbeVehicle* b = MakeCar("MaskB", 0, NiPoint3(80, 0, 20));
    Create(a, 0x1803);
    Create(b, 0x4000 | 0x7FF);
    // Only bits from 0x800 up are collected: 0x1803 adds 0x1800 and 0x47FF adds 0x4000, together
    // 0x5800.
    EXPECT_EQ(CGOPhysicalVehicle::GetVehicleGroupMask(), 0x5800u);
    World()->SetWheelFlags(CGOPhysicalVehicle::GetVehicleGroupMask());
    // A ray-cast wheel has no body to carry a group, so the flags pass it by and its group stays
    // -1; real wheels take them.
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(a->GetVehicle()->GetWheelInfo(i)->GetCollisionGroup(), -1);
    CGOPhysicalVehicle::ResetVehicleGroupMask();
    EXPECT_EQ(CGOPhysicalVehicle::GetVehicleGroupMask(), 0u);
}

TEST_F(VehicleComponentTest, NamedSetAndLevelChooseTheTuning)
{
    m_kFiles.WriteFile(
        "data/vehicle/metaphysics.ini",
        "[VEHICLES]\ncount=1\n0=Racer\n[Racer]\nnumupgrades=2\nupgrade0=r0.ini\nupgrade1=r1.ini\n");
    m_kFiles.WriteFile("data/vehicle/r0.ini", "[GENERAL]\nMass=1200\n[WHEELDATA]\nWheelRadius=4\n");
    m_kFiles.WriteFile("data/vehicle/r1.ini", "[GENERAL]\nMass=1100\n");
    // The level picks both the car's own file, Car_0 to Car_2, and the upgrade level within the
    // set. All three files name Racer, which has only levels 0 and 1.
    for (int level = 0; level < 3; ++level)
        m_kFiles.WriteFile("data/vehicle/Car_" + std::to_string(level) + ".ini",
                           "[physics]\nphysicstemplatename=Racer\n");
    // Names a set that "metaphysics.ini" does not list, so the built-in values have to step in.
    m_kFiles.WriteFile("data/vehicle/Ghost_0.ini", "[physics]\nphysicstemplatename=Ghost\n");
    struct Case {
        const char* car;
        int level;
        float mass;
        float radius;
    } cases[] = {
        {"Car", 0, 1200.0f, 4.0f},
        {"Car", 1, 1100.0f, 5.5f}, // no WheelRadius: the built-in size, not 0
        {"Car", 2, 1500.0f, 5.5f}, // level equal to the count: built-ins
        {"Ghost", 0, 1500.0f, 5.5f},
    };
    // Cars from earlier cases stay in the world, so each new one is placed 80 units further along
    // x.
    float x = 0.0f;
    for (const Case& c : cases) {
        ProbeVehicle* car = MakeCar(c.car, c.level, NiPoint3(x, 0, 20));
        x += 80.0f;
        Create(car);
        SCOPED_TRACE(std::string(c.car) + " level " + std::to_string(c.level));
        ASSERT_NE(car->GetVehicle(), nullptr);
        EXPECT_FLOAT_EQ(car->m_kSeen.m_fMass, c.mass);
        EXPECT_FLOAT_EQ(car->m_kSeen.m_akWheelTemplates[3].m_fBallRadius, c.radius);
    }
    // Valid levels run from 0 to the count less one; with two upgrades, 1 is the last.
    EXPECT_FALSE(CGOPhysicalVehicle::IsValidLevel("Racer", -1));
    EXPECT_TRUE(CGOPhysicalVehicle::IsValidLevel("Racer", 1));
}

TEST_F(VehicleComponentTest, DriveMovesTheCarAndSyncNodeFollowsWhileEnabled)
{
    ProbeVehicle* car = MakeCar("Driver", 0, NiPoint3(0, 0, 12));
    Create(car);
    ASSERT_NE(car->GetVehicle(), nullptr);
    EXPECT_EQ(car->GetVehicle()->GetOwner(), m_akOwners[0]);
    NiAVObject* node = m_akOwners[0]->GetNode();
    SVehicleControls controls;
    controls.m_fThrottle = 1.0f;
    controls.m_iGear = 1;
    for (float& share : controls.m_afDriveShare)
        share = 0.25f;
    // Two seconds of driving. SyncNode comes after the step, so the node takes the pose that step
    // has just produced; that is why node and vehicle can be compared for exact equality below.
    for (int i = 0; i < 120; ++i) {
        car->Drive(controls, 1.0f / 60.0f);
        World()->Simulate(1.0f / 60.0f);
        car->SyncNode();
    }
    EXPECT_GT(car->GetVehicle()->GetForwardSpeed(), 1.0f);
    EXPECT_EQ(node->GetTranslate(), car->GetVehicle()->GetPosition());
    EXPECT_GT(node->GetTranslate().y, 5.0f) << "forward is +y";

    // With collision off, SyncNode must leave the node alone, so its position stays exactly the
    // same through ten more steps.
    car->GetVehicle()->SetCollisionEnabled(false);
    const NiPoint3 held = node->GetTranslate();
    for (int i = 0; i < 10; ++i) {
        World()->Simulate(1.0f / 60.0f);
        car->SyncNode();
    }
    EXPECT_EQ(node->GetTranslate(), held);
}

} // namespace
