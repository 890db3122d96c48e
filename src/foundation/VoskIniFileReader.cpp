// Text buffers, the shared line reader and the in-memory readers and writers
// (see VoskIniFileReader.h; the file-backed ones are in VoskIniFileWriter.cpp).
#include "foundation/VoskIniFileReader.h"

#include "foundation/VoskMem.h"

#include <cstring>

// ---------------------------------------------------------------- text buffer

CVoskIniTextBuffer::~CVoskIniTextBuffer() { Clear(); }

void CVoskIniTextBuffer::Clear()
{
    if (m_pData)
        VoskMem::Free(m_pData);
    m_pData = nullptr;
    m_uiSize = 0;
    m_uiCapacity = 0;
}

// Growth doubles the capacity, starting at 256, unless the request is larger: from 256, a request
// for 300 gives 512 and a request for 2000 gives 2000. The members change only after the
// allocation succeeded, so a refusal leaves the buffer usable.
bool CVoskIniTextBuffer::Reserve(std::uint32_t n)
{
    if (n <= m_uiCapacity)
        return true;
    if (n > kMaxSize)
        return false;
    std::uint64_t capacity = m_uiCapacity ? std::uint64_t(m_uiCapacity) * 2 : 256;
    if (capacity < n)
        capacity = n;
    if (capacity > kMaxSize)
        capacity = kMaxSize;
    void* p = m_pData ? VoskMem::Realloc(m_pData, static_cast<std::uint32_t>(capacity))
                      : VoskMem::Alloc(static_cast<std::uint32_t>(capacity));
    if (!p)
        return false;
    m_pData = static_cast<char*>(p);
    m_uiCapacity = static_cast<std::uint32_t>(capacity);
    return true;
}

bool CVoskIniTextBuffer::Append(const char* bytes, std::uint32_t n)
{
    // The size never exceeds kMaxSize, so the subtraction cannot wrap, and testing n first keeps
    // the sum below within range.
    if (n > kMaxSize - m_uiSize || !Reserve(m_uiSize + n))
        return false;
    if (n)
        std::memcpy(m_pData + m_uiSize, bytes, n);
    m_uiSize += n;
    return true;
}

// ---------------------------------------------------------------- line reader

CVoskIniFileReaderInterface::~CVoskIniFileReaderInterface() = default;

void CVoskIniFileReaderInterface::SetText(const char* text, std::uint32_t length)
{
    if (!text)
        length = 0;
    const void* nul = length ? std::memchr(text, '\0', length) : nullptr;
    if (nul)
        length = static_cast<std::uint32_t>(static_cast<const char*>(nul) - text);
    m_pText = text;
    m_pTextEnd = text ? text + length : nullptr;
    // A null cursor means that no line has been read yet; ReadLine then starts at the text instead
    // of stepping over a line end.
    m_pCursor = nullptr;
    m_pLineEnd = nullptr;
}

// A line end at the very end of the text still opens one more, empty line: "a\r\nb\n" gives "a",
// "b" and "", and the fourth call returns false.
bool CVoskIniFileReaderInterface::ReadLine()
{
    if (!m_pCursor) {
        if (m_pText == m_pTextEnd)
            return false;
        m_pCursor = m_pText;
    } else {
        const char* next = m_pLineEnd;
        if (next == m_pTextEnd)
            return false; // the current line had no line end: it was the last
        // CR LF counts as one line end, while LF CR counts as two. The bound is tested before the
        // second character is read.
        if (*next++ == '\r' && next < m_pTextEnd && *next == '\n')
            ++next;
        m_pCursor = next;
    }
    const char* p = m_pCursor;
    const char* end = m_pTextEnd;
    for (;;) {
        // Line ends are rare: most characters are past '\r' and decided at once.
        while (p<end&& static_cast<unsigned char>(*p)> '\r')
            ++p;
        if (p == end || *p == '\r' || *p == '\n')
            break;
        // A character below '\r' that ends no line, such as a tab, belongs to the line and is
        // stepped over.
        ++p;
    }
    m_pLineEnd = p;
    return true;
}

// ---------------------------------------------------------------- string reader

CVoskIniStringReader::CVoskIniStringReader(const VoskString& text)
    : m_text(text), m_pBytes(nullptr), m_uiLength(static_cast<std::uint32_t>(text.GetLength()))
{
}

// A null text becomes "", because Open takes a non-null m_pBytes as the sign to read the bytes and
// not m_text.
CVoskIniStringReader::CVoskIniStringReader(const char* text, std::uint32_t length)
    : m_pBytes(text ? text : ""), m_uiLength(text ? length : 0)
{
}

bool CVoskIniStringReader::Open()
{
    SetText(m_pBytes ? m_pBytes : m_text.GetChars(), m_uiLength);
    return true;
}

// ---------------------------------------------------------------- writers

CVoskIniFileWriterInterface::~CVoskIniFileWriterInterface() = default;

bool CVoskIniStringWriter::WriteLine(const char* text, std::uint32_t length)
{
    if (m_bFailed)
        return false;
    // Room for the whole line and its end is reserved first, so a refusal cannot leave half a line
    // behind. With both parts at most kMaxSize, the sum is at most 0xFFFFFFE0 and fits 32 bits.
    if (length > CVoskIniTextBuffer::kMaxSize - 2 || !m_text.Reserve(m_text.GetSize() + length + 2) ||
        !m_text.Append(text, length) || !m_text.Append("\r\n", 2)) {
        m_bFailed = true;
        return false;
    }
    return true;
}

VoskString CVoskIniStringWriter::GetText() const
{
    const std::uint32_t n = m_text.GetSize();
    return VoskString(m_text.GetData(), 0,
                      static_cast<int>(n > VoskString::kMaxLength ? VoskString::kMaxLength : n));
}
