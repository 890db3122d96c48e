// The virtual file system's process-wide state: prefixes and their locations,
// the 32 file slots and the last-error record.
#include "foundation/VoskVfs.h"

#include "foundation/VoskCompare.h"
#include "foundation/VoskFolderPath.h"
#include "foundation/VoskMem.h"
#include "foundation/VoskResourceArchive.h"
#include "foundation/VoskThreadCheck.h"
#include "platform/system/PlatformFile.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

namespace {

// Opens, reads and writes files named by prefixed paths such as "data:maps/a.txt", served from
// folders or mounted archives. Mounting fills a table that maps a prefix to its locations. VfsOpen
// splits the path, finds the prefix, tries the locations in mount order and puts the opened file
// in a free slot, whose index is the handle for the later calls. Table, slots, write permissions
// and last error form one process-wide state without a lock, so file calls belong to the main
// thread. Shutdown closes the slots before it deletes the archives they read from.
struct VfsLocation {
    char* path;                // folder, or the archive's path as mounted
    CVoskResourceImage* image; // null for a folder
    std::uint32_t remote;      // never set: remote locations are not built in
};

// The prefix is stored as given and compared with what VfsSplitPath cuts off, colon included, so
// it must be mounted as "data:" and not "data". An empty prefix serves paths without a colon.
struct VfsPrefixEntry {
    char* prefix;
    VfsLocation* locations;
    std::int32_t count;
    std::int32_t capacity;
};

enum : std::int32_t {
    kSlotArchive = 0,
    kSlotPlain = 1
};

// Callers hold the index of the slot. The handle inside it is private: an item number of the
// archive or the descriptor of a plain file, depending on kind.
struct VfsFileSlot {
    std::int32_t kind;
    std::int32_t handle; // -1 when free
    CVoskResourceImage* image;
    std::uint32_t remote;
    // A plain file opened for reading: its size as the open found it, so
    // that asking for it costs no system call; -1 for a file opened to write.
    std::int64_t size = -1;
};

struct VfsState {
    VfsPrefixEntry* prefixes = nullptr;
    std::int32_t prefixCount = 0;
    std::int32_t prefixCapacity = 0;
    VfsFileSlot slots[VFS_MAX_FILES];
    bool writeAllowed = true;
    // Prefixes of the data roots (at most a few): nothing under them is
    // written, created, renamed or removed.
    char readOnlyPrefixes[4][VFS_MAX_PREFIX + 1] = {};
    int errorCode = 0;
    char errorText[256] = {};

