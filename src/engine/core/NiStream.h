// The scene-file stream: loads and saves scene files (a header line, a version,
// class-tagged object records and the top-level objects), owns the class-name
// registry, the last error and the progress reports of long loads.
#pragma once

#include "engine/core/NiObject.h"
#include "engine/core/NiTArray.h"
#include "engine/core/NiTMap.h"

#include <array>
#include <bit>
#include <cstdint>
#include <cstring>
#include <string>
#include <type_traits>
#include <unordered_map>
#include <utility>

class NiBinaryStream;
class VoskString;

// Values the stream reads and writes as little-endian bytes. Not bool: a
// file byte other than 0 or 1 is no valid bool; read a byte and test it.
template <class T>
concept NiStreamValue = std::is_arithmetic_v<T> && !std::is_same_v<T, bool>;

// A version word packs one byte per dotted part: 4.2.2.0 is 0x04020200.
constexpr unsigned int NiMakeVersion(unsigned int a, unsigned int b, unsigned int c, unsigned int d)
{
    return (a << 24) | (b << 16) | (c << 8) | d;
}

class NiStream {
public:
    // Last-error codes: unreadable files and unknown classes, then damaged
    // files and failed saves.
    enum ErrorCode : unsigned int {
        ERROR_NONE = 0,
        ERROR_CANNOT_OPEN = 1,        // "<file> cannot load file"
        ERROR_NOT_NIF = 2,            // "is not a NIF file"
        ERROR_VERSION_TOO_OLD = 3,    // "NIF version is too old"
        ERROR_VERSION_UNKNOWN = 4,    // "unknown NIF version"
        ERROR_NO_CREATE_FUNCTION = 5, // "cannot find create function" and the class
        ERROR_TRUNCATED = 6,          // the file ends inside a record
        ERROR_BAD_LINK = 7,           // a link id past the objects or to the wrong class
        ERROR_BAD_CLASS_NAME = 8,     // a class name longer than 255 characters
        ERROR_TOO_MANY_OBJECTS = 9,   // more than 65,535 objects or top-level entries
        ERROR_BAD_GRAPH = 10,         // an object owned twice, or owners forming a cycle
        ERROR_BAD_RECORD = 11,        // a record this engine cannot read
        ERROR_CANNOT_SAVE = 12,       // the file cannot be written
    };

    static constexpr unsigned int NULL_LINK_ID = 0xFFFFFFFFu;
    static constexpr unsigned int MAX_OBJECTS = 65535;
    static constexpr unsigned int MAX_CLASS_NAME = 255;
    static constexpr unsigned int HEADER_BUFFER = 128;
    // Deepest tree of children a file may hold: the scene graph releases,
    // updates and copies trees by recursion, and this bound keeps that well
    // inside any thread's stack.
    static constexpr unsigned int MAX_TREE_DEPTH = 1024;

    using CreateFunction = NiObject* (*)();
    using ProgressCallback = void (*)();
    using ObjectHook = void (*)(NiObject* object);

    NiStream();
    virtual ~NiStream();
    NiStream(const NiStream&) = delete;
    NiStream& operator=(const NiStream&) = delete;

    // Finds an external file named by a record (textures). fileName is a
    // new[] text; on success it is replaced by a new[] copy of the found path.
    virtual bool LocateFile(char*& fileName);

    // Loading. The top-level objects of the last successful load stay in the
    // stream until the next load or its destruction.
    bool Load(const char* fileName);
    bool LoadFromStream();

    // Saving: the top-level objects (InsertObject) and everything they link to
    // are written in the current version's layout.
    bool Save(const char* fileName);
    bool SaveToStream();

    unsigned int GetObjectCount() const { return m_kTopObjects.GetSize(); }
    NiObject* GetObjectAt(unsigned int index) const { return m_kTopObjects.GetAt(index); }
    // Appends a top-level object for saving (null is ignored).
    void InsertObject(NiObject* object);
    void RemoveAllObjects() { m_kTopObjects.RemoveAll(); }

