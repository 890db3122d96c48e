// Game objects (see VoskGameObject.h).
#include "level/VoskGameObject.h"

#include "app/scene/SceneClassRegistration.h"
#include "engine/animation/NiKeyframeController.h"
#include "engine/core/NiStream.h"
#include "engine/scene/NiGameObjectHook.h"
#include "engine/scene/NiNode.h"
#include "foundation/VoskCompare.h"
#include "foundation/VoskMessageIDAdmin.h"
#include "level/NiVoskChunkListStreamable.h"
#include "level/NiVoskWaypointsStreamable.h"
#include "level/ShadowSkin.h"
#include "level/VoskGameLevel.h"
#include "level/VoskGameLevelVizMgr.h"
#include "level/VoskGameObjectType.h"

#include <cstring>

// Keeps game objects consistent through their life in a level: construction, list membership,
// links to other objects, node binding, events and destruction. Frame work arrives through
// UpdateIfDue and UpdatePassIfDue, which compare stamps with the frame number and then run the
// virtual methods. Flags mirror membership of the level's intrusive lists, so a flag and its list
// must change together while the object is in a level. SetLink records every owner, parent and
// pass-parent link at both ends, and the destructor relies on that to clear them. Events enter at
// ReceiveEvent, are interpreted by HandleEvent and travel on to the targets through ForwardEvent.
NiImplementTypeRecord(CVoskGameObjectNiNodeExtraData, NiExtraData);

namespace {

std::int32_t s_iLiveObjects = 0;
std::int32_t s_iLinkBlocks = 0;
// Each send of an event gets a number; an object that already saw the running
// send does not handle it again (cycles of event targets end).
std::uint32_t s_uiEventSend = 0;

bool StartsWithNoCase(const char* text, std::uint32_t length, const char* prefix)
{
    // The length test comes first, so the compare never reads past the counted text. A longer text
    // also matches: "hide_nodes,door" starts with "hide_nodes".
    const std::uint32_t n = static_cast<std::uint32_t>(std::strlen(prefix));
    return length >= n && VoskCompareCounted(text, n, prefix, n, 0) == 0;
}

void RemoveFromArray(CVoskArray<CVoskGameObject*>& array, CVoskGameObject* object)
{
    // An object that is not in the array is ignored, so callers need not check first.
    const std::int32_t at = array.Find(object);
    if (at >= 0)
        array.RemoveAt(static_cast<std::uint32_t>(at));
}

} // namespace

// The flags start as 0x3075: active, entity work, not yet updated, both passes pending, and able
// to fire and receive events. The object is therefore active before it has a level or parent, that
// is, while it is in no update list.
CVoskGameObject::CVoskGameObject(const VoskString& name, CVoskGameObjectType* type)
    : m_kType(type), m_sName(name)
{
    // List walks see only the links, so each link must lead back to its object.
    m_kVisibilityLink.m_pObject = this;
    m_kUpdateLink.m_pObject = this;
    m_kPassLink.m_pObject = this;
    m_kRemovalLink.m_pObject = this;
    if (type)
        type->OnObjectConstructed();
    ++s_iLiveObjects;
}