    VfsState()
    {
        // 0 is a valid inner handle, so free slots have to be marked with -1 explicitly.
        for (VfsFileSlot& s : slots)
            s = VfsFileSlot{kSlotPlain, -1, nullptr, 0};
    }
    ~VfsState();
};

VfsState& State()
{
    // Built on first use, so code that mounts prefixes during static initialization finds it
    // ready.
    static VfsState state;
    return state;
}

// Records a failure; the text is kept from the first of a run of equal codes.
int Fail(int code, const char* text)
{
    VfsState& s = State();
    if (s.errorCode != code) {
        s.errorCode = code;
        std::snprintf(s.errorText, sizeof(s.errorText), "%s", text ? text : "");
    }
    return -1;
}

// Records a failed system call on a plain file: the code and the system's text.
int SystemFail(int error)
{
    VfsState& s = State();
    // Unlike Fail, this replaces the text even when the code is unchanged, because different
    // system errors share this one code.
    s.errorCode = VFS_ERR_FAILED;
    std::snprintf(s.errorText, sizeof(s.errorText), "%s", std::strerror(error));
    return -1;
}

void ResetError()
{
    VfsState& s = State();
    s.errorCode = 0;
    s.errorText[0] = 0;
}

// The copy comes from VoskMem and must go back through VoskMem::Free; null means no memory.
char* CopyText(const char* text)
{
    std::size_t n = std::strlen(text) + 1;
    auto* copy = static_cast<char*>(VoskMem::Alloc(static_cast<std::uint32_t>(n)));
    if (copy)
        std::memcpy(copy, text, n);
    return copy;
}

bool EqualNoCase(const char* a, const char* b) { return VoskCompareText(a, b, 0) == 0; }

// Prefixes are compared with case, while location paths are compared without it. The returned
// pointer holds only until the table next grows.
VfsPrefixEntry* FindPrefix(const char* prefix)
{
    VfsState& s = State();
    for (std::int32_t i = 0; i < s.prefixCount; ++i)
        if (std::strcmp(s.prefixes[i].prefix, prefix) == 0)
            return &s.prefixes[i];
    return nullptr;
}

VfsPrefixEntry* FindOrAddPrefix(const char* prefix)
{
    if (VfsPrefixEntry* e = FindPrefix(prefix))
        return e;
    VfsState& s = State();
    if (s.prefixCount == s.prefixCapacity) {
        // The table grows by one entry at a time, and growing may move it, so entry pointers
        // obtained earlier must not be used afterwards.
        void* p = VoskMem::Realloc(
            s.prefixes, static_cast<std::uint32_t>((s.prefixCapacity + 1) * sizeof(VfsPrefixEntry)));
        if (!p)
            return nullptr;
        s.prefixes = static_cast<VfsPrefixEntry*>(p);
        ++s.prefixCapacity;
    }
    // The text is copied before the count is raised, so a failed copy leaves no half-filled entry
    // in the table.
    char* text = CopyText(prefix);
    if (!text)
        return nullptr;
    VfsPrefixEntry& e = s.prefixes[s.prefixCount++];
    e = VfsPrefixEntry{text, nullptr, 0, 0};
    return &e;
}

// On true the table owns the image and ReleaseAll deletes it; on false the image still belongs to
// the caller.
bool AddLocation(VfsPrefixEntry& e, const char* path, CVoskResourceImage* image)
{
    if (e.count == e.capacity) {
        // Grows by six plus an eighth, in integer division: 0 locations give room for 6, then 6
        // give 12, and 12 give 13 / 8 + 12 + 6 = 19.
        std::int32_t capacity = (e.count + 1) / 8 + e.count + 1 + 5;
        void* p = VoskMem::Realloc(e.locations, static_cast<std::uint32_t>(capacity * sizeof(VfsLocation)));
        if (!p)
            return false;
        e.locations = static_cast<VfsLocation*>(p);
        e.capacity = capacity;
    }
    char* text = CopyText(path);
    if (!text)
        return false;
    e.locations[e.count++] = VfsLocation{text, image, 0};
    return true;
}

bool HasLocation(const VfsPrefixEntry& e, const char* path)
{
    for (std::int32_t i = 0; i < e.count; ++i)
        if (EqualNoCase(e.locations[i].path, path))
            return true;
    return false;
}

} // namespace

// Names under a prefix come from data files: they must stay below the mounted
// location, so absolute paths and ".." components are refused.
bool VfsIsSafeRelative(const char* rel)
{
    if (rel[0] == '/' || rel[0] == '\\')
        return false;
    // The split cuts at the first colon only, so "data:C:/x" arrives here as "C:/x" and is caught
    // by its second character.
    if (rel[0] && rel[1] == ':')
        return false;
    const char* p = rel;
    while (*p) {
        const char* end = std::strpbrk(p, "\\/");
        std::size_t len = end ? static_cast<std::size_t>(end - p) : std::strlen(p);
        // Only a whole component of two dots is refused: "a/../b" fails, while "a..b" and "..."
        // pass.
        if (len == 2 && p[0] == '.' && p[1] == '.')
            return false;
        if (!end)
            break;
        p = end + 1;
    }
    return true;
}

