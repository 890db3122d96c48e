// Sound property and remove-graphics pass (see VoskSoundProperty.h).
#include "level/VoskSoundProperty.h"
#include "level/VoskGameObjectDummy.h"

#include "app/scene/VoskNiSceneUtils.h"
#include "app/sound/SndEngine.h"
#include "engine/scene/NiNode.h"

#include <unordered_set>
#include <vector>

// Drives one sound source per property and prunes scene nodes whose settings ask for it. Load
// reads the settings and creates the source; the other sound calls act on it only while it exists.
// The pruning pass detaches nodes and then refreshes their former parents' bounds, at once or,
// while a CVoskRemovedGraphicsBounds scope is open on the thread, when the outermost scope closes.
CVoskSoundProperty::CVoskSoundProperty() = default;

CVoskSoundProperty::~CVoskSoundProperty() = default;

void CVoskSoundProperty::Load(CVoskIniFile* ini)
{
    CVoskIniSection* section = ini ? ini->GetSection("Sound") : nullptr;
    if (!section)
        return;
    m_ucEnabled = section->GetOrAddBool("enabled", false);
    (void)section->GetOrAddBool("debug", false);
    m_uc3D = section->GetOrAddBool("3D", true);
    m_sSoundType = section->GetOrAddString("SoundType", "");
    m_ucFrameCalled = section->GetOrAddBool("FrameCalled", true);
    // A property loaded as disabled gets no source here, so without an earlier one a later
    // SetEnabled(true) leaves it off.
    if (!m_ucEnabled)
        return;
    CSndEngine* engine = GetSoundEngine();
    CVoskRCPtr<CSndSource> source;
    if (engine)
        source = engine->CreateSource(m_sSoundType.GetChars(), m_uc3D != 0, 0);
    // Without an engine this stores null: the enabled flag stays set, but IsActive reports false.
    m_spSource = source;
}

void CVoskSoundProperty::Start()
{
    if (m_ucEnabled && m_ucFrameCalled && m_spSource.IsValid())
        m_spSource->Play(true);
}

void CVoskSoundProperty::SetPosition(const float* point)
{
    if (m_ucEnabled && m_uc3D && m_spSource.IsValid())
        m_spSource->SetPosition(point);
}

void CVoskSoundProperty::SetVelocity(const float* vector)
{
    if (m_ucEnabled && m_uc3D && m_spSource.IsValid())
        m_spSource->SetVelocity(vector);
}

void CVoskSoundProperty::SetEnabled(bool on)
{
    if (on) {
        if (m_spSource.IsValid()) {
            m_spSource->Play(true);
            m_ucEnabled = 1;
        } else {
            m_ucEnabled = 0;
        }
        return;
    }
    if (m_spSource.IsValid())
        m_spSource->Stop();
    m_ucEnabled = 0;
}

bool CVoskSoundProperty::IsActive() const { return m_ucEnabled && m_spSource.IsValid() && m_ucFrameCalled; }

namespace {

// The parents waiting for their bounds while a scope is open, in the order
// of their first removal.
struct SPendingBounds {
    std::uint32_t m_uiDepth = 0;
    // Counted references keep each parent alive until its update, which also keeps the raw
    // pointers in m_kListed valid.
    std::vector<NiPointer<NiNode>> m_kParents;
    std::unordered_set<const NiNode*> m_kListed;
};

thread_local SPendingBounds t_kPendingBounds;

// A large unanimated node keeps its bound: refreshing it for each of many
// removed children would cost a whole walk each time.
void UpdateParentBound(NiNode* parent)
{
    if (!VoskIsLargeUnanimatedNode(parent))
        parent->Update(-1.0f, true);
}

} // namespace

CVoskRemovedGraphicsBounds::CVoskRemovedGraphicsBounds() { ++t_kPendingBounds.m_uiDepth; }

CVoskRemovedGraphicsBounds::~CVoskRemovedGraphicsBounds()
{
    if (--t_kPendingBounds.m_uiDepth > 0)
        return;
    std::vector<NiPointer<NiNode>> parents;
    // Takes the list over, so the thread's state is already empty while the updates run.
    parents.swap(t_kPendingBounds.m_kParents);
    t_kPendingBounds.m_kListed.clear();
    for (const NiPointer<NiNode>& parent : parents)
        UpdateParentBound(parent);
}

void CVoskNiObjectIteratorRemoveGraphics::Visit(NiAVObject* object, bool& descend)
{
    NiNode* node = NiDynamicCast<NiNode>(object);
    if (!node) {
        descend = true;
        m_bFirstNode = false;
        return;
    }
    const bool remove = GetNodeSettings(node)->GetBool("Physics", "RemoveGraphics", m_bDefault);
    if (remove) {
        // Set even when the root has no parent to be detached from, so the caller learns that the
        // root asked for removal.
        if (m_bFirstNode)
            m_bRootRemoved = true;
        if (NiNode* parent = node->GetParent()) {
            // The parent may hold the last reference, so this one keeps the node alive through the
            // detach.
            NiPointer<NiNode> hold(node);
            parent->DetachChild(node);
            if (t_kPendingBounds.m_uiDepth == 0)
                UpdateParentBound(parent);
            else if (t_kPendingBounds.m_kListed.insert(parent).second)
                t_kPendingBounds.m_kParents.emplace_back(parent);
        }
        // The whole subtree left with the node, so the settings of its children are not consulted.
        descend = false;
    } else {
        descend = true;
    }
    m_bFirstNode = false;
}

bool VoskRemoveGraphics(NiAVObject* node, bool defaultRemove)
{
    if (!node)
        return false;
    CVoskNiObjectIteratorRemoveGraphics pass(defaultRemove);
    pass.Traverse(node);
    return pass.m_bRootRemoved;
}
