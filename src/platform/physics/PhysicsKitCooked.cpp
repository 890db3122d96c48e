// Cooked collision records (see PhysicsKitCooked.h). Layout, numbers in the
// machine's little-endian order:
//   "KVCOOKED", format version u32, kind u32 (1 hull, 2 tree, 4 data, 5 soup),
//   key (2 u64),
//   hull: point count, ok, vertex count, triangle count (u32 each), the
//         vertices' point indices (u32 each), the triangles (3 u32 each);
//   tree: vertex count, triangle count (u32), the shape's box (6 f32), the
//         tree's box (6 f32), its quantization (3 f32), used nodes, node
//         count, subtree count (u32), the nodes (6 u16 and an i32 each), the
//         subtrees (6 u16 and two i32 each);
//   data: the payload's bytes;
//   soup: whether a tree follows (u32, 0 or 1), vertex count (u32), the
//         vertices (3 f32 each, a triangle of every three), then the tree as
//         a tree record's fields from its vertex count on;
//   then a 64-bit checksum of everything before it.
// A bundle: "KVBUNDLE", format version u32, record count u32, for each
// record its name's length (u32, at most 63), the name and its size (u32);
// then the records' bytes in that order and a 64-bit checksum of everything
// before it.
#include "platform/physics/PhysicsKitCooked.h"

#include "platform/system/PlatformConsole.h"
#include "platform/system/PlatformFile.h"
#include "platform/system/PlatformThread.h"

#include <algorithm>
#include <atomic>
#include <bit>
#include <cerrno>
#include <cmath>
#include <cstddef>
#include <cstdio>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <unordered_map>

static_assert(std::endian::native == std::endian::little, "the cooked records are little-endian");