namespace {

// The parts of a prefixed path that the open and resolve functions need.
struct SplitResult {
    char prefix[VFS_MAX_PREFIX + 1];
    // Holds the longest directory, name and extension that VfsSplitPath accepts plus the NUL, so
    // joining them again cannot cut the text.
    char rel[VFS_MAX_DIR + VFS_MAX_NAME + VFS_MAX_EXT + 1];
};

// Splits and checks a path; records -2 or -5 and returns null on failure.
VfsPrefixEntry* SplitAndFind(const char* path, SplitResult& out)
{
    char dir[VFS_MAX_DIR + 1], name[VFS_MAX_NAME + 1], ext[VFS_MAX_EXT + 1];
    if (!path || !VfsSplitPath(path, out.prefix, dir, name, ext)) {
        // The split fails only for a null path or an overlong part. A first colon beyond the
        // prefix limit means the prefix was the overlong part and is reported as unknown;
        // otherwise the failure counts as a file that did not open.
        const char* colon = path ? std::strchr(path, ':') : nullptr;
        if (colon && colon - path + 1 > VFS_MAX_PREFIX)
            Fail(VFS_ERR_PREFIX, "Prefix not defined.");
        else
            Fail(VFS_ERR_NOT_OPENED, "File not opened");
        return nullptr;
    }
    VfsPrefixEntry* e = FindPrefix(out.prefix);
    if (!e) {
        Fail(VFS_ERR_PREFIX, "Prefix not defined.");
        return nullptr;
    }
    std::snprintf(out.rel, sizeof(out.rel), "%s%s%s", dir, name, ext);
    return e;
}

VfsFileSlot* GetSlot(int handle)
{
    VOSK_ASSERT_MAIN_THREAD();
    // A handle out of range and a handle whose slot is free both give null, so callers need one
    // test.
    if (handle < 0 || handle >= VFS_MAX_FILES)
        return nullptr;
    VfsFileSlot& slot = State().slots[handle];
    return slot.handle == -1 ? nullptr : &slot;
}

int ArchiveFail(const VfsFileSlot& slot)
{
    return Fail(VFS_ERR_FAILED, slot.image ? slot.image->GetErrorText() : "");
}

// Repeats a read or write that a signal cut off before it moved any bytes.
template <class Call>
int RetryInterrupted(Call call)
{
    for (;;) {
        std::ptrdiff_t r = call();
        // errno is tested right after the call, before anything else can change it; other failures
        // go back to the caller with errno intact.
        if (r < 0 && errno == EINTR)
            continue;
        return static_cast<int>(r);
    }
}

// Returns nonzero when the mode may be used on a folder and then sets flags; 0 means an unknown
// mode or one that needs writing while writing is off, and callers must not open the file.
int FolderFlags(int mode, bool writeAllowed, int& flags)
{
    switch (mode) {
    case VFS_MODE_READ:
        flags = PlatformOpenRead;
        return 1;
    case VFS_MODE_WRITE:
        flags = PlatformOpenWrite;
        return writeAllowed;
    case VFS_MODE_READWRITE:
        // With writing off this mode falls back to reading instead of being refused.
        flags = writeAllowed ? PlatformOpenRead | PlatformOpenWrite : PlatformOpenRead;
        return 1;
    case VFS_MODE_CREATE:
        flags = PlatformOpenWrite | PlatformOpenCreate | PlatformOpenTruncate;
        return writeAllowed;
    case VFS_MODE_APPEND:
        flags = PlatformOpenWrite | PlatformOpenAppend | PlatformOpenCreate;
        return writeAllowed;
    default:
        return 0;
    }
}

} // namespace

// "data:maps/v1.2/level.tar.gz" splits into "data:", "maps/v1.2/", "level.tar" and ".gz":
// separators stay with the directory, and the dot with the extension. Output pointers may be null;
// the others need room for their limit plus a NUL. On false the outputs given are empty strings.
bool VfsSplitPath(const char* path, char* prefix, char* directory, char* name, char* extension)
{
    auto clear = [&] {
        for (char* p : {prefix, directory, name, extension})
            if (p)
                p[0] = 0;
    };
    clear();
    if (!path)
        return false;
    auto put = [](char* out, const char* from, std::size_t n) {
        if (out) {
            std::memcpy(out, from, n);
            out[n] = 0;
        }
    };

    const char* colon = std::strchr(path, ':');
    std::size_t prefixLen = colon ? static_cast<std::size_t>(colon - path) + 1 : 0;
    const char* rest = path + prefixLen;
    const char* lastSep = nullptr;
    for (const char* p = rest; *p; ++p)
        if (*p == '/' || *p == '\\')
            lastSep = p;
    std::size_t dirLen = lastSep ? static_cast<std::size_t>(lastSep - rest) + 1 : 0;
    const char* file = rest + dirLen;
    // The last dot is looked for after the last separator, so a dot in a folder name does not
    // start an extension.
    const char* dot = std::strrchr(file, '.');
    std::size_t nameLen = dot ? static_cast<std::size_t>(dot - file) : std::strlen(file);
    std::size_t extLen = dot ? std::strlen(dot) : 0;

    // All four lengths are tested before the first copy, so a refused path leaves no partial
    // output.
    if (prefixLen > VFS_MAX_PREFIX || dirLen > VFS_MAX_DIR || nameLen > VFS_MAX_NAME || extLen > VFS_MAX_EXT)
        return false;
    put(prefix, path, prefixLen);
    put(directory, rest, dirLen);
    put(name, file, nameLen);
    put(extension, dot ? dot : file + nameLen, extLen);
    return true;
}

