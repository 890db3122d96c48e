// Shared pieces of the application-layer tests: a folder fixture with the
// scene-file classes registered and "file:" mounted on it, and small scene
// builders.
#pragma once

#include "support/StubRenderer.h"

#include "app/scene/SceneClassRegistration.h"
#include "engine/core/NiExtraData.h"
#include "engine/core/NiStream.h"
#include "engine/core/NiTextureFileMap.h"
#include "engine/geometry/NiTriShape.h"
#include "engine/render/NiRenderer.h"
#include "engine/scene/NiNode.h"
#include "foundation/VoskVfs.h"
#include "support/TempDirFixture.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

class AppSceneTest : public TempDirTest {
protected:
    void SetUp() override
    {
        TempDirTest::SetUp();
        RegisterSceneFileClasses();
        ASSERT_EQ(VfsAddPrefixDirectory("file:", "./"), 0);
    }

    // Saves the objects as a scene file below the test's folder.
    void SaveScene(const std::string& path, std::initializer_list<NiObject*> objects)
    {
        std::filesystem::path full = Dir() / path;
        std::filesystem::create_directories(full.parent_path());
        NiStream stream;
        for (NiObject* object : objects)
            stream.InsertObject(object);
        ASSERT_TRUE(stream.Save(path.c_str())) << NiStream::GetLastErrorMessage();
    }
};

namespace apptest {

inline NiPointer<NiNode> MakeNode(const char* name, const char* text = nullptr)
{
    NiPointer<NiNode> node = new NiNode;
    node->SetName(name);
    if (text)
        node->AddExtraData(new NiStringExtraData(text));
    return node;
}

// A flat strip of `quads` quads along X at height z (2 * quads triangles),
// optionally with one vertex colour for all vertices.
inline NiPointer<NiTriShape> MakeStrip(unsigned int quads, float z = 0.0f, const NiColorA* color = nullptr)
{
    const unsigned int vertices = 2 * (quads + 1);
    NiPoint3* positions = new NiPoint3[vertices];
    for (unsigned int i = 0; i <= quads; ++i) {
        positions[2 * i] = NiPoint3(float(i), 0.0f, z);
        positions[2 * i + 1] = NiPoint3(float(i), 1.0f, z);
    }
    NiColorA* colors = nullptr;
    if (color) {
        colors = new NiColorA[vertices];
        for (unsigned int i = 0; i < vertices; ++i)
            colors[i] = *color;
    }
    std::uint16_t* list = new std::uint16_t[6 * quads];
    for (unsigned int i = 0; i < quads; ++i) {
        const std::uint16_t a = static_cast<std::uint16_t>(2 * i);
        const std::uint16_t l[6] = {a,
                                    static_cast<std::uint16_t>(a + 2),
                                    static_cast<std::uint16_t>(a + 1),
                                    static_cast<std::uint16_t>(a + 1),
                                    static_cast<std::uint16_t>(a + 2),
                                    static_cast<std::uint16_t>(a + 3)};
        for (int k = 0; k < 6; ++k)
            list[6 * i + k] = l[k];
    }
    return new NiTriShape(static_cast<std::uint16_t>(vertices), positions, nullptr, colors, nullptr,
                          static_cast<std::uint16_t>(2 * quads), list);
}

// A renderer that records static marks and can refuse texture records.
class TestRenderer : public StubRenderer {
public:
    bool CreateSourceTextureData(NiSourceTexture*) override { return m_bTexturesWork; }
    bool MarkGeometryChanged(NiGeometry*, std::uint32_t a, std::uint32_t, std::uint32_t,
                             std::uint32_t) override
    {
        m_uiMarked += a;
        return true;
    }

    bool m_bTexturesWork = true;
    unsigned int m_uiMarked = 0;
};

} // namespace apptest
