// A small physics world for the tests: Z up, a floor soup at height 0.
#pragma once

#include "physics/GlobalPhysicsOptions.h"
#include "physics/PhysicalObject.h"
#include "physics/PhysicalSurface.h"
#include "physics/PhysicalWorldManager.h"

#include <gtest/gtest.h>

// Gives each test its own physics world with gravity along negative z, plus helpers that add a
// floor or a box and advance time. SetUp saves the global physics options and TearDown puts them
// back, so changes a test makes to them do not reach the next one. The helpers work on m_pkWorld
// and need SetUp to have run.
class PhysicsWorldTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_kSaved = GlobalPhysicsOptions::GetInstance();
        m_pkWorld = new CPhysicalWorldManager();
        ASSERT_TRUE(m_pkWorld->SetUp(1.0f / 60.0f));
        m_pkWorld->SetGravity(0, 0, -9.81f);
    }
    void TearDown() override
    {
        m_pkWorld->Shutdown();
        delete m_pkWorld;
        GlobalPhysicsOptions::GetInstance() = m_kSaved;
    }

    // A static floor soup: a square of half-size h at height z (game units).
    CPhysicalObject* MakeFloor(float h = 2000.0f, float z = 0.0f, const char* name = "floor")
    {
        CPhysicalSurface* s =
            m_pkWorld->BuildCompactSurface(VoskString(name), 4, NiPoint3(1, 1, 1), NiPoint3(1, 1, 1));
        s->BeginSoup();
        // Both triangles share the diagonal from (-h, -h) to (h, h) and run counter-clockwise seen
        // from above.
        s->AddSoupTriangle(NiPoint3(-h, -h, z), NiPoint3(h, -h, z), NiPoint3(h, h, z));
        s->AddSoupTriangle(NiPoint3(-h, -h, z), NiPoint3(h, h, z), NiPoint3(-h, h, z));
        EXPECT_TRUE(s->EndSoup(false));
        CPhysicalObjectTemplate t;
        t.m_pkSurface = s;
        t.m_bUnmovable = true;
        t.m_bCollisionDetection = true;
        return m_pkWorld->CreateObject("MapObject", t, NiPoint3(0, 0, 0));
    }

    CPhysicalObject* MakeBox(float size, const NiPoint3& at, float mass = 10.0f,
                             CPhysicalMaterial* material = nullptr, bool startActive = true)
    {
        // The name comes from the size alone: size 4 gives "box4", whatever the mass or material.
        CPhysicalSurface* s =
            m_pkWorld->BuildCompactSurface(VoskString::Format("box%g", static_cast<double>(size)), 0,
                                           NiPoint3(size, size, size), NiPoint3(1, 1, 1));
        CPhysicalObjectTemplate t;
        t.m_pkSurface = s;
        t.m_fMass = mass;
        t.m_pkMaterial = material;
        t.m_bCollisionDetection = true;
        t.m_bStartActive = startActive;
        return m_pkWorld->CreateObject("RealObject", t, at);
    }

    void Run(float seconds, float step = 1.0f / 60.0f)
    {
        // A last partial step runs in full: 0.1 seconds in steps of 0.04 simulates three steps,
        // 0.12 in all. The step must be above zero or the loop does not end.
        for (float t = 0; t < seconds; t += step)
            m_pkWorld->Simulate(step);
    }

    CPhysicalWorldManager* m_pkWorld = nullptr;
    GlobalPhysicsOptions m_kSaved;
};
