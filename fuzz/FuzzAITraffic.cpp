// The traffic generator over a mutated track file: the input is split at NUL
// bytes into the track's settings ([Traffic], [TrafficTypes]) and the
// traffic car's settings file. The generator reads them and builds its fleet
// (from a car whose physics box and model are written once), then a thousand
// frames of spawning and removal run around a scripted player car on a
// generated two-lane ring (driving the wrong way for a while, its driver
// gone at the end). The fleet never changes size, the road never holds more
// than the density, no car is placed within 2500 units of the player, and
// every pose stays a number.
#include "FuzzCommon.h"
#include "ai/traffic/AICheapTrafficVehicle.h"
#include "ai/traffic/AITrafficGenerator.h"
#include "ai/traffic/TrafficRing.h"
#include "app/scene/VoskNiScene.h"
#include "engine/NiEngineRegistration.h"
#include "engine/core/NiExtraData.h"
#include "engine/core/NiStream.h"
#include "engine/core/VoskNiFileCreator.h"
#include "foundation/VoskFileProvider.h"
#include "foundation/VoskIniFile.h"
#include "foundation/VoskIniFileSystem.h"
#include "level/LevelTestSupport.h"
#include "level/RaceGameLevel.h"
#include "level/VoskRaceChunk.h"
#include "level/VoskRaceChunkSystem.h"
#include "level/VoskRaceChunkVizMgr.h"
#include "level/VoskRandom.h"
#include "level/VoskWaypointSystem.h"
#include "physics/GlobalPhysicsOptions.h"
#include "physics/PhysicalSurface.h"
#include "physics/PhysicalWorldManager.h"
#include "support/CubeShape.h"
#include "vehicle/core/GlobalVehicleOptions.h"
#include "vehicle/player/AppHumanVehicleDriver.h"
#include "vehicle/player/AppPlayerVehicle.h"

#include <cmath>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace {

constexpr int kParts = 2;
// Paired by index with kDefaults. Each name serves both as the path below s_folder and as the key
// handed to the ini file system, so the two uses must stay the same.
const char* const kNames[kParts] = {"data/ini/track.ini", "data/vehicle/sedan_0.ini"};
// The default car file names sedanbox.nif and sedan_g.ini, which LLVMFuzzerInitialize writes;
// renaming one there means changing it here too.
const char* const kDefaults[kParts] = {
    "[Traffic]\nEnabled=1\nMaxDensity=4\n[TrafficTypes]\nCount=1\n0=sedan,4,12,18\n",
    "[physics]\nphysicscheapfilename=sedanbox.nif\n[high]\ngraphicsinifilename=sedan_g.ini\n"};
constexpr int kChunks = 24;
constexpr int kStationsPerChunk = 2;
// At this radius 2500 units is a chord of about 49 degrees, so the larger part of the ring lies
// far enough from the player for a car to be placed.
constexpr float kRadius = 3000.0f;

std::string s_folder;

void FuzzTrafficSave(NiNode* root, const char* file)
{
    // Brings the node tree up to date before the stream writes it out.
    root->Update(0.0f, true);
    NiStream stream;
    stream.InsertObject(root);
    stream.Save(file);
}

} // namespace

