// Saved-game files through the PC memory card, each input in a folder of its
// own: its first byte says whether a checksum file stands beside the save
// (bit 0) and whether that file names another save (bit 1); the rest is the
// save file, written by the card itself when a checksum file names it. A load
// gives a buffer no larger than the file's bytes after its size field, or
// null with a last-error code; reads past the buffer fail; a file its
// checksum file names loads, one it does not name does not. Then as the
// memory-card window keeps the save (fetched, read, written through the same
// routines, over the data set's tables): a save it cannot read is moved aside
// whole and never written over; one it reads, changed and saved, loads again
// to the same data.
#include "FuzzCommon.h"
#include "FuzzGameData.h"
#include "gamedata/AppGameData.h"
#include "gamedata/MemoryCard.h"
#include "gamedata/SavedGameFile.h"

#include "foundation/VoskVfs.h"
#include "platform/system/PlatformFileSync.h"

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>

namespace {

std::string ReadWhole(const std::string& path)
{
    std::string bytes;
    if (std::FILE* file = std::fopen(path.c_str(), "rb")) {
        char buffer[4096];
        for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, file)) > 0;)
            bytes.append(buffer, n);
        std::fclose(file);
    }
    return bytes;
}

bool WriteWhole(const std::string& path, const std::string& bytes)
{
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (!file)
        return false;
    const bool written = std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
    return std::fclose(file) == 0 && written;
}

// Saves the bytes through the card as a saved game's buffer.
bool SaveThroughCard(CVoskMemoryCard& card, const std::string& bytes)
{
    std::unique_ptr<CVoskSaveGame> save(card.CreateSaveGame());
    return save->Write(bytes.data(), static_cast<std::uint32_t>(bytes.size())) &&
           card.Save(*save, "SaveGame.dat", 2, 99999);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static const std::string s_folder = [] {
        const std::filesystem::path folder =
            std::filesystem::temp_directory_path() /
            ("korvu-fuzz-card-" +
             std::to_string(std::chrono::steady_clock::now().time_since_epoch().count()));
        std::filesystem::create_directories(folder);
        VfsAddPrefixDirectory("file:", (folder.string() + "/").c_str());
        // The order of the flushes has its own test; here they would only tie
        // each input's speed to the disk.
        PlatformSetSyncFunction([](const char*) { return true; });
        return folder.string();
    }();
    if (size < 1)
        return 0;
    const std::uint8_t choice = data[0];
    const std::string input(reinterpret_cast<const char*>(data) + 1, size - 1);
    // Nothing of the input before stays: no save, backup, file kept aside or
    // checksum file.
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator(s_folder, error))
        std::filesystem::remove_all(entry.path(), error);

    CVoskMemoryCardPC card;
    const bool checksums = (choice & 1) != 0, another = checksums && (choice & 2) != 0;
    std::uint32_t announced = 0;
    if (input.size() >= 4)
        std::memcpy(&announced, input.data(), 4); // the fuzzing machines are little-endian
    const bool saveable =
        input.size() >= 4 && announced <= CVoskMemoryCardPC::kMaxBytes && announced <= input.size() - 4;
    std::string file = input;
    if (another) {
        // The card's checksum file of a save that is gone: the input is no
        // file the game wrote.
        FUZZ_CHECK(SaveThroughCard(card, "another save"));
        FUZZ_CHECK(WriteWhole(s_folder + "/SaveGame.dat", file));
    } else if (checksums && saveable) {
        // The card writes the file and the checksum file that names it.
        FUZZ_CHECK(SaveThroughCard(card, input.substr(4, announced)));
        file = input.substr(0, 4 + announced);
        FUZZ_CHECK(ReadWhole(s_folder + "/SaveGame.dat") == file);
    } else if (!WriteWhole(s_folder + "/SaveGame.dat", file)) {
        return 0;
    }

    std::unique_ptr<CVoskSaveGame> save(card.Load("SaveGame.dat"));
    if (!save) {
        FUZZ_CHECK(card.GetLastError() == CVoskMemoryCard::ERROR_DAMAGED);
        FUZZ_CHECK(!checksums || another || !saveable);
    } else {
        FUZZ_CHECK(file.size() >= 4 && save->GetSize() <= file.size() - 4 && save->GetSize() <= 65535);
        std::string bytes(save->GetSize(), '\0');
        FUZZ_CHECK(save->Read(bytes.data(), save->GetSize()));
        FUZZ_CHECK(file.compare(4, bytes.size(), bytes) == 0);
        char extra;
        FUZZ_CHECK(!save->Read(&extra, 1));
        // A checksum file of another save names none of these bytes.
        FUZZ_CHECK(!another || bytes == "another save");
    }

    static CFuzzDatabase* s_db = [] {
        CAppGameData::SetClock(+[]() { return 1.0; });
        auto* db = new CFuzzDatabase;
        db->Load();
        return db;
    }();
    CAppGameData game;
    game.Init(*s_db);
    const auto load = [&card](CAppGameData& into) {
        SSavedGameFetch fetch = FetchSavedGame(card, into, "SaveGame.dat");
        return ReadSavedGame(card, fetch, into, *s_db, "SaveGame.dat");
    };
    const SSavedGameLoad first = load(game);
    FUZZ_CHECK(first.m_eResult != SSavedGameLoad::NO_SAVE &&
               first.m_eResult != SSavedGameLoad::READ_FROM_BACKUP);
    if (first.m_eResult == SSavedGameLoad::UNREADABLE) {
        // Kept whole, and not touched by the saves that follow.
        FUZZ_CHECK(!first.m_kMovedTo.IsEmpty() && !first.m_kMessage.IsEmpty());
        FUZZ_CHECK(!std::filesystem::exists(s_folder + "/SaveGame.dat"));
        for (int i = 0; i < 2; ++i)
            FUZZ_CHECK(WriteSavedGame(card, game, *s_db, "SaveGame.dat"));
        FUZZ_CHECK(ReadWhole(s_folder + "/SaveGame.unread.dat") == file);
        return 0;
    }
    // Read: changed as a race changes it, saved, and loaded to the same data.
    if (CAppGameDataTrackHighscores* list = game.GetHighscores().GetTrackHighscores(1))
        if (list->IsHighscore(12.5f))
            list->Insert(12.5f, VoskString("Player 1"));
    game.SetName(1, VoskString("Player 2"));
    FUZZ_CHECK(WriteSavedGame(card, game, *s_db, "SaveGame.dat"));
    CAppGameData back;
    back.Init(*s_db);
    FUZZ_CHECK(load(back).m_eResult == SSavedGameLoad::READ);
    CVoskMemoryCardPC::CSaveGamePC mine, theirs;
    FUZZ_CHECK(game.Write(mine) && back.Write(theirs));
    FUZZ_CHECK(mine.GetSize() == theirs.GetSize() &&
               std::memcmp(mine.GetData(), theirs.GetData(), mine.GetSize()) == 0);
    return 0;
}
