// The demo data set's texts laid out in their boxes as the game lays them
// out, in every language the set holds: the race HUD's labels and times in
// the one- and two-player overlays, the race outcome's lines and every
// caption a menu scene names by text id, each stay inside the box the scene
// gives them (a label wider than its box runs into the value beside it or
// off its panel).
#include "DataSet.h"
#include "DataSetFixture.h"
#include "OverlayMaker.h"
#include "menus/MainMenuScene.h"
#include "menus/MenuCaptions.h"

#include "app/frame/VoskNiEngineServices.h"
#include "app/scene/VoskNiSceneUtils.h"
#include "app/scene/VoskNiTextureCache.h"
#include "app/text/VoskNiFont.h"
#include "engine/NiEngineRegistration.h"
#include "engine/core/NiStream.h"
#include "engine/core/NiTextureFileMap.h"
#include "engine/geometry/NiTriShape.h"
#include "engine/render/NiCamera.h"
#include "foundation/VoskIniFile.h"
#include "foundation/VoskIniFileReader.h"
#include "foundation/VoskIniFileSystem.h"
#include "foundation/VoskLanguage.h"
#include "menu/framework/VoskMenuNode.h"
#include "menu/framework/text/VoskMenuTextGenerator.h"
#include "menu/game/AppMenuTexts.h"
#include "menu/hud/AppOverlayControllerIndicators.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>
#include <set>
#include <sstream>
#include <string>
#include <variant>
#include <vector>

// Named: the unity build joins this file with the other data-set tests.
namespace scene_text_fit {

// A text a box may show: fixed, a language text by id, or one the screen
// puts together from the language's texts (made once the language is read).
using ComposedText = std::function<VoskString()>;
using ShownText = std::variant<const char*, std::int32_t, ComposedText>;

// A box: a label's node, or a carousel's node and its text place.
struct SBox {
    const char* node;
    std::vector<ShownText> texts;
    const char* place = nullptr;
};

// The texts of the race outcome's lines (one player and each of two).
const std::vector<ShownText> kOutcomes = {3014, 3015, 3016, 3035, 3036, 3037, 3045,
                                          3019, 3020, 1009, 1040, 3069, 30017};

using Hud = CAppOverlayControllerIndicators;
namespace caption = content::caption;

// The HUD's labels and signs with every text the race gives them, and the
// times at their widest.
const std::vector<SBox> kHudBoxes = {
    {"LapLabel", {caption::kHudLap}},
    {"CurrentTimeLabel", {caption::kHudTime, 1018}},
    {"CurrentTime", {"88:88:88"}},
    {"LastTimeLabel", {caption::kHudLast}},
    {"LastTime", {"88:88:88"}},
    {"BestTimeLabel", {30006, 30027}},
    {"BestTime", {"88:88:88"}},
    {"PositionLabel", {caption::kHudPosition}},
    {"AmountOfMoneyLabel", {caption::kHudMoney}},
    {"TurboText", {caption::kHudTurbo}},
    {"DamageText", {caption::kHudDamage}},
    {"SpeedTypeText", {30012, 30013}},
    {"Remark", {Hud::kTextLapRefusedWrongWay, Hud::kTextLapRefusedCheckpoint}},
    {"WrongWayText", {caption::kHudWrongWay}},
    {"SignGO", {caption::kHudGo}},
};

// A generator on a scene's text place with the texts it shows.
struct SPlaced {
    CVoskRCPtr<CVoskMenuTextGenerator> generator;
    std::vector<ShownText> texts;
    std::string where;
};

class SceneTextFitTest : public DemoDataSetTest {
protected:
    void SetUp() override
    {
        DemoDataSetTest::SetUp();
        NiRegisterEngineClasses();
        ASSERT_NE(fonts.GetOrLoadFont("deffont.ini", &services), nullptr);
    }
    void TearDown() override
    {
        CVoskLanguage::GetInstance().Clear();
        fonts.ReleaseFonts();
        services.m_spCache = nullptr;
        NiPurgeTextureFileMap(true);
        CVoskIniFileSystem::PurgeUnused();
        DemoDataSetTest::TearDown();
    }

