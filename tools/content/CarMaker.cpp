// The demo car's models (see the header): the race and physics scenes, the
// drawn cars with their lamps, siren, driver and effect placeholders, and the
// traffic car's scene. Its settings are made in CarSettings.cpp, its sounds
// in CarSounds.cpp.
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

// Builds a fresh material on each call, so a caller that wants several shapes to share one must
// keep the pointer, as the wheel loops do with their rubber. Ambient is half the given colour: the
// red (0.85, 0.12, 0.1) gets ambient (0.425, 0.06, 0.05). Specular is the same grey for every
// caller; only shine sets how tight the highlight is.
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
    // Four vertices for each of six faces rather than eight shared corners, because a corner needs
    // a different normal on each face it belongs to. The 36 indices are six faces of two
    // triangles. The arrays are handed to the shape below and are not freed here.
    auto* p = new NiPoint3[24];
    auto* n = new NiPoint3[24];
    auto* list = new std::uint16_t[36];
    const NiPoint3 normals[6] = {{1, 0, 0}, {-1, 0, 0}, {0, 1, 0}, {0, -1, 0}, {0, 0, 1}, {0, 0, -1}};
    const NiPoint3 centre = (lo + hi) * 0.5f, half = (hi - lo) * 0.5f;
    for (int f = 0; f < 6; ++f) {
        const NiPoint3 nn = normals[f];
        // u is an axis lying in the face: x for the top and bottom, z for the four sides. v is the
        // normal crossed with u, so u, v and the normal form a right-handed set, and the corner
        // order below runs counterclockwise seen from outside on every face.
        const NiPoint3 u = std::fabs(nn.z) > 0.5f ? NiPoint3(1, 0, 0) : NiPoint3(0, 0, 1);
        const NiPoint3 v = nn.Cross(u);
        const float c[4][2] = {{-1, -1}, {1, -1}, {1, 1}, {-1, 1}};
        for (int k = 0; k < 4; ++k) {
            // q has only 1 or -1 in each component, so scaling by half and adding centre lands
            // exactly on a box corner. For the body box (-10, -21, -2) to (10, 21, 5), centre is
            // (0, 0, 1.5) and half (10, 21, 3.5); the first corner of the +x face has q = (1, 1,
            // -1) and becomes (10, 21, -2).
            const NiPoint3 q = nn + u * c[k][0] + v * c[k][1];
            p[f * 4 + k] = centre + NiPoint3(q.x * half.x, q.y * half.y, q.z * half.z);
            n[f * 4 + k] = nn;
        }
        // Splits the quad along its 0-2 diagonal; both triangles keep the outward winding of the
        // corners.
        const std::uint16_t t[6] = {0, 1, 2, 0, 2, 3};
        for (int i = 0; i < 6; ++i)
            list[f * 6 + i] = std::uint16_t(f * 4 + t[i]);
    }
    NiColorA* colours = nullptr;
    NiPoint2* uv = nullptr;
    // Without painted both pointers stay null and the shape has neither vertex colours nor texture
    // coordinates. The lamps and the drawn hull ask for them, as a base map or a vertex colour
    // property has nothing to work on otherwise.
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
    // Each of the 12 steps round the rim owns four vertices: left and right with the outward
    // normal for the tread, then the same two positions again with axial normals for the flat
    // sides. The doubling keeps the edge between tread and side sharp.
    constexpr int kSides = 12;
    const std::uint16_t count = kSides * 4;
    auto* p = new NiPoint3[count];
    auto* n = new NiPoint3[count];
    // Room for 144 indices, an upper bound. The tread uses 12 * 6 = 72 and the caps 10 * 6 = 60,
    // so 132 are filled.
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
        // Wraps at the last step, so side 11 joins back to the vertices of side 0 and the tread
        // closes.
        const int j = (i + 1) % kSides;
        const std::uint16_t a0 = std::uint16_t(i * 4), a1 = std::uint16_t(i * 4 + 1);
        const std::uint16_t b0 = std::uint16_t(j * 4), b1 = std::uint16_t(j * 4 + 1);
        // Two triangles of the tread between this step and the next, wound to face away from the
        // axle.
        for (std::uint16_t v : {a0, b0, b1, a0, b1, a1})
            list[t++] = v;
        // Caps as fans around vertex 0's side copies.
        if (i > 0 && j != 0) {
            // The left cap lists j before i and the right cap i before j, since the two face
            // opposite ways along x; swapping either order would turn that cap inward. Steps 0 and
            // 11 are skipped because their triangles would use the fan's centre vertex twice and
            // have no area.
            for (std::uint16_t v : {std::uint16_t(2), std::uint16_t(j * 4 + 2), std::uint16_t(i * 4 + 2)})
                list[t++] = v;
            for (std::uint16_t v : {std::uint16_t(3), std::uint16_t(i * 4 + 3), std::uint16_t(j * 4 + 3)})
                list[t++] = v;
        }
    }
    // The triangle count comes from the indices really written, 132 / 3 = 44, not from the size of
    // the list.
    NiPointer<NiTriShape> shape = new NiTriShape(count, p, n, nullptr, nullptr, std::uint16_t(t / 3), list);
    shape->SetName(name);
    return shape;
}

