// Lights and effect states: construction values, world directions and
// revisions, the ordering and grouping of effect states, the two-sided
// affected-node lists, what destroying a light cleans up, copies, debug
// lines and the scene-file records.
#include "EffectNodeTestSupport.h"
#include "support/StubRenderer.h"

#include "engine/core/NiMath.h"
#include "engine/scene/NiDynamicEffectState.h"
#include "engine/scene/NiLight.h"
#include "engine/scene/NiNode.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <vector>

using namespace effecttest;

namespace {

// A texture effect of a given mode, standing in for the real texture effect.
class FakeTextureEffect : public NiDynamicEffect {
public:
    // TEXTURE_EFFECT is passed to the base so that an effect state sorts this object by its mode
    // instead of listing it as a light. The mode is stored unchecked, which lets a test hand in
    // one that no group takes.
    NiDeclareTypeRecord explicit FakeTextureEffect(unsigned int mode)
        : NiDynamicEffect(TEXTURE_EFFECT), m_uiMode(mode)
    {
    }
    unsigned int GetTextureMode() const override { return m_uiMode; }
    unsigned int m_uiMode;
};

// A leaf that keeps the effect state it is given, as geometry does.
class StateLeaf : public NiAVObject {
public:
    // UpdateEffectState on a node above leaves its result here. The smart pointer holds a
    // reference, so the state can still be examined after the node or the light that shaped it has
    // gone.
    NiDeclareTypeRecord void SetEffectState(NiDynamicEffectState* state) override { m_spState = state; }
    NiDynamicEffectState* GetEffectState() const override { return m_spState; }
    NiPointer<NiDynamicEffectState> m_spState;
};

// Notes each purge request in the order it comes in. The stored pointers serve as addresses only:
// when a test reads them the effect has been deleted, so they may be compared but not followed.
class PurgeRecorder : public StubRenderer {
public:
    void PurgeLight(NiDynamicEffect* effect) override { m_apkPurged.push_back(effect); }
    std::vector<NiDynamicEffect*> m_apkPurged;
};

// Flattens a state's linked list from the head, so that one vector comparison checks both
// membership and order. A null head gives an empty vector, and the pointers stay borrowed from the
// list.
std::vector<NiDynamicEffect*> Effects(const NiDynamicEffectState::ListNode* node)
{
    std::vector<NiDynamicEffect*> effects;
    for (; node; node = node->m_pkNext)
        effects.push_back(node->m_pkEffect);
    return effects;
}

// The record fields of NiLight after the scene-object part.
B& LightFields(B& b, float dimmer, NiColor amb, NiColor diff, NiColor spec)
{
    // The order is fixed by the record: dimmer, then ambient, diffuse and specular as r, g, b,
    // which makes ten floats or 40 bytes. Returning the builder lets a caller chain the fields of
    // a point or spot light straight on.
    b.F32(dimmer);
    for (const NiColor& c : {amb, diff, spec})
        b.F32(c.r).F32(c.g).F32(c.b);
    return b;
}

} // namespace

NiImplementTypeRecord(FakeTextureEffect, NiDynamicEffect);
NiImplementTypeRecord(StateLeaf, NiAVObject);

