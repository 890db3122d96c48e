// The demo car (see the header).
#include "CarMaker.h"
#include "SceneMaker.h"

#include "engine/NiEngineRegistration.h"
#include "engine/animation/NiAnimKey.h"
#include "engine/animation/NiKeyData.h"
#include "engine/animation/NiKeyframeController.h"
#include "engine/core/NiExtraData.h"
#include "engine/geometry/NiTriShape.h"
#include "engine/scene/NiMaterialProperty.h"
#include "engine/scene/NiTextureEffect.h"
#include "engine/scene/NiTexturingProperty.h"
#include "engine/scene/NiVertexColorProperty.h"
#include "engine/texture/NiSourceTexture.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace content {

namespace {

constexpr double kPi = 3.14159265358979323846;

std::string Num(double v)
{
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "%g", v);
    return buffer;
}

NiPointer<NiMaterialProperty> Paint(const NiColor& c, float shine)
{
    NiPointer<NiMaterialProperty> material = new NiMaterialProperty;
    material->SetAmbientColor(NiColor(c.r * 0.5f, c.g * 0.5f, c.b * 0.5f));
    material->SetDiffuseColor(c);
    material->SetSpecularColor(NiColor(0.6f, 0.6f, 0.6f));
    material->SetEmittance(NiColor(0, 0, 0));
    material->SetShineness(shine);
    material->SetAlpha(1.0f);
    return material;
}

// A box from min to max corners with face normals; painted, with white
// vertex colours and one texture coordinate set (every corner at the middle
// of the texture).
NiPointer<NiTriShape> Box(const char* name, const NiPoint3& lo, const NiPoint3& hi, bool painted = false)
{
    auto* p = new NiPoint3[24];
    auto* n = new NiPoint3[24];
    auto* list = new std::uint16_t[36];
    const NiPoint3 normals[6] = {{1, 0, 0}, {-1, 0, 0}, {0, 1, 0}, {0, -1, 0}, {0, 0, 1}, {0, 0, -1}};
    const NiPoint3 centre = (lo + hi) * 0.5f, half = (hi - lo) * 0.5f;
    for (int f = 0; f < 6; ++f) {
        const NiPoint3 nn = normals[f];
        const NiPoint3 u = std::fabs(nn.z) > 0.5f ? NiPoint3(1, 0, 0) : NiPoint3(0, 0, 1);
        const NiPoint3 v = nn.Cross(u);
        const float c[4][2] = {{-1, -1}, {1, -1}, {1, 1}, {-1, 1}};
        for (int k = 0; k < 4; ++k) {
            const NiPoint3 q = nn + u * c[k][0] + v * c[k][1];
            p[f * 4 + k] = centre + NiPoint3(q.x * half.x, q.y * half.y, q.z * half.z);
            n[f * 4 + k] = nn;
        }
        const std::uint16_t t[6] = {0, 1, 2, 0, 2, 3};
        for (int i = 0; i < 6; ++i)
            list[f * 6 + i] = std::uint16_t(f * 4 + t[i]);
    }
    NiColorA* colours = nullptr;
    NiPoint2* uv = nullptr;
    if (painted) {
        colours = new NiColorA[24];
        uv = new NiPoint2[24];
        for (int i = 0; i < 24; ++i) {
            colours[i] = NiColorA(1, 1, 1, 1);
            uv[i] = NiPoint2(0.5f, 0.5f);
        }
    }
    NiPointer<NiTriShape> shape = new NiTriShape(24, p, n, colours, uv, 12, list);
    shape->SetName(name);
    return shape;
}

// A wheel: a short cylinder about the x axis.
NiPointer<NiTriShape> Tyre(const char* name, float radius, float width)
{
    constexpr int kSides = 12;
    const std::uint16_t count = kSides * 4;
    auto* p = new NiPoint3[count];
    auto* n = new NiPoint3[count];
    auto* list = new std::uint16_t[kSides * 12];
    int t = 0;
    for (int i = 0; i < kSides; ++i) {
        const float a = float(2 * kPi * i / kSides);
        const float y = radius * std::cos(a), z = radius * std::sin(a);
        // Rim vertices (outward normals) and side vertices (axial normals).
        p[i * 4 + 0] = NiPoint3(-width / 2, y, z);
        p[i * 4 + 1] = NiPoint3(width / 2, y, z);
        n[i * 4 + 0] = n[i * 4 + 1] = NiPoint3(0, std::cos(a), std::sin(a));
        p[i * 4 + 2] = NiPoint3(-width / 2, y, z);
        p[i * 4 + 3] = NiPoint3(width / 2, y, z);
        n[i * 4 + 2] = NiPoint3(-1, 0, 0);
        n[i * 4 + 3] = NiPoint3(1, 0, 0);
        const int j = (i + 1) % kSides;
        const std::uint16_t a0 = std::uint16_t(i * 4), a1 = std::uint16_t(i * 4 + 1);
        const std::uint16_t b0 = std::uint16_t(j * 4), b1 = std::uint16_t(j * 4 + 1);
        for (std::uint16_t v : {a0, b0, b1, a0, b1, a1})
            list[t++] = v;
        // Caps as fans around vertex 0's side copies.
        if (i > 0 && j != 0) {
            for (std::uint16_t v : {std::uint16_t(2), std::uint16_t(j * 4 + 2), std::uint16_t(i * 4 + 2)})
                list[t++] = v;
            for (std::uint16_t v : {std::uint16_t(3), std::uint16_t(i * 4 + 3), std::uint16_t(j * 4 + 3)})
                list[t++] = v;
        }
    }
    NiPointer<NiTriShape> shape = new NiTriShape(count, p, n, nullptr, nullptr, std::uint16_t(t / 3), list);
    shape->SetName(name);
    return shape;
}

// Ten points x = 0, 0.1, ..., 0.8, 1.0 with the given y values.
void Curve(IniText::Section& s, const float (&y)[10])
{
    s.lines.push_back({"numpoints", "10"});
    for (int i = 0; i < 10; ++i)
        s.lines.push_back({std::to_string(i), Num(i == 9 ? 1.0 : 0.1 * i) + "," + Num(y[i])});
}

