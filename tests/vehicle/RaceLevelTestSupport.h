// Helpers of the tests that need a race level with physics: node texts
// parsed as the loader parses them, objects made through their types into a
// level, keyframed nodes, and car doubles driven through the track.
#pragma once

#include "app/scene/VoskNiSceneUtils.h"
#include "engine/NiEngineRegistration.h"
#include "engine/animation/AnimationTestSupport.h"
#include "engine/animation/NiKeyframeController.h"
#include "foundation/VoskIniFile.h"
#include "foundation/VoskIniFileSystem.h"
#include "level/EntityTestSupport.h"
#include "level/LevelTestSupport.h"
#include "level/RaceGameLevel.h"
#include "level/VoskGameObjectPhysics.h"
#include "support/EngineFileFixture.h"
#include "vehicle/core/Vehicle.h"
#include "vehicle/core/VehicleDriver.h"
#include "vehicle/player/AppHumanVehicleDriver.h"

#include <filesystem>
#include <string>

namespace trackside_test {

using entity_test::Make;
using entity_test::NodeText;

// A keyframe controller on the node moving it along X: x = t over [0, end].
inline NiKeyframeController* MoveAlongX(NiAVObject* node, float end)
{
    NiPointer<NiKeyframeData> data = new NiKeyframeData;
    data->ReplacePosKeys(animtest::LinearPositions({{0.0f, NiPoint3(0, 0, 0)}, {end, NiPoint3(end, 0, 0)}}),
                         2, KEYTYPE_LINEAR);
    auto* keys = new NiKeyframeController;
    keys->SetData(data);
    keys->SetTargetObject(node);
    return keys;
}

// A race level with physics over a temporary data folder ("file:" on it, as
// the game reads its files), with a floor, props and car doubles: cars with a
// box body driven along scripted paths, each with a driver in the level's
// driver lists.
class RaceLevelTest : public TempDirTest, protected entity_test::PhysicsLevelScene<CRaceGameLevel> {
protected:
    void SetUp() override
    {
        TempDirTest::SetUp();
        NiRegisterEngineClasses();
        UseEngineFileCreator();
        VfsShutdown();
        ASSERT_EQ(VfsAddPrefixDirectory("file:", "./"), 0);
        CloseSettingsFiles();
        StartLevel(new CRaceGameLevel(nullptr, 0));
    }
    void TearDown() override
    {
        StopLevel();
        CloseSettingsFiles();
        VfsShutdown();
        TempDirTest::TearDown();
    }
    // Settings files are cached by path across tests.
    static void CloseSettingsFiles()
    {
        for (const char* path : {"data/ini/bonus.ini", "track.ini", "Korvu04.ini"})
            CVoskIniFileSystem::CloseFile(path);
    }

    CRaceGameLevel* Level() { return m_spLevel.Get(); }

    // A node under the root (or the parent) at the point.
    NiNode* Node(const char* name, const std::string& text, const NiPoint3& at = NiPoint3(0, 0, 0),
                 NiNode* parent = nullptr)
    {
        NiNode* node = level_test::MakeNode(name, text.empty() ? nullptr : text.c_str(),
                                            parent ? parent : m_spRoot.Get());
        node->SetTranslate(at);
        m_spRoot->Update(0.0f, true);
        return node;
    }
    // The same with a cube of half-size h under it.
    NiNode* Cube(const char* name, const std::string& text, const NiPoint3& at, float h = 5.0f)
    {
        NiNode* node = Node(name, text, at);
        node->AttachChild(entity_test::MakeCubeShape(h));
        m_spRoot->Update(0.0f, true);
        return node;
    }
    // A large static floor at height 0.
    void Floor() { entity_test::AddFloor(m_spLevel.Get(), m_spRoot.Get(), 5000.0f, 0x20000); }
    CVoskGameObject* Make(CVoskGameObjectType* type, NiAVObject* node)
    {
        return entity_test::Make(m_spLevel.Get(), type, node);
    }

    // A car double at the point: a box body, a driver (human or not) in the
    // level's lists, the human-player flag as asked. The car object may be
    // given (a vehicle of a derived kind), else a plain vehicle.
    CVehicle* Car(const char* name, const NiPoint3& at, bool humanPlayer, bool humanDriver = false,
                  CVehicle* made = nullptr)
    {
        NiNode* node = Cube(name, "[Physics]\r\nfeed=box\r\nmass=1000\r\n", at, 10.0f);
        CVehicle* car = made ? made : new CVehicle(VoskString(name), nullptr);
        car->SetNode(node, 1);
        auto* physics = new CVoskGameObjectPhysics;
        car->SetPhysics(physics);
        CVoskRCPtr<CVoskIniFile> ini = NodeText(node);
        physics->Create(car, ini.Get(), m_spLevel.Get(), nullptr, 0x10000);
        car->SetHumanPlayer(humanPlayer);
        car->EnableDamage();
        m_spLevel->AddGameObject(car);
        CVehicleDriver* driver = humanDriver ? new CAppHumanVehicleDriver(VoskString("driver"), nullptr)
                                             : new CVehicleDriver(VoskString("driver"), nullptr);
        driver->SetVehicle(car);
        m_spLevel->AddGameObject(driver);
        return car;
    }
    // Puts the car (body and node) at the point.
    void Place(CVehicle* car, const NiPoint3& at)
    {
        if (CVoskGameObjectPhysics* physics = car->GetPhysics())
            if (CPhysicalObject* body = physics->GetPhysicalObject())
                body->BeamTo(at, NiMatrix3::IDENTITY);
        car->GetNode()->SetTranslate(at);
        car->GetNode()->Update(m_fTime, true);
    }
    // Runs the level's frames for the time.
    void Run(float seconds, float dt = 1.0f / 60.0f)
    {
        m_spLevel->SetPhysicsEnabled(true);
        for (float t = 0; t < seconds - 1e-4f; t += dt)
            Frame(dt);
    }
};

} // namespace trackside_test
