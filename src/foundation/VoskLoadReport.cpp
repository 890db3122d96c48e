// Load failures named once (see VoskLoadReport.h).
#include "foundation/VoskLoadReport.h"

#include <cstdio>
#include <mutex>
#include <set>
#include <string>

bool VoskReportLoadFailure(const char* kind, const char* path, const char* reason)
{
    static std::mutex s_kLock;
    static std::set<std::string>* s_pkSaid = new std::set<std::string>; // lives to the end
    const std::string what = std::string(kind ? kind : "file") + " " + (path && *path ? path : "(no name)");
    {
        std::lock_guard<std::mutex> hold(s_kLock);
        if (!s_pkSaid->insert(what).second)
            return false;
    }
    std::fprintf(stderr, "Cannot load the %s: %s\n", what.c_str(), reason && *reason ? reason : "unreadable");
    return true;
}
