// Tree nodes and the three walks over oriented-box trees. The walks keep their
// own stack instead of recursing: a tree over badly split triangles can be as
// deep as it has triangles. Children are visited first to second, as a
// recursive walk would, so contacts and ray results come in the same order.
#include "engine/collision/NiOBBNode.h"

#include "engine/collision/NiCollisionPair.h"
#include "engine/collision/NiOBBLeaf.h"
#include "engine/collision/NiOBBRoot.h"
#include "engine/scene/NiAVObject.h"

#include <cstring>
#include <new>

namespace {

// Last-in first-out work list with room for typical depths inline; deeper
// walks grow it on the heap.
template <class T, unsigned int N>
class WalkStack {
public:
    WalkStack() : m_pkItems(m_akInline), m_uiSize(0), m_uiCapacity(N) {}
    ~WalkStack()
    {
        if (m_pkItems != m_akInline)
            delete[] m_pkItems;
    }
    // A copy would share the heap block and free it twice, or point into the other stack's inline
    // array.
    WalkStack(const WalkStack&) = delete;
    WalkStack& operator=(const WalkStack&) = delete;

    bool Empty() const { return m_uiSize == 0; }
    // There is no check for an empty stack, so callers test Empty first.
    T Pop() { return m_pkItems[--m_uiSize]; }
    void Push(const T& kItem)
    {
        if (m_uiSize == m_uiCapacity)
            Grow();
        m_pkItems[m_uiSize++] = kItem;
    }

private:
    void Grow()
    {
        const unsigned int uiCapacity = m_uiCapacity * 2;
        T* pkItems = new T[uiCapacity];
        // A raw byte copy is enough because the items stacked here are plain pointers or structs
        // of pointers and ints. A type with its own copy logic would break this.
        std::memcpy(static_cast<void*>(pkItems), m_pkItems, m_uiSize * sizeof(T));
        if (m_pkItems != m_akInline)
            delete[] m_pkItems;
        m_pkItems = pkItems;
        m_uiCapacity = uiCapacity;
    }

    T m_akInline[N];
    T* m_pkItems;
    unsigned int m_uiSize;
    unsigned int m_uiCapacity;
};

// Two boxes still to be compared, with the levels each side may still descend. Zero stops the
// descent; a negative budget only moves further from zero, so it does not run out.
struct PairWork {
    NiOBBNode* pkA;
    NiOBBNode* pkB;
    int a;
    int b;
};

// Places a box for the overlap test with its own root's transform: the top
// boxes were placed by their roots, and the boxes below follow lazily.
inline void PlaceWithOwner(NiOBBNode* pkNode)
{
    const NiOBBRoot* pkRoot = pkNode->m_kBox.m_pkOwner;
    if (pkRoot)
        pkNode->PlaceIfStale(pkRoot->m_kTransform, pkRoot->m_uiStamp);
}

} // namespace

NiOBBNode::NiOBBNode() : NiOBBNode(false) {}

NiOBBNode::NiOBBNode(bool bLeaf) : m_kBox{}, m_apkChild{nullptr, nullptr}, m_uiStamp(0), m_bLeaf(bLeaf) {}

// Skips clearing the box for a constructor that fills it itself, as the leaf's does.
NiOBBNode::NiOBBNode(bool bLeaf, BoxFilledLater) : m_apkChild{nullptr, nullptr}, m_uiStamp(0), m_bLeaf(bLeaf)
{
}

// A node owns its children, so each must come from new and hang under one parent only.
NiOBBNode::~NiOBBNode()
{
    // Detach the subtree level by level so each delete meets a childless node.
    WalkStack<NiOBBNode*, 64> kStack;
    for (NiOBBNode*& pkChild : m_apkChild) {
        if (pkChild)
            kStack.Push(pkChild);
        pkChild = nullptr;
    }
    while (!kStack.Empty()) {
        NiOBBNode* pkNode = kStack.Pop();
        for (NiOBBNode*& pkChild : pkNode->m_apkChild) {
            if (pkChild)
                kStack.Push(pkChild);
            // Clearing the slot keeps the delete below from recursing into the same child and
            // freeing it twice.
            pkChild = nullptr;
        }
        delete pkNode;
    }
}

