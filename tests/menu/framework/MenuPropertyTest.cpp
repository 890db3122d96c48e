// Menu properties: the parse of each kind, the change protocol through a
// control's animation queue, immediate mode and the handler lists.
#include "app/text/VoskNiFont.h"
#include "engine/geometry/NiTriShape.h"
#include "menu/framework/MenuTestSupport.h"
#include "menu/framework/VoskMenuControlField.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using namespace menu_test;

// Loads controls from short text blocks and checks how their properties parse, queue, commit and
// call handlers. The text becomes extra data on a scene node, and the control type makes the
// control from that node. An animated change then moves through three values: the setter writes
// the requested one, the start of the transition the target, and its end the committed one. Step
// supplies the frame time that drives this queue, while immediate mode and unanimated properties
// settle inside the setter.
class MenuPropertyTest : public MenuFixture {
protected:
    MenuPropertyTest() : kindsType(new KindsType(false)) { level->RegisterGameObjectType(kindsType); }

    KindsControl* MakeKinds(const std::string& properties, CVoskMenuControl* parent = nullptr)
    {
        return static_cast<KindsControl*>(
            MakeControl("Kinds", "[Properties]\r\n" + properties, parent, kindsType));
    }
    // Records a handler call by name.
    CVoskMenuEvent* Recorder(CVoskMenuControl* target, const char* what)
    {
        // The lambda keeps the bare pointer and makes a string of it at the call, so the text must
        // outlive the event; the tests pass literals.
        return CVoskMenuEvent::BindCallable(target, [this, what](CVoskMenuControl&, CVoskMenuNode* argument) {
            calls.push_back(what);
            arguments.push_back(argument);
        });
    }

    KindsType* kindsType;
    std::vector<std::string> calls;
    std::vector<CVoskMenuNode*> arguments;
};

TEST_F(MenuPropertyTest, NumbersAndTextsParseAsTheirKindsSay)
{
    struct Case {
        const char* line;
        std::int32_t count;
        float scale;
        NiPoint2 pos;
        NiColorA colour;
    };
    // Scale and Pos are percentages, so 150,-25 gives 1.5 and -0.25. Colour parts are divided by
    // 255 and held to 0..1: 51 gives 0.2 and 300 gives 1. An absent key keeps the constructor's
    // default, but empty or unreadable text gives 0, as do parts missing from a list. Numbers
    // beyond 32 bits stop at the limit: -99999999999 becomes -2147483648, which is -21474836.48 as
    // a scale.
    const Case cases[] = {
        {"Count=12\r\nScale=50\r\nPos=150,-25\r\nColour=255,0,0", 12, 0.5f, {1.5f, -0.25f}, {1, 0, 0, 0}},
        {"Colour=255,0,0,255\r\nPos=7", 0, 1.0f, {0.07f, 0.0f}, {1, 0, 0, 1}},
        {"Count=abc\r\nScale=\r\nPos=x,y\r\nColour=", 0, 0.0f, {0, 0}, {0, 0, 0, 0}},
        {"Count= -42xyz\r\nColour=300,-5,51,1000", -42, 1.0f, {1, 1}, {1, 0, 0.2f, 1}},
        {"Count=99999999999\r\nScale=-99999999999\r\nPos=99999999999,1",
         2147483647,
         -21474836.48f,
         {21474836.47f, 0.01f},
         {1, 1, 1, 1}},
    };
    for (const Case& c : cases) {
        KindsControl* k = MakeKinds(c.line);
        // Loading has to fill all three slots, or a later Set would compare against a stale
        // requested value.
        for (std::int32_t slot = 0; slot < 3; ++slot) {
            EXPECT_EQ(k->count.Get(slot), c.count) << c.line;
            EXPECT_FLOAT_EQ(k->scale.Get(slot), c.scale) << c.line;
            EXPECT_FLOAT_EQ(k->pos.Get(slot).x, c.pos.x) << c.line;
            EXPECT_FLOAT_EQ(k->pos.Get(slot).y, c.pos.y) << c.line;
            const NiColorA& colour = k->colour.Get(slot);
            EXPECT_FLOAT_EQ(colour.r, c.colour.r) << c.line;
            EXPECT_FLOAT_EQ(colour.g, c.colour.g) << c.line;
            EXPECT_FLOAT_EQ(colour.b, c.colour.b) << c.line;
            EXPECT_FLOAT_EQ(colour.a, c.colour.a) << c.line;
        }
    }
    // Keys match without regard to case, so Letter and letter set the same property.
    KindsControl* k = MakeKinds("Letter=\xF0z\r\nText=a, b = c\r\nletter=Q\r\n");
    EXPECT_EQ(k->letter.GetCommitted(), 'Q'); // the last of two entries wins
    // The first equals sign alone parts key from value; the second and the comma stay in the text.
    EXPECT_STREQ(k->text.GetRequested().GetChars(), "a, b = c");
    EXPECT_EQ(MakeKinds("Letter=\r\n")->letter.GetCommitted(), '\0');
    EXPECT_EQ(MakeKinds("Letter=\xF0\r\n")->letter.GetCommitted(), '\xF0');
    // Loading fires nothing and queues nothing beyond the creation's idle.
    EXPECT_EQ(k->GetAnimationManager()->GetQueueCount(), 1u);
}

