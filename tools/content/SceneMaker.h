// Builds the demo scene graph from the engine's own classes: a camera, a
// ground plane, lit and textured boxes, a strip, lines, lights, fog, sparks,
// textured maps, a texture effect and animated nodes with a keyframe manager
// that holds one inline sequence and one read from its own sequence file. The
// content maker saves both through the scene-file stream.
#pragma once

#include "engine/animation/NiSequence.h"
#include "engine/core/NiRefObject.h"
#include "engine/geometry/NiTriShape.h"
#include "engine/scene/NiNode.h"

#include <initializer_list>
#include <string>
#include <utility>
#include <vector>

namespace content {

struct DemoScene {
    NiPointer<NiNode> root;
    // The manager's sequence that the scene names by file: it is saved on its
    // own into the file it names.
    NiPointer<NiSequence> externalSequence;
};

// The external sequence's file, as the scene names it.
inline constexpr const char* kDemoSequenceFile = "data/nif/sway.kf";

DemoScene MakeDemoScene();

// Copies a scene file of the demo as version 4.1.0.16 of the format writes
// it: the oldest version that lays out the records of the demo's classes as
// the current one does.
bool WriteOlderSceneFile(const std::string& from, const std::string& to);

// A box between the corners lo and hi (corner i takes hi on x, y and z where
// bit 0, 1 and 2 of i is set), with the colours of its lower and upper
// corners or none, its faces turned outwards or, for a box seen from inside,
// inwards.
NiPointer<NiTriShape> MakeBoxShape(const char* name, const NiPoint3& lo, const NiPoint3& hi,
                                   const NiColorA* lower = nullptr, const NiColorA* upper = nullptr,
                                   bool inward = false);

// Gives the object a looping keyframe controller over (time in seconds,
// position) keys, from the first key's time to the last.
void AttachPositionKeys(NiAVObject* object, std::initializer_list<std::pair<float, NiPoint3>> keys);
void AttachPositionKeys(NiAVObject* object, const std::vector<std::pair<float, NiPoint3>>& keys);

// A node of the name, holding the text as its string extra data when the
// text is not empty, attached to parent when there is one.
NiPointer<NiNode> MakeTextNode(const std::string& name, const std::string& text = std::string(),
                               NiNode* parent = nullptr);

} // namespace content
