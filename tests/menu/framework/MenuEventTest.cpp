// Menu events and their lists: skipped handlers, repeats, dead targets,
// events added while a list is called and lists that die while called.
#include "menu/framework/MenuTestSupport.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using namespace menu_test;

class MenuEventTest : public MenuFixture {
protected:
    void SetUp() override { target = MakeControl("Target", ""); }
    CVoskMenuEvent* Count(const char* tag)
    {
        return CVoskMenuEvent::BindCallable(target,
                                            [this, tag](CVoskMenuControl&, CVoskMenuNode*) { trace += tag; });
    }
    CVoskMenuControl* target = nullptr;
    std::string trace;
};

TEST_F(MenuEventTest, EmptyHandlersAreSkippedAndRepeatsCalledTwice)
{
    CVoskMenuEventList list;
    CVoskRCPtr<CVoskMenuEvent> twice(Count("t"));
    AddMenuEvent(list, twice.Get());
    AddMenuEvent(list, nullptr);
    AddMenuEvent(list, new CVoskMenuEvent);
    AddMenuEvent(list, CVoskMenuEvent::Bind<CVoskMenuControl>(nullptr, &CVoskMenuControl::ShowNode));
    AddMenuEvent(list, CVoskMenuEvent::Bind<CVoskMenuControl>(target, nullptr));
    AddMenuEvent(list, twice.Get());
    EXPECT_EQ(twice->GetRefCount(), 3);
    InvokeMenuEvents(list, target, nullptr);
    EXPECT_EQ(trace, "tt");
    EXPECT_EQ(twice->GetRefCount(), 3); // each call's hold was given back
}

TEST_F(MenuEventTest, BoundMethodsReceiveTheArgumentWhileTheTargetLives)
{
    CVoskMenuControl* other = MakeControl("Other", "[Properties]\r\nVisible=1\r\n");
    CVoskRCPtr<CVoskMenuEvent> hide(
        CVoskMenuEvent::Bind<CVoskMenuControl>(other, &CVoskMenuControl::HideNode));
    hide->Invoke(target);
    EXPECT_TRUE(other->GetSceneNode()->GetAppCulled());
    CVoskObjectWithRefProp::Delete(other);
    EXPECT_TRUE(hide->HasHandler());
    hide->Invoke(target); // the target has died: nothing is called
}

TEST_F(MenuEventTest, AnEventAddedDuringTheWalkIsCalledInTheSameWalk)
{
    CVoskMenuEventList list;
    AddMenuEvent(list, Count("a"));
    // b appends c once: the walk reaches it after d.
    AddMenuEvent(list, CVoskMenuEvent::BindCallable(target, [this, &list](CVoskMenuControl&, CVoskMenuNode*) {
                     trace += "b";
                     if (list.GetSize() == 3)
                         AddMenuEvent(list, Count("c"));
                 }));
    AddMenuEvent(list, Count("d"));
    InvokeMenuEvents(list, target, nullptr);
    EXPECT_EQ(trace, "abdc");
    trace.clear();
    InvokeMenuEvents(list, target, nullptr);
    EXPECT_EQ(trace, "abdc");
}

TEST_F(MenuEventTest, AListThatDiesWithItsOwnerMidWalkIsNotReadAgain)
{
    // The owner's own Visible list: the first handler destroys the owner and
    // with it the list being walked, whose later entries are not called.
    CVoskMenuControl* owner = MakeControl("Owner", "");
    CVoskMenuPropertyVisible& visible = owner->GetVisible();
    AddMenuEvent(const_cast<CVoskMenuEventList&>(visible.GetChangedEvents()),
                 CVoskMenuEvent::BindCallable(
                     owner, [](CVoskMenuControl& c, CVoskMenuNode*) { CVoskObjectWithRefProp::Delete(&c); }));
    visible.AddChangedEvent(Count("x")); // bound to another, living control
    visible.Commit();
    EXPECT_EQ(trace, "");
}

TEST_F(MenuEventTest, AFullListRefusesWithADiagnostic)
{
    CVoskMenuEventList list;
    CVoskRCPtr<CVoskMenuEvent> one(Count("1"));
    for (std::uint32_t i = 0; i < CVoskMenuEventList::kMaxCount; ++i)
        ASSERT_TRUE(AddMenuEvent(list, one.Get()));
    LogCapture log;
    EXPECT_FALSE(AddMenuEvent(list, one.Get()));
    EXPECT_FALSE(AddMenuEvent(list, Count("2"))); // a new event refused dies at once
    EXPECT_TRUE(log.Contains("full"));
    EXPECT_EQ(list.GetSize(), 65535u);
    EXPECT_EQ(one->GetRefCount(), 65536);
}

} // namespace
