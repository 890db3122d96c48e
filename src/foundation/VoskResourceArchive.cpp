// Resource archives: index reading and writing, item lookup and item handles.
#include "foundation/VoskResourceArchive.h"

#include "foundation/VoskCompare.h"
#include "foundation/VoskFolderPath.h"
#include "foundation/VoskMem.h"
#include "foundation/VoskVfs.h"
#include "platform/system/PlatformFile.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>

namespace {

constexpr char kMakerText[] = "Voskane Games BV";
// Item data is copied in steps of this size, so even a large item needs just one 256 KiB buffer.
constexpr std::uint32_t kCopyChunk = 262144;
// A path of at most 255 characters holds at most 128 components, so no real
// index nests deeper; the bound keeps hostile indexes off the stack.
constexpr int kMaxDepth = 128;
// Folders with at least this many children get a sorted lookup.
constexpr std::int32_t kLookupThreshold = 16;

// Case-folded order of two byte strings: by folded bytes, then by length.
int CompareFolded(const char* a, std::size_t alen, const char* b, std::size_t blen)
{
    // Only the common length is compared byte by byte; on a tie the shorter string sorts first, so
    // "AB" comes before "abc". Explicit lengths let a path component be compared in place, without
    // a terminator.
    std::size_t n = std::min(alen, blen);
    for (std::size_t i = 0; i < n; ++i) {
        unsigned char ca = VoskFoldLower(a[i]);
        unsigned char cb = VoskFoldLower(b[i]);
        if (ca != cb)
            return ca < cb ? -1 : 1;
    }
    return alen < blen ? -1 : (alen > blen ? 1 : 0);
}

// Builds the value byte by byte, so the result depends neither on the host's byte order nor on the
// alignment of p.
std::uint32_t Le32(const std::uint8_t* p)
{
    return std::uint32_t(p[0]) | (std::uint32_t(p[1]) << 8) | (std::uint32_t(p[2]) << 16) |
           (std::uint32_t(p[3]) << 24);
}

// Reads exactly n bytes at an offset; returns the count read (short at the end).
std::size_t ReadAt(int fd, void* buffer, std::size_t n, std::uint64_t offset)
{
    std::size_t got = 0;
    auto* out = static_cast<std::uint8_t*>(buffer);
    while (got < n) {
        // Each pass asks for what is still missing, just past what has arrived, so a short read is
        // continued. An error also ends the loop, so callers must compare the returned count with
        // n.
        std::ptrdiff_t r = PlatformFileReadAt(fd, out + got, n - got, offset + got);
        if (r < 0 && errno == EINTR)
            continue;
        if (r <= 0)
            break;
        got += static_cast<std::size_t>(r);
    }
    return got;
}

bool WriteAll(int fd, const void* buffer, std::size_t n)
{
    auto* in = static_cast<const std::uint8_t*>(buffer);
    while (n > 0) {
        std::ptrdiff_t r = PlatformFileWrite(fd, in, n);
        if (r < 0 && errno == EINTR)
            continue;
        // A result of zero counts as failure too; otherwise the loop could repeat without making
        // progress.
        if (r <= 0)
            return false;
        in += r;
        n -= static_cast<std::size_t>(r);
    }
    return true;
}

} // namespace

// Bounds-checked cursor over an index held in memory.
class VoskResourceReader {
public:
    const std::uint8_t* p;
    std::size_t left;
    std::uint32_t version;
    CVoskResourceImage* image;
    std::uint64_t imageSize;
    // When set, CVoskResourceFile::Read rejects data that would end beyond imageSize.
    bool checkOffsets;
    // Folders being read at the moment. CVoskResourceFolder::Read raises it on entry and lowers it
    // on success; a failed read ends the whole parse, so it is not restored then.
    int depth = 0;

    // Hands out a pointer into the index buffer, not a copy, so it is valid only until Open frees
    // that buffer. When too few bytes are left the cursor does not move.
    bool Bytes(const std::uint8_t*& out, std::size_t n)
    {
        if (n > left)
            return false;
        out = p;
        p += n;
        left -= n;
        return true;
    }
    bool U16(std::uint16_t& v)
    {
        const std::uint8_t* b;
        if (!Bytes(b, 2))
            return false;
        v = static_cast<std::uint16_t>(b[0] | (b[1] << 8));
        return true;
    }
    bool U32(std::uint32_t& v)
    {
        const std::uint8_t* b;
        if (!Bytes(b, 4))
            return false;
        v = Le32(b);
        return true;
    }
    // Version 101 stores tags in four bytes, the other layout in two; both come out as 32 bits, so
    // the callers need no version test.
    bool Tag(std::uint32_t& v)
    {
        if (version == VOSK_RESOURCE_VERSION_101)
            return U32(v);
        std::uint16_t t;
        if (!U16(t))
            return false;
        v = t;
        return true;
    }
    // The fewest bytes a child record (its tag included) can take.
    std::size_t MinChildBytes() const
    {
        // An empty folder is the smallest record. Version 101: tag 4, name field 32, child count
        // 4, together 40. Otherwise: tag 2, name length 2, reserved 8, a lone terminator 1, child
        // count 4, together 17.
        return version == VOSK_RESOURCE_VERSION_101 ? 4 + 32 + 4 : 2 + 2 + 8 + 1 + 4;
    }
};