// The entry of a prefix that gains a location, made if it is new; null, with
// the error set, for a prefix too long or a full table.
static VfsPrefixEntry* PrefixToExtend(const char* prefix)
{
    VfsPrefixEntry* e = std::strlen(prefix) > VFS_MAX_PREFIX ? nullptr : FindOrAddPrefix(prefix);
    if (!e)
        Fail(VFS_ERR_PREFIX, "Prefix not defined.");
    return e;
}

int VfsAddPrefixDirectory(const char* prefix, const char* folder)
{
    if (!prefix || !folder)
        return Fail(VFS_ERR_NOT_OPENED, "File not opened");
    VfsPrefixEntry* e = PrefixToExtend(prefix);
    if (!e)
        return -1;
    // Mounting a folder again under the same prefix succeeds without adding it twice, which would
    // make lookups search it twice.
    if (!HasLocation(*e, folder) && !AddLocation(*e, folder, nullptr))
        return Fail(VFS_ERR_NOT_OPENED, "File not opened");
    ResetError();
    return 0;
}

int VfsAddPrefixImage(const char* prefix, const char* archivePath)
{
    if (!prefix || !archivePath)
        return Fail(VFS_ERR_IMAGE, "Could not open image file.");
    VfsPrefixEntry* e = PrefixToExtend(prefix);
    if (!e)
        return -1;
    // Tested before the archive is opened, so a repeated mount costs nothing and keeps the image
    // already in use.
    if (HasLocation(*e, archivePath)) {
        ResetError();
        return 0;
    }
    auto* image = new CVoskResourceImage();
    if (!image)
        return Fail(VFS_ERR_IMAGE, "");
    if (image->Open(archivePath, 0) != 0) {
        // The message is read from the image, so Fail has to run before the image is deleted.
        int r = Fail(VFS_ERR_IMAGE, image->GetErrorText());
        delete image;
        return r;
    }
    if (!AddLocation(*e, archivePath, image)) {
        delete image;
        return Fail(VFS_ERR_IMAGE, "");
    }
    ResetError();
    return 0;
}

int VfsOpen(const char* path, int mode, int location)
{
    VOSK_ASSERT_MAIN_THREAD();
    SplitResult split;
    VfsPrefixEntry* e = SplitAndFind(path, split);
    if (!e)
        return -1;
    VfsState& s = State();
    int slotIndex = -1;
    for (int i = 0; i < VFS_MAX_FILES; ++i) {
        if (s.slots[i].handle == -1) {
            slotIndex = i;
            break;
        }
    }
    // The slot is reserved before any location is tried, so a full table cannot leave a file
    // opened with nowhere to record it.
    if (slotIndex < 0)
        return Fail(VFS_ERR_TOO_MANY, "Too many files are open. (>32)");
    if (!VfsIsSafeRelative(split.rel))
        return Fail(VFS_ERR_NOT_OPENED, "File not opened");
    // This refuses all modes but plain reading, whether or not writing is allowed in general.
    if (mode != VFS_MODE_READ && VfsIsPrefixReadOnly(split.prefix))
        return Fail(VFS_ERR_WRITE_DENIED, "Writing is not allowed.");

    // A location of -1 tries them all, and the first that opens the file wins, so earlier mounts
    // hide later ones. A prefix without locations gives last = -1, and the loop does not run.
    std::int32_t first = 0, last = e->count - 1;
    if (location != -1) {
        if (location < 0 || location >= e->count)
            return Fail(VFS_ERR_NOT_OPENED, "File not opened");
        first = last = location;
    }
    VfsFileSlot& slot = s.slots[slotIndex];
    for (std::int32_t i = first; i <= last; ++i) {
        const VfsLocation& loc = e->locations[i];
        if (loc.remote)
            continue;
        if (loc.image) {
            int h = loc.image->OpenItem(split.rel);
            if (h >= 0) {
                slot = VfsFileSlot{kSlotArchive, h, loc.image, 0};
                ResetError();
                return slotIndex;
            }
        } else {
            int flags;
            // A refused mode only skips this folder; if no later location opens the file, the
            // error is "not opened".
            if (!FolderFlags(mode, s.writeAllowed, flags))
                continue;
            std::int64_t size = -1;
            int fd = VoskFolderOpen(loc.path, split.rel, flags, 0666, &size);
            if (fd >= 0) {
                // The size is remembered only for reading; a file open for writing can change
                // length, so PlainLength asks the system for it.
                slot = VfsFileSlot{kSlotPlain, fd, nullptr, 0, mode == VFS_MODE_READ ? size : -1};
                ResetError();
                return slotIndex;
            }
        }
    }
    return Fail(VFS_ERR_NOT_OPENED, "File not opened");
}

