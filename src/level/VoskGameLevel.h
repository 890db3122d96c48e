// The game level: container and scheduler of one playing field. It owns its
// game objects and registered types, links objects into its update, pass and
// visibility lists, delivers timed messages, removes marked objects at two
// fixed points of its frame, steps its physics world and updates everything
// once per frame; update passes 0 and 1 run per rendered frame.
#pragma once

#include "foundation/VoskArray.h"
#include "foundation/VoskIniFile.h"
#include "foundation/VoskRC.h"
#include "foundation/VoskSortedArray.h"
#include "foundation/VoskString.h"
#include "level/VoskGameFrameContext.h"
#include "level/VoskGameObject.h"

#include <cstdint>

class CApplication;
class CRaceGameLevel;
class CPhysicalWorldManager;
class CVoskGameLevelVizMgr;
class CVoskGameObjectType;
class CVoskLevelLightingManager;
class CVoskNiScene;
class CVoskRaceChunkSystem;
class CVoskWaypointSystem;
class NiAVObject;
class NiNode;

// A group of game objects: direct members and sub-groups (messages reach the
// members, then the members of each sub-group). Members are weak: a member
// that dies reads null and is skipped.
class CVoskGameObjectGroup : public CVoskRC {
public:
    explicit CVoskGameObjectGroup(const VoskString& name = VoskString()) : m_sName(name) {}

    const VoskString& GetName() const { return m_sName; }
    void AddMember(CVoskGameObject* object);
    void RemoveMember(CVoskGameObject* object);
    void AddSubGroup(CVoskGameObjectGroup* group);
    std::uint32_t GetMemberCount() const { return m_aMembers.GetSize(); }
    CVoskGameObject* GetMember(std::uint32_t i) const { return m_aMembers[i].Get(); }
    std::uint32_t GetSubGroupCount() const { return m_aSubGroups.GetSize(); }
    CVoskGameObjectGroup* GetSubGroup(std::uint32_t i) const { return m_aSubGroups[i].Get(); }

private:
    VoskString m_sName;
    CVoskArray<CVoskGameObjectWeak> m_aMembers;
    CVoskArray<CVoskRCPtr<CVoskGameObjectGroup>> m_aSubGroups;
};

// Named groups of the level's objects, ordered by name (case ignored).
class CVoskGameObjectNamedCollections : public CVoskRC {
public:
    CVoskGameObjectNamedCollections();
    CVoskGameObjectGroup* Find(const VoskString& name) const;
    // The group of that name, created when missing.
    CVoskGameObjectGroup* GetOrAdd(const VoskString& name);
    std::uint32_t GetCount() const { return m_groups.GetSize(); }

private:
    CVoskSortedArray<CVoskRCPtr<CVoskGameObjectGroup>> m_groups;
};

// The queue of timed messages, earliest due time (send time + delay) first;
// messages due at the same time keep their sending order.
class CVoskGameLevelMessageBox : public CVoskRC {
public:
    ~CVoskGameLevelMessageBox() override;

    void Send(CVoskGameObject* sender, CVoskGameObjectGroup* receivers, const CVoskGameMessageBody& body);
    // Delivers every message due at the time (every message for -1.0); with no
    // context the messages are dropped undelivered.
    void DeliverDueMessages(float time, const CVoskGameFrameContext* context);
    std::uint32_t GetCount() const { return m_aMessages.GetSize(); }

private:
    struct SMessage {
        CVoskGameObjectWeak m_kSender;
        CVoskRCPtr<CVoskGameObjectGroup> m_spReceivers;
        CVoskGameMessageBody m_kBody;
        float DueTime() const { return m_kBody.m_fSendTime + m_kBody.m_fDelay; }
    };
    CVoskArray<SMessage*, std::int32_t> m_aMessages;
};

class CVoskGameLevel : public CVoskRC {
public:
    using TypeRegistry = CVoskSortedArray<CVoskGameObjectType*>;

    // Pre-simulation on the first physics frame stops at this many seconds (a
    // huge "InitializeSimulationTime" would hold the first frame for long).
    static constexpr float kMaxPreSimulationTime = 10.0f;
    static constexpr float kPreSimulationStep = 0.05f;

    explicit CVoskGameLevel(bool withPhysics = false, CVoskGameLevelVizMgr* vizMgr = nullptr);
    ~CVoskGameLevel() override;

    // The race level this is, or null: a cheap test for code that reads race
    // state every frame (a dynamic cast there costs more than the work).
    virtual const CRaceGameLevel* AsRaceLevel() const { return nullptr; }
    virtual CRaceGameLevel* AsRaceLevel() { return nullptr; }