CVoskGameObject::~CVoskGameObject()
{
    --s_iLiveObjects;
    // From here on GetWeakAnchor returns null, so no new weak handle can attach to the dying
    // object.
    m_uiFlags |= FLAG_BEING_DESTROYED;
    // An object deleted while still in a level (directly, not by removal) leaves
    // the level's lists first, so that no list reaches a dead object.
    if (m_pkLevel) {
        // This must run while the parent and level pointers are still set, because they decide
        // which list holds the update link.
        UnlinkFromLevelLists();
        // With the flag cleared, the SetParent call made during unlinking below does not take the
        // update link out a second time or put it into another list.
        m_uiFlags &= ~FLAG_ACTIVE;
        m_pkLevel = nullptr;
    }
    if (m_pLinks) {
        // Targets forget their source; the source forgets this target.
        for (CVoskGameObjectWeak& target : m_pLinks->m_aEventTargets)
            if (CVoskGameObject* t = target.Get();
                t && t->m_pLinks && t->m_pLinks->m_kEventSource.Get() == this)
                t->m_pLinks->m_kEventSource.Reset();
        // The slot is emptied, not removed, so the source's other targets keep their indices.
        if (CVoskGameObject* source = m_pLinks->m_kEventSource.Get())
            for (CVoskGameObjectWeak& target : source->m_pLinks->m_aEventTargets)
                if (target.Get() == this)
                    target.Reset();
        // Owner, parent and pass-parent links of both directions.
        UnlinkAll();
    } else if (m_pkParent) {
        SetParent(nullptr);
    }
    if (m_pkVizMgr) {
        // No virtual call from here: the derived part is gone already.
        m_pkVizMgr->UnregisterAndClear(this);
    }
    DetachVizRecord();
    if (m_spNode) {
        // The node may have been bound to another object since, so the record is cleared only if
        // it still names this one.
        if (CVoskGameObjectNiNodeExtraData* data = CVoskGameObjectNiNodeExtraData::Find(m_spNode))
            if (data->GetObject() == this)
                data->SetObject(nullptr);
        if (NiNode* parent = m_spNode->GetParent())
            parent->DetachChild(m_spNode);
    }
    // The tested nodes hold this object as an uncounted pointer in their lists, so it must leave
    // all of them before it dies.
    RegisterNode(nullptr);
    m_spNode = nullptr;
    if (CVoskGameObjectType* type = m_kType.Get())
        type->OnObjectDestroyed();
    if (m_pLinks) {
        delete m_pLinks;
        m_pLinks = nullptr;
        --s_iLinkBlocks;
    }
    // This comes last because the loops over event targets above recognise this object through its
    // weak handles, which stop resolving once the anchor is cleared.
    if (m_spAnchor.IsValid())
        m_spAnchor->Clear();
}

std::int32_t CVoskGameObject::GetLiveCount() { return s_iLiveObjects; }
std::int32_t CVoskGameObject::GetLinkBlockCount() { return s_iLinkBlocks; }

CVoskWeakAnchor<CVoskGameObject>* CVoskGameObject::GetWeakAnchor()
{
    if (m_uiFlags & FLAG_BEING_DESTROYED)
        return nullptr;
    // One anchor is made on first request and then shared by later weak handles.
    if (m_spAnchor.IsNull())
        m_spAnchor = new CVoskWeakAnchor<CVoskGameObject>(this);
    return m_spAnchor.Get();
}

CVoskGameObject::SLinks* CVoskGameObject::GetLinks()
{
    // Once created, the block stays until the destructor deletes it, even if every link in it is
    // cleared again.
    if (!m_pLinks) {
        m_pLinks = new SLinks;
        ++s_iLinkBlocks;
    }
    return m_pLinks;
}

CVoskGameObject* CVoskGameObject::GetFirstChild() const
{
    return m_pLinks && m_pLinks->m_pChildHead ? m_pLinks->m_pChildHead->m_pObject : nullptr;
}

// --- Per-frame runs.

void CVoskGameObject::RunUpdate(const CVoskGameFrameContext& context, std::int32_t frame)
{
    if (CVoskGameObjectType* type = m_kType.Get())
        type->CountUpdate();
    // The stamp is set before Update runs, so a cycle of parents that comes back here in the same
    // frame finds the object no longer due.
    m_iUpdateStamp = frame;
    // A handler run by the update may remove this object from its level; the
    // level keeps it until its walk is over.
    Update(context);
    m_uiFlags &= ~FLAG_NOT_YET_UPDATED;
}

void CVoskGameObject::RunPass(const CVoskGameFrameContext& context, std::int32_t pass, std::int32_t frame)
{
    UpdatePass(context, pass);
    m_uiFlags &= ~(pass == 0 ? FLAG_PASS0_PENDING : FLAG_PASS1_PENDING);
    m_aiPassStamps[pass & 1] = frame;
}

void CVoskGameObject::UpdateIfDue(const CVoskGameFrameContext& context)
{
    // Without a level the frame is 0. The stamp starts at -1, so the first such call runs and
    // stamps 0, and later ones are not due.
    const std::int32_t frame = context.m_pkLevel ? context.m_pkLevel->GetFrameCounter() : 0;
    if (IsUpdateDue(frame))
        RunUpdate(context, frame);
}

