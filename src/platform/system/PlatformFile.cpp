// Files and folders over POSIX descriptors (see PlatformFile.h).
#include "platform/system/PlatformFile.h"
#include "platform/system/PlatformFileSync.h"

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include <dirent.h>
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Translates the portable flags into those of open. With neither read nor write set the file opens
// read-only; PlatformOpenWrite | PlatformOpenCreate (2 + 4 = 6) becomes O_CLOEXEC | O_WRONLY |
// O_CREAT.
int SystemFlags(int flags)
{
    int r = O_CLOEXEC;
    const bool read = flags & PlatformOpenRead, write = flags & PlatformOpenWrite;
    r |= read && write ? O_RDWR : (write ? O_WRONLY : O_RDONLY);
    if (flags & PlatformOpenCreate)
        r |= O_CREAT;
    if (flags & PlatformOpenTruncate)
        r |= O_TRUNC;
    if (flags & PlatformOpenAppend)
        r |= O_APPEND;
    return r;
}

// Shared by the path query and the descriptor query, so that their results can be compared field
// by field.
void Fill(const struct stat& st, PlatformEntryInfo& out)
{
    out.kind = S_ISDIR(st.st_mode)   ? PlatformEntryKind::Folder
               : S_ISREG(st.st_mode) ? PlatformEntryKind::File
                                     : PlatformEntryKind::Other;
    out.size = static_cast<std::int64_t>(st.st_size);
    out.device = static_cast<std::uint64_t>(st.st_dev);
    out.inode = static_cast<std::uint64_t>(st.st_ino);
    out.changedSeconds = static_cast<std::int64_t>(st.st_mtim.tv_sec);
    out.changedNanoseconds = static_cast<std::int64_t>(st.st_mtim.tv_nsec);
    // 0222 covers owner, group and others: mode 0444 gives false, 0464 gives true. It speaks of
    // the mode bits, not of whether this process may write.
    out.writable = (st.st_mode & 0222) != 0;
}

// Why an entry that is not a regular file cannot be opened as one.
int NotAFileError(const struct stat& st) { return S_ISDIR(st.st_mode) ? EISDIR : ENXIO; }

} // namespace

int PlatformFileOpen(const char* path, int flags, int permission)
{
    // Looked at before the open, so that no device is opened at all (some
    // act on an open), and again on the descriptor, which cannot block: the
    // entry may have changed in between.
    struct stat st;
    // A failed stat is no error yet: the file may be about to be created, and otherwise the open
    // below fails and sets errno itself.
    if (::stat(path, &st) == 0 && !S_ISREG(st.st_mode)) {
        errno = NotAFileError(st);
        return -1;
    }
    // O_NONBLOCK keeps the open from waiting on a pipe that took the file's place after the check;
    // O_NOCTTY keeps a terminal from becoming the process's controlling one.
    const int systemFlags = SystemFlags(flags) | O_NONBLOCK | O_NOCTTY;
    const int fd =
        (flags & PlatformOpenCreate) ? ::open(path, systemFlags, permission) : ::open(path, systemFlags);
    if (fd < 0)
        return -1;
    const bool known = ::fstat(fd, &st) == 0;
    if (!known || !S_ISREG(st.st_mode)) {
        // Saved before the close, which may overwrite errno.
        const int why = known ? NotAFileError(st) : errno;
        ::close(fd);
        errno = why;
        return -1;
    }
    // Reads and writes of the regular file wait as usual.
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    return fd;
}

int PlatformFileClose(int fd) { return ::close(fd); }

std::ptrdiff_t PlatformFileRead(int fd, void* buffer, std::size_t bytes) { return ::read(fd, buffer, bytes); }

std::ptrdiff_t PlatformFileReadAt(int fd, void* buffer, std::size_t bytes, std::uint64_t offset)
{
    // A positioned read leaves the descriptor's own position where it was.
    return ::pread(fd, buffer, bytes, static_cast<off_t>(offset));
}

std::ptrdiff_t PlatformFileWrite(int fd, const void* buffer, std::size_t bytes)
{
    return ::write(fd, buffer, bytes);
}

