// Overlay elements: blinking, animation poses, the glow and the entity name,
// on elements built by their types from annotated nodes.
#include "menu/hud/OverlayElement.h"

#include "engine/scene/NiNode.h"
#include "menu/hud/HudTestSupport.h"

#include <gtest/gtest.h>

#include <limits>

using namespace hud_test;

namespace {

class OverlayElementTest : public ::testing::Test {
protected:
    OverlayElementTest()
    {
        level->RegisterGameObjectType(animable);
        level->RegisterGameObjectType(text);
    }
    template <class T>
    T* Make(CVGOOverlayElementType* type, NiNode* node)
    {
        CVoskRCPtr<CVoskIniFile> ini(VoskMakeMenuNodeIni(node));
        return static_cast<T*>(type->Create(node, ini.Get(), level.Get(), nullptr));
    }
    CVGOOverlayElementAnimable* Animable(const char* entity = "Speed")
    {
        return Make<CVGOOverlayElementAnimable>(animable,
                                                ElementNode("OverlayElementAnimable", entity, root));
    }
    CVGOOverlayElementAnimableText* Text(const char* entity = "CurrentPosition")
    {
        return Make<CVGOOverlayElementAnimableText>(
            text, ElementNode("OverlayElementAnimableText", entity, root, "Text=7\r\n"));
    }
    static void At(CVGOOverlayElement* element, float time)
    {
        element->Update(level_test::Frame(nullptr, time));
    }
    static float X(CVGOOverlayElement* element) { return element->GetNode()->GetTranslate().x; }

    NiPointer<NiNode> root = MakeNode("Scene Root");
    CVoskRCPtr<CVoskGameLevel> level = level_test::MakeLevel(root);
    CVGOOverlayElementAnimableType* animable = new CVGOOverlayElementAnimableType;
    CVGOOverlayElementAnimableTextType* text = new CVGOOverlayElementAnimableTextType;
};

} // namespace

// Built from its node: named "<node>_<count>", its entity from the node's
// properties ("None", added, without one), its first animation's range, the
// text element's text from the same section.
TEST_F(OverlayElementTest, TypesBuildNamedElementsFromTheirNodes)
{
    CVGOOverlayElementAnimable* speed = Animable("Speed");
    ASSERT_NE(speed, nullptr);
    EXPECT_STREQ(speed->GetName().GetChars(), "Speed_0");
    EXPECT_STREQ(speed->GetEntityName().GetChars(), "Speed");
    EXPECT_EQ(speed->GetAnimationStart(), 0.0f);
    EXPECT_FLOAT_EQ(speed->GetAnimationRange(), 1.0f);
    EXPECT_EQ(speed->GetLevel(), level.Get());
    EXPECT_EQ(VoskMenuCast<CVGOOverlayElementAnimableText>(speed), nullptr);

    CVGOOverlayElementAnimableText* place = Text("CurrentPosition");
    EXPECT_STREQ(place->GetEntityName().GetChars(), "CurrentPosition");
    EXPECT_STREQ(place->GetShownText().GetChars(), "7");
    EXPECT_NE(VoskMenuCast<CVGOOverlayElementAnimable>(place), nullptr);

    NiNode* bare = ElementNode("OverlayElementAnimable", "", root);
    CVoskRCPtr<CVoskIniFile> ini(VoskMakeMenuNodeIni(bare));
    auto* unnamed = static_cast<CVGOOverlayElement*>(animable->Create(bare, ini.Get(), level.Get(), nullptr));
    EXPECT_STREQ(unnamed->GetEntityName().GetChars(), "None");
    EXPECT_STREQ(ini->GetString("Properties", "OverlayEntity", "").GetChars(), "None");
}