TEST_F(MenuPropertyTest, LinksByNameReadNullWhenTheyNameNothing)
{
    CVoskMenuWindow* window = MakeWindow();
    // The window is given a pointer to this local, which dies before the fixture's level. That
    // works because a dying field leaves its window, as the end of this test checks.
    CVoskMenuControlField info(VoskString("LblInfo"));
    window->AddControlField(&info);
    CVoskMenuControl* label = MakeControl("LblInfo", "", window);
    CVoskRCPtr<CVoskNiFontMgr> fonts(new CVoskNiFontMgr);
    level->SetFontManager(fonts.Get());

    KindsControl* k = MakeKinds("Link=lblinfo\r\nFont=deffont\r\nSub=Kinds\r\n", window);
    EXPECT_EQ(k->link.GetField(0), &info);
    EXPECT_EQ(k->link.GetControl(2), label);
    EXPECT_EQ(k->font.GetCommitted().Get(), nullptr); // not loaded: never loaded by the look-up
    EXPECT_EQ(fonts->GetFontCount(), 0u);
    EXPECT_EQ(k->sub.GetCommitted().Get(), k->GetSceneNode()); // its own node counts

    NiNode* node = static_cast<NiNode*>(k->GetSceneNode());
    NiPointer<NiNode> group(new NiNode);
    group->SetName("Group");
    node->AttachChild(group);
    NiPointer<NiTriShape> shape(new NiTriShape);
    shape->SetName("Shape");
    node->AttachChild(shape);
    CVoskIniEntry groupEntry{VoskString("Sub=Group")};
    k->sub.LoadFromText(groupEntry);
    EXPECT_EQ(k->sub.GetTarget().Get(), group.Get());
    // Sub and Link hold good targets from the steps above, so reading null afterwards shows that a
    // failed look-up clears the old value. Shape is in the tree, but it is a NiTriShape and not a
    // NiNode, so it is refused like a missing name.
    for (const char* line : {"Sub=Shape", "Sub=Nowhere", "Link=Missing", "Font=Missing"}) {
        CVoskIniEntry entry{VoskString(line)};
        CVoskMenuPropertyBase* property = k->FindProperty(entry.GetKey().GetChars());
        ASSERT_NE(property, nullptr) << line;
        property->LoadFromText(entry);
    }
    EXPECT_EQ(k->sub.GetCommitted().Get(), nullptr);
    EXPECT_EQ(k->link.GetField(1), nullptr);
    EXPECT_EQ(k->link.GetControl(1), nullptr);

    // A field that dies with its screen leaves the link reading null.
    k->link.LoadFromText(CVoskIniEntry(VoskString("Link=Temp")));
    {
        CVoskMenuControlField temp(VoskString("Temp"));
        window->AddControlField(&temp);
        k->link.LoadFromText(CVoskIniEntry(VoskString("Link=Temp")));
        EXPECT_EQ(k->link.GetField(0), &temp);
    }
    EXPECT_EQ(k->link.GetField(0), nullptr);
    EXPECT_EQ(window->FindControlField("Temp"), nullptr);
}

