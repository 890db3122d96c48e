// Scene-file loading and saving, the class-name registry and load progress.
#include "engine/core/NiStream.h"
#include "engine/core/NiBinaryStream.h"
#include "engine/core/NiFile.h"
#include "engine/core/NiObjectNET.h"
#include "engine/core/NiPath.h"
#include "engine/core/NiStreamOptions.h"
#include "engine/core/NiSystem.h"
#include "engine/core/NiTextureFileMap.h"
#include "engine/core/NiTexturePrecache.h"
#include "engine/scene/NiTimeController.h"
#include "engine/texture/NiTexture.h"
#include "foundation/VoskLoadReport.h"
#include "foundation/VoskString.h"
#include "foundation/VoskThreadCheck.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <vector>

namespace {

// The header line every scene file starts with, and the one this engine writes.
constexpr char kHeaderPrefix[] = "Nimbus File Format";
constexpr char kHeaderLine[] = "Nimbus File Format, Version 4.2.2.0\n";

unsigned int s_uiLastError = NiStream::ERROR_NONE;
char s_acLastError[1024] = "";

const unsigned int s_uiLowestVersion = NiStream::ParseVersion("3.3.0.11");
const unsigned int s_uiHighestVersion = NiStream::ParseVersion("4.2.2.0");

int s_iProgressSteps = -1;
NiStream::ProgressCallback s_pfnProgress = nullptr;
unsigned int s_uiProgressSuppression = 0;
NiStream::ObjectHook s_pfnOldFileHook = nullptr;

// The class-name registry, created on first use and deleted at exit.
using ClassRegistry = NiTStringMap<NiStream::CreateFunction>;

struct ProcessMaps {
    ClassRegistry* registry = nullptr;
    ~ProcessMaps()
    {
        delete registry;
        registry = nullptr;
    }
};
ProcessMaps s_kMaps;

void SetLastErrorV(unsigned int code, const char* format, va_list args)
{
    s_uiLastError = code;
    std::vsnprintf(s_acLastError, sizeof(s_acLastError), format, args);
}

void SetLastError(unsigned int code, const char* format, ...) __attribute__((format(printf, 2, 3)));
void SetLastError(unsigned int code, const char* format, ...)
{
    va_list args;
    va_start(args, format);
    SetLastErrorV(code, format, args);
    va_end(args);
}

// Makes the stream the active one while its load runs; loads may nest (a
// texture stored as a scene file, read while another file finishes loading).
class ActiveStreamScope {
public:
    ActiveStreamScope(NiStream*& active, NiStream* stream) : m_rpActive(active), m_pOuter(active)
    {
        active = stream;
    }
    ~ActiveStreamScope() { m_rpActive = m_pOuter; }

private:
    NiStream*& m_rpActive;
    NiStream* m_pOuter;
};

} // namespace

NiStream* NiStream::ms_pkActive = nullptr;

NiStream::NiStream()
    : m_uiFileVersion(0), m_pcFileName(nullptr), m_kObjects(1024, 1024), m_pkInput(nullptr),
      m_pkOutput(nullptr), m_kTopObjects(1, 1), m_uiLinkIDIndex(0), m_uiLinkIDCountIndex(0),
      m_kReplacedObjects(0, 64), m_uiCurrent(NULL_LINK_ID), m_pcCurrentClass(nullptr), m_bFailed(false),
      m_puiOwnerSet(nullptr), m_puiOwner(nullptr), m_puiScratch(nullptr), m_pucTop(nullptr),
      m_uiOwnerCapacity(0)
{
    s_uiLastError = ERROR_NONE;
    s_acLastError[0] = 0;
}

NiStream::~NiStream()
{
    m_kObjects.RemoveAll();
    m_kReplacedObjects.RemoveAll();
    m_kTopObjects.RemoveAll();
    delete[] m_puiOwnerSet;
    delete[] m_puiOwner;
    delete[] m_puiScratch;
    delete[] m_pucTop;
    delete[] m_pcFileName;
}

// ---------------------------------------------------------------------------
// Errors, registry, versions