    NiBinaryStream* GetInputStream() const { return m_pkInput; }
    void SetInputStream(NiBinaryStream* input) { m_pkInput = input; }
    NiBinaryStream* GetOutputStream() const { return m_pkOutput; }
    void SetOutputStream(NiBinaryStream* output) { m_pkOutput = output; }

    // The version of the file being read (the current version while saving).
    unsigned int GetFileVersion() const { return m_uiFileVersion; }
    const char* GetFileName() const { return m_pcFileName; }

    // Process-wide last error of the stream; constructing a stream clears it.
    static unsigned int GetLastError();
    static const char* GetLastErrorMessage();

    // Ends the running load or save with an error code and a printf-style
    // text; the first failure is the one reported. Afterwards reads deliver
    // zeros, links resolve to null and the load releases every object it made.
    void Fail(unsigned int code, const char* format, ...) __attribute__((format(printf, 3, 4)));
    bool HasFailed() const { return m_bFailed; }
    // The stream whose load is running (the innermost one), for code that has
    // no stream at hand, such as FinishStreamLoad; null outside loads.
    static NiStream* GetActiveStream() { return ms_pkActive; }

    // Class-name registry: names are static texts and are not copied; a second
    // registration under a name replaces the first. Returns 0.
    static int RegisterLoader(const char* className, CreateFunction create);
    static CreateFunction FindLoader(const char* className);
    // Fills names with up to capacity registered class names (in no set
    // order); returns how many there are.
    static unsigned int GetLoaderNames(const char** names, unsigned int capacity);

    static unsigned int ParseVersion(const char* text);
    static unsigned int GetLowestVersion();
    static unsigned int GetHighestVersion();

    // --- Record reading (ReadFromStream). Every read is checked: past the
    // end of the data the load fails with ERROR_TRUNCATED and the values read
    // are zero, so a record may read all its fields and test HasFailed once.

    // Gives the object the next link id; every class's read does this first.
    void RegisterLoadedObject(NiObject* object);
    // Makes links to the record being read (whose object is `loaded`) reach an
    // object that exists already, such as a texture shared by file name. The
    // record's own object still takes the links its record queued, in the
    // link phase, and is dropped when the load ends.
    void ReplaceLoadedObject(NiObject* loaded, NiObject* existing);
    bool Read(void* buffer, unsigned int bytes);
    template <class T>
    requires NiStreamValue<T>
    void Read(T& value) { ReadArray(&value, 1); }
    // count little-endian values in one read.
    template <class T>
    requires NiStreamValue<T>
    bool ReadArray(T* values, unsigned int count);
    // A new T[count] filled from the file; null for count 0 or when the file
    // ends first. A corrupt count costs no more memory than the data present.
    template <class T>
    requires NiStreamValue<T> T* ReadNewArray(unsigned int count) { return ReadGrowing<T>(count, 0); }
    // u32 length and the characters: null for a length below 1, else a new[]
    // text with its terminator.
    char* ReadString();
    VoskString ReadVoskString();
    // Queue link ids for ResolveLinks: one id; a u32 count and that many ids;
    // a count the record worked out itself.
    void ReadLinkID();
    void ReadLinkIDList();
    void PushLinkIDCount(unsigned int count);

    // --- Link resolution (ResolveLinks), in the order the ids were queued.

