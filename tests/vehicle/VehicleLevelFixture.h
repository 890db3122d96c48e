// A level with a physics world and a flat floor in a temporary data folder
// without car files (cars take the built-in tuning), and a car model: a hull
// and four "VEHICLEwheel" nodes.
#pragma once

#include "level/EntityTestSupport.h"
#include "physics/FlatFloor.h"
#include "support/EngineFileFixture.h"
#include "vehicle/core/Vehicle.h"
#include "vehicle/physics/PhysicsDataLibrary.h"

// A car built from a model node (a hull and four wheel nodes) on a floor, in
// a temporary data folder without car files (built-in tuning).
class VehicleLevelTest : public entity_test::EntityLevelTest {
protected:
    using Files = EngineFiles;
    void SetUp() override
    {
        m_kFiles.SetUp();
        EntityLevelTest::SetUp();
        AddFlatFloor(World(), 5000.0f);
    }
    void TearDown() override
    {
        EntityLevelTest::TearDown();
        DestroyPhysicsDataLibrary();
        m_kFiles.TearDown();
    }

    // The model: a 32 x 60 x 8 hull and wheel nodes at the corners (one of
    // them below a sub-node, as modelling tools nest them).
    NiNode* MakeModel()
    {
        NiNode* model = level_test::MakeNode("Racer", "[Physics]\r\n", m_spRoot.Get());
        model->SetTranslate(NiPoint3(0, 0, 15));
        NiTriShape* hull = entity_test::MakeCubeShape(1.0f);
        for (std::uint16_t i = 0; i < 8; ++i) {
            NiPoint3& p = hull->GetModelData()->GetVertices()[i];
            p = NiPoint3(p.x * 16.0f, p.y * 30.0f, p.z * 4.0f);
        }
        model->AttachChild(hull);
        NiNode* rear = level_test::MakeNode("RearAxle", nullptr, model);
        rear->SetTranslate(NiPoint3(0, -22, 0));
        const char* names[4] = {"VEHICLEwheel_FL", "VEHICLEwheel_FR", "VehicleWheel_RL", "VEHICLEwheel_RR"};
        const NiPoint3 at[4] = {{-14, 22, -3}, {14, 22, -3}, {-14, 0, -3}, {14, 0, -3}};
        for (int i = 0; i < 4; ++i)
            level_test::MakeNode(names[i], nullptr, i < 2 ? model : rear)->SetTranslate(at[i]);
        m_spRoot->Update(0.0f, true);
        return model;
    }

    Files m_kFiles;

    // A car of the built-in tuning on the model, added to the level.
    CVehicle* MakeCar()
    {
        if (!m_pkType) {
            m_pkType = new CVehicleType;
            Level()->RegisterGameObjectType(m_pkType);
        }
        NiNode* model = MakeModel();
        CVoskRCPtr<CVoskIniFile> ini(new CVoskIniFakeFile(VoskString("Racer"), GetNodeUserText(model)));
        return m_pkType->CreateVehicle(model, VoskString("Nobody"), 0, Level(), nullptr, ini.Get());
    }

    CVehicleType* m_pkType = nullptr;
};
