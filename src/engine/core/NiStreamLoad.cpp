// Scene-file loading: the header, the objects' records, the read helpers, and
// finding the external files a scene names.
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

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

using namespace nistream;

namespace {

// Makes the stream the active one while its load runs; loads may nest (a
// texture stored as a scene file, read while another file finishes loading).
class ActiveStreamScope {
public:
    // m_pOuter copies the old pointer in the initializer list, before the body overwrites it. The
    // member is a reference to the caller's variable, so that variable must outlive the scope.
    ActiveStreamScope(NiStream*& active, NiStream* stream) : m_rpActive(active), m_pOuter(active)
    {
        active = stream;
    }
    // Restoring here covers each early return of LoadFromStream, so an aborted nested load still
    // hands the active role back to the outer stream.
    ~ActiveStreamScope() { m_rpActive = m_pOuter; }

private:
    NiStream*& m_rpActive;
    NiStream* m_pOuter;
};

} // namespace

// ---------------------------------------------------------------------------
// Loading

bool NiStream::Load(const char* fileName)
{
    // Textures the file names are precached together after the load, not
    // one by one while it reads.
    const bool precache = NiTexture::GetPrecache();
    // Both ways out of this method must put the saved setting back, because the flag belongs to
    // NiTexture and not to this stream.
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
    // The input pointer is set only for the duration of LoadFromStream and is nulled before the
    // file is deleted, so later reads on this stream meet a null input and not a dead file.
    m_pkInput = file;
    bool result = LoadFromStream();
    m_pkInput = nullptr;
    delete file;
    NiTexture::SetPrecache(precache);
    if (!result)
        VoskReportLoadFailure("scene", fileName, GetLastErrorMessage());

    // The raised count makes progressOn false in LoadFromStream, so scene loads started by the
    // precache function do not call the progress callback. The raise and the lower must stay
    // paired.
    RaiseProgressSuppression();
    if (NiTexturePrecacheFunction precacheTextures = NiGetTexturePrecacheFunction())
        precacheTextures();
    LowerProgressSuppression();
    return result;
}

// Drops what one load gathered but leaves m_bFailed, m_kTopObjects and m_uiFileVersion alone, so
// the same call can end a good load, clean up an aborted one and prepare the next. Emptying
// m_kObjects releases the loader's references, so objects held by nothing else go here.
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
    m_kLocatedFiles.clear();
    m_uiCurrent = NULL_LINK_ID;
    m_pcCurrentClass = nullptr;
}

void NiStream::ResetLoadState()
{
    m_bFailed = false;
    ClearLoadTables();
}

// Returns false so that a failing step can end with "return AbortLoad()". The order matters:
// CutControllerChains is given the size of m_kObjects, which ClearLoadTables then empties, and the
// texture map is purged last, once the stream's own references are gone.
bool NiStream::AbortLoad()
{
    m_kTopObjects.RemoveAll();
    CutControllerChains(m_kObjects.GetSize(), true);
    ClearLoadTables();
    // Textures the partial load entered into the shared map go with it.
    NiPurgeTextureFileMap(false);
    return false;
}