    // The object of the next queued id; null for the null id. A link past the
    // file's objects, or to an object that is not of the expected class,
    // fails the load and gives null.
    NiObject* GetNextLinkedObject();
    NiObject* GetNextLinkedObject(const NiTypeRecord* expected);
    template <class T>
    T* GetNextLinkedObject()
    {
        return static_cast<T*>(GetNextLinkedObject(&T::ms_kTypeRecord));
    }
    // The same for a link that owns its target in a tree (children, extra-data
    // lists, controller chains): the load fails when the target has an owner
    // already or owns, directly or below, the object being resolved.
    NiObject* GetNextOwnedObject(const NiTypeRecord* expected);
    template <class T>
    T* GetNextOwnedObject()
    {
        return static_cast<T*>(GetNextOwnedObject(&T::ms_kTypeRecord));
    }
    // The same for a child one level down a tree that the scene graph walks
    // by recursion (node children): the load fails past MAX_TREE_DEPTH levels.
    NiObject* GetNextChildObject(const NiTypeRecord* expected);
    template <class T>
    T* GetNextChildObject()
    {
        return static_cast<T*>(GetNextChildObject(&T::ms_kTypeRecord));
    }
    // A plain (uncounted) pointer resolved from a link, such as a skin's bones:
    // the load fails unless the target outlives it, being a top-level object
    // or owned, through owned links, below one.
    NiObject* GetNextPlainLinkedObject(const NiTypeRecord* expected);
    template <class T>
    T* GetNextPlainLinkedObject()
    {
        return static_cast<T*>(GetNextPlainLinkedObject(&T::ms_kTypeRecord));
    }
    // A link back to the object that heads the owned chain of the object being
    // resolved (a controller's target): the nearest owner above it that is not
    // of the chain's class. Null is allowed; any other object fails the load.
    NiObject* GetNextChainHead(const NiTypeRecord* expected, const NiTypeRecord* chain);
    template <class T>
    T* GetNextChainHead(const NiTypeRecord* chain)
    {
        return static_cast<T*>(GetNextChainHead(&T::ms_kTypeRecord, chain));
    }
    // The same for a counted link that may close a loop through the owners
    // of the object being resolved (a camera's scene is mostly an ancestor of
    // the camera): the slot is set once the whole load has succeeded, and only
    // in an object that the top-level objects keep, so that neither a failed
    // load nor an object the file leaves unreferenced keeps a loop alive.
    template <class T>
    void SetNextLinkedObjectOnSuccess(NiPointer<T>& slot)
    {
        slot = nullptr;
        if (T* target = GetNextLinkedObject<T>())
            DeferLink(&slot, target, [](void* at, NiObject* object) {
                *static_cast<NiPointer<T>*>(at) = static_cast<T*>(object);
            });
    }
    unsigned int TakeLinkIDCount();

    // --- Saving (RegisterForSave and WriteToStream).

    // Enters the object with the next id; false when it is registered already.
    bool RegisterForSave(NiObject* object);
    // The object's id; the null id for null. An object that was never
    // registered fails the save.
    unsigned int GetSaveLinkID(const NiObject* object);
    void WriteLinkID(const NiObject* object) { Write(GetSaveLinkID(object)); }
    void Write(const void* buffer, unsigned int bytes);
    template <class T>
    requires NiStreamValue<T>
    void Write(T value) { WriteArray(&value, 1); }
    template <class T>
    requires NiStreamValue<T>
    void WriteArray(const T* values, unsigned int count);
    // u32 length (0 for null) and the characters without terminator.
    void WriteString(const char* text);
    void WriteVoskString(const VoskString& text);

    // --- Progress of long loads (process-wide). With a step count S above 0
    // and a callback, a load calls the callback exactly S times, spread over
    // its objects, unless the suppression counter is raised.
    static void SetLoadProgressSteps(int steps);
    static int GetLoadProgressSteps();
    static void SetLoadProgressCallback(ProgressCallback callback);
    static ProgressCallback GetLoadProgressCallback();
    static void RaiseProgressSuppression();
    static void LowerProgressSuppression();
    static unsigned int GetProgressSuppression();

    // Called after a load on every object of a file older than 4.1.0.12, for
    // the scene graph to compute the update flags such files lack.
    static void SetOldFileHook(ObjectHook hook);

private:
    static constexpr unsigned int READ_PIECE = 1u << 20;

