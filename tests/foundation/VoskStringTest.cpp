/*
 * Pins down the behaviour of a reference-counted, copy-on-write string with a bounded length.
 * Copies share one buffer until a change gives the changed string its own, so the tests compare
 * GetChars addresses and GetRefCount values along with the text. They also cover sources that lie
 * inside the string being changed, growth that is refused or cut at kMaxLength, number and boolean
 * reading, and the case where a buffer's count is full.
 */
#include "foundation/VoskString.h"

#include "foundation/VoskMem.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

TEST(VoskStringTest, CapacityFollowsTheHeapBlockSize)
{
    // Requests are the length + 7 rounded up to 16 bytes; the capacity is the heap's
    // real block size less the 6-byte header.
    struct Case {
        int length;
        std::uint32_t request;
        int capacity;
    };
    // 9 + 7 is exactly 16, while 10 + 7 spills over to 32. The 7 covers the 6-byte header and the
    // terminator.
    for (Case c : {Case{9, 16, 10}, Case{10, 32, 26}, Case{60, 80, 86}}) {
        // A probe block asks the heap what size it really gives for this request, and is freed
        // before the string is built.
        std::uint32_t real = 0;
        void* block = VoskMem::AllocSizedEx(c.request, &real);
        VoskMem::FreeSized(block, real);
        VoskString s(std::string(static_cast<std::size_t>(c.length), 'a').c_str());
        EXPECT_EQ(s.GetCapacity(), static_cast<int>(real) - 6) << c.length;
#ifndef KORVU_HEAP_CRT
        // The literal capacities hold for the heap used when KORVU_HEAP_CRT is not defined: there
        // a request for 80 bytes yields a block of 92, hence 86.
        EXPECT_EQ(s.GetCapacity(), c.capacity) << c.length;
#endif
    }
}

TEST(VoskStringTest, EmptyTextsShareOneBuffer)
{
    VoskString a;
    VoskString b(nullptr);
    VoskString c("");
    VoskString d("abc", 1, 0);
    VoskString e = VoskString::Format("%s", "");
    EXPECT_EQ(a.GetChars(), b.GetChars());
    EXPECT_EQ(a.GetChars(), c.GetChars());
    EXPECT_EQ(a.GetChars(), d.GetChars());
    EXPECT_EQ(a.GetChars(), e.GetChars());
    EXPECT_EQ(a.GetCapacity(), 10);
    EXPECT_STREQ(a.GetChars(), "");
    // A change gives the string a buffer of its own; the shared one stays empty.
    a += 'x';
    EXPECT_STREQ(a.GetChars(), "x");
    EXPECT_STREQ(b.GetChars(), "");
}

TEST(VoskStringTest, CopyOnWrite)
{
    VoskString a("hello");
    EXPECT_EQ(a.GetRefCount(), 1);
    {
        VoskString b(a);
        EXPECT_EQ(a.GetRefCount(), 2);
        EXPECT_EQ(a.GetChars(), b.GetChars());
        // b shares its buffer with a, so the write first moves b to a copy and a's count falls
        // back to 1.
        b.SetAt(0, 'j');
        EXPECT_STREQ(a.GetChars(), "hello");
        EXPECT_STREQ(b.GetChars(), "jello");
        EXPECT_EQ(a.GetRefCount(), 1);
        VoskString c;
        c = a;
        EXPECT_EQ(a.GetRefCount(), 2);
        // Self-assignment must leave the count at 2; releasing the old buffer a time too many
        // would bring it to 1.
        const VoskString& same = c;
        c = same;
        EXPECT_EQ(a.GetRefCount(), 2);
        c.MakeUpper();
        EXPECT_STREQ(c.GetChars(), "HELLO");
        EXPECT_STREQ(a.GetChars(), "hello");
    }
    EXPECT_EQ(a.GetRefCount(), 1);
}

