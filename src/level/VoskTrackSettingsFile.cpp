// Saving the defaults added to settings files (see VoskTrackSettingsFile.h).
#include "level/VoskTrackSettingsFile.h"

#include "app/frame/Application.h"
#include "foundation/VoskIniFile.h"
#include "foundation/VoskLoadReport.h"
#include "foundation/VoskVfs.h"
#include "level/VoskLevelLog.h"

#include <string>

namespace {

CVoskIniFile* s_pkMainOverride = nullptr;
bool s_bMainOverrideSet = false;

// Where the file lies: 0 nowhere, 1 a plain folder (with its byte size),
// 2 only inside a resource archive.
int LocateFile(const CVoskIniFile* file, int& size)
{
    size = 0;
    const std::string path = VfsPrefixedPath(file->GetName().GetChars());
    char resolved[1024];
    const bool inFolder = VfsResolvePath(path.c_str(), resolved, sizeof(resolved));
    const int handle = VfsOpen(path.c_str(), VFS_MODE_READ);
    if (handle >= 0) {
        size = VfsGetSize(handle);
        VfsClose(handle);
    }
    if (inFolder)
        return 1;
    return handle >= 0 ? 2 : 0;
}

} // namespace

CVoskIniFile* VoskGetMainSettingsFile()
{
    if (s_bMainOverrideSet)
        return s_pkMainOverride;
    auto* app = dynamic_cast<CApplication*>(GetApplication());
    return app ? app->GetMainSettings() : nullptr;
}

void VoskSetMainSettingsFileOverride(CVoskIniFile* file)
{
    s_pkMainOverride = file;
    s_bMainOverrideSet = file != nullptr;
}

bool VoskSaveIniDefaults(CVoskIniFile* file, std::uint32_t entriesBefore)
{
    if (!file || VoskCountIniEntries(file) == entriesBefore || file->GetName().GetLength() == 0)
        return false;
    // Only the player's own settings take their defaults back: a file of the
    // data set (a track's settings, a modder's file) is read with its defaults
    // and left as it is, and the player hears that it lacks settings.
    if (file != VoskGetMainSettingsFile()) {
        VoskReportDamagedFile("settings file", file->GetName().GetChars(),
                              "settings the game needs are missing; their defaults are used");
        return false;
    }
    int size = 0;
    const int where = LocateFile(file, size);
    if (where == 2) {
        VoskLevelLog("Settings file '%s' lies in a resource archive; its defaults are not saved",
                     file->GetName().GetChars());
        return false;
    }
    // A file with bytes that parsed into nothing is not ours to overwrite.
    if (where == 1 && size > 0 && entriesBefore == 0) {
        VoskLevelLog("Settings file '%s' could not be read; its defaults are not saved",
                     file->GetName().GetChars());
        return false;
    }
    auto* app = dynamic_cast<CApplication*>(GetApplication());
    if (app && app->GetMainSettings() == file && !app->IsRootIniWritable())
        return false;
    if (!file->Save()) {
        VoskLevelLog("Settings file '%s' could not be saved", file->GetName().GetChars());
        return false;
    }
    return true;
}