    // Empties the object, link and record tables of a load.
    void ClearLoadTables();
    void ResetLoadState();
    bool AbortLoad();
    bool ReadObjects();
    void ReadClassName(char* name);
    bool ReadExact(void* buffer, std::uint64_t bytes);
    template <class T>
    T* ReadGrowing(unsigned int count, unsigned int spare);
    NiObject* TakeLinkedObject(const NiTypeRecord* expected, bool owned, bool nests = false);
    unsigned int FindSet(unsigned int index);
    void AllocateOwnerTables(unsigned int objectCount);
    // After the links: tree depths, plain links and chain heads.
    bool CheckLinkLifetimes(unsigned int objectCount);
    // Marks KEPT on every object the top-level objects hold through owned,
    // counted and deferred links, once the links are whole.
    void MarkKeptObjects(unsigned int objectCount);
    // Cuts the controller chains of the load's own objects, all of them or
    // those not KEPT, so that no loop through a chain outlives the load.
    void CutControllerChains(unsigned int objectCount, bool all);
    bool WriteHeader();
    // The object whose record sits at the link id: its own object when the
    // list entry was replaced.
    NiObject* GetRecordObject(unsigned int index) const;

    template <class T>
    static T SwapIfBig(T value)
    {
        if constexpr (std::endian::native == std::endian::big && sizeof(T) > 1) {
            auto bits = std::bit_cast<std::array<unsigned char, sizeof(T)>>(value);
            for (unsigned int i = 0; i < sizeof(T) / 2; ++i)
                std::swap(bits[i], bits[sizeof(T) - 1 - i]);
            return std::bit_cast<T>(bits);
        } else {
            return value;
        }
    }

    unsigned int m_uiFileVersion;
    char* m_pcFileName;
    NiTArray<NiPointer<NiObject>> m_kObjects;
    NiBinaryStream* m_pkInput;
    NiBinaryStream* m_pkOutput;
    NiTArray<NiPointer<NiObject>> m_kTopObjects;
    NiTValueArray<unsigned int> m_kLinkIDs;
    unsigned int m_uiLinkIDIndex;
    NiTValueArray<unsigned int> m_kLinkIDCounts;
    unsigned int m_uiLinkIDCountIndex;
    // Object -> link id during a save: open addressing over the object
    // addresses, doubled whenever it is half full, so a save stays linear in
    // its object count.
    class SaveMap {
    public:
        SaveMap() = default;
        ~SaveMap() { Clear(); }
        SaveMap(const SaveMap&) = delete;
        SaveMap& operator=(const SaveMap&) = delete;

        bool Find(const NiObject* object, unsigned int& id) const;
        // Adds an object that is not in the map; false when out of memory.
        bool Insert(const NiObject* object, unsigned int id);
        // Empties the map and releases its table.
        void Clear();
        // Empties the map and keeps its table for the next save of the stream.
        void Empty();

    private:
        struct Slot {
            const NiObject* key;
            unsigned int id;
        };
        unsigned int SlotOf(const NiObject* object) const;
        bool Grow();

        Slot* m_pkSlots = nullptr;
        unsigned int m_uiMask = 0; // capacity - 1; the capacity is a power of two
        unsigned int m_uiCount = 0;
    };
    SaveMap m_kSaveMap;
    // Records whose list entry was replaced (ReplaceLoadedObject): their own
    // objects by link id, null elsewhere.
    NiTArray<NiPointer<NiObject>> m_kReplacedObjects;

