// Pieces the demo track's files share: the ring's shape, scene-node helpers,
// and the makers of the scene's parts (meshes and scenery in
// TrackMeshes.cpp, race data and stored records in TrackRaceData.cpp).
#pragma once

#include "SceneMaker.h"
#include "TrackMaker.h"

#include "engine/core/NiColor.h"
#include "engine/core/NiExtraData.h"
#include "engine/core/NiPoint3.h"
#include "engine/core/NiRefObject.h"
#include "engine/geometry/NiTriShape.h"
#include "engine/scene/NiMaterialProperty.h"
#include "engine/scene/NiNode.h"
#include "level/NiVoskChunkListStreamable.h"
#include "level/NiVoskWaypointsStreamable.h"
#include "level/ShadowSkin.h"

#include <string>

namespace content::track {

// Rows of road geometry along a chunk.
inline constexpr float kRowStep = 25.0f;
inline constexpr float kBarrierPiece = 100.0f;
inline constexpr float kBarrierHeight = 16.0f, kBarrierThickness = 4.0f;
// The chunk where the hill begins.
inline constexpr int kHillChunk = 12;

// The belt's shape, worked out once.
struct Belt {
    double straight = 0.0, wideAngle = 0.0, hairpinAngle = 0.0;
    NiPoint3 start, wideCentre, backStart, hairpinCentre;
};
const Belt& TheBelt();

NiPoint3 Normalised(const NiPoint3& v);

// A text record for a scene object (nodes with text: MakeTextNode).
NiPointer<NiStringExtraData> Text(const std::string& text);

// Meshes and scenery.
NiPointer<NiMaterialProperty> Material(const NiColor& diffuse);
// The baked light of the ground at a distance along the ring and across it.
NiColorA GroundLight(float s, float lateral);
NiPointer<NiTriShape> BoxShape(const std::string& name, const NiPoint3& half, const NiColorA& colour);
// Race chunk i: road, verges, barriers and floors.
NiPointer<NiNode> MakeChunk(int chunk);
// Landmarks and markers seen from everywhere.
NiPointer<NiNode> MakeScenery();
// The track's ambient light and sun.
void AddLights(NiNode* root);

// Race data and stored records.
NiPointer<NiVoskWaypointsStreamable> MakeWaypoints();
NiPointer<NiVoskChunkListStreamable> MakeChunkList();
// The collision surfaces built ahead ("PhysicsRoot").
NiPointer<NiNode> MakePhysicsRoot(NiNode* root);
NiPointer<NiVoskShadowSkinStreamable> MakeStoredShadowSkin(const TrackScene& track);

} // namespace content::track
