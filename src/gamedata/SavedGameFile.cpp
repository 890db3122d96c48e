// The saved game kept safe on a card (see SavedGameFile.h).
#include "gamedata/SavedGameFile.h"

#include "app/frame/AppSettingsFile.h"
#include "foundation/VoskFileReplace.h"
#include "foundation/VoskLoadReport.h"
#include "foundation/VoskVfs.h"
#include "gamedata/AppGameData.h"
#include "gamedata/GameDataLog.h"
#include "gamedata/MemoryCard.h"
#include "platform/system/PlatformConsole.h"

#include <cstring>
#include <string>
#include <vector>

namespace {

// The settings folder's prefix: the memory card reads and writes through
// the file system's prefixes.
constexpr const char* kSavePrefix = "save:";

// The real path of a game name for the player: the file's where it exists, a
// name under the settings folder's prefix in that folder, else the name.
VoskString Shown(const char* name)
{
    std::string real;
    if (VoskResolveExistingFile(name, real))
        return VoskString(real.c_str());
    const std::size_t prefix = std::strlen(kSavePrefix);
    if (!AppGetSettingsFolder().IsEmpty() && std::strncmp(name, kSavePrefix, prefix) == 0)
        return VoskString((std::string(AppGetSettingsFolder().GetChars()) + (name + prefix)).c_str());
    return VoskString(name);
}

// Says once on the terminal that a save failed: where, why and what stands
// instead (a second failure of the same kind says nothing new).
void TellSaveFailed(const char* name, const char* reason)
{
    const VoskString shown = Shown(name);
    std::string real;
    const bool saved = VoskResolveExistingFile(name, real);
    const std::string line = std::string("cannot save the game to ") + shown.GetChars() + ": " + reason +
                             "; " + (saved ? "the saved game there stays as it was" : "nothing is saved") +
                             " and the progress since is not kept";
    if (PlatformConsoleFirstTime("saved game not written: " + line))
        VoskTellPlayer(line.c_str());
}

// Why the card's last load gave nothing: the card's words where it has any.
VoskString LoadFailure(const CVoskMemoryCard& card)
{
    if (!card.GetLastReason().empty())
        return VoskString(card.GetLastReason().c_str());
    return card.GetLastError() == CVoskMemoryCard::ERROR_DAMAGED
               ? VoskString("it is cut short or damaged (its size does not match the file)")
               : VoskString("it cannot be opened");
}

// What reading one file of the saved game came to.
struct SFileRead {
    bool exists = false; // a file of the name is there, whether it reads or not
    bool read = false;   // the game data took it
    VoskString reason;   // why it did not read
    VoskString changes;  // the values the reader took changed
};

// Reads the bytes into data, or the file of that name (loaded now) when there
// are none.
SFileRead ReadFileInto(CVoskMemoryCard& card, CAppGameData& data, const CAppFixedDatabase& db,
                       const char* name, CVoskSaveGame* bytes)
{
    SFileRead file;
    std::unique_ptr<CVoskSaveGame> loaded;
    if (!bytes) {
        loaded.reset(card.Load(name, data.GetSaveParameterA(), data.GetSaveParameterB()));
        if (!loaded) {
            file.exists = card.GetLastError() != CVoskMemoryCard::ERROR_NOT_FOUND;
            if (file.exists)
                file.reason = LoadFailure(card);
            return file;
        }
        bytes = loaded.get();
    }
    file.exists = true;
    file.read = data.Read(*bytes, db, &file.reason, &file.changes);
    return file;
}

// Moves a file that does not read out of the way; where it now lies (empty:
// the card could not move it).
VoskString KeepAside(CVoskMemoryCard& card, const char* name)
{
    std::string keptAs;
    return card.KeepAside(name, keptAs) ? VoskString(keptAs.c_str()) : VoskString();
}

// "it is kept as <path>", or what stands when it could not be moved.
std::string Where(const VoskString& keptAs, const char* otherwise)
{
    return keptAs.IsEmpty() ? std::string(otherwise)
                            : std::string("it is kept as ") + Shown(keptAs.GetChars()).GetChars();
}

// True when the bytes written for data read back whole.
bool ReadsBack(const CVoskSaveGame& save, const CAppGameData& data, const CAppFixedDatabase& db)
{
    // A copy of the bytes goes through the reader.
    CVoskMemoryCardPC::CSaveGamePC check;
    if (!check.Write(save.GetData(), save.GetSize()))
        return false;
    CAppGameData readBack(data);
    return readBack.Read(check, db);
}

} // namespace

