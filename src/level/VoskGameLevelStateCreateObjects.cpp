// Level loading from annotated scene nodes (see VoskGameLevelStateCreateObjects.h).
#include "level/VoskGameLevelStateCreateObjects.h"

#include "app/scene/VoskNiScene.h"
#include "app/scene/VoskNiSceneUtils.h"
#include "engine/geometry/NiGeometry.h"
#include "engine/scene/NiNode.h"
#include "foundation/VoskCompare.h"
#include "level/VoskGameLevel.h"
#include "level/VoskGameObjectType.h"
#include "level/VoskLevelLog.h"
#include "level/VoskSoundProperty.h"
#include "physics/PhysicalSurface.h"
#include "physics/PhysicsRay.h"

namespace {

bool EqualsNoCase(const VoskString& a, const VoskString& b)
{
    return VoskCompareCounted(a.GetChars(), a.GetLength(), b.GetChars(), b.GetLength(), 0) == 0;
}

VoskString NodeName(const NiAVObject* node)
{
    const char* name = node->GetName();
    return VoskString(name ? name : "");
}

} // namespace

CVoskGameLevelStateCreateObjects::CVoskGameLevelStateCreateObjects(CVoskGameLevel* level)
    : CVoskGameState(STATE_COLLECT, nullptr), m_spLevel(level)
{
}

CVoskGameLevelStateCreateObjects::~CVoskGameLevelStateCreateObjects()
{
    DeleteRequests();
    EndCookedBundle();
}

void CVoskGameLevelStateCreateObjects::BeginCookedBundle()
{
    if (!m_pkTextScope)
        m_pkTextScope = std::make_unique<CVoskIniTextCache::CScope>();
    const CVoskNiScene* scene = m_spLevel.IsValid() ? m_spLevel->GetScene() : nullptr;
    if (!scene || scene->GetFileName().IsEmpty())
        return;
    PhysicsBeginCookedBundle(scene->GetFileName().GetChars());
    m_bCookedBundle = true;
}

void CVoskGameLevelStateCreateObjects::EndCookedBundle()
{
    m_pkTextScope.reset();
    if (m_bCookedBundle)
        PhysicsEndCookedBundle();
    m_bCookedBundle = false;
}

void CVoskGameLevelStateCreateObjects::DeleteRequests()
{
    for (SRequest* request : m_aRequests)
        delete request;
    m_aRequests.RemoveAll(true);
    PhysicsDropPrebuiltConvexHulls();
}

// The hull of each object whose node text asks for one is the same qhull run
// whichever thread makes it: the points gathered here as the object's physics
// gathers them are built on a few threads at once, and the object takes its
// hull when it is made. A request read differently here only costs a hull
// nobody takes. A load cooked before takes its hulls from its cooked bundle
// as it makes them: gathering the points twice would be all the work ahead
// gives (a hull missing from the bundle is built when asked for).
void CVoskGameLevelStateCreateObjects::PrebuildHulls()
{
    if (PhysicsCookedBundleHeldRecords())
        return;
    std::vector<std::vector<NiPoint3>> sets;
    for (SRequest* request : m_aRequests) {
        if (!request->m_pkType || !request->m_kSettings.IsValid() || !NiIsKindOf<NiNode>(request->m_spNode))
            continue;
        const CVoskIniSection* section = request->m_kSettings->FindSection("Physics");
        if (!section)
            continue;
        const VoskString feed = CVoskIniSection::QueryString(section, "feed", "hull");
        if (!VoskCompareText(feed.GetChars(), "box", 0) ||
            !VoskCompareText(feed.GetChars(), "triangles", 0) || !VoskCompareText(feed.GetChars(), "ball", 0))
            continue;
        const bool removeDuplicates = CVoskIniSection::QueryBool(section, "RemoveDuplicateTriangles", true);
        CTriangleCollector collector(request->m_spNode);
        const CVoskArray<NiPoint3, std::int32_t>& points =
            collector.GetTriangles(CTriangleCollector::MODE_HULL, removeDuplicates);
        if (points.GetSize() >= 4)
            sets.emplace_back(points.begin(), points.end());
    }
    if (sets.size() > 1)
        PhysicsPrebuildConvexHulls(sets);
}