// The body of "KESTREL": the scene's text, then a box body, a cabin and four
// wheel nodes of the wheel type.
NiPointer<NiNode> MakeCarScene(const char* name, const char* text, const NiColor& paint,
                               const char* wheelType)
{
    NiPointer<NiNode> car = new NiNode;
    car->SetName(name);
    // The node's settings travel as ini text in string extra data; the same is done for the wheels
    // below. Lines end in a carriage return and line feed, and pieces joined together rely on each
    // one ending its last line.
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
    // One material object shared by all four tyres; changing it through one tyre changes the
    // others.
    NiPointer<NiMaterialProperty> rubber = Paint(NiColor(0.08f, 0.08f, 0.08f), 5.0f);
    const std::string wheelText =
        std::string("[General]\r\nType=") + wheelType + "\r\n[Physics]\r\nExcludeGeometry=1\r\n";
    for (const auto& w : wheels) {
        NiPointer<NiNode> node = new NiNode;
        node->SetName(w.name);
        node->AddExtraData(new NiStringExtraData(wheelText.c_str()));
        node->SetTranslate(NiPoint3(w.x, w.y, -1.0f));
        // Half the width of 2.4 added to the hub at 8.8 gives 10.0, just the body's half width, so
        // widening the tyre or moving the hub means widening the body too. With the hub at z -1
        // and a radius of 3.3 the tyre reaches down to -4.3, below the body's underside at -2.
        NiPointer<NiTriShape> tyre = Tyre((std::string(w.name) + "Tyre").c_str(), 3.3f, 2.4f);
        tyre->AttachProperty(rubber);
        node->AttachChild(tyre);
        car->AttachChild(node);
    }
    // Brings world transforms and bounds in line with the local ones set above, so it has to
    // follow the last child attached.
    car->Update(0.0f);
    return car;
}

// The whole text of a race scene, and the middle part of the text of MakeCarModel. A change of
// mass or material here reaches both.
const char* const kPhysicsText =
    "[Physics]\r\nfeed=hull\r\nmass=1200\r\nIsSolid=1\r\nmaterial=vehicle_body\r\n";
} // namespace

// Joins the vehicle, physics and lighting sections into one text on the root node. The first piece
// is made a std::string so that the plain character arrays after it can be appended.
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

