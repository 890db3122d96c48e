// The race tracks: closed ring roads of 1.5 km (the start straight under a
// bridge, a wide banked curve, the back straight with a hill and a chicane, a
// hairpin) cut into 24 race chunks, with their chunk lists, two lanes of
// waypoints, delimiters, landmarks, collision floors, barriers and props, and
// the tracks' ini files. Each track is a design (radii, banking, hill,
// chicane, land) driven either way round; everything is built from it, so two
// runs give the same scene.
#pragma once

#include "ContentWriters.h"

#include "engine/core/NiMatrix3.h"
#include "engine/core/NiPoint3.h"
#include "engine/core/NiRefObject.h"
#include "engine/scene/NiNode.h"

#include <string>
#include <vector>

namespace content {

// A ring's shape: the belt round a wide and a tight circle, the wide curve's
// banking, the back straight's hill and chicane, and a shift of the land's
// swells so each track stands in its own country.
struct TrackDesign {
    int id;           // Track table id of the first direction (+20: the other)
    const char* stem; // folder and file names under data/tracks/
    double wideRadius, hairpinRadius;
    float bankDegrees;
    float hillLength, hillHeight;
    float chicaneLength, chicaneOffset;
    float landShift;
};
// Every track of the data set, the demo ring first.
const std::vector<TrackDesign>& TrackDesigns();

// The track being made: its design and whether it is driven against s (the
// second direction). Everything below follows it; outside a TrackScope it is
// the demo ring driven with s growing.
struct TrackBuild {
    const TrackDesign* design;
    bool reverse;
};
const TrackBuild& CurrentTrack();
class TrackScope {
public:
    TrackScope(const TrackDesign& design, bool reverse);
    ~TrackScope();
    TrackScope(const TrackScope&) = delete;
    TrackScope& operator=(const TrackScope&) = delete;

private:
    TrackBuild m_previous;
};

// Scene units: 10 per metre. The ring's s grows in its first direction.
inline constexpr float kTrackLength = 15000.0f;
inline constexpr int kTrackChunks = 24;
// The bridge over the start straight; the chase camera stays below its deck
// in the bridge's chunk.
inline constexpr float kBridgeDistance = 3000.0f;
inline constexpr float kRoadHalfWidth = 60.0f; // 12 m of road
// Grass each side up to the barriers and under them: no gap for a wheel
// between the ground and a barrier.
inline constexpr float kVergeWidth = 48.0f;
inline constexpr float kBarrierOffset = 104.0f; // barrier centre from the middle

// The stretches of the ring, as distances along it (scene units).
struct TrackLayout {
    float wideCurveStart; // end of the start straight
    float backStraightStart;
    float hillStart, hillEnd;
    float chicaneStart, chicaneEnd;
    float hairpinStart; // the hairpin ends where the start straight begins
};
const TrackLayout& TheTrackLayout();

// Where race chunk i (0..kTrackChunks) begins; chunk kTrackChunks begins at
// kTrackLength. The hairpin is cut into short chunks so that the chunks'
// planes never cross on the road.
float TrackChunkStart(int chunk);
// The chunk holding the distance s along the ring.
int TrackChunkAt(float s);

// The waypoint stations (a pair, one per lane): 30 m apart, 10 m in the
// chicane and the hairpin.
const std::vector<float>& TrackStations();
inline const int kTrackStations = static_cast<int>(TrackStations().size());

// The road at a distance along the ring: centre, horizontal forward, the
// banked right axis across the road and the road's up axis.
struct TrackFrame {
    NiPoint3 centre;
    NiPoint3 forward;
    NiPoint3 right;
    NiPoint3 up;
    // Point across the road: lateral offset along the banked right axis.
    NiPoint3 Across(float lateral, float height = 0.0f) const
    {
        return centre + right * lateral + up * height;
    }
};
TrackFrame TrackFrameAt(float s);
// A model's rotation that faces it (+y) along the road at s, or against it,
// with its up the world's z.
NiMatrix3 TrackFacing(float s, bool against);

// The scene files of the track. The stored variant carries a "PhysicsRoot"
// with pre-built collision surfaces and the precomputed shadow skin.
enum class TrackVariant {
    Plain,
    Stored
};

struct TrackScene {
    NiPointer<NiNode> root;
    // "ChunkRoot[n]": nodes that belong to one stretch of road go here.
    std::vector<NiPointer<NiNode>> chunks;
    // Nodes seen from everywhere (landmarks, markers) go here.
    NiPointer<NiNode> scenery;
};

// The track as the game loads it, nodes of the later issues included (see
// AddTrackExtras).
TrackScene MakeTrackScene(TrackVariant variant);
// Turns a plain track into the stored variant.
void AddStoredRecords(TrackScene& track);

// Adds the demo nodes of the other track features (lights, coronas, effects,
// track objects): each feature keeps its maker in a file of its own and is
// called from here. Runs before the chunk list, skin and physics records are
// made.
void AddTrackExtras(TrackScene& track);

// The props the track's placeholders name ("Cone").
NiPointer<NiNode> MakeTrackProps();

// The current track's ini file (day, or the night variant) and
// "material.ini".
IniText TrackIni(bool night);
IniText MaterialIni();
// The sun specular settings of the track ("Specular.ini").
IniText SpecularIni();

// File names in the data set.
inline constexpr const char* kTrackSceneFile = "data/nif/track.nif";
inline constexpr const char* kTrackStoredSceneFile = "data/nif/trackstored.nif";
inline constexpr const char* kTrackPropsName = "trackprops.nif";
inline constexpr const char* kTrackPropsFile = "data/nif/trackprops.nif";
inline constexpr const char* kTrackIniFile = "data/ini/track.ini";
inline constexpr const char* kTrackNightIniFile = "data/ini/tracknight.ini";
// The Track table's record names "demo.opt" and "demo.ini" in the folder
// "demo" of the track files.
inline constexpr const char* kTableTrackSceneFile = "data/tracks/demo/demo.opt";
inline constexpr const char* kTableTrackIniFile = "data/tracks/demo/demo.ini";
// A track's scene and ini file names in its folder: "<stem>.opt", and
// "<stem>rev.opt" for the second direction.
std::string TrackFileStem(const TrackDesign& design, bool reverse);

// The textures the track names (written by the data set).
struct TrackTexture {
    const char* file;
    Image image;
};
std::vector<TrackTexture> TrackTextures();

} // namespace content