std::int64_t PlatformFileSeek(int fd, std::int64_t offset, int origin)
{
    // An origin other than current or end counts as the start of the file.
    int whence = origin == PlatformSeekCurrent ? SEEK_CUR : (origin == PlatformSeekEnd ? SEEK_END : SEEK_SET);
    return static_cast<std::int64_t>(::lseek(fd, static_cast<off_t>(offset), whence));
}

bool PlatformPathInfo(const char* path, PlatformEntryInfo& out)
{
    struct stat st;
    if (::stat(path, &st) != 0) {
        // Reset so that a reused record does not keep the previous entry's data.
        out = PlatformEntryInfo{};
        return false;
    }
    Fill(st, out);
    return true;
}

bool PlatformMakeOwnerWritable(const char* path)
{
    struct stat st;
    if (::stat(path, &st) != 0 || !S_ISREG(st.st_mode))
        return false;
    // The mask 07777 drops the file type and keeps the other mode bits: 0100444 becomes 0444, then
    // 0644 with the owner's write bit. A file that already has the bit is not touched.
    return (st.st_mode & S_IWUSR) != 0 || ::chmod(path, (st.st_mode & 07777) | S_IWUSR) == 0;
}

bool PlatformFileInfo(int fd, PlatformEntryInfo& out)
{
    struct stat st;
    if (::fstat(fd, &st) != 0) {
        out = PlatformEntryInfo{};
        return false;
    }
    Fill(st, out);
    return true;
}

bool PlatformListFolder(const char* path, std::vector<std::string>& names)
{
    DIR* d = ::opendir(path);
    if (!d)
        return false;
    // Cleared only once the folder is open, so a folder that cannot be opened leaves the caller's
    // list as it was.
    names.clear();
    while (dirent* e = ::readdir(d)) {
        std::string_view name(e->d_name);
        if (name == "." || name == "..")
            continue;
        names.emplace_back(name);
    }
    ::closedir(d);
    return true;
}

bool PlatformListFolder(const char* path, std::vector<PlatformFolderName>& names)
{
    DIR* d = ::opendir(path);
    if (!d)
        return false;
    names.clear();
    while (dirent* e = ::readdir(d)) {
        std::string_view name(e->d_name);
        if (name == "." || name == "..")
            continue;
        using Kind = PlatformFolderName::Kind;
        Kind kind = Kind::Unknown;
        // d_type describes the entry itself, so a link to a folder is told as Link, not Folder.
        switch (e->d_type) {
        case DT_DIR:
            kind = Kind::Folder;
            break;
        case DT_REG:
            kind = Kind::File;
            break;
        case DT_LNK:
            kind = Kind::Link;
            break;
        case DT_UNKNOWN:
            break;
        default:
            kind = Kind::Other;
            break;
        }
        names.push_back(PlatformFolderName{std::string(name), kind});
    }
    ::closedir(d);
    return true;
}

bool PlatformRealPath(const char* path, std::string& out)
{
    // With a null buffer realpath allocates the result, which must be freed after the copy.
    char* real = ::realpath(path, nullptr);
    if (!real)
        return false;
    out = real;
    std::free(real);
    return true;
}

bool PlatformRenameFile(const char* from, const char* to) { return ::rename(from, to) == 0; }

bool PlatformMoveFileNoReplace(const char* from, const char* to)
{
    // A hard link fails when the target exists, so two movers never take
    // the same name; file systems without links take the checked rename.
    if (::link(from, to) == 0)
        return ::unlink(from) == 0 || (::unlink(to), false);
    // A taken name is final; other failures of link go on to the rename below.
    if (errno == EEXIST)
        return false;
    struct stat st;
    // lstat also sees a dangling link under the target name. Only ENOENT counts as a free name, so
    // any other error refuses the move.
    if (::lstat(to, &st) == 0 || errno != ENOENT)
        return false;
    return ::rename(from, to) == 0;
}

