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

} // namespace
