// Link resolution after a load: links handed to the objects that own them,
// and the lifetime checks that keep a scene's objects and chains sound.
#include "engine/core/NiBinaryStream.h"
#include "engine/core/NiFile.h"
#include "engine/core/NiObjectNET.h"
#include "engine/core/NiPath.h"
#include "engine/core/NiStream.h"
#include "engine/core/NiStreamInternal.h"
#include "engine/core/NiStreamOptions.h"
#include "engine/core/NiSystem.h"
#include "engine/core/NiTextureFileMap.h"
#include "engine/core/NiTexturePrecache.h"
#include "engine/scene/NiTimeController.h"
#include "engine/texture/NiTexture.h"
#include "foundation/VoskLoadReport.h"
#include "foundation/VoskString.h"
#include "foundation/VoskThreadCheck.h"

#include <cstdlib>
#include <vector>

using namespace nistream;

NiObject* NiStream::GetNextLinkedObject() { return GetNextLinkedObject(nullptr); }

NiObject* NiStream::GetNextLinkedObject(const NiTypeRecord* expected)
{
    NiObject* target = TakeLinkedObject(expected, false);
    if (target && m_uiCurrent < m_kObjects.GetSize()) {
        m_kCountedLinks.Add(m_uiCurrent);
        m_kCountedLinks.Add(m_kLinkIDs[m_uiLinkIDIndex - 1]);
    }
    return target;
}

NiObject* NiStream::GetNextOwnedObject(const NiTypeRecord* expected)
{
    return TakeLinkedObject(expected, true);
}

NiObject* NiStream::GetNextChildObject(const NiTypeRecord* expected)
{
    return TakeLinkedObject(expected, true, true);
}

NiObject* NiStream::GetNextPlainLinkedObject(const NiTypeRecord* expected)
{
    const unsigned int at = m_uiLinkIDIndex;
    NiObject* target = TakeLinkedObject(expected, false);
    if (target) {
        m_kPlainLinks.Add(m_uiCurrent);
        m_kPlainLinks.Add(m_kLinkIDs[at]);
    }
    return target;
}

NiObject* NiStream::GetNextChainHead(const NiTypeRecord* expected, const NiTypeRecord* chain)
{
    const unsigned int at = m_uiLinkIDIndex;
    NiObject* target = TakeLinkedObject(expected, false);
    if (target) {
        m_kChainLinks.Add(m_uiCurrent);
        m_kChainLinks.Add(m_kLinkIDs[at]);
        m_kChainTypes.Add(chain);
    }
    return target;
}

void NiStream::DeferLink(void* slot, NiObject* target, void (*set)(void*, NiObject*))
{
    // Only a link just taken during link resolution: its id is the last one.
    if (m_uiCurrent >= m_kObjects.GetSize()) {
        Fail(ERROR_BAD_RECORD, "deferred link taken outside link resolution");
        return;
    }
    m_kDeferredLinks.Add({m_uiCurrent, m_kLinkIDs[m_uiLinkIDIndex - 1], slot, target, set});
}

unsigned int NiStream::TakeLinkIDCount()
{
    if (m_uiLinkIDCountIndex >= m_kLinkIDCounts.GetSize()) {
        Fail(ERROR_BAD_RECORD, "object %u takes more link counts than its record holds", m_uiCurrent);
        return 0;
    }
    unsigned int count = m_kLinkIDCounts[m_uiLinkIDCountIndex++];
    return m_bFailed ? 0 : count;
}

unsigned int NiStream::FindSet(unsigned int index)
{
    while (m_puiOwnerSet[index] != index) {
        m_puiOwnerSet[index] = m_puiOwnerSet[m_puiOwnerSet[index]];
        index = m_puiOwnerSet[index];
    }
    return index;
}

