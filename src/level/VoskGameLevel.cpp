// Game level (see VoskGameLevel.h).
#include "level/VoskGameLevel.h"

#include "app/scene/VoskNiScene.h"
#include "app/scene/VoskNiSceneUtils.h"
#include "engine/scene/NiNode.h"
#include "foundation/VoskCompare.h"
#include "foundation/VoskIniFileSystem.h"
#include "foundation/VoskMem.h"
#include "level/VoskGameLevelVizMgr.h"
#include "level/VoskGameObjectType.h"
#include "level/VoskLevelLightingManager.h"
#include "level/VoskLevelLog.h"
#include "level/VoskWaypointSystem.h"
#include "physics/PhysicalWorldManager.h"

#include <cmath>

namespace {

// The sorted types, the sorted groups and the search in FindType all order names through this
// function. If one of them used another order, bisection would miss names that are present.
std::int32_t CompareNames(const VoskString& a, const VoskString& b)
{
    return VoskCompareCounted(a.GetChars(), a.GetLength(), b.GetChars(), b.GetLength(), 0);
}

std::int32_t CompareTypes(CVoskGameObjectType* const& element, CVoskGameObjectType* const& key)
{
    return CompareNames(element->GetName(), key->GetName());
}

std::int32_t CompareGroups(const CVoskRCPtr<CVoskGameObjectGroup>& element,
                           const CVoskRCPtr<CVoskGameObjectGroup>& key)
{
    return CompareNames(element->GetName(), key->GetName());
}

} // namespace

// --- Groups and collections.

void CVoskGameObjectGroup::AddMember(CVoskGameObject* object)
{
    // Members are held weakly, so a group does not keep its objects alive and delivery has to test
    // each member for null. Duplicates are not filtered: an object added twice gets each message
    // twice.
    if (object)
        m_aMembers.Add(CVoskGameObjectWeak(object));
}

void CVoskGameObjectGroup::RemoveMember(CVoskGameObject* object)
{
    // Takes out the first matching entry only, so an object added twice needs two calls.
    for (std::uint32_t i = 0; i < m_aMembers.GetSize(); ++i)
        if (m_aMembers[i].Get() == object) {
            m_aMembers.RemoveAt(i);
            return;
        }
}

void CVoskGameObjectGroup::AddSubGroup(CVoskGameObjectGroup* group)
{
    // Only a group listing itself directly is refused. Longer loops do no harm to message
    // delivery, which goes down a single level of subgroups.
    if (group && group != this)
        m_aSubGroups.Add(CVoskRCPtr<CVoskGameObjectGroup>(group));
}

CVoskGameObjectNamedCollections::CVoskGameObjectNamedCollections() : m_groups(&CompareGroups, false, true) {}

CVoskGameObjectGroup* CVoskGameObjectNamedCollections::Find(const VoskString& name) const
{
    // The sorted array compares groups with groups, so a temporary group carrying the name serves
    // as the search key.
    CVoskRCPtr<CVoskGameObjectGroup> key(new CVoskGameObjectGroup(name));
    bool found = false;
    const std::int32_t at = m_groups.Find(key, &found);
    return found ? m_groups[static_cast<std::uint32_t>(at)].Get() : nullptr;
}

CVoskGameObjectGroup* CVoskGameObjectNamedCollections::GetOrAdd(const VoskString& name)
{
    if (CVoskGameObjectGroup* group = Find(name))
        return group;
    CVoskRCPtr<CVoskGameObjectGroup> group(new CVoskGameObjectGroup(name));
    // When the array cannot take the group, the local pointer is its last owner: the group goes
    // away on return and the caller gets null.
    return m_groups.Add(group) >= 0 ? group.Get() : nullptr;
}

// --- Message box.

CVoskGameLevelMessageBox::~CVoskGameLevelMessageBox() { DeliverDueMessages(-1.0f, nullptr); }

