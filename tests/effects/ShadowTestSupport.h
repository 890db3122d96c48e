// Shared pieces of the dynamic-shadow tests: a visibility manager that hands
// out one shadow-skin set, a ground skin builder, and a scene of an object
// whose moving node holds the caster node.
#pragma once

#include "effects/VoskNiRuntimeLightingManager.h"
#include "level/LevelTestSupport.h"
#include "level/ShadowSkin.h"
#include "level/VoskGameLevel.h"
#include "level/VoskGameLevelVizMgr.h"
#include "support/NullVizMgr.h"

#include <vector>

namespace shadow_test {

using namespace level_test;

// Answers every shadow-skin query with its one set (or nothing when empty).
class SkinVizMgr : public NullVizMgr {
public:
    SkinVizMgr() : NullVizMgr("Skin")
    {
        m_spSkin = new CShadowSkin;
        m_spSet = new CShadowSkinTriangles;
        m_spSet->SetSkin(m_spSkin.Get());
    }
    CVoskGameObjectVizInfo* CreateObjectVizData() override { return new CVoskGameObjectVizInfo; }
    std::int32_t GetShadowSkinTriangles(const NiPoint3&, const NiPoint3&, CShadowSkinTriangles** sets,
                                        std::int32_t& count, std::int32_t) override
    {
        ++m_iQueries;
        count = m_spSet->m_aTriangles.GetSize() ? 1 : 0;
        sets[0] = m_spSet.Get();
        return count ? 0 : -1;
    }

    // Appends a triangle to the skin and the set.
    void AddTriangle(const NiPoint3& a, const NiPoint3& b, const NiPoint3& c)
    {
        m_spSet->m_aTriangles.Add(static_cast<std::int32_t>(m_spSkin->m_aVertices.GetSize()));
        m_spSkin->m_aVertices.Add(a);
        m_spSkin->m_aVertices.Add(b);
        m_spSkin->m_aVertices.Add(c);
    }
    // A square of side 2 x half at height z, as two triangles.
    void AddGround(float half, float z)
    {
        AddTriangle(NiPoint3(-half, -half, z), NiPoint3(half, -half, z), NiPoint3(half, half, z));
        AddTriangle(NiPoint3(-half, -half, z), NiPoint3(half, half, z), NiPoint3(-half, half, z));
    }

    CVoskRCPtr<CShadowSkin> m_spSkin;
    CVoskRCPtr<CShadowSkinTriangles> m_spSet;
    int m_iQueries = 0;
};

// A level holding one object: root -> "Car" (the object's moving node) ->
// "Body" (the caster). The lighting manager sees the skin manager.
struct ShadowScene {
    ShadowScene()
    {
        level = MakeLevel();
        viz = new SkinVizMgr;
        type = new TraceType("Car", nullptr);
        level->RegisterGameObjectType(type);
        car = MakeNode("Car", nullptr, level->GetSceneRoot());
        body = MakeNode("Body", nullptr, car);
        object = static_cast<TraceObject*>(type->CreateObject(car, nullptr, level.Get(), nullptr));
        level->AddGameObject(object);
        object->SetVizRecord(new CVoskGameObjectVizInfo);
        manager = new CVoskNiRuntimeLightingManager(nullptr, viz.Get(), nullptr);
        MoveTo(NiPoint3(0, 0, 20));
    }
    ~ShadowScene() { delete manager; }

    void MoveTo(const NiPoint3& p)
    {
        car->SetTranslate(p);
        level->GetSceneRoot()->Update(0.0f, true);
    }
    // Starts a new level frame (the shadows test movement once per frame).
    void NextFrame(float time = 0.0f) { level->Update(Frame(level.Get(), time)); }

    CVoskRCPtr<CVoskGameLevel> level;
    CVoskRCPtr<SkinVizMgr> viz;
    TraceType* type = nullptr;
    NiNode* car = nullptr;
    NiNode* body = nullptr;
    TraceObject* object = nullptr;
    CVoskNiRuntimeLightingManager* manager = nullptr;
};

} // namespace shadow_test