void CVoskGameObject::UpdatePassIfDue(const CVoskGameFrameContext& context, std::int32_t pass)
{
    // Stamps are indexed with pass & 1, so pass 2 would otherwise share the stamp of pass 0.
    if (pass != 0 && pass != 1)
        return;
    const std::int32_t frame = context.m_pkLevel ? context.m_pkLevel->GetFrameCounter() : 0;
    if (IsPassDue(frame, pass))
        RunPass(context, pass, frame);
}

void CVoskGameObject::Update(const CVoskGameFrameContext& context)
{
    if (!m_pLinks)
        return;
    // Example: with A, B and C listed, if B leaves during its update the walk returns to A, which
    // its stamp skips, and goes on to C.
    for (SVoskGameObjectLink* link = m_pLinks->m_pChildHead; link;) {
        CVoskGameObject* child = link->m_pObject;
        // Its update may remove it; the level's walk keeps it alive.
        child->UpdateIfDue(context);
        // A child still listed here leads to its next sibling. One that left
        // the list during its update keeps a next link that may since have
        // died: the walk starts over, and the children updated this frame are
        // passed by their stamp.
        link = child->m_pkParent == this && (child->m_uiFlags & FLAG_ACTIVE) ? child->m_kUpdateLink.m_pNext
                                                                             : m_pLinks->m_pChildHead;
    }
}

void CVoskGameObject::UpdatePass(const CVoskGameFrameContext& context, std::int32_t pass)
{
    if (!m_pLinks)
        return;
    // Passes follow the back references, not the child list. Inactive referrers are reached too,
    // since IsPassDue looks at FLAG_PASSES and not at FLAG_ACTIVE.
    CVoskArray<CVoskGameObject*>& referrers = m_pLinks->m_aBackRefs[LINK_PASS_PARENT];
    for (std::uint32_t i = 0; i < referrers.GetSize(); ++i)
        referrers[i]->UpdatePassIfDue(context, pass);
}

// The hook installed by RegisterNode returns this answer to the engine; the base class always lets
// the node be drawn.
bool CVoskGameObject::TestVisibility(NiAVObject*, NiCamera*) { return true; }

// --- Structure.

void CVoskGameObject::LinkIntoUpdateList()
{
    // An active object is in one update list at most: its parent's child list or, without a
    // parent, the level's. Only objects without a parent enter the level's walk order.
    if (m_pkParent) {
        SLinks* links = m_pkParent->GetLinks();
        VoskListPushFront(links->m_pChildHead, &m_kUpdateLink);
    } else if (m_pkLevel) {
        VoskListPushFront(m_pkLevel->m_pUpdateHead, &m_kUpdateLink);
        m_pkLevel->EnterUpdateOrder(this);
    }
}

// Chooses the list by the same test as LinkIntoUpdateList, so it must be called before the parent
// or level pointer changes.
void CVoskGameObject::UnlinkFromUpdateList()
{
    if (m_pkParent) {
        if (m_pkParent->m_pLinks)
            VoskListRemove(m_pkParent->m_pLinks->m_pChildHead, &m_kUpdateLink);
    } else if (m_pkLevel) {
        VoskListRemove(m_pkLevel->m_pUpdateHead, &m_kUpdateLink);
        m_pkLevel->LeaveUpdateOrder(this);
    }
    // Only the previous link is cleared here. Update does not trust the next link of a child that
    // has left; it checks the child's parent and active flag first.
    m_kUpdateLink.m_pPrev = nullptr;
}

void CVoskGameObject::UnlinkFromLevelLists()
{
    // The level must not be null here. The flags tell which lists hold the object and are left
    // unchanged, so the caller has to adjust them.
    CVoskGameLevel* level = m_pkLevel;
    if (m_uiFlags & FLAG_ACTIVE)
        UnlinkFromUpdateList();
    if (m_uiFlags & FLAG_REMOVED)
        VoskListRemove(level->m_pRemovalHead, &m_kRemovalLink);
    if (m_uiFlags & FLAG_PASSES) {
        VoskListRemove(level->m_pPassHead, &m_kPassLink);
        level->LeavePassOrder(this);
    }
    if (m_uiFlags & FLAG_VISIBILITY_NOTIFY)
        VoskListRemove(level->m_pVisibilityHead, &m_kVisibilityLink);
}

// The parent pointer lives in the object itself, while owner and pass parent live in the link
// block and read as null when there is no block.
CVoskGameObject* CVoskGameObject::GetLink(LinkKind kind) const
{
    switch (kind) {
    case LINK_OWNER:
        return GetOwner();
    case LINK_PARENT:
        return m_pkParent;
    default:
        return GetPassParent();
    }
}