void CVoskGameLevelStateCreateObjects::Update(const CVoskGameFrameContext& context)
{
    CVoskRCPtr<CVoskGameState> self(this);
    // A collecting frame only collects: creation starts with the next frame,
    // so that the frame budget holds for creation (collect, then 50, 50, 20).
    for (std::int32_t i = 0; i < m_iStepsPerUpdate && !IsFinished(); ++i) {
        const std::int32_t state = GetStateNumber();
        Advance(context);
        if (state != STATE_CREATE && state != STATE_FINALIZE && state != STATE_FINISHED)
            break;
    }
}

void CVoskGameLevelStateCreateObjects::Advance(const CVoskGameFrameContext& context)
{
    switch (GetStateNumber()) {
    case STATE_CREATE:
        for (std::int32_t n = 0; n < m_iCreationBudget; ++n) {
            if (m_iCurrent >= static_cast<std::int32_t>(m_aRequests.GetSize())) {
                SetState(STATE_FINALIZE, GetSubState());
                return;
            }
            CreateRequest(*m_aRequests[static_cast<std::uint32_t>(m_iCurrent)], context.m_pkApplication);
            ++m_iCreated;
            ++m_iCurrent;
        }
        return;
    case STATE_FINALIZE: {
        // The objects are made: the parents of their removed geometry get
        // their bounds before anything reads them.
        m_pkRemovedBounds.reset();
        PhysicsDropPrebuiltConvexHulls();
        LinkObjects();
        CVoskGameFrameContext copy = context;
        copy.m_pkLevel = m_spLevel.Get();
        if (m_spLevel.IsValid())
            m_spLevel->Finalize(copy, false);
        EndCookedBundle();
        SetState(STATE_FINISHED, GetSubState());
        [[fallthrough]];
    }
    case STATE_FINISHED:
        SetFinished(true);
        return;
    default: // collect, and any unknown number
        if (!m_pkRemovedBounds)
            m_pkRemovedBounds = std::make_unique<CVoskRemovedGraphicsBounds>();
        BeginCookedBundle();
        PreparePhysicsRoot(m_spLevel.Get());
        DeleteRequests();
        Collect(m_spLevel.IsValid() ? m_spLevel->GetSceneRoot() : nullptr);
        ReorderByPriority();
        PrebuildHulls();
        m_iTotal = static_cast<std::int32_t>(m_aRequests.GetSize());
        m_iCreated = 0;
        SetState(STATE_CREATE, GetSubState());
        m_iCurrent = 0;
        return;
    }
}

void CVoskGameLevelStateCreateObjects::CreateAllNow(CApplication* application)
{
    BeginCookedBundle();
    PreparePhysicsRoot(m_spLevel.Get());
    DeleteRequests();
    Collect(m_spLevel.IsValid() ? m_spLevel->GetSceneRoot() : nullptr);
    ReorderByPriority();
    {
        const CVoskRemovedGraphicsBounds bounds;
        for (SRequest* request : m_aRequests)
            CreateRequest(*request, application);
    }
    LinkObjects();
    DeleteRequests();
    EndCookedBundle();
}