// Buffered little-endian writer of index records.
class VoskResourceWriter {
public:
    // Records collect in m_buf and reach the stream when it is full or on Flush. Nothing is
    // written on destruction, so the last step must be a Flush whose result is checked.
    explicit VoskResourceWriter(int fd) : m_fd(fd) {}

    void Bytes(const void* data, std::size_t n)
    {
        auto* in = static_cast<const std::uint8_t*>(data);
        // An error sticks: once m_ok is false further output is dropped, so a caller may write a
        // whole record and test Ok once at its end.
        while (n > 0 && m_ok) {
            // Emptying a full buffer first guarantees room for at least one byte, so each pass
            // moves forward.
            if (m_used == sizeof(m_buf))
                Flush();
            std::size_t k = std::min(n, sizeof(m_buf) - m_used);
            std::memcpy(m_buf + m_used, in, k);
            m_used += k;
            in += k;
            n -= k;
        }
    }
    void U16(std::uint16_t v)
    {
        std::uint8_t b[2] = {std::uint8_t(v), std::uint8_t(v >> 8)};
        Bytes(b, 2);
    }
    void U32(std::uint32_t v)
    {
        std::uint8_t b[4] = {std::uint8_t(v), std::uint8_t(v >> 8), std::uint8_t(v >> 16),
                             std::uint8_t(v >> 24)};
        Bytes(b, 4);
    }
    bool Flush()
    {
        if (m_ok && m_used > 0)
            m_ok = WriteAll(m_fd, m_buf, m_used);
        // Reset even after a failed write: the buffered bytes are given up, and m_ok keeps
        // reporting the loss.
        m_used = 0;
        return m_ok;
    }
    bool Ok() const { return m_ok; }

private:
    int m_fd;
    bool m_ok = true;
    std::size_t m_used = 0;
    std::uint8_t m_buf[16384];
};

// ---------------------------------------------------------------------------
// CVoskResourceItem

CVoskResourceItem::CVoskResourceItem(const char* name) { SetName(name); }

CVoskResourceItem::~CVoskResourceItem() { VoskMem::Free(m_name); }

bool CVoskResourceItem::SetName(const char* name)
{
    if (!name)
        name = "";
    std::size_t len = std::strlen(name);
    // The stored length counts the terminator and must fit 16 bits, so the longest name has 65534
    // characters.
    if (len + 1 > 0xFFFF)
        return false;
    char* copy = static_cast<char*>(VoskMem::Alloc(static_cast<std::uint32_t>(len + 1)));
    if (!copy)
        return false;
    std::memcpy(copy, name, len + 1);
    // The old name goes only after the copy is complete. A failed allocation therefore keeps it,
    // and name may even point into it.
    VoskMem::Free(m_name);
    m_name = copy;
    m_nameLength = static_cast<std::uint16_t>(len + 1);
    return true;
}

bool CVoskResourceItem::Write(VoskResourceWriter& out) const
{
    static const std::uint8_t reserved[8] = {};
    out.U16(m_nameLength);
    out.Bytes(reserved, 8);
    // The length written above includes the terminator, which follows separately: "ab" is stored
    // as length 3, eight zero bytes, 'a', 'b' and 0.
    out.Bytes(GetName(), m_nameLength - 1u);
    out.Bytes("", 1);
    return out.Ok();
}

bool CVoskResourceItem::Read(VoskResourceReader& in)
{
    const std::uint8_t* bytes;
    std::size_t length;
    if (in.version == VOSK_RESOURCE_VERSION_101) {
        // Version 101 has a fixed 32-byte name field with no length in front.
        length = 32;
    } else {
        std::uint16_t n;
        if (!in.U16(n) || !in.Bytes(bytes, 8))
            return false;
        length = n;
    }
    if (!in.Bytes(bytes, length))
        return false;
    // The name must end inside its record.
    if (!std::memchr(bytes, 0, length))
        return false;
    // SetName copies up to the first zero byte, so padding behind it is dropped and the name no
    // longer depends on the index buffer.
    return SetName(reinterpret_cast<const char*>(bytes));
}

// ---------------------------------------------------------------------------
// CVoskResourceFolder

CVoskResourceFolder::CVoskResourceFolder(const char* name) : CVoskResourceItem(name) {}

// A folder owns its children, so deleting the root frees the whole tree.
CVoskResourceFolder::~CVoskResourceFolder()
{
    for (std::int32_t i = 0; i < m_count; ++i)
        delete m_children[i];
    VoskMem::Free(m_children);
    VoskMem::Free(m_lookup);
}

