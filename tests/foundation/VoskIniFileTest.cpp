/*
 * Checks how ini texts are parsed, looked up, changed and written back, without touching the disk.
 * Most tests parse a literal text and then compare getter results, or the whole output collected
 * by a writer in memory. That output is in normal form, with no comments and CRLF line ends, so
 * comparing it covers order, spelling and spacing at once. A writer that fails on demand covers
 * the error path.
 */
#include "foundation/VoskIniFile.h"
#include "foundation/VoskIniFileReader.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Returns the text a save would produce. The length is passed along, so the result does not depend
// on a closing NUL.
std::string TextOf(CVoskIniFile& file)
{
    CVoskIniStringWriter writer;
    EXPECT_TRUE(file.Write(writer));
    return std::string(writer.GetData(), writer.GetLength());
}

std::string ValueOf(const CVoskIniFile& file, const char* section, const char* key)
{
    // The default is a text the tests never store, which tells a missing key from one with an
    // empty value.
    return file.GetString(section, key, "<missing>").GetChars();
}

TEST(VoskIniFileTest, DuplicateSectionsAndKeysFindTheFirst)
{
    CVoskIniFakeFile file("t.ini", "[A]\r\nx = 5 \r\n[a]\nX=6\nx=7\n");
    ASSERT_EQ(file.GetSectionCount(), 2u);
    EXPECT_STREQ(file.GetSectionAt(0)->GetName().GetChars(), "A");
    EXPECT_STREQ(file.GetSectionAt(1)->GetName().GetChars(), "a");
    CVoskIniSection* a = file.GetSection("a");
    EXPECT_EQ(a, file.GetSectionAt(0));
    EXPECT_STREQ(a->GetString("X", "").GetChars(), "5");
    // Blanks around key and value are dropped on parsing, and the entry keeps the key's own
    // spelling whatever case the lookup used.
    EXPECT_STREQ(a->FindEntry("x")->GetText().GetChars(), "x=5");
    // The second section is hidden from lookup by name but can be reached by position. Inside it
    // the first of two equal keys wins as well, so 6 and not 7.
    EXPECT_STREQ(file.GetSectionAt(1)->GetString("X", "").GetChars(), "6");
    EXPECT_EQ(file.GetSectionCount(), 2u); // GetSection of an existing name adds nothing
}

TEST(VoskIniFileTest, IgnoredLinesAndLineForms)
{
    CVoskIniFakeFile file("t.ini", "before=1\n"
                                   "[S]\n"
                                   "_under=1\n"
                                   "-dash=2\n"
                                   "no equals sign\n"
                                   "  // comment = 3\n"
                                   "/single=4\n"
                                   "[Open\n"
                                   "\tk  =  v w  \t\n"
                                   "Path=a=b\r"
                                   "c=5 // five\r\n"
                                   "[  Spaced  ] trailing text\n"
                                   "[]\n"
                                   "empty=\n"
                                   "last=end");
    ASSERT_EQ(file.GetSectionCount(), 3u);
    CVoskIniSection* s = file.GetSectionAt(0);
    // Left are k, Path and c. Lines starting with an underscore, dash or slash are dropped, as are
    // lines without an equals sign.
    ASSERT_EQ(s->GetEntryCount(), 3u); // "[Open" kept S current
    EXPECT_STREQ(s->GetEntryAt(0)->GetText().GetChars(), "k=v w");
    EXPECT_STREQ(s->GetEntryAt(1)->GetKey().GetChars(), "Path");
    // The line is split at its first equals sign, so later ones belong to the value. The lone CR
    // after it ends the line just as LF does.
    EXPECT_STREQ(s->GetEntryAt(1)->GetValue().GetChars(), "a=b");
    EXPECT_STREQ(s->GetEntryAt(2)->GetValue().GetChars(), "5 // five");
    // Blanks at the end of a section name are dropped while those in front stay. Text after the
    // bracket is ignored.
    EXPECT_STREQ(file.GetSectionAt(1)->GetName().GetChars(), "  Spaced");
    EXPECT_STREQ(file.GetSectionAt(2)->GetName().GetChars(), "");
    EXPECT_EQ(ValueOf(file, "", "empty"), "");
    EXPECT_EQ(ValueOf(file, "", "last"), "end"); // a last line without line end is read
    // A setting ahead of the first section header belongs to no section and is lost.
    EXPECT_EQ(ValueOf(file, "S", "before"), "<missing>");
}

