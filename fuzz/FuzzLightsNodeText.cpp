// Track lights made from a mutated node text: a "Corona" lamp with a light
// child (or two), a "Sun" node, or the sky box settings read from the text as
// a track ini file; then a few frames in which the coronas are drawn and
// their instances updated. Input: one byte choosing the kind, then the text.
#include "FuzzCommon.h"

#include "app/scene/VoskNiScene.h"
#include "effects/VoskGameObjectCorona.h"
#include "effects/VoskGameObjectSkyBox.h"
#include "effects/VoskGameObjectSun.h"
#include "effects/VoskNiCorona.h"
#include "effects/VoskNiRuntimeLightingManager.h"
#include "engine/render/NiCamera.h"
#include "engine/render/NiScreenPolygon.h"
#include "engine/scene/NiLight.h"
#include "engine/scene/NiNode.h"
#include "foundation/VoskIniFile.h"
#include "level/VoskGameLevel.h"

#include <cmath>
#include <cstdint>
#include <string>

// Builds a small scene with a light under one node, makes a single kind of light object from the
// text, then draws and updates for four frames. The lighting manager comes from a factory that
// must be installed before the level is constructed. The ray cast settings and that factory are
// global, so both are put back at the end, after the level is gone. The choice byte picks the kind
// and also supplies the option bits.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size < 1 || size > 4096)
        return 0;
    const std::uint8_t choice = data[0];
    const std::string text(reinterpret_cast<const char*>(data + 1), size - 1);
    // The low seven bits give a value from 0 to 127, and the same bits also take part in the
    // choice of kind below.
    CVoskNiCorona::SetRayCastSettings(false, float(choice & 0x7F));
    CVoskNiRuntimeLightingManager::InstallFactory();
    {
        CVoskRCPtr<CVoskGameLevel> level(new CVoskGameLevel(false));
        NiPointer<NiNode> root = new NiNode;
        root->SetName("Scene Root");
        CVoskRCPtr<CVoskNiScene> scene(new CVoskNiScene);
        scene->SetRoot(root);
        level->SetScene(scene.Get());
        auto* coronaType = new CVoskGameObjectCoronaType;
        auto* sunType = new CVoskGameObjectSunType;
        level->RegisterGameObjectType(coronaType);
        level->RegisterGameObjectType(sunType);
        auto* manager = dynamic_cast<CVoskNiRuntimeLightingManager*>(level->GetLightingManager());
        // Holds only if the level took its manager from the factory installed above; the frame
        // loop uses the pointer without another test.
        FUZZ_CHECK(manager != nullptr);

        CVoskRCPtr<CVoskIniFile> ini(new CVoskIniFakeFile(VoskString("node"), VoskString(text.c_str())));
        // An extra parent between root and node. The draw loop searches its children and
        // grandchildren, so it finds a corona beside the node as well as one inside it.
        auto* street = new NiNode;
        street->SetName("Street");
        root->AttachChild(street);
        auto* node = new NiNode;
        node->SetName("fuzz");
        node->SetTranslate(NiPoint3(50, 0, 10));
        street->AttachChild(node);
        auto* light = new NiPointLight;
        light->SetTranslate(NiPoint3(0, 0, 5));
        node->AttachChild(light);
        if (choice & 0x80)
            node->AttachChild(new NiSpotLight);
        root->Update(0.0f, true);

        // The whole byte takes part, option bits included. A choice of 195 gives 195 % 3 = 0, a
        // corona; bit 0x80 adds the spot light, bit 0x40 sets the last argument, and the ray cast
        // value is 67.
        switch (choice % 3) {
        case 0:
            if (CVoskGameObject* object =
                    coronaType->CreateCorona(node, ini.Get(), level.Get(), nullptr, (choice & 0x40) != 0)) {
                level->AddGameObject(object);
                // The first eight characters serve as the event; a shorter or empty text is passed
                // whole.
                object->HandleEvent(nullptr, VoskString(text.substr(0, 8).c_str()));
            }
            break;
        case 1:
            if (CVoskGameObject* object = sunType->Create(node, ini.Get(), level.Get(), nullptr))
                level->AddGameObject(object);
            break;
        default: {
            CVoskGameObjectSkyBoxType sky;
            // The choices that land here are 2, 5, 8, 11 and so on, whose low two bits are 2, 1, 0
            // and 3, so all four values are reached.
            sky.ReadTrackSettings(ini.Get(), choice & 3);
            FUZZ_CHECK(std::isfinite(sky.GetRotate()) && std::isfinite(sky.GetHeight()));
            FUZZ_CHECK(CVoskGameObjectSkyBoxType::CutToLastComponent(sky.GetFileName()).GetLength() <=
                       sky.GetFileName().GetLength());
            break;
        }
        }

        NiPointer<NiCamera> camera = new NiCamera;
        // One unit wide and 0.75 high, a 4:3 view, with the near plane at 1 and the far plane at
        // 2000.
        camera->SetFrustum({-0.5f, 0.5f, 0.375f, -0.375f, 1.0f, 2000.0f});
        camera->Update(0.0f);
        for (int frame = 0; frame < 4; ++frame) {
            root->Update(0.0f, true);
            for (unsigned int i = 0; i < street->GetArrayCount(); ++i) {
                NiAVObject* child = street->GetAt(i);
                if (auto* corona = NiDynamicCast<CVoskNiCorona>(child))
                    corona->Draw(camera);
                else if (auto* group = NiDynamicCast<NiNode>(child))
                    for (unsigned int j = 0; j < group->GetArrayCount(); ++j)
                        if (auto* inner = NiDynamicCast<CVoskNiCorona>(group->GetAt(j)))
                            inner->Draw(camera);
            }
            // The levels are 0, 0.4, 0.8 and 1.2, so the last frame goes past 1 while the alphas
            // checked below must still stay within 0 and 1.
            manager->AttachSunLevel(node, float(frame) * 0.4f);
            manager->RenderFrame(0.05f, camera);
            for (std::uint32_t k = 0; k < CVoskNiRuntimeLightingManager::kCoronaInstanceCount; ++k)
                if (CVoskNiCoronaInstance* instance = manager->GetCoronaInstance(k))
                    if (!instance->IsFree())
                        for (unsigned int v = 0; v < 4; ++v) {
                            const float alpha = instance->GetSprite()->GetColors()[v].a;
                            FUZZ_CHECK(!(alpha > 1.0f) && !(alpha < 0.0f));
                        }
        }
    }
    // Done after the block, so the level is destroyed while its factory is still installed.
    CVoskLevelLightingManager::SetFactory(nullptr);
    CVoskNiCorona::ForgetRayCastSettings();
    return 0;
}
