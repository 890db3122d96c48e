// A level with a physics world, a floor and cube nodes for the entity,
// phantom and prop tests.
#pragma once

#include "app/scene/VoskNiSceneUtils.h"
#include "engine/geometry/NiTriShape.h"
#include "foundation/VoskIniFile.h"
#include "level/LevelTestSupport.h"
#include "level/VoskGameObjectWithPhysics.h"
#include "physics/GlobalPhysicsOptions.h"
#include "physics/PhysicalObject.h"
#include "physics/PhysicalWorldManager.h"
#include "support/CubeShape.h"

#include <gtest/gtest.h>

namespace entity_test {

using ::MakeCubeShape;

// Bodies of equal flags words share a no-collision group and never collide:
// test types give their bodies distinct flags.
class FlaggedPhysicsType : public CVoskGameObjectWithPhysicsType {
public:
    FlaggedPhysicsType(const char* name, std::uint32_t flags)
        : CVoskGameObjectWithPhysicsType(VoskString(name)), m_uiFlags(flags)
    {
    }
    std::uint32_t GetPhysicsFlags() const override { return m_uiFlags; }
    std::uint32_t m_uiFlags;
};

class EntityLevelTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_kSaved = GlobalPhysicsOptions::GetInstance();
        GlobalPhysicsOptions::GetInstance().m_fInitializeSimulationTime = 0.0f;
        m_spRoot = level_test::MakeNode("Scene Root");
        m_spLevel = new CVoskGameLevel(true);
        CVoskRCPtr<CVoskNiScene> scene(new CVoskNiScene);
        scene->SetRoot(m_spRoot);
        m_spLevel->SetScene(scene.Get());
        m_spLevel->LoadMaterials();
    }
    void TearDown() override
    {
        m_spLevel.Release();
        m_spRoot = nullptr;
        GlobalPhysicsOptions::GetInstance() = m_kSaved;
    }

    CVoskGameLevel* Level() { return m_spLevel.Get(); }
    CPhysicalWorldManager* World() { return m_spLevel->GetPhysicsWorld(); }

    // A node under the root (or parent) at the position with a cube of half-size h.
    NiNode* Cube(const char* name, const std::string& text, const NiPoint3& at, float h = 5.0f,
                 NiNode* parent = nullptr)
    {
        NiNode* node = level_test::MakeNode(name, text.c_str(), parent ? parent : m_spRoot.Get());
        node->SetTranslate(at);
        node->AttachChild(MakeCubeShape(h));
        m_spRoot->Update(0.0f, true);
        return node;
    }

    // Creates the object of the node through the type and adds it to the level.
    CVoskGameObject* Make(CVoskGameObjectType* type, NiAVObject* node)
    {
        if (!type->GetLevel())
            m_spLevel->RegisterGameObjectType(type);
        CVoskRCPtr<CVoskIniFile> ini(
            new CVoskIniFakeFile(VoskString(node->GetName()), GetNodeUserText(node)));
        CVoskGameObject* object = type->Create(node, ini.Get(), m_spLevel.Get(), nullptr);
        if (object)
            m_spLevel->AddGameObject(object);
        return object;
    }

    // A large static floor at height 0.
    void Floor()
    {
        NiNode* node = level_test::MakeNode("Floor", nullptr, m_spRoot.Get());
        auto* points = new NiPoint3[4]{{-500, -500, 0}, {500, -500, 0}, {500, 500, 0}, {-500, 500, 0}};
        auto* list = new std::uint16_t[6]{0, 1, 2, 0, 2, 3};
        node->AttachChild(new NiTriShape(4, points, nullptr, nullptr, nullptr, 2, list));
        node->AddExtraData(new NiStringExtraData("[Physics]\r\nfeed=triangles\r\ntype=floor\r\n"));
        m_spRoot->Update(0.0f, true);
        m_pkFloorType = new FlaggedPhysicsType("FloorPhysics", 0x800);
        Make(m_pkFloorType, node);
    }

    void Run(float seconds, float dt = 1.0f / 60.0f)
    {
        m_spLevel->SetPhysicsEnabled(true);
        for (float t = 0; t < seconds; t += dt) {
            m_fTime += dt;
            m_spLevel->Update(level_test::Frame(m_spLevel.Get(), m_fTime, dt));
        }
    }

    NiPointer<NiNode> m_spRoot;
    CVoskRCPtr<CVoskGameLevel> m_spLevel;
    CVoskGameObjectWithPhysicsType* m_pkFloorType = nullptr;
    GlobalPhysicsOptions m_kSaved;
    float m_fTime = 0.0f;
};

} // namespace entity_test
