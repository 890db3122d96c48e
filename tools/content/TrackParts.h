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
#include "engine/scene/NiTexturingProperty.h"
#include "engine/scene/NiVertexColorProperty.h"
#include "level/NiVoskChunkListStreamable.h"
#include "level/NiVoskWaypointsStreamable.h"
#include "level/ShadowSkin.h"

#include <algorithm>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace content::track {

// Rows of road geometry along a chunk.
inline constexpr float kRowStep = 25.0f;
inline constexpr float kBarrierPiece = 100.0f;
inline constexpr float kBarrierHeight = 16.0f, kBarrierThickness = 4.0f;
// The verges' collision floor reaches this far out beyond them over the land
// (the land keeps the road's plane there). The land's own floors begin where
// a whole cell of its grid is clear of the road and verges, so neither they
// nor their bounds lie under the road: a wheel ray on the road never meets
// them. The apron spans the widest cell that can touch the verges.
inline constexpr float kLandApron = 180.0f;

// A value worked out once per track design, kept for the program's life.
template <typename T, typename Make>
const T& PerDesign(std::map<const TrackDesign*, T>& cache, Make make)
{
    const TrackDesign* design = CurrentTrack().design;
    auto it = cache.find(design);
    if (it == cache.end())
        it = cache.emplace(design, make()).first;
    return it->second;
}

// The belt's shape, worked out once per design.
struct Belt {
    double straight = 0.0, wideAngle = 0.0, hairpinAngle = 0.0;
    NiPoint3 start, wideCentre, backStart, hairpinCentre;
};
const Belt& TheBelt();

NiPoint3 Normalised(const NiPoint3& v);

// Triangle lists grown vertex by vertex.
struct Mesh {
    std::vector<NiPoint3> positions;
    std::vector<NiPoint3> normals;
    std::vector<NiColorA> colours;
    std::vector<NiPoint2> uvs;
    std::vector<std::uint16_t> triangles;

    std::uint16_t Add(const NiPoint3& p, const NiPoint3& n, const NiColorA& c, const NiPoint2& uv)
    {
        positions.push_back(p);
        normals.push_back(n);
        colours.push_back(c);
        uvs.push_back(uv);
        return std::uint16_t(positions.size() - 1);
    }
    void Quad(std::uint16_t a, std::uint16_t b, std::uint16_t c, std::uint16_t d)
    {
        triangles.insert(triangles.end(), {a, b, c, a, c, d});
    }
    void Append(const Mesh& other)
    {
        const std::uint16_t base = std::uint16_t(positions.size());
        positions.insert(positions.end(), other.positions.begin(), other.positions.end());
        normals.insert(normals.end(), other.normals.begin(), other.normals.end());
        colours.insert(colours.end(), other.colours.begin(), other.colours.end());
        uvs.insert(uvs.end(), other.uvs.begin(), other.uvs.end());
        for (std::uint16_t i : other.triangles)
            triangles.push_back(std::uint16_t(base + i));
    }
    // The mesh as a shape; a collision floor's (not drawn) keeps its
    // corners' positions alone.
    NiPointer<NiTriShape> Shape(const std::string& name, bool drawn = true) const
    {
        const std::uint16_t count = std::uint16_t(positions.size());
        auto* p = new NiPoint3[count];
        std::copy(positions.begin(), positions.end(), p);
        NiPoint3* n = nullptr;
        NiColorA* c = nullptr;
        NiPoint2* t = nullptr;
        if (drawn) {
            n = new NiPoint3[count];
            c = new NiColorA[count];
            t = new NiPoint2[count];
            std::copy(normals.begin(), normals.end(), n);
            std::copy(colours.begin(), colours.end(), c);
            std::copy(uvs.begin(), uvs.end(), t);
        }
        auto* list = new std::uint16_t[triangles.size()];
        std::copy(triangles.begin(), triangles.end(), list);
        NiPointer<NiTriShape> shape =
            new NiTriShape(count, p, n, c, t, std::uint16_t(triangles.size() / 3), list);
        shape->SetName(name.c_str());
        return shape;
    }
};

// A text record for a scene object (nodes with text: MakeTextNode).
NiPointer<NiStringExtraData> Text(const std::string& text);

// Meshes and scenery.
NiPointer<NiMaterialProperty> Material(const NiColor& diffuse);
NiPointer<NiTexturingProperty> Texture(const char* file);
// Vertex colours standing for the ambient and diffuse colours.
NiPointer<NiVertexColorProperty> LitVertexColours();
// The text of a collision floor node: drawn by nothing, its triangles stored
// under the skin name.
std::string FloorText(const std::string& skin, const char* material);
// The baked light of the ground at a distance along the ring and across it.
NiColorA GroundLight(float s, float lateral);
NiPointer<NiTriShape> BoxShape(const std::string& name, const NiPoint3& half, const NiColorA& colour);
// A strip of ground along chunk i: rows along the road, a column at each
// lateral offset (banked plane, left to right), texture scales across and
// along.
Mesh GroundStrip(int chunk, const std::vector<float>& columns, float uScale, float vScale);
// The land's near strip beyond both verges of chunk i, kLandApron wide, at
// the land's height: part of the verges' collision floor.
Mesh LandApron(int chunk);
// Race chunk i: road, verges, barriers and floors.
NiPointer<NiNode> MakeChunk(int chunk);
// The land around the ring out past the far plane: drawn tiles, each with
// its collision floor ("GroundFloor...").
NiPointer<NiNode> MakeGround();
// The height of that land at a point seen from above (beside the road it is
// the road's plane carried on, under the road a little below it).
float GroundHeight(float x, float y);
// Landmarks and markers seen from everywhere.
NiPointer<NiNode> MakeScenery();
// The track's ambient light and sun, children of the root.
void AddLights(NiNode* root);
// Those lights light each node below the root that is there when called
// (the track's own), leaving out what the race hangs there later.
void LightTrackNodes(NiNode* root);
// The track's ambient colour and the sun's turn (it shines along its X axis):
// the race's sun light carries both to the cars.
inline const NiColor kTrackAmbient(0.45f, 0.45f, 0.5f);
NiMatrix3 SunRotation();

// Race data and stored records.
NiPointer<NiVoskWaypointsStreamable> MakeWaypoints();
NiPointer<NiVoskChunkListStreamable> MakeChunkList();
// The collision surfaces built ahead ("PhysicsRoot").
NiPointer<NiNode> MakePhysicsRoot(NiNode* root);
NiPointer<NiVoskShadowSkinStreamable> MakeStoredShadowSkin(const TrackScene& track);

} // namespace content::track
