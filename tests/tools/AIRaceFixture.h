// A race of computer drivers on a loaded demo track, stepped on a fixed clock
// (1/60 s frames) as the game's run state steps it: race cars made by name,
// each with an opponent driver, a controller and an automatic-gearbox
// strategy; player 1's car starts with its human driver and is handed to its
// autopilot. It records lap times from the cars' chunk progress, respawns,
// wheels on anything but road or verge, and control records that are not
// numbers.
#pragma once

#include "ai/drivers/AIVehicleDriverOpponent.h"
#include "foundation/VoskIniFileSystem.h"
#include "level/RaceGameLevel.h"
#include "level/VoskRaceChunkSystem.h"
#include "level/VoskRandom.h"
#include "level/VoskWaypointSystem.h"
#include "physics/PhysicalObject.h"
#include "physics/PhysicalSurface.h"
#include "vehicle/core/Vehicle.h"
#include "vehicle/core/VehicleController.h"
#include "vehicle/core/VehicleControllerStrategy.h"
#include "vehicle/core/VehicleDriver.h"
#include "vehicle/physics/PhysicalVehicle.h"
#include "vehicle/physics/VehicleCarSystem.h"
#include "vehicle/player/AppHumanVehicleDriver.h"
#include "vehicle/player/AppPlayerVehicle.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace ai_test {

// The AI's files for the demo cars: goal lists, handbrake, catch-up and each
// car's cornering table: class i (radius (2i)^2 scene units) corners at 4 i
// km/h (a lateral grip of about 3 m/s^2, which keeps the cars near their lane
// on the narrow demo road), planned braking at 3 m/s^2 (0.3 per scene unit),
// six waypoints looked ahead, steering undamped up to 100 m/s.
inline void WriteDemoAIFiles(const std::string& dir)
{
    std::filesystem::create_directories(dir + "/data/ini");
    auto write = [&](const char* name, const std::string& text) {
        std::ofstream(dir + "/data/ini/" + name, std::ios::binary) << text;
    };
    const std::string goals = "[Goals]\nCount=1\n0=Drive, 1.0\n[Handbrake]\nUse=1\nDurationSecs=0.3\n"
                              "MinSpeedKmph=90\n[GoalDrive]\nUseCatchup=1\n";
    std::string catchup;
    for (int i = 1; i <= 3; ++i)
        catchup += "[CatchupDifficulty" + std::to_string(i) + "]\nMaxChunksAhead=15\nMaxChunksBehind=10\n";
    // The default driver's goals stand under another section name, so the text is cut at
    // [Handbrake]: that drops [Goals] and keeps [Handbrake] and [GoalDrive].
    write("AI.INI", "[GoalsOfDefaultDriver]\nCount=1\n0=Drive, 1.0\n" +
                        goals.substr(goals.find("[Handbrake]")) + catchup +
                        "[Phantom]\nMaxSpeed=20.0\nMaxOffset=100.0\n");
    write("AIOpponent_Normal.ini", goals + catchup + "[General]\nName=Rival\n");
    write("AIAutoPilot.ini", goals + catchup + "[General]\nName=Pilot\n");
    std::string curves;
    for (const char* car : {"kestrel", "heron"}) {
        curves += std::string("[") + car + "]\nCurveSpeedCount=40\nCurveSpeedFactor=1.0\n";
        // The floor of 30 km/h holds for classes 0 to 7 (4 * 7 = 28); class 8 is the first above
        // it with 32, and class 39 ends the table at 156.
        for (int i = 0; i < 40; ++i)
            curves += "CurveSpeed" + std::to_string(i) + "=" + std::to_string(std::max(30, 4 * i)) + "\n";
        curves += "MaxDeceleration=-0.3\nWPLookAheadCount=6\nMaxStraightAheadDot=0.99\n"
                  "DampingMinSpeedForward=100\nDampingMinSpeedBackward=3\nDriveSystemType=1\n";
    }
    write("CurveData.INI", curves);
}

// Closes the AI files by the relative names they are opened under. Those names are the same in
// every test directory, so call this between races and before the directory goes. The list also
// names two cop files that WriteDemoAIFiles does not write.
inline void CloseAIFiles()
{
    CVoskIniFileSystem::PurgeUnused();
    for (const char* name : {"AI.INI", "CurveData.INI", "AIOpponent_Normal.ini", "AIAutoPilot.ini",
                             "AICopsFBI_Normal.ini", "AICopChase_Normal.ini"})
        CVoskIniFileSystem::CloseFile((std::string("data/ini/") + name).c_str());
}

// The vectors of times and counts are indexed like AIRace::cars; finishOrder holds those indices,
// first finisher first. nanRecords and boostFrames are summed over all cars, at most one per car
// and frame.
struct RaceResult {
    std::vector<std::vector<float>> lapTimes;
    std::vector<int> respawns;
    std::vector<int> offRoadFrames;
    std::vector<int> finishOrder;
    int nanRecords = 0;
    int boostFrames = 0;
    std::string trace;
};

