// Memory card and save buffers (see MemoryCard.h).
#include "gamedata/MemoryCard.h"

#include "engine/core/NiFile.h"
#include "foundation/VoskCrc32.h"
#include "foundation/VoskFileReplace.h"
#include "foundation/VoskLoadReport.h"
#include "foundation/VoskVfs.h"
#include "gamedata/GameDataLog.h"
#include "gamedata/SavedGameFile.h"
#include "platform/system/PlatformFile.h"

#include <algorithm>
#include <cerrno>
#include <cinttypes>
#include <cstdio>
#include <cstring>

namespace {

void PutU32(std::uint8_t* out, std::uint32_t value)
{
    for (int i = 0; i < 4; ++i)
        out[i] = static_cast<std::uint8_t>(value >> (8 * i));
}

std::uint32_t GetU32(const std::uint8_t* in)
{
    return std::uint32_t(in[0]) | std::uint32_t(in[1]) << 8 | std::uint32_t(in[2]) << 16 |
           std::uint32_t(in[3]) << 24;
}

// A step that failed, with what the system said of it when it said anything
// (error is errno just after the step).
std::string FailedStep(const char* step, int error)
{
    return error != 0 ? std::string(step) + " (" + std::strerror(error) + ")" : std::string(step);
}

// What the checksum file keeps of one file the card wrote: its size and last
// change, which name it, and the checksum of its size field and bytes.
struct SChecksum {
    std::int64_t size = 0;
    std::int64_t seconds = 0;
    std::int64_t nanoseconds = 0;
    std::uint32_t crc = 0;
};

// The checksum file: a first line, one line per file written last (newest
// first), and a closing line, so that a file cut short does not read.
constexpr const char* kChecksumHead = "korvu04 saved game checksums 1";
constexpr const char* kChecksumEnd = "end";
// The newest files kept: the save, its backup, the save being written and one
// more for a save kept aside between them.
constexpr std::size_t kChecksumsKept = 4;
// A checksum file larger than this is no checksum file of the card's.
constexpr int kChecksumFileLimit = 4096;

enum class EChecksums {
    Missing,
    Unreadable,
    Read
};

EChecksums ReadChecksums(const std::string& sums, std::vector<SChecksum>& records)
{
    records.clear();
    NiFile in(sums.c_str(), NiFile::READ_ONLY);
    if (!in.IsGood())
        return VfsEntryExists(VfsPrefixedPath(sums.c_str()).c_str()) ? EChecksums::Unreadable
                                                                     : EChecksums::Missing;
    const int size = VfsGetSize(in.GetFileHandle());
    if (size <= 0 || size > kChecksumFileLimit)
        return EChecksums::Unreadable;
    std::string text(static_cast<std::size_t>(size), '\0');
    if (in.Read(text.data(), static_cast<unsigned int>(size)) != static_cast<unsigned int>(size))
        return EChecksums::Unreadable;
    std::size_t at = 0;
    bool head = true;
    while (at < text.size()) {
        const std::size_t end = text.find('\n', at);
        if (end == std::string::npos)
            return EChecksums::Unreadable;
        const std::string line = text.substr(at, end - at);
        at = end + 1;
        if (head) {
            if (line != kChecksumHead)
                return EChecksums::Unreadable;
            head = false;
            continue;
        }
        if (line == kChecksumEnd)
            return at == text.size() && records.size() <= kChecksumsKept ? EChecksums::Read
                                                                         : EChecksums::Unreadable;
        SChecksum record;
        char rest = 0;
        if (std::sscanf(line.c_str(), "%" SCNd64 " %" SCNd64 " %" SCNd64 " %" SCNx32 "%c", &record.size,
                        &record.seconds, &record.nanoseconds, &record.crc, &rest) != 4)
            return EChecksums::Unreadable;
        records.push_back(record);
    }
    return EChecksums::Unreadable;
}

// The real path of a game name that may not exist yet, in the folder of a
// file beside it that does.
std::string RealBeside(const std::string& existingReal, const char* name)
{
    const std::size_t slash = existingReal.find_last_of("/\\");
    const char* base = name;
    for (const char* p = name; *p; ++p)
        if (*p == '/' || *p == '\\' || *p == ':')
            base = p + 1;
    return (slash == std::string::npos ? std::string() : existingReal.substr(0, slash + 1)) + base;
}

// The shown name of a game file: its real path where it exists.
std::string ShownName(const std::string& name)
{
    std::string real;
    return VoskResolveExistingFile(name.c_str(), real) ? real : name;
}

} // namespace

