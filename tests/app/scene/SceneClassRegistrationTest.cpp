#include "app/scene/SceneClassRegistration.h"
#include "engine/core/NiStream.h"

#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <string>

namespace {

// Classes whose code comes with the subsystems still to be built: the screen
// overlays, the accumulators, animation and the game's streamables.
const std::set<std::string> kLater = {
    "NiScreenPolygon",
    "NiScreenTexture",
    "NiClusterAccumulator",
    "NiAlphaAccumulator",
    "NiVoskShadowSkinStreamable",
    "NiVoskWaypointsStreamable",
    "NiVoskChunkListStreamable",
    "NiVoskPhysicsStreamable",
    "NiPosData",
    "NiFloatData",
    "NiPathController",
    "NiAlphaController",
    "NiColorData",
    "NiFlipController",
    "NiMorphData",
    "NiGeomMorpherController",
    "NiKeyframeData",
    "NiKeyframeController",
    "NiTextKeyExtraData",
    "NiSequence",
    "NiKeyframeManager",
    "NiLookAtController",
    "NiMaterialColorController",
    "NiSequenceStreamHelper",
    "NiUVData",
    "NiUVController",
};

NiObject* CreateHooked() { return nullptr; }
int g_hookRuns = 0;
void Hook()
{
    ++g_hookRuns;
    NiStream::RegisterLoader("AppTestHookedClass", CreateHooked);
}

TEST(SceneClassRegistrationTest, RegistersTheSceneFileClassesAndRunsHooksOnce)
{
    unsigned int count = 0;
    const char* const* names = GetSceneFileClassNames(count);
    ASSERT_EQ(count, 72u);
    std::set<std::string> unique(names, names + count);
    EXPECT_EQ(unique.size(), 72u) << "each name once";

    RegisterSceneFileClasses();
    unsigned int registered = 0;
    for (unsigned int i = 0; i < count; ++i) {
        const bool known = NiStream::FindLoader(names[i]) != nullptr;
        registered += known ? 1 : 0;
        if (!kLater.count(names[i])) {
            EXPECT_TRUE(known) << names[i];
        }
    }
    // Once every subsystem is built all 72 are known.
    EXPECT_GE(registered, 72u - kLater.size());

    // A hook added after the registration runs at once, and only once.
    AddSceneClassRegistration(Hook);
    AddSceneClassRegistration(Hook);
    RegisterSceneFileClasses();
    EXPECT_EQ(g_hookRuns, 1);
    EXPECT_EQ(NiStream::FindLoader("AppTestHookedClass"), CreateHooked);
}

} // namespace