class AIRace {
public:
    // Seeding comes before Build, so that draws made while the cars are built repeat from run to
    // run as well.
    AIRace(CRaceGameLevel* level, std::uint32_t seed) : level(level) { VoskRandomGlobal().Seed(seed); }

    // Call once, before Run. On false, error says why, and cars may hold those built so far.
    bool Build()
    {
        RegisterVehicleTypes(level);
        if (!level->FindType(VoskString("PlayerVehicle")))
            level->RegisterGameObjectType(new CAppPlayerVehicleType);
        auto* type = dynamic_cast<CVehicleType*>(level->FindType(VoskString("PlayerVehicle")));
        CVoskWaypointSystem* waypoints = level->GetWaypointSystem();
        // The last start below is waypoint 9, so ten waypoints are the least that will do.
        if (!type || !waypoints || waypoints->GetCount() < 10) {
            error = "no vehicle type or waypoints";
            return false;
        }
        // Player 1 behind on the right lane, the rivals ahead on both lanes.
        const std::uint32_t starts[3] = {3, 6, 9};
        // Each name must have a section in CurveData.INI, as the rivals load their settings by it.
        const char* names[3] = {"kestrel", "heron", "kestrel"};
        CVoskGameFrameContext context;
        context.m_pkLevel = level;
        for (int i = 0; i < 3; ++i) {
            CVehicleType::CCreateArgs args;
            args.m_sCarName = VoskString(names[i]);
            const CVoskGameObjectWaypoint* w = waypoints->GetAt(starts[i]);
            // The car faces the next waypoint; the height difference is removed first so that it
            // starts level on a slope.
            NiPoint3 forward = w->m_pkNext->m_kPosition - w->m_kPosition;
            forward.z = 0.0f;
            forward.Normalize();
            args.m_kPosition = w->m_kPosition + NiPoint3(0, 0, 6.0f);
            // Read in rows, the second column is the forward direction and the first is the
            // right-hand side. Forward (0, 1) gives the identity; forward (1, 0) gives the rows
            // (0, 1, 0), (-1, 0, 0), (0, 0, 1).
            args.m_kRotation = NiMatrix3(forward.y, forward.x, 0, -forward.x, forward.y, 0, 0, 0, 1);
            auto* car = dynamic_cast<CAppPlayerVehicle*>(type->CreateFromArgs(args, context));
            if (!car) {
                error = "car could not be built";
                return false;
            }
            car->GetRaceInfo().m_iLapsOfRace = 2;
            cars.push_back(car);
            // Player 1's car gets only a human driver here; its controller is made with the
            // autopilot after the loop, once all cars exist.
            if (i == 0) {
                car->GetRaceInfo().m_iPlayerNumber = 1;
                auto* human = new CAppHumanVehicleDriver(VoskString("Player1"), nullptr);
                human->SetVehicle(car);
                car->SetHumanPlayer(true);
                level->AddGameObject(human);
                continue;
            }
            auto* driver = new CAIVehicleDriverOpponent(VoskString::Format("Rival%d", i), nullptr, 1,
                                                        CAIVehicleDriverOpponent::KIND_OPPONENT);
            driver->SetVehicle(car);
            level->AddGameObject(driver);
            // Settings are loaded before the strategy is made, because the strategy's constructor
            // is passed the driver's m_iDriveSystemType.
            driver->LoadSettings(VoskString(names[i]));
            CVoskRCPtr<CVehicleController> controller = new CVehicleController(car);
            controller->SetStrategy(
                new CVehicleControllerStrategy(controller.Get(), 0, 1, 0, driver->m_iDriveSystemType));
            driver->SetController(controller.Get());
        }
        // The race's end for player 1 at once: its autopilot drives from the start.
        if (auto* human = dynamic_cast<CVehicleDriver*>(cars[0]->GetDriver())) {
            CAppAIAutoPilot* pilot = CAppAIAutoPilot::MakeFor(*cars[0], human->GetType());
            CVoskRCPtr<CVehicleController> controller = new CVehicleController(cars[0]);
            pilot->TakeOver(*level, human, *controller);
        }
        // The driver is asked for again because the takeover changes it. Without a driver the name
        // stays empty, which a caller can check.
        if (auto* pilot = dynamic_cast<CVehicleDriver*>(cars[0]->GetDriver()))
            autopilotName = pilot->GetName().GetChars();
        return true;
    }

