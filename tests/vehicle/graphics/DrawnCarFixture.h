// A car "Nobody" on the vehicle level whose graphics settings draw it with
// the model saved as data/vehicle/car.nif (its node "CAR"); a fixture picks
// the model by overriding DrawnModel.
#pragma once

#include "../VehicleLevelFixture.h"
#include "GraphicalVehicleFixture.h"

#include <filesystem>

class DrawnCarTest : public VehicleLevelTest {
protected:
    virtual NiPointer<NiNode> DrawnModel() { return gv_test::MakeCarModel(); }

    void SetUp() override
    {
        VehicleLevelTest::SetUp();
        NiRegisterEngineClasses();
        ResetGlobalVehicleOptions();
        RegisterGraphicalVehicleType(Level());
        std::filesystem::create_directories("data/vehicle");
        NiPointer<NiNode> model = DrawnModel();
        NiStream stream;
        stream.InsertObject(model);
        ASSERT_TRUE(stream.Save("file:data/vehicle/car.nif"));
        m_kFiles.WriteFile("data/vehicle/Nobody_0.ini", "[high]\ngraphicsinifilename=nobody_g.ini\n");
        m_kFiles.WriteFile("data/vehicle/nobody_g.ini", "[lod_0]\nlodfilename=car.nif\nlodnodename=CAR\n");
    }
    void TearDown() override
    {
        CVoskIniFileSystem::PurgeUnused();
        ResetGlobalVehicleOptions();
        VehicleLevelTest::TearDown();
    }
};