    // Drops the level's runtime lighting manager.
    virtual void Deactivate();
    // Makes the level's runtime lighting manager when it has none (word: the
    // manager's creation argument).
    virtual void Activate(std::uint32_t word);
    virtual void NotifyTypesAndObjects(std::uint32_t word);
    virtual void EnableEventsAll(std::uint32_t word);
    virtual void Update(const CVoskGameFrameContext& context);
    virtual void UpdatePasses(const CVoskGameFrameContext& context, std::int32_t pass);

    // Enters the type at its place by name (ASCII case ignored); the level owns
    // every type handed to it and deletes it with itself. A type whose name is
    // registered already is not entered (false) but still records the level.
    bool RegisterGameObjectType(CVoskGameObjectType* type);
    CVoskGameObjectType* FindType(const VoskString& name) const;
    // The type the node's [General] "Type" names, or null; the parsed node text
    // is handed out when asked for.
    CVoskGameObjectType* FindTypeForNode(NiAVObject* node,
                                         CVoskRCPtr<CVoskIniFile>* parsedText = nullptr) const;
    const TypeRegistry& GetTypeRegistry() const { return m_types; }

    void AddGameObject(CVoskGameObject* object);
    void RemoveGameObject(CVoskGameObject* object);
    std::uint32_t GetObjectSlotCount() const { return m_objects.GetSize(); }
    // Null for a dead slot (removed, not yet compacted).
    CVoskGameObject* GetObjectAt(std::uint32_t i) const { return m_objects[i].Get(); }
    std::int32_t GetRemovedCount() const { return m_iRemovedCount; }

    void Initialize(const CVoskGameFrameContext& context);
    void Finalize(const CVoskGameFrameContext& context, bool releaseTypeIniFiles);
    void ReleaseIniFiles(bool alsoTypes);
    // Restarts the level's clock (its frame time reads "no frame yet") once a
    // load is done, so the first played frame is not measured against the
    // load; the object types keep no clocks of their own here.
    void ResetClocks(bool alsoTypes);
    void HoldIniFile(CVoskIniFile* file);

    void SetVizMgr(CVoskGameLevelVizMgr* manager, std::uint32_t buildArgument);
    CVoskGameLevelVizMgr* GetVizMgr() const { return m_spVizMgr.Get(); }
    // The track's waypoints, created with the level and filled by the chunk set-up.
    CVoskWaypointSystem* GetWaypointSystem() const { return m_spWaypoints.Get(); }

    // A new runtime lighting manager, then Activate; DestroyLightingManager is
    // Deactivate (levels that hold further levels pass both on).
    void CreateLightingManager(std::uint32_t word);
    void DestroyLightingManager();
    CVoskLevelLightingManager* GetLightingManager() const { return m_pkLightingManager; }

    CVoskNiScene* GetScene() const { return m_spScene.Get(); }
    void SetScene(CVoskNiScene* scene);
    NiNode* GetSceneRoot() const;
    // The scene's length per physics length (its option value; the default
    // without a scene or with one whose value is no positive number).
    float GetSceneScale() const;
    static constexpr float kDefaultSceneScale = 10.0f;

    CPhysicalWorldManager* GetPhysicsWorld() const { return m_pkPhysicsWorld; }
    void SetPhysicsEnabled(bool on) { m_ucPhysicsEnabled = on ? 1 : 0; }
    bool IsPhysicsEnabled() const { return m_ucPhysicsEnabled != 0; }
    bool IsPhysicsStepped() const { return m_ucPhysicsStepped != 0; }
    void SetReportPhysicsOnDestruction(bool on) { m_ucReportPhysics = on ? 1 : 0; }
    // Reads "material.ini" into the physics world (nothing without one).
    void LoadMaterials();
    // True once LoadMaterials has set up the material handler.
    bool HasMaterialHandler() const { return m_spMaterialHandler.IsValid(); }
    // Registers the pre-built surfaces of the "PhysicsRoot" node's physics
    // record with the world (nothing without a world).
    void PreparePhysicsSurfaces(NiAVObject* physicsRoot);

    bool IsInitialized() const { return m_ucInitialized != 0; }
    bool IsFinalized() const { return m_ucFinalized != 0; }
    std::int32_t GetFrameCounter() const { return m_iFrameCounter; }
    float GetFrameTime() const { return m_fFrameTime; }
    const CVoskGameFrameContext& GetCurrentFrameContext() const { return m_kFrameContext; }
    CVoskGameLevelMessageBox* GetMessageBox() const { return m_spMessageBox.Get(); }
    CVoskGameObjectNamedCollections* GetNamedCollections() const { return m_spCollections.Get(); }