TEST_F(MenuPropertyTest, SettingTheRequestedValueAgainDoesNothing)
{
    CVoskMenuControl* c = MakeControl("Btn", "");
    CVoskMenuAnimationManager* m = c->GetAnimationManager();
    EXPECT_EQ(m->GetQueueCount(), 1u); // the creation's idle
    // A change appends two entries, the property's transition and the idle after it, so the count
    // goes 1, 3, 5.
    c->SetVisible(true);
    EXPECT_EQ(m->GetQueueCount(), 3u);
    c->SetVisible(true); // still waiting, yet requested already
    EXPECT_EQ(m->GetQueueCount(), 3u);
    EXPECT_TRUE(c->GetVisible().GetRequested());
    EXPECT_FALSE(c->GetVisible().GetTarget());
    // If this were compared with the committed value, still false, the call would be dropped and
    // the queued show would win.
    c->SetVisible(false); // back to the shown value: a change of its own
    EXPECT_EQ(m->GetQueueCount(), 5u);
}

TEST_F(MenuPropertyTest, TwoQuickChangesPlayOneTransitionAfterTheOther)
{
    // Ranges are frames at 30 per second: the show runs from 0 to 1 s and the hide from 2 to 3 s.
    // The gap between them lets the node's last time tell which one is playing.
    CVoskMenuControl* c = MakeControl("Btn", "[Animations]\r\nInvisible_TO_Enabled=0,30\r\nEnabled=30,30\r\n"
                                             "Enabled_TO_Invisible=60,90\r\nInvisible=90,90\r\n");
    CVoskMenuAnimationManager* m = c->GetAnimationManager();
    c->SetVisible(true);
    c->SetVisible(false);
    ASSERT_EQ(m->GetQueueCount(), 5u);
    EXPECT_NE(dynamic_cast<CVoskMenuAnimationControlRef*>(m->GetQueuedAt(0)), nullptr);
    EXPECT_NE(dynamic_cast<CVoskMenuAnimationPropertyRef<bool>*>(m->GetQueuedAt(1)), nullptr);
    EXPECT_NE(dynamic_cast<CVoskMenuAnimationControlRef*>(m->GetQueuedAt(2)), nullptr);
    EXPECT_NE(dynamic_cast<CVoskMenuAnimationPropertyRef<bool>*>(m->GetQueuedAt(3)), nullptr);
    EXPECT_NE(dynamic_cast<CVoskMenuAnimationControlRef*>(m->GetQueuedAt(4)), nullptr);

    TimedNode* node = NodeOf(c);
    Step(c, 0.5f);
    EXPECT_NEAR(node->Last(), 0.5f, 1e-6f); // the show's transition
    // The node is shown as the transition starts, before the value commits, or the transition
    // would play unseen.
    EXPECT_FALSE(node->GetAppCulled());
    EXPECT_FALSE(c->GetVisible().GetCommitted());
    EXPECT_TRUE(c->GetVisible().GetTarget());
    Step(c, 0.6f); // past its end: the show commits, its idle yields, the hide plays
    // The show reached 1.1 s, 0.1 s past its end. The hide does not start from that remainder but
    // gets the step's whole 0.6 s, so the node stands at 2.0 + 0.6 = 2.6 s.
    EXPECT_NEAR(node->Last(), 2.6f, 1e-6f);
    EXPECT_TRUE(c->GetVisible().GetCommitted());
    EXPECT_FALSE(c->GetVisible().GetTarget());
    EXPECT_FALSE(node->GetAppCulled()); // hidden only when the hide commits
    Step(c, 0.5f);
    EXPECT_TRUE(node->GetAppCulled());
    EXPECT_FALSE(c->GetVisible().GetCommitted());
    EXPECT_NEAR(node->Last(), 3.0f, 1e-6f); // the Invisible idle holds its frame
    EXPECT_EQ(m->GetQueueCount(), 0u);
}

