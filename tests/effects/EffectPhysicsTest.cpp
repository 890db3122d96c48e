// Physics effect: fading after a hit at rest, immediate removal, the collision
// limit, aggressive removal, event translation and the fade settings file.
#include "effects/EffectPhysics.h"
#include "effects/EffectTestSupport.h"
#include "level/EntityTestSupport.h"
#include "support/TempDirFixture.h"

#include "engine/core/VoskNiFileCreator.h"
#include "foundation/VoskFileProvider.h"
#include "foundation/VoskIniFileSystem.h"
#include "foundation/VoskVfs.h"

#include <gtest/gtest.h>

#include <algorithm>

using namespace entity_test;
using level_test::Trace;
using level_test::TraceObject;
using level_test::TraceType;

namespace {

// Runs physics effects in a level with a floor and follows them from the first hit through waiting
// and fading to removal. Debris makes a cube with the effect, and RunUntil steps the level until a
// condition on its fade state or on a weak link holds. Updates can delete an effect, so weak links
// tell whether the raw pointer may still be used. Other tests feed collisions by hand, compare
// seen with unseen objects, or read fade settings from a file. BodyOf gives the physical body
// behind an object, or null if it has no physics.
CPhysicalObject* BodyOf(CVoskGameObject* object)
{
    auto* physics = dynamic_cast<CVoskGameObjectWithPhysics*>(object);
    return physics ? physics->GetPhysics().GetPhysicalObject() : nullptr;
}

class EffectPhysicsTest : public EntityLevelTest {
protected:
    void SetUp() override
    {
        EntityLevelTest::SetUp();
        // The type gets the address of the fixture's own record, which lives as long as the test
        // does.
        CEffect::RegisterTypes(Level(), &m_kRecord);
        // The floor has to be the first object made, because the collision limit test fetches it
        // as object 0 of the level.
        Floor();
    }
    // All debris starts above the same spot, so several pieces in one test need different heights.
    // The result is null if the type makes something other than a CEffectPhysics.
    CEffectPhysics* Debris(const std::string& text, float height = 6.0f)
    {
        auto* type = Level()->FindType(VoskString("EffectPhysics"));
        return dynamic_cast<CEffectPhysics*>(Make(type, Cube("sign", text, {0, 0, height})));
    }
    // Runs frames until the condition holds (or the time is up); the time it took.
    template <class Condition>
    float RunUntil(Condition condition, float limit, float dt = 1.0f / 60.0f)
    {
        Level()->SetPhysicsEnabled(true);
        float waited = 0.0f;
        // The condition is tested before each frame, so one that already holds returns 0 without a
        // step. The result counts whole frames and can overshoot by up to one; m_fTime carries on
        // from call to call.
        while (!condition() && waited < limit) {
            m_fTime += dt;
            waited += dt;
            Level()->Update(level_test::Frame(Level(), m_fTime, dt));
        }
        return waited;
    }

    // Left at its defaults: an effect without a MaxCollisionsWithVehicles key then reports -1,
    // meaning no limit.
    CEffectPhysicsRecord m_kRecord;
};

} // namespace

