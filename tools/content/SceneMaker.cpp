// Demo scene builder (see the header).
#include "SceneMaker.h"

#include "engine/animation/NiAnimKey.h"
#include "engine/animation/NiFloatController.h"
#include "engine/animation/NiKeyData.h"
#include "engine/animation/NiKeyframeController.h"
#include "engine/animation/NiKeyframeManager.h"
#include "engine/animation/NiMorpherController.h"
#include "engine/animation/NiPathController.h"
#include "engine/animation/NiSequence.h"
#include "engine/animation/NiTextKeyExtraData.h"
#include "engine/animation/NiTextureControllers.h"
#include "engine/core/NiExtraData.h"
#include "engine/core/NiMath.h"
#include "engine/core/NiStream.h"
#include "engine/geometry/NiLines.h"
#include "engine/geometry/NiLinesData.h"
#include "engine/geometry/NiTriShape.h"
#include "engine/geometry/NiTriShapeData.h"
#include "engine/geometry/NiTriShapeDynamicData.h"
#include "engine/geometry/NiTriStrips.h"
#include "engine/geometry/NiTriStripsData.h"
#include "engine/image/NiPixelData.h"
#include "engine/render/NiCamera.h"
#include "engine/scene/NiAlphaProperty.h"
#include "engine/scene/NiFogProperty.h"
#include "engine/scene/NiLight.h"
#include "engine/scene/NiMaterialProperty.h"
#include "engine/scene/NiNode.h"
#include "engine/scene/NiTextureEffect.h"
#include "engine/scene/NiTexturingProperty.h"
#include "engine/scene/NiZBufferProperty.h"
#include "engine/texture/NiSourceTexture.h"

#include <cmath>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <initializer_list>
#include <iterator>
#include <utility>

