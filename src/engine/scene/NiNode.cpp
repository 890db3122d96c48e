// Grouping node: children and effects, update passes with bound merging,
// state propagation, culling, name search, collision hand-off, ray queries,
// copying, comparison, debug lines and the scene-file record.
#include "engine/scene/NiNode.h"

#include "engine/collision/NiCollisionPair.h"
#include "engine/collision/NiRayQuery.h"
#include "engine/render/NiCamera.h"
#include "engine/scene/NiDynamicEffect.h"
#include "engine/scene/NiDynamicEffectState.h"
#include "engine/scene/NiPropertyState.h"
#include "engine/scene/NiTimeController.h"

#include <cstdio>
#include <cstring>

#include "engine/core/NiStream.h"

// Ties a scene graph together: a node holds counted references to its children, which point back
// with a plain m_pkParent, and it shares two-way links with its effects. Updates run downward,
// with controllers first, then the world transform, the children, and last the bound built from
// theirs. Property and effect states pass from parent to child, while drawing, baking, name search
// and ray queries recurse through the child slots. Slots may be empty, so each walk has to allow
// for null. Copying and loading both take two steps, because links can be set only once the
// objects exist.
NiImplementTypeRecord(NiNode, NiAVObject);

namespace {

// The most slots a children array can have.
constexpr unsigned int kMaxChildren = 65535;

// Puts the list's effects, in list order, into the first slots of an array
// made with as many slots as the list has entries; null entries are passed over.
void CollectEffects(const NiNode::EffectList& list, NiTArray<NiDynamicEffect*>& effects)
{
    // The count is the array's size, and the index test below keeps writes within it. GetNext
    // returns the entry and moves the position on, so the loop has no step of its own.
    const unsigned int count = list.GetCount();
    unsigned int index = 0;
    for (NiTListIterator pos = list.GetHeadPos(); pos;) {
        NiDynamicEffect* effect = list.GetNext(pos);
        if (effect && index < count)
            effects.SetAt(index++, effect);
    }
}

} // namespace

// With these two bits, whether the node counts as visual depends on BOUND_VALID_MASK, which the
// update passes set or clear according to the children. It starts out set.
NiNode::NiNode() : m_kChildren(1, 1), m_kModelBound(NiPoint3::ZERO, 0.0f)
{
    m_usFlags = static_cast<std::uint16_t>(m_usFlags | BOUND_VALID_MASK);
    m_ucCollisionSwitch = static_cast<std::uint8_t>(m_ucCollisionSwitch | SWITCH_VISUAL_IF_BOUND_VALID);
}

NiNode::~NiNode()
{
    // The states below keep raw pointers to the effects: an effect that
    // outlives the node may still die before a child held elsewhere.
    while (NiDynamicEffect* effect = m_kEffectList.GetHead()) {
        DetachEffect(effect);
        NiDynamicEffect::RemoveFromSubtreeStates(this, effect, nullptr);
    }
    DetachAllEffects();
    // A child that is also referenced elsewhere outlives the node, so its plain parent pointer is
    // cleared. This comes before RemoveAll, which may destroy the children.
    for (unsigned int i = 0; i < m_kChildren.GetSize(); ++i) {
        NiAVObject* child = m_kChildren.GetAt(i);
        if (child)
            child->m_pkParent = nullptr;
    }
    m_kChildren.RemoveAll();
}

NiObject* NiNode::CreateObject() { return new NiNode; }

// ---------------------------------------------------------------------------
// Children

void NiNode::AttachChild(NiAVObject* child, bool firstFree)
{
    if (!child)
        return;
    if (IsAtOrBelow(child))
        return;
    // A full children array takes no further child: the child stays where it
    // is, unless leaving this node itself frees the slot it needs.
    const unsigned int size = m_kChildren.GetSize();
    if (size >= kMaxChildren && !(firstFree && m_kChildren.GetEffectiveSize() < size)) {
        // With all 65535 slots in use, appending a child that already sits in slot 10 is refused,
        // since detaching it would leave a hole and no room at the end. From the last slot, 65534,
        // it works, because the used range shrinks first.
        bool freesSlot =
            child->m_pkParent == this && (firstFree || m_kChildren.GetAt(size - 1).Get() == child);
        if (!freesSlot)
            return;
    }
    // The old parent may hold the only reference.
    NiPointer<NiAVObject> keep = child;
    if (child->m_pkParent)
        child->m_pkParent->DetachChild(child);
    // The size is read again here, as detaching the child from this same node may have changed it.
    if (firstFree)
        m_kChildren.AddFirstEmpty(keep);
    else
        m_kChildren.SetAtGrow(m_kChildren.GetSize(), keep);
    child->m_pkParent = this;
}