// The car file of one upgrade level: the second level has more power, a
// higher top speed and a little more grip.
IniText CarFile(int level)
{
    const bool up = level > 0;
    IniText ini;
    ini.Add("GENERAL").lines = {{"Mass", up ? "1150" : "1200"},
                                {"CenterMassX", "0"},
                                {"CenterMassY", "1"},
                                {"CenterMassZ", "-2"},
                                {"MaxSteerLo", "2"},
                                {"MaxSteerHi", "6"},
                                {"MaxTurboBoostFactor", "1.2"},
                                {"MaxSteerAngleLo", "1"},
                                {"MaxSteerAngleHi", "0.2"},
                                {"MinSteerAngleLo", "0.15"},
                                {"MinSteerAngleHi", "0.08"},
                                {"BodyExtraG", "-1.0"},
                                {"FrontBrake", "8"},
                                {"RearBrake", "5"},
                                {"HandBrake", "2.5"},
                                {"DownforceA", "1"},
                                {"DownforceB", up ? "1.5" : "1"},
                                {"DfOffset", "0.5"},
                                {"MinWheelD", "0.1"},
                                {"MaxWheelD", "0.45"},
                                {"GraphWheelOff", "0.05"},
                                {"StableWheelPos", "0.2"},
                                {"InertiaX", "1900"},
                                {"InertiaY", "850"},
                                {"InertiaZ", "2300"},
                                {"SteeringParamA", "1"},
                                {"SteeringParamB", "0.6"},
                                {"SteeringParamC", "1"},
                                {"SteeringParamD", "0.5"}};
    ini.Add("ENGINEDATA").lines = {{"EngineHP", up ? "175" : "150"},
                                   {"MaxRPM", "6500"},
                                   {"MinRPM", "1000"},
                                   {"MaxSpeed", up ? "205" : "190"},
                                   {"MaxRevSpeed", "-40"},
                                   {"AxleTorqueRatio", "0.6"},
                                   {"AxleRatio", "3.9"},
                                   {"LowSpeedRatio", "0.85"},
                                   {"HighSpeedRatio", "0.55"},
                                   {"StartChangeRatio", "0.2"},
                                   {"StopChangeRatio", "0.9"}};
    ini.Add("WHEELDATA").lines = {{"FwheelParA", "0.01"},
                                  {"FwheelParB", "0.18"},
                                  {"FwheelParC", "0.8"},
                                  {"FwheelParD", "0.5"},
                                  {"FwheelFactor", "5"},
                                  {"RwheelParA", "0.01"},
                                  {"RwheelParB", "0.18"},
                                  {"RwheelParC", "0.8"},
                                  {"RwheelParD", "0.5"},
                                  {"RwheelFactor", "7"},
                                  {"WheelRadius", "3.3"},
                                  {"FWheelFricFactor", "4"},
                                  {"RWheelFricFactor", up ? "5.2" : "5"},
                                  {"FWheelFricOffset", "0"},
                                  {"RWheelFricOffset", "0"}};
    ini.Add("SUSPENSION").lines = {{"FwheelSpringConst", "60000"}, {"FwheelDampening", "6000"},
                                   {"FwheelStabilizer", "50000"},  {"RwheelSpringConst", "55000"},
                                   {"RwheelDampening", "5500"},    {"RwheelStabilizer", "40000"}};
    ini.Add("CLIPPING").lines = {
        {"RotClipSpeedX", "8"},      {"RotClipSpeedY", "8"},      {"RotClipSpeedZ", "6"},
        {"RotClipAccelX", "0.45"},   {"RotClipAccelY", "0.45"},   {"RotClipAccelZ", "0.1"},
        {"TransClipSpeedX", "60"},   {"TransClipSpeedY", "80"},   {"TransClipSpeedZ", "30"},
        {"TransClipAccelX", "12.5"}, {"TransClipAccelY", "12.5"}, {"TransClipAccelZ", "10"},
        {"TorquePitchFactor", "1"},  {"TorqueRollFactor", "0.8"}, {"TorqueYawFactor", "1"}};
    // Reverse first, then five forward gears.
    ini.Add("GEARBOXDATA").lines = {{"GearCount", "6"}, {"Gear0", "-3.2"}, {"Gear1", "3.3"}, {"Gear2", "2.1"},
                                    {"Gear3", "1.5"},   {"Gear4", "1.15"}, {"Gear5", "0.9"}};
    const float front[10] = {0.45f, 0.55f, 0.62f, 0.66f, 0.68f, 0.66f, 0.62f, 0.58f, 0.55f, 0.52f};
    const float rear[10] = {0.5f, 0.6f, 0.66f, 0.7f, 0.7f, 0.67f, 0.63f, 0.6f, 0.57f, 0.55f};
    const float power[10] = {0.25f, 0.38f, 0.5f, 0.62f, 0.72f, 0.8f, 0.86f, 0.9f, 0.88f, 0.78f};
    Curve(ini.Add("SPLINE_FRONTWHEELFRICTION"), front);
    Curve(ini.Add("SPLINE_REARWHEELFRICTION"), rear);
    Curve(ini.Add("SPLINE_ENGINEPOWER"), power);
    return ini;
}

// Engine layers: idle, low and high revs. Per gear and layer the curves map
// the engine speed percentage to volume and pitch (in percent).
struct LayerShape {
    const char* name;
    int volume[5]; // at 0, 25, 50, 75, 100 %
    int pitch[5];  // pitch offset in percent
};
const LayerShape kLayers[3] = {
    {"IDLE", {90, 60, 20, 0, 0}, {-10, 10, 30, 50, 70}},
    {"LOW", {10, 70, 90, 50, 20}, {-30, -10, 10, 30, 50}},
    {"HIGH", {0, 10, 40, 90, 100}, {-40, -20, 0, 20, 45}},
};

void CtrlCurve(IniText::Section& s, const char* name, const int (&y)[5], int shift)
{
    s.lines.push_back({std::string("Nr") + name + "CtrlPoints", "5"});
    s.lines.push_back({std::string("X") + name + "CtrlPoints", "0,25,50,75,100"});
    std::string ys;
    for (int i = 0; i < 5; ++i) {
        if (i)
            ys += ',';
        ys += std::to_string(y[i] + shift);
    }
    s.lines.push_back({std::string("Y") + name + "CtrlPoints", ys});
}

IniText EngineSound()
{
    IniText ini;
    ini.Add("general").lines = {{"NrGears", "5"},
                                {"Is3DSound", "0"},
                                {"MinRPMRanges", "1000,2500,3000,3200,3400"},
                                {"MaxRPMRanges", "6500,6500,6500,6500,6500"},
                                {"NrLayers", "3"}};
    for (int l = 0; l < 3; ++l) {
        const std::string type = std::string("KESTREL_") + kLayers[l].name;
        ini.Add("Layer" + std::to_string(l)).lines = {
            {"SoundNamePCM", type}, {"SoundNameVAG", type}, {"Enabled", "1"}};
        for (int g = 0; g < 5; ++g) {
            IniText::Section& s = ini.Add("Layer" + std::to_string(l) + "_Gear" + std::to_string(g));
            // Higher gears are a little quieter off throttle and lower in pitch.
            const int flat[5] = {0, 0, 0, 0, 0};
            const int mix[5] = {100, 100, 100, 100, 100};
            const int quiet[5] = {kLayers[l].volume[0] * 7 / 10, kLayers[l].volume[1] * 7 / 10,
                                  kLayers[l].volume[2] * 7 / 10, kLayers[l].volume[3] * 7 / 10,
                                  kLayers[l].volume[4] * 7 / 10};
            CtrlCurve(s, "VolumeUp", kLayers[l].volume, 0);
            CtrlCurve(s, "VolumeDown", quiet, 0);
            CtrlCurve(s, "PitchUp", kLayers[l].pitch, -3 * g);
            CtrlCurve(s, "PitchDown", kLayers[l].pitch, -3 * g - 5);
            for (const char* filter :
                 {"CutOffFreqUp", "CutOffFreqDown", "ResonanceUp", "ResonanceDown", "DistortionUp",
                  "DistortionDown", "MixLowPassUp", "MixLowPassDown", "MixBandPassUp", "MixBandPassDown"})
                CtrlCurve(s, filter, flat, 0);
            CtrlCurve(s, "MixOriginalUp", mix, 0);
            CtrlCurve(s, "MixOriginalDown", mix, 0);
            s.lines.insert(s.lines.end(), {{"RpmPopsBorder", "90"},
                                           {"RpmPopsBorderRand", "50"},
                                           {"RpmPopsBorderAmount", "75"},
                                           {"RpmPopsDescendRand", "50"},
                                           {"RpmPopsDescendAmount", "75"},
                                           {"CutOffFreqRandomness", "10"}});
        }
    }
    return ini;
}

} // namespace

