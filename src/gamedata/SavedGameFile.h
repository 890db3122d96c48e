// The player's saved game on a memory card, kept so that it is never lost:
// "no save" and "a save that cannot be read" are told apart; an unreadable
// save is moved aside ("<name>.unread.dat", numbered when one exists) before
// any save is written; a damaged or missing save beside a readable backup
// ("<name>.bak") gives the backup, and an unreadable backup is moved aside
// too ("<name>.unread.bak"), so that no save renames over it; a save is
// written only when it reads back whole. The memory-card window loads in two steps, so that a card may take
// its time between them: FetchSavedGame takes the bytes from the card,
// ReadSavedGame reads them into the game data.
#pragma once

#include "foundation/VoskString.h"

#include <memory>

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
    // the card could not move it (then nothing may be written over it).
    VoskString m_kMovedTo;
    // The same for an unreadable backup ("<stem>.unread.bak" and on).
    VoskString m_kBackupMovedTo;
    // Something did not read and every file that did not (the save, its
    // backup) was moved aside: a new save loses nothing.
    bool m_bAllKeptAside = false;
    // What the player is told (empty: all is well).
    VoskString m_kMessage;
};

// A saved game's bytes taken from the card and not yet read.
struct SSavedGameFetch {
    // The save's bytes, or its backup's when the save is missing or cannot
    // be loaded; null when neither loaded.
    std::unique_ptr<CVoskSaveGame> m_pkSave;
    bool m_bFromBackup = false;
    // A save of the name is on the card, whether it loads or not.
    bool m_bSaved = false;
    // Why the save did not load (empty when it did or is missing).
    VoskString m_kReason;
};

// The saved game's file in the player's settings folder, through the file
// system's "save:" prefix (never the working folder, which is the data
// set's); empty without a settings folder.
VoskString SavedGamePath(const CAppGameData& data);

// The name an unreadable save is moved to: "<stem>.unread.dat" for number 1,
// "<stem>.unread<n>.dat" after.
VoskString SavedGameUnreadName(const char* name, unsigned int number);

// Loads the saved game of that name from the card (with the data's save
// parameters), or its backup when the save is missing or cannot be loaded.
SSavedGameFetch FetchSavedGame(CVoskMemoryCard& card, const CAppGameData& data, const char* name);

// Reads the fetched bytes into data, or the backup's (loaded now) when the
// card holds a save whose bytes are refused; data keeps its state when
// nothing reads. A backup not read in the save's place is checked all the
// same. An unreadable save or backup is moved aside, and a temporary file
// left by a save that was cut off is removed. Lets go of the bytes and says
// nothing itself: the message is the caller's to show.
SSavedGameLoad ReadSavedGame(CVoskMemoryCard& card, SSavedGameFetch& fetch, CAppGameData& data,
                             const CAppFixedDatabase& db, const char* name);

// Writes data into a new buffer of the card, reads the bytes back and hands
// the buffer to the card's save under that name: a save the buffer cannot
// hold or the reader would refuse is never written. A save that fails is said
// once on the terminal, with the file's path, why and what stands instead.
// Returns the buffer the card was given, which must live until the card's
// operation is complete; null when nothing was written.
std::unique_ptr<CVoskSaveGame> WriteSavedGame(CVoskMemoryCard& card, CAppGameData& data,
                                              const CAppFixedDatabase& db, const char* name);