// Finds the child by a linear search and leaves the rest to DetachChildAt; null comes back if it
// is not a child of this node.
NiPointer<NiAVObject> NiNode::DetachChild(NiAVObject* child)
{
    if (!child)
        return nullptr;
    for (unsigned int i = 0; i < m_kChildren.GetSize(); ++i) {
        if (m_kChildren.GetAt(i).Get() == child)
            return DetachChildAt(i);
    }
    return nullptr;
}

// The returned pointer carries a reference, so the child survives the call. A caller that drops it
// destroys the child if nothing else holds one.
NiPointer<NiAVObject> NiNode::DetachChildAt(unsigned int index)
{
    unsigned int size = m_kChildren.GetSize();
    if (index >= size)
        return nullptr;
    NiPointer<NiAVObject> child = m_kChildren.GetAt(index);
    if (!child)
        return nullptr;
    child->m_pkParent = nullptr;
    // Any slot but the last is left empty instead of closed up, so the other children keep their
    // indices. NiLODNode depends on that, as it matches ranges to slots by index.
    if (index == size - 1)
        m_kChildren.RemoveAt(index); // the used range shrinks by one
    else
        m_kChildren.SetAt(index, nullptr);
    return child;
}

// A node never goes below itself: the tree would become a ring that every walk
// up or down follows for ever (a game object can name the scene root as its node).
bool NiNode::IsAtOrBelow(const NiAVObject* object) const
{
    if (object == this)
        return true;
    // Only a node with children can lie above another object: a scene being
    // loaded attaches each child before the child gains its own, so a deep
    // chain loads without a walk to the root for every link.
    const NiNode* node = object ? NiDynamicCast<NiNode>(object) : nullptr;
    if (!node || node->m_kChildren.GetEffectiveSize() == 0)
        return false;
    // Climbs from this node to the root. With root above A above B, B is below root, so attaching
    // root under B is refused, while attaching a childless object skips the climb.
    for (const NiAVObject* above = m_pkParent; above; above = above->m_pkParent)
        if (above == object)
            return true;
    return false;
}

// Going from the last slot to the first lets each detach shorten the array. With A, empty, C, slot
// 2 is removed, but the empty slot 1 then stays last and A leaves a second hole, so Compact is
// needed to clear the rest.
void NiNode::DetachAllChildren()
{
    for (unsigned int i = m_kChildren.GetSize(); i-- > 0;)
        DetachChildAt(i);
    m_kChildren.Compact();
}

// Returns the former occupant with a reference, now without a parent. Null means either that the
// slot was empty or that the child was refused for being this node or one above it. A null child
// empties the slot.
NiPointer<NiAVObject> NiNode::SetChildAt(unsigned int index, NiAVObject* child)
{
    if (child && IsAtOrBelow(child))
        return nullptr;
    NiPointer<NiAVObject> keep = child;
    if (child && child->m_pkParent)
        child->m_pkParent->DetachChild(child);

    NiPointer<NiAVObject> previous;
    // Tested only after the detach, which may have shortened this very array: putting the last of
    // three children back at index 2 finds a size of 2 and takes the growing branch.
    if (index < m_kChildren.GetSize()) {
        previous = m_kChildren.GetAt(index);
        if (previous)
            previous->m_pkParent = nullptr;
        m_kChildren.SetAt(index, keep);
    } else {
        m_kChildren.SetAtGrow(index, keep);
    }
    // The parent pointer is set only if the array really holds the child at that index, so a child
    // that was not stored does not claim this parent.
    if (child && m_kChildren.GetAt(index).Get() == child)
        child->m_pkParent = this;
    return previous;
}

// ---------------------------------------------------------------------------
// Effects

bool NiNode::AttachEffect(NiDynamicEffect* effect)
{
    if (!effect || m_kEffectList.Contains(effect))
        return false;
    m_kEffectList.AddHead(effect);
    if (!effect->m_kAffectedNodeList.Contains(this))
        effect->m_kAffectedNodeList.AddHead(this);
    return true;
}

// Removes both sides of the link but leaves effect states alone; the destructor cleans those up
// separately.
bool NiNode::DetachEffect(NiDynamicEffect* effect)
{
    if (!effect || !m_kEffectList.Contains(effect))
        return false;
    m_kEffectList.Remove(effect);
    effect->m_kAffectedNodeList.Remove(this);
    return true;
}

void NiNode::DetachAllEffects()
{
    while (NiDynamicEffect* effect = m_kEffectList.GetHead()) {
        m_kEffectList.Remove(effect);
        effect->m_kAffectedNodeList.Remove(this);
    }
    m_kEffectList.RemoveAll();
}

// ---------------------------------------------------------------------------
// Update passes and bounds