// On success the folder takes ownership of the child; on false the caller still owns it.
bool CVoskResourceFolder::AddChild(CVoskResourceItem* child)
{
    if (!child)
        return false;
    if (m_count == m_capacity) {
        if (m_capacity >= 0x3FFFFFFF)
            return false;
        // Capacity goes 4, 8, 16 and so on, so adding many children causes few reallocations.
        std::int32_t capacity = m_capacity ? m_capacity * 2 : 4;
        void* p =
            VoskMem::Realloc(m_children, static_cast<std::uint32_t>(capacity * sizeof(CVoskResourceItem*)));
        if (!p)
            return false;
        m_children = static_cast<CVoskResourceItem**>(p);
        m_capacity = capacity;
    }
    m_children[m_count++] = child;
    child->m_parent = this;
    // The image is copied from the folder at this moment, not looked up later. A folder must
    // therefore know its image before children are added.
    child->m_image = m_image;
    // The lookup holds child numbers sorted for the old set of children. It is dropped here, and
    // FindChild builds a new one when next needed.
    VoskMem::Free(m_lookup);
    m_lookup = nullptr;
    return true;
}

void CVoskResourceFolder::BuildLookup() const
{
    auto* lookup = static_cast<std::int32_t*>(
        VoskMem::Alloc(static_cast<std::uint32_t>(m_count * sizeof(std::int32_t))));
    // Not an error: m_lookup stays null and FindChild scans the children one by one.
    if (!lookup)
        return;
    for (std::int32_t i = 0; i < m_count; ++i)
        lookup[i] = i;
    // Sorts child numbers rather than the children, so m_children keeps the order in which they
    // were added and Write stores them.
    std::stable_sort(lookup, lookup + m_count, [this](std::int32_t a, std::int32_t b) {
        const char* na = m_children[a]->GetName();
        const char* nb = m_children[b]->GetName();
        return CompareFolded(na, std::strlen(na), nb, std::strlen(nb)) < 0;
    });
    m_lookup = lookup;
}

// Returns the first child, in child order, whose case-folded name matches. The name is given with
// its length because Find passes pieces of a longer path.
CVoskResourceItem* CVoskResourceFolder::FindChild(const char* name, std::uint32_t length,
                                                  bool folderOnly) const
{
    auto matches = [&](const CVoskResourceItem* c) {
        const char* n = c->GetName();
        return (!folderOnly || c->GetType() == VOSK_RESOURCE_FOLDER) &&
               CompareFolded(n, std::strlen(n), name, length) == 0;
    };
    // The lookup is built on the first search of a folder with 16 or more children; smaller
    // folders are scanned directly.
    if (m_count >= kLookupThreshold && !m_lookup)
        BuildLookup();
    if (!m_lookup) {
        for (std::int32_t i = 0; i < m_count; ++i)
            if (matches(m_children[i]))
                return m_children[i];
        return nullptr;
    }
    // The stable order keeps equal names in child order, so the first match in
    // the equal range is the first matching child.
    std::int32_t* first = std::lower_bound(m_lookup, m_lookup + m_count, 0, [&](std::int32_t idx, int) {
        const char* n = m_children[idx]->GetName();
        return CompareFolded(n, std::strlen(n), name, length) < 0;
    });
    // One name can occur more than once, say a file "Data" and a folder "DATA". With folderOnly
    // set the walk must step past the file to reach the folder, and it ends at the first different
    // name.
    for (std::int32_t* it = first; it != m_lookup + m_count; ++it) {
        const CVoskResourceItem* c = m_children[*it];
        const char* n = c->GetName();
        if (CompareFolded(n, std::strlen(n), name, length) != 0)
            break;
        if (matches(c))
            return m_children[*it];
    }
    return nullptr;
}

// Walks the path one folder at a time. "a\b/c" finds folder a, then folder b in it, then any child
// c in that. Without descend the whole text is taken as a single child name.
CVoskResourceItem* CVoskResourceFolder::Find(const char* path, bool descend) const
{
    if (!path)
        return nullptr;
    const CVoskResourceFolder* folder = this;
    while (descend) {
        const char* sep = std::strpbrk(path, "\\/");
        if (!sep)
            break;
        std::size_t len = static_cast<std::size_t>(sep - path);
        if (len > 255)
            return nullptr;
        CVoskResourceItem* sub = folder->FindChild(path, static_cast<std::uint32_t>(len), true);
        if (!sub)
            return nullptr;
        // The cast is valid because FindChild was asked for folders alone.
        folder = static_cast<const CVoskResourceFolder*>(sub);
        path = sep + 1;
    }
    // The last component may be a file or a folder. After a trailing separator it is empty and
    // matches only a child with an empty name.
    return folder->FindChild(path, static_cast<std::uint32_t>(std::strlen(path)), false);
}

// Stores the tree depth first: name, child count, then each child's tag and record. A folder does
// not write its own tag; its parent does, or WriteIndexFile for the root.
bool CVoskResourceFolder::Write(VoskResourceWriter& out) const
{
    if (!CVoskResourceItem::Write(out))
        return false;
    out.U32(static_cast<std::uint32_t>(m_count));
    for (std::int32_t i = 0; i < m_count; ++i) {
        out.U16(static_cast<std::uint16_t>(m_children[i]->GetType()));
        if (!m_children[i]->Write(out))
            return false;
    }
    return out.Ok();
}