NiObject* NiStream::TakeLinkedObject(const NiTypeRecord* expected, bool owned, bool nests)
{
    if (m_uiLinkIDIndex >= m_kLinkIDs.GetSize()) {
        Fail(ERROR_BAD_RECORD, "object %u takes more links than its record holds", m_uiCurrent);
        return nullptr;
    }
    unsigned int id = m_kLinkIDs[m_uiLinkIDIndex++];
    if (m_bFailed || id == NULL_LINK_ID)
        return nullptr;
    unsigned int count = m_kObjects.GetSize();
    if (id >= count) {
        Fail(ERROR_BAD_LINK, "object %u links to object %u of %u", m_uiCurrent, id, count);
        return nullptr;
    }
    NiObject* target = m_kObjects.GetAt(id);
    if (expected && !target->DerivesFrom(expected)) {
        Fail(ERROR_BAD_LINK, "object %u links to object %u of class %s where %s is expected", m_uiCurrent, id,
             target->GetTypeRecord()->m_pcName, expected->m_pcName);
        return nullptr;
    }
    if (owned) {
        if (m_uiCurrent >= count || count > m_uiOwnerCapacity) {
            Fail(ERROR_BAD_RECORD, "owned link taken outside link resolution");
            return nullptr;
        }
        if (m_puiOwner[id] != NULL_LINK_ID) {
            Fail(ERROR_BAD_GRAPH, "object %u links to object %u, which has an owner already", m_uiCurrent,
                 id);
            return nullptr;
        }
        // The target heads its own tree; it must not be the root above the owner.
        unsigned int ownerSet = FindSet(m_uiCurrent);
        unsigned int targetSet = FindSet(id);
        if (ownerSet == targetSet) {
            Fail(ERROR_BAD_GRAPH, "object %u links to object %u, which owns it", m_uiCurrent, id);
            return nullptr;
        }
        m_puiOwner[id] = m_uiCurrent;
        if (nests)
            m_pucTop[id] |= NESTED;
        m_puiOwnerSet[targetSet] = ownerSet;
    }
    return target;
}

void NiStream::AllocateOwnerTables(unsigned int objectCount)
{
    if (m_uiOwnerCapacity < objectCount) {
        delete[] m_puiOwnerSet;
        delete[] m_puiOwner;
        delete[] m_puiScratch;
        delete[] m_pucTop;
        m_puiOwnerSet = new unsigned int[objectCount];
        m_puiOwner = new unsigned int[objectCount];
        m_puiScratch = new unsigned int[objectCount];
        m_pucTop = new unsigned char[objectCount];
        m_uiOwnerCapacity = objectCount;
    }
    for (unsigned int i = 0; i < objectCount; ++i) {
        m_puiOwnerSet[i] = i;
        m_puiOwner[i] = NULL_LINK_ID;
        m_pucTop[i] = 0;
    }
}

bool NiStream::CheckLinkLifetimes(unsigned int objectCount)
{
    // Tree depth of each object (1 for a forest root, 0 while unknown): a
    // child is one level below its owner, other owned objects (extra-data
    // and controller chains) on their owner's level. Each object's root
    // replaces its union-find entry, whose work is done.
    unsigned int* depth = m_puiScratch;
    for (unsigned int i = 0; i < objectCount; ++i)
        depth[i] = 0;
    NiTValueArray<unsigned int> path;
    for (unsigned int i = 0; i < objectCount; ++i) {
        if (depth[i])
            continue;
        path.RemoveAll();
        unsigned int at = i;
        while (at != NULL_LINK_ID && !depth[at]) {
            path.Add(at);
            at = m_puiOwner[at];
        }
        unsigned int level = at == NULL_LINK_ID ? 0 : depth[at];
        const unsigned int root = at == NULL_LINK_ID ? path[path.GetSize() - 1] : m_puiOwnerSet[at];
        for (unsigned int k = path.GetSize(); k-- > 0;) {
            const unsigned int object = path[k];
            if (m_puiOwner[object] == NULL_LINK_ID || (m_pucTop[object] & NESTED))
                ++level;
            depth[object] = level;
            m_puiOwnerSet[object] = root;
            if (level > MAX_TREE_DEPTH) {
                Fail(ERROR_BAD_GRAPH, "object %u lies %u levels deep (at most %u)", object, level,
                     MAX_TREE_DEPTH);
                return false;
            }
        }
    }

    // A chain of controllers belongs to the object that heads it, which takes
    // the chain apart when it goes; a chain without one could close a counted
    // loop (through a manager and its sequence) that nothing ever breaks. The
    // engine never keeps such a chain, so no save of its own writes one.
    for (unsigned int i = 0; i < objectCount; ++i) {
        const unsigned int owner = m_puiOwner[i];
        if (owner != NULL_LINK_ID && m_puiOwner[owner] == NULL_LINK_ID &&
            GetRecordObject(owner)->DerivesFrom(&NiTimeController::ms_kTypeRecord)) {
            Fail(ERROR_BAD_GRAPH, "controller %u chains controller %u but heads no object's chain", owner, i);
            return false;
        }
    }

    // Plain links must reach objects the file keeps after the load.
    for (unsigned int k = 0; k + 1 < m_kPlainLinks.GetSize(); k += 2) {
        const unsigned int from = m_kPlainLinks[k];
        const unsigned int to = m_kPlainLinks[k + 1];
        if (!(m_pucTop[m_puiOwnerSet[to]] & TOP_LEVEL)) {
            Fail(
                ERROR_BAD_LINK,
                "object %u links to object %u, which is neither top-level nor owned below a top-level object",
                from, to);
            return false;
        }
    }

    // Chain heads: the nearest owner above the object outside the chain,
    // remembered per chain member so long chains are walked once.
    constexpr unsigned int UNKNOWN = NULL_LINK_ID - 1;
    unsigned int* heads = m_puiScratch;
    const NiTypeRecord* headsType = nullptr;
    for (unsigned int k = 0; k < m_kChainTypes.GetSize(); ++k) {
        const unsigned int from = m_kChainLinks[2 * k];
        const unsigned int to = m_kChainLinks[2 * k + 1];
        const NiTypeRecord* type = m_kChainTypes[k];
        if (type != headsType) {
            for (unsigned int i = 0; i < objectCount; ++i)
                heads[i] = UNKNOWN;
            headsType = type;
        }
        path.RemoveAll();
        unsigned int at = m_puiOwner[from];
        while (at != NULL_LINK_ID && heads[at] == UNKNOWN && GetRecordObject(at)->DerivesFrom(type)) {
            path.Add(at);
            at = m_puiOwner[at];
        }
        const unsigned int head = at == NULL_LINK_ID ? NULL_LINK_ID : (heads[at] != UNKNOWN ? heads[at] : at);
        for (unsigned int p = 0; p < path.GetSize(); ++p)
            heads[path[p]] = head;
        if (head == NULL_LINK_ID) {
            Fail(ERROR_BAD_LINK, "object %u links to object %u, which does not own it", from, to);
            return false;
        }
        if (head != to) {
            Fail(ERROR_BAD_LINK, "object %u links to object %u where its owner %u is expected", from, to,
                 head);
            return false;
        }
    }
    return true;
}