void CVoskGameLevelMessageBox::Send(CVoskGameObject* sender, CVoskGameObjectGroup* receivers,
                                    const CVoskGameMessageBody& body)
{
    auto* message = new SMessage;
    message->m_kSender = sender;
    message->m_spReceivers = receivers;
    message->m_kBody = body;
    // After every message due at the same time or earlier (bisection).
    const float due = message->DueTime();
    // With due times 1, 2, 2, 5 and a new message due at 2, mid 2 moves lo to 3, mid 3 moves hi to
    // 3, and the message goes in at index 3. Messages due at the same time thus keep the order in
    // which they were sent.
    std::int32_t lo = 0;
    std::int32_t hi = static_cast<std::int32_t>(m_aMessages.GetSize());
    while (lo < hi) {
        const std::int32_t mid = (lo + hi) / 2;
        if (m_aMessages[static_cast<std::uint32_t>(mid)]->DueTime() <= due)
            lo = mid + 1;
        else
            hi = mid;
    }
    // The array holds plain pointers that the box owns, so a message it cannot take must be
    // deleted here.
    if (!m_aMessages.Insert(static_cast<std::uint32_t>(lo), 1, message))
        delete message;
}

void CVoskGameLevelMessageBox::DeliverDueMessages(float time, const CVoskGameFrameContext* context)
{
    // A handler may drop the last outside reference to the box; this one keeps it alive until the
    // loop ends.
    CVoskRCPtr<CVoskGameLevelMessageBox> self(this);
    // A time of -1 empties the box whatever the due times are. Without a context the messages are
    // deleted and no handler is called.
    while (!m_aMessages.IsEmpty() && (time == -1.0f || m_aMessages[0]->DueTime() <= time)) {
        SMessage* message = m_aMessages[0];
        // Taken out before delivery, so a handler that sends messages, or delivers again, cannot
        // meet this one a second time. The loop looks at the front anew each round, so a message
        // sent by a handler and already due is delivered in this same call.
        m_aMessages.RemoveAt(0);
        if (context && message->m_spReceivers.IsValid()) {
            CVoskGameObjectGroup* group = message->m_spReceivers.Get();
            CVoskGameObject* sender = message->m_kSender.Get();
            // The count is read again each round because a handler may add or remove members.
            for (std::uint32_t i = 0; i < group->GetMemberCount(); ++i)
                if (CVoskGameObject* member = group->GetMember(i))
                    member->HandleMessage(sender, message->m_kBody, *context);
            // Subgroups of subgroups are not visited. An object that is a member of both the group
            // and a subgroup is called for each membership.
            for (std::uint32_t g = 0; g < group->GetSubGroupCount(); ++g) {
                CVoskGameObjectGroup* sub = group->GetSubGroup(g);
                for (std::uint32_t i = 0; i < sub->GetMemberCount(); ++i)
                    if (CVoskGameObject* member = sub->GetMember(i))
                        member->HandleMessage(sender, message->m_kBody, *context);
            }
        }
        delete message;
    }
}

// --- Level.

CVoskGameLevel::CVoskGameLevel(bool withPhysics, CVoskGameLevelVizMgr* vizMgr)
    : m_types(&CompareTypes, false, true), m_spCollections(new CVoskGameObjectNamedCollections),
      m_spMessageBox(new CVoskGameLevelMessageBox), m_spVizMgr(vizMgr), m_spWaypoints(new CVoskWaypointSystem)
{
    if (withPhysics)
        CreatePhysicsWorld();
    // Without a registered factory there is no lighting manager, which is why its users test the
    // pointer first.
    if (CVoskLevelLightingManager::Factory factory = CVoskLevelLightingManager::GetFactory())
        m_pkLightingManager = factory(this, nullptr, 0);
}

CVoskGameLevel::~CVoskGameLevel()
{
    // The level's objects, nodes and chunks were made together and lie side by
    // side: their blocks are given back in runs at the end, not one at a time.
    VoskMem::CBulkFreeScope bulk;
    // The physics world goes after the objects: their bodies go with it at once.
    if (m_pkPhysicsWorld)
        m_pkPhysicsWorld->LeaveBodiesToShutdown();
    // Objects leave through the normal removal path, so their nodes are detached and their hooks
    // run while the types and the physics world still exist.
    for (std::uint32_t i = 0; i < m_objects.GetSize(); ++i)
        if (CVoskGameObject* object = m_objects[i].Get())
            RemoveGameObject(object);
    m_objects.RemoveAll(true);
    for (CVoskGameObjectType* type : m_types)
        delete type;
    m_types.RemoveAll(true);
    // Types refused for a duplicate name belong to the level as well and are deleted here.
    for (CVoskGameObjectType* type : m_rejectedTypes)
        delete type;
    m_rejectedTypes.RemoveAll(true);
    DestroyPhysicsWorld();
    m_spScene.Release();
    delete m_pkLightingManager;
    m_pkLightingManager = nullptr;
    m_spVizMgr.Release();
    m_heldIniFiles.RemoveAll(true);
}

