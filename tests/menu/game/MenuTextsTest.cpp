// Menu texts: the race and play time formats with their edges and times
// that cannot be shown, the text-id tables, and the two ways of putting a
// text on a label.
#include "menu/framework/MenuTestSupport.h"
#include "menu/framework/controls/VoskMenuControlLabel.h"
#include "menu/framework/text/MenuTextTestSupport.h"
#include "menu/game/AppMenuTexts.h"

#include "foundation/VoskIniFile.h"
#include "foundation/VoskLanguage.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {

using namespace menu_test;

// Checks the functions that turn numbers, times and ids into menu texts, mostly through tables of
// input and expected output. The plain tests call the formatters directly and need no menu. The
// label tests build a real label control from a node and ini text, load a two-entry language
// table, and look at the text the label ends up showing. That table belongs to a process-wide
// language object, so the fixture empties it before and after use.
TEST(MenuTextsTest, NumberFormatsFromTheTables)
{
    // The first %d, %i or %u takes the value and "%%" becomes one percent sign. A lone "%" at the
    // end stays as it is, so "50%" comes back unchanged.
    const struct {
        const char* format;
        const char* shown;
    } cases[] = {
        {"%d%%", "42%"},
        {"Done: %i of 100", "Done: 42 of 100"},
        {"%u %d", "42 %d"},         // one value: the second conversion stays
        {"%s%n%x %d", "%s%n%x 42"}, // other conversions are never read
        {"%", "%"},
        {"50%", "50%"},
        {"", ""},
    };
    for (const auto& c : cases)
        EXPECT_STREQ(FormatTextNumber(VoskString(c.format), 42).GetChars(), c.shown) << c.format;
}

TEST(MenuTextsTest, RaceAndPlayTimes)
{
    const float inf = std::numeric_limits<float>::infinity();
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // Race times read minutes, seconds, hundredths; play times read hours, minutes, seconds.
    // 83.456 gives 01:23:45 and 00:01:23, with the rest cut off, not rounded. Race minutes never
    // carry into hours: 3725 seconds is 62:05:00 as a race time but 01:02:05 as a play time. Zero
    // means no time in a race but is a valid play time. 3.0e7 seconds is 3.0e9 hundredths, more
    // than a signed 32-bit count holds, while its 8333 hours still show.
    const struct {
        float seconds;
        const char* race;
        const char* play;
    } cases[] = {
        {0.0f, "--:--:--", "00:00:00"},
        {0.001f, "00:00:00", "00:00:00"},
        {0.29f, "00:00:29", "00:00:00"},
        {59.999f, "00:59:99", "00:00:59"},
        {60.0f, "01:00:00", "00:01:00"},
        {83.456f, "01:23:45", "00:01:23"},
        {3725.0f, "62:05:00", "01:02:05"},
        {6000.0f, "100:00:00", "01:40:00"},
        {360000.0f, "6000:00:00", "100:00:00"},
        // Times that cannot be shown: never a minus sign or a wrapped count.
        {-1.0f, "--:--:--", "--:--:--"},
        {-0.001f, "--:--:--", "--:--:--"},
        {inf, "--:--:--", "--:--:--"},
        {-inf, "--:--:--", "--:--:--"},
        {nan, "--:--:--", "--:--:--"},
        {3.0e7f, "--:--:--", "8333:20:00"},
        {3.0e9f, "--:--:--", "--:--:--"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.seconds);
        EXPECT_STREQ(FormatRaceTime(c.seconds).GetChars(), c.race);
        EXPECT_STREQ(FormatPlayTime(c.seconds).GetChars(), c.play);
    }
    EXPECT_STREQ(FormatNumber(-42).GetChars(), "-42");
}

