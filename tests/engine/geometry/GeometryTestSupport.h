// Shared pieces of the geometry tests: a renderer that records what geometry
// asks of it, small shapes, scene-file records of geometry built field by
// field, and loading and saving through memory.
#pragma once

#include "engine/NiEngineRegistration.h"
#include "engine/core/NiStream.h"
#include "engine/geometry/NiTriShape.h"
#include "engine/geometry/NiTriangles.h"
#include "engine/render/NiRenderer.h"
#include "support/MemoryBinaryStream.h"
#include "support/SceneFileBuilder.h"
#include "support/SceneStreamTestIO.h"
#include "support/StubRenderer.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// One draw call the renderer received, with the state current at the time.
struct RecordedDraw {
    const char* m_pcKind;
    NiGeometryData* m_pkData;
    NiSkinInstance* m_pkSkin;
    NiPropertyState* m_pkPropertyState;
    NiDynamicEffectState* m_pkEffectState;
};

class RecordingRenderer : public StubRenderer {
public:
    void PurgeGeometryData(NiGeometryData* data) override { m_apkPurged.push_back(data); }
    bool SetClipPlaneHint(std::uint32_t, std::uint32_t, std::uint32_t, std::uint32_t mask) override
    {
        m_auiHints.push_back(mask);
        return true;
    }
    void DrawTriShape(NiTriShapeData* data, NiSkinInstance* skin, const NiTransform&, const NiBound&) override
    {
        Record("TriShape", data, skin);
    }
    void DrawTriangles(NiTrianglesData* data, const NiTransform&, const NiBound&) override
    {
        Record("Triangles", data, nullptr);
    }

    void Record(const char* kind, NiGeometryData* data, NiSkinInstance* skin)
    {
        m_akDraws.push_back({kind, data, skin, GetPropertyState(), GetEffectState()});
    }

    std::vector<std::uint32_t> m_auiHints;
    std::vector<RecordedDraw> m_akDraws;
    std::vector<NiGeometryData*> m_apkPurged;
};

// A unit square in the z = 0 plane made of two triangles, facing +z.
inline NiTriShape* MakeQuad()
{
    NiPoint3* positions = new NiPoint3[4]{{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}};
    std::uint16_t* list = new std::uint16_t[6]{0, 1, 2, 0, 2, 3};
    return new NiTriShape(4, positions, nullptr, nullptr, nullptr, 2, list);
}

inline bool Load(NiStream& stream, const std::string& bytes)
{
    NiRegisterEngineClasses();
    return sceneio::LoadBytes(stream, bytes);
}

inline std::string Save(NiObject* root) { return sceneio::SaveObjects({root}); }

using B = SceneFileBuilder;
constexpr std::uint32_t kNull = SceneFileBuilder::kNull;
constexpr std::uint32_t kOld = NiMakeVersion(4, 0, 0, 2);

// The scene-object part of a record: no name, flags 0x0E (box-tree
// collision), identity transform, no velocity, no properties, no volume.
inline B& AVObject(B& b, std::uint32_t version)
{
    b.NamedFields("").U16(0x000E).F32(0).F32(0).F32(0);
    for (int i = 0; i < 9; ++i)
        b.F32(i % 4 == 0 ? 1.0f : 0.0f);
    b.F32(1).F32(0).F32(0).F32(0).Links({});
    if (version < NiMakeVersion(4, 1, 0, 0))
        b.U32(0);
    else
        b.U8(0);
    return b;
}

// A geometry record (scene-object part, data link, skin link).
inline B& Geometry(B& b, const std::string& className, std::uint32_t version, std::uint32_t data,
                   std::uint32_t skin = kNull)
{
    b.Object(className);
    return AVObject(b, version).Link(data).Link(skin);
}

// The geometry-data part of a record, as the file holds it.
struct DataFields {
    std::uint16_t m_usVertices = 0;
    std::vector<NiPoint3> m_akPositions; // empty: absent (unless forced)
    std::vector<NiPoint3> m_akNormals;
    NiBound m_kBound{NiPoint3(0, 0, 0), 0};
    std::vector<NiColorA> m_akColors;
    std::uint16_t m_usTextureSets = 0;
    std::vector<NiPoint2> m_akTextures;
    std::uint32_t m_uiPresentWord = 1; // the value of old files' presence words
    std::uint32_t m_uiTextureWord = 0; // old files' unused texture word
};

inline B& WriteDataFields(B& b, std::uint32_t version, const DataFields& f)
{
    const bool old = version < NiMakeVersion(4, 1, 0, 0);
    auto presence = [&](bool present) {
        if (old)
            b.U32(present ? f.m_uiPresentWord : 0);
        else
            b.U8(present ? 1 : 0);
    };
    b.U16(f.m_usVertices);
    presence(!f.m_akPositions.empty());
    for (const NiPoint3& p : f.m_akPositions)
        b.F32(p.x).F32(p.y).F32(p.z);
    presence(!f.m_akNormals.empty());
    for (const NiPoint3& p : f.m_akNormals)
        b.F32(p.x).F32(p.y).F32(p.z);
    b.F32(f.m_kBound.m_kCenter.x)
        .F32(f.m_kBound.m_kCenter.y)
        .F32(f.m_kBound.m_kCenter.z)
        .F32(f.m_kBound.m_fRadius);
    presence(!f.m_akColors.empty());
    for (const NiColorA& c : f.m_akColors)
        b.F32(c.r).F32(c.g).F32(c.b).F32(c.a);
    b.U16(f.m_usTextureSets);
    if (old)
        b.U32(f.m_uiTextureWord);
    for (const NiPoint2& p : f.m_akTextures)
        b.F32(p.x).F32(p.y);
    return b;
}

// Positions 0 .. n-1 along a line of spheres, enough for any index test.
inline DataFields Vertices(std::uint16_t n)
{
    DataFields f;
    f.m_usVertices = n;
    for (std::uint16_t i = 0; i < n; ++i)
        f.m_akPositions.push_back(NiPoint3(float(i), float(i % 3), 0));
    f.m_kBound = NiBound(NiPoint3(1, 1, 1), 5);
    return f;
}

// A triangle-list data record: geometry data, then triangles, list length,
// list and the shared-normal groups.
inline B& TriShapeData(B& b, std::uint32_t version, const DataFields& f, std::uint16_t triangles,
                       std::uint32_t length, const std::vector<std::uint16_t>& list,
                       const std::vector<std::vector<std::uint16_t>>& groups = {},
                       const char* className = "NiTriShapeData")
{
    b.Object(className);
    WriteDataFields(b, version, f).U16(triangles).U32(length);
    for (std::uint16_t i : list)
        b.U16(i);
    b.U16(static_cast<std::uint16_t>(groups.size()));
    for (const auto& group : groups) {
        b.U16(static_cast<std::uint16_t>(group.size()));
        for (std::uint16_t i : group)
            b.U16(i);
    }
    return b;
}

} // namespace
