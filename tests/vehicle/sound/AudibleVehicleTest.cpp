// A car's sound against a recording sound engine: loading and writing back
// its settings, impacts and scrapes with the shared cap, skid, fire steps
// and the turbo.
#include "vehicle/sound/AudibleVehicle.h"
#include "../../app/SndFakeBackEnd.h"
#include "../core/ScriptedCar.h"
#include "foundation/VoskIniFile.h"
#include "foundation/VoskIniFileSystem.h"
#include "physics/PhysicalObject.h"
#include "support/EngineFileFixture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

namespace {

// Drives CAudibleVehicle with made-up collisions, wheel skid, damage and turbo amounts, and reads
// the outcome from a fake sound engine whose sources record whether they play and how often. The
// fixture installs that engine and writes the settings files before a test makes its cars, since
// loading a car's sound reads them. The number of sounding impacts is shared by all cars, so it is
// reset around each test. Sounds that follow a state change on the next Update, while impacts
// answer at once in OnCollision.
const char* const kTypes[] = {"IMP0", "IMP1",  "IMP2",  "SLIDE", "DUST",   "WATER", "SKID",
                              "HORN", "FIRE1", "FIRE2", "FIRE3", "IGNITE", "STREAM"};

// The defaults make a valid file: thresholds 2, 5 and 10, and a group of COUNT 4, one sound per
// threshold plus the slide. thresholdCount is pasted in as a whole line, so it needs its own key
// and line end, as in "COUNT=3\n".
std::string DamageFile(const std::string& defaultCount = "4", const std::string& minimalTime = "0.5",
                       const std::string& thresholdCount = "")
{
    return "[General]\nSlideMaximumTreshold=0.2\nMinimalTimeTreshold=" + minimalTime +
           "\n[DiscreteImpactTresholds]\n" + thresholdCount +
           "0=2\n1=5\n2=10\n[Default]\nCOUNT=" + defaultCount + "\n0=IMP0\n1=IMP1\n2=IMP2\nSlide=SLIDE\n";
}

// A car with its sound; its body is a bare physical object owned by the car.
struct SoundCar {
    // Keeps the car alive. Members are destroyed in reverse order, so the body goes before this
    // handle lets go of the car.
    CVoskGameObjectHandle hold;
    ScriptedCar* car = nullptr;
    std::unique_ptr<CPhysicalObject> body;
    CAudibleVehicle* audible = nullptr;
};

class AudibleVehicleTest : public EngineFileTest {
protected:
    void SetUp() override
    {
        EngineFileTest::SetUp();
        std::vector<std::pair<std::string, std::string>> types;
        // Each type gets a sound file of its own name, so no two types share one.
        for (const char* type : kTypes)
            types.emplace_back(type, std::string(type) + ".wav");
        engine = InstallFakeSndEngine(types);
        ASSERT_TRUE(engine);
        CAudibleVehicle::ResetImpactCount();
        WriteFile("data/Sound/DamageSettings.ini", DamageFile());
        WriteFile("data/Sound/ParticlesSettings.ini", "[General]\nDust=DUST\nWater=WATER\n");
        WriteFile("data/Sound/SkidSettings.ini", "[SkidSounds]\nSkidding=SKID\n");
        WriteFile("data/Sound/HornSettings.ini", "[HornSound]\nHorn=HORN\n");
        WriteFile(
            "data/Sound/EngineOnFireSettings.ini",
            "[EngineOnFireSteps]\nCOUNT=3\n0=Low\n1=Mid\n2=High\n[Low]\nSound=FIRE1\n"
            "MinimalDamage=0.01\nVolume=40\n[Mid]\nSound=FIRE2\nMinimalDamage=0.5\n[High]\nSound=FIRE3\n"
            "MinimalDamage=0.8\n");
        WriteFile("data/Sound/TurboSettings.ini", "[Sounds]\nIgniting=IGNITE\nStreaming=STREAM\n");
        WriteFile("data/Sound/VehicleSettings.ini", "[General]\nDamageSoundEnabled=1\n");
    }
    void TearDown() override
    {
        // The cars go while the sound engine still exists, because their sounds were made with it;
        // the count is reset after them, when no car can change it any more.
        cars.clear();
        CAudibleVehicle::ResetImpactCount();
        CSndEngine::DestroyInstance();
        EngineFileTest::TearDown();
    }