// Lamp picks a file by its index here (0 red, 1 white, 2 amber), and CarLampTextures pairs the
// same indexes with the images. Reordering the list means changing both the lamp calls and the
// image colours.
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
    // With a light name the node gets an extra section naming a light other than the node itself;
    // null leaves the section out. Only the reverse lamp uses it.
    if (lightName)
        text += std::string("[glowobject]\r\nlightname=") + lightName + "\r\n";
    node->AddExtraData(new NiStringExtraData(text.c_str()));
    // Asks for the painted form because the base map needs texture coordinates. They all point at
    // the middle of the texture, which is enough since the lamp images are one flat colour.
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
    // Runs before the key functions are looked up through NiKeyOps; keep that order.
    NiRegisterEngineClasses();
    const auto count = static_cast<unsigned int>(frames.size());
    auto* keys = static_cast<NiRotKey*>(NiKeyOps::Get(KEY_ROT, KEYTYPE_LINEAR)->m_pfnCreate(count));
    unsigned int i = 0;
    for (const auto& [frame, angle] : frames) {
        // Frames become seconds: frame 15 is 0.5 s and frame 75 is 2.5 s. Keys are stored in the
        // order given and are not sorted, so callers must list frames in rising order. The index
        // moves on in the second statement, so both lines fill the same key.
        NiAnimKey::At(keys, i)->m_fTime = frame / 30.0f;
        NiAnimKey::At(keys, i++)->m_quat.SetFromAngleAxis(angle, axis);
    }
    NiPointer<NiKeyframeData> data = new NiKeyframeData;
    data->ReplaceRotKeys(keys, count, KEYTYPE_LINEAR);
    NiPointer<NiKeyframeController> controller = new NiKeyframeController;
    controller->SetData(data);
    controller->SetCycleType(cycle);
    // Nothing is returned, so this link to the node is how the animation gets into the scene.
    controller->SetTargetObject(node);
}

