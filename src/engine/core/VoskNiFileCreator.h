// The engine's file creator: the file provider the application pushes at start,
// so that every framework file (the ini files among them) is an engine file
// read and written through the virtual file system.
#pragma once

#include "engine/core/NiFile.h"
#include "foundation/VoskFileProvider.h"

class CVoskNiFile : public CVoskFileBase {
public:
    // Opens the name as an engine file; mode 0 read, 1 write, 2 append.
    CVoskNiFile(const char* name, int mode);
    ~CVoskNiFile() override;

    bool IsGood() override;
    // The stored size of the open handle, or -1.
    std::int32_t GetSize() override;
    std::uint32_t Read(void* buffer, std::uint32_t bytes) override;
    std::uint32_t Write(const void* buffer, std::uint32_t bytes) override;
    // Read mode: discards the buffer, true. Writing: true when every pending
    // byte was written or none was pending; a short write makes the file bad.
    bool Flush() override;
    bool Close() override;

    int GetHandleForTests() const { return m_file.GetFileHandle(); }

private:
    NiFile m_file;
};

class CVoskNiFileCreator : public CVoskFileBaseCreator {
public:
    ~CVoskNiFileCreator() override;
    // A new CVoskNiFile (not good when the name cannot be opened); null only
    // when memory runs out.
    CVoskFileBase* Open(const char* name, int mode) override;
};
