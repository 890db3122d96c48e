// Helpers of the node-effect tests: a level with the effect types registered,
// effects made from node texts under the scene root, frames run through the
// level, a controller that records the times it is run at, a recording
// visibility manager and a recording glowable object.
#pragma once

#include "effects/Effect.h"
#include "effects/GlowableObjectInterface.h"
#include "engine/render/NiCamera.h"
#include "engine/scene/NiTimeController.h"
#include "level/LevelTestSupport.h"
#include "level/VoskGameLevelVizMgr.h"
#include "support/NullVizMgr.h"

#include <string>
#include <vector>

namespace effect_test {

inline CVoskRCPtr<CVoskIniFile> Ini(const std::string& text)
{
    return CVoskRCPtr<CVoskIniFile>(new CVoskIniFakeFile(VoskString("node"), VoskString(text.c_str())));
}

// Records the times the node update runs it at.
class RecordingController : public NiTimeController {
public:
    void UpdateAtTime(float time) override { times.push_back(time); }
    bool AcceptsTarget(NiObjectNET*) const override { return true; }
    NiObject* CreateCopy() override { return new RecordingController; }
    std::vector<float> times;
};

// Counts cones; registers nothing.
class RecordingVizMgr : public NullVizMgr {
public:
    RecordingVizMgr() : NullVizMgr("test") {}
    CEffectCone* CreateEffectCone(CVoskRC* effect) override
    {
        ++created;
        return CVoskGameLevelVizMgr::CreateEffectCone(effect);
    }
    void DestroyEffectCone(CEffectCone* cone) override
    {
        ++destroyed;
        CVoskGameLevelVizMgr::DestroyEffectCone(cone);
    }
    int created = 0;
    int destroyed = 0;
};

class RecordingGlowable : public CGlowableObjectInterface {
public:
    void SetGeometry(NiGeometry* g) override { geometry = g; }
    void SetOn(bool value) override
    {
        on = value;
        ++switches;
    }
    NiGeometry* geometry = nullptr;
    bool on = false;
    int switches = 0;
};

struct World {
    CVoskRCPtr<CVoskGameLevel> level;
    float time = 0.0f;

    explicit World(const CEffectPhysicsRecord* physics = nullptr, CVoskRCPtr<CVoskGameLevel> withLevel = {})
        : level(withLevel.IsValid() ? withLevel : level_test::MakeLevel())
    {
        CEffect::RegisterTypes(level.Get(), physics);
    }

    // A node under the parent (the scene root by default).
    NiNode* Node(const char* name, const std::string& text = "", NiNode* parent = nullptr)
    {
        return level_test::MakeNode(name, text.empty() ? nullptr : text.c_str(),
                                    parent ? parent : level->GetSceneRoot());
    }

    // The effect of the type made for the node (its text parsed as the
    // loader does) and added to the level, or null.
    template <class T = CEffect>
    T* Make(const char* type, NiAVObject* node, const std::string& text)
    {
        CVoskRCPtr<CVoskIniFile> ini = Ini(text);
        CVoskGameObjectType* found = level->FindType(VoskString(type));
        if (!found)
            return nullptr;
        CVoskGameObject* object = found->Create(node, ini.Get(), level.Get(), nullptr);
        if (object)
            level->AddGameObject(object);
        return dynamic_cast<T*>(object);
    }

    // One level frame.
    void Step(float dt = 0.1f)
    {
        time += dt;
        const CVoskGameFrameContext context = level_test::Frame(level.Get(), time, dt);
        level->Update(context);
        level->UpdatePasses(context, 0);
    }
};

} // namespace effect_test
