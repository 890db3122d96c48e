// Dedicated objects: modifiers from the settings files, creation rules,
// companions, the removal policy and the collision limit.
#include "vehicle/RaceLevelTestSupport.h"

#include "effects/VoskGameObjectCorona.h"
#include "effects/VoskNiCorona.h"
#include "engine/scene/NiAlphaProperty.h"
#include "engine/scene/NiMaterialProperty.h"
#include "physics/PhysicalObject.h"
#include "trackside/AppGameObjectDedicated.h"
#include "trackside/GOLantern.h"
#include "trackside/RaceGameObjectAnimation.h"
#include "trackside/VGOTriggerVehicle.h"
#include "trackside/VoskGameObjectTrigger.h"
#include "trackside/VoskGameObjectWater.h"

#include <gtest/gtest.h>

using namespace trackside_test;

namespace {

// Tests dedicated trackside objects, from settings text to removal from the level. The first tests
// need no level: they hand ini text to a type and read back how many modifiers it took, the merged
// values and the flags. The others use a fixture whose type is registered with a race level, where
// a cube node with property text becomes an object that is then hit, pushed or left alone for
// simulated seconds. Alpha, phase, collision count and removal mark show which rule acted. A run
// may destroy the object, so removal itself is checked through handles and not raw pointers.
CVoskRCPtr<CVoskIniFile> Ini(const std::string& text)
{
    return CVoskRCPtr<CVoskIniFile>(
        new CVoskIniFakeFile(VoskString("settings.ini"), VoskString(text.c_str())));
}

// Start values the fixture gives its type. An object keeps each one that no modifier or node key
// replaces: a cone whose modifier names only Mass and FadeTime still has a collision limit of 1,
// while a police blockade ends with 0 and -1.
SDedicatedSettings RaceDefaults()
{
    SDedicatedSettings defaults;
    defaults.m_ucAllowAggressiveRemoval = 1;
    defaults.m_iMaxCollisionsWithVehicles = 1;
    return defaults;
}

// Section numbers may have gaps. A second section 150 numbers after the first is still found, one
// 200 numbers after it is not; the exact cut-off between the two is not pinned here. A section
// counts only if it has a usable pattern and at least one known key.
TEST(DedicatedModifierTest, SectionsAreFoundUpToAHundredPastTheLastOne)
{
    struct Case {
        const char* text;
        std::uint32_t modifiers;
    } cases[] = {
        {"[DedicatedObjectSettings0]\nWildCard=*\nMass=1\n[DedicatedObjectSettings150]\nWildCard=*\nMass=2\n",
         2},
        {"[DedicatedObjectSettings5]\nWildCard=*\nMass=1\n[DedicatedObjectSettings205]\nWildCard=*\nMass=2\n",
         1},
        {"[DedicatedObjectSettings1]\nMass=1\n", 0},                     // no pattern
        {"[DedicatedObjectSettings1]\nWildCard=Cone*\nColour=red\n", 0}, // no known key
        {"[DedicatedObjectSettings1]\nWildCard=Co*ne\nMass=1\n", 0},     // a pattern that matches nothing
        {"[DedicatedObjectSettings99]\nWildCard=Cone\nfadetime=2\n", 1},
    };
    for (const Case& c : cases) {
        // A fresh type for each case, so that counts cannot add up. The informant and the defaults
        // may be null here, since only the reading of sections is tested.
        CAppGameObjectDedicatedType type(nullptr, nullptr);
        type.LoadModifiers(Ini(c.text).Get());
        EXPECT_EQ(type.GetModifierCount(), c.modifiers) << c.text;
    }
}

// Matching sections are applied in order, and each writes just the keys it names. ConeBig matches
// Cone* (fade 2, delay 5) and then *Big (fade 4, limit 3), so it ends with fade 4, delay 5 and
// limit 3. The Fence section does not match, so its removal key has no effect. FADETIME shows that
// key names, unlike patterns, ignore case.
TEST(DedicatedModifierTest, LaterMatchesWinForTheKeysTheyGive)
{
    CAppGameObjectDedicatedType type(nullptr, nullptr);
    type.LoadModifiers(
        Ini("[DedicatedObjectSettings0]\nWildCard=Cone*\nFadeTime=2\nDelayBeforeFade=5\n"
            "[DedicatedObjectSettings1]\nWildCard=*Big\nFADETIME=4\nMaxCollisionsWithVehicles=3\n"
            "[DedicatedObjectSettings2]\nWildCard=Fence\nRemovePhysicsObject=1\n")
            .Get());
    ASSERT_EQ(type.GetModifierCount(), 3u);
    SDedicatedSettings settings;
    // Starts with all bits set, to show both halves of the rule: ApplyModifiers clears the
    // settings bits whose keys were not given, and leaves the bits outside FLAG_ALL as they were.
    std::uint32_t flags = 0xFFFFFFFF;
    type.ApplyModifiers("ConeBig", settings, flags);
    EXPECT_EQ(settings.m_fFadeTime, 4.0f);
    EXPECT_EQ(settings.m_fDelayBeforeFade, 5.0f);
    EXPECT_EQ(settings.m_iMaxCollisionsWithVehicles, 3);
    EXPECT_EQ(settings.m_ucRemovePhysicsObject, 0);
    EXPECT_EQ(flags & SDedicatedSettings::FLAG_ALL, SDedicatedSettings::FLAG_FADE_TIME |
                                                        SDedicatedSettings::FLAG_DELAY_BEFORE_FADE |
                                                        SDedicatedSettings::FLAG_MAX_COLLISIONS);
    EXPECT_EQ(flags & ~SDedicatedSettings::FLAG_ALL, 0xFFFFFFFF & ~SDedicatedSettings::FLAG_ALL);

    // Patterns match node names letter for letter.
    const struct {
        const char* name;
        std::uint32_t flags;
    } cases[] = {
        {"coneBig", SDedicatedSettings::FLAG_FADE_TIME | SDedicatedSettings::FLAG_MAX_COLLISIONS},
        {"Conebig", SDedicatedSettings::FLAG_FADE_TIME | SDedicatedSettings::FLAG_DELAY_BEFORE_FADE},
        {"CONEBIG", 0},
        {"fence", 0},
    };
    // coneBig fails Cone* but matches *Big, so only the second section's flags appear; Conebig is
    // the reverse. The flags start at 0 here, so a name without a match must leave 0.
    for (const auto& c : cases) {
        SDedicatedSettings other;
        std::uint32_t otherFlags = 0;
        type.ApplyModifiers(c.name, other, otherFlags);
        EXPECT_EQ(otherFlags, c.flags) << c.name;
    }

    // The first two values are too large for a float. Neither the value nor its flag is written
    // for them, so the fade time keeps its default of 8, and the result of 1 comes from
    // MinInVisibleTime alone.
    SDedicatedSettings bad;
    std::uint32_t badFlags = 0;
    const CVoskRCPtr<CVoskIniFile> ini = Ini("[x]\nFadeTime=-1e999\nMass=1e999\nMinInVisibleTime=0.5\n");
    EXPECT_EQ(ReadDedicatedSettings(ini->FindSection("x"), bad, badFlags), 1)
        << "numbers that are not finite are ignored";
    EXPECT_EQ(bad.m_fFadeTime, 8.0f);
    EXPECT_EQ(badFlags, SDedicatedSettings::FLAG_MIN_INVISIBLE_TIME);
}

// Each test gets its own level and its own type, so modifiers loaded in one test cannot reach
// another.
class DedicatedObjectTest : public RaceLevelTest {
protected:
    void SetUp() override
    {
        RaceLevelTest::SetUp();
        const SDedicatedSettings defaults = RaceDefaults();
        // A trigger made as a companion must later return this same informant.
        m_pkType = new CAppGameObjectDedicatedType(new CAppTriggerInformant, &defaults);
        // Set before a prop is made: the settings test looks for this bit in the group bits of the
        // cone's body.
        m_pkType->SetCollisionFlagBit(false, 0x40000);
        Level()->RegisterGameObjectType(m_pkType);
    }
    // Gives null when the type refuses the node or makes another kind of object, so callers assert
    // the result before they use it. Without a position the cube starts 20 units up, clear of a
    // floor at height 0.
    CAppGameObjectDedicated* Prop(const char* name, const std::string& text,
                                  const NiPoint3& at = NiPoint3(0, 0, 20))
    {
        return dynamic_cast<CAppGameObjectDedicated*>(Make(m_pkType, Cube(name, text, at, 2.0f)));
    }
    CAppGameObjectDedicatedType* m_pkType = nullptr;
};

// A node can be refused by a modifier (RemovePhysicsObject) or by its own CheckPoint key. In both
// cases it is also detached from its parent, and no object slot is used up. The nodes are held in
// NiPointers because the detachment could otherwise drop the last reference before GetParent is
// asked.
TEST_F(DedicatedObjectTest, RemovedNodesAndCheckPointsGiveNoObject)
{
    m_pkType->LoadModifiers(
        Ini("[DedicatedObjectSettings0]\nWildCard=Fence*\nRemovePhysicsObject=true\n").Get());
    NiPointer<NiNode> fence = Cube("Fence01", "[general]\nPhysics=1\n", {0, 0, 0});
    EXPECT_EQ(Make(m_pkType, fence), nullptr);
    EXPECT_EQ(fence->GetParent(), nullptr);
    NiPointer<NiNode> gate = Cube("Gate", "[general]\nCheckPoint=1\nPhysics=1\n", {0, 0, 0});
    EXPECT_EQ(Make(m_pkType, gate), nullptr);
    EXPECT_EQ(gate->GetParent(), nullptr);
    EXPECT_EQ(Level()->GetObjectSlotCount(), 0u);
}

// Three sources meet in one object: mass 25 and fade time 2 come from the modifier, the limit of 1
// from the fixture's defaults, and the obstacle and material values from the node text.
// PoliceBlockade overrides the defaults. With its limit of -1 the blockade's body has no filter
// callback, whereas the cone's body has one.
TEST_F(DedicatedObjectTest, SettingsBodyAndPoliceBlockade)
{
    m_pkType->LoadModifiers(Ini("[DedicatedObjectSettings0]\nWildCard=Cone\nMass=25\nFadeTime=2\n").Get());
    CAppGameObjectDedicated* cone =
        Prop("Cone", "[general]\nPhysics=1\nAIObstacle=1\nMaterialType=4\n[Physics]\nfeed=box\n");
    ASSERT_NE(cone, nullptr);
    EXPECT_STREQ(cone->GetName().GetChars(), "Cone_0");
    EXPECT_EQ(cone->m_kSettings.m_fMass, 25.0f);
    EXPECT_EQ(cone->m_kSettings.m_fFadeTime, 2.0f);
    EXPECT_EQ(cone->m_kSettings.m_iMaxCollisionsWithVehicles, 1);
    EXPECT_EQ(cone->m_ucAIObstacle, 1);
    EXPECT_EQ(cone->m_uiRaceWord, 4u);
    CPhysicalObject* body = cone->GetPhysics()->GetPhysicalObject();
    ASSERT_NE(body, nullptr);
    EXPECT_NE(body->GetGroupBits() & 0x40000, 0u) << "the moving-body collision bit";
    EXPECT_NE(body->GetFilterCallback(), nullptr);
    EXPECT_EQ(cone->GetVizType(), 1);

    CAppGameObjectDedicated* blockade =
        Prop("Blockade", "[general]\nPhysics=1\nPoliceBlockade=1\n[Physics]\nfeed=box\n", {50, 0, 20});
    ASSERT_NE(blockade, nullptr);
    EXPECT_EQ(blockade->m_kSettings.m_ucAllowAggressiveRemoval, 0);
    EXPECT_EQ(blockade->m_kSettings.m_iMaxCollisionsWithVehicles, -1);
    EXPECT_EQ(blockade->GetPhysics()->GetPhysicalObject()->GetFilterCallback(), nullptr);
}

// The limit is the fixture's 1, and it has to be exceeded, not just met: after the first hit by
// the car the count is 1 and contacts go on, after the second it is 2 and they stop. A hit counts
// only if the partner can move and the cone is object 0 of the event.
TEST_F(DedicatedObjectTest, CollisionLimitCountsMovingPartnersAndThenStopsEverything)
{
    CAppGameObjectDedicated* cone = Prop("Cone", "[general]\nPhysics=1\n[Physics]\nfeed=box\n");
    ASSERT_NE(cone, nullptr);
    CVehicle* car = Car("car", {0, 100, 20}, true);
    NiPointer<NiNode> floorNode =
        Cube("floor", "[Physics]\ntype=floor\nfeed=triangles\n", {0, 0, -50}, 10.0f);
    auto* floorType = new entity_test::FlaggedPhysicsType("Floor", 0x800);
    Make(floorType, floorNode);
    CPhysicalObject* own = cone->GetPhysics()->GetPhysicalObject();
    CPhysicalObject* other = car->GetPhysics()->GetPhysicalObject();
    // The floor was the last object made, so the highest slot holds it.
    CPhysicalObject* ground =
        dynamic_cast<CVoskGameObjectWithPhysics*>(Level()->GetObjectAt(Level()->GetObjectSlotCount() - 1))
            ->GetPhysics()
            .GetPhysicalObject();
    ASSERT_TRUE(own && other && ground);
    // The ground must really be a fixed body, or the uncounted hit below would prove nothing.
    ASSERT_EQ(ground->GetMovementState(), 4u);

    CPhysicalCollisionEvent withGround;
    withGround.m_pkObject0 = own;
    withGround.m_pkObject1 = ground;
    // The hit on the ground leaves the count at 0 but still sets the time of the first collision.
    // The limit and the fade timing are therefore kept apart.
    cone->OnCollision(&withGround);
    EXPECT_EQ(cone->m_iCollisionCount, 0) << "a fixed partner is not counted";
    EXPECT_EQ(cone->m_kFade.m_fFirstCollisionTime, Level()->GetFrameTime());

    CPhysicalCollisionEvent withCar;
    withCar.m_pkObject0 = own;
    withCar.m_pkObject1 = other;
    cone->OnCollision(&withCar);
    EXPECT_EQ(cone->m_iCollisionCount, 1);
    EXPECT_FALSE(CAppGameObjectDedicated::CollisionLimitReached(own, other, nullptr));
    withCar.m_pkObject0 = other; // the car's own report: not this object's
    withCar.m_pkObject1 = own;
    cone->OnCollision(&withCar);
    EXPECT_EQ(cone->m_iCollisionCount, 1);
    withCar.m_pkObject0 = own;
    withCar.m_pkObject1 = other;
    cone->OnCollision(&withCar);
    EXPECT_EQ(cone->m_iCollisionCount, 2);
    // Above the limit the answer no longer depends on the partner: car and ground are both
    // refused, and the shared collision filter passes the same refusal on.
    EXPECT_TRUE(CAppGameObjectDedicated::CollisionLimitReached(own, other, nullptr));
    EXPECT_TRUE(CAppGameObjectDedicated::CollisionLimitReached(own, ground, nullptr))
        << "the ground included";
    EXPECT_FALSE(CPhysicalCollisionFilter::Instance().ShouldCollide(own, ground));
}

// Removal is started by hand, so the timing is tested without physics. A zero delay changes more
// than the wait: it makes FadeTime decide the length of the fade, 8 seconds by default, where the
// normal path waits 3 seconds and fades for a fixed 3. AllowAggressiveRemoval=0 keeps the rule for
// unseen objects out of the timing.
TEST_F(DedicatedObjectTest, HitObjectWaitsThenFadesThenLeavesWithItsTargets)
{
    struct Case {
        const char* text;
        float wait;
        float fade;
    } cases[] = {
        {"", 3.0f, 3.0f},                                // the default wait, then the fixed fade
        {"DelayBeforeFade=0\n", 0.0f, 8.0f},             // FadeTime's default
        {"DelayBeforeFade=0\nFadeTime=0\n", 0.0f, 0.0f}, // at once
    };
    int n = 0;
    for (const Case& c : cases) {
        // Each round has its own name, Sign0 to Sign2, so the pattern of an earlier round cannot
        // match a later sign.
        m_pkType->LoadModifiers(Ini(std::string("[DedicatedObjectSettings0]\nWildCard=Sign") +
                                    std::to_string(n) + "\n" + c.text + "AllowAggressiveRemoval=0\n")
                                    .Get());
        const std::string name = "Sign" + std::to_string(n++);
        CAppGameObjectDedicated* sign = Prop(name.c_str(), "[general]\n");
        ASSERT_NE(sign, nullptr) << c.text;
        CVoskGameObjectHandle keep(sign);
        NiNode* targetNode = Node("target", "");
        auto* target = new CVoskGameObject(VoskString("target"), nullptr);
        target->SetNode(targetNode, 2);
        Level()->AddGameObject(target);
        CVoskGameObjectHandle keepTarget(target);
        // As an event target of the sign, this object has to leave the level together with it.
        sign->AddEventTarget(target);

        sign->StartRemoval();
        // Stops 0.1 seconds before the wait ends, so 2.9 seconds for the first case. The other
        // cases have no wait, and the clamp keeps 0 - 0.1 from becoming a negative time.
        Run(c.wait - 0.1f > 0 ? c.wait - 0.1f : 0.0f);
        EXPECT_EQ(sign->m_fAlpha, 1.0f) << c.text;
        // Lands a little past the middle of the fade. In the first case 2.9 + 1.7 = 4.6 seconds
        // have passed, which is 1.6 seconds into a fade of 3. The wide bounds of 0.25 and 0.75
        // leave room for frame steps.
        Run(c.fade * 0.5f + 0.2f);
        // With a fade of zero the sign may already be destroyed, so the raw pointer is used only
        // in the cases that are still fading.
        if (c.fade > 0.0f) {
            EXPECT_FALSE(keep.IsNull());
            EXPECT_LT(sign->m_fAlpha, 0.75f) << c.text;
            EXPECT_GT(sign->m_fAlpha, 0.25f) << c.text;
            // The alpha value shows on screen only if the node's alpha property has blending
            // turned on.
            auto* alpha = NiDynamicCast<NiAlphaProperty>(sign->GetNode()->GetProperty(NiProperty::ALPHA));
            ASSERT_NE(alpha, nullptr);
            EXPECT_TRUE(alpha->GetAlphaBlending());
        }
        Run(c.fade * 0.5f + 0.2f);
        // The first case is now at 6.3 seconds, past its 6. The object may be marked or already
        // destroyed, and both count as removed.
        EXPECT_TRUE(keep.IsNull() || keep->IsMarkedForRemoval()) << c.text;
        EXPECT_TRUE(keepTarget.IsNull() || keepTarget->IsMarkedForRemoval()) << c.text;
    }
}

// Nothing is drawn in this test, so both props are unseen throughout. That alone does not remove
// the barrel: it stays while it sleeps and goes once it moves. The blockade survives the same push
// because its aggressive removal is off.
TEST_F(DedicatedObjectTest, UnseenMovingObjectIsRemovedAtOnce)
{
    Floor();
    CAppGameObjectDedicated* barrel =
        Prop("Barrel", "[general]\nPhysics=1\n[Physics]\nfeed=box\n", {0, 0, 2.5f});
    CAppGameObjectDedicated* blockade =
        Prop("Blockade", "[general]\nPhysics=1\nPoliceBlockade=1\n[Physics]\nfeed=box\n", {100, 0, 2.5f});
    ASSERT_TRUE(barrel && blockade);
    CVoskGameObjectHandle keepBarrel(barrel), keepBlockade(blockade);
    Run(5.0f); // they settle and the kit freezes them
    // The barrel has to be asleep here, so that the push below is what sets off its removal.
    ASSERT_FALSE(barrel->GetPhysics()->IsAwake());
    EXPECT_FALSE(barrel->IsMarkedForRemoval());
    // Both are pushed into motion; neither is ever drawn.
    for (CAppGameObjectDedicated* prop : {barrel, blockade}) {
        CPhysicalObject* body = prop->GetPhysics()->GetPhysicalObject();
        body->ApplyImpulse(body->GetPosition(), NiPoint3(0, 0, 50));
        body->Wake();
    }
    // Half a second is far less than the 3 second wait before a normal fade, so a barrel gone by
    // now was taken by the rule for unseen objects.
    Run(0.5f);
    EXPECT_TRUE(keepBarrel.IsNull() || keepBarrel->IsMarkedForRemoval());
    ASSERT_FALSE(keepBlockade.IsNull());
    EXPECT_FALSE(keepBlockade->IsMarkedForRemoval()) << "a police blockade stays when unseen";
}

// PoliceBlockade=1 keeps the barrel alive while it moves undrawn; the fade after a hit applies to
// it all the same.
TEST_F(DedicatedObjectTest, HitPropWaitsAtRestThenFades)
{
    // Dropped onto the floor: the landing is its hit.
    Floor();
    CAppGameObjectDedicated* barrel =
        Prop("Barrel", "[general]\nPhysics=1\nPoliceBlockade=1\n[Physics]\nfeed=box\n", {0, 0, 4.0f});
    ASSERT_NE(barrel, nullptr);
    CVoskGameObjectHandle keep(barrel);
    CPhysicalObject* body = barrel->GetPhysics()->GetPhysicalObject();
    body->Wake();
    Run(0.5f);
    EXPECT_EQ(barrel->m_kFade.m_ucHasCollided, 1);
    // How long the barrel takes to settle is up to the simulation. Steps of 0.1 seconds fix the
    // start of the wait closely enough for the checks below, and the cap of 10 seconds turns a
    // barrel that does not settle into a failed assert instead of an endless loop.
    float waited = 0.0f;
    while (barrel->GetPhysics()->IsAwake() && waited < 10.0f) {
        Run(0.1f);
        waited += 0.1f;
    }
    ASSERT_FALSE(barrel->GetPhysics()->IsAwake()) << "the kit puts the resting barrel to sleep";
    EXPECT_EQ(barrel->m_kFade.m_iPhase, 1) << "at rest after a hit: the wait before fading";
    EXPECT_TRUE(barrel->IsActive());
    // Phase 1 lasts 3 seconds: after 2.9 it still holds, after 3.2 the fade of phase 2 has begun,
    // and another 3.1 seconds outlast that fade of 3.
    Run(2.9f);
    EXPECT_EQ(barrel->m_kFade.m_iPhase, 1);
    Run(0.3f);
    EXPECT_EQ(barrel->m_kFade.m_iPhase, 2);
    Run(3.1f);
    EXPECT_TRUE(keep.IsNull() || keep->IsMarkedForRemoval());
}

// The companion types are registered before the props are made. The barrier's keys then give it a
// trigger, water and an animation. The barrier owns both trigger and animation, but only the
// trigger is its child, because UpdateAlways=1 leaves the animation without a parent.
TEST_F(DedicatedObjectTest, CompanionsAndTheLanternGatheringItsCoronas)
{
    Level()->RegisterGameObjectType(new CVoskGameObjectCoronaType);
    Level()->RegisterGameObjectType(new CVoskGameObjectTriggerType);
    Level()->RegisterGameObjectType(new CVoskGameObjectWaterType);
    Level()->RegisterGameObjectType(new CGOTimeControllerAnimationType);
    auto* lanterns = new CGOLanternType;
    Level()->RegisterGameObjectType(lanterns);

    CAppGameObjectDedicated* barrier =
        Prop("Barrier", "[general]\nTrigger=1\nWater=1\nTimeAnimation=1\n[Physics]\nRemoveGraphics=0\n["
                        "Animation]\nUpdateAlways=1\n");
    ASSERT_NE(barrier, nullptr);
    auto* trigger = dynamic_cast<CVoskGameObjectTrigger*>(barrier->m_kTrigger.Get());
    ASSERT_NE(trigger, nullptr);
    EXPECT_EQ(trigger->GetInformant(), m_pkType->GetInformant());
    EXPECT_EQ(trigger->GetParent(), barrier);
    EXPECT_EQ(trigger->GetOwner(), barrier);
    ASSERT_NE(barrier->m_kWater.Get(), nullptr);
    CVoskGameObject* animation = barrier->m_kTimeAnimation.Get();
    ASSERT_NE(animation, nullptr);
    EXPECT_EQ(animation->GetParent(), nullptr) << "an animation that updates always runs on its own";
    EXPECT_EQ(animation->GetOwner(), barrier);
    EXPECT_TRUE(barrier->NeedsUpdate());
    EXPECT_FALSE(barrier->IsCoronaHolder());

    // Lamp post: a lantern with two offsets inside a bound of radius 20 at x = 200.
    NiNode* lamp = Cube("LampPost",
                        "[general]\nLantern=1\n[lantern]\nhasCoronas=1\ncoronacount=2\nviewingdistance=80\n"
                        "translate_0=0,0,10\ntranslate_1=0,0,12\n",
                        {200, 0, 0}, 10.0f);
    CAppGameObjectDedicated* post = dynamic_cast<CAppGameObjectDedicated*>(Make(m_pkType, lamp));
    ASSERT_NE(post, nullptr);
    ASSERT_TRUE(post->m_spLantern.IsValid());
    EXPECT_EQ(post->m_spLantern->GetOffsetCount(), 2u);
    // A corona count alone gives no lantern: with hasCoronas=0 the post is still made, but its
    // lantern stays null.
    NiNode* unlit =
        Cube("Unlit", "[general]\nLantern=1\n[lantern]\nhasCoronas=0\ncoronacount=2\n", {-200, 0, 0});
    auto* unlitPost = dynamic_cast<CAppGameObjectDedicated*>(Make(m_pkType, unlit));
    ASSERT_NE(unlitPost, nullptr);
    EXPECT_TRUE(unlitPost->m_spLantern.IsNull());

    // Three holders inside the lamp's bound, one outside.
    std::vector<CVoskGameObjectHandle> holders;
    // The order matters, because the lantern has two places and fills them with the first holders
    // that fit. Holders 0 and 2 lie 5 units from the lamp and are taken. Holder 1 is 300 units
    // away, and holder 3 is near enough but finds both places full.
    for (const NiPoint3& at :
         {NiPoint3(200, 5, 0), NiPoint3(500, 0, 0), NiPoint3(205, 0, 0), NiPoint3(195, 0, 0)}) {
        NiNode* node = Node("holder", "[general]\nCoronas=1\n", at);
        auto* holder = dynamic_cast<CAppGameObjectDedicated*>(Make(m_pkType, node));
        ASSERT_NE(holder, nullptr);
        EXPECT_TRUE(holder->IsCoronaHolder());
        holders.emplace_back(holder);
    }
    // Brings world positions and bounds up to date. Finalize compares the holders with the lamp's
    // bound, so it needs them current.
    m_spRoot->Update(0.0f, true);
    ASSERT_EQ(m_pkType->GetCoronaHolderCount(), 4u);
    // Coronas are handed out here and not when the lamp is made, so the holders could be created
    // after it.
    lanterns->Finalize(level_test::Frame(Level(), 0.0f));

    CGOLantern* lantern = post->m_spLantern.Get();
    ASSERT_EQ(lantern->GetCoronaCount(), 2u);
    EXPECT_EQ(lantern->GetAssignedCount(), 2);
    CVoskNiCorona* first = dynamic_cast<CVoskGameObjectCorona*>(lantern->GetCorona(0))->GetCorona();
    CVoskNiCorona* second = dynamic_cast<CVoskGameObjectCorona*>(lantern->GetCorona(1))->GetCorona();
    ASSERT_TRUE(first && second);
    // The coronas now hang on the lamp's node, at the offsets translate_0 and translate_1 from its
    // text.
    EXPECT_EQ(first->GetParent(), lamp);
    EXPECT_EQ(first->GetTranslate(), NiPoint3(0, 0, 10));
    EXPECT_EQ(second->GetTranslate(), NiPoint3(0, 0, 12));
    EXPECT_EQ(first->m_fMaxRange, 80.0f) << "the lantern's viewing distance";
    EXPECT_TRUE(holders[0]->IsMarkedForRemoval());
    EXPECT_FALSE(holders[1]->IsMarkedForRemoval()) << "outside the bound";
    EXPECT_TRUE(holders[2]->IsMarkedForRemoval());
    EXPECT_FALSE(holders[3]->IsMarkedForRemoval()) << "the lantern is full";
    // Holders that were used up also leave the type's list: 4 - 2 = 2.
    EXPECT_EQ(m_pkType->GetCoronaHolderCount(), 2u);

    // A hit puts the lamp out.
    CPhysicalCollisionEvent hit;
    // The bodies of the event are not filled in; the report alone is enough to switch off both
    // coronas.
    post->OnCollision(&hit);
    EXPECT_EQ(first->m_ucSwitchedOn, 0);
    EXPECT_EQ(second->m_ucSwitchedOn, 0);
}

} // namespace
