/*
 * Covers four small text and time helpers: reading items from a separated list, three-way
 * comparison, a string hash, and a clock that can be scaled and paused. The list functions work
 * straight on a text, while CVoskValueList holds the text and separator between calls. ManualClock
 * replaces GetSystemTime, so Update sees exactly the time a test has set.
 */
#include "foundation/VoskClock.h"
#include "foundation/VoskCompare.h"
#include "foundation/VoskStringHash.h"
#include "foundation/VoskValueList.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(VoskValueListTest, ItemCount)
{
    EXPECT_EQ(VoskListItemCount(""), 0);
    EXPECT_EQ(VoskListItemCount(nullptr), 0);
    EXPECT_EQ(VoskListItemCount("12"), 1);
    EXPECT_EQ(VoskListItemCount("1,,3"), 3);
    EXPECT_EQ(VoskListItemCount("a;b", ';'), 2);
    EXPECT_EQ(VoskListItemCount("a;b"), 1);
}

TEST(VoskValueListTest, Items)
{
    const char* gravity = "0,0,-9.81";
    EXPECT_DOUBLE_EQ(VoskListItemFloat(gravity, 2), -9.81);
    // An index off either end gives 0, and so does an empty item.
    EXPECT_EQ(VoskListItemFloat(gravity, 3), 0.0);
    EXPECT_EQ(VoskListItemFloat(gravity, -1), 0.0);
    EXPECT_EQ(VoskListItemInt("1,,3", 1), 0);
    EXPECT_EQ(VoskListItemInt("1,,3", 2), 3);
    EXPECT_EQ(VoskListItemInt(" 7 , -12x", 1), -12);
    EXPECT_EQ(VoskListItemInt("5000000000", 0), 2147483647);
    EXPECT_DOUBLE_EQ(VoskListItemFloat(" 2.5e1;x", ';', 0), 25.0);

    EXPECT_TRUE(VoskListItemBool("0,true,t", 1));
    EXPECT_TRUE(VoskListItemBool("0,true,t", 2));
    EXPECT_FALSE(VoskListItemBool("0,true,t", 0));
    EXPECT_FALSE(VoskListItemBool("0,true,t", 3));

    // Starts with other text, so an index past the last item is seen to clear it.
    VoskString out("old");
    VoskListItemString(out, "a, b ,c", 1);
    EXPECT_STREQ(out.GetChars(), " b ");
    VoskListItemString(out, "a, b ,c", 5);
    EXPECT_STREQ(out.GetChars(), "");
    VoskListItemString(out, "a|b", '|', 1);
    EXPECT_STREQ(out.GetChars(), "b");
}

TEST(VoskValueListTest, NumberItemsAreReadFromTheirFirst99Characters)
{
    // The first 99 characters are a 1 and 98 zeros, 1e98; all 100 would give about 1e99.
    std::string digits = "1" + std::string(98, '0') + "5"; // 100 characters
    std::string list = "x," + digits;
    double full = VoskListItemFloat(list.c_str(), 1);
    EXPECT_DOUBLE_EQ(full, 1e98);
    VoskString out;
    VoskListItemString(out, list.c_str(), 1);
    EXPECT_EQ(out.GetLength(), 100); // strings are not cut
}

TEST(VoskValueListTest, HeldList)
{
    CVoskValueList list(VoskString("3;4.5;true;name"), ';');
    EXPECT_EQ(list.GetCount(), 4);
    EXPECT_EQ(list.GetInt(0), 3);
    EXPECT_DOUBLE_EQ(list.GetFloat(1), 4.5);
    EXPECT_TRUE(list.GetBool(2));
    EXPECT_STREQ(list.GetString(3).GetChars(), "name");
    // The held text has no comma, so it is now a single item.
    list.SetSeparator(',');
    EXPECT_EQ(list.GetCount(), 1);
    EXPECT_EQ(CVoskValueList().GetCount(), 0);
}

TEST(VoskCompareTest, Counted)
{
    EXPECT_EQ(VoskCompareCounted("abc", 3, "abcd", 4, 1), -1);
    EXPECT_EQ(VoskCompareCounted("abcd", 4, "abc", 3, 0), 1);
    // Only the counted characters take part, so =1 is not seen. The last argument 0 ignores case
    // and 1 respects it.
    EXPECT_EQ(VoskCompareCounted("Key=1", 3, "KEY", 3, 0), 0);
    EXPECT_EQ(VoskCompareCounted("Key=1", 3, "KEY", 3, 1), 1);
    EXPECT_EQ(VoskCompareCounted("abx", 2, "aby", 2, 1), 0);
    EXPECT_EQ(VoskCompareCounted(nullptr, 0, nullptr, 0, 1), 0);
    // Null sorts before an empty text.
    EXPECT_EQ(VoskCompareCounted(nullptr, 0, "", 0, 1), -1);
    EXPECT_EQ(VoskCompareCounted("", 0, nullptr, 0, 1), 1);
    // Case folding goes to lower case: '_' sorts before letters.
    EXPECT_EQ(VoskCompareCounted("_", 1, "a", 1, 0), -1);
    EXPECT_EQ(VoskCompareCounted("_", 1, "A", 1, 0), -1);
    EXPECT_EQ(VoskCompareCounted("\xE9", 1, "a", 1, 1), 1);
}