    // The pre-simulation steps for a time: steps of at most 0.05 s while more
    // than 0.005 s is left, the time capped at kMaxPreSimulationTime (with a
    // diagnostic); none for a time of 0 or less.
    static void GetPreSimulationSteps(float seconds, CVoskArray<float, std::int32_t>& steps);

    // List heads, for walks by other parts of the level code.
    CVoskGameObject* GetFirstUpdateObject() const
    {
        return m_pUpdateHead ? m_pUpdateHead->m_pObject : nullptr;
    }

protected:
    // The physics world's steps; a level subclass may watch them.
    virtual void SimulatePhysics(float step);
    virtual void UpdatePhysics(float delta);
    // "InitializeSimulationTime" of the physics options.
    virtual float GetInitializeSimulationTime() const;

private:
    friend class CVoskGameObject;

    void CreatePhysicsWorld();
    void DestroyPhysicsWorld();
    void RemoveMarkedObjects();
    void CompactIfDue();
    void Compact();
    // The walk orders (see m_aUpdateOrder).
    void EnterUpdateOrder(CVoskGameObject* object);
    void LeaveUpdateOrder(CVoskGameObject* object);
    void EnterPassOrder(CVoskGameObject* object);
    void LeavePassOrder(CVoskGameObject* object);
    void PackOrdersIfDue();

    CVoskArray<CVoskGameObjectHandle> m_objects;
    std::int32_t m_iRemovedCount = 0;
    TypeRegistry m_types;
    // Types handed over under a name that was taken: owned, never registered.
    CVoskArray<CVoskGameObjectType*> m_rejectedTypes;
    SVoskGameObjectLink* m_pUpdateHead = nullptr;
    SVoskGameObjectLink* m_pPassHead = nullptr;
    SVoskGameObjectLink* m_pVisibilityHead = nullptr;
    SVoskGameObjectLink* m_pRemovalHead = nullptr;
    // The update and pass lists again as dense arrays, oldest first (the
    // frame walks them from the end: the lists' newest-first order). A walk
    // reads the next object's address from the array instead of waiting for
    // the current object's links, so the objects' memory is fetched ahead. An
    // object that leaves clears its slot; the arrays are packed between walks.
    CVoskArray<CVoskGameObject*, std::int32_t> m_aUpdateOrder;
    CVoskArray<CVoskGameObject*, std::int32_t> m_aPassOrder;
    std::uint32_t m_uiUpdateOrderHoles = 0;
    std::uint32_t m_uiPassOrderHoles = 0;
    // Running walks (no packing meanwhile).
    std::int32_t m_iWalks = 0;
    // Objects removed while a walk runs (a handler in an update may remove
    // its own object or a sibling): the level's handle moves here and is
    // released when the walks are over, so no object is deleted under its
    // update or before the walk has read its links.
    CVoskArray<CVoskGameObjectHandle> m_aRemovedDuringWalk;
    void EndWalk();
    CVoskRCPtr<CVoskGameObjectNamedCollections> m_spCollections;
    CVoskRCPtr<CVoskGameLevelMessageBox> m_spMessageBox;
    CPhysicalWorldManager* m_pkPhysicsWorld = nullptr;
    CVoskRCPtr<CVoskRC> m_spMaterialHandler;
    std::uint8_t m_ucPhysicsEnabled = 0;
    std::uint8_t m_ucPhysicsStepped = 0;
    std::uint8_t m_ucInitialized = 0;
    std::uint8_t m_ucFinalized = 0;
    std::uint8_t m_ucReportPhysics = 0;
    std::int32_t m_iFrameCounter = 0;
    float m_fFrameTime = -1.0f;
    CVoskGameFrameContext m_kFrameContext;
    CVoskLevelLightingManager* m_pkLightingManager = nullptr;
    CVoskRCPtr<CVoskNiScene> m_spScene;
    CVoskRCPtr<CVoskGameLevelVizMgr> m_spVizMgr;
    CVoskRCPtr<CVoskWaypointSystem> m_spWaypoints;
    CVoskSortedArray<CVoskRCPtr<CVoskIniFile>> m_heldIniFiles;
};

// The level's scene scale; the default one without a level.
float SceneScaleOf(const CVoskGameLevel* level);
// The race chunk system of a level's race visibility manager, or null.
CVoskRaceChunkSystem* RaceChunkSystemOf(const CVoskGameLevel* level);
