// A data file that fails to load, or is read only in part, is named once on
// standard error with why, under the game's one prefix.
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
    // A file read in part is named once too, and not after it failed to load.
    EXPECT_TRUE(VoskReportDamagedFile("car physics file", "data/vehicle/x.ini", "3 values missing"));
    EXPECT_FALSE(VoskReportDamagedFile("car physics file", "data/vehicle/x.ini", "4 values missing"));
    EXPECT_FALSE(VoskReportDamagedFile("texture", "data/bitmaps/once.tga", "cut short"));
    VoskTellPlayer("a line");
    const std::string said = testing::internal::GetCapturedStderr();
    EXPECT_EQ(said, "korvu04: Cannot load the texture data/bitmaps/once.tga: damaged\n"
                    "korvu04: Cannot load the sound data/bitmaps/once.tga: unreadable\n"
                    "korvu04: Cannot load the file (no name): unreadable\n"
                    "korvu04: The car physics file data/vehicle/x.ini is damaged: 3 values missing\n"
                    "korvu04: a line\n");
}
