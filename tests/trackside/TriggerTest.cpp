// Triggers: target binding, the informant, and the car triggers driven
// through by car doubles.
#include "vehicle/RaceLevelTestSupport.h"

#include "trackside/VGOTriggerVehicle.h"
#include "trackside/VoskGameObjectTrigger.h"

#include <gtest/gtest.h>

using namespace trackside_test;

namespace {

// Checks that triggers find their targets, that they fire only for cars an informant accepts, and
// that the car triggers change the state of a car passing through. Recorder stands in as a target
// and logs the events it receives with their sender, while the fixture builds box-shaped zones and
// moves cars through them frame by frame. Targets are bound in OnLevelFinalized(), which the tests
// call themselves after making the named objects. An object made after that call is not bound by
// it.
class Recorder : public CVoskGameObject {
public:
    using CVoskGameObject::CVoskGameObject;
    void HandleEvent(CVoskGameObject* sender, const VoskString& event) override
    {
        // Logged before the base handles the event, so the entry exists whatever the base does
        // with it.
        m_kEvents.push_back({sender, event.GetChars()});
        CVoskGameObject::HandleEvent(sender, event);
    }
    std::vector<std::pair<CVoskGameObject*, std::string>> m_kEvents;
};

class TriggerTest : public RaceLevelTest {
protected:
    Recorder* Target(const char* nodeName, CVoskGameObject* parent = nullptr)
    {
        auto* target = new Recorder(VoskString(nodeName), nullptr);
        target->SetNode(Node(nodeName, ""), 2);
        Level()->AddGameObject(target);
        // The parent matters to binding: a trigger passes over objects that have one.
        if (parent)
            target->SetParent(parent);
        return target;
    }
    // A box-shaped trigger volume of half-size 20 at the point.
    CVoskGameObject* Zone(CVoskGameObjectType* type, const char* name, const std::string& text,
                          const NiPoint3& at = NiPoint3(0, 0, 0))
    {
        // The physics section is appended to the caller's text, so that text must end with a line
        // break. A type that refuses the node gives null, which the callers' casts pass on.
        return Make(type, Cube(name, text + "[Physics]\r\nfeed=box\r\n", at, 20.0f));
    }
    // Moves the car in a straight line, one frame per step.
    void Drive(CVehicle* car, const NiPoint3& from, const NiPoint3& to, int frames = 60)
    {
        // Both ends are included, so 60 frames place the car 61 times. Keep the step well below
        // the zone's depth of 40, or the car may pass without a contact.
        for (int i = 0; i <= frames; ++i) {
            Place(car, from + (to - from) * (static_cast<float>(i) / static_cast<float>(frames)));
            Frame();
        }
    }
};

TEST_F(TriggerTest, TargetsBindOnceByExactNameToObjectsWithoutParents)
{
    auto* type = new CVoskGameObjectTriggerType;
    auto* trigger = dynamic_cast<CVoskGameObjectTrigger*>(Zone(
        type, "zone",
        "[Trigger]\r\nCustomValue=MOVETOEND\r\n[TriggerTargets]\r\na=Gate\r\nb=Arm\r\nc=gate\r\nd=None\r\n"));
    ASSERT_NE(trigger, nullptr);
    EXPECT_EQ(trigger->GetVizType(), 0);
    EXPECT_STREQ(trigger->GetCustomValue().GetChars(), "MOVETOEND");
    ASSERT_EQ(trigger->GetTargetNameCount(), 4u);
    Recorder* gate = Target("Gate");
    Target("Gate"); // the second of the name
    Recorder* holder = Target("Holder");
    Target("Arm", holder); // has a parent
    Recorder* arm = Target("Arm");
    // Four names go in. "Gate" takes the first object of that name, "Arm" skips the one with a
    // parent and takes the free one, "gate" fails on case and "None" matches nothing. Bound names
    // leave the name list, so two targets and two names remain.
    trigger->OnLevelFinalized();
    ASSERT_EQ(trigger->GetTargetCount(), 2u);
    EXPECT_EQ(trigger->GetTarget(0), gate);
    EXPECT_EQ(trigger->GetTarget(1), arm);
    EXPECT_EQ(trigger->GetTargetNameCount(), 2u) << "'gate' and 'None' stay unbound";
    Level()->RemoveGameObject(arm);
    // The slot stays in place after the removal, so indices do not shift and users of a target
    // must check for null.
    EXPECT_EQ(trigger->GetTarget(1), nullptr) << "a removed target reads null";
}

TEST_F(TriggerTest, OnlyAnInformantsAcceptedCarsFireAndTheIntruderIsSkipped)
{
    auto* type = new CVoskGameObjectTriggerType;
    auto* plain = dynamic_cast<CVoskGameObjectTrigger*>(
        Zone(type, "plain", "[Trigger]\r\nCustomValue=open\r\n[TriggerTargets]\r\nt=Door\r\n", {0, 0, 0}));
    auto* informed = dynamic_cast<CVoskGameObjectTrigger*>(
        Zone(type, "informed", "[Trigger]\r\nCustomValue=close\r\n[TriggerTargets]\r\nt=Door\r\nu=human\r\n",
             {0, 400, 0}));
    ASSERT_TRUE(plain && informed);
    // The informant is set on this one trigger, not on the type it shares with "plain".
    informed->SetInformant(new CAppTriggerInformant);
    Recorder* door = Target("Door");
    CVehicle* human = Car("human", {0, -200, 0}, true);
    CVehicle* computer = Car("computer", {50, -200, 0}, false);
    // Called only now because the door and the cars, which are named as targets, had to exist
    // first.
    plain->OnLevelFinalized();
    informed->OnLevelFinalized();
    ASSERT_EQ(informed->GetTargetCount(), 2u);
    EXPECT_EQ(informed->GetTarget(1), human);

    // One pass crosses both zones at about 13 units a frame. The car overlaps the second zone for
    // several frames, yet the door gets a single event, so firing happens once per entry.
    Drive(human, {0, -200, 0}, {0, 600, 0});
    Drive(computer, {50, -200, 0}, {50, 600, 0});
    ASSERT_EQ(door->m_kEvents.size(), 1u) << "a trigger without an informant never fires";
    // The sender the target sees is the car that entered, not the trigger.
    EXPECT_EQ(door->m_kEvents[0].first, human);
    EXPECT_EQ(door->m_kEvents[0].second, "close");
}

TEST_F(TriggerTest, CarTriggersRespawnMarkAndReverberate)
{
    auto* respawns = new CVGOTriggerVehicleRespawnType;
    auto* surfaces = new CVGOTriggerVehicleSurfaceType;
    auto* sounds = new CEnvironmentalSoundTriggerType;
    auto* toWaypoint = dynamic_cast<CVGOTriggerVehicleRespawn*>(
        Zone(respawns, "r1", "[Optional]\r\nRespawnAtWayPoint=7\r\nDirection=backward\r\n", {0, 0, 0}));
    auto* plain = dynamic_cast<CVGOTriggerVehicleRespawn*>(Zone(respawns, "r2", "", {1000, 0, 0}));
    ASSERT_TRUE(toWaypoint && plain);
    EXPECT_EQ(toWaypoint->m_iWaypoint, 7);
    EXPECT_EQ(toWaypoint->m_ucForward, 0);
    EXPECT_EQ(plain->m_iWaypoint, -1);
    EXPECT_EQ(plain->m_ucForward, 1) << "forward without [Optional]";
    EXPECT_FALSE(toWaypoint->HasFlag(CVoskGameObject::FLAG_RACE_MARK));

    struct Case {
        const char* type;
        std::int32_t surface;
    } cases[] = {{"water", 1}, {"DUST", 2}, {"mud", 0}};
    // Surface names are matched without regard to case, and an unknown name such as "mud" gives 0
    // instead of refusing the trigger.
    for (const Case& c : cases) {
        auto* trigger = dynamic_cast<CVGOTriggerVehicleSurface*>(
            Zone(surfaces, "s", std::string("[Surface]\r\nType=") + c.type + "\r\n", {0, 2000, 0}));
        ASSERT_NE(trigger, nullptr);
        EXPECT_EQ(trigger->m_iSurface, c.surface) << c.type;
        // All three zones stand at the same point. Removing the water and dust ones leaves just
        // the surface-0 zone for the drive through y = 2000 below.
        if (c.surface != 0)
            Level()->RemoveGameObject(trigger);
    }
    auto* hall = dynamic_cast<CEnvironmentalSoundTrigger*>(
        Zone(sounds, "hall", "[Properties]\r\nReverbType=5\r\n", {0, 3000, 0}));
    ASSERT_NE(hall, nullptr);
    EXPECT_EQ(hall->m_iReverbType, 5);
    auto* wet = dynamic_cast<CVGOTriggerVehicleSurface*>(
        Zone(surfaces, "wet", "[Surface]\r\nType=Water\r\n", {0, 4000, 0}));
    ASSERT_NE(wet, nullptr);

    CVehicle* car = Car("car", {0, -200, 0}, false);
    // Stops with the car's front at -30 + 10 = -20, exactly where the zone's face lies, so they do
    // not yet overlap.
    Drive(car, {0, -200, 0}, {0, -30, 0}, 20);
    EXPECT_FALSE(car->IsRespawnPending());
    Drive(car, {0, -30, 0}, {0, 0, 0}, 10);
    // The pending request may already have been served within these frames, so the stored waypoint
    // is accepted as proof too.
    EXPECT_TRUE(car->IsRespawnPending() || car->GetRespawnWaypoint() == 7);
    EXPECT_EQ(car->GetRespawnWaypoint(), 7);
    EXPECT_FALSE(car->GetRespawnForward());

    // Dust: the mud trigger (surface 0) does nothing.
    Drive(car, {0, 1800, 0}, {0, 2200, 0});
    for (int w = 0; w < 4; ++w) {
        EXPECT_EQ(car->GetWheelMarks(w).m_ucWater, 0);
        EXPECT_EQ(car->GetWheelMarks(w).m_ucDust, 0);
    }
    // Reverberation stays after leaving.
    Drive(car, {0, 2800, 0}, {0, 3000, 0}, 20);
    EXPECT_EQ(car->GetReverbType(), 5);
    // At y = 3300 the car is well beyond the zone's far face at 3020, so the value has outlived
    // the contact.
    Drive(car, {0, 3000, 0}, {0, 3300, 0}, 20);
    EXPECT_EQ(car->GetReverbType(), 5);
    // Water: marked inside, cleared on leaving.
    Drive(car, {0, 3800, 0}, {0, 4000, 0}, 20);
    EXPECT_EQ(car->GetWheelMarks(0).m_ucWater, 1);
    // Unlike the reverberation, the water mark lasts only as long as the contact.
    Drive(car, {0, 4000, 0}, {0, 4300, 0}, 20);
    EXPECT_EQ(car->GetWheelMarks(0).m_ucWater, 0);
}

} // namespace