unsigned int NiStream::GetLastError() { return s_uiLastError; }

const char* NiStream::GetLastErrorMessage() { return s_acLastError; }

void NiStream::Fail(unsigned int code, const char* format, ...)
{
    if (m_bFailed)
        return;
    m_bFailed = true;
    va_list args;
    va_start(args, format);
    SetLastErrorV(code, format, args);
    va_end(args);
}

int NiStream::RegisterLoader(const char* className, CreateFunction create)
{
    VOSK_ASSERT_MAIN_THREAD();
    if (!s_kMaps.registry)
        s_kMaps.registry = new ClassRegistry(37, false, ClassRegistry::EXACT);
    s_kMaps.registry->SetAt(className, create);
    return 0;
}

NiStream::CreateFunction NiStream::FindLoader(const char* className)
{
    CreateFunction create = nullptr;
    if (s_kMaps.registry && className)
        s_kMaps.registry->GetAt(className, create);
    return create;
}

unsigned int NiStream::GetLoaderNames(const char** names, unsigned int capacity)
{
    unsigned int count = 0;
    if (!s_kMaps.registry)
        return 0;
    NiTMapIterator pos = s_kMaps.registry->GetFirstPos();
    while (pos) {
        const char* name = nullptr;
        CreateFunction create = nullptr;
        s_kMaps.registry->GetNext(pos, name, create);
        if (count < capacity)
            names[count] = name;
        ++count;
    }
    return count;
}

unsigned int NiStream::ParseVersion(const char* text)
{
    if (!text || !*text)
        return 0;
    unsigned int version = 0;
    int shift = 24;
    const char* part = text;
    while (shift >= 0) {
        version |= static_cast<unsigned int>(std::atoi(part)) << shift;
        shift -= 8;
        part = std::strchr(part, '.');
        if (!part)
            break;
        ++part;
    }
    return version;
}

unsigned int NiStream::GetLowestVersion() { return s_uiLowestVersion; }

unsigned int NiStream::GetHighestVersion() { return s_uiHighestVersion; }

// ---------------------------------------------------------------------------
// Loading

bool NiStream::Load(const char* fileName)
{
    // Textures the file names are precached together after the load, not
    // one by one while it reads.
    const bool precache = NiTexture::GetPrecache();
    NiTexture::SetPrecache(false);

    char* name = NiCopyText(fileName);
    delete[] m_pcFileName;
    m_pcFileName = name;

    NiFile* file = fileName ? new NiFile(fileName, NiFile::READ_ONLY) : nullptr;
    if (!file || !file->IsGood()) {
        SetLastError(ERROR_CANNOT_OPEN, "%s %s", fileName ? fileName : "(null)", "cannot load file");
        VoskReportLoadFailure("scene", fileName, "missing or unreadable");
        // Nothing of an earlier load survives a failed one.
        m_kTopObjects.RemoveAll();
        delete file;
        NiTexture::SetPrecache(precache);
        return false;
    }
    m_pkInput = file;
    bool result = LoadFromStream();
    m_pkInput = nullptr;
    delete file;
    NiTexture::SetPrecache(precache);
    if (!result)
        VoskReportLoadFailure("scene", fileName, GetLastErrorMessage());

    RaiseProgressSuppression();
    if (NiTexturePrecacheFunction precacheTextures = NiGetTexturePrecacheFunction())
        precacheTextures();
    LowerProgressSuppression();
    return result;
}

void NiStream::ClearLoadTables()
{
    m_kObjects.RemoveAll();
    m_kReplacedObjects.RemoveAll();
    m_kLinkIDs.RemoveAll();
    m_uiLinkIDIndex = 0;
    m_kLinkIDCounts.RemoveAll();
    m_uiLinkIDCountIndex = 0;
    m_kPlainLinks.RemoveAll();
    m_kCountedLinks.RemoveAll();
    m_kChainLinks.RemoveAll();
    m_kChainTypes.RemoveAll();
    m_kDeferredLinks.RemoveAll();
    m_uiCurrent = NULL_LINK_ID;
    m_pcCurrentClass = nullptr;
}

