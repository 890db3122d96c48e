// The level's frame, removals, messages, registry, objects' links and events.
#include "level/LevelTestSupport.h"
#include "level/VoskGameLevelVizMgr.h"
#include "level/VoskRandom.h"

#include "foundation/VoskMessageIDAdmin.h"

#include <gtest/gtest.h>

using namespace level_test;

namespace {

// Runs a level through its frames and checks the order of messages, removals, updates, passes and
// events, and the links between objects. A typical test makes a level, registers a TraceType, adds
// TraceObjects through AddObject and compares the lines they wrote to a shared Trace, clearing it
// between steps so that a comparison covers one step. The level holds the objects it is given, so
// a raw pointer from AddObject is good only until the object's removal; tests that look further
// keep a weak or owning handle. Visibility tests plug a recording manager into the level in place
// of a real one.
TraceObject* AddObject(CVoskGameLevel* level, TraceType* type, const char* name, Trace* trace)
{
    auto* object = new TraceObject(VoskString(name), type, trace);
    level->AddGameObject(object);
    return object;
}

TEST(GameLevelTest, FrameRunsMessagesRemovalsObjectsRemovalsTypesInOrder)
{
    // Declared before the level, so it is destroyed after it and can still take lines written
    // while the level is torn down.
    Trace trace;
    CVoskRCPtr<CVoskGameLevel> level = MakeLevel();
    auto* type = new TraceType("Thing", &trace);
    // Without this the type would not be expected to write the "type Thing" line that ends the
    // frame.
    type->SetWantsUpdate(true);
    level->RegisterGameObjectType(type);
    TraceObject* a = AddObject(level.Get(), type, "a", &trace);
    TraceObject* b = AddObject(level.Get(), type, "b", &trace);
    TraceObject* child = AddObject(level.Get(), type, "child", &trace);
    TraceObject* doomed = AddObject(level.Get(), type, "doomed", &trace);
    child->SetParent(a);
    // The child is reachable as a's child only, and runs once after a.
    CVoskRCPtr<CVoskGameObjectGroup> group(new CVoskGameObjectGroup);
    // The group holds b alone, so a, the sender, gets no message.
    group->AddMember(b);
    CVoskGameMessageBody body;
    // The send time equals the time of the frame below, which already counts as due.
    body.m_fSendTime = 1.0f;
    body.m_sText = "hello";
    level->GetMessageBox()->Send(a, group.Get(), body);
    doomed->MarkForRemoval();
    // b marks itself while it updates, after the first round of removals. It therefore still
    // writes "update b" and goes in the second round, before the types run.
    b->m_bMarkSelf = true;

    level->Update(Frame(level.Get(), 1.0f, 0.0f)); // paused frame: everything but physics runs
    // b is updated before a although it was added later, and the child follows its parent
    // directly.
    EXPECT_EQ(trace, (Trace{"message:hello b", "removed doomed", "update b", "update a", "update child",
                            "removed b", "type Thing"}));
    EXPECT_EQ(level->GetFrameCounter(), 1);
    EXPECT_EQ(level->GetObjectSlotCount(), 2u); // 2 of 4 removed: compacted
    trace.clear();
    level->Update(Frame(level.Get(), 1.02f));
    EXPECT_EQ(trace, (Trace{"update a", "update child", "type Thing"}));
}

TEST(GameLevelTest, CompactsOnlyWhenMoreThanAThirdIsDead)
{
    CVoskRCPtr<CVoskGameLevel> level = MakeLevel();
    auto* type = new TraceType("Thing", nullptr);
    level->RegisterGameObjectType(type);
    // Weak handles, because a raw pointer to a removed object would dangle, while these read null.
    std::vector<CVoskGameObjectWeak> objects;
    for (int i = 0; i < 12; ++i)
        objects.push_back(AddObject(level.Get(), type, "o", nullptr));
    for (int i = 0; i < 4; ++i)
        objects[i]->MarkForRemoval();
    level->Update(Frame(level.Get(), 0.0f));
    EXPECT_EQ(level->GetObjectSlotCount(), 12u); // 4 is not above 12 / 3
    // The emptied slots stay in place and are counted until the next compaction.
    EXPECT_EQ(level->GetRemovedCount(), 4);
    EXPECT_TRUE(objects[0].IsNull()); // the level's handle was the last owner
    // The fifth removal makes 5 of 12, above the limit of 4, so the array shrinks to 7 and the
    // count starts again at 0.
    objects[4]->MarkForRemoval();
    level->Update(Frame(level.Get(), 0.1f));
    EXPECT_EQ(level->GetObjectSlotCount(), 7u);
    EXPECT_EQ(level->GetRemovedCount(), 0);
    // Compaction keeps the order: objects 5 to 11 move down to slots 0 to 6.
    for (std::uint32_t i = 0; i < 7; ++i)
        EXPECT_EQ(level->GetObjectAt(i), objects[5 + i].Get());
    // Removal after compaction still finds each object's slot.
    objects[9]->MarkForRemoval();
    level->Update(Frame(level.Get(), 0.2f));
    EXPECT_TRUE(objects[9].IsNull());
    // Object 9 had moved to slot 9 - 5 = 4. One removal of 7 is not above a third, so the slot is
    // emptied but kept.
    EXPECT_EQ(level->GetObjectAt(4), nullptr);
}

TEST(GameLevelTest, PreSimulationStepsAreBoundedAndCapped)
{
    struct Case {
        float seconds;
        std::vector<float> steps;
    };
    // 0.12 s gives two full steps and a rest of 0.02. For 0.053 s the rest of 0.003 is too small
    // and is dropped. Zero and negative times give no steps.
    for (const Case& c :
         {Case{0.12f, {0.05f, 0.05f, 0.02f}}, Case{0.053f, {0.05f}}, Case{-1.0f, {}}, Case{0.0f, {}}}) {
        CVoskArray<float, std::int32_t> steps;
        CVoskGameLevel::GetPreSimulationSteps(c.seconds, steps);
        // The sizes must agree before the loop, which indexes both lists with one counter.
        ASSERT_EQ(steps.GetSize(), c.steps.size()) << c.seconds;
        for (std::uint32_t i = 0; i < steps.GetSize(); ++i)
            EXPECT_NEAR(steps[i], c.steps[i], 1e-6f) << c.seconds;
    }
    // Capturing starts here, so the "capped" message can only come from the huge request below.
    LogCapture log;
    CVoskArray<float, std::int32_t> steps;
    // Uncapped, this would ask for twenty billion steps.
    CVoskGameLevel::GetPreSimulationSteps(1.0e9f, steps);
    EXPECT_EQ(steps.GetSize(), 200u); // 10 s in steps of 0.05
    EXPECT_TRUE(log.Contains("capped"));
}

TEST(GameLevelTest, MessagesWaitForTheirTimeAndDieUndeliveredWithTheLevel)
{
    Trace trace;
    CVoskRCPtr<CVoskGameLevel> level = MakeLevel();
    auto* type = new TraceType("Thing", &trace);
    level->RegisterGameObjectType(type);
    TraceObject* direct = AddObject(level.Get(), type, "direct", &trace);
    TraceObject* nested = AddObject(level.Get(), type, "nested", &trace);
    CVoskRCPtr<CVoskGameObjectGroup> sub(new CVoskGameObjectGroup);
    sub->AddMember(nested);
    CVoskRCPtr<CVoskGameObjectGroup> group(new CVoskGameObjectGroup);
    group->AddSubGroup(sub.Get());
    // The direct member is added after the sub-group, so its earlier delivery below shows a rule
    // and not the order of adding.
    group->AddMember(direct);
    // A message is due at its send time plus its delay, so "late" is due at 2 + 1 = 3 and "now" at
    // 2.
    auto send = [&](const char* text, float at, float delay) {
        CVoskGameMessageBody body;
        body.m_fSendTime = at;
        body.m_fDelay = delay;
        body.m_sText = text;
        level->GetMessageBox()->Send(nullptr, group.Get(), body);
    };
    send("late", 2.0f, 1.0f);
    send("now", 2.0f, 0.0f);
    send("never", 50.0f, 0.0f);
    level->Update(Frame(level.Get(), 1.99f));
    // The frame may write update lines, so the trace need not be empty. Messages run first in a
    // frame, so checking the first line is enough.
    EXPECT_TRUE(trace.empty() || trace[0].rfind("message", 0) != 0);
    trace.clear();
    level->Update(Frame(level.Get(), 2.0f));
    EXPECT_EQ(trace[0], "message:now direct"); // members before sub-groups
    EXPECT_EQ(trace[1], "message:now nested");
    trace.clear();
    // The frame at 3.5 steps over the due time of 3. A late frame still delivers the message.
    level->Update(Frame(level.Get(), 3.5f));
    EXPECT_EQ(trace[0], "message:late direct");
    trace.clear();
    level.Release(); // "never" is dropped without delivery
    // Tear-down may write other lines, so they are searched for a delivery instead of being
    // expected to be absent.
    for (const std::string& line : trace)
        EXPECT_EQ(line.find("message"), std::string::npos) << line;
}

TEST(GameLevelTest, TriggerMessagesBecomeEvents)
{
    Trace trace;
    CVoskRCPtr<CVoskGameLevel> level = MakeLevel();
    auto* type = new TraceType("Thing", &trace);
    level->RegisterGameObjectType(type);
    TraceObject* target = AddObject(level.Get(), type, "t", &trace);
    CVoskRCPtr<CVoskGameObjectGroup> group(new CVoskGameObjectGroup);
    group->AddMember(target);
    CVoskGameMessageBody body;
    CVoskMessageIDAdmin* admin = CVoskMessageIDAdmin::GetInstance();
    // The admin is one instance for the whole process, so the name may be registered already. It
    // is looked up first and registered only when not found.
    const SVoskMessageID* id = admin->FindByName("Trigger");
    body.m_iMessageId = id ? id->m_iId : admin->Register("Trigger")->m_iId;
    body.m_sText = "open";
    level->GetMessageBox()->Send(nullptr, group.Get(), body);
    level->Update(Frame(level.Get(), 1.0f));
    // The object gets the message itself first and then an event with the same text.
    EXPECT_EQ(trace[0], "message:open t");
    EXPECT_EQ(trace[1], "event:open t");
}

TEST(GameLevelTest, PassesWaitForTheFirstUpdateAndVisibilityWithoutManagerIsOn)
{
    Trace trace;
    CVoskRCPtr<CVoskGameLevel> level = MakeLevel();
    auto* type = new TraceType("Thing", &trace);
    level->RegisterGameObjectType(type);
    TraceObject* root = AddObject(level.Get(), type, "root", &trace);
    TraceObject* follower = AddObject(level.Get(), type, "follower", &trace);
    root->SetPassEnabled(true);
    root->SetVisibilityNotify(true);
    follower->SetPassEnabled(true);
    // A pass parent orders the passes: the follower runs after root in both passes below.
    follower->SetPassParent(root);
    // With no visibility manager set, root counts as visible and is told so. The follower did not
    // ask for the notice and gets none.
    level->UpdatePasses(Frame(level.Get(), 0.0f), 0);
    EXPECT_EQ(trace, (Trace{"visible root"})); // no pass before the first update
    trace.clear();
    // Passes are open after this first update. The lines it writes are cleared, so the comparison
    // holds pass lines alone.
    level->Update(Frame(level.Get(), 0.0f));
    trace.clear();
    level->UpdatePasses(Frame(level.Get(), 0.0f), 0);
    level->UpdatePasses(Frame(level.Get(), 0.0f), 0); // once per frame
    level->UpdatePasses(Frame(level.Get(), 0.0f), 1);
    level->UpdatePasses(Frame(level.Get(), 0.0f), 7); // nothing
    EXPECT_EQ(trace, (Trace{"pass0 root", "pass0 follower", "pass1 root", "pass1 follower"}));
    // The pending flag is spent when the pass runs, which is why the second call for pass 0 above
    // adds nothing.
    EXPECT_FALSE(root->HasFlag(CVoskGameObject::FLAG_PASS0_PENDING));
}

TEST(GameLevelTest, NewObjectsAndStructureLinks)
{
    CVoskRCPtr<CVoskGameLevel> level = MakeLevel();
    auto* type = new TraceType("Thing", nullptr);
    level->RegisterGameObjectType(type);
    TraceObject* fresh = AddObject(level.Get(), type, "fresh", nullptr);
    // Pins the whole flags word of a newly added object, so a change to the default flags must be
    // made here too.
    EXPECT_EQ(fresh->GetFlags(), 0x3075u);
    EXPECT_EQ(fresh->GetVizType(), 2);
    EXPECT_EQ(type->GetInstanceCount(), 1u);

    TraceObject* p1 = AddObject(level.Get(), type, "p1", nullptr);
    TraceObject* p2 = AddObject(level.Get(), type, "p2", nullptr);
    TraceObject* c1 = AddObject(level.Get(), type, "c1", nullptr);
    TraceObject* c2 = AddObject(level.Get(), type, "c2", nullptr);
    c1->SetParent(p1);
    c2->SetParent(p1);
    // A new child goes to the head of the list, so c2 hides c1 here.
    EXPECT_EQ(p1->GetFirstChild(), c2);
    c1->SetParent(p2);
    EXPECT_EQ(p2->GetFirstChild(), c1); // moved to the head of the new parent's list
    EXPECT_EQ(p1->GetFirstChild(), c2);
    c2->SetActive(false);
    c2->SetParent(p2);
    EXPECT_FALSE(c2->IsActive()); // reparenting does not activate
    // c2 has left p1's list but, being inactive, does not take the head of p2's list as an active
    // child would.
    EXPECT_EQ(p2->GetFirstChild(), c1);
    EXPECT_EQ(p1->GetFirstChild(), nullptr);

    // Ownership to any depth, marked once.
    TraceObject* grand = AddObject(level.Get(), type, "grand", nullptr);
    // Ownership is a link apart from parenthood: p2 owns c1, which owns grand, while c2 is just a
    // child of p2 and is not removed with it.
    c1->SetOwner(p2);
    grand->SetOwner(c1);
    p2->MarkForRemoval();
    // The second call must change nothing. If it counted again, the number of removed objects
    // below would be wrong.
    p2->MarkForRemoval();
    EXPECT_TRUE(c1->IsMarkedForRemoval());
    EXPECT_TRUE(grand->IsMarkedForRemoval());
    CVoskGameObjectWeak weakGrand(grand);
    level->Update(Frame(level.Get(), 0.0f));
    // The six objects are fresh, p1, p2, c1, c2 and grand; p2, c1 and grand are gone.
    EXPECT_EQ(level->GetObjectSlotCount(), 3u); // 3 of 6 removed: compacted
    EXPECT_TRUE(weakGrand.IsNull());
    // The inactive child of the removed parent stays, unlinked.
    EXPECT_EQ(c2->GetParent(), nullptr);
    EXPECT_EQ(c2->GetLevel(), level.Get());
}

TEST(GameLevelTest, LinksOfADeletedObjectReadNull)
{
    CVoskRCPtr<CVoskGameLevel> level = MakeLevel();
    auto* type = new TraceType("Thing", nullptr);
    level->RegisterGameObjectType(type);
    // This handle is a second owner next to the level, so the object can leave the level without
    // being deleted.
    CVoskGameObjectHandle held(AddObject(level.Get(), type, "held", nullptr));
    TraceObject* other = AddObject(level.Get(), type, "other", nullptr);
    other->SetOwner(held.Get());
    other->SetPassParent(held.Get());
    held->AddEventTarget(other);
    // An owned object is marked for removal with its owner, so the link must be undone before
    // "held" is marked.
    other->SetOwner(nullptr); // keep "other" in the level
    held->MarkForRemoval();
    level->Update(Frame(level.Get(), 0.0f));
    // Removed from the level, alive through the test's handle.
    ASSERT_TRUE(held.IsValid());
    EXPECT_EQ(held->GetLevel(), nullptr);
    EXPECT_EQ(other->GetPassParent(), nullptr); // UnlinkAll of the removed object
    // Links are made again after the removal, so that this time the deletion itself has to clear
    // them.
    other->SetParent(held.Get());
    held->AddEventTarget(other);
    held.Release(); // deletes it
    EXPECT_EQ(other->GetParent(), nullptr);
    EXPECT_EQ(other->GetEventSource(), nullptr);
    level->Update(Frame(level.Get(), 0.1f)); // "other" is active in the level again
    // The stamp of 2 matches this level's second update.
    EXPECT_EQ(other->GetUpdateStamp(), 2);
}

TEST(GameLevelTest, ObjectHeldPastTheLevelLosesItsType)
{
    // Declared outside the block, so that it is still holding the object when the level is
    // destroyed.
    CVoskGameObjectHandle survivor;
    {
        CVoskRCPtr<CVoskGameLevel> level = MakeLevel();
        auto* type = new TraceType("Thing", nullptr);
        level->RegisterGameObjectType(type);
        survivor = AddObject(level.Get(), type, "survivor", nullptr);
        EXPECT_EQ(survivor->GetType(), type);
    }
    ASSERT_TRUE(survivor.IsValid());
    EXPECT_EQ(survivor->GetLevel(), nullptr);
    EXPECT_EQ(survivor->GetType(), nullptr); // the level deleted its types
    survivor.Release();                      // and the object dies without touching them
}

TEST(GameLevelTest, EventKeywordsAndForwarding)
{
    Trace trace;
    CVoskRCPtr<CVoskGameLevel> level = MakeLevel();
    auto* type = new TraceType("Thing", &trace);
    level->RegisterGameObjectType(type);
    NiNode* node = MakeNode("body");
    NiNode* lamp = MakeNode("lamp", nullptr, node);
    NiNode* glass = MakeNode("glass", nullptr, lamp);
    auto* source = new TraceObject("source", type, &trace);
    source->SetNode(node, 2);
    level->AddGameObject(source);
    TraceObject* target = AddObject(level.Get(), type, "target", &trace);
    source->AddEventTarget(target);

    // Names are searched for below the object's own node to any depth: glass is a child of lamp
    // and not of the node itself.
    source->HandleEvent(nullptr, "hide_nodes,lamp,glass");
    EXPECT_TRUE(lamp->GetAppCulled());
    EXPECT_TRUE(glass->GetAppCulled());
    // The target is the last to write, so the source handles the text first and then passes it on
    // whole.
    EXPECT_EQ(trace.back(), "event:hide_nodes,lamp,glass target");
    // The keyword matches in any case. An unknown name and the empty one after the last comma are
    // passed over, and do not stop glass from being shown.
    source->HandleEvent(nullptr, "SHOW_NODES,glass,missing,");
    EXPECT_FALSE(glass->GetAppCulled());
    // Short texts have no names and are only forwarded.
    trace.clear();
    source->HandleEvent(nullptr, "hide_nodes");
    source->HandleEvent(nullptr, "show_nodes,");
    EXPECT_EQ(trace, (Trace{"event:hide_nodes source", "event:hide_nodes target", "event:show_nodes, source",
                            "event:show_nodes, target"}));
    // The short hide text names nothing, so glass keeps the state set earlier.
    EXPECT_FALSE(glass->GetAppCulled());

    trace.clear();
    // A leading minus switches the setting off and a plus switches it on.
    target->HandleEvent(nullptr, "-can_receive_events");
    source->HandleEvent(nullptr, "+CAN_FIRE_EVENTS");
    // Handled, and not forwarded to the target.
    EXPECT_EQ(trace, (Trace{"event:-can_receive_events target", "event:+CAN_FIRE_EVENTS source"}));
    trace.clear();
    target->ReceiveEvent(nullptr, "ping");
    // The refusal is made in ReceiveEvent, so not even a trace line is written.
    EXPECT_TRUE(trace.empty());
    // Enabling events puts the receive setting back, and the same text now arrives.
    target->EnableEvents(0);
    target->ReceiveEvent(nullptr, "ping");
    EXPECT_EQ(trace, (Trace{"event:ping target"}));

    // An object outside a level does not receive.
    TraceObject loose("loose", type, &trace);
    // The loose object has a type but was never added to the level. It lives on the stack and,
    // being declared after the level, is destroyed before it.
    trace.clear();
    loose.ReceiveEvent(nullptr, "ping");
    EXPECT_TRUE(trace.empty());
}

TEST(GameLevelTest, EventCyclesDeliverOncePerObject)
{
    Trace trace;
    CVoskRCPtr<CVoskGameLevel> level = MakeLevel();
    auto* type = new TraceType("Thing", &trace);
    level->RegisterGameObjectType(type);
    TraceObject* a = AddObject(level.Get(), type, "a", &trace);
    TraceObject* b = AddObject(level.Get(), type, "b", &trace);
    TraceObject* c = AddObject(level.Get(), type, "c", &trace);
    // The three links form a ring, so forwarding comes back to its start.
    a->AddEventTarget(b);
    b->AddEventTarget(c);
    c->AddEventTarget(a);
    a->ReceiveEvent(nullptr, "go");
    // When c forwards to a, the delivery stops there, because a has already had this event.
    // Without that the ring would never end.
    EXPECT_EQ(trace, (Trace{"event:go a", "event:go b", "event:go c"}));
    trace.clear();
    b->ReceiveEvent(nullptr, "again"); // a later send reaches everyone again
    EXPECT_EQ(trace, (Trace{"event:again b", "event:again c", "event:again a"}));
}

TEST(GameLevelTest, EventTargetMovesBetweenSources)
{
    CVoskRCPtr<CVoskGameLevel> level = MakeLevel();
    auto* type = new TraceType("Thing", nullptr);
    level->RegisterGameObjectType(type);
    TraceObject* first = AddObject(level.Get(), type, "first", nullptr);
    TraceObject* second = AddObject(level.Get(), type, "second", nullptr);
    TraceObject* target = AddObject(level.Get(), type, "target", nullptr);
    first->AddEventTarget(target);
    // A target has one source at a time, so adding it here takes it away from the first.
    second->AddEventTarget(target);
    EXPECT_EQ(target->GetEventSource(), second);
    EXPECT_EQ(first->GetEventTarget(0), nullptr); // its slot is cleared
    EXPECT_EQ(second->GetEventTarget(0), target);
}

TEST(GameLevelTest, ToggleWordsAndRandomTable)
{
    struct Case {
        bool state;
        const char* event;
        bool flips;
    };
    // "on" flips a state that is off and "off" one that is on, so neither flips a state that
    // already fits. "Toggle" and "Collide" flip the state shown in their rows, and an unknown word
    // does nothing. The words match in any case.
    for (const Case& c : {Case{false, "on", true}, Case{true, "on", false}, Case{true, "Collide", true},
                          Case{false, "OFF", false}, Case{true, "off", true}, Case{false, "Toggle", true},
                          Case{true, "other", false}})
        EXPECT_EQ(VoskEventTogglesState(c.state, c.event), c.flips) << c.event;

    // The table's position may have been moved by earlier draws, so the test records one run of 23
    // values from wherever it stands.
    std::vector<std::int32_t> first;
    for (int i = 0; i < 23; ++i)
        first.push_back(VoskRandomTableNext());
    // Two more runs must repeat the recorded one in the same order, so the sequence starts again
    // after 23 draws whatever the starting point.
    for (int round = 0; round < 2; ++round)
        for (int i = 0; i < 23; ++i)
            EXPECT_EQ(VoskRandomTableNext(), first[i]);
}

TEST(GameLevelTest, RegistryIsUniqueWhateverTheCase)
{
    LogCapture log;
    CVoskRCPtr<CVoskGameLevel> level = MakeLevel();
    auto* first = new TraceType("Physics", nullptr);
    EXPECT_TRUE(level->RegisterGameObjectType(first));
    // The name differs in case alone, which is enough to be refused.
    EXPECT_FALSE(level->RegisterGameObjectType(new TraceType("PHYSICS", nullptr)));
    // Registering the very same type again is refused too, and the registry stays at one entry.
    EXPECT_FALSE(level->RegisterGameObjectType(first));
    EXPECT_EQ(level->GetTypeRegistry().GetSize(), 1u);
    EXPECT_EQ(level->FindType("physics"), first);
    NiNode* node = MakeNode("n", "[general]\r\ntype=pHySiCs\r\n");
    // The node has no parent, so this pointer is what keeps it alive and frees it at the end.
    NiPointer<NiNode> hold(node);
    CVoskRCPtr<CVoskIniFile> text;
    // The section, the key and the type name each differ in case from the usual spelling or from
    // the registered name, and the type is still found. The node's text is handed out through the
    // second argument.
    EXPECT_EQ(level->FindTypeForNode(node, &text), first);
    ASSERT_TRUE(text.IsValid());
    // The text file takes the name of its node.
    EXPECT_STREQ(text->GetName().GetChars(), "n");
    NiPointer<NiNode> untyped(MakeNode("u", "[Viz]\r\nIgnore=1\r\n"));
    // A text without a type entry gives null, and the caller may leave out the second argument.
    EXPECT_EQ(level->FindTypeForNode(untyped), nullptr);
    EXPECT_TRUE(log.Contains("registered already"));
}

// A manager that records what reaches it.
class RecordingVizMgr : public CVoskGameLevelVizMgr {
public:
    RecordingVizMgr() : CVoskGameLevelVizMgr("Recording", false) {}
    void Build(NiNode*, CVoskGameLevel*) override { trace.push_back("build"); }
    void Shutdown() override { trace.push_back("shutdown"); }
    void ApplyNodeInfo(NiAVObject*, CVoskGameLevelNodeInfo&) override {}
    // Stands in for a real culler: it records the phase it was called in and flags the one object
    // chosen by the test, if there is one.
    void UpdateVisibility(NiCamera*, void*, float) override
    {
        trace.push_back("cull " + std::to_string(GetPhase()));
        if (visible)
            visible->SetFlag(CVoskGameObject::FLAG_VISIBLE_THIS_FRAME, true);
    }
    void RenderVisibleChunks(NiCamera*, void*) override
    {
        // The phase is written into the line, so a step run out of order shows up in the trace.
        trace.push_back("prepare " + std::to_string(GetPhase()));
    }
    void OnObjectMoved(CVoskGameObject* o) override
    {
        trace.push_back(std::string("moved ") + o->GetName().GetChars());
    }
    void RegisterObject(CVoskGameObject* o) override
    {
        trace.push_back(std::string("register ") + o->GetName().GetChars());
    }
    void UnregisterObject(CVoskGameObject* o) override
    {
        trace.push_back(std::string("unregister ") + o->GetName().GetChars());
    }
    CVoskGameObjectVizInfo* CreateObjectVizData() override { return new CVoskGameObjectVizInfo; }

