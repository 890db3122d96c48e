// A physics world with flat ground and a car built from the built-in values,
// for the handling tests on the kit.
#pragma once

#include "../../physics/PhysicsTestWorld.h"
#include "vehicle/physics/PhysicalVehicle.h"
#include "vehicle/physics/PhysicalVehicleTemplate.h"

class VehicleWorldTest : public PhysicsWorldTest {
protected:
    // The built-in car: 1500 kg, wheels of radius 5.5 (game units) at the corners
    // of a 30 x 50 box.
    static void MakeCarTemplate(CPhysicalVehicleTemplate& t, CPhysicalSurface* chassis)
    {
        t.ApplyBuiltInValues();
        t.m_pkSurface = chassis;
        t.m_bCollisionDetection = true;
        t.m_bStartActive = true;
        for (auto& wheel : t.m_akWheelTemplates) {
            wheel.m_bIsBall = true;
            wheel.m_fBallRadius = 5.5f;
        }
        t.m_akWheelPositions[0] = NiPoint3(-14, 22, -3);
        t.m_akWheelPositions[1] = NiPoint3(14, 22, -3);
        t.m_akWheelPositions[2] = NiPoint3(-14, -22, -3);
        t.m_akWheelPositions[3] = NiPoint3(14, -22, -3);
    }

    CPhysicalVehicle* MakeCar(const NiPoint3& at = NiPoint3(0, 0, 12))
    {
        CPhysicalSurface* s =
            m_pkWorld->BuildCompactSurface(VoskString("chassis"), 0, NiPoint3(16, 30, 4), NiPoint3(1, 1, 1));
        CPhysicalVehicleTemplate t;
        MakeCarTemplate(t, s);
        m_pkWorld->RegisterCreator(&m_kCreator);
        CPhysicalObject* object = m_pkWorld->AddObject("VehicleObject");
        auto* vehicle = static_cast<CPhysicalVehicle*>(object);
        EXPECT_TRUE(vehicle->BuildFromTemplate(t, at));
        return vehicle;
    }

    CCommonCreator<CPhysicalObject, CPhysicalVehicle> m_kCreator{VoskString("VehicleObject")};
};