    // A text generator over a node's placeholder, with the settings of the
    // node that names them (a control's text node takes its control's).
    CVoskRCPtr<CVoskMenuTextGenerator> MakeGenerator(NiAVObject* settings, NiAVObject* place,
                                                     const std::string& where)
    {
        CVoskIniStringReader reader(GetNodeUserText(settings));
        CVoskIniFile ini{VoskString(settings->GetName())};
        EXPECT_TRUE(ini.Parse(reader)) << where;
        CVoskRCPtr<CVoskMenuTextGenerator> generator =
            new CVoskMenuTextGenerator(VoskString(settings->GetName()));
        generator->ReadSettings(ini.GetSection("Properties"), &fonts);
        generator->AttachToNode(place);
        EXPECT_NE(generator->GetShape(), nullptr) << where;
        return generator;
    }

    // Each placed text, laid out with each of its texts in each language
    // (both of a language's text files): every drawn letter inside its box.
    void ExpectFitInEveryLanguage(const std::vector<SPlaced>& placed)
    {
        for (const char* language : {"english", "german", "dutch", "french"}) {
            CVoskLanguage::GetInstance().Clear();
            for (const char* file : {"Langstrings.INI", "Langstrings2.INI"}) {
                CVoskRCPtr<CVoskIniFile> strings;
                CVoskIniFileSystem::GetFile(strings,
                                            (std::string("data/text/") + language + "/" + file).c_str());
                ASSERT_TRUE(strings.IsValid()) << language << " " << file;
                CVoskLanguage::GetInstance().Load(*strings);
            }
            for (const SPlaced& p : placed)
                for (const ShownText& text : p.texts)
                    ExpectFits(*p.generator, text, p.where + " " + language);
        }
    }

    // Each box of the scene, laid out with each of its texts in each
    // language.
    void ExpectTextsFit(const char* scene, const std::vector<SBox>& boxes)
    {
        NiStream stream;
        ASSERT_TRUE(stream.Load((std::string("file:") + scene).c_str())) << scene;
        NiNode* root = NiDynamicCast<NiNode>(stream.GetObjectAt(0));
        ASSERT_NE(root, nullptr) << scene;
        // The boxes' generators on their placeholders, as the scene's
        // texts take them (a built text replaces the placeholder's corners).
        std::vector<SPlaced> placed;
        for (const SBox& box : boxes) {
            NiNode* node = FindNodeByName(root, box.node);
            ASSERT_NE(node, nullptr) << scene << ": no " << box.node;
            const std::string where = std::string(scene) + " " + box.node;
            NiAVObject* place = box.place ? FindNodeByName(node, box.place) : node;
            ASSERT_NE(place, nullptr) << where << ": no " << box.place;
            placed.push_back({MakeGenerator(node, place, where), box.texts, where});
            ASSERT_NE(placed.back().generator->GetShape(), nullptr);
        }
        ExpectFitInEveryLanguage(placed);
    }

