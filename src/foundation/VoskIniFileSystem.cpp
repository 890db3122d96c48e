// Ini file system: open list, kept texts, closing (see VoskIniFileSystem.h).
#include "foundation/VoskIniFileSystem.h"

#include "foundation/VoskCompare.h"
#include "foundation/VoskIniFile.h"
#include "foundation/VoskIniFileReader.h"
#include "foundation/VoskLzss.h"
#include "foundation/VoskMem.h"

#include <cstring>

namespace {

// Texts of this size or less (NUL included) are kept as they are.
constexpr std::uint32_t kRawLimit = 32;

// This order must stay the same as the one FindKeptText searches by, or kept texts would be
// missed.
std::int32_t CompareKeptPaths(const CVoskRCPtr<CVoskIniRawTextEntry>& element,
                              const CVoskRCPtr<CVoskIniRawTextEntry>& key)
{
    return VoskComparePaths(element->GetPath().GetChars(), key->GetPath().GetChars());
}

} // namespace

// ---------------------------------------------------------------- kept texts

CVoskCompressedText::CVoskCompressedText(const char* text, std::uint32_t length)
{
    // A null or oversized text is stored as an empty one, which still takes one byte for its NUL.
    if (!text || length >= CVoskIniTextBuffer::kMaxSize)
        length = 0;
    const std::uint32_t size = length + 1;
    m_uiStoredSize = size;
    m_uiUnpackedSize = size;
    // The size includes the NUL, so 31 characters (size 32) skip packing and 32 characters (size
    // 33) try it.
    if (size > kRawLimit) {
        // Computed in 64 bits because doubling a size near the buffer limit and adding 100 no
        // longer fits 32. A text of 100 characters has size 101 and gets 302 bytes of work space.
        const std::uint64_t workSize = 2 * std::uint64_t(size) + 100;
        auto* source = static_cast<std::uint8_t*>(VoskMem::Alloc(size));
        auto* work = workSize <= 0xFFFFFFFFu
                         ? static_cast<std::uint8_t*>(VoskMem::Alloc(std::uint32_t(workSize)))
                         : nullptr;
        if (source && work) {
            std::memcpy(source, text, length);
            source[length] = 0;
            CVoskLzssCodec codec;
            const std::int32_t packed = codec.Compress(work, source, static_cast<std::int32_t>(size));
            // The packed form is taken only when it saves at least one byte; the stored size then
            // drops below the unpacked size. The result is copied to a block of its exact length,
            // so the large work buffer need not stay.
            if (packed >= 1 && static_cast<std::uint32_t>(packed) < size) {
                m_pData = static_cast<std::uint8_t*>(VoskMem::Alloc(static_cast<std::uint32_t>(packed)));
                if (m_pData) {
                    std::memcpy(m_pData, work, static_cast<std::uint32_t>(packed));
                    m_uiStoredSize = static_cast<std::uint32_t>(packed);
                }
            }
        }
        VoskMem::Free(work);
        if (m_pData) {
            VoskMem::Free(source);
            return;
        }
        // Not smaller when packed: the text as it is (the NUL-terminated copy).
        if (source) {
            m_pData = source;
            return;
        }
    }
    // Short texts come here directly, and longer ones when the source copy could not be allocated.
    m_pData = static_cast<std::uint8_t*>(VoskMem::Alloc(size));
    if (!m_pData) {
        // Zero sizes mark a text that could not be stored; Unpack returns at once for them and
        // never touches the null data.
        m_uiStoredSize = m_uiUnpackedSize = 0;
        return;
    }
    if (length)
        std::memcpy(m_pData, text, length);
    m_pData[length] = 0;
}

CVoskCompressedText::~CVoskCompressedText()
{
    if (m_ucOwnsData && m_pData)
        VoskMem::Free(m_pData);
}

