/*
 * Pins down the slot bookkeeping of the engine's arrays: the size ends after the highest slot in
 * use, the effective size counts non-null slots, and the allocated size is the reported capacity.
 * Raw pointers show the arithmetic without ownership, while counted items reveal through their
 * reference counts when a slot takes or gives up its hold.
 */
#include "engine/core/NiTArray.h"
#include "engine/core/NiObject.h"

#include <gtest/gtest.h>

namespace {

class Item : public NiObject {
public:
    NiDeclareTypeRecord
};
NiImplementTypeRecord(Item, NiObject);

// Supplies distinct, stable addresses to compare; the integers behind them are not read. i must
// stay below 100, so longer runs wrap it with a remainder.
int* P(int i)
{
    static int cells[100];
    return &cells[i];
}

} // namespace

TEST(NiTArrayTest, SetAtGrowGrowsByCapacityUpTo1024)
{
    // Growth adds the current capacity, at most 1024 slots, or goes straight to index + 1 if that
    // step falls short, and stops at 65535. Capacity 4 becomes 8 for index 4 but 21 for index 20;
    // 65000 stops at 65535 instead of reaching 66024.
    struct Case {
        unsigned int capacity, index, grown;
    };
    for (Case c :
         {Case{0, 10, 11}, Case{4096, 4096, 5120}, Case{4, 4, 8}, Case{4, 20, 21}, Case{2000, 2000, 3024},
          Case{1, 0, 1}, Case{65000, 65000, 65535}, Case{100, 70000, 65535}}) {
        NiTArray<int*> array(c.capacity, 1);
        array.SetAtGrow(c.index, P(1));
        EXPECT_EQ(array.GetAllocatedSize(), c.grown) << c.capacity << " " << c.index;
        // An index beyond the final capacity, such as 70000, is dropped: the array has grown but
        // holds nothing.
        bool stored = c.index < c.grown;
        EXPECT_EQ(array.GetAt(c.index), stored ? P(1) : nullptr);
        EXPECT_EQ(array.GetSize(), stored ? c.index + 1 : 0u);
    }

    // A full-size array stores nothing beyond its last slot.
    NiTArray<int*> full(65535, 1);
    full.SetAtGrow(65535, P(1));
    EXPECT_EQ(full.GetAllocatedSize(), 65535u);
    EXPECT_EQ(full.GetSize(), 0u);
    EXPECT_EQ(full.GetGrowBy(), 1u);
}

// Past 1024 slots the storage is reserved ahead of the capacity; what the
// array reports and stores stays that of the 1024-slot steps.
TEST(NiTArrayTest, LongAppendsReportTheStepCapacityAndKeepEveryItem)
{
    NiTArray<int*> raw(0, 1);
    NiPointer<Item> item = new Item;
    NiTArray<NiPointer<Item>> counted(0, 1);
    for (unsigned int i = 0; i < 5000; ++i) {
        raw.SetAtGrow(i, P(i % 100));
        counted.SetAtGrow(i, i % 7 == 0 ? item : nullptr);
        // Repeats the growth rule from one slot: 1, 2, 4 and so on to 1024, then 2048, 3072, 4096
        // and 5120.
        unsigned int expected = 1;
        while (expected <= i)
            expected += expected < 1024u ? expected : 1024u;
        ASSERT_EQ(raw.GetAllocatedSize(), expected) << i;
        ASSERT_EQ(counted.GetAllocatedSize(), expected) << i;
        // Nothing is stored past the reported capacity, though storage is there.
        raw.SetAt(expected, P(1));
        ASSERT_EQ(raw.GetSize(), i + 1) << i;
        ASSERT_EQ(raw.GetAt(expected), nullptr) << i;
    }
    for (unsigned int i = 0; i < 5000; ++i)
        ASSERT_EQ(raw.GetAt(i), P(i % 100)) << i;
    // The multiples of 7 from 0 to 4998 number 715; the local pointer is the 716th reference.
    EXPECT_EQ(counted.GetEffectiveSize(), 715u);
    EXPECT_EQ(item->GetRefCount(), 716u);
    counted.SetCapacity(10);
    // Slots 0 and 7 survive the cut to 10 slots, and the local pointer is the third reference.
    EXPECT_EQ(item->GetRefCount(), 3u);
    counted.SetAtGrow(20, item); // grows again from a shrunk storage
    // Doubling 10 gives 20 slots, which does not cover index 20, so the capacity becomes 21.
    EXPECT_EQ(counted.GetAllocatedSize(), 21u);
    EXPECT_EQ(counted.GetAt(15), nullptr);
}

TEST(NiTArrayTest, SetAtKeepsSizeAndCount)
{
    NiTArray<int*> array(8, 4);
    array.SetAt(2, P(2));
    EXPECT_EQ(array.GetSize(), 3u);
    EXPECT_EQ(array.GetEffectiveSize(), 1u);
    array.SetAt(5, nullptr); // beyond the size: the size moves, the count does not
    EXPECT_EQ(array.GetSize(), 6u);
    EXPECT_EQ(array.GetEffectiveSize(), 1u);
    array.SetAt(0, P(0));
    array.SetAt(2, P(3)); // non-null over non-null
    EXPECT_EQ(array.GetEffectiveSize(), 2u);
    array.SetAt(2, nullptr);
    EXPECT_EQ(array.GetEffectiveSize(), 1u);
    array.SetAt(8, P(8)); // beyond the capacity
    EXPECT_EQ(array.GetSize(), 6u);
    // Storing null leaves the size at 6 although only slot 0 is still filled; UpdateSize searches
    // out the real end.
    array.UpdateSize();
    EXPECT_EQ(array.GetSize(), 1u);
}

