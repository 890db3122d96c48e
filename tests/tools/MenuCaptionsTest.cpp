// The demo data set's menu scenes and race HUD follow the language: every
// text a label, text node or text carousel of a game screen, or a text of
// the HUD's scenes, shows by itself is named by a text id that the English
// and the German tables both hold; what a scene writes out as text is
// numbers, signs, the game's name or a language's own name, never a word of
// one language. The texts the HUD's code gives its labels are in both too.
#include "DataSet.h"
#include "DataSetFixture.h"

#include "engine/core/NiStream.h"
#include "engine/scene/NiNode.h"
#include "foundation/VoskIniFile.h"
#include "menu/framework/VoskMenuNode.h"
#include "menu/hud/AppOverlayControllerIndicators.h"

#include <gtest/gtest.h>

#include <cctype>
#include <cstring>
#include <functional>
#include <set>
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

void Walk(NiAVObject* object, const std::function<void(NiAVObject*)>& visit)
{
    visit(object);
    if (auto* node = NiDynamicCast<NiNode>(object))
        for (unsigned int i = 0; i < node->GetArrayCount(); ++i)
            if (NiAVObject* child = node->GetAt(i))
                Walk(child, visit);
}

class MenuCaptionsTest : public DemoDataSetTest {};

TEST_F(MenuCaptionsTest, EverySceneCaptionIsATextIdOfEachLanguage)
{
    const std::set<int> english = LanguageIds("data/text/english");
    const std::set<int> german = LanguageIds("data/text/german");
    ASSERT_FALSE(english.empty());
    std::set<int> named;
    int scenes = 0;
    for (const std::string& file : content::ListDataFiles(".")) {
        const std::string name = file.substr(file.rfind('/') + 1);
        // The fixture windows of the controls' tests are no game screens.
        const bool hud = file == "data/nif/Overlay.nif" || file == "data/nif/Overlay2.nif";
        if (!hud && (file.rfind("data/menu/", 0) != 0 || file.size() < 4 ||
                     file.compare(file.size() - 4, 4, ".nif") != 0 || name.rfind("ScrFixture", 0) == 0 ||
                     name == "ScrTest.nif"))
            continue;
        NiStream stream;
        ASSERT_TRUE(stream.Load(("file:" + file).c_str())) << file;
        auto* root = stream.GetObjectCount() ? NiDynamicCast<NiAVObject>(stream.GetObjectAt(0)) : nullptr;
        if (!root)
            continue; // a picture
        ++scenes;
        Walk(root, [&](NiAVObject* node) {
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
                    EXPECT_TRUE(id == -1 || english.count(id))
                        << where << ": " << id << " has no English text";
                    EXPECT_TRUE(id == -1 || german.count(id)) << where << ": " << id << " has no German text";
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
         {Hud::kTextLapRefusedWrongWay, Hud::kTextLapRefusedCheckpoint, 1018, 30006, 30012, 30013, 30027}) {
        EXPECT_TRUE(english.count(id)) << "the HUD's " << id << " has no English text";
        EXPECT_TRUE(german.count(id)) << "the HUD's " << id << " has no German text";
    }
}

} // namespace
