// Data paths, settings files by kind and resource mounting (see AppDataPath.h).
#include "app/frame/AppDataPath.h"

#include "foundation/VoskCompare.h"
#include "foundation/VoskFolderPath.h"
#include "foundation/VoskIniFile.h"
#include "foundation/VoskIniFileSystem.h"
#include "foundation/VoskLoadReport.h"
#include "foundation/VoskVfs.h"

#include <string>

namespace {

// Turns a name and a folder kind into a path, opens settings files through that path, and
// registers the folder and archive behind "file:". AppGetDataPath asks the installed resolver and
// otherwise falls back to AppResolveDataPath, so OpenIniFile follows whichever rule is in force
// when it is called. Setting a null resolver brings the built-in rule back.
AppDataPathResolver s_pfnResolver = nullptr;

bool KindIs(const char* kind, const char* name) { return VoskCompareText(kind, name, 0) == 0; }

} // namespace

void AppResolveDataPath(VoskString& out, const VoskString& name, const char* kind)
{
    if (!kind || KindIs(kind, "root")) {
        out = name;
    } else if (KindIs(kind, "bitmaps")) {
        out = VoskString("data/bitmaps/") + name;
    } else if (KindIs(kind, "nif")) {
        out = VoskString("data/nif/") + name;
    } else if (KindIs(kind, "ini")) {
        out = VoskString("data/ini/") + name;
    } else {
        // The kind enters the path as it is spelled, while the branches above write fixed folder
        // names: "Sound" with "x" gives "data/Sound/x".
        out = VoskString("data/") + kind + "/" + name;
    }
}

void AppSetDataPathResolver(AppDataPathResolver resolver) { s_pfnResolver = resolver; }

void AppGetDataPath(VoskString& out, const VoskString& name, const char* kind)
{
    if (s_pfnResolver)
        s_pfnResolver(out, name, kind);
    else
        AppResolveDataPath(out, name, kind);
}

void OpenIniFile(CVoskRCPtr<CVoskIniFile>& out, const VoskString& name, const char* kind)
{
    VoskString path;
    AppGetDataPath(path, name, kind);
    CVoskIniFileSystem::GetFile(out, path.GetChars());
}

int AppMountResources(std::uint32_t platformMode, const VoskString& archiveName)
{
    const char* folder = nullptr;
    bool archiveFirst = false;
    bool writable = true;
    switch (platformMode) {
    case 0:
    case 2:
        folder = "host0:./";
        break;
    case 1:
    case 3:
        folder = "cdrom0:\\";
        archiveFirst = true;
        writable = false;
        break;
    case 4:
        folder = ".\\";
        break;
    default:
        // An unknown mode leaves before any mount call, so the write permission and the read-only
        // mark stay as they were.
        return 0;
    }
    const VoskString archive = VoskString(folder) + archiveName + ".img";
    int mounted = 0;
    auto mountFolder = [&] {
        if (VfsAddPrefixDirectory("file:", folder) >= 0)
            ++mounted;
    };
    auto mountArchive = [&] {
        if (VfsAddPrefixImage("file:", archive.GetChars()) >= 0) {
            ++mounted;
            return;
        }
        // A missing archive is left out; one that is there but cannot be
        // read is said, and the loose files are read without it.
        std::string real, reason = VfsGetLastErrorText();
        // The reason is followed by more text in the report, so its closing full stops are cut:
        // "bad header." becomes "bad header".
        while (!reason.empty() && reason.back() == '.')
            reason.pop_back();
        if (VoskFolderFileExists("", archive.GetChars(), &real))
            VoskReportDataFile(real.c_str(), ("cannot be mounted: " + reason).c_str(),
                               "the game reads the loose files of its data folder alone");
    };
    // The order of these two calls is the search order, so the location mounted first is asked
    // first.
    if (archiveFirst) {
        mountArchive();
        mountFolder();
    } else {
        mountFolder();
        mountArchive();
    }
    VfsSetWriteAllowed(writable);
    // The data roots are read, never written: the file system refuses every
    // write, rename and removal under "file:" from here on.
    VfsSetPrefixReadOnly("file:");
    // Between 0 and 2; a location that failed to mount only lowers the count.
    return mounted;
}
