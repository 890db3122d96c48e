/*
 * Checks the growable array, its raw byte-copying relative, its iterators and a few number helpers
 * against exact capacities, orders and reference counts. The fixture holds five counted objects;
 * tests put copies of those pointers into arrays and compare ExtraRefs, so a lost or doubled
 * reference shows as a wrong number. Where destruction itself matters, the array is made the only
 * holder and g_destroyed is read instead.
 */
#include "foundation/VoskArray.h"
#include "foundation/VoskArrayRemove.h"
#include "foundation/VoskNumeric.h"
#include "foundation/VoskRC.h"
#include "foundation/VoskRefProp.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace {

// Raised by the destructors of Obj and of Handled further down, so a test that drops its own
// objects resets it before counting.
int g_destroyed = 0;

struct Obj : CVoskRC {
    explicit Obj(int id) : m_id(id) {}
    ~Obj() override { ++g_destroyed; }
    int m_id;
};
using ObjPtr = CVoskRCPtr<Obj>;

// Five counted objects held by the fixture, so their counts show exactly
// what the array holds.
class VoskArrayTest : public ::testing::Test {
protected:
    // The reset comes first because the previous fixture's own objects were counted when it was
    // destroyed.
    void SetUp() override
    {
        g_destroyed = 0;
        for (int i = 0; i < 5; ++i)
            objs.emplace_back(new Obj(i));
    }
    std::vector<int> Ids(const CVoskArray<ObjPtr>& a)
    {
        std::vector<int> ids;
        for (const ObjPtr& p : a)
            ids.push_back(p.IsNull() ? -1 : p->m_id);
        return ids;
    }
    // Subtracts the fixture's own reference; what is left is what arrays and locals hold.
    std::vector<int> ExtraRefs()
    {
        std::vector<int> refs;
        for (const ObjPtr& p : objs)
            refs.push_back(p->GetRefCount() - 1);
        return refs;
    }
    std::vector<ObjPtr> objs;
};

TEST_F(VoskArrayTest, GrowthDoublesAndKeepsTheHeapsRoom)
{
    CVoskArray<std::uint32_t> a;
    std::vector<std::uint32_t> caps;
    for (std::uint32_t i = 0; i < 9; ++i) {
        ASSERT_NE(a.Add(i), nullptr);
        caps.push_back(a.GetCapacity());
    }
    EXPECT_EQ(caps, (std::vector<std::uint32_t>{1, 2, 4, 4, 8, 8, 8, 8, 16}));
    for (std::uint32_t i = 0; i < 9; ++i)
        EXPECT_EQ(a[i], i);

    const std::uint32_t three[] = {7, 8, 9};
    CVoskArray<std::uint32_t> b(three, 3);
    EXPECT_EQ(b.GetCapacity(), 3u);
    b.Add(10);
    EXPECT_EQ(b.GetCapacity(), 6u);

    CVoskArray<std::uint32_t> c(three, 3);
    ASSERT_TRUE(c.Reserve(4));
    EXPECT_EQ(c.GetCapacity(), 4u);
    // 13 elements are needed and doubling 4 gives only 8, so the needed count wins. The run of ten
    // fives fills indexes 1 to 10 and moves 8 and 9 to indexes 11 and 12.
    ASSERT_TRUE(c.Insert(1, 10, 5));
    EXPECT_EQ(c.GetCapacity(), 13u);
    EXPECT_EQ(c.GetSize(), 13u);
    EXPECT_EQ(c[0], 7u);
    EXPECT_EQ(c[10], 5u);
    EXPECT_EQ(c[11], 8u);
    EXPECT_EQ(c[12], 9u);

    // A byte array takes over the whole heap piece it was given.
    CVoskArray<std::uint8_t> bytes;
    bytes.Add(1);
    EXPECT_EQ(bytes.GetCapacity(), 4u);
}

TEST_F(VoskArrayTest, RefusesTheElementBeyondTheMaximum)
{
    CVoskArray<std::uint32_t> a;
    for (std::uint32_t i = 0; i < 65535; ++i)
        ASSERT_NE(a.Add(i), nullptr) << i;
    // Doubling 32,768 would give 65,536, so the last growth is cut to the maximum of 65,535.
    EXPECT_EQ(a.GetCapacity(), 65535u);
    EXPECT_EQ(a.Add(1), nullptr);
    EXPECT_FALSE(a.Insert(0, 1, 1));
    EXPECT_FALSE(a.Reserve(65536));
    EXPECT_EQ(a.GetSize(), 65535u);
    EXPECT_EQ(a[65534], 65534u);

    CVoskArray<std::uint32_t, std::int32_t> wide;
    for (std::uint32_t i = 0; i < 70000; ++i)
        ASSERT_NE(wide.Add(i), nullptr);
    EXPECT_EQ(wide.GetSize(), 70000u);
    EXPECT_EQ(wide[69999], 69999u);
}