// The placeholders of the car's effects, none of them drawn: a corona on each
// lamp, tyre smoke, dust, grass and water spray behind each rear wheel, the
// damage and scratch sparks and the engine's smoke and fire. Each particle
// placeholder names its particle file.
void AddEffectPlaceholders(NiNode* car)
{
    // Each position is the centre of the matching lamp box from MakeGraphicalCar, or close to it,
    // moved 0.2 out past its outer face: the rear lamps end at y -21.6 and their coronas sit at
    // -21.8. Moving a lamp means moving its corona. The names repeat the lamps' node names, except
    // "brask", which is the light name given to the reverse lamp.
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
    // One counter numbers coronas and particles alike, so no number is used twice: the nine
    // coronas take 01 to 09 and the particle nodes go on from ParticleFx10 to ParticleFx21.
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
    // Captures by reference, so the running number carries on from the corona loop and between
    // calls.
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
        // The leading space is part of the effect's name, giving for example "skidsmoke left
        // rear".
        const std::string wheel = side == 0 ? " left rear" : " right rear";
        // Level with the rear hub in x and z, but 3 units behind the axle at y -13.
        const NiPoint3 at(side == 0 ? -8.8f : 8.8f, -16.0f, -1.0f);
        particles("skidsmoke" + wheel, "carskidsmoke.ini", at);
        particles("dust" + wheel, "cardust.ini", at);
        particles("grass" + wheel, "cargrass.ini", at);
        particles("watersplash" + wheel, "carwater.ini", at);
    }
    // The next four sit on the body itself: damage sparks at the front face, scratch sparks at the
    // middle of the underside, engine smoke and fire half a unit above the bonnet.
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
    // Coordinates are relative to the figure node, so in the car the box spans x -4.5 to -1.5, y
    // -3.5 to -0.5 and z 6 to 10, inside the cabin box whose roof is at 10.5.
    NiPointer<NiTriShape> driver = Box("driver", NiPoint3(-1.5f, -1.5f, 0.0f), NiPoint3(1.5f, 1.5f, 4.0f));
    driver->AttachProperty(Paint(NiColor(0.3f, 0.25f, 0.2f), 5.0f));
    figure->AttachChild(driver);
    const NiPoint3 up(0, 0, 1);
    // The small turns up to frame 30 swing to either side of straight ahead, and the last stretch
    // turns the figure by 2.6 radians, about 149 degrees, to look back. Clamping holds the end
    // poses instead of starting over. The key frames match those of the steering wheel, so both
    // can be posed by one time.
    TurnKeys(figure, up, {{0, -0.2f}, {15, 0.0f}, {30, 0.2f}, {61, 0.0f}, {75, 2.6f}},
             NiTimeController::CLAMP);
    NiPointer<NiNode> steer = MakeTextNode("Steer", "", car);
    steer->SetTranslate(NiPoint3(-3.0f, 3.0f, 7.5f));
    steer->AttachChild(Box("SteerRim", NiPoint3(-1.5f, -0.2f, -1.5f), NiPoint3(1.5f, 0.2f, 1.5f)));
    // The last two keys are equal, which keeps the wheel straight through the reversing stretch
    // and makes its track as long as the figure's.
    TurnKeys(steer, NiPoint3(0, 1, 0), {{0, -1.5f}, {15, 0.0f}, {30, 1.5f}, {61, 0.0f}, {75, 0.0f}},
             NiTimeController::CLAMP);

    NiPointer<NiNode> antenna = MakeTextNode(
        "Antenna",
        "[General]\r\nType=AnimVehiclePart\r\n[AnimVehiclePart]\r\nAnimType=Looped\r\nStart=0\r\n"
        "Duration=30\r\n",
        car);
    antenna->SetTranslate(NiPoint3(7.0f, -19.0f, 5.0f));
    // The rod starts at the node's origin, so the sway below pivots at its foot on top of the
    // body.
    NiPointer<NiTriShape> rod =
        Box("AntennaRod", NiPoint3(-0.15f, -0.15f, 0.0f), NiPoint3(0.15f, 0.15f, 6.0f));
    rod->AttachProperty(Paint(NiColor(0.1f, 0.1f, 0.1f), 5.0f));
    antenna->AttachChild(rod);
    // First and last key are both upright, so the loop closes without a jump. The last frame, 30,
    // is the same number as the Duration in the node's text; change them together.
    TurnKeys(antenna, NiPoint3(1, 0, 0), {{0, 0.0f}, {8, 0.12f}, {15, 0.0f}, {23, -0.12f}, {30, 0.0f}},
             NiTimeController::LOOP);
}

// The police car's siren on the roof: three coronas lit in the order of
// their ids (3, 1, 2: the middle lamp first) and a light bar that glows with
// the first and the last step.
NiPointer<NiNode> MakeSiren()
{
    // Made without a parent; the caller attaches it to the car.
    NiPointer<NiNode> siren =
        MakeTextNode("Siren",
                     "[General]\r\nType=Sirene\r\nisSFX=1\r\nsfxname=sirene\r\nmovetoroot=0\r\n"
                     "[sirene]\r\nenabled=true\r\ncoronaontime=0.2\r\ncoronaswitchtime=0.1\r\n"
                     "[sound]\r\nsoundtype=sirene\r\n3d=true\r\n",
                     nullptr);
    // The middle of the cabin roof: the cabin box runs from y -9 to 7 and ends at z 10.5. The
    // lamps and the bar below are placed relative to this point.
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
        // Just above the light bar, whose top is at z 1, and within its half width of 5.5.
        corona->SetTranslate(NiPoint3(lamp.x, 0.0f, 1.2f));
    }
    // connectioncount is the number of entries in connectedtocorona, so the two change together.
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