bool CVoskMemoryCardPC::CSaveGamePC::Write(const void* bytes, std::uint32_t count)
{
    if (count > kMaxBytes - m_kBytes.size())
        return false;
    const auto* in = static_cast<const std::uint8_t*>(bytes);
    if (m_kBytes.capacity() == 0)
        m_kBytes.reserve(4096); // a saved game's size, so it is written without growing
    m_kBytes.insert(m_kBytes.end(), in, in + count);
    return true;
}

bool CVoskMemoryCardPC::CSaveGamePC::Read(void* bytes, std::uint32_t count)
{
    if (count == 0)
        return true;
    if (count > m_kBytes.size() - m_uiReadPosition)
        return false;
    std::memcpy(bytes, m_kBytes.data() + m_uiReadPosition, count);
    m_uiReadPosition += count;
    return true;
}

bool CVoskMemoryCardPC::CSaveGamePC::Skip(std::uint32_t count)
{
    if (count > m_kBytes.size() - m_uiReadPosition)
        return false;
    m_uiReadPosition += count;
    return true;
}

bool CVoskMemoryCardPC::GetSaveGameSize(const CVoskSaveGame& save, std::uint32_t& size)
{
    size = save.GetSize();
    return true;
}

std::string CVoskMemoryCardPC::BackupName(const char* name)
{
    const char* base = name;
    for (const char* p = name; *p; ++p)
        if (*p == '/' || *p == '\\' || *p == ':')
            base = p + 1;
    const char* dot = std::strrchr(base, '.');
    const std::size_t stem = dot ? static_cast<std::size_t>(dot - name) : std::strlen(name);
    return std::string(name, stem) + ".bak";
}

std::string CVoskMemoryCardPC::ChecksumName(const char* name)
{
    const std::string backup = BackupName(name);
    return backup.substr(0, backup.size() - 4) + ".sum";
}

std::string CVoskMemoryCardPC::ChecksumTempName(const char* name) { return ChecksumName(name) + ".~"; }

std::int32_t CVoskMemoryCardPC::ReadFile(const char* name, std::vector<std::uint8_t>& file,
                                         std::string& reason)
{
    file.clear();
    NiFile in(name ? name : "", NiFile::READ_ONLY);
    if (!name || !in.IsGood()) {
        // A file that is there but does not open (no permission, a folder of
        // that name) is no missing save: it must not be offered for
        // overwriting as if there were none.
        if (name && VfsEntryExists(VfsPrefixedPath(name).c_str())) {
            reason = "it cannot be opened";
            return ERROR_DAMAGED;
        }
        return ERROR_NOT_FOUND;
    }
    const int fileSize = VfsGetSize(in.GetFileHandle());
    file.resize(4);
    if (fileSize < 4 || in.Read(file.data(), 4) != 4) {
        reason = "it is cut short (too short to hold its size)";
        return ERROR_DAMAGED;
    }
    const std::uint32_t size = GetU32(file.data());
    if (size > kMaxBytes || size > static_cast<std::uint32_t>(fileSize) - 4) {
        char why[128];
        std::snprintf(why, sizeof why, "it is cut short or damaged (it announces %u bytes but holds %d)",
                      size, fileSize - 4);
        reason = why;
        return ERROR_DAMAGED;
    }
    file.resize(4 + std::size_t(size));
    if (size && in.Read(file.data() + 4, size) != size) {
        reason = "it could not be read whole";
        return ERROR_DAMAGED;
    }
    return ERROR_NONE;
}

