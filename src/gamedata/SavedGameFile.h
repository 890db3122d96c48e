// The player's saved game on disk, kept so that it is never lost: "no save"
// and "a save that cannot be read" are told apart; an unreadable save is
// moved aside ("<name>.unread.dat", numbered when one exists) before any save
// is written; a damaged save beside a readable backup ("<name>.bak") gives
// the backup; a save is written only when it reads back whole.
#pragma once

#include "foundation/VoskString.h"

class CAppFixedDatabase;
class CAppGameData;
class CVoskMemoryCard;
class CVoskSaveGame;

struct SSavedGameLoad {
    enum EResult {
        NO_SAVE,          // neither the save nor its backup exists
        READ,             // the save was read
        READ_FROM_BACKUP, // the save was missing or unreadable; its backup was read
        UNREADABLE,       // a save exists but neither it nor a backup reads
    };
    EResult m_eResult = NO_SAVE;
    // Why the save could not be read (empty when it was).
    VoskString m_kReason;
    // Where an unreadable save now lies; empty when there was none to move or
    // it could not be moved.
    VoskString m_kMovedTo;
    // False when an unreadable save could not be moved aside: nothing may be
    // written over it.
    bool m_bMayWrite = true;
    // What the player is told (empty: all is well).
    VoskString m_kMessage;
};

// The saved game's file in the player's settings folder, through the file
// system's "save:" prefix (never the working folder, which is the data
// set's); empty without a settings folder.
VoskString SavedGamePath(const CAppGameData& data);

// The name an unreadable save is moved to: "<stem>.unread.dat" for number 1,
// "<stem>.unread<n>.dat" after.
VoskString SavedGameUnreadName(const char* name, unsigned int number);

// Reads the saved game of that name through the card into data (data keeps
// its state when nothing reads); moves an unreadable save aside. Says nothing
// itself: the message is the caller's to show.
SSavedGameLoad LoadSavedGame(CVoskMemoryCard& card, CAppGameData& data, const CAppFixedDatabase& db,
                             const char* name);

// True when the bytes written for data read back whole: a save the reader
// would refuse is never written.
bool SavedGameReadsBack(const CVoskSaveGame& save, const CAppGameData& data, const CAppFixedDatabase& db);

// Writes data as the saved game unless the load forbids it; the bytes are
// read back before they replace the old save, so a save the reader would
// refuse is never written. False when nothing was written.
bool WriteSavedGame(CVoskMemoryCard& card, CAppGameData& data, const CAppFixedDatabase& db, const char* name,
                    const SSavedGameLoad& load);