    // The object being read or resolved (for error texts and ownership).
    unsigned int m_uiCurrent;
    const char* m_pcCurrentClass;
    bool m_bFailed;
    // Ownership forest of the owned links: per object its owner (the null id
    // for none), its union-find parent and a scratch word for the checks
    // after the links, and whether it is a top-level object; allocated for the
    // largest file read so far. Flag bits: TOP_LEVEL, NESTED (a child), KEPT
    // (held by the top-level objects after the load).
    enum : unsigned char {
        TOP_LEVEL = 1,
        NESTED = 2,
        KEPT = 4,
    };
    unsigned int* m_puiOwnerSet;
    unsigned int* m_puiOwner;
    unsigned int* m_puiScratch;
    unsigned char* m_pucTop;
    unsigned int m_uiOwnerCapacity;
    // Deferred link checks: (object, target) pairs of plain links, and
    // (object, target) pairs of chain-head links with the chain's class.
    NiTValueArray<unsigned int> m_kPlainLinks;
    // (object, target) pairs of counted links that own nothing, for finding
    // the objects a load keeps.
    NiTValueArray<unsigned int> m_kCountedLinks;
    NiTValueArray<unsigned int> m_kChainLinks;
    NiTValueArray<const NiTypeRecord*> m_kChainTypes;
    // Counted links set when the load succeeds (SetNextLinkedObjectOnSuccess).
    // The slots lie in objects the load tables hold until then.
    struct DeferredLink {
        unsigned int m_uiObject;
        unsigned int m_uiTarget;
        void* m_pSlot;
        NiObject* m_pkTarget;
        void (*m_pfnSet)(void* slot, NiObject* target);
    };
    NiTValueArray<DeferredLink> m_kDeferredLinks;
    void DeferLink(void* slot, NiObject* target, void (*set)(void*, NiObject*));

    // The external files located during a load, by the name a record gives
    // and the search options: many records of a scene name the same texture,
    // and each search tries several paths on disk. Empty when not found.
    struct LocatedFile {
        unsigned int m_uiOptions;
        std::string m_kPath;
    };
    std::unordered_map<std::string, LocatedFile> m_kLocatedFiles;

    static NiStream* ms_pkActive;
};

template <class T>
requires NiStreamValue<T>
bool NiStream::ReadArray(T* values, unsigned int count)
{
    if (!ReadExact(values, std::uint64_t(count) * sizeof(T)))
        return false;
    if constexpr (std::endian::native == std::endian::big && sizeof(T) > 1) {
        for (unsigned int i = 0; i < count; ++i)
            values[i] = SwapIfBig(values[i]);
    }
    return true;
}

// Reads count values (and leaves room for spare more) into a new T[]. Large
// counts grow the array as the data arrives, so a corrupt count fails at the
// end of the file having taken no more than about twice the bytes present.
template <class T>
T* NiStream::ReadGrowing(unsigned int count, unsigned int spare)
{
    if (m_bFailed || (count == 0 && spare == 0))
        return nullptr;
    const std::uint64_t total = std::uint64_t(count) + spare;
    const std::uint64_t piece = READ_PIECE / sizeof(T);
    std::uint64_t capacity = total < piece ? total : piece;
    T* data = new T[capacity];
    std::uint64_t have = 0;
    for (;;) {
        std::uint64_t fill = (capacity < count ? capacity : count) - have;
        if (fill > piece)
            fill = piece;
        if (fill && !ReadArray(data + have, static_cast<unsigned int>(fill))) {
            delete[] data;
            return nullptr;
        }
        have += fill;
        if (have == count && capacity == total)
            return data;
        if (have == capacity) {
            std::uint64_t grown = capacity * 2 < total ? capacity * 2 : total;
            T* bigger = new T[grown];
            std::memcpy(bigger, data, have * sizeof(T));
            delete[] data;
            data = bigger;
            capacity = grown;
        }
    }
}

template <class T>
requires NiStreamValue<T>
void NiStream::WriteArray(const T* values, unsigned int count)
{
    if constexpr (std::endian::native == std::endian::big && sizeof(T) > 1) {
        for (unsigned int i = 0; i < count; ++i) {
            T value = SwapIfBig(values[i]);
            Write(&value, sizeof(T));
        }
    } else {
        const unsigned char* bytes = reinterpret_cast<const unsigned char*>(values);
        std::uint64_t total = std::uint64_t(count) * sizeof(T);
        while (total > 0 && !m_bFailed) {
            unsigned int piece = total > READ_PIECE ? READ_PIECE : static_cast<unsigned int>(total);
            Write(bytes, piece);
            bytes += piece;
            total -= piece;
        }
    }
}