TEST_F(EffectPhysicsTest, KnockedAndLyingItWaitsFadesAndGoesWithItsTargets)
{
    // No [EffectFade] section is given, so the default delay of 3 s and fade of 8 s apply; Collide
    // is passed on to the targets as "hit".
    CEffectPhysics* sign = Debris("[Physics]\r\n[EffectEvents]\r\nCollide=hit\r\n");
    ASSERT_NE(sign, nullptr);
    Trace trace;
    auto* targetType = new TraceType("T", &trace);
    Level()->RegisterGameObjectType(targetType);
    auto* target = new TraceObject(VoskString("lamp"), targetType, &trace);
    Level()->AddGameObject(target);
    sign->AddEventTarget(target);
    // The level deletes both objects at the end of the fade, and after that only these links may
    // be asked about them.
    CVoskGameObjectWeak signLink(sign);
    CVoskGameObjectWeak targetLink(target);

    // It lands (its hit) and comes to rest: the wait begins.
    RunUntil([&] { return sign->GetFade().m_iPhase == SEffectFade::PHASE_WAITING; }, 20.0f);
    ASSERT_EQ(sign->GetFade().m_iPhase, SEffectFade::PHASE_WAITING);
    EXPECT_TRUE(sign->GetFade().m_ucHasCollided);
    EXPECT_NE(std::find(trace.begin(), trace.end(), "event:hit lamp"), trace.end())
        << "hits pass on, renamed";
    EXPECT_TRUE(sign->IsActive());

    const float waited =
        RunUntil([&] { return sign->GetFade().m_iPhase == SEffectFade::PHASE_FADING; }, 10.0f);
    EXPECT_NEAR(waited, 3.0f, 0.05f);
    // Stops at half the fade level, so the next run measures just the second half: 8 s * 0.5 = 4
    // s.
    RunUntil([&] { return sign->GetFade().m_fFadeLevel < 0.5f; }, 10.0f);
    // This condition must look only at the link, since the sign disappears during the run.
    const float faded = RunUntil([&] { return signLink.IsNull(); }, 10.0f);
    EXPECT_NEAR(faded, 4.0f, 0.1f); // half of the 8 s fade was left
    EXPECT_TRUE(signLink.IsNull());
    // The target received the events of the sign and is removed along with it.
    EXPECT_TRUE(targetLink.IsNull());
}

TEST_F(EffectPhysicsTest, NoDelayAndNegativeFadeTimeRemoveAtOnce)
{
    CEffectPhysics* sign = Debris("[Physics]\r\n[EffectFade]\r\nFadeTime=-5\r\nDelayBeforeFade=0\r\n");
    ASSERT_NE(sign, nullptr);
    // A negative fade time is raised to 0 when it is read.
    EXPECT_FLOAT_EQ(sign->GetFade().m_fFadeTime, 0.0f);
    CVoskGameObjectWeak link(sign);
    bool waitedOrFaded = false;
    RunUntil(
        [&] {
            // This check has to come first: once the link is null, the sign in the line below no
            // longer exists.
            if (link.IsNull())
                return true;
            // Remembers whether a waiting or fading phase was visible between two frames; with
            // both times at 0, the effect must go straight from no phase to being removed.
            waitedOrFaded = waitedOrFaded || sign->GetFade().m_iPhase != SEffectFade::PHASE_NONE;
            return false;
        },
        20.0f);
    EXPECT_TRUE(link.IsNull());
    EXPECT_FALSE(waitedOrFaded);
}

TEST_F(EffectPhysicsTest, CollisionLimitLetsMovableBodiesThroughButNotTheGround)
{
    CEffectPhysics* sign = Debris("[Physics]\r\nMaxCollisionsWithVehicles=0\r\n");
    ASSERT_NE(sign, nullptr);
    CPhysicalObject* body = BodyOf(sign);
    ASSERT_NE(body, nullptr);
    EXPECT_EQ(body->GetFilterCallback(), &CEffectPhysics::FilterCollision);
    // The car stands 30 units to the side, so the only collisions that count are those passed in
    // by hand below.
    CVoskGameObject* car =
        Make(new FlaggedPhysicsType("Car", 0x1000), Cube("car", "[Physics]\r\n", {30, 0, 6}));
    CPhysicalObject* carBody = BodyOf(car);
    CPhysicalObject* floorBody = BodyOf(Level()->GetObjectAt(0));
    ASSERT_NE(floorBody, nullptr);
    CPhysicalCollisionFilter& filter = CPhysicalCollisionFilter::Instance();
    // A limit of 0 still lets the first hit happen: the pair is refused only once a collision has
    // been counted.
    EXPECT_TRUE(filter.ShouldCollide(body, carBody));

    CPhysicalCollisionEvent hit;
    // A collision counts only when the effect's own body is the first object of the event, so one
    // contact reported from both sides is not counted twice.
    hit.m_pkObject0 = carBody; // seen from the car: not counted here
    hit.m_pkObject1 = body;
    sign->OnCollision(&hit);
    EXPECT_EQ(sign->GetCollisionCount(), 0);
    hit.m_pkObject0 = body;
    hit.m_pkObject1 = floorBody; // the ground: not counted
    sign->OnCollision(&hit);
    EXPECT_EQ(sign->GetCollisionCount(), 0);
    hit.m_pkObject1 = carBody;
    sign->OnCollision(&hit);
    EXPECT_EQ(sign->GetCollisionCount(), 1);
    // One counted hit exceeds the limit of 0, and from here on the filter refuses the car.
    EXPECT_TRUE(sign->IsCollisionLimitReached());
    EXPECT_FALSE(filter.ShouldCollide(body, carBody));
    // The answer must be the same whichever body of the pair comes first.
    EXPECT_FALSE(filter.ShouldCollide(carBody, body));
    EXPECT_TRUE(filter.ShouldCollide(body, floorBody));

    // Without a limit no filter is installed.
    CEffectPhysics* free = Debris("[Physics]\r\n", 20.0f);
    EXPECT_EQ(free->GetMaxCollisions(), -1);
    EXPECT_EQ(BodyOf(free)->GetFilterCallback(), nullptr);
}

