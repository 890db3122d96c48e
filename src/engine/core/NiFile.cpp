// Buffered engine files over the virtual file system.
#include "engine/core/NiFile.h"

#include "engine/core/NiMemCache.h"
#include "engine/core/VoskLZSSState.h"
#include "foundation/VoskThreadCheck.h"
#include "foundation/VoskVfs.h"

#include <algorithm>
#include <cstring>
#include <string>

namespace {

// The buffer cache and m_uiBufferSize both take this value. They must agree, since files fill
// their buffers up to m_uiBufferSize.
constexpr unsigned int kFileBufferSize = 65536;
constexpr std::int32_t kFileHistory = 1024;
// Largest piece handed to one file-system call.
constexpr unsigned int kMaxPiece = 1u << 30;

} // namespace

// Pulls the packed bytes of its file for the streaming decoder.
class NiFileDecompressor : public CVoskLZSSState {
public:
    explicit NiFileDecompressor(NiFile* file) : CVoskLZSSState(kFileHistory), m_pFile(file) {}
    // Goes to RawRead because Read would call back into this decoder. Sizes of 0 or less yield 0
    // before the cast to unsigned.
    std::int32_t ReadSource(void* buffer, std::int32_t size) override
    {
        return size > 0 ? static_cast<std::int32_t>(m_pFile->RawRead(buffer, static_cast<unsigned int>(size)))
                        : 0;
    }

private:
    // Not owned. The file owns the decoder and deletes it in its destructor, so the pointer stays
    // valid for the decoder's life.
    NiFile* m_pFile;
};

// The cache is made on first use and shared by all files. The constructor and destructor come
// through here, so files are to be opened and destroyed on the main thread.
NiMemCache* NiFile::GetBufferCache()
{
    VOSK_ASSERT_MAIN_THREAD();
    static NiPointer<NiMemCache> cache = new NiMemCache(kFileBufferSize);
    return cache;
}

NiFile::NiFile(const char* path, OpenMode mode)
    : m_pBuffer(nullptr), m_uiBufferSize(kFileBufferSize), m_uiBufferFill(0), m_uiBufferPos(0), m_iHandle(-1),
      m_uiMode(mode), m_bGood(false), m_bFirstRead(true), m_bPacked(false), m_pDecompressor(nullptr),
      m_uiUnpackedSize(0), m_uiUnpackedPos(0)
{
    // A null path leaves the handle at -1 and the file not good, so reads and writes return 0.
    if (!path)
        return;
    const std::string full = VfsPrefixedPath(path);

    switch (mode) {
    case READ_ONLY: {
        m_iHandle = VfsOpen(full.c_str(), VFS_MODE_READ, -1);
        if (m_iHandle >= 0) {
            int size = VfsGetSize(m_iHandle);
            int stored = VfsGetStoredSize(m_iHandle);
            // An item counts as packed when its stored size differs from its real one: 400 stored
            // bytes for 1000 real ones go through the decoder, while 1000 for 1000 are read as
            // they are.
            m_bPacked = stored != size;
            m_uiUnpackedSize = size > 0 ? static_cast<unsigned int>(size) : 0;
        }
        break;
    }
    case WRITE_ONLY:
        m_iHandle = VfsOpen(full.c_str(), VFS_MODE_CREATE, -1);
        break;
    case APPEND_ONLY:
        m_iHandle = VfsOpen(full.c_str(), VFS_MODE_APPEND, -1);
        break;
    }
    m_pBuffer = static_cast<std::uint8_t*>(GetBufferCache()->GetBuffer());
    m_bGood = m_iHandle >= 0 && m_pBuffer;
}

NiFile::~NiFile()
{
    delete m_pDecompressor;
    m_pDecompressor = nullptr;
    // Close must come before the buffer is given back, because its flush still writes from
    // m_pBuffer.
    Close();
    GetBufferCache()->ReleaseBuffer(m_pBuffer);
}

bool NiFile::Close()
{
    bool ok = m_bGood;
    if (m_iHandle >= 0) {
        // Flush stands first in the expression so that it runs whatever ok already is. The handle
        // is closed even when the flush fails.
        if (m_uiMode != READ_ONLY && m_pBuffer)
            ok = Flush() && ok;
        if (VfsClose(m_iHandle) != 0)
            ok = false;
        m_iHandle = -1;
    }
    m_bGood = false;
    return ok;
}