TEST(VoskIniFileTest, TextsWithoutSettings)
{
    for (const char* text : {"", "\r\n\r\n\n\r", "   \n\t\n", "// only a comment"}) {
        CVoskIniFakeFile file("t.ini", text);
        EXPECT_EQ(file.GetSectionCount(), 0u) << text;
    }
    // The length is given because the literal holds a NUL: 7 bytes, the NUL, and 4 more make 12.
    CVoskIniStringReader bytes("[A]\nk=1\0[B]\n", 12);
    CVoskIniFile cut("c.ini");
    EXPECT_TRUE(cut.Parse(bytes));
    EXPECT_EQ(cut.GetSectionCount(), 1u); // the text ends at a NUL byte
}

TEST(VoskIniFileTest, WriteDropsCommentsAndEndsLinesWithCrLf)
{
    CVoskIniFakeFile file("t.ini", "// header\n[One]\nPath = a=b\n// note\nk=v\n\n\n[Two]\n[Three]\nx=1");
    file.GetSection("Four")->GetOrAddInt("n", -3);
    // An empty section still gets its header and closing empty line, so it survives being written
    // and read again.
    EXPECT_EQ(TextOf(file), "[One]\r\nPath=a=b\r\nk=v\r\n\r\n"
                            "[Two]\r\n\r\n"
                            "[Three]\r\nx=1\r\n\r\n"
                            "[Four]\r\nn=-3\r\n\r\n");
    // The written text parses back to the same file.
    CVoskIniFakeFile again("t.ini", VoskString(TextOf(file).c_str()));
    EXPECT_EQ(TextOf(again), TextOf(file));
}

TEST(VoskIniFileTest, CopyReadsAsItsSourceAndChangesApartFromIt)
{
    const char* text = "[A]\nx = 5\nPath=a=b\n[Empty]\n[a]\nx=6\n";
    CVoskIniFakeFile parsed("", text);
    CVoskIniFakeFile copy("node", parsed);
    EXPECT_STREQ(copy.GetName().GetChars(), "node");
    EXPECT_EQ(TextOf(copy), TextOf(parsed));
    EXPECT_EQ(ValueOf(copy, "a", "Path"), "a=b");

    // Changes the copy at three depths: a value, a new entry in an existing section, and a new
    // section. A copy that shared data at one of them would show the change in the source below.
    copy.GetSection("A")->FindEntry("x")->SetValue("9");
    copy.GetSection("Empty")->GetOrAddInt("n", 3);
    copy.GetSection("New")->GetOrAddBool("b", true);
    EXPECT_EQ(TextOf(parsed), "[A]\r\nx=5\r\nPath=a=b\r\n\r\n[Empty]\r\n\r\n[a]\r\nx=6\r\n\r\n");
    EXPECT_EQ(TextOf(copy), "[A]\r\nx=9\r\nPath=a=b\r\n\r\n[Empty]\r\nn=3\r\n\r\n[a]\r\nx=6\r\n\r\n"
                            "[New]\r\nb=1\r\n\r\n");
}

