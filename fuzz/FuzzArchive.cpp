// Resource archives: the input holds an index and an image (a 32-bit length
// of the index first). Every item of an archive that opens is read through,
// packed ones through the engine's file.
#include "FuzzCommon.h"
#include "engine/core/NiFile.h"
#include "foundation/VoskFolderPath.h"
#include "foundation/VoskResourceArchive.h"
#include "foundation/VoskVfs.h"

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>

namespace {

std::filesystem::path s_dir;

// The work folder goes when the run ends.
void RemoveWorkFolder()
{
    // The error_code overloads report failure without throwing, as an exception leaving an exit
    // handler would end the process. The current folder is changed first because some systems
    // refuse to remove the one in use.
    std::error_code ignored;
    std::filesystem::current_path(s_dir.parent_path(), ignored);
    std::filesystem::remove_all(s_dir, ignored);
}

void WriteFile(const char* name, const std::uint8_t* data, std::size_t size)
{
    std::ofstream out(name, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
}

// The budget goes by reference, so one count runs down across all folders instead of starting
// afresh in each.
void ReadItems(CVoskResourceImage& image, const CVoskResourceFolder& folder, const std::string& prefix,
               int& budget)
{
    for (int i = 0; i < folder.GetChildCount() && budget > 0; ++i, --budget) {
        const CVoskResourceItem* item = folder.GetChild(i);
        const std::string path = prefix + item->GetName();
        if (item->GetType() == VOSK_RESOURCE_FOLDER) {
            ReadItems(image, static_cast<const CVoskResourceFolder&>(*item), path + "/", budget);
            continue;
        }
        int handle = image.OpenItem(path.c_str());
        if (handle < 0)
            continue;
        char buffer[4096];
        // The bytes are dropped; the point is to run the read until it returns zero or an error.
        while (image.ReadItem(handle, buffer, sizeof(buffer)) > 0) {
        }
        image.CloseItem(handle);
        // Through the engine's file, which unpacks packed items.
        NiFile file(("fuzz:" + path).c_str(), NiFile::READ_ONLY);
        unsigned int total = 0;
        for (unsigned int n; file.IsGood() && (n = file.Read(buffer, sizeof(buffer))) > 0;)
            total += n;
        // Unpacking may stop short on damaged data, and a file that does not open gives 0, but it
        // must never yield more than the size the index states.
        FUZZ_CHECK(total <= static_cast<const CVoskResourceFile*>(item)->GetSize());
    }
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    // The random suffix keeps processes running side by side from overwriting each other's f.IDX
    // and f.IMG.
    const std::filesystem::path dir = std::filesystem::temp_directory_path() /
                                      ("korvu-fuzz-archive-" + std::to_string(std::random_device{}()));
    std::filesystem::create_directories(dir);
    std::filesystem::current_path(dir);
    s_dir = dir;
    std::atexit(RemoveWorkFolder);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size < 4)
        return 0;
    // Lowest byte first: 05 01 00 00 gives 261. The top byte is widened to unsigned before the
    // shift, so it cannot run into the sign bit of an int.
    std::uint32_t indexSize = data[0] | (data[1] << 8) | (data[2] << 16) | (std::uint32_t(data[3]) << 24);
    // A length beyond the input is cut to what is there: 10 bytes claiming an index of 100 give a
    // 6-byte index and an empty image.
    if (indexSize > size - 4)
        indexSize = static_cast<std::uint32_t>(size - 4);
    WriteFile("f.IDX", data + 4, indexSize);
    WriteFile("f.IMG", data + 4 + indexSize, size - 4 - indexSize);
    // The files were just replaced under the same names, so folder listings remembered from the
    // previous input are dropped before the open.
    VoskFolderClearCache();
    CVoskResourceImage image;
    if (image.Open("f.img", 0) != 0) {
        FUZZ_CHECK(image.GetRoot() == nullptr);
        return 0;
    }
    // Clears earlier mounts first. The image has just opened directly, so mounting it under the
    // prefix that ReadItems uses must succeed too.
    VfsShutdown();
    FUZZ_CHECK(VfsAddPrefixImage("fuzz:", "f.img") == 0);
    int budget = 256;
    ReadItems(image, *image.GetRoot(), "", budget);
    VfsShutdown();
    return 0;
}