void CVoskGameObject::RemoveBackRef(LinkKind kind, CVoskGameObject* referrer)
{
    if (m_pLinks)
        RemoveFromArray(m_pLinks->m_aBackRefs[kind], referrer);
}

// Keeps the rule that each link has exactly one back reference at its target.
void CVoskGameObject::SetLink(LinkKind kind, CVoskGameObject* target)
{
    CVoskGameObject* old = GetLink(kind);
    // Setting the same target again would add a duplicate back reference. The test also means that
    // clearing a link that was never set creates no link block.
    if (old == target)
        return;
    if (old)
        old->RemoveBackRef(kind, this);
    if (kind == LINK_PARENT)
        m_pkParent = target;
    else if (kind == LINK_OWNER)
        GetLinks()->m_pOwner = target;
    else
        GetLinks()->m_pPassParent = target;
    if (target)
        target->GetLinks()->m_aBackRefs[kind].Add(this);
}

void CVoskGameObject::SetOwner(CVoskGameObject* owner)
{
    if (owner == this)
        return;
    SetLink(LINK_OWNER, owner);
}

void CVoskGameObject::SetPassParent(CVoskGameObject* passParent)
{
    if (passParent == this)
        return;
    SetLink(LINK_PASS_PARENT, passParent);
}

void CVoskGameObject::SetParent(CVoskGameObject* parent)
{
    if (parent == m_pkParent || parent == this)
        return;
    const bool active = (m_uiFlags & FLAG_ACTIVE) != 0;
    if (active) {
        // An active object changes lists in a fixed order: out of the old list while the old
        // parent is still set, then the link changes, then into the list the new parent selects.
        m_uiFlags &= ~FLAG_ACTIVE;
        UnlinkFromUpdateList();
    }
    SetLink(LINK_PARENT, parent);
    if (active) {
        m_uiFlags |= FLAG_ACTIVE;
        LinkIntoUpdateList();
    }
}

void CVoskGameObject::SetActive(bool on)
{
    if (on == IsActive())
        return;
    SetFlag(FLAG_ACTIVE, on);
    if (on)
        LinkIntoUpdateList();
    else
        UnlinkFromUpdateList();
}

void CVoskGameObject::SetPassEnabled(bool on)
{
    if (on == HasFlag(FLAG_PASSES))
        return;
    // Outside a level only the flag changes. Inside one, list and flag move together, because
    // UnlinkFromLevelLists takes the flag as proof of membership.
    SetFlag(FLAG_PASSES, on);
    if (!m_pkLevel)
        return;
    if (on) {
        VoskListPushFront(m_pkLevel->m_pPassHead, &m_kPassLink);
        m_pkLevel->EnterPassOrder(this);
    } else {
        VoskListRemove(m_pkLevel->m_pPassHead, &m_kPassLink);
        m_pkLevel->LeavePassOrder(this);
    }
}

void CVoskGameObject::SetVisibilityNotify(bool on)
{
    if (on == HasFlag(FLAG_VISIBILITY_NOTIFY))
        return;
    SetFlag(FLAG_VISIBILITY_NOTIFY, on);
    if (!m_pkLevel)
        return;
    if (on)
        VoskListPushFront(m_pkLevel->m_pVisibilityHead, &m_kVisibilityLink);
    else
        VoskListRemove(m_pkLevel->m_pVisibilityHead, &m_kVisibilityLink);
}

// Nothing is deleted here: objects are flagged and put on their level's removal list, and from
// then on IsUpdateDue and IsPassDue are false for them. If A owns B and C in one level, the
// marking order is A, C, B, so the list reads B, C, A.
void CVoskGameObject::MarkForRemoval()
{
    // Owned objects are marked with their owner, to any depth; an explicit
    // stack keeps a deep ownership chain from deepening the call stack.
    CVoskArray<CVoskGameObject*> pending;
    pending.Add(this);
    while (!pending.IsEmpty()) {
        CVoskGameObject* object = pending[pending.GetSize() - 1];
        pending.RemoveAt(pending.GetSize() - 1);
        // Skipping marked objects keeps each one on the removal list only once and ends a cycle of
        // owners.
        if (object->m_uiFlags & FLAG_REMOVED)
            continue;
        object->m_uiFlags |= FLAG_REMOVED;
        if (object->m_pkLevel)
            VoskListPushFront(object->m_pkLevel->m_pRemovalHead, &object->m_kRemovalLink);
        if (object->m_pLinks)
            for (CVoskGameObject* owned : object->m_pLinks->m_aBackRefs[LINK_OWNER])
                pending.Add(owned);
    }
}

