// Memory card and save buffers (see MemoryCard.h).
#include "gamedata/MemoryCard.h"

#include "engine/core/NiFile.h"
#include "foundation/VoskCrc32.h"
#include "foundation/VoskFileReplace.h"
#include "foundation/VoskLoadReport.h"
#include "foundation/VoskVfs.h"
#include "gamedata/GameDataLog.h"
#include "gamedata/SavedGameChecksums.h"
#include "gamedata/SavedGameFile.h"
#include "platform/system/PlatformFile.h"
#include "platform/system/PlatformFileSync.h"

#include <cerrno>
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

// The folder of a real path, with its closing slash ("" for a bare name).
std::string FolderOf(const std::string& real)
{
    const std::size_t slash = real.find_last_of("/\\");
    return slash == std::string::npos ? std::string() : real.substr(0, slash + 1);
}

// The real path of a game name in a folder: the file's own where it exists
// there, else the name's last part in the folder.
std::string RealIn(const std::string& folder, const char* name)
{
    std::string real;
    if (VoskResolveExistingFile(name, real) && FolderOf(real) == folder)
        return real;
    const char* base = name;
    for (const char* p = name; *p; ++p)
        if (*p == '/' || *p == '\\' || *p == ':')
            base = p + 1;
    return folder + base;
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
    CSavedGameChecksums kept;
    const CSavedGameChecksums::EState state = kept.Read(sums.c_str());
    if (state == CSavedGameChecksums::EState::Unreadable)
        VoskReportDataFile(ShownName(sums).c_str(), "the checksum file of the saved games cannot be read",
                           "they are read without it until the next save writes it anew");
    // No checksums kept yet (saves made before them): the reader's own
    // checks stand alone.
    if (state != CSavedGameChecksums::EState::Read)
        return true;
    std::string real;
    PlatformEntryInfo info;
    if (!VoskResolveExistingFile(name, real) || !PlatformPathInfo(real.c_str(), info))
        return true;
    if (kept.Matches(info.size, VoskCrc32(file.data(), file.size())))
        return true;
    reason = "it does not match the checksum the game keeps for it in " + ShownName(sums) +
             (kept.Names(info.size, info.changedSeconds, info.changedNanoseconds)
                  ? " (its bytes changed after the game wrote it)"
                  : " (it was changed or put there after the game wrote it)");
    return false;
}

bool CVoskMemoryCardPC::RecordOf(const char* name, CSavedGameChecksums::SRecord& record)
{
    std::vector<std::uint8_t> file;
    std::string unused, real;
    PlatformEntryInfo info;
    if (ReadFile(name, file, unused) != ERROR_NONE || !VoskResolveExistingFile(name, real) ||
        !PlatformPathInfo(real.c_str(), info))
        return false;
    record = {info.size, info.changedSeconds, info.changedNanoseconds, VoskCrc32(file.data(), file.size())};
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
    SaveStepReached(ESaveStep::Written);
    std::string why;
    if (!PutInPlace(name, temp, why)) {
        VoskRemoveFile(temp.c_str());
        return Fail(ERROR_SAVE_FAILED, why);
    }
    m_kLastReason.clear();
    return true;
}

