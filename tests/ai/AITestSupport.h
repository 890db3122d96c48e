// Helpers of the AI tests: a temporary data folder with the AI's settings
// files, a race car whose pose, speeds and wheels a test sets, waypoint
// rings and lines, and a race level holding them.
#pragma once

#include "ai/goals/AIVehicleDriver.h"
#include "foundation/VoskIniFile.h"
#include "foundation/VoskIniFileReader.h"
#include "foundation/VoskIniFileSystem.h"
#include "foundation/VoskVfs.h"
#include "level/RaceGameLevel.h"
#include "level/VoskRandom.h"
#include "level/VoskWaypointSystem.h"
#include "support/EngineFileFixture.h"
#include "vehicle/FakeCarSystem.h"
#include "vehicle/core/VehicleController.h"
#include "vehicle/core/VehicleControllerStrategy.h"
#include "vehicle/physics/GOPhysicalVehicle.h"
#include "vehicle/physics/PhysicalVehicle.h"
#include "vehicle/physics/PhysicalVehicleTemplate.h"
#include "vehicle/player/AppPlayerVehicle.h"

#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

namespace ai_test {

class AdoptedPhysics : public CGOPhysicalVehicle {
public:
    void Adopt(CPhysicalVehicle* vehicle) { m_pkPhysicalObject = vehicle; }
};

// A race car whose physics is a scripted car system: top speed 180 km/h,
// pose, velocity and speed as the test sets them.
class TestCar : public CAppPlayerVehicle {
public:
    explicit TestCar(const char* name = "car") : CAppPlayerVehicle(VoskString(name), nullptr)
    {
        CPhysicalVehicleTemplate t;
        t.ApplyBuiltInValues();
        t.m_fMaxSpeed = 180.0f;
        system = new FakeCarSystem;
        physical = new CPhysicalVehicle;
        const float radii[4] = {0.5f, 0.5f, 0.5f, 0.5f};
        physical->BuildWithCarSystem(t, system, radii);
        auto* physics = new AdoptedPhysics;
        physics->Adopt(physical);
        SetPhysics(physics);
        m_pkVehiclePhysics = physics;
        SetInfoUpdateEnabled(false);
    }
    // Heading in radians from +Y towards +X (0 faces +Y); speed along it (m/s).
    void Pose(const NiPoint3& at, float heading, float speed)
    {
        m_kPosition = at;
        const float s = std::sin(heading), c = std::cos(heading);
        // Columns: right, forward, up.
        m_kRotation = NiMatrix3(c, s, 0, -s, c, 0, 0, 0, 1);
        m_kVelocity = NiPoint3(s, c, 0) * speed;
        m_kLocalVelocity = NiPoint3(0, speed, 0);
        m_fSpeed = speed;
    }
    void SetCurrentWaypoint(CVoskGameObjectWaypoint* w) { m_pkCurrentWaypoint = w; }
    void SetRotationForTest(const NiMatrix3& rotation) { m_kRotation = rotation; }
    void SetWheelsOnGround(bool on)
    {
        for (bool& c : system->contact)
            c = on;
        SVehicleControls controls;
        physical->UpdateDriving(controls, 0.0f);
    }
    // The car's own update would move nothing here.
    void Update(const CVoskGameFrameContext&) override {}