void CVoskGameObject::UnlinkAll()
{
    // First this object's own links are cleared, which takes it out of the other objects' back
    // references.
    SetOwner(nullptr);
    SetParent(nullptr);
    SetPassParent(nullptr);
    if (!m_pLinks)
        return;
    // Next come the objects that point here. An active child that loses its parent moves into its
    // level's own update list, because SetParent links it again.
    for (int kind = LINK_OWNER; kind <= LINK_PASS_PARENT; ++kind) {
        CVoskArray<CVoskGameObject*>& referrers = m_pLinks->m_aBackRefs[kind];
        while (!referrers.IsEmpty()) {
            // Each setter removes the referrer from this array through RemoveBackRef, so the next
            // one to handle is always at index 0.
            CVoskGameObject* referrer = referrers[0];
            const std::uint32_t before = referrers.GetSize();
            if (kind == LINK_OWNER)
                referrer->SetOwner(nullptr);
            else if (kind == LINK_PARENT)
                referrer->SetParent(nullptr);
            else
                referrer->SetPassParent(nullptr);
            if (referrers.GetSize() == before) // never loops on an inconsistent entry
                referrers.RemoveAt(0);
        }
    }
}

// --- Node and visibility.

void CVoskGameObject::SetNode(NiAVObject* node, std::int32_t vizType)
{
    if (node == m_spNode && vizType == m_iVizType)
        return;
    // The object leaves the manager under its old node and viz type; JoinLevelVizMgr at the end
    // registers the new pair.
    if (m_pkVizMgr)
        LeaveVizMgr();
    if (node != m_spNode) {
        if (m_spNode)
            if (CVoskGameObjectNiNodeExtraData* data = CVoskGameObjectNiNodeExtraData::Find(m_spNode))
                if (data->GetObject() == this)
                    data->SetObject(nullptr);
        m_spNode = node;
        // HandleEvent relies on this flag to cast the node to NiNode without another type test.
        SetFlag(FLAG_NODE_IS_NINODE, NiIsKindOf<NiNode>(node));
        if (node) {
            // An existing record is reused, so binding a node that belongs to another object takes
            // the node over.
            CVoskGameObjectNiNodeExtraData* data = CVoskGameObjectNiNodeExtraData::Find(node);
            if (!data) {
                data = new CVoskGameObjectNiNodeExtraData(this);
                // Appended behind the node's own extra data, so that the node's
                // text stays first and a save never meets the link first.
                NiExtraData* last = node->GetExtraData();
                if (!last) {
                    node->AddExtraData(data);
                } else {
                    while (last->GetNext())
                        last = last->GetNext();
                    last->SetNext(data);
                }
            }
            data->SetObject(this);
        }
    }
    m_iVizType = vizType;
    JoinLevelVizMgr();
}

void CVoskGameObject::SetVizType(std::int32_t vizType)
{
    if (vizType == m_iVizType)
        return;
    // JoinLevelVizMgr does nothing while the object is attached to the level's manager, so it has
    // to leave first for the new type to be registered.
    if (m_pkVizMgr)
        LeaveVizMgr();
    m_iVizType = vizType;
    JoinLevelVizMgr();
}

void CVoskGameObject::SetVizMgr(CVoskGameLevelVizMgr* manager)
{
    if (manager == m_pkVizMgr)
        return;
    // The old manager is still set during this notice, so an override can still reach it through
    // GetVizMgr.
    if (m_pkVizMgr)
        OnVizMgrDetached();
    m_pkVizMgr = manager;
    if (m_pkVizMgr)
        OnVizMgrAttached();
}

void CVoskGameObject::JoinLevelVizMgr()
{
    CVoskGameLevelVizMgr* manager = m_pkLevel ? m_pkLevel->GetVizMgr() : nullptr;
    if (!manager || m_pkVizMgr == manager)
        return;
    SetVizMgr(manager);
    // An object with no node, or with viz type 0, is attached to the manager but not registered
    // with it.
    if (m_spNode && m_iVizType != 0)
        manager->RegisterObject(this);
}

