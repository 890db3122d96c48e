/*
 * Exercises reference counting, type records, debug text and graph copying of the engine's base
 * object through small classes derived from it. A Probe sets a flag of its test when it dies,
 * which shows the exact moment the last counted pointer lets go. GraphNode shows the two passes of
 * a copy: CreateCopy makes the copies and records them in a map, then FixUpCopy walks the
 * originals and completes links to nodes that were copied later. Both passes find copies through
 * that map, which lasts no longer than the Copy call.
 */
#include "engine/core/NiObject.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>

namespace {

// A plain engine object that reports its destruction.
class Probe : public NiObject {
public:
    // The flag is borrowed and written by the destructor, so it must outlive the probe. Null means
    // no report.
    NiDeclareTypeRecord explicit Probe(bool* destroyed = nullptr) : m_pbDestroyed(destroyed) {}
    ~Probe() override
    {
        if (m_pbDestroyed)
            *m_pbDestroyed = true;
    }
    bool* m_pbDestroyed;
};
NiImplementTypeRecord(Probe, NiObject);

class OtherProbe : public NiObject {
public:
    NiDeclareTypeRecord
};
NiImplementTypeRecord(OtherProbe, NiObject);

class DerivedProbe : public Probe {
public:
    NiDeclareTypeRecord
};
NiImplementTypeRecord(DerivedProbe, Probe);

// A copyable graph node: owns up to two children and holds a plain back link
// (target) that may point to an object copied after it.
class GraphNode : public NiObject {
public:
    NiDeclareTypeRecord

        NiObject*
        CreateCopy() override
    {
        // The copy starts with a count of zero; the parent's child slot or the caller's pointer
        // takes the first reference.
        GraphNode* copy = new GraphNode;
        // Recorded before the children are copied, so a descendant that targets this node already
        // finds its copy in the first pass.
        AddToCopyMap(copy);
        copy->m_iValue = m_iValue;
        for (int i = 0; i < 2; ++i) {
            // A child class without its own CreateCopy returns itself, so the slot then shares the
            // original and adds a reference to it.
            if (m_aspChild[i])
                copy->m_aspChild[i] = m_aspChild[i]->CreateCopy();
        }
        // The target's copy may not exist yet; FixUpCopy completes the link.
        copy->m_pTarget = GetCopyOf(m_pTarget);
        return copy;
    }

    // Runs on the original, not on the copy: it looks up its own copy, writes there, and recurses
    // through the original children.
    void FixUpCopy() override
    {
        GraphNode* copy = static_cast<GraphNode*>(GetCopyOf(this));
        // A target still null in the copy had no copy during the first pass. It was either copied
        // later or lies outside the graph.
        if (copy && m_pTarget && !copy->m_pTarget) {
            NiObject* targetCopy = GetCopyOf(m_pTarget);
            // With no copy even now, the target is outside the graph and the new node links to the
            // original.
            copy->m_pTarget = targetCopy ? targetCopy : m_pTarget;
        }
        for (auto& child : m_aspChild) {
            if (child)
                child->FixUpCopy();
        }
    }

    int m_iValue = 0;
    NiPointer<NiObject> m_aspChild[2];
    // Not counted, so back links form no reference cycles; something else must keep the target
    // alive.
    NiObject* m_pTarget = nullptr;
};
NiImplementTypeRecord(GraphNode, NiObject);

// Owns the appended lines: the array holds bare char pointers, so the destructor frees each with
// delete[].
struct DebugLines {
    NiTArray<char*> lines{0, 8};
    ~DebugLines()
    {
        for (unsigned int i = 0; i < lines.GetSize(); ++i)
            delete[] lines.GetAt(i);
    }
    std::string operator[](unsigned int i) const { return lines.GetAt(i); }
};

// The form of %p depends on the C library, so the expected text is built at run time instead of
// written out.
std::string PointerText(const void* p)
{
    char buffer[64];
    std::snprintf(buffer, sizeof(buffer), "%p", p);
    return buffer;
}

} // namespace