// Takes ownership of a type even when its name is taken: the duplicate goes to the rejected list
// and lives until the level is destroyed. For a duplicate, false therefore means "not used", and
// the caller must not delete it.
bool CVoskGameLevel::RegisterGameObjectType(CVoskGameObjectType* type)
{
    if (!type)
        return false;
    type->SetLevel(this);
    bool found = false;
    // When the name is missing, the search returns the place where it belongs, and inserting there
    // keeps the array sorted.
    const std::int32_t at = m_types.Find(type, &found);
    if (!found)
        return m_types.InsertAt(static_cast<std::uint32_t>(at), 1, type);
    // A pointer already in either list must not be entered again, or the destructor would delete
    // it twice.
    if (m_types[static_cast<std::uint32_t>(at)] == type || m_rejectedTypes.Find(type) >= 0)
        return false; // the same type handed over twice: owned once
    VoskLevelLog("Game object type '%s' is registered already; the second one is not used",
                 type->GetName().GetChars());
    m_rejectedTypes.Add(type);
    return false;
}

CVoskGameObjectType* CVoskGameLevel::FindType(const VoskString& name) const
{
    if (name.GetLength() == 0 || m_types.IsEmpty())
        return nullptr;
    bool found = false;
    // Searches by the name itself, so no temporary type object is needed as a key. It must compare
    // in the same order as CompareTypes, which sorted the array.
    const std::int32_t at = VoskSortedDetail::Search(
        static_cast<std::int32_t>(m_types.GetSize()), -1,
        [&](std::int32_t i) { return CompareNames(m_types[static_cast<std::uint32_t>(i)]->GetName(), name); },
        &found);
    return found ? m_types[static_cast<std::uint32_t>(at)] : nullptr;
}

CVoskGameObjectType* CVoskGameLevel::FindTypeForNode(NiAVObject* node,
                                                     CVoskRCPtr<CVoskIniFile>* parsedText) const
{
    if (!node)
        return nullptr;
    // Without parsedText the node's settings are looked up. With it, the node text is parsed anew
    // and the ini handed to the caller, who can read further keys from it. It is handed over even
    // when no type matches, but left untouched when the node is null.
    if (!parsedText)
        return FindType(GetNodeSettings(node)->GetString("General", "Type", ""));
    const char* name = node->GetName();
    CVoskRCPtr<CVoskIniFile> ini(new CVoskIniFakeFile(VoskString(name ? name : ""), GetNodeUserText(node)));
    *parsedText = ini;
    return FindType(ini->GetString("General", "Type", ""));
}

void CVoskGameLevel::AddGameObject(CVoskGameObject* object)
{
    if (!object || object->m_pkLevel == this)
        return;
    object->m_pkLevel = this;
    // The slot is the index the handle is about to take. RemoveGameObject uses it to find the
    // handle without a search, and Compact keeps it up to date.
    object->m_iLevelSlot = static_cast<std::int32_t>(m_objects.GetSize());
    if (!m_objects.Add(CVoskGameObjectHandle(object))) {
        // No room: the object stays outside the level.
        object->m_pkLevel = nullptr;
        object->m_iLevelSlot = -1;
        VoskLevelLog("Game object '%s' cannot be added: the level is full", object->GetName().GetChars());
        return;
    }
    // Only active objects without a parent are listed. The list grows at its front and the order
    // array at its end, so walking the array backwards visits objects in list order, newest first.
    if (object->IsActive() && !object->m_pkParent) {
        VoskListPushFront(m_pUpdateHead, &object->m_kUpdateLink);
        EnterUpdateOrder(object);
    }
    // Unlike the update list, this one also takes objects that have a parent; UpdatePasses does
    // its own filtering by pass parent.
    if (object->HasFlag(CVoskGameObject::FLAG_PASSES)) {
        VoskListPushFront(m_pPassHead, &object->m_kPassLink);
        EnterPassOrder(object);
    }
    if (object->HasFlag(CVoskGameObject::FLAG_VISIBILITY_NOTIFY))
        VoskListPushFront(m_pVisibilityHead, &object->m_kVisibilityLink);
    if (object->IsMarkedForRemoval())
        VoskListPushFront(m_pRemovalHead, &object->m_kRemovalLink);
    NiAVObject* node = object->GetNode();
    // A node that already has a parent stays where it is. One without is hung under the scene
    // root, and its effects, properties and transforms are brought up to date at once, since all
    // of them depend on the new parent.
    if (node && !node->GetParent())
        if (NiNode* root = GetSceneRoot()) {
            root->AttachChild(node);
            node->UpdateEffectState();
            node->UpdatePropertyState();
            node->Update(0.0f, true);
        }
    // Every object is told of the manager, but only registrable ones are entered into it.
    if (m_spVizMgr.IsValid()) {
        object->SetVizMgr(m_spVizMgr.Get());
        if (CVoskGameLevelVizMgr::IsRegistrable(object))
            m_spVizMgr->RegisterObject(object);
    }
    // Called last, so the object finds itself listed, attached and registered.
    object->OnAddedToLevel();
}

