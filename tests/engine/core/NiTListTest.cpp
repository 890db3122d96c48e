/*
 * Exercises a reference list, which is walked from the head and loses items by value, and a
 * pointer list used as a queue, filled at the head and emptied at the tail. Counted items show
 * when a list holds a reference, and the last test follows a node through the pool that outlives
 * single lists.
 */
#include "engine/core/NiTList.h"
#include "engine/core/NiObject.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

class Element : public NiObject {
public:
    NiDeclareTypeRecord
};
NiImplementTypeRecord(Element, NiObject);

template <class T>
std::vector<T> Walk(const NiTRefList<T>& list)
{
    std::vector<T> items;
    // GetNext returns the item at pos and moves pos on; it turns null after the last item, which
    // ends the loop.
    for (NiTListIterator pos = list.GetHeadPos(); pos;)
        items.push_back(list.GetNext(pos));
    return items;
}

} // namespace

TEST(NiTRefListTest, PlainItemsAddAndRemove)
{
    int a = 0, b = 0, c = 0, d = 0;
    NiTRefList<int*> list;
    list.Remove(&a); // empty list
    EXPECT_TRUE(list.IsEmpty());
    EXPECT_EQ(list.GetHeadPos(), nullptr);

    // Null is ignored rather than stored, so it can serve as the answer for an empty queue and is
    // not found by Contains.
    list.AddHead(nullptr);
    EXPECT_TRUE(list.IsEmpty());
    list.AddHead(&a);
    list.AddHead(&b);
    list.AddHead(&c);
    EXPECT_EQ(Walk(list), (std::vector<int*>{&c, &b, &a}));
    EXPECT_EQ(list.GetCount(), 3u);
    EXPECT_TRUE(list.Contains(&b));
    EXPECT_FALSE(list.Contains(&d));
    EXPECT_FALSE(list.Contains(nullptr));

    list.Remove(&d);
    list.Remove(nullptr);
    EXPECT_EQ(list.GetCount(), 3u);

    list.Remove(&c); // the inline item: its successor moves up
    EXPECT_EQ(Walk(list), (std::vector<int*>{&b, &a}));
    list.Remove(&a); // the last node
    EXPECT_EQ(Walk(list), (std::vector<int*>{&b}));
    list.Remove(&b); // the inline item without successor
    EXPECT_TRUE(list.IsEmpty());
    EXPECT_EQ(list.GetCount(), 0u);

    // Emptying the list through its inline item must leave it fit for use again.
    list.AddHead(&d);
    EXPECT_EQ(list.GetHead(), &d);
}

TEST(NiTRefListTest, CountedItemsAreHeldUntilRemoved)
{
    NiPointer<Element> e[3] = {new Element, new Element, new Element};
    {
        NiTRefList<NiPointer<Element>> list;
        for (auto& item : e)
            list.AddHead(item);
        for (auto& item : e)
            EXPECT_EQ(item->GetRefCount(), 2u);

        list.Remove(e[1]);
        EXPECT_EQ(e[1]->GetRefCount(), 1u);
        NiPointer<Element> first = list.GetHead();
        EXPECT_EQ(first, e[2]);
        // The array e, the list and first hold one reference each.
        EXPECT_EQ(e[2]->GetRefCount(), 3u);
        first = nullptr;

        list.RemoveAll();
        EXPECT_TRUE(list.IsEmpty());
        EXPECT_EQ(e[0]->GetRefCount(), 1u);
        EXPECT_EQ(e[2]->GetRefCount(), 1u);
        // Gives the destructor an item to release, which the check after the scope covers.
        list.AddHead(e[0]);
    }
    EXPECT_EQ(e[0]->GetRefCount(), 1u);
}

TEST(NiTPointerListTest, ItemsComeOutAtTheTailInArrivalOrder)
{
    int a = 0, b = 0, c = 0;
    NiTPointerList<int*> queue;
    EXPECT_EQ(queue.RemoveTail(), nullptr);
    queue.AddHead(&a);
    queue.AddHead(&b);
    EXPECT_EQ(queue.RemoveTail(), &a);
    queue.AddHead(&c);
    EXPECT_EQ(queue.GetCount(), 2u);
    EXPECT_EQ(queue.RemoveTail(), &b);
    EXPECT_EQ(queue.RemoveTail(), &c);
    EXPECT_TRUE(queue.IsEmpty());
    EXPECT_EQ(queue.RemoveTail(), nullptr);
}

TEST(NiTPointerListTest, ReleasedNodesAreReused)
{
    // The pool hands out the node returned last, so an equal address proves reuse. Each Get is
    // paired with a Put; a node kept back would make the next Get yield another one.
    NiPointerListNode* node = NiPointerListNode::Get();
    ASSERT_NE(node, nullptr);
    NiPointerListNode::Put(node);
    EXPECT_EQ(NiPointerListNode::Get(), node);
    NiPointerListNode::Put(node);

    int x = 0;
    {
        NiTPointerList<int*> list;
        list.AddHead(&x);
    } // the list returns its node on destruction
    EXPECT_EQ(NiPointerListNode::Get(), node);
    NiPointerListNode::Put(node);
}
