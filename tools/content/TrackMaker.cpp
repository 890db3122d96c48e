// The demo race track (see the header).
#include "TrackMaker.h"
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

namespace content {

namespace {

constexpr double kPi = 3.14159265358979323846;
// The ring is the belt round two circles, driven clockwise: the start
// straight, the wide curve, the back straight and the hairpin. The belt's
// straights are as long as each other; the centres' distance is chosen so
// that the ring is kTrackLength long.
constexpr double kWideRadius = 800.0, kHairpinRadius = 200.0;
// Banked wide curve: the inside edge lower, ramped in and out.
constexpr float kBankDegrees = 8.0f;
constexpr float kBankRamp = 150.0f;
// The back straight: a hill, then a chicane, then room to brake for the
// hairpin.
constexpr float kHillFrom = 300.0f, kHillLength = 1500.0f, kHillHeight = 40.0f;
constexpr float kChicaneFrom = 2400.0f, kChicaneLength = 900.0f, kChicaneOffset = 40.0f;
// Rows of road geometry along a chunk.
constexpr float kRowStep = 25.0f;
constexpr float kBarrierPiece = 100.0f;
constexpr float kBarrierHeight = 16.0f, kBarrierThickness = 4.0f;
// Chunks: twenty over the straights and the wide curve, four in the hairpin.
constexpr int kHairpinChunks = 4;
// The chunk where the hill begins.
constexpr int kHillChunk = 12;

// The belt's shape, worked out once.
struct Belt {
    double straight = 0.0, wideAngle = 0.0, hairpinAngle = 0.0;
    NiPoint3 start, wideCentre, backStart, hairpinCentre;
};

NiPoint3 Ahead(double heading) { return NiPoint3(float(std::sin(heading)), float(std::cos(heading)), 0.0f); }
NiPoint3 RightOf(double heading)
{
    return NiPoint3(float(std::cos(heading)), float(-std::sin(heading)), 0.0f);
}

const Belt& TheBelt()
{
    static const Belt belt = [] {
        auto shape = [](double d, Belt& b) {
            const double phi = std::asin((kWideRadius - kHairpinRadius) / d);
            b.straight = std::sqrt(d * d - (kWideRadius - kHairpinRadius) * (kWideRadius - kHairpinRadius));
            b.wideAngle = kPi + 2.0 * phi;
            b.hairpinAngle = kPi - 2.0 * phi;
            return 2.0 * b.straight + kWideRadius * b.wideAngle + kHairpinRadius * b.hairpinAngle;
        };
        Belt b;
        double low = 1000.0, high = 20000.0;
        for (int i = 0; i < 80; ++i) {
            const double middle = 0.5 * (low + high);
            (shape(middle, b) < kTrackLength ? low : high) = middle;
        }
        shape(0.5 * (low + high), b);
        // The start straight runs along +y through the origin.
        b.start = NiPoint3(0.0f, float(-0.5 * b.straight), 0.0f);
        const NiPoint3 wideStart = b.start + Ahead(0.0) * float(b.straight);
        b.wideCentre = wideStart + RightOf(0.0) * float(kWideRadius);
        b.backStart = b.wideCentre - RightOf(b.wideAngle) * float(kWideRadius);
        const NiPoint3 hairpinStart = b.backStart + Ahead(b.wideAngle) * float(b.straight);
        b.hairpinCentre = hairpinStart + RightOf(b.wideAngle) * float(kHairpinRadius);
        return b;
    }();
    return belt;
}

float Smooth(float t)
{
    t = std::clamp(t, 0.0f, 1.0f);
    return t * t * (3.0f - 2.0f * t);
}

float Wrap(float s)
{
    s = std::fmod(s, kTrackLength);
    return s < 0.0f ? s + kTrackLength : s;
}

// The heading at s (0 along +y, growing to the right).
double HeadingAt(float s)
{
    const Belt& b = TheBelt();
    const TrackLayout& l = TheTrackLayout();
    if (s < l.wideCurveStart)
        return 0.0;
    if (s < l.backStraightStart)
        return (s - l.wideCurveStart) / kWideRadius;
    if (s < l.hairpinStart)
        return b.wideAngle;
    return b.wideAngle + (s - l.hairpinStart) / kHairpinRadius;
}

// The belt's centre line without the hill and the chicane.
NiPoint3 BasePoint(float s)
{
    const Belt& b = TheBelt();
    const TrackLayout& l = TheTrackLayout();
    if (s < l.wideCurveStart)
        return b.start + Ahead(0.0) * s;
    if (s < l.backStraightStart)
        return b.wideCentre - RightOf(HeadingAt(s)) * float(kWideRadius);
    if (s < l.hairpinStart)
        return b.backStart + Ahead(b.wideAngle) * (s - l.backStraightStart);
    return b.hairpinCentre - RightOf(HeadingAt(s)) * float(kHairpinRadius);
}

float HillHeight(float s)
{
    const TrackLayout& l = TheTrackLayout();
    const float u = (s - l.hillStart) / (l.hillEnd - l.hillStart);
    if (u <= 0.0f || u >= 1.0f)
        return 0.0f;
    return kHillHeight * 0.5f * (1.0f - std::cos(float(2 * kPi) * u));
}

// Sideways offset of the chicane (positive: to the right): right, then
// left, smooth at both ends.
float ChicaneOffset(float s)
{
    const TrackLayout& l = TheTrackLayout();
    const float u = (s - l.chicaneStart) / (l.chicaneEnd - l.chicaneStart);
    if (u <= 0.0f || u >= 1.0f)
        return 0.0f;
    const float p = std::sin(float(kPi) * u);
    return kChicaneOffset * std::sin(float(2 * kPi) * u) * p * p;
}

float BankAngle(float s)
{
    const TrackLayout& l = TheTrackLayout();
    if (s < l.wideCurveStart || s >= l.backStraightStart)
        return 0.0f;
    const float in = Smooth((s - l.wideCurveStart) / kBankRamp);
    const float out = Smooth((l.backStraightStart - s) / kBankRamp);
    return kBankDegrees * float(kPi / 180.0) * std::min(in, out);
}

NiPoint3 CentrePoint(float s)
{
    s = Wrap(s);
    NiPoint3 p = BasePoint(s) + RightOf(HeadingAt(s)) * ChicaneOffset(s);
    p.z += HillHeight(s);
    return p;
}
NiPoint3 Normalised(const NiPoint3& v)
{
    const float length = v.Length();
    return length > 1e-6f ? v / length : NiPoint3(0, 0, 0);
}

NiPointer<NiStringExtraData> Text(const std::string& text) { return new NiStringExtraData(text.c_str()); }

NiPointer<NiNode> Node(const std::string& name, const std::string& text = std::string())
{
    NiPointer<NiNode> node = new NiNode;
    node->SetName(name.c_str());
    if (!text.empty())
        node->AddExtraData(Text(text));
    return node;
}

std::string Number(float v)
{
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "%g", double(v));
    return buffer;
}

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
    NiPointer<NiTriShape> Shape(const std::string& name) const
    {
        const std::uint16_t count = std::uint16_t(positions.size());
        auto* p = new NiPoint3[count];
        auto* n = new NiPoint3[count];
        auto* c = new NiColorA[count];
        auto* t = new NiPoint2[count];
        std::copy(positions.begin(), positions.end(), p);
        std::copy(normals.begin(), normals.end(), n);
        std::copy(colours.begin(), colours.end(), c);
        std::copy(uvs.begin(), uvs.end(), t);
        auto* list = new std::uint16_t[triangles.size()];
        std::copy(triangles.begin(), triangles.end(), list);
        NiPointer<NiTriShape> shape =
            new NiTriShape(count, p, n, c, t, std::uint16_t(triangles.size() / 3), list);
        shape->SetName(name.c_str());
        return shape;
    }
};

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
        text += std::to_string(i) + "=" + Number(n.x) + ", " + Number(n.y) + ", " + Number(n.z) + ", " +
                Number(plane.GetConstant()) + "\r\n";
    }
    text += "BBox=" + Number(shape->GetMinX()) + ", " + Number(shape->GetMaxX()) + ", " +
            Number(shape->GetMinY()) + ", " + Number(shape->GetMaxY()) + "\r\n";
    const NiBound& sphere = shape->GetSphere();
    text += "WB=" + Number(sphere.GetCenter().x) + ", " + Number(sphere.GetCenter().y) + ", " +
            Number(sphere.GetCenter().z) + ", " + Number(sphere.GetRadius()) + "\r\n";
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
    NiPointer<NiNode> root = Node("ChunkRoot[" + std::to_string(chunk) + "]");

    const Mesh road = GroundStrip(chunk, {-kRoadHalfWidth, -30.0f, 0.0f, 30.0f, kRoadHalfWidth},
                                  1.0f / 120.0f, 1.0f / 100.0f);
    Mesh verges =
        GroundStrip(chunk, {-kRoadHalfWidth - kVergeWidth, -kRoadHalfWidth - 20.0f, -kRoadHalfWidth},
                    1.0f / 40.0f, 1.0f / 40.0f);
    {
        const Mesh right =
            GroundStrip(chunk, {kRoadHalfWidth, kRoadHalfWidth + 20.0f, kRoadHalfWidth + kVergeWidth},
                        1.0f / 40.0f, 1.0f / 40.0f);
        const std::uint16_t base = std::uint16_t(verges.positions.size());
        verges.positions.insert(verges.positions.end(), right.positions.begin(), right.positions.end());
        verges.normals.insert(verges.normals.end(), right.normals.begin(), right.normals.end());
        verges.colours.insert(verges.colours.end(), right.colours.begin(), right.colours.end());
        verges.uvs.insert(verges.uvs.end(), right.uvs.begin(), right.uvs.end());
        for (std::uint16_t i : right.triangles)
            verges.triangles.push_back(std::uint16_t(base + i));
    }

    // Visible ground, named by both chunk-geometry patterns; the road also
    // receives the cars' shadows.
    NiPointer<NiTriShape> roadShape = road.Shape("RoadSurface" + std::to_string(chunk));
    roadShape->AttachProperty(Texture("data/bitmaps/asphalt.nif"));
    roadShape->AttachProperty(Material(NiColor(1, 1, 1)));
    roadShape->AttachProperty(LitVertexColours());
    NiPointer<NiNode> roadNode = Node("CHC" + std::to_string(chunk),
                                      "[Viz]\r\nIsRoad=1\r\nIsShadowReceiver=1\r\n[PHYSICS]\r\nActive=0\r\n");
    roadNode->AttachChild(roadShape);
    root->AttachChild(roadNode);
    NiPointer<NiTriShape> vergeShape = verges.Shape("Verges" + std::to_string(chunk));
    vergeShape->AttachProperty(Texture("data/bitmaps/grass.nif"));
    vergeShape->AttachProperty(Material(NiColor(1, 1, 1)));
    vergeShape->AttachProperty(LitVertexColours());
    NiPointer<NiNode> vergeNode = Node("Ch" + std::to_string(chunk) + "Tex1",
                                       "[Viz]\r\nIsShadowReceiver=1\r\n[PHYSICS]\r\nActive=0\r\n");
    vergeNode->AttachChild(vergeShape);
    root->AttachChild(vergeNode);

    // The outline the chunk's road queries test points against.
    NiPointer<NiNode> outline = Node("Road_Node");
    NiPointer<NiTriShape> outlineShape = road.Shape("RoadOutline" + std::to_string(chunk));
    outlineShape->AddExtraData(Text(RoadOutlineText(chunk)));
    outline->AttachChild(outlineShape);
    root->AttachChild(outline);

    // Collision floors: the same ground, not drawn.
    NiPointer<NiNode> roadFloor =
        Node("RoadFloor" + std::to_string(chunk), FloorText("roadfloor" + std::to_string(chunk), "asphalt"));
    roadFloor->AttachChild(new NiTriShape(
        roadShape->GetModelData() ? NiDynamicCast<NiTriShapeData>(roadShape->GetModelData()) : nullptr));
    root->AttachChild(roadFloor);
    NiPointer<NiNode> vergeFloor =
        Node("VergeFloor" + std::to_string(chunk), FloorText("vergefloor" + std::to_string(chunk), "grass"));
    vergeFloor->AttachChild(new NiTriShape(NiDynamicCast<NiTriShapeData>(vergeShape->GetModelData())));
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
            NiPointer<NiNode> piece = Node(name, "[General]\r\nType=Physics\r\n[Physics]\r\nfeed=hull\r\n"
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
NiMatrix3 StartRotation(float s = 0.0f)
{
    const TrackFrame frame = TrackFrameAt(s);
    NiMatrix3 rotation;
    rotation.SetColumns(NiPoint3(frame.forward.y, -frame.forward.x, 0.0f), frame.forward, NiPoint3(0, 0, 1));
    return rotation;
}

// Scenery seen from everywhere: lights, landmarks, the delimiter and props.
NiPointer<NiNode> MakeScenery()
{
    NiPointer<NiNode> scenery = Node("Scenery");

    // A tower in the infield, seen from the start straight and the hairpin;
    // a hoarding beside the back straight.
    const Belt& belt = TheBelt();
    const TrackLayout& layout = TheTrackLayout();
    NiPointer<NiNode> tower =
        Node("Tower", "[General]\r\nIsLandmark=1\r\n[LandmarkRange0]\r\nFromChunk=0\r\nToChunk=6\r\n"
                      "[LandmarkRange1]\r\nFromChunk=19\r\nToChunk=23\r\n");
    tower->SetTranslate((belt.wideCentre + belt.hairpinCentre) * 0.5f + NiPoint3(0.0f, 0.0f, 150.0f));
    NiPointer<NiTriShape> towerShape =
        BoxShape("TowerBody", NiPoint3(30, 30, 150), NiColorA(0.8f, 0.3f, 0.2f, 1));
    towerShape->AttachProperty(Material(NiColor(1, 1, 1)));
    tower->AttachChild(towerShape);
    scenery->AttachChild(tower);
    NiPointer<NiNode> hoarding =
        Node("Hoarding", "[General]\r\nIsLandmark=1\r\n[LandmarkRange0]\r\nFromChunk=11\r\nToChunk=17\r\n");
    {
        const float at = 0.5f * (layout.backStraightStart + layout.hairpinStart);
        const TrackFrame frame = TrackFrameAt(at);
        hoarding->SetTranslate(frame.Across(-kBarrierOffset - 100.0f, 60.0f));
        hoarding->SetRotate(StartRotation(at));
    }
    NiPointer<NiTriShape> hoardingShape =
        BoxShape("HoardingBoard", NiPoint3(3, 120, 40), NiColorA(1, 1, 1, 1));
    hoardingShape->AttachProperty(Texture("data/bitmaps/barrier.nif"));
    hoardingShape->AttachProperty(Material(NiColor(1, 1, 1)));
    hoarding->AttachChild(hoardingShape);
    scenery->AttachChild(hoarding);

    // The back straight shows fewer chunks ahead: the hill hides them.
    NiPointer<NiNode> delimiter =
        Node("Delimiter" + std::to_string(kHillChunk),
             "[General]\r\nType=VoskChunkDelimiter\r\n[ChunkDelimiter]\r\nLookAheadNrChunks=3\r\n"
             "LookBackNrChunks=2\r\nCameraCeiling=300\r\n");
    delimiter->SetTranslate(TrackFrameAt(TrackChunkStart(kHillChunk)).centre);
    scenery->AttachChild(delimiter);

    // A bridge over the start straight: a deck on two pillars behind the
    // barriers. The chase camera stays below the deck in the bridge's chunk;
    // the chunk after it lifts the ceiling again.
    {
        const TrackFrame frame = TrackFrameAt(kBridgeDistance);
        NiPointer<NiNode> bridge = Node("Bridge");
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
                Node(name, "[General]\r\nType=Physics\r\n[Physics]\r\nfeed=hull\r\ntype=floor\r\n"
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
            NiPointer<NiNode> ceiling = Node(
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
        NiPointer<NiNode> stack = Node("TyreStack" + std::to_string(i),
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
            Node(name, "[General]\r\nType=Physics\r\n[Physics]\r\nfeed=hull\r\ntype=floor\r\n"
                       "IsDrivable=0\r\n");
        post->SetTranslate(start.Across(side == 0 ? -kBarrierOffset + 10.0f : kBarrierOffset - 10.0f, 30.0f));
        NiPointer<NiTriShape> shape =
            BoxShape(name + "Body", NiPoint3(3, 3, 30), NiColorA(0.9f, 0.9f, 0.9f, 1));
        shape->AttachProperty(Material(NiColor(1, 1, 1)));
        post->AttachChild(shape);
        scenery->AttachChild(post);
    }
    NiPointer<NiNode> banner = Node("GateBanner");
    banner->SetTranslate(start.Across(0.0f, 62.0f));
    NiPointer<NiTriShape> bannerShape =
        BoxShape("GateBannerBody", NiPoint3(kBarrierOffset - 7.0f, 2, 6), NiColorA(1, 1, 1, 1));
    bannerShape->AttachProperty(Texture("data/bitmaps/barrier.nif"));
    bannerShape->AttachProperty(Material(NiColor(1, 1, 1)));
    banner->AttachChild(bannerShape);
    scenery->AttachChild(banner);

    // The start place of the player's car: a locator objects can be beamed to.
    NiPointer<NiNode> grid = Node("StartGrid0", "[General]\r\nType=Dummy\r\n[Dummy]\r\nName=StartGrid0\r\n");
    grid->SetTranslate(TrackFrameAt(60.0f).Across(-30.0f, 8.0f));
    grid->SetRotate(StartRotation());
    scenery->AttachChild(grid);

    // A phantom zone outside the barrier of the start straight (the pits to
    // come), not drawn.
    NiPointer<NiNode> pits = Node("PitZone", "[General]\r\nType=Phantom\r\n[Physics]\r\nfeed=hull\r\n");
    pits->SetTranslate(TrackFrameAt(700.0f).Across(kBarrierOffset + 60.0f, 10.0f));
    pits->AttachChild(BoxShape("PitZoneVolume", NiPoint3(30, 200, 10), NiColorA(1, 1, 1, 1)));
    scenery->AttachChild(pits);

    // Cones on the outer verge of the chicane, each a placeholder for the
    // cone of the props file.
    for (int i = 0; i < 4; ++i) {
        const TrackFrame frame = TrackFrameAt(layout.chicaneStart + 100.0f + 200.0f * float(i));
        NiPointer<NiNode> cone =
            Node("ConeHolder" + std::to_string(i),
                 "[General]\r\nType=Replace\r\n[Replace]\r\nFileName=" + std::string(kTrackPropsName) +
                     "\r\nObjectName=Cone\r\nCopyTransform=1\r\n");
        cone->SetTranslate(frame.Across(i % 2 ? kRoadHalfWidth + 25.0f : -kRoadHalfWidth - 25.0f, 4.0f));
        scenery->AttachChild(cone);
    }
    return scenery;
}

// The chunks' origins and planes as the game computes them.
CVoskRCPtr<CVoskRaceChunkSystem> MakeChunkPlanes()
{
    CVoskRCPtr<CVoskRaceChunkSystem> system = new CVoskRaceChunkSystem(true);
    for (int i = 0; i < kTrackChunks; ++i)
        system->AddChunk(TrackFrameAt(TrackChunkStart(i)).centre);
    system->ComputeChunkPlanes();
    return system;
}

// The flags of a waypoint at s on the lane (0 left, 1 right): racers and
// traffic drive and spawn everywhere; racers may boost on the straights and
// use the handbrake in the hairpin; through the chicane they may cut
// straight on, and the right lane is the alternate route.
std::uint16_t WaypointFlags(float s, int side)
{
    using W = CVoskGameObjectWaypoint;
    const TrackLayout& l = TheTrackLayout();
    std::uint16_t flags = W::WT_ALLOW_RACERS | W::WT_ALLOW_TRAFFIC | W::WT_SPAWN_RACERS | W::WT_SPAWN_TRAFFIC;
    const bool chicane = s >= l.chicaneStart && s <= l.chicaneEnd;
    const bool startStraight = s >= 300.0f && s < l.wideCurveStart - 300.0f;
    const bool backStraight = s >= l.backStraightStart + 300.0f && s < l.hairpinStart - 1200.0f && !chicane;
    if (startStraight || backStraight)
        flags |= W::WT_ALLOW_RACER_BOOST;
    if (s >= l.hairpinStart)
        flags |= W::WT_ALLOW_RACER_HANDBRAKE;
    if (chicane) {
        flags |= W::WT_ALLOW_RACER_CUTOFF;
        if (side == 1)
            flags |= W::WT_RACER_ALTERNATE_ROUTE;
    }
    return flags;
}

// The station a lane change from station k leads to: the first one at least
// 50 m ahead (a lateral move of 6 m over it is a curve of about 400 m radius).
int LaneChangeStation(const std::vector<float>& stations, int k)
{
    const int n = int(stations.size());
    const float from = stations[std::size_t(k)];
    for (int step = 1; step < n; ++step) {
        const int j = (k + step) % n;
        float ahead = stations[std::size_t(j)] - from;
        if (ahead < 0.0f)
            ahead += kTrackLength;
        if (ahead >= 500.0f)
            return j;
    }
    return (k + 1) % n;
}

// The waypoint record: a pair of waypoints (left and right lane) at each of
// the stations, linked ahead and behind along their lane and by a branch to
// the other lane ahead.
NiPointer<NiVoskWaypointsStreamable> MakeWaypoints()
{
    NiPointer<NiVoskWaypointsStreamable> record = new NiVoskWaypointsStreamable;
    record->SetName("WaypointCollection");
    const std::vector<float>& stations = TrackStations();
    const int n = int(stations.size());
    std::vector<CVoskGameObjectWaypoint*> all(2 * std::size_t(n));
    for (auto& w : all)
        w = new CVoskGameObjectWaypoint;
    // Each waypoint names the chunk whose planes hold it, as the game finds it.
    CVoskRCPtr<CVoskRaceChunkSystem> chunks = MakeChunkPlanes();
    for (int k = 0; k < n; ++k) {
        const float s = stations[std::size_t(k)];
        const TrackFrame frame = TrackFrameAt(s);
        for (int side = 0; side < 2; ++side) {
            CVoskGameObjectWaypoint* w = all[2 * std::size_t(k) + std::size_t(side)];
            w->m_sNumber = std::int16_t(2 * k + side);
            w->m_cRoad = std::int8_t(side);
            w->m_usFlags = WaypointFlags(s, side);
            w->m_kPosition = frame.Across(side == 0 ? -30.0f : 30.0f, 2.0f);
            w->m_sChunk = std::int16_t(chunks->FindChunkIndex(w->m_kPosition, TrackChunkAt(s)));
            w->m_pkNext = all[2 * std::size_t((k + 1) % n) + std::size_t(side)];
            w->m_pkPrev = all[2 * std::size_t((k + n - 1) % n) + std::size_t(side)];
            // The branch to the other lane leads forward, so that a car changing
            // lanes to pass plans a gentle curve rather than a turn across the road.
            const int across = LaneChangeStation(stations, k);
            if (side == 0)
                w->m_pkRight = all[2 * std::size_t(across) + 1];
            else
                w->m_pkLeft = all[2 * std::size_t(across)];
        }
    }
    // A racer takes a branch whose curve is wider than its lane's even with
    // the lane free. In a curve the branch from the inner lane to the outer
    // one is such a line, and a racer on it aims and plans its speed 50 m
    // ahead round the curve: it cuts into the inner barrier far above the
    // curve's speed. Those branches are left out; there is no passing on the
    // inside there.
    for (CVoskGameObjectWaypoint* w : all) {
        CVoskGameObjectWaypoint*& across = w->m_pkRight ? w->m_pkRight : w->m_pkLeft;
        const float lane = CVoskGameObjectWaypoint::TurnRadius(w->m_pkPrev, w, w->m_pkNext);
        if (0.95f * CVoskGameObjectWaypoint::TurnRadius(w->m_pkPrev, w, across) > lane)
            across = nullptr;
    }
    for (CVoskGameObjectWaypoint* w : all)
        record->AddWaypoint(w);
    return record;
}

// The chunk list: origins at the start of each chunk and a colour list of
// lit points on the road and verges.
NiPointer<NiVoskChunkListStreamable> MakeChunkList()
{
    NiPointer<NiVoskChunkListStreamable> list = new NiVoskChunkListStreamable;
    list->SetName("ChunkDefList");
    list->SetPositionMode(NiVoskChunkListStreamable::MARKER_RELATIVE_FLAGS);
    for (int i = 0; i < kTrackChunks; ++i) {
        const NiPoint3 origin = TrackFrameAt(TrackChunkStart(i)).centre;
        CVoskRCPtr<CChunkColorList> colours = new CChunkColorList;
        for (float s = TrackChunkStart(i); s < TrackChunkStart(i + 1); s += 100.0f) {
            const TrackFrame frame = TrackFrameAt(s);
            for (float lateral : {-80.0f, -30.0f, 30.0f, 80.0f}) {
                SChunkColorPoint point;
                std::int16_t q[3];
                CChunkColorList::QuantisePoint(frame.Across(lateral) - origin, q);
                point.x = q[0];
                point.y = q[1];
                point.z = q[2];
                const NiColorA c = GroundLight(s, lateral);
                point.r = CChunkColorList::EncodeColor(c.r);
                point.g = CChunkColorList::EncodeColor(c.g);
                point.b = CChunkColorList::EncodeColor(c.b);
                point.flag = std::fabs(lateral) < kRoadHalfWidth ? 1 : 2; // road, verge
                colours->m_aPoints.Add(point);
            }
        }
        list->AddEntry(origin, colours.Get());
    }
    return list;
}

// Every collision floor node below the root, in scene order.
void CollectFloors(NiNode* node, std::vector<NiNode*>& out)
{
    for (unsigned int i = 0; i < node->GetArrayCount(); ++i) {
        NiNode* child = NiDynamicCast<NiNode>(node->GetAt(i));
        if (!child)
            continue;
        const char* name = child->GetName();
        if (name && (std::strncmp(name, "RoadFloor", 9) == 0 || std::strncmp(name, "VergeFloor", 10) == 0))
            out.push_back(child);
        else
            CollectFloors(child, out);
    }
}

// The pre-built surfaces of the floors: the triangles the game would collect
// from each floor node, as static soups under the names the nodes ask for.
NiPointer<NiNode> MakePhysicsRoot(NiNode* root)
{
    NiPointer<NiVoskPhysicsStreamable> record = new NiVoskPhysicsStreamable;
    record->SetName("TrackSurfaces");
    std::vector<NiNode*> floors;
    CollectFloors(root, floors);
    for (NiNode* floor : floors) {
        CTriangleCollector collector(floor);
        const CVoskArray<NiPoint3, std::int32_t>& points =
            collector.GetTriangles(CTriangleCollector::MODE_SOUP, true);
        std::vector<float> vertices;
        std::vector<std::uint32_t> indices;
        for (std::int32_t i = 0; i < std::int32_t(points.GetSize()); ++i) {
            vertices.insert(vertices.end(), {points[i].x * 0.1f, points[i].y * 0.1f, points[i].z * 0.1f});
            indices.push_back(std::uint32_t(i));
        }
        unsigned char* image =
            PhysicsImageBuild(PHYSICS_IMAGE_STATIC_SOUP, vertices.data(), std::uint32_t(points.GetSize()),
                              indices.data(), std::uint32_t(points.GetSize() / 3));
        std::string name = floor->GetName();
        std::transform(name.begin(), name.end(), name.begin(), [](char c) { return char(std::tolower(c)); });
        if (image)
            record->AddEntry(VoskString((name + "triangles").c_str()), image);
        PhysicsImageFree(image);
    }
    NiPointer<NiNode> physicsRoot = Node("PhysicsRoot");
    physicsRoot->AttachChild(record);
    return physicsRoot;
}

// The shadow skin the game would collect from the receivers, split per chunk
// as the game splits it, stored as the scene's record.
NiPointer<NiVoskShadowSkinStreamable> MakeStoredShadowSkin(const TrackScene& track)
{
    CVoskRCPtr<CShadowSkin> skin = new CShadowSkin;
    for (const NiPointer<NiNode>& chunk : track.chunks)
        for (unsigned int i = 0; i < chunk->GetArrayCount(); ++i) {
            NiNode* node = NiDynamicCast<NiNode>(chunk->GetAt(i));
            const char* name = node ? node->GetName() : nullptr;
            if (name && (std::strncmp(name, "CHC", 3) == 0 ||
                         (name[0] == 'C' && name[1] == 'h' && std::isdigit(name[2]))))
                skin->AddNodeTriangles(node);
        }
    // The game's split (see CVoskRaceChunkSystem::SetShadowSkin) with the
    // same result, by marks instead of searches: each chunk's slab, then what
    // chunk i+1's slab shares with chunk i stays in its first set, in order,
    // and the rest moves to its own set, in reverse order.
    CVoskRCPtr<CVoskRaceChunkSystem> system = MakeChunkPlanes();
    const int n = kTrackChunks;
    std::vector<std::vector<std::int32_t>> first(n), own(n);
    std::vector<bool> hasOwn(n, false);
    // Every chunk's slab in one pass over the skin (chunk i's plane starts
    // its slab and ends the one before).
    {
        std::vector<NiPoint3> origins(n), normals(n);
        std::vector<CVoskRCPtr<CShadowSkinTriangles>> slabs(n);
        std::vector<CShadowSkinTriangles*> slabList(n);
        for (int i = 0; i < n; ++i) {
            origins[i] = system->GetChunk(i)->m_kOrigin;
            normals[i] = system->GetChunk(i)->m_kNormal;
            slabs[i] = new CShadowSkinTriangles;
            slabList[i] = slabs[i].Get();
        }
        skin->BuildRingSlabs(slabList.data(), origins.data(), normals.data(), std::uint32_t(n));
        for (int i = 0; i < n; ++i)
            first[i].assign(slabs[i]->m_aTriangles.begin(), slabs[i]->m_aTriangles.end());
    }
    std::vector<std::uint32_t> mark(skin->GetTriangleCount(), 0);
    for (int i = 0; i < n; ++i) {
        const int j = (i + 1) % n;
        const std::uint32_t stamp = std::uint32_t(i + 1);
        if (i != j)
            for (std::int32_t t : first[i])
                mark[std::size_t(t / 3)] = stamp;
        if (hasOwn[i])
            for (std::int32_t t : own[i])
                mark[std::size_t(t / 3)] = stamp;
        std::vector<std::int32_t> kept, moved;
        for (std::size_t k = first[j].size(); k-- > 0;) {
            const std::int32_t t = first[j][k];
            (mark[std::size_t(t / 3)] == stamp ? kept : moved).push_back(t);
        }
        first[j].assign(kept.rbegin(), kept.rend());
        own[j] = std::move(moved);
        hasOwn[j] = true;
    }
    NiPointer<NiVoskShadowSkinStreamable> record = new NiVoskShadowSkinStreamable;
    record->SetName("ShadowSkin");
    for (std::int32_t v = 0; v < std::int32_t(skin->m_aVertices.GetSize()); ++v)
        record->m_aVertices.Add(skin->m_aVertices[v]);
    for (int i = 0; i < n; ++i)
        for (int which = 0; which < 2; ++which) {
            CVoskRCPtr<CShadowSkinTriangles> set = new CShadowSkinTriangles;
            for (std::int32_t t : which == 0 ? first[i] : own[i])
                set->m_aTriangles.Add(t);
            (which == 0 ? record->m_aFirstSets : record->m_aSecondSets).Add(set);
        }
    return record;
}

void AddLights(NiNode* root)
{
    NiPointer<NiAmbientLight> ambient = new NiAmbientLight;
    ambient->SetName("TrackAmbient");
    ambient->SetAmbientColor(NiColor(0.45f, 0.45f, 0.5f));
    ambient->SetDiffuseColor(NiColor(0, 0, 0));
    ambient->SetSpecularColor(NiColor(0, 0, 0));
    ambient->SetDimmer(1.0f);
    NiPointer<NiDirectionalLight> sun = new NiDirectionalLight;
    sun->SetName("TrackSun");
    sun->SetDiffuseColor(NiColor(1.0f, 0.95f, 0.85f));
    sun->SetAmbientColor(NiColor(0, 0, 0));
    sun->SetSpecularColor(NiColor(1, 1, 1));
    sun->SetDimmer(1.0f);
    // Light from high in the south-west.
    NiMatrix3 tilt;
    tilt.SetRotationAxis(0.9f, 0.7071068f, -0.7071068f, 0.0f);
    sun->SetRotate(tilt);
    for (NiLight* light : {static_cast<NiLight*>(ambient), static_cast<NiLight*>(sun)}) {
        root->AttachChild(light);
        root->AttachEffect(light);
    }
}

Image Noise(std::uint32_t size, std::uint32_t seed, const std::uint8_t base[3], int spread)
{
    Image image(size, size);
    std::uint32_t state = seed;
    for (std::uint32_t y = 0; y < size; ++y)
        for (std::uint32_t x = 0; x < size; ++x) {
            state = state * 1664525u + 1013904223u;
            const int n = int((state >> 24) % std::uint32_t(2 * spread + 1)) - spread;
            std::uint8_t* p = image.At(x, y);
            for (int c = 0; c < 3; ++c)
                p[c] = std::uint8_t(std::clamp(int(base[c]) + n, 0, 255));
            p[3] = 255;
        }
    return image;
}

} // namespace

TrackFrame TrackFrameAt(float s)
{
    s = Wrap(s);
    TrackFrame frame;
    frame.centre = CentrePoint(s);
    const NiPoint3 ahead = CentrePoint(s + 1.0f), behind = CentrePoint(s - 1.0f);
    frame.forward = Normalised(NiPoint3(ahead.x - behind.x, ahead.y - behind.y, 0.0f));
    const NiPoint3 tangent = Normalised(ahead - behind);
    const NiPoint3 flatRight(frame.forward.y, -frame.forward.x, 0.0f);
    const float bank = BankAngle(s);
    frame.right = flatRight * std::cos(bank) - NiPoint3(0, 0, 1) * std::sin(bank);
    frame.up = Normalised(frame.right.Cross(tangent));
    return frame;
}

const TrackLayout& TheTrackLayout()
{
    static const TrackLayout layout = [] {
        const Belt& b = TheBelt();
        TrackLayout l;
        l.wideCurveStart = float(b.straight);
        l.backStraightStart = float(b.straight + kWideRadius * b.wideAngle);
        l.hairpinStart = float(2.0 * b.straight + kWideRadius * b.wideAngle);
        l.hillStart = l.backStraightStart + kHillFrom;
        l.hillEnd = l.hillStart + kHillLength;
        l.chicaneStart = l.backStraightStart + kChicaneFrom;
        l.chicaneEnd = l.chicaneStart + kChicaneLength;
        return l;
    }();
    return layout;
}

float TrackChunkStart(int chunk)
{
    constexpr int kLongChunks = kTrackChunks - kHairpinChunks;
    const float hairpin = TheTrackLayout().hairpinStart;
    if (chunk <= kLongChunks)
        return hairpin * float(chunk) / float(kLongChunks);
    return hairpin + (kTrackLength - hairpin) * float(chunk - kLongChunks) / float(kHairpinChunks);
}

int TrackChunkAt(float s)
{
    s = Wrap(s);
    int chunk = 0;
    while (chunk + 1 < kTrackChunks && TrackChunkStart(chunk + 1) <= s)
        ++chunk;
    return chunk;
}

const std::vector<float>& TrackStations()
{
    static const std::vector<float> stations = [] {
        // Dense stretches begin and end on the 30 m grid, so the coarse
        // stations after them stay on it.
        const TrackLayout& l = TheTrackLayout();
        constexpr float kCoarse = 300.0f, kWide = 150.0f, kFine = 100.0f;
        const float chicaneFrom = std::floor(l.chicaneStart / kCoarse) * kCoarse;
        const float chicaneTo = std::ceil(l.chicaneEnd / kCoarse) * kCoarse;
        const float hairpinFrom = std::floor((l.hairpinStart - kCoarse) / kCoarse) * kCoarse;
        // The wide curve is denser too: a racer aims at the waypoints after
        // the one it is registered on and blends in the turn of the next
        // two; 30 m apart on a 77 m curve that heads it into the inside.
        // 15 m apart each step still turns by more than the cornering
        // tables' straight-ahead limit, so the curve never reads as straight.
        const float wideFrom = std::floor(l.wideCurveStart / kCoarse) * kCoarse;
        const float wideTo = std::ceil(l.backStraightStart / kCoarse) * kCoarse;
        std::vector<float> out;
        for (float s = 0.0f; s < kTrackLength - 1.0f;) {
            out.push_back(s);
            const bool fine = (s >= chicaneFrom && s < chicaneTo) || s >= hairpinFrom;
            s += fine ? kFine : s >= wideFrom && s < wideTo ? kWide : kCoarse;
        }
        return out;
    }();
    return stations;
}

TrackScene MakeTrackScene(TrackVariant variant)
{
    TrackScene track;
    track.root = Node("TrackRoot");
    NiPointer<NiZBufferProperty> depth = new NiZBufferProperty;
    depth->SetZBufferTest(true);
    depth->SetZBufferWrite(true);
    track.root->AttachProperty(depth);
    AddLights(track.root);
    for (int i = 0; i < kTrackChunks; ++i) {
        track.chunks.push_back(MakeChunk(i));
        track.root->AttachChild(track.chunks.back());
    }
    track.scenery = MakeScenery();
    track.root->AttachChild(track.scenery);
    AddTrackExtras(track);

    track.root->AttachChild(MakeChunkList());
    track.root->AttachChild(MakeWaypoints());
    track.root->Update(0.0f);
    if (variant == TrackVariant::Stored)
        AddStoredRecords(track);
    return track;
}

void AddStoredRecords(TrackScene& track)
{
    track.root->AttachChild(MakePhysicsRoot(track.root));
    track.root->AttachChild(MakeStoredShadowSkin(track));
    track.root->Update(0.0f);
}

NiPointer<NiNode> MakeTrackProps()
{
    NiPointer<NiNode> props = Node("TrackProps");
    NiPointer<NiNode> cone = Node("Cone", "[General]\r\nType=Physics\r\n[Physics]\r\nfeed=box\r\nmass=4\r\n");
    NiPointer<NiTriShape> body =
        BoxShape("ConeBody", NiPoint3(2.5f, 2.5f, 4.0f), NiColorA(1.0f, 0.45f, 0.05f, 1));
    body->AttachProperty(Material(NiColor(1, 1, 1)));
    cone->AttachChild(body);
    props->AttachChild(cone);
    props->Update(0.0f);
    return props;
}

IniText TrackIni(bool night)
{
    IniText ini;
    ini.Add("ChunkSystem").lines = {{"LookAheadNrChunks", "6"},
                                    {"LookBackNrChunks", "3"},
                                    {"MinimumNrChunks", "3"},
                                    {"DebugLeaveDelimitersInScene", "0"}};
    // The start straight sees the whole first curve.
    ini.Add("ChunkDelimiter0").lines = {{"LookAheadNrChunks", "7"}, {"LookAheadUntil", "-2"},
                                        {"LookBackNrChunks", "-2"}, {"LookBackUntil", "-2"},
                                        {"MinimumNrChunks", "4"},   {"CameraCeiling", "400"}};
    ini.Add("WaypointSystem").lines = {{"BritishMode", "0"}, {"FlipRoadSide", "0"}, {"HideWaypoints", "1"}};
    // Track-side cameras of the finish view's replay, one of each type; the
    // first two ranges overlap, one stands at a given point. "Angle" is in
    // radians.
    ini.Add("ReplayCam4").lines = {
        {"Type", "Static View"}, {"Range", "4"}, {"Vector", "1,0,0.3"}, {"Distance", "60"}, {"Angle", "0"}};
    ini.Add("ReplayCam8").lines = {{"Type", "Static Zoom"}, {"Range", "3"},     {"Factor", "4"},
                                   {"Vector", "-1,0,0.4"},  {"Distance", "80"}, {"Angle", "0"}};
    ini.Add("ReplayCam14").lines = {{"Type", "Dynamic View"}, {"Range", "3"}};
    ini.Add("ReplayCam20").lines = {
        {"Type", "Dynamic Rail"}, {"Range", "3"}, {"IsVectorPosition", "1"}, {"Vector", "0,0,60"}};
    ini.Add("ReplayCam26").lines = {{"Type", "Default"}, {"Range", "2"}};
    const char* times[4] = {"TimeOfDaySettings", "TimeOfDaySettings2", "TimeOfDaySettings3",
                            "TimeOfDaySettings4"};
    const char* fogs[4] = {"Fog", "Fog2", "Fog3", "Fog4"};
    // Day, dusk, dawn, night; the night file makes every time dark.
    const char* fogColours[4] = {"170, 185, 205", "190, 150, 120", "200, 180, 170", "20, 25, 45"};
    const char* intensity[4] = {"0.35", "0.5", "0.45", "0.7"};
    for (int i = 0; i < 4; ++i) {
        const bool dark = night || i == 3;
        ini.Add(times[i]).lines = {{"NightTime", dark ? "1" : "0"},
                                   {"NightTimeForVehicleLighting", dark ? "1" : "0"}};
    }
    for (int i = 0; i < 4; ++i)
        ini.Add(fogs[i]).lines = {{"FogEnabled", "1"},
                                  {"FogColorRGB", night ? fogColours[3] : fogColours[i]},
                                  {"FogIntensity", night ? intensity[3] : intensity[i]}};
    AddSkySections(ini, night);
    AddTrackLookSections(ini, night);
    AddDedicatedObjectSettings(ini, true);
    // Traffic of the second car, at most four on the road: searched from
    // nine chunks on up to half the ring (ahead while the player drives its
    // lane, behind while it stands), parked again once ten chunks behind
    // unseen or out of sight.
    ini.Add("Traffic").lines = {{"Enabled", "1"},
                                {"PaintVehicles", "1"},
                                {"SpawnDistance", "12"},
                                {"RemoveDistance", "10"},
                                {"MaxDensity", "4"},
                                {"MaxInvisibleTime", "2.500000"},
                                {"SpawnHeight", "5.000000"},
                                {"MinSpawnTime", "1.000000"},
                                {"MaxSpawnTime", "3.000000"}};
    ini.Add("TrafficTypes").lines = {{"Count", "1"}, {"0", "heron,4,12,18,KESTREL_LOW"}};
    // The track's cops drive the police car.
    ini.Add("CopType").lines = {{"Local", "heronpolice"}, {"Inter", "heronpolice"}};
    return ini;
}

IniText SpecularIni()
{
    // The sun specular's defaults, so that the game finds every key.
    IniText ini;
    ini.Add("Specular").lines = {{"m_RedFactor", "0.30"},
                                 {"m_GreenFactor", "0.59"},
                                 {"m_BlueFactor", "0.11"},
                                 {"InputIntensity", "0.0, 0.5, 0.51, 1.0"},
                                 {"OutputAlpha", "0.0, 0.0, 0.51, 1.0"}};
    return ini;
}

IniText MaterialIni()
{
    IniText ini;
    const struct {
        const char* name;
        const char* friction;
        const char* elasticity;
    } materials[] = {{"rails", "0.3", "0.5"},
                     {"debris", "0.6", "0.3"},
                     {"vehicle_body", "0.4", "0.2"},
                     {"asphalt", "1.0", "0.1"},
                     {"grass", "0.6", "0.1"},
                     {"tyres", "0.9", "0.6"},
                     // The traffic cars' box slides: its side drag is all its grip.
                     {"trafficbox", "0", "0.1"}};
    int n = 1;
    for (const auto& m : materials)
        ini.Add("material" + std::to_string(n++)).lines = {
            {"name", m.name}, {"friction", m.friction}, {"elasticity", m.elasticity}};
    return ini;
}

std::vector<TrackTexture> TrackTextures()
{
    std::vector<TrackTexture> textures;
    // Asphalt: grey noise with white edge lines and a dashed centre line
    // (u across the road, v along it).
    const std::uint8_t grey[3] = {92, 92, 96};
    Image asphalt = Noise(64, 7u, grey, 12);
    for (std::uint32_t y = 0; y < 64; ++y)
        for (std::uint32_t x = 0; x < 64; ++x) {
            const bool edge = x < 2 || x > 61;
            const bool centre = (x == 31 || x == 32) && (y % 32) < 16;
            if (edge || centre) {
                std::uint8_t* p = asphalt.At(x, y);
                p[0] = p[1] = p[2] = 235;
            }
        }
    textures.push_back({"data/bitmaps/asphalt.nif", asphalt});
    const std::uint8_t green[3] = {70, 130, 50};
    textures.push_back({"data/bitmaps/grass.nif", Noise(64, 11u, green, 20)});
    Image barrier(64, 16);
    for (std::uint32_t y = 0; y < 16; ++y)
        for (std::uint32_t x = 0; x < 64; ++x) {
            std::uint8_t* p = barrier.At(x, y);
            const bool red = (x / 8) % 2 == 0;
            p[0] = red ? 210 : 240;
            p[1] = red ? 40 : 240;
            p[2] = red ? 30 : 240;
            p[3] = 255;
        }
    textures.push_back({"data/bitmaps/barrier.nif", barrier});
    return textures;
}

} // namespace content
