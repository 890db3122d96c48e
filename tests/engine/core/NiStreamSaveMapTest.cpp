#include "engine/NiEngineRegistration.h"
#include "engine/core/NiExtraData.h"
#include "engine/core/NiStream.h"
#include "engine/scene/NiAlphaProperty.h"
#include "engine/scene/NiMaterialProperty.h"
#include "engine/scene/NiNode.h"
#include "engine/scene/NiZBufferProperty.h"
#include "support/MemoryBinaryStream.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <string>

namespace {

std::uint64_t Fnv1a(const std::string& bytes)
{
    std::uint64_t h = 14695981039346656037ull;
    for (unsigned char c : bytes)
        h = (h ^ c) * 1099511628211ull;
    return h;
}

// A graph of several thousand objects where every node shares two properties
// with all the others, so most links lead to objects saved long before.
NiNode* MakeGraph(unsigned int groups, unsigned int nodesPerGroup)
{
    NiNode* root = new NiNode;
    root->SetName("Track");
    NiAlphaProperty* alpha = new NiAlphaProperty;
    NiZBufferProperty* zbuffer = new NiZBufferProperty;
    for (unsigned int g = 0; g < groups; ++g) {
        NiNode* group = new NiNode;
        char name[32];
        std::snprintf(name, sizeof(name), "Chunk_%04u", g);
        group->SetName(name);
        root->AttachChild(group);
        for (unsigned int n = 0; n < nodesPerGroup; ++n) {
            NiNode* node = new NiNode;
            std::snprintf(name, sizeof(name), "Object_%04u_%03u", g, n);
            node->SetName(name);
            node->SetTranslate(NiPoint3(static_cast<float>(g), static_cast<float>(n), 0.0f));
            NiMaterialProperty* material = new NiMaterialProperty;
            material->SetDiffuseColor(NiColor(0.5f, static_cast<float>(n) / 100.0f, 0.25f));
            node->AttachProperty(material);
            node->AttachProperty(alpha);
            node->AttachProperty(zbuffer);
            node->AddExtraData(new NiStringExtraData("[General]\nType=Barrier\n"));
            group->AttachChild(node);
        }
    }
    return root;
}

std::string Save(NiStream& stream)
{
    MemoryBinaryStream output;
    stream.SetOutputStream(&output);
    EXPECT_TRUE(stream.SaveToStream()) << NiStream::GetLastErrorMessage();
    stream.SetOutputStream(nullptr);
    return output.Written();
}

// The bytes of a large save were recorded before the save map changed; the
// same graph saved twice, and saved again after a load, gives them again.
TEST(NiStreamSaveMapTest, LargeSaveKeepsItsBytesAndLinkIds)
{
    NiRegisterEngineClasses();
    NiPointer<NiNode> root = MakeGraph(40, 60);
    NiStream saver;
    saver.InsertObject(root);
    // A top-level object listed twice is saved once and linked twice.
    saver.InsertObject(root);
    const std::string bytes = Save(saver);
    EXPECT_EQ(bytes.size(), 676835u);
    EXPECT_EQ(Fnv1a(bytes), 1171594261174029923ull);
    EXPECT_EQ(Save(saver), bytes);

    NiStream loader;
    MemoryBinaryStream input(bytes.data(), bytes.size());
    loader.SetInputStream(&input);
    ASSERT_TRUE(loader.LoadFromStream()) << NiStream::GetLastErrorMessage();
    loader.SetInputStream(nullptr);
    EXPECT_EQ(Save(loader), bytes);
}

} // namespace
