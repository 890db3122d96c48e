// Thread and process identity.
#pragma once

#include <cstdint>

// The system's id of the calling thread and of the process.
std::int64_t PlatformThreadId();
std::int64_t PlatformProcessId();

// True on the thread that started the process.
bool PlatformIsMainThread();
