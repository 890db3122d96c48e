// Tests over the whole demo data set: each test copies the build's set
// (TestDataSet.h) into its own folder, which is then the "file:" root the
// game reads from.
#pragma once

#include "app/frame/VoskNiEngineServices.h"
#include "app/scene/VoskNiTextureCache.h"
#include "engine/scene/NiNode.h"
#include "support/EngineFileFixture.h"
#include "tools/TestDataSet.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <set>
#include <string>

class DemoDataSetTest : public EngineFileTest {
protected:
    void SetUp() override
    {
        EngineFileTest::SetUp();
        std::string error;
        ASSERT_TRUE(CopyTestDataSet(Dir(), error)) << error;
        VfsShutdown();
        ASSERT_EQ(VfsAddPrefixDirectory("file:", "./"), 0);
    }
};

// Engine services over the copied set's "data/<kind>/" folders, with a
// texture cache of their own for the fonts the tests read.
class DataSetFontServices : public CVoskNiEngineServices {
public:
    VoskString ResolvePath(const char* name, const char* kind) override
    {
        return VoskString("file:data/") + kind + "/" + name;
    }
    CVoskNiTextureCache* GetTextureCache() override { return m_spCache.Get(); }
    NiRenderer* GetRenderer() override { return nullptr; }

    CVoskRCPtr<CVoskNiTextureCache> m_spCache = new CVoskNiTextureCache("fonts");
};

// The ids of a language text file's [TEXT] section, as written.
inline std::set<std::string> TextSectionIds(const std::filesystem::path& file)
{
    std::ifstream in(file, std::ios::binary);
    std::set<std::string> ids;
    std::string line;
    bool inText = false;
    while (std::getline(in, line)) {
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        if (!line.empty() && line.front() == '[')
            inText = line == "[TEXT]";
        else if (inText && line.find('=') != std::string::npos)
            ids.insert(line.substr(0, line.find('=')));
    }
    return ids;
}

// Whether a data file is a scene of a game screen: a menu scene, other than
// the fixture windows of the controls' tests.
inline bool IsGameMenuScene(const std::string& file)
{
    const std::string name = file.substr(file.rfind('/') + 1);
    return file.rfind("data/menu/", 0) == 0 && file.size() >= 4 &&
           file.compare(file.size() - 4, 4, ".nif") == 0 && name.rfind("ScrFixture", 0) != 0 &&
           name != "ScrTest.nif";
}

// Visits a scene's objects, parents before their children.
inline void WalkScene(NiAVObject* object, const std::function<void(NiAVObject*)>& visit)
{
    visit(object);
    if (auto* node = NiDynamicCast<NiNode>(object))
        for (unsigned int i = 0; i < node->GetArrayCount(); ++i)
            if (NiAVObject* child = node->GetAt(i))
                WalkScene(child, visit);
}
