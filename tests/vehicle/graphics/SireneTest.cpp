// Sirens: steps in the order of their ids with their lit and dark times, the
// glowables joined to steps, starting enabled or not, the adapter's switch,
// and the looping sound that follows the car root.
#include "GraphicalVehicleFixture.h"

#include "../../app/SndFakeBackEnd.h"
#include "effects/VoskGameObjectCorona.h"
#include "effects/VoskNiCorona.h"
#include "vehicle/graphics/GOSirene.h"
#include "vehicle/physics/GlowableObject.h"

#include <string>
#include <vector>

namespace {

// A power of two, so frame * kStep is exact in float and the span lengths measured below are whole
// multiples of 1/64 s without rounding drift.
constexpr float kStep = 1.0f / 64.0f;

// Fixture for sirens built from node user text. SirenNode lays out the nodes, Make turns them into
// a registered CGOSirene, and Lit and Sound read back what it shows and plays. The sound engine is
// a process-wide instance, so each test installs its own and TearDown destroys it.
class SireneTest : public gv_test::GraphicalVehicleTest {
protected:
    void SetUp() override
    {
        // The base fixture comes first: the level and m_spRoot used below are its own.
        GraphicalVehicleTest::SetUp();
        m_pkEngine = InstallFakeSndEngine({{"sirene", "sirene.wav"}});
        ASSERT_TRUE(m_pkEngine);
        Level()->RegisterGameObjectType(new CVoskGameObjectCoronaType);
        m_pkType = new CGOSireneType;
        Level()->RegisterGameObjectType(m_pkType);
        // Sirens under this node report it from GetVehicleRoot, while one hung directly under
        // m_spRoot gets null there.
        m_spCar = level_test::MakeNode("VehicleRoot of CAR_1", nullptr, m_spRoot);
    }
    void TearDown() override
    {
        // The car reference is dropped before the base fixture takes the scene down, and the sound
        // engine goes last so that it still exists while the level's objects are released.
        m_spCar = nullptr;
        GraphicalVehicleTest::TearDown();
        CSndEngine::DestroyInstance();
    }

    // A siren node under the car (or the given parent) with coronas of the
    // ids and, when given, a glowing child with its connections.
    NiNode* SirenNode(const std::string& text, const std::vector<int>& ids, const char* glow = nullptr,
                      NiNode* parent = nullptr)
    {
        NiNode* siren = level_test::MakeNode("siren", text.c_str(), parent ? parent : m_spCar.Get());
        // Children are attached in the order of the list, not sorted, so a test can pass ids out
        // of order and see that the siren sorts them itself.
        for (int id : ids)
            level_test::MakeNode(
                ("corona " + std::to_string(id)).c_str(),
                ("[General]\r\nType=Corona\r\n[sirene]\r\nid=" + std::to_string(id) + "\r\n").c_str(), siren);
        if (glow)
            gv_test::MakeGlowNode("siren glow", glow, siren);
        // Brings the world transforms of the whole tree up to date, since nodes were attached
        // after the last update.
        m_spRoot->Update(0.0f, true);
        return siren;
    }

    CGOSirene* Make(NiNode* node)
    {
        // The node's own user text serves as the siren's settings, so what a test passes to
        // SirenNode is what the type reads.
        CVoskRCPtr<CVoskIniFile> ini(new CVoskIniFakeFile(VoskString("siren"), GetNodeUserText(node)));
        // The cast gives null when Create yields nothing or another kind of object. Nothing is
        // added to the level then, and the caller has to check the result.
        auto* siren = dynamic_cast<CGOSirene*>(m_pkType->Create(node, ini.Get(), Level(), nullptr));
        if (siren)
            Level()->AddGameObject(siren);
        return siren;
    }

    // The names of the lit coronas, in step order.
    static std::string Lit(const CGOSirene& siren)
    {
        // Names are joined with "+", as in "corona 1+corona 2". Comparing with a single name
        // therefore also proves that no other step is lit, and an empty result means all are dark.
        std::string lit;
        for (std::uint32_t i = 0; i < siren.GetStepCount(); ++i) {
            CVoskGameObjectCorona* corona = siren.GetStepCorona(i);
            if (corona && corona->GetCorona()->m_ucSwitchedOn)
                lit += lit.empty() ? corona->GetCorona()->GetParent()->GetName()
                                   : std::string("+") + corona->GetCorona()->GetParent()->GetName();
        }
        return lit;
    }

