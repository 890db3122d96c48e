// Helpers of the particle tests: a level with the particle type registered,
// systems made from node texts, and frames run through the level.
#pragma once

#include "effects/ParticleNodes.h"
#include "effects/ParticleSystem.h"
#include "effects/ParticleSystemType.h"
#include "level/LevelTestSupport.h"
#include "level/VoskRandom.h"

#include <string>

namespace particle_test {

struct World {
    CVoskRCPtr<CVoskGameLevel> level = level_test::MakeLevel();
    CParticleSystemType* type = nullptr;
    float time = 0.0f;

    World()
    {
        // Particles draw from the project generator: each test starts it alike,
        // whatever ran before it in the process.
        VoskRandomGlobal().Seed(1);
        type = new CParticleSystemType;
        level->RegisterGameObjectType(type);
    }

    // The first system of the chain made for a node with that text (added to
    // the level), or null.
    CParticleSystem* Make(const std::string& text, const NiPoint3& at = NiPoint3(0.0f, 0.0f, 0.0f))
    {
        NiNode* node = level_test::MakeNode("emitter", nullptr, level->GetSceneRoot());
        node->SetTranslate(at);
        node->Update(0.0f);
        CVoskRCPtr<CVoskIniFile> ini(new CVoskIniFakeFile(VoskString("node"), VoskString(text.c_str())));
        auto* system = static_cast<CParticleSystem*>(type->Create(node, ini.Get(), level.Get(), nullptr));
        if (system)
            level->AddGameObject(system);
        return system;
    }

    // Runs one level frame; objects are visible (no visibility manager).
    void Step(float dt = 0.02f)
    {
        time += dt;
        const CVoskGameFrameContext context = level_test::Frame(level.Get(), time, dt);
        level->Update(context);
        level->UpdatePasses(context, 0);
    }
};

} // namespace particle_test