TEST(VoskStringTest, ChangesOnASharedBufferLeaveTheOtherSharerAlone)
{
    const VoskString original("abcdef");
    struct Case {
        const char* name;
        void (*change)(VoskString&);
        const char* expected;
    };
    // Each change works on a string that shares its buffer with original. In the last entry the
    // text ends up as it began, yet the upper-case step must not show through in original.
    const Case cases[] = {
        {"append", [](VoskString& s) { s.Append("xy", 2); }, "abcdefxy"},
        {"insert", [](VoskString& s) { s.Insert(2, "xy", 2); }, "abxycdef"},
        {"delete in place", [](VoskString& s) { s.DeleteChars(1, 2, false); }, "adef"},
        {"delete", [](VoskString& s) { s.Delete(1, 2); }, "adef"},
        {"replace", [](VoskString& s) { s.Replace(1, 2, VoskString("XYZ")); }, "aXYZdef"},
        {"cut", [](VoskString& s) { s.SetAt(3, '\0'); }, "abc"},
        {"lower",
         [](VoskString& s) {
             s.MakeUpper();
             s.MakeLower();
         },
         "abcdef"},
    };
    for (const Case& c : cases) {
        VoskString copy(original);
        c.change(copy);
        EXPECT_STREQ(copy.GetChars(), c.expected) << c.name;
        EXPECT_EQ(copy.GetLength(), static_cast<int>(std::strlen(c.expected))) << c.name;
        EXPECT_STREQ(original.GetChars(), "abcdef") << c.name;
        // Either the copy still shares the buffer, giving 2, or it has left and original stands
        // alone with 1.
        EXPECT_EQ(original.GetRefCount(), copy.GetChars() == original.GetChars() ? 2 : 1) << c.name;
    }
}

TEST(VoskStringTest, AppendToItselfDoublesInPlaceOrNot)
{
    VoskString fits("abc"); // capacity 10: the second copy fits in place
    const char* before = fits.GetChars();
    fits += fits;
    EXPECT_STREQ(fits.GetChars(), "abcabc");
    EXPECT_EQ(fits.GetChars(), before);

    VoskString grows("abcdefgh"); // 16 characters need a larger buffer
    // The source is the very buffer being replaced, so its characters must be copied before it is
    // released.
    grows += grows;
    EXPECT_STREQ(grows.GetChars(), "abcdefghabcdefgh");

    VoskString shared("abc");
    VoskString other(shared);
    // The source points into the buffer that both strings share, which stays alive through other.
    // The two characters from offset 1 are "bc".
    shared.Append(shared.GetChars() + 1, 2);
    EXPECT_STREQ(shared.GetChars(), "abcbc");
    EXPECT_STREQ(other.GetChars(), "abc");
}

TEST(VoskStringTest, InsertAndReplaceWithTheirOwnText)
{
    VoskString s("abcdef");
    // Making room shifts "def" from 3..5 to 6..8, so the copy has to take account of the move.
    s.Insert(1, s.GetChars() + 3, 3); // the source lies in the tail that moves
    EXPECT_STREQ(s.GetChars(), "adefbcdef");

    VoskString r("abc");
    // The argument is the string being changed: its b gives way to the whole old text, a + abc +
    // c.
    r.Replace(1, 1, r);
    EXPECT_STREQ(r.GetChars(), "aabcc");
}

TEST(VoskStringTest, GrowthPastTheLimitIsRefused)
{
    VoskString big('x', VoskString::kMaxLength - 1);
    ASSERT_EQ(big.GetLength(), VoskString::kMaxLength - 1);
    EXPECT_TRUE(big.Append("y", 1));
    EXPECT_EQ(big.GetLength(), VoskString::kMaxLength);
    EXPECT_LE(big.GetCapacity(), 65535);

    EXPECT_FALSE(big.Append("z", 1));
    // The result of += is not checked; the length and last character below show that nothing was
    // added.
    big += 'z';
    big += "zz";
    big += VoskString("zz");
    EXPECT_FALSE(big.Insert(0, "z", 1));
    // SetAt at the length position would append a character, so the limit applies to it too.
    EXPECT_FALSE(big.SetAt(big.GetLength(), 'z'));
    EXPECT_FALSE(big.Replace(0, 1, VoskString("zz")));
    EXPECT_EQ(big.GetLength(), VoskString::kMaxLength);
    EXPECT_EQ(big[VoskString::kMaxLength - 1], 'y');
    EXPECT_EQ(big[VoskString::kMaxLength], '\0');

    // Doubling a long string would wrap a 16-bit length: refused.
    VoskString half('h', 40000);
    // 80000 taken modulo 65536 would be 14464, which looks like a valid length.
    EXPECT_FALSE(half.Append(half.GetChars(), half.GetLength()));
    EXPECT_EQ(half.GetLength(), 40000);

    // New strings built from longer texts keep the first kMaxLength characters.
    std::string longText(70000, 'q');
    EXPECT_EQ(VoskString(longText.c_str()).GetLength(), VoskString::kMaxLength);
    // operator+ builds a new string, so 80000 characters are cut to the limit rather than refused.
    EXPECT_EQ((half + half).GetLength(), VoskString::kMaxLength);
}

