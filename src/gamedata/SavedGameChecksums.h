// The checksum file kept beside a saved game ("<stem>.sum"): the size, last
// change and CRC-32 of the files the card wrote under the name that stand (the
// save and its backup), so that a save damaged in a way its reader cannot see,
// or put there by something else, no longer matches. A first line, one line a
// file (newest first) and a closing line, so that a file cut short does not
// read.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

class CSavedGameChecksums {
public:
    // What the file keeps of one file: its size and last change, which name
    // it, and the CRC-32 of its size field and bytes.
    struct SRecord {
        std::int64_t size = 0;
        std::int64_t seconds = 0;
        std::int64_t nanoseconds = 0;
        std::uint32_t crc = 0;
        bool operator==(const SRecord&) const = default;
    };
    enum class EState {
        Missing,
        Unreadable,
        Read
    };
    // The most records a checksum file holds: the card writes two, files of
    // earlier versions of the game hold up to four.
    static constexpr std::size_t kMaxRecords = 4;
    // A file larger than this is no checksum file of the card's.
    static constexpr std::size_t kMaxFileBytes = 4096;

    // Reads the checksum file of that game name: Missing when there is none;
    // Unreadable when it cannot be opened or read whole, is empty, larger than
    // kMaxFileBytes or not a checksum file. The records are empty unless Read.
    // bytes, when given, takes the file's bytes whenever they were read whole
    // (empty otherwise), so that the file can be put back as it was.
    EState Read(const char* name, std::string* bytes = nullptr);
    // The records of a checksum file's text; false, with none, when the text
    // is not one.
    bool Parse(const std::string& text);
    // The text of a checksum file holding the records.
    std::string Format() const;

    // A record of that size and CRC is kept.
    bool Matches(std::int64_t size, std::uint32_t crc) const;
    // A record of that size and last change is kept (the same file, whatever
    // its bytes are now).
    bool Names(std::int64_t size, std::int64_t seconds, std::int64_t nanoseconds) const;

    const std::vector<SRecord>& GetRecords() const { return m_kRecords; }
    // Adds a record after those kept (false, nothing added, once there are
    // kMaxRecords).
    bool Add(const SRecord& record);
    void Clear() { m_kRecords.clear(); }

private:
    std::vector<SRecord> m_kRecords;
};
