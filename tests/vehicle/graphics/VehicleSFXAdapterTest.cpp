// A car model's effect placeholders become adapters by their node texts, and
// the particle director keeps a car's systems matched to the car: surfaces,
// skidding, speed and damage; it switches through the adapter's own switch
// and does nothing once the car is gone.
#include "../VehicleLevelFixture.h"

#include "effects/ParticleSystem.h"
#include "effects/ParticleSystemType.h"
#include "effects/VoskGameObjectCorona.h"
#include "effects/VoskNiCorona.h"
#include "engine/NiEngineRegistration.h"
#include "vehicle/core/GlobalVehicleOptions.h"
#include "vehicle/graphics/GraphicalVehicle.h"
#include "vehicle/graphics/VehicleParticleSystemDirector.h"
#include "vehicle/graphics/VehicleSFXAdapter.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// A car whose speed, wheel slip and velocity the test sets.
class SFXTestCar : public CVehicle {
public:
    using CVehicle::CVehicle;
    void Set(float speed, float slip)
    {
        m_fSpeed = speed;
        m_kVelocity = NiPoint3(0, speed, 0);
        for (VehicleWheelState& w : m_akWheelStates)
            w.m_fSlip = slip;
    }
};

class VehicleSFXAdapterTest : public VehicleLevelTest {
protected:
    void SetUp() override
    {
        VehicleLevelTest::SetUp();
        NiRegisterEngineClasses();
        ResetGlobalVehicleOptions();
        Level()->RegisterGameObjectType(new CVoskGameObjectCoronaType);
        Level()->RegisterGameObjectType(new CParticleSystemType);
        RegisterGraphicalVehicleType(Level());
        m_spModel = level_test::MakeNode("CAR", nullptr, m_spRoot.Get());
        m_pkBody = level_test::MakeNode("Body", nullptr, m_spModel);
    }
    void TearDown() override
    {
        m_kAdapters.RemoveAll();
        m_spModel = nullptr;
        ResetGlobalVehicleOptions();
        VehicleLevelTest::TearDown();
    }

    NiNode* Node(const char* name, const std::string& text, NiNode* parent)
    {
        return level_test::MakeNode(name, text.c_str(), parent);
    }
    void Scan(std::int32_t wheel = -1)
    {
        SVehicleWheelRecord record;
        record.m_iContext = wheel < 0 ? -1 : 0;
        record.m_iWheel = wheel;
        m_spModel->Update(0.0f, true);
        CollectSFXAdapters(m_kAdapters, m_spModel, m_spModel, nullptr, record, Level(), nullptr);
    }
    CVehicleAbstractSFXAdapter* Adapter(std::uint32_t i) const
    {
        return i < m_kAdapters.GetSize() ? m_kAdapters[i].Get() : nullptr;
    }
    static CParticleSystem* System(CVehicleAbstractSFXAdapter* adapter)
    {
        return adapter ? dynamic_cast<CParticleSystem*>(adapter->GetGameObject()) : nullptr;
    }

    // A car with a bare graphical vehicle; the adapters follow it.
    SFXTestCar* Car()
    {
        auto* car = new SFXTestCar(VoskString("car"), nullptr);
        car->SetNode(level_test::MakeNode("carnode", nullptr, m_spRoot.Get()), 1);
        Level()->AddGameObject(car);
        auto* graphics = static_cast<CVoskGameObjectGraphicalVehicle*>(
            Level()->FindType(VoskString("GraphicVehicle"))->CreateInstance(VoskString("g")));
        Level()->AddGameObject(graphics);
        car->Initialize(graphics);
        for (std::uint32_t i = 0; i < m_kAdapters.GetSize(); ++i)
            m_kAdapters[i]->AttachVehicle(car);
        return car;
    }

    NiPointer<NiNode> m_spModel;
    NiNode* m_pkBody = nullptr;
    VehicleSFXAdapterList m_kAdapters;
};

const std::string kSFX = "[General]\r\nisSFX=1\r\nType=";