void CVoskGameLevel::RemoveGameObject(CVoskGameObject* object)
{
    if (!object || object->m_pkLevel != this)
        return;
    // The parent may hold the last reference to the node; this pointer keeps it alive through the
    // detaching.
    NiPointer<NiAVObject> node(object->GetNode());
    if (node && node->GetParent())
        node->GetParent()->DetachChild(node);
    // Runs while the object still points to its level and is still in the level's lists.
    object->OnRemovedFromLevel();
    if (CVoskGameLevelVizMgr* manager = object->GetVizMgr()) {
        object->OnVizMgrDetached();
        manager->UnregisterAndClear(object);
    }
    object->UnlinkFromLevelLists();
    object->m_uiFlags &= ~CVoskGameObject::FLAG_ACTIVE;
    object->m_pkLevel = nullptr;
    object->UnlinkAll();
    const std::int32_t slot = object->m_iLevelSlot;
    object->m_iLevelSlot = -1;
    // The slot is trusted only if it still holds this very object, so a stale index cannot release
    // another one.
    if (slot >= 0 && static_cast<std::uint32_t>(slot) < m_objects.GetSize() &&
        m_objects[slot].Get() == object) {
        CVoskGameObjectHandle& owned = m_objects[static_cast<std::uint32_t>(slot)];
        // While a walk runs, the object may be the one whose update called this. Its handle is
        // parked until EndWalk, so it is not deleted beneath its own call. The emptied slot stays,
        // and the other objects keep their indices until Compact.
        if (m_iWalks != 0 && m_aRemovedDuringWalk.Add(std::move(owned)))
            return;
        owned.Release(); // deletes the object when it was the last owner
    }
}

void CVoskGameLevel::EndWalk()
{
    // Walks can nest, and only the end of the outermost one releases the parked objects.
    if (--m_iWalks != 0)
        return;
    // Released last to first; a deletion may remove further objects, which
    // (no walk running) go at once.
    while (const std::uint32_t count = m_aRemovedDuringWalk.GetSize()) {
        // The handle is moved to a local and its slot removed first, so the object is deleted at
        // the end of the round, when the array is consistent again and may be changed by that
        // deletion.
        CVoskGameObjectHandle last = std::move(m_aRemovedDuringWalk[count - 1]);
        m_aRemovedDuringWalk.RemoveAt(count - 1);
    }
}

void CVoskGameLevel::RemoveMarkedObjects()
{
    // Always takes the head, and relies on RemoveGameObject unlinking it from this list; an object
    // that stayed linked would keep the loop running for ever.
    while (m_pRemovalHead) {
        CVoskGameObject* object = m_pRemovalHead->m_pObject;
        RemoveGameObject(object);
        ++m_iRemovedCount;
    }
}

void CVoskGameLevel::CompactIfDue()
{
    // The size counts emptied slots too. With 10 slots the limit is 10 / 3 = 3, so the fourth
    // removal brings on the compaction.
    if (m_iRemovedCount > static_cast<std::int32_t>(m_objects.GetSize() / 3))
        Compact();
}

