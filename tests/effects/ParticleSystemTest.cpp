// Particle simulation: enable budgets, events, interpolation, life, the
// ground plane, freezing and reproducible runs.
#include "ParticleTestSupport.h"

#include <gtest/gtest.h>

using particle_test::World;

namespace {

// Particles that stand still (no speed, no gravity, no spread).
const char* kStill = "[ParticleSystem]\r\nGravity=0\r\nGenerationRadius=0\r\n"
                     "[Particle]\r\nMinimumSpeed=0\r\nMaximumSpeed=0\r\n";

} // namespace

TEST(ParticleSystemTest, EnableBudget)
{
    World w;
    // Created disabled: no budget spent; the first enable spends one.
    CParticleSystem* off = w.Make("[ParticleSystem]\r\nEnable=0\r\nMaxEnableCount=2\r\n");
    EXPECT_FALSE(off->IsEnabled());
    EXPECT_EQ(off->m_iEnableBudget, 2);
    off->SetEnabled(true);
    EXPECT_EQ(off->m_iEnableBudget, 1);
    EXPECT_TRUE(off->IsEnabled());

    // Budget 1 on an enabled system: disabling works, the next enable removes
    // it and leaves the chain behind it disabled.
    CParticleSystem* one = w.Make("[ParticleSystem]\r\nMaxEnableCount=1\r\nLayerCount=1\r\n");
    one->SetEnabled(false);
    EXPECT_FALSE(one->IsMarkedForRemoval());
    one->SetEnabled(true);
    EXPECT_TRUE(one->IsMarkedForRemoval());
    EXPECT_FALSE(one->IsEnabled());
    EXPECT_FALSE(one->GetNext()->IsEnabled());

    // Budget 0: unlimited after the first enable.
    CParticleSystem* zero = w.Make("[ParticleSystem]\r\nMaxEnableCount=0\r\n");
    for (int i = 0; i < 5; ++i) {
        zero->SetEnabled(false);
        // After five pairs the budget still reads -1. Were it counted down for each enable, it
        // would have fallen further.
        zero->SetEnabled(true);
    }
    EXPECT_TRUE(zero->IsEnabled());
    EXPECT_FALSE(zero->IsMarkedForRemoval());
    EXPECT_EQ(zero->m_iEnableBudget, -1);
}

// A layer whose enable budget ran out is deleted by the level; the layer in
// front of it reads its next layer as gone and the chain goes on working.
TEST(ParticleSystemTest, ChainOutlivesADeletedLayer)
{
    World w;
    CParticleSystem* head =
        w.Make("[ParticleSystem]\r\nLayerCount=1\r\n[ParticleSystem1]\r\nMaxEnableCount=1\r\n");
    ASSERT_NE(head, nullptr);
    CParticleSystem* second = head->GetNext();
    ASSERT_NE(second, nullptr);
    second->SetEnabled(false);
    // The layer starts enabled, so this pair uses up its budget of one. The mark is set at once,
    // but the object stays valid until the level's next update.
    second->SetEnabled(true);
    ASSERT_TRUE(second->IsMarkedForRemoval());
    // From here on the pointer to the second layer dangles; the test asks only the head.
    w.Step();
    EXPECT_EQ(head->GetNext(), nullptr);
    head->SetEnabled(false);
    head->SetEnabled(true);
    head->Restart();
    w.Step();
    EXPECT_TRUE(head->IsEnabled());
}

TEST(ParticleSystemTest, InterpolatedPositionsOfOneStep)
{
    World w;
    CParticleSystem* s = w.Make(std::string(kStill) + "[ParticleSystem]\r\n");
    // Both fields are set after creation, so the text needs no keys for them. A maximum of 4
    // splits the emitter's path into quarters.
    s->m_iInterpolatePosition = 1;
    s->m_iMaximumNumber = 4;
    CVoskGameFrameContext context = level_test::Frame(w.level.Get(), 1.0f, 0.001f);
    s->m_kEmitterPosition = NiPoint3(0.0f, 0.0f, 4.0f);
    // This call fixes z = 4 as the earlier emitter position, from which the next step
    // interpolates. Without it there would be no path to spread the particles along.
    s->Simulate(context); // starts the run, emits nothing yet
    ASSERT_EQ(s->GetParticleCount(), 0u);
    s->m_kEmitterPosition = NiPoint3(0.0f, 0.0f, 0.0f);
    // Time and delta move together: the last frame was at 1, and 1 + 3 = 4.
    context.m_fTime = 4.0f;
    context.m_fDelta = 3.0f;
    s->Simulate(context);
    ASSERT_EQ(s->GetParticleCount(), 4u);
    // The emitter went from z = 4 to z = 0, and index 0 lies at its new position: the heights are
    // 0, 1, 2 and 3. The old position itself gets no particle. The still particles keep their
    // birth place, so the position read is the interpolated one.
    for (std::uint32_t i = 0; i < 4; ++i)
        EXPECT_FLOAT_EQ(s->GetParticle(i)->m_kPosition.z, 4.0f * 0.25f * static_cast<float>(i)) << i;
}

