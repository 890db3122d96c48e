// The demo track's look (see TrackLook.h). The chimney stands far out on the
// verge behind the start line, where the start of a race looks away from it;
// its smoke freezes beyond 60 m, so a lap elsewhere never simulates it.
#include "TrackLook.h"
#include "SceneMaker.h"

#include "engine/core/NiExtraData.h"
#include "engine/geometry/NiTriShape.h"

#include <cmath>
#include <cstdint>

namespace content {

namespace {

// A box standing on the origin, one colour.
NiPointer<NiTriShape> Column(const char* name, float half, float height, const NiColorA& colour)
{
    return MakeBoxShape(name, NiPoint3(-half, -half, 0.0f), NiPoint3(half, half, height), &colour);
}

// Thick dark smoke low down, thinning light smoke above it; both rise, drift
// with the wind and grow.
constexpr const char* kSmoke =
    "[General]\r\nType=ParticleSystem\r\n"
    "[ParticleSystem]\r\nLayerCount=1\r\nMaximumNumber=60\r\nGravity=0\r\nAirFriction=0.2\r\n"
    "BlendMode=1\r\nDirectionXYZ=0.2,0,1\r\nTextureName=Smoke.tga\r\nMaxVisibleRangeMeters=60\r\n"
    "[Particle]\r\nMinimumSpeed=20\r\nMaximumSpeed=30\r\nMinimumAngle=0\r\nMaximumAngle=12\r\n"
    "StartSize=6\r\nEndSize=18\r\nMinimumLifeTime=2\r\nMaximumLifeTime=3\r\n"
    "StartColorRGBA=70,70,75,200\r\nEndColorRGBA=120,120,125,0\r\n"
    "[ParticleSystem1]\r\nMaximumNumber=30\r\nGravity=0\r\nAirFriction=0.1\r\nBlendMode=1\r\n"
    "DirectionXYZ=0.4,0,1\r\nTextureName=Smoke.tga\r\nMaxVisibleRangeMeters=60\r\n"
    "[Particle1]\r\nMinimumSpeed=25\r\nMaximumSpeed=35\r\nMinimumAngle=0\r\nMaximumAngle=20\r\n"
    "StartSize=10\r\nEndSize=30\r\nMinimumLifeTime=3\r\nMaximumLifeTime=4\r\n"
    "StartColorRGBA=170,170,175,120\r\nEndColorRGBA=220,220,225,0\r\n";

} // namespace

void AddTrackLook(TrackScene& track)
{
    const TrackFrame frame = TrackFrameAt(kChimneyDistance);
    NiPointer<NiNode> chimney = new NiNode;
    chimney->SetName("Chimney");
    chimney->SetTranslate(frame.Across(-kBarrierOffset - 60.0f));
    chimney->AttachChild(Column("ChimneyStack", 5.0f, 120.0f, NiColorA(0.55f, 0.3f, 0.25f, 1.0f)));
    NiPointer<NiNode> smoke = new NiNode;
    smoke->SetName("ChimneySmoke");
    smoke->SetTranslate(NiPoint3(0.0f, 0.0f, 122.0f));
    smoke->AddExtraData(new NiStringExtraData(kSmoke));
    chimney->AttachChild(smoke);
    track.scenery->AttachChild(chimney);
}

void AddTrackLookSections(IniText& ini, bool night)
{
    // The sun high in the south by day, low at dusk and dawn, the moon at night.
    const char* suns[4] = {"Sun", "Sun2", "Sun3", "Sun4"};
    const char* directions[4] = {"0.3, -0.4, -0.87", "0.9, 0.1, -0.4", "-0.9, 0.1, -0.4", "0.2, 0.3, -0.93"};
    for (int i = 0; i < 4; ++i)
        ini.Add(suns[i]).lines = {{"direction", directions[night ? 3 : i]},
                                  {"SpecularMapPath", kSpecularMapFile}};
    ini.Add("ParticleSystem").lines = {{"UseColorMorphByDefault", "1"}};
    // Night: the pre-lit colours turn a dark blue.
    if (night)
        ini.Add("MorphColor").lines = {{"MorphColorRGB", "70, 90, 160"},
                                       {"Use", "1"},
                                       {"CurrentValue", "0.6"},
                                       {"MorphOverLightingAllowed", "0"}};
}

Image SpecularMapImage()
{
    constexpr std::uint32_t kSize = 64;
    Image image(kSize, kSize);
    for (std::uint32_t y = 0; y < kSize; ++y)
        for (std::uint32_t x = 0; x < kSize; ++x) {
            const float dx = (static_cast<float>(x) + 0.5f) / kSize * 2.0f - 1.0f;
            const float dy = (static_cast<float>(y) + 0.5f) / kSize * 2.0f - 1.0f;
            const float r = std::sqrt(dx * dx + dy * dy);
            const float spot = r >= 0.5f ? 0.0f : std::pow(1.0f - 2.0f * r, 3.0f);
            const auto v = static_cast<std::uint8_t>(std::lround(20.0f + 235.0f * spot));
            std::uint8_t* p = image.At(x, y);
            p[0] = p[1] = v;
            p[2] = static_cast<std::uint8_t>(v > 235 ? 255 : v + 20);
            p[3] = 255;
        }
    return image;
}

Image SmokeImage()
{
    constexpr std::uint32_t kSize = 64;
    Image image(kSize, kSize);
    std::uint32_t state = 29u;
    for (std::uint32_t y = 0; y < kSize; ++y)
        for (std::uint32_t x = 0; x < kSize; ++x) {
            const float dx = (static_cast<float>(x) + 0.5f) / kSize * 2.0f - 1.0f;
            const float dy = (static_cast<float>(y) + 0.5f) / kSize * 2.0f - 1.0f;
            const float r = std::sqrt(dx * dx + dy * dy);
            state = state * 1664525u + 1013904223u;
            const float grain = 0.8f + 0.2f * static_cast<float>(state >> 24) / 255.0f;
            const float puff = r >= 1.0f ? 0.0f : (1.0f - r * r) * grain;
            std::uint8_t* p = image.At(x, y);
            p[0] = p[1] = p[2] = 230;
            p[3] = static_cast<std::uint8_t>(std::lround(255.0f * puff));
        }
    return image;
}

bool WriteTrackLookFiles(const std::string& root, std::string& failed)
{
    if (!WritePixelDataFile(kSpecularMapFile, SpecularMapImage(), false)) {
        failed = kSpecularMapFile;
        return false;
    }
    if (!WriteTga(root + "/" + kSmokeTextureFile, SmokeImage())) {
        failed = kSmokeTextureFile;
        return false;
    }
    return true;
}

} // namespace content