TEST_F(VehicleSFXAdapterTest, PlaceholdersBecomeAdaptersByTheirTexts)
{
    EditGlobalVehicleOptions().m_bParticleSystems = false;
    NiNode* flare = Node("flare", kSFX + "Corona\r\n", m_pkBody);
    NiNode* stay = Node("stay", kSFX + "Corona\r\nmovetoroot=0\r\nsfxname=brakelight\r\n", m_pkBody);
    NiNode* smoke = Node("smoke", kSFX + "ParticleSystem\r\nsfxname=skidsmoke\r\n", m_pkBody);
    Node("inside smoke", kSFX + "Corona\r\n", smoke);
    NiNode* skeleton = Node("bip01", "", m_spModel);
    Node("inside figure", kSFX + "Corona\r\n", skeleton);
    Node("unknown type", kSFX + "Nothing\r\n", m_pkBody);
    Node("no sfx", "[General]\r\nType=Corona\r\n", m_pkBody);
    Scan();
    ASSERT_EQ(m_kAdapters.GetSize(), 2u);
    EXPECT_NE(dynamic_cast<CVehicleCoronaAdapter*>(Adapter(0)), nullptr);
    EXPECT_EQ(Adapter(0)->GetKind(), VNK_NONE) << "no effect name, no light kind";
    EXPECT_EQ(flare->GetParent(), m_spModel.Get()) << "moved under the root";
    EXPECT_EQ(Adapter(1)->GetKind(), VNK_BRAKE_LIGHT);
    EXPECT_EQ(stay->GetParent(), m_pkBody);
    EXPECT_EQ(Adapter(0)->GetWheelRecord().m_iWheel, -1);
    ASSERT_NE(Adapter(0)->GetGameObject(), nullptr);

    // The system's children are scanned only when it asks for it.
    m_kAdapters.RemoveAll();
    NiNode* smoke2 = Node("smoke 2", kSFX + "ParticleSystem\r\nprocessChilds=1\r\n", m_pkBody);
    Node("inside 2", kSFX + "Corona\r\nsfxname=headlight\r\n", smoke2);
    CollectSFXAdapters(m_kAdapters, m_spModel, smoke2, nullptr, SVehicleWheelRecord(), Level(), nullptr);
    ASSERT_EQ(m_kAdapters.GetSize(), 1u);
    EXPECT_EQ(Adapter(0)->GetKind(), VNK_HEAD_LIGHT);
}

// Cars of one model carry the same texts: a text read once gives the same
// adapters on each later car, each read from its own node's settings, and
// another text read after it is not taken for the first.
TEST_F(VehicleSFXAdapterTest, TextsSeenBeforeMakeTheSameAdapters)
{
    EditGlobalVehicleOptions().m_bParticleSystems = false;
    const std::string brake = kSFX + "Corona\r\nmovetoroot=0\r\nsfxname=brakelight\r\n";
    for (int car = 0; car < 3; ++car) {
        m_kAdapters.RemoveAll();
        NiPointer<NiNode> lamp = Node("lamp", brake, m_pkBody);
        NiPointer<NiNode> plain = Node("plain", car < 2 ? "[General]\r\nType=Corona\r\n" : brake, m_pkBody);
        Scan();
        ASSERT_EQ(m_kAdapters.GetSize(), car < 2 ? 1u : 2u) << "car " << car;
        EXPECT_EQ(Adapter(0)->GetKind(), VNK_BRAKE_LIGHT);
        EXPECT_EQ(lamp->GetParent(), m_pkBody) << "not moved: its own settings were read";
        m_pkBody->DetachChild(lamp);
        m_pkBody->DetachChild(plain);
    }
}

// The scan skips texts that cannot set a type without reading them as a file:
// every layout the settings reader takes still makes its adapter, and keys
// that only end in "type" make none.
TEST_F(VehicleSFXAdapterTest, TypeIsFoundInEveryTextLayout)
{
    const struct {
        const char* text;
        bool adapter;
    } cases[] = {
        {"[General]\r\nisSFX=1\r\nType=Corona\r\n", true},
        {"[General]\nisSFX=1\ntype=Corona", true},
        {"[General]\risSFX=1\rTYPE=Corona\r", true},
        {"[General]\r\n \t Type \t= Corona\r\nisSFX=1\r\n", true},
        {"[Other]\r\nx=1\r\n[General]\r\nisSFX=1\r\nTyPe=Corona\r\n", true},
        {"[General]\r\nisSFX=1\r\nShadowType=Corona\r\n", false},
        {"[General]\r\nisSFX=1\r\nTypeName=Corona\r\n", false},
        {"[General]\r\nisSFX=1\r\n", false},
        {"", false},
    };
    for (const auto& c : cases) {
        m_kAdapters.RemoveAll();
        NiPointer<NiNode> node = Node("flare", c.text, m_pkBody);
        Scan();
        EXPECT_EQ(m_kAdapters.GetSize(), c.adapter ? 1u : 0u) << c.text;
        if (NiNode* parent = node->GetParent())
            parent->DetachChild(node);
    }
}