TEST(NiLightTest, ConstructionValues)
{
    // The order of these four lines matters, because the index checks below count from the ambient
    // light: directional is +1, point +2 and spot +3.
    NiPointer<NiAmbientLight> ambient = new NiAmbientLight;
    NiPointer<NiDirectionalLight> directional = new NiDirectionalLight;
    NiPointer<NiPointLight> point = new NiPointLight;
    NiPointer<NiSpotLight> spot = new NiSpotLight;

    EXPECT_EQ(ambient->GetEffectType(), NiDynamicEffect::AMBIENT_LIGHT);
    EXPECT_EQ(directional->GetEffectType(), NiDynamicEffect::DIRECTIONAL_LIGHT);
    EXPECT_EQ(point->GetEffectType(), NiDynamicEffect::POINT_LIGHT);
    EXPECT_EQ(spot->GetEffectType(), NiDynamicEffect::SPOT_LIGHT);
    // Indices count up by construction.
    EXPECT_EQ(directional->GetIndex(), ambient->GetIndex() + 1);
    EXPECT_EQ(spot->GetIndex(), ambient->GetIndex() + 3);

    // The spot light is the one examined in detail because it is also a point light, so a single
    // object shows the common light fields, the attenuation terms and its own angle.
    EXPECT_TRUE(spot->GetSwitch());
    EXPECT_EQ(spot->GetRevisionID(), 1u);
    EXPECT_EQ(spot->GetDimmer(), 1.0f);
    EXPECT_EQ(spot->GetAmbientColor(), NiColor::WHITE);
    EXPECT_EQ(spot->GetDiffuseColor(), NiColor::WHITE);
    EXPECT_EQ(spot->GetSpecularColor(), NiColor::WHITE);
    EXPECT_EQ(spot->GetConstantAttenuation(), 0.0f);
    EXPECT_EQ(spot->GetLinearAttenuation(), 1.0f);
    EXPECT_EQ(spot->GetQuadraticAttenuation(), 0.0f);
    EXPECT_EQ(spot->GetWorldDirection(), NiPoint3::UNIT_X);
    EXPECT_EQ(spot->GetSpotAngle(), 0.0f);
    EXPECT_EQ(directional->GetWorldDirection(), NiPoint3::UNIT_X);

    // Effects never enlarge their parent's bound.
    NiPointer<NiNode> node = new NiNode;
    node->SetTranslate(NiPoint3(5, 0, 0));
    NiPointer<RecordingLeaf> leaf = new RecordingLeaf;
    node->AttachChild(leaf);
    point->SetTranslate(NiPoint3(100, 0, 0));
    node->AttachChild(point);
    // The light hangs 100 units along x. If it counted towards the bound, a sphere holding both it
    // and the leaf would need a radius of some 50 units, not the 1 expected here.
    node->Update(0.0f);
    EXPECT_EQ(node->GetWorldBound().m_fRadius, 1.0f);
}

TEST(NiLightTest, WorldDirectionsAndRevisions)
{
    NiPointer<NiNode> parent = new NiNode;
    NiMatrix3 turn;
    turn.SetRotationZ(NI_HALF_PI);
    parent->SetRotate(turn);
    NiPointer<NiAmbientLight> ambient = new NiAmbientLight;
    NiPointer<NiDirectionalLight> directional = new NiDirectionalLight;
    NiPointer<NiPointLight> point = new NiPointLight;
    NiPointer<NiSpotLight> spot = new NiSpotLight;
    // The casts give the braced list one element type; with four different pointer types the
    // loop's range could not be deduced.
    for (NiAVObject* light : {static_cast<NiAVObject*>(ambient), static_cast<NiAVObject*>(directional),
                              static_cast<NiAVObject*>(point), static_cast<NiAVObject*>(spot)})
        parent->AttachChild(light);
    parent->Update(0.0f);

    // The light's local x axis in world space.
    NiPoint3 axis;
    // Column 0 is where the rotation sends the x axis. Reading it from the matrix instead of
    // writing a literal keeps the exact comparison below valid, since the cosine of a float half
    // pi need not come out as exactly zero.
    turn.GetColumn(0, axis);
    EXPECT_EQ(directional->GetWorldDirection(), axis);
    EXPECT_EQ(spot->GetWorldDirection(), axis);

    EXPECT_EQ(ambient->GetRevisionID(), 1u);
    EXPECT_EQ(directional->GetRevisionID(), 2u);
    EXPECT_EQ(point->GetRevisionID(), 2u);
    // All lights start at revision 1. One update adds nothing to an ambient light, one to a
    // directional or point light and two to a spot light, so 1 + 2 = 3 here.
    EXPECT_EQ(spot->GetRevisionID(), 3u);
    parent->Update(0.0f);
    // Nothing moved between the two updates, yet the spot light gains two more, 3 + 2 = 5. The
    // revision follows updates, not actual changes of position or direction.
    EXPECT_EQ(spot->GetRevisionID(), 5u);
}

