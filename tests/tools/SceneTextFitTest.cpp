// The demo data set's texts laid out in their boxes as the game lays them
// out, in every language the set holds: the race HUD's labels and times in
// the one- and two-player overlays, and the race outcome's lines, each stay
// inside the box the scene gives them (a label wider than its box runs into
// the value beside it or off its panel).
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
#include "menu/framework/text/VoskMenuTextGenerator.h"
#include "menu/hud/AppOverlayControllerIndicators.h"

#include <gtest/gtest.h>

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

    // Each box of the scene, laid out with each of its texts in each
    // language: every drawn letter inside the box.
    void ExpectTextsFit(const char* scene, const std::vector<SBox>& boxes)
    {
        NiStream stream;
        ASSERT_TRUE(stream.Load((std::string("file:") + scene).c_str())) << scene;
        NiNode* root = NiDynamicCast<NiNode>(stream.GetObjectAt(0));
        ASSERT_NE(root, nullptr) << scene;
        // The boxes' generators on their placeholders, as the scene's
        // texts take them (a built text replaces the placeholder's corners).
        std::vector<CVoskRCPtr<CVoskMenuTextGenerator>> generators;
        for (const SBox& box : boxes) {
            NiNode* node = FindNodeByName(root, box.node);
            ASSERT_NE(node, nullptr) << scene << ": no " << box.node;
            CVoskIniStringReader reader(GetNodeUserText(node));
            CVoskIniFile ini{VoskString(box.node)};
            ASSERT_TRUE(ini.Parse(reader)) << scene << " " << box.node;
            generators.push_back(new CVoskMenuTextGenerator(VoskString(box.node)));
            generators.back()->ReadSettings(ini.GetSection("Properties"), &fonts);
            generators.back()->AttachToNode(node);
            ASSERT_NE(generators.back()->GetShape(), nullptr) << scene << " " << box.node;
        }
        for (const char* language : {"english", "german", "dutch", "french"}) {
            CVoskRCPtr<CVoskIniFile> strings;
            CVoskIniFileSystem::GetFile(strings,
                                        (std::string("data/text/") + language + "/Langstrings.INI").c_str());
            ASSERT_TRUE(strings.IsValid()) << language;
            CVoskLanguage::GetInstance().Clear();
            CVoskLanguage::GetInstance().Load(*strings);
            for (std::size_t i = 0; i < boxes.size(); ++i)
                for (const ShownText& text : boxes[i].texts)
                    ExpectFits(*generators[i], text, std::string(scene) + " " + language);
        }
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
        // A letter may stand a kerning's hair outside.
        const float slack = 0.01f * generator.GetLineHeight();
        for (std::uint32_t i = 0; i < 4 * generator.GetQuadCount(); ++i) {
            const NiPoint3 d = corners[i] - generator.GetOrigin();
            const float across = d.Dot(generator.GetRightAxis()), down = d.Dot(generator.GetDownAxis());
            if (across < -slack || across > generator.GetBoxWidth() + slack || down < -slack ||
                down > generator.GetBoxHeight() + slack) {
                ADD_FAILURE() << where << ": \"" << shown << "\" runs out of "
                              << generator.GetOwnerName().GetChars() << " (" << across << ", " << down
                              << " in a box of " << generator.GetBoxWidth() << " by "
                              << generator.GetBoxHeight() << ")";
                return;
            }
        }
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

} // namespace scene_text_fit