TEST_F(EffectPhysicsTest, AggressiveRemovalOfAMovingObjectNobodySaw)
{
    // Heights of 30 and 60 keep both pieces falling during the few frames below, so neither can be
    // removed for lying at rest after a hit.
    CEffectPhysics* seen = Debris("[Physics]\r\nAllowAggressiveRemoval=1\r\n", 30.0f);
    CEffectPhysics* unseen = Debris("[Physics]\r\nAllowAggressiveRemoval=1\r\n", 60.0f);
    ASSERT_NE(unseen, nullptr);
    EXPECT_TRUE(unseen->GetFade().m_ucAllowAggressiveRemoval);
    CVoskGameObjectWeak seenLink(seen);
    CVoskGameObjectWeak unseenLink(unseen);
    // A loading frame, after which the camera draws only the first.
    m_fTime += 1.0f / 60.0f;
    Level()->Update(level_test::Frame(Level(), m_fTime, 1.0f / 60.0f));
    ASSERT_FALSE(seenLink.IsNull());
    seen->TestVisibility(seen->GetNode(), nullptr);
    Level()->SetPhysicsEnabled(true);
    // Ends as soon as the unseen piece is gone, or after five frames. The seen piece is marked as
    // drawn again after every frame, because one old sighting is not meant to protect it for good.
    for (int frame = 0; frame < 5 && !unseenLink.IsNull(); ++frame) {
        m_fTime += 1.0f / 60.0f;
        Level()->Update(level_test::Frame(Level(), m_fTime, 1.0f / 60.0f));
        ASSERT_FALSE(seenLink.IsNull()) << frame;
        seen->TestVisibility(seen->GetNode(), nullptr);
    }
    EXPECT_TRUE(unseenLink.IsNull());
    EXPECT_FALSE(seenLink.IsNull());
}

TEST_F(EffectPhysicsTest, NotDrivableUnlessSaidAndTheRecordsGroups)
{
    CVoskRCPtr<CVoskIniFile> ini = effect_test::Ini("[Physics]\r\n");
    auto* type = Level()->FindType(VoskString("EffectPhysics"));
    CVoskGameObject* object = type->Create(Cube("a", "", {0, 0, 40}), ini.Get(), Level(), nullptr);
    // "missing" would be returned if the key were absent, so "0" shows that creating the effect
    // wrote the key into the settings.
    EXPECT_EQ(ini->GetString("Physics", "IsDrivable", "missing"), "0");
    // The object was never added to the level, so this handle keeps it and releases it at the end
    // of the test.
    CVoskGameObjectHandle hold(object);

    CVoskRCPtr<CVoskGameLevel> other(new CVoskGameLevel(true));
    // The values come back below as aggressive removal allowed, a limit of 2 collisions and the
    // movable group bit 0x40000, none of them named in the node's settings.
    CEffectPhysicsRecord record{true, 2, 0x40000, 0};
    CEffect::RegisterTypes(other.Get(), &record);
    auto* physics = dynamic_cast<CEffectPhysicsType*>(other->FindType(VoskString("EffectPhysics")));
    ASSERT_NE(physics, nullptr);
    EXPECT_EQ(physics->GetDefaults().m_uiMovableGroups, 0x40000u);
    CVoskRCPtr<CVoskIniFile> text = effect_test::Ini("[Physics]\r\n");
    auto* made = dynamic_cast<CEffectPhysics*>(
        physics->Create(Cube("b", "", {0, 0, 40}), text.Get(), other.Get(), nullptr));
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(made->GetMaxCollisions(), 2);
    EXPECT_TRUE(made->GetFade().m_ucAllowAggressiveRemoval);
    EXPECT_TRUE((BodyOf(made)->GetGroupBits() & 0x40000u) != 0);
    CVoskGameObjectHandle holdMade(made);
}

