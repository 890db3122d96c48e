// The saved game kept safe on disk (see SavedGameFile.h).
#include "gamedata/SavedGameFile.h"

#include "app/frame/AppSettingsFile.h"
#include "foundation/VoskFileReplace.h"
#include "foundation/VoskVfs.h"
#include "gamedata/AppGameData.h"
#include "gamedata/MemoryCard.h"

#include <memory>
#include <string>

namespace {

// The real path of a game name for the player, else the name itself.
VoskString Shown(const char* name)
{
    std::string real;
    return VoskString(VoskResolveExistingFile(name, real) ? real.c_str() : name);
}

bool Exists(const char* name)
{
    std::string real;
    return VoskResolveExistingFile(name, real);
}

// Reads one file through the card into data; false with the reason.
bool ReadOne(CVoskMemoryCard& card, CAppGameData& data, const CAppFixedDatabase& db, const char* name,
             VoskString& reason)
{
    std::unique_ptr<CVoskSaveGame> save(card.Load(name));
    if (!save) {
        reason = card.GetLastError() == CVoskMemoryCard::ERROR_DAMAGED
                     ? VoskString("it is cut short or damaged (its size does not match the file)")
                     : VoskString("it cannot be opened");
        return false;
    }
    return data.Read(*save, db, &reason);
}

} // namespace

VoskString SavedGamePath(const CAppGameData& data)
{
    // The settings folder's prefix: the memory card reads and writes through
    // the file system's prefixes.
    static constexpr const char* kPrefix = "save:";
    if (AppGetSettingsFolder().IsEmpty() ||
        VfsAddPrefixDirectory(kPrefix, AppGetSettingsFolder().GetChars()) != 0)
        return VoskString();
    return VoskString((std::string(kPrefix) + data.GetFileName().GetChars()).c_str());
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

SSavedGameLoad LoadSavedGame(CVoskMemoryCard& card, CAppGameData& data, const CAppFixedDatabase& db,
                             const char* name)
{
    SSavedGameLoad load;
    const std::string backup = CVoskMemoryCardPC::BackupName(name);
    if (ReadOne(card, data, db, name, load.m_kReason)) {
        load.m_eResult = SSavedGameLoad::READ;
        return load;
    }
    // Only a file that is there but does not read is a save that cannot be
    // read; no file is no save.
    const bool saved = Exists(name);
    if (saved) {
        // Kept where no save can reach it, before anything writes one.
        std::string keptAs;
        if (card.KeepAside(name, keptAs))
            load.m_kMovedTo = VoskString(keptAs.c_str());
        load.m_bMayWrite = !load.m_kMovedTo.IsEmpty();
    }
    VoskString backupReason;
    const bool fromBackup = Exists(backup.c_str()) && ReadOne(card, data, db, backup.c_str(), backupReason);
    if (!saved) {
        if (!fromBackup)
            return load; // no save at all (an unreadable lone backup is only a backup)
        load.m_eResult = SSavedGameLoad::READ_FROM_BACKUP;
        load.m_kMessage = VoskString::Format("the saved game %s is missing; its backup %s was read", name,
                                             Shown(backup.c_str()).GetChars());
        return load;
    }
    load.m_eResult = fromBackup ? SSavedGameLoad::READ_FROM_BACKUP : SSavedGameLoad::UNREADABLE;
    const VoskString where =
        load.m_kMovedTo.IsEmpty()
            ? VoskString::Format("it stays as it is and no progress is saved over it")
            : VoskString::Format("it is kept as %s", Shown(load.m_kMovedTo.GetChars()).GetChars());
    const VoskString then =
        fromBackup ? VoskString::Format("its backup %s was read", Shown(backup.c_str()).GetChars())
                   : VoskString("a new game is started");
    load.m_kMessage =
        VoskString::Format("the saved game %s cannot be read: %s; %s; %s", Shown(name).GetChars(),
                           load.m_kReason.GetChars(), where.GetChars(), then.GetChars());
    return load;
}

bool WriteSavedGame(CVoskMemoryCard& card, CAppGameData& data, const CAppFixedDatabase& db, const char* name,
                    const SSavedGameLoad& load)
{
    if (!load.m_bMayWrite || !name)
        return false;
    std::unique_ptr<CVoskSaveGame> save(card.CreateSaveGame());
    if (!save || !data.Write(*save) || !SavedGameReadsBack(*save, data, db))
        return false;
    return card.Save(*save, name, data.GetSaveParameterA(), data.GetSaveParameterB());
}

bool SavedGameReadsBack(const CVoskSaveGame& save, const CAppGameData& data, const CAppFixedDatabase& db)
{
    // A copy of the bytes goes through the reader.
    CVoskMemoryCardPC::CSaveGamePC check;
    if (!check.Write(save.GetData(), save.GetSize()))
        return false;
    CAppGameData readBack(data);
    VoskString reason;
    return readBack.Read(check, db, &reason);
}