bool CVoskResourceFolder::Read(VoskResourceReader& in)
{
    if (!CVoskResourceItem::Read(in))
        return false;
    std::uint32_t count;
    // Bounds the count by what the remaining bytes could hold, so a damaged count is refused
    // before any child is created. With 170 bytes left and 17-byte minimum records, at most 10
    // children pass.
    if (!in.U32(count) || count > in.left / in.MinChildBytes())
        return false;
    // The root counts as level 1, so 128 nested levels are accepted and the next one is refused.
    if (++in.depth > kMaxDepth)
        return false;
    for (std::uint32_t i = 0; i < count; ++i) {
        std::uint32_t tag;
        if (!in.Tag(tag))
            return false;
        CVoskResourceItem* child;
        switch (tag) {
        case VOSK_RESOURCE_FOLDER:
            child = new CVoskResourceFolder();
            break;
        case VOSK_RESOURCE_FILE:
            child = new CVoskResourceFile();
            break;
        case VOSK_RESOURCE_INFO_FILE:
            child = new CVoskResourceInfoFile();
            break;
        default:
            return false;
        }
        if (!child)
            return false;
        // The child joins the tree before it is read. If its Read fails, the tree already owns it
        // and Open frees it with the root; only a failed AddChild leaves it to be deleted here.
        if (!AddChild(child)) {
            delete child;
            return false;
        }
        if (!child->Read(in))
            return false;
    }
    --in.depth;
    return true;
}

// ---------------------------------------------------------------------------
// CVoskResourceFile

CVoskResourceFile::CVoskResourceFile(const char* name) : CVoskResourceItem(name) {}

CVoskResourceFile::~CVoskResourceFile() { VoskMem::Free(m_offsets); }

void CVoskResourceFile::SetSizes(std::uint32_t size, std::uint32_t storedSize)
{
    m_size = size;
    m_storedSize = storedSize;
}

// A plain file carries no info block, so nothing is copied and the buffer stays untouched.
std::uint32_t CVoskResourceFile::GetInfo(void*, std::uint32_t) const { return 0; }

bool CVoskResourceFile::Write(VoskResourceWriter& out) const
{
    if (!CVoskResourceItem::Write(out))
        return false;
    // Read takes the fields back in this same order: size, stored size, offset count, offsets.
    out.U32(m_size);
    out.U32(m_storedSize);
    out.U32(m_offsetCount);
    for (std::uint32_t i = 0; i < m_offsetCount; ++i)
        out.U32(m_offsets[i]);
    return out.Ok();
}

bool CVoskResourceFile::Read(VoskResourceReader& in)
{
    if (!CVoskResourceItem::Read(in))
        return false;
    std::uint32_t count;
    const std::uint8_t* offsets;
    if (in.version == VOSK_RESOURCE_VERSION_101) {
        const std::uint8_t* reserved;
        // The version 101 record holds a single size and a single offset, followed by eight
        // skipped bytes. It is brought to the newer form with equal sizes and one offset.
        if (!in.U32(m_size) || !in.Bytes(offsets, 4) || !in.Bytes(reserved, 8))
            return false;
        m_storedSize = m_size;
        count = 1;
    } else {
        if (!in.U32(m_size) || !in.U32(m_storedSize) || !in.U32(count))
            return false;
        // Dividing the remaining bytes instead of multiplying the count avoids an overflow that
        // could let a huge count through.
        if (count > in.left / 4 || !in.Bytes(offsets, std::size_t(count) * 4))
            return false;
    }
    // Handles keep sizes and offsets as signed 32-bit values.
    if (m_size > 0x7FFFFFFF || m_storedSize > 0x7FFFFFFF)
        return false;
    // Stored bytes without an offset could not be located; an empty item, though, may have no
    // offset.
    if (count == 0 && m_storedSize != 0)
        return false;
    if (count > 0) {
        m_offsets = static_cast<std::uint32_t*>(VoskMem::Alloc(count * 4));
        if (!m_offsets)
            return false;
        for (std::uint32_t i = 0; i < count; ++i) {
            m_offsets[i] = Le32(offsets + 4 * i);
            if (m_offsets[i] > 0x7FFFFFFF)
                return false;
            // The sum is made in 64 bits so it cannot wrap. Data may end exactly at the end of the
            // image.
            if (in.checkOffsets && m_offsets[i] + std::uint64_t(m_storedSize) > in.imageSize)
                return false;
        }
    }
    // Set only after the whole offset table has passed; on an earlier failure the destructor still
    // frees m_offsets.
    m_offsetCount = count;
    return true;
}

