// Switch node: child bookkeeping with per-slot update stamps, the update
// passes of the update-only-active mode, lazy updates at draw time, collision
// and ray queries through the active child, and the scene-file record.
#include "engine/scene/NiSwitchNode.h"

#include "engine/collision/NiCollisionPair.h"
#include "engine/collision/NiRayQuery.h"
#include "engine/core/NiStream.h"

// Lets one child, picked by m_iIndex, stand for the whole node and saves the cost of updating the
// others. In the update-only-active mode each update pass raises m_uiCounter, updates the active
// child alone and stores the counter as that child's stamp. Drawing compares stamp and counter,
// and if they differ it first updates the child with the time and controller setting kept from
// earlier passes. Stamps are matched to children by index, so changes to the child array must be
// carried over to the stamp array.
NiImplementTypeRecord(NiSwitchNode, NiNode);

// ---------------------------------------------------------------------------
// Stamp array

namespace {
// The largest size that the array's 16-bit counters can hold.
constexpr unsigned int MAX_STAMPS = 65535;
}

// Starts with room for one stamp and not none, since growth is based on the current capacity.
NiSwitchNode::StampArray::StampArray()
    : m_puiBase(new std::uint32_t[1]{0}), m_usMaxSize(1), m_usSize(0), m_usESize(0)
{
}

NiSwitchNode::StampArray::~StampArray() { delete[] m_puiBase; }

// Keeps two counts: m_usSize is one past the highest index written, and m_usESize is the number of
// nonzero stamps. An index beyond the capacity is ignored; SetAtGrow is the way to make room.
void NiSwitchNode::StampArray::SetAt(unsigned int index, std::uint32_t value)
{
    if (index >= m_usMaxSize)
        return;
    // Inside the used range the nonzero count moves only when a stamp changes between zero and
    // nonzero; replacing 5 with 7 leaves it alone.
    if (index < m_usSize) {
        if (value && !m_puiBase[index])
            ++m_usESize;
        else if (!value && m_puiBase[index])
            --m_usESize;
    } else {
        // Slots past the used size hold 0.
        m_usSize = static_cast<std::uint16_t>(index + 1);
        // Any slots skipped between the old end and this index are 0, so only the new value can
        // add to the count.
        if (value)
            ++m_usESize;
    }
    m_puiBase[index] = value;
}

void NiSwitchNode::StampArray::SetAtGrow(unsigned int index, std::uint32_t value)
{
    if (index >= m_usMaxSize) {
        if (m_usMaxSize == MAX_STAMPS)
            return;
        // Capacity doubles up to 1024 and then grows by 1024, or by more if the index needs it.
        // From capacity 4, index 4 gives 8, while index 9 needs 6 more and gives 10.
        unsigned int step = m_usMaxSize < 1024u ? m_usMaxSize : 1024u;
        unsigned int need = index + 1 - m_usMaxSize;
        unsigned int grown = m_usMaxSize + (step > need ? step : need);
        // At the limit the last usable index is 65534; SetAt below ignores a larger one.
        if (grown > MAX_STAMPS)
            grown = MAX_STAMPS;
        // The empty parentheses zero the new block, which keeps the rule that slots past the used
        // size hold 0.
        std::uint32_t* base = new std::uint32_t[grown]();
        for (unsigned int i = 0; i < m_usMaxSize; ++i)
            base[i] = m_puiBase[i];
        delete[] m_puiBase;
        m_puiBase = base;
        m_usMaxSize = static_cast<std::uint16_t>(grown);
    }
    SetAt(index, value);
}

// ---------------------------------------------------------------------------
// Construction and children

NiSwitchNode::NiSwitchNode() : m_iIndex(-1), m_fLastTime(0.0f), m_uiCounter(1), m_bLastRunControllers(true)
{
    // The update-only-active mode is on from the start.
    m_usFlags = static_cast<std::uint16_t>(m_usFlags | UPDATE_ONLY_ACTIVE_MASK);
}

NiSwitchNode::~NiSwitchNode() = default;

NiObject* NiSwitchNode::CreateObject() { return new NiSwitchNode; }

NiAVObject* NiSwitchNode::GetActiveChild() const
{
    // The negative test comes first because the cast would turn -1 into a huge index. The result
    // can also be null for an empty slot within range.
    if (m_iIndex < 0 || static_cast<unsigned int>(m_iIndex) >= m_kChildren.GetSize())
        return nullptr;
    return m_kChildren.GetAt(static_cast<unsigned int>(m_iIndex));
}