TEST(NiTArrayTest, AddFirstEmptyAndRemoveAt)
{
    NiTArray<int*> array(2, 1);
    EXPECT_EQ(array.AddFirstEmpty(nullptr), -1);
    EXPECT_EQ(array.AddFirstEmpty(P(0)), 0);
    EXPECT_EQ(array.AddFirstEmpty(P(1)), 1);
    EXPECT_EQ(array.AddFirstEmpty(P(2)), 2); // grows
    EXPECT_EQ(array.GetEffectiveSize(), 3u);

    // The last used slot's item fills the hole.
    EXPECT_EQ(array.RemoveAt(1), P(1));
    EXPECT_EQ(array.GetSize(), 2u);
    EXPECT_EQ(array.GetAt(1), P(2));
    EXPECT_EQ(array.GetAt(2), nullptr);
    EXPECT_EQ(array.GetEffectiveSize(), 2u);
    EXPECT_EQ(array.RemoveAt(5), nullptr);

    array.SetAt(0, nullptr);
    EXPECT_EQ(array.AddFirstEmpty(P(5)), 0); // first null slot below the size
    EXPECT_EQ(array.GetSize(), 2u);

    NiTArray<int*> full(65535, 1);
    for (unsigned int i = 0; i < 65535; ++i)
        full.SetAt(i, P(1));
    // With each of the 65535 slots filled and no room to grow, the add reports -1 instead of an
    // index.
    EXPECT_EQ(full.AddFirstEmpty(P(2)), -1);
}

TEST(NiTArrayTest, CountedItemsAcrossCapacityChangesCompactAndRemoveAll)
{
    NiPointer<Item> items[5];
    for (auto& item : items)
        item = new Item;
    {
        NiTArray<NiPointer<Item>> array(4, 4);
        array.SetAt(0, items[0]);
        array.SetAt(2, items[2]);
        array.SetAtGrow(4, items[4]);
        array.SetAt(1, items[1]);
        EXPECT_EQ(items[0]->GetRefCount(), 2u);

        array.SetCapacity(3); // drops slot 4
        EXPECT_EQ(array.GetAllocatedSize(), 3u);
        EXPECT_EQ(array.GetSize(), 3u);
        EXPECT_EQ(array.GetEffectiveSize(), 3u);
        EXPECT_EQ(items[4]->GetRefCount(), 1u);
        EXPECT_EQ(items[2]->GetRefCount(), 2u);

        NiPointer<Item> taken = array.RemoveAt(0); // slot 2 moves to slot 0
        EXPECT_EQ(taken, items[0]);
        // The array has given up its reference, and taken now holds the second one.
        EXPECT_EQ(items[0]->GetRefCount(), 2u);
        taken = nullptr;
        EXPECT_EQ(items[0]->GetRefCount(), 1u);
        EXPECT_EQ(array.GetAt(0), items[2]);

        // Slots 0 and 1 hold items 2 and 1 at this point. Adding item 3 at slot 6 and clearing
        // slot 0 leaves gaps on both sides of item 1, which Compact closes without changing the
        // order.
        array.SetAtGrow(6, items[3]);
        array.SetAt(0, nullptr);
        array.Compact();
        EXPECT_EQ(array.GetSize(), 2u);
        EXPECT_EQ(array.GetAllocatedSize(), 2u);
        EXPECT_EQ(array.GetAt(0), items[1]);
        EXPECT_EQ(array.GetAt(1), items[3]);
        EXPECT_EQ(items[2]->GetRefCount(), 1u);

        array.RemoveAll();
        EXPECT_EQ(array.GetSize(), 0u);
        EXPECT_EQ(array.GetEffectiveSize(), 0u);
        EXPECT_EQ(items[1]->GetRefCount(), 1u);
        // Left in the array so that the check after the scope covers the release by the
        // destructor.
        array.SetAt(1, items[1]);
    }
    EXPECT_EQ(items[1]->GetRefCount(), 1u);
}

TEST(NiTValueArrayTest, AddDoublesTheCapacity)
{
    NiTValueArray<unsigned int> ids;
    unsigned int expected[] = {1, 2, 4, 4, 8, 8, 8, 8, 16};
    for (unsigned int i = 0; i < 9; ++i) {
        // Add returns the new count, not the index. The fifth add finds 4 slots full and doubles
        // them to 8, the ninth goes to 16.
        EXPECT_EQ(ids.Add(i * 3), i + 1);
        EXPECT_EQ(ids.GetCapacity(), expected[i]);
    }
    for (unsigned int i = 0; i < 9; ++i)
        EXPECT_EQ(ids.GetAt(i), i * 3);
}