TEST(VoskStringTest, ConstructionFromPartsAndCharacters)
{
    EXPECT_STREQ(VoskString("abcdef", 2, 3).GetChars(), "cde");
    // -1 means the rest of the text, a count beyond the end is shortened to it, and a start beyond
    // the end gives an empty string.
    EXPECT_STREQ(VoskString("abcdef", 2, -1).GetChars(), "cdef");
    EXPECT_STREQ(VoskString("abcdef", 4, 10).GetChars(), "ef");
    EXPECT_STREQ(VoskString("abcdef", 9, 2).GetChars(), "");
    // A counted range reads no further than its end.
    const char unterminated[3] = {'x', 'y', 'z'};
    EXPECT_STREQ(VoskString(unterminated, 0, 3).GetChars(), "xyz");

    VoskString s("hello world");
    EXPECT_STREQ(s.Mid(6).GetChars(), "world");
    EXPECT_STREQ(VoskString(s, 0, 5).GetChars(), "hello");

    VoskString stars('*', 4);
    EXPECT_STREQ(stars.GetChars(), "****");
    EXPECT_EQ(VoskString('\0', 4).GetLength(), 0);
    EXPECT_EQ(VoskString('x', 0).GetLength(), 0);
}

TEST(VoskStringTest, AssignFromOwnCharacters)
{
    VoskString s("abcdef");
    // The source lies in the buffer that the assignment gives up, so it must be read first.
    s = s.GetChars() + 2;
    EXPECT_STREQ(s.GetChars(), "cdef");
}

TEST(VoskStringTest, SetAtDeleteAndTrim)
{
    VoskString s("abc");
    // An index past the end appends at the end, so x lands at 3, not 10.
    s.SetAt(10, 'x');
    EXPECT_STREQ(s.GetChars(), "abcx");
    s.SetAt(1, 'B');
    EXPECT_STREQ(s.GetChars(), "aBcx");
    // A terminator past the end has nothing to cut and reports false; within the text it shortens
    // the string.
    EXPECT_FALSE(s.SetAt(10, '\0'));
    s.SetAt(2, '\0');
    EXPECT_STREQ(s.GetChars(), "aB");
    EXPECT_EQ(s.GetLength(), 2);

    VoskString d("0123456789");
    d.Delete(8, 5); // a count past the end removes to the end
    EXPECT_STREQ(d.GetChars(), "01234567");
    d.DeleteChars(2, -1, false);
    EXPECT_STREQ(d.GetChars(), "01");
    EXPECT_FALSE(d.Delete(3, 1));
    EXPECT_STREQ(d.GetChars(), "01");

    VoskString t(" \t value \r\n");
    EXPECT_EQ(t.TrimLeft(), 3);
    EXPECT_EQ(t.TrimRight(), 3);
    EXPECT_STREQ(t.GetChars(), "value");
    VoskString blank("   ");
    EXPECT_EQ(blank.TrimRight(), 3);
    EXPECT_TRUE(blank.IsEmpty());
}

TEST(VoskStringTest, Concatenation)
{
    VoskString a("foo");
    EXPECT_STREQ((a + VoskString("bar")).GetChars(), "foobar");
    EXPECT_STREQ((a + "baz").GetChars(), "foobaz");
    EXPECT_STREQ(("pre" + a).GetChars(), "prefoo");
    EXPECT_STREQ((a + static_cast<const char*>(nullptr)).GetChars(), "foo");
    VoskString b;
    b += 'x';
    // Appending a zero character or a null pointer adds nothing.
    b += '\0';
    b += "yz";
    b += static_cast<const char*>(nullptr);
    EXPECT_STREQ(b.GetChars(), "xyz");
}