void CVoskGameLevel::Compact()
{
    // Closes the gaps without changing the order: A, empty, B, empty becomes A in slot 0 and B in
    // slot 1, and the last two slots are cut off. Each object's slot number is rewritten along
    // with it.
    std::uint32_t to = 0;
    const std::uint32_t count = m_objects.GetSize();
    for (std::uint32_t from = 0; from < count; ++from) {
        CVoskGameObject* object = m_objects[from].Get();
        if (!object)
            continue;
        if (to != from)
            m_objects[to] = std::move(m_objects[from]);
        object->m_iLevelSlot = static_cast<std::int32_t>(to);
        ++to;
    }
    if (to < count)
        m_objects.RemoveAt(to, count - to);
    m_iRemovedCount = 0;
}

namespace {

// How far ahead a frame walk asks for the objects' memory.
constexpr std::uint32_t kWalkPrefetch = 8;

// Asks for the first two cache lines of an object: what the walks read (flags,
// stamps, links, type) lies there.
inline void PrefetchObject(const CVoskGameObject* object)
{
    if (!object) // an emptied slot of the walk
        return;
    __builtin_prefetch(object);
    __builtin_prefetch(reinterpret_cast<const char*>(object) + 64);
}

void EnterOrder(CVoskArray<CVoskGameObject*, std::int32_t>& order, CVoskGameObject* object,
                std::int32_t& slot)
{
    // Entries are only ever appended, which lets a backward walk go on undisturbed. On failure the
    // slot is -1 and the frame walks do not reach the object.
    const std::uint32_t at = order.GetSize();
    slot = order.Add(object) ? static_cast<std::int32_t>(at) : -1;
    if (slot < 0)
        VoskLevelLog("Game object '%s' cannot be listed for the frame: no memory",
                     object->GetName().GetChars());
}

void LeaveOrder(CVoskArray<CVoskGameObject*, std::int32_t>& order, CVoskGameObject* object,
                std::int32_t& slot, std::uint32_t& holes)
{
    // The entry is cleared, not erased, so the indices of a running walk stay valid. The identity
    // test makes a second call harmless: the slot is then -1 and no further hole is counted.
    if (slot >= 0 && static_cast<std::uint32_t>(slot) < order.GetSize() &&
        order[static_cast<std::uint32_t>(slot)] == object) {
        order[static_cast<std::uint32_t>(slot)] = nullptr;
        ++holes;
    }
    slot = -1;
}

// Drops the cleared slots, keeping the order, and renumbers the objects.
template <class SlotOf>
void PackOrder(CVoskArray<CVoskGameObject*, std::int32_t>& order, std::uint32_t& holes, SlotOf slotOf)
{
    // The write position never passes the read position, so packing in place overwrites no entry
    // that is still to be read.
    std::uint32_t to = 0;
    const std::uint32_t count = order.GetSize();
    for (std::uint32_t from = 0; from < count; ++from)
        if (CVoskGameObject* object = order[from]) {
            order[to] = object;
            slotOf(object) = static_cast<std::int32_t>(to);
            ++to;
        }
    if (to < count)
        order.RemoveAt(to, count - to);
    holes = 0;
}

} // namespace

void CVoskGameLevel::EnterUpdateOrder(CVoskGameObject* object)
{
    EnterOrder(m_aUpdateOrder, object, object->m_iUpdateOrderSlot);
}

void CVoskGameLevel::LeaveUpdateOrder(CVoskGameObject* object)
{
    LeaveOrder(m_aUpdateOrder, object, object->m_iUpdateOrderSlot, m_uiUpdateOrderHoles);
}

void CVoskGameLevel::EnterPassOrder(CVoskGameObject* object)
{
    EnterOrder(m_aPassOrder, object, object->m_iPassOrderSlot);
}

void CVoskGameLevel::LeavePassOrder(CVoskGameObject* object)
{
    LeaveOrder(m_aPassOrder, object, object->m_iPassOrderSlot, m_uiPassOrderHoles);
}

void CVoskGameLevel::PackOrdersIfDue()
{
    // Packing shifts the entries, which would make a running walk skip objects or visit them
    // twice.
    if (m_iWalks != 0)
        return;
    // Packs once more than a quarter of the entries are holes: of 20 entries, 5 holes give 20 > 20
    // and nothing happens, while 6 give 24 > 20.
    if (m_uiUpdateOrderHoles * 4 > m_aUpdateOrder.GetSize())
        PackOrder(m_aUpdateOrder, m_uiUpdateOrderHoles,
                  [](CVoskGameObject* o) -> std::int32_t& { return o->m_iUpdateOrderSlot; });
    if (m_uiPassOrderHoles * 4 > m_aPassOrder.GetSize())
        PackOrder(m_aPassOrder, m_uiPassOrderHoles,
                  [](CVoskGameObject* o) -> std::int32_t& { return o->m_iPassOrderSlot; });
}