void CVoskGameObject::LeaveVizMgr()
{
    if (!m_pkVizMgr)
        return;
    OnVizMgrDetached();
    m_pkVizMgr->UnregisterAndClear(this);
}

void CVoskGameObject::SetVizRecord(CVoskGameObjectVizInfo* record)
{
    if (record == m_spVizRecord)
        return;
    DetachVizRecord();
    m_spVizRecord = record;
}

void CVoskGameObject::DetachVizRecord()
{
    // The local handle keeps the record alive during Detach even if this object held the last
    // reference, and the member is already empty if Detach calls back.
    CVoskRCPtr<CVoskGameObjectVizInfo> record(m_spVizRecord);
    m_spVizRecord.Release();
    if (record.IsValid())
        record->Detach(this);
}

void CVoskGameObject::RegisterNode(NiAVObject* node, bool add)
{
    // A null node clears every registration, whatever the value of add.
    if (!node) {
        // Stop testing every node.
        for (NiPointer<NiAVObject>& tested : m_aTestedNodes)
            if (tested)
                tested->GetGameObjectList().Remove(this);
        m_aTestedNodes.RemoveAll(true);
        return;
    }
    const std::int32_t index = m_aTestedNodes.Find(NiPointer<NiAVObject>(node));
    if (!add) {
        // The node's list is cleaned before the array entry is dropped, since that entry may be
        // the last reference to the node.
        node->GetGameObjectList().Remove(this);
        if (index >= 0)
            m_aTestedNodes.RemoveAt(static_cast<std::uint32_t>(index));
        return;
    }
    // A node already tested is not added again, so its list holds this object once.
    if (index >= 0)
        return;
    m_aTestedNodes.Add(NiPointer<NiAVObject>(node));
    node->GetGameObjectList().AddHead(this);
    // The engine asks the objects of a node through this hook before drawing it.
    if (!NiGameObjectHook::GetAllowDraw())
        NiGameObjectHook::SetAllowDraw([](CVoskGameObject* object, NiAVObject* drawn, NiCamera* camera) {
            return object->TestVisibility(drawn, camera);
        });
}

// --- Events.

CVoskGameObject* CVoskGameObject::GetEventTarget(std::uint32_t index) const
{
    // Cleared slots still count, so a null result does not mean the end of the list.
    if (!m_pLinks || index >= m_pLinks->m_aEventTargets.GetSize())
        return nullptr;
    return m_pLinks->m_aEventTargets[index].Get();
}

void CVoskGameObject::AddEventTarget(CVoskGameObject* target)
{
    if (!target || target == this)
        return;
    SLinks* targetLinks = target->GetLinks();
    // A target has one source at a time, so adding it here empties its slot at the previous
    // source. Adding it twice to the same source empties the first slot and appends a new one, and
    // an event still reaches it once.
    if (CVoskGameObject* source = targetLinks->m_kEventSource.Get()) {
        for (CVoskGameObjectWeak& slot : source->m_pLinks->m_aEventTargets)
            if (slot.Get() == target)
                slot.Reset();
    }
    GetLinks()->m_aEventTargets.Add(CVoskGameObjectWeak(target));
    targetLinks->m_kEventSource = this;
}

void CVoskGameObject::ReceiveEvent(CVoskGameObject* sender, const VoskString& event)
{
    // This gate comes before the text is read, so once receiving is switched off, a
    // "+can_receive_events" arriving here is dropped too.
    if (!(m_uiFlags & FLAG_CAN_RECEIVE_EVENTS) || !m_pkLevel)
        return;
    HandleEvent(sender, event);
}

