// The demo car's shadow model: the file its [Lighting] "ShadowNif" names by
// default, whose "ShadowNode" holds two box-like parts (body and cabin) from
// which the shadow volume builds its convex caster.
#pragma once

#include "engine/core/NiRefObject.h"
#include "engine/scene/NiNode.h"

namespace content {

inline constexpr const char* kShadowModelFile = "data/nif/shadow.nif";

// A root holding "ShadowNode" with the parts "ShadowBody" and "ShadowCabin"
// (8 corners each, the car's own frame: forward +y, up +z).
NiPointer<NiNode> MakeShadowModel();

} // namespace content