VoskString SavedGamePath(const CAppGameData& data)
{
    if (AppGetSettingsFolder().IsEmpty() ||
        VfsAddPrefixDirectory(kSavePrefix, AppGetSettingsFolder().GetChars()) != 0)
        return VoskString();
    return VoskString((std::string(kSavePrefix) + data.GetFileName().GetChars()).c_str());
}

VoskString SavedGameUnreadName(const char* name, unsigned int number)
{
    const std::string whole = name ? name : "";
    std::size_t base = whole.find_last_of("/\\:");
    base = base == std::string::npos ? 0 : base + 1;
    const std::size_t dot = whole.rfind('.');
    const std::size_t stem = dot == std::string::npos || dot < base ? whole.size() : dot;
    const std::string extension = stem < whole.size() ? whole.substr(stem) : std::string(".dat");
    const std::string tag = number <= 1 ? std::string(".unread") : ".unread" + std::to_string(number);
    return VoskString((whole.substr(0, stem) + tag + extension).c_str());
}

SSavedGameFetch FetchSavedGame(CVoskMemoryCard& card, const CAppGameData& data, const char* name)
{
    SSavedGameFetch fetch;
    if (!name || !*name)
        return fetch;
    const std::uint32_t a = data.GetSaveParameterA(), b = data.GetSaveParameterB();
    fetch.m_pkSave.reset(card.Load(name, a, b));
    if (fetch.m_pkSave) {
        fetch.m_bSaved = true;
        return fetch;
    }
    // Only a save that is there but does not load is a save that cannot be
    // read; none at all is no save.
    fetch.m_bSaved = card.GetLastError() != CVoskMemoryCard::ERROR_NOT_FOUND;
    if (fetch.m_bSaved)
        fetch.m_kReason = LoadFailure(card);
    fetch.m_pkSave.reset(card.Load(CVoskMemoryCardPC::BackupName(name).c_str(), a, b));
    fetch.m_bFromBackup = fetch.m_pkSave != nullptr;
    return fetch;
}