void CVoskGameObject::HandleEvent(CVoskGameObject* sender, const VoskString& event)
{
    const std::uint32_t length = event.GetLength();
    if (length == 0)
        return;
    const char* text = event.GetChars();
    // The two switch texts end here and are not forwarded. Other texts starting with a sign fall
    // through to the targets.
    if (text[0] == '+' || text[0] == '-') {
        const bool on = text[0] == '+';
        if (StartsWithNoCase(text + 1, length - 1, "can_fire_events")) {
            SetFlag(FLAG_CAN_FIRE_EVENTS, on);
            return;
        }
        if (StartsWithNoCase(text + 1, length - 1, "can_receive_events")) {
            SetFlag(FLAG_CAN_RECEIVE_EVENTS, on);
            return;
        }
    } else if (StartsWithNoCase(text, length, "hide_nodes") || StartsWithNoCase(text, length, "show_nodes")) {
        const bool show = text[0] == 's' || text[0] == 'S';
        // The names start at the twelfth character ("hide_nodes," and a list);
        // a shorter text has no names and is only forwarded.
        NiNode* root = HasFlag(FLAG_NODE_IS_NINODE) ? static_cast<NiNode*>(m_spNode.Get()) : nullptr;
        if (root && length > 11) {
            const char* p = text + 11;
            const char* end = text + length;
            while (p < end) {
                // Example: "hide_nodes,a,,b" yields "a", an empty name that is skipped, and "b",
                // which ends at the end of the text.
                const char* comma =
                    static_cast<const char*>(std::memchr(p, ',', static_cast<size_t>(end - p)));
                const char* stop = comma ? comma : end;
                VoskString name(p, 0, static_cast<int>(stop - p));
                if (name.GetLength() > 0)
                    if (NiAVObject* found = root->FindByName(name.GetChars()))
                        found->SetAppCulled(!show);
                p = stop + 1;
            }
        }
    }
    // Hide and show events are passed on as well, after they have been applied to this object's
    // own node.
    ForwardEvent(sender, event);
}

void CVoskGameObject::ForwardEvent(CVoskGameObject* sender, const VoskString& event)
{
    if (!m_pLinks || m_pLinks->m_aEventTargets.IsEmpty())
        return;
    // Each send is numbered; an object already reached by the running send is
    // skipped, so a cycle of targets delivers once to each object.
    const bool outermost = s_uiEventSend == 0;
    if (outermost) {
        static std::uint32_t s_uiSendCounter = 0;
        // Zero means that no send is running, so the counter skips it on overflow: after
        // 0xFFFFFFFF comes 1.
        s_uiEventSend = ++s_uiSendCounter == 0 ? ++s_uiSendCounter : s_uiSendCounter;
        // The first sender is marked too, so a cycle leading back to it does not deliver the event
        // to it.
        m_uiEventSend = s_uiEventSend;
    }
    // Hold the targets: a handler may change this object's target list.
    CVoskArray<CVoskGameObjectWeak> targets(m_pLinks->m_aEventTargets);
    for (CVoskGameObjectWeak& handle : targets) {
        CVoskGameObject* target = handle.Get();
        if (!target || target->m_uiEventSend == s_uiEventSend)
            continue;
        // The mark is set before delivery, because the target may forward the event back during
        // ReceiveEvent.
        target->m_uiEventSend = s_uiEventSend;
        target->ReceiveEvent(sender, event);
    }
    // Nested calls share the running number, so only the call that started the send may end it.
    if (outermost)
        s_uiEventSend = 0;
}

void CVoskGameObject::EnableEvents(std::uint32_t)
{
    m_uiFlags |= FLAG_CAN_FIRE_EVENTS | FLAG_CAN_RECEIVE_EVENTS;
}

void CVoskGameObject::HandleMessage(CVoskGameObject*, const CVoskGameMessageBody& body,
                                    const CVoskGameFrameContext&)
{
    static std::int32_t s_iTriggerId = 0;
    // The id is looked up on the first message and kept for all objects. The name is registered if
    // it is not known yet, and a failed registration is remembered as -1 and not tried again.
    if (s_iTriggerId == 0) {
        CVoskMessageIDAdmin* admin = CVoskMessageIDAdmin::GetInstance();
        const SVoskMessageID* id = admin->FindByName("Trigger");
        if (!id)
            id = admin->Register("Trigger");
        s_iTriggerId = id ? id->m_iId : -1;
    }
    // The text of a trigger message is handled as an event without a sender.
    if (body.m_iMessageId == s_iTriggerId)
        ReceiveEvent(nullptr, body.m_sText);
}

// --- Node link.

NiObject* CVoskGameObjectNiNodeExtraData::CreateCopy()
{
    // A copied node is a new node: it is bound to no object.
    auto* copy = new CVoskGameObjectNiNodeExtraData(nullptr);
    CopyInto(copy);
    return copy;
}