    static CVoskRCPtr<CVoskIniFile> Settings()
    {
        CVoskRCPtr<CVoskIniFile> file;
        CVoskIniFileSystem::OpenRef(file, "data/Sound/VehicleSettings.ini");
        return file;
    }
    SoundCar& MakeCar(bool player = false)
    {
        cars.push_back(std::make_unique<SoundCar>());
        SoundCar& c = *cars.back();
        c.car = new ScriptedCar;
        c.hold = c.car;
        c.body = std::make_unique<CPhysicalObject>();
        // A collision names only physical objects; the owner is the way from a body to its game
        // object.
        c.body->SetOwner(c.car);
        c.audible = new CAudibleVehicle(c.car, 0);
        EXPECT_TRUE(c.audible->Load(Settings().Get(), 0));
        c.car->SetAudible(c.audible);
        c.car->SetPlayerControlled(player);
        return c;
    }
    // A hit between the two bodies at the speed, the velocity at the angle
    // factor to the normal (1 head-on).
    static CPhysicalCollisionEvent Hit(CPhysicalObject* a, CPhysicalObject* b, float speed,
                                       float factor = 1.0f)
    {
        CPhysicalCollisionEvent e;
        e.m_fTime = 0.5f;
        e.m_pkObject0 = a;
        e.m_pkObject1 = b;
        e.m_kNormal = NiPoint3(1, 0, 0);
        // Splits the speed into a part along the normal and a part across it, so the length stays
        // the speed. Speed 40 at factor 0.1 gives 4 along the normal and about 39.8 across. The
        // factor must lie within -1 and 1, or the root is not a number.
        e.m_kRelativeVelocity = NiPoint3(speed * factor, speed * std::sqrt(1.0f - factor * factor), 0);
        return e;
    }
    static CFakeSndSource* Fake(CSndSource* s) { return static_cast<CFakeSndSource*>(s); }