// Appends a copy of the source file to the image and records where it starts. An item can hold
// several such copies, each with an offset of its own.
bool CVoskResourceFile::AddData(int imageStream, const char* sourcePath)
{
    int src = VfsOpenStream(sourcePath, 0);
    if (src < 0)
        return false;
    bool ok = false;
    // These variables are declared before the first goto, because C++ does not allow a jump past
    // an initialization into its scope.
    PlatformEntryInfo st;
    std::uint8_t* chunk = nullptr;
    std::int64_t end = -1;
    if (!PlatformFileInfo(src, st) || st.size > 0x7FFFFFFF)
        goto done;
    // All copies of an item share one stored size, so a further copy must have exactly the same
    // length.
    if (m_offsetCount > 0 && m_storedSize != static_cast<std::uint32_t>(st.size))
        goto done;
    // Gives the offset of the new data and also places the stream there for the writes below.
    end = PlatformFileSeek(imageStream, 0, PlatformSeekEnd);
    // Both start and end must fit a signed 32-bit value, the same limit that Read puts on sizes
    // and offsets.
    if (end < 0 || end > 0x7FFFFFFF || end + st.size > 0x7FFFFFFF)
        goto done;
    chunk = static_cast<std::uint8_t*>(VoskMem::Alloc(kCopyChunk));
    if (!chunk)
        goto done;
    {
        std::uint64_t copied = 0;
        std::uint64_t total = static_cast<std::uint64_t>(st.size);
        while (copied < total) {
            std::size_t n = static_cast<std::size_t>(std::min<std::uint64_t>(kCopyChunk, total - copied));
            // A failure midway leaves the bytes already appended in the image, but no offset is
            // recorded, so the item itself is unchanged.
            if (ReadAt(src, chunk, n, copied) != n || !WriteAll(imageStream, chunk, n))
                goto done;
            copied += n;
        }
        ok = RecordData(end, static_cast<std::uint32_t>(total));
    }
// Success and failure both pass through here once the source is open, so the buffer and the stream
// are released on each path.
done:
    VoskMem::Free(chunk);
    PlatformFileClose(src);
    return ok;
}

// The counterpart of AddData for data in memory, with the same rules: append at the end, equal
// size for further copies, and an offset recorded only after the write succeeded.
bool CVoskResourceFile::AddBytes(int imageStream, const void* bytes, std::uint32_t size)
{
    if (size > 0x7FFFFFFF || (m_offsetCount > 0 && m_storedSize != size))
        return false;
    const std::int64_t end = PlatformFileSeek(imageStream, 0, PlatformSeekEnd);
    if (end < 0 || end > 0x7FFFFFFF || end + size > 0x7FFFFFFF)
        return false;
    return WriteAll(imageStream, bytes, size) && RecordData(end, size);
}

bool CVoskResourceFile::RecordData(std::int64_t offset, std::uint32_t size)
{
    // The table grows by one entry per copy, and m_offsets is replaced only once the new block
    // exists.
    auto* offsets = static_cast<std::uint32_t*>(VoskMem::Realloc(m_offsets, (m_offsetCount + 1) * 4));
    if (!offsets)
        return false;
    m_offsets = offsets;
    m_offsets[m_offsetCount++] = static_cast<std::uint32_t>(offset);
    // Added data is stored as it is, so both sizes become equal.
    m_size = m_storedSize = size;
    return true;
}

bool CVoskResourceFile::Extract(int imageStream, const char* targetPath) const
{
    int dst = VfsOpenStream(targetPath, 3);
    if (dst < 0)
        return false;
    bool ok = true;
    // The stored bytes are what the image holds (a packed item's packed bytes).
    std::uint32_t total = m_offsetCount ? m_storedSize : 0;
    // An item without data needs no buffer; its target is still opened and closed.
    auto* chunk = total ? static_cast<std::uint8_t*>(VoskMem::Alloc(kCopyChunk)) : nullptr;
    if (total && !chunk)
        ok = false;
    for (std::uint32_t copied = 0; ok && copied < total;) {
        std::size_t n = std::min<std::uint32_t>(kCopyChunk, total - copied);
        // Reads the first copy, m_offsets[0]; further copies are not consulted.
        if (ReadAt(imageStream, chunk, n, std::uint64_t(m_offsets[0]) + copied) != n ||
            !WriteAll(dst, chunk, n))
            ok = false;
        copied += static_cast<std::uint32_t>(n);
    }
    VoskMem::Free(chunk);
    // A write error may show up only at closing, so a failed close makes the extraction fail.
    if (PlatformFileClose(dst) != 0)
        ok = false;
    return ok;
}

// ---------------------------------------------------------------------------
// CVoskResourceInfoFile

CVoskResourceInfoFile::CVoskResourceInfoFile(const char* name) : CVoskResourceFile(name) {}

CVoskResourceInfoFile::~CVoskResourceInfoFile() { VoskMem::Free(m_info); }

bool CVoskResourceInfoFile::SetInfo(const void* info, std::uint32_t length)
{
    std::uint8_t* copy = nullptr;
    if (length) {
        copy = static_cast<std::uint8_t*>(VoskMem::Alloc(length));
        if (!copy)
            return false;
        std::memcpy(copy, info, length);
    }
    // As in SetName, the old block is freed only after the copy succeeded. A length of zero clears
    // the info.
    VoskMem::Free(m_info);
    m_info = copy;
    m_infoLength = length;
    return true;
}

// Copies as much as fits and returns that count: 10 bytes of info with a 4-byte buffer give 4. The
// caller cannot tell from this that more exists.
std::uint32_t CVoskResourceInfoFile::GetInfo(void* buffer, std::uint32_t size) const
{
    std::uint32_t n = std::min(size, m_infoLength);
    if (n)
        std::memcpy(buffer, m_info, n);
    return n;
}

