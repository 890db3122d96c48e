// Files and folders of the operating system: descriptors for reading and
// writing, what a path or an open file is, and the names in a folder. Calls
// keep the system's conventions: -1 on failure with errno telling why.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// Open flags; a read-write file is PlatformOpenRead | PlatformOpenWrite.
enum PlatformOpenFlags : int {
    PlatformOpenRead = 1,
    PlatformOpenWrite = 2,
    PlatformOpenCreate = 4,   // made when missing, with the permission given
    PlatformOpenTruncate = 8, // emptied when it exists
    PlatformOpenAppend = 16,  // every write goes to the end
};

// Seek origins, as the C library numbers them.
enum PlatformSeekOrigin : int {
    PlatformSeekSet = 0,
    PlatformSeekCurrent = 1,
    PlatformSeekEnd = 2,
};

enum class PlatformEntryKind {
    Missing,
    Folder,
    File, // a regular file
    Other,
};

// What the file system says of a path or an open file.
struct PlatformEntryInfo {
    PlatformEntryKind kind = PlatformEntryKind::Missing;
    std::int64_t size = 0;
    // Identity and last change: equal values mean the same, unchanged entry.
    std::uint64_t device = 0;
    std::uint64_t inode = 0;
    std::int64_t changedSeconds = 0;
    std::int64_t changedNanoseconds = 0;
    // Whether any write permission bit is set (false: the owner made it read-only).
    bool writable = false;
};

// Opens a regular file (never inherited by child processes); the descriptor
// or -1. Anything else at path is refused without being waited on: -1 with
// errno EISDIR for a folder, ENXIO for a named pipe, device or socket (an
// open of a pipe would wait for a writer, a device's read for its data).
int PlatformFileOpen(const char* path, int flags, int permission = 0666);
// Closes a descriptor; 0, or -1 when the system reports a failure (e.g. a write
// that could not be flushed).
int PlatformFileClose(int fd);
// One read, write or positioned read; the byte count, or -1 (EINTR included:
// callers decide whether to repeat).
std::ptrdiff_t PlatformFileRead(int fd, void* buffer, std::size_t bytes);
std::ptrdiff_t PlatformFileReadAt(int fd, void* buffer, std::size_t bytes, std::uint64_t offset);
std::ptrdiff_t PlatformFileWrite(int fd, const void* buffer, std::size_t bytes);
// Moves the position; the new position or -1.
std::int64_t PlatformFileSeek(int fd, std::int64_t offset, int origin);

// Follows links. False (kind Missing) when the entry cannot be read.
bool PlatformPathInfo(const char* path, PlatformEntryInfo& out);
// Adds the owner's write permission to an existing file (nothing else changes).
bool PlatformMakeOwnerWritable(const char* path);
bool PlatformFileInfo(int fd, PlatformEntryInfo& out);

// The names in a folder, without "." and ".."; false when it cannot be listed.
bool PlatformListFolder(const char* path, std::vector<std::string>& names);

// A folder entry with what the listing tells of it without a further call:
// Link for a symbolic link, Unknown where the file system does not say.
struct PlatformFolderName {
    enum class Kind : unsigned char {
        Unknown,
        Folder,
        File,
        Link,
        Other
    };
    std::string name;
    Kind kind = Kind::Unknown;
};
bool PlatformListFolder(const char* path, std::vector<PlatformFolderName>& names);

// Makes a folder and the missing folders above it with the permission given;
// true when the folder exists afterwards.
bool PlatformMakeFolders(const char* path, int permission = 0700);

// Writes the bytes to the temporary path, flushes them and renames it over
// path (then flushes the folder), so that a cut-short write or a power cut
// never leaves a partial file under path's name; the temporary file is
// removed on failure. True when the whole file is in place. Without durable
// nothing is flushed: for files whose reader refuses a damaged one and can
// make it again (caches).
bool PlatformWriteFileByRename(const char* path, const char* tempPath, const void* data, std::size_t size,
                               int permission = 0644, bool durable = true);

// The absolute path with every link, "." and ".." resolved; false when the
// path does not exist or cannot be read.
bool PlatformRealPath(const char* path, std::string& out);

// Renames a file, replacing the target when it exists; false on failure.
bool PlatformRenameFile(const char* from, const char* to);
// Moves a file to a name that must not exist yet; false, with nothing
// changed, when it exists or the move fails.
bool PlatformMoveFileNoReplace(const char* from, const char* to);

// Caps the size of files this process writes while it lives: writes past the
// cap fall short instead of raising a signal. Tests of short writes use it.
class PlatformFileSizeLimit {
public:
    explicit PlatformFileSizeLimit(std::uint64_t bytes);
    ~PlatformFileSizeLimit();
    PlatformFileSizeLimit(const PlatformFileSizeLimit&) = delete;
    PlatformFileSizeLimit& operator=(const PlatformFileSizeLimit&) = delete;

private:
    std::uint64_t m_savedLimit = 0;
    void* m_savedAction = nullptr;
    bool m_set = false;
};
