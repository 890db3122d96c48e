// Start markers read from annotated scene nodes while the level is built.
#include "level/LevelTestSupport.h"
#include "level/VoskGameLevelStateCreateObjects.h"
#include "vehicle/player/AppGOStartPosition.h"

#include <gtest/gtest.h>

#include <string>

using namespace level_test;

namespace {

// Builds a level over a hand-made scene and checks what the two start position types collect from
// it. The test hangs annotated nodes under one root, hands the root to a level, registers both
// types and only then calls BuildObjects, which updates the create-objects state until it is
// finished. The records are read back through the types, while the root and the level's slots show
// that the markers left the scene without becoming game objects.
void BuildObjects(CVoskGameLevel* level)
{
    CVoskRCPtr<CVoskGameLevelStateCreateObjects> state = new CVoskGameLevelStateCreateObjects(level);
    // The cap of 100 updates turns a state that never finishes into a failed check instead of an
    // endless loop.
    for (int frame = 0; frame < 100 && !state->IsFinished(); ++frame)
        state->Update(Frame(level, 0.0f));
    ASSERT_TRUE(state->IsFinished());
}

TEST(StartPositionTest, GridIsSortedByOrderKeepingReadingOrderAndMarkersAreHidden)
{
    NiNode* root = MakeNode("Scene Root");
    // Made in the order a, b, c, d with orders 2, 1, 2 and the default 1, so a stable sort gives
    // b, d, a, c.
    MakeNode("a", Typed("PlayerStart", "[playerstart]\r\nstartorder=2\r\ncarname=red\r\n").c_str(), root);
    MakeNode("b", Typed("PlayerStart", "[playerstart]\r\nstartorder=1\r\ncarname=\r\n").c_str(), root);
    NiNode* c = MakeNode(
        "c", Typed("PlayerStart", "[playerstart]\r\nstartorder=2\r\ncarname=blue\r\n").c_str(), root);
    MakeNode("child", nullptr, c);
    MakeNode("d", Typed("PlayerStart").c_str(), root);
    MakeNode("cop1", Typed("Cop").c_str(), root);
    MakeNode("cop2", Typed("Cop", "[Cop]\r\nType=fbi\r\n").c_str(), root);
    MakeNode("cop3", Typed("Cop", "[Cop]\r\nType=Sheriff\r\n").c_str(), root);

    CVoskRCPtr<CVoskGameLevel> level = MakeLevel(root);
    auto* grid = new CAppGOStartPositionType;
    auto* cops = new CAppGOStartPositionCopType;
    level->RegisterGameObjectType(grid);
    level->RegisterGameObjectType(cops);
    BuildObjects(level.Get());

    struct Expected {
        const char* node;
        int order;
        const char* car;
    };
    // No section: order 1 and the default car; an empty car name too.
    const Expected expected[] = {
        {"b", 1, "default_racer"}, {"d", 1, "default_racer"}, {"a", 2, "red"}, {"c", 2, "blue"}};
    ASSERT_EQ(grid->GetStartPositionCount(), 4u);
    for (std::uint32_t i = 0; i < 4; ++i) {
        const AppStartPosition* record = grid->GetStartPosition(i);
        EXPECT_STREQ(record->m_spNode->GetName(), expected[i].node) << i;
        EXPECT_EQ(record->m_iStartOrder, expected[i].order) << i;
        EXPECT_STREQ(record->m_strCarName.GetChars(), expected[i].car) << i;
        EXPECT_TRUE(record->m_spNode->GetAppCulled());
        EXPECT_EQ(record->m_spNode->GetParent(), nullptr);
    }
    EXPECT_EQ(grid->GetStartPosition(4), nullptr);
    // An empty child array and an emptied first slot both count as detached.
    EXPECT_EQ(c->GetArrayCount() > 0 ? c->GetAt(0) : nullptr, nullptr) << "children detached";

    ASSERT_EQ(cops->GetStartPositionCount(), 3u);
    // Only cop2 names a known type: cop1 has no section and cop3 an unknown name, and both fall
    // back to COP_STATE.
    EXPECT_EQ(cops->GetStartPosition(0)->m_iCopType, AppCopStartPosition::COP_STATE);
    EXPECT_EQ(cops->GetStartPosition(1)->m_iCopType, AppCopStartPosition::COP_FBI);
    EXPECT_EQ(cops->GetStartPosition(2)->m_iCopType, AppCopStartPosition::COP_STATE) << "unknown type";
    EXPECT_EQ(level->GetObjectSlotCount(), 0u) << "markers make no game objects";
    EXPECT_EQ(root->GetChildCount(), 0u);
}

} // namespace