namespace content {

namespace {

// An axis-aligned box of the given half sizes with per-face normals and UVs.
NiPointer<NiTriShape> MakeBox(const char* name, float hx, float hy, float hz)
{
    // Four vertices a face rather than eight shared corners, so that a corner can carry a
    // different normal and UV on each of the three faces meeting there: 6 x 4 = 24 vertices and 6
    // x 6 = 36 indices.
    static const float faces[6][3] = {{1, 0, 0}, {-1, 0, 0}, {0, 1, 0}, {0, -1, 0}, {0, 0, 1}, {0, 0, -1}};
    auto* positions = new NiPoint3[24];
    auto* normals = new NiPoint3[24];
    auto* uvs = new NiPoint2[24];
    auto* list = new std::uint16_t[36];
    for (int f = 0; f < 6; ++f) {
        const NiPoint3 n(faces[f][0], faces[f][1], faces[f][2]);
        // Two axes across the face.
        const NiPoint3 u = std::fabs(n.z) > 0.5f ? NiPoint3(1, 0, 0) : NiPoint3(0, 0, 1);
        // With v = n x u, u x v gives n back, so the corner order below runs counter-clockwise
        // seen from outside. For the +x face u is (0, 0, 1), v is (0, -1, 0) and their product is
        // (1, 0, 0) again. Swapping the operands would turn the faces inside out.
        const NiPoint3 v = n.Cross(u);
        const float corner[4][2] = {{-1, -1}, {1, -1}, {1, 1}, {-1, 1}};
        for (int c = 0; c < 4; ++c) {
            // The point is built on the cube from -1 to 1 and scaled afterwards. The normal needs
            // no such scaling, because the faces stay square to the axes whatever the half sizes
            // are.
            const NiPoint3 p = n + u * corner[c][0] + v * corner[c][1];
            positions[f * 4 + c] = NiPoint3(p.x * hx, p.y * hy, p.z * hz);
            normals[f * 4 + c] = n;
            uvs[f * 4 + c] = NiPoint2(corner[c][0] * 0.5f + 0.5f, corner[c][1] * 0.5f + 0.5f);
        }
        // First vertex of the face: face 2 starts at vertex 8 and gets the triangles 8, 9, 10 and
        // 8, 10, 11.
        const std::uint16_t base = std::uint16_t(f * 4);
        const std::uint16_t tri[6] = {0, 1, 2, 0, 2, 3};
        for (int i = 0; i < 6; ++i)
            list[f * 6 + i] = std::uint16_t(base + tri[i]);
    }
    NiPointer<NiTriShape> shape = new NiTriShape(24, positions, normals, nullptr, uvs, 12, list);
    shape->SetName(name);
    return shape;
}

// Ambient is half the diffuse colour, and emittance starts black, which leaves it free for a
// colour controller to animate. An alpha below 1 has to be paired with an alpha property by the
// caller; this function attaches none.
NiPointer<NiMaterialProperty> MakeMaterial(const NiColor& diffuse, float alpha = 1.0f)
{
    NiPointer<NiMaterialProperty> material = new NiMaterialProperty;
    material->SetAmbientColor(NiColor(diffuse.r * 0.5f, diffuse.g * 0.5f, diffuse.b * 0.5f));
    material->SetDiffuseColor(diffuse);
    material->SetSpecularColor(NiColor(0.3f, 0.3f, 0.3f));
    material->SetEmittance(NiColor(0, 0, 0));
    material->SetShineness(10.0f);
    material->SetAlpha(alpha);
    return material;
}

// A checker texture held in the scene file as pixel data.
NiPointer<NiSourceTexture> MakeCheckerTexture()
{
    NiPointer<NiPixelData> pixels = new NiPixelData(64, 64, NiPixelFormat::RGBA32, 1);
    for (std::uint32_t y = 0; y < 64; ++y) {
        for (std::uint32_t x = 0; x < 64; ++x) {
            std::uint8_t* p = pixels->GetPixel(x, y);
            // Squares of 8 by 8 pixels, eight along each side. Pixel (0, 8) gives 0 + 1, which is
            // odd, so it is dark; pixel (8, 8) gives 1 + 1 and is light.
            const bool dark = ((x / 8) + (y / 8)) % 2 != 0;
            p[0] = dark ? 40 : 220;
            p[1] = dark ? 60 : 200;
            p[2] = dark ? 90 : 120;
            p[3] = 255;
        }
    }
    return NiSourceTexture::CreateFromPixelData(pixels);
}

// Key arrays of the engine's key classes, filled from value lists.
template <class K>
K* NewKeys(NiKeyContent content, NiKeyType type, std::size_t count)
{
    // The create function is looked up by content and type, and its result is cast without a
    // check, so K must be the class that belongs to the content: NiFloatKey with KEY_FLOAT,
    // NiPosKey with KEY_POS, NiRotKey with KEY_ROT.
    return static_cast<K*>(NiKeyOps::Get(content, type)->m_pfnCreate(static_cast<unsigned int>(count)));
}

// The keys are stored in the order given, without sorting or checking the times, so the list must
// already run forward in time. The caller passes the count on separately, and it has to match the
// list.
NiFloatKey* FloatKeys(std::initializer_list<std::pair<float, float>> values)
{
    NiFloatKey* keys = NewKeys<NiFloatKey>(KEY_FLOAT, KEYTYPE_LINEAR, values.size());
    unsigned int i = 0;
    for (const auto& [time, value] : values) {
        NiAnimKey::At(keys, i)->m_fTime = time;
        // The index moves on in this second statement, so that time and value land in the same
        // key.
        NiAnimKey::At(keys, i++)->m_fValue = value;
    }
    return keys;
}

// Takes a vector so that key lists put together at run time can be used as well as literal ones.
// The same rule holds as for the float keys: times in ascending order.
NiPosKey* PosKeys(const std::vector<std::pair<float, NiPoint3>>& values)
{
    NiPosKey* keys = NewKeys<NiPosKey>(KEY_POS, KEYTYPE_LINEAR, values.size());
    unsigned int i = 0;
    for (const auto& [time, value] : values) {
        NiAnimKey::At(keys, i)->m_fTime = time;
        NiAnimKey::At(keys, i++)->m_Pos = value;
    }
    return keys;
}

NiPosKey* PosKeys(std::initializer_list<std::pair<float, NiPoint3>> values)
{
    // The explicit vector selects the other overload; passing the list on as it is would call this
    // function again without end.
    return PosKeys(std::vector<std::pair<float, NiPoint3>>(values));
}

// Turns about an axis: (time, angle in turns) pairs.
NiRotKey* RotKeys(const NiPoint3& axis, std::initializer_list<std::pair<float, float>> values)
{
    NiRotKey* keys = NewKeys<NiRotKey>(KEY_ROT, KEYTYPE_LINEAR, values.size());
    unsigned int i = 0;
    for (const auto& [time, turns] : values) {
        NiAnimKey::At(keys, i)->m_fTime = time;
        // A quarter turn, 0.25, becomes pi / 2. A whole turn is the same orientation as none, so
        // keys at 0 and 1 alone would not say that anything turns; callers therefore add keys at
        // halves or quarters between them.
        NiAnimKey::At(keys, i++)->m_quat.SetFromAngleAxis(turns * 2.0f * NI_PI, axis);
    }
    return keys;
}

NiPointer<NiFloatData> FloatData(std::initializer_list<std::pair<float, float>> values)
{
    NiPointer<NiFloatData> data = new NiFloatData;
    // The key count and type given here describe the array just built, and must change together
    // with the way FloatKeys builds it.
    data->ReplaceAnim(FloatKeys(values), static_cast<unsigned int>(values.size()), KEYTYPE_LINEAR);
    return data;
}

NiPointer<NiPosData> PosData(std::initializer_list<std::pair<float, NiPoint3>> values)
{
    NiPointer<NiPosData> data = new NiPosData;
    data->ReplaceAnim(PosKeys(values), static_cast<unsigned int>(values.size()), KEYTYPE_LINEAR);
    return data;
}

// Runs the controller from its first key to its last, again and again.
template <class C>
C* Looping(C* controller, float begin, float end)
{
    // The range is not read from the keys: begin and end must be kept equal to the first and last
    // key times by hand. Returning the controller in its own type lets callers create and set it
    // up in one expression.
    controller->SetCycleType(NiTimeController::LOOP);
    controller->SetBeginKeyTime(begin);
    controller->SetEndKeyTime(end);
    return controller;
}

NiPointer<NiNode> NamedNode(const char* name, const NiPoint3& at)
{
    NiPointer<NiNode> node = new NiNode;
    node->SetName(name);
    node->SetTranslate(at);
    return node;
}

NiPointer<NiSourceTexture> FileTexture(const char* file) { return NiSourceTexture::Create(file); }

// The camera the demo is seen through. Its scene is left empty: the game sets
// the scene it draws, and a camera whose scene is its own ancestor would keep
// the graph alive.
NiPointer<NiCamera> MakeCamera()
{
    NiPointer<NiCamera> camera = new NiCamera;
    camera->SetName("DemoCamera");
    const float halfWidth = std::tan(NI_PI / 6.0f); // 60 degrees across
    // Left, right, top, bottom, near and far, the first four measured at distance 1: 0.577 to
    // either side and 0.433 up and down, a 4:3 picture.
    camera->SetFrustum({-halfWidth, halfWidth, halfWidth * 0.75f, -halfWidth * 0.75f, 0.5f, 300.0f});
    // The camera is placed but not aimed here; MakeDemoScene turns it once it hangs in the updated
    // scene.
    camera->SetTranslate(NiPoint3(-16.0f, -14.0f, 9.0f));
    return camera;
}

// A cloud of small quads drawn additively, held in dynamic data as the
// engine's particle effects are.
NiPointer<NiTriShape> MakeSparks()
{
    constexpr std::uint16_t kQuads = 24;
    constexpr std::uint16_t kVerts = kQuads * 4;
    auto* positions = new NiPoint3[kVerts];
    auto* normals = new NiPoint3[kVerts];
    auto* colours = new NiColorA[kVerts];
    auto* uvs = new NiPoint2[kVerts];
    auto* list = new std::uint16_t[kQuads * 6];
    std::uint32_t seed = 12345u; // a fixed sequence: the data set is the same every run
    auto next = [&seed] {
        // Unsigned arithmetic wraps at 32 bits, which the sequence relies on. Every call moves the
        // shared seed on, so an extra call anywhere in the loop changes all the quads after it.
        seed = seed * 1664525u + 1013904223u;
        // The upper 24 bits divided by 2^24 give a value from 0 up to but not including 1. A float
        // holds 24 bits exactly, so the result cannot round up to 1.
        return float(seed >> 8) / float(1u << 24);
    };
    for (std::uint16_t q = 0; q < kQuads; ++q) {
        // Centres lie within 1.5 of the cloud's axis in x and y and from 0.5 to 4.5 in height. The
        // size is half an edge, so the quads are 0.2 to 0.5 wide.
        const NiPoint3 centre(next() * 3.0f - 1.5f, next() * 3.0f - 1.5f, 0.5f + next() * 4.0f);
        const float size = 0.1f + next() * 0.15f;
        const NiColorA colour(1.0f, 0.6f + 0.4f * next(), 0.2f, 0.4f + 0.6f * next());
        const float corner[4][2] = {{-1, -1}, {1, -1}, {1, 1}, {-1, 1}};
        for (int c = 0; c < 4; ++c) {
            const std::uint16_t v = std::uint16_t(q * 4 + c);
            // The quads stand upright in the x-z plane and face -y, the side the camera is on.
            // They do not turn towards the viewer by themselves; the rotation comes from the
            // cloud's own keys.
            positions[v] = centre + NiPoint3(corner[c][0] * size, 0.0f, corner[c][1] * size);
            normals[v] = NiPoint3(0, -1, 0);
            colours[v] = colour;
            uvs[v] = NiPoint2(corner[c][0] * 0.5f + 0.5f, corner[c][1] * 0.5f + 0.5f);
        }
        const std::uint16_t tri[6] = {0, 1, 2, 0, 2, 3};
        for (int i = 0; i < 6; ++i)
            list[q * 6 + i] = std::uint16_t(q * 4 + tri[i]);
    }
    NiPointer<NiTriShapeDynamicData> data = new NiTriShapeDynamicData;
    data->Replace(kVerts, positions, normals, colours, uvs, true);
    data->ReplaceTriangles(kQuads * 2, list);
    // The active counts are set to the full size of the arrays, so the whole cloud of 96 vertices
    // and 48 triangles is in use.
    data->SetActiveVertexCount(kVerts);
    data->SetActiveTriangleCount(kQuads * 2);
    NiPointer<NiTriShape> sparks = new NiTriShape(data);
    sparks->SetName("Sparks");
    NiPointer<NiAlphaProperty> blend = new NiAlphaProperty;
    // Source times its alpha is added to what is already there: a red of 1.0 at alpha 0.5 over 0.2
    // gives 0.7. A sum does not depend on order, so the quads need no sorting among themselves.
    blend->SetAlphaBlending(true);
    blend->SetSrcBlendMode(NiAlphaProperty::ALPHA_SRCALPHA);
    blend->SetDestBlendMode(NiAlphaProperty::ALPHA_ONE);
    sparks->AttachProperty(blend);
    // Rising and turning as one cloud.
    NiPointer<NiKeyframeData> motion = new NiKeyframeData;
    // The position keys also place the cloud at (6, -6), as no translation is set on it. It climbs
    // 2 units and drops back to the start when the loop restarts, while the rotation ends on a
    // whole turn and so carries on without a jump.
    motion->ReplacePosKeys(PosKeys({{0, NiPoint3(6, -6, 0)}, {2, NiPoint3(6, -6, 2)}}), 2, KEYTYPE_LINEAR);
    motion->ReplaceRotKeys(RotKeys(NiPoint3::UNIT_Z, {{0, 0}, {1, 0.5f}, {2, 1}}), 3, KEYTYPE_LINEAR);
    NiKeyframeController* rise = Looping(new NiKeyframeController, 0, 2);
    rise->SetData(motion);
    rise->SetTargetObject(sparks);
    return sparks;
}

// A quad that melts into a diamond and back by two morph targets.
NiPointer<NiTriShape> MakeMorphingQuad()
{
    NiPointer<NiTriShape> quad = new NiTriShape(
        4, new NiPoint3[4]{{-1, 0, 0}, {1, 0, 0}, {1, 0, 2}, {-1, 0, 2}},
        new NiPoint3[4]{{0, -1, 0}, {0, -1, 0}, {0, -1, 0}, {0, -1, 0}}, nullptr,
        new NiPoint2[4]{{0, 0}, {1, 0}, {1, 1}, {0, 1}}, 2, new std::uint16_t[6]{0, 1, 2, 0, 2, 3});
    quad->SetName("Morpher");
    NiPointer<NiMorphData> morph = new NiMorphData;
    // Two targets of four vertices each. The vertex count must match the quad's, and the targets
    // must be set up before their vertex arrays are filled below.
    morph->SetTargets(2, 4);
    // Both shapes are whole outlines with their corners in the same order, not offsets. The first
    // repeats the quad's own vertices; the second is a diamond about the same centre at height 1.
    const NiPoint3 shapes[2][4] = {{{-1, 0, 0}, {1, 0, 0}, {1, 0, 2}, {-1, 0, 2}},
                                   {{0, 0, -0.5f}, {1.5f, 0, 1}, {0, 0, 2.5f}, {-1.5f, 0, 1}}};
    for (unsigned int t = 0; t < 2; ++t) {
        NiMorphData::MorphTarget* target = morph->GetTarget(t);
        for (unsigned int v = 0; v < 4; ++v)
            target->m_aVerts[v] = shapes[t][v];
    }
    // The two weights mirror each other and add up to 1 at any moment. At time 0.5 both are 0.5,
    // and the weighted sum puts the first corner at (-0.5, 0, -0.25), halfway between its two
    // places. Keys that did not add up to 1 would also shrink or swell the shape.
    morph->ReplaceTargetKeys(0, FloatKeys({{0, 1}, {1, 0}, {2, 1}}), 3, KEYTYPE_LINEAR);
    morph->ReplaceTargetKeys(1, FloatKeys({{0, 0}, {1, 1}, {2, 0}}), 3, KEYTYPE_LINEAR);
    NiGeomMorpherController* morpher = Looping(new NiGeomMorpherController, 0, 2);
    morpher->SetMorphData(morph);
    morpher->SetTargetObject(quad);
    quad->AttachProperty(MakeMaterial(NiColor(0.8f, 0.4f, 0.9f)));
    return quad;
}

// Boxes whose maps, material and alpha change over time, and a node spun by a
// texture effect's environment map.
void AddTexturedAndAnimatedMaps(NiNode* root)
{
    // Base and glow maps from image files in two formats.
    NiPointer<NiTriShape> sign = MakeBox("Sign", 1.5f, 0.2f, 1.0f);
    // With a half height of 1.0 the sign's lower edge hangs 0.2 above the ground, whose top is at
    // z = 0.
    sign->SetTranslate(NiPoint3(-8, -2, 1.2f));
    NiPointer<NiTexturingProperty> signMaps = new NiTexturingProperty;
    signMaps->SetBaseTexture(FileTexture("data/bitmaps/gradient.tga"));
    signMaps->SetBaseFilterMode(NiTexturingProperty::FILTER_TRILERP);
    signMaps->SetGlowMap(new NiTexturingProperty::Map(FileTexture("data/bitmaps/stripes.nif"), 0,
                                                      NiTexturingProperty::WRAP_S_WRAP_T,
                                                      NiTexturingProperty::FILTER_BILERP));
    sign->AttachProperty(signMaps);
    sign->AttachProperty(MakeMaterial(NiColor(1, 1, 1)));
    root->AttachChild(sign);

    // A screen that flips through three pictures while its picture scrolls.
    NiPointer<NiTriShape> screen = MakeBox("Screen", 1.5f, 0.2f, 1.0f);
    screen->SetTranslate(NiPoint3(-8, 2, 1.2f));
    NiPointer<NiTexturingProperty> screenMaps = new NiTexturingProperty;
    // The same file comes first in the flip list below, so the flipping starts from the picture
    // the property already shows.
    screenMaps->SetBaseTexture(FileTexture("data/bitmaps/stripes.bmp"));
    screen->AttachProperty(screenMaps);
    NiFlipController* flip = new NiFlipController;
    for (const char* file :
         {"data/bitmaps/stripes.bmp", "data/bitmaps/gradient.tga", "data/bitmaps/stripes.nif"})
        flip->AddTexture(FileTexture(file));
    flip->SetCycleType(NiTimeController::LOOP);
    flip->SetFlipStartTime(0);
    flip->SetBeginKeyTime(0);
    flip->SetSecondsPerFrame(0.5f);
    // Called once the pictures and the time for each are known, in place of an end time set by
    // hand: three pictures of 0.5 seconds make a cycle of 1.5 seconds.
    flip->UpdateDuration();
    // The screen's three controllers sit on three different objects: the flip on the texturing
    // property, the scroll on the shape and the glow on the material. Their cycles of 1.5, 4 and 3
    // seconds come together again every 12 seconds.
    flip->SetTargetObject(screenMaps);
    NiPointer<NiUVData> scroll = new NiUVData;
    // The offset ends one whole picture further on, which looks the same as the start on a
    // repeating texture, so the loop shows no jump. The V tiling gets there by returning to its
    // first value.
    scroll->ReplaceAnim(NiUVData::U_OFFSET, FloatKeys({{0, 0}, {4, 1}}), 2, KEYTYPE_LINEAR);
    scroll->ReplaceAnim(NiUVData::V_TILING, FloatKeys({{0, 1}, {2, 2}, {4, 1}}), 3, KEYTYPE_LINEAR);
    NiUVController* uv = Looping(new NiUVController, 0, 4);
    uv->SetUVData(scroll);
    uv->SetTargetObject(screen);
    NiPointer<NiMaterialProperty> screenMaterial = MakeMaterial(NiColor(1, 1, 1));
    screen->AttachProperty(screenMaterial);
    NiMaterialColorController* glow = Looping(new NiMaterialColorController, 0, 3);
    glow->SetPosData(
        PosData({{0, NiPoint3(0, 0, 0)}, {1.5f, NiPoint3(0.4f, 0.4f, 0.8f)}, {3, NiPoint3(0, 0, 0)}}));
    // The position data serves as colours here, x, y, z standing for red, green, blue; the field
    // chooses which material colour they drive. At 0.75 seconds the glow is (0.2, 0.2, 0.4).
    glow->SetField(NiMaterialColorController::EMISSIVE);
    glow->SetTargetObject(screenMaterial);
    root->AttachChild(screen);

    // A box that fades in and out.
    NiPointer<NiTriShape> ghost = MakeBox("Ghost", 0.8f, 0.8f, 0.8f);
    ghost->SetTranslate(NiPoint3(-4, -6, 1));
    // The material is kept in a variable because the fade below drives its alpha. The 0.5 is a
    // starting value, which the keys replace with 0.1 to 0.9 as time runs.
    NiPointer<NiMaterialProperty> ghostMaterial = MakeMaterial(NiColor(0.9f, 0.9f, 1.0f), 0.5f);
    ghost->AttachProperty(ghostMaterial);
    NiPointer<NiAlphaProperty> ghostBlend = new NiAlphaProperty;
    ghostBlend->SetAlphaBlending(true);
    ghostBlend->SetSrcBlendMode(NiAlphaProperty::ALPHA_SRCALPHA);
    // The usual mix: the box's colour times alpha plus the background times one minus alpha, so at
    // alpha 0.9 a tenth of the background still shows.
    ghostBlend->SetDestBlendMode(NiAlphaProperty::ALPHA_INVSRCALPHA);
    ghost->AttachProperty(ghostBlend);
    NiAlphaController* fade = Looping(new NiAlphaController, 0, 2);
    fade->SetFloatData(FloatData({{0, 0.1f}, {1, 0.9f}, {2, 0.1f}}));
    fade->SetTargetObject(ghostMaterial);
    root->AttachChild(ghost);

    // A shiny box lit by an environment map.
    NiPointer<NiNode> shiny = NamedNode("Shiny", NiPoint3(8, 6, 0));
    NiPointer<NiTextureEffect> environment = new NiTextureEffect;
    environment->SetName("EnvironmentMap");
    environment->SetTextureMode(NiDynamicEffect::ENVIRONMENT_MAP);
    environment->SetTextureCoordGen(NiTextureEffect::SPHERE_MAP);
    environment->SetEffectTexture(FileTexture("data/bitmaps/gradient.tga"));
    environment->SetTextureFilter(NiTexturingProperty::FILTER_BILERP);
    environment->SetTextureClamp(NiTexturingProperty::WRAP_S_WRAP_T);
    // Attached twice on purpose: as a child it has a place in the scene, as an effect it acts on
    // what hangs below this node. Being on "Shiny" and not on the root, it is confined to the
    // chrome box.
    shiny->AttachChild(environment);
    shiny->AttachEffect(environment);
    NiPointer<NiTriShape> chrome = MakeBox("Chrome", 1.0f, 1.0f, 1.0f);
    chrome->SetTranslate(NiPoint3(0, 0, 1));
    chrome->AttachProperty(MakeMaterial(NiColor(0.7f, 0.7f, 0.75f)));
    shiny->AttachChild(chrome);
    root->AttachChild(shiny);
}

// A keyframed spinner, a box running along a path and one that watches it,
// and a morphing quad.
void AddAnimatedNodes(NiNode* root)
{
    NiPointer<NiTriShape> spinner = MakeBox("Spinner", 0.6f, 0.6f, 0.6f);
    spinner->SetTranslate(NiPoint3(2, -4, 1));
    spinner->AttachProperty(MakeMaterial(NiColor(0.9f, 0.8f, 0.1f)));
    NiPointer<NiKeyframeData> spin = new NiKeyframeData;
    spin->ReplaceRotKeys(RotKeys(NiPoint3::UNIT_Z, {{0, 0}, {1, 0.25f}, {2, 0.5f}, {3, 0.75f}, {4, 1}}), 5,
                         KEYTYPE_LINEAR);
    // Position keys replace the translation rather than add to it, so they repeat the spinner's
    // own x and y; leaving those out would move it to the origin. One second in, it is a quarter
    // turn round, at height 1.5 and 1.2 times its size.
    spin->ReplacePosKeys(PosKeys({{0, NiPoint3(2, -4, 1)}, {2, NiPoint3(2, -4, 2)}, {4, NiPoint3(2, -4, 1)}}),
                         3, KEYTYPE_LINEAR);
    spin->ReplaceScaleKeys(FloatKeys({{0, 1}, {2, 1.4f}, {4, 1}}), 3, KEYTYPE_LINEAR);
    NiKeyframeController* spinning = Looping(new NiKeyframeController, 0, 4);
    spinning->SetData(spin);
    spinning->SetTargetObject(spinner);
    root->AttachChild(spinner);

    NiPointer<NiTriShape> runner = MakeBox("Runner", 0.4f, 0.4f, 0.4f);
    runner->AttachProperty(MakeMaterial(NiColor(0.1f, 0.9f, 0.9f)));
    NiPathController* path = Looping(new NiPathController, 0, 8);
    // The first list is the path and the second says how far along it the runner is, from 0 to 1.
    // The first point is repeated at the end to close the loop, and linear keys make it a diamond
    // of four equal sides. At 4 seconds the fraction is 0.5 and the runner is at (-10, 0, 0.5).
    path->SetData(PosData({{0, NiPoint3(10, 0, 0.5f)},
                           {2, NiPoint3(0, 10, 0.5f)},
                           {4, NiPoint3(-10, 0, 0.5f)},
                           {6, NiPoint3(0, -10, 0.5f)},
                           {8, NiPoint3(10, 0, 0.5f)}}),
                  FloatData({{0, 0}, {8, 1}}));
    path->SetFlagBits(NiPathController::FOLLOW | NiPathController::BANK, true);
    path->SetMaxBankAngle(0.3f);
    path->SetTargetObject(runner);
    root->AttachChild(runner);

    NiPointer<NiTriShape> watcher = MakeBox("Watcher", 0.3f, 0.3f, 1.0f);
    watcher->SetTranslate(NiPoint3(0, 0, 1.5f));
    watcher->AttachProperty(MakeMaterial(NiColor(0.9f, 0.3f, 0.6f)));
    // This one does not go through Looping, as it has no keys to run through: the runner's place
    // decides where it points. The runner must therefore exist before it.
    NiLookAtController* look = new NiLookAtController;
    look->SetLookAt(runner);
    look->SetAxis(0);
    look->SetTargetObject(watcher);
    root->AttachChild(watcher);

    NiPointer<NiTriShape> morphing = MakeMorphingQuad();
    morphing->SetTranslate(NiPoint3(4, -8, 0));
    root->AttachChild(morphing);
}

// Sequences: keyframes for named objects below a dancer.
NiPointer<NiSequence> MakeSequence(const char* name, const char* object, NiKeyframeData* keys, float end,
                                   const char* startText, const char* endText)
{
    // The controller gets no target here. The sequence stores it under the object's name, and it
    // finds its node when the sequence is bound. The end must equal the last key time of the data
    // passed in, since it sets both the loop and the closing text mark.
    NiPointer<NiSequence> sequence = new NiSequence(name);
    NiKeyframeController* controller = Looping(new NiKeyframeController, 0, end);
    controller->SetData(keys);
    sequence->AddObject(object, controller);
    NiPointer<NiTextKeyExtraData> text = new NiTextKeyExtraData;
    // The text field of a key is a plain char pointer, hence the casts. The strings passed in are
    // literals, so nothing may write through these pointers.
    NiTextKeyExtraData::Key marks[] = {{0.0f, const_cast<char*>(startText)},
                                       {end, const_cast<char*>(endText)}};
    text->SetKeys(marks, 2);
    sequence->SetTextKeys(text);
    return sequence;
}

// A dancer whose keyframe manager holds an inline sequence ("spin", saved in
// the scene) and an external one ("sway", saved in its own file).
NiPointer<NiSequence> AddDancer(NiNode* root)
{
    // Body and head are siblings under the dancer, so turning the body does not move the head.
    // Their names are what the sequences refer to; renaming a box here means renaming it in the
    // MakeSequence calls too.
    NiPointer<NiNode> dancer = NamedNode("Dancer", NiPoint3(-2, 8, 0));
    NiPointer<NiTriShape> body = MakeBox("DancerBody", 0.5f, 0.5f, 1.0f);
    body->SetTranslate(NiPoint3(0, 0, 1));
    body->AttachProperty(MakeMaterial(NiColor(0.2f, 0.3f, 0.9f)));
    NiPointer<NiTriShape> head = MakeBox("DancerHead", 0.35f, 0.35f, 0.35f);
    head->SetTranslate(NiPoint3(0, 0, 2.5f));
    head->AttachProperty(MakeMaterial(NiColor(0.9f, 0.7f, 0.5f)));
    dancer->AttachChild(body);
    dancer->AttachChild(head);
    root->AttachChild(dancer);

    NiKeyframeManager* manager = new NiKeyframeManager;
    // The manager is given the dancer, with its body and head already attached, before a sequence
    // is added, because binding looks the objects up by name below it.
    manager->SetTargetObject(dancer);

    NiPointer<NiKeyframeData> turn = new NiKeyframeData;
    turn->ReplaceRotKeys(RotKeys(NiPoint3::UNIT_Z, {{0, 0}, {1, 0.5f}, {2, 1}}), 3, KEYTYPE_LINEAR);
    NiPointer<NiSequence> spin = MakeSequence("spin", "DancerBody", turn, 2, "start", "end");
    manager->AddSequence(spin, true);

    NiPointer<NiKeyframeData> bob = new NiKeyframeData;
    // The keys are in the dancer's space and begin and end at the head's resting place, (0, 0,
    // 2.5). If the head is moved above, these must follow, or it will jump when the sequence
    // plays.
    bob->ReplacePosKeys(
        PosKeys({{0, NiPoint3(0, 0, 2.5f)}, {0.5f, NiPoint3(0.3f, 0, 2.6f)}, {1, NiPoint3(0, 0, 2.5f)}}), 3,
        KEYTYPE_LINEAR);
    NiPointer<NiSequence> sway = MakeSequence("sway", "DancerHead", bob, 1, "left", "right");
    sway->SetFileName(kDemoSequenceFile);
    sway->SetFileIndex(0);
    // Not bound here: its controllers belong in its file, not in the scene's
    // chains; the loaded scene binds it.
    manager->AddSequence(sway, false);
    return sway;
}

} // namespace

// Builds the whole demo graph under one root and returns it together with the "sway" sequence.
// That sequence is handed out separately because it goes into a file of its own, which is left to
// the caller.
DemoScene MakeDemoScene()
{
    NiPointer<NiNode> root = new NiNode;
    root->SetName("DemoRoot");

    // Scene-wide state: depth test, fog.
    NiPointer<NiZBufferProperty> depth = new NiZBufferProperty;
    depth->SetZBufferTest(true);
    depth->SetZBufferWrite(true);
    root->AttachProperty(depth);
    NiPointer<NiFogProperty> fog = new NiFogProperty;
    fog->SetFog(true);
    fog->SetDepth(0.6f);
    fog->SetFogColor(NiColor(0.55f, 0.6f, 0.7f));
    root->AttachProperty(fog);

    // Lights.
    NiPointer<NiAmbientLight> ambient = new NiAmbientLight;
    ambient->SetName("Ambient");
    // The ambient light carries the scene's whole ambient part: its other colours are black, and
    // the sun and the lamp have black ambient colours, so the base brightness is set in this one
    // place.
    ambient->SetAmbientColor(NiColor(0.3f, 0.3f, 0.35f));
    ambient->SetDiffuseColor(NiColor(0, 0, 0));
    ambient->SetSpecularColor(NiColor(0, 0, 0));
    ambient->SetDimmer(1.0f);
    NiPointer<NiDirectionalLight> sun = new NiDirectionalLight;
    sun->SetName("Sun");
    sun->SetDiffuseColor(NiColor(1.0f, 0.95f, 0.85f));
    sun->SetSpecularColor(NiColor(1, 1, 1));
    sun->SetAmbientColor(NiColor(0, 0, 0));
    sun->SetDimmer(1.0f);
    NiPointer<NiPointLight> lamp = new NiPointLight;
    lamp->SetName("Lamp");
    lamp->SetDiffuseColor(NiColor(1.0f, 0.5f, 0.2f));
    lamp->SetAmbientColor(NiColor(0, 0, 0));
    lamp->SetSpecularColor(NiColor(1, 1, 1));
    lamp->SetDimmer(1.0f);
    lamp->SetConstantAttenuation(1.0f);
    // With the constant and linear terms, the lamp's light is divided by 1 + 0.05 times the
    // distance: it is down to half at 20 units.
    lamp->SetLinearAttenuation(0.05f);
    lamp->SetTranslate(NiPoint3(0, 0, 4));
    // The casts give the list one element type; three different pointer classes in braces would
    // not compile in this loop.
    for (NiLight* light :
         {static_cast<NiLight*>(ambient), static_cast<NiLight*>(sun), static_cast<NiLight*>(lamp)}) {
        // As a child the light takes part in the scene's transforms, as an effect on the root it
        // lights everything below it.
        root->AttachChild(light);
        root->AttachEffect(light);
    }

    // Ground: a wide flat box with the checker texture.
    NiPointer<NiTriShape> ground = MakeBox("Ground", 40.0f, 40.0f, 0.1f);
    // Lowering the box by its half height puts its upper face at exactly z = 0, the level the
    // other objects are placed against. The texture covers the 80 units once, so a checker square
    // is 10 units wide.
    ground->SetTranslate(NiPoint3(0, 0, -0.1f));
    NiPointer<NiTexturingProperty> texturing = new NiTexturingProperty;
    texturing->SetBaseTexture(MakeCheckerTexture());
    texturing->SetApplyMode(2);
    ground->AttachProperty(texturing);
    ground->AttachProperty(MakeMaterial(NiColor(1, 1, 1)));
    root->AttachChild(ground);

    // Opaque and alpha-blended boxes.
    const struct {
        const char* name;
        NiPoint3 at;
        NiColor colour;
        float alpha;
    } boxes[] = {{"RedBox", NiPoint3(4, 0, 1), NiColor(0.9f, 0.1f, 0.1f), 1.0f},
                 {"GreenBox", NiPoint3(-4, 2, 1), NiColor(0.1f, 0.8f, 0.2f), 1.0f},
                 {"GlassBox", NiPoint3(0, 6, 1.5f), NiColor(0.3f, 0.5f, 1.0f), 0.5f}};
    for (const auto& spec : boxes) {
        NiPointer<NiTriShape> box = MakeBox(spec.name, 1.0f, 1.0f, 1.0f);
        box->SetTranslate(spec.at);
        box->AttachProperty(MakeMaterial(spec.colour, spec.alpha));
        // The material's alpha has no visible effect without blending, so the see-through box gets
        // the extra property and the opaque ones are spared it.
        if (spec.alpha < 1.0f) {
            NiPointer<NiAlphaProperty> blend = new NiAlphaProperty;
            blend->SetAlphaBlending(true);
            blend->SetSrcBlendMode(6);  // source alpha
            blend->SetDestBlendMode(7); // inverse source alpha
            box->AttachProperty(blend);
        }
        root->AttachChild(box);
    }

    // A ribbon as one triangle strip.
    {
        // Twenty points make ten upright pairs, and a strip has two triangles fewer than points,
        // 18 here.
        const std::uint16_t count = 20;
        auto* positions = new NiPoint3[count];
        auto* normals = new NiPoint3[count];
        auto* colours = new NiColorA[count];
        auto* lengths = new std::uint16_t[1]{count};
        auto* list = new std::uint16_t[count];
        for (std::uint16_t i = 0; i < count; ++i) {
            // The integer division is intended: both points of a pair share one t. Points 4 and 5
            // have t = 1.4, the even one about 1.5 high and the odd one at 0.05. Upper point first
            // makes the strip face -y like its normals. Over the ten pairs t reaches 6.3, about
            // one full wave.
            const float t = float(i / 2) * 0.7f;
            positions[i] = NiPoint3(-6.0f + t, -6.0f, (i % 2) ? 0.05f : 1.2f + 0.3f * std::sin(t));
            normals[i] = NiPoint3(0, -1, 0);
            colours[i] = NiColorA(1.0f, float(i) / count, 0.2f, 1.0f);
            list[i] = i;
        }
        NiPointer<NiTriStripsData> data =
            new NiTriStripsData(count, positions, normals, colours, nullptr, count - 2, 1, lengths, list);
        NiPointer<NiTriStrips> ribbon = new NiTriStrips(data);
        ribbon->SetName("Ribbon");
        root->AttachChild(ribbon);
    }

    // A fence of lines.
    {
        const std::uint16_t count = 16;
        auto* positions = new NiPoint3[count];
        auto* colours = new NiColorA[count];
        auto* flags = new std::uint8_t[count];
        for (std::uint16_t i = 0; i < count; ++i) {
            // The points alternate between height 1 and 0 one unit apart, so the 15 joined
            // segments form a zigzag from x = -8 to x = 7.
            positions[i] = NiPoint3(-8.0f + i, 8.0f, (i % 2) ? 0.0f : 1.0f);
            colours[i] = NiColorA(1, 1, 1, 1);
            flags[i] = i + 1 < count ? 1 : 0; // joined to the next point
        }
        NiPointer<NiLinesData> data = new NiLinesData(count, positions, nullptr, colours, nullptr, flags);
        NiPointer<NiLines> fence = new NiLines(data);
        fence->SetName("Fence");
        root->AttachChild(fence);
    }

    AddTexturedAndAnimatedMaps(root);
    AddAnimatedNodes(root);
    NiPointer<NiTriShape> sparks = MakeSparks();
    root->AttachChild(sparks);
    NiPointer<NiSequence> sway = AddDancer(root);

    NiPointer<NiCamera> camera = MakeCamera();
    root->AttachChild(camera);
    // The first update works out the world transforms that the camera is aimed from; the second
    // carries its new rotation through. LookAt takes the point first and then the up direction,
    // which happen to have the same values here.
    root->Update(0.0f);
    camera->LookAt(NiPoint3(0, 0, 1), NiPoint3(0, 0, 1));
    root->Update(0.0f);
    return {root, sway};
}

// Makes a copy of a scene file that claims an older version: the header line and the version
// number after it are replaced, and the rest is copied byte for byte. The body is not converted.
// Returns false if the source cannot be read or is too short, or if the target cannot be written.
bool WriteOlderSceneFile(const std::string& from, const std::string& to)
{
    std::ifstream in(from, std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const std::size_t lineEnd = bytes.find('\n');
    if (!in.good() && !in.eof())
        return false;
    // Five bytes from the line end on: the newline itself and four of version number. With the
    // newline at position 36 the file needs 41 bytes, and the body begins at byte 41. The test
    // also keeps the append below from starting past the end, which would throw.
    if (lineEnd == std::string::npos || bytes.size() < lineEnd + 5)
        return false;
    // This number and the text line below name the same version and have to be changed together.
    const std::uint32_t version = NiMakeVersion(4, 1, 0, 16);
    std::string older = "Nimbus File Format, Version 4.1.0.16\n";
    // The number is written lowest byte first, whatever the byte order of the machine.
    for (int i = 0; i < 4; ++i)
        older.push_back(static_cast<char>(version >> (8 * i)));
    older.append(bytes, lineEnd + 5, std::string::npos);
    // Binary mode keeps the newline in the header a single byte on Windows. If the file cannot be
    // opened, the write fails and the result is false.
    std::ofstream out(to, std::ios::binary | std::ios::trunc);
    out.write(older.data(), static_cast<std::streamsize>(older.size()));
    return out.good();
}

// A box between two corners, with eight shared vertices and no normals or UVs, meant to show its
// vertex colours. Inward turns the faces to be seen from inside. lo must be below hi on every
// axis, because a single swapped axis reverses which side the faces show.
NiPointer<NiTriShape> MakeBoxShape(const char* name, const NiPoint3& lo, const NiPoint3& hi,
                                   const NiColorA* lower, const NiColorA* upper, bool inward)
{
    auto* p = new NiPoint3[8];
    // Without either colour there is no colour array at all. With one given, it serves for both
    // the lower and the upper corners, so neither pointer is read while null.
    NiColorA* c = lower || upper ? new NiColorA[8] : nullptr;
    for (int i = 0; i < 8; ++i) {
        // The bits of the index choose the corner: bit 0 for x, bit 1 for y, bit 2 for z. Corner 5
        // is high x, low y, high z. Both index tables below depend on this numbering.
        p[i] = NiPoint3((i & 1) ? hi.x : lo.x, (i & 2) ? hi.y : lo.y, (i & 4) ? hi.z : lo.z);
        if (c)
            c[i] = (i & 4) ? (upper ? *upper : *lower) : (lower ? *lower : *upper);
    }
    static constexpr std::uint16_t kOutward[36] = {0, 2, 1, 1, 2, 3, 4, 5, 6, 5, 7, 6, 0, 1, 4, 1, 5, 4,
                                                   2, 6, 3, 3, 6, 7, 0, 4, 2, 2, 4, 6, 1, 3, 5, 3, 7, 5};
    // The same twelve triangles with two corners exchanged in each, such as 0, 2, 1 becoming 0, 1,
    // 2. A change to one table needs the matching change in the other.
    static constexpr std::uint16_t kInward[36] = {0, 1, 2, 1, 3, 2, 4, 6, 5, 5, 6, 7, 0, 4, 1, 1, 4, 5,
                                                  2, 3, 6, 3, 7, 6, 0, 2, 4, 2, 6, 4, 1, 5, 3, 3, 5, 7};
    auto* list = new std::uint16_t[36];
    std::copy(inward ? kInward : kOutward, (inward ? kInward : kOutward) + 36, list);
    NiPointer<NiTriShape> shape = new NiTriShape(8, p, nullptr, c, nullptr, 12, list);
    shape->SetName(name);
    return shape;
}

void AttachPositionKeys(NiAVObject* object, std::initializer_list<std::pair<float, NiPoint3>> keys)
{
    // Naming the vector type leads to the overload below and not back into this one.
    AttachPositionKeys(object, std::vector<std::pair<float, NiPoint3>>(keys));
}

// Gives the object a looping controller whose cycle runs from the first key to the last, so a key
// that merely repeats the last position lengthens the pause before the restart. Motion between
// keys is linear; a caller that wants a jump sets two keys close together, as the countdown does
// with 0.999 and 1.0.
void AttachPositionKeys(NiAVObject* object, const std::vector<std::pair<float, NiPoint3>>& keys)
{
    // An empty list has no first or last key to take the range from, and reading them would be
    // undefined, so it is ignored quietly, as is a null object.
    if (!object || keys.empty())
        return;
    NiPointer<NiKeyframeData> data = new NiKeyframeData;
    data->ReplacePosKeys(PosKeys(keys), static_cast<unsigned int>(keys.size()), KEYTYPE_LINEAR);
    NiKeyframeController* controller =
        Looping(new NiKeyframeController, keys.front().first, keys.back().first);
    controller->SetData(data);
    controller->SetTargetObject(object);
}

// The text is stored as string extra data on the node. An empty text adds none, which suits plain
// grouping nodes such as the scene root or a bar's marker. Without a parent, the returned pointer
// is what keeps the node alive, so the caller must hold on to it.
NiPointer<NiNode> MakeTextNode(const std::string& name, const std::string& text, NiNode* parent)
{
    NiPointer<NiNode> node = new NiNode;
    node->SetName(name.c_str());
    if (!text.empty())
        node->AddExtraData(new NiStringExtraData(text.c_str()));
    if (parent)
        parent->AttachChild(node);
    return node;
}

} // namespace content
