// Saved-game files through the PC memory card: a load gives a buffer no
// larger than the file's bytes after its size field, or null with a
// last-error code; reads past the buffer fail. Then as the memory-card
// window keeps the save (fetched, read, written through the same routines,
// over the data set's tables): a save it cannot read is moved aside whole and
// never written over; one it reads, changed and saved, loads again to the
// same data.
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
    } else {
        FUZZ_CHECK(size >= 4 && save->GetSize() <= size - 4 && save->GetSize() <= 65535);
        std::string bytes(save->GetSize(), '\0');
        FUZZ_CHECK(save->Read(bytes.data(), save->GetSize()));
        FUZZ_CHECK(bytes.compare(0, bytes.size(), reinterpret_cast<const char*>(data) + 4, bytes.size()) ==
                   0);
        char extra;
        FUZZ_CHECK(!save->Read(&extra, 1));
    }

    static CFuzzDatabase* s_db = [] {
        CAppGameData::SetClock(+[]() { return 1.0; });
        auto* db = new CFuzzDatabase;
        db->Load();
        return db;
    }();
    for (const char* name : {"SaveGame.bak", "SaveGame.unread.dat"})
        std::filesystem::remove(s_folder + "/" + name);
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
        std::FILE* kept = std::fopen((s_folder + "/SaveGame.unread.dat").c_str(), "rb");
        FUZZ_CHECK(kept);
        std::string bytes(size + 1, '\0');
        const std::size_t read = std::fread(bytes.data(), 1, bytes.size(), kept);
        std::fclose(kept);
        FUZZ_CHECK(read == size && bytes.compare(0, size, reinterpret_cast<const char*>(data), size) == 0);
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