TEST(ParticleSystemTest, EndlessParticlesKeepStartColourAndSize)
{
    World w;
    // kStill ends inside its [Particle] section, so the keys appended here belong to that section
    // without a new header.
    CParticleSystem* s = w.Make(std::string(kStill) +
                                "MinimumLifeTime=-1\r\nMaximumLifeTime=-1\r\nStartSize=2\r\nEndSize=9\r\n"
                                "StartColorRGBA=1,0,0,1\r\nEndColorRGBA=0,0,1,0\r\n");
    // 200 steps of 0.05 make 10 s, time enough for ageing to show as a drift towards size 9 or
    // blue.
    for (int i = 0; i < 200; ++i)
        w.Step(0.05f);
    ASSERT_GT(s->GetParticleCount(), 0u);
    for (std::uint32_t i = 0; i < s->GetParticleCount(); ++i) {
        const CParticleRecord* p = s->GetParticle(i);
        // The remaining share of life stays at exactly 1, which keeps size and colour at their
        // start values.
        EXPECT_EQ(p->m_fRemaining, 1.0f);
        EXPECT_EQ(p->m_fSize, 2.0f);
        EXPECT_EQ(p->m_kColor.r, 1.0f);
        EXPECT_EQ(p->m_kColor.b, 0.0f);
    }
}

TEST(ParticleSystemTest, CollideToggleStopsAndRestarts)
{
    World w;
    CParticleSystem* s = w.Make("[ParticleSystem]\r\nCollideResponse=toggle\r\n");
    w.Step();
    // The two spellings show that the event name is matched without regard to case. The first
    // event stops the system; the second clears the stop and leaves a restart pending. The system
    // stays enabled throughout.
    s->HandleEvent(nullptr, VoskString("collide"));
    EXPECT_TRUE(s->IsStopped());
    EXPECT_TRUE(s->IsEnabled());
    s->HandleEvent(nullptr, VoskString("Collide"));
    EXPECT_FALSE(s->IsStopped());
    EXPECT_TRUE(s->IsEnabled());
    EXPECT_EQ(s->m_ucRestartPending, 1);
    // With the default response "Off", "Collide" stops a running system.
    CParticleSystem* off = w.Make("");
    off->HandleEvent(nullptr, VoskString("Collide"));
    EXPECT_TRUE(off->IsStopped());
}

TEST(ParticleSystemTest, StoppedSystemDiesOutAndDisables)
{
    World w;
    CParticleSystem* s = w.Make("[Particle]\r\nMinimumLifeTime=0.1\r\nMaximumLifeTime=0.1\r\n");
    // 20 steps of 0.02 make 0.4 s, four times the particle life of 0.1 s. The same span after the
    // stop is therefore enough for the last particle to die.
    for (int i = 0; i < 20; ++i)
        w.Step();
    ASSERT_GT(s->GetParticleCount(), 0u);
    s->SetStopped(true);
    for (int i = 0; i < 20; ++i)
        w.Step();
    EXPECT_EQ(s->GetParticleCount(), 0u);
    // Once the last particle is gone the system disables itself and clears the stop flag, so the
    // stop does not outlast the run it ended.
    EXPECT_FALSE(s->IsEnabled());
    EXPECT_FALSE(s->IsStopped());
}

TEST(ParticleSystemTest, OutOfRangeFirstSystemFreezesTheChain)
{
    World w;
    CParticleSystem* s = w.Make("[ParticleSystem]\r\nLayerCount=1\r\n");
    w.Step(); // becomes visible
    w.Step();
    CParticleSystem* second = s->GetNext();
    const float stepped = second->m_fLastStepTime;
    EXPECT_EQ(stepped, w.time);
    // Only the first system's flag is cleared. The second layer must stand still as well, although
    // its own flag was not touched.
    s->m_ucInRange = 0;
    w.Step();
    EXPECT_EQ(second->m_fLastStepTime, stepped);
    EXPECT_EQ(s->m_fLastStepTime, stepped);
}

