// Effect state: ordered effect lists, copying and the shared last state.
#include "engine/scene/NiDynamicEffectState.h"

#include "engine/scene/NiDynamicEffect.h"
#include "foundation/VoskMem.h"

#include <new>

// Sorts dynamic effects into singly linked lists ordered by index, which lets insertion spot
// duplicates and removal stop early. AddEffect chooses the list and goes through Insert;
// RemoveEffect goes through Remove and the copy constructor through CopyList. Effects are held as
// plain pointers without counting a reference, so an effect has to be taken out before it is
// destroyed, or later walks would read its index through a dead pointer. Apart from the lists, one
// counted static state is exchanged through SetLastState and let go at exit.
NiDynamicEffectState* NiDynamicEffectState::ms_pkLastState = nullptr;

namespace {

// Releases the shared last state at exit.
struct LastStateRelease {
    // With constinit this makes the object constant-initialised, so no start-up code runs for it;
    // its only work is in the destructor.
    constexpr LastStateRelease() = default;
    ~LastStateRelease() { NiDynamicEffectState::ReleaseLastState(); }
};
constinit LastStateRelease s_kLastStateRelease;

NiDynamicEffectState::ListNode* NewNode(NiDynamicEffectState::ListNode* next, NiDynamicEffect* effect)
{
    void* memory = VoskMem::AllocSized(sizeof(NiDynamicEffectState::ListNode));
    if (!memory)
        return nullptr;
    return new (memory) NiDynamicEffectState::ListNode{next, effect};
}

void FreeNode(NiDynamicEffectState::ListNode* node)
{
    // The size has to match the one given to AllocSized. A node is just two pointers, so no
    // destructor call is needed first.
    VoskMem::FreeSized(node, sizeof(NiDynamicEffectState::ListNode));
}

// Effect indices compare as signed values.
int Key(const NiDynamicEffect* effect) { return static_cast<int>(effect->GetIndex()); }

} // namespace

NiDynamicEffectState::NiDynamicEffectState()
    : m_bHasTextureEffects(false), m_pkLights(nullptr), m_pkProjLights(nullptr), m_pkProjShadows(nullptr),
      m_pkEnvMaps(nullptr), m_pkEnvMap(nullptr), m_pkFogMap(nullptr)
{
}

// The base is default-constructed instead of copied, so the new state does not take over the
// other's reference count.
NiDynamicEffectState::NiDynamicEffectState(const NiDynamicEffectState& other)
    : NiRefObject(), m_bHasTextureEffects(other.m_bHasTextureEffects), m_pkLights(CopyList(other.m_pkLights)),
      m_pkProjLights(CopyList(other.m_pkProjLights)), m_pkProjShadows(CopyList(other.m_pkProjShadows)),
      m_pkEnvMaps(CopyList(other.m_pkEnvMaps)), m_pkEnvMap(other.m_pkEnvMap), m_pkFogMap(other.m_pkFogMap)
{
}

NiDynamicEffectState::~NiDynamicEffectState()
{
    FreeList(m_pkLights);
    FreeList(m_pkProjLights);
    FreeList(m_pkProjShadows);
    FreeList(m_pkEnvMaps);
}

// Walks by the address of the link, so putting a node at the head needs no special case. With keys
// 2, 5, 9, inserting 7 stops at the link inside node 5 and the new node points on to 9; inserting
// 5 changes nothing. If no node can be allocated, the list stays as it was.
void NiDynamicEffectState::Insert(ListNode*& head, NiDynamicEffect* effect)
{
    int key = Key(effect);
    ListNode** link = &head;
    while (*link && Key((*link)->m_pkEffect) < key)
        link = &(*link)->m_pkNext;
    if (*link && Key((*link)->m_pkEffect) == key)
        return; // listed already
    if (ListNode* node = NewNode(*link, effect))
        *link = node;
}

void NiDynamicEffectState::Remove(ListNode*& head, NiDynamicEffect* effect)
{
    int key = Key(effect);
    for (ListNode** link = &head; *link; link = &(*link)->m_pkNext) {
        int nodeKey = Key((*link)->m_pkEffect);
        // Keys ascend, so a larger one proves the effect is not listed: looking for 7 in 2, 5, 9
        // ends at 9.
        if (nodeKey > key)
            return;
        if (nodeKey == key) {
            ListNode* node = *link;
            *link = node->m_pkNext;
            FreeNode(node);
            return;
        }
    }
}