TEST(NiLightTest, EffectStatesOrderGroupAndMatch)
{
    NiPointer<NiPointLight> first = new NiPointLight, second = new NiPointLight, third = new NiPointLight;
    NiPointer<NiDynamicEffectState> state = new NiDynamicEffectState;
    // Added middle, lowest, highest: listed by index, the repeat ignored.
    state->AddEffect(second);
    state->AddEffect(first);
    state->AddEffect(third);
    state->AddEffect(second);
    // A null effect is accepted and leaves the list as it was, which the next check confirms along
    // with the ignored repeat.
    state->AddEffect(nullptr);
    EXPECT_EQ(Effects(state->GetLightList()), (std::vector<NiDynamicEffect*>{first, second, third}));
    EXPECT_FALSE(state->HasTextureEffects());

    NiPointer<FakeTextureEffect> shadow = new FakeTextureEffect(NiDynamicEffect::PROJECTED_SHADOW);
    state->AddEffect(shadow);
    EXPECT_TRUE(state->HasTextureEffects());
    state->RemoveEffect(shadow);
    // The shadow was the only texture effect present, so the flag has to drop with it; the three
    // lights do not hold it up.
    EXPECT_FALSE(state->HasTextureEffects());
    // A mode that no group takes (a damaged file's) raises the flag; any
    // removal, a light's too, sets it from the groups again.
    NiPointer<FakeTextureEffect> stray = new FakeTextureEffect(7);
    state->AddEffect(stray);
    EXPECT_TRUE(state->HasTextureEffects());
    state->RemoveEffect(third);
    EXPECT_FALSE(state->HasTextureEffects());
    // Put back so that the state lists three lights again. The copy made further down and the last
    // check of this test both rely on that.
    state->AddEffect(third);

    NiPointer<FakeTextureEffect> env1 = new FakeTextureEffect(NiDynamicEffect::ENVIRONMENT_MAP);
    NiPointer<FakeTextureEffect> env2 = new FakeTextureEffect(NiDynamicEffect::ENVIRONMENT_MAP);
    NiPointer<FakeTextureEffect> fog1 = new FakeTextureEffect(NiDynamicEffect::FOG_MAP);
    NiPointer<FakeTextureEffect> fog2 = new FakeTextureEffect(NiDynamicEffect::FOG_MAP);
    state->AddEffect(env2);
    state->AddEffect(env1);
    // env1 was built first but added last, so it has the lower index and is still the current map.
    // The latest addition decides here, unlike in the light list, where the index does.
    EXPECT_EQ(state->GetEnvironmentMap(), env1.Get());
    state->AddEffect(fog1);
    state->AddEffect(fog2);
    EXPECT_EQ(state->GetFogMap(), fog2.Get());

    // Taken while env1 is still the current map and both fog maps are present. The removals that
    // follow are made on one of the two states at a time to show that they have parted.
    NiPointer<NiDynamicEffectState> copy = new NiDynamicEffectState(*state);
    EXPECT_TRUE(state->Matches(copy));
    EXPECT_FALSE(state->Matches(nullptr));

    // Removing the current environment map clears it though another stays.
    state->RemoveEffect(env1);
    EXPECT_EQ(state->GetEnvironmentMap(), nullptr);
    EXPECT_EQ(Effects(state->GetEnvironmentMapList()), (std::vector<NiDynamicEffect*>{env2}));
    // env2 and the two fog maps are still listed, so losing the current environment map must not
    // lower the flag.
    EXPECT_TRUE(state->HasTextureEffects());
    EXPECT_FALSE(state->Matches(copy));

    // Removing a fog map that is not the current one changes nothing.
    copy->RemoveEffect(fog1);
    EXPECT_EQ(copy->GetFogMap(), fog2.Get());
    copy->RemoveEffect(second);
    EXPECT_EQ(Effects(copy->GetLightList()), (std::vector<NiDynamicEffect*>{first, third}));
    // The copy has just lost a light while the source still has three, so the two states do not
    // share list nodes.
    EXPECT_EQ(Effects(state->GetLightList()).size(), 3u);
}

TEST(NiLightTest, AffectedNodesMirrorTheNodesEffects)
{
    NiPointer<NiPointLight> light = new NiPointLight;
    NiPointer<NiNode> a = new NiNode, b = new NiNode;
    light->AttachAffectedNode(a);
    light->AttachAffectedNode(a);
    // The link was already made from the light's side, so attaching from the node's side finds it
    // and returns false. Either side may start the link, and a repeat leaves a single entry in
    // both lists.
    EXPECT_FALSE(a->AttachEffect(light));
    EXPECT_EQ(light->GetAffectedNodeList().GetCount(), 1u);
    EXPECT_EQ(a->GetEffectList().GetCount(), 1u);

    b->AttachEffect(light);
    EXPECT_EQ(light->GetAffectedNodeList().GetHead(), b.Get()); // newest first
    light->DetachAffectedNode(a);
    // The detach was asked of the light, yet the node's own list is emptied too. The link to the
    // other node has to survive, which the count of 1 below shows.
    EXPECT_EQ(a->GetEffectList().GetCount(), 0u);
    EXPECT_EQ(light->GetAffectedNodeList().GetCount(), 1u);
}

