/*
 * Tests what a named object carries: its name, its linked list of extra data and its chain of
 * controllers. Small concrete classes stand in for real objects and controllers, and helpers turn
 * the lists into strings that can be compared. Extra data goes in at the head, which fixes the
 * order expected by the list, copy, comparison and debug-text tests. The copy tests also depend on
 * the name mode, a setting shared by all objects, so they restore it afterwards.
 */
#include "engine/core/NiObjectNET.h"
#include "engine/core/NiExtraData.h"
#include "engine/scene/NiTimeController.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// A concrete named object that copies itself.
class Named : public NiObjectNET {
public:
    // Creates an empty object of this exact type and lets CopyInto fill it. The copy test casts
    // the result of Copy to Named, which is valid only because this override creates a Named.
    NiDeclareTypeRecord NiObject* CreateCopy() override
    {
        Named* copy = new Named;
        CopyInto(copy);
        return copy;
    }
};
NiImplementTypeRecord(Named, NiObjectNET);

// The least a controller needs to be concrete: it does nothing on update and accepts any target,
// so it can be attached to a Named.
class ControllerA : public NiTimeController {
public:
    NiDeclareTypeRecord void UpdateAtTime(float) override {}
    bool AcceptsTarget(NiObjectNET*) const override { return true; }
};
NiImplementTypeRecord(ControllerA, NiTimeController);

class ControllerB : public ControllerA {
public:
    NiDeclareTypeRecord
};
// Naming ControllerA as the parent is what lets a search for ControllerA also find a ControllerB.
NiImplementTypeRecord(ControllerB, ControllerA);

// Derived straight from the base, so a search for ControllerA must pass over it.
class ControllerC : public NiTimeController {
public:
    NiDeclareTypeRecord void UpdateAtTime(float) override {}
    bool AcceptsTarget(NiObjectNET*) const override { return true; }
};
NiImplementTypeRecord(ControllerC, NiTimeController);

// Lists the texts from the head on. Elements of other types show as "?", and a null text as
// "(null)", because a std::string must not be built from a null pointer.
std::vector<std::string> ListTexts(const NiObjectNET* object)
{
    std::vector<std::string> texts;
    for (NiExtraData* e = object->GetExtraData(); e; e = e->GetNext()) {
        const char* text =
            NiIsKindOf<NiStringExtraData>(e) ? static_cast<NiStringExtraData*>(e)->GetValue() : "?";
        texts.push_back(text ? text : "(null)");
    }
    return texts;
}

// Owns the strings that AppendDebugStrings adds to the array and frees them with delete[]. They
// stay valid after the object that produced them is gone.
struct DebugLines {
    NiTArray<char*> lines{0, 16};
    ~DebugLines()
    {
        for (unsigned int i = 0; i < lines.GetSize(); ++i)
            delete[] lines.GetAt(i);
    }
    std::vector<std::string> All() const
    {
        std::vector<std::string> all;
        for (unsigned int i = 0; i < lines.GetSize(); ++i)
            all.push_back(lines.GetAt(i));
        return all;
    }
};

// Restores the shared name mode on leaving the scope, also when a failed ASSERT returns early, so
// later tests don't inherit it.
struct CopyNameModeGuard {
    unsigned int saved = NiObject::GetCopyNameMode();
    ~CopyNameModeGuard() { NiObject::SetCopyNameMode(saved); }
};

} // namespace

TEST(NiObjectNETTest, NameIsCopiedAndCleared)
{
    NiPointer<Named> object = new Named;
    EXPECT_EQ(object->GetName(), nullptr);
    std::string text = "Root";
    object->SetName(text.c_str());
    // Changing the caller's text afterwards proves that the object holds its own copy.
    text[0] = 'X';
    EXPECT_STREQ(object->GetName(), "Root");
    // The argument points at the name being replaced, so SetName must not free the old text before
    // it has finished with the new one.
    object->SetName(object->GetName()); // its own name
    EXPECT_STREQ(object->GetName(), "Root");
    object->SetName(nullptr);
    EXPECT_EQ(object->GetName(), nullptr);
}

