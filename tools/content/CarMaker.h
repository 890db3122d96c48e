// The demo car: its model scene (body and four wheel nodes), its parameter
// files for two upgrade levels, the car ini files naming its set, its engine
// sound (three looping layers over five gears) and the samples of the layers.
#pragma once

#include "ContentWriters.h"

#include "engine/core/NiRefObject.h"
#include "engine/scene/NiNode.h"

#include <cstdint>
#include <string>
#include <vector>

namespace content {

inline constexpr const char* kCarName = "kestrel";
// The second car the race makes by name (its scene and settings as the first's).
inline constexpr const char* kSecondCarName = "heron";
// The cops' car: the second car painted as police, with a siren.
inline constexpr const char* kPoliceCarName = "heronpolice";
// The second car's scene as a traffic car ("TrafficBox" with its body and
// force points).
inline constexpr const char* kCheapTrafficName = "heroncheap.nif";
inline constexpr const char* kCheapTrafficFile = "data/vehicle/heroncheap.nif";
NiPointer<NiNode> MakeCheapTrafficScene();
inline constexpr const char* kCarModelFile = "data/nif/kestrel.nif";
inline constexpr const char* kCarEngineSoundFile = "data/vehicle/kestrelengine.ini";
inline constexpr int kCarUpgradeLevels = 2;

// The model: "Kestrel" with the body geometry and the wheel nodes
// "VEHICLEwheelFL", "...FR", "...RL", "...RR" (typed "VEHICLEwheel"), forward
// +y, up +z; its text names the car, its upgrade level and engine sound.
NiPointer<NiNode> MakeCarModel();
// The scenes the race loads its cars from by name ("<car>_race.nif"): body
// and four wheel nodes typed "wheel".
std::vector<std::pair<std::string, NiPointer<NiNode>>> RaceCarScenes();

// The drawn cars' models ("<car>_model.nif", node "<car>"): a body painted
// from the colour sets, a cabin, four graphical wheels, glowing lamps (rear,
// brake, head, reverse, indicators), a chrome environment map on the glass
// and a shadow node under the body.
std::vector<std::pair<std::string, NiPointer<NiNode>>> GraphicalCarScenes();
// The lamp textures the glowing lamps show when lit and the glass's
// reflection (file, image).
std::vector<std::pair<std::string, Image>> CarLampTextures();

// Every ini file of the car, by its name in the data set.
std::vector<std::pair<std::string, IniText>> CarIniFiles();

// The engine layers' samples (one looping wave per layer) and the race cars'
// other sounds.
struct CarSample {
    std::string file;
    int rate;
    std::vector<std::int16_t> samples;
};
std::vector<CarSample> CarSamples();

// The sound types of the samples (rows of the sound-effects file): name, file
// without extension.
std::vector<std::pair<std::string, std::string>> CarSoundTypes();

} // namespace content