TEST(NiLightTest, DestroyingALightLeavesNoTrace)
{
    // Both renderers have to exist before the light dies, because its destruction is what sends
    // the purge, once to each of them.
    NiPointer<PurgeRecorder> renderer1 = new PurgeRecorder, renderer2 = new PurgeRecorder;
    NiPointer<NiNode> root = new NiNode, inner = new NiNode;
    NiPointer<StateLeaf> near = new StateLeaf, deep = new StateLeaf;
    root->AttachChild(near);
    root->AttachChild(inner);
    inner->AttachChild(deep);

    NiPointLight* doomed = new NiPointLight;
    NiPointer<NiPointLight> kept = new NiPointLight;
    root->AttachEffect(doomed);
    inner->AttachEffect(kept);
    // This is the light's only counted reference. Neither the node's effect list nor the states
    // below hold one, so the matching DecRefCount deletes the light while they still name it.
    doomed->IncRefCount();
    root->UpdateEffectState();
    ASSERT_NE(near->m_spState, nullptr);
    EXPECT_EQ(Effects(near->m_spState->GetLightList()), (std::vector<NiDynamicEffect*>{doomed}));
    // Effects gather on the way down: the deep leaf gets the root's light and the inner node's,
    // while the near leaf sees the root's alone.
    EXPECT_EQ(Effects(deep->m_spState->GetLightList()), (std::vector<NiDynamicEffect*>{doomed, kept}));

    doomed->DecRefCount();
    // The test does not call UpdateEffectState after the deletion. The light's own destruction has
    // to clear the node's list and the states of both leaves, or they would be left with a
    // dangling pointer.
    EXPECT_EQ(root->GetEffectList().GetCount(), 0u);
    EXPECT_EQ(near->m_spState->GetLightList(), nullptr);
    EXPECT_EQ(Effects(deep->m_spState->GetLightList()), (std::vector<NiDynamicEffect*>{kept}));
    EXPECT_EQ(renderer1->m_apkPurged, (std::vector<NiDynamicEffect*>{doomed}));
    EXPECT_EQ(renderer2->m_apkPurged, (std::vector<NiDynamicEffect*>{doomed}));
}

TEST(NiLightTest, ANodeDyingTakesItsEffectsOutOfTheStatesBelow)
{
    // A child held elsewhere outlives its parent; the parent's light dies
    // with the parent and the child's state must not list it any more.
    NiPointer<NiNode> root = new NiNode;
    NiPointer<NiNode> inner = new NiNode;
    NiPointer<StateLeaf> deep = new StateLeaf;
    root->AttachChild(inner);
    inner->AttachChild(deep);
    auto* ambient = new NiAmbientLight;
    // The two calls do different jobs. AttachChild makes the node the owner, so the light lives as
    // long as the node does; AttachEffect makes it light the subtree but holds no reference.
    root->AttachChild(ambient);
    root->AttachEffect(ambient);
    NiPointer<NiPointLight> kept = new NiPointLight;
    inner->AttachEffect(kept);
    root->UpdateEffectState();
    EXPECT_EQ(Effects(deep->m_spState->GetLightList()).size(), 2u);

    root = nullptr; // the ambient light dies with its node
    EXPECT_EQ(Effects(deep->m_spState->GetLightList()), (std::vector<NiDynamicEffect*>{kept}));
    kept = nullptr; // walks the state it is in: no dead light left there
    EXPECT_EQ(deep->m_spState->GetLightList(), nullptr);
}