// Fills in time, point and normals and runs the callbacks; the caller must have set the four
// object pointers. Returns 1 when the callbacks ask to stop, and 0 both for no contact and for
// carry on.
int NiOBBNode::ReportBoxContact(const NiOBBox& kA, const NiOBBox& kB, NiCollisionContact& kContact)
{
    const NiPoint3& kVelA = kA.m_pkOwner ? kA.m_pkOwner->m_kVelocity : NiPoint3::ZERO;
    const NiPoint3& kVelB = kB.m_pkOwner ? kB.m_pkOwner->m_kVelocity : NiPoint3::ZERO;
    // The walk calls this for boxes that already overlap, so with both at rest the contact is at
    // time 0, midway between the centres.
    if (kVelA == NiPoint3::ZERO && kVelB == NiPoint3::ZERO) {
        kContact.m_fTime = 0.0f;
        kContact.m_kPoint = (kA.m_kWorldCenter + kB.m_kWorldCenter) * 0.5f;
    } else if (!kA.FindContactTime(kB, kContact.m_fTime, kContact.m_kPoint)) {
        return 0;
    }
    kA.NormalAt(kContact.m_kPoint, kContact.m_kNormal0);
    kB.NormalAt(kContact.m_kPoint, kContact.m_kNormal1);
    return NiAVObject::RunCollisionCallbacks(kContact) ? 1 : 0;
}

int NiOBBNode::ReportTriangleContact(const NiOBBLeaf& kA, const NiOBBLeaf& kB, NiCollisionContact& kContact)
{
    if (!kA.FindTriangleContact(kB, kContact.m_fTime, kContact.m_kPoint))
        return 0;
    // The normals are taken from the leaves' flat boxes at the contact point, not from the
    // triangles directly.
    kA.m_kBox.NormalAt(kContact.m_kPoint, kContact.m_kNormal0);
    kB.m_kBox.NormalAt(kContact.m_kPoint, kContact.m_kNormal1);
    return NiAVObject::RunCollisionCallbacks(kContact) ? 1 : 0;
}

// Answers true at the first overlapping pair that cannot be refined further, through a spent
// budget, missing children or two leaves. Leaves are compared by their boxes, not their triangles.
// With budgets of 1 and 1, overlapping roots lead to their children, and the first overlapping
// pair of children settles it.
bool NiOBBNode::TestOverlap(NiOBBNode* pkOther, int a, int b)
{
    WalkStack<PairWork, 64> kStack;
    kStack.Push({this, pkOther, a, b});
    while (!kStack.Empty()) {
        const PairWork w = kStack.Pop();
        if (!w.pkB)
            continue;
        PlaceWithOwner(w.pkA);
        PlaceWithOwner(w.pkB);
        if (!w.pkA->m_kBox.Intersects(w.pkB->m_kBox))
            continue;

        if (!w.pkA->m_bLeaf) {
            if (w.a == 0 || w.b == 0 || !w.pkA->HasChildren())
                return true;
            if (w.pkB->m_bLeaf) {
                // The second child is pushed first so that the first is popped first. The other
                // side stays where it is and keeps its budget.
                kStack.Push({w.pkA->m_apkChild[1], w.pkB, w.a - 1, w.b});
                kStack.Push({w.pkA->m_apkChild[0], w.pkB, w.a - 1, w.b});
            } else {
                if (!w.pkB->HasChildren())
                    return true;
                // Both sides go down together. The pushes run (1,1), (1,0), (0,1), (0,0), so the
                // pairs are popped from (0,0) up to (1,1).
                for (int i = 1; i >= 0; i--) {
                    kStack.Push({w.pkA->m_apkChild[i], w.pkB->m_apkChild[1], w.a - 1, w.b - 1});
                    kStack.Push({w.pkA->m_apkChild[i], w.pkB->m_apkChild[0], w.a - 1, w.b - 1});
                }
            }
            continue;
        }

        // A leaf here.
        if (w.pkB->m_bLeaf || w.b == 0 || !w.pkB->HasChildren())
            return true;
        kStack.Push({w.pkA, w.pkB->m_apkChild[1], w.a, w.b - 1});
        kStack.Push({w.pkA, w.pkB->m_apkChild[0], w.a, w.b - 1});
    }
    return false;
}

