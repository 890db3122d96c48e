// The game's table of the texts it ships: each file's numbers are its own
// and unique, and every text has words in every language, so no language's
// file shows a text as nothing and the game's English words cover every
// text the data set holds.
#include "app/text/AppTextTable.h"

#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>

namespace {

TEST(AppTextTableTest, EveryTextHasWordsInEachLanguageUnderANumberOfItsOwn)
{
    // The two menu files fill one table: a number in both would lose a text.
    std::map<std::int32_t, const char*> menuNumbers;
    for (EAppTextFile file : kAppTextFiles) {
        const std::vector<SAppTextLine> english = AppTextLines(file, kAppTextEnglish);
        EXPECT_GT(english.size(), 20u) << AppTextFileName(file);
        std::set<std::int32_t> numbers;
        for (const SAppTextLine& line : english) {
            EXPECT_TRUE(numbers.insert(line.iNumber).second) << AppTextFileName(file) << " " << line.iNumber;
            if (file != APP_TEXT_MEMORY_CARD) {
                const auto [at, added] = menuNumbers.emplace(line.iNumber, AppTextFileName(file));
                EXPECT_TRUE(added) << line.iNumber << " in " << at->second << " and "
                                   << AppTextFileName(file);
            }
        }
        for (std::size_t language = 0; language < kAppTextLanguageCount; ++language) {
            const std::vector<SAppTextLine> lines = AppTextLines(file, static_cast<int>(language));
            ASSERT_EQ(lines.size(), english.size()) << kAppTextLanguages[language];
            for (std::size_t i = 0; i < lines.size(); ++i) {
                EXPECT_EQ(lines[i].iNumber, english[i].iNumber);
                EXPECT_FALSE(lines[i].text.empty())
                    << kAppTextLanguages[language] << " " << AppTextFileName(file) << " " << lines[i].iNumber;
            }
        }
    }
}

TEST(AppTextTableTest, LanguagesByNameAndColumnsOutsideTheTable)
{
    for (std::size_t language = 0; language < kAppTextLanguageCount; ++language)
        EXPECT_EQ(AppTextLanguageColumn(kAppTextLanguages[language]), static_cast<int>(language));
    EXPECT_EQ(AppTextLanguageColumn("english"), kAppTextEnglish);
    EXPECT_EQ(AppTextLanguageColumn("klingon"), -1);
    EXPECT_EQ(AppTextLanguageColumn(nullptr), -1);
    for (int column : {-1, static_cast<int>(kAppTextLanguageCount)})
        EXPECT_TRUE(AppTextLines(APP_TEXT_MENUS, column).empty()) << column;
}

} // namespace