void NiStream::ResetLoadState()
{
    m_bFailed = false;
    ClearLoadTables();
}

bool NiStream::AbortLoad()
{
    m_kTopObjects.RemoveAll();
    CutControllerChains(m_kObjects.GetSize(), true);
    ClearLoadTables();
    // Textures the partial load entered into the shared map go with it.
    NiPurgeTextureFileMap(false);
    return false;
}

bool NiStream::LoadFromStream()
{
    VOSK_ASSERT_MAIN_THREAD();
    ResetLoadState();
    ActiveStreamScope active(ms_pkActive, this);

    char header[HEADER_BUFFER];
    header[0] = 0;
    if (m_pkInput)
        m_pkInput->GetLine(header, sizeof(header));
    if (std::strncmp(header, kHeaderPrefix, sizeof(kHeaderPrefix) - 1) != 0) {
        Fail(ERROR_NOT_NIF, "is not a NIF file");
        return AbortLoad();
    }

    unsigned int version = 0;
    Read(version);
    if (m_bFailed)
        return AbortLoad();
    if (version < s_uiLowestVersion) {
        Fail(ERROR_VERSION_TOO_OLD, "NIF version is too old");
        return AbortLoad();
    }
    if (version > s_uiHighestVersion) {
        Fail(ERROR_VERSION_UNKNOWN, "unknown NIF version");
        return AbortLoad();
    }
    m_uiFileVersion = version;

    unsigned int objectCount = 0;
    Read(objectCount);
    if (m_bFailed)
        return AbortLoad();
    if (objectCount > MAX_OBJECTS) {
        Fail(ERROR_TOO_MANY_OBJECTS, "%u objects (at most %u)", objectCount, MAX_OBJECTS);
        return AbortLoad();
    }

    m_kTopObjects.RemoveAll();
    NiPurgeTextureFileMap(false);
    // Room for every object at once rather than growing 1024 slots at a time
    // (at most 65,535 pointers, whatever the rest of the file holds).
    if (objectCount > m_kObjects.GetAllocatedSize())
        m_kObjects.SetCapacity(objectCount);

    // Progress: the callback runs at most S times while reading, at evenly
    // spread objects, and the rest of the S calls at the end.
    const int steps = s_iProgressSteps;
    unsigned int calls = 0;
    int lastStep = -1;
    auto progressOn = [&]() {
        return steps > 0 && calls < static_cast<unsigned int>(steps) && s_pfnProgress &&
               s_uiProgressSuppression == 0;
    };

    char className[MAX_CLASS_NAME + 1];
    for (unsigned int i = 0; i < objectCount; ++i) {
        m_uiCurrent = i;
        m_pcCurrentClass = nullptr;
        ReadClassName(className);
        if (m_bFailed)
            return AbortLoad();
        m_pcCurrentClass = className;

        CreateFunction create = FindLoader(className);
        if (!create) {
            Fail(ERROR_NO_CREATE_FUNCTION, "%s \nNiStream: Unable to find loader for class %s.\n",
                 "cannot find create function", className);
            return AbortLoad();
        }
        NiPointer<NiObject> object = create();
        if (!object) {
            Fail(ERROR_BAD_RECORD, "object %u: class %s made no object", i, className);
            return AbortLoad();
        }
        object->ReadFromStream(*this);
        if (!m_bFailed && (m_kObjects.GetSize() != i + 1 || GetRecordObject(i) != object))
            Fail(ERROR_BAD_RECORD, "object %u: class %s did not register its object", i, className);
        if (m_bFailed) {
            // Dropped first, so that the purge of the texture map sees it unheld.
            object = nullptr;
            return AbortLoad();
        }

        if (progressOn()) {
            int step = static_cast<int>((static_cast<unsigned int>(steps) * i) / objectCount);
            if (step > lastStep) {
                s_pfnProgress();
                ++calls;
                lastStep = step;
            }
        }
    }
    m_uiCurrent = NULL_LINK_ID;
    m_pcCurrentClass = nullptr;

    unsigned int topCount = 0;
    Read(topCount);
    if (!m_bFailed && topCount > MAX_OBJECTS)
        Fail(ERROR_TOO_MANY_OBJECTS, "%u top-level objects (at most %u)", topCount, MAX_OBJECTS);
    if (m_bFailed)
        return AbortLoad();
    AllocateOwnerTables(objectCount);
    m_kTopObjects.SetCapacity(topCount);
    for (unsigned int i = 0; i < topCount && !m_bFailed; ++i) {
        unsigned int id = 0;
        Read(id);
        if (m_bFailed)
            break;
        if (id == NULL_LINK_ID) {
            m_kTopObjects.SetAt(i, nullptr);
        } else if (id >= objectCount) {
            Fail(ERROR_BAD_LINK, "top-level entry %u links to object %u of %u", i, id, objectCount);
        } else {
            m_kTopObjects.SetAt(i, m_kObjects.GetAt(id));
            m_pucTop[id] |= TOP_LEVEL;
        }
    }
    if (m_bFailed)
        return AbortLoad();

    // Links: owned links form a forest, checked with one union-find set per
    // object; plain links and tree depths are checked once it is whole.
    for (unsigned int i = 0; i < objectCount && !m_bFailed; ++i) {
        m_uiCurrent = i;
        GetRecordObject(i)->ResolveLinks(*this);
    }
    m_uiCurrent = NULL_LINK_ID;
    if (m_bFailed || !CheckLinkLifetimes(objectCount))
        return AbortLoad();
    MarkKeptObjects(objectCount);
    CutControllerChains(objectCount, false);

    // A replaced entry's object was finished where it was read itself.
    for (unsigned int i = 0; i < objectCount && !m_bFailed; ++i) {
        if (GetRecordObject(i) == m_kObjects[i])
            m_kObjects[i]->FinishStreamLoad();
    }
    if (m_bFailed)
        return AbortLoad();
    // A deferred link in an object the file leaves unreferenced would keep
    // it, and what it links to, alive for good.
    for (unsigned int i = 0; i < m_kDeferredLinks.GetSize(); ++i) {
        const DeferredLink& link = m_kDeferredLinks[i];
        if (m_pucTop[link.m_uiObject] & KEPT)
            link.m_pfnSet(link.m_pSlot, link.m_pkTarget);
    }

    if (version < NiMakeVersion(4, 1, 0, 12) && s_pfnOldFileHook) {
        for (unsigned int i = 0; i < objectCount; ++i) {
            if (GetRecordObject(i) == m_kObjects[i])
                s_pfnOldFileHook(m_kObjects.GetAt(i));
        }
    }

    ClearLoadTables();

    while (progressOn()) {
        s_pfnProgress();
        ++calls;
    }
    return true;
}