TEST_F(MenuPropertyTest, ImmediateModeTakesTheValueAtOnce)
{
    CVoskMenuControl* c = MakeControl("Btn", "[Properties]\r\nVisible=1\r\n");
    Step(c, 0.1f); // the creation's idle
    c->GetVisible().AddChangedEvent(Recorder(c, "changed"));
    c->GetVisible().AddChangingEvent(Recorder(c, "changing"));
    const std::uint32_t queued = c->GetAnimationManager()->GetQueueCount();
    level->SetImmediate(true);
    c->SetVisible(false);
    EXPECT_FALSE(c->GetVisible().GetCommitted());
    EXPECT_FALSE(c->GetVisible().GetTarget());
    EXPECT_TRUE(NodeOf(c)->GetAppCulled());
    EXPECT_TRUE(c->IsNodeHidden());
    EXPECT_TRUE(calls.empty());
    // One entry instead of the usual two: with no transition to play, just the new state's idle is
    // queued, at index queued.
    ASSERT_EQ(c->GetAnimationManager()->GetQueueCount(), queued + 1);
    EXPECT_NE(dynamic_cast<CVoskMenuAnimationControlRef*>(c->GetAnimationManager()->GetQueuedAt(queued)),
              nullptr);
}

TEST_F(MenuPropertyTest, BoolListsRunAroundTheChangeInOrder)
{
    CVoskMenuControl* c = MakeControl("Btn", "[Animations]\r\nInvisible_TO_Enabled=0,30\r\n");
    CVoskMenuPropertyVisible& visible = c->GetVisible();
    // The lists that must stay silent are filled too, so a wrong call from leavingTrue or
    // enteredFalse would show up in the recorded order.
    visible.AddLeavingTrue(Recorder(c, "leavingTrue"));
    visible.AddLeavingFalse(Recorder(c, "leavingFalse"));
    visible.AddChangingEvent(Recorder(c, "changing"));
    visible.AddEnteredFalse(Recorder(c, "enteredFalse"));
    visible.AddEnteredTrue(Recorder(c, "enteredTrue"));
    visible.AddChangedEvent(Recorder(c, "changed"));
    c->SetVisible(true);
    Step(c, 0.5f);
    EXPECT_EQ(calls, (std::vector<std::string>{"leavingFalse", "changing"}));
    Step(c, 0.6f);
    EXPECT_EQ(calls, (std::vector<std::string>{"leavingFalse", "changing", "enteredTrue", "changed"}));
    for (CVoskMenuNode* argument : arguments)
        EXPECT_EQ(argument, c);
}

TEST_F(MenuPropertyTest, SetDirectTakesTheValueWithoutTheProtocol)
{
    KindsControl* k = MakeKinds("Count=1");
    k->count.AddChangedEvent(Recorder(k, "changed"));
    // Writes the target slot alone; committed and requested keep the loaded 1.
    k->count.SetDirect(5);
    EXPECT_EQ(k->count.GetCommitted(), 1);
    EXPECT_EQ(k->count.GetTarget(), 5);
    EXPECT_EQ(k->count.GetRequested(), 1);
    EXPECT_TRUE(calls.empty());
    // Not animated: Set commits at once and fires nothing either.
    k->count.Set(7);
    EXPECT_EQ(k->count.GetCommitted(), 7);
    EXPECT_EQ(k->count.GetTarget(), 7);
    EXPECT_TRUE(calls.empty());
}

} // namespace