void CVoskGameObjectNiNodeExtraData::ReadFromStream(NiStream& stream)
{
    NiExtraData::ReadFromStream(stream);
    stream.Fail(NiStream::ERROR_BAD_RECORD,
                "CVoskGameObjectNiNodeExtraData has no stored form and cannot be loaded");
}

bool CVoskGameObjectNiNodeExtraData::RegisterForSave(NiStream& stream)
{
    // Never written; whatever follows it in the chain is not saved through it.
    (void)stream;
    return false;
}

CVoskGameObjectNiNodeExtraData* CVoskGameObjectNiNodeExtraData::Find(const NiAVObject* node)
{
    if (!node)
        return nullptr;
    // Only the exact type matches, which makes the cast below valid.
    for (NiExtraData* data = node->GetExtraData(); data; data = data->GetNext())
        if (data->IsExactType(&ms_kTypeRecord))
            return static_cast<CVoskGameObjectNiNodeExtraData*>(data);
    return nullptr;
}

CVoskGameObject* CVoskGameObjectNiNodeExtraData::FindGameObject(const NiAVObject* node)
{
    CVoskGameObjectNiNodeExtraData* data = Find(node);
    // Null means either that the node has no link record or that its record is bound to no object.
    return data ? data->GetObject() : nullptr;
}

// With the name registered, a scene file naming this class gets as far as ReadFromStream, which
// fails the load with its own message.
void CVoskGameObjectNiNodeExtraData::RegisterLoader()
{
    NiStream::RegisterLoader("CVoskGameObjectNiNodeExtraData",
                             []() -> NiObject* { return new CVoskGameObjectNiNodeExtraData(nullptr); });
}

// --- Utilities.

bool VoskEventTogglesState(bool state, const VoskString& event)
{
    const char* text = event.GetChars();
    const std::uint32_t length = event.GetLength();
    // The whole text must match, unlike the prefix test used by HandleEvent, so "once" is not
    // taken for "on".
    auto is = [&](const char* word) {
        const std::uint32_t n = static_cast<std::uint32_t>(std::strlen(word));
        return length == n && VoskCompareCounted(text, n, word, n, 0) == 0;
    };
    // A collision only switches off: with state true it asks for a flip, with state false it does
    // not.
    if (is("Collide"))
        return state;
    if (is("on"))
        return !state;
    if (is("off"))
        return state;
    if (is("toggle"))
        return true;
    return false;
}

void ActivateKeyframeControllers(NiAVObject* node)
{
    if (!node)
        return;
    // Explicit stack: scene depth comes from the file.
    CVoskArray<NiAVObject*> pending;
    pending.Add(node);
    while (!pending.IsEmpty()) {
        NiAVObject* object = pending[pending.GetSize() - 1];
        pending.RemoveAt(pending.GetSize() - 1);
        NiNode* asNode = NiDynamicCast<NiNode>(object);
        // Objects that are not nodes are passed over, along with any controllers they carry.
        if (!asNode)
            continue;
        const char* name = asNode->GetName();
        // Only the controller of the "Scene Root" node itself is left alone; its children are
        // still visited.
        if (!name || std::strcmp(name, "Scene Root") != 0) {
            // The low three flag bits are cleared and bit 3 is set, while the others stay: 0x13
            // becomes 0x18.
            if (NiTimeController* controller =
                    asNode->FindControllerOfType(&NiKeyframeController::ms_kTypeRecord))
                controller->SetFlags(static_cast<std::uint16_t>((controller->GetFlags() & ~0x7u) | 0x8u));
        }
        // Child slots may be empty, so each one is tested before it is pushed.
        for (unsigned int i = 0; i < asNode->GetArrayCount(); ++i)
            if (NiAVObject* child = asNode->GetAt(i))
                pending.Add(child);
    }
}

void RegisterLevelSceneClasses()
{
    AddSceneClassRegistration(&CVoskGameObjectNiNodeExtraData::RegisterLoader);
    // The track's records: waypoints, chunk list and shadow skin.
    AddSceneClassRegistration(&NiVoskWaypointsStreamable::RegisterStreamable);
    AddSceneClassRegistration(&NiVoskChunkListStreamable::RegisterStreamable);
    AddSceneClassRegistration(&NiVoskShadowSkinStreamable::RegisterStreamable);
}
