// The file-backed ini reader and writer and CVoskIniFile::Save: files are
// opened through the top file provider; a save goes to a temporary file that
// replaces the old one only when it was written completely.
#include "foundation/VoskIniFile.h"
#include "foundation/VoskIniFileReader.h"

#include "foundation/VoskFileProvider.h"
#include "foundation/VoskFileReplace.h"
#include "foundation/VoskLoadReport.h"
#include "foundation/VoskLog.h"
#include "foundation/VoskVfs.h"

#include <cstdio>
#include <cstring>
#include <string>

namespace {

constexpr std::uint32_t kReadChunk = 4096;
// Larger stored sizes are not trusted for the first allocation.
constexpr std::uint32_t kSizeHintLimit = 64u << 20;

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
    // Random or binary bytes: the file is named once; what parses of it is
    // read, and every key it lacks takes its default.
    if (!IsText(m_text.GetData(), m_text.GetSize()))
        VoskReportDataFile(m_fileName.GetChars(), "damaged: it holds bytes that are not text",
                           "what it lacks takes the built-in defaults");
    SetText(m_text.GetData(), m_text.GetSize());
    return true;
}

bool CVoskIniFileReader::IsText(const char* text, std::uint32_t size)
{
    for (std::uint32_t i = 0; i < size; ++i) {
        const unsigned char c = static_cast<unsigned char>(text[i]);
        // Tabs, line ends, form feeds and an old end-of-file mark are text.
        if (c < 0x20 && c != '\t' && c != '\n' && c != '\r' && c != '\v' && c != '\f' && c != 0x1A)
            return false;
        if (c == 0x7F)
            return false;
    }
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
    return VoskString(VoskMakeTempFileName(fileName.GetChars()).c_str());
}

void CVoskIniFileWriter::Abandon()
{
    if (!m_pFile)
        return;
    m_pFile->Close();
    delete m_pFile;
    m_pFile = nullptr;
    VoskRemoveFile(m_tempName.GetChars());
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
    ok = ok && VoskReplaceFileWithTemp(m_tempName.GetChars(), m_fileName.GetChars());
    if (!ok)
        VoskRemoveFile(m_tempName.GetChars());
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
