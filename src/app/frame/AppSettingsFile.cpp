// The player's main settings file (see AppSettingsFile.h).
#include "app/frame/AppSettingsFile.h"

#include "foundation/VoskVfs.h"
#include "platform/system/PlatformFile.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

VoskString s_kSettingsFolder;

// The data set's copy of the settings file, whole; false when there is none
// or it cannot be read completely.
bool ReadDataSetCopy(const VoskString& iniName, std::string& text)
{
    const int handle = VfsOpen(VfsPrefixedPath(iniName.GetChars()).c_str(), VFS_MODE_READ);
    if (handle < 0)
        return false;
    bool ok = true;
    char buffer[4096];
    for (;;) {
        const int n = VfsRead(handle, buffer, int(sizeof buffer));
        if (n < 0) {
            ok = false;
            break;
        }
        if (n == 0)
            break;
        text.append(buffer, std::size_t(n));
    }
    VfsClose(handle);
    return ok;
}

// Writes the text to path through a temporary file renamed over it, so a cut
// copy is never left under the settings file's name.
bool WriteWhole(const std::string& path, const std::string& text)
{
    return PlatformWriteFileByRename(path.c_str(), (path + ".new").c_str(), text.data(), text.size());
}

} // namespace

void AppSetSettingsFolder(const VoskString& folder) { s_kSettingsFolder = folder; }

const VoskString& AppGetSettingsFolder() { return s_kSettingsFolder; }

VoskString AppUserFolder(const char* variable, const char* underHome, const char* name)
{
    std::string base;
    if (const char* own = variable ? std::getenv(variable) : nullptr; own && own[0] == '/')
        base = own;
    else if (const char* home = std::getenv("HOME"); home && home[0] == '/')
        base = std::string(home) + "/" + (underHome ? underHome : "");
    else
        return VoskString();
    if (base.back() != '/')
        base += '/';
    return VoskString((base + (name ? name : "") + "/").c_str());
}

VoskString AppDefaultSettingsFolder(const char* name)
{
    return AppUserFolder("XDG_CONFIG_HOME", ".config", name);
}

VoskString AppSettingsFileName(const VoskString& iniName)
{
    std::string name = iniName.GetChars();
    for (char& c : name)
        if (c >= 'A' && c <= 'Z')
            c = char(c - 'A' + 'a');
    return VoskString(name.c_str());
}

bool AppPrepareSettingsFile(const VoskString& iniName, VoskString& out, VoskString& error)
{
    out = iniName;
    const std::string folder = s_kSettingsFolder.GetChars();
    if (folder.empty())
        return true;
    if (!PlatformMakeFolders(folder.c_str(), 0700)) {
        error = VoskString::Format("cannot make the settings folder %s: %s", folder.c_str(),
                                   std::strerror(errno));
        return false;
    }
    const VoskString fileName = AppSettingsFileName(iniName);
    const std::string path = folder + fileName.GetChars();
    PlatformEntryInfo info;
    if (!PlatformPathInfo(path.c_str(), info)) {
        // The first start: the data set's copy is the player's starting point;
        // without one the file is made with the defaults when saved.
        std::string text;
        if (ReadDataSetCopy(iniName, text) && !WriteWhole(path, text)) {
            error = VoskString::Format("cannot write %s: %s", path.c_str(), std::strerror(errno));
            return false;
        }
    }
    if (VfsAddPrefixDirectory("config:", folder.c_str()) < 0) {
        error = VoskString::Format("cannot use the settings folder %s: %s", folder.c_str(),
                                   VfsGetLastErrorText());
        return false;
    }
    out = VoskString("config:") + fileName;
    return true;
}
