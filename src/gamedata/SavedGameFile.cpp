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

// Why the card's last load gave nothing.
VoskString LoadFailure(const CVoskMemoryCard& card)
{
    return card.GetLastError() == CVoskMemoryCard::ERROR_DAMAGED
               ? VoskString("it is cut short or damaged (its size does not match the file)")
               : VoskString("it cannot be opened");
}

// Loads and reads the backup into data; false when there is none or it does
// not read.
bool ReadBackup(CVoskMemoryCard& card, CAppGameData& data, const CAppFixedDatabase& db, const char* backup)
{
    std::unique_ptr<CVoskSaveGame> save(
        card.Load(backup, data.GetSaveParameterA(), data.GetSaveParameterB()));
    return save && data.Read(*save, db);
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
    const std::unique_ptr<CVoskSaveGame> save = std::move(fetch.m_pkSave);
    load.m_kReason = fetch.m_kReason;
    if (!name || !*name)
        return load;
    const std::string backup = CVoskMemoryCardPC::BackupName(name);
    bool fromBackup = false;
    if (save && !fetch.m_bFromBackup) {
        if (data.Read(*save, db, &load.m_kReason)) {
            load.m_eResult = SSavedGameLoad::READ;
            return load;
        }
        fromBackup = ReadBackup(card, data, db, backup.c_str());
    } else if (save) {
        VoskString backupReason;
        fromBackup = data.Read(*save, db, &backupReason);
    }
    if (!fetch.m_bSaved) {
        if (!fromBackup)
            return load; // no save at all (an unreadable lone backup is only a backup)
        load.m_eResult = SSavedGameLoad::READ_FROM_BACKUP;
        load.m_kMessage = VoskString::Format("the saved game %s is missing; its backup %s was read", name,
                                             Shown(backup.c_str()).GetChars());
        return load;
    }
    // Named as the player finds it now, then kept where no save can reach it,
    // before anything writes one.
    const VoskString shown = Shown(name);
    std::string keptAs;
    if (card.KeepAside(name, keptAs))
        load.m_kMovedTo = VoskString(keptAs.c_str());
    load.m_eResult = fromBackup ? SSavedGameLoad::READ_FROM_BACKUP : SSavedGameLoad::UNREADABLE;
    const VoskString where =
        load.m_kMovedTo.IsEmpty()
            ? VoskString("it stays as it is and no progress is saved over it")
            : VoskString::Format("it is kept as %s", Shown(load.m_kMovedTo.GetChars()).GetChars());
    const VoskString then =
        fromBackup ? VoskString::Format("its backup %s was read", Shown(backup.c_str()).GetChars())
                   : VoskString("a new game is started");
    load.m_kMessage = VoskString::Format("the saved game %s cannot be read: %s; %s; %s", shown.GetChars(),
                                         load.m_kReason.GetChars(), where.GetChars(), then.GetChars());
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