// A period of 1 s, twice, from t = 10: lit for the first half of each
// period, then lit for good; a negative count blinks until cleared; a hidden
// element stays hidden.
TEST_F(OverlayElementTest, BlinksByHalfPeriodsForItsCount)
{
    CVGOOverlayElementAnimable* sign = Animable("WrongWay");
    sign->m_bBlinking = true;
    sign->m_fBlinkPeriod = 1.0f;
    sign->m_iBlinkCount = 2;
    sign->m_bRestartBlink = true;
    const struct {
        float time;
        bool shown;
    } twice[] = {{10.0f, true}, {10.25f, true}, {10.5f, true},  {10.75f, false},
                 {11.0f, true}, {11.5f, true},  {11.6f, false}, {11.99f, false},
                 {12.0f, true}, {12.75f, true}, {30.75f, true}};
    for (const auto& c : twice) {
        At(sign, c.time);
        EXPECT_EQ(sign->IsShownNow(), c.shown) << c.time;
        EXPECT_FALSE(sign->m_bRestartBlink);
    }
    sign->m_iBlinkCount = -1;
    At(sign, 30.75f);
    EXPECT_FALSE(sign->IsShownNow()) << "without end, still blinking";
    At(sign, 31.25f);
    EXPECT_TRUE(sign->IsShownNow());
    sign->m_bBlinking = false;
    At(sign, 31.75f);
    EXPECT_TRUE(sign->IsShownNow());
    sign->m_bVisible = false;
    At(sign, 31.25f);
    EXPECT_FALSE(sign->IsShownNow());
    // A period of 0 or not a number neither divides by zero nor hangs.
    sign->m_bVisible = true;
    sign->m_bBlinking = true;
    for (float period : {0.0f, std::numeric_limits<float>::quiet_NaN(), -1.0f}) {
        sign->m_fBlinkPeriod = period;
        At(sign, 40.0f);
    }
}

// The pose follows the value, held to the animation's ends; not a number
// poses the start; an element without animation poses time 0.
TEST_F(OverlayElementTest, AnimationPositionPosesWithinTheAnimation)
{
    CVGOOverlayElementAnimable* bar = Animable("Turbo");
    const struct {
        float value;
        float x;
    } cases[] = {{0.5f, 0.5f},
                 {1.7f, 1.0f},
                 {-0.2f, 0.0f},
                 {0.25f, 0.25f},
                 {std::numeric_limits<float>::quiet_NaN(), 0.0f},
                 {std::numeric_limits<float>::infinity(), 1.0f}};
    for (const auto& c : cases) {
        bar->SetAnimationPosition(c.value);
        EXPECT_FLOAT_EQ(X(bar), c.x) << c.value;
    }
    NiNode* still = MakeNode("Still", "[General]\r\nType=OverlayElementAnimable\r\n", root);
    hud_test::MoveAlongX(still);
    CVoskRCPtr<CVoskIniFile> ini(VoskMakeMenuNodeIni(still));
    auto* unanimated =
        static_cast<CVGOOverlayElementAnimable*>(animable->Create(still, ini.Get(), level.Get(), nullptr));
    unanimated->SetAnimationPosition(0.8f);
    EXPECT_EQ(unanimated->GetAnimationRange(), 0.0f);
    EXPECT_EQ(X(unanimated), 0.0f);
}

// A glow of one run over 1 s sweeps the animation once and rests at its
// start; the element's blinking still applies.
TEST_F(OverlayElementTest, AGlowSweepsItsCountAndRestsAtTheStart)
{
    CVGOOverlayElementAnimableText* place = Text();
    place->m_bGlowing = true;
    place->m_fGlowPeriod = 1.0f;
    place->m_iGlowCount = 1;
    place->m_bRestartGlow = true;
    const struct {
        float time;
        float x;
    } sweep[] = {{5.0f, 0.0f}, {5.25f, 0.25f}, {5.5f, 0.5f}, {5.9f, 0.9f}, {6.0f, 0.0f}, {6.5f, 0.0f}};
    for (const auto& c : sweep) {
        At(place, c.time);
        EXPECT_NEAR(X(place), c.x, 1e-4f) << c.time;
    }
    EXPECT_FALSE(place->m_bGlowing);
}

// Only a changed text is rebuilt; a text id shows the language's text.
TEST_F(OverlayElementTest, TextsChangeThroughTheGenerator)
{
    CVGOOverlayElementAnimableText* speed = Text("SpeedText");
    speed->SetText(VoskString("120"));
    EXPECT_STREQ(speed->GetShownText().GetChars(), "120");
    EXPECT_FALSE(speed->GetGenerator().IsTextDirty());
    speed->SetText(VoskString("120"));
    EXPECT_FALSE(speed->GetGenerator().IsTextDirty());
    speed->SetTextID(1018);
    EXPECT_EQ(speed->GetGenerator().GetSettings().iTextId, 1018);
    speed->SetText(VoskString("121"));
    EXPECT_EQ(speed->GetGenerator().GetSettings().iTextId, -1);
    EXPECT_STREQ(speed->GetShownText().GetChars(), "121");
}

// An element whose node has gone ignores its update and its poses.
TEST_F(OverlayElementTest, WithoutItsNodeAnElementDoesNothing)
{
    CVGOOverlayElementAnimableText* place = Text();
    place->SetNode(nullptr, 0);
    place->m_bGlowing = true;
    place->m_bBlinking = true;
    At(place, 3.0f);
    place->SetAnimationPosition(0.5f);
    EXPECT_FALSE(place->IsShownNow());
}