namespace {

// The body of "KESTREL": the scene's text, then a box body, a cabin and four
// wheel nodes of the wheel type.
NiPointer<NiNode> MakeCarScene(const char* name, const char* text, const NiColor& paint,
                               const char* wheelType)
{
    NiPointer<NiNode> car = new NiNode;
    car->SetName(name);
    car->AddExtraData(new NiStringExtraData(text));
    // As wide as the wheels: a wheel never reaches past the body into a barrier
    // that the body leans on.
    NiPointer<NiTriShape> body = Box("Body", NiPoint3(-10.0f, -21, -2), NiPoint3(10.0f, 21, 5));
    body->AttachProperty(Paint(paint, 30.0f));
    car->AttachChild(body);
    NiPointer<NiTriShape> cabin = Box("Cabin", NiPoint3(-6.5f, -9, 5), NiPoint3(6.5f, 7, 10.5f));
    cabin->AttachProperty(Paint(NiColor(0.2f, 0.25f, 0.35f), 60.0f));
    car->AttachChild(cabin);
    const struct {
        const char* name;
        float x, y;
    } wheels[4] = {{"VEHICLEwheelFL", -8.8f, 13.0f},
                   {"VEHICLEwheelFR", 8.8f, 13.0f},
                   {"VEHICLEwheelRL", -8.8f, -13.0f},
                   {"VEHICLEwheelRR", 8.8f, -13.0f}};
    NiPointer<NiMaterialProperty> rubber = Paint(NiColor(0.08f, 0.08f, 0.08f), 5.0f);
    const std::string wheelText =
        std::string("[General]\r\nType=") + wheelType + "\r\n[Physics]\r\nExcludeGeometry=1\r\n";
    for (const auto& w : wheels) {
        NiPointer<NiNode> node = new NiNode;
        node->SetName(w.name);
        node->AddExtraData(new NiStringExtraData(wheelText.c_str()));
        node->SetTranslate(NiPoint3(w.x, w.y, -1.0f));
        NiPointer<NiTriShape> tyre = Tyre((std::string(w.name) + "Tyre").c_str(), 3.3f, 2.4f);
        tyre->AttachProperty(rubber);
        node->AttachChild(tyre);
        car->AttachChild(node);
    }
    car->Update(0.0f);
    return car;
}

const char* const kPhysicsText =
    "[Physics]\r\nfeed=hull\r\nmass=1200\r\nIsSolid=1\r\nmaterial=vehicle_body\r\n";

// A short sound of a generator: mono, 22050 Hz.
template <class Wave>
CarSample Synth(const char* file, double seconds, Wave wave)
{
    CarSample sample{file, 22050, {}};
    std::uint32_t noise = 4057u;
    const int frames = int(seconds * sample.rate);
    for (int i = 0; i < frames; ++i) {
        noise = noise * 1664525u + 1013904223u;
        const double n = double(noise >> 8) / double(1u << 24) - 0.5;
        const double v = wave(double(i) / sample.rate, n);
        sample.samples.push_back(std::int16_t(std::lround(std::clamp(v, -1.0, 1.0) * 30000.0)));
    }
    return sample;
}

} // namespace

NiPointer<NiNode> MakeCarModel()
{
    const std::string text =
        std::string("[Vehicle]\r\nCar=kestrel\r\nUpgradeLevel=0\r\nEngineSound=data/vehicle/"
                    "kestrelengine.ini\r\nPrefer2D=1\r\n") +
        kPhysicsText +
        "[Lighting]\r\nMaxNumShadows=1\r\nReceiveRuntimeNimbusLighting=1\r\nShadowMode="
        "DynamicTexture\r\nShadowType=Volume\r\nFakeShadowMapCasterWidth=18\r\n"
        "FakeShadowMapCasterHeight=42\r\nShadowNif=shadow.nif\r\nShadowNodeName=ShadowNode\r\n"
        "ShadowMinHeight=40\r\nShadowMaxHeight=100\r\n";
    return MakeCarScene("Kestrel", text.c_str(), NiColor(0.85f, 0.12f, 0.1f), "VEHICLEwheel");
}

