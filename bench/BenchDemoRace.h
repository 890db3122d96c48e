// Shared pieces of the benchmarks that race cars made by name on the demo
// track: the track loaded from the current folder as the race loads it, and
// a driver holding full throttle in a forward gear with a fixed steering.
#pragma once

#include "DataSet.h"
#include "TrackMaker.h"

#include "engine/core/VoskNiFileCreator.h"
#include "foundation/VoskFileProvider.h"

#include "foundation/VoskVfs.h"
#include "level/RaceGameLevel.h"
#include "level/VoskGameObjectPhysics.h"
#include "race/control/RaceTrackController.h"
#include "vehicle/core/Vehicle.h"
#include "vehicle/core/VehicleController.h"
#include "vehicle/core/VehicleControllerStrategy.h"
#include "vehicle/core/VehicleDriver.h"

#include <cstdio>
#include <filesystem>
#include <string>

// The demo track and its cars written by the content maker into a fresh
// folder, which becomes the current folder and the "file:" root. False, with
// the reason printed, when the maker fails.
inline bool MakeDemoTrackFolder(const std::filesystem::path& dir)
{
    std::filesystem::remove_all(dir);
    for (const char* folder : {"data/nif", "data/ini", "data/bitmaps", "data/sound"})
        std::filesystem::create_directories(dir / folder);
    std::filesystem::current_path(dir);
    static const bool s_bProvider = (VoskPushFileProvider(new CVoskNiFileCreator), true);
    (void)s_bProvider;
    VfsAddPrefixDirectory("file:", "./");
    std::string failed;
    content::MountOutput(dir.string());
    const bool made = content::MakeTrackAndCar(dir.string(), failed);
    if (!made)
        std::fprintf(stderr, "demo data: %s\n", failed.c_str());
    content::UnmountOutput();
    return made;
}

// The demo track read from the current folder (under "file:"), with the
// vehicle types registered and the collision groups handed out afresh.
inline CVoskRCPtr<CRaceTrackController> LoadDemoTrackSession()
{
    VfsShutdown();
    VfsAddPrefixDirectory("file:", "./");
    CRaceTrackController::SSettings settings;
    settings.m_kSceneFile = VoskString(content::kTrackSceneFile);
    settings.m_kTrackIniFile = VoskString(content::kTrackIniFile);
    CVoskRCPtr<CRaceTrackController> session = new CRaceTrackController(settings, nullptr);
    if (!session->LoadNow())
        std::fprintf(stderr, "track: %s\n", session->GetLoadError().GetChars());
    CRaceGameLevel* level = session->GetRaceLevel();
    RegisterVehicleTypes(level);
    ResetCollisionFlagAllocators(true);
    return session;
}

// Full throttle in a forward gear at a fixed steering.
class CBenchSteadyDriver : public CVehicleDriver {
public:
    explicit CBenchSteadyDriver(float steering)
        : CVehicleDriver(VoskString("driver"), nullptr), m_fSteering(steering)
    {
    }
    void UpdateRacing(const CVoskGameFrameContext&) override
    {
        CVehicleController* c = GetController();
        if (c->GetStrategy()->m_iGear < 2)
            c->SetGear(2);
        c->SetThrottle(1.0f);
        c->SetSteering(m_fSteering);
    }
    float m_fSteering;
};

// A steady driver for the car in the level; its controller strategy
// (automatic gearbox, ABS, drive split) writes the car's controls.
inline void AddSteadyDriver(CRaceGameLevel* level, CVehicle* car, float steering)
{
    auto* driver = new CBenchSteadyDriver(steering);
    level->AddGameObject(driver);
    driver->SetVehicle(car);
    CVoskRCPtr<CVehicleController> controller = new CVehicleController(car);
    controller->SetStrategy(new CVehicleControllerStrategy(controller.Get(), 0, 1, 0, 0));
    driver->SetController(controller.Get());
}

// One frame of the race level: time moves on by step.
inline void StepDemoRace(CRaceGameLevel* level, float& time, float step)
{
    CVoskGameFrameContext context;
    context.m_fTime = time += step;
    context.m_fDelta = step;
    context.m_pkLevel = level;
    level->Update(context);
}
