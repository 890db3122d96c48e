// The saved games' checksum file (see SavedGameChecksums.h).
#include "gamedata/SavedGameChecksums.h"

#include "engine/core/NiFile.h"
#include "foundation/VoskVfs.h"

#include <cinttypes>
#include <cstdio>

namespace {

// Keeps a bounded list of records about files and converts it to and from text: a head line, one
// line per record and an end line. Read loads the file and hands it to Parse, which takes the text
// whole or leaves the list empty; Format writes the same layout. Matches and Names then search the
// list, by content or by change time.
constexpr const char* kChecksumHead = "korvu04 saved game checksums 1";
constexpr const char* kChecksumEnd = "end";

} // namespace

CSavedGameChecksums::EState CSavedGameChecksums::Read(const char* name, std::string* bytes)
{
    m_kRecords.clear();
    if (bytes)
        bytes->clear();
    NiFile in(name ? name : "", NiFile::READ_ONLY);
    // A file that exists but does not open is Unreadable, not Missing, so the two can be told
    // apart; a null name is Missing.
    if (!name || !in.IsGood())
        return name && VfsEntryExists(VfsPrefixedPath(name).c_str()) ? EState::Unreadable : EState::Missing;
    const int size = VfsGetSize(in.GetFileHandle());
    if (size <= 0 || static_cast<std::size_t>(size) > kMaxFileBytes)
        return EState::Unreadable;
    std::string text(static_cast<std::size_t>(size), '\0');
    if (in.Read(text.data(), static_cast<unsigned int>(size)) != static_cast<unsigned int>(size))
        return EState::Unreadable;
    // Handed over before parsing, so the caller gets the bytes even when the text is rejected.
    if (bytes)
        *bytes = text;
    return Parse(text) ? EState::Read : EState::Unreadable;
}

bool CSavedGameChecksums::Parse(const std::string& text)
{
    m_kRecords.clear();
    std::size_t at = 0;
    bool head = true;
    while (at < text.size()) {
        const std::size_t end = text.find('\n', at);
        // A line without its newline is refused, as in a file cut short.
        if (end == std::string::npos)
            break;
        const std::string line = text.substr(at, end - at);
        at = end + 1;
        if (head) {
            if (line != kChecksumHead)
                break;
            head = false;
            continue;
        }
        if (line == kChecksumEnd) {
            // The end line must also be the last bytes; anything after it rejects the text.
            if (at == text.size())
                return true;
            break;
        }
        SRecord record;
        char rest = 0;
        // Exactly four conversions must succeed: a fifth means trailing characters. An embedded 0
        // is refused first because sscanf would stop there and miss the rest.
        if (m_kRecords.size() == kMaxRecords || line.find('\0') != std::string::npos ||
            std::sscanf(line.c_str(), "%" SCNd64 " %" SCNd64 " %" SCNd64 " %" SCNx32 "%c", &record.size,
                        &record.seconds, &record.nanoseconds, &record.crc, &rest) != 4)
            break;
        m_kRecords.push_back(record);
    }
    m_kRecords.clear();
    return false;
}

std::string CSavedGameChecksums::Format() const
{
    std::string text = std::string(kChecksumHead) + "\n";
    for (const SRecord& record : m_kRecords) {
        char line[96];
        std::snprintf(line, sizeof line, "%" PRId64 " %" PRId64 " %" PRId64 " %08" PRIx32 "\n", record.size,
                      record.seconds, record.nanoseconds, record.crc);
        text += line;
    }
    return text + kChecksumEnd + "\n";
}

bool CSavedGameChecksums::Matches(std::int64_t size, std::uint32_t crc) const
{
    // The change time is ignored, so a copy with a new time still matches.
    for (const SRecord& record : m_kRecords)
        if (record.size == size && record.crc == crc)
            return true;
    return false;
}

bool CSavedGameChecksums::Names(std::int64_t size, std::int64_t seconds, std::int64_t nanoseconds) const
{
    // Needs no CRC, so the question can be answered without reading the file's contents.
    for (const SRecord& record : m_kRecords)
        if (record.size == size && record.seconds == seconds && record.nanoseconds == nanoseconds)
            return true;
    return false;
}

bool CSavedGameChecksums::Add(const SRecord& record)
{
    // The same limit as in Parse, so a full list can still be read back.
    if (m_kRecords.size() == kMaxRecords)
        return false;
    m_kRecords.push_back(record);
    return true;
}