void NiSwitchNode::ClearStamp(unsigned int index)
{
    if (index >= m_kStamps.GetSize())
        return;
    m_kStamps.SetAt(index, 0);
    // Only a cleared stamp at the end lets the array shrink; one in the middle stays, so that
    // later stamps keep their index.
    if (index == m_kStamps.GetSize() - 1)
        m_kStamps.ShrinkSize();
}

void NiSwitchNode::ClampIndex()
{
    int children = static_cast<int>(m_kChildren.GetEffectiveSize());
    // With index 3 and an effective size of 3 the index becomes 2; with no children left it
    // becomes -1, meaning no active child.
    if (m_iIndex > -1 && m_iIndex >= children)
        m_iIndex = children - 1;
}

void NiSwitchNode::AttachChild(NiAVObject* child, bool firstFree)
{
    NiNode::AttachChild(child, firstFree);
    m_uiCounter = 1;
    m_kStamps.SetAtGrow(m_kStamps.GetSize(), 0);
}

NiPointer<NiAVObject> NiSwitchNode::DetachChild(NiAVObject* child)
{
    m_uiCounter = 1;
    NiPointer<NiAVObject> detached;
    if (child) {
        for (unsigned int i = 0; i < m_kChildren.GetSize(); ++i) {
            if (m_kChildren.GetAt(i).Get() == child) {
                // The stamp is found by the child's index, so that index is looked up before the
                // child is removed.
                ClearStamp(i);
                detached = NiNode::DetachChildAt(i);
                break;
            }
        }
    }
    ClampIndex();
    return detached;
}

NiPointer<NiAVObject> NiSwitchNode::DetachChildAt(unsigned int index)
{
    m_uiCounter = 1;
    // Checked while the child array still has its size from before the removal.
    if (index < m_kChildren.GetSize())
        ClearStamp(index);
    NiPointer<NiAVObject> detached = NiNode::DetachChildAt(index);
    ClampIndex();
    return detached;
}

NiPointer<NiAVObject> NiSwitchNode::SetChildAt(unsigned int index, NiAVObject* child)
{
    m_uiCounter = 1;
    // Zero marks the new child as not yet updated: the counter starts at 1 and rises, so the stamp
    // does not match and drawing updates the child first.
    m_kStamps.SetAtGrow(index, 0);
    return NiNode::SetChildAt(index, child);
}

// ---------------------------------------------------------------------------
// Update passes

namespace {

// The node's bound is the active child's; it is valid when the child counts
// for bounds.
void TakeChildBound(NiAVObject& node, const NiAVObject& child, std::uint16_t validMask)
{
    // The bound is copied either way; only the valid bit says whether it may be used.
    bool valid = child.IsVisualForBound();
    node.SetFlags(
        static_cast<std::uint16_t>(valid ? (node.GetFlags() | validMask) : (node.GetFlags() & ~validMask)));
    node.SetWorldBound(child.GetWorldBound());
}

} // namespace

void NiSwitchNode::UpdateDownward(float time, bool runControllers)
{
    // Kept in both modes, because the late update in DrawActiveChild repeats these two values.
    m_fLastTime = time;
    m_bLastRunControllers = runControllers;
    if (!GetUpdateOnlyActive()) {
        NiNode::UpdateDownward(time, runControllers);
        return;
    }
    // Raised even when no child is active, so that a pass without an active child still makes the
    // existing stamps out of date.
    ++m_uiCounter;
    if (m_iIndex < 0)
        return;
    // A time of -1.0 skips the controllers only; the transform and the active child are still
    // updated.
    if (runControllers && time != -1.0f)
        RunOwnControllers(time);
    // The node's own transform comes first because the child's world transform builds on it.
    UpdateWorldTransform();
    NiAVObject* child = GetActiveChild();
    if (!child)
        return;
    child->UpdateDownward(time, runControllers);
    m_kStamps.SetAt(static_cast<unsigned int>(m_iIndex), m_uiCounter);
    TakeChildBound(*this, *child, BOUND_VALID_MASK);
}

void NiSwitchNode::UpdateFlaggedDownward(float time)
{
    // Only the time is recorded here; the controller setting stays that of the last full pass.
    m_fLastTime = time;
    if (!GetUpdateOnlyActive()) {
        NiNode::UpdateFlaggedDownward(time);
        return;
    }
    UpdateActiveFlagged(time, false);
}

void NiSwitchNode::UpdateFlaggedRigidDownward(float time)
{
    m_fLastTime = time;
    if (!GetUpdateOnlyActive()) {
        NiNode::UpdateFlaggedRigidDownward(time);
        return;
    }
    UpdateActiveFlagged(time, true);
}

