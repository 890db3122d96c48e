// A level with a physics world, a floor and cube nodes for the entity,
// phantom and prop tests.
#pragma once

#include "app/scene/VoskNiScene.h"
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

// The node's own text as the loader hands it to a type.
inline CVoskRCPtr<CVoskIniFile> NodeText(NiAVObject* node)
{
    return CVoskRCPtr<CVoskIniFile>(new CVoskIniFakeFile(VoskString(node->GetName()), GetNodeUserText(node)));
}

// Creates the node's object through the type (registered with the level on
// first use) and adds it to the level.
inline CVoskGameObject* Make(CVoskGameLevel* level, CVoskGameObjectType* type, NiAVObject* node)
{
    if (!type->GetLevel())
        level->RegisterGameObjectType(type);
    CVoskRCPtr<CVoskIniFile> ini = NodeText(node);
    CVoskGameObject* object = type->Create(node, ini.Get(), level, nullptr);
    if (object)
        level->AddGameObject(object);
    return object;
}

// A static floor at height 0 reaching half from the origin each way, under
// the root, made through a floor type of its own with the flags.
inline FlaggedPhysicsType* AddFloor(CVoskGameLevel* level, NiNode* root, float half, std::uint32_t flags)
{
    NiNode* node = level_test::MakeNode("Floor", "[Physics]\r\nfeed=triangles\r\ntype=floor\r\n", root);
    auto* points = new NiPoint3[4]{{-half, -half, 0}, {half, -half, 0}, {half, half, 0}, {-half, half, 0}};
    auto* list = new std::uint16_t[6]{0, 1, 2, 0, 2, 3};
    node->AttachChild(new NiTriShape(4, points, nullptr, nullptr, nullptr, 2, list));
    root->Update(0.0f, true);
    auto* type = new FlaggedPhysicsType("FloorPhysics", flags);
    Make(level, type, node);
    return type;
}

// The level under test over a scene of its own root, with the physics
// options saved (and no simulation ahead of the first frame); StopLevel
// puts them back.
template <class TLevel>
class PhysicsLevelScene {
protected:
    void StartLevel(TLevel* level)
    {
        m_kSaved = GlobalPhysicsOptions::GetInstance();
        GlobalPhysicsOptions::GetInstance().m_fInitializeSimulationTime = 0.0f;
        m_spRoot = level_test::MakeNode("Scene Root");
        m_spLevel = level;
        CVoskRCPtr<CVoskNiScene> scene(new CVoskNiScene);
        scene->SetRoot(m_spRoot);
        m_spLevel->SetScene(scene.Get());
        m_spLevel->LoadMaterials();
    }
    void StopLevel()
    {
        m_spLevel.Release();
        m_spRoot = nullptr;
        GlobalPhysicsOptions::GetInstance() = m_kSaved;
    }
    // One frame of the level with physics.
    void Frame(float dt = 1.0f / 60.0f)
    {
        m_spLevel->SetPhysicsEnabled(true);
        m_fTime += dt;
        m_spLevel->Update(level_test::Frame(m_spLevel.Get(), m_fTime, dt));
    }

    NiPointer<NiNode> m_spRoot;
    CVoskRCPtr<TLevel> m_spLevel;
    GlobalPhysicsOptions m_kSaved;
    float m_fTime = 0.0f;
};

class EntityLevelTest : public ::testing::Test, protected PhysicsLevelScene<CVoskGameLevel> {
protected:
    void SetUp() override { StartLevel(new CVoskGameLevel(true)); }
    void TearDown() override { StopLevel(); }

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
        return entity_test::Make(m_spLevel.Get(), type, node);
    }

    // A large static floor at height 0.
    void Floor() { m_pkFloorType = AddFloor(m_spLevel.Get(), m_spRoot.Get(), 500.0f, 0x800); }

    void Run(float seconds, float dt = 1.0f / 60.0f)
    {
        for (float t = 0; t < seconds; t += dt)
            Frame(dt);
    }

    CVoskGameObjectWithPhysicsType* m_pkFloorType = nullptr;
};

} // namespace entity_test
