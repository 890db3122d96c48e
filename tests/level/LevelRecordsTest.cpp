#include "level/VoskGameLevel.h"
#include "level/VoskGameObjectAnimationPropertyFloatData.h"
#include "level/VoskGameObjectCoronaType.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace {

TEST(LevelRecordsTest, CoronaTypeIsFoundWhateverItsCase)
{
    EXPECT_EQ(CVoskGameObjectCoronaType::FindInLevel(nullptr), nullptr);
    for (const char* name : {"Corona", "CORONA", "corona"}) {
        CVoskRCPtr<CVoskGameLevel> level(new CVoskGameLevel);
        EXPECT_EQ(CVoskGameObjectCoronaType::FindInLevel(level.Get()), nullptr);
        for (const char* other : {"Tree", "Barrier", "Cone", "Zebra", "Camera"})
            EXPECT_TRUE(level->RegisterGameObjectType(new CVoskGameObjectType(other)));
        EXPECT_EQ(CVoskGameObjectCoronaType::FindInLevel(level.Get()), nullptr);
        auto* corona = new CVoskGameObjectType(name);
        EXPECT_TRUE(level->RegisterGameObjectType(corona));
        EXPECT_EQ(CVoskGameObjectCoronaType::FindInLevel(level.Get()), corona) << name;
        // A second type of the same name is not entered, but knows its level
        // (and the level still deletes it).
        auto* again = new CVoskGameObjectCoronaType;
        EXPECT_FALSE(level->RegisterGameObjectType(again));
        EXPECT_EQ(level->GetTypeRegistry().GetSize(), 6u);
        EXPECT_EQ(again->GetLevel(), level.Get());
        EXPECT_EQ(CVoskGameObjectCoronaType::FindInLevel(level.Get()), corona);
    }
}

TEST(LevelRecordsTest, FloatKeyDataCountsPast32767)
{
    CVoskRCPtr<CVoskGameObjectAnimationPropertyFloatData> data(new CVoskGameObjectAnimationPropertyFloatData);
    EXPECT_EQ(data->GetKeyCount(), 0u);
    for (int i = 0; i < 40000; ++i)
        data->GetKeys().Add(float(i));
    EXPECT_EQ(data->GetKeyCount(), 40000u); // the 16-bit count read without sign
}

} // namespace