TEST_F(VehicleSFXAdapterTest, CoronaAndParticleSwitches)
{
    NiNode* placeholder = Node("smoke", kSFX + "ParticleSystem\r\nsfxname=enginesmoke\r\n", m_pkBody);
    Node("flare", kSFX + "Corona\r\nsfxname=brakelight\r\n", m_pkBody);
    Scan(2);
    ASSERT_EQ(m_kAdapters.GetSize(), 2u);
    CVehicleAbstractSFXAdapter* smoke = Adapter(0);
    CParticleSystem* system = System(smoke);
    ASSERT_NE(system, nullptr);
    EXPECT_EQ(smoke->GetKind(), VNK_ENGINE_SMOKE);
    EXPECT_EQ(smoke->GetWheelRecord().m_iWheel, 2);
    EXPECT_FALSE(system->IsEnabled());
    EXPECT_EQ(system->m_ucVehicleOwned, 1);
    EXPECT_EQ(placeholder->GetParent(), nullptr) << "the placeholder leaves the model";
    smoke->SetOn(true);
    EXPECT_TRUE(system->IsEnabled());
    EXPECT_FALSE(system->IsStopped());
    smoke->SetOn(false);
    EXPECT_TRUE(system->IsStopped());

    auto* corona = dynamic_cast<CVoskGameObjectCorona*>(Adapter(1)->GetGameObject());
    ASSERT_TRUE(corona && corona->GetCorona());
    Adapter(1)->SetOn(true);
    EXPECT_EQ(corona->GetCorona()->GetVisibilityTest(), CVoskNiCorona::TEST_RAYCAST);
    EXPECT_EQ(corona->GetCorona()->m_ucSwitchedOn, 1);
    Adapter(1)->SetOn(false);
    EXPECT_EQ(corona->GetCorona()->GetVisibilityTest(), CVoskNiCorona::TEST_ALWAYS);
    EXPECT_EQ(corona->GetCorona()->m_ucSwitchedOn, 0);
}

TEST_F(VehicleSFXAdapterTest, DirectorFollowsSurfacesSpeedAndDamage)
{
    const char* names[] = {"skidsmoke", "tarmac", "enginesmoke", "watersplash"};
    for (const char* name : names)
        Node(name, kSFX + "ParticleSystem\r\nsfxname=" + name + "\r\n", m_pkBody);
    Scan(3);
    ASSERT_EQ(m_kAdapters.GetSize(), 4u);
    SFXTestCar* car = Car();
    CVoskGameObjectGraphicalVehicle* graphics = car->GetGraphicalVehicle();
    const CVoskGameFrameContext frame = level_test::Frame(Level(), 0.0f);
    auto direct = [&](std::uint32_t i) {
        auto* adapter = static_cast<CVehicleParticleSystemAdapter*>(Adapter(i));
        ASSERT_NE(adapter->GetDirector(), nullptr);
        adapter->GetDirector()->Direct(System(adapter), frame);
    };

    // Tyre smoke on grass is off even while the wheel skids.
    graphics->m_aucSkid[3] = 1;
    graphics->m_aucGrass[3] = 1;
    Adapter(0)->SetOn(true);
    direct(0);
    EXPECT_FALSE(Adapter(0)->IsOn());
    EXPECT_TRUE(System(Adapter(0))->IsStopped());
    // Switched through the adapter's own switch: it can come on again.
    graphics->m_aucGrass[3] = 0;
    Adapter(0)->SetOn(true);
    EXPECT_FALSE(System(Adapter(0))->IsStopped());
    direct(0);
    EXPECT_TRUE(Adapter(0)->IsOn());

    // Road dust at 36 km/h: not wanted without skidding; with it (0.72 + 0.25)^2.
    graphics->m_aucRoad[3] = 1;
    for (const float slip : {0.0f, 0.5f}) {
        car->Set(10.0f, slip);
        Adapter(1)->SetOn(true);
        direct(1);
        EXPECT_EQ(Adapter(1)->IsOn(), slip > 0.2f) << slip;
    }
    EXPECT_NEAR(System(Adapter(1))->m_fEmissionFraction, 0.97f * 0.97f, 1e-4f);
    EXPECT_NEAR(System(Adapter(1))->m_fSizeFactor, 0.97f * 0.97f, 1e-4f);

    // Engine smoke darkens with the damage and goes off below half.
    car->EnableDamage();
    const struct {
        float damage;
        bool on;
        float grey;
    } smoke[] = {{0.75f, true, 0.5f}, {1.0f, true, 0.0f}, {0.49f, false, 0.0f}};
    for (const auto& c : smoke) {
        car->GetDamage()->m_fDamage = c.damage;
        direct(2);
        EXPECT_EQ(Adapter(2)->IsOn(), c.on) << c.damage;
        if (c.on) {
            EXPECT_FLOAT_EQ(System(Adapter(2))->GetStartColor(0).r, c.grey) << c.damage;
        }
    }

    // Once the car is gone its director does nothing.
    Adapter(3)->StoreOn(true);
    Level()->RemoveGameObject(car);
    direct(3);
    EXPECT_TRUE(Adapter(3)->IsOn());
}