bool CVoskMemoryCardPC::MatchesChecksum(const char* name, const std::vector<std::uint8_t>& file,
                                        std::string& reason)
{
    const std::string sums = ChecksumName(name);
    std::vector<SChecksum> records;
    const EChecksums kept = ReadChecksums(sums, records);
    if (kept == EChecksums::Unreadable)
        VoskReportDataFile(ShownName(sums).c_str(), "the checksum file of the saved games cannot be read",
                           "they are read without it until the next save writes it anew");
    // No checksums kept yet (saves made before them): the reader's own
    // checks stand alone.
    if (kept != EChecksums::Read)
        return true;
    std::string real;
    PlatformEntryInfo info;
    if (!VoskResolveExistingFile(name, real) || !PlatformPathInfo(real.c_str(), info))
        return true;
    const std::uint32_t crc = VoskCrc32(file.data(), file.size());
    bool sameFile = false;
    for (const SChecksum& record : records) {
        if (record.size == info.size && record.crc == crc)
            return true;
        sameFile = sameFile || (record.size == info.size && record.seconds == info.changedSeconds &&
                                record.nanoseconds == info.changedNanoseconds);
    }
    reason = "it does not match the checksum the game keeps for it in " + ShownName(sums) +
             (sameFile ? " (its bytes changed after the game wrote it)"
                       : " (it was changed or put there after the game wrote it)");
    return false;
}

bool CVoskMemoryCardPC::WriteChecksum(const char* name, const std::string& temp, std::string& reason)
{
    const std::string sums = ChecksumName(name);
    std::string realTemp;
    PlatformEntryInfo info;
    std::vector<std::uint8_t> file;
    std::string unused;
    if (VfsIsWriteRefused(sums.c_str()) || !VoskResolveExistingFile(temp.c_str(), realTemp) ||
        !PlatformPathInfo(realTemp.c_str(), info) || ReadFile(temp.c_str(), file, unused) != ERROR_NONE) {
        reason = "its checksum could not be taken";
        return false;
    }
    std::vector<SChecksum> records;
    if (ReadChecksums(sums, records) != EChecksums::Read) {
        // No checksums kept yet: the save there now, about to become the
        // backup, is taken as it is.
        records.clear();
        std::vector<std::uint8_t> current;
        std::string real;
        PlatformEntryInfo was;
        if (ReadFile(name, current, unused) == ERROR_NONE && VoskResolveExistingFile(name, real) &&
            PlatformPathInfo(real.c_str(), was))
            records.push_back({was.size, was.changedSeconds, was.changedNanoseconds,
                               VoskCrc32(current.data(), current.size())});
    }
    records.insert(records.begin(), {info.size, info.changedSeconds, info.changedNanoseconds,
                                     VoskCrc32(file.data(), file.size())});
    records.resize(std::min(records.size(), kChecksumsKept));
    std::string text = std::string(kChecksumHead) + "\n";
    for (const SChecksum& record : records) {
        char line[96];
        std::snprintf(line, sizeof line, "%" PRId64 " %" PRId64 " %" PRId64 " %08" PRIx32 "\n", record.size,
                      record.seconds, record.nanoseconds, record.crc);
        text += line;
    }
    text += std::string(kChecksumEnd) + "\n";
    // Put in place by a rename, so a cut-off write leaves the old file; not
    // flushed on its own: the save's folder flush follows, and a checksum
    // file lost to a power cut only leaves the saves unchecked.
    const std::string realSums = RealBeside(realTemp, sums.c_str());
    errno = 0;
    if (!PlatformWriteFileByRename(realSums.c_str(), (realSums + ".~").c_str(), text.data(), text.size(),
                                   0644, false)) {
        reason = FailedStep("its checksum file could not be written", errno);
        return false;
    }
    return true;
}

