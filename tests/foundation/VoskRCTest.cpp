#include "foundation/VoskRC.h"
#include "foundation/VoskRefProp.h"

#include <gtest/gtest.h>

namespace {

int g_rcDestroyed = 0;

struct Counted : CVoskRC {
    ~Counted() override { ++g_rcDestroyed; }
    CVoskRCPtr<Counted> m_child;
};

// Takes and drops a reference to itself while it is being destroyed.
struct SelfReferencing : CVoskRC {
    ~SelfReferencing() override
    {
        CVoskRCPtr<SelfReferencing> self(this);
        ++g_rcDestroyed;
    }
};

// Holds a counted pointer to itself, dropped by its own destructor.
struct SelfHolding : CVoskRC {
    SelfHolding() { m_self = this; }
    ~SelfHolding() override { ++g_rcDestroyed; }
    CVoskRCPtr<SelfHolding> m_self;
};

struct Handled : CVoskObjectWithRefProp {
    ~Handled() override { ++g_rcDestroyed; }
};

class VoskRCTest : public ::testing::Test {
protected:
    void SetUp() override { g_rcDestroyed = 0; }
};

TEST_F(VoskRCTest, LastReleaseDestroysOnce)
{
    Counted* c = new Counted;
    EXPECT_EQ(c->GetRefCount(), 0);
    {
        CVoskRCPtr<Counted> a(c);
        CVoskRCPtr<Counted> b = a;
        EXPECT_EQ(c->GetRefCount(), 2);
        b.Release();
        EXPECT_TRUE(b.IsNull());
        EXPECT_EQ(c->GetRefCount(), 1);
        EXPECT_EQ(g_rcDestroyed, 0);
    } // b's destructor must not release a second time
    EXPECT_EQ(g_rcDestroyed, 1);
}

TEST_F(VoskRCTest, ReferencesTakenDuringDestructionDoNotDestroyAgain)
{
    {
        CVoskRCPtr<SelfReferencing> p(new SelfReferencing);
    }
    EXPECT_EQ(g_rcDestroyed, 1);

    SelfHolding* h = new SelfHolding;
    EXPECT_EQ(h->GetRefCount(), 1);
    h->Destroy(); // the member's release inside the destructor only counts down
    EXPECT_EQ(g_rcDestroyed, 1 + 1);
}

TEST_F(VoskRCTest, AssignmentAddsTheNewReferenceBeforeReleasingTheOld)
{
    CVoskRCPtr<Counted> p(new Counted);
    Counted* child = new Counted;
    p->m_child = child;
    const auto& self = p;
    p = self; // self-assignment keeps the object
    EXPECT_EQ(p->GetRefCount(), 1);
    // The parent holds the only other reference to the child: releasing the
    // parent first would destroy the child before it is stored.
    p = p->m_child;
    EXPECT_EQ(g_rcDestroyed, 1);
    EXPECT_EQ(p.Get(), child);
    EXPECT_EQ(child->GetRefCount(), 1);
    p = nullptr;
    EXPECT_EQ(g_rcDestroyed, 2);
}

TEST_F(VoskRCTest, DirectlyDeletedObjectReadsNullThroughItsHandles)
{
    Handled* obj = new Handled;
    CVoskRefPropPtr<Handled> a(obj);
    CVoskRefPropPtr<Handled> b(obj);
    EXPECT_EQ(obj->GetHandleRefCount(), 2);
    CVoskObjectRefProp* rec = a.GetRecord();
    CVoskRCPtr<CVoskObjectRefProp> held;
    obj->GetRefProp(held);
    EXPECT_EQ(held.Get(), rec);
    held = nullptr;

    CVoskObjectWithRefProp::Delete(obj);
    EXPECT_EQ(g_rcDestroyed, 1);
    EXPECT_TRUE(a.IsNull());
    EXPECT_EQ(a.Get(), nullptr);
    EXPECT_EQ(rec->GetRefCount(), 2); // kept alive by the two handles
    b = a;                            // a record whose owner is gone is not taken over
    EXPECT_EQ(b.GetRecord(), nullptr);
    EXPECT_EQ(rec->GetRefCount(), 1);
    a.Release(); // frees the record, deletes nothing
    EXPECT_EQ(g_rcDestroyed, 1);
}

TEST_F(VoskRCTest, LastHandleDeletesTheObject)
{
    Handled* obj = new Handled;
    auto* first = new CVoskRefPropPtr<Handled>(obj);
    {
        CVoskRefPropPtr<Handled> second(obj);
        EXPECT_EQ(obj->PeekRefProp()->GetRefCount(), 3);
        delete first;
        EXPECT_EQ(g_rcDestroyed, 0);
        EXPECT_EQ(obj->PeekRefProp()->GetRefCount(), 2);
        EXPECT_EQ(second.Get(), obj);
    }
    EXPECT_EQ(g_rcDestroyed, 1);
}

TEST_F(VoskRCTest, ReassigningAHandleNeverDeletes)
{
    Handled* x = new Handled;
    Handled* y = new Handled;
    CVoskRefPropPtr<Handled> h(x);
    h = y; // x loses its only handle but lives
    EXPECT_EQ(g_rcDestroyed, 0);
    EXPECT_EQ(x->GetHandleRefCount(), 0);
    CVoskRefPropPtr<Handled> other(y);
    h = static_cast<Handled*>(nullptr); // another handle still holds y
    EXPECT_EQ(g_rcDestroyed, 0);
    EXPECT_TRUE(h.IsNull());
    const auto& same = h;
    h = same; // self-assignment of a null handle
    CVoskObjectWithRefProp::Delete(x);
    delete y; // plain delete clears the record's owner too
    EXPECT_EQ(g_rcDestroyed, 2);
    CVoskObjectWithRefProp::Delete(nullptr);
}

TEST_F(VoskRCTest, ClearingTheLastHandleReleasesTheObject)
{
    // Null from a raw pointer, from a null handle moved or copied in.
    for (int way = 0; way < 3; ++way) {
        g_rcDestroyed = 0;
        Handled* obj = new Handled;
        CVoskRefPropPtr<Handled> h(obj);
        CVoskRefPropPtr<Handled> empty;
        if (way == 0)
            h = static_cast<Handled*>(nullptr);
        else if (way == 1)
            h = empty;
        else
            h = CVoskRefPropPtr<Handled>();
        EXPECT_EQ(g_rcDestroyed, 1) << way;
        EXPECT_TRUE(h.IsNull()) << way;
    }

    // Forgetting hands the object over instead.
    g_rcDestroyed = 0;
    Handled* kept = new Handled;
    CVoskRefPropPtr<Handled> h(kept);
    EXPECT_EQ(h.Forget(), kept);
    EXPECT_TRUE(h.IsNull());
    EXPECT_EQ(g_rcDestroyed, 0);
    EXPECT_EQ(kept->GetHandleRefCount(), 0);
    delete kept;
}

} // namespace
