// The virtual file system: prefixes such as "file:" map to ordered lists of
// locations (plain folders and resource archives); files are opened by prefixed
// path into one of 32 process-wide handles. Failures return -1 (or false) and
// record a code (-2 .. -8) and a text.
#pragma once

#include <cstdint>
#include <string>

constexpr int VFS_MAX_FILES = 32;
// Longest parts of a path, in characters without the terminator.
constexpr int VFS_MAX_PREFIX = 31;
constexpr int VFS_MAX_DIR = 255;
constexpr int VFS_MAX_NAME = 63;
constexpr int VFS_MAX_EXT = 15;

// Open modes of VfsOpen.
enum : int {
    VFS_MODE_READ = 0,      // read only
    VFS_MODE_WRITE = 1,     // write, existing file
    VFS_MODE_READWRITE = 2, // read and write, existing file
    VFS_MODE_CREATE = 3,    // write, created if missing and truncated
    VFS_MODE_APPEND = 4,    // write at the end, created if missing
};

// Error codes of the last-error record.
enum : int {
    VFS_ERR_NONE = 0,
    VFS_ERR_PREFIX = -2,       // "Prefix not defined."
    VFS_ERR_TOO_MANY = -3,     // "Too many files are open. (>32)"
    VFS_ERR_IMAGE = -4,        // the archive's own text
    VFS_ERR_NOT_OPENED = -5,   // "File not opened"
    VFS_ERR_HANDLE = -6,       // "Invalid handle"
    VFS_ERR_FAILED = -7,       // "Unsupported", the archive's text, ...
    VFS_ERR_WRITE_DENIED = -8, // "Writing is not allowed."
};

// Splits "prefix:dir/name.ext" into its parts; each output (may be null) takes
// at most its VFS_MAX_* characters plus the terminator. Returns false, with every
// output empty, when a part is longer than its limit (nothing is truncated).
bool VfsSplitPath(const char* path, char* prefix, char* directory, char* name, char* extension);

// Mounting: the order of the calls is the search order of the prefix.
int VfsAddPrefixDirectory(const char* prefix, const char* folder);
int VfsAddPrefixImage(const char* prefix, const char* archivePath);

// Opens a prefixed path in every location of its prefix (location -1) or in one.
// Returns the handle 0..31 or -1.
int VfsOpen(const char* path, int mode, int location = -1);
int VfsRead(int handle, void* buffer, int bytes);
int VfsWrite(int handle, const void* buffer, int bytes);
int VfsSeek(int handle, int offset, int origin);
int VfsClose(int handle);
// Unpacked size, and the bytes stored (they differ for a packed archive item).
// A plain file opened for reading answers with its size at the open.
int VfsGetSize(int handle);
int VfsGetStoredSize(int handle);

// Writes the real path of the file in the first folder location of its prefix
// that holds it; false when none does, the prefix is unknown or the path does
// not fit the buffer.
bool VfsResolvePath(const char* path, char* out, int outSize);

// Whether anything (a file, a folder, ...) of that name lies in a folder
// location of its prefix.
bool VfsEntryExists(const char* path);

void VfsSetWriteAllowed(bool allowed);

// The data roots: a prefix marked read-only ("file:", with every folder and
// archive the game reads its data from) can be opened for reading only, and
// the file replacement functions neither rename nor remove anything under
// it. The mark holds for locations added later and until VfsShutdown. False
// when the prefix is too long or too many are marked.
bool VfsSetPrefixReadOnly(const char* prefix);
bool VfsIsPrefixReadOnly(const char* prefix);
// Whether a game name (a plain name lies under "file:") is under a read-only
// prefix; a null name is refused too.
bool VfsIsWriteRefused(const char* name);

int VfsGetLastError();
const char* VfsGetLastErrorText();

// Whether a name from data stays below the location it is looked up in: no
// absolute path, no drive and no ".." part ("/" and "\\" both separate).
bool VfsIsSafeRelative(const char* rel);

// The prefixed path under which a name given by the game opens: a name without
// a prefix, or a drive path ("c:\\..."), lies under "file:"; others stay as
// they are.
std::string VfsPrefixedPath(const char* name);

// Opens a file of the folder layer as a stream by mode index:
// 0 "rb", 1 "wb", 2 "r+b", 3 "w+b", 4 "ab". Returns a descriptor or -1.
int VfsOpenStream(const char* path, int modeIndex);

// Closes every open handle, unmounts every prefix (archives closed and
// destroyed) and restores the start state. Runs at exit.
void VfsShutdown();
