// Builds the demo scene graph from the engine's own classes: a ground plane,
// lit and textured boxes, a strip, lines, lights, fog and render-state
// properties. The content maker saves it through the scene-file stream.
#pragma once

#include "engine/core/NiRefObject.h"

class NiNode;

namespace content {

NiPointer<NiNode> MakeDemoScene();

} // namespace content