TEST(NiRefObjectTest, LastReleaseDestroysAtOnceAndLowersLiveCount)
{
    unsigned int before = NiRefObject::GetTotalObjectCount();
    bool destroyed = false;
    Probe* raw = new Probe(&destroyed);
    EXPECT_EQ(raw->GetRefCount(), 0u);
    EXPECT_EQ(NiRefObject::GetTotalObjectCount(), before + 1);
    {
        NiPointer<Probe> a = raw;
        EXPECT_EQ(raw->GetRefCount(), 1u);
        {
            NiPointer<Probe> b = a;
            // A pointer to the base class counts on the same object: a, b and base make 3.
            NiPointer<NiObject> base = a;
            EXPECT_EQ(raw->GetRefCount(), 3u);
        }
        EXPECT_EQ(raw->GetRefCount(), 1u);
        EXPECT_FALSE(destroyed);
    }
    EXPECT_TRUE(destroyed);
    EXPECT_EQ(NiRefObject::GetTotalObjectCount(), before);
}

TEST(NiRefObjectTest, PointerAssignmentCountsNewBeforeReleasingOld)
{
    bool destroyedA = false, destroyedB = false;
    NiPointer<Probe> p = new Probe(&destroyedA);
    Probe* a = p;

    // The only reference assigned to itself must not destroy the object.
    p = a;
    NiPointer<Probe>& alias = p;
    p = alias;
    EXPECT_FALSE(destroyedA);
    EXPECT_EQ(a->GetRefCount(), 1u);

    p = new Probe(&destroyedB);
    EXPECT_TRUE(destroyedA);
    EXPECT_FALSE(destroyedB);

    // Moving hands the reference over, so the source becomes null and the count stays at 1.
    NiPointer<Probe> moved = std::move(p);
    EXPECT_EQ(p, nullptr);
    EXPECT_EQ(moved->GetRefCount(), 1u);
    moved = nullptr;
    EXPECT_TRUE(destroyedB);

    NiRefObjectRelease(nullptr); // null is never counted
}

TEST(NiObjectTest, TypeRecordsAndClassTests)
{
    NiPointer<DerivedProbe> derived = new DerivedProbe;
    NiPointer<Probe> probe = new Probe;

    EXPECT_STREQ(derived->GetTypeRecord()->m_pcName, "DerivedProbe");
    // Base records form a chain: DerivedProbe, Probe, NiObject, then null at the root.
    EXPECT_EQ(derived->GetTypeRecord()->m_pkBaseRecord, &Probe::ms_kTypeRecord);
    EXPECT_EQ(NiObject::ms_kTypeRecord.m_pkBaseRecord, nullptr);
    EXPECT_STREQ(NiObject::ms_kTypeRecord.m_pcName, "NiObject");
    EXPECT_EQ(DerivedProbe::ms_kTypeRecord.m_uiInstanceSize, sizeof(DerivedProbe));

    EXPECT_TRUE(derived->DerivesFrom(&DerivedProbe::ms_kTypeRecord));
    EXPECT_TRUE(derived->DerivesFrom(&Probe::ms_kTypeRecord));
    EXPECT_TRUE(derived->DerivesFrom(&NiObject::ms_kTypeRecord));
    EXPECT_FALSE(derived->DerivesFrom(&OtherProbe::ms_kTypeRecord));
    EXPECT_FALSE(probe->DerivesFrom(&DerivedProbe::ms_kTypeRecord));

    EXPECT_TRUE(NiIsKindOf<Probe>(derived));
    EXPECT_FALSE(NiIsExactKindOf<Probe>(derived));
    EXPECT_TRUE(NiIsExactKindOf<Probe>(probe));
    EXPECT_EQ(NiDynamicCast<DerivedProbe>(static_cast<NiObject*>(probe)), nullptr);
    EXPECT_EQ(NiDynamicCast<Probe>(static_cast<NiObject*>(derived)), derived.Get());
    EXPECT_FALSE(NiIsKindOf<Probe>(nullptr));
}

