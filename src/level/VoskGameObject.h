// The game object: everything that lives in a level. It is owned through
// counted handles (the level's, a creation request's), joins the level's
// update, pass and visibility lists, may be bound to one scene node, links to
// other objects as owner, update parent, pass parent and event source, and
// answers events (texts) and timed messages. Links to other objects never own
// them: both ends are cleared when either object dies.
#pragma once

#include "engine/core/NiExtraData.h"
#include "engine/core/NiRefObject.h"
#include "foundation/VoskArray.h"
#include "foundation/VoskIntrusiveList.h"
#include "foundation/VoskRefProp.h"
#include "foundation/VoskString.h"
#include "level/VoskGameFrameContext.h"
#include "level/VoskWeakHandle.h"

#include <cstdint>

class CVoskGameLevel;
class CVoskGameLevelVizMgr;
class CVoskGameObject;
class CVoskGameObjectType;
class CVoskGameObjectVizInfo;
class NiAVObject;
class NiCamera;
class NiNode;

// The body of a timed message, as the level's message box queues and delivers it.
struct CVoskGameMessageBody {
    float m_fSendTime = 0.0f;
    std::uint32_t m_uiWord1 = 0;
    std::int32_t m_iMessageId = 0;
    std::uint32_t m_uiWord2 = 0;
    VoskString m_sText;
    float m_fDelay = 0.0f;
};

// One link of an intrusive list of game objects.
struct SVoskGameObjectLink {
    SVoskGameObjectLink* m_pNext = nullptr;
    SVoskGameObjectLink* m_pPrev = nullptr;
    CVoskGameObject* m_pObject = nullptr;
};

using CVoskGameObjectHandle = CVoskRefPropPtr<CVoskGameObject>;
using CVoskGameObjectWeak = CVoskWeakHandle<CVoskGameObject>;

class CVoskGameObject : public CVoskObjectWithRefProp {
public:
    enum Flags : std::uint32_t {
        FLAG_ACTIVE = 0x1,
        FLAG_RACE_MARK = 0x2,
        FLAG_ENTITY_WORK = 0x4,
        FLAG_NODE_IS_NINODE = 0x8,
        FLAG_NOT_YET_UPDATED = 0x10,
        FLAG_PASS0_PENDING = 0x20,
        FLAG_PASS1_PENDING = 0x40,
        FLAG_PASSES = 0x80,
        FLAG_REMOVED = 0x100,
        FLAG_VISIBILITY_NOTIFY = 0x200,
        FLAG_VISIBLE = 0x400,
        FLAG_VISIBLE_THIS_FRAME = 0x800,
        FLAG_CAN_RECEIVE_EVENTS = 0x1000,
        FLAG_CAN_FIRE_EVENTS = 0x2000,
        FLAG_BEING_DESTROYED = 0x8000,
        FLAG_FORCE_DYNAMIC = 0x10000,
    };
    static constexpr std::uint32_t kInitialFlags = 0x3075;

    enum LinkKind {
        LINK_OWNER = 0,
        LINK_PARENT = 1,
        LINK_PASS_PARENT = 2,
    };

    // The links that only some objects use, created on first need.
    struct SLinks {
        CVoskGameObject* m_pOwner = nullptr;
        SVoskGameObjectLink* m_pChildHead = nullptr;
        CVoskGameObject* m_pPassParent = nullptr;
        // The objects whose owner, parent or pass-parent link points here.
        CVoskArray<CVoskGameObject*> m_aBackRefs[3];
        CVoskArray<CVoskGameObjectWeak> m_aEventTargets;
        CVoskGameObjectWeak m_kEventSource;
    };

    CVoskGameObject(const VoskString& name, CVoskGameObjectType* type);
    ~CVoskGameObject() override;

    virtual void Update(const CVoskGameFrameContext& context);
    virtual void UpdatePass(const CVoskGameFrameContext& context, std::int32_t pass);
    virtual void OnAddedToLevel() {}
    virtual void OnRemovedFromLevel() {}
    virtual void OnVizMgrAttached() {}
    virtual void OnVizMgrDetached() {}
    virtual void OnVisibilityChanged() {}
    virtual bool TestVisibility(NiAVObject* node, NiCamera* camera);
    virtual void SetCollisionsEnabled(bool) {}
    virtual void NotifyTypesAndObjects(std::uint32_t) {}
    virtual void EnableEvents(std::uint32_t word);
    virtual void OnCollision(void*) {}
    virtual void HandleEvent(CVoskGameObject* sender, const VoskString& event);
    virtual void UnlinkAll();
    virtual void OnLevelFinalized() {}
    virtual void ReceiveEvent(CVoskGameObject* sender, const VoskString& event);
    virtual void HandleMessage(CVoskGameObject* sender, const CVoskGameMessageBody& body,
                               const CVoskGameFrameContext& context);