void CVoskGameLevel::GetPreSimulationSteps(float seconds, CVoskArray<float, std::int32_t>& steps)
{
    steps.RemoveAll();
    // Written in this form so that NaN is turned away together with zero and negative times.
    if (!(seconds > 0.0f))
        return;
    if (seconds > kMaxPreSimulationTime) {
        VoskLevelLog("InitializeSimulationTime %g s is capped at %g s", static_cast<double>(seconds),
                     static_cast<double>(kMaxPreSimulationTime));
        seconds = kMaxPreSimulationTime;
    }
    // Full steps come first, then the remainder: a time of 2.5 steps gives two full ones and a
    // half. A remainder of 0.005 s or less is dropped, which also ends the loop when rounding
    // leaves a tiny rest.
    for (float left = seconds;;) {
        const float step = left < kPreSimulationStep ? left : kPreSimulationStep;
        if (step <= 0.005f)
            break;
        steps.Add(step);
        left -= step;
    }
}

void CVoskGameLevel::Update(const CVoskGameFrameContext& context)
{
    // Handlers and updates may release the last outside reference to the level; this one keeps it
    // alive to the end of the frame.
    CVoskRCPtr<CVoskGameLevel> self(this);
    ++m_iFrameCounter;
    m_fFrameTime = context.m_fTime;
    m_kFrameContext = context;

    // Messages come before the removal, so objects that a handler marks are gone before physics
    // and updates run.
    m_spMessageBox->DeliverDueMessages(context.m_fTime, &context);

    RemoveMarkedObjects();
    CompactIfDue();
    PackOrdersIfDue();

    if (m_ucPhysicsEnabled && m_pkPhysicsWorld) {
        // Only the first frame runs the initial simulation time, in steps, ahead of its normal
        // physics update.
        if (m_iFrameCounter == 1) {
            CVoskArray<float, std::int32_t> steps;
            GetPreSimulationSteps(GetInitializeSimulationTime(), steps);
            for (float step : steps)
                SimulatePhysics(step);
        }
        m_ucPhysicsStepped = 1;
        UpdatePhysics(context.m_fDelta);
    }

    const std::int32_t frame = m_iFrameCounter;
    // The update list holds top-level objects only (children live in their
    // parent's child list). Objects listed during the walk go behind its end,
    // as they go in front of the list: they wait for the next frame.
    ++m_iWalks;
    // The size is read once, so entries appended during the walk are not visited. Entries of
    // objects that left are null and skipped.
    for (std::uint32_t i = m_aUpdateOrder.GetSize(); i-- > 0;) {
        // The test keeps the unsigned index from wrapping below zero for the last eight entries.
        if (i >= kWalkPrefetch)
            PrefetchObject(m_aUpdateOrder[i - kWalkPrefetch]);
        CVoskGameObject* object = m_aUpdateOrder[i];
        if (object && object->IsUpdateDue(frame))
            object->RunUpdate(context, frame);
    }
    EndWalk();

    // Objects marked during the walk are removed before the types update, so no type meets them in
    // this frame.
    RemoveMarkedObjects();
    CompactIfDue();
    PackOrdersIfDue();

    for (CVoskGameObjectType* type : m_types)
        if (type->WantsUpdate())
            type->Update(context);
}

