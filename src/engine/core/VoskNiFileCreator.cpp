// Framework files implemented by engine files.
#include "engine/core/VoskNiFileCreator.h"

#include "foundation/VoskVfs.h"

namespace {

NiFile::OpenMode ToNiMode(int mode)
{
    switch (mode) {
    case 1:
        return NiFile::WRITE_ONLY;
    case 2:
        return NiFile::APPEND_ONLY;
    default:
        return NiFile::READ_ONLY;
    }
}

} // namespace

CVoskNiFile::CVoskNiFile(const char* name, int mode)
    : m_file(mode >= 0 && mode <= 2 ? name : nullptr, ToNiMode(mode))
{
}

CVoskNiFile::~CVoskNiFile() = default;

bool CVoskNiFile::IsGood() { return m_file.IsGood(); }

std::int32_t CVoskNiFile::GetSize()
{
    int handle = m_file.GetFileHandle();
    return handle >= 0 ? VfsGetStoredSize(handle) : -1;
}

std::uint32_t CVoskNiFile::Read(void* buffer, std::uint32_t bytes) { return m_file.Read(buffer, bytes); }

std::uint32_t CVoskNiFile::Write(const void* buffer, std::uint32_t bytes)
{
    return m_file.Write(buffer, bytes);
}

bool CVoskNiFile::Flush()
{
    // Read mode: what was buffered is discarded. Writing: nothing pending is a
    // success that leaves the handle alone; a short write marks the file bad.
    if (m_file.GetMode() == NiFile::READ_ONLY) {
        m_file.DiscardReadBuffer();
        return true;
    }
    if (m_file.GetPendingBytes() == 0)
        return true;
    if (m_file.GetFileHandle() < 0)
        return false;
    return m_file.Flush();
}

bool CVoskNiFile::Close() { return m_file.Close(); }

CVoskNiFileCreator::~CVoskNiFileCreator() = default;

CVoskFileBase* CVoskNiFileCreator::Open(const char* name, int mode) { return new CVoskNiFile(name, mode); }