TEST(VoskStringTest, FormatCutsAt2047Characters)
{
    std::string text(3000, 'k');
    VoskString s = VoskString::Format("%s", text.c_str());
    EXPECT_EQ(s.GetLength(), 2047);
    EXPECT_EQ(std::string(s.GetChars()), text.substr(0, 2047));
    EXPECT_STREQ(VoskString::Format("%s_%02d", "lap", 7).GetChars(), "lap_07");
}

TEST(VoskStringTest, EqualityIsByteWise)
{
    EXPECT_TRUE(VoskString("abc") == VoskString("abc"));
    EXPECT_FALSE(VoskString("abc") == VoskString("ABC"));
    EXPECT_TRUE(VoskString("abc") != VoskString("abcd"));
    EXPECT_TRUE(VoskString("abc") == "abc");
    EXPECT_FALSE(VoskString("abc") == "ab");
    EXPECT_FALSE(VoskString("abc") == "abcd");
    EXPECT_TRUE(VoskString() == static_cast<const char*>(nullptr));
}

TEST(VoskStringTest, Find)
{
    VoskString s("Track/Data/track.ini");
    EXPECT_EQ(s.Find(VoskString("track")), 11);
    EXPECT_EQ(s.Find("Track"), 0);
    // From 1 on, only the lower-case track at 11 is left.
    EXPECT_EQ(s.Find("Track", 1), -1);
    EXPECT_EQ(s.FindNoCase("TRACK", 1), 11);
    EXPECT_EQ(s.FindNoCase(VoskString("data/")), 6);
    EXPECT_EQ(s.Find("none"), -1);
    // An empty search text gives -1, not the start position.
    EXPECT_EQ(s.Find(VoskString()), -1);
    EXPECT_EQ(s.Find("i", s.GetLength()), -1);
    EXPECT_EQ(VoskString("abc").Find(VoskString(), 3), -1);
}

TEST(VoskStringTest, NumberQueries)
{
    struct Case {
        const char* text;
        bool isInt;
        bool isFloat;
        int toInt;
        float toFloat;
    };
    // The queries read a number at the front and ignore what follows, so 1.5 counts as an int of 1
    // and 0x10 as 0. ToInt clamps values out of range. IsInt refuses INT_MAX, the value a clamped
    // result also has, but accepts INT_MIN. IsFloat likewise refuses the largest float,
    // 3.4028235e38, while a value too small for a float passes and reads as 0.
    const Case cases[] = {
        {"42", true, true, 42, 42.0f},
        {"  -17abc", true, true, -17, -17.0f},
        {"+5", true, true, 5, 5.0f},
        {"abc", false, false, 0, 0.0f},
        {"", false, false, 0, 0.0f},
        {"-", false, false, 0, 0.0f},
        {"2147483647", false, true, 2147483647, 2147483647.0f},
        {"2147483646", true, true, 2147483646, 2147483646.0f},
        {"-2147483648", true, true, -2147483647 - 1, -2147483648.0f},
        {"2147483648", false, true, 2147483647, 2147483648.0f},
        {"99999999999", false, true, 2147483647, 99999999999.0f},
        {"-99999999999", false, true, -2147483647 - 1, -99999999999.0f},
        {"1.5", true, true, 1, 1.5f},
        {".25", false, true, 0, 0.25f},
        {"3.", true, true, 3, 3.0f},
        {"1e3x", true, true, 1, 1000.0f},
        {"1e", true, true, 1, 1.0f},
        {"3.4028235e38", true, false, 3, 3.4028235e38f},
        {"1e39", true, false, 1, __builtin_inff()},
        {"-1e39", true, false, -1, -__builtin_inff()},
        {"1e-50", true, true, 1, 0.0f},
        {"inf", false, false, 0, 0.0f},
        {"nan", false, false, 0, 0.0f},
        {"0x10", true, true, 0, 0.0f},
    };
    for (const Case& c : cases) {
        VoskString s(c.text);
        EXPECT_EQ(s.IsInt(), c.isInt) << c.text;
        EXPECT_EQ(s.IsFloat(), c.isFloat) << c.text;
        EXPECT_EQ(s.ToInt(), c.toInt) << c.text;
        EXPECT_EQ(s.ToFloat(), c.toFloat) << c.text;
    }
}

