// The one place where ini files on disk are opened: every path is parsed once
// while it is open and shared by all its users, a missing path gives an empty
// file to fill and save, and chosen texts are kept in memory, packed, so they
// open again without touching the disk.
#pragma once

#include "foundation/VoskArray.h"
#include "foundation/VoskRC.h"
#include "foundation/VoskSortedArray.h"
#include "foundation/VoskString.h"

#include <cstdint>

class CVoskIniFile;
class CVoskIniTextBuffer;

// A text with its NUL, held as it is (32 bytes or less, or when packing does not
// make it smaller) or packed with the LZSS codec.
class CVoskCompressedText {
public:
    // Packs length characters of text and a NUL.
    CVoskCompressedText(const char* text, std::uint32_t length);
    CVoskCompressedText(const CVoskCompressedText&) = delete;
    CVoskCompressedText& operator=(const CVoskCompressedText&) = delete;
    ~CVoskCompressedText();

    // The text without its NUL; false when it cannot be had (no memory).
    bool Unpack(CVoskIniTextBuffer& out) const;

    const std::uint8_t* GetData() const { return m_pData; }
    std::uint32_t GetStoredSize() const { return m_uiStoredSize; }
    // The text's length plus its NUL.
    std::uint32_t GetUnpackedSize() const { return m_uiUnpackedSize; }
    bool IsPacked() const { return m_uiStoredSize != m_uiUnpackedSize; }

private:
    std::uint8_t* m_pData = nullptr;
    std::uint32_t m_uiStoredSize = 0;
    std::uint32_t m_uiUnpackedSize = 0;
    std::uint8_t m_ucOwnsData = 1;
};

// A kept text and the path it belongs to.
class CVoskIniRawTextEntry : public CVoskRC {
public:
    CVoskIniRawTextEntry(const VoskString& path, const char* text, std::uint32_t length);
    ~CVoskIniRawTextEntry() override;

    const VoskString& GetPath() const { return m_path; }
    const CVoskCompressedText* GetText() const { return m_pText; }

private:
    VoskString m_path;
    CVoskCompressedText* m_pText;
};

struct CVoskIniOpenRequest {
    VoskString name;
    std::uint8_t ucKeepWhenMissing;
};

// The process-wide instance is created by the first function that needs it and
// lives until the process ends. Paths are passed through unchanged: the open
// list compares them as texts without regard to case, the kept texts as paths
// (case and the direction of slashes ignored).
class CVoskIniFileSystem {
public:
    // Open functions. Those with keep-when-missing give an empty file for a path
    // that cannot be read; OpenEx with the flag clear gives null then.
    static void GetFile(CVoskRCPtr<CVoskIniFile>& out, const char* path);
    static CVoskIniFile* GetFileRaw(const char* path);
    static CVoskIniFile* Open(const char* path);
    static CVoskIniFile* OpenEx(const char* path, bool keepWhenMissing);
    static void OpenRef(CVoskRCPtr<CVoskIniFile>& out, const char* path);

    // Keeps the file's content (as it would be saved) as the text of its path;
    // false when a text for the path is kept already (it is not replaced).
    static bool KeepText(CVoskIniFile* file);
    // Takes the file of the path out of the open list, destroying it unless
    // someone holds a reference (its holders keep using it; the next open reads
    // the path anew). True when a file was taken out.
    static bool CloseFile(const char* path);
    // Destroys every open file that nobody holds a reference to.
    static void PurgeUnused();

    static CVoskIniFileSystem* GetInstance();

    CVoskIniFile* OpenFile(const CVoskIniOpenRequest& request);
    // True and the index of the open file of the path; false and -1 otherwise.
    bool FindOpenFile(const char* path, std::int32_t* index) const;
    // The kept text of the path, or null.
    const CVoskIniRawTextEntry* FindKeptText(const char* path) const;
    std::uint32_t GetOpenFileCount() const { return m_openFiles.GetSize(); }
    const VoskString& GetName() const { return m_name; }

    // Called by a file's destruction.
    void RemoveOpenFile(CVoskIniFile* file);

private:
    CVoskIniFileSystem();
    bool AddKeptText(const VoskString& path, const char* text, std::uint32_t length);

    CVoskSortedArray<CVoskRCPtr<CVoskIniRawTextEntry>> m_keptTexts; // by path, unique
    CVoskArray<CVoskIniFile*> m_openFiles;                          // no references held
    VoskString m_name;
};