// The limit and the signal action belong to the whole process, so nested objects must be destroyed
// in reverse order for each to put back what it found.
PlatformFileSizeLimit::PlatformFileSizeLimit(std::uint64_t bytes)
{
    auto* old = new struct sigaction();
    struct sigaction ignore = {};
    // By default SIGXFSZ ends the process at a write past the limit; when it is ignored, the write
    // fails with EFBIG instead.
    ignore.sa_handler = SIG_IGN;
    ::sigaction(SIGXFSZ, &ignore, old);
    m_savedAction = old;
    rlimit saved;
    if (::getrlimit(RLIMIT_FSIZE, &saved) == 0) {
        m_savedLimit = static_cast<std::uint64_t>(saved.rlim_cur);
        // Only the soft limit changes. The hard limit stays, so the destructor may raise the soft
        // one again without privileges.
        rlimit small = saved;
        small.rlim_cur = static_cast<rlim_t>(bytes);
        m_set = ::setrlimit(RLIMIT_FSIZE, &small) == 0;
    }
}

PlatformFileSizeLimit::~PlatformFileSizeLimit()
{
    // The limit is restored while the signal is still ignored, so no write can meet the cap with
    // the old action back in force.
    if (m_set) {
        rlimit r;
        ::getrlimit(RLIMIT_FSIZE, &r);
        r.rlim_cur = static_cast<rlim_t>(m_savedLimit);
        ::setrlimit(RLIMIT_FSIZE, &r);
    }
    auto* old = static_cast<struct sigaction*>(m_savedAction);
    ::sigaction(SIGXFSZ, old, nullptr);
    delete old;
}

// tempPath must be on the same file system as path, since rename does not cross file systems.
bool PlatformWriteFileByRename(const char* path, const char* tempPath, const void* data, std::size_t size,
                               int permission, bool durable)
{
    const int fd =
        PlatformFileOpen(tempPath, PlatformOpenWrite | PlatformOpenCreate | PlatformOpenTruncate, permission);
    if (fd < 0)
        return false;
    const auto* bytes = static_cast<const char*>(data);
    std::size_t done = 0;
    while (done < size) {
        const std::ptrdiff_t n = PlatformFileWrite(fd, bytes + done, size - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        // A write may take only a part: after 4096 of 10000 bytes the next pass starts at offset
        // 4096 with 5904 left.
        done += std::size_t(n);
    }
    const bool closed = PlatformFileClose(fd) == 0;
    // The new bytes reach the device before the rename, and the rename
    // after it: a power cut leaves the old file or the new one, never an
    // empty one.
    if (done != size || !closed || (durable && !PlatformSyncPath(tempPath)) ||
        !PlatformRenameFile(tempPath, path)) {
        std::remove(tempPath);
        return false;
    }
    if (!durable)
        return true;
    const std::string name = path;
    const std::size_t slash = name.find_last_of('/');
    // The rename changes the folder, so the folder is flushed as well: "saves/a.dat" flushes
    // "saves", "/a.dat" flushes "/" and "a.dat" flushes ".".
    PlatformSyncPath(slash == std::string::npos ? "." : (slash == 0 ? "/" : name.substr(0, slash).c_str()));
    return true;
}

bool PlatformMakeFolders(const char* path, int permission)
{
    if (!path || !*path)
        return false;
    const std::string full = path;
    // Stops at each slash and at the end: "a/b/c" handles "a", "a/b" and "a/b/c" in turn. Starting
    // at 1 skips the leading slash of an absolute path.
    for (std::size_t at = 1; at <= full.size(); ++at) {
        if (at < full.size() && full[at] != '/')
            continue;
        const std::string part = full.substr(0, at);
        struct stat st;
        if (::stat(part.c_str(), &st) == 0) {
            if (!S_ISDIR(st.st_mode))
                return false;
            continue;
        }
        // EEXIST is accepted because another process may make the folder after the stat above; the
        // last check confirms that the full path is a folder.
        if (::mkdir(part.c_str(), static_cast<mode_t>(permission)) != 0 && errno != EEXIST)
            return false;
    }
    struct stat st;
    return ::stat(path, &st) == 0 && S_ISDIR(st.st_mode);
}
