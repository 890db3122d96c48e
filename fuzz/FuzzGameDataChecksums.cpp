// The saved games' checksum file: its reader takes only the card's own layout
// (the first line, at most four records and the closing line, nothing after),
// and what it takes its writer writes again to the same records. Read as the
// file beside a save, the same bytes give the same records, and the save
// loads only when no checksum file reads or one of its records names the
// save's size and checksum.
#include "FuzzCommon.h"
#include "FuzzGameData.h"
#include "foundation/VoskCrc32.h"
#include "foundation/VoskVfs.h"
#include "gamedata/MemoryCard.h"
#include "gamedata/SavedGameChecksums.h"
#include "platform/system/PlatformFileSync.h"

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    // A folder with the save the seeds' checksum files name, written by the
    // card (its checksum file is replaced by each input).
    static const std::string s_folder = [] {
        const std::filesystem::path folder =
            std::filesystem::temp_directory_path() /
            ("korvu-fuzz-sums-" +
             std::to_string(std::chrono::steady_clock::now().time_since_epoch().count()));
        std::filesystem::create_directories(folder);
        VfsAddPrefixDirectory("file:", (folder.string() + "/").c_str());
        PlatformSetSyncFunction([](const char*) { return true; });
        CVoskMemoryCardPC card;
        std::unique_ptr<CVoskSaveGame> save(card.CreateSaveGame());
        const std::string bytes = FuzzChecksumSavePayload();
        FUZZ_CHECK(save->Write(bytes.data(), static_cast<std::uint32_t>(bytes.size())));
        FUZZ_CHECK(card.Save(*save, "SaveGame.dat", 2, 99999));
        return folder.string();
    }();
    const std::string text(reinterpret_cast<const char*>(data), size);

    CSavedGameChecksums parsed;
    const bool read = parsed.Parse(text);
    FUZZ_CHECK(parsed.GetRecords().size() <= CSavedGameChecksums::kMaxRecords);
    FUZZ_CHECK(read || parsed.GetRecords().empty());
    if (read) {
        const std::string written = parsed.Format();
        CSavedGameChecksums again;
        FUZZ_CHECK(again.Parse(written) && again.GetRecords() == parsed.GetRecords());
    }

    {
        std::FILE* file = std::fopen((s_folder + "/SaveGame.sum").c_str(), "wb");
        if (!file)
            return 0;
        const bool written = std::fwrite(data, 1, size, file) == size;
        if (std::fclose(file) != 0 || !written)
            return 0;
    }
    CSavedGameChecksums fromFile;
    std::string bytes;
    const CSavedGameChecksums::EState state = fromFile.Read("SaveGame.sum", &bytes);
    const bool fits = size > 0 && size <= CSavedGameChecksums::kMaxFileBytes;
    FUZZ_CHECK(state != CSavedGameChecksums::EState::Missing);
    FUZZ_CHECK((state == CSavedGameChecksums::EState::Read) == (fits && read));
    FUZZ_CHECK(fromFile.GetRecords() == (state == CSavedGameChecksums::EState::Read
                                             ? parsed.GetRecords()
                                             : std::vector<CSavedGameChecksums::SRecord>()));
    FUZZ_CHECK(bytes == (fits ? text : std::string()));

    // The save's file as the card wrote it: its size field and bytes.
    const std::string payload = FuzzChecksumSavePayload();
    std::string file(4, '\0');
    for (int i = 0; i < 4; ++i)
        file[i] = static_cast<char>(payload.size() >> (8 * i));
    file += payload;
    const bool named =
        fromFile.Matches(static_cast<std::int64_t>(file.size()),
                         VoskCrc32(reinterpret_cast<const std::uint8_t*>(file.data()), file.size()));
    CVoskMemoryCardPC card;
    const std::unique_ptr<CVoskSaveGame> save(card.Load("SaveGame.dat"));
    FUZZ_CHECK((save != nullptr) == (state != CSavedGameChecksums::EState::Read || named));
    FUZZ_CHECK(save || card.GetLastError() == CVoskMemoryCard::ERROR_DAMAGED);
    return 0;
}