TEST(NiObjectNETTest, ExtraDataListAddsAtHeadAndRemovesInPlace)
{
    NiPointer<Named> object = new Named;
    NiPointer<NiStringExtraData> a = new NiStringExtraData("a");
    NiPointer<NiStringExtraData> b = new NiStringExtraData("b");
    NiPointer<NiStringExtraData> c = new NiStringExtraData("c");
    NiPointer<NiStringExtraData> stranger = new NiStringExtraData("x");
    object->AddExtraData(nullptr);
    object->AddExtraData(a);
    object->AddExtraData(b);
    object->AddExtraData(c);
    EXPECT_EQ(ListTexts(object), (std::vector<std::string>{"c", "b", "a"}));
    // One reference is held by b and one by the list.
    EXPECT_EQ(b->GetRefCount(), 2u);

    // Removing an element that isn't listed, or null, leaves the list as it was.
    object->RemoveExtraData(stranger);
    object->RemoveExtraData(nullptr);
    EXPECT_EQ(ListTexts(object), (std::vector<std::string>{"c", "b", "a"}));

    object->RemoveExtraData(b); // middle element
    EXPECT_EQ(ListTexts(object), (std::vector<std::string>{"c", "a"}));
    // Removal also clears the element's own link and drops the list's reference. A link left
    // behind would keep the rest of the list reachable from b.
    EXPECT_EQ(b->GetNext(), nullptr);
    EXPECT_EQ(b->GetRefCount(), 1u);

    object->RemoveExtraData(c); // head: the second element becomes the head
    EXPECT_EQ(ListTexts(object), (std::vector<std::string>{"a"}));

    // Adding an element that is already listed moves it to the front instead
    // of linking it to itself.
    object->AddExtraData(b);
    object->AddExtraData(a);
    EXPECT_EQ(ListTexts(object), (std::vector<std::string>{"a", "b"}));
    // Adding the element that is already the head changes nothing.
    object->AddExtraData(a);
    EXPECT_EQ(ListTexts(object), (std::vector<std::string>{"a", "b"}));
}

TEST(NiObjectNETTest, ControllerChainSearchAndRemoval)
{
    NiPointer<Named> object = new Named;
    NiPointer<ControllerB> second = new ControllerB;
    NiPointer<ControllerC> first = new ControllerC;
    NiPointer<ControllerA> third = new ControllerA;
    // Attaching puts a controller at the head, so second is attached before first to get the chain
    // first, second.
    second->SetTargetObject(object);
    first->SetTargetObject(object);
    // Chain from the head: first (C), second (B), then third appended.
    second->SetNext(third);
    ASSERT_EQ(object->GetControllers(), first.Get());

    // The search returns the first element of the type or of a type derived from it. It skips
    // first, which is no ControllerA, and stops at second, although third is an exact match
    // further on.
    EXPECT_EQ(object->FindControllerOfType(&ControllerA::ms_kTypeRecord), second.Get());
    EXPECT_EQ(object->FindControllerOfType(&ControllerB::ms_kTypeRecord), second.Get());
    // The base type matches any controller, so the head is returned.
    EXPECT_EQ(object->FindControllerOfType(&NiTimeController::ms_kTypeRecord), first.Get());
    EXPECT_EQ(object->FindControllerOfType(&NiExtraData::ms_kTypeRecord), nullptr);

    object->RemoveController(second);
    // The neighbours are joined and second's own link is cleared, which makes the repeated removal
    // below harmless to the chain.
    EXPECT_EQ(first->GetNext(), third.Get());
    EXPECT_EQ(second->GetNext(), nullptr);
    object->RemoveController(second); // not in the chain any more
    object->RemoveController(first);  // the head
    EXPECT_EQ(object->GetControllers(), third.Get());
    EXPECT_EQ(object->FindControllerOfType(&ControllerB::ms_kTypeRecord), nullptr);
}

TEST(NiObjectNETTest, StringExtraDataSizeCountsTheStoredBytes)
{
    NiPointer<NiStringExtraData> text = new NiStringExtraData("abc");
    // The size is the text length plus 4, here 3 + 4 = 7, with the terminator not counted. A null
    // text has size 0, not 4.
    EXPECT_EQ(text->GetSize(), 7u);
    EXPECT_STREQ(text->GetValue(), "abc");
    NiPointer<NiStringExtraData> none = new NiStringExtraData(nullptr);
    EXPECT_EQ(none->GetSize(), 0u);
    EXPECT_EQ(none->GetValue(), nullptr);
}