TEST_F(VoskArrayTest, FailedGrowthLeavesTheArrayUnchanged)
{
    // Storage for 40,001 elements of 128 KB exceeds what the heap can give.
    struct Big {
        ObjPtr p;
        unsigned char pad[131072];
    };
    auto big = std::make_unique<Big>();
    big->p = objs[0];
    CVoskArray<Big> a;
    ASSERT_NE(a.Add(*big), nullptr);
    Big* items = a.GetData();
    // 40,001 elements are within the limit of 65,535, so the refusal comes from the memory asked
    // for.
    EXPECT_FALSE(a.Insert(0, 40000, *big));
    EXPECT_FALSE(a.Reserve(40000));
    EXPECT_FALSE(a.SetCapacity(50000));
    EXPECT_EQ(a.GetSize(), 1u);
    EXPECT_EQ(a.GetCapacity(), 1u);
    EXPECT_EQ(a.GetData(), items);
    // One reference is from big and one from the stored element; a copy left over from the failed
    // calls would raise the number.
    EXPECT_EQ(ExtraRefs(), (std::vector<int>{2, 0, 0, 0, 0}));
    EXPECT_FALSE(a.SetCapacity(0)); // below the count
}

TEST_F(VoskArrayTest, RemoveAtReleasesExactlyTheRemovedTargets)
{
    {
        CVoskArray<ObjPtr> a;
        for (ObjPtr& p : objs)
            a.Add(p);
        EXPECT_EQ(ExtraRefs(), (std::vector<int>{1, 1, 1, 1, 1}));
        a.RemoveAt(1, 2);
        EXPECT_EQ(Ids(a), (std::vector<int>{0, 3, 4}));
        EXPECT_EQ(ExtraRefs(), (std::vector<int>{1, 0, 0, 1, 1}));
        a.RemoveAt(2, 0);
        a.RemoveAt(2, 5); // clipped to the end
        EXPECT_EQ(Ids(a), (std::vector<int>{0, 3}));
        EXPECT_EQ(ExtraRefs(), (std::vector<int>{1, 0, 0, 1, 0}));
    }
    EXPECT_EQ(ExtraRefs(), (std::vector<int>{0, 0, 0, 0, 0}));

    // With the array as the only holder, removal destroys just those objects.
    objs.clear();
    // Clearing objs has just destroyed five objects, which must not be counted below.
    g_destroyed = 0;
    CVoskArray<ObjPtr> a;
    for (int i = 0; i < 5; ++i)
        a.Add(ObjPtr(new Obj(i)));
    a.RemoveAt(1, 2);
    EXPECT_EQ(g_destroyed, 2);
    EXPECT_EQ(Ids(a), (std::vector<int>{0, 3, 4}));
    a.RemoveAll(true);
    EXPECT_EQ(g_destroyed, 5);
    EXPECT_EQ(a.GetCapacity(), 0u);
    EXPECT_EQ(a.GetData(), nullptr);
}

TEST_F(VoskArrayTest, InsertKeepsOrderAndCounts)
{
    // Position, run length and expected order, starting from 0, 1, 2. With {2, 3} one element
    // moves behind a run of three; with {0, 2} three elements move by two, so their old and new
    // slots overlap. Position 3 equals the count and appends; a run of 0 changes nothing.
    struct Case {
        std::uint32_t pos, n;
        std::vector<int> ids;
    };
    // Room for all: the tail is either shorter or longer than the run.
    const Case cases[] = {
        {0, 2, {9, 9, 0, 1, 2}}, {1, 1, {0, 9, 1, 2}}, {2, 3, {0, 1, 9, 9, 9, 2}},
        {3, 2, {0, 1, 2, 9, 9}}, {1, 0, {0, 1, 2}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "pos " << c.pos << " n " << c.n);
        CVoskArray<ObjPtr> a;
        // Room for 8 keeps these cases in place, so they test the shifting and not a move to new
        // storage.
        ASSERT_TRUE(a.Reserve(8));
        for (int i = 0; i < 3; ++i)
            a.Add(objs[i]);
        ObjPtr nine(new Obj(9));
        ASSERT_TRUE(a.Insert(c.pos, c.n, nine));
        EXPECT_EQ(Ids(a), c.ids);
        EXPECT_EQ(nine->GetRefCount(), 1 + static_cast<int>(c.n));
        EXPECT_EQ(ExtraRefs(), (std::vector<int>{1, 1, 1, 0, 0}));
        EXPECT_EQ(a.GetCapacity(), 8u);
    }
    CVoskArray<ObjPtr> a;
    EXPECT_FALSE(a.Insert(1, 1, objs[0])); // past the end
}