// Gives the text without its NUL: an unpacked size of 101 yields 100 characters. The size of the
// output is set to 0 first, so after a failure it holds no characters from an earlier use.
bool CVoskCompressedText::Unpack(CVoskIniTextBuffer& out) const
{
    out.SetSize(0);
    if (m_uiUnpackedSize == 0)
        return true;
    const std::uint32_t length = m_uiUnpackedSize - 1;
    if (!IsPacked())
        return out.Append(reinterpret_cast<const char*>(m_pData), length);
    // The packed data includes the NUL, so room for it is needed although the final size leaves it
    // out. Reserving must come before SetSize, which cuts the size to the capacity.
    if (!out.Reserve(m_uiUnpackedSize))
        return false;
    CVoskLzssCodec codec;
    const std::int32_t n = codec.Decompress(out.GetData(), m_pData, static_cast<std::int32_t>(m_uiStoredSize),
                                            static_cast<std::int32_t>(m_uiUnpackedSize));
    // Only this system packs kept texts; a short result would be a broken buffer.
    if (n != static_cast<std::int32_t>(m_uiUnpackedSize))
        return false;
    out.SetSize(length);
    return true;
}

CVoskIniRawTextEntry::CVoskIniRawTextEntry(const VoskString& path, const char* text, std::uint32_t length)
    : m_path(path), m_pText(new CVoskCompressedText(text, length))
{
}

CVoskIniRawTextEntry::~CVoskIniRawTextEntry() { delete m_pText; }

// ---------------------------------------------------------------- disk file

CVoskIniDiskFile::~CVoskIniDiskFile()
{
    // The pointer is set only while the file is in the open list. CloseFile and PurgeUnused clear
    // it before deleting, so the list is not searched for a file already taken out.
    if (m_pFileSystem)
        m_pFileSystem->RemoveOpenFile(this);
}

// ---------------------------------------------------------------- file system

CVoskIniFileSystem::CVoskIniFileSystem()
    : m_keptTexts(&CompareKeptPaths, false, true), m_name("Default system")
{
}

CVoskIniFileSystem* CVoskIniFileSystem::GetInstance()
{
    // Never destroyed: files and kept texts last until the process ends.
    static CVoskIniFileSystem* instance = new CVoskIniFileSystem;
    return instance;
}

void CVoskIniFileSystem::GetFile(CVoskRCPtr<CVoskIniFile>& out, const char* path)
{
    out = GetInstance()->OpenFile({VoskString(path), 1});
}

// Takes no reference for the caller. PurgeUnused and CloseFile delete a file whose count is below
// 1, so a pointer kept across such a call needs a reference of its own.
CVoskIniFile* CVoskIniFileSystem::GetFileRaw(const char* path)
{
    return GetInstance()->OpenFile({VoskString(path), 1});
}

CVoskIniFile* CVoskIniFileSystem::Open(const char* path)
{
    return GetInstance()->OpenFile({VoskString(path), 1});
}

// Without keepWhenMissing, a file that cannot be read gives null. A path already in the open list
// is returned either way, even if it was opened as missing and is empty.
CVoskIniFile* CVoskIniFileSystem::OpenEx(const char* path, bool keepWhenMissing)
{
    return GetInstance()->OpenFile({VoskString(path), static_cast<std::uint8_t>(keepWhenMissing ? 1 : 0)});
}

void CVoskIniFileSystem::OpenRef(CVoskRCPtr<CVoskIniFile>& out, const char* path)
{
    out = GetInstance()->OpenFile({VoskString(path), 1});
}

// Walks the list from the front and reports the first match; index may be null when only the
// answer matters, and receives -1 when nothing matches.
bool CVoskIniFileSystem::FindOpenFile(const char* path, std::int32_t* index) const
{
    for (std::uint32_t i = 0; i < m_openFiles.GetSize(); ++i) {
        if (VoskCompareText(m_openFiles[i]->GetName().GetChars(), path ? path : "", 0) == 0) {
            if (index)
                *index = static_cast<std::int32_t>(i);
            return true;
        }
    }
    if (index)
        *index = -1;
    return false;
}

const CVoskIniRawTextEntry* CVoskIniFileSystem::FindKeptText(const char* path) const
{
    if (!path)
        path = "";
    bool found = false;
    // Compares the path characters directly, so no entry has to be built just to serve as a search
    // key.
    const std::int32_t at = VoskSortedDetail::Search(
        static_cast<std::int32_t>(m_keptTexts.GetSize()), -1,
        [&](std::int32_t i) {
            return VoskComparePaths(m_keptTexts[static_cast<std::uint32_t>(i)]->GetPath().GetChars(), path);
        },
        &found);
    return found ? m_keptTexts[static_cast<std::uint32_t>(at)].Get() : nullptr;
}

