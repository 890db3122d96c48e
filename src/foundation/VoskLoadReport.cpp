// Load failures named once (see VoskLoadReport.h).
#include "foundation/VoskLoadReport.h"

#include "foundation/VoskIniFile.h"

#include "platform/system/PlatformConsole.h"

#include <cstdio>
#include <mutex>
#include <set>
#include <string>

namespace {

// True the first time the path is named (by any of the reports); paths
// are the same file whatever their letter case or slashes, as the file
// system finds them.
bool FirstReportOf(std::string what)
{
    // Only ASCII letters are folded, whatever the locale, and only in this copy, so
    // Data\INI\AI.INI is keyed as data/ini/ai.ini while the printed line keeps the caller's
    // spelling.
    for (char& c : what)
        c = c == '\\' ? '/' : static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
    static std::mutex s_kLock;
    static std::set<std::string>* s_pkSaid = new std::set<std::string>; // lives to the end
    std::lock_guard<std::mutex> hold(s_kLock);
    // Testing and recording are one step under the lock, so two threads naming the same path
    // cannot both get true.
    return s_pkSaid->insert(what).second;
}

std::string Subject(const char* kind, const char* path)
{
    return std::string(kind ? kind : "file") + " " + (path && *path ? path : "(no name)");
}

// The placeholder is also the key, so null and empty paths count as one file and only the first
// such report prints.
std::string PathOf(const char* path) { return path && *path ? path : "(no name)"; }

} // namespace

void VoskTellPlayer(const char* text) { PlatformConsoleLine(text ? text : ""); }

bool VoskReportDataFile(const char* path, const char* reason, const char* outcome)
{
    // The reason is not part of the key: a second, different fault in the same file stays silent.
    if (!FirstReportOf(PathOf(path)))
        return false;
    std::string line = PathOf(path) + ": " + (reason && *reason ? reason : "unreadable");
    if (outcome && *outcome)
        line += std::string("; ") + outcome;
    VoskTellPlayer(line.c_str());
    return true;
}

bool VoskReportLoadFailure(const char* kind, const char* path, const char* reason)
{
    const std::string what = Subject(kind, path);
    // Keyed by the path without the kind, so naming the file under another kind prints nothing
    // more.
    if (!FirstReportOf(PathOf(path)))
        return false;
    VoskTellPlayer(("Cannot load the " + what + ": " + (reason && *reason ? reason : "unreadable")).c_str());
    return true;
}

bool VoskReportDamagedFile(const char* kind, const char* path, const char* reason)
{
    const std::string what = Subject(kind, path);
    if (!FirstReportOf(PathOf(path)))
        return false;
    VoskTellPlayer(("The " + what + " is damaged: " + (reason && *reason ? reason : "unreadable")).c_str());
    return true;
}

bool VoskReportDefaultsUsed(const CVoskIniFile* file, std::uint32_t entriesBefore)
{
    // The count is compared first, so an unchanged file does not use up its path's single report.
    return file && VoskCountIniEntries(file) != entriesBefore &&
           VoskReportDefaultsUsed(file->GetName().GetChars());
}
