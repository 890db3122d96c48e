// Thread and process identity (see PlatformThread.h).
#include "platform/system/PlatformThread.h"

#include <unistd.h>

std::int64_t PlatformThreadId() { return static_cast<std::int64_t>(::gettid()); }

std::int64_t PlatformProcessId() { return static_cast<std::int64_t>(::getpid()); }

// The first thread's id is the process id.
bool PlatformIsMainThread() { return ::gettid() == ::getpid(); }
