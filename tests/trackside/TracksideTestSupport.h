// Helpers of the track-object tests: node texts parsed as the loader parses
// them, objects made through their types into a level, and keyframed nodes.
#pragma once

#include "app/scene/VoskNiSceneUtils.h"
#include "engine/animation/AnimationTestSupport.h"
#include "engine/animation/NiKeyframeController.h"
#include "foundation/VoskIniFile.h"
#include "level/LevelTestSupport.h"

#include <string>

namespace trackside_test {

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

} // namespace trackside_test