namespace physkit::cooked {

namespace {

constexpr char kMagic[8] = {'K', 'V', 'C', 'O', 'O', 'K', 'E', 'D'};
constexpr char kBundleMagic[8] = {'K', 'V', 'B', 'U', 'N', 'D', 'L', 'E'};
constexpr std::uint32_t kBundleVersion = 1;
constexpr std::uint32_t kMaxBundleName = 63;
constexpr std::uint32_t kKindBundleName = 3;
constexpr std::uint32_t kFormatVersion = 1;
constexpr std::uint32_t kKindHull = 1;
constexpr std::uint32_t kKindTree = 2;
constexpr std::uint32_t kKindData = 4;
constexpr std::uint32_t kKindSoup = 5;
// The library's leaves keep their part in the top bits; a soup is one part.
constexpr std::int32_t kMaxLeafTriangle = (1 << 21) - 1;
// A tree node's bytes, in a record as in STreeNode.
constexpr std::size_t kNodeBytes = 16;
static_assert(sizeof(STreeNode) == kNodeBytes && offsetof(STreeNode, m_auiMax) == 6 &&
                  offsetof(STreeNode, m_iEscapeOrTriangle) == 12,
              "a tree node is laid out as in its record");
// Where a soup record's vertices begin: its head, whether a tree follows and
// the vertex count.
constexpr std::size_t kSoupVertices = 40;
// Where a tree's nodes begin after the vertex and triangle counts: the two
// boxes, the quantization and three counts.
constexpr std::size_t kTreeNodesAfterCounts = 8 + 60 + 12;
// A record is never larger than this; a bigger file is not read.
constexpr std::size_t kMaxRecord = std::size_t(1) << 30;

std::string s_kFolder;
FileRead s_pfnRead = PlatformFileRead;

constexpr std::uint64_t kPrime1 = 0x9E3779B185EBCA87ull;
constexpr std::uint64_t kPrime2 = 0xC2B2AE3D27D4EB4Full;

std::uint64_t Mix(std::uint64_t h)
{
    h ^= h >> 33;
    h *= 0xff51afd7ed558ccdull;
    h ^= h >> 33;
    h *= 0xc4ceb9fe1a85ec53ull;
    return h ^ (h >> 33);
}

void PutU32(std::string& out, std::uint32_t v) { out.append(reinterpret_cast<const char*>(&v), 4); }
void PutU64(std::string& out, std::uint64_t v) { out.append(reinterpret_cast<const char*>(&v), 8); }
void PutFloats(std::string& out, const float* v, std::size_t n)
{
    out.append(reinterpret_cast<const char*>(v), n * 4);
}

std::uint64_t Checksum(const void* data, std::size_t size)
{
    CHasher hasher(0);
    hasher.Add(data, size);
    return hasher.Finish().m_uiLow;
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

std::string Head(std::uint32_t kind, const SKey& key)
{
    std::string out(kMagic, sizeof(kMagic));
    PutU32(out, kFormatVersion);
    PutU32(out, kind);
    PutU64(out, key.m_uiHigh);
    PutU64(out, key.m_uiLow);
    return out;
}

void Seal(std::string& out) { PutU64(out, Checksum(out.data(), out.size())); }

// The head every cooked file starts with (its magic and format version) and
// the checksum it ends with; what is the file's kind for the reason given.
// The reader is left after the version, with at least fields bytes before
// the checksum, and its size stops before the checksum.
bool OpenSealed(Reader& r, const char* magic, std::uint32_t formatVersion, const char* what,
                std::size_t fields, std::string& why, bool checked = false)
{
    char readMagic[8];
    std::uint32_t version = 0;
    if (!r.Take(readMagic, 8) || std::memcmp(readMagic, magic, 8) != 0) {
        why = r.size < 8 ? "cut short" : std::string("not a cooked collision ") + what;
        return false;
    }
    if (!r.U32(version) || r.Left() < fields + 8) {
        why = "cut short";
        return false;
    }
    if (version != formatVersion) {
        why = "format version " + std::to_string(version);
        return false;
    }
    std::uint64_t checksum = 0;
    std::memcpy(&checksum, r.data + r.size - 8, 8);
    if (!checked && checksum != Checksum(r.data, r.size - 8)) {
        why = "damaged (checksum)";
        return false;
    }
    r.size -= 8;
    return true;
}

// A record's head and checksum; the reader is left at the kind's own fields.
bool OpenRecord(Reader& r, std::uint32_t kind, const SKey& key, std::string& why, bool checked)
{
    std::uint32_t readKind = 0;
    SKey readKey;
    if (!OpenSealed(r, kMagic, kFormatVersion, "record", 4 + 16, why, checked))
        return false;
    r.U32(readKind);
    r.Take(&readKey.m_uiHigh, 8);
    r.Take(&readKey.m_uiLow, 8);
    if (readKind != kind || !(readKey == key)) {
        why = "made from other data";
        return false;
    }
    return true;
}

} // namespace

CHasher::CHasher(std::uint32_t kind) : m_uiA(kPrime1 ^ kind), m_uiB(kPrime2 + kind) {}

void CHasher::Add(const void* data, std::size_t size)
{
    const auto* bytes = static_cast<const std::uint8_t*>(data);
    m_uiLength += size;
    auto word = [this](std::uint64_t w) {
        m_uiA = std::rotl(m_uiA ^ (w * kPrime2), 31) * kPrime1;
        m_uiB = std::rotl(m_uiB + (w * kPrime1), 27) * kPrime2 + 0x52dce729;
    };
    while (m_uiTail > 0 && size > 0) {
        m_aucTail[m_uiTail++] = *bytes++;
        --size;
        if (m_uiTail == 8) {
            std::uint64_t w;
            std::memcpy(&w, m_aucTail, 8);
            word(w);
            m_uiTail = 0;
        }
    }
    // A piece too short to fill the tail stays in it.
    if (size == 0)
        return;
    for (; size >= 8; bytes += 8, size -= 8) {
        std::uint64_t w;
        std::memcpy(&w, bytes, 8);
        word(w);
    }
    std::memcpy(m_aucTail, bytes, size);
    m_uiTail = size;
}

SKey CHasher::Finish() const
{
    std::uint64_t last = 0;
    std::memcpy(&last, m_aucTail, m_uiTail);
    const std::uint64_t a = Mix(m_uiA ^ Mix(last ^ m_uiLength));
    const std::uint64_t b = Mix(m_uiB ^ Mix(last + kPrime1 * (m_uiLength + 1)));
    return SKey{a ^ (b >> 17), b ^ (a << 13)};
}

SKey HullKey(const float* points, std::uint32_t count)
{
    CHasher hasher(kKindHull);
    hasher.Add(&count, 4);
    hasher.Add(points, std::size_t(count) * 12);
    return hasher.Finish();
}

SKey TreeKey(const float* vertices, std::uint32_t vertexCount, const std::uint32_t* indices,
             std::uint32_t triangleCount)
{
    CHasher hasher(kKindTree);
    hasher.Add(&vertexCount, 4);
    hasher.Add(&triangleCount, 4);
    hasher.Add(vertices, std::size_t(vertexCount) * 12);
    hasher.Add(indices, std::size_t(triangleCount) * 12);
    return hasher.Finish();
}

std::string EncodeHull(const SKey& key, std::uint32_t pointCount, const SHull& hull)
{
    std::string out = Head(kKindHull, key);
    PutU32(out, pointCount);
    PutU32(out, hull.m_bOk ? 1 : 0);
    PutU32(out, std::uint32_t(hull.m_kPointIndices.size()));
    PutU32(out, std::uint32_t(hull.m_kTriangles.size() / 3));
    out.append(reinterpret_cast<const char*>(hull.m_kPointIndices.data()), hull.m_kPointIndices.size() * 4);
    out.append(reinterpret_cast<const char*>(hull.m_kTriangles.data()), hull.m_kTriangles.size() * 4);
    Seal(out);
    return out;
}

bool DecodeHull(const void* data, std::size_t size, const SKey& key, std::uint32_t pointCount, SHull& hull,
                std::string& why, bool checked)
{
    Reader r{static_cast<const std::uint8_t*>(data), size};
    if (!OpenRecord(r, kKindHull, key, why, checked))
        return false;
    std::uint32_t points = 0, ok = 0, vertices = 0, triangles = 0;
    if (!r.U32(points) || !r.U32(ok) || !r.U32(vertices) || !r.U32(triangles)) {
        why = "cut short";
        return false;
    }
    if (points != pointCount) {
        why = "made from other data";
        return false;
    }
    // A hull's vertices are some of the set's points; a failed one has none.
    const bool shaped =
        ok == 1 ? vertices >= 1 && vertices <= points && triangles >= 1 && triangles <= 2 * vertices
                : ok == 0 && vertices == 0 && triangles == 0;
    if (!shaped || r.Left() != (std::size_t(vertices) + 3 * std::size_t(triangles)) * 4) {
        why = "damaged (counts)";
        return false;
    }
    SHull read;
    read.m_bOk = ok == 1;
    read.m_kPointIndices.resize(vertices);
    read.m_kTriangles.resize(std::size_t(triangles) * 3);
    r.Take(read.m_kPointIndices.data(), std::size_t(vertices) * 4);
    r.Take(read.m_kTriangles.data(), std::size_t(triangles) * 12);
    for (std::uint32_t index : read.m_kPointIndices)
        if (index >= points) {
            why = "damaged (point index)";
            return false;
        }
    for (std::uint32_t index : read.m_kTriangles)
        if (index >= vertices) {
            why = "damaged (triangle)";
            return false;
        }
    hull = std::move(read);
    return true;
}

namespace {

// A tree's fields after its record's head (see the layout above).
void PutTree(std::string& out, std::uint32_t vertexCount, std::uint32_t triangleCount, const STree& tree)
{
    PutU32(out, vertexCount);
    PutU32(out, triangleCount);
    PutFloats(out, tree.m_afLocalMin, 3);
    PutFloats(out, tree.m_afLocalMax, 3);
    PutFloats(out, tree.m_afTreeMin, 3);
    PutFloats(out, tree.m_afTreeMax, 3);
    PutFloats(out, tree.m_afQuantization, 3);
    PutU32(out, std::uint32_t(tree.m_iUsedNodes));
    PutU32(out, std::uint32_t(tree.m_kNodes.size()));
    PutU32(out, std::uint32_t(tree.m_kSubtrees.size()));
    out.reserve(out.size() + tree.m_kNodes.size() * 16 + tree.m_kSubtrees.size() * 20 + 8);
    for (const STreeNode& node : tree.m_kNodes) {
        out.append(reinterpret_cast<const char*>(node.m_auiMin), 6);
        out.append(reinterpret_cast<const char*>(node.m_auiMax), 6);
        out.append(reinterpret_cast<const char*>(&node.m_iEscapeOrTriangle), 4);
    }
    for (const STreeSubtree& subtree : tree.m_kSubtrees) {
        out.append(reinterpret_cast<const char*>(subtree.m_auiMin), 6);
        out.append(reinterpret_cast<const char*>(subtree.m_auiMax), 6);
        out.append(reinterpret_cast<const char*>(&subtree.m_iRoot), 4);
        out.append(reinterpret_cast<const char*>(&subtree.m_iSize), 4);
    }
}

// A tree's fields up to the end of the reader's bytes, checked as
// DecodeTree says: the boxes, counts and subtrees read out into tree (its
// nodes left empty), the nodes left where they are.
bool CheckTree(Reader& r, std::uint32_t vertexCount, std::uint32_t triangleCount, STree& tree,
               const std::uint8_t*& nodeBytes, std::uint32_t& nodeCount, std::string& why)
{
    std::uint32_t vertices = 0, triangles = 0, used = 0, nodes = 0, subtrees = 0;
    STree read;
    if (!r.U32(vertices) || !r.U32(triangles)) {
        why = "cut short";
        return false;
    }
    if (vertices != vertexCount || triangles != triangleCount) {
        why = "made from other data";
        return false;
    }
    if (!r.Floats(read.m_afLocalMin, 3) || !r.Floats(read.m_afLocalMax, 3) ||
        !r.Floats(read.m_afTreeMin, 3) || !r.Floats(read.m_afTreeMax, 3) ||
        !r.Floats(read.m_afQuantization, 3)) {
        why = "damaged (box)";
        return false;
    }
    // The library quantizes a point clamped into the tree box as
    // (p - min) * q, then adds one and casts to 16 bits: that stays in range
    // only while q * (max - min) <= 65534 (it builds q = 65533 / (max - min)).
    // The tree box must also hold the soup's box, which the caller matches
    // against the soup's own triangles.
    for (int axis = 0; axis < 3; ++axis) {
        const float span = read.m_afTreeMax[axis] - read.m_afTreeMin[axis];
        const float q = read.m_afQuantization[axis];
        if (!(read.m_afTreeMin[axis] < read.m_afTreeMax[axis]) || !std::isfinite(span) || !(q > 0.0f) ||
            !(span * q <= 65534.0f) || !(read.m_afTreeMin[axis] <= read.m_afLocalMin[axis]) ||
            !(read.m_afLocalMin[axis] <= read.m_afLocalMax[axis]) ||
            !(read.m_afLocalMax[axis] <= read.m_afTreeMax[axis])) {
            why = "damaged (box)";
            return false;
        }
    }
    if (!r.U32(used) || !r.U32(nodes) || !r.U32(subtrees)) {
        why = "cut short";
        return false;
    }
    // The library gives a soup of n triangles 2n node slots and uses 2n - 1.
    if (triangles == 0 || triangles > std::uint32_t(kMaxLeafTriangle) + 1 || nodes > 2 * triangles ||
        used > nodes || used == 0 || subtrees > nodes ||
        r.Left() != std::size_t(nodes) * kNodeBytes + std::size_t(subtrees) * 20) {
        why = "damaged (counts)";
        return false;
    }
    read.m_iUsedNodes = std::int32_t(used);
    const std::uint8_t* const first = r.data + r.pos;
    for (std::uint32_t i = 0; i < nodes; ++i) {
        // A leaf names a triangle of the soup; an inner node skips forward
        // within the nodes walked (so every walk moves on and ends).
        std::int32_t value = 0;
        std::memcpy(&value, first + std::size_t(i) * kNodeBytes + 12, 4);
        const std::uint32_t end = i < used ? used : nodes;
        const bool fits = value >= 0 ? std::uint32_t(value) < triangles
                                     : value != INT32_MIN && std::uint64_t(i) + std::uint32_t(-value) <= end;
        if (!fits) {
            why = "damaged (node " + std::to_string(i) + ")";
            return false;
        }
    }
    r.pos += std::size_t(nodes) * kNodeBytes;
    read.m_kSubtrees.resize(subtrees);
    for (std::uint32_t i = 0; i < subtrees; ++i) {
        STreeSubtree& subtree = read.m_kSubtrees[i];
        r.Take(subtree.m_auiMin, 6);
        r.Take(subtree.m_auiMax, 6);
        r.Take(&subtree.m_iRoot, 4);
        r.Take(&subtree.m_iSize, 4);
        if (subtree.m_iRoot < 0 || subtree.m_iSize < 0 ||
            std::int64_t(subtree.m_iRoot) + subtree.m_iSize > std::int64_t(used)) {
            why = "damaged (subtree " + std::to_string(i) + ")";
            return false;
        }
    }
    tree = std::move(read);
    nodeBytes = first;
    nodeCount = nodes;
    return true;
}

// The nodes CheckTree left in place, copied into the tree.
void CopyNodes(const std::uint8_t* nodeBytes, std::uint32_t nodeCount, STree& tree)
{
    tree.m_kNodes.resize(nodeCount);
    if (nodeCount)
        std::memcpy(tree.m_kNodes.data(), nodeBytes, std::size_t(nodeCount) * kNodeBytes);
}

// CheckTree with the nodes copied into the tree.
bool ReadTree(Reader& r, std::uint32_t vertexCount, std::uint32_t triangleCount, STree& tree,
              std::string& why)
{
    const std::uint8_t* nodes = nullptr;
    std::uint32_t count = 0;
    if (!CheckTree(r, vertexCount, triangleCount, tree, nodes, count, why))
        return false;
    CopyNodes(nodes, count, tree);
    return true;
}

} // namespace

std::string EncodeTree(const SKey& key, std::uint32_t vertexCount, std::uint32_t triangleCount,
                       const STree& tree)
{
    std::string out = Head(kKindTree, key);
    PutTree(out, vertexCount, triangleCount, tree);
    Seal(out);
    return out;
}

bool DecodeTree(const void* data, std::size_t size, const SKey& key, std::uint32_t vertexCount,
                std::uint32_t triangleCount, STree& tree, std::string& why, bool checked)
{
    Reader r{static_cast<const std::uint8_t*>(data), size};
    return OpenRecord(r, kKindTree, key, why, checked) && ReadTree(r, vertexCount, triangleCount, tree, why);
}

std::string EncodeSoup(const SKey& key, const SSoup& soup)
{
    std::string out = Head(kKindSoup, key);
    const std::uint32_t vertexCount = std::uint32_t(soup.m_kVertices.size() / 3);
    out.reserve(out.size() + 8 + soup.m_kVertices.size() * 4 + 96 + soup.m_kTree.m_kNodes.size() * 16 +
                soup.m_kTree.m_kSubtrees.size() * 20 + 8);
    PutU32(out, soup.m_bTree ? 1 : 0);
    PutU32(out, vertexCount);
    PutFloats(out, soup.m_kVertices.data(), soup.m_kVertices.size());
    if (soup.m_bTree)
        PutTree(out, vertexCount, vertexCount / 3, soup.m_kTree);
    Seal(out);
    return out;
}

bool DecodeSoupView(const void* data, std::size_t size, const SKey& key, SSoupView& soup, std::string& why,
                    bool checked)
{
    Reader r{static_cast<const std::uint8_t*>(data), size};
    if (!OpenRecord(r, kKindSoup, key, why, checked))
        return false;
    std::uint32_t hasTree = 0, vertices = 0;
    if (!r.U32(hasTree) || !r.U32(vertices)) {
        why = "cut short";
        return false;
    }
    // Whole triangles, as many as a tree's leaves can name.
    if (hasTree > 1 || vertices < 3 || vertices % 3 != 0 ||
        vertices / 3 > std::uint32_t(kMaxLeafTriangle) + 1 || r.Left() / 12 < vertices ||
        (hasTree == 0 && r.Left() != std::size_t(vertices) * 12)) {
        why = "damaged (counts)";
        return false;
    }
    SSoupView read;
    read.m_bTree = hasTree == 1;
    read.m_uiVertexCount = vertices;
    const std::uint8_t* at = r.data + r.pos;
    const std::size_t floats = std::size_t(vertices) * 3;
    if (reinterpret_cast<std::uintptr_t>(at) % alignof(float) == 0) {
        read.m_pfVertices = reinterpret_cast<const float*>(at);
    } else {
        auto copy = std::make_shared<std::vector<float>>(floats);
        std::memcpy(copy->data(), at, floats * 4);
        read.m_pfVertices = copy->data();
        read.m_spVertexCopy = std::move(copy);
    }
    // Finite, and their box (the first vertex's, widened by each after it)
    // in the same pass.
    const float* v = read.m_pfVertices;
    bool finite = true;
    float lo[3] = {v[0], v[1], v[2]}, hi[3] = {v[0], v[1], v[2]};
    for (std::size_t i = 0; i < floats; i += 3)
        for (std::size_t axis = 0; axis < 3; ++axis) {
            const float f = v[i + axis];
            finite &= std::isfinite(f);
            lo[axis] = f < lo[axis] ? f : lo[axis];
            hi[axis] = hi[axis] < f ? f : hi[axis];
        }
    if (!finite) {
        why = "damaged (vertices)";
        return false;
    }
    std::memcpy(read.m_afMin, lo, sizeof(lo));
    std::memcpy(read.m_afMax, hi, sizeof(hi));
    r.pos += floats * 4;
    if (read.m_bTree &&
        !CheckTree(r, vertices, vertices / 3, read.m_kTree, read.m_pucNodes, read.m_uiNodeCount, why)) {
        if (why == "made from other data")
            why = "damaged (counts)";
        return false;
    }
    soup = std::move(read);
    return true;
}

bool DecodeSoup(const void* data, std::size_t size, const SKey& key, SSoup& soup, std::string& why,
                bool checked)
{
    SSoupView view;
    if (!DecodeSoupView(data, size, key, view, why, checked))
        return false;
    SSoup read;
    read.m_bTree = view.m_bTree;
    read.m_kVertices.assign(view.m_pfVertices, view.m_pfVertices + std::size_t(view.m_uiVertexCount) * 3);
    read.m_kTree = std::move(view.m_kTree);
    CopyNodes(view.m_pucNodes, view.m_uiNodeCount, read.m_kTree);
    soup = std::move(read);
    return true;
}

std::string EncodeData(const SKey& key, const std::string& payload)
{
    std::string out = Head(kKindData, key);
    out.reserve(out.size() + payload.size() + 8);
    out += payload;
    Seal(out);
    return out;
}

bool DecodeData(const void* data, std::size_t size, const SKey& key, std::string& payload, std::string& why,
                bool checked)
{
    Reader r{static_cast<const std::uint8_t*>(data), size};
    if (!OpenRecord(r, kKindData, key, why, checked))
        return false;
    payload.assign(reinterpret_cast<const char*>(r.data + r.pos), r.Left());
    return true;
}

// A record's file name as bundles keep it: the key's hex digits, a dot and
// a kind in lower-case letters (nothing that could leave the folder).
bool IsRecordName(const std::string& name)
{
    if (name.empty() || name.size() > kMaxBundleName || name.find('.') != 32)
        return false;
    for (std::size_t i = 0; i < name.size(); ++i) {
        const char c = name[i];
        const bool ok =
            i < 32 ? (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') : i == 32 || (c >= 'a' && c <= 'z');
        if (!ok)
            return false;
    }
    return name.size() > 33;
}

namespace {

// A record of a bundle where its bytes are.
struct SBundlePart {
    const std::string* m_pkName;
    const std::uint8_t* m_pucData;
    std::size_t m_uiSize;
};

std::string EncodeBundleParts(const std::vector<SBundlePart>& parts)
{
    std::string out(kBundleMagic, sizeof(kBundleMagic));
    PutU32(out, kBundleVersion);
    PutU32(out, std::uint32_t(parts.size()));
    std::size_t total = out.size() + 8;
    for (const SBundlePart& part : parts) {
        PutU32(out, std::uint32_t(part.m_pkName->size()));
        out += *part.m_pkName;
        PutU32(out, std::uint32_t(part.m_uiSize));
        total += part.m_uiSize;
    }
    out.reserve(total + out.size());
    for (const SBundlePart& part : parts)
        out.append(reinterpret_cast<const char*>(part.m_pucData), part.m_uiSize);
    Seal(out);
    return out;
}

// A bundle's entries checked as DecodeBundle says, each record's bytes left
// where they are in data.
bool DecodeBundleParts(const void* data, std::size_t size, std::vector<std::string>& names,
                       std::vector<SBundlePart>& parts, std::string& why)
{
    names.clear();
    parts.clear();
    Reader r{static_cast<const std::uint8_t*>(data), size};
    std::uint32_t count = 0;
    if (!OpenSealed(r, kBundleMagic, kBundleVersion, "bundle", 4, why))
        return false;
    r.U32(count);
    // Each entry takes at least 9 bytes, which bounds the count by the size.
    if (count > r.Left() / 9) {
        why = "damaged (counts)";
        return false;
    }
    std::vector<std::string> readNames(count);
    std::vector<std::uint32_t> sizes(count);
    std::size_t total = 0;
    for (std::uint32_t i = 0; i < count; ++i) {
        std::uint32_t length = 0;
        if (!r.U32(length) || length > kMaxBundleName || r.Left() < length) {
            why = "damaged (entry " + std::to_string(i) + ")";
            return false;
        }
        readNames[i].assign(reinterpret_cast<const char*>(r.data + r.pos), length);
        r.pos += length;
        if (!IsRecordName(readNames[i]) || !r.U32(sizes[i])) {
            why = "damaged (entry " + std::to_string(i) + ")";
            return false;
        }
        total += sizes[i];
    }
    if (total != r.Left()) {
        why = "damaged (sizes)";
        return false;
    }
    // One record of a name: a second would make the bundle's meaning depend
    // on which is looked at.
    std::vector<const std::string*> sorted;
    sorted.reserve(count);
    for (const std::string& name : readNames)
        sorted.push_back(&name);
    std::sort(sorted.begin(), sorted.end(),
              [](const std::string* a, const std::string* b) { return *a < *b; });
    for (std::size_t i = 1; i < sorted.size(); ++i)
        if (*sorted[i] == *sorted[i - 1]) {
            why = "damaged (a record twice)";
            return false;
        }
    names = std::move(readNames);
    parts.resize(count);
    for (std::uint32_t i = 0; i < count; ++i) {
        parts[i] = SBundlePart{&names[i], r.data + r.pos, sizes[i]};
        r.pos += sizes[i];
    }
    return true;
}

} // namespace

std::string EncodeBundle(const std::vector<SBundleRecord>& records)
{
    std::vector<SBundlePart> parts;
    parts.reserve(records.size());
    for (const SBundleRecord& record : records)
        parts.push_back(SBundlePart{&record.m_kName,
                                    reinterpret_cast<const std::uint8_t*>(record.m_kBytes.data()),
                                    record.m_kBytes.size()});
    return EncodeBundleParts(parts);
}

bool DecodeBundle(const void* data, std::size_t size, std::vector<SBundleRecord>& records, std::string& why)
{
    records.clear();
    std::vector<std::string> names;
    std::vector<SBundlePart> parts;
    if (!DecodeBundleParts(data, size, names, parts, why))
        return false;
    std::vector<SBundleRecord> read(parts.size());
    for (std::size_t i = 0; i < parts.size(); ++i) {
        read[i].m_kName = std::move(names[i]);
        read[i].m_kBytes.assign(reinterpret_cast<const char*>(parts[i].m_pucData), parts[i].m_uiSize);
    }
    records = std::move(read);
    return true;
}

void SetFolder(const std::string& folder) { s_kFolder = folder; }

const std::string& GetFolder() { return s_kFolder; }

void SetFileRead(FileRead read) { s_pfnRead = read ? read : PlatformFileRead; }

std::string FileFor(const SKey& key, const char* kind)
{
    if (s_kFolder.empty())
        return std::string();
    char name[64];
    std::snprintf(name, sizeof(name), "%016llx%016llx.%s", static_cast<unsigned long long>(key.m_uiHigh),
                  static_cast<unsigned long long>(key.m_uiLow), kind);
    std::string path = s_kFolder;
    if (path.back() != '/')
        path += '/';
    return path + name;
}

void TellUnusable(const std::string& path, const std::string& why)
{
    if (!PlatformConsoleFirstTime(path))
        return;
    PlatformConsoleLine("The cooked collision record ", path.c_str(),
                        (" is not usable (" + why + "); it is built again.").c_str());
}

namespace {

// The bundle of the load under way.
struct SBundle {
    std::mutex m_kLock;
    bool m_bOpen = false;
    bool m_bHeldRecords = false;
    std::string m_kPath;
    std::string m_kFolderPrefix;                           // the folder with its '/'
    std::unordered_map<std::string, SRecordBytes> m_kHeld; // read from the file, not yet used
    std::map<std::string, SRecordBytes> m_kUsed;           // read or written by this load
    bool m_bChanged = false;
};

SBundle& Bundle()
{
    static SBundle s_kBundle;
    return s_kBundle;
}

// The record's name when path is a record file of the folder of an open
// bundle (the caller holds the bundle's lock); else empty.
std::string BundledName(const SBundle& bundle, const std::string& path)
{
    if (!bundle.m_bOpen || path.compare(0, bundle.m_kFolderPrefix.size(), bundle.m_kFolderPrefix) != 0)
        return std::string();
    std::string name = path.substr(bundle.m_kFolderPrefix.size());
    return IsRecordName(name) ? name : std::string();
}

template <class Bytes>
bool ReadWholeFile(const std::string& path, Bytes& bytes);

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

// Bytes of their own (a record's file, or one written by this load).
SRecordBytes OwnBytes(std::string&& bytes)
{
    auto owned = std::make_shared<const std::string>(std::move(bytes));
    SRecordBytes out;
    out.m_pucData = reinterpret_cast<const std::uint8_t*>(owned->data());
    out.m_uiSize = owned->size();
    out.m_spOwner = std::move(owned);
    return out;
}

// Where in a record its arrays begin that the library reads in place (a
// soup's tree nodes, which also puts its vertices on a float's boundary, or
// a tree record's nodes); 0 for the record's start. Only read, never
// trusted: the record is checked in full when it is used.
std::size_t RecordAnchor(const std::uint8_t* data, std::size_t size)
{
    std::uint32_t kind = 0, hasTree = 0, vertices = 0;
    if (size < kSoupVertices)
        return 0;
    std::memcpy(&kind, data + 12, 4);
    std::memcpy(&hasTree, data + 32, 4);
    std::memcpy(&vertices, data + 36, 4);
    std::size_t anchor = 0;
    if (kind == kKindSoup && hasTree == 1)
        anchor = kSoupVertices + std::size_t(vertices) * 12 + kTreeNodesAfterCounts;
    else if (kind == kKindTree)
        anchor = 32 + kTreeNodesAfterCounts;
    return anchor < size ? anchor : 0;
}

// The records of a bundle's bytes copied into one block of their own, each
// placed so that its anchor sits on a 16-byte boundary (the library's tree
// nodes are 16-byte aligned; the file's records fall anywhere), and viewed
// there. The block lives as long as any view of it.
void HoldBundleRecords(SBundle& bundle, std::vector<std::string>& names,
                       const std::vector<SBundlePart>& parts)
{
    constexpr std::size_t kAlign = 16;
    std::size_t total = 0;
    for (const SBundlePart& part : parts)
        total += part.m_uiSize + kAlign;
    std::shared_ptr<std::uint8_t[]> block(new std::uint8_t[total + kAlign]);
    const auto base = reinterpret_cast<std::uintptr_t>(block.get());
    std::size_t at = 0;
    for (std::size_t i = 0; i < parts.size(); ++i) {
        const SBundlePart& part = parts[i];
        const std::size_t anchor = RecordAnchor(part.m_pucData, part.m_uiSize);
        at += (kAlign - (base + at + anchor) % kAlign) % kAlign;
        std::memcpy(block.get() + at, part.m_pucData, part.m_uiSize);
        SRecordBytes bytes;
        bytes.m_spOwner = block;
        bytes.m_pucData = block.get() + at;
        bytes.m_uiSize = part.m_uiSize;
        bundle.m_kHeld.emplace(std::move(names[i]), std::move(bytes));
        at += part.m_uiSize;
    }
}

} // namespace

bool ReadRecordBytes(const std::string& path, SRecordBytes& bytes, bool* checked)
{
    bytes = SRecordBytes();
    if (checked)
        *checked = false;
    SBundle& bundle = Bundle();
    std::string name;
    {
        std::lock_guard<std::mutex> lock(bundle.m_kLock);
        name = BundledName(bundle, path);
        if (!name.empty()) {
            auto used = bundle.m_kUsed.find(name);
            if (used != bundle.m_kUsed.end()) {
                bytes = used->second;
                return true;
            }
            auto held = bundle.m_kHeld.find(name);
            if (held != bundle.m_kHeld.end()) {
                bytes = held->second;
                // The bundle's checksum held over these bytes as read.
                if (checked)
                    *checked = true;
                bundle.m_kUsed.emplace(name, std::move(held->second));
                bundle.m_kHeld.erase(held);
                return true;
            }
        }
    }
    std::string read;
    if (!ReadWholeFile(path, read))
        return false;
    bytes = OwnBytes(std::move(read));
    if (!name.empty()) {
        // A record of its own file joins the bundle.
        std::lock_guard<std::mutex> lock(bundle.m_kLock);
        if (bundle.m_bOpen) {
            bundle.m_kUsed[name] = bytes;
            bundle.m_bChanged = true;
        }
    }
    return true;
}

bool ReadRecord(const std::string& path, std::string& bytes, bool* checked)
{
    SRecordBytes view;
    const bool read = ReadRecordBytes(path, view, checked);
    bytes.assign(reinterpret_cast<const char*>(view.m_pucData), view.m_uiSize);
    return read;
}

namespace {

template <class Bytes>
bool ReadWholeFile(const std::string& path, Bytes& bytes)
{
    bytes.clear();
    const int fd = PlatformFileOpen(path.c_str(), PlatformOpenRead);
    if (fd < 0) {
        if (errno != ENOENT)
            TellUnusable(path, std::strerror(errno));
        return false;
    }
    PlatformEntryInfo info;
    bool readable = PlatformFileInfo(fd, info) && info.kind == PlatformEntryKind::File && info.size >= 0;
    const bool small = readable && std::uint64_t(info.size) <= kMaxRecord;
    if (small) {
        // The size read first; a file that grows meanwhile is read to that
        // size and then refused by its checksum.
        bytes.resize(std::size_t(info.size));
        std::size_t done = 0;
        while (done < bytes.size()) {
            const std::ptrdiff_t n = s_pfnRead(fd, bytes.data() + done, bytes.size() - done);
            if (n < 0 && errno == EINTR)
                continue;
            if (n < 0) {
                // A read error is named as it is, not left to the checksum.
                const std::string error = std::strerror(errno);
                PlatformFileClose(fd);
                bytes.clear();
                TellUnusable(path, error);
                return false;
            }
            if (n == 0)
                break;
            done += std::size_t(n);
        }
        bytes.resize(done);
    }
    PlatformFileClose(fd);
    if (!readable || !small) {
        TellUnusable(path, readable ? "too large" : "unreadable");
        return false;
    }
    return true;
}

// Writes a file of the folder through a temporary file renamed into place,
// without a flush.
bool WriteWholeFile(const std::string& path, const std::string& bytes)
{
    if (path.empty() || !PlatformMakeFolders(s_kFolder.c_str()))
        return false;
    // A name of this process's and thread's own, so that two loads writing
    // the same record never share a temporary file.
    static std::atomic<std::uint64_t> s_uiCount{0};
    const std::string temp =
        path + ".tmp" + std::to_string(PlatformProcessId()) + "-" + std::to_string(s_uiCount++);
    return PlatformWriteFileByRename(path.c_str(), temp.c_str(), bytes.data(), bytes.size(), 0644, false);
}

} // namespace

bool WriteRecord(const std::string& path, const std::string& bytes)
{
    SBundle& bundle = Bundle();
    {
        std::lock_guard<std::mutex> lock(bundle.m_kLock);
        const std::string name = BundledName(bundle, path);
        if (!name.empty()) {
            bundle.m_kHeld.erase(name);
            bundle.m_kUsed[name] = OwnBytes(std::string(bytes));
            bundle.m_bChanged = true;
            return true;
        }
    }
    return WriteWholeFile(path, bytes);
}

std::string BundleFor(const std::string& name)
{
    if (s_kFolder.empty())
        return std::string();
    CHasher hasher(kKindBundleName);
    hasher.Add(name.data(), name.size());
    const SKey key = hasher.Finish();
    char file[64];
    std::snprintf(file, sizeof(file), "%016llx%016llx.bundle", static_cast<unsigned long long>(key.m_uiHigh),
                  static_cast<unsigned long long>(key.m_uiLow));
    std::string path = s_kFolder;
    if (path.back() != '/')
        path += '/';
    return path + file;
}

void BeginBundle(const std::string& name)
{
    EndBundle();
    const std::string path = BundleFor(name);
    if (path.empty())
        return;
    CUnfilledBytes bytes;
    std::string why;
    std::vector<std::string> names;
    std::vector<SBundlePart> parts;
    if (ReadWholeFile(path, bytes) && !DecodeBundleParts(bytes.data(), bytes.size(), names, parts, why)) {
        TellUnusable(path, why);
        parts.clear();
    }
    SBundle& bundle = Bundle();
    std::lock_guard<std::mutex> lock(bundle.m_kLock);
    bundle.m_bOpen = true;
    bundle.m_kPath = path;
    bundle.m_kFolderPrefix = path.substr(0, path.rfind('/') + 1);
    bundle.m_bChanged = false;
    bundle.m_bHeldRecords = !parts.empty();
    bundle.m_kUsed.clear();
    bundle.m_kHeld.clear();
    HoldBundleRecords(bundle, names, parts);
}

bool BundleHeldRecords()
{
    SBundle& bundle = Bundle();
    std::lock_guard<std::mutex> lock(bundle.m_kLock);
    return bundle.m_bOpen && bundle.m_bHeldRecords;
}

void EndBundle()
{
    SBundle& bundle = Bundle();
    std::string path;
    std::map<std::string, SRecordBytes> used;
    {
        std::lock_guard<std::mutex> lock(bundle.m_kLock);
        if (!bundle.m_bOpen)
            return;
        bundle.m_bOpen = false;
        bundle.m_kHeld.clear();
        if (bundle.m_bChanged)
            path = bundle.m_kPath;
        used.swap(bundle.m_kUsed);
    }
    if (path.empty())
        return;
    std::vector<SBundlePart> parts;
    parts.reserve(used.size());
    for (const auto& [name, bytes] : used)
        parts.push_back(SBundlePart{&name, bytes.m_pucData, bytes.m_uiSize});
    WriteWholeFile(path, EncodeBundleParts(parts));
}

} // namespace physkit::cooked
