// A data file that fails to load is named once on standard error, with why.
#include "foundation/VoskLoadReport.h"

#include <gtest/gtest.h>

#include <string>

TEST(VoskLoadReportTest, NamesEachFileOnceWithItsReason)
{
    testing::internal::CaptureStderr();
    EXPECT_TRUE(VoskReportLoadFailure("texture", "data/bitmaps/once.tga", "damaged"));
    EXPECT_FALSE(VoskReportLoadFailure("texture", "data/bitmaps/once.tga", "damaged again"));
    EXPECT_TRUE(VoskReportLoadFailure("sound", "data/bitmaps/once.tga", nullptr));
    EXPECT_TRUE(VoskReportLoadFailure(nullptr, nullptr, ""));
    const std::string said = testing::internal::GetCapturedStderr();
    EXPECT_EQ(said, "Cannot load the texture data/bitmaps/once.tga: damaged\n"
                    "Cannot load the sound data/bitmaps/once.tga: unreadable\n"
                    "Cannot load the file (no name): unreadable\n");
}