void NiStream::ReadClassName(char* name)
{
    name[0] = 0;
    unsigned int length = 0;
    Read(length);
    if (m_bFailed)
        return;
    if (length > MAX_CLASS_NAME) {
        Fail(ERROR_BAD_CLASS_NAME, "object %u: class name of %u characters (at most %u)", m_uiCurrent, length,
             MAX_CLASS_NAME);
        return;
    }
    if (ReadExact(name, length))
        name[length] = 0;
    else
        name[0] = 0;
}

void NiStream::RegisterLoadedObject(NiObject* object)
{
    unsigned int index = m_kObjects.GetSize();
    m_kObjects.SetAtGrow(index, object);
}

void NiStream::ReplaceLoadedObject(NiObject* loaded, NiObject* existing)
{
    const unsigned int count = m_kObjects.GetSize();
    if (!loaded || !existing || count == 0 || count - 1 != m_uiCurrent ||
        m_kObjects.GetAt(count - 1) != loaded) {
        Fail(ERROR_BAD_RECORD, "object %u: a record replaced an object other than its own", m_uiCurrent);
        return;
    }
    m_kReplacedObjects.SetAtGrow(count - 1, loaded);
    m_kObjects.SetAt(count - 1, existing);
}

NiObject* NiStream::GetRecordObject(unsigned int index) const
{
    if (index < m_kReplacedObjects.GetSize() && m_kReplacedObjects[index])
        return m_kReplacedObjects[index];
    return index < m_kObjects.GetSize() ? m_kObjects[index].Get() : nullptr;
}

