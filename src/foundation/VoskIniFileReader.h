// Line readers and writers that the ini model parses from and saves through:
// over a file opened by the top file provider, or over text in memory. File
// texts live in a byte buffer of their own, so their size is not bound by the
// counted string's limit.
#pragma once

#include "foundation/VoskString.h"

#include <cstdint>

class CVoskFileBase;

// An owned, growable run of bytes (file texts, texts being written).
class CVoskIniTextBuffer {
public:
    CVoskIniTextBuffer() = default;
    CVoskIniTextBuffer(const CVoskIniTextBuffer&) = delete;
    CVoskIniTextBuffer& operator=(const CVoskIniTextBuffer&) = delete;
    ~CVoskIniTextBuffer();

    const char* GetData() const { return m_pData; }
    char* GetData() { return m_pData; }
    std::uint32_t GetSize() const { return m_uiSize; }
    std::uint32_t GetCapacity() const { return m_uiCapacity; }

    // Room for at least n bytes; false when it cannot be had (buffer unchanged).
    bool Reserve(std::uint32_t n);
    // Appends n bytes; false (buffer unchanged) when the room cannot be had.
    bool Append(const char* bytes, std::uint32_t n);
    // Sets the size after bytes were written into reserved room.
    void SetSize(std::uint32_t n) { m_uiSize = n <= m_uiCapacity ? n : m_uiCapacity; }
    void Clear();

    // Largest buffer: texts beyond it are refused.
    static constexpr std::uint32_t kMaxSize = 0x7FFFFFF0u;

private:
    char* m_pData = nullptr;
    std::uint32_t m_uiSize = 0;
    std::uint32_t m_uiCapacity = 0;
};

// Reads a text line by line. Open makes the text available; ReadLine moves to
// the next line (lines end with CR LF, a lone CR or a lone LF) and GetLine
// gives it without its line end. The text ends at its first NUL byte.
class CVoskIniFileReaderInterface {
public:
    CVoskIniFileReaderInterface() = default;
    CVoskIniFileReaderInterface(const CVoskIniFileReaderInterface&) = delete;
    CVoskIniFileReaderInterface& operator=(const CVoskIniFileReaderInterface&) = delete;
    virtual ~CVoskIniFileReaderInterface();

    virtual bool Open() = 0;
    // The first call moves to the first line and is false for an empty text; each
    // later call moves past the current line's end and is false when the current
    // line was the last one (no line end follows it).
    virtual bool ReadLine();
    virtual void Close() = 0;

    const char* GetLine() const { return m_pCursor; }
    std::uint32_t GetLineLength() const { return static_cast<std::uint32_t>(m_pLineEnd - m_pCursor); }

protected:
    // Points the reader at a text (read up to its first NUL) and rewinds it.
    void SetText(const char* text, std::uint32_t length);

private:
    const char* m_pText = nullptr;
    const char* m_pTextEnd = nullptr;
    const char* m_pCursor = nullptr; // null before the first line
    const char* m_pLineEnd = nullptr;
};

// Reads a whole file through the top file provider.
class CVoskIniFileReader : public CVoskIniFileReaderInterface {
public:
    explicit CVoskIniFileReader(const VoskString& fileName);
    ~CVoskIniFileReader() override;

    // False when the file cannot be opened, went bad while read (a damaged
    // packed item), or cannot be held in memory. A file that holds bytes
    // that are not text (control characters other than tabs and line ends)
    // is named once on the terminal.
    bool Open() override;
    void Close() override {}

    static bool IsText(const char* text, std::uint32_t size);

    // The bytes read by Open.
    const char* GetText() const { return m_text.GetData(); }
    std::uint32_t GetTextLength() const { return m_text.GetSize(); }
    const VoskString& GetFileName() const { return m_fileName; }

private:
    CVoskIniTextBuffer m_text;
    VoskString m_fileName;
};

// Reads a text in memory: a counted string, or bytes the caller keeps alive
// while the reader is used.
class CVoskIniStringReader : public CVoskIniFileReaderInterface {
public:
    explicit CVoskIniStringReader(const VoskString& text);
    CVoskIniStringReader(const char* text, std::uint32_t length);

    bool Open() override;
    void Close() override {}

private:
    VoskString m_text;
    const char* m_pBytes = nullptr;
    std::uint32_t m_uiLength = 0;
};

// Writes a text line by line; each line gets "\r\n". Close ends the text and
// reports whether everything was written; a writer marked failed (by a line
// that could not be written, or by its user) throws the text away on Close.
class CVoskIniFileWriterInterface {
public:
    CVoskIniFileWriterInterface() = default;
    CVoskIniFileWriterInterface(const CVoskIniFileWriterInterface&) = delete;
    CVoskIniFileWriterInterface& operator=(const CVoskIniFileWriterInterface&) = delete;
    virtual ~CVoskIniFileWriterInterface();

    virtual bool Open() = 0;
    virtual bool WriteLine(const char* text, std::uint32_t length) = 0;
    virtual bool Close() = 0;

    bool WriteLine(const VoskString& line)
    {
        return WriteLine(line.GetChars(), static_cast<std::uint32_t>(line.GetLength()));
    }

    void MarkFailed() { m_bFailed = true; }
    bool HasFailed() const { return m_bFailed; }

protected:
    bool m_bFailed = false;
};

// Saves a file through the top file provider without ever losing the previous
// copy: the lines go to a temporary file beside it ("name.~ext"), which replaces
// the file only when every line and the final flush were written. A failed or
// abandoned save removes the temporary file and leaves the old one as it was.
class CVoskIniFileWriter : public CVoskIniFileWriterInterface {
public:
    explicit CVoskIniFileWriter(const VoskString& fileName);
    ~CVoskIniFileWriter() override;

    bool Open() override;
    bool WriteLine(const char* text, std::uint32_t length) override;
    // Flushes and closes the temporary file and puts it in place; false when any
    // step failed (the file on disk is then unchanged).
    bool Close() override;

    // The name of the temporary file a save of fileName writes first.
    static VoskString MakeTempName(const VoskString& fileName);

private:
    void Abandon();

    VoskString m_fileName;
    VoskString m_tempName;
    CVoskFileBase* m_pFile = nullptr;
};

// Collects the lines in memory (a file turned back into text).
class CVoskIniStringWriter : public CVoskIniFileWriterInterface {
public:
    bool Open() override { return true; }
    // False only when memory runs out.
    bool WriteLine(const char* text, std::uint32_t length) override;
    bool Close() override { return !m_bFailed; }

    const char* GetData() const { return m_text.GetData(); }
    std::uint32_t GetLength() const { return m_text.GetSize(); }
    // The text as a counted string (cut at the counted string's limit).
    VoskString GetText() const;

private:
    CVoskIniTextBuffer m_text;
};