    Trace trace;
    // Not owned. With null, a cull marks nothing.
    CVoskGameObject* visible = nullptr;
};

TEST(GameLevelTest, VisibilityManagerSeesRegistrableObjectsAndDynamicMoves)
{
    Trace objects;
    CVoskRCPtr<CVoskGameLevel> level = MakeLevel();
    auto* type = new TraceType("Thing", &objects);
    level->RegisterGameObjectType(type);
    // Built by hand and not with AddObject, because the node has to be set before the object joins
    // the level.
    auto* moving = new TraceObject("moving", type, &objects);
    moving->SetNode(MakeNode("m"), 1);
    level->AddGameObject(moving);
    auto* still = new TraceObject("still", type, &objects);
    still->SetNode(MakeNode("s"), 2);
    level->AddGameObject(still);
    TraceObject* nodeless = AddObject(level.Get(), type, "nodeless", &objects);
    still->SetVisibilityNotify(true);

    CVoskRCPtr<RecordingVizMgr> manager(new RecordingVizMgr);
    // The objects are in the level already. The manager is built first and then told of those that
    // have a node, in the order they were added.
    level->SetVizMgr(manager.Get(), 0);
    EXPECT_TRUE(manager->IsBuilt());
    EXPECT_EQ(nodeless->GetVizMgr(), manager.Get()); // attached, never registered
    EXPECT_EQ(manager->trace, (Trace{"build", "register moving", "register still"}));
    manager->trace.clear();
    // Both moves are announced, but just the object set up with 1 is passed on; the one set up
    // with 2 is taken as static.
    manager->NotifyObjectMoved(still);
    manager->NotifyObjectMoved(moving);
    EXPECT_EQ(manager->trace, (Trace{"moved moving"}));

    // A camera object culls in its pass 0, which marks "still" visible; the
    // same pass reports it.
    TraceObject* camera = AddObject(level.Get(), type, "camera", nullptr);
    // The camera has a null trace, so the objects' trace below shows the effect of its pass and
    // not the pass itself.
    camera->SetPassEnabled(true);
    camera->m_onPass = [&](std::int32_t pass) {
        // The hook is called with the pass number and must cull in pass 0 alone.
        if (pass != 0)
            return;
        // The three calls go in phase order: the cull is recorded in phase 0, the preparation in
        // phase 1, and after Render the manager is idle again.
        manager->Cull(nullptr, nullptr, 0.0f);
        manager->PrepareRender(nullptr, nullptr);
        manager->Render(nullptr, Frame(level.Get(), 0.0f));
    };
    manager->visible = still;
    manager->trace.clear();
    // Passes do not run before the level's first update. The lines it writes for the objects are
    // dropped.
    level->Update(Frame(level.Get(), 0.0f));
    objects.clear();
    level->UpdatePasses(Frame(level.Get(), 0.0f), 0);
    EXPECT_EQ(manager->trace, (Trace{"cull 0", "prepare 1"}));
    EXPECT_EQ(manager->GetPhase(), CVoskGameLevelVizMgr::PHASE_IDLE); // no lighting manager
    EXPECT_EQ(objects, (Trace{"visible still"}));

    manager->trace.clear();
    // A visibility type of 0 takes the object out of the manager at once, without waiting for a
    // frame.
    still->SetVizType(0);
    EXPECT_EQ(manager->trace, (Trace{"unregister still"}));
    // Releasing the level unregisters what is left. The test's own pointer keeps the manager
    // alive, so its trace can still be read.
    level.Release();
    EXPECT_EQ(manager->trace.back(), "unregister moving");
}

TEST(GameLevelTest, EffectConesAndUploadSetting)
{
    CVoskRCPtr<RecordingVizMgr> manager(new RecordingVizMgr);
    CVoskRCPtr<CVoskGameLevelVizMgr::CEffectCone> cone(manager->CreateEffectCone(nullptr));
    EXPECT_FALSE(cone->IsChanged());
    const float zero[3] = {0, 0, 0};
    const float up[3] = {0, 0, 1};
    // These three calls set the values a new cone already has. A change is found by comparing
    // values, so the cone still counts as unchanged.
    cone->SetPosition(zero);
    cone->SetDirection(up);
    cone->SetParameter(0.0f);
    EXPECT_FALSE(cone->IsChanged());
    const float moved[3] = {0, 0, 2};
    cone->SetPosition(moved);
    EXPECT_TRUE(cone->IsChanged());

    struct Case {
        const char* text;
        int value;
    };
    // A missing key or an empty text gives -1, which keeps "not set" apart from an explicit 0.
    for (const Case& c : {Case{"[VizMgr]\r\nAllowUploadToRenderer=0\r\n", 0},
                          Case{"[VizMgr]\r\nAllowUploadToRenderer=1\r\n", 1},
                          Case{"[VizMgr]\r\nOther=1\r\n", -1}, Case{"", -1}}) {
        CVoskRCPtr<CVoskIniFile> file(new CVoskIniFakeFile("n", c.text));
        // Starts empty and is filled in by the call, which makes a record even when the text has
        // nothing to say.
        CVoskRCPtr<CVizMgrUserDataInterpretation> record;
        manager->CreateUserDataInterpretation(record, file.Get());
        ASSERT_TRUE(record.IsValid());
        EXPECT_EQ(record->m_iAllowUploadToRenderer, c.value) << c.text;
    }
}

TEST(GameLevelTest, NodeAndObjectAreBoundBothWays)
{
    CVoskRCPtr<CVoskGameLevel> level = MakeLevel();
    auto* type = new TraceType("Thing", nullptr);
    level->RegisterGameObjectType(type);
    // Held by the test, so the node can still be examined after its object is gone.
    NiPointer<NiNode> node(MakeNode("bound", "[General]\r\nType=Thing\r\n"));
    auto* object = new TraceObject("o", type, nullptr);
    object->SetNode(node, 2);
    EXPECT_TRUE(object->HasFlag(CVoskGameObject::FLAG_NODE_IS_NINODE));
    EXPECT_EQ(CVoskGameObjectNiNodeExtraData::FindGameObject(node), object);
    level->AddGameObject(object);
    EXPECT_EQ(node->GetParent(), level->GetSceneRoot()); // a parentless node joins the scene
    object->MarkForRemoval();
    level->Update(Frame(level.Get(), 0.0f));
    // Removal undoes both bindings: the node leaves the scene and no longer leads to an object.
    EXPECT_EQ(node->GetParent(), nullptr);
    EXPECT_EQ(CVoskGameObjectNiNodeExtraData::FindGameObject(node), nullptr);
    EXPECT_EQ(type->GetDestroyedCount(), 1u);
}

TEST(GameLevelTest, VisibilityTestersAreAddedAndTakenOff)
{
    CVoskRCPtr<CVoskGameLevel> level = MakeLevel();
    auto* type = new TraceType("Thing", nullptr);
    level->RegisterGameObjectType(type);
    NiPointer<NiNode> a(MakeNode("a")), b(MakeNode("b"));
    // These objects are never added to the level, so the handles are their owners. They are
    // declared after the level and are released before it and its type go.
    CVoskGameObjectHandle first(new TraceObject("first", type, nullptr));
    CVoskGameObjectHandle second(new TraceObject("second", type, nullptr));
    first->RegisterNode(a);
    first->RegisterNode(b);
    second->RegisterNode(a);
    EXPECT_EQ(a->GetGameObjectList().GetHead(), second.Get()); // the newest tester comes first
    EXPECT_EQ(a->GetGameObjectList().GetCount(), 2u);

    // Passing false takes the object off this one node; its registration with b stays.
    first->RegisterNode(a, false);
    EXPECT_FALSE(a->GetGameObjectList().Contains(first.Get()));
    EXPECT_TRUE(a->GetGameObjectList().Contains(second.Get()));
    EXPECT_TRUE(b->GetGameObjectList().Contains(first.Get()));
    first->RegisterNode(a, false); // not a tester any more: nothing changes
    EXPECT_EQ(a->GetGameObjectList().GetCount(), 1u);

    // A tester holds a reference to each node it tests, so the count is taken first to see that
    // reference given back.
    const unsigned before = a->GetRefCount();
    second->RegisterNode(nullptr); // releases every node it tests
    EXPECT_TRUE(a->GetGameObjectList().IsEmpty());
    // The second object tested a alone, so exactly one reference is released.
    EXPECT_EQ(a->GetRefCount(), before - 1);
    // Releasing one object's nodes leaves the other object's registrations as they were.
    EXPECT_TRUE(b->GetGameObjectList().Contains(first.Get()));
    first->RegisterNode(nullptr);
    EXPECT_TRUE(b->GetGameObjectList().IsEmpty());
}

} // namespace
