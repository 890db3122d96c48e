// Data manager: its start values, the language names and the language texts.
#include "gamedata/AppDataManager.h"
#include "app/frame/AppDataPath.h"
#include "app/text/AppTextTable.h"
#include "foundation/VoskIniFile.h"
#include "foundation/VoskLanguage.h"
#include "support/EngineFileFixture.h"

#include <gtest/gtest.h>

#include <string>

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

const CAppDataManager* s_pkLanguageOwner = nullptr;

// The game's rule for the language folders: "data/text/<language>/".
void LanguageResolver(VoskString& out, const VoskString& name, const char* kind)
{
    if (std::string(kind) == "TextLanguage" && s_pkLanguageOwner)
        out = VoskString("data/text/") + s_pkLanguageOwner->GetLanguageName() + "/" + name;
    else
        AppResolveDataPath(out, name, kind);
}

TEST_F(AppDataManagerTest, LanguageSettingChoosesTextsAndSpeedUnit)
{
    WriteFile("data/text/english/Langstrings.INI", "[TEXT]\r\n1=One\r\n");
    WriteFile("data/text/english/MCStrings.INI", "[TEXT]\r\n7=Card\r\n");
    WriteFile("data/text/dutch/Langstrings.INI", "[TEXT]\r\n2=Twee\r\n");
    CAppDataManager data;
    s_pkLanguageOwner = &data;
    AppSetDataPathResolver(&LanguageResolver);
    data.Init();
    // The flag as it was before: only "Language" 1 sets it, no value clears it.
    struct FlagCase {
        const char* setting;
        const char* language;
        std::uint32_t before, miles;
        std::int32_t text; // a number only that language's file holds
    };
    const FlagCase cases[] = {{"1", "english", 0, 1, 1}, {"0", "dutch", 0, 0, 2}, {"7", "english", 0, 0, 1},
                              {"7", "english", 1, 1, 1}, {"0", "dutch", 1, 1, 2}, {"", "dutch", 0, 0, 2}};
    const CVoskLanguage& texts = CVoskLanguage::GetInstance();
    // A number neither the files nor the game's own texts know.
    const VoskString missing = texts.GetText(9);
    for (const FlagCase& c : cases) {
        CVoskIniFakeFile settings("korvu04.ini", *c.setting
                                                     ? VoskString("[general]\nLanguage=") + c.setting + "\n"
                                                     : VoskString("[general]\n"));
        data.SetMilesFlag(c.before);
        data.ApplyLanguageSetting(settings);
        // A missing key is not added.
        EXPECT_EQ(settings.GetSection("general")->FindEntry("Language") != nullptr, *c.setting != 0);
        EXPECT_STREQ(data.GetLanguageName().GetChars(), c.language) << c.setting;
        EXPECT_EQ(data.GetMilesFlag(), c.miles) << c.setting;
        EXPECT_NE(texts.GetText(c.text), missing) << c.setting;
        // The other language's texts are gone, and so are its card texts.
        EXPECT_EQ(texts.GetText(3 - c.text), missing) << c.setting;
        EXPECT_EQ(data.GetMemoryCardTexts().GetText(7) != missing, c.text == 1) << c.setting;
    }
    AppSetDataPathResolver(nullptr);
    s_pkLanguageOwner = nullptr;
    CVoskLanguage::GetInstance().Clear();
}

// Texts the language's files lack (a file emptied, one missing, a text left
// out) take the game's own English words; the files' texts stand before
// them, and a number the game does not know shows as itself.
TEST_F(AppDataManagerTest, TextsTheFilesLackTakeTheGamesOwnEnglishWords)
{
    WriteFile("data/text/german/Langstrings.INI", "[TEXT]\r\n2017=Ein Spieler\r\n");
    WriteFile("data/text/german/Langstrings2.INI", "");
    CAppDataManager data;
    s_pkLanguageOwner = &data;
    AppSetDataPathResolver(&LanguageResolver);
    data.SetLanguage(CAppDataManager::LANGUAGE_GERMAN);
    data.Init();
    const CVoskLanguage& texts = CVoskLanguage::GetInstance();
    const CVoskLanguage& card = data.GetMemoryCardTexts();
    EXPECT_STREQ(texts.GetText(2017).GetChars(), "Ein Spieler");
    struct Case {
        const CVoskLanguage* table;
        std::int32_t number;
        const char* shown;
    };
    // The main menu's row and items, the title screen, the extras' title,
    // a key the controller screen names, a pad button and a card message.
    const Case cases[] = {{&texts, 2018, "Two players"},
                          {&texts, 2001, "Single race"},
                          {&texts, 1050, "Press select to start"},
                          {&texts, 2034, "Cast"},
                          {&texts, 33017, "W"},
                          {&texts, 33145, "Button 32"},
                          {&card, 401, "No saved game #NAME_OF_GAME# was found."},
                          {&texts, 4711, "#4711"},
                          {&card, 4711, "#4711"}};
    for (const Case& c : cases)
        EXPECT_STREQ(c.table->GetShownText(c.number).GetChars(), c.shown) << c.number;
    // Every text of the game's own: the menus' files in one table, the
    // card's in the other.
    for (EAppTextFile file : kAppTextFiles)
        for (const SAppTextLine& line : AppTextLines(file, kAppTextEnglish))
            EXPECT_TRUE((file == APP_TEXT_MEMORY_CARD ? card : texts).Has(line.iNumber)) << line.iNumber;
    AppSetDataPathResolver(nullptr);
    s_pkLanguageOwner = nullptr;
    CVoskLanguage::GetInstance().Clear();
}

} // namespace
