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
    const char* dot = std::strrchr(base, '.');
    if (!dot)
        return std::string(fileName) + ".~";
    return std::string(fileName, static_cast<std::size_t>(dot - fileName)) + ".~" +
           std::string(dot + 1).substr(0, 13);
}

bool VoskResolveExistingFile(const char* name, std::string& real)
{
    char buffer[1024];
    if (!VfsResolvePath(VfsPrefixedPath(name).c_str(), buffer, static_cast<int>(sizeof buffer)))
        return false;
    real = buffer;
    return true;
}

bool VoskReplaceFileWithTemp(const char* tempName, const char* fileName)
{
    std::string realTemp;
    if (!VoskResolveExistingFile(tempName, realTemp))
        return false;
    const std::string folder = FolderOf(realTemp);
    std::string realFile;
    if (!VoskResolveExistingFile(fileName, realFile) || FolderOf(realFile) != folder)
        realFile = folder + BaseNameOf(fileName);
    const std::string syncFolder = folder.empty() ? std::string(".") : folder;
    if (!PlatformSyncPath(realTemp.c_str()) || !PlatformSyncPath(syncFolder.c_str()))
        return false;
    if (std::rename(realTemp.c_str(), realFile.c_str()) != 0)
        return false;
    return PlatformSyncPath(syncFolder.c_str());
}

bool VoskRemoveFile(const char* name)
{
    std::string real;
    return VoskResolveExistingFile(name, real) && std::remove(real.c_str()) == 0;
}

bool VoskMakeFileWritable(const char* name)
{
    std::string real;
    return VoskResolveExistingFile(name, real) && PlatformMakeOwnerWritable(real.c_str());
}