TEST(NiObjectTest, IsSameAsComparesClassNames)
{
    NiPointer<Probe> a = new Probe, b = new Probe;
    NiPointer<DerivedProbe> derived = new DerivedProbe;
    NiPointer<OtherProbe> other = new OtherProbe;

    EXPECT_FALSE(a->IsSameAs(nullptr));
    EXPECT_TRUE(a->IsSameAs(b));
    EXPECT_TRUE(a->IsSameAs(a));
    EXPECT_FALSE(a->IsSameAs(derived));
    EXPECT_FALSE(a->IsSameAs(other));
}

TEST(NiObjectTest, DebugStringsNameTheBasePartAndSizeLinesExactly)
{
    NiPointer<DerivedProbe> object = new DerivedProbe;
    NiPointer<DerivedProbe> extra = object;

    DebugLines out;
    object->AppendDebugStrings(out.lines);
    ASSERT_EQ(out.lines.GetSize(), 3u);
    // The object is a DerivedProbe, but neither probe class adds lines, so the NiObject part is
    // the whole output.
    EXPECT_EQ(out[0], "--- NiObject ---");
    EXPECT_EQ(out[1], "this = " + PointerText(object.Get()));
    EXPECT_EQ(out[2], "m_uiRefCount = 2");

    // Lines of any length are kept whole.
    std::string longName(300, 'n');
    NiAppendDebugString(out.lines, "%s = (%g,%g,%g)", longName.c_str(), 1.5, -2.0, 1e-7);
    EXPECT_EQ(out[3], longName + " = (1.5,-2,1e-07)");
}

TEST(NiObjectTest, CopyOfAClassWithoutCreateCopyIsTheObjectItself)
{
    NiPointer<Probe> probe = new Probe;
    NiObject* copy = probe->Copy();
    EXPECT_EQ(copy, probe.Get());
    EXPECT_EQ(probe->GetRefCount(), 1u);
}

TEST(NiObjectTest, CopyCopiesTheGraphAndFixesUpLinksToLaterCopies)
{
    // root -> (first, second); first targets second, copied after it;
    // second holds a shared child and targets an object outside the graph.
    NiPointer<GraphNode> root = new GraphNode;
    NiPointer<GraphNode> first = new GraphNode;
    NiPointer<GraphNode> second = new GraphNode;
    NiPointer<Probe> shared = new Probe;
    NiPointer<Probe> outside = new Probe;
    root->m_iValue = 1;
    first->m_iValue = 2;
    second->m_iValue = 3;
    root->m_aspChild[0] = first;
    root->m_aspChild[1] = second;
    first->m_pTarget = second;
    second->m_pTarget = outside;
    second->m_aspChild[0] = shared;

    unsigned int before = NiRefObject::GetTotalObjectCount();
    NiPointer<GraphNode> copy = static_cast<GraphNode*>(root->Copy());
    ASSERT_NE(copy, nullptr);
    // Root, first and second are copied; shared and outside are not, so the total grows by 3.
    EXPECT_EQ(NiRefObject::GetTotalObjectCount(), before + 3);

    auto* firstCopy = static_cast<GraphNode*>(copy->m_aspChild[0].Get());
    auto* secondCopy = static_cast<GraphNode*>(copy->m_aspChild[1].Get());
    ASSERT_TRUE(firstCopy && secondCopy);
    EXPECT_NE(firstCopy, first.Get());
    EXPECT_NE(secondCopy, second.Get());
    EXPECT_EQ(copy->m_iValue, 1);
    EXPECT_EQ(firstCopy->m_iValue, 2);
    EXPECT_EQ(secondCopy->m_iValue, 3);

    EXPECT_EQ(firstCopy->m_pTarget, secondCopy);        // fixed up after the copy
    EXPECT_EQ(secondCopy->m_pTarget, outside.Get());    // not in the graph
    EXPECT_EQ(secondCopy->m_aspChild[0], shared.Get()); // shared, not copied
    // Held by the test's pointer, by second and by second's copy.
    EXPECT_EQ(shared->GetRefCount(), 3u);

    // The map is gone once the copy is done.
    EXPECT_EQ(NiObject::GetCopyOf(root), nullptr);
}