NiDynamicEffectState::ListNode* NiDynamicEffectState::CopyList(const ListNode* head)
{
    ListNode* copy = nullptr;
    // Appending at the tail keeps the source order, so the copy is sorted without comparing keys.
    // A failed allocation ends the copy with the nodes made so far.
    ListNode** tail = &copy;
    for (const ListNode* node = head; node; node = node->m_pkNext) {
        ListNode* next = NewNode(nullptr, node->m_pkEffect);
        if (!next)
            break;
        *tail = next;
        tail = &next->m_pkNext;
    }
    return copy;
}

void NiDynamicEffectState::FreeList(ListNode*& head)
{
    while (head) {
        ListNode* node = head;
        // The next pointer has to be read before the node is freed. The head ends up null, so a
        // second call does nothing.
        head = node->m_pkNext;
        FreeNode(node);
    }
}

void NiDynamicEffectState::AddEffect(NiDynamicEffect* effect)
{
    if (!effect)
        return;
    if (effect->IsLight()) {
        Insert(m_pkLights, effect);
        return;
    }
    switch (effect->GetTextureMode()) {
    case NiDynamicEffect::PROJECTED_LIGHT:
        Insert(m_pkProjLights, effect);
        break;
    case NiDynamicEffect::PROJECTED_SHADOW:
        Insert(m_pkProjShadows, effect);
        break;
    case NiDynamicEffect::ENVIRONMENT_MAP:
        Insert(m_pkEnvMaps, effect);
        m_pkEnvMap = effect;
        break;
    case NiDynamicEffect::FOG_MAP:
        m_pkFogMap = effect;
        break;
    default:
        break;
    }
    m_bHasTextureEffects = true;
}

void NiDynamicEffectState::RemoveEffect(NiDynamicEffect* effect)
{
    if (!effect)
        return;
    if (effect->IsLight()) {
        Remove(m_pkLights, effect);
    } else {
        // A texture effect leaves whichever group holds it: during its own
        // destruction its texture mode can no longer be asked. Keys are
        // unique per effect, so the other groups lose nothing.
        Remove(m_pkProjLights, effect);
        Remove(m_pkProjShadows, effect);
        Remove(m_pkEnvMaps, effect);
        if (m_pkEnvMap == effect)
            m_pkEnvMap = nullptr;
        if (m_pkFogMap == effect)
            m_pkFogMap = nullptr;
    }
    // The flag follows the groups after any removal, a light's included.
    m_bHasTextureEffects = m_pkProjLights || m_pkProjShadows || m_pkEnvMaps || m_pkFogMap;
}

namespace {
bool SameList(const NiDynamicEffectState::ListNode* a, const NiDynamicEffectState::ListNode* b)
{
    for (; a && b; a = a->m_pkNext, b = b->m_pkNext) {
        if (a->m_pkEffect != b->m_pkEffect)
            return false;
    }
    // Both lists must run out together; otherwise one is only the beginning of the other, as with
    // A, B against A.
    return !a && !b;
}
} // namespace

bool NiDynamicEffectState::Matches(const NiDynamicEffectState* other) const
{
    if (!other)
        return false;
    // The two single pointers are compared first, which can spare the list walks. Effects match by
    // address, not by index.
    return m_pkEnvMap == other->m_pkEnvMap && m_pkFogMap == other->m_pkFogMap &&
           SameList(m_pkLights, other->m_pkLights) && SameList(m_pkProjLights, other->m_pkProjLights) &&
           SameList(m_pkProjShadows, other->m_pkProjShadows) && SameList(m_pkEnvMaps, other->m_pkEnvMaps);
}

void NiDynamicEffectState::SetLastState(NiDynamicEffectState* state)
{
    // The new state is counted before the old one is released, so setting the current state again
    // cannot drop its count to zero in between.
    if (state)
        state->IncRefCount();
    NiDynamicEffectState* old = ms_pkLastState;
    ms_pkLastState = state;
    if (old)
        old->DecRefCount();
}