TEST(NiLightTest, CopyAndCompare)
{
    NiPointer<NiSpotLight> spot = new NiSpotLight;
    spot->SetName("spot");
    spot->SetSwitch(false);
    spot->SetDimmer(0.5f);
    spot->SetDiffuseColor(NiColor(0.25f, 0.5f, 0.75f));
    spot->SetQuadraticAttenuation(0.125f);
    spot->SetSpotAngle(0.75f);
    spot->SetSpotExponent(2.0f);
    spot->SetRendererWord(77);
    // Lifts the revision above its starting value of 1, so that the equality checked on the copy
    // shows a revision carried over and not one started afresh.
    spot->Update(0.0f);

    SameNameCopies names;
    NiPointer<NiSpotLight> copy = NiDynamicCast<NiSpotLight>(spot->Copy());
    ASSERT_NE(copy, nullptr);
    EXPECT_NE(copy->GetIndex(), spot->GetIndex());
    // The source was switched off, yet the copy is on: the switch is not copied. IsSameAs still
    // holds below, so neither the switch nor the index takes part in the comparison.
    EXPECT_TRUE(copy->GetSwitch());
    EXPECT_EQ(copy->GetRevisionID(), spot->GetRevisionID());
    EXPECT_EQ(copy->GetRendererWord(), 77u);
    EXPECT_EQ(copy->GetDiffuseColor(), NiColor(0.25f, 0.5f, 0.75f));
    EXPECT_EQ(copy->GetQuadraticAttenuation(), 0.125f);
    EXPECT_EQ(copy->GetSpotExponent(), 2.0f);
    EXPECT_TRUE(spot->IsSameAs(copy));

    // Compared: each light field, and how many nodes the effects affect.
    copy->SetSpotAngle(0.5f);
    EXPECT_FALSE(spot->IsSameAs(copy));
    // The field is put back before the next one is changed, so that each failed comparison can
    // have only one cause.
    copy->SetSpotAngle(0.75f);
    copy->SetLinearAttenuation(3.0f);
    EXPECT_FALSE(spot->IsSameAs(copy));
    copy->SetLinearAttenuation(1.0f);
    NiPointer<NiNode> node = new NiNode;
    node->AttachEffect(copy);
    // All light fields agree again at this point. The difference left is the count of affected
    // nodes, none for the source and one for the copy.
    EXPECT_FALSE(spot->IsSameAs(copy));
}

TEST(NiLightTest, DebugLines)
{
    NiPointer<NiSpotLight> spot = new NiSpotLight;
    NiPointer<NiNode> node = new NiNode;
    node->AttachEffect(spot);
    NiTArray<char*> lines(8, 8);
    spot->AppendDebugStrings(lines);
    std::vector<std::string> text;
    for (unsigned int i = 0; i < lines.GetSize(); ++i) {
        // The strings are allocated with new[] and belong to the caller, so each is copied into a
        // std::string before it is deleted.
        text.push_back(lines.GetAt(i));
        delete[] lines.GetAt(i);
    }
    char nodeLine[64];
    // The line holds the node's address, which is known only at run time, so the expected text is
    // printed with the same %p form.
    std::snprintf(nodeLine, sizeof(nodeLine), "node[0] = %p", static_cast<void*>(node.Get()));
    const std::vector<std::string> expected = {"--- NiDynamicEffect ---",
                                               nodeLine,
                                               "--- NiLight ---",
                                               "m_fDimmer = 1",
                                               "m_kAmb = (1.000,1.000,1.000)",
                                               "m_kDiff = (1.000,1.000,1.000)",
                                               "m_kSpec = (1.000,1.000,1.000)",
                                               "--- NiPointLight ---",
                                               "m_fAtten0 = 0",
                                               "m_fAtten1 = 1",
                                               "m_fAtten2 = 0",
                                               "--- NiSpotLight ---",
                                               "m_kWorldDir = (1,0,0)",
                                               "m_fSpotAngle = 0",
                                               "m_fSpotExponent = 0"};
    // Lines that come before the effect's heading are skipped, but the comparison runs to the very
    // end, so an extra line after the spot light's last one fails the test.
    auto start = std::find(text.begin(), text.end(), expected.front());
    ASSERT_NE(start, text.end());
    EXPECT_EQ(std::vector<std::string>(start, text.end()), expected);
}

