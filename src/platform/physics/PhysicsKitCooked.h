// Cooked collision data kept on disk: the qhull hulls and the triangle soups'
// bounding-volume trees a level load would otherwise build again at every
// start. Each record is a small file in the cache folder named after a
// 128-bit hash of exactly what it was cooked from (the hull's points, the
// soup's vertices and triangles), and it is taken only when that hash, the
// counts and its own checksum match and every index in it stays inside the
// data it is used with; anything else is named once on standard error and
// built again. What a record gives is bit for bit what building gives.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

struct PhysKitShape;

namespace physkit::cooked {

// The hash of a record's source.
struct SKey {
    std::uint64_t m_uiHigh = 0;
    std::uint64_t m_uiLow = 0;
    bool operator==(const SKey&) const = default;
};

// A fast 128-bit hash over bytes given in pieces (not for secrets: it tells
// apart what a level's loads give it).
class CHasher {
public:
    explicit CHasher(std::uint32_t kind);
    void Add(const void* data, std::size_t size);
    SKey Finish() const;

private:
    std::uint64_t m_uiA;
    std::uint64_t m_uiB;
    std::uint64_t m_uiLength = 0;
    std::uint8_t m_aucTail[8] = {};
    std::size_t m_uiTail = 0;
};

SKey HullKey(const float* points, std::uint32_t count);
SKey TreeKey(const float* vertices, std::uint32_t vertexCount, const std::uint32_t* indices,
             std::uint32_t triangleCount);

// A built hull as indices into the points it was built from (a hull's
// vertices are some of its points), so that a record can only ever give
// points of the set it is used with.
struct SHull {
    bool m_bOk = false;
    std::vector<std::uint32_t> m_kPointIndices;
    std::vector<std::uint32_t> m_kTriangles; // 3 indices into m_kPointIndices each
};

// One node of a quantized tree, as the physics library keeps it: a
// non-negative last word is a leaf's triangle, a negative one an inner
// node's skip to the node after its subtree.
struct STreeNode {
    std::uint16_t m_auiMin[3] = {};
    std::uint16_t m_auiMax[3] = {};
    std::int32_t m_iEscapeOrTriangle = 0;
};

struct STreeSubtree {
    std::uint16_t m_auiMin[3] = {};
    std::uint16_t m_auiMax[3] = {};
    std::int32_t m_iRoot = 0;
    std::int32_t m_iSize = 0;
};

// A soup's tree with the box its shape gets. A node is 16 bytes in a record
// as here and in the library's own tree.
struct STree {
    float m_afLocalMin[3] = {};
    float m_afLocalMax[3] = {};
    float m_afTreeMin[3] = {};
    float m_afTreeMax[3] = {};
    float m_afQuantization[3] = {};
    std::int32_t m_iUsedNodes = 0;
    std::vector<STreeNode> m_kNodes;
    std::vector<STreeSubtree> m_kSubtrees;
};

std::string EncodeHull(const SKey& key, std::uint32_t pointCount, const SHull& hull);
// False with the reason for bytes that are not a whole, unchanged record of
// this key and point count with every index in range.
// Checked: the bytes are known whole (ReadRecord said so), and the record's
// own checksum is not worked out again.
bool DecodeHull(const void* data, std::size_t size, const SKey& key, std::uint32_t pointCount, SHull& hull,
                std::string& why, bool checked = false);

std::string EncodeTree(const SKey& key, std::uint32_t vertexCount, std::uint32_t triangleCount,
                       const STree& tree);
// As DecodeHull; besides, a tree is taken only when walking it can never leave
// its nodes or name a triangle the soup lacks, nor loop.
bool DecodeTree(const void* data, std::size_t size, const SKey& key, std::uint32_t vertexCount,
                std::uint32_t triangleCount, STree& tree, std::string& why, bool checked = false);

// A triangle soup as a level's objects gather it from their geometry (a
// triangle of every three vertices), with its tree when it is unmovable. Its
// record is keyed by what it was gathered from, so that a load that finds it
// neither gathers nor welds the triangles again.
struct SSoup {
    std::vector<float> m_kVertices;
    bool m_bTree = false;
    STree m_kTree;
};
std::string EncodeSoup(const SKey& key, const SSoup& soup);
// As DecodeTree, for whole triangles of finite vertices and a tree over them.
bool DecodeSoup(const void* data, std::size_t size, const SKey& key, SSoup& soup, std::string& why,
                bool checked = false);

// A soup record read in place: the vertices and the tree's nodes point into
// the record's bytes (the vertices into a copy of their own where the bytes
// are not aligned for floats); the tree's boxes, counts and subtrees are read
// out, its m_kNodes left empty. Valid while the bytes are.
struct SSoupView {
    const float* m_pfVertices = nullptr;
    std::uint32_t m_uiVertexCount = 0;
    // The box of the vertices (each a triangle's corner).
    float m_afMin[3] = {};
    float m_afMax[3] = {};
    bool m_bTree = false;
    STree m_kTree;
    const std::uint8_t* m_pucNodes = nullptr; // m_uiNodeCount nodes of 16 bytes
    std::uint32_t m_uiNodeCount = 0;
    // The vertices' own copy, when they were not aligned in the record.
    std::shared_ptr<const std::vector<float>> m_spVertexCopy;
};
// As DecodeSoup, with the same checks, without copying the vertices or nodes.
bool DecodeSoupView(const void* data, std::size_t size, const SKey& key, SSoupView& soup, std::string& why,
                    bool checked = false);

// The soup shape of the cooked soup record of the key, movable or not as the
// record was made; null when the folder holds no usable record (a damaged or
// foreign one is named). The shape is the one MakeSoupShape gave for these
// vertices; it is built over the record's bytes and keeps them (the open
// bundle's block or the record's own file) for as long as it lives.
PhysKitShape* TakeSoupShape(const SKey& key, bool movable);
// PhysKitCreateSoupShape over vertices taken three at a time (a tree built,
// never taken from a tree record), kept as the soup record of the key when a
// folder is set.
PhysKitShape* MakeSoupShape(const SKey& key, const float* vertices, std::uint32_t vertexCount, bool movable);

// Other data a load cooks beside the hulls and trees (a track's per-chunk
// shadow sets): the payload under the same head and checksum, its key made
// by its user (a CHasher of a kind of its own over all it is made from). The
// user checks what the payload's bytes mean.
std::string EncodeData(const SKey& key, const std::string& payload);
// False with the reason for bytes that are not a whole, unchanged data record
// of this key.
bool DecodeData(const void* data, std::size_t size, const SKey& key, std::string& payload, std::string& why,
                bool checked = false);

// The folder records are read from and written to; empty (the default) keeps
// none. The game sets a folder of the player's cache; tests set their own.
void SetFolder(const std::string& folder);
const std::string& GetFolder();

// The record file of a key ("" without a folder); kind is "hull", "tree",
// "soup" or another word of lower-case letters.
std::string FileFor(const SKey& key, const char* kind);
// The file's bytes, false when it is missing (quietly) or unreadable, too
// large or a read fails (named once, a failed read with the system's reason).
// Checked, when given, tells whether the bytes came from an open bundle
// whose own checksum held over them (see the decoders).
bool ReadRecord(const std::string& path, std::string& bytes, bool* checked = nullptr);
// A record's bytes where a load holds them, without a copy: in the open
// bundle's block (each record there placed so that its vertices and tree
// nodes are aligned for the library) or in the record's own file read. The
// owner keeps them alive, also past the bundle's end.
struct SRecordBytes {
    std::shared_ptr<const void> m_spOwner;
    const std::uint8_t* m_pucData = nullptr;
    std::size_t m_uiSize = 0;
};
bool ReadRecordBytes(const std::string& path, SRecordBytes& bytes, bool* checked = nullptr);
// The read ReadRecord makes: PlatformFileRead, unless a test sets one that
// fails (null restores it).
using FileRead = std::ptrdiff_t (*)(int fd, void* buffer, std::size_t bytes);
void SetFileRead(FileRead read);
// Writes the bytes through a temporary file renamed into place (no flush: a
// damaged record is refused by its checksum and cooked again).
bool WriteRecord(const std::string& path, const std::string& bytes);
// Names a record that could not be used, once per file and process.
void TellUnusable(const std::string& path, const std::string& why);

// A bundle keeps the records one load uses in a single file, so that a load
// reads one file instead of one per hull and tree. Between BeginBundle and
// EndBundle, ReadRecord takes a record from the bundle when it holds one
// (else from its own file, as without a bundle) and WriteRecord adds to the
// bundle instead of writing a file; EndBundle writes the bundle again, with
// exactly the records the load read or wrote, when any of them was not in it.
// A bundle that is damaged or foreign is named once and left unused.
struct SBundleRecord {
    std::string m_kName; // the record's file name (FileFor without the folder)
    std::string m_kBytes;
};
std::string EncodeBundle(const std::vector<SBundleRecord>& records);
// False with the reason for bytes that are not a whole, unchanged bundle;
// each record is still checked by its own decoder when it is used.
bool DecodeBundle(const void* data, std::size_t size, std::vector<SBundleRecord>& records, std::string& why);
// The bundle file of a load's name ("" without a folder).
std::string BundleFor(const std::string& name);
// Opens the bundle of the name (ending one still open); nothing without a
// folder. Safe beside loads on other threads that read and write records.
void BeginBundle(const std::string& name);
void EndBundle();
// Whether a bundle is open that held records when it was read (a load seen
// before, its cooked data most likely all there).
bool BundleHeldRecords();

} // namespace physkit::cooked