unsigned int NiFile::Read(void* buffer, unsigned int bytes)
{
    if (!m_bGood || m_uiMode != READ_ONLY)
        return 0;
    if (!m_bPacked)
        return RawRead(buffer, bytes);
    // The decoder is created on the first read, so merely opening a packed item does not cost one.
    // If its buffers are missing it is dropped, and this and later reads return 0.
    if (m_bFirstRead) {
        m_bFirstRead = false;
        m_pDecompressor = new NiFileDecompressor(this);
        if (m_pDecompressor && !m_pDecompressor->HasBuffers()) {
            delete m_pDecompressor;
            m_pDecompressor = nullptr;
        }
    }
    if (!m_pDecompressor)
        return 0;
    // The item's unpacked size bounds what the stream may deliver.
    unsigned int want = std::min(bytes, m_uiUnpackedSize - m_uiUnpackedPos);
    unsigned int got = 0;
    while (got < want) {
        std::int32_t piece = static_cast<std::int32_t>(std::min(want - got, kMaxPiece));
        // A null buffer is passed on as null, which is how Seek skips ahead in a packed item.
        std::int32_t n =
            m_pDecompressor->Decode(buffer ? static_cast<std::uint8_t*>(buffer) + got : nullptr, piece);
        if (n <= 0)
            break;
        got += static_cast<unsigned int>(n);
        if (n < piece)
            break;
    }
    m_uiUnpackedPos += got;
    // The decoder stops short only where its stream ends or is damaged: a
    // packed item that gives less than its size is no shorter file. The file
    // goes bad, so readers report it instead of taking the end as reached.
    if (got < want)
        m_bGood = false;
    return got;
}

// Takes unread buffer bytes first, then reads whole buffers directly, then refills the buffer for
// the remainder. With 100 bytes unread, a request for 200000 takes those 100, reads 3 x 65536 =
// 196608 directly and gets the last 3292 from the refilled buffer.
unsigned int NiFile::RawRead(void* buffer, unsigned int bytes)
{
    if (!m_bGood)
        return 0;
    auto* out = static_cast<std::uint8_t*>(buffer);
    unsigned int delivered = std::min(bytes, m_uiBufferFill - m_uiBufferPos);
    std::memcpy(out, m_pBuffer + m_uiBufferPos, delivered);
    m_uiBufferPos += delivered;
    if (delivered == bytes)
        return delivered;
    // The buffer is used up here. It is marked empty before the direct reads move the file past
    // what it held.
    m_uiBufferFill = m_uiBufferPos = 0;

    // Whole buffer-sized pieces go straight into the caller's memory.
    unsigned int rest = bytes - delivered;
    unsigned int whole = rest - rest % m_uiBufferSize;
    while (whole > 0) {
        unsigned int piece = std::min(whole, kMaxPiece);
        int n = VfsRead(m_iHandle, out + delivered, static_cast<int>(piece));
        if (n <= 0)
            return delivered;
        delivered += static_cast<unsigned int>(n);
        whole -= static_cast<unsigned int>(n);
        if (static_cast<unsigned int>(n) < piece)
            return delivered;
    }

    rest = bytes - delivered;
    if (rest > 0) {
        // Asks for a full buffer even when little is needed; the surplus serves the next calls. At
        // the end of the file, fewer bytes arrive and the result falls short.
        int n = VfsRead(m_iHandle, m_pBuffer, static_cast<int>(m_uiBufferSize));
        m_uiBufferFill = n > 0 ? static_cast<unsigned int>(n) : 0;
        unsigned int k = std::min(rest, m_uiBufferFill);
        std::memcpy(out + delivered, m_pBuffer, k);
        m_uiBufferPos = k;
        delivered += k;
    }
    return delivered;
}

