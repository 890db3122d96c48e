// Game-data diagnostics (see GameDataLog.h).
#include "gamedata/GameDataLog.h"

#include "foundation/VoskLog.h"
#include "foundation/VoskVfs.h"

#include <atomic>
#include <cstdarg>
#include <cstdio>
#include <cstring>

namespace {
// Atomic, so that diagnostics from several threads are each counted.
std::atomic<std::uint32_t> s_uiDiagnostics{0};
}

void GameDataDiagnostic(const char* format, ...)
{
    // The 11 characters of the prefix leave room for 500 characters of message; vsnprintf cuts a
    // longer one and still terminates the line.
    char line[512];
    const int prefix = std::snprintf(line, sizeof line, "Game data: ");
    va_list args;
    va_start(args, format);
    std::vsnprintf(line + prefix, sizeof line - static_cast<std::size_t>(prefix), format, args);
    va_end(args);
    ++s_uiDiagnostics;
    VoskLogDebug(line);
}

std::uint32_t GameDataDiagnosticCount() { return s_uiDiagnostics.load(); }

bool GameDataCheckFileName(const char* name, const char* what)
{
    // A colon is refused anywhere in the name; a null name is refused too and logged as ''.
    if (name && VfsIsSafeRelative(name) && !std::strchr(name, ':'))
        return true;
    GameDataDiagnostic("%s '%s' leaves the data folders; refused", what, name ? name : "");
    return false;
}