TEST(NiObjectNETTest, CopyReversesExtraDataAndNamesByMode)
{
    CopyNameModeGuard guard;
    NiPointer<Named> source = new Named;
    source->SetName("Wheel");
    NiPointer<NiExtraData> bytes = new NiExtraData;
    const unsigned char raw[3] = {1, 2, 3};
    bytes->SetData(raw, 3);
    NiPointer<NiVertWeightsExtraData> weights = new NiVertWeightsExtraData;
    const float w[2] = {0.25f, 0.75f};
    weights->SetWeights(2, w);
    // Listed A, B, C from the head: the string, the weights, the bytes.
    source->AddExtraData(bytes);
    source->AddExtraData(weights);
    source->AddExtraData(new NiStringExtraData("[Section]\nKey=1\n"));

    struct Case {
        unsigned int mode;
        const char* name;
    } cases[] = {{NiObject::COPY_NAME_NONE, nullptr},
                 {NiObject::COPY_NAME_SAME, "Wheel"},
                 {NiObject::COPY_NAME_UNIQUE, "Wheel$"}};
    // The source is the same in all three rounds; only the mode changes, and with it the name of
    // the copy. The unique mode appends "$" to the name.
    for (const Case& c : cases) {
        NiObject::SetCopyNameMode(c.mode);
        NiPointer<NiObject> copyObject = source->Copy();
        Named* copy = static_cast<Named*>(copyObject.Get());
        ASSERT_NE(copy, source.Get());
        if (c.name)
            EXPECT_STREQ(copy->GetName(), c.name);
        else
            EXPECT_EQ(copy->GetName(), nullptr);

        // Copying walks the source from its head and each copy goes in at the head of the new
        // list, so string, weights, bytes comes out as bytes, weights, string. Copying a copy
        // would restore the order.
        NiExtraData* first = copy->GetExtraData();
        // The exact type is checked because a copy made as the plain base class would lose the
        // weights or the text.
        ASSERT_TRUE(NiIsExactKindOf<NiExtraData>(first));
        EXPECT_NE(first, bytes.Get());
        EXPECT_EQ(first->GetSize(), 3u);
        EXPECT_EQ(first->GetData()[2], 3);
        NiExtraData* second = first->GetNext();
        ASSERT_TRUE(NiIsExactKindOf<NiVertWeightsExtraData>(second));
        EXPECT_EQ(static_cast<NiVertWeightsExtraData*>(second)->GetWeights()[1], 0.75f);
        NiExtraData* third = second->GetNext();
        ASSERT_TRUE(NiIsExactKindOf<NiStringExtraData>(third));
        EXPECT_STREQ(static_cast<NiStringExtraData*>(third)->GetValue(), "[Section]\nKey=1\n");
        EXPECT_EQ(third->GetNext(), nullptr);
        // Every extra-data copy is held by the list alone.
        EXPECT_EQ(first->GetRefCount(), 1u);
        EXPECT_EQ(second->GetRefCount(), 1u);
        EXPECT_EQ(third->GetRefCount(), 1u);
    }

    // Without a name there is nothing to make unique: the copy's name stays null and does not
    // become "$".
    NiObject::SetCopyNameMode(NiObject::COPY_NAME_UNIQUE);
    NiPointer<Named> unnamed = new Named;
    NiPointer<NiObject> copy = unnamed->Copy();
    EXPECT_EQ(static_cast<Named*>(copy.Get())->GetName(), nullptr);
}

