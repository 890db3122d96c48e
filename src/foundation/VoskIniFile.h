// The in-memory model of an ini text: a file of named sections, each holding
// key=value entries in file order, with its parser and writer and the typed
// getters (plain, inserting the default, and static queries on a missing section).
#pragma once

#include "foundation/VoskArray.h"
#include "foundation/VoskRC.h"
#include "foundation/VoskString.h"

#include <cstdint>

class CVoskIniFileReaderInterface;
class CVoskIniFileWriterInterface;
class CVoskIniFileSystem;

// One setting line, held as the text key=value. The key is the text before the
// first '=', the value the text after it (it may contain '=' itself).
class CVoskIniEntry {
public:
    // key, '=' and value as given.
    CVoskIniEntry(const char* key, std::uint32_t keyLength, const char* value, std::uint32_t valueLength);
    // A text already in the form key=value (a text without '=' is all key).
    explicit CVoskIniEntry(const VoskString& text);
    // The same when the position of the first '=' is known.
    CVoskIniEntry(const VoskString& text, std::uint32_t keyLength) : m_text(text)
    {
        const std::uint32_t length = static_cast<std::uint32_t>(m_text.GetLength());
        m_usKeyLength = static_cast<std::uint16_t>(keyLength < length ? keyLength : length);
    }
    CVoskIniEntry(const CVoskIniEntry&) = delete;
    CVoskIniEntry& operator=(const CVoskIniEntry&) = delete;

    VoskString GetKey() const { return VoskString(m_text, 0, m_usKeyLength); }
    VoskString GetValue() const { return VoskString(m_text, m_usKeyLength + 1, -1); }
    const VoskString& GetText() const { return m_text; }

    const char* GetKeyChars() const { return m_text.GetChars(); }
    std::uint32_t GetKeyLength() const { return m_usKeyLength; }
    // The value's characters, NUL-terminated.
    const char* GetValueChars() const;
    std::uint32_t GetValueLength() const;

    // Same length and the same characters without regard to ASCII case.
    bool HasKey(const char* key, std::uint32_t length) const;

    // The entry becomes key, '=' and text.
    void SetValue(const char* text);
    void SetValue(const VoskString& text) { SetValue(text.GetChars()); }

    // The value read as a list separated by ','.
    int GetListCount() const;
    float GetListFloat(int index) const;
    int GetListInt(int index) const;
    VoskString GetListString(int index) const;

    bool GetBool() const;
    int GetInt() const;
    float GetFloat() const;

private:
    void FindKeyLength();

    VoskString m_text;
    std::uint16_t m_usKeyLength = 0; // position of the first '=' (the length when none)
};

// A named section with its entries in file order. Key lookups compare whole
// keys without regard to ASCII case and find the first entry of a key.
class CVoskIniSection {
public:
    explicit CVoskIniSection(const VoskString& name) : m_name(name) {}
    CVoskIniSection(const CVoskIniSection&) = delete;
    CVoskIniSection& operator=(const CVoskIniSection&) = delete;
    ~CVoskIniSection();

    const VoskString& GetName() const { return m_name; }
    std::uint32_t GetEntryCount() const { return m_entries.GetSize(); }
    // No range test: the index is below the count.
    CVoskIniEntry* GetEntryAt(std::uint32_t index) const { return m_entries[index]; }

    CVoskIniEntry* FindEntry(const char* key) const;
    CVoskIniEntry* FindEntry(const char* key, std::uint32_t length) const;

    // Appends key=value; null when the section is full or memory runs out.
    CVoskIniEntry* AddEntry(const char* key, const char* value);

    // Plain getters: the default for a missing key; nothing is inserted.
    bool GetBool(const char* key, bool defaultValue) const;
    int GetInt(const char* key, int defaultValue) const;
    float GetFloat(const char* key, float defaultValue) const;
    VoskString GetString(const char* key, const char* defaultValue) const;
    VoskString GetString(const char* key, const VoskString& defaultValue) const;

    // Queries that accept a null section (the default is returned then).
    static bool QueryBool(const CVoskIniSection* section, const char* key, bool defaultValue);
    static int QueryInt(const CVoskIniSection* section, const char* key, int defaultValue);
    static float QueryFloat(const CVoskIniSection* section, const char* key, float defaultValue);
    static VoskString QueryString(const CVoskIniSection* section, const char* key, const char* defaultValue);

    // Inserting getters: a missing key is appended with the default ("1"/"0" for
    // bools, "%d" for ints, two decimals for floats, texts as given) and the value
    // is read back from the stored text; a float's default is returned exactly.
    bool GetOrAddBool(const char* key, bool defaultValue);
    int GetOrAddInt(const char* key, int defaultValue);
    float GetOrAddFloat(const char* key, float defaultValue);
    VoskString GetOrAddString(const char* key, const char* defaultValue);
    VoskString GetOrAddString(const char* key, const VoskString& defaultValue);

    // The entry of the key, appended with the default when missing; null only
    // when it cannot be added.
    CVoskIniEntry* GetEntry(const char* key, const char* defaultValue);
    CVoskIniEntry* GetEntryBool(const char* key, bool defaultValue);
    CVoskIniEntry* GetEntryInt(const char* key, int defaultValue);
    CVoskIniEntry* GetEntryFloat(const char* key, float defaultValue, int decimals);

