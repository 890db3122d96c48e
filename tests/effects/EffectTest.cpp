// Effect base: settings, event translation, children actions, node search by
// effect name and the type registration.
#include "effects/Effect.h"
#include "engine/scene/NiZBufferProperty.h"
#include "level/LevelTestSupport.h"

#include <gtest/gtest.h>

using namespace level_test;

namespace {

// Tests the common effect base: how settings text becomes state, how events are renamed and passed
// to targets, what is done to child nodes and how nodes are found by effect name. Ini wraps a text
// as settings, and MakeEffect hands them straight to a type's Create with no level. Effects made
// that way belong to the test, which deletes them itself. A level appears only where a target must
// receive events or where types are registered.
CVoskRCPtr<CVoskIniFile> Ini(const std::string& text)
{
    return CVoskRCPtr<CVoskIniFile>(new CVoskIniFakeFile(VoskString("node"), VoskString(text.c_str())));
}

// An env-map effect (a plain effect with a node) made from the node text.
CEffect* MakeEffect(CVoskGameObjectType& type, NiNode* node, const std::string& text)
{
    CVoskRCPtr<CVoskIniFile> ini = Ini(text);
    // The cast is unchecked, so the type passed in must be one that makes effects; a null result
    // passes through to the caller's assertion.
    return static_cast<CEffect*>(type.Create(node, ini.Get(), nullptr, nullptr));
}

} // namespace

TEST(EffectTest, VizTypeWords)
{
    // Words match in any case. A missing key, an empty value and an unknown word all fall back to
    // 2, the value of "static".
    const struct {
        const char* text;
        std::int32_t viz;
    } cases[] = {
        {"", 2},
        {"VizType=dynamic\r\n", 1},
        {"VizType=\r\n", 2},
        {"VizType=bogus\r\n", 2},
        {"VizType=IGNORE\r\n", 0},
        {"VizType=Permanent\r\n", 3},
        {"VizType=static\r\n", 2},
    };
    CEffectRealTimeEnvMapType type;
    for (const auto& c : cases) {
        NiPointer<NiNode> node = MakeNode("n");
        CEffect* effect = MakeEffect(type, node, std::string("[Effect]\r\n") + c.text);
        ASSERT_NE(effect, nullptr);
        EXPECT_EQ(effect->GetEffectVizType(), c.viz) << c.text;
        EXPECT_EQ(effect->GetVizType(), c.viz) << c.text;
        // Only "dynamic", value 1, makes this effect active.
        EXPECT_EQ(effect->IsActive(), c.viz == 1) << c.text;
        delete effect;
    }
}

TEST(EffectTest, EventsAreTranslatedFirstLineWinsAndPassedOn)
{
    Trace trace;
    TraceType targetType("T", &trace);
    CEffectDummyType type;
    CVoskRCPtr<CVoskIniFile> ini =
        Ini("[Effect]\r\nInitiallyEnabled=1\r\n[EffectEvents]\r\nfire=on\r\nFIRE=off\r\n"
            "kick=toggle\r\n");
    CEffect* effect = static_cast<CEffect*>(type.Create(nullptr, ini.Get(), nullptr, nullptr));
    ASSERT_NE(effect, nullptr);
    EXPECT_EQ(effect->GetName(), "EffectDummy0");
    EXPECT_EQ(effect->GetNode(), nullptr);
    EXPECT_TRUE(effect->IsActive());
    // Three lines give two translations: "fire" and "FIRE" are the same key when case is ignored,
    // and the first line, "on", is kept.
    ASSERT_EQ(effect->GetEventTranslations()->GetCount(), 2u);
    // Declared after the trace and the target type and so destroyed before them, which matters
    // because the target in this level points to both.
    CVoskRCPtr<CVoskGameLevel> level = MakeLevel();
    auto* target = new TraceObject(VoskString("target"), &targetType, &trace);
    level->AddGameObject(target); // only objects in a level receive events
    effect->AddEventTarget(target);

    // "fire" becomes "on": an enabled effect stays enabled and passes "on" on.
    effect->HandleEvent(nullptr, VoskString("Fire"));
    EXPECT_TRUE(effect->IsEnabled());
    ASSERT_EQ(trace.size(), 1u);
    EXPECT_EQ(trace[0], "event:on target");
    // The renamed event acts on the effect and also goes out: "kick" becomes "toggle", which
    // disables the effect, and the target hears "toggle".
    effect->HandleEvent(nullptr, VoskString("kick"));
    EXPECT_FALSE(effect->IsEnabled());
    EXPECT_EQ(trace.back(), "event:toggle target");
    delete effect;
}

TEST(EffectTest, SetEnabledRecursiveReachesEffectTargetsOnly)
{
    Trace trace;
    TraceType otherType("T", &trace);
    CEffectDummyType type;
    CVoskRCPtr<CVoskIniFile> ini = Ini("");
    auto* first = static_cast<CEffect*>(type.Create(nullptr, ini.Get(), nullptr, nullptr));
    auto* second = static_cast<CEffect*>(type.Create(nullptr, ini.Get(), nullptr, nullptr));
    // Each type object numbers its own effects from 0, so the first one here took EffectDummy0
    // although another test used that name too.
    EXPECT_EQ(second->GetName(), "EffectDummy1");
    auto* other = new TraceObject(VoskString("other"), &otherType, &trace);
    const std::uint32_t flags = other->GetFlags();
    first->AddEventTarget(other);
    first->AddEventTarget(second);
    first->SetEnabled(true, true);
    EXPECT_TRUE(first->IsEnabled());
    EXPECT_TRUE(second->IsEnabled());
    // Enabling recursively goes directly to targets that are effects; the plain object keeps its
    // flags and receives no event either.
    EXPECT_EQ(other->GetFlags(), flags);
    EXPECT_TRUE(trace.empty());
    delete other;
    delete second;
    delete first;
}