    FakeCarSystem* system = nullptr;
    CPhysicalVehicle* physical = nullptr;
};

// Waypoints for a level: a ring (counter-clockwise seen from above, centre at
// the origin) or a straight line along +Y; road side 1, racers allowed.
inline std::vector<CVoskGameObjectWaypoint*> MakeRing(std::int32_t count, float radius,
                                                      std::int32_t chunks = 1)
{
    std::vector<CVoskGameObjectWaypoint*> all(static_cast<std::size_t>(count));
    for (auto& w : all)
        w = new CVoskGameObjectWaypoint;
    for (std::int32_t i = 0; i < count; ++i) {
        CVoskGameObjectWaypoint* w = all[static_cast<std::size_t>(i)];
        const float a = 6.2831853f * static_cast<float>(i) / static_cast<float>(count);
        w->m_sNumber = static_cast<std::int16_t>(i);
        w->m_sChunk = static_cast<std::int16_t>(i * chunks / count);
        w->m_cRoad = 1;
        w->m_usFlags = CVoskGameObjectWaypoint::WT_ALLOW_RACERS | CVoskGameObjectWaypoint::WT_SPAWN_RACERS;
        w->m_kPosition = NiPoint3(radius * std::cos(a), radius * std::sin(a), 0.0f);
        w->m_pkNext = all[static_cast<std::size_t>((i + 1) % count)];
        w->m_pkPrev = all[static_cast<std::size_t>((i + count - 1) % count)];
    }
    for (CVoskGameObjectWaypoint* w : all)
        w->ComputeTurnRadii(nullptr);
    return all;
}

inline std::vector<CVoskGameObjectWaypoint*> MakeLine(std::int32_t count, float spacing)
{
    std::vector<CVoskGameObjectWaypoint*> all(static_cast<std::size_t>(count));
    for (auto& w : all)
        w = new CVoskGameObjectWaypoint;
    for (std::int32_t i = 0; i < count; ++i) {
        CVoskGameObjectWaypoint* w = all[static_cast<std::size_t>(i)];
        w->m_sNumber = static_cast<std::int16_t>(i);
        w->m_sChunk = 0;
        w->m_cRoad = 1;
        w->m_usFlags = CVoskGameObjectWaypoint::WT_ALLOW_RACERS;
        w->m_kPosition = NiPoint3(0.0f, spacing * static_cast<float>(i), 0.0f);
        w->m_pkNext = i + 1 < count ? all[static_cast<std::size_t>(i + 1)] : nullptr;
        w->m_pkPrev = i > 0 ? all[static_cast<std::size_t>(i - 1)] : nullptr;
    }
    for (CVoskGameObjectWaypoint* w : all)
        w->ComputeTurnRadii(nullptr);
    return all;
}

inline void Adopt(CVoskGameLevel* level, std::vector<CVoskGameObjectWaypoint*>& all)
{
    CVoskArray<CVoskGameObjectWaypoint*> array;
    for (CVoskGameObjectWaypoint* w : all)
        array.Add(w);
    level->GetWaypointSystem()->AdoptWaypoints(array);
}

// A data folder ("file:" on the test's folder) for the AI's settings files,
// a race level and the project generator seeded; the files are closed after
// each test (the file system caches them by path).
class AIFilesTest : public TempDirTest {
protected:
    void SetUp() override
    {
        TempDirTest::SetUp();
        UseEngineFileCreator();
        VfsShutdown();
        ASSERT_EQ(VfsAddPrefixDirectory("file:", "./"), 0);
        std::filesystem::create_directories(Dir() / "data" / "ini");
        VoskRandomGlobal().Seed(1234);
        m_spLevel = new CRaceGameLevel(nullptr, 0);
    }
    void TearDown() override
    {
        m_spLevel.Release();
        CVoskIniFileSystem::PurgeUnused();
        for (const char* name : {"AI.ini", "CurveData.INI", "AIOpponent_Easy.ini", "AIOpponent_Normal.ini",
                                 "AIOpponent_Hard.ini", "AIFugitive_Normal.ini", "AIAutoPilot.ini",
                                 "AICharacter0.ini", "AICharacter7.ini", "track.ini"})
            CVoskIniFileSystem::CloseFile((std::string("data/ini/") + name).c_str());
        VfsShutdown();
        TempDirTest::TearDown();
    }
    void Ini(const char* name, const std::string& text) { WriteFile(std::string("data/ini/") + name, text); }
    std::string ReadIni(const char* name) const { return ReadFile(std::string("data/ini/") + name); }
    // The settings file as the game holds it in memory (with the defaults its
    // readers added; the data set's file never gains them), "" when it is not
    // open.
    static std::string IniInMemory(const char* name)
    {
        const std::string path = std::string("data/ini/") + name;
        CVoskIniFileSystem* files = CVoskIniFileSystem::GetInstance();
        std::int32_t index = -1;
        if (!files->FindOpenFile(path.c_str(), &index))
            return std::string();
        CVoskIniStringWriter text;
        CVoskRCPtr<CVoskIniFile> file;
        CVoskIniFileSystem::OpenRef(file, path.c_str());
        return file.IsValid() && file->Write(text) ? std::string(text.GetData(), text.GetLength())
                                                   : std::string();
    }

    CRaceGameLevel* Level() const { return m_spLevel.Get(); }

    // A car in the level driven by the driver through a controller and a
    // strategy (automatic gearbox), the driver added to the level.
    TestCar* AddCar(CVehicleDriver* driver, const char* name = "car")
    {
        auto* car = new TestCar(name);
        m_spLevel->AddGameObject(car);
        driver->SetVehicle(car);
        m_spLevel->AddGameObject(driver);
        CVoskRCPtr<CVehicleController> controller = new CVehicleController(car);
        controller->SetStrategy(new CVehicleControllerStrategy(controller.Get(), 0, 1, 0, 0));
        driver->SetController(controller.Get());
        return car;
    }
    static CVehicleControllerStrategy& Controls(CVehicleDriver* driver)
    {
        return *driver->GetController()->GetStrategy();
    }
    CVoskGameFrameContext Context(float time, float delta = 1.0f / 60.0f) const
    {
        CVoskGameFrameContext context;
        context.m_fTime = time;
        context.m_fDelta = delta;
        context.m_pkLevel = m_spLevel.Get();
        return context;
    }

    CVoskRCPtr<CRaceGameLevel> m_spLevel;
};

} // namespace ai_test
