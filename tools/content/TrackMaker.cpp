// The demo race track (see the header): the ring's centre line and profile,
// and the scene put together from its parts (TrackParts.h).
#include "TrackMaker.h"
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
#include <map>
#include <string>

namespace content {

using namespace track;

namespace {

// The ring is the belt round two circles, driven clockwise: the start
// straight, the wide curve, the back straight and the hairpin. The belt's
// straights are as long as each other; the centres' distance is chosen so
// that the ring is kTrackLength long.
// Banked wide curve: the inside edge lower, ramped in and out.
constexpr float kBankRamp = 150.0f;
// The back straight: a hill, then a chicane, then room to brake for the
// hairpin.
constexpr float kHillFrom = 300.0f;
constexpr float kChicaneFrom = 2400.0f;
// Chunks: twenty over the straights and the wide curve, four in the hairpin.
constexpr int kHairpinChunks = 4;

const TrackDesign& Design() { return *CurrentTrack().design; }

NiPoint3 Ahead(double heading) { return NiPoint3(float(std::sin(heading)), float(std::cos(heading)), 0.0f); }
NiPoint3 RightOf(double heading)
{
    return NiPoint3(float(std::cos(heading)), float(-std::sin(heading)), 0.0f);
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
        return (s - l.wideCurveStart) / Design().wideRadius;
    if (s < l.hairpinStart)
        return b.wideAngle;
    return b.wideAngle + (s - l.hairpinStart) / Design().hairpinRadius;
}

// The belt's centre line without the hill and the chicane.
NiPoint3 BasePoint(float s)
{
    const Belt& b = TheBelt();
    const TrackLayout& l = TheTrackLayout();
    if (s < l.wideCurveStart)
        return b.start + Ahead(0.0) * s;
    if (s < l.backStraightStart)
        return b.wideCentre - RightOf(HeadingAt(s)) * float(Design().wideRadius);
    if (s < l.hairpinStart)
        return b.backStart + Ahead(b.wideAngle) * (s - l.backStraightStart);
    return b.hairpinCentre - RightOf(HeadingAt(s)) * float(Design().hairpinRadius);
}

float HillHeight(float s)
{
    const TrackLayout& l = TheTrackLayout();
    const float u = (s - l.hillStart) / (l.hillEnd - l.hillStart);
    if (u <= 0.0f || u >= 1.0f)
        return 0.0f;
    return Design().hillHeight * 0.5f * (1.0f - std::cos(float(2 * kPi) * u));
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
    return Design().chicaneOffset * std::sin(float(2 * kPi) * u) * p * p;
}

float BankAngle(float s)
{
    const TrackLayout& l = TheTrackLayout();
    if (s < l.wideCurveStart || s >= l.backStraightStart)
        return 0.0f;
    const float in = Smooth((s - l.wideCurveStart) / kBankRamp);
    const float out = Smooth((l.backStraightStart - s) / kBankRamp);
    return Design().bankDegrees * float(kPi / 180.0) * std::min(in, out);
}

NiPoint3 CentrePoint(float s)
{
    s = Wrap(s);
    NiPoint3 p = BasePoint(s) + RightOf(HeadingAt(s)) * ChicaneOffset(s);
    p.z += HillHeight(s);
    return p;
}

} // namespace

const std::vector<TrackDesign>& TrackDesigns()
{
    // The demo ring: a wide sweeping curve and a tight hairpin. The harbour
    // oval: two curves nearer in size, less banking, a higher hill and a
    // longer, sharper chicane.
    static const std::vector<TrackDesign> designs = {
        {1, "demo", 800.0, 200.0, 8.0f, 1500.0f, 40.0f, 900.0f, 40.0f, 0.0f},
        {2, "harbour", 550.0, 300.0, 5.0f, 2000.0f, 70.0f, 1200.0f, 55.0f, 3700.0f},
    };
    return designs;
}

namespace {

// Made on first use: the waypoint count of the header is worked out while
// the program's statics are set up.
TrackBuild& Current()
{
    static TrackBuild current{&TrackDesigns().front(), false};
    return current;
}

} // namespace

const TrackBuild& CurrentTrack() { return Current(); }

TrackScope::TrackScope(const TrackDesign& design, bool reverse) : m_previous(Current())
{
    Current() = {&design, reverse};
}

TrackScope::~TrackScope() { Current() = m_previous; }

std::string TrackFileStem(const TrackDesign& design, bool reverse)
{
    return std::string(design.stem) + (reverse ? "rev" : "");
}

namespace track {

const Belt& TheBelt()
{
    static std::map<const TrackDesign*, Belt> cache;
    return PerDesign(cache, [] {
        const double wide = Design().wideRadius, hairpin = Design().hairpinRadius;
        auto shape = [&](double d, Belt& b) {
            const double phi = std::asin((wide - hairpin) / d);
            b.straight = std::sqrt(d * d - (wide - hairpin) * (wide - hairpin));
            b.wideAngle = kPi + 2.0 * phi;
            b.hairpinAngle = kPi - 2.0 * phi;
            return 2.0 * b.straight + wide * b.wideAngle + hairpin * b.hairpinAngle;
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
        b.wideCentre = wideStart + RightOf(0.0) * float(wide);
        b.backStart = b.wideCentre - RightOf(b.wideAngle) * float(wide);
        const NiPoint3 hairpinStart = b.backStart + Ahead(b.wideAngle) * float(b.straight);
        b.hairpinCentre = hairpinStart + RightOf(b.wideAngle) * float(hairpin);
        return b;
    });
}

NiPoint3 Normalised(const NiPoint3& v)
{
    const float length = v.Length();
    return length > 1e-6f ? v / length : NiPoint3(0, 0, 0);
}

} // namespace track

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

NiMatrix3 TrackFacing(float s, bool against)
{
    const NiPoint3 forward = TrackFrameAt(s).forward * (against ? -1.0f : 1.0f);
    NiMatrix3 rotation;
    rotation.SetColumns(NiPoint3(forward.y, -forward.x, 0.0f), forward, NiPoint3(0, 0, 1));
    return rotation;
}

const TrackLayout& TheTrackLayout()
{
    static std::map<const TrackDesign*, TrackLayout> cache;
    return PerDesign(cache, [] {
        const Belt& b = TheBelt();
        const double wide = Design().wideRadius;
        TrackLayout l;
        l.wideCurveStart = float(b.straight);
        l.backStraightStart = float(b.straight + wide * b.wideAngle);
        l.hairpinStart = float(2.0 * b.straight + wide * b.wideAngle);
        l.hillStart = l.backStraightStart + kHillFrom;
        l.hillEnd = l.hillStart + Design().hillLength;
        l.chicaneStart = l.backStraightStart + kChicaneFrom;
        l.chicaneEnd = l.chicaneStart + Design().chicaneLength;
        return l;
    });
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
    static std::map<const TrackDesign*, std::vector<float>> cache;
    return PerDesign(cache, [] {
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
    });
}

TrackScene MakeTrackScene(TrackVariant variant)
{
    TrackScene track;
    track.root = MakeTextNode("TrackRoot");
    NiPointer<NiZBufferProperty> depth = new NiZBufferProperty;
    depth->SetZBufferTest(true);
    depth->SetZBufferWrite(true);
    track.root->AttachProperty(depth);
    AddLights(track.root);
    for (int i = 0; i < kTrackChunks; ++i) {
        track.chunks.push_back(MakeChunk(i));
        track.root->AttachChild(track.chunks.back());
    }
    track.root->AttachChild(MakeGround());
    track.scenery = MakeScenery();
    track.root->AttachChild(track.scenery);
    AddTrackExtras(track);
    LightTrackNodes(track.root);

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
    NiPointer<NiNode> props = MakeTextNode("TrackProps");
    NiPointer<NiNode> cone =
        MakeTextNode("Cone", "[General]\r\nType=Physics\r\n[Physics]\r\nfeed=box\r\nmass=4\r\n");
    NiPointer<NiTriShape> body =
        BoxShape("ConeBody", NiPoint3(2.5f, 2.5f, 4.0f), NiColorA(1.0f, 0.45f, 0.05f, 1));
    body->AttachProperty(Material(NiColor(1, 1, 1)));
    cone->AttachChild(body);
    props->AttachChild(cone);
    props->Update(0.0f);
    return props;
}

} // namespace content