TEST_F(VehicleSFXAdapterTest, BodyEffectsReadNoWheel)
{
    Node("splash", kSFX + "ParticleSystem\r\nsfxname=watersplash\r\n", m_pkBody);
    Scan();
    ASSERT_EQ(m_kAdapters.GetSize(), 1u);
    SFXTestCar* car = Car();
    CVoskGameObjectGraphicalVehicle* graphics = car->GetGraphicalVehicle();
    for (std::int32_t w = 0; w < 4; ++w)
        graphics->m_aucWater[w] = 1;
    graphics->UpdateEffectAdapters();
    EXPECT_FALSE(Adapter(0)->IsOn());
    Adapter(0)->SetOn(true);
    auto* adapter = static_cast<CVehicleParticleSystemAdapter*>(Adapter(0));
    adapter->GetDirector()->Direct(System(adapter), level_test::Frame(Level(), 0.0f));
    EXPECT_FALSE(Adapter(0)->IsOn());
}

// From inside the car (bumper camera, mirror) the turbo sparks are not drawn;
// the drawn car's flag follows the car's, and its adapters are touched only
// when it changes.
TEST_F(VehicleSFXAdapterTest, CameraInsideHidesOnlyTheTurboSparks)
{
    Node("sparks", kSFX + "ParticleSystem\r\nsfxname=turbosparks\r\n", m_pkBody);
    Node("smoke", kSFX + "ParticleSystem\r\nsfxname=enginesmoke\r\n", m_pkBody);
    Scan();
    ASSERT_EQ(m_kAdapters.GetSize(), 2u);
    ASSERT_EQ(Adapter(0)->GetKind(), VNK_TURBO_SPARKS);
    SFXTestCar* car = Car();
    CVoskGameObjectGraphicalVehicle* graphics = car->GetGraphicalVehicle();
    for (std::uint32_t i = 0; i < m_kAdapters.GetSize(); ++i)
        graphics->GetAdapters().Add(m_kAdapters[i]);
    CParticleSystem* sparks = System(Adapter(0));
    CParticleSystem* smoke = System(Adapter(1));
    ASSERT_TRUE(sparks && smoke);

    car->SetCameraInside(false);
    EXPECT_FALSE(graphics->IsExteriorView());
    EXPECT_EQ(sparks->m_ucDrawSwitch, 0);
    EXPECT_EQ(smoke->m_ucDrawSwitch, 1);
    car->SetCameraInside(true);
    EXPECT_TRUE(graphics->IsExteriorView());
    EXPECT_EQ(sparks->m_ucDrawSwitch, 1);

    // The same value again leaves the adapters alone.
    sparks->SetDrawSwitch(false);
    car->SetCameraInside(true);
    EXPECT_EQ(sparks->m_ucDrawSwitch, 0);

    // Sparks the level has deleted are passed over.
    Level()->RemoveGameObject(sparks);
    car->SetCameraInside(false);
    EXPECT_FALSE(graphics->IsExteriorView());
}

} // namespace