namespace {

const char* const kLampTextures[3] = {"data/bitmaps/lamp_red.tga", "data/bitmaps/lamp_white.tga",
                                      "data/bitmaps/lamp_amber.tga"};
// The siren's light bar glows blue through its base map like the lamps.
const char* const kSirenBarTexture = "data/bitmaps/lamp_blue.tga";

// A glowing lamp: its node text and a small box whose base texture is the
// lamp's colour (shown as glow while the lamp is lit).
NiPointer<NiNode> Lamp(const char* name, const char* lightName, const NiPoint3& lo, const NiPoint3& hi,
                       int texture)
{
    NiPointer<NiNode> node = new NiNode;
    node->SetName(name);
    std::string text = "[general]\r\nglowable=1\r\n";
    if (lightName)
        text += std::string("[glowobject]\r\nlightname=") + lightName + "\r\n";
    node->AddExtraData(new NiStringExtraData(text.c_str()));
    NiPointer<NiTriShape> shape = Box((std::string(name) + " lamp").c_str(), lo, hi, true);
    NiPointer<NiTexturingProperty> maps = new NiTexturingProperty;
    maps->SetBaseTexture(NiSourceTexture::Create(kLampTextures[texture]));
    shape->AttachProperty(maps);
    shape->AttachProperty(Paint(NiColor(0.35f, 0.35f, 0.35f), 10.0f));
    node->AttachChild(shape);
    return node;
}

// Rotation keys about the axis, looped or clamped: (frame, angle in radians)
// pairs at 30 frames a second.
void TurnKeys(NiNode* node, const NiPoint3& axis, std::initializer_list<std::pair<float, float>> frames,
              NiTimeController::CycleType cycle)
{
    NiRegisterEngineClasses();
    const auto count = static_cast<unsigned int>(frames.size());
    auto* keys = static_cast<NiRotKey*>(NiKeyOps::Get(KEY_ROT, KEYTYPE_LINEAR)->m_pfnCreate(count));
    unsigned int i = 0;
    for (const auto& [frame, angle] : frames) {
        NiAnimKey::At(keys, i)->m_fTime = frame / 30.0f;
        NiAnimKey::At(keys, i++)->m_quat.SetFromAngleAxis(angle, axis);
    }
    NiPointer<NiKeyframeData> data = new NiKeyframeData;
    data->ReplaceRotKeys(keys, count, KEYTYPE_LINEAR);
    NiPointer<NiKeyframeController> controller = new NiKeyframeController;
    controller->SetData(data);
    controller->SetCycleType(cycle);
    controller->SetTargetObject(node);
}

// The placeholders of the car's effects, none of them drawn: a corona on each
// lamp, tyre smoke, dust, grass and water spray behind each rear wheel, the
// damage and scratch sparks and the engine's smoke and fire. Each particle
// placeholder names its particle file.
void AddEffectPlaceholders(NiNode* car)
{
    const struct {
        const char* lamp;
        NiPoint3 at;
        int r, g, b;
    } coronas[] = {{"rearlight left", NiPoint3(-7.5f, -21.8f, 2.8f), 255, 40, 30},
                   {"rearlight right", NiPoint3(7.5f, -21.8f, 2.8f), 255, 40, 30},
                   {"brakelight left", NiPoint3(-4.5f, -21.8f, 2.8f), 255, 20, 20},
                   {"brakelight right", NiPoint3(4.5f, -21.8f, 2.8f), 255, 20, 20},
                   {"brask", NiPoint3(0.0f, -21.8f, 2.8f), 255, 255, 255},
                   {"headlight left", NiPoint3(-7.0f, 21.8f, 2.5f), 255, 250, 220},
                   {"headlight right", NiPoint3(7.0f, 21.8f, 2.5f), 255, 250, 220},
                   {"indicator left", NiPoint3(-10.4f, 19.8f, 2.2f), 255, 160, 20},
                   {"indicator right", NiPoint3(10.4f, 19.8f, 2.2f), 255, 160, 20}};
    int n = 0;
    for (const auto& c : coronas) {
        char name[24];
        std::snprintf(name, sizeof name, "CoronaFx%02d", ++n);
        NiPointer<NiNode> node = MakeTextNode(
            name,
            std::string("[General]\r\nType=Corona\r\nisSFX=1\r\nsfxname=") + c.lamp +
                "\r\nmovetoroot=1\r\n[CORONA]\r\nColor.R=" + std::to_string(c.r) +
                "\r\nColor.G=" + std::to_string(c.g) + "\r\nColor.B=" + std::to_string(c.b) + "\r\n",
            car);
        node->SetTranslate(c.at);
    }
    auto particles = [&](const std::string& sfx, const char* file, const NiPoint3& at) {
        char name[24];
        std::snprintf(name, sizeof name, "ParticleFx%02d", ++n);
        NiPointer<NiNode> node =
            MakeTextNode(name,
                         "[General]\r\nType=ParticleSystem\r\nisSFX=1\r\nsfxname=" + sfx +
                             "\r\nmovetoroot=1\r\n[ParticleSystem]\r\nIniFile=" + file + "\r\n",
                         car);
        node->SetTranslate(at);
    };
    for (int side = 0; side < 2; ++side) {
        const std::string wheel = side == 0 ? " left rear" : " right rear";
        const NiPoint3 at(side == 0 ? -8.8f : 8.8f, -16.0f, -1.0f);
        particles("skidsmoke" + wheel, "carskidsmoke.ini", at);
        particles("dust" + wheel, "cardust.ini", at);
        particles("grass" + wheel, "cargrass.ini", at);
        particles("watersplash" + wheel, "carwater.ini", at);
    }
    particles("damagesparks", "cardamagesparks.ini", NiPoint3(0.0f, 21.0f, 1.0f));
    particles("scratchsparks", "carscratchsparks.ini", NiPoint3(0.0f, 0.0f, -2.0f));
    particles("enginesmoke", "carenginesmoke.ini", NiPoint3(0.0f, 17.0f, 5.5f));
    particles("enginefire", "carenginefire.ini", NiPoint3(0.0f, 17.0f, 5.5f));
}

// The driver figure inside the cabin ("Bip01" with its "driver" geometry)
// and the steering wheel ("Steer"), both keyed over frames 0 to 75 (turning
// right to left through frame 15, reversing from 61); an antenna on the
// boot, swaying in a loop.
void AddDriverAndParts(NiNode* car)
{
    NiPointer<NiNode> figure = MakeTextNode("Bip01", "", car);
    figure->SetTranslate(NiPoint3(-3.0f, -2.0f, 6.0f));
    NiPointer<NiTriShape> driver = Box("driver", NiPoint3(-1.5f, -1.5f, 0.0f), NiPoint3(1.5f, 1.5f, 4.0f));
    driver->AttachProperty(Paint(NiColor(0.3f, 0.25f, 0.2f), 5.0f));
    figure->AttachChild(driver);
    const NiPoint3 up(0, 0, 1);
    TurnKeys(figure, up, {{0, -0.2f}, {15, 0.0f}, {30, 0.2f}, {61, 0.0f}, {75, 2.6f}},
             NiTimeController::CLAMP);
    NiPointer<NiNode> steer = MakeTextNode("Steer", "", car);
    steer->SetTranslate(NiPoint3(-3.0f, 3.0f, 7.5f));
    steer->AttachChild(Box("SteerRim", NiPoint3(-1.5f, -0.2f, -1.5f), NiPoint3(1.5f, 0.2f, 1.5f)));
    TurnKeys(steer, NiPoint3(0, 1, 0), {{0, -1.5f}, {15, 0.0f}, {30, 1.5f}, {61, 0.0f}, {75, 0.0f}},
             NiTimeController::CLAMP);

    NiPointer<NiNode> antenna = MakeTextNode(
        "Antenna",
        "[General]\r\nType=AnimVehiclePart\r\n[AnimVehiclePart]\r\nAnimType=Looped\r\nStart=0\r\n"
        "Duration=30\r\n",
        car);
    antenna->SetTranslate(NiPoint3(7.0f, -19.0f, 5.0f));
    NiPointer<NiTriShape> rod =
        Box("AntennaRod", NiPoint3(-0.15f, -0.15f, 0.0f), NiPoint3(0.15f, 0.15f, 6.0f));
    rod->AttachProperty(Paint(NiColor(0.1f, 0.1f, 0.1f), 5.0f));
    antenna->AttachChild(rod);
    TurnKeys(antenna, NiPoint3(1, 0, 0), {{0, 0.0f}, {8, 0.12f}, {15, 0.0f}, {23, -0.12f}, {30, 0.0f}},
             NiTimeController::LOOP);
}

// The police car's siren on the roof: three coronas lit in the order of
// their ids (3, 1, 2: the middle lamp first) and a light bar that glows with
// the first and the last step.
NiPointer<NiNode> MakeSiren()
{
    NiPointer<NiNode> siren =
        MakeTextNode("Siren",
                     "[General]\r\nType=Sirene\r\nisSFX=1\r\nsfxname=sirene\r\nmovetoroot=0\r\n"
                     "[sirene]\r\nenabled=true\r\ncoronaontime=0.2\r\ncoronaswitchtime=0.1\r\n"
                     "[sound]\r\nsoundtype=sirene\r\n3d=true\r\n",
                     nullptr);
    siren->SetTranslate(NiPoint3(0.0f, -1.0f, 10.5f));
    const struct {
        int id;
        float x;
        int r, g, b;
    } lamps[] = {{3, -4.0f, 40, 60, 255}, {1, 0.0f, 255, 255, 255}, {2, 4.0f, 255, 30, 30}};
    for (const auto& lamp : lamps) {
        NiPointer<NiNode> corona =
            MakeTextNode("SirenLamp" + std::to_string(lamp.id),
                         "[General]\r\nType=Corona\r\n[sirene]\r\nid=" + std::to_string(lamp.id) +
                             "\r\n[CORONA]\r\nColor.R=" + std::to_string(lamp.r) + "\r\nColor.G=" +
                             std::to_string(lamp.g) + "\r\nColor.B=" + std::to_string(lamp.b) + "\r\n",
                         siren);
        corona->SetTranslate(NiPoint3(lamp.x, 0.0f, 1.2f));
    }
    NiPointer<NiNode> bar = MakeTextNode(
        "SirenBar", "[sirene]\r\nglowable=true\r\nconnectioncount=2\r\nconnectedtocorona=0,2\r\n", siren);
    NiPointer<NiTriShape> glass =
        Box("SirenBarGlass", NiPoint3(-5.5f, -1.0f, 0.0f), NiPoint3(5.5f, 1.0f, 1.0f));
    NiPointer<NiTexturingProperty> maps = new NiTexturingProperty;
    maps->SetBaseTexture(NiSourceTexture::Create(kSirenBarTexture));
    glass->AttachProperty(maps);
    glass->AttachProperty(Paint(NiColor(0.3f, 0.3f, 0.9f), 40.0f));
    bar->AttachChild(glass);
    return siren;
}

NiPointer<NiNode> MakeGraphicalCar(const char* name)
{
    NiPointer<NiNode> car = new NiNode;
    car->SetName(name);
    // The body takes colour 1 of the colour set on its vertex colours; the
    // shadow settings are its text (the shadow node below it is never drawn).
    NiPointer<NiNode> body = new NiNode;
    body->SetName("Body");
    body->AddExtraData(new NiStringExtraData(
        "[CarLook]\r\nColorIndex=1\r\n[Lighting]\r\nMaxNumShadows=1\r\nReceiveRuntimeNimbusLighting=1\r\n"
        "ShadowMode=DynamicTexture\r\nShadowType=Quad\r\nFakeShadowMapCasterWidth=18\r\n"
        "FakeShadowMapCasterHeight=42\r\n"));
    NiPointer<NiTriShape> hull = Box("Hull", NiPoint3(-10.0f, -21, -2), NiPoint3(10.0f, 21, 5), true);
    hull->AttachProperty(Paint(NiColor(1, 1, 1), 30.0f));
    NiPointer<NiVertexColorProperty> vertexColours = new NiVertexColorProperty;
    vertexColours->SetSourceMode(NiVertexColorProperty::SOURCE_AMB_DIFF);
    vertexColours->SetLightingMode(NiVertexColorProperty::LIGHTING_E_A_D);
    hull->AttachProperty(vertexColours);
    body->AttachChild(hull);
    NiPointer<NiNode> shadow = new NiNode;
    shadow->SetName("shadownode");
    shadow->AttachChild(Box("ShadowShape", NiPoint3(-9, -20, -2), NiPoint3(9, 20, 0)));
    body->AttachChild(shadow);
    car->AttachChild(body);

    NiPointer<NiNode> cabin = new NiNode;
    cabin->SetName("Cabin");
    NiPointer<NiTriShape> glass = Box("Glass", NiPoint3(-6.5f, -9, 5), NiPoint3(6.5f, 7, 10.5f));
    glass->AttachProperty(Paint(NiColor(0.2f, 0.25f, 0.35f), 60.0f));
    cabin->AttachChild(glass);
    // Chrome: an environment map over the glass.
    NiPointer<NiTextureEffect> chrome = new NiTextureEffect;
    chrome->SetName("Chrome");
    chrome->SetTextureMode(NiDynamicEffect::ENVIRONMENT_MAP);
    chrome->SetTextureCoordGen(NiTextureEffect::SPHERE_MAP);
    chrome->SetEffectTexture(NiSourceTexture::Create("data/bitmaps/car_env.tga"));
    chrome->SetTextureFilter(NiTexturingProperty::FILTER_BILERP);
    chrome->SetTextureClamp(NiTexturingProperty::WRAP_S_WRAP_T);
    cabin->AttachChild(chrome);
    cabin->AttachEffect(chrome);
    car->AttachChild(cabin);

    const struct {
        const char* name;
        float x, y;
    } wheels[4] = {{"wheel left front", -8.8f, 13.0f},
                   {"wheel right front", 8.8f, 13.0f},
                   {"wheel left rear", -8.8f, -13.0f},
                   {"wheel right rear", 8.8f, -13.0f}};
    NiPointer<NiMaterialProperty> rubber = Paint(NiColor(0.08f, 0.08f, 0.08f), 5.0f);
    for (const auto& w : wheels) {
        NiPointer<NiNode> node = new NiNode;
        node->SetName(w.name);
        node->AddExtraData(new NiStringExtraData(
            "[General]\r\nType=GraphicalWheel\r\n[wheel]\r\noffsetfromphysics=0,0,0\r\n"));
        node->SetTranslate(NiPoint3(w.x, w.y, -1.0f));
        NiPointer<NiTriShape> tyre = Tyre((std::string(w.name) + " tyre").c_str(), 3.3f, 2.4f);
        tyre->AttachProperty(rubber);
        node->AttachChild(tyre);
        car->AttachChild(node);
    }

    // Lamps: red at the back (rear and brake), white head and reverse, amber
    // indicators.
    car->AttachChild(Lamp("rearlight left", nullptr, NiPoint3(-9, -21.6f, 2), NiPoint3(-6, -21, 3.5f), 0));
    car->AttachChild(Lamp("rearlight right", nullptr, NiPoint3(6, -21.6f, 2), NiPoint3(9, -21, 3.5f), 0));
    car->AttachChild(
        Lamp("brakelight left", nullptr, NiPoint3(-5.5f, -21.6f, 2), NiPoint3(-3.5f, -21, 3.5f), 0));
    car->AttachChild(
        Lamp("brakelight right", nullptr, NiPoint3(3.5f, -21.6f, 2), NiPoint3(5.5f, -21, 3.5f), 0));
    car->AttachChild(Lamp("reverse", "brask", NiPoint3(-1.5f, -21.6f, 2), NiPoint3(1.5f, -21, 3.5f), 1));
    car->AttachChild(Lamp("headlight left", nullptr, NiPoint3(-9, 21, 1.5f), NiPoint3(-5, 21.6f, 3.5f), 1));
    car->AttachChild(Lamp("headlight right", nullptr, NiPoint3(5, 21, 1.5f), NiPoint3(9, 21.6f, 3.5f), 1));
    car->AttachChild(
        Lamp("indicator left", nullptr, NiPoint3(-10.2f, 19, 1.5f), NiPoint3(-9.8f, 20.5f, 3), 2));
    car->AttachChild(
        Lamp("indicator right", nullptr, NiPoint3(9.8f, 19, 1.5f), NiPoint3(10.2f, 20.5f, 3), 2));
    AddEffectPlaceholders(car);
    AddDriverAndParts(car);
    car->Update(0.0f);
    return car;
}

Image LampImage(std::uint8_t r, std::uint8_t g, std::uint8_t b)
{
    Image image(8, 8);
    for (std::uint32_t y = 0; y < 8; ++y)
        for (std::uint32_t x = 0; x < 8; ++x) {
            std::uint8_t* p = image.At(x, y);
            p[0] = r;
            p[1] = g;
            p[2] = b;
            p[3] = 255;
        }
    return image;
}

} // namespace