    static void ExpectFits(CVoskMenuTextGenerator& generator, const ShownText& text, const std::string& where)
    {
        // The same id set again is not looked up again: going through no id
        // first makes the build take the language's text.
        generator.SetTextID(-1);
        if (const auto* fixed = std::get_if<const char*>(&text))
            generator.SetText(VoskString(*fixed));
        else if (const auto* composed = std::get_if<ComposedText>(&text))
            generator.SetText((*composed)());
        else
            generator.SetTextID(std::get<std::int32_t>(text));
        generator.BuildText();
        const std::string shown = generator.GetShownText().GetChars();
        const NiPoint3* corners = generator.GetShape()->GetModelData()->GetVertices();
        // The drawn letters' extent; a letter may stand a kerning's hair
        // outside the box.
        const float slack = 0.01f * generator.GetLineHeight();
        float left = 0.0f, right = 0.0f, top = 0.0f, bottom = 0.0f;
        for (std::uint32_t i = 0; i < 4 * generator.GetQuadCount(); ++i) {
            const NiPoint3 d = corners[i] - generator.GetOrigin();
            const float across = d.Dot(generator.GetRightAxis()), down = d.Dot(generator.GetDownAxis());
            left = i ? std::min(left, across) : across;
            right = i ? std::max(right, across) : across;
            top = i ? std::min(top, down) : down;
            bottom = i ? std::max(bottom, down) : down;
        }
        if (generator.GetQuadCount() && (left < -slack || right > generator.GetBoxWidth() + slack ||
                                         top < -slack || bottom > generator.GetBoxHeight() + slack))
            ADD_FAILURE() << where << ": \"" << shown << "\" runs out of "
                          << generator.GetOwnerName().GetChars() << " (drawn from " << left << ", " << top
                          << " to " << right << ", " << bottom << " in a box of " << generator.GetBoxWidth()
                          << " by " << generator.GetBoxHeight() << ")";
    }