// Runs once per process, before the first input. What it writes stays the same for every input;
// the two files named in kNames are rewritten each time.
extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    VoskPushFileProvider(new CVoskNiFileCreator);
    NiRegisterEngineClasses();
    ResetGlobalVehicleOptions();
    GlobalPhysicsOptions::GetInstance().m_fInitializeSimulationTime = 0.0f;
    s_folder = FuzzDataFolder("traffic", "data/ini");
    // The folder has to exist before the vehicle files below, and later each input's sedan_0.ini,
    // can be written into it.
    std::filesystem::create_directories(s_folder + "/data/vehicle");
    // The material's name is what the box's "material=trafficbox" line below refers to.
    FuzzWriteFile(s_folder + "/data/ini/material.ini",
                  "[material1]\nname=trafficbox\nfriction=0\nelasticity=0.1\n");
    FuzzWriteFile(s_folder + "/data/vehicle/sedan_g.ini",
                  "[lod_0]\nlodfilename=sedan.nif\n[colorsets]\nsetcount=2\n[colorset_0]\narraycount=1\n"
                  "color_1=200,0,0\n[colorset_1]\narraycount=1\ncolor_1=0,0,200\n");
    NiPointer<NiNode> physics = level_test::MakeNode("SedanPhysics", nullptr, nullptr);
    level_test::MakeNode(
        "TrafficBox", "[Physics]\r\nmass=1000\r\nmaterial=trafficbox\r\n[traffic]\r\nfront=15\r\n", physics)
        ->AttachChild(MakeCubeShape(10.0f));
    FuzzTrafficSave(physics, "file:data/vehicle/sedanbox.nif");
    NiPointer<NiNode> model = level_test::MakeNode("sedan", nullptr, nullptr);
    model->AttachChild(MakeCubeShape(9.0f));
    FuzzTrafficSave(model, "file:data/vehicle/sedan.nif");
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    std::string parts[kParts];
    FuzzSplitParts(data, size, kDefaults, kParts, parts);
    for (int i = 0; i < kParts; ++i) {
        // The new text is written first, then the file of that name is closed and unused ones
        // purged, so that the reads below get this input's text and not a copy kept from the last
        // one.
        FuzzWriteFile(s_folder + "/" + kNames[i], parts[i]);
        CVoskIniFileSystem::CloseFile(kNames[i]);
    }
    CVoskIniFileSystem::PurgeUnused();
    // A fixed seed makes the same input replay the same thousand frames.
    VoskRandomGlobal().Seed(11);
    {
        // This inner block ends the life of the level and the track file before the last
        // PurgeUnused, so their references no longer hold files in use.
        auto* traffic = new CAITrafficGenerator;
        CVoskRCPtr<CRaceGameLevel> level = new CRaceGameLevel(traffic, 0);
        traffic_ring::SetUpLevel(level.Get(), level_test::MakeNode("Scene Root"));
        AddFlatFloor(level->GetPhysicsWorld(), 5000.0f);
        const traffic_ring::Ring ring = traffic_ring::BuildRing(
            level.Get(), kChunks, kRadius, kStationsPerChunk, CVoskGameObjectWaypoint::WT_ALLOW_TRAFFIC);
        const int stations = ring.Stations();
        auto* player = new traffic_ring::PlacedPlayer;
        level->AddGameObject(player);
        CAppHumanVehicleDriver* human = traffic_ring::AddHumanDriver(level.Get(), player, "human");

        CVoskRCPtr<CVoskIniFile> track;
        CVoskIniFileSystem::GetFile(track, kNames[0]);
        CVoskGameFrameContext context;
        context.m_pkLevel = level.Get();
        traffic->Initialize(track.Get(), context);
        // Counted once, right after Initialize. From here on cars may only move between the pool
        // and the road, so the sum is checked against this value every frame.
        const std::uint32_t fleet = traffic->GetPooledCount() + traffic->GetActiveCount();
        FUZZ_CHECK(fleet <= std::uint32_t(CAITrafficGeneratorBase::kMaxFleet));
        FUZZ_CHECK(traffic->GetMaxDensity() <= CAITrafficGeneratorBase::kMaxDensity);
        level->SetRaceRunning(1);

        std::map<CAICheapTrafficVehicle*, NiPoint3> before;
        float station = 0.0f;
        for (int frame = 1; frame <= 1000; ++frame) {
            // 25 m/s along side 1; frames 400 to 550 the wrong way round.
            const bool wrongWay = frame >= 400 && frame < 550;
            // In stations per frame: 25 m/s is 250 units a second at 10 units a metre, about 4.17
            // units a frame, divided by the arc between two stations. With 48 stations that arc is
            // about 393 units and the step about 0.0106.
            const float step = 250.0f / 60.0f / (6.2831853f * kRadius / static_cast<float>(stations));
            // fmod keeps the sign of its first argument, so a full round is added first; a
            // backward step from 0 then lands just below the station count, not below zero.
            station = std::fmod(station + (wrongWay ? -step : step) + static_cast<float>(stations),
                                static_cast<float>(stations));
            // Rounds to the nearest station; the remainder turns a rounded-up last station into 0.
            const int k = static_cast<int>(station + 0.5f) % stations;
            const NiPoint3 at = ring.At(station, 30.0f);
            // The radius turned a quarter turn, scaled by its length: at (3000, 0) it gives (0,
            // 1), the direction in which the station number grows.
            const NiPoint3 forward = NiPoint3(-at.y, at.x, 0.0f) * (1.0f / at.Length());
            player->Place(at, forward * (wrongWay ? -25.0f : 25.0f), ring.waypoints[k][1]);
            player->GetRaceInfo().m_bWrongWay = wrongWay;
            // The player's car stays and keeps moving, so frames 900 to 1000 run the generator
            // around a car without a driver.
            if (frame == 900)
                level->RemoveGameObject(human);
            context.m_fTime = static_cast<float>(frame) / 60.0f;
            context.m_fDelta = 1.0f / 60.0f;
            // The player is placed before the update, so the distance checks below measure from
            // the position the generator worked with in this frame.
            level->Update(context);

            FUZZ_CHECK(traffic->GetPooledCount() + traffic->GetActiveCount() == fleet);
            FUZZ_CHECK(static_cast<std::int32_t>(traffic->GetActiveCount()) <= traffic->GetMaxDensity());
            std::map<CAICheapTrafficVehicle*, NiPoint3> now;
            for (std::uint32_t i = 0; i < traffic->GetActiveCount(); ++i) {
                CAICheapTrafficVehicle* car = traffic->GetActive(i);
                FUZZ_CHECK(car && car->IsOnRoad());
                const NiPoint3 p = car->GetNode()->GetTranslate();
                FUZZ_CHECK(std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z));
                auto was = before.find(car);
                // A car counts as just placed if it was not on the road last frame, or if it moved
                // over 500 units, which catches one removed and placed again within a single
                // update. Other cars are exempt, since they may drive up to the player.
                if (was == before.end() || (was->second - p).Length() > 500.0f)
                    FUZZ_CHECK((p - at).Length() > 2500.0f);
                now[car] = p;
                // Nothing is rendered here, so nearby cars get the call that drawing would bring.
                if ((p - at).Length() < 1500.0f)
                    car->OnDrawn(context);
            }
            // Replaced, not merged: a car that left the road is forgotten and counts as newly
            // placed when it returns.
            before = now;
        }
    }
    CVoskIniFileSystem::PurgeUnused();
    return 0;
}