void CVoskGameLevelStateCreateObjects::Collect(NiNode* root)
{
    if (!root || m_spLevel.IsNull())
        return;
    // Depth first in child order with an explicit stack (tree depth comes from
    // the file); each entry carries the request its children inherit.
    struct SPending {
        NiNode* m_pkNode;
        SRequest* m_pParent;
        std::uint32_t m_uiDepth;
    };
    CVoskArray<SPending, std::int32_t> stack;
    stack.Add(SPending{root, nullptr, 0});
    bool depthReported = false;
    while (!stack.IsEmpty()) {
        const SPending entry = stack[stack.GetSize() - 1];
        stack.RemoveAt(stack.GetSize() - 1);
        NiNode* node = entry.m_pkNode;
        SRequest* inherited = entry.m_pParent;
        // A node already bound to a live object (a car built before the scan,
        // such as a pooled traffic car) is that object's own: its subtree is
        // read by the object's own code, not made into level objects.
        if (entry.m_uiDepth > 0 && CVoskGameObjectNiNodeExtraData::FindGameObject(node))
            continue;
        const CVoskSharedIni ini = GetNodeSettings(node);
        const VoskString typeName = ini->GetString("General", "Type", "");
        if (typeName.GetLength() > 0) {
            CVoskGameObjectType* type = m_spLevel->FindType(typeName);
            if (!type) {
                const char* nodeName = node->GetName();
                VoskString error = VoskString::Format("Node '%s' references unknown gameobjecttype '%s'",
                                                      nodeName ? nodeName : "", typeName.GetChars());
                VoskLevelLog("%s", error.GetChars());
                m_aErrors.Add(error);
            } else {
                auto* request = new SRequest;
                request->m_spNode = node;
                request->m_pkType = type;
                request->m_pParent = inherited;
                request->m_kSettings = ini;
                if (!m_aRequests.Add(request)) {
                    delete request;
                    VoskLevelLog("Too many typed nodes: node '%s' is left out", node->GetName());
                    continue;
                }
                inherited = request;
                if (!m_ucProcessAllChildren) {
                    const CVoskIniSection* general = ini->FindSection("General");
                    if (!CVoskIniSection::QueryBool(general, "ProcessChildren", false))
                        continue;
                }
            }
        }
        if (entry.m_uiDepth >= kMaxCollectDepth) {
            if (!depthReported)
                VoskLevelLog("Scene nodes nested deeper than %u are not searched for game objects",
                             kMaxCollectDepth);
            depthReported = true;
            continue;
        }
        // Children pushed last first, so that they are visited in child order.
        for (unsigned int i = node->GetArrayCount(); i-- > 0;)
            if (NiNode* child = NiDynamicCast<NiNode>(node->GetAt(i)))
                stack.Add(SPending{child, inherited, entry.m_uiDepth + 1});
    }
}

void CVoskGameLevelStateCreateObjects::ReorderByPriority()
{
    if (m_aPriorityTypes.IsEmpty() || m_aRequests.IsEmpty())
        return;
    const std::uint32_t count = m_aRequests.GetSize();
    CVoskArray<SRequest*, std::int32_t> ordered;
    CVoskArray<std::uint8_t, std::int32_t> taken;
    for (std::uint32_t i = 0; i < count; ++i)
        taken.Add(0);
    for (const VoskString& name : m_aPriorityTypes)
        for (std::uint32_t i = 0; i < count; ++i) {
            SRequest* request = m_aRequests[i];
            if (taken[i] || request->m_pParent || !EqualsNoCase(request->m_pkType->GetName(), name))
                continue;
            taken[i] = 1;
            ordered.Add(request);
            // Its collected subtree: the requests right after it that have a parent.
            for (std::uint32_t j = i + 1; j < count && m_aRequests[j]->m_pParent && !taken[j]; ++j) {
                taken[j] = 1;
                ordered.Add(m_aRequests[j]);
            }
        }
    for (std::uint32_t i = 0; i < count; ++i)
        if (!taken[i])
            ordered.Add(m_aRequests[i]);
    m_aRequests = std::move(ordered);
}

void CVoskGameLevelStateCreateObjects::CreateRequest(SRequest& request, CApplication* application)
{
    if (m_spLevel.IsNull() || !request.m_pkType)
        return;
    // The type may add to or change the settings it is given: it gets a copy
    // of its own of the text as it was collected.
    CVoskRCPtr<CVoskIniFile> ini;
    if (request.m_kSettings.IsValid())
        ini = new CVoskIniFakeFile(NodeName(request.m_spNode), *request.m_kSettings);
    else
        ini = new CVoskIniFakeFile(NodeName(request.m_spNode), GetNodeUserText(request.m_spNode));
    CVoskGameObject* object =
        request.m_pkType->Create(request.m_spNode, ini.Get(), m_spLevel.Get(), application);
    if (!object)
        return;
    request.m_spObject = object;
    m_spLevel->AddGameObject(object);
}

