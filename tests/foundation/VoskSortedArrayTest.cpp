/*
 * Exercises a sorted array template and its compact variant, which keeps the order and uniqueness
 * settings in flag bits. Elements enter through Add or AddUnique at the position that the
 * comparison function and the order give them, and Find reports a hit flag together with an index.
 * Values copies an array out through its iterators, so that a whole sequence can be checked at
 * once.
 */
#include "foundation/VoskSortedArray.h"
#include "foundation/VoskRC.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Negative means the element sorts before the key. Subtraction is enough for the small values used
// here, but it would overflow for operands far apart, such as INT_MAX and -1.
std::int32_t CompareInt(const int& element, const int& key) { return element - key; }

template <class A>
std::vector<int> Values(const A& a)
{
    return std::vector<int>(a.begin(), a.end());
}

TEST(VoskSortedArrayTest, FindGivesFoundOrInsertPosition)
{
    struct Case {
        int key;
        bool found;
        std::int32_t index;
    };
    CVoskSortedArray<int> asc(&CompareInt);
    for (int v : {5, 1, 3})
        ASSERT_GE(asc.Add(v), 0);
    EXPECT_EQ(Values(asc), (std::vector<int>{1, 3, 5}));
    // A missing key yields the index where it would be inserted: 4 belongs between 3 and 5, so 2,
    // and 6 belongs past the end, so 3.
    const Case ascCases[] = {{4, false, 2}, {0, false, 0}, {6, false, 3}, {2, false, 1},
                             {1, true, 0},  {3, true, 1},  {5, true, 2}};
    for (const Case& c : ascCases) {
        // Starts as the opposite of the expected answer, so a Find that left the flag untouched
        // would fail.
        bool found = !c.found;
        EXPECT_EQ(asc.Find(c.key, &found), c.index) << c.key;
        EXPECT_EQ(found, c.found) << c.key;
    }

    CVoskSortedArray<int> desc(&CompareInt, true);
    for (int v : {3, 5, 1})
        desc.Add(v);
    EXPECT_EQ(Values(desc), (std::vector<int>{5, 3, 1}));
    const Case descCases[] = {{4, false, 1}, {6, false, 0}, {0, false, 3}, {1, true, 2}};
    for (const Case& c : descCases) {
        bool found = !c.found;
        EXPECT_EQ(desc.Find(c.key, &found), c.index) << c.key;
        EXPECT_EQ(found, c.found) << c.key;
    }

    CVoskSortedArray<int> empty(&CompareInt);
    bool found = true;
    EXPECT_EQ(empty.Find(7, &found), 0);
    EXPECT_FALSE(found);
}

TEST(VoskSortedArrayTest, UniqueFlagDecidesOnEqualElements)
{
    CVoskSortedArray<int> unique; // default: ascending, unique, natural order
    EXPECT_EQ(unique.Add(2), 0);
    EXPECT_EQ(unique.Add(2), -1);
    EXPECT_EQ(unique.GetSize(), 1u);

    CVoskSortedArray<int> multi(&CompareInt, false, false);
    for (int v : {2, 2, 1, 2, 3})
        ASSERT_GE(multi.Add(v), 0);
    EXPECT_EQ(Values(multi), (std::vector<int>{1, 2, 2, 2, 3}));
    // AddUnique turns down an equal element even in an array that accepts duplicates through Add.
    EXPECT_FALSE(multi.AddUnique(2));
    EXPECT_TRUE(multi.AddUnique(4));
    EXPECT_TRUE(multi.InsertAt(0, 2, 0));
    EXPECT_EQ(Values(multi), (std::vector<int>{0, 0, 1, 2, 2, 2, 3, 4}));
}

TEST(VoskSortedArrayTest, AnEqualKeyGoesBeforeTheEqualElementMet)
{
    // Elements compared by key only; the tag tells them apart.
    struct Keyed {
        int key;
        char tag;
    };
    auto byKey = [](const Keyed& element, const Keyed& key) -> std::int32_t { return element.key - key.key; };
    CVoskSortedArray<Keyed> multi(byKey, false, false);
    for (Keyed k : {Keyed{1, 'a'}, Keyed{3, 'b'}, Keyed{2, 'c'}, Keyed{2, 'd'}})
        ASSERT_GE(multi.Add(k), 0);
    // The array grows as a, ab, acb and then adcb.
    std::string tags;
    for (const Keyed& k : multi)
        tags += k.tag;
    EXPECT_EQ(tags, "adcb"); // d met c, the one equal element, and went before it
}

TEST(VoskSortedArrayTest, CountedPointersSortByAddress)
{
    struct Obj : CVoskRC {};
    std::vector<CVoskRCPtr<Obj>> objs;
    for (int i = 0; i < 6; ++i)
        objs.emplace_back(new Obj);
    CVoskSortedArray<CVoskRCPtr<Obj>> a;
    for (int i : {3, 0, 5, 1, 4, 2})
        EXPECT_TRUE(a.AddUnique(objs[i]));
    EXPECT_FALSE(a.AddUnique(objs[4]));
    ASSERT_EQ(a.GetSize(), 6u);
    for (std::uint32_t i = 1; i < a.GetSize(); ++i)
        EXPECT_LT(reinterpret_cast<std::uintptr_t>(a[i - 1].Get()),
                  reinterpret_cast<std::uintptr_t>(a[i].Get()));
    // One reference is held by objs and one by the array, so the refused second add of objs[4]
    // must not leave a count behind.
    for (const auto& p : objs)
        EXPECT_EQ(p->GetRefCount(), 2);
    bool found = false;
    const std::int32_t at = a.Find(objs[2], &found);
    EXPECT_TRUE(found);
    EXPECT_EQ(a[static_cast<std::uint32_t>(at)], objs[2]);
}

std::int32_t CompareIntPtr(const int* element, const int* key) { return *element - *key; }

TEST(VoskSortedArrayTest, CompactArrayPacksOrderAndUniqueBits)
{
    CVoskCompactSortedArray<int> a(&CompareIntPtr, true, 1);
    // Bit 1 stands for unique. Bit 0 is set for order 0, ascending, and clear for orders 1 and 2,
    // so SetOrder(2) leaves 0x2 unchanged.
    EXPECT_EQ(a.GetFlags(), 0x2u);
    a.SetOrder(2);
    EXPECT_EQ(a.GetFlags(), 0x2u);
    a.SetOrder(0);
    EXPECT_EQ(a.GetFlags(), 0x3u);
    a.SetOrder(1);

    for (int v : {1, 5, 3})
        ASSERT_GE(a.Add(v), 0);
    EXPECT_EQ(Values(a), (std::vector<int>{5, 3, 1}));
    EXPECT_EQ(a.Add(3), -1);
    a.SetOrder(0);
    CVoskCompactSortedArray<int> asc(&CompareIntPtr, false, 0);
    EXPECT_EQ(asc.GetFlags(), 0x1u);
    for (int v : {4, 2, 4, 0})
        ASSERT_GE(asc.Add(v), 0);
    EXPECT_EQ(Values(asc), (std::vector<int>{0, 2, 4, 4}));
    bool found = false;
    // The missing 3 gets the index of the first of the two 4s.
    EXPECT_EQ(asc.Find(3, &found), 2);
    EXPECT_FALSE(found);
}

} // namespace