std::vector<std::pair<std::string, NiPointer<NiNode>>> GraphicalCarScenes()
{
    // The police car: the second car with the siren on its roof.
    NiPointer<NiNode> police = MakeGraphicalCar(kPoliceCarName);
    police->AttachChild(MakeSiren());
    police->Update(0.0f);
    return {{"data/vehicle/kestrel_model.nif", MakeGraphicalCar(kCarName)},
            {"data/vehicle/heron_model.nif", MakeGraphicalCar(kSecondCarName)},
            {"data/vehicle/" + std::string(kPoliceCarName) + "_model.nif", police}};
}

std::vector<std::pair<std::string, Image>> CarLampTextures()
{
    // The glass's reflection: sky above, dark ground below.
    Image sky(16, 16);
    for (std::uint32_t y = 0; y < 16; ++y)
        for (std::uint32_t x = 0; x < 16; ++x) {
            std::uint8_t* p = sky.At(x, y);
            const int v = y < 8 ? 150 - int(y) * 8 : 40;
            p[0] = std::uint8_t(v * 2 / 3);
            p[1] = std::uint8_t(v * 4 / 5);
            p[2] = std::uint8_t(v);
            p[3] = 255;
        }
    return {{kLampTextures[0], LampImage(255, 30, 20)},
            {kLampTextures[1], LampImage(255, 250, 230)},
            {kLampTextures[2], LampImage(255, 150, 20)},
            {kSirenBarTexture, LampImage(40, 90, 255)},
            {"data/bitmaps/car_env.tga", sky}};
}