bool CVoskMemoryCardPC::Save(const CVoskSaveGame& save, const char* name, std::uint32_t, std::uint32_t)
{
    const std::uint32_t size = save.GetSize();
    if (!name || size > kMaxBytes)
        return Fail(ERROR_SAVE_FAILED, "it is larger than a saved game may be");
    const std::string temp = VoskMakeTempFileName(name);
    bool ok = true;
    {
        errno = 0;
        NiFile out(temp.c_str(), NiFile::WRITE_ONLY);
        if (!out.IsGood()) {
            const int error = errno;
            out.Close();
            return Fail(ERROR_SAVE_FAILED, FailedStep("its folder does not take a new file", error));
        }
        std::uint8_t header[4];
        PutU32(header, size);
        ok = out.Write(header, 4) == 4;
        ok = ok && (size == 0 || out.Write(save.GetData(), size) == size);
        ok = out.Close() && ok;
    }
    if (!ok) {
        const int error = errno;
        VoskRemoveFile(temp.c_str());
        return Fail(ERROR_SAVE_FAILED, FailedStep("writing it fell short (the disk may be full)", error));
    }
    // The checksum of the new file is kept before it takes the save's name.
    std::string why;
    if (!WriteChecksum(name, temp, why)) {
        VoskRemoveFile(temp.c_str());
        return Fail(ERROR_SAVE_FAILED, why);
    }
    // The previous save stays as "<name>.bak", so a damaged new one never
    // costs the player everything; a read-only save is replaced all the same
    // (the rename needs only the folder's permission).
    errno = 0;
    if (!VoskReplaceFileKeepingPrevious(temp.c_str(), name, BackupName(name).c_str())) {
        const int error = errno;
        VoskRemoveFile(temp.c_str());
        return Fail(ERROR_SAVE_FAILED, FailedStep("the written file could not be put in its place", error));
    }
    m_kLastReason.clear();
    return true;
}

CVoskSaveGame* CVoskMemoryCardPC::Load(const char* name, std::uint32_t, std::uint32_t)
{
    std::vector<std::uint8_t> file;
    std::string reason;
    m_iLastError = ReadFile(name, file, reason);
    if (m_iLastError == ERROR_NONE && !MatchesChecksum(name, file, reason))
        m_iLastError = ERROR_DAMAGED;
    m_kLastReason = reason;
    if (m_iLastError != ERROR_NONE) {
        if (m_iLastError == ERROR_DAMAGED)
            GameDataDiagnostic("saved game %s: %s", name, reason.c_str());
        return nullptr;
    }
    file.erase(file.begin(), file.begin() + 4);
    return new CSaveGamePC(std::move(file));
}

bool CVoskMemoryCardPC::Delete(const char* name, std::uint32_t, std::uint32_t)
{
    if (!name)
        return false;
    VoskMakeFileWritable(name);
    return VoskRemoveFile(name);
}

bool CVoskMemoryCardPC::KeepAside(const char* name, std::string& keptAs)
{
    // More unread saves than this and the save is left where it is.
    constexpr unsigned int kMaxUnreadNames = 99;
    if (!name)
        return false;
    std::string real;
    for (unsigned int n = 1; n <= kMaxUnreadNames; ++n) {
        const VoskString aside = SavedGameUnreadName(name, n);
        if (VoskResolveExistingFile(aside.GetChars(), real))
            continue;
        // Moved, or the folder refuses the move (then it stays).
        if (!VoskMoveFileAside(name, aside.GetChars()))
            return false;
        keptAs = aside.GetChars();
        return true;
    }
    return false;
}

bool CVoskMemoryCardPC::RemoveInterruptedSave(const char* name, std::string& removed)
{
    if (!name)
        return false;
    for (const std::string& temp : {VoskMakeTempFileName(name), ChecksumTempName(name)})
        if (VoskRemoveFile(temp.c_str())) {
            removed = temp;
            return true;
        }
    return false;
}

CVoskMemoryCard* CVoskMemoryCardManager::GetCard(std::uint32_t index)
{
    static CVoskRCPtr<CVoskMemoryCard> s_spCard(new CVoskMemoryCardPC);
    return index == 0 ? s_spCard.Get() : nullptr;
}
