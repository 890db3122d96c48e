// Particle drawing: when a system draws, the range freeze, the near-plane cut
// and the quad corners.
#include "ParticleTestSupport.h"
#include "engine/render/NiCamera.h"

#include <gtest/gtest.h>

using particle_test::World;

namespace {

NiPointer<NiCamera> CameraAt(const NiPoint3& where)
{
    NiPointer<NiCamera> camera = new NiCamera;
    camera->SetFrustum({-0.5f, 0.5f, 0.375f, -0.375f, 1.0f, 2000.0f});
    camera->SetTranslate(where);
    camera->Update(0.0f);
    return camera;
}

CParticleRecord Particle(const NiPoint3& at, float size = 1.0f)
{
    CParticleRecord p;
    p.m_kPosition = p.m_kTailPosition = at;
    p.m_fSize = size;
    p.m_kColor = NiColorA(1.0f, 1.0f, 1.0f, 1.0f);
    return p;
}

// Facing columns: direction x, right -y, up z (a camera looking along +x).
NiMatrix3 Facing()
{
    NiMatrix3 m;
    m.SetColumns(NiPoint3(1.0f, 0.0f, 0.0f), NiPoint3(0.0f, -1.0f, 0.0f), NiPoint3(0.0f, 0.0f, 1.0f));
    return m;
}

} // namespace

TEST(ParticleDrawingTest, OneLiveParticleIsNotDrawn)
{
    World w;
    CParticleSystem* s = w.Make("[ParticleSystem]\r\nMaximumNumber=1\r\n");
    for (int i = 0; i < 10; ++i)
        w.Step(0.5f);
    ASSERT_EQ(s->GetParticleCount(), 1u);
    NiPointer<NiCamera> camera = CameraAt(NiPoint3(-100.0f, 0.0f, 0.0f));
    EXPECT_FALSE(s->TestVisibility(s->GetParticleNode(), camera));
    EXPECT_EQ(s->GetShapeCount(), 0u);
}

TEST(ParticleDrawingTest, FarSystemFreezesAndReturnsInTwoDraws)
{
    World w;
    CParticleSystem* s = w.Make("[ParticleSystem]\r\nMaxVisibleRangeMeters=5\r\nMaximumNumber=20\r\n");
    for (int i = 0; i < 20; ++i)
        w.Step(0.1f);
    ASSERT_GE(s->GetParticleCount(), 2u);
    NiPointer<NiCamera> far = CameraAt(NiPoint3(-5000.0f, 0.0f, 0.0f));
    NiPointer<NiCamera> near = CameraAt(NiPoint3(-20.0f, 0.0f, 0.0f));
    EXPECT_FALSE(s->TestVisibility(s->GetParticleNode(), far));
    EXPECT_FALSE(s->IsInRange());
    const float frozen = s->m_fLastStepTime;
    w.Step(0.1f);
    EXPECT_EQ(s->m_fLastStepTime, frozen);
    s->TestVisibility(s->GetParticleNode(), near); // re-arms only
    EXPECT_TRUE(s->IsInRange());
    EXPECT_EQ(s->GetShapeCount(), 0u);
    w.Step(0.1f);
    s->TestVisibility(s->GetParticleNode(), near);
    EXPECT_EQ(s->GetShapeCount(), 1u);
    // Undrawn for more than 0.25 s: the shape goes back to the type.
    for (int i = 0; i < 4; ++i)
        w.Step(0.1f);
    EXPECT_EQ(s->GetShapeCount(), 0u);
}

TEST(ParticleDrawingTest, QuadCornersNearPlaneStretchAndRotation)
{
    World w;
    CParticleSystem* s = w.Make("[ParticleSystem]\r\nMaximumNumber=4\r\nEnable=0\r\n");
    CNiDirectedTriangles* shape = w.type->AcquireShape(24);
    NiPointer<NiCamera> camera = CameraAt(NiPoint3(0.0f, 0.0f, 0.0f));
    // Particles are taken from the system's array: fill it through the pool.
    CParticleRecord particles[] = {Particle(NiPoint3(1.0f, 0.0f, 0.0f)),
                                   Particle(NiPoint3(10.0f, 0.0f, 0.0f))};
    std::vector<CParticleRecord*> records;
    for (CParticleRecord& p : particles) {
        CParticleRecord* r = w.type->AllocParticle();
        *r = p;
        records.push_back(r);
    }
    s->SetEnabled(true);
    for (CParticleRecord* r : records)
        s->GetParticles().Add(r);

    // Near plane x = 1 (the camera's near distance): the particle at x = 1 is
    // within 2 units of it and left out.
    EXPECT_EQ(s->BuildBillboards(shape, camera, 2.0f, Facing()), 1u);
    EXPECT_EQ(s->BuildBillboards(shape, camera, -1.0f, Facing()), 2u);
    const NiPoint3* v = shape->GetModelData()->GetVertices();
    // Up is +z, right is -y: P - V + U = (1, 1, 1).
    EXPECT_EQ(v[0], NiPoint3(1.0f, 1.0f, 1.0f));
    EXPECT_EQ(v[5], NiPoint3(1.0f, -1.0f, -1.0f));

    // Angles of 0.001 or less are not rotated; larger ones are.
    records[0]->m_fAngle = 0.001f;
    s->BuildBillboards(shape, camera, -1.0f, Facing());
    EXPECT_EQ(v[0], NiPoint3(1.0f, 1.0f, 1.0f));
    records[0]->m_fAngle = 0.5f;
    s->BuildBillboards(shape, camera, -1.0f, Facing());
    EXPECT_NE(v[0], NiPoint3(1.0f, 1.0f, 1.0f));

    // Stretched with the tail above: from the tail (top) down to the particle.
    s->m_fStretchTime = 0.5f;
    records[0]->m_kTailPosition = NiPoint3(1.0f, 0.0f, 5.0f);
    s->BuildBillboards(shape, camera, -1.0f, Facing());
    EXPECT_EQ(v[0], NiPoint3(1.0f, 1.0f, 6.0f));  // tail - V + U
    EXPECT_EQ(v[1], NiPoint3(1.0f, 1.0f, -1.0f)); // particle - V - U
}
