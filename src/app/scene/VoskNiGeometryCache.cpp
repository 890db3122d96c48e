// Geometry cache.
#include "app/scene/VoskNiGeometryCache.h"

#include "app/scene/VoskNiObjectIterator.h"
#include "app/scene/VoskNiSceneUtils.h"
#include "engine/core/NiStream.h"
#include "engine/scene/NiNode.h"
#include "foundation/VoskCompare.h"

#include <cstring>

// Hands out copies of nodes from scene files, reading and optimising a file's node once and
// cloning it after that. Get looks for an entry by file name, object name and variant; on a miss
// it loads the node, through a kept stream or a temporary one, stores it as the master and then
// clones it like a hit. An uncached cache skips the entries and loads anew for every request. Kept
// streams are owned by raw pointer and live until the cache is destroyed.
const char VOSK_ROOT_OBJECT_NAME[] = "VOSK_ROOT_OBJECT_NAME";

namespace {

bool SameText(const VoskString& a, const char* b)
{
    return VoskCompareText(a.GetChars(), b ? b : "", 0) == 0;
}

// Object names ignore case, except that the root-object name matches only
// itself.
bool SameObjectName(const VoskString& a, const char* b)
{
    // The root name is compared byte for byte, so a lower-case spelling is an ordinary object
    // name. If either side is the root name, both must be.
    const bool rootA = std::strcmp(a.GetChars(), VOSK_ROOT_OBJECT_NAME) == 0;
    const bool rootB = std::strcmp(b, VOSK_ROOT_OBJECT_NAME) == 0;
    return rootA || rootB ? rootA == rootB : SameText(a, b);
}

// The first top-level object of a scene file; null when it cannot be read.
NiPointer<NiObject> LoadFirstSceneObject(const char* fileName)
{
    NiStream stream;
    if (!stream.Load(fileName) || stream.GetObjectCount() == 0)
        return nullptr;
    // The returned smart pointer takes its reference before the local stream goes, so the object
    // outlives it.
    return stream.GetObjectAt(0);
}

} // namespace

CVoskNiGeometryCacheEntry::CVoskNiGeometryCacheEntry(const char* fileName, const char* objectName,
                                                     const char* variant, NiNode* node)
    : m_sFileName(fileName), m_sObjectName(objectName), m_sVariant(variant), m_spNode(node)
{
}

CVoskNiGeometryCacheEntry::~CVoskNiGeometryCacheEntry() = default;

CVoskNiGeometryCache::CVoskNiGeometryCache(const char* ownerName, bool keepStreams, bool uncached)
    : m_sOwnerName(ownerName), m_ucKeepStreams(keepStreams ? 1 : 0), m_ucUncached(uncached ? 1 : 0)
{
}

CVoskNiGeometryCache::~CVoskNiGeometryCache()
{
    m_kEntries.RemoveAll(true);
    // KeptStream holds a bare pointer, so removing the array elements alone would leak the
    // streams.
    for (KeptStream& kept : m_kKeptStreams)
        delete kept.m_pkStream;
    m_kKeptStreams.RemoveAll(true);
}

NiObject* CVoskNiGeometryCache::FindNamedObject(NiObject* object, const char* name)
{
    if (!object || !name)
        return nullptr;
    if (std::strcmp(name, VOSK_ROOT_OBJECT_NAME) == 0)
        return object;
    return FindObjectByNameFrom(object, name, 0);
}

NiPointer<NiNode> CVoskNiGeometryCache::CloneEntry(const CVoskNiGeometryCacheEntry& entry)
{
    return CloneNode(entry.m_spNode);
}

// Finds or opens the stream for the file and returns a bare pointer into its first object, held by
// the kept stream.
NiObject* CVoskNiGeometryCache::GetFromKeptStream(const char* fileName, const char* objectName)
{
    NiStream* stream = nullptr;
    for (KeptStream& kept : m_kKeptStreams) {
        if (SameText(kept.m_sFileName, fileName)) {
            stream = kept.m_pkStream;
            break;
        }
    }
    if (!stream) {
        stream = new NiStream;
        // The stream is stored before loading and stays whatever Load returns. A file is therefore
        // read once; if that left no objects, later requests for it also get null without another
        // read.
        if (!m_kKeptStreams.Add(KeptStream{stream, VoskString(fileName)})) {
            delete stream;
            return nullptr;
        }
        stream->Load(fileName);
    }
    if (stream->GetObjectCount() == 0)
        return nullptr;
    return FindNamedObject(stream->GetObjectAt(0), objectName);
}

bool CVoskNiGeometryCache::Get(const char* fileName, NiNode* parent, const char* objectName,
                               NiPointer<NiNode>& out, const char* variant, bool optimize)
{
    if (!fileName || !objectName)
        return false;
    if (!variant)
        variant = "";
    // No entry is searched or made, and variant plays no part. LoadObjectFromNif already attaches
    // and updates the node.
    if (m_ucUncached) {
        NiPointer<NiNode> node;
        if (!LoadObjectFromNif(fileName, parent, objectName, node))
            return false;
        if (optimize)
            OptimizeTriShapes(node, 0);
        out = node;
        return true;
    }

    CVoskNiGeometryCacheEntry* entry = nullptr;
    for (CVoskRCPtr<CVoskNiGeometryCacheEntry>& e : m_kEntries) {
        // Optimize is not part of the key: the request that creates the entry decides whether its
        // master is optimised.
        if (SameText(e->m_sFileName, fileName) && SameObjectName(e->m_sObjectName, objectName) &&
            SameText(e->m_sVariant, variant)) {
            entry = e.Get();
            break;
        }
    }
    if (!entry) {
        // Keeps the loaded tree alive until the new entry holds its own reference to the found
        // node; found itself is a bare pointer.
        NiPointer<NiObject> top;
        NiObject* found = nullptr;
        if (m_ucKeepStreams) {
            found = GetFromKeptStream(fileName, objectName);
        } else {
            top = LoadFirstSceneObject(fileName);
            found = FindNamedObject(top, objectName);
        }
        NiNode* node = NiDynamicCast<NiNode>(found);
        if (!node)
            return false;
        // Done on the master before it is stored, so every later clone gets the result without
        // repeating the work.
        if (optimize)
            OptimizeTriShapes(node, 0);
        CVoskRCPtr<CVoskNiGeometryCacheEntry> made =
            new CVoskNiGeometryCacheEntry(fileName, objectName, variant, node);
        if (!m_kEntries.Add(made))
            return false;
        entry = made.Get();
    }

    NiPointer<NiNode> copy = CloneEntry(*entry);
    if (!copy)
        return false;
    // Attached before the updates, so that they run with the copy in its final place under the
    // parent.
    if (parent)
        parent->AttachChild(copy);
    copy->UpdateEffectState();
    copy->UpdatePropertyState();
    copy->Update(0.0f, true);
    out = copy;
    return true;
}

void CVoskNiGeometryCache::CopyEntriesFrom(const CVoskNiGeometryCache& other)
{
    // Copying from itself would append to the array being walked.
    if (&other == this)
        return;
    for (const CVoskRCPtr<CVoskNiGeometryCacheEntry>& e : other.m_kEntries) {
        NiPointer<NiNode> node = CloneNode(e->m_spNode);
        // Keys already present are not checked. Get stops at the first match, so an older entry
        // here wins over a copied one with the same key.
        m_kEntries.Add(CVoskRCPtr<CVoskNiGeometryCacheEntry>(new CVoskNiGeometryCacheEntry(
            e->m_sFileName.GetChars(), e->m_sObjectName.GetChars(), e->m_sVariant.GetChars(), node)));
    }
}
