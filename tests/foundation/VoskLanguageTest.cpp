#include "foundation/VoskLanguage.h"
#include "foundation/VoskIniFile.h"

#include <gtest/gtest.h>

namespace {

TEST(VoskLanguageTest, FirstTextOfANumberWins)
{
    CVoskLanguage language;
    CVoskIniFakeFile first("Langstrings.INI", "[TEXT]\n10=Start\n2=Quit\n10=Later\n7=Quit\n[OTHER]\n3=x\n");
    CVoskIniFakeFile second("Langstrings2.INI", "[text]\n2=Beenden\n5=Options\n");
    language.Load(first);
    language.Load(second);
    EXPECT_EQ(language.GetCount(), 4u);
    EXPECT_STREQ(language.GetText(10).GetChars(), "Start");
    EXPECT_STREQ(language.GetText(2).GetChars(), "Quit");
    EXPECT_STREQ(language.GetText(5).GetChars(), "Options");
    EXPECT_STREQ(language.GetText(3).GetChars(), ""); // another section
    EXPECT_STREQ(language.GetText(-1).GetChars(), "");
    // Equal texts share one buffer.
    EXPECT_EQ(language.GetText(2).GetChars(), language.GetText(7).GetChars());

    CVoskIniFile empty("MCStrings.INI");
    language.Load(empty);
    EXPECT_EQ(empty.GetSectionCount(), 1u); // the section is added to the file
    language.Clear();
    EXPECT_EQ(language.GetCount(), 0u);
    EXPECT_STREQ(language.GetText(10).GetChars(), "");
    language.Load(second);
    EXPECT_STREQ(language.GetText(2).GetChars(), "Beenden");
}

// The screen's text of a number: the table's, else a text added after the
// files (the game's own) where they left a gap, else the number itself;
// never nothing for a text number.
TEST(VoskLanguageTest, ShownTextFallsBackToAddedTextsThenTheNumber)
{
    CVoskLanguage language;
    CVoskIniFakeFile file("Langstrings.INI", "[TEXT]\n1005=Ja\n");
    language.Load(file);
    language.Add(1005, VoskString("Yes"));
    language.Add(1006, VoskString("No"));
    EXPECT_STREQ(language.GetShownText(1005).GetChars(), "Ja");
    EXPECT_STREQ(language.GetShownText(1006).GetChars(), "No");
    EXPECT_TRUE(language.Has(1006));
    EXPECT_FALSE(language.Has(2025));
    EXPECT_STREQ(language.GetShownText(2025).GetChars(), "#2025");
    EXPECT_STREQ(language.GetText(2025).GetChars(), ""); // the table itself still lacks it
    EXPECT_EQ(language.GetShownText(2025).GetChars(), language.GetShownText(2025).GetChars());
    for (const std::int32_t none : {0, -1})
        EXPECT_STREQ(language.GetShownText(none).GetChars(), "") << none;
}

} // namespace