    DataSetFontServices services;
    CVoskNiFontMgr fonts;
};

TEST_F(SceneTextFitTest, HudTextsStayInTheirBoxesInEveryLanguage)
{
    ExpectTextsFit("data/nif/Overlay.nif", kHudBoxes);
    ExpectTextsFit("data/nif/Overlay2.nif", kHudBoxes);
}

// The rear-view mirror's frame on the whole screen, in pixels of the
// overlay's 640 by 480 view (the race draws it from 0.3225 to 0.7775 of the
// width, down to 0.196 of the height): no element of the one-player HUD
// stands under it.
TEST(OverlayLayoutTest, NothingOfTheOnePlayerHudStandsUnderTheMirror)
{
    const content::OverlayBox mirror{206.4f, 0.0f, 497.6f, 94.1f};
    for (const content::OverlayPlace& place : content::OverlayPlaces()) {
        const content::OverlayBox& box = place.whole;
        EXPECT_TRUE(box.x1 <= mirror.x0 || box.x0 >= mirror.x1 || box.y0 >= mirror.y1) << place.entity;
    }
}

// The main menu's rows come towards the camera while focussed: the focussed
// row stays clear of the screen's sides by a margin (here 4% of the width
// each side, as the screen's x from -1 to 1 within 0.92).
TEST(MainMenuLayoutTest, AFocussedRowStaysClearOfTheScreensSides)
{
    // The scene's keys are of the engine's registered kinds.
    NiRegisterEngineClasses();
    NiPointer<NiNode> root = content::MainMenuScene();
    // The focussed pose: the rows' animation past its focussed key.
    root->Update(1.0f);
    auto* camera = NiDynamicCast<NiCamera>(FindObjectByName(root, "MenuCamera", 0));
    ASSERT_NE(camera, nullptr);
    const NiPoint3 eye = camera->GetWorldTranslate();
    const float right = camera->GetFrustum().m_fRight;
    int rows = 0;
    for (const char* name : {"CrsSinglePlayer", "CrsMultiPlayer", "CrsOptions", "CrsExtras"}) {
        NiNode* row = NiDynamicCast<NiNode>(FindNodeByName(root, name));
        ASSERT_NE(row, nullptr) << name;
        auto* face = NiDynamicCast<NiTriShape>(FindObjectByName(row, "Face", 0));
        ASSERT_NE(face, nullptr) << name;
        ++rows;
        const NiPoint3* corners = face->GetModelData()->GetVertices();
        for (unsigned int i = 0; i < face->GetModelData()->GetVertexCount(); ++i) {
            const NiPoint3 p = face->GetWorldTransform() * corners[i];
            const float depth = p.y - eye.y;
            ASSERT_GT(depth, 0.0f) << name;
            EXPECT_LE(std::abs((p.x - eye.x) / (depth * right)), 0.92f) << name << " corner " << i;
        }
    }
    EXPECT_EQ(rows, 4);
}

TEST_F(SceneTextFitTest, RaceOutcomesStayInTheirBoxesInEveryLanguage)
{
    ExpectTextsFit(
        "data/menu/ScrFinishRace.nif",
        {{"LblSinglePlayer", kOutcomes}, {"LblMultiPlayer1", kOutcomes}, {"LblMultiPlayer2", kOutcomes}});
}

// Every label and text node of a game screen that names its text by id,
// and every item of a text carousel in the carousel's text place.
TEST_F(SceneTextFitTest, MenuCaptionsStayInTheirBoxesInEveryLanguage)
{
    std::vector<SPlaced> placed;
    // The scenes stay loaded while their generators lay texts out.
    std::vector<NiPointer<NiObject>> scenes;
    for (const std::string& file : content::ListDataFiles(".")) {
        if (!IsGameMenuScene(file))
            continue;
        NiStream stream;
        ASSERT_TRUE(stream.Load(("file:" + file).c_str())) << file;
        NiNode* root = stream.GetObjectCount() ? NiDynamicCast<NiNode>(stream.GetObjectAt(0)) : nullptr;
        if (!root)
            continue; // a picture
        scenes.push_back(root);
        WalkScene(root, [&](NiAVObject* node) {
            CVoskRCPtr<CVoskIniFile> ini(VoskMakeMenuNodeIni(node));
            const CVoskIniSection* general = ini->FindSection("General");
            const std::string type = general ? general->GetString("Type", "").GetChars() : "";
            const CVoskIniSection* properties = ini->FindSection("Properties");
            if (!properties)
                return;
            const std::string where = file + " " + node->GetName();
            std::vector<ShownText> texts;
            if (type == "ControlLabel" || type == "Text") {
                const std::int32_t id = properties->GetInt("TextID", -1);
                if (id != -1)
                    texts.push_back(id);
                if (!texts.empty())
                    placed.push_back({MakeGenerator(node, node, where), texts, where});
            } else if (type == "ControlCarouselText") {
                for (std::int32_t i = 0; i < properties->GetInt("ItemCount", 0); ++i) {
                    const std::int32_t id = properties->GetInt(("TextID" + std::to_string(i)).c_str(), -1);
                    if (id != -1)
                        texts.push_back(id);
                }
                NiAVObject* place = FindNodeByName(node, properties->GetString("TextNode", "").GetChars());
                if (!texts.empty() && place)
                    placed.push_back({MakeGenerator(node, place, where), texts, where});
            }
        });
    }
    EXPECT_GT(placed.size(), 50u);
    ExpectFitInEveryLanguage(placed);
}

// Labels whose texts the screens set by id: the cups' locked mark, the
// league's verdicts and the car screen's titles.
TEST_F(SceneTextFitTest, TextsTheScreensSetStayInTheirBoxesInEveryLanguage)
{
    ExpectTextsFit("data/menu/ScrChampionship.nif", {{"LblChampionship1Locked", {caption::kLocked}}});
    ExpectTextsFit("data/menu/PupCompleted.nif", {{"LblCompleted", {3024, 3030, 3052, 3053, 3070}}});
    ExpectTextsFit("data/menu/ScrSelectCar.nif", {{"LblSelectCarTitle", {2701, 2706, 2707}}});
}

// The ids a table of the data set lists under the key in its records (a
// list key gives each of its ids).
std::vector<ShownText> TableIds(const char* table, const char* key)
{
    CVoskRCPtr<CVoskIniFile> file;
    CVoskIniFileSystem::GetFile(file, (std::string("data/Common/") + table + ".ini").c_str());
    std::vector<ShownText> ids;
    EXPECT_TRUE(file.IsValid()) << table;
    if (!file.IsValid())
        return ids;
    std::set<std::int32_t> seen;
    for (std::uint32_t i = 0; i < file->GetSectionCount(); ++i) {
        std::stringstream list(file->GetSectionAt(i)->GetString(key, "").GetChars());
        for (std::string id; std::getline(list, id, ',');)
            if (!id.empty() && seen.insert(std::stoi(id)).second)
                ids.emplace_back(std::in_place_type<std::int32_t>, std::stoi(id));
    }
    return ids;
}

// Each id's text put into a format of the tables by the screen.
std::vector<ShownText> EachFormatted(const std::vector<ShownText>& ids,
                                     const std::function<VoskString(const VoskString&)>& format)
{
    std::vector<ShownText> texts;
    for (const ShownText& id : ids)
        texts.push_back(ComposedText([format, id] { return format(GetText(std::get<std::int32_t>(id))); }));
    return texts;
}

std::vector<ShownText> Joined(std::vector<ShownText> a, const std::vector<ShownText>& b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// The race's loading screen: what loads, for a single race and a league
// race of every play mode, with the widest numbers and times.
TEST_F(SceneTextFitTest, LoadingScreenLinesStayInTheirBoxesInEveryLanguage)
{
    const std::vector<ShownText> trackNames = TableIds("Track", "TextIdName");
    const std::vector<ShownText> cups = TableIds("Championship", "NameId");
    ASSERT_FALSE(trackNames.empty());
    ASSERT_FALSE(cups.empty());
    const auto text = [](std::int32_t id) { return GetText(id); };
    const auto withTime = [text](std::int32_t id) {
        return ComposedText([text, id] { return text(id) + " " + FormatRaceTime(5999.99f); });
    };
    std::vector<ShownText> info = {withTime(3062), withTime(3075)};
    for (std::int32_t place = 3015; place <= 3018; ++place)
        for (std::int32_t target = 3063; target <= 3066; ++target)
            info.push_back(ComposedText([text, place, target] {
                return text(3060) + " " + text(place) + "~" + text(3061) + " " + text(target);
            }));
    ExpectTextsFit(
        "data/menu/ScrLoadMenu.nif",
        {{"LblChampionship", Joined({2025, 2026, 2027, 2037}, EachFormatted(cups,
                                                                            [](const VoskString& cup) {
                                                                                return FormatMenuText(
                                                                                    3046, cup.GetChars(), 99);
                                                                            }))},
         {"LblRace", {ComposedText([text] { return text(2028) + " 99"; }), 2032, ComposedText([] {
                          return FormatMenuText(3047, 99, 99);
                      })}},
         {"LblTrack", Joined(trackNames, EachFormatted(trackNames,
                                                       [](const VoskString& track) {
                                                           return FormatMenuText(3074, track.GetChars());
                                                       }))},
         {"LblInfo", info},
         {"LblLoadTitle", {2040}},
         {"LblLoading", {2023, 2041}}});
}

// The results' headers of a league race: the cup and league, the race of
// the league and the track.
TEST_F(SceneTextFitTest, ResultsHeadersStayInTheirBoxesInEveryLanguage)
{
    const std::vector<ShownText> trackNames = TableIds("Track", "TextIdName");
    const std::vector<SBox> headers = {
        {"LblChampionship",
         EachFormatted(TableIds("Championship", "NameId"),
                       [](const VoskString& cup) { return FormatMenuText(3046, cup.GetChars(), 99); })},
        // A league's races count in one digit.
        {"LblRace", {ComposedText([] { return FormatMenuText(3047, 9, 9); })}},
        {"LblTrack", EachFormatted(trackNames, [](const VoskString& track) {
             return FormatMenuText(3074, track.GetChars());
         })}};
    ExpectTextsFit("data/menu/ScrRaceResults.nif", headers);
    ExpectTextsFit("data/menu/ScrLeagueResults.nif", headers);
}

// The extras: the lists' titles, each entry's title in the list and over
// its pictures, and every page of text shown over a picture.
TEST_F(SceneTextFitTest, MediaTitlesAndPagesStayInTheirBoxesInEveryLanguage)
{
    const std::vector<ShownText> entries =
        Joined(TableIds("ThumbnailPicture", "TitleID"), TableIds("ThumbnailMovie", "TitleID"));
    ASSERT_FALSE(entries.empty());
    ExpectTextsFit("data/menu/ScrSelectMedia.nif",
                   {{"LblSelectMediaTitle", {2034, 2035, 2036}}, {"CrsSelectMedia", entries, "TxtValue"}});
    ExpectTextsFit("data/menu/ScrMediaView.nif",
                   {{"LblMediaViewTitle", TableIds("ThumbnailPicture", "TitleID")},
                    {"LblInfo", TableIds("Picture", "InformationList")}});
}

// Lines of information the after-race and league screens fill in: the
// leagues' numbers and descriptions, the name entry's prompts, what a win
// unlocks and the cups' names.
TEST_F(SceneTextFitTest, InformationLinesStayInTheirBoxesInEveryLanguage)
{
    ExpectTextsFit("data/menu/ScrLeague.nif", {{"LblLeagueInfo", {2635, 2636, 2637, 2638}},
                                               {"LblInfo", TableIds("League", "DescriptionID")}});
    ExpectTextsFit("data/menu/EdtSelectionName.nif", {{"LblInfo", {3054, 3055, 3056}}});
    ExpectTextsFit("data/menu/ScrUnlock.nif",
                   {{"LblInfo", Joined({3028, 3034, 3052, 3053, 3070}, TableIds("Championship", "NameId"))},
                    {"LblName", TableIds("Track", "TextIdName")}});
}

// The memory card's messages in its pop-up in every language, with the saved
// game's names, a folder under the home folder and the names of files kept
// aside filled in as the window fills them.
TEST_F(SceneTextFitTest, MemoryCardMessagesStayInTheirBoxInEveryLanguage)
{
    NiStream stream;
    ASSERT_TRUE(stream.Load("file:data/menu/PupMemoryCard.nif"));
    NiNode* root = NiDynamicCast<NiNode>(stream.GetObjectAt(0));
    ASSERT_NE(root, nullptr);
    NiNode* label = FindNodeByName(root, "LblInfo");
    ASSERT_NE(label, nullptr);
    CVoskRCPtr<CVoskMenuTextGenerator> generator = MakeGenerator(label, label, "PupMemoryCard.nif LblInfo");
    ASSERT_NE(generator->GetShape(), nullptr);
    const std::pair<const char*, const char*> tokens[] = {{"#NAME_OF_GAME#", "SaveGame.dat"},
                                                          {"#BACKUP_OF_GAME#", "SaveGame.bak"},
                                                          {"#FOLDER_OF_GAME#", "$HOME/.config/korvu04"},
                                                          {"#BACKUP_KEPT_AS#", "SaveGame.unread12.bak"},
                                                          {"#KEPT_AS#", "SaveGame.unread12.dat"},
                                                          {"#SIZE_OF_SAVEGAME#", "64"},
                                                          {"#NUMBER_OF_SLOT#", "1"}};
    for (const char* language : {"english", "german", "dutch", "french"}) {
        CVoskLanguage::GetInstance().Clear();
        CVoskRCPtr<CVoskIniFile> strings;
        CVoskIniFileSystem::GetFile(strings,
                                    (std::string("data/text/") + language + "/MCStrings.INI").c_str());
        ASSERT_TRUE(strings.IsValid()) << language;
        CVoskLanguage::GetInstance().Load(*strings);
        for (std::int32_t id : {201, 202, 301, 309, 311, 312, 313, 401, 402, 403, 406,
                                407, 408, 409, 410, 411, 412, 413, 601, 803, 806, 807}) {
            std::string text = CVoskLanguage::GetInstance().GetText(id).GetChars();
            ASSERT_FALSE(text.empty()) << language << " " << id;
            for (const auto& [token, value] : tokens)
                for (std::size_t at = text.find(token); at != std::string::npos; at = text.find(token, at))
                    text.replace(at, std::strlen(token), value);
            EXPECT_EQ(text.find('#'), std::string::npos) << language << " " << id << ": " << text;
            ExpectFits(*generator, text.c_str(), std::string("PupMemoryCard.nif LblInfo ") + language);
        }
    }
}

} // namespace scene_text_fit