bool NiFile::WriteOut(const void* buffer, unsigned int bytes)
{
    auto* in = static_cast<const std::uint8_t*>(buffer);
    // A write may take only part of a piece, so the loop goes on with the rest. A result of 0 or
    // less marks the file bad.
    while (bytes > 0) {
        unsigned int piece = std::min(bytes, kMaxPiece);
        int n = VfsWrite(m_iHandle, in, static_cast<int>(piece));
        if (n <= 0) {
            m_bGood = false;
            return false;
        }
        in += n;
        bytes -= static_cast<unsigned int>(n);
    }
    return true;
}

// Fills the buffer, flushes it when full, then handles the rest. With 65000 bytes pending, a write
// of 1000 adds 536, flushes, and starts the new buffer with 464.
unsigned int NiFile::Write(const void* buffer, unsigned int bytes)
{
    if (!m_bGood || m_uiMode == READ_ONLY)
        return 0;
    auto* in = static_cast<const std::uint8_t*>(buffer);
    unsigned int n = std::min(bytes, m_uiBufferSize - m_uiBufferPos);
    std::memcpy(m_pBuffer + m_uiBufferPos, in, n);
    m_uiBufferPos += n;
    // Flushing as soon as the buffer is full keeps the position below the size between calls.
    if (m_uiBufferPos == m_uiBufferSize && !Flush())
        return 0;
    unsigned int rest = bytes - n;
    // A rest exists only after the buffer was filled and flushed, so writing it directly cannot
    // overtake older pending bytes.
    if (rest >= m_uiBufferSize) {
        if (!WriteOut(in + n, rest))
            return 0;
    } else if (rest > 0) {
        std::memcpy(m_pBuffer, in + n, rest);
        m_uiBufferPos = rest;
    }
    return bytes;
}

bool NiFile::Flush()
{
    if (m_uiMode == READ_ONLY || m_iHandle < 0)
        return m_bGood;
    unsigned int pending = m_uiBufferPos;
    // Reset before writing, so bytes of a failed write are dropped and not tried again.
    m_uiBufferPos = 0;
    if (pending > 0 && m_bGood)
        WriteOut(m_pBuffer, pending);
    return m_bGood;
}

int NiFile::Seek(int offset, int origin)
{
    if (!m_bGood)
        return 0;
    if (m_bPacked) {
        std::int64_t base = origin == 1 ? m_uiUnpackedPos : (origin == 2 ? m_uiUnpackedSize : 0);
        // Targets past the end are clipped to it. At position 100 of 500, an offset of 50 from the
        // current position gives 150 and skips 50 bytes.
        std::int64_t target = std::min<std::int64_t>(base + offset, m_uiUnpackedSize);
        if (target < static_cast<std::int64_t>(m_uiUnpackedPos)) {
            m_bGood = false;
            return -1;
        }
        unsigned int skip = static_cast<unsigned int>(target - m_uiUnpackedPos);
        if (skip > 0 && Read(nullptr, skip) != skip) {
            m_bGood = false;
            return -1;
        }
        return 0;
    }
    if (m_uiMode == READ_ONLY) {
        if (origin == 1) {
            // A relative move within the buffer needs no file-system call. With 100 bytes buffered
            // and 40 used, an offset of 200 lands outside, and the 60 unread bytes are subtracted
            // to give 140.
            std::int64_t inside = std::int64_t(m_uiBufferPos) + offset;
            if (inside >= 0 && inside <= std::int64_t(m_uiBufferFill)) {
                int previous = static_cast<int>(m_uiBufferPos);
                m_uiBufferPos = static_cast<unsigned int>(inside);
                return previous;
            }
            // The file's position is ahead of the caller's by the unread bytes.
            offset -= static_cast<int>(m_uiBufferFill - m_uiBufferPos);
        }
        // The seek below moves the file, so the buffered bytes would no longer match its position.
        m_uiBufferFill = m_uiBufferPos = 0;
    } else if (!Flush()) {
        return -1;
    }
    int r = VfsSeek(m_iHandle, offset, origin);
    m_bGood = r >= 0;
    return r;
}

// Zero means the file exists, so the result must be compared with 0 and not used as a truth value.
// The file is really opened and then closed again on return.
int NiFileExists(const char* path)
{
    NiFile file(path, NiFile::READ_ONLY);
    return file.IsGood() ? 0 : -1;
}
