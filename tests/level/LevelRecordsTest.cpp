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
        CVoskGameLevel level;
        EXPECT_EQ(CVoskGameObjectCoronaType::FindInLevel(&level), nullptr);
        std::vector<std::unique_ptr<CVoskGameObjectType>> types;
        for (const char* other : {"Tree", "Barrier", "Cone", "Zebra", "Camera"}) {
            types.push_back(std::make_unique<CVoskGameObjectType>(other));
            level.RegisterGameObjectType(types.back().get());
        }
        EXPECT_EQ(CVoskGameObjectCoronaType::FindInLevel(&level), nullptr);
        types.push_back(std::make_unique<CVoskGameObjectType>(name));
        level.RegisterGameObjectType(types.back().get());
        EXPECT_EQ(CVoskGameObjectCoronaType::FindInLevel(&level), types.back().get()) << name;
        // A second type of the same name is not entered, but knows its level.
        CVoskGameObjectCoronaType again;
        level.RegisterGameObjectType(&again);
        EXPECT_EQ(level.GetTypeRegistry().GetSize(), 6u);
        EXPECT_EQ(again.GetLevel(), &level);
        EXPECT_EQ(CVoskGameObjectCoronaType::FindInLevel(&level), types.back().get());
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
