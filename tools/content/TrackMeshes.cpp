// The demo track's meshes and scenery: the chunks' road, verges, barriers and
// floors, the landmarks, and the lights (see TrackParts.h).
#include "TrackParts.h"
#include "TrackRace.h"

#include "TrackLights.h"
#include "TrackLook.h"
#include "TrackObjects.h"
#include "app/scene/2DShape.h"
#include "engine/core/NiExtraData.h"
#include "engine/core/NiMath.h"
#include "engine/geometry/NiTriShape.h"
#include "engine/geometry/NiTriShapeData.h"
#include "engine/scene/NiLight.h"
#include "engine/scene/NiMaterialProperty.h"
#include "engine/scene/NiTexturingProperty.h"
#include "engine/scene/NiVertexColorProperty.h"
#include "engine/scene/NiZBufferProperty.h"
#include "engine/texture/NiSourceTexture.h"
#include "level/NiVoskChunkListStreamable.h"
#include "level/NiVoskWaypointsStreamable.h"
#include "level/ShadowSkin.h"
#include "level/VoskRaceChunk.h"
#include "level/VoskRaceChunkSystem.h"
#include "level/VoskWaypointSystem.h"
#include "physics/NiVoskPhysicsStreamable.h"
#include "physics/PhysicalSurface.h"
#include "physics/PhysicsRay.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>

