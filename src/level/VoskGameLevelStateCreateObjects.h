// Turns a loaded scene's annotated nodes into game objects: a node whose ini
// text names a registered type in [General] "Type" becomes an object of that
// type. The state collects the typed nodes in one frame, creates a bounded
// number of objects per frame, links each object to the nearest enclosing
// object (owner and event source) and finalises the level. Also: the one-shot
// variant, the preparation of "PhysicsRoot", and the per-node classification
// record that scene walkers use.
#pragma once

#include "engine/core/NiRefObject.h"
#include "foundation/VoskArray.h"
#include "foundation/VoskIniFile.h"
#include "foundation/VoskIniTextCache.h"
#include "foundation/VoskObject.h"
#include "foundation/VoskString.h"
#include "level/VoskGameObject.h"
#include "level/VoskGameState.h"

#include <cstdint>
#include <memory>

class CApplication;
class CVoskGameLevel;
class CVoskGameObjectType;
class CVoskRemovedGraphicsBounds;
class NiAVObject;
class NiNode;

class CVoskGameLevelStateCreateObjects : public CVoskGameState {
public:
    enum State : std::int32_t {
        STATE_COLLECT = 1,
        STATE_CREATE = 2,
        STATE_FINALIZE = 3,
        STATE_FINISHED = 4,
    };

    // Typed nodes nested deeper than this below the scene root are not
    // searched (with one diagnostic): the depth comes from the file.
    static constexpr std::uint32_t kMaxCollectDepth = 4096;

    explicit CVoskGameLevelStateCreateObjects(CVoskGameLevel* level);
    ~CVoskGameLevelStateCreateObjects() override;

    // Runs up to steps-per-update steps, stopping early when finished.
    void Update(const CVoskGameFrameContext& context) override;
    // One step of the state machine.
    void Advance(const CVoskGameFrameContext& context);
    // Collects, creates and links every object in one call; no Finalize.
    void CreateAllNow(CApplication* application);

    void SetStepsPerUpdate(std::int32_t steps) { m_iStepsPerUpdate = steps; }
    void SetProcessAllChildren(bool on) { m_ucProcessAllChildren = on ? 1 : 0; }
    void SetCreationBudget(std::int32_t budget) { m_iCreationBudget = budget; }
    void SetPriorityTypeNames(const CVoskArray<VoskString>& names) { m_aPriorityTypes = names; }
    void AddPriorityTypeName(const VoskString& name) { m_aPriorityTypes.Add(name); }

    std::int32_t GetTotal() const { return m_iTotal; }
    std::int32_t GetCreatedCount() const { return m_iCreated; }
    std::int32_t GetCurrentIndex() const { return m_iCurrent; }
    const CVoskArray<VoskString>& GetErrors() const { return m_aErrors; }
    std::uint32_t GetRequestCount() const { return m_aRequests.GetSize(); }
    CVoskGameObject* GetRequestObject(std::uint32_t i) const { return m_aRequests[i]->m_spObject.Get(); }
    NiAVObject* GetRequestNode(std::uint32_t i) const { return m_aRequests[i]->m_spNode; }

    // Registers the pre-built surfaces of "PhysicsRoot" with the level's
    // physics world and takes the node out of the rendered scene.
    static void PreparePhysicsRoot(CVoskGameLevel* level);

private:
    struct SRequest {
        NiPointer<NiAVObject> m_spNode;
        CVoskGameObjectType* m_pkType = nullptr;
        CVoskGameObjectHandle m_spObject;
        SRequest* m_pParent = nullptr;
        // The node text as collected, parsed once for the load's readers;
        // the type gets a copy of it to change as it likes.
        CVoskSharedIni m_kSettings;
    };

    void DeleteRequests();
    void Collect(NiNode* root);
    void ReorderByPriority();
    // Builds the requests' physics hulls ahead, several at once.
    void PrebuildHulls();
    void CreateRequest(SRequest& request, CApplication* application);
    void LinkObjects();
    // The cooked collision data of the level's objects kept in one file
    // named after the level's scene, and the node texts parsed once, from
    // collection to the end of creation.
    void BeginCookedBundle();
    void EndCookedBundle();

    CVoskRCPtr<CVoskGameLevel> m_spLevel;
    CVoskArray<SRequest*, std::int32_t> m_aRequests;
    CVoskRCPtr<CVoskRC> m_spOwnerCleared;
    std::int32_t m_iTotal = 0;
    std::int32_t m_iCreated = 0;
    std::uint8_t m_ucProcessAllChildren = 0;
    std::int32_t m_iCurrent = -1;
    std::int32_t m_iStepsPerUpdate = 1;
    CVoskArray<VoskString> m_aErrors;
    CVoskArray<VoskString> m_aPriorityTypes;
    std::int32_t m_iCreationBudget = 10;
    bool m_bCookedBundle = false;
    std::unique_ptr<CVoskIniTextCache::CScope> m_pkTextScope;
    // Open from collection to the end of creation (see VoskRemoveGraphics).
    std::unique_ptr<CVoskRemovedGraphicsBounds> m_pkRemovedBounds;
};

// The classification of one scene node for scene walkers.
class CVoskGameLevelNodeInfo : public CVoskObjectNoCopy {
public:
    CVoskGameLevelNodeInfo(NiAVObject* node, const CVoskGameLevel* level);

    static bool IsGeometryLeaf(const NiAVObject* node);
    // Whether a node of these settings gives its triangles to the shadow skin.
    static bool IsShadowReceiver(const CVoskIniFile& ini);

    // The parsed node text (shared with the load's other readers).
    CVoskSharedIni m_kIni;
    CVoskGameObjectType* m_pkType = nullptr;
    CVoskGameObject* m_pkObject = nullptr;
    std::uint8_t m_ucHidden = 0;
    std::uint8_t m_ucInvisible = 0;
    std::uint8_t m_ucOccluder = 0;
    std::uint8_t m_ucIgnore = 0;
    std::uint8_t m_ucGeometryLeaf = 0;
    std::uint8_t m_ucRoad = 0;
    std::uint8_t m_ucShadowReceiver = 0;
};