void CVoskGameLevel::UpdatePasses(const CVoskGameFrameContext& context, std::int32_t pass)
{
    if (pass != 0 && pass != 1)
        return;
    CVoskRCPtr<CVoskGameLevel> self(this);
    const std::int32_t frame = m_iFrameCounter;
    // Cleared for every listed object before the passes run, so a flag found set afterwards comes
    // from this frame.
    if (pass == 0)
        for (SVoskGameObjectLink* link = m_pVisibilityHead; link; link = link->m_pNext)
            link->m_pObject->m_uiFlags &= ~CVoskGameObject::FLAG_VISIBLE_THIS_FRAME;

    const std::uint32_t waiting = CVoskGameObject::FLAG_NOT_YET_UPDATED;
    PackOrdersIfDue();
    ++m_iWalks;
    // Goes backwards like the update walk. Skipped are objects that have a pass parent and those
    // still waiting for their first update.
    for (std::uint32_t i = m_aPassOrder.GetSize(); i-- > 0;) {
        if (i >= kWalkPrefetch)
            PrefetchObject(m_aPassOrder[i - kWalkPrefetch]);
        CVoskGameObject* object = m_aPassOrder[i];
        if (object && !object->GetPassParent() && !(object->m_uiFlags & waiting) &&
            object->IsPassDue(frame, pass))
            object->RunPass(context, pass, frame);
    }
    EndWalk();
    // Visibility changes and lighting are settled once a frame, after pass 0.
    if (pass != 0)
        return;

    for (SVoskGameObjectLink* link = m_pVisibilityHead; link;) {
        CVoskGameObject* object = link->m_pObject;
        // The next link is read before the object is called, because its handler may take it out
        // of the list.
        link = link->m_pNext;
        // With no visibility manager to decide, every listed object counts as visible.
        if (m_spVizMgr.IsNull())
            object->m_uiFlags |= CVoskGameObject::FLAG_VISIBLE_THIS_FRAME;
        const bool now = object->HasFlag(CVoskGameObject::FLAG_VISIBLE_THIS_FRAME);
        // Only a change is reported, and the flag is set first so that the handler sees the new
        // state.
        if (now != object->IsVisible()) {
            object->SetFlag(CVoskGameObject::FLAG_VISIBLE, now);
            object->OnVisibilityChanged();
        }
    }
    if (m_pkLightingManager)
        m_pkLightingManager->Update();
}

void CVoskGameLevel::NotifyTypesAndObjects(std::uint32_t word)
{
    for (CVoskGameObjectType* type : m_types)
        type->NotifyTypesAndObjects(word);
    // Walked by index with the size read anew, since a call may add objects and move the array's
    // storage. Emptied slots are skipped.
    for (std::uint32_t i = 0; i < m_objects.GetSize(); ++i)
        if (CVoskGameObject* object = m_objects[i].Get())
            object->NotifyTypesAndObjects(word);
}

void CVoskGameLevel::EnableEventsAll(std::uint32_t word)
{
    for (CVoskGameObjectType* type : m_types)
        type->EnableEventsAll(word);
    for (std::uint32_t i = 0; i < m_objects.GetSize(); ++i)
        if (CVoskGameObject* object = m_objects[i].Get())
            object->EnableEvents(word);
}

void CVoskGameLevel::Initialize(const CVoskGameFrameContext& context)
{
    for (CVoskGameObjectType* type : m_types) {
        // The line is formatted and discarded (no log output), as the frame asks.
        VoskString line = VoskString::Format("%s::Initialize() type '%s'", type->GetClassName(),
                                             type->GetName().GetChars());
        (void)line;
        type->Initialize(context);
    }
    // Materials are loaded once every type has been initialised, and only then is the level marked
    // as initialised.
    LoadMaterials();
    m_ucInitialized = 1;
}

void CVoskGameLevel::Finalize(const CVoskGameFrameContext& context, bool releaseTypeIniFiles)
{
    CVoskRCPtr<CVoskGameLevel> self(this);
    for (CVoskGameObjectType* type : m_types) {
        VoskString line =
            VoskString::Format("%s::Finalize() type '%s'", type->GetClassName(), type->GetName().GetChars());
        (void)line;
        const CVoskGameFrameContext copy = context;
        type->Finalize(copy);
    }
    for (std::uint32_t i = 0; i < m_objects.GetSize(); ++i)
        if (CVoskGameObject* object = m_objects[i].Get())
            object->OnLevelFinalized();
    // Read beforehand because the removal empties the list. If anything was marked, the array is
    // compacted at once, without waiting for the limit in CompactIfDue.
    const bool any = m_pRemovalHead != nullptr;
    RemoveMarkedObjects();
    if (any)
        Compact();
    // Comes after the types and objects have had their final calls, which may still read their
    // settings.
    ReleaseIniFiles(releaseTypeIniFiles);
    m_ucFinalized = 1;
}

void CVoskGameLevel::HoldIniFile(CVoskIniFile* file)
{
    // The reference keeps the file from being purged as unused until ReleaseIniFiles or the
    // destructor lets it go.
    if (file)
        m_heldIniFiles.Add(CVoskRCPtr<CVoskIniFile>(file));
}