TEST(ParticleSystemTest, ZeroDirectionGivesZeroVelocity)
{
    World w;
    CParticleSystem* s = w.Make("[ParticleSystem]\r\nDirectionXYZ=0,0,0\r\nGravity=0\r\n");
    for (int i = 0; i < 5; ++i)
        w.Step(0.5f);
    ASSERT_GT(s->GetParticleCount(), 0u);
    // A zero direction has no length to normalise by. A division by it would give NaN, which does
    // not equal 0 and would fail here. Gravity is off so that nothing else adds speed.
    for (std::uint32_t i = 0; i < s->GetParticleCount(); ++i)
        EXPECT_EQ(s->GetParticle(i)->m_kVelocity.SqrLength(), 0.0f);
}

TEST(ParticleSystemTest, RaisedEmitterBouncesAtTheWorldGroundHeight)
{
    World w;
    // The emitter stands at 30 and the plane at 0 in world height. A plane measured from the
    // emitter would lie at 30, and the particles would not come below 5. Their life of 5 s
    // outlasts the 4 s run, so none dies of age on the way.
    CParticleSystem* s =
        w.Make("[ParticleSystem]\r\nGroundPlaneType=1\r\nGroundPlaneZ=0\r\nGravity=200\r\n"
               "MaximumNumber=40\r\nDirectionXYZ=0,0,-1\r\n[Particle]\r\nMinimumLifeTime=5\r\n"
               "MaximumLifeTime=5\r\nStartSize=1\r\nEndSize=1\r\n",
               NiPoint3(0.0f, 0.0f, 30.0f));
    float lowest = 1e9f;
    for (int i = 0; i < 200; ++i) {
        w.Step(0.02f);
        // Heights are sampled after every step because a bounce may last only a few frames. The
        // size is taken off the centre's height, so a particle of size 1 must turn back with its
        // centre at about 1.
        for (std::uint32_t k = 0; k < s->GetParticleCount(); ++k)
            lowest = std::min(lowest, s->GetParticle(k)->m_kPosition.z - s->GetParticle(k)->m_fSize);
    }
    EXPECT_GT(s->GetParticleCount(), 0u);
    EXPECT_GE(lowest, -0.001f);
    EXPECT_LT(lowest, 5.0f); // they did reach the ground
}

TEST(ParticleSystemTest, SeededRunsAreReproducible)
{
    auto run = [](std::vector<float>& out) {
        World w;
        // Each run has its own world, whose constructor reseeds the project generator. The extra
        // colour set is needed for the jitter: with a single set the type resets ColorJitter to 0.
        CParticleSystem* s =
            w.Make("[ParticleSystem]\r\nMaximumNumber=200\r\nGroundPlaneType=1\r\nDistortion=1\r\n"
                   "[Particle]\r\nColorJitter=1\r\nMaximumRotationSpeed=90\r\n"
                   "[ExtraColorSet0]\r\nStartColorRGBA=1,0,0,1\r\n");
        s->SetRandomSeed(1234);
        for (int i = 0; i < 300; ++i)
            w.Step(1.0f / 30.0f);
        // The count comes first, then three floats for each particle, so a size above 1 means that
        // at least one particle was compared. The comparison is exact, without a tolerance.
        out.push_back(static_cast<float>(s->GetParticleCount()));
        for (std::uint32_t i = 0; i < s->GetParticleCount(); ++i) {
            const NiPoint3& p = s->GetParticle(i)->m_kPosition;
            out.insert(out.end(), {p.x, p.y, p.z});
        }
    };
    std::vector<float> a, b;
    run(a);
    run(b);
    ASSERT_GT(a.size(), 1u);
    EXPECT_EQ(a, b);
}

TEST(ParticleSystemTest, RecordsAndShapesReturnToThePools)
{
    World w;
    CParticleSystem* s = w.Make("[ParticleSystem]\r\nMaximumNumber=30\r\n");
    for (int i = 0; i < 30; ++i)
        w.Step();
    const std::uint32_t live = s->GetParticleCount();
    ASSERT_GT(live, 0u);
    // The free count must be read before the disable, with no step in between, since a step could
    // change both numbers. Disabling gives all live records back at once.
    const std::uint32_t free = w.type->GetFreeParticleCount();
    s->SetEnabled(false);
    EXPECT_EQ(s->GetParticleCount(), 0u);
    EXPECT_EQ(w.type->GetFreeParticleCount(), free + live);
}