bool NiStream::Read(void* buffer, unsigned int bytes) { return ReadExact(buffer, bytes); }

bool NiStream::ReadExact(void* buffer, std::uint64_t bytes)
{
    unsigned char* out = static_cast<unsigned char*>(buffer);
    while (bytes > 0) {
        if (m_bFailed || !m_pkInput) {
            std::memset(out, 0, bytes);
            if (!m_bFailed)
                Fail(ERROR_TRUNCATED, "no input stream");
            return false;
        }
        unsigned int piece = bytes > (1u << 30) ? (1u << 30) : static_cast<unsigned int>(bytes);
        unsigned int got = m_pkInput->Read(out, piece);
        if (got > piece)
            got = 0;
        if (got < piece) {
            std::memset(out + got, 0, bytes - got);
            if (m_uiCurrent != NULL_LINK_ID)
                Fail(ERROR_TRUNCATED, "unexpected end of file in object %u (%s)", m_uiCurrent,
                     m_pcCurrentClass ? m_pcCurrentClass : "class name");
            else
                Fail(ERROR_TRUNCATED, "unexpected end of file");
            return false;
        }
        out += piece;
        bytes -= piece;
    }
    return true;
}

char* NiStream::ReadString()
{
    unsigned int length = 0;
    Read(length);
    if (m_bFailed || static_cast<int>(length) < 1)
        return nullptr;
    char* text = ReadGrowing<char>(length, 1);
    if (text)
        text[length] = 0;
    return text;
}

VoskString NiStream::ReadVoskString()
{
    unsigned int length = 0;
    Read(length);
    if (m_bFailed || static_cast<int>(length) < 1)
        return VoskString();
    char local[1024];
    if (length < sizeof(local)) {
        if (!ReadExact(local, length))
            return VoskString();
        local[length] = 0;
        return VoskString(local, 0, static_cast<int>(length));
    }
    char* text = ReadGrowing<char>(length, 1);
    if (!text)
        return VoskString();
    text[length] = 0;
    VoskString result(text, 0, static_cast<int>(length));
    delete[] text;
    return result;
}

void NiStream::ReadLinkID()
{
    unsigned int id = NULL_LINK_ID;
    Read(id);
    m_kLinkIDs.Add(m_bFailed ? NULL_LINK_ID : id);
}

void NiStream::ReadLinkIDList()
{
    unsigned int count = 0;
    Read(count);
    if (m_bFailed)
        count = 0;
    m_kLinkIDCounts.Add(count);
    // A count larger than the file ends the loop at the file's end.
    for (unsigned int i = 0; i < count && !m_bFailed; ++i)
        ReadLinkID();
}

void NiStream::PushLinkIDCount(unsigned int count) { m_kLinkIDCounts.Add(count); }

// ---------------------------------------------------------------------------
// Link resolution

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

// ---------------------------------------------------------------------------
// External files

bool NiStream::LocateFile(char*& fileName)
{
    if (!fileName)
        return false;
    const unsigned int options = *GetCurrentStreamOptions();
    if (!(options & 0x80))
        return false;

    NiPath name(fileName);
    if (!name.IsValid())
        return false;
    char sceneFolder[600] = "";
    if (m_pcFileName) {
        NiPath scene(m_pcFileName);
        std::snprintf(sceneFolder, sizeof(sceneFolder), "%s%s", scene.GetDrive(), scene.GetDirectory());
    }

    char text[1200];
    char candidate[1200];
    auto accept = [&](unsigned int bit, const char* path, const char* subFolder) {
        if (!(options & bit))
            return false;
        NiPath parts(path);
        if (!parts.IsValid() || (subFolder && !parts.SetSubFolder(subFolder)))
            return false;
        if (!parts.Rebuild(candidate) || NiFileExists(candidate) != 0)
            return false;
        return true;
    };

    std::snprintf(text, sizeof(text), "%s%s%s", sceneFolder, name.GetName(), name.GetExtension());
    bool found = accept(0x02, text, name.GetDirectory());
    if (!found)
        found = accept(0x04, fileName, nullptr);
    if (!found) {
        std::snprintf(text, sizeof(text), "%s%s", name.GetName(), name.GetExtension());
        found = accept(0x01, text, name.GetDirectory());
    }
    if (!found) {
        std::snprintf(text, sizeof(text), "%s%s%s", sceneFolder, name.GetName(), name.GetExtension());
        found = accept(0x20, text, nullptr);
    }
    if (!found)
        return false;
    delete[] fileName;
    fileName = NiCopyText(candidate);
    return true;
}