TEST(MenuTextsTest, RacerAndPositionTextIds)
{
    // Racers 1 and 2 have ids of their own with two players and share 3012 otherwise. Ids then
    // rise with the racer, from 3038 for 3 to 3041 for 6. The cases 7 and 14 give 999, while 0 and
    // 15 lie outside the range and give -1.
    const struct {
        bool twoPlayers;
        std::int32_t racer;
        std::int32_t id;
    } racers[] = {{false, 1, 3012}, {true, 1, 3043}, {false, 2, 3012}, {true, 2, 3044}, {false, 3, 3038},
                  {true, 6, 3041},  {false, 7, 999}, {true, 14, 999},  {false, 15, -1}, {false, 0, -1}};
    for (const auto& c : racers)
        EXPECT_EQ(GetRacerNameTextId(c.twoPlayers, c.racer), c.id) << c.racer << " " << c.twoPlayers;
    // Indexed by position: 1 to 4 have texts, and both neighbours, 0 and 5, fall back to 999.
    const std::int32_t positions[] = {999, 3015, 3016, 3017, 3018, 999};
    for (std::int32_t position = 0; position < 6; ++position)
        EXPECT_EQ(GetPositionTextId(position), positions[position]) << position;
    // Without game data no track has a name.
    EXPECT_STREQ(GetTrackNameText(1).GetChars(), "");
}

class MenuTextsLabelTest : public menu_test::MenuFixture {
protected:
    MenuTextsLabelTest()
    {
        // The label's type must be registered before the test can find it by name.
        level->RegisterNodeTypes();
        CVoskRCPtr<CVoskIniFile> texts(new CVoskIniFakeFile(VoskString("Langstrings.INI"),
                                                            VoskString("[TEXT]\n1001=Accept\n1002=Back\n")));
        CVoskLanguage::GetInstance().Clear();
        CVoskLanguage::GetInstance().Load(*texts);
    }
    ~MenuTextsLabelTest() override { CVoskLanguage::GetInstance().Clear(); }
};

TEST_F(MenuTextsLabelTest, LabelShowsTheLastTextItWasGiven)
{
    NiNode* node = MakePlaceholderNode("LblInfo", 10.0f, 2.0f, root);
    // The same settings are given twice, once on the node and once as the ini file handed to
    // CreateObject.
    node->AddExtraData(new NiStringExtraData("[General]\nType=ControlLabel\n[Properties]\nVisible=1\n"));
    CVoskRCPtr<CVoskIniFile> ini(new CVoskIniFakeFile(
        VoskString("LblInfo"), VoskString("[General]\nType=ControlLabel\n[Properties]\nVisible=1\n")));
    auto* label = static_cast<CVoskMenuControlLabel*>(
        level->FindType(VoskString("ControlLabel"))->CreateObject(node, ini.Get(), level.Get(), nullptr));
    ASSERT_TRUE(label);
    CVoskRCPtr<CVoskNiFont> font(MakeTextFont());
    label->GetFont().Set(CVoskRCPtr<CVoskNiFont>(font));

    // Id, typed text and id again: a later call has to displace whichever kind came before it.
    SetLabelTextId(label, 1001);
    EXPECT_STREQ(label->GetGenerator().GetShownText().GetChars(), "Accept");
    SetLabelText(label, VoskString("Typed"));
    EXPECT_STREQ(label->GetGenerator().GetShownText().GetChars(), "Typed");
    // -1 stands for no id, so the old id cannot bring "Accept" back over the typed text.
    EXPECT_EQ(label->GetTextId().GetRequested(), -1);
    SetLabelTextId(label, 1002);
    EXPECT_STREQ(label->GetGenerator().GetShownText().GetChars(), "Back");
    EXPECT_STREQ(label->GetText().GetRequested().GetChars(), "");
    // An id the table lacks shows its number, not the old text.
    SetLabelTextId(label, 4711);
    EXPECT_STREQ(label->GetGenerator().GetShownText().GetChars(), "#4711");
    // A missing label is ignored.
    SetLabelTextId(nullptr, 1001);
    SetLabelText(nullptr, VoskString("x"));
}

} // namespace
