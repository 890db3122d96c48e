// Helpers of the cop and target-goal tests: racers in a race level (plain
// drivers, one of them a human player's), and a cop driver with its own file.
#pragma once

#include "AITestSupport.h"

#include "ai/drivers/AppCopVehicleDriver.h"
#include "level/VoskRaceChunkVizMgr.h"

#include <string>

namespace ai_test {

// A human player's driver as the race level lists it.
class HumanLikeDriver : public CVehicleDriver {
public:
    HumanLikeDriver() : CVehicleDriver(VoskString("human"), nullptr) {}
    bool IsHuman() const override { return true; }
};

// A car that counts its respawns instead of moving (the level time of the
// last one is kept as a real respawn keeps it).
class CountingRespawnCar : public TestCar {
public:
    bool Respawn(std::int32_t waypoint, bool forward, bool racers) override
    {
        (void)waypoint;
        (void)forward;
        (void)racers;
        ++respawns;
        m_fLastRespawnTime = GetLevel() ? GetLevel()->GetFrameTime() : 0.0f;
        return true;
    }
    void SetLastRespawnTime(float t) { m_fLastRespawnTime = t; }
    int respawns = 0;
};

class CopFilesTest : public AIFilesTest {
protected:
    void TearDown() override
    {
        m_aDrivers.clear();
        CVoskIniFileSystem::PurgeUnused();
        for (const char* kind : {"AICopsFBI", "AICopChase"})
            for (const char* difficulty : {"_Easy", "_Normal", "_Hard"})
                CVoskIniFileSystem::CloseFile(
                    (std::string("data/ini/") + kind + difficulty + ".ini").c_str());
        AIFilesTest::TearDown();
    }

    // A racer's car at the point, heading (radians from +Y towards +X) and speed.
    TestCar* Racer(const NiPoint3& at, float heading = 0.0f, float speed = 0.0f, bool human = false)
    {
        CVehicleDriver* driver =
            human ? new HumanLikeDriver : new CVehicleDriver(VoskString("racer"), nullptr);
        TestCar* car = AddCar(driver, "racer");
        car->Pose(at, heading, speed);
        m_aDrivers.push_back(driver);
        return car;
    }
    CVehicleDriver* DriverOf(std::size_t i) const
    {
        return static_cast<CVehicleDriver*>(m_aDrivers[i].Get());
    }

    // A cop with its car at the point; the goals are not set up.
    CAppCopVehicleDriver* Cop(const NiPoint3& at, std::int32_t kind = 1, TestCar* car = nullptr)
    {
        auto* cop = new CAppCopVehicleDriver(VoskString("Cop0"), nullptr, 1, kind);
        if (car) {
            Level()->AddGameObject(car);
            cop->SetVehicle(car);
            Level()->AddGameObject(cop);
            CVoskRCPtr<CVehicleController> controller = new CVehicleController(car);
            controller->SetStrategy(new CVehicleControllerStrategy(controller.Get(), 0, 1, 0, 0));
            cop->SetController(controller.Get());
        } else {
            car = AddCar(cop, "cop");
        }
        car->Pose(at, 0.0f, 0.0f);
        return cop;
    }

    // A ring of race chunks for the level (the count the chase goals wrap by).
    void UseChunks(int count)
    {
        CVoskRCPtr<CVoskRaceChunkVizMgr> manager = new CVoskRaceChunkVizMgr(true, false);
        Level()->SetVizMgr(manager.Get(), 0);
        for (int i = 0; i < count; ++i)
            manager->GetChunkSystem()->AddChunk(NiPoint3(100.0f * static_cast<float>(i), 0, 0));
    }

    std::vector<CVoskGameObjectWeak> m_aDrivers;
};

} // namespace ai_test
