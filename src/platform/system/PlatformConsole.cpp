// Lines for the player on the terminal (see PlatformConsole.h).
#include "platform/system/PlatformConsole.h"

#include <cstdio>
#include <initializer_list>
#include <mutex>
#include <set>

// Builds a terminal line from the prefix and up to three texts while holding the lock on stderr,
// and keeps one mutex-guarded, process-wide set of the keys already told.
const char* PlatformConsolePrefix() { return "korvu04: "; }

void PlatformConsoleLine(const char* text, const char* more, const char* rest)
{
    // The lock is recursive, so the stdio calls below, which take it themselves, do not block.
    flockfile(stderr);
    std::fputs(PlatformConsolePrefix(), stderr);
    for (const char* part : {text, more, rest})
        if (part)
            std::fputs(part, stderr);
    std::fputc('\n', stderr);
    std::fflush(stderr);
    funlockfile(stderr);
}

bool PlatformConsoleFirstTime(const std::string& key)
{
    static std::mutex s_kMutex;
    static std::set<std::string> s_kTold;
    std::lock_guard<std::mutex> lock(s_kMutex);
    return s_kTold.insert(key).second;
}
