// What the cooked-record files share (see PhysicsKitCooked.h): a record's
// head and checksum, the bounded reader over its bytes, the tree fields soups
// and trees both hold, and the record store's hand-over between record files
// and the open bundle.
#pragma once

#include "platform/physics/PhysicsKitCooked.h"

#include <cmath>
#include <cstddef>
#include <cstring>
#include <memory>
#include <string>

namespace physkit::cooked {

inline constexpr char kMagic[8] = {'K', 'V', 'C', 'O', 'O', 'K', 'E', 'D'};
inline constexpr char kBundleMagic[8] = {'K', 'V', 'B', 'U', 'N', 'D', 'L', 'E'};
inline constexpr std::uint32_t kBundleVersion = 1;
inline constexpr std::uint32_t kMaxBundleName = 63;
inline constexpr std::uint32_t kKindBundleName = 3;
inline constexpr std::uint32_t kFormatVersion = 1;
inline constexpr std::uint32_t kKindHull = 1;
inline constexpr std::uint32_t kKindTree = 2;
inline constexpr std::uint32_t kKindData = 4;
inline constexpr std::uint32_t kKindSoup = 5;
// The library's leaves keep their part in the top bits; a soup is one part.
inline constexpr std::int32_t kMaxLeafTriangle = (1 << 21) - 1;
// A tree node's bytes, in a record as in STreeNode.
inline constexpr std::size_t kNodeBytes = 16;
static_assert(sizeof(STreeNode) == kNodeBytes && offsetof(STreeNode, m_auiMax) == 6 &&
                  offsetof(STreeNode, m_iEscapeOrTriangle) == 12,
              "a tree node is laid out as in its record");
// Where a soup record's vertices begin: its head, whether a tree follows and
// the vertex count.
inline constexpr std::size_t kSoupVertices = 40;
// Where a tree's nodes begin after the vertex and triangle counts: the two
// boxes, the quantization and three counts.
inline constexpr std::size_t kTreeNodesAfterCounts = 8 + 60 + 12;
// A record is never larger than this; a bigger file is not read.
inline constexpr std::size_t kMaxRecord = std::size_t(1) << 30;

inline void PutU32(std::string& out, std::uint32_t v) { out.append(reinterpret_cast<const char*>(&v), 4); }
inline void PutU64(std::string& out, std::uint64_t v) { out.append(reinterpret_cast<const char*>(&v), 8); }
inline void PutFloats(std::string& out, const float* v, std::size_t n)
{
    out.append(reinterpret_cast<const char*>(v), n * 4);
}

// A bounded reader over a record's bytes.
struct Reader {
    const std::uint8_t* data;
    std::size_t size;
    std::size_t pos = 0;

    bool Take(void* out, std::size_t n)
    {
        if (size - pos < n)
            return false;
        std::memcpy(out, data + pos, n);
        pos += n;
        return true;
    }
    bool U32(std::uint32_t& v) { return Take(&v, 4); }
    bool Floats(float* v, std::size_t n)
    {
        if (!Take(v, n * 4))
            return false;
        for (std::size_t i = 0; i < n; ++i)
            if (!std::isfinite(v[i]))
                return false;
        return true;
    }
    std::size_t Left() const { return size - pos; }
};

// A record's head: the magic, format version, kind and key.
std::string Head(std::uint32_t kind, const SKey& key);
// Ends a record or bundle with the checksum of all before it.
void Seal(std::string& out);
// The head every cooked file starts with (its magic and format version) and
// the checksum it ends with; what is the file's kind for the reason given.
// The reader is left after the version, with at least fields bytes before
// the checksum, and its size stops before the checksum.
bool OpenSealed(Reader& r, const char* magic, std::uint32_t formatVersion, const char* what,
                std::size_t fields, std::string& why, bool checked = false);
// A record's head and checksum; the reader is left at the kind's own fields.
bool OpenRecord(Reader& r, std::uint32_t kind, const SKey& key, std::string& why, bool checked);

// A tree's fields after its record's head (see the layout in
// PhysicsKitCooked.cpp).
void PutTree(std::string& out, std::uint32_t vertexCount, std::uint32_t triangleCount, const STree& tree);
// A tree's fields up to the end of the reader's bytes, checked as
// DecodeTree says: the boxes, counts and subtrees read out into tree (its
// nodes left empty), the nodes left where they are.
bool CheckTree(Reader& r, std::uint32_t vertexCount, std::uint32_t triangleCount, STree& tree,
               const std::uint8_t*& nodeBytes, std::uint32_t& nodeCount, std::string& why);
// The nodes CheckTree left in place, copied into the tree.
void CopyNodes(const std::uint8_t* nodeBytes, std::uint32_t nodeCount, STree& tree);

// A record's file name as bundles keep it: the key's hex digits, a dot and
// a kind in lower-case letters (nothing that could leave the folder).
bool IsRecordName(const std::string& name);

// A file's bytes without the zero fill that a string's resize makes first:
// the read overwrites them all.
class CUnfilledBytes {
public:
    void clear() { m_uiSize = 0; }
    void resize(std::size_t size)
    {
        if (size > m_uiCapacity) {
            m_pData.reset(new char[size]);
            m_uiCapacity = size;
        }
        m_uiSize = size;
    }
    char* data() { return m_pData.get(); }
    std::size_t size() const { return m_uiSize; }

private:
    std::unique_ptr<char[]> m_pData;
    std::size_t m_uiSize = 0;
    std::size_t m_uiCapacity = 0;
};

// A whole file's bytes, false (named unless it is missing) when it cannot be
// read or is larger than a record can be.
template <class Bytes>
bool ReadWholeFile(const std::string& path, Bytes& bytes);
// Writes a file of the folder through a temporary file renamed into place,
// without a flush.
bool WriteWholeFile(const std::string& path, const std::string& bytes);
// Bytes of their own (a record's file, or one written by this load).
SRecordBytes OwnBytes(std::string&& bytes);

// The open bundle's side of ReadRecordBytes: the record of the path when the
// bundle holds it (checked tells whether the bundle's checksum held over
// it); name is the record's name when the path is a record file of the
// open bundle's folder, else empty.
bool TakeBundledRecord(const std::string& path, SRecordBytes& bytes, bool* checked, std::string& name);
// A record of the name read from its own file joins the open bundle.
void JoinBundle(const std::string& name, const SRecordBytes& bytes);
// WriteRecord's: true when the path is a record file of the open bundle's
// folder, which then keeps the bytes instead of a file.
bool WriteBundledRecord(const std::string& path, const std::string& bytes);

} // namespace physkit::cooked
