// A small batched track for the batching tests: a ring of chunk roots with
// their chunk list, and a ":BatchRoot" with "BatchMgr%d" quads facing a camera
// at the origin that looks along +x, each quad textured with one of a few
// base textures (its state key).
#pragma once

#include "level/LevelTestSupport.h"
#include "level/TrackTestSupport.h"

#include "engine/geometry/NiTriShape.h"
#include "engine/scene/NiTexturingProperty.h"
#include "engine/scene/NiVertexColorProperty.h"
#include "engine/texture/NiSourceTexture.h"

#include <string>
#include <vector>

namespace batch_test {

// A quad facing the camera at depth x over y0..y1, z0..z1 in one colour.
inline NiTriShape* Quad(float x, float y0, float y1, float z0, float z1, const NiColorA& colour)
{
    auto* p = new NiPoint3[4]{{x, y0, z0}, {x, y0, z1}, {x, y1, z1}, {x, y1, z0}};
    auto* c = new NiColorA[4]{colour, colour, colour, colour};
    auto* uv = new NiPoint2[4]{{0, 1}, {1, 1}, {1, 0}, {0, 0}};
    auto* shape = new NiTriShape(4, p, nullptr, c, uv, 2, new std::uint16_t[6]{0, 1, 2, 0, 2, 3});
    auto* v = new NiVertexColorProperty;
    v->SetSourceMode(NiVertexColorProperty::SOURCE_EMISSIVE);
    v->SetLightingMode(NiVertexColorProperty::LIGHTING_E);
    shape->AttachProperty(v);
    return shape;
}

struct Track {
    NiPointer<NiNode> root = new NiNode;
    NiPointer<NiNode> batchRoot;
    std::vector<NiPointer<NiTexture>> textures;
    std::vector<NiPointer<NiTriShape>> quads;

    // chunks chunk roots; quads[i] names the group ("BatchMgr%d") and the
    // texture of quad i; the batch root carries the text (null: none).
    Track(int chunks, const char* batchText, const std::vector<std::pair<int, int>>& layout,
          std::vector<NiPointer<NiTexture>> keys)
        : textures(std::move(keys))
    {
        root->SetName("Scene Root");
        for (int i = 0; i < chunks; ++i) {
            NiNode* chunk =
                level_test::MakeNode(VoskString::Format("ChunkRoot[%02d]", i).GetChars(), nullptr, root);
            level_test::MakeNode(VoskString::Format("CHC%d", i).GetChars(), nullptr, chunk);
        }
        NiPointer<NiVoskChunkListStreamable> list = new NiVoskChunkListStreamable;
        for (int i = 0; i < chunks; ++i)
            list->AddEntry(track_test::RingPoint(i, chunks, 800.0f), nullptr);
        list->SetName("ChunkDefList");
        root->AttachChild(list);
        if (batchText) {
            batchRoot = level_test::MakeNode(":BatchRoot", batchText, root);
            const int n = static_cast<int>(layout.size());
            for (int i = 0; i < n; ++i) {
                // A grid of quads over the view, four across.
                const float y0 = -1.4f + 0.7f * static_cast<float>(i % 4);
                const float z0 = 1.0f - 0.9f * static_cast<float>(i / 4);
                const float shade = 0.4f + 0.6f * static_cast<float>(i + 1) / static_cast<float>(n);
                NiTriShape* quad =
                    Quad(4.0f, y0, y0 + 0.6f, z0, z0 + 0.8f, NiColorA(shade, shade, 1.0f, 1.0f));
                quad->SetName(VoskString::Format("BatchMgr%d", layout[i].first).GetChars());
                if (layout[i].second >= 0) {
                    auto* texturing = new NiTexturingProperty;
                    texturing->SetBaseTexture(textures[layout[i].second]);
                    quad->AttachProperty(texturing);
                }
                batchRoot->AttachChild(quad);
                quads.push_back(quad);
            }
        }
        root->Update(0.0f);
        root->UpdatePropertyState();
        root->UpdateEffectState();
    }
};

// A texture that is never read (a state key for tests without a device).
inline NiPointer<NiTexture> KeyTexture(const char* name)
{
    return NiSourceTexture::Create(
        name, NiTexture::FormatPreferences(NiTexture::FormatPreferences::PIXEL_LAYOUT_DEFAULT,
                                           NiTexture::FormatPreferences::MIPMAP_NO, 0));
}

} // namespace batch_test