TEST(NiObjectNETTest, IsSameAsComparesNamesAndListsInOrder)
{
    // Builds an object with the given name and texts. As each text goes in at the head, {"a", "b"}
    // is listed as b, a; both sides are built alike, so the comparisons still hold.
    auto make = [](const char* name, std::vector<const char*> texts) {
        NiPointer<Named> object = new Named;
        object->SetName(name);
        for (const char* t : texts)
            object->AddExtraData(new NiStringExtraData(t));
        return object;
    };
    NiPointer<Named> base = make("n", {"a", "b"});
    EXPECT_TRUE(base->IsSameAs(make("n", {"a", "b"})));
    // Names are compared with regard to case.
    EXPECT_FALSE(base->IsSameAs(make("N", {"a", "b"})));
    EXPECT_FALSE(base->IsSameAs(make(nullptr, {"a", "b"})));
    // The same texts in another order count as different, so by this rule a copy with two or more
    // differing extra data would not equal its source.
    EXPECT_FALSE(base->IsSameAs(make("n", {"b", "a"})));
    EXPECT_FALSE(base->IsSameAs(make("n", {"a"})));
    EXPECT_FALSE(base->IsSameAs(make("n", {"a", "b", "c"})));
    EXPECT_TRUE(make(nullptr, {})->IsSameAs(make(nullptr, {})));

    NiPointer<NiExtraData> x = new NiExtraData, y = new NiExtraData;
    const char one[] = "abcd", two[] = "abce";
    x->SetData(one, 4);
    y->SetData(one, 4);
    EXPECT_TRUE(x->IsSameAs(y));
    y->SetData(two, 4);
    EXPECT_FALSE(x->IsSameAs(y));
    // The first three bytes agree, so only the size tells the two apart.
    y->SetData(one, 3);
    EXPECT_FALSE(x->IsSameAs(y));

    NiPointer<NiVertWeightsExtraData> v = new NiVertWeightsExtraData, u = new NiVertWeightsExtraData;
    const float w1[2] = {1, 2}, w2[2] = {1, 3};
    v->SetWeights(2, w1);
    u->SetWeights(2, w1);
    EXPECT_TRUE(v->IsSameAs(u));
    u->SetWeights(2, w2);
    EXPECT_FALSE(v->IsSameAs(u));
    EXPECT_FALSE(v->IsSameAs(x));
    NiPointer<NiStringExtraData> text = new NiStringExtraData("a"), none = new NiStringExtraData(nullptr);
    // Tested both ways round, since either side may be the one with the null text.
    EXPECT_FALSE(text->IsSameAs(none));
    EXPECT_FALSE(none->IsSameAs(text));
}

TEST(NiObjectNETTest, DebugStringsWalkTheExtraDataList)
{
    NiPointer<Named> object = new Named;
    object->SetName("Car");
    object->AddExtraData(new NiVertWeightsExtraData);
    object->AddExtraData(new NiStringExtraData("ab"));
    DebugLines out;
    object->AppendDebugStrings(out.lines);
    std::vector<std::string> lines = out.All();
    // Three lines come from NiObject, two from the name block, four from the string and three from
    // the weights: 3 + 2 + 4 + 3 = 12.
    ASSERT_EQ(lines.size(), 12u);
    EXPECT_EQ(lines[0], "--- NiObject ---");
    // Only the title of the NiObject block is checked, so the comparison starts after its three
    // lines. The string was added last and is printed first, with size 2 + 4 = 6; the weights were
    // never set and have size 0.
    EXPECT_EQ(
        std::vector<std::string>(lines.begin() + 3, lines.end()),
        (std::vector<std::string>{"--- NiObjectNET ---", "m_pName = Car", "--- NiExtraData ---",
                                  "m_uiSize = 6", "--- NiStringExtraData ---", "m_pString = ab",
                                  "--- NiExtraData ---", "m_uiSize = 0", "--- NiVertWeightsExtraData ---"}));

    DebugLines unnamed;
    NiPointer<Named>(new Named)->AppendDebugStrings(unnamed.lines);
    // With no extra data the name is the last line, and a null name is printed as NULL.
    EXPECT_EQ(unnamed.All().back(), "m_pName = NULL");
}

TEST(NiObjectNETTest, LongExtraDataListIsReleasedWithoutDeepRecursion)
{
    // Taken outside the block, so that everything created inside is gone when the counts are
    // compared.
    unsigned int before = NiRefObject::GetTotalObjectCount();
    {
        NiPointer<Named> object = new Named;
        NiPointer<NiExtraData> head;
        for (int i = 0; i < 200000; ++i) {
            NiExtraData* element = new NiExtraData;
            // The old chain must be linked before head moves on: head holds the reference that
            // keeps it alive. With 200000 elements, a release in which each element frees the next
            // by a nested call could exhaust the stack, so the list has to be taken apart in a
            // loop.
            element->SetNext(head);
            head = element;
        }
        object->AddExtraData(head);
    }
    EXPECT_EQ(NiRefObject::GetTotalObjectCount(), before);
}
