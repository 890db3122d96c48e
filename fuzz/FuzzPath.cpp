// Paths named by data: split, resolved and opened under a mounted folder of
// mixed-case names. Whatever the path, it resolves inside that folder.
#include "FuzzCommon.h"
#include "engine/core/NiPath.h"
#include "foundation/VoskFolderPath.h"
#include "foundation/VoskVfs.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>

namespace {

// Canonical path of the mounted folder with a trailing slash, set once before the first input;
// every resolved path must begin with it.
std::string s_root;
std::filesystem::path s_dir;

// The work folder (the mounted folder and a file beside it) goes when the run
// ends.
void RemoveWorkFolder()
{
    // The error_code overload reports a failure instead of throwing, as an exception leaving an
    // exit handler would terminate the process.
    std::error_code ignored;
    std::filesystem::remove_all(s_dir, ignored);
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    s_dir = std::filesystem::temp_directory_path() /
            ("korvu-fuzz-path-" + std::to_string(std::random_device{}()));
    const std::filesystem::path dir = s_dir / "root";
    std::filesystem::create_directories(dir / "Data" / "Ini");
    // "Data" and "data" are two folders where the file system tells case apart, and one where it
    // does not.
    std::filesystem::create_directories(dir / "data" / "Nif");
    std::ofstream(dir / "Data" / "Ini" / "Game.ini") << "[Game]\n";
    std::ofstream(dir / "data" / "Nif" / "car.NIF") << "car";
    // Lies beside the mounted folder, so a path that climbs out with ".." has a real file to
    // reach.
    std::ofstream(s_dir / "outside.txt") << "outside";
    std::atexit(RemoveWorkFolder);
    // Canonical needs the folder to exist already. The added slash keeps a sibling such as "root2"
    // from matching the prefix.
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
    // The path is at most 605 characters, five for "file:" and 600 of input.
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
