// Where saved games reach the disk: a card interface modelled on a console
// memory card, its PC back end that keeps each save as one file (a u32 byte
// count and the bytes), and the save buffer the game data is written into and
// read from. A buffer holds at most 65535 bytes; a read past its end fails.
#pragma once

#include "foundation/VoskRC.h"
#include "gamedata/SavedGameChecksums.h"

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

// A byte stream in memory: written by appending, read from a position.
class CVoskSaveGame {
public:
    virtual ~CVoskSaveGame() = default;
    virtual std::uint32_t GetSize() const = 0;
    virtual const std::uint8_t* GetData() const = 0;
    // Appends the bytes; false, with nothing appended, when they would not fit.
    virtual bool Write(const void* bytes, std::uint32_t count) = 0;
    // Copies count bytes from the read position and advances it; false, with
    // nothing copied, when fewer remain. A count of 0 succeeds.
    virtual bool Read(void* bytes, std::uint32_t count) = 0;
    // Bytes read so far: GetData() + GetReadPosition() is the next byte.
    virtual std::uint32_t GetReadPosition() const = 0;
    // Advances the read position past count bytes read in place; false,
    // unmoved, when fewer remain.
    virtual bool Skip(std::uint32_t count) = 0;
};

class CVoskMemoryCard : public CVoskRC {
public:
    // Last-error codes.
    enum : std::int32_t {
        ERROR_NONE = 0,
        ERROR_SAVE_FAILED = -4, // the save could not be written; the old one stands
        ERROR_NOT_FOUND = -8,   // there is no saved game of that name
        ERROR_DAMAGED = -9,     // it exists but cannot be read whole, or its size is impossible
    };

    std::int32_t GetLastError() const { return m_iLastError; }
    // Why the last Save or Load failed, in the player's words (empty when the
    // card does not say).
    const std::string& GetLastReason() const { return m_kLastReason; }

    // False once the card in place is not the card this one was.
    virtual bool IsUnchanged() = 0;
    // A new empty buffer (the caller deletes it).
    virtual CVoskSaveGame* CreateSaveGame() = 0;
    virtual bool GetSaveGameSize(const CVoskSaveGame& save, std::uint32_t& size) = 0;
    // Whether a saved game of that name is on the card.
    virtual bool Exists(const char* name, std::uint32_t a, std::uint32_t b) = 0;
    // Starts the write (a card may finish it later: IsOperationComplete).
    virtual bool Save(const CVoskSaveGame& save, const char* name, std::uint32_t a, std::uint32_t b) = 0;
    // The saved buffer (the caller deletes it), or null with the last error
    // set: -8 only when there is no such saved game.
    virtual CVoskSaveGame* Load(const char* name, std::uint32_t a = 0, std::uint32_t b = 0) = 0;
    virtual bool Delete(const char* name, std::uint32_t a = 0, std::uint32_t b = 0) = 0;
    // Moves a saved game that cannot be read out of the way under a name no
    // save takes, so that a new one can be written without losing it; false
    // (nothing moved) on a card that cannot keep one aside.
    virtual bool KeepAside(const char* name, std::string& keptAs)
    {
        (void)name;
        (void)keptAs;
        return false;
    }
    // Removes a file that a save cut off before it finished left beside the
    // saved game of that name; true, with the name removed, when there was
    // one (a card may leave two).
    virtual bool RemoveInterruptedSave(const char* name, std::string& removed)
    {
        (void)name;
        (void)removed;
        return false;
    }
    virtual bool IsOperationComplete() = 0;
    virtual bool IsPresent() = 0;
    virtual std::uint32_t GetFreeSpace() = 0;
    virtual bool IsFormatted() = 0;
    virtual bool Format() = 0;
    virtual bool IsBusy() = 0;
    // True once after another card was put in.
    virtual bool WasReplaced() = 0;

protected:
    std::int32_t m_iLastError = ERROR_NONE;
    std::string m_kLastReason;
};

// The PC card: one file per save in the working folder ("file:" root).
class CVoskMemoryCardPC : public CVoskMemoryCard {
public:
    static constexpr std::uint32_t kMaxBytes = 65535;

    class CSaveGamePC : public CVoskSaveGame {
    public:
        CSaveGamePC() = default;
        // A save holding the bytes read from a file, read from their start.
        explicit CSaveGamePC(std::vector<std::uint8_t>&& bytes) : m_kBytes(std::move(bytes)) {}
        std::uint32_t GetSize() const override { return static_cast<std::uint32_t>(m_kBytes.size()); }
        const std::uint8_t* GetData() const override { return m_kBytes.data(); }
        bool Write(const void* bytes, std::uint32_t count) override;
        bool Read(void* bytes, std::uint32_t count) override;
        std::uint32_t GetReadPosition() const override { return m_uiReadPosition; }
        bool Skip(std::uint32_t count) override;