    // --- Identity and state.
    const VoskString& GetName() const { return m_sName; }
    // Null once the type is gone (an object held past its level's end).
    CVoskGameObjectType* GetType() const { return m_kType.Get(); }
    CVoskGameLevel* GetLevel() const { return m_pkLevel; }
    std::uint32_t GetFlags() const { return m_uiFlags; }
    bool HasFlag(std::uint32_t flag) const { return (m_uiFlags & flag) != 0; }
    void SetFlag(std::uint32_t flag, bool on) { m_uiFlags = on ? (m_uiFlags | flag) : (m_uiFlags & ~flag); }
    bool IsActive() const { return HasFlag(FLAG_ACTIVE); }
    bool IsMarkedForRemoval() const { return HasFlag(FLAG_REMOVED); }
    bool IsVisible() const { return HasFlag(FLAG_VISIBLE); }
    std::int32_t GetUpdateStamp() const { return m_iUpdateStamp; }
    std::int32_t GetPassStamp(std::int32_t pass) const { return m_aiPassStamps[pass & 1]; }

    // The link block, created on demand; PeekLinks does not create it.
    SLinks* GetLinks();
    SLinks* PeekLinks() const { return m_pLinks; }
    CVoskGameObject* GetOwner() const { return m_pLinks ? m_pLinks->m_pOwner : nullptr; }
    CVoskGameObject* GetParent() const { return m_pkParent; }
    CVoskGameObject* GetPassParent() const { return m_pLinks ? m_pLinks->m_pPassParent : nullptr; }
    std::uint32_t GetBackRefCount(LinkKind kind) const
    {
        return m_pLinks ? m_pLinks->m_aBackRefs[kind].GetSize() : 0;
    }
    CVoskGameObject* GetBackRef(LinkKind kind, std::uint32_t index) const
    {
        return m_pLinks->m_aBackRefs[kind][index];
    }
    // The first active child (children are pushed at the head).
    CVoskGameObject* GetFirstChild() const;
    static CVoskGameObject* NextInList(const SVoskGameObjectLink& link)
    {
        return link.m_pNext ? link.m_pNext->m_pObject : nullptr;
    }
    const SVoskGameObjectLink& GetUpdateLink() const { return m_kUpdateLink; }

    // --- Structure.
    void SetOwner(CVoskGameObject* owner);
    void SetParent(CVoskGameObject* parent);
    void SetPassParent(CVoskGameObject* passParent);
    void SetActive(bool on);
    void SetPassEnabled(bool on);
    void SetVisibilityNotify(bool on);
    void MarkForRemoval();

    // --- Scene node and visibility.
    NiAVObject* GetNode() const { return m_spNode; }
    std::int32_t GetVizType() const { return m_iVizType; }
    void SetNode(NiAVObject* node, std::int32_t vizType);
    void SetVizType(std::int32_t vizType);
    CVoskGameLevelVizMgr* GetVizMgr() const { return m_pkVizMgr; }
    void SetVizMgr(CVoskGameLevelVizMgr* manager);
    void JoinLevelVizMgr();
    void LeaveVizMgr();
    // Clears the manager link without notifying (the manager's own clean-up).
    void ForgetVizMgr() { m_pkVizMgr = nullptr; }
    CVoskGameObjectVizInfo* GetVizRecord() const { return m_spVizRecord.Get(); }
    void SetVizRecord(CVoskGameObjectVizInfo* record);
    void DetachVizRecord();
    // Makes this object a visibility tester of the node (the engine asks it
    // before drawing the node; the node is held), or with add false stops
    // testing it; a null node stops testing every node.
    void RegisterNode(NiAVObject* node, bool add = true);

    // --- Per-frame runs, bounded by the stamps.
    bool IsUpdateDue(std::int32_t frame) const
    {
        return (m_uiFlags & (FLAG_ACTIVE | FLAG_REMOVED)) == FLAG_ACTIVE && m_iUpdateStamp != frame;
    }
    bool IsPassDue(std::int32_t frame, std::int32_t pass) const
    {
        return (m_uiFlags & (FLAG_PASSES | FLAG_REMOVED)) == FLAG_PASSES && m_aiPassStamps[pass & 1] != frame;
    }
    void UpdateIfDue(const CVoskGameFrameContext& context);
    void UpdatePassIfDue(const CVoskGameFrameContext& context, std::int32_t pass);
    // Runs the update now (type count, stamp, Update, first-update flag).
    void RunUpdate(const CVoskGameFrameContext& context, std::int32_t frame);
    void RunPass(const CVoskGameFrameContext& context, std::int32_t pass, std::int32_t frame);