TEST(VoskIniFileTest, InsertingGettersStoreTheDefaultsText)
{
    CVoskIniFile file("t.ini");
    CVoskIniSection* s = file.GetSection("S");
    EXPECT_FLOAT_EQ(s->GetOrAddFloat("f", 1.0f), 1.0f);
    EXPECT_STREQ(s->FindEntry("f")->GetValue().GetChars(), "1.00");
    EXPECT_FLOAT_EQ(s->GetFloat("f", 9.0f), 1.0f);
    // The stored text has two decimals; the call returns the default itself.
    EXPECT_EQ(s->GetOrAddFloat("third", 1.0f / 3.0f), 1.0f / 3.0f);
    EXPECT_STREQ(s->FindEntry("third")->GetValue().GetChars(), "0.33");
    EXPECT_FLOAT_EQ(s->GetOrAddFloat("third", 0.5f), 0.33f); // present: the stored value wins
    // Two decimals cannot hold 0.299, so exact equality shows that the default is returned without
    // passing through the stored text.
    EXPECT_EQ(s->GetOrAddFloat("fine", 0.299f), 0.299f);
    EXPECT_TRUE(s->GetOrAddBool("b", true));
    EXPECT_STREQ(s->FindEntry("b")->GetValue().GetChars(), "1");
    EXPECT_FALSE(s->GetOrAddBool("off", false));
    EXPECT_STREQ(s->FindEntry("off")->GetValue().GetChars(), "0");
    EXPECT_EQ(s->GetOrAddInt("i", 42), 42);
    EXPECT_EQ(s->GetOrAddInt("i", 7), 42); // present: the stored value wins
    EXPECT_STREQ(s->GetOrAddString("Name", "Mixed Case").GetChars(), "Mixed Case");
    // The third argument sets the number of decimals, so 2.5 is stored as 2.500.
    EXPECT_STREQ(s->GetEntryFloat("g", 2.5f, 3)->GetText().GetChars(), "g=2.500");
    EXPECT_STREQ(s->GetEntryBool("eb", false)->GetText().GetChars(), "eb=0");
    // f, third, fine, b, off, i, Name, g and eb; asking again for a present key added nothing.
    EXPECT_EQ(s->GetEntryCount(), 9u);

    // Plain getters and queries insert nothing.
    EXPECT_EQ(s->GetInt("none", 5), 5);
    EXPECT_EQ(file.GetInt("Nowhere", "i", 6), 6);
    // The static queries accept a null section and return the default, so a lookup's result can be
    // passed on unchecked.
    EXPECT_EQ(CVoskIniSection::QueryInt(nullptr, "i", 7), 7);
    EXPECT_STREQ(CVoskIniSection::QueryString(nullptr, "i", "d").GetChars(), "d");
    EXPECT_EQ(CVoskIniSection::QueryInt(s, "I", 7), 42);
    EXPECT_EQ(s->GetEntryCount(), 9u);
    EXPECT_EQ(file.GetSectionCount(), 1u);

    CVoskIniEntry* entry = s->FindEntry("NAME");
    entry->SetValue("x=y");
    // SetValue replaces what follows the first equals sign. The key keeps its stored spelling
    // although it was found as NAME.
    EXPECT_STREQ(entry->GetText().GetChars(), "Name=x=y");
    EXPECT_STREQ(entry->GetKey().GetChars(), "Name");
}

TEST(VoskIniFileTest, BoolIntFloatAndListReadings)
{
    struct Case {
        const char* value;
        bool b;
    };
    const Case cases[] = {{"true", true},   {"TRUE", true}, {"1", true},   {"7", true}, {"Tt", true},
                          {"false", false}, {"0", false},   {"no", false}, {"", false}, {"yes", false}};
    for (const Case& c : cases) {
        CVoskIniFile file("t.ini");
        file.GetSection("S")->AddEntry("k", c.value);
        // The default is the opposite of the expected result, so falling back to it would fail the
        // check. An empty value counts as present and reads as false.
        EXPECT_EQ(file.GetBool("S", "k", !c.b), c.b) << c.value;
    }
    CVoskIniFakeFile file("t.ini", "[S]\ni=-12abc\nf=2.75x\nw=word\nlist=1, 2.5,,x\nKeys=9\n");
    EXPECT_EQ(file.GetInt("s", "I", 0), -12);
    EXPECT_FLOAT_EQ(file.GetFloat("S", "f", 0.0f), 2.75f);
    // A present value that is no number gives 0; the default 3 is for missing keys only.
    EXPECT_EQ(file.GetInt("S", "w", 3), 0);   // not a number
    EXPECT_EQ(file.GetInt("S", "Key", 3), 3); // whole keys only
    const CVoskIniEntry* list = file.FindSection("S")->FindEntry("list");
    // Empty items count too: "1", "2.5", an empty one and "x" make four. The empty item reads as
    // 0.
    EXPECT_EQ(list->GetListCount(), 4);
    EXPECT_EQ(list->GetListInt(0), 1);
    EXPECT_FLOAT_EQ(list->GetListFloat(1), 2.5f);
    EXPECT_EQ(list->GetListInt(2), 0);
    EXPECT_STREQ(list->GetListString(3).GetChars(), "x");
}