    // A setting line as the parser cuts it: key and value without their blanks.
    struct SParsedLine {
        const char* pKey;
        std::uint32_t uiKeyLength;
        const char* pValue;
        std::uint32_t uiValueLength;
    };
    // Appends the parsed lines in order (as many as fit); the entries share one
    // block of storage.
    void AddParsedLines(const SParsedLine* lines, std::uint32_t count);
    // Appends another section's entries in order (as many as fit), their
    // texts shared until one of them changes.
    void AddEntriesOf(const CVoskIniSection& other);

private:
    // Entries live in blocks owned by the section, so their addresses never change
    // and a parsed section costs one allocation for all of its entries.
    struct SEntryBlock;
    void* AllocEntry(std::uint32_t wanted);

    VoskString m_name;
    CVoskArray<CVoskIniEntry*> m_entries;
    SEntryBlock* m_pBlocks = nullptr;
};

// One ini text parsed into sections. Section names compare without regard to
// ASCII case; a name that occurs twice gives two sections and lookups find the
// first. Files with many sections keep a hash index of the names.
class CVoskIniFile : public CVoskRC {
public:
    explicit CVoskIniFile(const VoskString& name);
    ~CVoskIniFile() override;

    // Parses every line of the reader into this file; false (nothing parsed)
    // when the reader cannot be opened.
    bool Parse(CVoskIniFileReaderInterface& reader);
    // Writes sections and entries through the writer; false when the writer
    // cannot be opened or any line, or the writer's closing, fails.
    bool Write(CVoskIniFileWriterInterface& writer);
    // Writes the file under its own name (see CVoskIniFileWriter); false when it
    // could not be written completely (the copy on disk is then unchanged), or
    // when a line read was longer than a setting may be: writing it back would
    // cut it, so the file is left as it is and the reason logged.
    bool Save();
    // The first line Parse had to cut (1-based), or 0.
    std::uint32_t GetFirstCutLine() const { return m_uiFirstCutLine; }

    const VoskString& GetName() const { return m_name; }
    CVoskIniFileSystem* GetFileSystem() const { return m_pFileSystem; }
    void SetFileSystem(CVoskIniFileSystem* system) { m_pFileSystem = system; }

    std::uint32_t GetSectionCount() const { return m_sections.GetSize(); }
    // No range test: the index is below the count.
    CVoskIniSection* GetSectionAt(std::uint32_t index) const { return m_sections[index]; }

    CVoskIniSection* FindSection(const char* name) const;
    CVoskIniSection* FindSection(const char* name, std::uint32_t length) const;
    // The first section of that name; a new empty one appended when there is none
    // (null only when the file is full or memory runs out).
    CVoskIniSection* GetSection(const char* name);
    // Appends a section, also when one of that name exists; null when it cannot.
    CVoskIniSection* AddSection(const char* name, std::uint32_t length);

    // Getters of a section's key; a missing section or key gives the default.
    bool GetBool(const char* section, const char* key, bool defaultValue) const;
    int GetInt(const char* section, const char* key, int defaultValue) const;
    float GetFloat(const char* section, const char* key, float defaultValue) const;
    VoskString GetString(const char* section, const char* key, const char* defaultValue) const;

protected:
    CVoskIniFileSystem* m_pFileSystem = nullptr;
    VoskString m_name;
    CVoskArray<CVoskIniSection*> m_sections;
    std::uint32_t m_uiFirstCutLine = 0;

private:
    void IndexSections() const;
    void DropIndex() const;

    // Open-addressed index of the first section of each name: slots hold a section
    // index + 1 (0 = free), hashes the folded name's hash. Built on first search
    // of a large file, extended as sections are added.
    mutable std::uint32_t* m_pIndexSlots = nullptr;
    mutable std::uint32_t* m_pIndexHashes = nullptr;
    mutable std::uint32_t m_uiIndexMask = 0;
    mutable std::uint32_t m_uiIndexed = 0;
};

// A file read from disk by the ini file system; its destruction takes it out of
// the system's list of open files.
class CVoskIniDiskFile : public CVoskIniFile {
public:
    explicit CVoskIniDiskFile(const VoskString& name) : CVoskIniFile(name) {}
    ~CVoskIniDiskFile() override;
};

// A file parsed from a text in memory (scene-node ini texts, templates); no
// file system holds it.
class CVoskIniFakeFile : public CVoskIniFile {
public:
    CVoskIniFakeFile(const VoskString& name, const VoskString& text);
    // The same from length characters in place (no copy of the text).
    CVoskIniFakeFile(const VoskString& name, const char* text, std::uint32_t length);
    // A copy of a parsed file under another name, as parsing its text again
    // gives: the same sections and entries, whose texts the two share until
    // one of them changes (a reader that changes its copy leaves the other be).
    CVoskIniFakeFile(const VoskString& name, const CVoskIniFile& parsed);
};

// Sections plus the entries of every section: a reader that adds missing keys
// with their defaults makes it grow (null counts 0).
std::uint32_t VoskCountIniEntries(const CVoskIniFile* file);
