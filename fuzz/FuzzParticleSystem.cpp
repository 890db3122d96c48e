// The particle type's creation from a mutated node text, then a few simulated
// frames drawn into quads for a camera near the emitter. Input: the node text.
#include "FuzzCommon.h"

#include "app/scene/VoskNiScene.h"
#include "effects/ParticleNodes.h"
#include "effects/ParticleSystem.h"
#include "effects/ParticleSystemType.h"
#include "engine/render/NiCamera.h"
#include "engine/scene/NiNode.h"
#include "foundation/VoskIniFile.h"
#include "level/VoskGameLevel.h"

#include <cstdint>
#include <string>

// Builds a small level around one node, creates a particle system on it from the input used as
// settings text, and runs eight frames. The scene, the registered type and the updated node come
// first because Create is handed the node and the level. Each frame updates the level, then its
// passes, and only then tests the surviving systems against the camera.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size > 4096)
        return 0;
    const std::string text(reinterpret_cast<const char*>(data), size);
    {
        CVoskRCPtr<CVoskGameLevel> level(new CVoskGameLevel(false));
        NiPointer<NiNode> root = new NiNode;
        root->SetName("Scene Root");
        CVoskRCPtr<CVoskNiScene> scene(new CVoskNiScene);
        scene->SetRoot(root);
        level->SetScene(scene.Get());
        auto* type = new CParticleSystemType;
        level->RegisterGameObjectType(type);

        auto* node = new NiNode;
        node->SetName("fuzz");
        node->SetTranslate(NiPoint3(0, 0, 10));
        root->AttachChild(node);
        root->Update(0.0f, true);
        // The text goes in as a C string, so a zero byte in the input ends the settings there.
        CVoskRCPtr<CVoskIniFile> ini(new CVoskIniFakeFile(VoskString("node"), VoskString(text.c_str())));
        auto* system = static_cast<CParticleSystem*>(type->Create(node, ini.Get(), level.Get(), nullptr));
        if (system) {
            level->AddGameObject(system);
            FUZZ_CHECK(system->m_iMaximumNumber >= 0 &&
                       system->m_iMaximumNumber <= CParticleSystemType::kMaxParticles);
        }
        NiPointer<NiCamera> camera = new NiCamera;
        camera->SetFrustum({-0.5f, 0.5f, 0.375f, -0.375f, 1.0f, 2000.0f});
        // The node stands at (0, 0, 10), so the camera is 30 units from it at the same height.
        camera->SetTranslate(NiPoint3(-30.0f, 0.0f, 10.0f));
        camera->Update(0.0f);
        // The level deletes layers whose enable budget ran out: hold the head weakly.
        const CVoskGameObjectWeak head(system);
        float time = 0.0f;
        for (int frame = 0; frame < 8; ++frame) {
            time += 0.1f;
            CVoskGameFrameContext context;
            context.m_fTime = time;
            context.m_fDelta = 0.1f;
            context.m_pkLevel = level.Get();
            level->Update(context);
            level->UpdatePasses(context, 0);
            // The head is fetched again every frame, since either update may have deleted it; a
            // null head, also the case when Create gave nothing, skips the loop.
            for (auto* s = static_cast<CParticleSystem*>(head.Get()); s; s = s->GetNext())
                if (!s->IsMarkedForRemoval() && s->GetParticleNode())
                    s->TestVisibility(s->GetParticleNode(), camera);
        }
    }
    return 0;
}
