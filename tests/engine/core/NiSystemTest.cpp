/*
 * Checks how a path is split into lower-cased parts and joined again, that frame time starts at
 * zero and does not run backwards, and how case-insensitive comparison and the replaceable message
 * box behave. The message handler outlives the call that sets it, so the last test passes null
 * when done.
 */
#include "engine/core/NiSystem.h"
#include "engine/core/NiPath.h"

#include <gtest/gtest.h>
#include <string>

namespace {

TEST(NiPathTest, SplitsLowerCasesAndRebuildsWithSubFolder)
{
    NiPath path("C:\\Data\\Tex.BMP");
    EXPECT_STREQ(path.GetDrive(), "c:");
    EXPECT_STREQ(path.GetDirectory(), "\\data\\");
    EXPECT_STREQ(path.GetName(), "tex");
    EXPECT_STREQ(path.GetExtension(), ".bmp");
    char out[260];
    ASSERT_TRUE(path.Rebuild(out));
    EXPECT_STREQ(out, "c:\\data\\tex.bmp");
    ASSERT_TRUE(path.SetSubFolder("Low"));
    ASSERT_TRUE(path.Rebuild(out));
    EXPECT_STREQ(out, "c:\\data\\low\\tex.bmp");

    // Forward slashes are kept, but the separator added after a sub-folder is a backslash. A dot
    // in a directory name starts no extension.
    struct Case {
        const char* in;
        const char* sub;
        const char* out;
    } cases[] = {
        {"Data/Textures/Road.TGA", "half", "data/textures/half\\road.tga"},
        {"Road.tga", "half", "half\\road.tga"},
        {"Road", "", "road"},
        {"dir.v2\\file", "", "dir.v2\\file"},
    };
    for (const Case& c : cases) {
        NiPath p(c.in);
        p.SetSubFolder(c.sub);
        ASSERT_TRUE(p.Rebuild(out)) << c.in;
        EXPECT_STREQ(out, c.out) << c.in;
    }
    NiPath tooLong(std::string(300, 'n').c_str());
    EXPECT_FALSE(tooLong.IsValid());
    // 201 characters of directory, 100 of name and 2 of extension make 303, more than out can
    // hold, so Rebuild fails and leaves an empty string.
    NiPath longPath((std::string(200, 'd') + "\\" + std::string(100, 'n') + ".x").c_str());
    EXPECT_FALSE(longPath.Rebuild(out));
    EXPECT_STREQ(out, "");
}

TEST(NiSystemTest, FrameTimeStartsAtZeroAndNeverDecreases)
{
    EXPECT_EQ(NiGetFrameTime(), 0.0);
    double last = 0.0;
    for (int i = 0; i < 1000; ++i) {
        double t = NiGetFrameTime();
        EXPECT_GE(t, last);
        last = t;
    }
    EXPECT_GE(NiGetTimeInSeconds(), last);
}

TEST(NiSystemTest, StricmpAndMessageBoxHandler)
{
    EXPECT_EQ(NiStricmp("Data\\Tex.BMP", "data\\tex.bmp"), 0);
    EXPECT_LT(NiStricmp("abc", "ABD"), 0);
    EXPECT_GT(NiStricmp("abcd", "ABC"), 0);
    // '_' is 95, between 'Z' (90) and 'a' (97), so the order holds only when letters are folded to
    // lower case.
    EXPECT_LT(NiStricmp("_", "a"), 0); // '_' sorts before letters of either case

    static std::string seen;
    NiSetMessageBoxHandler(
        [](const char* text, const char* caption) { seen = std::string(caption) + "|" + text; });
    NiMessageBox("Could not create the device", "Start-up");
    NiSetMessageBoxHandler(nullptr);
    EXPECT_EQ(seen, "Start-up|Could not create the device");
}

} // namespace