int VfsRead(int handle, void* buffer, int bytes)
{
    VfsFileSlot* slot = GetSlot(handle);
    if (!slot)
        return Fail(VFS_ERR_HANDLE, "Invalid handle");
    if (slot->remote)
        return Fail(VFS_ERR_FAILED, "FTP Client disabled on compile time");
    if (slot->kind == kSlotArchive) {
        int r = slot->image->ReadItem(slot->handle, buffer, bytes);
        return r < 0 ? ArchiveFail(*slot) : r;
    }
    // Tested before the cast, which would turn -1 into a huge unsigned count.
    if (bytes < 0)
        return SystemFail(EINVAL);
    const int r = RetryInterrupted(
        [&] { return PlatformFileRead(slot->handle, buffer, static_cast<std::size_t>(bytes)); });
    return r < 0 ? SystemFail(errno) : r;
}

int VfsWrite(int handle, const void* buffer, int bytes)
{
    // Checked on each write, not just on opening, so switching writing off also stops files that
    // are already open.
    if (!State().writeAllowed)
        return Fail(VFS_ERR_WRITE_DENIED, "Writing is not allowed.");
    VfsFileSlot* slot = GetSlot(handle);
    if (!slot)
        return Fail(VFS_ERR_HANDLE, "Invalid handle");
    // Archive items are read-only here, whatever mode VfsOpen was given.
    if (slot->kind == kSlotArchive || slot->remote)
        return Fail(VFS_ERR_FAILED, "Unsupported");
    ResetError();
    if (bytes < 0)
        return SystemFail(EINVAL);
    const int r = RetryInterrupted(
        [&] { return PlatformFileWrite(slot->handle, buffer, static_cast<std::size_t>(bytes)); });
    return r < 0 ? SystemFail(errno) : r;
}

int VfsSeek(int handle, int offset, int origin)
{
    VfsFileSlot* slot = GetSlot(handle);
    if (!slot)
        return Fail(VFS_ERR_HANDLE, "Invalid handle");
    if (slot->remote)
        return Fail(VFS_ERR_FAILED, "FTP Client disabled on compile time");
    if (slot->kind == kSlotArchive) {
        int r = slot->image->SeekItem(slot->handle, offset, origin);
        return r < 0 ? ArchiveFail(*slot) : r;
    }
    if (origin < 0 || origin > 2)
        return SystemFail(EINVAL);
    std::int64_t r = PlatformFileSeek(slot->handle, offset, origin);
    if (r < 0)
        return SystemFail(errno);
    // Positions are returned as int; one above 2147483647 would come out wrong, so it is reported
    // as an overflow.
    if (r > 0x7FFFFFFF)
        return SystemFail(EOVERFLOW);
    return static_cast<int>(r);
}