    CFakeSndEngine* engine = nullptr;
    // Has no owner, so hits against it use the default impact group.
    CPhysicalObject wall;
    // Held by pointer so that the references MakeCar returns stay valid when the vector grows.
    std::vector<std::unique_ptr<SoundCar>> cars;
};

TEST_F(AudibleVehicleTest, ImpactSoundGoesByStrengthAndAScrapeBySlide)
{
    SoundCar& c = MakeCar();
    // Group 0 comes from the [Default] section; the groups of the materials follow it.
    const auto* group = c.audible->GetImpactGroup(0);
    ASSERT_NE(group, nullptr);
    c.audible->OnCollision(Hit(c.body.get(), &wall, 7.0f));
    EXPECT_EQ(c.audible->GetCurrentImpact(), group->m_aImpacts[1].Get()) << "5 <= 7 < 10";
    EXPECT_TRUE(Fake(c.audible->GetCurrentImpact())->playing);
    c.audible->OnCollision(Hit(c.body.get(), &wall, 1.0f));
    EXPECT_EQ(c.audible->GetCurrentImpact(), group->m_aImpacts[1].Get()) << "below every threshold";
    // The factor 0.1 lies under the SlideMaximumTreshold of 0.2, which makes this a scrape. The
    // slide takes over from the impact already sounding and keeps its slot.
    c.audible->OnCollision(Hit(c.body.get(), &wall, 40.0f, 0.1f));
    EXPECT_EQ(c.audible->GetCurrentImpact(), group->m_spSlide.Get()) << "a scrape, however fast";
    EXPECT_EQ(CAudibleVehicle::GetImpactCount(), 1) << "one car, one slot";
    c.audible->OnCollision(Hit(c.body.get(), &wall, 0.0f));
    c.audible->OnCollision(Hit(c.body.get(), nullptr, 20.0f));
    EXPECT_EQ(c.audible->GetCurrentImpact(), group->m_spSlide.Get()) << "no speed, no partner: nothing";
}

TEST_F(AudibleVehicleTest, TrackObjectsSoundWithTheGroupOfTheirMaterial)
{
    // Material 0 has a group of its own; material 1's is miscounted and ends the list.
    WriteFile("data/Sound/DamageSettings.ini", DamageFile() +
                                                   "[MaterialType0]\nCOUNT=4\n0=IMP2\n1=IMP2\n2=IMP2\n"
                                                   "Slide=DUST\n[MaterialType1]\nCOUNT=2\n0=IMP0\n");
    // Made only after the file is rewritten, because the groups are read while the sound loads.
    SoundCar& c = MakeCar();
    ASSERT_NE(c.audible->GetImpactGroup(1), nullptr);
    EXPECT_EQ(c.audible->GetImpactGroup(2), nullptr);
    struct Case {
        std::uint32_t material;
        std::uint32_t group;
    };
    // Material m uses group m + 1. Material 1 lost its group to the wrong count, and the largest
    // value has none either, so both fall back to group 0.
    for (const Case& k : {Case{0, 1}, Case{1, 0}, Case{0xFFFFFFFFu, 0}}) {
        CVoskGameObjectHandle hold(new CRaceGameObjectEntity(VoskString("barrier"), nullptr));
        static_cast<CRaceGameObjectEntity*>(hold.Get())->m_uiRaceWord = k.material;
        CPhysicalObject barrier;
        barrier.SetOwner(hold.Get());
        // A scrape tells the groups apart by one sound: group 1 has DUST as its slide, group 0 has
        // SLIDE.
        c.audible->OnCollision(Hit(c.body.get(), &barrier, 40.0f, 0.1f));
        EXPECT_EQ(c.audible->GetCurrentImpact(), c.audible->GetImpactGroup(k.group)->m_spSlide.Get())
            << "material " << k.material;
        barrier.SetOwner(nullptr);
    }
    c.audible->OnCollision(Hit(c.body.get(), &wall, 40.0f, 0.1f));
    EXPECT_EQ(c.audible->GetCurrentImpact(), c.audible->GetImpactGroup(0)->m_spSlide.Get()) << "no owner";
}

TEST_F(AudibleVehicleTest, ImpactsShareFourSlotsAndGiveThemBack)
{
    SoundCar& a = MakeCar();
    SoundCar& b = MakeCar();
    // Both cars get the same event, as in a real contact. Car a is object 0 and sounds; b is
    // object 1, stays silent and takes no slot.
    a.audible->OnCollision(Hit(a.body.get(), b.body.get(), 7.0f));
    b.audible->OnCollision(Hit(a.body.get(), b.body.get(), 7.0f));
    EXPECT_NE(a.audible->GetCurrentImpact(), nullptr);
    EXPECT_EQ(b.audible->GetCurrentImpact(), nullptr) << "between two cars only the first sounds";
    EXPECT_EQ(CAudibleVehicle::GetImpactCount(), 1);

    // Three more cars on top of a fill the four slots. They are cars[2] to cars[4], as a and b are
    // the first two.
    for (int i = 0; i < 3; ++i) {
        SoundCar& c = MakeCar();
        c.audible->OnCollision(Hit(c.body.get(), &wall, 7.0f));
    }
    EXPECT_EQ(CAudibleVehicle::GetImpactCount(), 4);
    SoundCar& fifth = MakeCar();
    fifth.audible->OnCollision(Hit(fifth.body.get(), &wall, 7.0f));
    EXPECT_EQ(fifth.audible->GetCurrentImpact(), nullptr) << "a fifth ordinary impact is dropped";
    SoundCar& player = MakeCar(true);
    // The player's car passes the cap but is still counted, so the count can go above four.
    player.audible->OnCollision(Hit(player.body.get(), &wall, 7.0f));
    EXPECT_NE(player.audible->GetCurrentImpact(), nullptr) << "the player's car always sounds";
    EXPECT_EQ(CAudibleVehicle::GetImpactCount(), 5);

    // Every way a sounding impact ends gives its slot back.
    Fake(player.audible->GetCurrentImpact())->playing = false;
    // A source that has run out gives its slot back only when Update notices it.
    player.audible->Update(0.02f);
    EXPECT_EQ(CAudibleVehicle::GetImpactCount(), 4) << "finished";
    // The handle was what kept the car, so a.car and a.audible must not be used after this.
    a.hold.Release();
    EXPECT_EQ(CAudibleVehicle::GetImpactCount(), 3) << "the car went";
    // cars[2] and cars[3] still hold slots from the loop above; after both are stopped only
    // cars[4] is left.
    cars[2]->audible->SetActive(false);
    EXPECT_EQ(CAudibleVehicle::GetImpactCount(), 2) << "switched off";
    cars[3]->audible->Suspend();
    EXPECT_EQ(CAudibleVehicle::GetImpactCount(), 1) << "suspended";
}

TEST_F(AudibleVehicleTest, SkidFollowsTheWheelsAndFireTheDamage)
{
    SoundCar& c = MakeCar();
    CAudibleVehicleSkid& skid = c.audible->GetSkid();
    for (int i = 0; i < 4; ++i)
        c.car->SetSkid(i, 1.2f);
    c.audible->Update(0.05f);
    // The wheels report 1.2, but the target is held at 1.
    EXPECT_FLOAT_EQ(skid.m_fTarget, 1.0f);
    EXPECT_FLOAT_EQ(skid.m_fLevel, 0.5f) << "half the way in 0.05 s";
    c.audible->Update(0.05f);
    // Each update covers dt / 0.1 of the distance left, not a fixed amount: 0.5 + 0.5 * (1 - 0.5)
    // = 0.75.
    EXPECT_FLOAT_EQ(skid.m_fLevel, 0.75f);
    EXPECT_TRUE(Fake(skid.m_spSound.Get())->playing);
    for (int i = 0; i < 4; ++i)
        c.car->SetSkid(i, 0.0f);
    c.audible->Update(0.1f);
    EXPECT_FLOAT_EQ(skid.m_fLevel, 0.0f) << "0.1 s reaches the target";
    EXPECT_FALSE(Fake(skid.m_spSound.Get())->playing);

    // Fire steps by the car's damage (0..1); "Volume" is a percentage.
    CAudibleVehicleEngineOnFire& fire = c.audible->GetFire();
    struct Step {
        float damage;
        std::int32_t current;
        float volume; // of the step's sound, when one is current
    };
    // A step begins exactly at its minimal damage: 0.005 is below the first, 0.01 already selects
    // it, 0.6 selects the second and 1.0 the third. The last row checks that the fire goes out
    // again when the damage is gone. Steps without a "Volume" play at 1.
    const Step steps[] = {{0.005f, -1, 0}, {0.01f, 0, 0.4f}, {0.6f, 1, 1.0f}, {1.0f, 2, 1.0f}, {0.0f, -1, 0}};
    for (const Step& s : steps) {
        c.car->SetDamage(s.damage);
        c.audible->Update(0.02f);
        EXPECT_EQ(fire.m_iCurrent, s.current) << s.damage;
        if (CSndSource* sound = fire.GetCurrentSound()) {
            EXPECT_FLOAT_EQ(sound->GetVolume(), s.volume) << s.damage;
            EXPECT_TRUE(Fake(sound)->playing) << s.damage;
        }
    }
}

TEST_F(AudibleVehicleTest, LoadingKeepsDefaultsInMemoryAndBadDamageFilesSilenceTheCar)
{
    SoundCar& c = MakeCar();
    EXPECT_TRUE(c.audible->IsLoaded());
    // The defaults are taken in memory; the data set's file never gains them.
    CVoskIniFileSystem::PurgeUnused();
    CVoskRCPtr<CVoskIniFile> back = Settings();
    // The "?" is the fallback passed in, so getting it back proves that the key is not in the
    // file.
    EXPECT_STREQ(back->GetString("General", "SkidSoundEnabled", "?").GetChars(), "?");

    // With three thresholds the group must have COUNT 4; one less, one more and text that is no
    // number all make Load fail.
    for (const char* count : {"3", "5", "x"}) {
        WriteFile("data/Sound/DamageSettings.ini", DamageFile(count));
        CVoskIniFileSystem::PurgeUnused();
        // Loading needs no car, so the settings can be tested on their own.
        CAudibleVehicle silent(nullptr, 0);
        EXPECT_FALSE(silent.Load(Settings().Get(), 0)) << count;
        EXPECT_FALSE(silent.IsLoaded());
    }
    // The threshold count: the COUNT line is not a threshold, a count beyond
    // the lines takes the lines present.
    struct Thresholds {
        const char* count;
        const char* defaultCount;
        std::uint32_t thresholds;
    };
    // The group's COUNT must be the thresholds taken plus one for the slide. COUNT=9 finds three
    // lines and goes with 4, COUNT=2 goes with 3, and a negative count takes none, leaving a group
    // of 1.
    for (const Thresholds& t : {Thresholds{"COUNT=3\n", "4", 3}, Thresholds{"COUNT=9\n", "4", 3},
                                Thresholds{"COUNT=2\n", "3", 2}, Thresholds{"COUNT=-1\n", "1", 0}}) {
        WriteFile("data/Sound/DamageSettings.ini", DamageFile(t.defaultCount, "0.5", t.count));
        CVoskIniFileSystem::PurgeUnused();
        CAudibleVehicle loaded(nullptr, 0);
        ASSERT_TRUE(loaded.Load(Settings().Get(), 0)) << t.count;
        ASSERT_EQ(loaded.GetImpactThresholdCount(), t.thresholds) << t.count;
        if (t.thresholds > 0) {
            // The first threshold is still 2, which shows that the COUNT line before it was not
            // read as a value.
            EXPECT_FLOAT_EQ(loaded.GetImpactThreshold(0), 2.0f) << t.count;
        }
    }
    WriteFile("data/Sound/DamageSettings.ini", DamageFile("4", "0"));
    CVoskIniFileSystem::PurgeUnused();
    SoundCar& zero = MakeCar();
    zero.audible->OnCollision(Hit(zero.body.get(), &wall, 7.0f));
    EXPECT_NE(zero.audible->GetCurrentImpact(), nullptr) << "a minimal time of 0 takes 0.5";
}

TEST_F(AudibleVehicleTest, TurboSoundsOncePerPull)
{
    SoundCar& c = MakeCar();
    CAudibleVehicleTurbo& turbo = c.audible->GetTurbo();
    const CVoskGameFrameContext context;
    // All three amounts belong to one pull, though the amount rises and falls: the first sets the
    // latch, and while it is set the igniting sound is not started again.
    for (float amount : {0.6f, 1.0f, 0.8f}) {
        c.car->GetControls().m_fTurbo = amount;
        // The turbo is driven through the car's own Update, because the latch belongs to the car
        // and not to its sound.
        c.car->Update(context);
    }
    EXPECT_EQ(Fake(turbo.m_spIgniting.Get())->plays, 1);
    EXPECT_TRUE(c.car->IsTurboSoundLatched());
    // An amount of exactly 0.5 already counts as let go, while 0.6 above counted as pulled.
    // Letting go clears the latch, and without that the next pull would stay silent.
    c.car->GetControls().m_fTurbo = 0.5f;
    c.car->Update(context);
    EXPECT_FALSE(c.car->IsTurboSoundLatched());
    EXPECT_EQ(turbo.m_uiState, CAudibleVehicleTurbo::STATE_IDLE);
    c.car->GetControls().m_fTurbo = 0.9f;
    c.car->Update(context);
    EXPECT_EQ(Fake(turbo.m_spIgniting.Get())->plays, 2) << "a new pull";
}

} // namespace