    // A second of standing start (the rivals rev with the clutch open), then
    // the race until every car has driven the laps or the time is up.
    void Run(int laps, float maxSeconds)
    {
        // The level is updated with the race held but physics on, so the cars can settle from
        // their raised start positions.
        level->SetRaceRunning(0);
        level->SetPhysicsEnabled(true);
        float time = 0.0f;
        for (int frame = 0; frame < 60; ++frame) {
            time += 1.0f / 60.0f;
            level->Update(Context(time));
        }
        // Speed is sampled once, at the end of the standing second; the fastest car in either
        // direction counts.
        for (CAppPlayerVehicle* car : cars)
            standingStartDrift = std::max(standingStartDrift, std::fabs(car->GetSpeed()));
        level->SetRaceRunning(1);
        const std::size_t n = cars.size();
        // Only the per-car vectors are reset; finishOrder and the two totals go on from their old
        // values, so use a new AIRace for each race.
        result.lapTimes.assign(n, {});
        result.respawns.assign(n, 0);
        result.offRoadFrames.assign(n, 0);
        std::vector<int> start(n, 0);
        std::vector<bool> started(n, false), done(n, false);
        std::vector<NiPoint3> last(n);
        std::vector<float> lapStart(n, 0.0f);
        // Without a chunk system a lap is taken to be 12 chunks.
        const int chunks = RaceChunkSystemOf(level) ? RaceChunkSystemOf(level)->GetChunkCount() : 12;
        const float end = time + maxSeconds;
        for (int frame = 0; time < end; ++frame) {
            time += 1.0f / 60.0f;
            level->Update(Context(time));
            bool all = true;
            for (std::size_t i = 0; i < n; ++i) {
                CAppPlayerVehicle* car = cars[i];
                const ControlWeightsRecord& r = car->GetControlRecord();
                // One count per car and frame, however many of the four values are bad. Of the
                // brakes only the first is looked at.
                if (!std::isfinite(r.m_fSteering) || !std::isfinite(r.m_fThrottle) ||
                    !std::isfinite(r.m_fTurboAmount) || !std::isfinite(r.m_afBrake[0]))
                    ++result.nanRecords;
                if (r.m_fTurboAmount > 0.05f)
                    ++result.boostFrames;
                const NiPoint3 p = car->GetPosition();
                // More than 100 units in one frame would be over 6000 units a second, so it is
                // taken as a respawn, not driving. Frame 0 has no earlier position to compare
                // with.
                if (frame > 0 && (p - last[i]).Length() > 100.0f)
                    ++result.respawns[i];
                last[i] = p;
                const int progress = car->GetRaceInfo().m_iChunkProgress;
                // Progress is measured from its value in frame 1, so cars starting in different
                // chunks each drive a full lap.
                if (!started[i] && frame >= 1) {
                    start[i] = progress;
                    started[i] = true;
                }
                if (frame > 60)
                    CountOffRoad(i, frame);
                // Whole laps only: with 12 chunks and a start at 3, progress 14 gives 11 / 12 = 0,
                // 15 gives 1 and 27 gives 2.
                const int lapsDone = (progress - start[i]) / chunks;
                // A lap is recorded once, when the count first exceeds the times held; progress
                // falling back removes none. At most one lap is added per frame, and none after
                // the car is done.
                if (!done[i] && lapsDone > static_cast<int>(result.lapTimes[i].size())) {
                    // The first lap runs from time 0, so it includes the standing second.
                    result.lapTimes[i].push_back(time - lapStart[i]);
                    lapStart[i] = time;
                    if (static_cast<int>(result.lapTimes[i].size()) >= laps) {
                        done[i] = true;
                        // Cars finishing in the same frame are listed in index order.
                        result.finishOrder.push_back(static_cast<int>(i));
                    }
                }
                all = all && done[i];
            }
            // Checked after the loop over the cars, so finished cars are still watched for
            // respawns, bad values and road contact until the last one is done.
            if (all)
                break;
        }
    }

    CVoskGameFrameContext Context(float time) const
    {
        CVoskGameFrameContext context;
        context.m_fTime = time;
        context.m_fDelta = 1.0f / 60.0f;
        context.m_pkLevel = level;
        return context;
    }

    // Adds at most one frame per car, at the first wheel found off the road. A wheel touching
    // nothing is not counted, but one on an object without a surface is, as its empty name matches
    // neither prefix.
    void CountOffRoad(std::size_t i, int frame)
    {
        CPhysicalVehicle* vehicle = cars[i]->GetPhysicalVehicle();
        if (!vehicle || !vehicle->GetCarSystem())
            return;
        for (int w = 0; w < 4; ++w) {
            CPhysicalObject* hit = vehicle->GetCarSystem()->GetHitObject(w);
            CPhysicalSurface* surface = hit ? hit->GetSurface() : nullptr;
            const std::string name = surface ? surface->GetName().GetChars() : "";
            // rfind from position 0 tests for a prefix: "roadfloor2" passes, "oldroadfloor" does
            // not.
            if (hit && name.rfind("roadfloor", 0) != 0 && name.rfind("vergefloor", 0) != 0) {
                // Only a car's first such frame goes into the trace, which keeps the failure
                // message short.
                if (result.offRoadFrames[i]++ == 0)
                    result.trace += "car " + std::to_string(i) + " frame " + std::to_string(frame) + " on '" +
                                    name + "'; ";
                return;
            }
        }
    }

    CRaceGameLevel* level;
    // Index 0 is player 1's car, then the rivals. The pointers are not deleted here, so they must
    // not be used once the level is gone.
    std::vector<CAppPlayerVehicle*> cars;
    RaceResult result;
    std::string error;
    std::string autopilotName;
    float standingStartDrift = 0.0f;
};

} // namespace ai_test