void NiSwitchNode::UpdateActiveFlagged(float time, bool rigid)
{
    ++m_uiCounter;
    if (m_iIndex < 0)
        return;
    // The second argument is true only if the node's flag word marks a property controller for
    // selective updates.
    RunOwnControllers(time, (m_usFlags & SELECTIVE_PROP_CONTROLLER_MASK) != 0);
    UpdateWorldTransform();
    NiAVObject* child = GetActiveChild();
    if (!child)
        return;
    std::uint16_t childFlags = child->GetFlags();
    if (childFlags & SELECTIVE_UPDATE_MASK) {
        // Below a rigid pass every child takes the rigid pass too.
        if (rigid || (childFlags & SELECTIVE_RIGID_MASK))
            child->UpdateFlaggedRigidDownward(time);
        else
            child->UpdateFlaggedDownward(time);
    }
    m_kStamps.SetAt(static_cast<unsigned int>(m_iIndex), m_uiCounter);
    TakeChildBound(*this, *child, BOUND_VALID_MASK);
}

void NiSwitchNode::RunControllers(float time)
{
    // This pass leaves counter and stamps alone, so running controllers does not count as an
    // update of the child.
    if (!GetUpdateOnlyActive()) {
        NiNode::RunControllers(time);
        return;
    }
    // A time of -1.0 runs no controller here either.
    if (m_iIndex < 0 || time == -1.0f)
        return;
    RunOwnControllers(time);
    if (NiAVObject* child = GetActiveChild())
        child->RunControllers(time);
}

void NiSwitchNode::ComputeUpdateFlags(bool& selective, bool parentTransform, bool& rigid)
{
    // The base call has to come first, since the lines below override whatever it decides about
    // selective updates.
    NiNode::ComputeUpdateFlags(selective, parentTransform, rigid);
    // Flagged passes must always reach the node: its active child may change
    // between them.
    selective = true;
    m_usFlags = static_cast<std::uint16_t>(m_usFlags | SELECTIVE_UPDATE_MASK);
}

void NiSwitchNode::UpdateWorldBound()
{
    if (!GetUpdateOnlyActive()) {
        NiNode::UpdateWorldBound();
        return;
    }
    NiAVObject* child = GetActiveChild();
    if (child && child->IsVisualForBound()) {
        m_kWorldBound = child->GetWorldBound();
        SetFlagBits(BOUND_VALID_MASK, true);
    } else {
        // The old bound stays in place but is marked invalid, so an absent or non-visual child
        // adds nothing to a parent's bound.
        SetFlagBits(BOUND_VALID_MASK, false);
    }
}

// ---------------------------------------------------------------------------
// Drawing, collisions and ray queries

void NiSwitchNode::DrawActiveChild(NiCamera* camera)
{
    NiAVObject* child = GetActiveChild();
    if (!child)
        return;
    unsigned int index = static_cast<unsigned int>(m_iIndex);
    // With stamp 5 and counter 8 the child gets one full update for the latest recorded time and
    // its stamp becomes 8; the passes it missed are not repeated one by one.
    if (m_kStamps.GetAt(index) != m_uiCounter) {
        // The child missed the latest update while it was inactive.
        m_kStamps.SetAt(index, m_uiCounter);
        child->UpdateDownward(m_fLastTime, m_bLastRunControllers);
    }
    child->CullAndDraw(camera);
}

void NiSwitchNode::Draw(NiCamera* camera) { DrawActiveChild(camera); }

bool NiSwitchNode::FindWithChild(float time, NiAVObject* child, NiCollisionPairSide& side,
                                 NiCollisionPairSide& other)
{
    if (!other.m_pkTested)
        return false;
    // Works on a copy, so the caller's side still names the original object after the child has
    // been tested.
    NiCollisionPairSide childSide = side;
    childSide.m_pkTested = child;
    childSide.m_uiInTest = NiCollisionPairSide::DESCENDED;
    // The roles are swapped: the other object runs the search, with the child passed as its
    // opponent.
    return other.m_pkTested->FindCollisions(time, other, childSide);
}

int NiSwitchNode::TestWithChild(float time, NiAVObject* child, NiCollisionPairSide& side,
                                NiCollisionPairSide& other)
{
    if (!other.m_pkTested)
        return 0;
    NiCollisionPairSide childSide = side;
    childSide.m_pkTested = child;
    childSide.m_uiInTest = NiCollisionPairSide::DESCENDED;
    // Same exchange of roles as in FindWithChild, but the result is the other object's integer
    // result.
    return other.m_pkTested->TestCollisions(time, other, childSide);
}