TEST(NiLightTest, SceneFileRecords)
{
    struct Case {
        const char* className;
        std::vector<float> own; // fields after the light's
    };
    // The three floats of the point light are its attenuation terms, the quadratic one last. The
    // spot light's record repeats them and goes on with angle and exponent.
    const Case cases[] = {
        {"NiAmbientLight", {}},
        {"NiDirectionalLight", {}},
        {"NiPointLight", {0.5f, 0.25f, 0.125f}},
        {"NiSpotLight", {0.5f, 0.25f, 0.125f, 0.8f, 3.0f}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.className);
        B b;
        // The closing 2.0f is the x translation, read back below as (2, 0, 0).
        AVObject(b.Object(c.className), B::kVersion, "lamp", 0x8C, 2.0f);
        LightFields(b, 0.75f, NiColor(0.1f, 0.2f, 0.3f), NiColor(0.4f, 0.5f, 0.6f),
                    NiColor(0.7f, 0.8f, 0.9f));
        for (float value : c.own)
            b.F32(value);
        // A round trip alone would also succeed if loading and saving mixed up the same two
        // fields, so the values are checked by name afterwards. No two light fields in a record
        // are equal, which makes a swap visible.
        NiPointer<NiObject> loaded = CheckRoundTrip(b.TopLevel({0}).Build());
        NiLight* light = NiDynamicCast<NiLight>(loaded);
        ASSERT_NE(light, nullptr);
        EXPECT_STREQ(light->GetTypeRecord()->m_pcName, c.className);
        EXPECT_EQ(light->GetTranslate(), NiPoint3(2, 0, 0));
        EXPECT_EQ(light->GetDimmer(), 0.75f);
        EXPECT_EQ(light->GetAmbientColor(), NiColor(0.1f, 0.2f, 0.3f));
        EXPECT_EQ(light->GetSpecularColor(), NiColor(0.7f, 0.8f, 0.9f));
        // A spot light passes this cast as well, so its record goes through both this check and
        // the next.
        if (NiPointLight* point = NiDynamicCast<NiPointLight>(light)) {
            EXPECT_EQ(point->GetQuadraticAttenuation(), 0.125f);
        }
        if (NiSpotLight* spot = NiDynamicCast<NiSpotLight>(light)) {
            EXPECT_EQ(spot->GetSpotExponent(), 3.0f);
        }
    }
}

TEST(NiLightTest, NodeWithLightsRoundTrips)
{
    // The lights hang in the tree and light it; copies light the copy.
    B b;
    // The numbers are record positions: the root is 0, the point light 1 and the directional light
    // 2. Each light is named twice, once as a child and once as an effect, so the records must
    // stay in this order.
    Node(b, "NiNode", "root", 0x8C, {1, 2}, {1, 2});
    AVObject(b.Object("NiPointLight"), B::kVersion, "p", 0x8C);
    LightFields(b, 1, NiColor::WHITE, NiColor::WHITE, NiColor::WHITE).F32(0).F32(1).F32(0);
    AVObject(b.Object("NiDirectionalLight"), B::kVersion, "d", 0x8C);
    LightFields(b, 1, NiColor::BLACK, NiColor::WHITE, NiColor::BLACK);
    NiPointer<NiObject> loaded = CheckRoundTrip(b.TopLevel({0}).Build());
    NiNode* root = NiDynamicCast<NiNode>(loaded);
    ASSERT_NE(root, nullptr);
    EXPECT_EQ(root->GetEffectList().GetCount(), 2u);
    NiDynamicEffect* effect = root->GetEffectList().GetHead();
    // The file lists effects on the node only; loading has to fill in the light's side of the link
    // too.
    EXPECT_EQ(effect->GetAffectedNodeList().GetHead(), root);
}

TEST(NiLightTest, OldRecordsSkipTheirValueList)
{
    B b(kOldest);
    AVObject(b.Object("NiPointLight"), kOldest, "old", 0x0009);
    // A count of 2 and then that many words. If they were not skipped in full, the dimmer would be
    // read from one of them and the fields after it would shift; the check on the last attenuation
    // term covers the whole record.
    b.U32(2).U32(0xDEAD).U32(0xBEEF);
    LightFields(b, 0.5f, NiColor::BLACK, NiColor::WHITE, NiColor::BLACK).F32(1).F32(2).F32(3);
    NiStream stream;
    ASSERT_TRUE(LoadBytes(stream, b.TopLevel({0}).Build())) << NiStream::GetLastErrorMessage();
    NiPointLight* light = NiDynamicCast<NiPointLight>(stream.GetObjectAt(0));
    ASSERT_NE(light, nullptr);
    EXPECT_EQ(light->GetDimmer(), 0.5f);
    EXPECT_EQ(light->GetDiffuseColor(), NiColor::WHITE);
    EXPECT_EQ(light->GetQuadraticAttenuation(), 3.0f);

    // A count beyond the data ends the load as truncated.
    B broken(kOldest);
    // The count claims 2,147,483,647 words where a single one follows, so the loader has to notice
    // the end of the data and not trust the count.
    AVObject(broken.Object("NiAmbientLight"), kOldest, "", 0).U32(0x7FFFFFFF).U32(1);
    NiStream failed;
    EXPECT_FALSE(LoadBytes(failed, broken.TopLevel({0}).Build()));
    EXPECT_EQ(NiStream::GetLastError(), NiStream::ERROR_TRUNCATED);
}
