// Load failures named once (see VoskLoadReport.h).
#include "foundation/VoskLoadReport.h"

#include "platform/system/PlatformConsole.h"

#include <cstdio>
#include <mutex>
#include <set>
#include <string>

namespace {

// True the first time the kind and path are named.
bool FirstReportOf(const std::string& what)
{
    static std::mutex s_kLock;
    static std::set<std::string>* s_pkSaid = new std::set<std::string>; // lives to the end
    std::lock_guard<std::mutex> hold(s_kLock);
    return s_pkSaid->insert(what).second;
}

std::string Subject(const char* kind, const char* path)
{
    return std::string(kind ? kind : "file") + " " + (path && *path ? path : "(no name)");
}

} // namespace

void VoskTellPlayer(const char* text) { PlatformConsoleLine(text ? text : ""); }

bool VoskReportLoadFailure(const char* kind, const char* path, const char* reason)
{
    const std::string what = Subject(kind, path);
    if (!FirstReportOf(what))
        return false;
    VoskTellPlayer(("Cannot load the " + what + ": " + (reason && *reason ? reason : "unreadable")).c_str());
    return true;
}

bool VoskReportDamagedFile(const char* kind, const char* path, const char* reason)
{
    const std::string what = Subject(kind, path);
    if (!FirstReportOf(what))
        return false;
    VoskTellPlayer(("The " + what + " is damaged: " + (reason && *reason ? reason : "unreadable")).c_str());
    return true;
}
