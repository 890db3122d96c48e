// File and folder flushes through fsync.
#include "platform/system/PlatformFileSync.h"

#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

namespace {

bool SyncReal(const char* path)
{
    int fd;
    do {
        // Reading access is enough for fsync, and a folder cannot be opened for writing at all.
        fd = ::open(path, O_RDONLY | O_CLOEXEC);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0)
        return false;
    const bool ok = ::fsync(fd) == 0;
    ::close(fd);
    return ok;
}

// Read without a lock, so it must be set while no other thread is flushing.
PlatformSyncFunction s_pfnSync = nullptr;

} // namespace

bool PlatformSyncPath(const char* path)
{
    if (!path || !*path)
        return false;
    return s_pfnSync ? s_pfnSync(path) : SyncReal(path);
}

void PlatformSetSyncFunction(PlatformSyncFunction function) { s_pfnSync = function; }