void CVoskGameLevelStateCreateObjects::LinkObjects()
{
    for (SRequest* request : m_aRequests) {
        CVoskGameObject* object = request->m_spObject.Get();
        if (!object)
            continue;
        SRequest* ancestor = request->m_pParent;
        while (ancestor && ancestor->m_spObject.IsNull())
            ancestor = ancestor->m_pParent;
        if (!ancestor)
            continue;
        CVoskGameObject* enclosing = ancestor->m_spObject.Get();
        enclosing->AddEventTarget(object);
        object->SetOwner(enclosing);
    }
}

void CVoskGameLevelStateCreateObjects::PreparePhysicsRoot(CVoskGameLevel* level)
{
    NiNode* root = level ? level->GetSceneRoot() : nullptr;
    if (!root)
        return;
    NiAVObject* physicsRoot = root->FindByName("PhysicsRoot");
    if (!physicsRoot)
        return;
    NiPointer<NiAVObject> hold(physicsRoot);
    level->PreparePhysicsSurfaces(physicsRoot);
    if (NiNode* parent = physicsRoot->GetParent())
        parent->DetachChild(physicsRoot);
}

// --- Node info.

CVoskGameLevelNodeInfo::CVoskGameLevelNodeInfo(NiAVObject* node, const CVoskGameLevel* level)
{
    if (!node)
        return;
    m_kIni = GetNodeSettings(node);
    if (level)
        m_pkType = level->FindType(m_kIni->GetString("General", "Type", ""));
    m_pkObject = CVoskGameObjectNiNodeExtraData::FindGameObject(node);
    if (m_pkObject)
        m_pkType = m_pkObject->GetType();
    if (const CVoskIniSection* viz = m_kIni->FindSection("Viz")) {
        m_ucInvisible = viz->GetBool("Invisible", false);
        m_ucOccluder = viz->GetBool("Occluder", false);
        m_ucIgnore = viz->GetBool("Ignore", false);
        m_ucRoad = viz->GetBool("IsRoad", false);
        m_ucHidden = m_ucInvisible || m_ucOccluder || m_ucIgnore;
    }
    m_ucShadowReceiver = IsShadowReceiver(*m_kIni);
    m_ucGeometryLeaf = IsGeometryLeaf(node);
}

bool CVoskGameLevelNodeInfo::IsShadowReceiver(const CVoskIniFile& ini)
{
    // Only a node with physics settings receives: a drivable collision
    // floor whose geometry leaves the scene, unless [Viz] says otherwise.
    const CVoskIniSection* physics = ini.FindSection("PHYSICS");
    if (!physics)
        return false;
    const CVoskIniSection* viz = ini.FindSection("Viz");
    const std::int32_t shadowOverride = viz ? viz->GetInt("IsShadowReceiver", -1) : -1;
    if (shadowOverride == 0 || shadowOverride == 1)
        return shadowOverride == 1;
    return physics->GetBool("Active", false) && physics->GetBool("RemoveGraphics", false) &&
           EqualsNoCase(physics->GetString("feed", "none"), VoskString("triangles")) &&
           physics->GetBool("IsDrivable", true) &&
           EqualsNoCase(physics->GetString("type", "none"), VoskString("floor"));
}

bool CVoskGameLevelNodeInfo::IsGeometryLeaf(const NiAVObject* node)
{
    const NiNode* asNode = NiDynamicCast<NiNode>(node);
    if (!asNode)
        return false;
    bool any = false;
    for (unsigned int i = 0; i < asNode->GetArrayCount(); ++i) {
        const NiAVObject* child = asNode->GetAt(i);
        if (!child)
            continue;
        if (!NiIsKindOf<NiGeometry>(child))
            return false;
        any = true;
    }
    return any;
}
