// Breaks the loops of counted links that a loaded scene may hold and that
// letting its roots go does not release, as whoever lets such a scene go does
// first: a camera naming an ancestor as its scene, and a controller chain that
// holds its own owner (through a sequence or a flip-book's textures).
#pragma once

#include "engine/animation/NiTextureControllers.h"
#include "engine/core/NiObjectNET.h"
#include "engine/render/NiCamera.h"
#include "engine/scene/NiAVObject.h"
#include "engine/scene/NiNode.h"
#include "engine/scene/NiTexturingProperty.h"
#include "engine/scene/NiTimeController.h"

#include <unordered_set>
#include <vector>

namespace sceneloops {

// Cameras below the roots lose their scenes, and the chains of every object
// reached through children, scenes, properties and textures are cut, each
// controller forgetting its target first.
inline void Release(const std::vector<NiPointer<NiObject>>& roots)
{
    std::vector<NiPointer<NiObject>> pending(roots.begin(), roots.end());
    std::unordered_set<NiObject*> seen;
    std::vector<NiPointer<NiObjectNET>> chained;
    while (!pending.empty()) {
        NiPointer<NiObject> object = pending.back();
        pending.pop_back();
        if (!object || !seen.insert(object).second)
            continue;
        if (auto* camera = NiDynamicCast<NiCamera>(object.Get())) {
            pending.push_back(camera->GetScene());
            camera->SetScene(nullptr);
        }
        if (auto* node = NiDynamicCast<NiNode>(object.Get())) {
            for (unsigned int c = 0; c < node->GetArrayCount(); ++c)
                pending.push_back(node->GetAt(c));
        }
        if (auto* av = NiDynamicCast<NiAVObject>(object.Get())) {
            const NiAVObject::PropertyList& properties = av->GetPropertyList();
            for (NiTListIterator pos = properties.GetHeadPos(); pos;)
                pending.push_back(properties.GetNext(pos).Get());
        }
        if (auto* texturing = NiDynamicCast<NiTexturingProperty>(object.Get())) {
            for (unsigned int m = 0; m < texturing->GetMaps().GetSize(); ++m) {
                if (NiTexturingProperty::Map* map = texturing->GetMaps().GetAt(m))
                    pending.push_back(map->GetTexture());
            }
        }
        if (auto* net = NiDynamicCast<NiObjectNET>(object.Get())) {
            chained.push_back(net);
            for (NiTimeController* c = net->GetControllers(); c; c = c->GetNext()) {
                if (auto* flip = NiDynamicCast<NiFlipController>(c)) {
                    for (unsigned int t = 0; t < flip->GetTextureCount(); ++t)
                        pending.push_back(flip->GetTextureAt(t));
                }
            }
        }
    }
    for (const NiPointer<NiObjectNET>& net : chained) {
        for (NiTimeController* c = net->GetControllers(); c; c = c->GetNext())
            c->ForgetTarget(net);
    }
    std::vector<NiPointer<NiTimeController>> controllers;
    for (const NiPointer<NiObjectNET>& net : chained) {
        for (NiTimeController* c = net->GetControllers(); c; c = c->GetNext())
            controllers.push_back(c);
        net->SetControllers(nullptr);
    }
    for (const NiPointer<NiTimeController>& c : controllers)
        c->SetNext(nullptr);
}

} // namespace sceneloops