// ---------------------------------------------------------------------------
// Saving

void NiStream::InsertObject(NiObject* object)
{
    if (object)
        m_kTopObjects.SetAtGrow(m_kTopObjects.GetSize(), object);
}

bool NiStream::Save(const char* fileName)
{
    char* name = NiCopyText(fileName);
    delete[] m_pcFileName;
    m_pcFileName = name;

    NiFile* file = fileName ? new NiFile(fileName, NiFile::WRITE_ONLY) : nullptr;
    if (!file || !file->IsGood()) {
        delete file;
        SetLastError(ERROR_CANNOT_SAVE, "%s %s", fileName ? fileName : "(null)", "cannot save file");
        return false;
    }
    m_pkOutput = file;
    bool result = SaveToStream();
    m_pkOutput = nullptr;
    if (!file->Close() && result) {
        SetLastError(ERROR_CANNOT_SAVE, "%s %s", fileName, "cannot save file");
        result = false;
    }
    delete file;
    return result;
}

bool NiStream::SaveToStream()
{
    VOSK_ASSERT_MAIN_THREAD();
    m_bFailed = false;
    m_kObjects.RemoveAll();
    m_kSaveMap.Clear();
    m_uiFileVersion = s_uiHighestVersion;
    m_uiCurrent = NULL_LINK_ID;

    const unsigned int topCount = m_kTopObjects.GetSize();
    for (unsigned int i = 0; i < topCount && !m_bFailed; ++i) {
        if (NiObject* object = m_kTopObjects.GetAt(i))
            object->RegisterForSave(*this);
    }

    if (!m_bFailed) {
        Write(kHeaderLine, sizeof(kHeaderLine) - 1);
        Write(s_uiHighestVersion);
        const unsigned int count = m_kObjects.GetSize();
        Write(count);
        for (unsigned int i = 0; i < count && !m_bFailed; ++i) {
            m_uiCurrent = i;
            m_kObjects.GetAt(i)->WriteToStream(*this);
        }
        m_uiCurrent = NULL_LINK_ID;
        Write(topCount);
        for (unsigned int i = 0; i < topCount; ++i)
            WriteLinkID(m_kTopObjects.GetAt(i));
    }

    m_kObjects.RemoveAll();
    m_kSaveMap.Clear();
    return !m_bFailed;
}

bool NiStream::RegisterForSave(NiObject* object)
{
    if (!object || m_bFailed)
        return false;
    unsigned int id = 0;
    if (m_kSaveMap.Find(object, id))
        return false;
    unsigned int next = m_kObjects.GetSize();
    if (next >= MAX_OBJECTS) {
        Fail(ERROR_TOO_MANY_OBJECTS, "more than %u objects to save", MAX_OBJECTS);
        return false;
    }
    if (!m_kSaveMap.Insert(object, next)) {
        Fail(ERROR_CANNOT_SAVE, "out of memory registering object %u for saving", next);
        return false;
    }
    m_kObjects.SetAtGrow(next, object);
    return true;
}

unsigned int NiStream::GetSaveLinkID(const NiObject* object)
{
    if (!object)
        return NULL_LINK_ID;
    unsigned int id = NULL_LINK_ID;
    if (!m_kSaveMap.Find(object, id)) {
        Fail(ERROR_CANNOT_SAVE, "object %u links to an object of class %s that was not registered for saving",
             m_uiCurrent, object->GetTypeRecord()->m_pcName);
        return NULL_LINK_ID;
    }
    return id;
}

