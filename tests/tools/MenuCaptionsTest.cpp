// The demo data set's menu scenes and race HUD follow the language: every
// text a label, text node or text carousel of a game screen, or a text of
// the HUD's scenes, shows by itself is named by a text id that the table of
// every language holds; what a scene writes out as text is numbers, signs,
// the game's name or a language's own name, never a word of one language.
// The texts the HUD's code gives its labels are in every table too, and so
// are the names, descriptions and pages the data set's tables name, which
// the game's own texts hold as well.
#include "DataSet.h"
#include "DataSetFixture.h"

#include "app/text/AppTextTable.h"
#include "engine/core/NiStream.h"
#include "engine/scene/NiNode.h"
#include "foundation/VoskIniFile.h"
#include "foundation/VoskIniFileSystem.h"
#include "menu/framework/VoskMenuNode.h"
#include "menu/hud/AppOverlayControllerIndicators.h"

#include <gtest/gtest.h>

#include <cctype>
#include <cstdlib>
#include <cstring>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <strings.h>
#include <vector>

namespace {

// The ids of a language's text files ([TEXT] of both game text files).
std::set<int> LanguageIds(const std::filesystem::path& folder)
{
    std::set<int> ids;
    for (const char* file : {"Langstrings.INI", "Langstrings2.INI"})
        for (const std::string& id : TextSectionIds(folder / file))
            ids.insert(std::stoi(id));
    return ids;
}

// Whether a text holds a word: two letters in a row, other than the game's
// name and the language choice's names, which read the same in every
// language.
bool HoldsAWord(const std::string& text)
{
    static const std::set<std::string> kSame = {"KORVU", "English", "Deutsch"};
    if (kSame.count(text))
        return false;
    for (std::size_t i = 0; i + 1 < text.size(); ++i)
        if (std::isalpha(static_cast<unsigned char>(text[i])) &&
            std::isalpha(static_cast<unsigned char>(text[i + 1])))
            return true;
    return false;
}

// A text key of a node's properties: "Text" or "TextID", with an item number
// for a carousel's items.
bool IsKey(const std::string& key, const char* stem)
{
    const std::size_t n = std::char_traits<char>::length(stem);
    if (key.size() < n || strncasecmp(key.c_str(), stem, n) != 0)
        return false;
    for (std::size_t i = n; i < key.size(); ++i)
        if (!std::isdigit(static_cast<unsigned char>(key[i])))
            return false;
    return true;
}

class MenuCaptionsTest : public DemoDataSetTest {};

TEST_F(MenuCaptionsTest, EverySceneCaptionIsATextIdOfEachLanguage)
{
    const char* const kLanguages[] = {"english", "german", "dutch", "french"};
    std::map<std::string, std::set<int>> tables;
    for (const char* language : kLanguages)
        tables[language] = LanguageIds(std::string("data/text/") + language);
    ASSERT_FALSE(tables["english"].empty());
    // Each language's table holds the id, or the failure names the place.
    auto expectEveryLanguage = [&](int id, const std::string& where) {
        for (const char* language : kLanguages)
            EXPECT_TRUE(tables[language].count(id))
                << where << ": " << id << " has no " << language << " text";
    };
    std::set<int> named;
    int scenes = 0;
    for (const std::string& file : content::ListDataFiles(".")) {
        const bool hud = file == "data/nif/Overlay.nif" || file == "data/nif/Overlay2.nif";
        if (!hud && !IsGameMenuScene(file))
            continue;
        NiStream stream;
        ASSERT_TRUE(stream.Load(("file:" + file).c_str())) << file;
        auto* root = stream.GetObjectCount() ? NiDynamicCast<NiAVObject>(stream.GetObjectAt(0)) : nullptr;
        if (!root)
            continue; // a picture
        ++scenes;
        WalkScene(root, [&](NiAVObject* node) {
            CVoskRCPtr<CVoskIniFile> ini(VoskMakeMenuNodeIni(node));
            const CVoskIniSection* general = ini->FindSection("General");
            const std::string type = general ? general->GetString("Type", "").GetChars() : "";
            const CVoskIniSection* properties = ini->FindSection("Properties");
            if (!properties || (type != "ControlLabel" && type != "Text" && type != "ControlCarouselText" &&
                                type != "OverlayElementAnimableText"))
                return;
            const std::string where = file + " " + node->GetName();
            for (std::uint32_t i = 0; i < properties->GetEntryCount(); ++i) {
                const CVoskIniEntry* entry = properties->GetEntryAt(i);
                const std::string key = entry->GetKey().GetChars();
                if (IsKey(key, "TextID")) {
                    const int id = entry->GetInt();
                    named.insert(id);
                    if (id != -1)
                        expectEveryLanguage(id, where);
                } else if (IsKey(key, "Text")) {
                    EXPECT_FALSE(HoldsAWord(entry->GetValue().GetChars()))
                        << where << " writes out \"" << entry->GetValue().GetChars() << "\"";
                }
            }
        });
    }
    EXPECT_GT(scenes, 20);
    // Captions of the track screen, the options and the standings among
    // them, and the HUD's lap label and countdown.
    for (int id : {2113, 2115, 2137, 2144, 2134, 2163, 2171})
        EXPECT_TRUE(named.count(id)) << id;
    using Hud = CAppOverlayControllerIndicators;
    for (int id :
         {Hud::kTextLapRefusedWrongWay, Hud::kTextLapRefusedCheckpoint, 1018, 30006, 30012, 30013, 30027})
        expectEveryLanguage(id, "the HUD");
}

TEST_F(MenuCaptionsTest, EveryTextIdOfTheTablesIsAGameTextOfEachLanguage)
{
    std::set<int> own;
    for (EAppTextFile file : {APP_TEXT_MENUS, APP_TEXT_MORE_MENUS})
        for (const SAppTextLine& line : AppTextLines(file, kAppTextEnglish))
            own.insert(line.iNumber);
    std::map<std::string, std::set<int>> tables;
    for (const char* language : kAppTextLanguages)
        tables[language] = LanguageIds(std::string("data/text/") + language);
    // The keys naming texts: names, descriptions, titles and pages.
    const std::set<std::string> kTextKeys = {"TextIdName",  "DescriptionID", "NameId",
                                             "CompletedId", "TitleID",       "InformationList"};
    std::size_t named = 0;
    for (const std::string& file : content::ListDataFiles(".")) {
        if (file.rfind("data/Common/", 0) != 0 || file.size() < 4 || file.substr(file.size() - 4) != ".ini")
            continue;
        CVoskRCPtr<CVoskIniFile> ini;
        CVoskIniFileSystem::OpenRef(ini, file.c_str());
        ASSERT_TRUE(ini.IsValid()) << file;
        for (std::uint32_t s = 0; s < ini->GetSectionCount(); ++s) {
            const CVoskIniSection* section = ini->GetSectionAt(s);
            for (std::uint32_t e = 0; e < section->GetEntryCount(); ++e) {
                const CVoskIniEntry* entry = section->GetEntryAt(e);
                if (!kTextKeys.count(entry->GetKey().GetChars()))
                    continue;
                std::stringstream list(entry->GetValue().GetChars());
                for (std::string id; std::getline(list, id, ',');) {
                    ++named;
                    const std::string where = file + " [" + section->GetName().GetChars() + "] " +
                                              entry->GetKey().GetChars() + "=" + id;
                    EXPECT_TRUE(own.count(std::stoi(id))) << where << ": not a text of the game's own";
                    for (const char* language : kAppTextLanguages)
                        EXPECT_TRUE(tables[language].count(std::stoi(id)))
                            << where << ": no " << language << " text";
                }
            }
        }
    }
    EXPECT_GT(named, 40u);
}

// The main menu's extras items read as the titles of the screens they open:
// item i opens the media choice of mode i + 1 (cast, series, films), which
// titles itself with text 2034 + i.
TEST_F(MenuCaptionsTest, EachExtrasItemReadsAsTheTitleOfTheScreenItOpens)
{
    NiStream stream;
    ASSERT_TRUE(stream.Load("file:data/menu/ScrMainMenu.nif"));
    auto* root = stream.GetObjectCount() ? NiDynamicCast<NiAVObject>(stream.GetObjectAt(0)) : nullptr;
    ASSERT_NE(root, nullptr);
    std::vector<int> items;
    WalkScene(root, [&](NiAVObject* node) {
        if (!node->GetName() || std::string(node->GetName()) != "CrsExtras")
            return;
        CVoskRCPtr<CVoskIniFile> ini(VoskMakeMenuNodeIni(node));
        if (const CVoskIniSection* properties = ini->FindSection("Properties"))
            for (int i = 0; properties->FindEntry(("TextID" + std::to_string(i)).c_str()); ++i)
                items.push_back(properties->FindEntry(("TextID" + std::to_string(i)).c_str())->GetInt());
    });
    ASSERT_EQ(items.size(), 3u);
    for (const char* language : kAppTextLanguages) {
        std::map<int, std::string> texts;
        for (const char* file : {"Langstrings.INI", "Langstrings2.INI"}) {
            CVoskRCPtr<CVoskIniFile> ini;
            CVoskIniFileSystem::OpenRef(ini, (std::string("data/text/") + language + "/" + file).c_str());
            ASSERT_TRUE(ini.IsValid()) << language << " " << file;
            if (const CVoskIniSection* section = ini->FindSection("TEXT"))
                for (std::uint32_t e = 0; e < section->GetEntryCount(); ++e)
                    texts.emplace(std::atoi(section->GetEntryAt(e)->GetKey().GetChars()),
                                  section->GetEntryAt(e)->GetValue().GetChars());
        }
        for (std::size_t i = 0; i < items.size(); ++i)
            EXPECT_EQ(texts[items[i]], texts[2034 + static_cast<int>(i)])
                << language << ": extras item " << i << " (text " << items[i]
                << ") and the title of its screen";
    }
}

} // namespace
