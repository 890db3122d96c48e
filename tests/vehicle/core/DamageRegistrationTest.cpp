// Damage of collisions: which hits count, how they are rated (mass of the
// other body, direction of the hit, zones of the car), the ring of the last
// ten hits, the damage level and total loss, and the chase's attack bonus.
#include "engine/scene/NiNode.h"
#include "foundation/VoskIniFile.h"
#include "physics/PhysicalObject.h"
#include "vehicle/core/GlobalVehicleOptions.h"
#include "vehicle/core/Vehicle.h"
#include "vehicle/core/VehicleCollisionHandler.h"
#include "vehicle/player/AppPlayerVehicle.h"
#include "vehicle/player/AppVehicleCollisionHandler.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

namespace {

// Builds cars from settings texts and hits them with made-up collision events to check how a hit
// is rated and what it adds to the damage. MakeCar gives a car its node, loads the settings and
// switches damage on; Hit describes one contact. Tests pass the event either to the registration's
// Evaluate, which rates and records it, or to the handler's OnCollision, which also raises the
// car's damage level. The global options are reset before and after each test, because one test
// changes them.
struct DamageFixture : ::testing::Test {
    void SetUp() override { ResetGlobalVehicleOptions(); }
    void TearDown() override { ResetGlobalVehicleOptions(); }

    // A car of that class at the origin, upright, facing +Y, with the
    // handler reading the settings text.
    template <class Car = CVehicle>
    Car* MakeCar(const char* name, const std::string& settings, std::int32_t role = 1)
    {
        // The handle in holds keeps the car alive until the test ends, so the plain pointer
        // returned stays usable even when the vector grows.
        holds.emplace_back(new Car(VoskString(name), nullptr));
        auto* car = static_cast<Car*>(holds.back().Get());
        car->SetNode(new NiNode, 0);
        CVoskRCPtr<CVoskIniFile> ini =
            new CVoskIniFakeFile(VoskString("car_0.ini"), VoskString(settings.c_str()));
        car->LoadDamageSettings(ini.Get(), role);
        car->EnableDamage();
        return car;
    }
    // A hit of the car by a body of that mass: contact point, the surface
    // normal and the relative velocity.
    CPhysicalCollisionEvent Hit(CVehicle* car, float mass, const NiPoint3& point, const NiPoint3& normal,
                                const NiPoint3& velocity, bool unmovable = false)
    {
        // All events point to the same two bodies, and each call sets their owner and mass anew.
        // An event must therefore be used before the next Hit, and another owner for the partner
        // has to be set after this call.
        self.SetOwner(car);
        other.SetOwner(nullptr);
        other.SetMass(mass, unmovable);
        CPhysicalCollisionEvent event;
        event.m_pkObject0 = &self;
        event.m_pkObject1 = &other;
        event.m_kPoint = point;
        event.m_kNormal = normal;
        event.m_kRelativeVelocity = velocity;
        return event;
    }