void NiNode::MergeChildBounds()
{
    bool found = false;
    NiBound bound;
    for (unsigned int i = 0; i < m_kChildren.GetSize(); ++i) {
        NiAVObject* child = m_kChildren.GetAt(i);
        if (!child || !child->IsVisualForBound())
            continue;
        if (found) {
            bound.Merge(child->m_kWorldBound);
        } else {
            // The first bound is copied, not merged, so the default-constructed one does not
            // enlarge the result.
            bound = child->m_kWorldBound;
            found = true;
        }
    }
    if (found)
        m_kWorldBound = bound;
    SetFlagBits(BOUND_VALID_MASK, found);
}

void NiNode::UpdateDownward(float time, bool runControllers)
{
    // A time of -1.0f means that no controllers run; transforms and bounds are still updated.
    if (runControllers && time != -1.0f)
        RunOwnControllers(time);

    bool follows = (m_ucCollisionSwitch & SWITCH_BOUND_FOLLOWS_TRANSFORM) != 0;
    // Taken before the transform update, so the node's movement can be measured afterwards.
    NiPoint3 before = m_kWorld.m_Translate;
    UpdateWorldTransform();
    // An empty array gives a bound of radius 0 at the node's position and clears the valid flag,
    // so Draw returns at once.
    if (m_kChildren.GetSize() == 0) {
        m_kWorldBound.SetCenterAndRadius(m_kWorld.m_Translate, 0.0f);
        SetFlagBits(BOUND_VALID_MASK, false);
        return;
    }

    if (!follows) {
        for (unsigned int i = 0; i < m_kChildren.GetSize(); ++i) {
            NiAVObject* child = m_kChildren.GetAt(i);
            if (child)
                child->UpdateDownward(time, runControllers);
        }
        // The children's world bounds have to be up to date by now, hence after the loop.
        MergeChildBounds();
        return;
    }

    // The bound moves with the node instead of being merged.
    m_kWorldBound.m_kCenter += m_kWorld.m_Translate - before;
    bool found = false;
    for (unsigned int i = 0; i < m_kChildren.GetSize(); ++i) {
        NiAVObject* child = m_kChildren.GetAt(i);
        if (!child)
            continue;
        child->UpdateDownward(time, runControllers);
        // Asked after the child's update, which may change the answer. The update is a statement
        // of its own, so it also runs for children after the first visual one.
        found = found || child->IsVisualForBound();
    }
    SetFlagBits(BOUND_VALID_MASK, found);
}

// The selective pass: it goes only into children that ComputeUpdateFlags marked, and refreshes
// this node's transform only if it or something above it is animated.
void NiNode::UpdateFlaggedDownward(float time)
{
    RunOwnControllers(time, (m_usFlags & SELECTIVE_PROP_CONTROLLER_MASK) != 0);
    if (m_usFlags & SELECTIVE_XFORMS_MASK)
        UpdateWorldTransform();
    for (unsigned int i = 0; i < m_kChildren.GetSize(); ++i) {
        NiAVObject* child = m_kChildren.GetAt(i);
        if (!child || !(child->m_usFlags & SELECTIVE_UPDATE_MASK))
            continue;
        // A child whose subtree moves as one piece takes the rigid pass, which derives its bound
        // from the model bound instead of merging.
        if (child->m_usFlags & SELECTIVE_RIGID_MASK)
            child->UpdateFlaggedRigidDownward(time);
        else
            child->UpdateFlaggedDownward(time);
    }
    MergeChildBounds();
}

void NiNode::UpdateFlaggedRigidDownward(float time)
{
    RunOwnControllers(time, (m_usFlags & SELECTIVE_PROP_CONTROLLER_MASK) != 0);
    if (m_usFlags & SELECTIVE_XFORMS_MASK) {
        UpdateWorldTransform();
        // Carries the model bound into world space. With centre (1,0,0), radius 2, scale 3, no
        // rotation and translation (10,0,0), the result is centre (13,0,0) and radius 6.
        // ComputeModelBound has to have run first.
        m_kWorldBound.m_kCenter =
            (m_kWorld.m_Rotate * m_kModelBound.m_kCenter) * m_kWorld.m_fScale + m_kWorld.m_Translate;
        m_kWorldBound.m_fRadius = m_kModelBound.m_fRadius * m_kWorld.m_fScale;
    }
    for (unsigned int i = 0; i < m_kChildren.GetSize(); ++i) {
        NiAVObject* child = m_kChildren.GetAt(i);
        // No rigid test is needed here: a node is flagged rigid only if its children all reported
        // themselves rigid.
        if (child && (child->m_usFlags & SELECTIVE_UPDATE_MASK))
            child->UpdateFlaggedRigidDownward(time);
    }
}