std::vector<std::pair<std::string, NiPointer<NiNode>>> RaceCarScenes()
{
    return {{"data/vehicle/kestrel_race.nif",
             MakeCarScene("KestrelRace", kPhysicsText, NiColor(0.85f, 0.12f, 0.1f), "wheel")},
            {"data/vehicle/heron_race.nif",
             MakeCarScene("HeronRace", kPhysicsText, NiColor(0.15f, 0.35f, 0.8f), "wheel")}};
}

namespace {

// What a race reads of a car by name beyond its tuning: its scene, graphics,
// sound settings and damage thresholds.
void AddRaceSections(IniText& ini, const char* car)
{
    ini.sections.front().lines.push_back({"physicsniffilename", std::string(car) + "_race.nif"});
    ini.Add("high").lines = {{"graphicsinifilename", std::string(car) + "_graphics.ini"}};
    ini.Add("audio").lines = {{"audibleinifilename", "VehicleSettings.ini"}};
    // Every key the collision handler reads; hits on the nose count a little
    // more, on the tail a little less (the lines in car units along +y).
    ini.Add("DamageRegistration").lines = {
        {"MinImpulse", "2000"},       {"MaxImpulse", "40000"},       {"MaxDamage", "10.00"},
        {"MaxAIDamage", "10.00"},     {"AttackDamage", "0.00"},      {"MinTimeBetweenCollisions", "0.00"},
        {"DamageMultiplier", "0.10"}, {"UseDamageSection", "1"},     {"FrontLine", "10.00"},
        {"BackLine", "-10.00"},       {"FrontDamageFactor", "1.20"}, {"MiddleDamageFactor", "1.00"},
        {"BackDamageFactor", "0.80"}};
}

// The race cars' sound settings (kind "Sound").
std::vector<std::pair<std::string, IniText>> VehicleSoundFiles()
{
    std::vector<std::pair<std::string, IniText>> files;
    IniText vehicle;
    vehicle.Add("General").lines = {{"DamageSoundEnabled", "1"},
                                    {"ParticleSoundEnabled", "1"},
                                    {"UseNewCarEngineModel", "1"},
                                    {"EngineSoundEnabled", "1"},
                                    {"EngineSettings", "DefCarSound.ini"},
                                    {"SkidSoundEnabled", "1"},
                                    {"HornSoundEnabled", "1"},
                                    {"EngineOnFireSoundEnabled", "1"},
                                    {"TurboSoundEnabled", "1"},
                                    // The files of each sound group, named as the car reads them.
                                    {"DamageSettings", "DamageSettings.ini"},
                                    {"ParticlesSettings", "ParticlesSettings.ini"},
                                    {"SkidSettings", "SkidSettings.ini"},
                                    {"HornSettings", "HornSettings.ini"},
                                    {"EngineOnFireSettings", "EngineOnFireSettings.ini"},
                                    {"TurboSettings", "TurboSettings.ini"}};
    files.push_back({"data/sound/VehicleSettings.ini", vehicle});
    IniText damage;
    damage.Add("General").lines = {{"SlideMaximumTreshold", "0.2"}, {"MinimalTimeTreshold", "0.5"}};
    damage.Add("DiscreteImpactTresholds").lines = {{"0", "20"}, {"1", "60"}, {"2", "120"}, {"COUNT", "3"}};
    damage.Add("Default").lines = {{"COUNT", "4"},
                                   {"0", "CAR_IMPACT_LIGHT"},
                                   {"1", "CAR_IMPACT_MEDIUM"},
                                   {"2", "CAR_IMPACT_HEAVY"},
                                   {"Slide", "CAR_SLIDE"}};
    files.push_back({"data/sound/DamageSettings.ini", damage});
    IniText particles;
    particles.Add("General").lines = {{"Dust", "CAR_DUST"}, {"Water", "CAR_WATER"}};
    files.push_back({"data/sound/ParticlesSettings.ini", particles});
    IniText skid;
    skid.Add("General").lines = {{"SkidTreshold", "0.2"}};
    skid.Add("SkidSettings").lines = {
        {"SkidMinVolume", "20"}, {"SkidMaxVolume", "100"}, {"SkidMinPitch", "80"}, {"SkidMaxPitch", "120"}};
    skid.Add("SkidSounds").lines = {{"Skidding", "CAR_SKID"}};
    files.push_back({"data/sound/SkidSettings.ini", skid});
    IniText horn;
    horn.Add("HornSound").lines = {{"Horn", "HORN"}};
    files.push_back({"data/sound/HornSettings.ini", horn});
    IniText fire;
    fire.Add("EngineOnFireSteps").lines = {{"COUNT", "3"}, {"0", "Smoulder"}, {"1", "Burn"}, {"2", "Blaze"}};
    fire.Add("Smoulder").lines = {{"Sound", "CAR_FIRE_LOW"}, {"Volume", "40"}, {"MinimalDamage", "0.5"}};
    fire.Add("Burn").lines = {{"Sound", "CAR_FIRE_MEDIUM"}, {"Volume", "70"}, {"MinimalDamage", "0.7"}};
    fire.Add("Blaze").lines = {{"Sound", "CAR_FIRE_HIGH"}, {"Volume", "100"}, {"MinimalDamage", "0.9"}};
    files.push_back({"data/sound/EngineOnFireSettings.ini", fire});
    IniText turbo;
    turbo.Add("Sounds").lines = {{"Igniting", "CAR_TURBO_IGNITE"}, {"Streaming", "CAR_TURBO_STREAM"}};
    files.push_back({"data/sound/TurboSettings.ini", turbo});
    files.push_back({"data/sound/DefCarSound.ini", EngineSound()});
    return files;
}

// A drawn car's graphics settings: its model, three colour sets, wheels,
// tyres, particle-system lists and its light by day and by night.
IniText GraphicsIni(const char* car)
{
    IniText ini;
    ini.Add("lod_0").lines = {{"lodfilename", std::string(car) + "_model.nif"},
                              {"lodnodename", car},
                              {"damagefilename", ""},
                              {"damagenodename", car}};
    ini.Add("colorsets").lines = {{"setcount", "3"}};
    const bool police = std::string(car) == kPoliceCarName;
    const char* colours[3] = {"217,31,26", "38,90,204", "240,200,40"};
    const char* policeColours[3] = {"20,24,40", "235,235,240", "20,24,40"};
    if (police)
        std::copy(policeColours, policeColours + 3, colours);
    for (int i = 0; i < 3; ++i)
        ini.Add("colorset_" + std::to_string(i)).lines = {{"arraycount", "1"}, {"color_1", colours[i]}};
    ini.Add("Wheels").lines = {
        {"FrontOffset", "0"}, {"FrontUpDeviation", "1.5"}, {"FrontDownDeviation", "1.5"},
        {"BackOffset", "0"},  {"BackUpDeviation", "1.5"},  {"BackDownDeviation", "1.5"},
        {"Scale", "1"},       {"WheelSizeFactor", "1"}};
    ini.Add("TireSettings").lines = {{"Width", "2.4"}, {"Radius", "3.3"}};
    ini.Add("collisionparticlesystems").lines = {{"count", "1"}, {"particlesystem_0", "collision"}};
    ini.Add("collision").lines = {{"inifile", "collision_particles.ini"}};
    ini.Add("ScratchParticleSystems").lines = {{"count", "1"}, {"particlesystem_0", "scratch"}};
    ini.Add("scratch").lines = {{"inifile", "scratch_particles.ini"}};
    ini.Add("wheelparticlesystems").lines = {
        {"count", "2"}, {"particlesystem_0", "tyresmoke"}, {"particlesystem_1", "spray"}};
    ini.Add("tyresmoke").lines = {{"inifile", "tyre_smoke.ini"}, {"Wheels", ""}};
    ini.Add("spray").lines = {{"inifile", "water_spray.ini"}, {"Wheels", "FL,FR"}};
    ini.Add("LightingDayTime").lines = {
        {"dimmerfixed", "0.5"}, {"maxdimmer", "0.9"}, {"fadetime", "0.4"}, {"AmbientEnabled", "0"}};
    ini.Add("LightingNightTime").lines = {{"dimmerfixed", "0.2"},
                                          {"maxdimmer", "0.8"},
                                          {"fadetime", "0.4"},
                                          {"AmbientEnabled", "2"},
                                          {"FixedAmbient", "0.1,0.1,0.15"}};
    return ini;
}

// The particle files the car's effect placeholders name (kind "Ini"): one
// layer each, its look by the effect.
std::vector<std::pair<std::string, IniText>> CarEffectParticleFiles()
{
    const struct {
        const char* file;
        const char* number;
        const char* gravity;
        const char* speeds[2];
        const char* sizes[2];
        const char* life[2];
        const char* colours[2];
    } systems[] = {
        {"carskidsmoke.ini",
         "40",
         "-2",
         {"2", "5"},
         {"3", "10"},
         {"1", "2"},
         {"200,200,200,160", "230,230,230,0"}},
        {"cardust.ini",
         "30",
         "-1",
         {"3", "6"},
         {"3", "9"},
         {"1", "1.5"},
         {"170,140,100,150", "190,170,130,0"}},
        {"cargrass.ini",
         "24",
         "9.81",
         {"5", "10"},
         {"1", "2"},
         {"0.5", "1"},
         {"60,120,40,255", "60,120,40,0"}},
        {"carwater.ini",
         "40",
         "9.81",
         {"8", "14"},
         {"1", "4"},
         {"0.5", "1"},
         {"200,220,255,180", "220,235,255,0"}},
        {"cardamagesparks.ini",
         "30",
         "20",
         {"20", "40"},
         {"0.5", "0.2"},
         {"0.3", "0.6"},
         {"255,220,120,255", "255,120,20,0"}},
        {"carscratchsparks.ini",
         "30",
         "20",
         {"10", "20"},
         {"0.5", "0.2"},
         {"0.2", "0.4"},
         {"255,240,160,255", "255,140,30,0"}},
        {"carenginesmoke.ini",
         "30",
         "-3",
         {"2", "4"},
         {"2", "8"},
         {"1.5", "2.5"},
         {"128,128,128,180", "160,160,160,0"}},
        {"carenginefire.ini",
         "30",
         "-4",
         {"3", "5"},
         {"2", "1"},
         {"0.4", "0.7"},
         {"255,200,60,255", "200,40,10,0"}},
    };
    std::vector<std::pair<std::string, IniText>> files;
    for (const auto& s : systems) {
        IniText ini;
        ini.Add("ParticleSystem").lines = {{"LayerCount", "1"},          {"MaximumNumber", s.number},
                                           {"Gravity", s.gravity},       {"AirFriction", "0.2"},
                                           {"BlendMode", "1"},           {"DirectionXYZ", "0,0,1"},
                                           {"TextureName", "Smoke.tga"}, {"MaxVisibleRangeMeters", "60"}};
        ini.Add("Particle").lines = {
            {"MinimumSpeed", s.speeds[0]},  {"MaximumSpeed", s.speeds[1]},  {"MinimumAngle", "0"},
            {"MaximumAngle", "30"},         {"StartSize", s.sizes[0]},      {"EndSize", s.sizes[1]},
            {"MinimumLifeTime", s.life[0]}, {"MaximumLifeTime", s.life[1]}, {"StartColorRGBA", s.colours[0]},
            {"EndColorRGBA", s.colours[1]}};
        files.push_back({std::string("data/ini/") + s.file, ini});
    }
    return files;
}

// The particle files the cars' lists name (kind "vehicle").
std::vector<std::pair<std::string, IniText>> CarParticleFiles()
{
    std::vector<std::pair<std::string, IniText>> files;
    const struct {
        const char* file;
        const char* sfx;
        const char* settings;
    } systems[] = {
        {"collision_particles.ini", "damagesparks", "Gravity=20\r\nSpeedMin=20\r\nSpeedMax=40"},
        {"scratch_particles.ini", "scratchsparks", "Gravity=20\r\nSpeedMin=10\r\nSpeedMax=20"},
        {"tyre_smoke.ini", "skidsmoke", "Gravity=-1\r\nSpeedMin=2\r\nSpeedMax=5"},
        {"water_spray.ini", "watersplash", "Gravity=9.81\r\nSpeedMin=10\r\nSpeedMax=20"},
    };
    for (const auto& system : systems) {
        IniText ini;
        ini.Add("General").lines = {
            {"Type", "ParticleSystem"}, {"isSFX", "1"}, {"sfxname", system.sfx}, {"movetoroot", "1"}};
        IniText::Section& particles = ini.Add("ParticleSystem");
        std::string settings = system.settings;
        for (std::size_t at = 0; at < settings.size();) {
            const std::size_t end = settings.find("\r\n", at);
            const std::string line =
                settings.substr(at, end == std::string::npos ? std::string::npos : end - at);
            const std::size_t eq = line.find('=');
            particles.lines.push_back({line.substr(0, eq), line.substr(eq + 1)});
            at = end == std::string::npos ? settings.size() : end + 2;
        }
        particles.lines.push_back({"TextureName", "Smoke.tga"});
        files.push_back({std::string("data/vehicle/") + system.file, ini});
    }
    return files;
}

} // namespace

