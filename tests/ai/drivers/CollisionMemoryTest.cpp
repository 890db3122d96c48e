// The AI's collision memory and the game AI driver's memory of a player's
// hits: who hit the car, how often, how it fades, and what does not count.
#include "../AITestSupport.h"

#include "ai/drivers/AppAIVehicleCollisionHandler.h"
#include "ai/drivers/AppAIVehicleDriver.h"
#include "physics/PhysicalObject.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

// Feeds made-up collision events to a game AI driver and reads back what it remembers. The fixture
// gives the driver a car and one body owned by that car; Hit pairs this body with a new body of
// the other party, and Decay runs the collision handler through simulated time. The tests follow
// two memories fed by the same OnCollision call: hit counts per car in the handler, which fade
// with time, and the time of the last player hit in the driver, which is set on the driver's next
// Update.
class CollisionMemoryTest : public ai_test::AIFilesTest {
protected:
    void SetUp() override
    {
        AIFilesTest::SetUp();
        driver = new CAppAIVehicleDriver(VoskString("ai"), nullptr, 1);
        own = AddCar(driver, "own");
        ownBody.SetOwner(own);
    }
    // A collision of the own car's body with a body owned by the object (null: a wall).
    CPhysicalCollisionEvent Hit(CVoskGameObject* other, bool ownFirst = true)
    {
        bodies.push_back(std::make_unique<CPhysicalObject>());
        bodies.back()->SetOwner(other);
        CPhysicalCollisionEvent event;
        event.m_pkObject0 = ownFirst ? &ownBody : bodies.back().get();
        event.m_pkObject1 = ownFirst ? bodies.back().get() : &ownBody;
        return event;
    }
    ai_test::TestCar* Car(const char* name, bool human)
    {
        auto* car = new ai_test::TestCar(name);
        car->SetPlayerControlled(human);
        Level()->AddGameObject(car);
        return car;
    }
    // Frames of 1/60 s for the time.
    void Decay(float seconds)
    {
        // The frame time starts again from 0 on each call. Decay(60.1f) makes about 3606 updates,
        // just enough to pass one full minute.
        for (int frame = 0; frame < static_cast<int>(seconds * 60.0f); ++frame)
            driver->GetCollisionHandler()->Update(Context(static_cast<float>(frame) / 60.0f));
    }

    CAppAIVehicleDriver* driver = nullptr;
    ai_test::TestCar* own = nullptr;
    CPhysicalObject ownBody;
    // Events hold raw pointers to these bodies, so they are kept for the whole test; holding each
    // by pointer keeps its address when the vector grows.
    std::vector<std::unique_ptr<CPhysicalObject>> bodies;
};

TEST_F(CollisionMemoryTest, CountsGrowToTheMaximumAndFadeEveryMinute)
{
    ai_test::TestCar* rival = Car("rival", false);
    CAppAIVehicleCollisionHandler& memory = *driver->GetCollisionHandler();
    // Eleven hits against a maximum of 10, with the own body alternately first and second, so both
    // orders must count.
    for (int i = 0; i < 11; ++i)
        driver->OnCollision(Hit(rival, i % 2 == 0));
    EXPECT_EQ(memory.GetHitCount(rival), 10);

    ai_test::TestCar* other = Car("other", false);
    for (int i = 0; i < 3; ++i)
        driver->OnCollision(Hit(other));
    EXPECT_EQ(memory.GetHitCount(other), 3);
    // Three full minutes take one hit each: 3 falls to 0 and 10 falls to 7.
    Decay(180.1f);
    EXPECT_EQ(memory.GetHitCount(other), 0);
    EXPECT_EQ(memory.GetHitCount(rival), 7);
    Decay(180.1f);
    EXPECT_EQ(memory.GetHitCount(other), 0) << "stays at 0";

    // After three more minutes the rival stands at 4, so a lower maximum must also cut a count
    // that is already above it.
    memory.SetMaxHitCount(2);
    EXPECT_EQ(memory.GetHitCount(rival), 2);
    driver->OnCollision(Hit(rival));
    EXPECT_EQ(memory.GetHitCount(rival), 2);
}

TEST_F(CollisionMemoryTest, WallsTrafficAndOtherCollisionsRecordNothing)
{
    auto* traffic = new CVoskGameObject(VoskString("traffic"), nullptr);
    Level()->AddGameObject(traffic);
    driver->OnCollision(Hit(traffic));
    driver->OnCollision(Hit(nullptr));
    // Two other bodies colliding: not this car's collision.
    ai_test::TestCar* a = Car("a", true);
    CPhysicalCollisionEvent elsewhere = Hit(a);
    // Replaces the own body with the traffic object's, leaving a player's car hitting something
    // else. If the driver did not check for its own body, this would count as a player's hit.
    elsewhere.m_pkObject0 = bodies.front().get();
    driver->OnCollision(elsewhere);
    EXPECT_EQ(driver->GetCollisionHandler()->GetRecordCount(), 0u);
    EXPECT_FALSE(driver->IsHitByPlayer());
}

TEST_F(CollisionMemoryTest, RecordOfARemovedCarReadsGoneAndIsDropped)
{
    ai_test::TestCar* rival = Car("rival", false);
    driver->OnCollision(Hit(rival));
    ASSERT_EQ(driver->GetCollisionHandler()->GetRecordCount(), 1u);
    Level()->RemoveGameObject(rival);
    // The record itself outlives the car until the next fade; code that walks the records must
    // expect a null car.
    EXPECT_EQ(driver->GetCollisionHandler()->GetRecord(0).m_kCar.Get(), nullptr);
    Decay(60.1f);
    EXPECT_EQ(driver->GetCollisionHandler()->GetRecordCount(), 0u);
}

TEST_F(CollisionMemoryTest, PlayersHitsAreRememberedForHalfASecond)
{
    EXPECT_FALSE(driver->WasHitRecently(0.1f)) << "never hit";
    ai_test::TestCar* computer = Car("computer", false);
    driver->OnCollision(Hit(computer));
    driver->Update(Context(1.0f));
    EXPECT_FALSE(driver->WasHitRecently(1.1f)) << "a computer car's hit";

    ai_test::TestCar* player = Car("player", true);
    driver->OnCollision(Hit(player));
    driver->OnCollision(Hit(player, false));
    driver->Update(Context(2.0f));
    EXPECT_FLOAT_EQ(driver->GetLastHitTime(), 2.0f);
    EXPECT_FALSE(driver->IsHitByPlayer());
    // The update at 2.0 stamped the time and cleared the flag, so this one must not move the time
    // to 2.2.
    driver->Update(Context(2.2f));
    EXPECT_FLOAT_EQ(driver->GetLastHitTime(), 2.0f) << "one hit time for the two hits";
    // The window is open at its end: 0.49 s after the hit still counts, exactly 0.5 s does not.
    EXPECT_TRUE(driver->WasHitRecently(2.49f));
    EXPECT_FALSE(driver->WasHitRecently(2.5f));
    EXPECT_EQ(driver->GetCollisionHandler()->GetHitCount(player), 2);
}

} // namespace