    // The cast relies on the fake engine installed in SetUp, whose sources are CFakeSndSource. A
    // siren without a sound gives null, so tests that may meet one check before dereferencing.
    CFakeSndSource* Sound(const CGOSirene& siren) { return static_cast<CFakeSndSource*>(siren.GetSound()); }

    CFakeSndEngine* m_pkEngine = nullptr;
    CGOSireneType* m_pkType = nullptr;
    NiPointer<NiNode> m_spCar;
};

// Each step is lit for 0.2 s and followed by 0.1 s of darkness. The text ends with a line break so
// that a test can append another section.
constexpr const char* kRunning = "[sirene]\r\nenabled=true\r\ncoronaontime=0.2\r\ncoronaswitchtime=0.1\r\n";

TEST_F(SireneTest, StepsLightInTheOrderOfTheirIdsForTheirTimes)
{
    // The ids 3, 1, 2 become steps 0, 1, 2 holding coronas 1, 2, 3. The numbers in
    // connectedtocorona are step indices, not ids, so "0,2" joins the glowable to coronas 1 and 3.
    CGOSirene* siren = Make(SirenNode(
        kRunning, {3, 1, 2}, "[sirene]\r\nglowable=1\r\nconnectioncount=2\r\nconnectedtocorona=0,2\r\n"));
    ASSERT_NE(siren, nullptr);
    ASSERT_EQ(siren->GetStepCount(), 3u);
    EXPECT_TRUE(siren->IsActive());
    EXPECT_EQ(siren->GetName(), VoskString(" Sirene_0"));
    CGlowableObject* glow = siren->GetStep(0).m_spGlowable.Get();
    ASSERT_NE(glow, nullptr);
    // Both steps share one glowable object, and the step between them has none.
    EXPECT_EQ(siren->GetStep(2).m_spGlowable.Get(), glow);
    EXPECT_EQ(siren->GetStep(1).m_spGlowable.Get(), nullptr);
    EXPECT_EQ(siren->GetStepCorona(0)->GetCorona()->GetVisibilityTest(), CVoskNiCorona::TEST_RAYCAST);
    EXPECT_EQ(siren->GetStepCorona(0)->GetCorona()->m_fFadeInSpeed, 1000.0f);
    EXPECT_EQ(siren->GetStepCorona(0)->GetOwner(), siren);

    // Created running: only its current step is lit.
    EXPECT_EQ(Lit(*siren), "corona 1");
    EXPECT_TRUE(glow->IsOn());

    // What is lit and for how long, frame by frame.
    struct SSpan {
        std::string lit;
        float from;
    };
    // The first span is the state right after creation, before any update. A new span is added
    // only when the set of lit coronas changes.
    std::vector<SSpan> spans{{Lit(*siren), 0.0f}};
    // 120 frames are 1.875 s, enough for the seven spans compared below: one full round of three
    // steps and the return to the first.
    for (int frame = 1; frame <= 120; ++frame) {
        const float t = frame * kStep;
        siren->Update(level_test::Frame(Level(), t, kStep));
        const std::string lit = Lit(*siren);
        if (lit != spans.back().lit)
            spans.push_back({lit, t});
        // The glowable follows its two steps in every frame, so it is off during corona 2 and in
        // each dark gap.
        EXPECT_EQ(glow->IsOn(), lit == "corona 1" || lit == "corona 3") << t;
    }
    const std::vector<std::string> order{"corona 1", "", "corona 2", "", "corona 3", "", "corona 1"};
    // Stops the test here if too few spans were seen, because the loops below index spans up to
    // the size of order.
    ASSERT_GE(spans.size(), order.size());
    for (std::size_t i = 0; i < order.size(); ++i)
        EXPECT_EQ(spans[i].lit, order[i]) << i;
    // Lit for just over 0.2 s, dark for just over 0.1 s.
    for (std::size_t i = 1; i + 1 < order.size(); ++i) {
        // Span 0 is left out, as its start was set by hand and not seen in a frame. With steps of
        // 1/64 s the bounds allow one length each: 13 frames (0.203 s) lit and 7 frames (0.109 s)
        // dark.
        const float length = spans[i + 1].from - spans[i].from;
        const float wanted = spans[i].lit.empty() ? 0.1f : 0.2f;
        EXPECT_GT(length, wanted) << i;
        EXPECT_LE(length, wanted + kStep) << i;
    }
}

TEST_F(SireneTest, StartsDarkAndSilentUntilSwitchedOn)
{
    CGOSirene* siren = Make(SirenNode("[sirene]\r\ncoronaontime=0.2\r\ncoronaswitchtime=0.1\r\n", {2, 1}));
    ASSERT_NE(siren, nullptr);
    EXPECT_FALSE(siren->IsEnabled());
    EXPECT_FALSE(siren->IsActive());
    EXPECT_EQ(Lit(*siren), "");
    // The sound source exists from creation even though the siren is off; only playing waits for
    // the switch.
    ASSERT_NE(Sound(*siren), nullptr);
    EXPECT_FALSE(Sound(*siren)->playing);
    // Missing keys were added with their defaults.
    CVoskRCPtr<CVoskIniFile> ini(new CVoskIniFakeFile(VoskString("siren"), VoskString("")));
    // Create is called directly rather than through Make, because the ini must stay at hand to see
    // which keys were written into it.
    auto* bare = dynamic_cast<CGOSirene*>(m_pkType->Create(SirenNode("", {}), ini.Get(), Level(), nullptr));
    ASSERT_NE(bare, nullptr);
    Level()->AddGameObject(bare);
    EXPECT_EQ(ini->GetString("sirene", "enabled", ""), VoskString("false"));
    EXPECT_EQ(ini->GetString("sirene", "coronaontime", ""), VoskString("0.0f"));
    EXPECT_EQ(ini->GetString("sound", "soundtype", ""), VoskString("sirene"));
    EXPECT_EQ(ini->GetString("sound", "3d", ""), VoskString("true"));

    // The adapter's switch: running, the step lights after its dark time.
    siren->SetEnabled(true);
    EXPECT_TRUE(siren->IsActive());
    // The update goes through the level, so it also shows that a siren added as a game object is
    // reached there. One update at 5 s is enough to light the first step.
    Level()->Update(level_test::Frame(Level(), 5.0f, kStep));
    EXPECT_EQ(Lit(*siren), "corona 1");
    EXPECT_TRUE(Sound(*siren)->playing);
    EXPECT_TRUE(Sound(*siren)->looping);
    // Switching off needs no further update: corona and sound are checked straight after the call.
    siren->SetEnabled(false);
    EXPECT_FALSE(siren->IsActive());
    EXPECT_EQ(Lit(*siren), "");
    EXPECT_FALSE(Sound(*siren)->playing);
}

TEST_F(SireneTest, SoundFollowsTheCarRoot)
{
    // A siren without coronas has no steps to run but still gets its sound.
    CGOSirene* siren = Make(SirenNode(kRunning, {}));
    ASSERT_NE(siren, nullptr);
    EXPECT_EQ(siren->GetStepCount(), 0u);
    EXPECT_EQ(siren->GetVehicleRoot(), m_spCar.Get());
    CFakeSndSource* sound = Sound(*siren);
    ASSERT_NE(sound, nullptr);
    // The tree is updated after each move, so the siren reads a current world position.
    auto moveTo = [&](float x) {
        m_spCar->SetTranslate(NiPoint3(x, 20.0f, 0.0f));
        m_spRoot->Update(0.0f, true);
    };

    // The first update has no earlier position: it stands still.
    moveTo(500.0f);
    siren->Update(level_test::Frame(Level(), 1.0f, 0.5f));
    EXPECT_TRUE(sound->playing);
    EXPECT_FLOAT_EQ(sound->GetPosition()[0], 50.0f);
    EXPECT_FLOAT_EQ(sound->GetPosition()[1], 2.0f);
    EXPECT_FLOAT_EQ(sound->GetVelocity()[0], 0.0f);

    // 10 scene units are 1 physics unit: over 0.5 s a speed of 2.
    moveTo(510.0f);
    // The x position goes from 50 to 51 in 0.5 s, which gives the 2.
    siren->Update(level_test::Frame(Level(), 1.5f, 0.5f));
    EXPECT_FLOAT_EQ(sound->GetVelocity()[0], 2.0f);
    EXPECT_FLOAT_EQ(sound->GetVelocity()[1], 0.0f);

    // A delta of 0 still moves the sound, over 0.0001 s.
    moveTo(520.0f);
    // One unit over 0.0001 s is 10000. The division magnifies rounding: an error of 0.000004 in
    // the position is already 0.04 in the speed, hence the tolerance of 1.
    siren->Update(level_test::Frame(Level(), 1.5f, 0.0f));
    EXPECT_FLOAT_EQ(sound->GetPosition()[0], 52.0f);
    EXPECT_NEAR(sound->GetVelocity()[0], 10000.0f, 1.0f);

    // After a stop the next run starts standing again.
    siren->SetEnabled(false);
    siren->SetEnabled(true);
    // The car jumps 38 physics units while a new run begins. Had the position from before the stop
    // been kept, the speed would be 76 instead of 0.
    moveTo(900.0f);
    siren->Update(level_test::Frame(Level(), 9.0f, 0.5f));
    EXPECT_FLOAT_EQ(sound->GetVelocity()[0], 0.0f);
}

TEST_F(SireneTest, WithoutCarRootNoSoundWithoutSoundTypeNone)
{
    // Hung beside the car, not under it. The source is still made but stays silent, while the
    // coronas run as usual.
    CGOSirene* loose = Make(SirenNode(kRunning, {1}, nullptr, m_spRoot));
    ASSERT_NE(loose, nullptr);
    EXPECT_EQ(loose->GetVehicleRoot(), nullptr);
    loose->Update(level_test::Frame(Level(), 0.1f, kStep));
    EXPECT_FALSE(Sound(*loose)->playing);
    EXPECT_EQ(Lit(*loose), "corona 1");

    CGOSirene* mute = Make(SirenNode(std::string(kRunning) + "[sound]\r\nsoundtype=\r\n", {1}));
    ASSERT_NE(mute, nullptr);
    EXPECT_EQ(mute->GetSound(), nullptr);
    // No expectation follows: the point is that a running siren gets through an update without a
    // sound.
    mute->Update(level_test::Frame(Level(), 1.0f, kStep));
}

TEST_F(SireneTest, CarModelsPlaceholderBecomesASirenSwitchedByTheSirenLight)
{
    NiPointer<NiNode> model = gv_test::MakeCarModel();
    NiNode* roof = level_test::MakeNode("roof", nullptr, model);
    NiNode* placeholder = level_test::MakeNode(
        "siren",
        "[General]\r\nType=Sirene\r\nisSFX=1\r\nsfxname=siren\r\nmovetoroot=0\r\n[sirene]\r\n"
        "coronaontime=0.2\r\ncoronaswitchtime=0.1\r\n",
        roof);
    // Attached as 2, then 1, so that "corona 1" being lit first comes from the ids and not from
    // the child order.
    for (int id : {2, 1})
        level_test::MakeNode(
            ("corona " + std::to_string(id)).c_str(),
            ("[General]\r\nType=Corona\r\n[sirene]\r\nid=" + std::to_string(id) + "\r\n").c_str(),
            placeholder);
    SaveModel(model);
    CVoskGameObjectGraphicalVehicle* car = Build(Settings(kSettings).Get());
    ASSERT_NE(car, nullptr);
    CGOSirene* siren = nullptr;
    // Looks through the car's adapters for the first one whose game object is a siren; the cast
    // gives null for the others.
    for (std::uint32_t i = 0; i < car->GetAdapters().GetSize() && !siren; ++i)
        siren = dynamic_cast<CGOSirene*>(car->GetAdapters()[i]->GetGameObject());
    ASSERT_NE(siren, nullptr);
    EXPECT_EQ(siren->GetParent(), car);
    EXPECT_EQ(siren->GetVehicleRoot(), car->GetRootNode());
    ASSERT_EQ(siren->GetStepCount(), 2u);
    EXPECT_FALSE(siren->IsActive());

    // The siren light runs it within the car's own updates.
    car->SetRequestedLightState(VLS_SIREN, 1);
    car->ApplyLightStates();
    EXPECT_TRUE(siren->IsActive());
    Level()->Update(level_test::Frame(Level(), 1.0f, kStep));
    EXPECT_EQ(Lit(*siren), "corona 1");
    EXPECT_TRUE(Sound(*siren)->playing);
    car->SetRequestedLightState(VLS_SIREN, 0);
    car->ApplyLightStates();
    EXPECT_FALSE(siren->IsActive());
    EXPECT_EQ(Lit(*siren), "");
    EXPECT_FALSE(Sound(*siren)->playing);
}

} // namespace
