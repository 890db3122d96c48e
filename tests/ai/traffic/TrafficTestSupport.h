// Helpers of the traffic tests: a race level with physics, a floor and the
// types traffic cars are built through, in a temporary data folder holding
// a traffic car's files (settings, physics box, model with colour sets); a
// generated two-lane ring of race chunks (side 1 driven along the chunk
// numbers, side 0 the oncoming lane) and a human player's car on it.
#pragma once

#include "ai/AITestSupport.h"
#include "ai/traffic/AICheapTrafficVehicle.h"
#include "ai/traffic/AITrafficGenerator.h"
#include "ai/traffic/TrafficRing.h"
#include "app/scene/VoskNiScene.h"
#include "engine/NiEngineRegistration.h"
#include "engine/core/NiStream.h"
#include "level/LevelTestSupport.h"
#include "level/VoskRaceChunk.h"
#include "level/VoskRaceChunkSystem.h"
#include "level/VoskRaceChunkVizMgr.h"
#include "physics/GlobalPhysicsOptions.h"
#include "physics/PhysicalSurface.h"
#include "physics/PhysicalWorldManager.h"
#include "support/CubeShape.h"
#include "vehicle/core/GlobalVehicleOptions.h"
#include "vehicle/player/AppHumanVehicleDriver.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace traffic_test {

using Ring = traffic_ring::Ring;

class TrafficLevelTest : public ::testing::Test {
protected:
    using Files = EngineFiles;

    void SetUp() override
    {
        m_kFiles.SetUp();
        NiRegisterEngineClasses();
        ResetGlobalVehicleOptions();
        m_kSavedPhysics = GlobalPhysicsOptions::GetInstance();
        GlobalPhysicsOptions::GetInstance().m_fInitializeSimulationTime = 0.0f;
        VoskRandomGlobal().Seed(77);
        // The traffic box slides on a frictionless material; its side drag grips.
        std::filesystem::create_directories("data/ini");
        m_kFiles.WriteFile("data/ini/material.ini",
                           "[material1]\nname=trafficbox\nfriction=0\nelasticity=0.1\n");
        m_pkTraffic = new CAITrafficGenerator;
        m_spLevel = new CRaceGameLevel(m_pkTraffic, 0);
        m_spRoot = level_test::MakeNode("Scene Root");
        m_pkType = traffic_ring::SetUpLevel(m_spLevel.Get(), m_spRoot);
        WriteCar("sedan", 3);
    }
    void TearDown() override
    {
        m_spLevel.Release();
        m_spRoot = nullptr;
        m_pkCar = nullptr;
        CVoskIniFileSystem::PurgeUnused();
        ResetGlobalVehicleOptions();
        GlobalPhysicsOptions::GetInstance() = m_kSavedPhysics;
        m_kFiles.TearDown();
    }

    // A square floor of that half-size at height 0.
    void Floor(float half) { AddFlatFloor(m_spLevel->GetPhysicsWorld(), half); }

    // The files of a traffic car: "<car>_0.ini", its physics box (40 long,
    // 20 wide, mass 1000) and its model with that many colour sets.
    void WriteCar(const std::string& car, int colourSets, bool withBox = true)
    {
        std::filesystem::create_directories("data/vehicle");
        std::string settings = "[high]\ngraphicsinifilename=" + car + "_g.ini\n";
        if (withBox)
            settings += "[physics]\nphysicscheapfilename=" + car + "box.nif\n";
        m_kFiles.WriteFile("data/vehicle/" + car + "_0.ini", settings);
        std::string graphics = "[lod_0]\nlodfilename=" + car +
                               ".nif\n[colorsets]\nsetcount=" + std::to_string(colourSets) + "\n";
        for (int i = 0; i < colourSets; ++i)
            graphics += "[colorset_" + std::to_string(i) +
                        "]\narraycount=1\ncolor_1=" + std::to_string(i * 20) + ",0,0\n";
        m_kFiles.WriteFile("data/vehicle/" + car + "_g.ini", graphics);
        {
            NiPointer<NiNode> root = level_test::MakeNode((car + "Physics").c_str());
            NiNode* box = level_test::MakeNode(
                "TrafficBox",
                "[Physics]\r\nmass=1000\r\nmaterial=trafficbox\r\n[traffic]\r\nfront=15\r\n"
                "rear=-15\r\n",
                root);
            NiTriShape* shape = MakeCubeShape(1.0f);
            for (std::uint16_t i = 0; i < 8; ++i) {
                NiPoint3& p = shape->GetModelData()->GetVertices()[i];
                p = NiPoint3(p.x * 10.0f, p.y * 20.0f, p.z * 6.0f + 6.0f);
            }
            box->AttachChild(shape);
            root->Update(0.0f, true);
            NiStream stream;
            stream.InsertObject(root);
            ASSERT_TRUE(stream.Save(("file:data/vehicle/" + car + "box.nif").c_str()));
        }
        {
            NiPointer<NiNode> model = level_test::MakeNode(car.c_str());
            model->AttachChild(MakeCubeShape(8.0f));
            model->Update(0.0f, true);
            NiStream stream;
            stream.InsertObject(model);
            ASSERT_TRUE(stream.Save(("file:data/vehicle/" + car + ".nif").c_str()));
        }
        CVoskIniFileSystem::PurgeUnused();
    }