TEST(VoskStringTest, ClassifyBool)
{
    struct Case {
        const char* text;
        int expected;
    };
    // 0 and 1 are clear answers. 3 covers other numbers and the beginnings of true, 2 the
    // remaining texts, among them f and a false with a trailing space. Leading blanks are skipped
    // and numbers go by value, so 01 is 1 and -0 is 0.
    const Case cases[] = {
        {"0", 0},     {"1", 1},      {"true", 1},        {"TRUE", 1},  {"tRuE", 1},   {"t", 3},
        {"tru", 3},   {"yes", 2},    {"false", 0},       {"FaLsE", 0}, {"false ", 2}, {"f", 2},
        {"2", 3},     {"-1", 3},     {" 1", 1},          {"01", 1},    {"-0", 0},     {"", 2},
        {nullptr, 2}, {"  true", 1}, {"99999999999", 3},
    };
    for (const Case& c : cases)
        EXPECT_EQ(VoskClassifyBool(c.text), c.expected) << (c.text ? c.text : "(null)");
}

TEST(VoskStringTest, BoolReaders)
{
    // ToBool takes codes 1 and 3 as true, while ToBoolOr accepts just 0 and 1 and returns its
    // argument for 2 and 3.
    EXPECT_TRUE(VoskString("2").ToBool());
    EXPECT_TRUE(VoskString("t").ToBool());
    EXPECT_TRUE(VoskString("tru").ToBool());
    EXPECT_FALSE(VoskString("yes").ToBool());
    EXPECT_FALSE(VoskString().ToBool());
    EXPECT_FALSE(VoskString("false").ToBoolOr(true));
    EXPECT_TRUE(VoskString("1").ToBoolOr(false));
    EXPECT_TRUE(VoskString("yes").ToBoolOr(true));
    EXPECT_FALSE(VoskString("t").ToBoolOr(false));
}

TEST(VoskStringTest, IsBlank)
{
    EXPECT_TRUE(VoskString().IsBlank());
    EXPECT_TRUE(VoskString(" \t\r\n").IsBlank());
    EXPECT_FALSE(VoskString(" x ").IsBlank());
}

TEST(VoskStringTest, CompareStringsIsUnsignedByteOrder)
{
    EXPECT_EQ(VoskCompareStrings(VoskString("abc"), VoskString("abc")), 0);
    EXPECT_EQ(VoskCompareStrings(VoskString("ab"), VoskString("abc")), -1);
    EXPECT_EQ(VoskCompareStrings(VoskString("b"), VoskString("abc")), 1);
    EXPECT_EQ(VoskCompareStrings(VoskString("B"), VoskString("a")), -1);
    // As a signed char, 0xE9 would be negative and sort before z.
    EXPECT_EQ(VoskCompareStrings(VoskString("\xE9"), VoskString("z")), 1);
    EXPECT_EQ(VoskCompareStrings(VoskString(), VoskString("a")), -1);
}

} // namespace

namespace {

TEST(VoskStringTest, ASaturatedBufferIsCopiedRatherThanWrapped)
{
    VoskString s("shared");
    // Together with s these copies bring the count to exactly kMaxRefs, so the next copy needs a
    // buffer of its own.
    std::vector<VoskString> copies(VoskString::kMaxRefs - 1, s);
    EXPECT_EQ(s.GetRefCount(), VoskString::kMaxRefs);
    VoskString extra(s);
    EXPECT_NE(extra.GetChars(), s.GetChars());
    EXPECT_EQ(extra.GetRefCount(), 1);
    EXPECT_TRUE(extra == s);
    copies.clear();
    EXPECT_EQ(s.GetRefCount(), 1);

    // More empty strings than one buffer can count.
    std::vector<VoskString> empties(70000);
    EXPECT_TRUE(empties.back().IsEmpty());
    empties.clear();
    // The shared empty text must survive the release of all 70000 strings.
    EXPECT_STREQ(VoskString().GetChars(), "");
}

} // namespace