bool CVoskResourceInfoFile::Write(VoskResourceWriter& out) const
{
    if (!CVoskResourceFile::Write(out))
        return false;
    // The info block follows the complete file record, so Read can let the base class read its
    // part first.
    out.U32(m_infoLength);
    out.Bytes(m_info, m_infoLength);
    return out.Ok();
}

bool CVoskResourceInfoFile::Read(VoskResourceReader& in)
{
    if (!CVoskResourceFile::Read(in))
        return false;
    std::uint32_t length;
    const std::uint8_t* bytes;
    if (!in.U32(length) || !in.Bytes(bytes, length))
        return false;
    return SetInfo(bytes, length);
}

// ---------------------------------------------------------------------------
// CVoskResourceImage

CVoskResourceImage::CVoskResourceImage()
{
    m_errorText[0] = m_imageName[0] = m_indexName[0] = 0;
    // A null item marks a handle as free; OpenItem and ValidHandle rely on it.
    for (ItemHandle& h : m_handles)
        h = ItemHandle{nullptr, 0, 0, 0};
}

CVoskResourceImage::~CVoskResourceImage() { Close(); }

// Keeps the message and returns the code, so a failing method can do both in one return statement.
int CVoskResourceImage::Fail(int code, const char* text)
{
    std::snprintf(m_errorText, sizeof(m_errorText), "%s", text);
    return code;
}

bool CVoskResourceImage::ValidHandle(int handle) const
{
    // The range is tested first, so a bad number never indexes the table.
    return handle >= 0 && handle < VOSK_RESOURCE_MAX_HANDLES && m_handles[handle].item;
}

int CVoskResourceImage::Open(const char* path, int mode)
{
    // One object serves one archive at a time; Close must come before another Open.
    if (m_root || m_imageStream >= 0)
        return Fail(VOSK_RES_ERR_ALREADY_OPEN, "Another image is opened.");

    char prefix[VFS_MAX_PREFIX + 1], dir[VFS_MAX_DIR + 1], name[VFS_MAX_NAME + 1];
    if (!path || mode < 0 || mode > 2 || !VfsSplitPath(path, prefix, dir, name, nullptr))
        return Fail(VOSK_RES_ERR_OPEN_IMAGE, "Could not open image file.");
    int n1 = std::snprintf(m_imageName, sizeof(m_imageName), "%s%s%s.IMG", prefix, dir, name);
    int n2 = std::snprintf(m_indexName, sizeof(m_indexName), "%s%s%s.IDX", prefix, dir, name);
    // snprintf returns the length it needed, so a value that reaches the buffer size means the
    // name was cut. Both names are cleared then.
    if (n1 < 0 || n1 >= int(sizeof(m_imageName)) || n2 < 0 || n2 >= int(sizeof(m_indexName))) {
        m_imageName[0] = m_indexName[0] = 0;
        return Fail(VOSK_RES_ERR_OPEN_IMAGE, "Could not open image file.");
    }

    // This holds in every mode: create mode also expects the image file to exist, even if it is
    // empty.
    if (!VoskFolderFileExists("", m_imageName))
        return Fail(VOSK_RES_ERR_OPEN_IMAGE, "Could not open image file.");
    // Create mode never empties the image: new items are appended behind what
    // it holds, so the old archive stays whole until the new index replaces it.
    int image = VfsOpenStream(m_imageName, mode == 1 ? 2 : mode);
    if (image < 0)
        return Fail(VOSK_RES_ERR_OPEN_IMAGE, "Could not open image file.");

    std::uint8_t header[VOSK_RESOURCE_HEADER_SIZE];
    std::uint32_t version;
    if (ReadAt(image, header, sizeof(header), 0) == sizeof(header)) {
        version = Le32(header);
    } else if (mode != 0) {
        // A new image has no header yet; create mode writes it before any item.
        version = VOSK_RESOURCE_VERSION_113;
        PlatformEntryInfo empty;
        // Create mode confirms that the file really is shorter than a header, since a failed read
        // also ends up here. Only then does it go back to the start and write one, so an existing
        // header is not overwritten.
        if (mode == 1 && (!PlatformFileInfo(image, empty) || empty.size >= std::int64_t(sizeof(header)) ||
                          PlatformFileSeek(image, 0, PlatformSeekSet) != 0 || !WriteHeader(image))) {
            PlatformFileClose(image);
            return Fail(VOSK_RES_ERR_OPEN_IMAGE, "Could not open image file.");
        }
    } else {
        PlatformFileClose(image);
        return Fail(VOSK_RES_ERR_IMAGE_VERSION, "Image file has incorrect version.");
    }
    // Create mode writes a 0x113 index, which only a 0x113 image can take.
    if ((version != VOSK_RESOURCE_VERSION_101 && version != VOSK_RESOURCE_VERSION_113) ||
        (mode == 1 && version != VOSK_RESOURCE_VERSION_113)) {
        PlatformFileClose(image);
        return Fail(VOSK_RES_ERR_IMAGE_VERSION, "Image file has incorrect version.");
    }
    if (mode == 1) {
        // A new archive starts from an empty index; the old index stays on
        // disk until the caller writes the new one.
        auto* root = new CVoskResourceFolder();
        root->m_image = this;
        // The members are set only when nothing can fail any more, so a failed Open leaves the
        // object closed and free for another try.
        m_root = root;
        m_imageStream = image;
        m_openMode = mode;
        m_version = version;
        return 0;
    }

    int index = VfsOpenStream(m_indexName, 0);
    PlatformEntryInfo st;
    if (index < 0 || !PlatformFileInfo(index, st) || st.size > 0x7FFFFFFF) {
        if (index >= 0)
            PlatformFileClose(index);
        PlatformFileClose(image);
        return Fail(VOSK_RES_ERR_OPEN_INDEX, "Could not open index file.");
    }
    std::size_t indexSize = static_cast<std::size_t>(st.size);
    auto* data =
        static_cast<std::uint8_t*>(VoskMem::Alloc(static_cast<std::uint32_t>(indexSize ? indexSize : 1)));
    // The index is read into memory whole, so its stream can be closed before parsing starts.
    bool readOk = data && ReadAt(index, data, indexSize, 0) == indexSize;
    PlatformFileClose(index);
    if (!readOk) {
        VoskMem::Free(data);
        PlatformFileClose(image);
        return Fail(VOSK_RES_ERR_OPEN_INDEX, "Could not open index file.");
    }

    PlatformEntryInfo imageStat;
    std::uint64_t imageSize =
        PlatformFileInfo(image, imageStat) ? static_cast<std::uint64_t>(imageStat.size) : 0;
    // The cursor starts behind the header. For an index shorter than that, left is 0 and the size
    // test below refuses it before anything is read.
    VoskResourceReader in{data + VOSK_RESOURCE_HEADER_SIZE,
                          indexSize >= VOSK_RESOURCE_HEADER_SIZE ? indexSize - VOSK_RESOURCE_HEADER_SIZE : 0,
                          version,
                          this,
                          imageSize,
                          mode != 1};
    int result = 0;
    std::uint32_t tag = 0;
    // Index and image must carry the same version, since it decides how the records are laid out.
    if (indexSize < VOSK_RESOURCE_HEADER_SIZE || Le32(data) != version) {
        result = Fail(VOSK_RES_ERR_INDEX, "Index file has incorrect version.");
    } else if (!in.Tag(tag) || tag != VOSK_RESOURCE_FOLDER) {
        result = Fail(VOSK_RES_ERR_INDEX, "Index file should start with root folder.");
    } else {
        auto* root = new CVoskResourceFolder();
        // Must come before Read, because AddChild passes this pointer down to each new child.
        root->m_image = this;
        if (!root->Read(in)) {
            delete root;
            result = Fail(VOSK_RES_ERR_INDEX, "Index file is damaged.");
        } else {
            m_root = root;
        }
    }
    // Names, offsets and info blocks were copied while parsing, so nothing in the tree points into
    // this buffer.
    VoskMem::Free(data);
    if (result != 0) {
        PlatformFileClose(image);
        return result;
    }
    m_imageStream = image;
    m_openMode = mode;
    m_version = version;
    return 0;
}