std::vector<std::pair<std::string, IniText>> CarIniFiles()
{
    std::vector<std::pair<std::string, IniText>> files;
    IniText meta;
    meta.Add("VEHICLES").lines = {{"count", "2"}, {"0", kCarName}, {"1", kSecondCarName}};
    IniText::Section& car = meta.Add(kCarName);
    car.lines.push_back({"numupgrades", std::to_string(kCarUpgradeLevels)});
    for (int level = 0; level < kCarUpgradeLevels; ++level)
        car.lines.push_back({"upgrade" + std::to_string(level),
                             std::string(kCarName) + "phys" + std::to_string(level) + ".ini"});
    for (int level = 0; level < kCarUpgradeLevels; ++level) {
        files.push_back({"data/vehicle/" + std::string(kCarName) + "phys" + std::to_string(level) + ".ini",
                         CarFile(level)});
        IniText named;
        named.Add("physics").lines = {{"physicstemplatename", kCarName}};
        if (level == 0)
            AddRaceSections(named, kCarName);
        files.push_back(
            {"data/vehicle/" + std::string(kCarName) + "_" + std::to_string(level) + ".ini", named});
    }
    // The second race car: one upgrade level on the first car's upgraded tuning.
    IniText::Section& second = meta.Add(kSecondCarName);
    second.lines = {{"numupgrades", "1"}, {"upgrade0", std::string(kSecondCarName) + "phys0.ini"}};
    files.push_back({"data/vehicle/" + std::string(kSecondCarName) + "phys0.ini", CarFile(1)});
    IniText secondNamed;
    // The second car also runs as traffic: a one-body car of its own scene.
    secondNamed.Add("physics").lines = {{"physicstemplatename", kSecondCarName},
                                        {"physicscheapfilename", kCheapTrafficName}};
    AddRaceSections(secondNamed, kSecondCarName);
    files.push_back({"data/vehicle/" + std::string(kSecondCarName) + "_0.ini", secondNamed});
    // The police car drives as the second car, painted black and white.
    IniText police;
    police.Add("physics").lines = {{"physicstemplatename", kSecondCarName},
                                   {"physicsniffilename", std::string(kSecondCarName) + "_race.nif"}};
    police.Add("high").lines = {{"graphicsinifilename", std::string(kPoliceCarName) + "_graphics.ini"}};
    police.Add("audio").lines = {{"audibleinifilename", "VehicleSettings.ini"}};
    {
        IniText damage;
        damage.Add("physics");
        AddRaceSections(damage, kPoliceCarName);
        for (const IniText::Section& section : damage.sections)
            if (section.name == "DamageRegistration")
                police.sections.push_back(section);
    }
    files.push_back({"data/vehicle/" + std::string(kPoliceCarName) + "_0.ini", police});
    files.insert(files.begin(), {"data/vehicle/metaphysics.ini", meta});
    for (const char* car : {kCarName, kSecondCarName, kPoliceCarName})
        files.push_back({"data/vehicle/" + std::string(car) + "_graphics.ini", GraphicsIni(car)});
    for (auto& file : CarParticleFiles())
        files.push_back(std::move(file));
    for (auto& file : CarEffectParticleFiles())
        files.push_back(std::move(file));
    for (auto& file : VehicleSoundFiles())
        files.push_back(std::move(file));
    files.push_back({kCarEngineSoundFile, EngineSound()});
    return files;
}