bool CVoskMemoryCardPC::PutInPlace(const char* name, const std::string& temp, std::string& reason)
{
    using EState = CSavedGameChecksums::EState;
    const std::string backup = BackupName(name), sums = ChecksumName(name);
    std::string realTemp;
    if (VfsIsWriteRefused(name) || VfsIsWriteRefused(backup.c_str()) || VfsIsWriteRefused(sums.c_str()) ||
        !VoskResolveExistingFile(temp.c_str(), realTemp)) {
        reason = "the written file could not be put in its place";
        return false;
    }
    const std::string folder = FolderOf(realTemp);
    const std::string realSave = RealIn(folder, name), realBackup = RealIn(folder, backup.c_str()),
                      realSums = RealIn(folder, sums.c_str());

    // The checksum file as it is, put back when the save fails after it was
    // written anew.
    CSavedGameChecksums kept;
    std::string keptBytes;
    const EState keptState = kept.Read(sums.c_str(), &keptBytes);
    // A file the game wrote: among the checksums kept, or any that reads
    // when none are kept (saves made before them are taken as they are).
    const auto wroteIt = [&](const CSavedGameChecksums::SRecord& record) {
        return keptState != EState::Read || kept.Matches(record.size, record.crc);
    };
    CSavedGameChecksums standing;
    CSavedGameChecksums::SRecord record;
    if (!RecordOf(temp.c_str(), record)) {
        reason = "its checksum could not be taken";
        return false;
    }
    standing.Add(record);
    // The save there becomes the backup when the game wrote it; one it did
    // not (a save cut off after it took the name, a file put there) is moved
    // aside, so that it neither takes the place of a good backup nor is lost.
    std::string real, keptAside;
    const bool saveThere = VoskResolveExistingFile(name, real) && FolderOf(real) == folder;
    bool toBackup = false;
    if (saveThere && RecordOf(name, record) && wroteIt(record)) {
        toBackup = true;
        standing.Add(record);
    } else if (saveThere) {
        if (!KeepAside(name, keptAside)) {
            reason = "the saved game there is not one the game wrote, and it cannot be moved aside";
            return false;
        }
        VoskTellPlayer(("the saved game " + ShownName(realSave) +
                        " is not one the game wrote (it does not read " + "or match " + ShownName(sums) +
                        "): it is kept as " + ShownName(keptAside))
                           .c_str());
    }
    // Without a save to take its place the backup stands as it is.
    if (!toBackup && RecordOf(backup.c_str(), record) && wroteIt(record))
        standing.Add(record);

    // Each step done is undone, newest first, when a later one fails.
    bool movedToBackup = false, named = false;
    const auto fail = [&](const char* step, int error) {
        if (named)
            PlatformRenameFile(realSave.c_str(), realTemp.c_str());
        if (movedToBackup)
            PlatformRenameFile(realBackup.c_str(), realSave.c_str());
        if (!keptAside.empty())
            VoskMoveFileAside(keptAside.c_str(), name);
        reason = FailedStep(step, error);
        return false;
    };
    // The new bytes reach the device before any rename.
    errno = 0;
    if (!PlatformSyncPath(realTemp.c_str()))
        return fail("the written file could not be flushed to the disk", errno);
    SaveStepReached(ESaveStep::Flushed);
    // A read-only save is replaced all the same (the renames need only the
    // folder's permission).
    errno = 0;
    if (toBackup && !PlatformRenameFile(realSave.c_str(), realBackup.c_str()))
        return fail("the saved game there could not be kept as its backup", errno);
    movedToBackup = toBackup;
    SaveStepReached(ESaveStep::SaveMovedToBackup);
    errno = 0;
    if (!PlatformRenameFile(realTemp.c_str(), realSave.c_str()))
        return fail("the written file could not be put in its place", errno);
    named = true;
    SaveStepReached(ESaveStep::NewSaveNamed);
    // Written only now that the new save has its name, so that it names the
    // files that stand. Not flushed on its own: the folder's flush follows,
    // and a checksum file lost to a power cut only leaves the saves
    // unchecked.
    const std::string text = standing.Format();
    errno = 0;
    if (!PlatformWriteFileByRename(realSums.c_str(), (realSums + ".~").c_str(), text.data(), text.size(),
                                   0644, false))
        return fail("its checksum file could not be written", errno);
    SaveStepReached(ESaveStep::ChecksumsWritten);
    const std::string syncFolder = folder.empty() ? std::string(".") : folder;
    errno = 0;
    if (!PlatformSyncPath(syncFolder.c_str())) {
        const int error = errno;
        if (keptBytes.empty())
            std::remove(realSums.c_str());
        else
            PlatformWriteFileByRename(realSums.c_str(), (realSums + ".~").c_str(), keptBytes.data(),
                                      keptBytes.size(), 0644, false);
        fail("its folder could not be flushed to the disk", error);
        // What was put back lasts if the device takes it now.
        PlatformSyncPath(syncFolder.c_str());
        return false;
    }
    SaveStepReached(ESaveStep::FolderFlushed);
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