int VfsClose(int handle)
{
    VfsFileSlot* slot = GetSlot(handle);
    if (!slot)
        return Fail(VFS_ERR_HANDLE, "Invalid handle");
    int result;
    if (slot->kind == kSlotArchive) {
        int r = slot->image->CloseItem(slot->handle);
        result = r < 0 ? ArchiveFail(*slot) : r;
    } else {
        // The slot is freed below even when closing fails, so a caller must not close the same
        // handle again.
        result = PlatformFileClose(slot->handle);
        if (result < 0)
            SystemFail(errno);
    }
    *slot = VfsFileSlot{kSlotPlain, -1, nullptr, 0};
    return result;
}

// Gives -1 when the size cannot be read or does not fit an int, without recording an error.
static int PlainLength(const VfsFileSlot& slot)
{
    std::int64_t size = slot.size;
    if (size < 0) {
        PlatformEntryInfo st;
        if (!PlatformFileInfo(slot.handle, st))
            return -1;
        size = st.size;
    }
    return size > 0x7FFFFFFF ? -1 : static_cast<int>(size);
}

// Length of an open file: an archive item's as the given query of the archive
// reports it, a plain file's from the file system.
static int OpenFileLength(int handle, int (CVoskResourceImage::*archiveQuery)(int))
{
    VfsFileSlot* slot = GetSlot(handle);
    if (!slot)
        return Fail(VFS_ERR_HANDLE, "Invalid handle");
    if (slot->kind == kSlotArchive) {
        // The query is a member pointer, which lets the two public size functions share the handle
        // and error treatment.
        int r = (slot->image->*archiveQuery)(slot->handle);
        return r < 0 ? ArchiveFail(*slot) : r;
    }
    return PlainLength(*slot);
}

int VfsGetSize(int handle) { return OpenFileLength(handle, &CVoskResourceImage::GetItemSize); }

int VfsGetStoredSize(int handle) { return OpenFileLength(handle, &CVoskResourceImage::GetItemStoredSize); }

namespace {

// The prefix entry of a path to look up in its folders, the path split;
// null for an unknown prefix (the one error that stays recorded) or a
// relative part that leaves its location.
VfsPrefixEntry* FolderLookUp(const char* path, SplitResult& split)
{
    VfsPrefixEntry* e = SplitAndFind(path, split);
    if (!e) {
        // A null or overlong path is a plain "no" to a lookup, so its error is cleared and not
        // left for a later VfsGetLastError.
        if (VfsGetLastError() != VFS_ERR_PREFIX)
            ResetError();
        return nullptr;
    }
    ResetError();
    return VfsIsSafeRelative(split.rel) ? e : nullptr;
}

} // namespace

bool VfsResolvePath(const char* path, char* out, int outSize)
{
    if (out && outSize > 0)
        out[0] = 0;
    SplitResult split;
    VfsPrefixEntry* e = FolderLookUp(path, split);
    if (!e)
        return false;
    for (std::int32_t i = 0; i < e->count; ++i) {
        const VfsLocation& loc = e->locations[i];
        // Items in archives have no path in the real file system, so only folders can answer.
        if (loc.image || loc.remote)
            continue;
        std::string real;
        if (!VoskFolderFileExists(loc.path, split.rel, &real))
            continue;
        // A cut path would name another file: refuse instead.
        if (!out || real.size() + 1 > static_cast<std::size_t>(outSize))
            return false;
        // The extra byte is the NUL, counted in the size test above.
        std::memcpy(out, real.c_str(), real.size() + 1);
        return true;
    }
    return false;
}

bool VfsEntryExists(const char* path)
{
    SplitResult split;
    VfsPrefixEntry* e = FolderLookUp(path, split);
    // The test of e in the loop condition covers a failed lookup: the loop is skipped and the
    // answer is false.
    for (std::int32_t i = 0; e && i < e->count; ++i) {
        const VfsLocation& loc = e->locations[i];
        if (!loc.image && !loc.remote && VoskFolderEntryExists(loc.path, split.rel))
            return true;
    }
    return false;
}

void VfsSetWriteAllowed(bool allowed) { State().writeAllowed = allowed; }

bool VfsSetPrefixReadOnly(const char* prefix)
{
    if (!prefix || std::strlen(prefix) > VFS_MAX_PREFIX)
        return false;
    // Done first so that marking a prefix twice does not use up another of the four places. When
    // they are all taken the result is false and the prefix stays writable, so callers need to
    // check it.
    if (VfsIsPrefixReadOnly(prefix))
        return true;
    for (char* slot : State().readOnlyPrefixes)
        if (!slot[0]) {
            std::snprintf(slot, VFS_MAX_PREFIX + 1, "%s", prefix);
            return true;
        }
    return false;
}