// Reads in file order: header line, version, object count, one record per object, then the
// top-level ids. Only then are links resolved, since a record may name an object that comes later.
// Objects are finished after their links are checked, and any failure leaves through AbortLoad
// with no top objects.
bool NiStream::LoadFromStream()
{
    VOSK_ASSERT_MAIN_THREAD();
    ResetLoadState();
    ActiveStreamScope active(ms_pkActive, this);

    char header[HEADER_BUFFER];
    // An empty text stands in when there is no input, so the comparison below fails cleanly
    // instead of reading an unset buffer.
    header[0] = 0;
    if (m_pkInput)
        m_pkInput->GetLine(header, sizeof(header));
    // Only the prefix is compared, without its terminator, so whatever follows it on the header
    // line is accepted. The binary version number is read after that line.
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
    // Stored only after both inclusive limits have passed, so a rejected file does not change the
    // stream's recorded version.
    m_uiFileVersion = version;

    unsigned int objectCount = 0;
    Read(objectCount);
    if (m_bFailed)
        return AbortLoad();
    if (objectCount > MAX_OBJECTS) {
        Fail(ERROR_TOO_MANY_OBJECTS, "%u objects (at most %u)", objectCount, MAX_OBJECTS);
        return AbortLoad();
    }

    // Earlier top objects are dropped before the purge so that textures held only by them no
    // longer count as held when the map is purged.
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

    // One buffer serves all records and has a spare byte for the terminator. m_pcCurrentClass
    // points into it, so that pointer is nulled before the next name is read and again after the
    // loop.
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
        // Each record must add exactly one entry, because link ids are indexes into m_kObjects.
        // After object 4 the size must be 5. GetRecordObject gives the object as read, so a record
        // that swapped in an existing object still passes.
        if (!m_bFailed && (m_kObjects.GetSize() != i + 1 || GetRecordObject(i) != object))
            Fail(ERROR_BAD_RECORD, "object %u: class %s did not register its object", i, className);
        if (m_bFailed) {
            // Dropped first, so that the purge of the texture map sees it unheld.
            object = nullptr;
            return AbortLoad();
        }

        if (progressOn()) {
            // Maps the object index onto the steps. With 4 steps and 10 objects, i = 0, 3, 5 and 8
            // give 0, 1, 2 and 3 for the first time, so the callback runs after those four. The
            // division cannot be by zero, since the loop body needs at least one object.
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
    // Must come before the loop below, which marks entries of m_pucTop by object id.
    AllocateOwnerTables(objectCount);
    m_kTopObjects.SetCapacity(topCount);
    for (unsigned int i = 0; i < topCount && !m_bFailed; ++i) {
        unsigned int id = 0;
        Read(id);
        if (m_bFailed)
            break;
        if (id == NULL_LINK_ID) {
            // A null entry keeps its place, so the positions of the other top objects still match
            // the file.
            m_kTopObjects.SetAt(i, nullptr);
        } else if (id >= objectCount) {
            Fail(ERROR_BAD_LINK, "top-level entry %u links to object %u of %u", i, id, objectCount);
        } else {
            // Taken from m_kObjects, so a top-level id whose record was replaced yields the
            // existing object and not the one just read.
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
        // Uses the object as read, even when it was replaced, because the ids queued for this
        // record were read by that object.
        GetRecordObject(i)->ResolveLinks(*this);
    }
    m_uiCurrent = NULL_LINK_ID;
    if (m_bFailed || !CheckLinkLifetimes(objectCount))
        return AbortLoad();
    // Needs the finished links, and has to run before the deferred links below are set, since they
    // are filtered by the KEPT mark.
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

    // The hook sees finished objects. It has to run before ClearLoadTables, which empties the list
    // it walks, and it skips replaced entries because those objects did not come from this record.
    if (version < NiMakeVersion(4, 1, 0, 12) && s_pfnOldFileHook) {
        for (unsigned int i = 0; i < objectCount; ++i) {
            if (GetRecordObject(i) == m_kObjects[i])
                s_pfnOldFileHook(m_kObjects.GetAt(i));
        }
    }

    ClearLoadTables();

    // Makes up the calls the object loop had no room for. With 10 steps and 4 objects the loop
    // makes 4 calls and this one makes 6. Under suppression or without a callback it ends at once.
    while (progressOn()) {
        s_pfnProgress();
        ++calls;
    }
    return true;
}

// The name is stored as a length and that many characters, without a terminator. The buffer must
// hold MAX_CLASS_NAME + 1 bytes. The length is checked before any character is read, and on
// failure the name is left empty.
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

// The entry's index is the object's link id, so objects must register in record order, once per
// record.
void NiStream::RegisterLoadedObject(NiObject* object)
{
    unsigned int index = m_kObjects.GetSize();
    m_kObjects.SetAtGrow(index, object);
}

// Valid only while the record being read is the last one registered: during object 5 the list must
// hold 6 entries, the last of them being loaded. Links by id then reach existing, while
// GetRecordObject still returns loaded.
void NiStream::ReplaceLoadedObject(NiObject* loaded, NiObject* existing)
{
    const unsigned int count = m_kObjects.GetSize();
    if (!loaded || !existing || count == 0 || count - 1 != m_uiCurrent ||
        m_kObjects.GetAt(count - 1) != loaded) {
        Fail(ERROR_BAD_RECORD, "object %u: a record replaced an object other than its own", m_uiCurrent);
        return;
    }
    // Growing to this index leaves the entries of records that were not replaced null, which
    // GetRecordObject takes as "look in m_kObjects".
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

// Fills the whole buffer or fails the load. Bytes that could not be read are zeroed, so callers
// never see unset memory, and once the stream has failed later reads only zero their buffers
// without reporting again.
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
        // The file's read takes a 32-bit count, so larger requests go in pieces of at most 1 GiB.
        unsigned int piece = bytes > (1u << 30) ? (1u << 30) : static_cast<unsigned int>(bytes);
        unsigned int got = m_pkInput->Read(out, piece);
        // A result above the request cannot be a byte count. Treating it as 0 keeps out + got and
        // bytes - got within the buffer.
        if (got > piece)
            got = 0;
        if (got < piece) {
            // Clears the rest of the whole request and not just of this piece: if 10 bytes are
            // wanted and 4 arrive, the last 6 become zero.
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

// Returns a new[] array with a terminator, which the caller must free, or null. A length of zero,
// or one that is negative as an int, gives null without failing the stream.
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
    // Texts of up to 1023 characters fit on the stack with their terminator; longer ones go
    // through a heap buffer that is freed here after the copy.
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

// An id is queued even when the read fails, as NULL_LINK_ID. Ids are only collected here; they are
// turned into pointers after all records are in.
void NiStream::ReadLinkID()
{
    unsigned int id = NULL_LINK_ID;
    Read(id);
    m_kLinkIDs.Add(m_bFailed ? NULL_LINK_ID : id);
}

// The count and the ids go to separate queues: a list of 3 adds one entry to m_kLinkIDCounts and
// three to m_kLinkIDs. Resolving must therefore take them in the order they were read.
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
// External files

bool NiStream::LocateFile(char*& fileName)
{
    if (!fileName)
        return false;
    const unsigned int options = *GetCurrentStreamOptions();
    if (!(options & 0x80))
        return false;

    // Within one load the same name finds the same file.
    LocatedFile unkept;
    LocatedFile* located = &unkept;
    if (ms_pkActive == this) {
        auto known = m_kLocatedFiles.find(fileName);
        // A remembered result counts only under the same option word, since other bits may search
        // other places. An empty path is a remembered miss and saves the disk checks.
        if (known != m_kLocatedFiles.end() && known->second.m_uiOptions == options) {
            if (known->second.m_kPath.empty())
                return false;
            delete[] fileName;
            fileName = NiCopyText(known->second.m_kPath.c_str());
            return true;
        }
        located = &m_kLocatedFiles[fileName];
    }
    // Recorded as a miss from the start, so each early return below leaves a valid entry; only a
    // hit fills in the path.
    located->m_uiOptions = options;
    located->m_kPath.clear();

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
    // Tests one place if its bit is set and leaves the full path in candidate when it returns
    // true. NiFileExists signals a present file with 0 here, so a nonzero result rejects the
    // candidate.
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

    // The order decides which copy wins. For "tex/wood.tga" it tries the scene's folder with
    // subfolder tex, the name as given, subfolder tex without the scene's folder, and last
    // wood.tga directly in the scene's folder.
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
    located->m_kPath = candidate;
    delete[] fileName;
    fileName = NiCopyText(candidate);
    return true;
}
