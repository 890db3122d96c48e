// Data manager: its start values, the language names and the language texts.
#include "gamedata/AppDataManager.h"
#include "app/frame/AppDataPath.h"
#include "foundation/VoskLanguage.h"
#include "support/EngineFileFixture.h"

#include <gtest/gtest.h>

namespace {

// Settings files are read through the engine's file creator, as in the game.
class AppDataManagerTest : public EngineFileTest {};

TEST_F(AppDataManagerTest, StartValuesAndLanguageNames)
{
    CAppDataManager data;
    EXPECT_FALSE(data.IsLoaded());
    EXPECT_EQ(data.GetMenuMode(), 2u);
    EXPECT_EQ(data.GetGameMode(), 2u);
    EXPECT_STREQ(data.GetLanguageName().GetChars(), "german");
    const char* names[] = {"dutch", "english", "french", "german"};
    for (std::uint32_t id = 0; id < 4; ++id) {
        data.SetLanguage(id);
        EXPECT_STREQ(data.GetLanguageName().GetChars(), names[id]);
    }
    data.SetLanguage(9);
    EXPECT_STREQ(data.GetLanguageName().GetChars(), "english");
}

TEST_F(AppDataManagerTest, InitLoadsBothTextFilesOfTheLanguage)
{
    // Without an application the language folder is the kind's own folder.
    WriteFile("data/TextLanguage/Langstrings.INI", "[TEXT]\r\n1=One\r\n2=Two\r\n");
    WriteFile("data/TextLanguage/Langstrings2.INI", "[TEXT]\r\n2=Second two\r\n3=Three\r\n");
    WriteFile("data/TextLanguage/MCStrings.INI", "[TEXT]\r\n7=Card\r\n");
    CAppDataManager data;
    data.Init();
    EXPECT_TRUE(data.IsLoaded());
    const CVoskLanguage& texts = CVoskLanguage::GetInstance();
    EXPECT_STREQ(texts.GetText(1).GetChars(), "One");
    EXPECT_STREQ(texts.GetText(2).GetChars(), "Two");
    EXPECT_STREQ(texts.GetText(3).GetChars(), "Three");
    EXPECT_STREQ(data.GetMemoryCardTexts().GetText(7).GetChars(), "Card");
    data.Shutdown();
    EXPECT_FALSE(data.IsLoaded());
    CVoskLanguage::GetInstance().Clear();
}

} // namespace
