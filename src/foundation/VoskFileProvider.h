// The file-provider stack: the framework opens its files through the top file
// creator without knowing who implements them (the engine's file creator, in
// practice, which reads and writes through the virtual file system).
#pragma once

#include "foundation/VoskRC.h"

#include <cstdint>

// An open file of a provider. Modes: 0 read, 1 write (create or truncate), 2 append.
class CVoskFileBase : public CVoskRC {
public:
    ~CVoskFileBase() override;
    virtual bool IsGood() = 0;
    // The bytes stored (for a packed archive item, its packed size).
    virtual std::int32_t GetSize() = 0;
    virtual std::uint32_t Read(void* buffer, std::uint32_t bytes) = 0;
    virtual std::uint32_t Write(const void* buffer, std::uint32_t bytes) = 0;
    // Writes pending bytes; false when they could not all be written.
    virtual bool Flush() = 0;
    // Writes pending bytes and closes; false when any write or the close failed.
    // Writers call it before destroying the file, whose destructor cannot report.
    virtual bool Close();
};

class CVoskFileBaseCreator : public CVoskRC {
public:
    ~CVoskFileBaseCreator() override;
    // A new file (the caller destroys it) or null.
    virtual CVoskFileBase* Open(const char* name, int mode) = 0;
};

// Adds a reference to the creator and makes it the top of the stack.
void VoskPushFileProvider(CVoskFileBaseCreator* creator);
// Opens the name through the top creator; null when none is pushed or it fails.
CVoskFileBase* VoskOpenFile(const char* name, int mode);
