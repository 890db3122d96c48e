// Saved-game files through the PC memory card: a load gives a buffer no
// larger than the file's bytes after its size field, or null with a
// last-error code; reads past the buffer fail.
#include "FuzzCommon.h"
#include "gamedata/MemoryCard.h"

#include "foundation/VoskVfs.h"

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static const std::string s_folder = [] {
        const std::filesystem::path folder =
            std::filesystem::temp_directory_path() /
            ("korvu-fuzz-card-" +
             std::to_string(std::chrono::steady_clock::now().time_since_epoch().count()));
        std::filesystem::create_directories(folder);
        VfsAddPrefixDirectory("file:", (folder.string() + "/").c_str());
        return folder.string();
    }();
    {
        std::FILE* file = std::fopen((s_folder + "/SaveGame.dat").c_str(), "wb");
        if (!file)
            return 0;
        std::fwrite(data, 1, size, file);
        std::fclose(file);
    }
    CVoskMemoryCardPC card;
    std::unique_ptr<CVoskSaveGame> save(card.Load("SaveGame.dat"));
    if (!save) {
        FUZZ_CHECK(card.GetLastError() == CVoskMemoryCard::ERROR_DAMAGED);
        return 0;
    }
    FUZZ_CHECK(size >= 4 && save->GetSize() <= size - 4 && save->GetSize() <= 65535);
    std::string bytes(save->GetSize(), '\0');
    FUZZ_CHECK(save->Read(bytes.data(), save->GetSize()));
    FUZZ_CHECK(bytes.compare(0, bytes.size(), reinterpret_cast<const char*>(data) + 4, bytes.size()) == 0);
    char extra;
    FUZZ_CHECK(!save->Read(&extra, 1));
    return 0;
}