bool NiSwitchNode::FindCollisions(float time, NiCollisionPairSide& side, NiCollisionPairSide& other)
{
    // Only the update-only-active mode narrows the search to the active child; otherwise the base
    // class decides how to descend.
    if (!GetUpdateOnlyActive())
        return NiNode::FindCollisions(time, side, other);
    NiAVObject* child = GetActiveChild();
    return child ? FindWithChild(time, child, side, other) : false;
}

int NiSwitchNode::TestCollisions(float time, NiCollisionPairSide& side, NiCollisionPairSide& other)
{
    if (!GetUpdateOnlyActive())
        return NiNode::TestCollisions(time, side, other);
    NiAVObject* child = GetActiveChild();
    return child ? TestWithChild(time, child, side, other) : 0;
}

bool NiSwitchNode::TestRayIntersection(const NiPoint3& origin, const NiPoint3& direction, NiRayQuery& query)
{
    // A ray that misses the node's bound ends here, before the child is asked.
    if (!RayReachesBound(origin, direction, query))
        return false;

    // A bounds-only query records the node itself and does not descend, so it reports a hit even
    // with no active child.
    if (query.BoundsOnly()) {
        query.AddResult(new NiRayQueryResult(this));
        return true;
    }
    // The active child is used here in either update mode, unlike in the collision methods.
    NiAVObject* child = GetActiveChild();
    return child ? child->TestRayIntersection(origin, direction, query) : false;
}

// ---------------------------------------------------------------------------
// Copying, comparison, debug lines and the scene-file record

NiObject* NiSwitchNode::CreateCopy()
{
    NiSwitchNode* copy = new NiSwitchNode;
    CopyInto(copy);
    return copy;
}

void NiSwitchNode::CopyInto(NiSwitchNode* copy)
{
    NiNode::CopyInto(copy);
    // Stamps, counter and last time are not copied here, since they describe updates made to this
    // node's own children.
    copy->m_iIndex = m_iIndex;
}

bool NiSwitchNode::IsSameAs(const NiObject* other) const
{
    if (!NiNode::IsSameAs(other))
        return false;
    const NiSwitchNode* node = static_cast<const NiSwitchNode*>(other);
    // Stamps and counter are left out: they record when children were updated, not what the node
    // is.
    return m_iIndex == node->m_iIndex && GetUpdateOnlyActive() == node->GetUpdateOnlyActive();
}

void NiSwitchNode::AppendDebugStrings(NiTArray<char*>& strings) const
{
    NiNode::AppendDebugStrings(strings);
    NiAppendDebugString(strings, "--- %s ---", NiSwitchNode::ms_kTypeRecord.m_pcName);
    NiAppendDebugString(strings, "%s = %d", "m_iIndex", m_iIndex);
    NiAppendDebugString(strings, "%s = %s", "m_bUpdateOnlyActive", GetUpdateOnlyActive() ? "true" : "false");
}

void NiSwitchNode::ReadFromStream(NiStream& stream)
{
    NiNode::ReadFromStream(stream);
    std::int32_t index = -1;
    stream.Read(index);
    m_iIndex = index;
}

// Closes gaps in step with the child array. For children A, empty, B with stamps 5, 0, 7 and index
// 2, B's stamp moves to position 1, the index becomes 1 and the stamp array is cut to two entries.
void NiSwitchNode::CompactSwitchState()
{
    const unsigned int count = GetArrayCount();
    unsigned int next = 0;
    // The new index is collected in a local because the loop keeps comparing against the old one.
    int index = m_iIndex;
    for (unsigned int i = 0; i < count; ++i) {
        if (!GetAt(i)) {
            if (static_cast<int>(i) == m_iIndex)
                index = -1; // an empty active slot: no active child
            continue;
        }
        if (static_cast<int>(i) == m_iIndex)
            index = static_cast<int>(next);
        if (next != i)
            m_kStamps.SetAt(next, m_kStamps.GetAt(i));
        ++next;
    }
    // No empty slot was found, so neither stamps nor index need to change.
    if (next == count)
        return;
    // The leftovers are zeroed before the array shrinks, because SetAt relies on slots past the
    // used size holding 0.
    for (unsigned int i = next; i < m_kStamps.GetSize(); ++i)
        m_kStamps.SetAt(i, 0);
    while (m_kStamps.GetSize() > next)
        m_kStamps.ShrinkSize();
    m_iIndex = index;
}

void NiSwitchNode::WriteToStream(NiStream& stream) const
{
    // The node's save compacts the live children; the switch state follows.
    const_cast<NiSwitchNode*>(this)->CompactSwitchState();
    // Written after the compaction, so that the index that follows refers to the children's
    // positions in the file. Saving can therefore change the node's index and stamps although the
    // method is const.
    NiNode::WriteToStream(stream);
    stream.Write(static_cast<std::int32_t>(m_iIndex));
}
