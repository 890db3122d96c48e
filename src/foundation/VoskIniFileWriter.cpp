// The file-backed ini reader and writer and CVoskIniFile::Save: files are
// opened through the top file provider; a save goes to a temporary file that
// replaces the old one only when it was written completely.
#include "foundation/VoskIniFile.h"
#include "foundation/VoskIniFileReader.h"

#include "foundation/VoskFileProvider.h"
#include "foundation/VoskLog.h"
#include "foundation/VoskVfs.h"
#include "platform/system/PlatformFileSync.h"

#include <cstdio>
#include <cstring>
#include <string>

namespace {

constexpr std::uint32_t kReadChunk = 4096;
// Larger stored sizes are not trusted for the first allocation.
constexpr std::uint32_t kSizeHintLimit = 64u << 20;

// The real folder path of an existing file, or false.
bool ResolveExisting(const char* name, std::string& real)
{
    char buffer[1024];
    if (!VfsResolvePath(VfsPrefixedPath(name).c_str(), buffer, static_cast<int>(sizeof buffer)))
        return false;
    real = buffer;
    return true;
}

std::string FolderOf(const std::string& real)
{
    const std::size_t slash = real.find_last_of("/\\");
    return slash == std::string::npos ? std::string() : real.substr(0, slash + 1);
}

const char* BaseNameOf(const char* name)
{
    const char* base = name;
    for (const char* p = name; *p; ++p) {
        if (*p == '/' || *p == '\\' || *p == ':')
            base = p + 1;
    }
    return base;
}

// Renames the written temporary file over the file (an existing copy in the same
// folder under another letter case is the one replaced).
bool ReplaceWithTemp(const VoskString& tempName, const VoskString& fileName)
{
    std::string realTemp;
    if (!ResolveExisting(tempName.GetChars(), realTemp))
        return false;
    const std::string folder = FolderOf(realTemp);
    std::string realFile;
    if (!ResolveExisting(fileName.GetChars(), realFile) || FolderOf(realFile) != folder)
        realFile = folder + BaseNameOf(fileName.GetChars());
    // The new bytes and the temporary's entry reach the device before the
    // rename, and the rename itself after it: a power cut leaves the old or
    // the new file, never an empty one.
    const std::string syncFolder = folder.empty() ? std::string(".") : folder;
    if (!PlatformSyncPath(realTemp.c_str()) || !PlatformSyncPath(syncFolder.c_str()))
        return false;
    if (std::rename(realTemp.c_str(), realFile.c_str()) != 0)
        return false;
    return PlatformSyncPath(syncFolder.c_str());
}

void RemoveTemp(const VoskString& tempName)
{
    std::string real;
    if (ResolveExisting(tempName.GetChars(), real))
        std::remove(real.c_str());
}

} // namespace

// ---------------------------------------------------------------- reader

CVoskIniFileReader::CVoskIniFileReader(const VoskString& fileName) : m_fileName(fileName) {}

CVoskIniFileReader::~CVoskIniFileReader() = default;

bool CVoskIniFileReader::Open()
{
    m_text.Clear();
    SetText(nullptr, 0);
    CVoskFileBase* file = VoskOpenFile(m_fileName.GetChars(), 0);
    if (!file)
        return false;
    if (!file->IsGood()) {
        delete file;
        return false;
    }
    // The stored size is a hint only (packed items unpack to more): the buffer
    // grows as the reads need it.
    const std::int32_t stored = file->GetSize();
    if (stored > 0 && static_cast<std::uint32_t>(stored) < kSizeHintLimit)
        m_text.Reserve(static_cast<std::uint32_t>(stored) + 1);
    bool ok = true;
    while (ok) {
        if (m_text.GetCapacity() - m_text.GetSize() < kReadChunk &&
            !m_text.Reserve(m_text.GetSize() + kReadChunk)) {
            ok = false; // larger than the memory we can have: refused rather than cut
            break;
        }
        const std::uint32_t room = m_text.GetCapacity() - m_text.GetSize();
        const std::uint32_t n = file->Read(m_text.GetData() + m_text.GetSize(), room);
        if (n == 0) {
            // The end, unless the file went bad (a damaged packed item).
            ok = file->IsGood();
            break;
        }
        m_text.SetSize(m_text.GetSize() + (n < room ? n : room));
    }
    const bool damaged = !ok && !file->IsGood();
    delete file;
    if (!ok) {
        if (damaged) {
            VoskString message = "Ini file is damaged or cut short: ";
            message += m_fileName;
            VoskLogError(message.GetChars());
        }
        m_text.Clear();
        return false;
    }
    SetText(m_text.GetData(), m_text.GetSize());
    return true;
}

// ---------------------------------------------------------------- writer

CVoskIniFileWriter::CVoskIniFileWriter(const VoskString& fileName)
    : m_fileName(fileName), m_tempName(MakeTempName(fileName))
{
}

CVoskIniFileWriter::~CVoskIniFileWriter() { Abandon(); }

VoskString CVoskIniFileWriter::MakeTempName(const VoskString& fileName)
{
    const char* name = fileName.GetChars();
    const char* base = BaseNameOf(name);
    const char* dot = std::strrchr(base, '.');
    if (!dot)
        return fileName + ".~";
    // "name.ext" -> "name.~ext", the extension kept within 15 characters.
    VoskString temp(name, 0, static_cast<int>(dot - name));
    temp += ".~";
    temp += VoskString(dot + 1, 0, 13);
    return temp;
}

void CVoskIniFileWriter::Abandon()
{
    if (!m_pFile)
        return;
    m_pFile->Close();
    delete m_pFile;
    m_pFile = nullptr;
    RemoveTemp(m_tempName);
}

bool CVoskIniFileWriter::Open()
{
    Abandon();
    m_bFailed = false;
    m_pFile = VoskOpenFile(m_tempName.GetChars(), 1);
    if (m_pFile && m_pFile->IsGood())
        return true;
    delete m_pFile;
    m_pFile = nullptr;
    return false;
}

bool CVoskIniFileWriter::WriteLine(const char* text, std::uint32_t length)
{
    if (!m_pFile || m_bFailed)
        return false;
    if ((length && m_pFile->Write(text, length) != length) || m_pFile->Write("\r\n", 2) != 2) {
        m_bFailed = true;
        return false;
    }
    return true;
}

bool CVoskIniFileWriter::Close()
{
    if (!m_pFile)
        return false;
    bool ok = !m_bFailed;
    ok = m_pFile->Close() && ok;
    delete m_pFile;
    m_pFile = nullptr;
    ok = ok && ReplaceWithTemp(m_tempName, m_fileName);
    if (!ok)
        RemoveTemp(m_tempName);
    return ok;
}

// ---------------------------------------------------------------- save

bool CVoskIniFile::Save()
{
    if (m_uiFirstCutLine != 0) {
        const std::string reason = std::string("Not saved: ") + m_name.GetChars() + ", line " +
                                   std::to_string(m_uiFirstCutLine) + ", is longer than " +
                                   std::to_string(VoskString::kMaxLength) +
                                   " characters and would be written back cut short";
        VoskDebugOutput(reason.c_str());
        return false;
    }
    CVoskIniFileWriter writer(m_name);
    return Write(writer);
}