    std::vector<CVoskGameObjectHandle> holds;
    CPhysicalObject self, other;
};

// With these values a hit's strength D is mass x 0.1, capped at 110, and its rating is (D - 10) /
// 100. A mass of 1100 or more thus rates 1.0, and one of 100 or less nothing.
const std::string kPlain = "[DamageRegistration]\nMinImpulse=10\nMaxImpulse=110\nDamageMultiplier=0.1\n";

TEST_F(DamageFixture, RatingFollowsMassAndDirectionNotSpeed)
{
    CVehicle* car = MakeCar("car", kPlain);
    CVehicleCollisionHandler* handler = car->GetCollisionHandler();
    ASSERT_NE(handler, nullptr);
    CVehicleDamageRegistration& reg = handler->GetRegistration();
    // From the side: G = 1, D = 600 x 0.1 = 60 -> (60 - 10) / 100.
    struct Case {
        const char* what;
        NiPoint3 normal, velocity;
        float mass, rating;
    };
    // The second case changes only the speed and keeps the rating of 0.5. For 5000 the strength of
    // 500 is capped at 110, which rates 1.0. In the last two the vertical normal or the vertical
    // velocity takes the strength away, so the hit is not counted.
    const Case cases[] = {
        {"side", {1, 0, 0}, {-5, 0, 0}, 600.0f, 0.5f},
        {"side, ten times as fast", {1, 0, 0}, {-50, 0, 0}, 600.0f, 0.5f},
        {"heavier than the cap of the impulse", {1, 0, 0}, {-5, 0, 0}, 5000.0f, 1.0f},
        {"roof contact", {0, 0, 1}, {-5, 0, 0}, 600.0f, 0.0f},
        {"hit along the up axis", {1, 0, 0}, {0, 0, -5}, 600.0f, 0.0f},
    };
    float time = 1.0f;
    for (const Case& c : cases) {
        // Each hit comes a second after the one before, so the time between collisions does not
        // decide the outcome.
        const bool counted = reg.Evaluate(Hit(car, c.mass, {1, 0, 0}, c.normal, c.velocity), time += 1.0f);
        EXPECT_EQ(counted, c.rating > 0.0f) << c.what;
        EXPECT_NEAR(reg.GetLastDamage(), c.rating, 1e-5f) << c.what;
    }
}

TEST_F(DamageFixture, CountedHitsRaiseTheDamageUntilTheTotalLoss)
{
    CVehicle* car = MakeCar("car", kPlain + "MaxDamage=10\nMinTimeBetweenCollisions=0.1\n");
    CVehicleCollisionHandler* handler = car->GetCollisionHandler();
    // A hit above the maximum rates 1.0 and adds 1 / max damage.
    handler->OnCollision(Hit(car, 1e6f, {1, 0, 0}, {1, 0, 0}, {-5, 0, 0}), 1.0f);
    EXPECT_NEAR(car->GetDamageValue(), 0.1f, 1e-6f);
    // 0.05 s later: dropped, no record.
    handler->OnCollision(Hit(car, 1e6f, {1, 0, 0}, {1, 0, 0}, {-5, 0, 0}), 1.05f);
    EXPECT_NEAR(car->GetDamageValue(), 0.1f, 1e-6f);
    EXPECT_EQ(handler->GetRegistration().GetCount(), 1);
    // Twelve more hits of 0.1 would bring the level to 1.3; it stops at 1.0, which is the total
    // loss.
    for (int i = 0; i < 12; ++i)
        handler->OnCollision(Hit(car, 1e6f, {1, 0, 0}, {1, 0, 0}, {-5, 0, 0}), 2.0f + static_cast<float>(i));
    EXPECT_FLOAT_EQ(car->GetDamageValue(), 1.0f);
    EXPECT_TRUE(car->IsTotalLoss());
    // Damage off: the hit is recorded but the level stays.
    CVehicle* spared = MakeCar("spared", kPlain);
    spared->SetVisualFlag(false);
    spared->GetCollisionHandler()->OnCollision(Hit(spared, 1e6f, {1, 0, 0}, {1, 0, 0}, {-5, 0, 0}), 1.0f);
    // The count shows that the hit was rated and recorded, so the unchanged level below comes from
    // the damage being off and not from a dropped hit.
    EXPECT_EQ(spared->GetCollisionHandler()->GetRegistration().GetCount(), 1);
    EXPECT_FLOAT_EQ(spared->GetDamageValue(), 0.0f);
}

TEST_F(DamageFixture, RingKeepsTheLastTenHits)
{
    CVehicle* car = MakeCar("car", kPlain);
    CVehicleDamageRegistration& reg = car->GetCollisionHandler()->GetRegistration();
    for (int i = 1; i <= 12; ++i)
        reg.Evaluate(Hit(car, 1e6f, {1, 0, 0}, {1, 0, 0}, {-5, 0, 0}), static_cast<float>(i));
    // The count goes on with every hit, while the records held stop at ten. Record 0 is the
    // newest: the twelfth hit has gone round to ring entry (12 - 1) % 10 = 1, and record 9 is the
    // third hit, as the first two are overwritten.
    EXPECT_EQ(reg.GetCount(), 12);
    EXPECT_EQ(reg.GetRecordCount(), 10);
    EXPECT_FLOAT_EQ(reg.GetRecord(0).m_fTime, 12.0f);
    EXPECT_EQ(&reg.GetRecord(0), &reg.GetRingEntry(1));
    EXPECT_FLOAT_EQ(reg.GetRecord(9).m_fTime, 3.0f);
    EXPECT_EQ(reg.GetRecord(0).m_ucApplied, 1);
    EXPECT_FLOAT_EQ(reg.GetRecord(0).m_fSideShare, 1.0f);
    // Outside the records held: an empty record, never a ring entry.
    for (std::int32_t k : {10, -1, 1000}) {
        // A time of -1 marks the empty record; a game time of 0 would not do, as a real hit can
        // carry it.
        EXPECT_FLOAT_EQ(reg.GetRecord(k).m_fTime, -1.0f) << k;
        EXPECT_EQ(reg.GetRecord(k).m_ucApplied, 0) << k;
    }
    // A car that has not been hit gives the empty record even for index 0.
    CVehicle* fresh = MakeCar("fresh", kPlain);
    EXPECT_FLOAT_EQ(fresh->GetCollisionHandler()->GetRegistration().GetRecord(0).m_fTime, -1.0f);
}

TEST_F(DamageFixture, HitAtGameTimeZeroOpensTheWindow)
{
    CVehicle* car = MakeCar("car", kPlain + "MinTimeBetweenCollisions=0.1\n");
    CVehicleDamageRegistration& reg = car->GetCollisionHandler()->GetRegistration();
    // A last hit at time 0 must not be taken for no hit yet, or the one at 0.05 would pass the
    // window of 0.1 s.
    EXPECT_TRUE(reg.Evaluate(Hit(car, 1e6f, {1, 0, 0}, {1, 0, 0}, {-5, 0, 0}), 0.0f));
    EXPECT_FALSE(reg.Evaluate(Hit(car, 1e6f, {1, 0, 0}, {1, 0, 0}, {-5, 0, 0}), 0.05f))
        << "inside the window";
    EXPECT_EQ(reg.GetCount(), 1);
    EXPECT_TRUE(reg.Evaluate(Hit(car, 1e6f, {1, 0, 0}, {1, 0, 0}, {-5, 0, 0}), 0.2f));
}

TEST_F(DamageFixture, ZonesOfTheCarScaleTheHit)
{
    CVehicle* car =
        MakeCar("car", kPlain + "UseDamageSection=1\nFrontLine=1.0\nBackLine=-1.0\n"
                                "FrontDamageFactor=0.5\nMiddleDamageFactor=0.25\nBackDamageFactor=1.0\n");
    CVehicleDamageRegistration& reg = car->GetCollisionHandler()->GetRegistration();
    struct Case {
        float y, rating;
    };
    // D = 1100 x 0.1 x factor: front 55 -> 0.45, middle 27.5 -> 0.175, back 110 -> 1.0.
    const Case cases[] = {{1.5f, 0.45f}, {0.0f, 0.175f}, {-1.5f, 1.0f}};
    float time = 0.0f;
    for (const Case& c : cases) {
        reg.Evaluate(Hit(car, 1100.0f, {1, c.y, 0}, {1, 0, 0}, {-5, 0, 0}), time += 1.0f);
        EXPECT_NEAR(reg.GetLastDamage(), c.rating, 1e-5f) << c.y;
    }
}

TEST_F(DamageFixture, UnmovableBodiesAndUnusableMasses)
{
    // The wall weighs 2000: a human's car F = 1.0 (D 200 -> capped 110), a
    // computer's 0.25 (D 50 -> 0.4).
    EditGlobalVehicleOptions().m_bUseUnmovableMass = true;
    CVehicle* human = MakeCar("human", kPlain);
    // The same wall rates differently for the two cars, so which car is a human's has to be set
    // before the hit.
    human->SetPlayerControlled(true);
    CVehicle* computer = MakeCar("computer", kPlain, 3);
    human->GetCollisionHandler()->GetRegistration().Evaluate(
        Hit(human, 0.0f, {1, 0, 0}, {1, 0, 0}, {-5, 0, 0}, true), 1.0f);
    EXPECT_NEAR(human->GetCollisionHandler()->GetRegistration().GetLastDamage(), 1.0f, 1e-5f);
    computer->GetCollisionHandler()->GetRegistration().Evaluate(
        Hit(computer, 0.0f, {1, 0, 0}, {1, 0, 0}, {-5, 0, 0}, true), 1.0f);
    EXPECT_NEAR(computer->GetCollisionHandler()->GetRegistration().GetLastDamage(), 0.4f, 1e-5f);
    // A mass that is not a number is taken as the wall's; nothing NaN is left.
    for (float mass :
         {std::numeric_limits<float>::quiet_NaN(), -5.0f, std::numeric_limits<float>::infinity()}) {
        CVehicle* car = MakeCar("car", kPlain);
        car->SetPlayerControlled(true);
        CVehicleCollisionHandler* handler = car->GetCollisionHandler();
        handler->OnCollision(Hit(car, mass, {1, 0, 0}, {1, 0, 0}, {-5, 0, 0}), 1.0f);
        // The level and the stored impact are both checked: a NaN that got into the level would
        // stay in every later sum.
        EXPECT_TRUE(std::isfinite(car->GetDamageValue())) << mass;
        EXPECT_TRUE(std::isfinite(handler->GetRegistration().GetRecord(0).m_fImpact)) << mass;
    }
    // A partner without an owner is never this car; a missing partner is ignored.
    CVehicle* car = MakeCar("car", kPlain);
    CPhysicalCollisionEvent event = Hit(car, 600.0f, {1, 0, 0}, {1, 0, 0}, {-5, 0, 0});
    // The car's own body may be in either slot of the event; the registration has to find the
    // partner in the other one.
    event.m_pkObject0 = &other;
    event.m_pkObject1 = &self;
    EXPECT_TRUE(car->GetCollisionHandler()->GetRegistration().Evaluate(event, 1.0f));
    event.m_pkObject1 = nullptr;
    // Four seconds after the last counted hit, the refusal comes from the missing partner and not
    // from the time window.
    EXPECT_FALSE(car->GetCollisionHandler()->GetRegistration().Evaluate(event, 5.0f));
}

TEST_F(DamageFixture, SettingsDefaultsAndFallbacks)
{
    struct Case {
        const char* text;
        std::int32_t role;
        float scale;
    };
    // The scale is 1 / maximum damage. A maximum of 0 or none at all gives the default of 10. Role
    // 3 uses MaxAIDamage, 1 / 8 here, and falls back to MaxDamage when that value is negative, 1 /
    // 4.
    const Case cases[] = {
        {"[DamageRegistration]\nMaxDamage=0\n", 1, 0.1f},
        {"[DamageRegistration]\nMaxDamage=4\nMaxAIDamage=8\n", 3, 0.125f},
        {"[DamageRegistration]\nMaxDamage=4\nMaxAIDamage=-1\n", 3, 0.25f},
        {"", 1, 0.1f},
    };
    for (const Case& c : cases) {
        CVehicle* car = MakeCar("car", c.text, c.role);
        EXPECT_FLOAT_EQ(car->GetCollisionHandler()->GetDamageScale(), c.scale) << c.text;
    }
    // Without impulses set no hit counts and none leaves a mark.
    CVehicle* car = MakeCar("car", "");
    car->GetCollisionHandler()->OnCollision(Hit(car, 1e6f, {1, 0, 0}, {1, 0, 0}, {-5, 0, 0}), 1.0f);
    EXPECT_EQ(car->GetCollisionHandler()->GetRegistration().GetCount(), 0);
    EXPECT_FLOAT_EQ(car->GetDamageValue(), 0.0f);
}

TEST_F(DamageFixture, FugitiveRammedByACopTakesTheAttackBonusForThatHitOnly)
{
    auto* fugitive = MakeCar<CAppPlayerVehicle>("fugitive", kPlain + "MaxDamage=10\n");
    auto* cop = MakeCar<CAppPlayerVehicle>("cop", kPlain + "AttackDamage=0.5\n");
    fugitive->GetRaceInfo().m_iRole = CAppPlayerVehicleInfo::ROLE_FUGITIVE;
    cop->GetRaceInfo().m_iRole = CAppPlayerVehicleInfo::ROLE_COP;
    // The bonus is in the handler class of the player vehicles; the assert stops the test if the
    // car carries a plain handler.
    auto* handler = dynamic_cast<CAppVehicleCollisionHandler*>(fugitive->GetCollisionHandler());
    ASSERT_NE(handler, nullptr);
    CPhysicalCollisionEvent event = Hit(fugitive, 1e6f, {1, 0, 0}, {1, 0, 0}, {-5, 0, 0});
    // Hit has cleared the partner's owner, so the cop is entered afterwards.
    other.SetOwner(cop);
    // The fugitive's own scale of 1 / 10 plus the cop's AttackDamage of 0.5.
    EXPECT_FLOAT_EQ(handler->ScaleFor(event), 0.6f);
    handler->OnCollision(event);
    EXPECT_NEAR(fugitive->GetDamageValue(), 0.6f, 1e-6f);
    // The bonus must not stay in the stored scale, or later hits by other cars would carry it too.
    EXPECT_FLOAT_EQ(handler->GetDamageScale(), 0.1f);
    // Partners the other way round, or roles swapped: no bonus.
    std::swap(event.m_pkObject0, event.m_pkObject1);
    // The bonus needs the fugitive's body as object 0 and the cop's as object 1.
    EXPECT_FLOAT_EQ(handler->ScaleFor(event), 0.1f);
    // Put back in order, so that only the changed role can take the bonus away below.
    std::swap(event.m_pkObject0, event.m_pkObject1);
    cop->GetRaceInfo().m_iRole = CAppPlayerVehicleInfo::ROLE_RACER;
    EXPECT_FLOAT_EQ(handler->ScaleFor(event), 0.1f);
}

} // namespace