// Reports each contact to the callbacks until one asks to stop, which returns 1; 0 may still mean
// that contacts were reported. Unlike TestOverlap, it takes the first tree down to its leaves
// before opening the second, and places boxes with the geometries' transforms and the given
// stamps.
int NiOBBNode::FindContacts(NiOBBNode* pkOther, NiAVObject* pkObject0, NiAVObject* pkObject1,
                            NiAVObject* pkGeomA, NiAVObject* pkGeomB, int a, int b, std::uint32_t uiStampA,
                            std::uint32_t uiStampB)
{
    const NiTransform& kXformA = pkGeomA->GetWorldTransform();
    const NiTransform& kXformB = pkGeomB->GetWorldTransform();

    NiCollisionContact kContact;
    auto Report = [&](const NiOBBox& kA, const NiOBBox& kB) {
        // One contact record serves the whole walk, so the object pointers are written again
        // before each report.
        kContact.m_pkRegistered0 = pkObject0;
        kContact.m_pkRegistered1 = pkObject1;
        kContact.m_pkObject0 = pkGeomA;
        kContact.m_pkObject1 = pkGeomB;
        return ReportBoxContact(kA, kB, kContact);
    };

    WalkStack<PairWork, 64> kStack;
    kStack.Push({this, pkOther, a, b});
    while (!kStack.Empty()) {
        const PairWork w = kStack.Pop();
        if (!w.pkB)
            continue;
        // Boxes are placed when a pair is reached, before the overlap test reads their world part;
        // subtrees under boxes that miss cost no transform.
        w.pkA->PlaceIfStale(kXformA, uiStampA);
        w.pkB->PlaceIfStale(kXformB, uiStampB);
        const NiOBBox& kBoxA = w.pkA->m_kBox;
        const NiOBBox& kBoxB = w.pkB->m_kBox;
        if (!kBoxA.Intersects(kBoxB))
            continue;

        if (!w.pkA->m_bLeaf) {
            // A zero budget on either side stops the descent here. With budgets 2 and -1, the
            // first tree goes down two levels and its boxes there are reported against the second
            // tree's top box.
            if (w.a == 0 || w.b == 0 || !w.pkA->HasChildren()) {
                if (Report(kBoxA, kBoxB))
                    return 1;
                continue;
            }
            kStack.Push({w.pkA->m_apkChild[1], w.pkB, w.a - 1, w.b});
            kStack.Push({w.pkA->m_apkChild[0], w.pkB, w.a - 1, w.b});
            continue;
        }

        if (!w.pkB->m_bLeaf) {
            if (w.b == 0 || !w.pkB->HasChildren()) {
                if (Report(kBoxA, kBoxB))
                    return 1;
                continue;
            }
            kStack.Push({w.pkA, w.pkB->m_apkChild[1], w.a, w.b - 1});
            kStack.Push({w.pkA, w.pkB->m_apkChild[0], w.a, w.b - 1});
            continue;
        }

        // Two leaves: their triangles when both budgets ask for it.
        if (w.a < 0 && w.b < 0) {
            kContact.m_pkRegistered0 = pkObject0;
            kContact.m_pkRegistered1 = pkObject1;
            kContact.m_pkObject0 = pkGeomA;
            kContact.m_pkObject1 = pkGeomB;
            // The cast relies on the leaf flag alone, so a node flagged as a leaf must really be a
            // NiOBBLeaf.
            if (ReportTriangleContact(*static_cast<const NiOBBLeaf*>(w.pkA),
                                      *static_cast<const NiOBBLeaf*>(w.pkB), kContact))
                return 1;
            continue;
        }
        if (Report(kBoxA, kBoxB))
            return 1;
    }
    return 0;
}

// Hits are told through bHit and the query's results, as the return value is 0 in every case. bHit
// is set but not cleared here, so the caller must start it at false.
int NiOBBNode::FindRayIntersections(const NiPoint3& kOrigin, const NiPoint3& kDir, NiRayQuery& kQuery,
                                    bool& bHit, NiAVObject* pkGeom, std::uint32_t uiStamp)
{
    const NiTransform& kXform = pkGeom->GetWorldTransform();
    WalkStack<NiOBBNode*, 128> kStack;
    kStack.Push(this);
    while (!kStack.Empty()) {
        NiOBBNode* pkNode = kStack.Pop();
        pkNode->PlaceIfStale(kXform, uiStamp);
        // A leaf skips the box test and goes straight to its triangle, which reads the geometry's
        // world vertices; those must be current before the walk.
        if (pkNode->m_bLeaf) {
            // Every leaf the ray reaches is tested: all hits are collected.
            if (static_cast<const NiOBBLeaf*>(pkNode)->IntersectRay(kOrigin, kDir, kQuery, pkGeom))
                bHit = true;
            continue;
        }
        if (!pkNode->m_kBox.IntersectsRay(kOrigin, kDir))
            continue;
        // Either slot may be empty, and pushing the second child first keeps the first one's
        // results ahead.
        if (pkNode->m_apkChild[1])
            kStack.Push(pkNode->m_apkChild[1]);
        if (pkNode->m_apkChild[0])
            kStack.Push(pkNode->m_apkChild[0]);
    }
    return 0;
}
