// Marker types (see VoskGameObjectDummy.h).
#include "level/VoskGameObjectDummy.h"

#include "app/frame/Application.h"
#include "app/scene/VoskNiSceneUtils.h"
#include "engine/scene/NiNode.h"

#include <strings.h>

namespace {

// Turns marker nodes of a scene into named records or placeholder objects. The dummy type's
// CreateObject goes through steps chosen by option flags: it records the node's world transform
// and bound in a list sorted by name, detaches the node, may mark it static, and makes an object
// only if asked. FindEntry searches that list by halving, so inserting and searching must share
// this one comparison. The wheel type has no such options and makes an inactive object for each
// call.
int CompareDummyNames(const VoskString& a, const VoskString& b)
{
    return strcasecmp(a.GetChars(), b.GetChars());
}

} // namespace

bool VoskIsLargeUnanimatedNode(const NiNode* node)
{
    return node && !node->GetControllers() && node->GetChildCount() > 100;
}

CVoskGameObjectDummy::CVoskGameObjectDummy(const VoskString& name, CVoskGameObjectType* type)
    : CVoskGameObject(name, type)
{
    SetActive(false);
}

CVoskGameObjectDummyType::CVoskGameObjectDummyType(const VoskString& name) : CVoskGameObjectType(name) {}

CVoskGameObjectDummyType::~CVoskGameObjectDummyType() { m_kEntries.RemoveAll(); }

CVoskGameObject* CVoskGameObjectDummyType::NewObject(const VoskString& name)
{
    return new CVoskGameObjectDummy(name, this);
}

const CVoskGameObjectDummyType::CEntry* CVoskGameObjectDummyType::FindEntry(const VoskString& name) const
{
    std::uint32_t lo = 0, hi = m_kEntries.GetSize();
    while (lo < hi) {
        const std::uint32_t mid = lo + (hi - lo) / 2;
        const int c = CompareDummyNames(m_kEntries[mid]->m_sName, name);
        // Among equal names the first one hit wins, not the first one added: of three entries all
        // called "noname", the middle one is returned.
        if (c == 0)
            return m_kEntries[mid].Get();
        if (c < 0)
            lo = mid + 1;
        else
            hi = mid;
    }
    return nullptr;
}

CVoskGameObject* CVoskGameObjectDummyType::CreateObject(NiAVObject* node, CVoskIniFile* nodeIni,
                                                        CVoskGameLevel*, CApplication* application)
{
    if (!node)
        return nullptr;
    NiPointer<NiAVObject> hold(node); // kept alive until the end of the call
    if (m_bRecordEntry) {
        CVoskRCPtr<CEntry> entry(new CEntry);
        CVoskIniSection* section = nodeIni ? nodeIni->GetSection("Dummy") : nullptr;
        // Nodes without a name of their own share "noname" and so become duplicates in the list.
        entry->m_sName = section ? section->GetOrAddString("Name", "noname") : VoskString("noname");
        entry->m_kWorldTransform.m_Rotate = node->GetWorldRotate();
        entry->m_kWorldTransform.m_Translate = node->GetWorldTranslate();
        entry->m_kWorldTransform.m_fScale = node->GetWorldScale();
        entry->m_kWorldBound = node->GetWorldBound();
        if (m_bKeepNode)
            entry->m_spNode = node;
        // After the last entry that does not sort above it.
        std::uint32_t at = 0;
        // Equal names count as not above, so a new "B" goes in behind an existing "b" and
        // duplicates stay in order of arrival.
        while (at < m_kEntries.GetSize() && CompareDummyNames(m_kEntries[at]->m_sName, entry->m_sName) <= 0)
            ++at;
        m_kEntries.Insert(at, 1, entry);
    }
    if (m_bDetachNode) {
        if (NiNode* parent = node->GetParent()) {
            // The parent may own the last reference to the node; hold keeps it usable for the
            // steps below.
            parent->DetachChild(node);
            if (!VoskIsLargeUnanimatedNode(parent))
                parent->Update(-1.0f, true);
        }
    }
    if (m_bMarkStatic)
        if (NiNode* asNode = NiDynamicCast<NiNode>(node))
            MarkStaticTriGeometryTree(asNode, application ? application->GetRenderer() : nullptr);
    // Null is the normal result with the default options, not a failure: the entry has been
    // recorded by now.
    if (!m_bCreateObject)
        return nullptr;
    CVoskGameObject* object =
        NewObject(VoskString::Format("%s_%u", GetName().GetChars(), GetInstanceCount()));
    object->SetNode(node, object->GetVizType());
    if (m_bActivateObject)
        object->SetActive(true);
    return object;
}

CVoskGameObject* CVoskGameObjectWithVehiclePhysicsWheelType::CreateObject(NiAVObject* node, CVoskIniFile*,
                                                                          CVoskGameLevel*, CApplication*)
{
    // A missing node or node name leaves just the count as the name; a node "wheelFL" with count 2
    // gives "wheelFL2". The object is made even without a node.
    const char* name = node && node->GetName() ? node->GetName() : "";
    auto* object = new CVoskGameObjectWithVehiclePhysicsWheel(
        VoskString::Format("%s%u", name, GetInstanceCount()), this);
    object->SetNode(node, 0);
    object->SetActive(false);
    return object;
}
