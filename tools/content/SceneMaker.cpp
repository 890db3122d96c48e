// Demo scene builder (see the header).
#include "SceneMaker.h"

#include "engine/geometry/NiLines.h"
#include "engine/geometry/NiLinesData.h"
#include "engine/geometry/NiTriShape.h"
#include "engine/geometry/NiTriShapeData.h"
#include "engine/geometry/NiTriStrips.h"
#include "engine/geometry/NiTriStripsData.h"
#include "engine/image/NiPixelData.h"
#include "engine/scene/NiAlphaProperty.h"
#include "engine/scene/NiFogProperty.h"
#include "engine/scene/NiLight.h"
#include "engine/scene/NiMaterialProperty.h"
#include "engine/scene/NiNode.h"
#include "engine/scene/NiTexturingProperty.h"
#include "engine/scene/NiZBufferProperty.h"
#include "engine/texture/NiSourceTexture.h"

#include <cmath>
#include <cstring>

namespace content {

namespace {

// An axis-aligned box of the given half sizes with per-face normals and UVs.
NiPointer<NiTriShape> MakeBox(const char* name, float hx, float hy, float hz)
{
    static const float faces[6][3] = {{1, 0, 0}, {-1, 0, 0}, {0, 1, 0}, {0, -1, 0}, {0, 0, 1}, {0, 0, -1}};
    auto* positions = new NiPoint3[24];
    auto* normals = new NiPoint3[24];
    auto* uvs = new NiPoint2[24];
    auto* list = new std::uint16_t[36];
    for (int f = 0; f < 6; ++f) {
        const NiPoint3 n(faces[f][0], faces[f][1], faces[f][2]);
        // Two axes across the face.
        const NiPoint3 u = std::fabs(n.z) > 0.5f ? NiPoint3(1, 0, 0) : NiPoint3(0, 0, 1);
        const NiPoint3 v = n.Cross(u);
        const float corner[4][2] = {{-1, -1}, {1, -1}, {1, 1}, {-1, 1}};
        for (int c = 0; c < 4; ++c) {
            const NiPoint3 p = n + u * corner[c][0] + v * corner[c][1];
            positions[f * 4 + c] = NiPoint3(p.x * hx, p.y * hy, p.z * hz);
            normals[f * 4 + c] = n;
            uvs[f * 4 + c] = NiPoint2(corner[c][0] * 0.5f + 0.5f, corner[c][1] * 0.5f + 0.5f);
        }
        const std::uint16_t base = std::uint16_t(f * 4);
        const std::uint16_t tri[6] = {0, 1, 2, 0, 2, 3};
        for (int i = 0; i < 6; ++i)
            list[f * 6 + i] = std::uint16_t(base + tri[i]);
    }
    NiPointer<NiTriShape> shape = new NiTriShape(24, positions, normals, nullptr, uvs, 12, list);
    shape->SetName(name);
    return shape;
}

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
            const bool dark = ((x / 8) + (y / 8)) % 2 != 0;
            p[0] = dark ? 40 : 220;
            p[1] = dark ? 60 : 200;
            p[2] = dark ? 90 : 120;
            p[3] = 255;
        }
    }
    return NiSourceTexture::CreateFromPixelData(pixels);
}

} // namespace

NiPointer<NiNode> MakeDemoScene()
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
    lamp->SetLinearAttenuation(0.05f);
    lamp->SetTranslate(NiPoint3(0, 0, 4));
    for (NiLight* light :
         {static_cast<NiLight*>(ambient), static_cast<NiLight*>(sun), static_cast<NiLight*>(lamp)}) {
        root->AttachChild(light);
        root->AttachEffect(light);
    }

    // Ground: a wide flat box with the checker texture.
    NiPointer<NiTriShape> ground = MakeBox("Ground", 40.0f, 40.0f, 0.1f);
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
        const std::uint16_t count = 20;
        auto* positions = new NiPoint3[count];
        auto* normals = new NiPoint3[count];
        auto* colours = new NiColorA[count];
        auto* lengths = new std::uint16_t[1]{count};
        auto* list = new std::uint16_t[count];
        for (std::uint16_t i = 0; i < count; ++i) {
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
            positions[i] = NiPoint3(-8.0f + i, 8.0f, (i % 2) ? 0.0f : 1.0f);
            colours[i] = NiColorA(1, 1, 1, 1);
            flags[i] = i + 1 < count ? 1 : 0; // joined to the next point
        }
        NiPointer<NiLinesData> data = new NiLinesData(count, positions, nullptr, colours, nullptr, flags);
        NiPointer<NiLines> fence = new NiLines(data);
        fence->SetName("Fence");
        root->AttachChild(fence);
    }

    root->Update(0.0f);
    return root;
}

} // namespace content