// Can be called repeatedly: each step leaves a state that the next call handles, and the
// destructor relies on this after an explicit Close.
int CVoskResourceImage::Close()
{
    // Handles die with the archive, so none can reach a destroyed item.
    for (ItemHandle& h : m_handles)
        h = ItemHandle{nullptr, 0, 0, 0};
    delete m_root;
    m_root = nullptr;
    if (m_imageStream >= 0)
        PlatformFileClose(m_imageStream);
    m_imageStream = -1;
    m_version = 0;
    return 0;
}

int CVoskResourceImage::OpenItem(const char* path)
{
    if (!m_root)
        return Fail(VOSK_RES_ERR_NOT_LOADED, "No image file loaded.");
    int handle = -1;
    // Takes the lowest free slot, so handle numbers are reused after CloseItem.
    for (int i = 0; i < VOSK_RESOURCE_MAX_HANDLES; ++i) {
        if (!m_handles[i].item) {
            handle = i;
            break;
        }
    }
    if (handle < 0)
        return Fail(VOSK_RES_ERR_NO_HANDLE, "No free handles. Maximum number of open handles is 32.");
    if (!path)
        return Fail(VOSK_RES_ERR_NOT_FOUND, "Item not found");
    // Leading dots and separators are skipped, so ".\Data\a" is looked up as "Data\a" from the
    // root.
    while (*path == '.' || *path == '\\' || *path == '/')
        ++path;
    CVoskResourceItem* item = m_root->Find(path, true);
    if (!item || item->GetType() == VOSK_RESOURCE_FOLDER)
        return Fail(VOSK_RES_ERR_NOT_FOUND, "Item not found");
    // Both types besides folders derive from CVoskResourceFile, so the cast holds once folders are
    // excluded.
    auto* file = static_cast<CVoskResourceFile*>(item);
    // Offset and stored size are copied now; data added to the item later is not seen through this
    // handle.
    m_handles[handle] =
        ItemHandle{file, file->GetOffsetCount() ? static_cast<std::int32_t>(file->GetOffset(0)) : 0,
                   static_cast<std::int32_t>(file->GetStoredSize()), 0};
    return handle;
}