bool CVoskIniFileSystem::AddKeptText(const VoskString& path, const char* text, std::uint32_t length)
{
    // The first text kept for a path stays; a later one is refused, not swapped in.
    if (FindKeptText(path.GetChars()))
        return false;
    CVoskRCPtr<CVoskIniRawTextEntry> entry(new CVoskIniRawTextEntry(path, text, length));
    return m_keptTexts.Add(entry) >= 0;
}

// Looks in the open list first, then among the kept texts, and reads the disk last. Callers asking
// for the same listed name therefore share one object, and once a text is kept, later changes of
// the file on disk are not seen when it is opened again.
CVoskIniFile* CVoskIniFileSystem::OpenFile(const CVoskIniOpenRequest& request)
{
    const char* path = request.name.GetChars();
    std::int32_t index = -1;
    if (FindOpenFile(path, &index))
        return m_openFiles[static_cast<std::uint32_t>(index)];

    auto* file = new CVoskIniDiskFile(request.name);
    if (const CVoskIniRawTextEntry* kept = FindKeptText(path)) {
        CVoskIniTextBuffer text;
        kept->GetText()->Unpack(text);
        CVoskIniStringReader reader(text.GetData(), text.GetSize());
        file->Parse(reader);
    } else {
        CVoskIniFileReader reader(request.name);
        if (!file->Parse(reader)) {
            // When a missing file is to be kept, the empty object goes on to the open list, so
            // later opens of the name get it without trying the disk again.
            if (!request.ucKeepWhenMissing) {
                delete file;
                return nullptr;
            }
        } else if (CVoskIniSection::QueryBool(file->FindSection("CVoskIniFileSystem"), "Keep", false)) {
            // A file asks for this itself with Keep set in its section CVoskIniFileSystem. The
            // bytes go in as they were read, not as the parsed sections would be written.
            AddKeptText(request.name, reader.GetText(), reader.GetTextLength());
        }
    }
    if (!m_openFiles.Add(file)) {
        // The list is full: the file is handed out without being shared.
        return file;
    }
    // Set only after the file has joined the list, so a file that never joined is destroyed
    // without a search for it.
    file->SetFileSystem(this);
    return file;
}

// Keeps the file's present state, including values changed or added since it was parsed, by
// writing it to memory; the disk is not touched. After the file is closed, the next open parses
// this text. Returns false for a null file or a path that already has a kept text.
bool CVoskIniFileSystem::KeepText(CVoskIniFile* file)
{
    CVoskIniFileSystem* system = GetInstance();
    if (!file || system->FindKeptText(file->GetName().GetChars()))
        return false;
    CVoskIniStringWriter writer;
    if (!file->Write(writer))
        return false;
    return system->AddKeptText(file->GetName(), writer.GetData(), writer.GetLength());
}

// Only takes the file off the list and deletes nothing, as it is called from the file's own
// destructor. A file that is not listed is ignored.
void CVoskIniFileSystem::RemoveOpenFile(CVoskIniFile* file)
{
    const std::int32_t index = m_openFiles.Find(file);
    if (index >= 0)
        m_openFiles.RemoveAt(static_cast<std::uint32_t>(index));
}

// Takes the file off the list whether or not it is in use. One that is still referenced lives on
// for its holders, and the next open of the path creates a separate object, so the two no longer
// share changes.
bool CVoskIniFileSystem::CloseFile(const char* path)
{
    CVoskIniFileSystem* system = GetInstance();
    std::int32_t index = -1;
    if (!system->FindOpenFile(path, &index))
        return false;
    CVoskIniFile* file = system->m_openFiles[static_cast<std::uint32_t>(index)];
    system->m_openFiles.RemoveAt(static_cast<std::uint32_t>(index));
    // Must come before the delete, or the destructor would call back into the list.
    file->SetFileSystem(nullptr);
    if (file->GetRefCount() < 1)
        delete file;
    return true;
}

void CVoskIniFileSystem::PurgeUnused()
{
    CVoskIniFileSystem* system = GetInstance();
    // Runs from the back, so that removing entry i leaves the entries still to be visited in
    // place. With three files i takes 2, 1 and 0; with an empty list the body never runs.
    for (std::uint32_t i = system->m_openFiles.GetSize(); i-- > 0;) {
        CVoskIniFile* file = system->m_openFiles[i];
        if (file->GetRefCount() >= 1)
            continue;
        system->m_openFiles.RemoveAt(i);
        file->SetFileSystem(nullptr);
        delete file;
    }
}