// Runs controllers through the subtree without updating transforms or bounds, so an update has to
// follow before their effect shows there.
void NiNode::RunControllers(float time)
{
    if (time == -1.0f)
        return;
    RunOwnControllers(time);
    for (unsigned int i = 0; i < m_kChildren.GetSize(); ++i) {
        NiAVObject* child = m_kChildren.GetAt(i);
        if (child)
            child->RunControllers(time);
    }
}

// When the bound follows the transform, the centre shifts by the node's movement: from (1,0,0) to
// (4,0,0) adds 3 in x. The radius stays, even if the scale has changed.
void NiNode::UpdateWorldBound()
{
    if (m_ucCollisionSwitch & SWITCH_BOUND_FOLLOWS_TRANSFORM) {
        NiPoint3 before = m_kWorld.m_Translate;
        UpdateWorldTransform();
        m_kWorldBound.m_kCenter += m_kWorld.m_Translate - before;
        return;
    }
    MergeChildBounds();
}

// Works from this node to the root, its own bound first, because a parent merges the bound its
// child has just stored.
void NiNode::PropagateBoundUp()
{
    UpdateWorldBound();
    if (m_pkParent)
        m_pkParent->PropagateBoundUp();
}

// Takes the current world bound back into the node's own space, the reverse of the step in
// UpdateFlaggedRigidDownward: centre (13,0,0) and radius 6 with scale 3 and translation (10,0,0)
// give (1,0,0) and 2. World transform and bound have to be current, and the scale must not be 0.
void NiNode::ComputeModelBound()
{
    for (unsigned int i = 0; i < m_kChildren.GetSize(); ++i) {
        NiAVObject* child = m_kChildren.GetAt(i);
        if (child)
            child->ComputeModelBound();
    }
    float inverseScale = 1.0f / m_kWorld.m_fScale;
    // Undoes translation, rotation and scale in that order. For a rotation matrix the transpose is
    // the inverse.
    m_kModelBound.m_kCenter =
        (m_kWorld.m_Rotate.Transposed() * (m_kWorldBound.m_kCenter - m_kWorld.m_Translate)) * inverseScale;
    m_kModelBound.m_fRadius = m_kWorldBound.m_fRadius / m_kWorld.m_fScale;
}

// Sets the four flags that steer the selective passes, and reports through selective and rigid to
// the parent. parentTransform says that something above is animated, which makes this node's world
// transform change too.
void NiNode::ComputeUpdateFlags(bool& selective, bool parentTransform, bool& rigid)
{
    bool animated = false;
    for (NiTimeController* controller = GetControllers(); controller; controller = controller->GetNext()) {
        if (controller->AnimatesTransform()) {
            animated = true;
            break;
        }
    }
    bool transforms = parentTransform || animated;
    selective = transforms;
    rigid = true;
    for (unsigned int i = 0; i < m_kChildren.GetSize(); ++i) {
        NiAVObject* child = m_kChildren.GetAt(i);
        if (!child)
            continue;
        bool childSelective = false;
        bool childRigid = true;
        child->ComputeUpdateFlags(childSelective, transforms, childRigid);
        // A selective child makes each node above it selective; otherwise the pass would stop
        // before reaching it.
        if (childSelective)
            selective = true;
        if (!childRigid)
            rigid = false;
    }
    bool propertyControllers = HasPropertyControllers();
    // Controllers that leave the transform alone still have to be run, so they make the node
    // selective without setting SELECTIVE_XFORMS_MASK.
    if (propertyControllers || GetControllers())
        selective = true;
    SetFlagBits(SELECTIVE_UPDATE_MASK, selective);
    SetFlagBits(SELECTIVE_XFORMS_MASK, transforms);
    SetFlagBits(SELECTIVE_PROP_CONTROLLER_MASK, propertyControllers);
    SetFlagBits(SELECTIVE_RIGID_MASK, rigid);
    // Cleared only after the node's own flag is stored. An animated node with still children moves
    // its subtree as one piece and is rigid itself, but to its parent it is a moving part.
    if (animated)
        rigid = false;
}

// ---------------------------------------------------------------------------
// Operations passed on to the children