TEST(EffectTest, ChildrenActionRemoveAndHide)
{
    for (const char* action : {"Remove", "hide", "Leave"}) {
        NiPointer<NiNode> node =
            MakeNode("n", (std::string("[Effect]\r\nEffectChildrenAction=") + action + "\r\n").c_str());
        for (const char* name : {"a", "b", "c"})
            MakeNode(name, nullptr, node);
        CEffect::ApplyChildrenAction(node, false);
        if (std::string(action) == "Remove") {
            EXPECT_EQ(node->GetChildCount(), 0u);
            // The child array must shrink as well: detaching children alone could leave empty
            // slots that still count here.
            EXPECT_EQ(node->GetArrayCount(), 0u);
        } else {
            // Guards the GetAt calls below. Both "hide" and "Leave" keep the three children; only
            // "hide" culls them.
            ASSERT_EQ(node->GetChildCount(), 3u);
            for (unsigned int i = 0; i < 3; ++i)
                EXPECT_EQ(node->GetAt(i)->GetAppCulled(), std::string(action) == "hide");
        }
    }
}

TEST(EffectTest, RelativeReferencesAndSearchByEffectName)
{
    // The chain is root (Far), parent (Lamp), node, child (Spark), and the references below are
    // resolved from "node".
    NiPointer<NiNode> root = MakeNode("root", "[Effect]\r\nEffectName=Far\r\n");
    NiNode* parent = MakeNode("parent", "[Effect]\r\nEffectName=Lamp\r\n", root);
    NiNode* node = MakeNode("node", nullptr, parent);
    NiNode* child = MakeNode("child", "[Effect]\r\nEffectName=Spark\r\n", node);

    VoskString name;
    // Two dots climb one level, and the part after the backslash becomes the name to look for.
    EXPECT_EQ(CEffect::ResolveRelativeName(node, VoskString("..\\lamp"), name), parent);
    EXPECT_EQ(name, "lamp");
    // The search begins with the start node itself and ignores case, so "lamp" finds the parent's
    // "Lamp".
    EXPECT_EQ(CEffect::FindNodeByEffectName(name, parent), parent);
    // The part before the backslash is not made of dots alone, so no level is climbed; the search
    // goes only downwards and cannot find the parent's name from here.
    EXPECT_EQ(CEffect::ResolveRelativeName(node, VoskString("x..\\Lamp"), name), node);
    EXPECT_EQ(CEffect::FindNodeByEffectName(name, node), nullptr);
    EXPECT_EQ(CEffect::ResolveRelativeName(node, VoskString("Spark"), name), node);
    EXPECT_EQ(CEffect::FindNodeByEffectName(name, node), child);
    // Each dot after the first climbs one level: one dot stays at the node, three reach the root.
    EXPECT_EQ(CEffect::ResolveRelativeName(node, VoskString(".\\Spark"), name), node);
    EXPECT_EQ(CEffect::ResolveRelativeName(node, VoskString("...\\Far"), name), root);
    // Eight dots ask for seven levels where only two exist; the climb stops at the root instead of
    // giving null.
    EXPECT_EQ(CEffect::ResolveRelativeName(node, VoskString("........\\Far"), name), root);
    EXPECT_EQ(CEffect::ResolveRelativeName(node, VoskString("..\\a\\b"), name), node);
    EXPECT_EQ(name, "a\\b");
}

TEST(EffectTest, RegistrationOrderAndNames)
{
    const char* expected[] = {"EffectBolt",
                              "EffectGlowableTexture",
                              "EffectAnimatedCorona",
                              "EffectAnimatedLight",
                              "EffectAnimationController",
                              "EffectPhysics",
                              "EffectAnimatedSound",
                              "EffectDummy",
                              "EffectRealTimeEnvMap"};
    // The index is the registration order. The list above must have kTypeCount entries, or this
    // loop would read past its end.
    for (std::uint32_t i = 0; i < CEffect::kTypeCount; ++i)
        EXPECT_STREQ(CEffect::GetTypeName(i), expected[i]);
    // Nine types use indices 0 to 8, so 9 is the first one without a name.
    EXPECT_EQ(CEffect::GetTypeName(9), nullptr);

    CVoskRCPtr<CVoskGameLevel> level = MakeLevel();
    // A null physics record is accepted, and the physics type is registered all the same.
    EXPECT_EQ(CEffect::RegisterTypes(level.Get(), nullptr), CEffect::kTypeCount);
    for (const char* name : expected)
        EXPECT_NE(level->FindType(VoskString(name)), nullptr) << name;
}

TEST(EffectTest, ZBufferPropertiesFromSettings)
{
    CEffectRealTimeEnvMapType type;
    NiPointer<NiNode> node = MakeNode("n");
    CEffect* effect = MakeEffect(type, node, "[EffectNiProperties]\r\nZBufferWrite=0\r\n");
    auto* z = static_cast<NiZBufferProperty*>(node->GetProperty(NiProperty::ZBUFFER));
    // The setting is applied through a property on the node; the key that is not given leaves the
    // depth test on.
    ASSERT_NE(z, nullptr);
    EXPECT_FALSE(z->GetZBufferWrite());
    EXPECT_TRUE(z->GetZBufferTest());
    delete effect;
}