TEST(VoskCompareTest, Text)
{
    EXPECT_EQ(VoskCompareText("Wheel", "WHEEL", 0), 0);
    EXPECT_EQ(VoskCompareText("Wheel", "WHEEL", 1), 1);
    EXPECT_EQ(VoskCompareText("a", "b", 0), -1);
    EXPECT_EQ(VoskCompareText("ab", "a", 0), 1);
    EXPECT_EQ(VoskCompareText(nullptr, nullptr, 0), 0);
    EXPECT_EQ(VoskCompareText(nullptr, "a", 0), -1);
    EXPECT_EQ(VoskCompareText("a", nullptr, 1), 1);
}

// '/' is 47, '0' is 48 and '\' is 92, so raw byte values would order a/b and a\b on opposite sides
// of a0.
TEST(VoskCompareTest, Paths)
{
    EXPECT_EQ(VoskComparePaths("data/ini/A.ini", "DATA\\INI\\a.INI"), 0);
    EXPECT_EQ(VoskComparePaths("data/ini", "data/ini/x"), -1);
    EXPECT_EQ(VoskComparePaths("data/b", "DATA/a"), 1);
    // Either slash compares the same against other characters, so the order is total.
    EXPECT_EQ(VoskComparePaths("a/b", "a0"), VoskComparePaths("a\\b", "a0"));
    EXPECT_EQ(VoskComparePaths("a_", "a["), 1);
}

TEST(VoskStringHashTest, KnownValues)
{
    // "abc" gives the same 0 as null, while the four characters of "abcd" are packed into the
    // word, the first one highest.
    EXPECT_EQ(VoskStringHash("abc"), 0u);
    EXPECT_EQ(VoskStringHash(nullptr), 0u);
    EXPECT_EQ(VoskStringHash("abcd"), 0x61626364u);
    EXPECT_EQ(VoskStringHash("abcde"), 0x7BF0FF0Eu);
    EXPECT_NE(VoskStringHash("ENGINE_LOOP"), VoskStringHash("ENGINE_LOOQ"));
    // Bytes from 0x80 up must count too: only the last one differs.
    EXPECT_NE(VoskStringHash("\xFF\xFF\xFF\xFF\x80"), VoskStringHash("\xFF\xFF\xFF\xFF\x81"));
}

// A clock whose system time the test sets.
class ManualClock : public CVoskClock {
public:
    double now = 0.0;
    double GetSystemTime() override { return now; }
};

TEST(VoskClockTest, StartsOnFirstUpdateAndScales)
{
    ManualClock clock;
    // -1 marks a clock that has not been updated yet.
    EXPECT_EQ(clock.GetTime(), -1.0);
    clock.now = 5000.0;
    EXPECT_EQ(clock.Update(), 5000.0);
    clock.now = 5100.0;
    EXPECT_EQ(clock.Update(), 5100.0);
    clock.SetTimeScale(2.0f);
    clock.now = 5150.0;
    // 50 ms of system time at scale 2 add 100 to 5100.
    EXPECT_EQ(clock.Update(), 5200.0);
}

TEST(VoskClockTest, PauseFreezesWithoutAJumpOnResume)
{
    ManualClock clock;
    clock.now = 100.0;
    clock.Update();
    clock.SetPaused(true);
    // Paused updates still move the clock's reference time forward, so on resume only 4016 - 4000
    // = 16 is added, not the whole pause.
    for (double t : {200.0, 900.0, 4000.0}) {
        clock.now = t;
        EXPECT_EQ(clock.Update(), 100.0);
    }
    clock.SetPaused(false);
    clock.now = 4016.0;
    EXPECT_EQ(clock.Update(), 116.0);
}

TEST(VoskClockTest, KeepsMillisecondsAfterHours)
{
    ManualClock clock;
    // A float near 36000000 has steps of 4, so it would lose both increments; a double holds them
    // exactly.
    clock.now = 10.0 * 3600.0 * 1000.0; // ten hours
    clock.Update();
    clock.now += 1.0;
    EXPECT_EQ(clock.Update() - 36000000.0, 1.0);
    clock.now += 0.25;
    EXPECT_EQ(clock.Update() - 36000000.0, 1.25);
}

TEST(VoskClockTest, ScaleClamp)
{
    CVoskClock clock;
    EXPECT_EQ(clock.GetTimeScale(), 1.0f);
    clock.SetTimeScale(30.0f);
    EXPECT_EQ(clock.GetTimeScale(), 25.0f);
    clock.SetTimeScale(-1.0f);
    EXPECT_EQ(clock.GetTimeScale(), 0.0f);
    clock.SetTimeScale(1.0f);
    clock.AddTimeScale(-2.0f);
    EXPECT_EQ(clock.GetTimeScale(), 0.0f);
    // The sum 1 - 2 was stored as 0, so 0.5 is added to 0 and not to -1.
    clock.AddTimeScale(0.5f);
    EXPECT_EQ(clock.GetTimeScale(), 0.5f);
}

TEST(VoskClockTest, SystemTimeCountsFromProcessStart)
{
    CVoskClock clock;
    double a = clock.GetSystemTime();
    double b = clock.GetSystemTime();
    EXPECT_GE(a, 0.0);
    EXPECT_GE(b, a);
}

} // namespace
