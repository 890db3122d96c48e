// The debugger through the process status and a trap signal (see PlatformDebug.h).
#include "platform/system/PlatformDebug.h"

#include <csignal>
#include <cstring>

#include <fcntl.h>
#include <unistd.h>

// Finds the tracer's process id in the kernel's status text, where 0 means none, and stops into a
// debugger by raising SIGTRAP.
bool PlatformDebuggerAttached()
{
    int fd = ::open("/proc/self/status", O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    char buf[4096];
    ssize_t n = ::read(fd, buf, sizeof(buf) - 1);
    ::close(fd);
    if (n <= 0)
        return false;
    buf[n] = '\0';
    const char* p = std::strstr(buf, "TracerPid:");
    if (!p)
        return false;
    p += 10;
    while (*p == ' ' || *p == '\t')
        ++p;
    // The first digit decides: "0" is untraced, "4321" is traced.
    return *p != '0' && *p >= '0' && *p <= '9';
}

void PlatformDebugBreak() { std::raise(SIGTRAP); }