TEST_F(VoskArrayTest, ValuesFromTheArrayItselfSurviveGrowthAndShifts)
{
    CVoskArray<ObjPtr> a;
    a.Add(ObjPtr(new Obj(7)));
    a.Add(a[0]); // grows: the source lives in the storage being replaced
    ASSERT_TRUE(a.Insert(0, 3, a[1]));
    EXPECT_EQ(Ids(a), (std::vector<int>{7, 7, 7, 7, 7}));
    EXPECT_EQ(a[0]->GetRefCount(), 5);
    ASSERT_TRUE(a.Reserve(16));
    a[4] = objs[4];
    ASSERT_TRUE(a.Insert(1, 2, a[4])); // in place, value in the moving tail
    EXPECT_EQ(Ids(a), (std::vector<int>{7, 4, 4, 7, 7, 7, 4}));

    CVoskArray<int> v;
    v.Reserve(8);
    for (int i = 0; i < 4; ++i)
        v.Add(i);
    // The run fills slots 1 and 2, the source among them, yet both copies must get the old value
    // 2.
    ASSERT_TRUE(v.Insert(1, 2, v[2]));
    EXPECT_EQ(std::vector<int>(v.begin(), v.end()), (std::vector<int>{0, 2, 2, 1, 2, 3}));
}

TEST_F(VoskArrayTest, CopiesAndNestedArraysKeepTheirElements)
{
    struct Rec {
        ObjPtr p;
        CVoskArray<int> inner;
    };
    CVoskArray<Rec> a;
    for (int i = 0; i < 5; ++i) {
        Rec r;
        r.p = objs[i];
        for (int k = 0; k <= i; ++k)
            r.inner.Add(k * 10);
        a.Add(r);
    }
    // The local r is gone after each pass, leaving one reference per element.
    EXPECT_EQ(ExtraRefs(), (std::vector<int>{1, 1, 1, 1, 1}));
    CVoskArray<Rec> b(a);
    EXPECT_EQ(ExtraRefs(), (std::vector<int>{2, 2, 2, 2, 2}));
    ASSERT_EQ(b[4].inner.GetSize(), 5u);
    EXPECT_EQ(b[4].inner[4], 40);
    // Equal content at another address: nested arrays are copied, not shared.
    EXPECT_NE(b[4].inner.GetData(), a[4].inner.GetData());

    b.RemoveAt(0, 3);
    a = b; // shrinks: surplus elements are destroyed
    EXPECT_EQ(a.GetSize(), 2u);
    EXPECT_EQ(ExtraRefs(), (std::vector<int>{0, 0, 0, 2, 2}));
    CVoskArray<Rec> c;
    c = a; // grows into new storage
    EXPECT_EQ(ExtraRefs(), (std::vector<int>{0, 0, 0, 3, 3}));
    // The two elements a held are released and those of c are taken over without new references,
    // so 3 drops to 2.
    a = std::move(c);
    EXPECT_EQ(c.GetSize(), 0u);
    EXPECT_EQ(ExtraRefs(), (std::vector<int>{0, 0, 0, 2, 2}));
}