bool VfsIsPrefixReadOnly(const char* prefix)
{
    if (!prefix)
        return false;
    for (const char* slot : State().readOnlyPrefixes)
        if (slot[0] && std::strcmp(slot, prefix) == 0)
            return true;
    return false;
}

bool VfsIsWriteRefused(const char* name)
{
    if (!name)
        return true;
    // Adding the prefix first guarantees a colon to cut at: "data:a.txt" gives "data:", and a bare
    // "a.txt" is judged as "file:".
    const std::string path = VfsPrefixedPath(name);
    const std::size_t colon = path.find(':');
    return VfsIsPrefixReadOnly(path.substr(0, colon + 1).c_str());
}

int VfsGetLastError() { return State().errorCode; }

// The pointer leads into the shared state, so a later failure or reset changes the text behind it;
// copy it to keep it.
const char* VfsGetLastErrorText() { return State().errorText; }

std::string VfsPrefixedPath(const char* name)
{
    const unsigned char c = static_cast<unsigned char>(name[0]);
    const bool letter = VoskFoldLower(c) >= 'a' && VoskFoldLower(c) <= 'z';
    // A drive needs a separator after its colon: "C:/x" becomes "file:C:/x", while "C:x" is left
    // alone as a path with prefix "C:". The tests run left to right and stop at the first failure,
    // so short names are not read past their NUL.
    const bool drive = letter && name[1] == ':' && (name[2] == '\\' || name[2] == '/');
    if (!std::strchr(name, ':') || drive)
        return std::string("file:") + name;
    return name;
}

int VfsOpenStream(const char* path, int modeIndex)
{
    constexpr int kRW = PlatformOpenRead | PlatformOpenWrite;
    // By index these behave like fopen's "r", "w", "r+", "w+" and "a": only 0 and 2 need an
    // existing file.
    static const int kFlags[] = {PlatformOpenRead,
                                 PlatformOpenWrite | PlatformOpenCreate | PlatformOpenTruncate, kRW,
                                 kRW | PlatformOpenCreate | PlatformOpenTruncate,
                                 PlatformOpenWrite | PlatformOpenCreate | PlatformOpenAppend};
    if (!path || modeIndex < 0 || modeIndex > 4)
        return -1;
    // The path is taken without prefix lookup and no slot is filled, so the result must not be
    // passed to VfsRead or VfsClose.
    return VoskFolderOpen("", path, kFlags[modeIndex], 0666);
}

static void ReleaseAll()
{
    VfsState& s = State();
    // Files go first: closing an archive item calls its image, which the next loop deletes.
    for (int i = 0; i < VFS_MAX_FILES; ++i)
        if (s.slots[i].handle != -1)
            VfsClose(i);
    for (std::int32_t i = 0; i < s.prefixCount; ++i) {
        VfsPrefixEntry& e = s.prefixes[i];
        for (std::int32_t j = 0; j < e.count; ++j) {
            // Each piece is released the way it was made: texts and arrays through VoskMem, images
            // with delete.
            VoskMem::Free(e.locations[j].path);
            if (e.locations[j].image) {
                e.locations[j].image->Close();
                delete e.locations[j].image;
            }
        }
        VoskMem::Free(e.locations);
        VoskMem::Free(e.prefix);
    }
    VoskMem::Free(s.prefixes);
    // Cleared so that prefixes can be mounted again after VfsShutdown and so that the destructor's
    // later run finds nothing left to free.
    s.prefixes = nullptr;
    s.prefixCount = s.prefixCapacity = 0;
    s.writeAllowed = true;
    for (char* slot : s.readOnlyPrefixes)
        slot[0] = 0;
    ResetError();
}

// At exit the folder cache may already be gone; only the table is released.
VfsState::~VfsState() { ReleaseAll(); }

// Closes open files, forgets mounts and read-only marks, and allows writing again; handles and
// prefixes from before are no longer valid.
void VfsShutdown()
{
    ReleaseAll();
    VoskFolderClearCache();
}