void NiStream::MarkKeptObjects(unsigned int objectCount)
{
    // Edges grouped by their object (counting sort): owned links from the
    // owner tables, then counted and deferred links.
    const unsigned int counted = m_kCountedLinks.GetSize() / 2;
    const unsigned int deferred = m_kDeferredLinks.GetSize();
    std::vector<unsigned int> first(objectCount + 1, 0);
    auto each = [&](auto&& edge) {
        for (unsigned int i = 0; i < objectCount; ++i) {
            if (m_puiOwner[i] != NULL_LINK_ID)
                edge(m_puiOwner[i], i);
        }
        for (unsigned int k = 0; k < counted; ++k)
            edge(m_kCountedLinks[2 * k], m_kCountedLinks[2 * k + 1]);
        for (unsigned int k = 0; k < deferred; ++k)
            edge(m_kDeferredLinks[k].m_uiObject, m_kDeferredLinks[k].m_uiTarget);
    };
    each([&](unsigned int from, unsigned int) { ++first[from + 1]; });
    for (unsigned int i = 0; i < objectCount; ++i)
        first[i + 1] += first[i];
    std::vector<unsigned int> targets(first[objectCount]);
    std::vector<unsigned int> fill(first.begin(), first.end() - 1);
    each([&](unsigned int from, unsigned int to) { targets[fill[from]++] = to; });

    std::vector<unsigned int> pending;
    for (unsigned int i = 0; i < objectCount; ++i) {
        if (m_pucTop[i] & TOP_LEVEL) {
            m_pucTop[i] |= KEPT;
            pending.push_back(i);
        }
    }
    while (!pending.empty()) {
        const unsigned int at = pending.back();
        pending.pop_back();
        for (unsigned int e = first[at]; e < first[at + 1]; ++e) {
            if (!(m_pucTop[targets[e]] & KEPT)) {
                m_pucTop[targets[e]] |= KEPT;
                pending.push_back(targets[e]);
            }
        }
    }
}

void NiStream::CutControllerChains(unsigned int objectCount, bool all)
{
    // Counted links close loops only through controller chains (a flip-book
    // of the texture whose chain holds it, a sequence naming a controller
    // ahead of its own manager) and through camera scenes, which are deferred.
    // Objects the load lets go take their chains apart link by link, as their
    // destructors would have done: a controller of such a chain that the file
    // keeps (top-level, or held by a sequence) must not keep the rest of the
    // chain, which may lead back to it through a manager and its sequence.
    // A replaced entry's own object is cut, never the object it stands for.
    auto cut = [&](unsigned int i) { return all || !(m_pucTop[i] & KEPT); };
    for (unsigned int i = 0; i < objectCount; ++i) {
        if (!cut(i))
            continue;
        NiObject* object = GetRecordObject(i);
        if (auto* net = NiDynamicCast<NiObjectNET>(object))
            net->CutControllerChain();
        if (auto* controller = NiDynamicCast<NiTimeController>(object))
            controller->SetNext(nullptr);
    }
}
