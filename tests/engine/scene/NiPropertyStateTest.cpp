/*
 * Checks how NiPropertyState keeps one property per slotted type, answers defaults for the rest
 * and shares properties between copies. Before each test the fixture registers a default getter
 * for the types that lack one and then creates the defaults, so GetProperty has something to
 * answer for each type. Reference counts serve to show who holds a property.
 */
#include "SceneTestDoubles.h"

#include "engine/scene/NiPropertyState.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>

using scenetest::TestProperty;

namespace {

// Default properties for the types whose class has not registered one; the
// table is filled from whatever getters exist.
template <unsigned int TYPE>
NiProperty* TestDefault()
{
    // One object per TYPE, made on the first call and kept by the static pointer, so the raw
    // pointer returned stays valid.
    static NiPointer<TestProperty> s_spDefault = new TestProperty(TYPE);
    return s_spDefault;
}

// The type has to be a template argument of TestDefault, so a pack is expanded instead of running
// a loop. Getters already registered are left alone, also when the next test calls this again.
template <unsigned int... TYPES>
void RegisterMissingDefaults(std::integer_sequence<unsigned int, TYPES...>)
{
    ((NiPropertyState::GetDefaultGetter(TYPES)
          ? void()
          : NiPropertyState::SetDefaultGetter(TYPES, &TestDefault<TYPES>)),
     ...);
}

class NiPropertyStateTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Getters must be in place before CreateDefaults reads them.
        RegisterMissingDefaults(std::make_integer_sequence<unsigned int, NiPropertyState::MAX_TYPES>());
        NiPropertyState::CreateDefaults();
    }
};

} // namespace

TEST_F(NiPropertyStateTest, SlotTable)
{
    // -1 marks a type without a slot; the others are numbered without gaps, so type 5 lands in
    // slot 3 because types 1 and 4 are skipped.
    const int expected[NiPropertyState::MAX_TYPES] = {0, -1, 1, 2, -1, 3, -1, 4, 5, 6, 7, 8, -1};
    for (unsigned int type = 0; type < NiPropertyState::MAX_TYPES; ++type)
        EXPECT_EQ(NiPropertyState::GetSlot(type), expected[type]) << "type " << type;
}

TEST_F(NiPropertyStateTest, FreshStateAnswersDefaults)
{
    NiPointer<NiPropertyState> state = new NiPropertyState;
    for (unsigned int type = 0; type < NiPropertyState::MAX_TYPES; ++type) {
        ASSERT_NE(NiPropertyState::GetDefault(type), nullptr);
        EXPECT_EQ(state->GetProperty(type), NiPropertyState::GetDefault(type)) << "type " << type;
        EXPECT_EQ(state->GetProperty(type)->GetType(), type);
    }
}

TEST_F(NiPropertyStateTest, TypesWithoutSlotKeepTheirDefault)
{
    NiPointer<NiPropertyState> state = new NiPropertyState;
    for (unsigned int type :
         {NiProperty::DITHER, NiProperty::RENDERER_SPECIFIC, NiProperty::SPECULAR, NiProperty::FADE}) {
        NiPointer<TestProperty> property = new TestProperty(type);
        state->SetProperty(property);
        state->SetPropertyOfType(type, property);
        EXPECT_EQ(state->GetProperty(type), NiPropertyState::GetDefault(type));
        // Only the local pointer holds the property, so neither setter kept a reference.
        EXPECT_EQ(property->GetRefCount(), 1u);
    }
    state->SetProperty(nullptr); // ignored
    EXPECT_EQ(state->GetProperty(NiProperty::ALPHA), NiPropertyState::GetDefault(NiProperty::ALPHA));
}

TEST_F(NiPropertyStateTest, ReplacingReleasesTheOldProperty)
{
    NiPointer<NiPropertyState> state = new NiPropertyState;
    NiPointer<TestProperty> first = new TestProperty(NiProperty::ALPHA);
    NiPointer<TestProperty> second = new TestProperty(NiProperty::ALPHA);
    state->SetProperty(first);
    EXPECT_EQ(first->GetRefCount(), 2u);
    state->SetProperty(second);
    EXPECT_EQ(state->GetProperty(NiProperty::ALPHA), second.Get());
    EXPECT_EQ(first->GetRefCount(), 1u);
    EXPECT_EQ(second->GetRefCount(), 2u);

    state->SetToDefaults();
    EXPECT_EQ(second->GetRefCount(), 1u);
    EXPECT_EQ(state->GetProperty(NiProperty::ALPHA), NiPropertyState::GetDefault(NiProperty::ALPHA));

    // Unlike SetProperty, which ignores null, this call is told the type: it empties the slot, and
    // the state then answers null instead of the default.
    state->SetPropertyOfType(NiProperty::ZBUFFER, nullptr);
    EXPECT_EQ(state->GetProperty(NiProperty::ZBUFFER), nullptr);
}

TEST_F(NiPropertyStateTest, CopySharesPropertiesButNotSlots)
{
    NiPointer<NiPropertyState> source = new NiPropertyState;
    NiPointer<TestProperty> fog = new TestProperty(NiProperty::FOG);
    source->SetProperty(fog);
    NiPointer<NiPropertyState> copy = new NiPropertyState(*source);
    for (unsigned int type = 0; type < NiPropertyState::MAX_TYPES; ++type)
        EXPECT_EQ(copy->GetProperty(type), source->GetProperty(type));
    // Held by fog, source and copy.
    EXPECT_EQ(fog->GetRefCount(), 3u);

    NiPointer<TestProperty> otherFog = new TestProperty(NiProperty::FOG);
    copy->SetProperty(otherFog);
    EXPECT_EQ(source->GetProperty(NiProperty::FOG), fog.Get());
    EXPECT_EQ(copy->GetProperty(NiProperty::FOG), otherFog.Get());
}

// A property record: NiObjectNET fields, then the flag word.
TEST_F(NiPropertyStateTest, FlagWordHelpers)
{
    NiPointer<TestProperty> p = new TestProperty;
    p->SetFlagBit16(true, 3);
    EXPECT_EQ(p->GetFlags(), 0x8);
    // The mask applies to the unshifted value: 5 << 4 = 0x50, and bit 3 set above stays, giving
    // 0x58.
    p->SetFlagField16(5, 0x7, 4);
    EXPECT_EQ(p->GetFlags(), 0x58);
    EXPECT_EQ(p->GetFlagField16(0x7, 4), 5u);
    p->SetFlagBit16(false, 3);
    EXPECT_EQ(p->GetFlags(), 0x50);

    NiTArray<char*> lines(8, 8);
    p->AppendDebugStrings(lines);
    bool found = false;
    for (unsigned int i = 0; i < lines.GetSize(); ++i) {
        // An earlier match is kept because found is tested first. The strings belong to the
        // caller, so each pass frees its own with delete[].
        found = found || std::string(lines.GetAt(i)) == "--- NiProperty ---";
        delete[] lines.GetAt(i);
    }
    EXPECT_TRUE(found);
}