void NiNode::BakeTransform(const NiMatrix3& rotate, const NiPoint3& translate, bool relative)
{
    if (!relative) {
        for (unsigned int i = 0; i < m_kChildren.GetSize(); ++i) {
            NiAVObject* child = m_kChildren.GetAt(i);
            if (child)
                child->BakeTransform(rotate, translate, true);
        }
        return;
    }
    // Re-expressed in the node's frame.
    const NiMatrix3& local = m_kLocal.m_Rotate;
    const NiPoint3& position = m_kLocal.m_Translate;
    // Solves for the child transform that has the same effect as the given one applied after the
    // node's local transform. Without rotations, a translation of (6,0,0) under a node of scale 2
    // becomes (3,0,0) for the children. The local scale must not be 0.
    NiMatrix3 childRotate = local.TransposeTimes(rotate * local);
    NiPoint3 childTranslate =
        (local.Transposed() * ((rotate * position + translate) - position)) * (1.0f / m_kLocal.m_fScale);
    for (unsigned int i = 0; i < m_kChildren.GetSize(); ++i) {
        NiAVObject* child = m_kChildren.GetAt(i);
        if (child)
            child->BakeTransform(childRotate, childTranslate, true);
    }
}

// Expands to a complete loop that skips empty slots, so its uses need no semicolon. The names i
// and child are taken inside it; an argument using either would pick up the loop's own variable.
#define NI_NODE_FOR_EACH_CHILD(call)                                                                         \
    for (unsigned int i = 0; i < m_kChildren.GetSize(); ++i) {                                               \
        NiAVObject* child = m_kChildren.GetAt(i);                                                            \
        if (child)                                                                                           \
            child->call;                                                                                     \
    }

// From here to DeleteCollisionTree the node does nothing for itself and only passes the call on.
void NiNode::CreateWorldVertices() { NI_NODE_FOR_EACH_CHILD(CreateWorldVertices()) }
void NiNode::UpdateWorldVertices() { NI_NODE_FOR_EACH_CHILD(UpdateWorldVertices()) }
void NiNode::DestroyWorldVertices() { NI_NODE_FOR_EACH_CHILD(DestroyWorldVertices()) }
void NiNode::CreateWorldNormals() { NI_NODE_FOR_EACH_CHILD(CreateWorldNormals()) }
void NiNode::UpdateWorldNormals() { NI_NODE_FOR_EACH_CHILD(UpdateWorldNormals()) }
void NiNode::DestroyWorldNormals() { NI_NODE_FOR_EACH_CHILD(DestroyWorldNormals()) }
void NiNode::CreateCollisionTree(int leafThreshold)
{
    NI_NODE_FOR_EACH_CHILD(CreateCollisionTree(leafThreshold))
}
void NiNode::DeleteCollisionTree() { NI_NODE_FOR_EACH_CHILD(DeleteCollisionTree()) }

void NiNode::UpdateCollisionTransform()
{
    NiAVObject::UpdateCollisionTransform();
    NI_NODE_FOR_EACH_CHILD(UpdateCollisionTransform())
}

// Depth first: the node itself, then each child's subtree in slot order, so the first match wins
// if a name occurs twice. A null name or an unnamed node does not match.
NiAVObject* NiNode::FindByName(const char* name)
{
    if (name && m_pName && std::strcmp(name, m_pName) == 0)
        return this;
    for (unsigned int i = 0; i < m_kChildren.GetSize(); ++i) {
        NiAVObject* child = m_kChildren.GetAt(i);
        if (!child)
            continue;
        if (NiAVObject* found = child->FindByName(name))
            return found;
    }
    return nullptr;
}

// ---------------------------------------------------------------------------
// State propagation

void NiNode::SetPropertyState(NiPropertyState* state)
{
    NiPointer<NiPropertyState> merged = MergePropertyState(state, true);
    // With no merged state, the node takes the default fade property, after CreateDefaults has
    // been called, and the children are handed null.
    if (merged) {
        m_spFadeProperty = merged->GetProperty(NiProperty::FADE);
    } else {
        NiPropertyState::CreateDefaults();
        m_spFadeProperty = NiPropertyState::GetDefault(NiProperty::FADE);
    }
    NI_NODE_FOR_EACH_CHILD(SetPropertyState(merged))
}

// The smart pointer keeps a newly made state alive while the children are visited. Without effects
// of its own, the node hands the parent's state on unchanged, so a whole branch can share one.
void NiNode::SetEffectState(NiDynamicEffectState* state)
{
    NiPointer<NiDynamicEffectState> merged = MergeEffectState(state, true);
    NI_NODE_FOR_EACH_CHILD(SetEffectState(merged))
}

// Returns the parent's state, possibly null, if there are no effects to add. With copy set, the
// effects go into a fresh copy, so the parent and the node's siblings do not see them; without it
// they are added to the given state in place. A new state comes back as a raw pointer for the
// caller to hold.
NiDynamicEffectState* NiNode::MergeEffectState(NiDynamicEffectState* parentState, bool copy)
{
    if (m_kEffectList.GetCount() == 0)
        return parentState;
    NiDynamicEffectState* state;
    if (!parentState)
        state = new NiDynamicEffectState;
    else if (copy)
        state = new NiDynamicEffectState(*parentState);
    else
        state = parentState;
    for (NiTListIterator pos = m_kEffectList.GetHeadPos(); pos;)
        state->AddEffect(m_kEffectList.GetNext(pos));
    return state;
}

