// The demo data set's texts laid out in their boxes as the game lays them
// out, in every language the set holds: the race HUD's labels and times in
// the one- and two-player overlays, the race outcome's lines and every
// caption a menu scene names by text id, each stay inside the box the scene
// gives them (a label wider than its box runs into the value beside it or
// off its panel).
#include "DataSet.h"
#include "DataSetFixture.h"
#include "OverlayMaker.h"
#include "menus/MenuCaptions.h"

#include "app/frame/VoskNiEngineServices.h"
#include "app/scene/VoskNiSceneUtils.h"
#include "app/scene/VoskNiTextureCache.h"
#include "app/text/VoskNiFont.h"
#include "engine/NiEngineRegistration.h"
#include "engine/core/NiStream.h"
#include "engine/core/NiTextureFileMap.h"
#include "engine/geometry/NiTriShape.h"
#include "foundation/VoskIniFile.h"
#include "foundation/VoskIniFileReader.h"
#include "foundation/VoskIniFileSystem.h"
#include "foundation/VoskLanguage.h"
#include "menu/framework/VoskMenuNode.h"
#include "menu/framework/text/VoskMenuTextGenerator.h"
#include "menu/hud/AppOverlayControllerIndicators.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <variant>
#include <vector>

// Named: the unity build joins this file with the other data-set tests.
namespace scene_text_fit {

// A text a box may show: fixed, or a language text by id.
using ShownText = std::variant<const char*, std::int32_t>;

struct SBox {
    const char* node;
    std::vector<ShownText> texts;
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
            placed.push_back({MakeGenerator(node, node, where), box.texts, where});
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

} // namespace scene_text_fit