int CVoskResourceImage::ReadItem(int handle, void* buffer, int bytes)
{
    if (!m_root)
        return Fail(VOSK_RES_ERR_NOT_LOADED, "No image file loaded.");
    if (!ValidHandle(handle))
        return Fail(VOSK_RES_ERR_HANDLE, "Invalid handle.");
    ItemHandle& h = m_handles[handle];
    // Reports the end before looking at buffer or bytes, and leaves the error text alone. An item
    // without stored bytes gives this on its first read.
    if (h.position >= h.storedSize)
        return VOSK_RES_ERR_END;
    if (bytes <= 0 || !buffer)
        return 0;
    // Cuts the request to what remains: at position 90 of 100, a request for 50 reads 10, and the
    // next call reports the end.
    std::size_t n = static_cast<std::size_t>(std::min(bytes, h.storedSize - h.position));
    std::size_t got =
        ReadAt(m_imageStream, buffer, n, std::uint64_t(h.dataOffset) + std::uint64_t(h.position));
    // Advances by what was really read. Each handle has its own position, so several can read from
    // the one image stream in turn.
    h.position += static_cast<std::int32_t>(got);
    return static_cast<int>(got);
}

int CVoskResourceImage::SeekItem(int handle, int offset, int origin)
{
    if (!m_root)
        return Fail(VOSK_RES_ERR_NOT_LOADED, "No image file loaded.");
    if (!ValidHandle(handle))
        return Fail(VOSK_RES_ERR_HANDLE, "Invalid handle.");
    ItemHandle& h = m_handles[handle];
    // Origin 1 counts from the current position, 2 from the end, and any other value from the
    // start.
    std::int64_t base = origin == 1 ? h.position : (origin == 2 ? h.storedSize : 0);
    // Adds in 64 bits and clamps instead of failing: 90 + 50 in an item of 100 stops at 100.
    // ReadItem depends on this range when it subtracts the position.
    std::int64_t target = std::clamp<std::int64_t>(base + offset, 0, h.storedSize);
    h.position = static_cast<std::int32_t>(target);
    return 0;
}

int CVoskResourceImage::GetItemSize(int handle)
{
    if (!m_root)
        return Fail(VOSK_RES_ERR_NOT_LOADED, "No image file loaded.");
    if (!ValidHandle(handle))
        return Fail(VOSK_RES_ERR_HANDLE, "Invalid handle.");
    // This can differ from the number of bytes ReadItem delivers, which is the stored size.
    return static_cast<int>(m_handles[handle].item->GetSize());
}

int CVoskResourceImage::GetItemStoredSize(int handle)
{
    if (!m_root)
        return Fail(VOSK_RES_ERR_NOT_LOADED, "No image file loaded.");
    if (!ValidHandle(handle))
        return Fail(VOSK_RES_ERR_HANDLE, "Invalid handle.");
    return static_cast<int>(m_handles[handle].item->GetStoredSize());
}

int CVoskResourceImage::CloseItem(int handle)
{
    if (!m_root)
        return Fail(VOSK_RES_ERR_NOT_LOADED, "No image file loaded.");
    if (!ValidHandle(handle))
        return Fail(VOSK_RES_ERR_HANDLE, "Invalid handle.");
    // The slot is free again at once and the next OpenItem may return the same number, so copies
    // of a closed handle must not be used.
    m_handles[handle] = ItemHandle{nullptr, 0, 0, 0};
    return 0;
}

bool CVoskResourceImage::WriteHeader(int stream)
{
    std::uint8_t header[VOSK_RESOURCE_HEADER_SIZE] = {};
    // Low byte first, with the two bytes above left zero, so Le32 reads the version back: 0x113 is
    // stored as 13 01 00 00.
    header[0] = std::uint8_t(VOSK_RESOURCE_VERSION_113);
    header[1] = std::uint8_t(VOSK_RESOURCE_VERSION_113 >> 8);
    std::memcpy(header + 4, kMakerText, sizeof(kMakerText) - 1);
    // Writes at the stream's current position, so the caller must have placed it at the start.
    return WriteAll(stream, header, sizeof(header));
}

bool CVoskResourceImage::WriteIndexFile(const char* path, const CVoskResourceFolder& root)
{
    int fd = VfsOpenStream(path, 3);
    if (fd < 0)
        return false;
    bool ok = WriteHeader(fd);
    if (ok) {
        auto* out = new VoskResourceWriter(fd);
        // The root has no parent to write its tag, and Open expects this tag directly behind the
        // header.
        out->U16(VOSK_RESOURCE_FOLDER);
        // Without the final Flush the last records would stay in the buffer and be missing from
        // the file.
        ok = root.Write(*out) && out->Flush();
        delete out;
    }
    // The file counts as written only if closing succeeds as well.
    if (PlatformFileClose(fd) != 0)
        ok = false;
    return ok;
}