// Climbs to the root first and merges on the way back, so the nodes nearest to this one are merged
// last. One new state is made at the root and filled in place, which is why the merge needs no
// copy.
NiPointer<NiPropertyState> NiNode::BuildPropertyState()
{
    NiPointer<NiPropertyState> state;
    if (m_pkParent)
        state = m_pkParent->BuildPropertyState();
    else
        state = new NiPropertyState;
    MergePropertyState(state, false);
    return state;
}

NiPointer<NiDynamicEffectState> NiNode::BuildEffectState()
{
    NiPointer<NiDynamicEffectState> state;
    if (m_pkParent)
        state = m_pkParent->BuildEffectState();
    // Unlike the property version, nothing is created until a node with effects is met, so the
    // returned pointer matters and stays null if no node on the path has any.
    return MergeEffectState(state, false);
}

// ---------------------------------------------------------------------------
// Drawing, collisions and ray queries

void NiNode::Draw(NiCamera* camera)
{
    if (!(m_usFlags & BOUND_VALID_MASK))
        return;
    NI_NODE_FOR_EACH_CHILD(CullAndDraw(camera))
}

// The first call marks the side as DESCENDED and hands the pair to NiCollisionPairFindSides. A
// call that finds the mark set compares just the bounds of the two tested objects. The mark is not
// cleared here.
bool NiNode::FindCollisions(float time, NiCollisionPairSide& side, NiCollisionPairSide& other)
{
    if (side.m_uiInTest == NiCollisionPairSide::DESCENDED)
        return TestBoundsContact(time, side.m_pkTested, other.m_pkTested);
    side.m_uiInTest = NiCollisionPairSide::DESCENDED;
    return NiCollisionPairFindSides(time, side, other);
}

// The same two steps as FindCollisions, with 1 and 0 for contact and no contact.
int NiNode::TestCollisions(float time, NiCollisionPairSide& side, NiCollisionPairSide& other)
{
    if (side.m_uiInTest == NiCollisionPairSide::DESCENDED)
        return TestBoundsContact(time, side.m_pkTested, other.m_pkTested) ? 1 : 0;
    side.m_uiInTest = NiCollisionPairSide::DESCENDED;
    return NiCollisionPairTestSides(time, side, other);
}

bool NiNode::RayReachesBound(const NiPoint3& origin, const NiPoint3& direction, const NiRayQuery& query) const
{
    if (query.m_bObserveAppCulled && GetAppCulled())
        return false;

    NiPoint3 v = origin - m_kWorldBound.m_kCenter;
    float radius = m_kWorldBound.m_fRadius;
    // Puts the ray into the sphere's equation as a*t*t + 2*b*t + c = 0. A c of 0 or less means
    // that the origin is on or inside the sphere, which always counts as reached.
    float c = v.Dot(v) - radius * radius;
    if (c > 0.0f) {
        float b = direction.Dot(v);
        if (b > 0.0f)
            return false; // outside and pointing away
        // The direction need not have unit length, as a allows for it. For a sphere of radius 1 at
        // the origin and direction (1,0,0), a start at (-5,0,0) gives 25 - 24 = 1, a hit; a start
        // at (-5,2,0) gives 25 - 28 = -3, a miss.
        float a = direction.Dot(direction);
        if (b * b - a * c < 0.0f)
            return false; // passes beside the sphere
    }
    return true;
}

bool NiNode::TestRayIntersection(const NiPoint3& origin, const NiPoint3& direction, NiRayQuery& query)
{
    if (!RayReachesBound(origin, direction, query))
        return false;

    // For a bounds-only query the node itself is the result and its children are not visited.
    if (query.BoundsOnly()) {
        query.AddResult(new NiRayQueryResult(this));
        return true;
    }
    bool hit = false;
    for (unsigned int i = 0; i < m_kChildren.GetSize(); ++i) {
        NiAVObject* child = m_kChildren.GetAt(i);
        if (!child)
            continue;
        if (child->TestRayIntersection(origin, direction, query))
            hit = true;
        // Children are tried in slot order, so the first result found ends the walk even if a
        // later child lies closer to the origin. The count is tested rather than hit, so results
        // already in the query end it too.
        if (query.FirstHitOnly() && query.GetResultCount() > 0)
            break;
    }
    return hit;
}

// ---------------------------------------------------------------------------
// Copying, comparison and debug lines

