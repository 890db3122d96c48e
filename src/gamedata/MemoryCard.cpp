// Memory card and save buffers (see MemoryCard.h).
#include "gamedata/MemoryCard.h"

#include "engine/core/NiFile.h"
#include "foundation/VoskFileReplace.h"
#include "foundation/VoskVfs.h"
#include "gamedata/GameDataLog.h"
#include "gamedata/SavedGameFile.h"

#include <cerrno>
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
    NiFile in(name ? name : "", NiFile::READ_ONLY);
    if (!name || !in.IsGood()) {
        // A file that is there but does not open (no permission, a folder of
        // that name) is no missing save: it must not be offered for
        // overwriting as if there were none.
        if (name && VfsEntryExists(VfsPrefixedPath(name).c_str())) {
            GameDataDiagnostic("saved game %s exists but cannot be opened", name);
            m_iLastError = ERROR_DAMAGED;
        } else {
            m_iLastError = ERROR_NOT_FOUND;
        }
        return nullptr;
    }
    const int fileSize = VfsGetSize(in.GetFileHandle());
    std::uint8_t header[4];
    if (fileSize < 4 || in.Read(header, 4) != 4) {
        GameDataDiagnostic("saved game %s is too short to hold its size", name);
        m_iLastError = ERROR_DAMAGED;
        return nullptr;
    }
    const std::uint32_t size = GetU32(header);
    if (size > kMaxBytes || size > static_cast<std::uint32_t>(fileSize) - 4) {
        GameDataDiagnostic("saved game %s announces %u bytes but holds %d", name, size, fileSize - 4);
        m_iLastError = ERROR_DAMAGED;
        return nullptr;
    }
    std::vector<std::uint8_t> bytes(size);
    if (size && in.Read(bytes.data(), size) != size) {
        GameDataDiagnostic("saved game %s could not be read whole", name);
        m_iLastError = ERROR_DAMAGED;
        return nullptr;
    }
    return new CSaveGamePC(std::move(bytes));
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
    const std::string temp = VoskMakeTempFileName(name);
    if (!VoskRemoveFile(temp.c_str()))
        return false;
    removed = temp;
    return true;
}

CVoskMemoryCard* CVoskMemoryCardManager::GetCard(std::uint32_t index)
{
    static CVoskRCPtr<CVoskMemoryCard> s_spCard(new CVoskMemoryCardPC);
    return index == 0 ? s_spCard.Get() : nullptr;
}
