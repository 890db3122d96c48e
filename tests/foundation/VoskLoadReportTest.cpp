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
    // One line per file, whoever reads it and whatever it is read as.
    EXPECT_FALSE(VoskReportLoadFailure("sound", "data/bitmaps/once.tga", nullptr));
    EXPECT_TRUE(VoskReportLoadFailure(nullptr, nullptr, ""));
    // A file read in part is named once too, and not after it failed to load.
    EXPECT_TRUE(VoskReportDamagedFile("car physics file", "data/vehicle/x.ini", "3 values missing"));
    EXPECT_FALSE(VoskReportDamagedFile("car physics file", "data/vehicle/x.ini", "4 values missing"));
    EXPECT_FALSE(VoskReportDamagedFile("texture", "data/bitmaps/once.tga", "cut short"));
    EXPECT_FALSE(VoskReportDefaultsUsed("data/vehicle/x.ini"));
    EXPECT_TRUE(VoskReportDefaultsUsed("data/ini/AI.INI"));
    EXPECT_FALSE(VoskReportDataFile("data/ini/AI.INI", "damaged", "using the built-in defaults"));
    EXPECT_TRUE(VoskReportDataFile("data/ini/Race.ini", "no record section [Race2]", nullptr));
    VoskTellPlayer("a line");
    const std::string said = testing::internal::GetCapturedStderr();
    EXPECT_EQ(said, "korvu04: Cannot load the texture data/bitmaps/once.tga: damaged\n"
                    "korvu04: Cannot load the file (no name): unreadable\n"
                    "korvu04: The car physics file data/vehicle/x.ini is damaged: 3 values missing\n"
                    "korvu04: data/ini/AI.INI: settings are missing; using the built-in defaults\n"
                    "korvu04: data/ini/Race.ini: no record section [Race2]\n"
                    "korvu04: a line\n");
}