TEST_F(VoskArrayTest, FindComparesBitsOrPointers)
{
    const int values[] = {4, 8, 4, 15};
    CVoskArray<int> a(values, 4);
    struct Case {
        int value, from, to, expected;
    };
    // An end of -1 searches to the last element, and 99 is cut to it. The value 8 sits at index 1,
    // so a search from 2 to 1 covers nothing and gives -1.
    const Case cases[] = {
        {4, 0, -1, 0}, {4, 1, -1, 2},   {15, 0, 2, -1}, {15, 0, -1, 3},
        {8, 2, 1, -1}, {16, 0, -1, -1}, {4, 0, 99, 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(a.Find(c.value, c.from, c.to), c.expected) << c.value << " in " << c.from << ".." << c.to;

    CVoskArray<ObjPtr> p;
    p.Add(objs[1]);
    p.Add(objs[3]);
    EXPECT_EQ(p.Find(objs[3]), 1);
    EXPECT_EQ(p.Find(objs[2]), -1);
}

TEST_F(VoskArrayTest, RemoveTakesOnlyTheFirstEqualElement)
{
    int a = 1, b = 2;
    CVoskArray<int*> p;
    for (int* v : {&a, &b, &a, &b})
        p.Add(v);
    EXPECT_TRUE(VoskArrayRemove(p, &a));
    ASSERT_EQ(p.GetSize(), 3u);
    EXPECT_EQ(p[0], &b);
    EXPECT_EQ(p[1], &a);
    EXPECT_EQ(p[2], &b);
    int absent = 0;
    EXPECT_FALSE(VoskArrayRemove(p, &absent));
    EXPECT_EQ(p.GetSize(), 3u);

    CVoskArray<ObjPtr> counted;
    for (int i : {0, 1, 0})
        counted.Add(objs[i]);
    EXPECT_TRUE(VoskArrayRemove(counted, objs[0]));
    EXPECT_EQ(Ids(counted), (std::vector<int>{1, 0}));
    EXPECT_EQ(ExtraRefs(), (std::vector<int>{1, 1, 0, 0, 0}));
}

TEST_F(VoskArrayTest, HandlesInArraysFollowTheHandleRules)
{
    struct Handled : CVoskObjectWithRefProp {
        ~Handled() override { ++g_destroyed; }
    };
    auto* gone = new Handled;
    auto* first = new Handled;
    CVoskArray<CVoskRefPropPtr<Handled>> a;
    a.Add(CVoskRefPropPtr<Handled>(first));
    for (int i = 0; i < 2; ++i)
        a.Add(CVoskRefPropPtr<Handled>(new Handled));
    a.Add(CVoskRefPropPtr<Handled>(gone));
    // The object dies at once, though the handle at index 3 still refers to its record.
    CVoskObjectWithRefProp::Delete(gone);
    EXPECT_EQ(g_destroyed, 1);
    a[0] = a[3]; // a record whose owner is gone is stored as null; a[0] lives
    EXPECT_EQ(a[0].GetRecord(), nullptr);
    EXPECT_EQ(g_destroyed, 1);
    a.RemoveAt(3); // the last handle of a deleted object deletes nothing
    EXPECT_EQ(g_destroyed, 1);
    // Indexes 1 and 2 hold the two unnamed objects, so the count goes from 1 to 3; the null in
    // a[0] adds nothing.
    a.RemoveAll(true); // the owning release deletes the objects still held
    EXPECT_EQ(g_destroyed, 3);
    EXPECT_EQ(first->GetHandleRefCount(), 0);
    // Overwriting a[0] released the last handle without deleting the object, so the test has to
    // delete it.
    CVoskObjectWithRefProp::Delete(first);
}

TEST_F(VoskArrayTest, RawArrayRoundsGrowthAndCopiesBytes)
{
    CVoskRawArray r;
    EXPECT_EQ(r.GetGrowthSize(1, 12), 2u); // 2 elements, 24 bytes -> 32 bytes
    EXPECT_EQ(r.GetGrowthSize(3, 4), 8u);  // 4 elements, 16 bytes -> 32 bytes
    EXPECT_EQ(r.GetGrowthSize(5, 32), 6u); // rounded to 6 elements
    EXPECT_EQ(r.GetGrowthSize(70000, 4), 65535u);

    const std::uint32_t rec[3] = {1, 2, 3};
    bool failed = true;
    // The result tells whether the storage grew, not whether the append worked: one that fits
    // returns false, and failure is told through the flag. The call adds copies of a single
    // element, so 1 + 3 + 4 + 1 gives the 9 checked below. With false as the fourth argument the
    // capacity follows GetGrowthSize; with true it starts from the count needed.
    EXPECT_TRUE(r.AppendRaw(rec, 1, 12, false, &failed));
    EXPECT_FALSE(failed);
    EXPECT_EQ(r.GetCapacity(), 2u);
    EXPECT_TRUE(r.AppendRaw(rec, 3, 12, true)); // 4 wanted: 64 bytes, 5 elements
    EXPECT_EQ(r.GetCapacity(), 5u);
    // The source may be an element of the array that moves.
    EXPECT_TRUE(r.AppendRaw(r.GetAt(0, 12), 4, 12, true));
    EXPECT_EQ(r.GetCapacity(), 9u);               // 96 bytes asked, 108 given
    EXPECT_FALSE(r.AppendRaw(rec, 1, 12, false)); // fits in place
    ASSERT_EQ(r.GetSize(), 9u);
    for (std::uint32_t i = 0; i < 9; ++i)
        EXPECT_EQ(static_cast<std::uint32_t*>(r.GetAt(i, 12))[2], 3u) << i;
    EXPECT_EQ(r.GetGrowthSize(10, 12), 18u); // doubling wins over the wanted 10

    EXPECT_FALSE(r.SetSize(9, 12, true)); // not above the count
    // SetSize changes the capacity and not the count. With true it takes 10; with false it grows
    // to 18, twice the count of 9 and not twice the capacity of 10.
    EXPECT_TRUE(r.SetSize(10, 12, true));
    EXPECT_EQ(r.GetCapacity(), 10u);
    EXPECT_EQ(r.GetSize(), 9u);
    EXPECT_TRUE(r.SetSize(10, 12, false));
    EXPECT_EQ(r.GetCapacity(), 18u);
    EXPECT_EQ(static_cast<std::uint32_t*>(r.GetAt(8, 12))[0], 1u);

    EXPECT_FALSE(r.AppendRaw(rec, 65535, 12, true, &failed));
    EXPECT_TRUE(failed);
    EXPECT_EQ(r.GetSize(), 9u);
    r.RemoveAll(true);
    EXPECT_EQ(r.GetCapacity(), 0u);
}

TEST_F(VoskArrayTest, IteratorsWalkAllOrFilteredElements)
{
    CVoskArray<ObjPtr> a;
    for (ObjPtr& p : objs)
        a.Add(p);
    std::vector<int> seen;
    CVoskArrayIterator<ObjPtr> it(a);
    for (it.First(); !it.IsDone(); it.Next()) {
        // Declared inside the loop, so its reference goes with each pass and does not show in the
        // counts at the end.
        ObjPtr cur;
        it.Current(cur);
        seen.push_back(cur->m_id);
    }
    EXPECT_EQ(seen, (std::vector<int>{0, 1, 2, 3, 4}));

    seen.clear();
    CVoskFilteredArrayIterator<ObjPtr> odd(a, [](const ObjPtr* p) { return (*p)->m_id % 2 == 1; });
    for (odd.First(); !odd.IsDone(); odd.Next()) {
        ObjPtr cur;
        odd.Current(cur);
        seen.push_back(cur->m_id);
    }
    EXPECT_EQ(seen, (std::vector<int>{1, 3}));
    odd.Next();
    EXPECT_TRUE(odd.IsDone());

    CVoskFilteredArrayIterator<ObjPtr> none(a, [](const ObjPtr*) { return false; });
    none.First();
    EXPECT_TRUE(none.IsDone());
    // The three iterators still exist here, so a count of 1 shows that they hold no references.
    EXPECT_EQ(ExtraRefs(), (std::vector<int>{1, 1, 1, 1, 1}));
}

TEST(VoskNumericTest, SignClampAndInterpolation)
{
    EXPECT_EQ(VoskSign(-7), -1);
    EXPECT_EQ(VoskSign(0), 0);
    EXPECT_EQ(VoskSign(3), 1);
    EXPECT_EQ(VoskClamp(-1.5f, 0.0f, 1.0f), 0.0f);
    EXPECT_EQ(VoskClamp(2.0f, 0.0f, 1.0f), 1.0f);
    EXPECT_EQ(VoskClamp(0.25f, 0.0f, 1.0f), 0.25f);
    EXPECT_EQ(VoskClampInt(-5, 0, 10), 0);
    EXPECT_EQ(VoskClampInt(50, 0, 10), 10);
    EXPECT_EQ(VoskClampInt(5, 0, 10), 5);
    const float table[] = {1.0f, 3.0f, 11.0f};
    // A second index of -1 means there is no neighbour, so table[2] = 11 is taken and 0.5 has no
    // effect. With both keys the result is 3 + 0.25 * (11 - 3) = 5, which floats hold exactly.
    EXPECT_EQ(VoskInterpolateKeys(table, {2, -1, 0.5f}), 11.0f);
    EXPECT_EQ(VoskInterpolateKeys(table, {1, 2, 0.25f}), 5.0f);
}

} // namespace