TEST(VoskIniFileTest, LargeTextsAndManySections)
{
    // Well past the counted string's limit, with enough sections for the name index.
    std::string text;
    for (int s = 0; s < 3000; ++s) {
        text += "[Section" + std::to_string(s) + "]\r\n";
        for (int k = 0; k < 5; ++k)
            text += "Key" + std::to_string(k) + " = " + std::to_string(s * 10 + k) + "\r\n";
    }
    text += "[SECTION7]\r\nKey0=dup\r\n";
    ASSERT_GT(text.size(), 70000u);
    // The reader takes pointer and length, so a text this size need not fit into a counted string.
    CVoskIniStringReader reader(text.data(), static_cast<std::uint32_t>(text.size()));
    CVoskIniFile file("big.ini");
    ASSERT_TRUE(file.Parse(reader));
    ASSERT_EQ(file.GetSectionCount(), 3001u);
    // Steps of 7 also hit section 7, whose duplicate at the end has no Key4. Finding the duplicate
    // would give -1 instead of 74.
    for (int s = 0; s < 3000; s += 7) {
        std::string name = "section" + std::to_string(s);
        EXPECT_EQ(file.GetInt(name.c_str(), "KEY4", -1), s * 10 + 4) << name;
    }
    EXPECT_EQ(file.GetInt("Section7", "Key0", -1), 70); // the first of two sections
    EXPECT_EQ(file.FindSection("Section3000"), nullptr);
    // Sections added after the index was built are found too.
    CVoskIniSection* added = file.GetSection("Late");
    EXPECT_EQ(file.FindSection("LATE"), added);
    EXPECT_EQ(file.GetSection("late"), added);
    for (int i = 0; i < 5000; ++i)
        file.GetSection(("More" + std::to_string(i)).c_str());
    EXPECT_EQ(file.FindSection("more4999"), file.GetSectionAt(file.GetSectionCount() - 1));
    // The pointer taken before 5000 further sections still matches, so adding sections does not
    // move existing ones.
    EXPECT_EQ(file.FindSection("late"), added);
}

// A writer whose lines fail from a given line on.
class CFailingWriter : public CVoskIniFileWriterInterface {
public:
    // Lines count from 1, so 3 makes the third line fail; 0 makes Open itself fail.
    explicit CFailingWriter(int failAt) : m_failAt(failAt) {}
    bool Open() override { return m_failAt != 0; }
    bool WriteLine(const char*, std::uint32_t) override
    {
        if (++m_lines >= m_failAt) {
            m_bFailed = true;
            return false;
        }
        return true;
    }
    bool Close() override
    {
        // Recorded so that a test can tell whether Write closed the writer after an error.
        m_closed = true;
        return !m_bFailed;
    }
    int m_failAt;
    int m_lines = 0;
    bool m_closed = false;
};

TEST(VoskIniFileTest, WriteReportsFailedLines)
{
    CVoskIniFakeFile file("t.ini", "[A]\na=1\nb=2\n[B]\nc=3\n");
    CFailingWriter cannotOpen(0);
    EXPECT_FALSE(file.Write(cannotOpen));
    // A writer that did not open is not closed. Once open, it is closed even when a line fails.
    EXPECT_FALSE(cannotOpen.m_closed);
    CFailingWriter failsAtThird(3);
    EXPECT_FALSE(file.Write(failsAtThird));
    EXPECT_TRUE(failsAtThird.m_closed);
    EXPECT_EQ(failsAtThird.m_lines, 3); // stops at the failure
    CFailingWriter never(1000);
    EXPECT_TRUE(file.Write(never));
    // Two headers, three settings and one empty line after each of the two sections make 7.
    EXPECT_EQ(never.m_lines, 7);
}

} // namespace
