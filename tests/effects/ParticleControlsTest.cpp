// The controls a vehicle's effects use on a particle chain: every setting
// reaches every layer, the emission factor stays within 0..1, the draw switch
// hides the particles, and the director is asked at the start of every
// update.
#include "ParticleTestSupport.h"

#include "engine/render/NiCamera.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

// Counts its calls and ignores both arguments, so a test can compare the count with the number of
// frames it ran.
class CountingDirector : public CParticleSystemDirector {
public:
    void Direct(CParticleSystem*, const CVoskGameFrameContext&) override { ++calls; }
    int calls = 0;
};

TEST(ParticleControlsTest, ChainSettingsAndClamps)
{
    particle_test::World w;
    CParticleSystem* head = w.Make("[ParticleSystem]\r\nLayerCount=1\r\n[ParticleSystem1]\r\n");
    ASSERT_TRUE(head && head->GetNext());
    // 3 is cut to 1 and -1 is raised to 0. NAN fails every ordered comparison, so it needs its own
    // row: it must end at 0, not pass through.
    const struct {
        float factor;
        float expected;
    } rates[] = {{0.4f, 0.4f}, {3.0f, 1.0f}, {-1.0f, 0.0f}, {NAN, 0.0f}};
    for (const auto& r : rates) {
        head->SetEmissionRateFactor(r.factor);
        for (CParticleSystem* s = head; s; s = s->GetNext())
            EXPECT_FLOAT_EQ(s->m_fEmissionFraction, r.expected) << r.factor;
    }
    // A negative size factor ends at 0, while the velocity factor of 4 below is kept: the upper
    // limit of 1 belongs to the emission factor.
    head->SetSizeFactor(-2.0f);
    head->SetEmitterVelocity(NiPoint3(1, 2, 3));
    head->SetVelocityFactor(4.0f);
    head->SetVehicleOwned(true);
    for (CParticleSystem* s = head; s; s = s->GetNext()) {
        EXPECT_FLOAT_EQ(s->m_fSizeFactor, 0.0f);
        EXPECT_EQ(s->m_kEmitterVelocity, NiPoint3(1, 2, 3));
        EXPECT_FLOAT_EQ(s->m_fVelocityFactor, 4.0f);
        EXPECT_EQ(s->m_ucVehicleOwned, 1);
    }
}

TEST(ParticleControlsTest, DirectorRunsAtEveryUpdateAndDrawSwitchHides)
{
    particle_test::World w;
    CParticleSystem* system = w.Make("[ParticleSystem]\r\nGravity=0\r\nMaximumNumber=50\r\n");
    ASSERT_NE(system, nullptr);
    CVoskRCPtr<CountingDirector> director = new CountingDirector;
    system->SetSharedProperty(director.Get());
    for (int i = 0; i < 20; ++i)
        w.Step();
    EXPECT_EQ(director->calls, 20);
    // A system with one live particle is not drawn even when switched on, so with fewer than two
    // the final check would prove nothing about the switch.
    ASSERT_GE(system->GetParticleCount(), 2u);
    NiPointer<NiCamera> camera = new NiCamera;
    camera->Update(0.0f);
    // The node that carries the particles may be null here; the source node then stands in for it.
    NiAVObject* node = system->GetNode() ? system->GetNode() : system->GetSourceNode();
    ASSERT_NE(node, nullptr);
    system->SetDrawSwitch(false);
    EXPECT_FALSE(system->TestVisibility(node, camera));
}

} // namespace
