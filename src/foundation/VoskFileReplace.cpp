// Safe file replacement (see VoskFileReplace.h).
#include "foundation/VoskFileReplace.h"

#include "foundation/VoskVfs.h"
#include "platform/system/PlatformFile.h"
#include "platform/system/PlatformFileSync.h"

#include <cstdio>
#include <cstring>

namespace {

std::string FolderOf(const std::string& real)
{
    const std::size_t slash = real.find_last_of("/\\");
    // The trailing slash is kept so a base name can be appended directly; a name without one gives
    // an empty folder.
    return slash == std::string::npos ? std::string() : real.substr(0, slash + 1);
}

const char* BaseNameOf(const char* name)
{
    const char* base = name;
    for (const char* p = name; *p; ++p) {
        if (*p == '/' || *p == '\\' || *p == ':')
            base = p + 1;
    }
    return base;
}

} // namespace

std::string VoskMakeTempFileName(const char* fileName)
{
    const char* base = BaseNameOf(fileName);
    // Searched in the base name only, so a dot in a folder name is not taken for an extension.
    const char* dot = std::strrchr(base, '.');
    if (!dot)
        return std::string(fileName) + ".~";
    // "save/game.dat" becomes "save/game.~dat": same folder, with at most 13 characters of the
    // extension kept.
    return std::string(fileName, static_cast<std::size_t>(dot - fileName)) + ".~" +
           std::string(dot + 1).substr(0, 13);
}

bool VoskResolveExistingFile(const char* name, std::string& real)
{
    char buffer[1024];
    if (!VfsResolvePath(VfsPrefixedPath(name).c_str(), buffer, static_cast<int>(sizeof buffer)))
        return false;
    // Written only on success; a failed look-up leaves the caller's string as it was.
    real = buffer;
    return true;
}

bool VoskReplaceFileWithTemp(const char* tempName, const char* fileName)
{
    return VoskReplaceFileKeepingPrevious(tempName, fileName, nullptr);
}

bool VoskReplaceFileKeepingPrevious(const char* tempName, const char* fileName, const char* previousName)
{
    // All names are checked before the disk is touched, so a refusal changes nothing.
    if (VfsIsWriteRefused(tempName) || VfsIsWriteRefused(fileName) ||
        (previousName && VfsIsWriteRefused(previousName)))
        return false;
    std::string realTemp;
    if (!VoskResolveExistingFile(tempName, realTemp))
        return false;
    const std::string folder = FolderOf(realTemp);
    std::string realFile;
    // A target found in another folder counts as absent: it stays untouched and the new file goes
    // beside the temporary one. Every rename thus stays in one folder, and one folder sync covers
    // them all.
    const bool exists = VoskResolveExistingFile(fileName, realFile) && FolderOf(realFile) == folder;
    if (!exists)
        realFile = folder + BaseNameOf(fileName);
    const std::string syncFolder = folder.empty() ? std::string(".") : folder;
    // One flush of the new bytes before any rename, one of the folder after
    // the last: a power cut leaves the old or the new file, never a part.
    if (!PlatformSyncPath(realTemp.c_str()))
        return false;
    std::string realPrevious;
    if (exists && previousName) {
        std::string found;
        realPrevious = VoskResolveExistingFile(previousName, found) && FolderOf(found) == folder
                           ? found
                           : folder + BaseNameOf(previousName);
        // The old file moves away first, freeing its name; if this fails, both files are still
        // where they were.
        if (!PlatformRenameFile(realFile.c_str(), realPrevious.c_str()))
            return false;
    }
    if (!PlatformRenameFile(realTemp.c_str(), realFile.c_str())) {
        // realPrevious is set only when the old file was moved, so this puts it back under its own
        // name.
        if (!realPrevious.empty())
            PlatformRenameFile(realPrevious.c_str(), realFile.c_str());
        return false;
    }
    // False here comes after the renames: the new file is already in place, but its folder entry
    // may not have reached the disk.
    return PlatformSyncPath(syncFolder.c_str());
}

bool VoskMoveFileAside(const char* name, const char* newName)
{
    if (VfsIsWriteRefused(name) || VfsIsWriteRefused(newName))
        return false;
    std::string real;
    if (!VoskResolveExistingFile(name, real))
        return false;
    // Any folder in newName is ignored; the file stays in the folder it was found in.
    const std::string target = FolderOf(real) + BaseNameOf(newName);
    return PlatformMoveFileNoReplace(real.c_str(), target.c_str()) &&
           PlatformSyncPath(FolderOf(real).empty() ? "." : FolderOf(real).c_str());
}

bool VoskRemoveFile(const char* name)
{
    std::string real;
    // The refusal test comes first and stops the chain before any look-up; a missing file also
    // gives false.
    return !VfsIsWriteRefused(name) && VoskResolveExistingFile(name, real) && std::remove(real.c_str()) == 0;
}

bool VoskMakeFileWritable(const char* name)
{
    std::string real;
    return !VfsIsWriteRefused(name) && VoskResolveExistingFile(name, real) &&
           PlatformMakeOwnerWritable(real.c_str());
}