// The frame counter is left alone, so the initial physics simulation does not run a second time.
void CVoskGameLevel::ResetClocks(bool /*alsoTypes*/) { m_fFrameTime = -1.0f; }

void CVoskGameLevel::ReleaseIniFiles(bool alsoTypes)
{
    m_heldIniFiles.RemoveAll(true);
    if (alsoTypes)
        for (CVoskGameObjectType* type : m_types)
            type->ReleaseIniFiles();
    // Purging has to come last: files still held by the level or its types would count as used and
    // stay.
    CVoskIniFileSystem::PurgeUnused();
}

void CVoskGameLevel::SetVizMgr(CVoskGameLevelVizMgr* manager, std::uint32_t buildArgument)
{
    if (manager == m_spVizMgr)
        return;
    CVoskRCPtr<CVoskGameLevel> self(this);
    // Objects leave the old manager before the pointer is replaced, since the level may hold the
    // last reference to it.
    for (std::uint32_t i = 0; i < m_objects.GetSize(); ++i)
        if (CVoskGameObject* object = m_objects[i].Get())
            if (CVoskGameLevelVizMgr* old = object->GetVizMgr()) {
                object->OnVizMgrDetached();
                old->UnregisterAndClear(object);
            }
    m_spVizMgr = manager;
    if (manager) {
        (void)buildArgument;
        // The manager is built from the scene and marked as built before any object is registered
        // with it. With a null manager all of this is skipped, and the objects stay detached.
        manager->Build(GetSceneRoot(), this);
        manager->SetBuilt(true);
        for (std::uint32_t i = 0; i < m_objects.GetSize(); ++i)
            if (CVoskGameObject* object = m_objects[i].Get())
                if (object->GetLevel() == this) {
                    object->SetVizMgr(manager);
                    if (CVoskGameLevelVizMgr::IsRegistrable(object))
                        manager->RegisterObject(object);
                }
    }
    if (m_pkLightingManager)
        m_pkLightingManager->SetVizMgr(manager);
}

void CVoskGameLevel::CreateLightingManager(std::uint32_t word)
{
    // The old manager must go first, because Activate does nothing while one exists.
    delete m_pkLightingManager;
    m_pkLightingManager = nullptr;
    Activate(word);
}

void CVoskGameLevel::DestroyLightingManager() { Deactivate(); }

void CVoskGameLevel::Activate(std::uint32_t word)
{
    if (m_pkLightingManager)
        return;
    if (CVoskLevelLightingManager::Factory factory = CVoskLevelLightingManager::GetFactory()) {
        m_pkLightingManager = factory(this, nullptr, word);
        // A manager made after construction would miss the earlier SetVizMgr call, so it is told
        // of the current one here.
        if (m_pkLightingManager)
            m_pkLightingManager->SetVizMgr(m_spVizMgr.Get());
    }
}

void CVoskGameLevel::Deactivate()
{
    delete m_pkLightingManager;
    // Cleared so that Activate can create a new manager and the destructor does not delete this
    // one again.
    m_pkLightingManager = nullptr;
}

// Does not attach the nodes of objects already in the level. AddGameObject attaches a node only
// when a scene root exists at that moment, so the scene has to be set before such objects are
// added.
void CVoskGameLevel::SetScene(CVoskNiScene* scene) { m_spScene = scene; }

NiNode* CVoskGameLevel::GetSceneRoot() const { return m_spScene.IsValid() ? m_spScene->GetRoot() : nullptr; }

float CVoskGameLevel::GetSceneScale() const
{
    const float scale = m_spScene.IsValid() ? m_spScene->m_fOptionValue : kDefaultSceneScale;
    // Zero, negative, infinite and NaN scales all fall back to the default, so callers can divide
    // by the result.
    return std::isfinite(scale) && scale > 0.0f ? scale : kDefaultSceneScale;
}

float SceneScaleOf(const CVoskGameLevel* level)
{
    // Accepts a null level, so callers need no test of their own.
    return level ? level->GetSceneScale() : CVoskGameLevel::kDefaultSceneScale;
}

CVoskRaceChunkSystem* RaceChunkSystemOf(const CVoskGameLevel* level)
{
    // Null at any stage, whether the level or its visibility manager, gives null.
    const CVoskGameLevelVizMgr* viz = level ? level->GetVizMgr() : nullptr;
    return viz ? viz->GetRaceChunkSystem() : nullptr;
}
