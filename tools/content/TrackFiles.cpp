// The demo track's files: its settings, materials, sun specular settings and
// textures (see TrackMaker.h).
#include "TrackMaker.h"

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

IniText TrackIni(bool night)
{
    // Driven the other way, the chunks ahead are those before the camera's.
    const bool reverse = CurrentTrack().reverse;
    IniText ini;
    ini.Add("ChunkSystem").lines = {{"LookAheadNrChunks", reverse ? "3" : "6"},
                                    {"LookBackNrChunks", reverse ? "6" : "3"},
                                    {"MinimumNrChunks", "3"},
                                    {"DebugLeaveDelimitersInScene", "0"}};
    // The start straight sees the whole first curve.
    ini.Add("ChunkDelimiter0").lines = {{reverse ? "LookBackNrChunks" : "LookAheadNrChunks", "7"},
                                        {"LookAheadUntil", "-2"},
                                        {reverse ? "LookAheadNrChunks" : "LookBackNrChunks", "-2"},
                                        {"LookBackUntil", "-2"},
                                        {"MinimumNrChunks", "4"},
                                        {"CameraCeiling", "400"}};
    ini.Add("WaypointSystem").lines = {
        {"BritishMode", "0"}, {"FlipRoadSide", reverse ? "1" : "0"}, {"HideWaypoints", "1"}};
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
