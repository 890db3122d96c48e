// The demo track's lights, sun and sky (see TrackLights.h). The lamps stand
// on the outer verge behind the start line, where the start of a race looks
// away from them.
#include "TrackLights.h"
#include "SceneMaker.h"
#include "TrackParts.h"

#include "engine/core/NiExtraData.h"
#include "engine/core/NiStream.h"
#include "engine/geometry/NiTriShape.h"
#include "engine/render/NiCamera.h"
#include "engine/scene/NiLight.h"
#include "engine/scene/NiVertexColorProperty.h"

#include <cmath>

namespace content {

namespace {

NiPointLight* Lamp(const NiPoint3& at, NiNode* parent)
{
    auto* light = new NiPointLight;
    light->SetTranslate(at);
    light->SetDiffuseColor(NiColor(1.0f, 0.85f, 0.55f));
    parent->AttachChild(light);
    return light;
}

// The inside of a box of the half size: the sky dome, blue above and pale at
// the horizon, drawn with its own colours.
NiPointer<NiTriShape> Dome(float half)
{
    const NiColorA horizon(0.75f, 0.8f, 0.88f, 1.0f);
    const NiColorA above(0.25f, 0.45f, 0.85f, 1.0f);
    NiPointer<NiTriShape> shape = MakeBoxShape("DomeShape", NiPoint3(-half, -half, -half * 0.2f),
                                               NiPoint3(half, half, half), &horizon, &above, true);
    auto* colours = new NiVertexColorProperty;
    colours->SetSourceMode(NiVertexColorProperty::SOURCE_EMISSIVE);
    colours->SetLightingMode(NiVertexColorProperty::LIGHTING_E);
    shape->AttachProperty(colours);
    return shape;
}

NiCamera* SkyCamera(const char* name, const NiPoint3& at, NiNode* parent)
{
    auto* camera = new NiCamera;
    camera->SetName(name);
    const float halfWidth = std::tan(0.55f);
    camera->SetFrustum({-halfWidth, halfWidth, halfWidth * 0.75f, -halfWidth * 0.75f, 2.0f, 8000.0f});
    camera->SetTranslate(at);
    parent->AttachChild(camera);
    return camera;
}

} // namespace

void AddTrackLights(TrackScene& track)
{
    NiNode* row = MakeTextNode("StreetLights", "", track.scenery);
    const struct {
        const char* name;
        const char* corona;
        int lights;
    } lamps[] = {
        {"StreetLight0", "[CORONA]\r\nVisibilityTest=RayCast\r\nRayCastZBias=2\r\nMinSize=0.01\r\n", 1},
        {"StreetLight1", "[CORONA]\r\nVisibilityTest=ZBuffer\r\nRemoveChildren=1\r\n", 1},
        {"StreetLight2", "[CORONA]\r\nOverrideLightColor=1\r\nColor.R=255\r\nColor.G=200\r\nColor.B=120\r\n",
         1},
        {"StreetLight3", "[CORONA]\r\nTranslate.Z=70\r\n", 2},
    };
    int slot = 0;
    for (const auto& lamp : lamps) {
        // On the outer verge of the last straight, one lamp every 15 m.
        const TrackFrame frame = TrackFrameAt(kTrackLength - 900.0f + 150.0f * static_cast<float>(slot++));
        NiPointer<NiNode> node =
            MakeTextNode(lamp.name, std::string("[General]\r\nType=Corona\r\n") + lamp.corona, row);
        node->SetTranslate(frame.Across(-kBarrierOffset - 30.0f));
        for (int i = 0; i < lamp.lights; ++i)
            Lamp(NiPoint3(0.0f, 0.0f, 60.0f + 10.0f * static_cast<float>(i)), node);
        // The post the lamp hangs from: a pole beside the light up to a
        // hood above the highest one.
        const float top = 65.0f + 10.0f * static_cast<float>(lamp.lights - 1);
        NiPointer<NiNode> post = MakeTextNode(std::string(lamp.name) + "Post", "", row);
        post->SetTranslate(frame.Across(-kBarrierOffset - 30.0f));
        NiPointer<NiTriShape> pole =
            track::BoxShape(std::string(lamp.name) + "Pole", NiPoint3(1.0f, 1.0f, 0.5f * top),
                            NiColorA(0.3f, 0.3f, 0.32f, 1));
        pole->SetTranslate(NiPoint3(5.0f, 0.0f, 0.5f * top));
        pole->AttachProperty(track::Material(NiColor(1, 1, 1)));
        post->AttachChild(pole);
        NiPointer<NiTriShape> hood = track::BoxShape(
            std::string(lamp.name) + "Hood", NiPoint3(3.5f, 2.0f, 1.0f), NiColorA(0.3f, 0.3f, 0.32f, 1));
        hood->SetTranslate(NiPoint3(2.0f, 0.0f, top));
        hood->AttachProperty(track::Material(NiColor(1, 1, 1)));
        post->AttachChild(hood);
    }
    // The sun: its light lights the cars through the lighting manager.
    NiPointer<NiNode> sun = MakeTextNode("Sun",
                                         "[General]\r\nType=Sun\r\n[LIGHTING]\r\nDynamic=1\r\n"
                                         "CastRuntimeShadowMaps=1\r\nCastRuntimeNiLightingOnDynamic=1\r\n",
                                         track.scenery);
    auto* light = new NiDirectionalLight;
    light->SetName("SunLight");
    // The track's sun and ambient: the cars are lit by their own copies of
    // this light alone, the track's lights being its own nodes'.
    light->SetRotate(track::SunRotation());
    light->SetDiffuseColor(NiColor(1.0f, 0.95f, 0.85f));
    light->SetAmbientColor(track::kTrackAmbient);
    sun->AttachChild(light);
}

void AddSkySections(IniText& ini, bool night)
{
    // The same sky turned a quarter further at each time of day; the night
    // sky sits lower. Its colour is the dome's at the horizon (dark at
    // night): the race view clears to it under the dome, and the rear-view
    // mirror, which draws no dome, shows it as its sky.
    const char* sections[4] = {"SkyBox", "SkyBox2", "SkyBox3", "SkyBox4"};
    for (int i = 0; i < 4; ++i) {
        const bool dark = night || i == 3;
        ini.Add(sections[i]).lines = {{"Filename", kSkySceneName},
                                      {"Rotate", std::to_string(90 * i)},
                                      {"Height", dark ? "-200" : "0"},
                                      {"SkyColorRGB", dark ? "30, 36, 70" : "191, 204, 224"}};
    }
}

NiPointer<NiNode> MakeSkyScene()
{
    NiPointer<NiNode> root = MakeTextNode("SkyRoot", "", nullptr);
    NiNode* dome = MakeTextNode("Dome", "", root);
    dome->AttachChild(Dome(4000.0f));
    // The sun's glare: a root child without a type becomes a corona.
    NiNode* sun =
        MakeTextNode("SunGlow",
                     "[GENERAL]\r\n[CORONA]\r\nTexture=corona.tga\r\nColor.R=255\r\nColor.G=240\r\n"
                     "Color.B=200\r\nInfluenceDistanceOnSize.Constant=0.2\r\n"
                     "InfluenceDistanceOnAngle.Linear=0\r\nFadeInSpeed=1000\r\nFadeOutSpeed=1000\r\n",
                     root);
    sun->SetTranslate(NiPoint3(3000.0f, 1200.0f, 1500.0f));
    // A node of another type stays as it is.
    MakeTextNode("Haze", "[GENERAL]\r\nType=Dummy\r\n", root);
    SkyCamera("SkyCamera0", NiPoint3(0.0f, 0.0f, 0.0f), root);
    SkyCamera("SkyCamera1", NiPoint3(0.0f, 0.0f, 50.0f), root);
    root->Update(0.0f);
    return root;
}

Image CoronaImage()
{
    constexpr std::uint32_t kSize = 64;
    Image image(kSize, kSize);
    for (std::uint32_t y = 0; y < kSize; ++y)
        for (std::uint32_t x = 0; x < kSize; ++x) {
            const float dx = (static_cast<float>(x) + 0.5f) / kSize * 2.0f - 1.0f;
            const float dy = (static_cast<float>(y) + 0.5f) / kSize * 2.0f - 1.0f;
            const float r = std::sqrt(dx * dx + dy * dy);
            const float glow = r >= 1.0f ? 0.0f : (1.0f - r) * (1.0f - r);
            std::uint8_t* p = image.At(x, y);
            p[0] = p[1] = p[2] = 255;
            p[3] = static_cast<std::uint8_t>(std::lround(255.0f * glow));
        }
    return image;
}

bool WriteTrackLightFiles(const std::string& root, std::string& failed)
{
    NiStream stream;
    stream.InsertObject(MakeSkyScene());
    if (!stream.Save((std::string("file:") + kSkySceneFile).c_str())) {
        failed = kSkySceneFile;
        return false;
    }
    if (!WriteTga(root + "/" + kCoronaTextureFile, CoronaImage())) {
        failed = kCoronaTextureFile;
        return false;
    }
    return true;
}

} // namespace content
