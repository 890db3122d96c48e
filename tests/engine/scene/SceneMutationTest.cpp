// Seeded random mutation of every test scene: each changed file either fails
// its load cleanly or loads into objects that update, copy, save and load again.
#include "engine/core/NiStream.h"
#include "engine/scene/NiAVObject.h"
#include "engine/support/SceneLoops.h"
#include "engine/support/TestScenes.h"
#include "support/SceneStreamTestIO.h"

#include <gtest/gtest.h>

#include <random>

namespace {

// One to four changes: bit flips, boundary values in words, cuts, inserted
// and removed stretches, and link-sized values pointing at other objects.
std::string Mutate(const std::string& seed, std::mt19937& rng)
{
    std::string f = seed;
    static const std::uint32_t interesting[] = {
        0,     1,      2,       3,          4,           7,           0x7F,        0x80, 0xFF,
        0x100, 0xFFFF, 0x10000, 0x7FFFFFFF, 0x80000000u, 0xFFFFFFFFu, 0xFFFFFFFEu, 1024, 65535};
    const int changes = 1 + static_cast<int>(rng() % 4);
    for (int c = 0; c < changes && !f.empty(); ++c) {
        const std::size_t at = rng() % f.size();
        switch (rng() % 6) {
        case 0:
            f[at] = static_cast<char>(f[at] ^ (1 << (rng() % 8)));
            break;
        case 1:
        case 2: {
            const std::uint32_t v = rng() % 3 ? interesting[rng() % std::size(interesting)] : rng() % 16;
            for (std::size_t i = 0; i < 4 && at + i < f.size(); ++i)
                f[at + i] = static_cast<char>(v >> (8 * i));
            break;
        }
        case 3:
            f.resize(at);
            break;
        case 4:
            f.insert(at, std::string(1 + rng() % 8, static_cast<char>(rng())));
            break;
        default:
            f.erase(at, 1 + rng() % 8);
            break;
        }
    }
    return f;
}

TEST(SceneMutationTest, MutatedScenesFailCleanlyOrLiveThroughEveryPass)
{
    const std::vector<testscenes::Scene> scenes = testscenes::MakeTestScenes();
    ASSERT_GT(scenes.size(), 40u);
    // Every scene loads as saved.
    for (const testscenes::Scene& scene : scenes) {
        NiStream stream;
        EXPECT_TRUE(sceneio::LoadBytes(stream, scene.bytes))
            << scene.name << ": " << NiStream::GetLastErrorMessage();
        std::vector<NiPointer<NiObject>> loaded;
        for (unsigned int k = 0; k < stream.GetObjectCount(); ++k)
            loaded.push_back(stream.GetObjectAt(k));
        sceneloops::Release(loaded);
    }

    std::mt19937 rng(0x5CE4E5u);
    constexpr int CASES = 4000;
    int loaded = 0;
    for (int i = 0; i < CASES; ++i) {
        const testscenes::Scene& scene = scenes[i % scenes.size()];
        const std::string file = Mutate(scene.bytes, rng);
        std::vector<NiPointer<NiObject>> roots;
        {
            NiStream stream;
            if (!sceneio::LoadBytes(stream, file)) {
                EXPECT_NE(NiStream::GetLastError(), NiStream::ERROR_NONE) << scene.name << " case " << i;
                EXPECT_EQ(stream.GetObjectCount(), 0u) << scene.name << " case " << i;
                continue;
            }
            for (unsigned int k = 0; k < stream.GetObjectCount(); ++k)
                roots.push_back(stream.GetObjectAt(k));
        }
        ++loaded;
        // The stream is gone: the objects live on their own now.
        std::vector<NiPointer<NiObject>> copies;
        for (const NiPointer<NiObject>& root : roots) {
            if (auto* object = NiDynamicCast<NiAVObject>(root.Get()))
                object->Update(0.5f);
            copies.push_back(root ? root->Copy() : nullptr);
        }
        for (const std::vector<NiPointer<NiObject>>* set : {&roots, &copies}) {
            NiStream saver;
            for (const NiPointer<NiObject>& object : *set)
                saver.InsertObject(object);
            MemoryBinaryStream output;
            saver.SetOutputStream(&output);
            const bool saved = saver.SaveToStream();
            saver.SetOutputStream(nullptr);
            ASSERT_TRUE(saved) << scene.name << " case " << i << ": " << NiStream::GetLastErrorMessage();
            NiStream again;
            ASSERT_TRUE(sceneio::LoadBytes(again, output.Written()))
                << scene.name << " case " << i << ": " << NiStream::GetLastErrorMessage();
            std::vector<NiPointer<NiObject>> reloaded;
            for (unsigned int k = 0; k < again.GetObjectCount(); ++k) {
                if (auto* object = NiDynamicCast<NiAVObject>(again.GetObjectAt(k)))
                    object->Update(1.0f);
                reloaded.push_back(again.GetObjectAt(k));
            }
            sceneloops::Release(reloaded);
        }
        sceneloops::Release(copies);
        sceneloops::Release(roots);
    }
    // Some mutations keep the file loadable, so the later passes run too.
    EXPECT_GT(loaded, CASES / 20);
}

} // namespace