    // --- Events.
    void AddEventTarget(CVoskGameObject* target);
    std::uint32_t GetEventTargetCount() const { return m_pLinks ? m_pLinks->m_aEventTargets.GetSize() : 0; }
    // Null for a cleared slot or a target that has died.
    CVoskGameObject* GetEventTarget(std::uint32_t index) const;
    CVoskGameObject* GetEventSource() const { return m_pLinks ? m_pLinks->m_kEventSource.Get() : nullptr; }

    // The anchor that weak handles to this object hold.
    CVoskWeakAnchor<CVoskGameObject>* GetWeakAnchor();

    static std::int32_t GetLiveCount();
    static std::int32_t GetLinkBlockCount();

private:
    friend class CVoskGameLevel;

    void ForwardEvent(CVoskGameObject* sender, const VoskString& event);
    void RemoveBackRef(LinkKind kind, CVoskGameObject* referrer);
    void SetLink(LinkKind kind, CVoskGameObject* target);
    CVoskGameObject* GetLink(LinkKind kind) const;
    void LinkIntoUpdateList();
    void UnlinkFromUpdateList();
    void UnlinkFromLevelLists();

    // What the level's per-frame walks read comes first, so that a walk
    // touches as few cache lines of each object as it can.
    std::uint32_t m_uiFlags = kInitialFlags;
    std::int32_t m_iUpdateStamp = -1;
    std::int32_t m_aiPassStamps[2] = {-1, -1};
    SLinks* m_pLinks = nullptr;
    SVoskGameObjectLink m_kUpdateLink;
    SVoskGameObjectLink m_kPassLink;
    CVoskWeakHandle<CVoskGameObjectType> m_kType;
    CVoskGameObject* m_pkParent = nullptr;
    CVoskGameLevel* m_pkLevel = nullptr;
    CVoskGameLevelVizMgr* m_pkVizMgr = nullptr;
    std::int32_t m_iVizType = 2;
    CVoskRCPtr<CVoskGameObjectVizInfo> m_spVizRecord;
    SVoskGameObjectLink m_kVisibilityLink;
    SVoskGameObjectLink m_kRemovalLink;
    VoskString m_sName;
    CVoskArray<NiPointer<NiAVObject>> m_aTestedNodes;
    NiPointer<NiAVObject> m_spNode;
    CVoskRCPtr<CVoskWeakAnchor<CVoskGameObject>> m_spAnchor;
    // The send of an event that is running through this object (a cycle of
    // event targets reaches an object at most once per send).
    std::uint32_t m_uiEventSend = 0;
    // The object's slot in its level's object array (-1 outside a level).
    std::int32_t m_iLevelSlot = -1;
    // The object's slots in its level's update and pass walk orders (-1 when
    // not listed there).
    std::int32_t m_iUpdateOrderSlot = -1;
    std::int32_t m_iPassOrderSlot = -1;
};

// The back link from a scene node to its game object (not counted). It has no
// stored form: it is never written, and a scene file naming it fails to load.
class CVoskGameObjectNiNodeExtraData : public NiExtraData {
public:
    NiDeclareTypeRecord

        explicit CVoskGameObjectNiNodeExtraData(CVoskGameObject* object = nullptr)
        : m_pkObject(object)
    {
    }

    CVoskGameObject* GetObject() const { return m_pkObject; }
    void SetObject(CVoskGameObject* object) { m_pkObject = object; }

    NiObject* CreateCopy() override;
    void ReadFromStream(NiStream& stream) override;
    bool RegisterForSave(NiStream& stream) override;

    // The link record of a node, or null.
    static CVoskGameObjectNiNodeExtraData* Find(const NiAVObject* node);
    // The game object bound to a node, or null.
    static CVoskGameObject* FindGameObject(const NiAVObject* node);
    // Registers the class name with the scene-file loader (loading it fails).
    static void RegisterLoader();

private:
    CVoskGameObject* m_pkObject;
};

// For on/off objects: true when the event means the state must flip.
bool VoskEventTogglesState(bool state, const VoskString& event);

// Every NiNode below (and at) the node except one named "Scene Root" gets its
// keyframe controller set to loop and active.
void ActivateKeyframeControllers(NiAVObject* node);

// Adds the level's scene-file classes to the scene-class registration hook.
void RegisterLevelSceneClasses();