SSavedGameLoad ReadSavedGame(CVoskMemoryCard& card, SSavedGameFetch& fetch, CAppGameData& data,
                             const CAppFixedDatabase& db, const char* name)
{
    SSavedGameLoad load;
    const std::unique_ptr<CVoskSaveGame> fetched = std::move(fetch.m_pkSave);
    load.m_kReason = fetch.m_kReason;
    if (!name || !*name)
        return load;
    const std::string backup = CVoskMemoryCardPC::BackupName(name);
    // Both files are named as the player finds them now.
    const VoskString shownSave = Shown(name), shownBackup = Shown(backup.c_str());
    SFileRead save;
    save.exists = fetch.m_bSaved;
    if (fetched && !fetch.m_bFromBackup)
        save.read = data.Read(*fetched, db, &load.m_kReason, &save.changes);
    // The backup is read in the save's place, or else only checked (read into
    // a copy): a backup that does not read is never renamed over.
    SFileRead back;
    if (save.read) {
        CAppGameData check(data);
        back = ReadFileInto(card, check, db, backup.c_str(), nullptr);
    } else {
        back = ReadFileInto(card, data, db, backup.c_str(), fetch.m_bFromBackup ? fetched.get() : nullptr);
    }
    // What does not read is kept where no save can reach it, before anything
    // writes one.
    const bool saveUnread = save.exists && !save.read, backupUnread = back.exists && !back.read;
    if (saveUnread)
        load.m_kMovedTo = KeepAside(card, name);
    if (backupUnread)
        load.m_kBackupMovedTo = KeepAside(card, backup.c_str());
    load.m_bAllKeptAside = (saveUnread || backupUnread) && (!saveUnread || !load.m_kMovedTo.IsEmpty()) &&
                           (!backupUnread || !load.m_kBackupMovedTo.IsEmpty());
    load.m_eResult = save.read     ? SSavedGameLoad::READ
                     : back.read   ? SSavedGameLoad::READ_FROM_BACKUP
                     : save.exists ? SSavedGameLoad::UNREADABLE
                                   : SSavedGameLoad::NO_SAVE;
    if (save.read)
        load.m_kReason = VoskString();

    std::vector<std::string> said;
    if (saveUnread)
        said.push_back(std::string("the saved game ") + shownSave.GetChars() +
                       " cannot be read: " + load.m_kReason.GetChars() + "; " +
                       Where(load.m_kMovedTo, "it stays as it is and no progress is saved over it"));
    else if (!save.exists && back.read)
        said.push_back(std::string("the saved game ") + shownSave.GetChars() + " is missing");
    if (backupUnread)
        said.push_back(std::string(saveUnread ? "its backup " : "the saved game's backup ") +
                       shownBackup.GetChars() + " cannot be read" + (saveUnread ? " either: " : ": ") +
                       back.reason.GetChars() + "; " +
                       Where(load.m_kBackupMovedTo, "it cannot be moved aside"));
    if (back.read && !save.read)
        said.push_back(std::string("its backup ") + shownBackup.GetChars() + " was read");
    else if (!save.read && (saveUnread || backupUnread))
        said.push_back("a new game is started");
    // The file the game data took, with every value taken changed.
    const SFileRead& taken = save.read ? save : back;
    if (taken.read && !taken.changes.IsEmpty())
        said.push_back(std::string(save.read ? "the saved game " : "the backup ") +
                       (save.read ? shownSave : shownBackup).GetChars() +
                       " was read with changes: " + taken.changes.GetChars());
    // A save cut off before it finished leaves its temporary file: once the
    // save is read it is of no use.
    std::string removed;
    for (int file = 0; file < 2 && card.RemoveInterruptedSave(name, removed); ++file)
        said.push_back(std::string(Shown(removed.c_str()).GetChars()) +
                       ", left by a save that was cut off, is removed");
    std::string message;
    for (const std::string& part : said)
        message += (message.empty() ? "" : "; ") + part;
    load.m_kMessage = VoskString(message.c_str());
    return load;
}

std::unique_ptr<CVoskSaveGame> WriteSavedGame(CVoskMemoryCard& card, CAppGameData& data,
                                              const CAppFixedDatabase& db, const char* name)
{
    if (!name || !*name)
        return nullptr;
    std::unique_ptr<CVoskSaveGame> save(card.CreateSaveGame());
    if (!save)
        return nullptr;
    if (!data.Write(*save)) {
        GameDataDiagnostic("saved game does not fit the card's buffer: not saved");
        TellSaveFailed(name, "the progress does not fit a saved game");
        return nullptr;
    }
    if (!ReadsBack(*save, data, db)) {
        GameDataDiagnostic("saved game does not read back: not saved");
        TellSaveFailed(name, "the progress would not read back whole");
        return nullptr;
    }
    if (!card.Save(*save, name, data.GetSaveParameterA(), data.GetSaveParameterB())) {
        TellSaveFailed(name,
                       card.GetLastReason().empty() ? "the card refused it" : card.GetLastReason().c_str());
        return nullptr;
    }
    return save;
}