NiObject* NiNode::CreateCopy()
{
    NiNode* copy = new NiNode;
    CopyInto(copy);
    return copy;
}

// Copies the children recursively into the same slots, so holes between them are kept. Effects are
// left to FixUpCopy, since an effect's own copy may not exist yet.
void NiNode::CopyInto(NiNode* copy)
{
    NiAVObject::CopyInto(copy);
    // Storing the children one by one grows the copy's array step by step;
    // take the capacity those steps end at in one block instead.
    const unsigned int start = copy->m_kChildren.GetAllocatedSize();
    unsigned int capacity = start;
    for (unsigned int i = 0; i < m_kChildren.GetSize() && capacity < 65535u; ++i) {
        if (i < capacity || !m_kChildren.GetAt(i))
            continue;
        // Follows the growth step by step: at least what the slot needs, otherwise doubling, by at
        // most 1024 at a time. Five children from a capacity of 1 go to 2, 4 and 8, so 8 is taken
        // at once. Empty slots store nothing and cause no growth.
        const unsigned int step = capacity < 1024u ? capacity : 1024u;
        const unsigned int need = i + 1 - capacity;
        capacity += step > need ? step : need;
        if (capacity > 65535u)
            capacity = 65535u;
    }
    if (capacity != start)
        copy->m_kChildren.SetCapacity(capacity);
    for (unsigned int i = 0; i < m_kChildren.GetSize(); ++i) {
        NiAVObject* child = m_kChildren.GetAt(i);
        if (!child)
            continue;
        NiAVObject* childCopy = NiDynamicCast<NiAVObject>(child->CreateCopy());
        // A class that shares instead of copying must not be taken away from
        // the source graph.
        if (childCopy && childCopy != child)
            copy->SetChildAt(i, childCopy);
    }
}

// Second step of a copy, run when the objects have their copies. It links the copied node to the
// copies of its effects and then goes down the source tree.
void NiNode::FixUpCopy()
{
    NiObjectNET::FixUpCopy();
    // Only a node with effects has anything to fix on its copy.
    NiNode* copy = m_kEffectList.GetCount() ? NiDynamicCast<NiNode>(GetCopyOf(this)) : nullptr;
    if (copy) {
        // From the last to the first, so the copy's list keeps the order.
        unsigned int count = m_kEffectList.GetCount();
        if (count) {
            NiTArray<NiDynamicEffect*> effects(count, 1);
            CollectEffects(m_kEffectList, effects);
            for (unsigned int i = count; i-- > 0;) {
                NiDynamicEffect* effect = effects.GetAt(i);
                NiDynamicEffect* effectCopy = NiDynamicCast<NiDynamicEffect>(GetCopyOf(effect));
                // An effect without a copy is shared, so the original then affects the copied node
                // as well.
                copy->AttachEffect(effectCopy ? effectCopy : effect);
            }
        }
    }
    NI_NODE_FOR_EACH_CHILD(FixUpCopy())
}

namespace {
// Works out whether a node counts as visual: never without SWITCH_VISUAL, always with it alone,
// and by the bound's valid flag when SWITCH_VISUAL_IF_BOUND_VALID is set too.
bool VisualValue(std::uint8_t collisionSwitch, std::uint16_t flags)
{
    if (!(collisionSwitch & NiAVObject::SWITCH_VISUAL))
        return false;
    if (!(collisionSwitch & NiAVObject::SWITCH_VISUAL_IF_BOUND_VALID))
        return true;
    return (flags & NiAVObject::BOUND_VALID_MASK) != 0;
}
} // namespace

bool NiNode::IsSameAs(const NiObject* other) const
{
    if (!NiAVObject::IsSameAs(other))
        return false;
    const NiNode* node = static_cast<const NiNode*>(other);
    // Compares the outcome and not the bits, so nodes that reach the same answer by different
    // switches can still be equal.
    if (VisualValue(m_ucCollisionSwitch, m_usFlags) !=
        VisualValue(node->m_ucCollisionSwitch, node->m_usFlags))
        return false;
    if (m_kChildren.GetSize() != node->m_kChildren.GetSize())
        return false;
    for (unsigned int i = 0; i < m_kChildren.GetSize(); ++i) {
        NiAVObject* a = m_kChildren.GetAt(i);
        NiAVObject* b = node->m_kChildren.GetAt(i);
        // Two empty slots match, but an empty one against a child does not, so the positions of
        // holes count.
        if (!a || !b) {
            if (a != b)
                return false;
        } else if (!a->IsSameAs(b)) {
            return false;
        }
    }
    if (m_kEffectList.GetCount() != node->m_kEffectList.GetCount())
        return false;
    // Effects are compared pairwise in list order and by content, so the same effects attached in
    // another order can make the nodes differ.
    NiTListIterator pa = m_kEffectList.GetHeadPos();
    NiTListIterator pb = node->m_kEffectList.GetHeadPos();
    while (pa && pb) {
        NiDynamicEffect* a = m_kEffectList.GetNext(pa);
        NiDynamicEffect* b = node->m_kEffectList.GetNext(pb);
        if (!a || !b) {
            if (a != b)
                return false;
        } else if (!a->IsSameAs(b)) {
            return false;
        }
    }
    return true;
}

