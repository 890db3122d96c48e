// The engine's file: a buffered byte stream over the virtual file system that
// unpacks LZSS-packed archive items while it reads them. Scene files, images,
// saved games and (through the file creator) ini files go through it.
#pragma once

#include "engine/core/NiBinaryStream.h"

#include <cstdint>

class NiMemCache;
class NiFileDecompressor;

class NiFile : public NiBinaryStream {
public:
    enum OpenMode : unsigned int {
        READ_ONLY = 0,
        WRITE_ONLY = 1,
        APPEND_ONLY = 2
    };

    // Opens at once: a path without a prefix (or a drive path) is taken under
    // "file:". Write mode creates or truncates; append mode writes at the end.
    NiFile(const char* path, OpenMode mode);
    // Writes pending bytes and closes; use Close to learn whether that worked.
    ~NiFile() override;
    NiFile(const NiFile&) = delete;
    NiFile& operator=(const NiFile&) = delete;

    bool IsGood() override { return m_bGood; }
    unsigned int Read(void* buffer, unsigned int bytes) override;
    unsigned int Write(const void* buffer, unsigned int bytes) override;
    // Moves the position (origin 0 start, 1 current, 2 end) and returns the file
    // system's result; 0 when the file is not good. A packed item is read from
    // its start to its end: forward seeks decode and discard, backward seeks fail
    // (-1, and the file is no longer good).
    virtual int Seek(int offset, int origin);

    // Writes the pending bytes out; false when a write fell short (the file is
    // then no longer good).
    bool Flush();
    // Writes the pending bytes and closes the handle; true when every write and
    // the close succeeded. The file is not good afterwards.
    bool Close();

    int GetFileHandle() const { return m_iHandle; }
    unsigned int GetMode() const { return m_uiMode; }
    // Bytes written into the buffer and not yet handed to the file.
    unsigned int GetPendingBytes() const { return m_uiMode == READ_ONLY ? 0 : m_uiBufferPos; }
    // Read mode: forgets what the buffer holds (the next read refills it from
    // the file's position). Packed items keep their decoder's input.
    void DiscardReadBuffer()
    {
        if (m_uiMode == READ_ONLY && !m_bPacked)
            m_uiBufferFill = m_uiBufferPos = 0;
    }
    bool IsPacked() const { return m_bPacked; }

    // The shared ring of 64 KB file buffers.
    static NiMemCache* GetBufferCache();

private:
    friend class NiFileDecompressor;

    // Reads the stored bytes (the packed bytes of a packed item).
    unsigned int RawRead(void* buffer, unsigned int bytes);
    bool WriteOut(const void* buffer, unsigned int bytes);

    std::uint8_t* m_pBuffer;
    unsigned int m_uiBufferSize;
    unsigned int m_uiBufferFill;
    unsigned int m_uiBufferPos;
    int m_iHandle;
    unsigned int m_uiMode;
    bool m_bGood;
    bool m_bFirstRead;
    bool m_bPacked;
    NiFileDecompressor* m_pDecompressor;
    // A packed item's unpacked size and the bytes of it delivered so far.
    unsigned int m_uiUnpackedSize;
    unsigned int m_uiUnpackedPos;
};

// 0 when the path opens for reading (folder or archive), -1 otherwise.
int NiFileExists(const char* path);
