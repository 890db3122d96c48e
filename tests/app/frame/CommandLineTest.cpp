/*
 * Runs lines of text through the command line parser and compares the words, the report and the
 * stored text it leaves behind. Those results live in process-wide state that each parse adds
 * words to, so the fixture clears it around every test and loops clear it again before each line.
 * A table fixes the quoting and run mode rules, random lines check general bounds, and a last test
 * maps indexes to run mode names.
 */
#include "app/frame/AppCommandLine.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

namespace {

class CommandLineTest : public ::testing::Test {
protected:
    // The command line is process-wide: other tests of the program parse one.
    void SetUp() override { ClearCommandLine(); }
    void TearDown() override { ClearCommandLine(); }

    static std::vector<std::string> Tokens()
    {
        std::vector<std::string> out;
        for (const VoskString& t : GetCommandLineTokens())
            out.emplace_back(t.GetChars());
        return out;
    }
};

struct LineCase {
    const char* text;
    std::vector<std::string> tokens;
    const char* report; // the start of the report, or "" for none
};

TEST_F(CommandLineTest, SplitsWordsAndChecksRunModes)
{
    // A closing quote ends a word even without a blank, so 'x'y gives x and y. An empty pair of
    // quotes gives no word, and an unclosed quote drops its word. Modes match in any letter case,
    // and NONE beside another mode is no conflict.
    const LineCase cases[] = {
        {"a \"b c\" d", {"a", "b c", "d"}, ""},
        {"'x'y", {"x", "y"}, ""},
        {"  a\t\tb  ", {"a", "b"}, ""},
        {"a \"\" b", {"a", "b"}, ""},
        {"a \"abc", {"a"}, "Missing quote on commandline 'a \"abc'"},
        {"pc tool", {"pc", "tool"}, "Multipe runmodes specified on commandline 'pc tool'"},
        {"none pc", {"none", "pc"}, ""},
        {"pc none", {"pc", "none"}, ""},
        {"'PROVIEW' x", {"PROVIEW", "x"}, ""},
        {"", {}, ""},
    };
    for (const LineCase& c : cases) {
        ClearCommandLine();
        const std::int32_t reports = ParseCommandLine(c.text);
        EXPECT_EQ(Tokens(), c.tokens) << c.text;
        EXPECT_STREQ(GetCommandLineReport().GetChars(), c.report) << c.text;
        EXPECT_EQ(reports, c.report[0] ? 1 : 0) << c.text;
        EXPECT_STREQ(GetCommandLineText().GetChars(), c.text);
    }
}

TEST_F(CommandLineTest, WordsOfSeveralLinesAccumulate)
{
    ParseCommandLine("a b");
    ParseCommandLine("c");
    EXPECT_EQ(Tokens(), (std::vector<std::string>{"a", "b", "c"}));
    // Words add up over calls, but the stored text is that of the last line alone.
    EXPECT_STREQ(GetCommandLineText().GetChars(), "c");
}

// Random lines of words, blanks and quotes: the split never reads past the line,
// makes no empty word, and keeps every word's characters from the line.
TEST_F(CommandLineTest, RandomLinesSplitSafely)
{
    std::mt19937 random(2024);
    // No zero byte here, so c_str() passes the whole line; \xe9 is negative where char is signed.
    const char alphabet[] = {'a', 'b', ' ', '\t', '\'', '"', 'P', 'C', '\n', '\x7f', '\xe9'};
    for (int round = 0; round < 2000; ++round) {
        std::string line(random() % 40, ' ');
        for (char& c : line)
            c = alphabet[random() % sizeof(alphabet)];
        ClearCommandLine();
        ParseCommandLine(line.c_str());
        std::size_t total = 0;
        for (const VoskString& t : GetCommandLineTokens()) {
            EXPECT_GT(t.GetLength(), 0) << line;
            EXPECT_NE(line.find(t.GetChars()), std::string::npos) << line;
            total += static_cast<std::size_t>(t.GetLength());
        }
        // The search above would accept a word taken twice; this sum limits that.
        EXPECT_LE(total, line.size()) << line;
    }
}

TEST(RunModeTest, NamesByIndex)
{
    const char* expected[] = {"PROVIEW", "CD_ROM", "TOOL", "TOOL_CD", "PC", "NONE"};
    VoskString name;
    for (int i = 0; i < RUNMODE_COUNT; ++i) {
        GetRunModeName(name, i);
        EXPECT_STREQ(name.GetChars(), expected[i]);
    }
    // 6 is the first index past the table.
    for (int i : {-1, 6, 1000}) {
        GetRunModeName(name, i);
        EXPECT_STREQ(name.GetChars(), "NONE");
    }
}

} // namespace