namespace {

// Needs files but no level: ReadFadeSettings works from a node, its settings and the file in
// data/ini.
class EffectFadeFileTest : public TempDirTest {};

} // namespace

TEST_F(EffectFadeFileTest, FirstMatchingWildcardSectionOrTheDefaults)
{
    ASSERT_EQ(VfsAddPrefixDirectory("file:", ".\\"), 0);
    VoskPushFileProvider(new CVoskNiFileCreator);
    NiPointer<NiNode> sign = level_test::MakeNode("StreetSign01");
    NiPointer<NiNode> cone = level_test::MakeNode("Cone");
    CVoskRCPtr<CVoskIniFile> empty = effect_test::Ini("");

    // Drops whatever was opened under this name before, so that the first read meets a missing
    // file and gives the defaults.
    CVoskIniFileSystem::CloseFile("data/ini/EffectFade.INI");
    SEffectFade missing;
    CEffectPhysics::ReadFadeSettings(missing, empty.Get(), sign);
    EXPECT_FLOAT_EQ(missing.m_fDelayBeforeFade, 3.0f);
    EXPECT_FLOAT_EQ(missing.m_fFadeTime, 8.0f);

    // Sections are tried in file order. [None] has no wildcard and matches nothing. "StreetSign01"
    // fits both street*, ignoring case, and *, and takes the earlier one: delay 1, fade time -2
    // raised to 0. "Cone" fits only *, with delay 5.
    WriteFile("data/ini/EffectFade.INI", "[None]\r\nDelayBeforeFade=9\r\n"
                                         "[Signs]\r\nWildcard=street*\r\nDelayBeforeFade=1\r\nFadeTime=-2\r\n"
                                         "[All]\r\nWildcard=*\r\nDelayBeforeFade=5\r\n");
    // The earlier read asked for this name while the file was missing; closing it makes the next
    // read see the new text.
    CVoskIniFileSystem::CloseFile("data/ini/EffectFade.INI");
    SEffectFade signFade;
    CEffectPhysics::ReadFadeSettings(signFade, empty.Get(), sign);
    EXPECT_FLOAT_EQ(signFade.m_fDelayBeforeFade, 1.0f);
    EXPECT_FLOAT_EQ(signFade.m_fFadeTime, 0.0f);
    SEffectFade coneFade;
    CEffectPhysics::ReadFadeSettings(coneFade, empty.Get(), cone);
    EXPECT_FLOAT_EQ(coneFade.m_fDelayBeforeFade, 5.0f);
    // The node's own section wins over the file.
    CVoskRCPtr<CVoskIniFile> own = effect_test::Ini("[EffectFade]\r\nDelayBeforeFade=7\r\n");
    SEffectFade ownFade;
    CEffectPhysics::ReadFadeSettings(ownFade, own.Get(), sign);
    // The file offers this node a delay of 1 through street*, yet the 7 from its own section is
    // used.
    EXPECT_FLOAT_EQ(ownFade.m_fDelayBeforeFade, 7.0f);
    CVoskIniFileSystem::CloseFile("data/ini/EffectFade.INI");
}