    private:
        std::vector<std::uint8_t> m_kBytes;
        std::uint32_t m_uiReadPosition = 0;
    };

    // The file system is always there, the same, formatted and with room, and
    // holds every saved game asked for; a write is done when Save returns.
    bool IsUnchanged() override { return true; }
    CVoskSaveGame* CreateSaveGame() override { return new CSaveGamePC; }
    bool GetSaveGameSize(const CVoskSaveGame& save, std::uint32_t& size) override;
    bool Exists(const char*, std::uint32_t, std::uint32_t) override { return true; }
    // Writes a temporary file beside the save, flushes it, renames an
    // existing save to "<name>.bak" (".bak" in place of the extension) and the
    // new file to the name, then writes the checksum file (ChecksumName) of
    // the two files that now stand and flushes the folder once. A save there
    // that is not one the game wrote (it does not read, or matches no
    // checksum kept) is moved aside (KeepAside) rather than renamed over the
    // backup. Any failure puts every file back as it was (the save, the
    // backup or the save's file kept aside, the checksum file), last error -4
    // and its reason.
    bool Save(const CVoskSaveGame& save, const char* name, std::uint32_t a, std::uint32_t b) override;
    // -8 when no file of that name exists; -9 when one exists but cannot be
    // opened or read, its size field is above 65535 or above the bytes the
    // file holds, or it matches none of the checksums kept beside it; the
    // reason in words.
    CVoskSaveGame* Load(const char* name, std::uint32_t a = 0, std::uint32_t b = 0) override;
    bool Delete(const char* name, std::uint32_t a = 0, std::uint32_t b = 0) override;
    // "<stem>.unread.dat" beside it ("<stem>.unread2.dat" and on when that
    // exists).
    bool KeepAside(const char* name, std::string& keptAs) override;
    // The save's temporary file ("<stem>.~dat"), then the checksum file's
    // ("<stem>.sum.~"): one a call.
    bool RemoveInterruptedSave(const char* name, std::string& removed) override;
    bool IsOperationComplete() override { return true; }
    bool IsPresent() override { return Clear(true); }
    std::uint32_t GetFreeSpace() override
    {
        m_iLastError = ERROR_NONE;
        return 0x7FFFFFFFu;
    }
    bool IsFormatted() override { return Clear(true); }
    bool Format() override { return Clear(false); }
    bool IsBusy() override { return Clear(false); }
    bool WasReplaced() override { return Clear(false); }

    // The name a save's previous file is kept under.
    static std::string BackupName(const char* name);
    // The checksum file beside a save ("<stem>.sum", CSavedGameChecksums):
    // the size, last change and CRC-32 of the files the card wrote under the
    // name that stand (the save, its backup), so that a save damaged in a way
    // its reader cannot see, or put there by something else, no longer
    // matches and does not load.
    static std::string ChecksumName(const char* name);

protected:
    // The steps of a save, in order. Each is passed to SaveStepReached once
    // the save has come that far (the step done, or passed over when it had
    // nothing to do), and not after a step that failed.
    enum class ESaveStep {
        Written,           // the temporary file holds the new save
        Flushed,           // its bytes are on the device
        SaveMovedToBackup, // the save there is now the backup
        NewSaveNamed,      // the new file has the save's name
        ChecksumsWritten,  // the checksum file names the save and its backup
        FolderFlushed,     // the names are on the device: the save is done
    };
    // Does nothing; a card that watches its saves (a test cutting one off)
    // overrides it.
    virtual void SaveStepReached(ESaveStep step) { (void)step; }

private:
    static std::string ChecksumTempName(const char* name);
    // The file's size field and bytes (error 0), or -8 or -9 with the reason.
    static std::int32_t ReadFile(const char* name, std::vector<std::uint8_t>& file, std::string& reason);
    // True when no checksums are kept or the file's are among them.
    static bool MatchesChecksum(const char* name, const std::vector<std::uint8_t>& file, std::string& reason);
    // The checksum record of the file of that name as it stands; false when
    // it does not read as a save.
    static bool RecordOf(const char* name, CSavedGameChecksums::SRecord& record);
    // Puts the written temporary file in the save's place with the checksum
    // file of what then stands (Save); false, every file as it was but the
    // temporary one, with the reason.
    bool PutInPlace(const char* name, const std::string& temp, std::string& reason);

    bool Clear(bool answer)
    {
        m_iLastError = ERROR_NONE;
        return answer;
    }
    bool Fail(std::int32_t error, std::string reason = std::string())
    {
        m_iLastError = error;
        m_kLastReason = std::move(reason);
        return false;
    }
};

// The process's cards; only card 0 (the PC card) exists.
class CVoskMemoryCardManager : public CVoskRC {
public:
    // The card of that index (not counted), made on first use; null for any
    // index but 0.
    static CVoskMemoryCard* GetCard(std::uint32_t index);
};
