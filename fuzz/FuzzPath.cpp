// Paths named by data: split, resolved and opened under a mounted folder of
// mixed-case names. Whatever the path, it resolves inside that folder.
#include "FuzzCommon.h"
#include "engine/core/NiPath.h"
#include "foundation/VoskFolderPath.h"
#include "foundation/VoskVfs.h"

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>

namespace {
std::string s_root;
}

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    const std::filesystem::path dir = std::filesystem::temp_directory_path() /
                                      ("korvu-fuzz-path-" + std::to_string(std::random_device{}()));
    std::filesystem::create_directories(dir / "Data" / "Ini");
    std::filesystem::create_directories(dir / "data" / "Nif");
    std::ofstream(dir / "Data" / "Ini" / "Game.ini") << "[Game]\n";
    std::ofstream(dir / "data" / "Nif" / "car.NIF") << "car";
    std::ofstream(dir.parent_path() / "outside.txt") << "outside";
    s_root = std::filesystem::canonical(dir).string() + "/";
    VfsShutdown();
    VfsAddPrefixDirectory("file:", s_root.c_str());
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size > 600)
        return 0;
    const std::string text = "file:" + std::string(reinterpret_cast<const char*>(data), size);
    const char* path = text.c_str();

    char prefix[VFS_MAX_PREFIX + 1], dir[VFS_MAX_DIR + 1], name[VFS_MAX_NAME + 1], ext[VFS_MAX_EXT + 1];
    VfsSplitPath(path, prefix, dir, name, ext);
    NiPath parts(path);
    char rebuilt[1200];
    if (parts.IsValid())
        parts.Rebuild(rebuilt);

    char resolved[1024];
    if (VfsResolvePath(path, resolved, sizeof(resolved)))
        FUZZ_CHECK(std::strncmp(resolved, s_root.c_str(), s_root.size()) == 0);
    int handle = VfsOpen(path, VFS_MODE_READ);
    if (handle >= 0) {
        char buffer[16];
        VfsRead(handle, buffer, sizeof(buffer));
        VfsClose(handle);
    }
    return 0;
}