void NiNode::AppendDebugStrings(NiTArray<char*>& strings) const
{
    NiAVObject::AppendDebugStrings(strings);
    NiAppendDebugString(strings, "--- %s ---", ms_kTypeRecord.m_pcName);
    NiAppendDebugString(strings, "%s = %s", "m_bVisual",
                        VisualValue(m_ucCollisionSwitch, m_usFlags) ? "true" : "false");
    int index = 0;
    for (NiTListIterator pos = m_kEffectList.GetHeadPos(); pos; ++index) {
        NiDynamicEffect* effect = m_kEffectList.GetNext(pos);
        char name[32];
        // The buffer is large enough: 7 characters, at most 10 digits, the bracket and the
        // terminator make 19.
        std::snprintf(name, sizeof(name), "effect[%d]", index);
        NiAppendDebugString(strings, "%s = %p", name, static_cast<const void*>(effect));
    }
}

// ---------------------------------------------------------------------------
// Scene-file record

void NiNode::ReadFromStream(NiStream& stream)
{
    NiAVObject::ReadFromStream(stream);
    stream.ReadLinkIDList(); // children
    stream.ReadLinkIDList(); // effects
}

void NiNode::ResolveLinks(NiStream& stream)
{
    NiAVObject::ResolveLinks(stream);

    unsigned int count = stream.TakeLinkIDCount();
    // Reserves the slots in one go, so that storing the children one at a time does not grow the
    // array repeatedly.
    if (count != 0 && count != m_kChildren.GetAllocatedSize())
        m_kChildren.SetCapacity(count);
    for (unsigned int i = 0; i < count; ++i) {
        // A child owned by another node, or one that holds this node below
        // it, fails the load and comes back null.
        NiAVObject* child = stream.GetNextChildObject<NiAVObject>();
        if (child)
            SetChildAt(i, child);
    }

    count = stream.TakeLinkIDCount();
    if (count == 0)
        return;
    // The links have to be taken in file order, but older files attach them from the last, so they
    // are collected first.
    NiTArray<NiDynamicEffect*> effects(count, 1);
    for (unsigned int i = 0; i < count; ++i)
        effects.SetAt(i, stream.GetNextLinkedObject<NiDynamicEffect>());
    bool append = stream.GetFileVersion() < NiMakeVersion(4, 1, 0, 8);
    for (unsigned int n = 0; n < count; ++n) {
        // Appending in file order is putting in front from the last.
        NiDynamicEffect* effect = effects.GetAt(append ? count - 1 - n : n);
        AttachEffect(effect);
    }
}

// A false result from the base ends the walk here, with neither children nor effects registered.
bool NiNode::RegisterForSave(NiStream& stream)
{
    if (!NiAVObject::RegisterForSave(stream))
        return false;
    NI_NODE_FOR_EACH_CHILD(RegisterForSave(stream))
    for (NiTListIterator pos = m_kEffectList.GetHeadPos(); pos;) {
        NiDynamicEffect* effect = m_kEffectList.GetNext(pos);
        if (effect)
            effect->RegisterForSave(stream);
    }
    return true;
}

void NiNode::WriteToStream(NiStream& stream) const
{
    NiAVObject::WriteToStream(stream);

    // Saving removes the holes from the node itself.
    NiTArray<NiPointer<NiAVObject>>& children = const_cast<NiTArray<NiPointer<NiAVObject>>&>(m_kChildren);
    // Compacting comes before the count is taken, so the count matches the IDs written. It moves
    // children to lower slots, so a slot index kept from before a save may no longer fit.
    children.Compact();
    unsigned int count = children.GetSize();
    stream.Write(static_cast<std::uint32_t>(count));
    for (unsigned int i = 0; i < count; ++i)
        stream.WriteLinkID(children.GetAt(i));

    count = m_kEffectList.GetCount();
    stream.Write(static_cast<std::uint32_t>(count));
    if (count) {
        NiTArray<NiDynamicEffect*> effects(count, 1);
        CollectEffects(m_kEffectList, effects);
        // Written from the last to the first, because loading puts each effect in front and so
        // restores the present order.
        for (unsigned int i = count; i-- > 0;)
            stream.WriteLinkID(effects.GetAt(i));
    }
}