// Builds one complete drawn car and updates it; the name goes on the root node only. Anything
// attached to the result afterwards needs another Update.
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
    // Painted, because the vertex colour property below needs colours on the mesh; they start out
    // white.
    NiPointer<NiTriShape> hull = Box("Hull", NiPoint3(-10.0f, -21, -2), NiPoint3(10.0f, 21, 5), true);
    hull->AttachProperty(Paint(NiColor(1, 1, 1), 30.0f));
    NiPointer<NiVertexColorProperty> vertexColours = new NiVertexColorProperty;
    // Ambient and diffuse now come from the vertices instead of the material, so colouring the
    // hull means changing its vertex colours. The material still supplies specular and shine.
    vertexColours->SetSourceMode(NiVertexColorProperty::SOURCE_AMB_DIFF);
    vertexColours->SetLightingMode(NiVertexColorProperty::LIGHTING_E_A_D);
    hull->AttachProperty(vertexColours);
    body->AttachChild(hull);
    NiPointer<NiNode> shadow = new NiNode;
    shadow->SetName("shadownode");
    // One unit narrower than the hull on each side and one shorter at each end.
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
    // The reflection coordinates are generated while drawing, which is why the glass box can do
    // without texture coordinates of its own.
    chrome->SetTextureCoordGen(NiTextureEffect::SPHERE_MAP);
    // This path is written out again in CarLampTextures, which supplies the image; the two must
    // stay equal.
    chrome->SetEffectTexture(NiSourceTexture::Create("data/bitmaps/car_env.tga"));
    chrome->SetTextureFilter(NiTexturingProperty::FILTER_BILERP);
    chrome->SetTextureClamp(NiTexturingProperty::WRAP_S_WRAP_T);
    cabin->AttachChild(chrome);
    // Attaching as a child gives the effect its place in the scene graph, while this call makes it
    // act on the nodes below the cabin. The hull, wheels and lamps hang elsewhere and get no
    // reflection.
    cabin->AttachEffect(chrome);
    car->AttachChild(cabin);

    // Same hub positions and tyre size as in MakeCarScene, though with other node names. The wheel
    // text gives a zero offset from physics, so the two sets should be moved together.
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

// Fills a small opaque image with one colour, so the lamp boxes get that colour whichever texel
// they sample.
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
    // MakeGraphicalCar has already updated the car, but before the siren was attached, so the
    // siren's world transforms need this second pass.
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
            // The brightness falls from 150 at the top row to 94 at row 7, then drops to 40 for
            // the ground, which makes a hard horizon. The channels are fractions of it with blue
            // the strongest: the top row is (100, 120, 150) and the ground (26, 32, 40).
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

// Both cars share geometry and physics text and differ in name and paint. The wheel type "wheel"
// is what sets their wheel nodes' text apart from that of MakeCarModel.
std::vector<std::pair<std::string, NiPointer<NiNode>>> RaceCarScenes()
{
    return {{"data/vehicle/kestrel_race.nif",
             MakeCarScene("KestrelRace", kPhysicsText, NiColor(0.85f, 0.12f, 0.1f), "wheel")},
            {"data/vehicle/heron_race.nif",
             MakeCarScene("HeronRace", kPhysicsText, NiColor(0.15f, 0.35f, 0.8f), "wheel")}};
}

NiPointer<NiNode> MakeCheapTrafficScene()
{
    // One box body of the car's size, pushed at its front and rear axles.
    NiPointer<NiNode> root = MakeTextNode("HeronTraffic", "", nullptr);
    // A plain pointer that holds no reference of its own, used only while root is alive.
    NiNode* box = MakeTextNode(
        "TrafficBox",
        "[Physics]\r\nmass=1200\r\nmaterial=trafficbox\r\n[traffic]\r\nfront=14\r\nrear=-14\r\n", root);
    // The underside is at z 0 here, not -2 as on the car bodies. The front and rear values of 14
    // and -14 lie 8 units inside the ends of this box.
    box->AttachChild(
        MakeBoxShape("TrafficBoxBody", NiPoint3(-9.0f, -22.0f, 0.0f), NiPoint3(9.0f, 22.0f, 14.0f)));
    root->Update(0.0f);
    return root;
}

} // namespace content
