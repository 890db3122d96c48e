/*
 * Checks that float animation data reports 40000 keys correctly, a count that a 16-bit value read
 * with sign would turn into -25536.
 */
#include "level/VoskGameLevel.h"
#include "level/VoskGameObjectAnimationPropertyFloatData.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace {

TEST(LevelRecordsTest, FloatKeyDataCountsPast32767)
{
    CVoskRCPtr<CVoskGameObjectAnimationPropertyFloatData> data(new CVoskGameObjectAnimationPropertyFloatData);
    EXPECT_EQ(data->GetKeyCount(), 0u);
    for (int i = 0; i < 40000; ++i)
        data->GetKeys().Add(float(i));
    EXPECT_EQ(data->GetKeyCount(), 40000u); // the 16-bit count read without sign
}

} // namespace