unsigned int NiStream::SaveMap::SlotOf(const NiObject* object) const
{
    // Fibonacci hashing of the address; its low bits are alignment.
    const std::uint64_t bits = reinterpret_cast<std::uintptr_t>(object) >> 3;
    return static_cast<unsigned int>((bits * 0x9E3779B97F4A7C15ull) >> 32) & m_uiMask;
}

bool NiStream::SaveMap::Find(const NiObject* object, unsigned int& id) const
{
    if (!m_pkSlots)
        return false;
    for (unsigned int i = SlotOf(object);; i = (i + 1) & m_uiMask) {
        const Slot& slot = m_pkSlots[i];
        if (slot.key == object) {
            id = slot.id;
            return true;
        }
        if (!slot.key)
            return false;
    }
}

bool NiStream::SaveMap::Grow()
{
    const unsigned int capacity = m_pkSlots ? 2 * (m_uiMask + 1) : 256;
    auto* slots = static_cast<Slot*>(VoskMem::Alloc(static_cast<std::uint32_t>(capacity * sizeof(Slot))));
    if (!slots)
        return false;
    std::memset(slots, 0, capacity * sizeof(Slot));
    Slot* old = m_pkSlots;
    const unsigned int oldCapacity = old ? m_uiMask + 1 : 0;
    m_pkSlots = slots;
    m_uiMask = capacity - 1;
    for (unsigned int j = 0; j < oldCapacity; ++j) {
        if (!old[j].key)
            continue;
        unsigned int i = SlotOf(old[j].key);
        while (m_pkSlots[i].key)
            i = (i + 1) & m_uiMask;
        m_pkSlots[i] = old[j];
    }
    VoskMem::Free(old);
    return true;
}

bool NiStream::SaveMap::Insert(const NiObject* object, unsigned int id)
{
    if ((!m_pkSlots || 2 * (m_uiCount + 1) > m_uiMask + 1) && !Grow())
        return false;
    unsigned int i = SlotOf(object);
    while (m_pkSlots[i].key)
        i = (i + 1) & m_uiMask;
    m_pkSlots[i] = Slot{object, id};
    ++m_uiCount;
    return true;
}

void NiStream::SaveMap::Clear()
{
    VoskMem::Free(m_pkSlots);
    m_pkSlots = nullptr;
    m_uiMask = 0;
    m_uiCount = 0;
}

void NiStream::Write(const void* buffer, unsigned int bytes)
{
    if (m_bFailed || bytes == 0)
        return;
    if (!m_pkOutput || m_pkOutput->Write(buffer, bytes) != bytes)
        Fail(ERROR_CANNOT_SAVE, "%s %s", m_pcFileName ? m_pcFileName : "stream", "cannot write file");
}

void NiStream::WriteString(const char* text)
{
    unsigned int length = text ? static_cast<unsigned int>(std::strlen(text)) : 0;
    Write(length);
    Write(text, length);
}

void NiStream::WriteVoskString(const VoskString& text)
{
    unsigned int length = static_cast<unsigned int>(text.GetLength());
    Write(length);
    Write(text.GetChars(), length);
}

// ---------------------------------------------------------------------------
// Progress

void NiStream::SetLoadProgressSteps(int steps) { s_iProgressSteps = steps; }

int NiStream::GetLoadProgressSteps() { return s_iProgressSteps; }

void NiStream::SetLoadProgressCallback(ProgressCallback callback) { s_pfnProgress = callback; }

NiStream::ProgressCallback NiStream::GetLoadProgressCallback() { return s_pfnProgress; }

void NiStream::RaiseProgressSuppression() { ++s_uiProgressSuppression; }

void NiStream::LowerProgressSuppression()
{
    if (s_uiProgressSuppression)
        --s_uiProgressSuppression;
}

unsigned int NiStream::GetProgressSuppression() { return s_uiProgressSuppression; }

void NiStream::SetOldFileHook(ObjectHook hook) { s_pfnOldFileHook = hook; }