namespace content::track {

NiPointer<NiStringExtraData> Text(const std::string& text) { return new NiStringExtraData(text.c_str()); }

// A box between two points of the ground (a wall piece): its base runs from a
// to b, thickness across, height up.
void AddWall(Mesh& mesh, const NiPoint3& a, const NiPoint3& b, const NiPoint3& across, const NiPoint3& up,
             const NiColorA& colour)
{
    const NiPoint3 h = across * (kBarrierThickness * 0.5f);
    const NiPoint3 corners[8] = {a - h, b - h, b + h, a + h, a - h + up, b - h + up, b + h + up, a + h + up};
    const int faces[6][4] = {{0, 1, 5, 4}, {2, 3, 7, 6}, {1, 2, 6, 5},
                             {3, 0, 4, 7}, {4, 5, 6, 7}, {3, 2, 1, 0}};
    const float length = (b - a).Length() / 20.0f;
    for (const auto& f : faces) {
        const NiPoint3 n = Normalised((corners[f[1]] - corners[f[0]]).Cross(corners[f[3]] - corners[f[0]]));
        const std::uint16_t v0 = mesh.Add(corners[f[0]], n, colour, NiPoint2(0, 0));
        const std::uint16_t v1 = mesh.Add(corners[f[1]], n, colour, NiPoint2(length, 0));
        const std::uint16_t v2 = mesh.Add(corners[f[2]], n, colour, NiPoint2(length, 1));
        const std::uint16_t v3 = mesh.Add(corners[f[3]], n, colour, NiPoint2(0, 1));
        mesh.Quad(v0, v1, v2, v3);
    }
}

// Lit vertex colours: the ground's colours stand for its ambient and diffuse.
NiPointer<NiVertexColorProperty> LitVertexColours()
{
    NiPointer<NiVertexColorProperty> lit = new NiVertexColorProperty;
    lit->SetSourceMode(NiVertexColorProperty::SOURCE_AMB_DIFF);
    lit->SetLightingMode(NiVertexColorProperty::LIGHTING_E_A_D);
    return lit;
}

NiPointer<NiTexturingProperty> Texture(const char* file)
{
    NiPointer<NiTexturingProperty> texturing = new NiTexturingProperty;
    texturing->SetBaseTexture(NiSourceTexture::Create(file));
    texturing->SetBaseFilterMode(NiTexturingProperty::FILTER_TRILERP);
    texturing->SetApplyMode(2); // modulate with the lit vertex colour
    return texturing;
}

NiPointer<NiMaterialProperty> Material(const NiColor& diffuse)
{
    NiPointer<NiMaterialProperty> material = new NiMaterialProperty;
    material->SetAmbientColor(NiColor(diffuse.r * 0.6f, diffuse.g * 0.6f, diffuse.b * 0.6f));
    material->SetDiffuseColor(diffuse);
    material->SetSpecularColor(NiColor(0, 0, 0));
    material->SetEmittance(NiColor(0, 0, 0));
    material->SetShineness(1.0f);
    material->SetAlpha(1.0f);
    return material;
}

// The lit colour of the ground: a slow brightness swell along the ring, so the
// colour lists and vertex colours are not flat.
NiColorA GroundLight(float s, float lateral)
{
    const float swell = 0.85f + 0.15f * std::sin(float(2 * kPi) * s / 1000.0f);
    const float edge = 1.0f - 0.1f * std::fabs(lateral) / (kRoadHalfWidth + kVergeWidth);
    const float v = std::clamp(swell * edge, 0.0f, 1.0f);
    return NiColorA(v, v, v * 0.95f, 1.0f);
}

// One strip of ground across [from, to] (lateral offsets) over the chunk.
Mesh GroundStrip(int chunk, const std::vector<float>& columns, float uScale, float vScale)
{
    Mesh mesh;
    const float s0 = TrackChunkStart(chunk);
    const float length = TrackChunkStart(chunk + 1) - s0;
    const int rows = std::max(1, int(std::ceil(length / kRowStep)));
    const float step = length / float(rows);
    const std::uint16_t width = std::uint16_t(columns.size());
    for (int r = 0; r <= rows; ++r) {
        const float s = s0 + float(r) * step;
        const TrackFrame frame = TrackFrameAt(s);
        for (std::size_t c = 0; c < columns.size(); ++c)
            mesh.Add(frame.Across(columns[c]), frame.up, GroundLight(s, columns[c]),
                     NiPoint2((columns[c] - columns[0]) * uScale, (s - s0) * vScale));
    }
    for (int r = 0; r < rows; ++r)
        for (std::uint16_t c = 0; c + 1 < width; ++c) {
            const std::uint16_t a = std::uint16_t(r * width + c);
            const std::uint16_t b = std::uint16_t(a + width);
            // Counter-clockwise seen from above: right, ahead, left.
            mesh.Quad(a, std::uint16_t(a + 1), std::uint16_t(b + 1), b);
        }
    return mesh;
}

// The road outline of a chunk as the [Planes] text of its "Road_Node".
std::string RoadOutlineText(int chunk)
{
    CVoskRCPtr<C2DShape> shape = new C2DShape;
    std::vector<NiPoint3> points;
    for (float s : {TrackChunkStart(chunk), TrackChunkStart(chunk + 1)}) {
        const TrackFrame frame = TrackFrameAt(s);
        points.push_back(frame.Across(-kRoadHalfWidth));
        points.push_back(frame.Across(kRoadHalfWidth));
    }
    shape->AddPoints(points.data(), std::uint32_t(points.size()), false);
    shape->Finish(true);
    std::string text = "[Planes]\r\nCount=" + std::to_string(shape->GetPlaneCount()) + "\r\n";
    for (std::uint32_t i = 0; i < shape->GetPlaneCount(); ++i) {
        const NiPlane& plane = shape->GetPlane(i);
        const NiPoint3 n = plane.GetNormal();
        text += std::to_string(i) + "=" + IniNumber(n.x) + ", " + IniNumber(n.y) + ", " + IniNumber(n.z) +
                ", " + IniNumber(plane.GetConstant()) + "\r\n";
    }
    text += "BBox=" + IniNumber(shape->GetMinX()) + ", " + IniNumber(shape->GetMaxX()) + ", " +
            IniNumber(shape->GetMinY()) + ", " + IniNumber(shape->GetMaxY()) + "\r\n";
    const NiBound& sphere = shape->GetSphere();
    text += "WB=" + IniNumber(sphere.GetCenter().x) + ", " + IniNumber(sphere.GetCenter().y) + ", " +
            IniNumber(sphere.GetCenter().z) + ", " + IniNumber(sphere.GetRadius()) + "\r\n";
    return text;
}

std::string FloorText(const std::string& skin, const char* material)
{
    return "[General]\r\nType=Physics\r\n[Physics]\r\nActive=1\r\nfeed=triangles\r\ntype=floor\r\n"
           "IsDrivable=1\r\nmaterial=" +
           std::string(material) + "\r\nRemoveGraphics=1\r\nTrackOptSkinID=" + skin + "\r\n";
}

// A chunk: visible road and verges (shadow receivers), its road outline, the
// collision floors and the barrier pieces on both sides.
NiPointer<NiNode> MakeChunk(int chunk)
{
    NiPointer<NiNode> root = MakeTextNode("ChunkRoot[" + std::to_string(chunk) + "]");

    const Mesh road = GroundStrip(chunk, {-kRoadHalfWidth, -30.0f, 0.0f, 30.0f, kRoadHalfWidth},
                                  1.0f / 120.0f, 1.0f / 100.0f);
    Mesh verges =
        GroundStrip(chunk, {-kRoadHalfWidth - kVergeWidth, -kRoadHalfWidth - 20.0f, -kRoadHalfWidth},
                    1.0f / 40.0f, 1.0f / 40.0f);
    verges.Append(GroundStrip(chunk, {kRoadHalfWidth, kRoadHalfWidth + 20.0f, kRoadHalfWidth + kVergeWidth},
                              1.0f / 40.0f, 1.0f / 40.0f));

    // Visible ground, named by both chunk-geometry patterns; the road also
    // receives the cars' shadows.
    NiPointer<NiTriShape> roadShape = road.Shape("RoadSurface" + std::to_string(chunk));
    roadShape->AttachProperty(Texture("data/bitmaps/asphalt.nif"));
    roadShape->AttachProperty(Material(NiColor(1, 1, 1)));
    roadShape->AttachProperty(LitVertexColours());
    NiPointer<NiNode> roadNode =
        MakeTextNode("CHC" + std::to_string(chunk),
                     "[Viz]\r\nIsRoad=1\r\nIsShadowReceiver=1\r\n[PHYSICS]\r\nActive=0\r\n");
    roadNode->AttachChild(roadShape);
    root->AttachChild(roadNode);
    NiPointer<NiTriShape> vergeShape = verges.Shape("Verges" + std::to_string(chunk));
    vergeShape->AttachProperty(Texture("data/bitmaps/grass.nif"));
    vergeShape->AttachProperty(Material(NiColor(1, 1, 1)));
    vergeShape->AttachProperty(LitVertexColours());
    NiPointer<NiNode> vergeNode = MakeTextNode("Ch" + std::to_string(chunk) + "Tex1",
                                               "[Viz]\r\nIsShadowReceiver=1\r\n[PHYSICS]\r\nActive=0\r\n");
    vergeNode->AttachChild(vergeShape);
    root->AttachChild(vergeNode);

    // The outline the chunk's road queries test points against.
    NiPointer<NiNode> outline = MakeTextNode("Road_Node");
    NiPointer<NiTriShape> outlineShape = road.Shape("RoadOutline" + std::to_string(chunk));
    outlineShape->AddExtraData(Text(RoadOutlineText(chunk)));
    outline->AttachChild(outlineShape);
    root->AttachChild(outline);

    // Collision floors: the same ground, not drawn.
    NiPointer<NiNode> roadFloor = MakeTextNode("RoadFloor" + std::to_string(chunk),
                                               FloorText("roadfloor" + std::to_string(chunk), "asphalt"));
    roadFloor->AttachChild(new NiTriShape(
        roadShape->GetModelData() ? NiDynamicCast<NiTriShapeData>(roadShape->GetModelData()) : nullptr));
    root->AttachChild(roadFloor);
    NiPointer<NiNode> vergeFloor = MakeTextNode("VergeFloor" + std::to_string(chunk),
                                                FloorText("vergefloor" + std::to_string(chunk), "grass"));
    vergeFloor->AttachChild(new NiTriShape(NiDynamicCast<NiTriShapeData>(vergeShape->GetModelData())));
    // The verges' floor also carries the land's near strip beyond them.
    vergeFloor->AttachChild(LandApron(chunk).Shape("LandApron" + std::to_string(chunk), false));
    root->AttachChild(vergeFloor);

    // Barriers: straight pieces along both verges, each a static hull.
    NiPointer<NiTexturingProperty> stripes = Texture("data/bitmaps/barrier.nif");
    NiPointer<NiMaterialProperty> white = Material(NiColor(1, 1, 1));
    NiPointer<NiVertexColorProperty> lit = LitVertexColours();
    const float chunkStart = TrackChunkStart(chunk);
    const int pieces =
        std::max(1, int(std::lround((TrackChunkStart(chunk + 1) - chunkStart) / kBarrierPiece)));
    const float piece = (TrackChunkStart(chunk + 1) - chunkStart) / float(pieces);
    for (int side = 0; side < 2; ++side) {
        const float lateral = side == 0 ? -kBarrierOffset : kBarrierOffset;
        for (int p = 0; p < pieces; ++p) {
            const float s0 = chunkStart + float(p) * piece;
            const TrackFrame a = TrackFrameAt(s0);
            const TrackFrame b = TrackFrameAt(s0 + piece);
            const NiPoint3 pa = a.Across(lateral), pb = b.Across(lateral);
            const NiPoint3 along = Normalised(pb - pa);
            const NiPoint3 across = Normalised(along.Cross(NiPoint3(0, 0, 1)));
            Mesh wall;
            AddWall(wall, pa - along * 1.0f, pb + along * 1.0f, across, NiPoint3(0, 0, kBarrierHeight),
                    GroundLight(s0, lateral));
            const std::string name =
                "Barrier" + std::to_string(chunk) + (side == 0 ? "L" : "R") + std::to_string(p);
            NiPointer<NiNode> piece =
                MakeTextNode(name, "[General]\r\nType=Physics\r\n[Physics]\r\nfeed=hull\r\n"
                                   "type=floor\r\nIsDrivable=0\r\nIsSolid=1\r\n");
            NiPointer<NiTriShape> shape = wall.Shape(name + "Wall");
            shape->AttachProperty(stripes);
            shape->AttachProperty(white);
            shape->AttachProperty(lit);
            piece->AttachChild(shape);
            root->AttachChild(piece);
        }
    }
    return root;
}

// A box-shaped node of its own (props, landmarks), centred on its origin.
NiPointer<NiTriShape> BoxShape(const std::string& name, const NiPoint3& half, const NiColorA& colour)
{
    Mesh mesh;
    const NiPoint3 axes[3] = {NiPoint3(1, 0, 0), NiPoint3(0, 1, 0), NiPoint3(0, 0, 1)};
    for (int a = 0; a < 3; ++a)
        for (int sign = -1; sign <= 1; sign += 2) {
            const NiPoint3 n = axes[a] * float(sign);
            const NiPoint3 u = axes[(a + 1) % 3] * float(sign);
            const NiPoint3 v = axes[(a + 2) % 3];
            std::uint16_t corner[4];
            const float c[4][2] = {{-1, -1}, {1, -1}, {1, 1}, {-1, 1}};
            for (int k = 0; k < 4; ++k) {
                const NiPoint3 p = n + u * c[k][0] + v * c[k][1];
                corner[k] = mesh.Add(NiPoint3(p.x * half.x, p.y * half.y, p.z * half.z), n, colour,
                                     NiPoint2(c[k][0] * 0.5f + 0.5f, c[k][1] * 0.5f + 0.5f));
            }
            mesh.Quad(corner[0], corner[1], corner[2], corner[3]);
        }
    return mesh.Shape(name);
}

// Model forward (+y) along the road at s (the start straight by default).
NiMatrix3 StartRotation(float s = 0.0f) { return TrackFacing(s, false); }

// Scenery seen from everywhere: lights, landmarks, the delimiter and props.
NiPointer<NiNode> MakeScenery()
{
    NiPointer<NiNode> scenery = MakeTextNode("Scenery");

    // A tower in the infield, seen from the start straight and the hairpin;
    // a hoarding beside the back straight.
    const Belt& belt = TheBelt();
    const TrackLayout& layout = TheTrackLayout();
    NiPointer<NiNode> tower =
        MakeTextNode("Tower", "[General]\r\nIsLandmark=1\r\n[LandmarkRange0]\r\nFromChunk=0\r\nToChunk=6\r\n"
                              "[LandmarkRange1]\r\nFromChunk=19\r\nToChunk=23\r\n");
    {
        // On the lowest point of the land under its foot, so no corner floats.
        const NiPoint3 at = (belt.wideCentre + belt.hairpinCentre) * 0.5f;
        float base = GroundHeight(at.x, at.y);
        for (float dx : {-30.0f, 30.0f})
            for (float dy : {-30.0f, 30.0f})
                base = std::min(base, GroundHeight(at.x + dx, at.y + dy));
        tower->SetTranslate(NiPoint3(at.x, at.y, base + 150.0f));
    }
    NiPointer<NiTriShape> towerShape =
        BoxShape("TowerBody", NiPoint3(30, 30, 150), NiColorA(0.8f, 0.3f, 0.2f, 1));
    towerShape->AttachProperty(Material(NiColor(1, 1, 1)));
    tower->AttachChild(towerShape);
    scenery->AttachChild(tower);
    NiPointer<NiNode> hoarding = MakeTextNode(
        "Hoarding", "[General]\r\nIsLandmark=1\r\n[LandmarkRange0]\r\nFromChunk=11\r\nToChunk=17\r\n");
    {
        const float at = 0.5f * (layout.backStraightStart + layout.hairpinStart);
        const TrackFrame frame = TrackFrameAt(at);
        hoarding->SetTranslate(frame.Across(-kBarrierOffset - 100.0f, 40.0f));
        hoarding->SetRotate(StartRotation(at));
    }
    NiPointer<NiTriShape> hoardingShape =
        BoxShape("HoardingBoard", NiPoint3(3, 120, 40), NiColorA(1, 1, 1, 1));
    hoardingShape->AttachProperty(Texture("data/bitmaps/barrier.nif"));
    hoardingShape->AttachProperty(Material(NiColor(1, 1, 1)));
    hoarding->AttachChild(hoardingShape);
    scenery->AttachChild(hoarding);

    // The back straight shows fewer chunks ahead: the hill hides them. The
    // chunks ahead are the ones before it when the track is driven the other
    // way.
    const int hillChunk = TrackChunkAt(layout.hillStart);
    const bool reverse = CurrentTrack().reverse;
    NiPointer<NiNode> delimiter = MakeTextNode(
        "Delimiter" + std::to_string(hillChunk),
        std::string("[General]\r\nType=VoskChunkDelimiter\r\n[ChunkDelimiter]\r\nLookAheadNrChunks=") +
            (reverse ? "2" : "3") + "\r\nLookBackNrChunks=" + (reverse ? "3" : "2") +
            "\r\nCameraCeiling=300\r\n");
    delimiter->SetTranslate(TrackFrameAt(TrackChunkStart(hillChunk)).centre);
    scenery->AttachChild(delimiter);

    // A bridge over the start straight: a deck on two pillars behind the
    // barriers. The chase camera stays below the deck in the bridge's chunk;
    // the chunk after it lifts the ceiling again.
    {
        const TrackFrame frame = TrackFrameAt(kBridgeDistance);
        NiPointer<NiNode> bridge = MakeTextNode("Bridge");
        bridge->SetTranslate(frame.centre);
        bridge->SetRotate(StartRotation(kBridgeDistance));
        NiPointer<NiTriShape> deck = BoxShape("BridgeDeck", NiPoint3(kBarrierOffset + 30.0f, 40.0f, 4.0f),
                                              NiColorA(0.6f, 0.6f, 0.62f, 1));
        deck->SetTranslate(NiPoint3(0.0f, 0.0f, 59.0f));
        deck->AttachProperty(Material(NiColor(1, 1, 1)));
        bridge->AttachChild(deck);
        scenery->AttachChild(bridge);
        for (int side = 0; side < 2; ++side) {
            const std::string name = side == 0 ? "BridgePillarL" : "BridgePillarR";
            NiPointer<NiNode> pillar =
                MakeTextNode(name, "[General]\r\nType=Physics\r\n[Physics]\r\nfeed=hull\r\ntype=floor\r\n"
                                   "IsDrivable=0\r\n");
            pillar->SetTranslate(
                frame.Across(side == 0 ? -kBarrierOffset - 18.0f : kBarrierOffset + 18.0f, 28.0f));
            NiPointer<NiTriShape> shape =
                BoxShape(name + "Body", NiPoint3(8, 30, 28), NiColorA(0.55f, 0.55f, 0.57f, 1));
            shape->AttachProperty(Material(NiColor(1, 1, 1)));
            pillar->AttachChild(shape);
            scenery->AttachChild(pillar);
        }
        const int chunk = TrackChunkAt(kBridgeDistance);
        for (int k = 0; k < 2; ++k) {
            NiPointer<NiNode> ceiling = MakeTextNode(
                "Delimiter" + std::to_string(chunk + k),
                std::string("[General]\r\nType=VoskChunkDelimiter\r\n[ChunkDelimiter]\r\nCameraCeiling=") +
                    (k == 0 ? "35" : "400") + "\r\n");
            ceiling->SetTranslate(TrackFrameAt(TrackChunkStart(chunk + k)).centre);
            scenery->AttachChild(ceiling);
        }
    }

    // Tyre stacks on the outer verge of the wide curve: movable boxes.
    for (int i = 0; i < 3; ++i) {
        const TrackFrame frame = TrackFrameAt(layout.wideCurveStart + 600.0f + 150.0f * float(i));
        NiPointer<NiNode> stack =
            MakeTextNode("TyreStack" + std::to_string(i),
                         "[General]\r\nType=Physics\r\n[Physics]\r\nfeed=box\r\nmass=60\r\n");
        stack->SetTranslate(frame.Across(-kRoadHalfWidth - 25.0f, 5.0f));
        NiPointer<NiTriShape> shape =
            BoxShape("TyreStackBody", NiPoint3(4, 4, 4), NiColorA(0.15f, 0.15f, 0.15f, 1));
        shape->AttachProperty(Material(NiColor(1, 1, 1)));
        stack->AttachChild(shape);
        scenery->AttachChild(stack);
    }

    // The start gate over the start and finish line: two posts (static
    // hulls) by the barriers and a banner over the road.
    const TrackFrame start = TrackFrameAt(kStartFinishDistance);
    for (int side = 0; side < 2; ++side) {
        const std::string name = side == 0 ? "GatePostL" : "GatePostR";
        NiPointer<NiNode> post =
            MakeTextNode(name, "[General]\r\nType=Physics\r\n[Physics]\r\nfeed=hull\r\ntype=floor\r\n"
                               "IsDrivable=0\r\n");
        post->SetTranslate(start.Across(side == 0 ? -kBarrierOffset + 10.0f : kBarrierOffset - 10.0f, 30.0f));
        NiPointer<NiTriShape> shape =
            BoxShape(name + "Body", NiPoint3(3, 3, 30), NiColorA(0.9f, 0.9f, 0.9f, 1));
        shape->AttachProperty(Material(NiColor(1, 1, 1)));
        post->AttachChild(shape);
        scenery->AttachChild(post);
    }
    NiPointer<NiNode> banner = MakeTextNode("GateBanner");
    banner->SetTranslate(start.Across(0.0f, 62.0f));
    NiPointer<NiTriShape> bannerShape =
        BoxShape("GateBannerBody", NiPoint3(kBarrierOffset - 7.0f, 2, 6), NiColorA(1, 1, 1, 1));
    bannerShape->AttachProperty(Texture("data/bitmaps/barrier.nif"));
    bannerShape->AttachProperty(Material(NiColor(1, 1, 1)));
    banner->AttachChild(bannerShape);
    scenery->AttachChild(banner);

    // The start place of the player's car: a locator objects can be beamed to.
    NiPointer<NiNode> grid =
        MakeTextNode("StartGrid0", "[General]\r\nType=Dummy\r\n[Dummy]\r\nName=StartGrid0\r\n");
    grid->SetTranslate(TrackFrameAt(60.0f).Across(CurrentTrack().reverse ? 30.0f : -30.0f, 8.0f));
    grid->SetRotate(TrackFacing(0.0f, CurrentTrack().reverse));
    scenery->AttachChild(grid);

    // A phantom zone outside the barrier of the start straight (the pits to
    // come), not drawn.
    NiPointer<NiNode> pits =
        MakeTextNode("PitZone", "[General]\r\nType=Phantom\r\n[Physics]\r\nfeed=hull\r\n");
    pits->SetTranslate(TrackFrameAt(700.0f).Across(kBarrierOffset + 60.0f, 10.0f));
    pits->AttachChild(BoxShape("PitZoneVolume", NiPoint3(30, 200, 10), NiColorA(1, 1, 1, 1)));
    scenery->AttachChild(pits);

    // Cones on the outer verge of the chicane, each a placeholder for the
    // cone of the props file.
    for (int i = 0; i < 4; ++i) {
        const TrackFrame frame = TrackFrameAt(layout.chicaneStart + 100.0f + 200.0f * float(i));
        NiPointer<NiNode> cone = MakeTextNode(
            "ConeHolder" + std::to_string(i),
            "[General]\r\nType=Replace\r\n[Replace]\r\nFileName=" + std::string(kTrackPropsName) +
                "\r\nObjectName=Cone\r\nCopyTransform=1\r\n");
        cone->SetTranslate(frame.Across(i % 2 ? kRoadHalfWidth + 25.0f : -kRoadHalfWidth - 25.0f, 4.0f));
        scenery->AttachChild(cone);
    }
    return scenery;
}

NiMatrix3 SunRotation()
{
    // Light from high in the south-west.
    NiMatrix3 tilt;
    tilt.SetRotationAxis(0.9f, 0.7071068f, -0.7071068f, 0.0f);
    return tilt;
}

void AddLights(NiNode* root)
{
    NiPointer<NiAmbientLight> ambient = new NiAmbientLight;
    ambient->SetName("TrackAmbient");
    ambient->SetAmbientColor(kTrackAmbient);
    ambient->SetDiffuseColor(NiColor(0, 0, 0));
    ambient->SetSpecularColor(NiColor(0, 0, 0));
    ambient->SetDimmer(1.0f);
    NiPointer<NiDirectionalLight> sun = new NiDirectionalLight;
    sun->SetName("TrackSun");
    sun->SetDiffuseColor(NiColor(1.0f, 0.95f, 0.85f));
    sun->SetAmbientColor(NiColor(0, 0, 0));
    sun->SetSpecularColor(NiColor(1, 1, 1));
    sun->SetDimmer(1.0f);
    sun->SetRotate(SunRotation());
    root->AttachChild(ambient);
    root->AttachChild(sun);
}

void LightTrackNodes(NiNode* root)
{
    // The root's own nodes, not the root: the cars hang under the root too,
    // and each is lit once, by its own light copied from the race's sun.
    std::vector<NiLight*> lights;
    std::vector<NiNode*> nodes;
    for (unsigned int i = 0; i < root->GetArrayCount(); ++i) {
        NiAVObject* child = root->GetAt(i);
        if (auto* light = NiDynamicCast<NiLight>(child))
            lights.push_back(light);
        else if (auto* node = NiDynamicCast<NiNode>(child))
            nodes.push_back(node);
    }
    for (NiNode* node : nodes)
        for (NiLight* light : lights)
            node->AttachEffect(light);
}

} // namespace content::track