NiPointer<NiNode> MakeCheapTrafficScene()
{
    // One box body of the car's size, pushed at its front and rear axles.
    NiPointer<NiNode> root = MakeTextNode("HeronTraffic", "", nullptr);
    NiNode* box = MakeTextNode(
        "TrafficBox",
        "[Physics]\r\nmass=1200\r\nmaterial=trafficbox\r\n[traffic]\r\nfront=14\r\nrear=-14\r\n", root);
    box->AttachChild(
        MakeBoxShape("TrafficBoxBody", NiPoint3(-9.0f, -22.0f, 0.0f), NiPoint3(9.0f, 22.0f, 14.0f)));
    root->Update(0.0f);
    return root;
}

std::vector<CarSample> CarSamples()
{
    // Whole numbers of firing cycles in each loop, so it joins without a click.
    const struct {
        const char* file;
        double fundamental;
        double seconds;
        double rasp;
    } layers[3] = {{"data/sound/kestrel_idle.wav", 40.0, 0.5, 0.15},
                   {"data/sound/kestrel_low.wav", 80.0, 0.5, 0.3},
                   {"data/sound/kestrel_high.wav", 160.0, 0.5, 0.5}};
    std::vector<CarSample> samples;
    for (const auto& l : layers) {
        CarSample sample{l.file, 22050, {}};
        const int frames = int(l.seconds * sample.rate);
        // Two oscillators by rotation (the fundamental and its octave): no
        // sine per sample.
        const double step = 2 * kPi * l.fundamental / sample.rate;
        double c1 = std::cos(step), s1 = std::sin(step), x1 = 1.0, y1 = 0.0;
        double c2 = std::cos(2 * step), s2 = std::sin(2 * step), x2 = 1.0, y2 = 0.0;
        std::uint32_t noise = 977u;
        for (int i = 0; i < frames; ++i) {
            const double phase = std::fmod(double(i) / sample.rate * l.fundamental, 1.0);
            noise = noise * 1664525u + 1013904223u;
            const double grit = (double(noise >> 8) / double(1u << 24) - 0.5) * l.rasp * 0.3;
            const double v = 0.45 * y1 + 0.25 * y2 + 0.2 * (phase < 0.15 ? 1.0 : -0.18) + grit;
            sample.samples.push_back(std::int16_t(std::lround(std::clamp(v, -1.0, 1.0) * 30000.0)));
            const double nx1 = x1 * c1 - y1 * s1, ny1 = x1 * s1 + y1 * c1;
            const double nx2 = x2 * c2 - y2 * s2, ny2 = x2 * s2 + y2 * c2;
            x1 = nx1;
            y1 = ny1;
            x2 = nx2;
            y2 = ny2;
        }
        samples.push_back(std::move(sample));
    }
    // The race cars' impacts, scrape, surfaces, skid, fire and turbo.
    const double pi = kPi;
    auto thud = [pi](double pitch, double decay) {
        return [=](double t, double n) {
            return (0.6 * std::sin(2 * pi * pitch * t) + 0.5 * n) * std::exp(-t * decay);
        };
    };
    samples.push_back(Synth("data/sound/car_impact_light.wav", 0.25, thud(180.0, 18.0)));
    samples.push_back(Synth("data/sound/car_impact_medium.wav", 0.4, thud(120.0, 10.0)));
    samples.push_back(Synth("data/sound/car_impact_heavy.wav", 0.6, thud(70.0, 6.0)));
    samples.push_back(Synth("data/sound/car_slide.wav", 0.5, [](double, double n) { return 0.5 * n; }));
    samples.push_back(Synth("data/sound/car_dust.wav", 1.0, [](double, double n) { return 0.3 * n; }));
    samples.push_back(Synth("data/sound/car_water.wav", 1.0, [pi](double t, double n) {
        return 0.3 * n * (0.7 + 0.3 * std::sin(2 * pi * 6 * t));
    }));
    samples.push_back(Synth("data/sound/car_skid.wav", 0.5,
                            [pi](double t, double n) { return 0.4 * std::sin(2 * pi * 900 * t) + 0.2 * n; }));
    for (const auto& [file, level] :
         {std::pair{"data/sound/car_fire_low.wav", 0.2}, std::pair{"data/sound/car_fire_medium.wav", 0.35},
          std::pair{"data/sound/car_fire_high.wav", 0.5}})
        samples.push_back(Synth(file, 1.0, [level = level](double, double n) { return level * n; }));
    samples.push_back(Synth("data/sound/car_turbo_ignite.wav", 0.3, [pi](double t, double) {
        return 0.5 * std::sin(2 * pi * (400 + 2000 * t) * t);
    }));
    samples.push_back(Synth("data/sound/car_turbo_stream.wav", 0.5, [pi](double t, double n) {
        return 0.3 * std::sin(2 * pi * 1200 * t) + 0.1 * n;
    }));
    return samples;
}

std::vector<std::pair<std::string, std::string>> CarSoundTypes()
{
    return {{"KESTREL_IDLE", "kestrel_idle"},
            {"KESTREL_LOW", "kestrel_low"},
            {"KESTREL_HIGH", "kestrel_high"},
            {"CAR_IMPACT_LIGHT", "car_impact_light"},
            {"CAR_IMPACT_MEDIUM", "car_impact_medium"},
            {"CAR_IMPACT_HEAVY", "car_impact_heavy"},
            {"CAR_SLIDE", "car_slide"},
            {"CAR_DUST", "car_dust"},
            {"CAR_WATER", "car_water"},
            {"CAR_SKID", "car_skid"},
            {"CAR_FIRE_LOW", "car_fire_low"},
            {"CAR_FIRE_MEDIUM", "car_fire_medium"},
            {"CAR_FIRE_HIGH", "car_fire_high"},
            {"CAR_TURBO_IGNITE", "car_turbo_ignite"},
            {"CAR_TURBO_STREAM", "car_turbo_stream"}};
}

} // namespace content