    // The track's settings as text.
    CVoskRCPtr<CVoskIniFile> TrackIni(const std::string& text)
    {
        return CVoskRCPtr<CVoskIniFile>(
            new CVoskIniFakeFile(VoskString("track.ini"), VoskString(text.c_str())));
    }

    // A two-lane ring (see traffic_ring::BuildRing); every waypoint allows
    // racers and traffic.
    Ring& BuildRing(std::int32_t chunks, float radius, std::int32_t stationsPerChunk = 4)
    {
        m_kRing = traffic_ring::BuildRing(m_spLevel.Get(), chunks, radius, stationsPerChunk,
                                          CVoskGameObjectWaypoint::WT_ALLOW_RACERS |
                                              CVoskGameObjectWaypoint::WT_ALLOW_TRAFFIC);
        return m_kRing;
    }

    // The human player's car on side 1 of the ring at the station, driving
    // along the chunk numbers at that speed (m/s), with its human driver.
    ai_test::TestCar* AddPlayer(float station, float speed)
    {
        m_pkCar = new ai_test::TestCar("player");
        m_spLevel->AddGameObject(m_pkCar);
        m_pkDriver = traffic_ring::AddHumanDriver(m_spLevel.Get(), m_pkCar, "Player1");
        MovePlayer(station, speed);
        return m_pkCar;
    }
    void MovePlayer(float station, float speed)
    {
        const std::int32_t stations = m_kRing.Stations();
        station = std::fmod(station + static_cast<float>(stations), static_cast<float>(stations));
        const NiPoint3 f = m_kRing.Forward(station);
        m_pkCar->Pose(m_kRing.At(station, 30.0f), std::atan2(f.x, f.y), speed);
        const auto k = static_cast<std::size_t>(static_cast<std::int32_t>(station + 0.5f) % stations);
        m_pkCar->SetCurrentWaypoint(m_kRing.waypoints[k][1]);
    }

    CVoskGameFrameContext Frame(float time, float delta = 1.0f / 60.0f) const
    {
        CVoskGameFrameContext context;
        context.m_fTime = time;
        context.m_fDelta = delta;
        context.m_pkLevel = m_spLevel.Get();
        return context;
    }

    // A pooled car built through the type (null when it cannot be).
    CAICheapTrafficVehicle* MakeCar(const char* name = "sedan", CVoskNiGeometryCache* cache = nullptr)
    {
        CheapTrafficCreateArgs args;
        args.m_sCarName = VoskString(name);
        args.m_spParentNode = m_spRoot;
        args.m_spGeometryCache = cache;
        CAICheapTrafficVehicle* car = CAICheapTrafficVehicleType::CreateFromLevel(args, Frame(0.0f));
        if (car) {
            m_spLevel->AddGameObject(car);
            car->Park();
        }
        return car;
    }

    Files m_kFiles;
    GlobalPhysicsOptions m_kSavedPhysics;
    CAITrafficGenerator* m_pkTraffic = nullptr;
    CVoskRCPtr<CRaceGameLevel> m_spLevel;
    NiPointer<NiNode> m_spRoot;
    CAICheapTrafficVehicleType* m_pkType = nullptr;
    Ring m_kRing;
    ai_test::TestCar* m_pkCar = nullptr;
    CAppHumanVehicleDriver* m_pkDriver = nullptr;
};

} // namespace traffic_test
