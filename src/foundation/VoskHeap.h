// One heap: chunks committed from a reserved address range, cut into blocks of
// 16-byte units with boundary tags, exact-size and bucketed free lists, and a
// header-less pool for small blocks whose size the caller repeats at free.
#pragma once

#include <cstddef>
#include <cstdint>

// Block header bits (one 32-bit word in front of every header block; the user
// pointer is the header address + 4, so user pointers are 16-byte aligned).
namespace VoskHeapBits {
constexpr std::uint32_t kUnitsMask = 0x007FFFFFu;  // block size in 16-byte units
constexpr std::uint32_t kUsed = 1u << 23;
constexpr std::uint32_t kFirst = 1u << 24;         // first block of its chunk
constexpr std::uint32_t kLast = 1u << 25;          // last block of its chunk
constexpr std::uint32_t kPrevFree = 1u << 26;      // preceding block is free
constexpr std::uint32_t kIdShift = 27;             // heap id, bits 27-31
constexpr std::uint32_t kMaxUnits = kUnitsMask;    // 134,217,712 bytes
constexpr std::uint32_t kExactLists = 24;          // exact lists for 1..24 units
constexpr std::uint32_t kBuckets = 16;
constexpr std::uint32_t kPoolClasses = 16;         // pool pieces of 1..16 words
constexpr std::uint32_t kPoolMaxBytes = kPoolClasses * 4;
} // namespace VoskHeapBits

// One used block met by a heap walk. The chunk and block fields are the cursor.
struct VoskHeapBlockInfo {
    void* user = nullptr;
    std::uint32_t usableSize = 0;
    void* block = nullptr;
    std::uint32_t blockSize = 0;
    std::uint32_t reserved = 0;
    const char* file = "";
    std::int32_t line = 0;
    void* chunk = nullptr;
};

// Totals gathered by a consistency check.
struct VoskHeapStats {
    std::uint32_t chunks = 0;
    std::uint64_t chunkBytes = 0;
    std::uint32_t usedBlocks = 0;
    std::uint64_t usedBytes = 0;
    std::uint32_t freeBlocks = 0;
    std::uint64_t freeBytes = 0;
    std::uint32_t poolPages = 0;
    std::uint32_t poolLive = 0;
};

class VoskHeap {
public:
    using u32 = std::uint32_t;

    // maxTotal: most chunk bytes in all (0 = no maximum); growth: bytes asked
    // for when the heap grows; poolPageSize: bytes of each small-block page.
    VoskHeap(u32 maxTotal, u32 growth, u32 poolPageSize = 10000);
    ~VoskHeap();
    VoskHeap(const VoskHeap&) = delete;
    VoskHeap& operator=(const VoskHeap&) = delete;

    // False when no address range could be reserved; every take then fails.
    bool IsValid() const { return m_base != nullptr; }

    // Units of a header block holding size user bytes (0 when too large).
    static u32 UnitsForSize(std::uint64_t size)
    {
        std::uint64_t units = (size + 4 + 15) >> 4;
        return units > VoskHeapBits::kMaxUnits ? 0 : static_cast<u32>(units);
    }
    static u32 Header(const void* user) { return static_cast<const Word*>(user)[-1]; }
    static u32 UsableSize(const void* user)
    {
        return (Header(user) & VoskHeapBits::kUnitsMask) * 16 - 4;
    }

    // Header blocks: the user pointer, or null when the heap cannot grow.
    void* TakeUnits(u32 units, u32 heapId);
    // A header block whose user pointer is a multiple of alignment (a multiple of 16).
    void* TakeAlignedUnits(u32 units, u32 alignment, u32 heapId);
    // Frees a header block (no checks: the caller checked its header).
    void FreeUser(void* user);

    // Small-block pool: pieces of 1..16 words without header.
    void* PoolTake(u32 words, u32 heapId)
    {
        u32 p = m_poolHeads[words];
        if (p) {
            m_poolHeads[words] = W(p);
            ++m_poolLive;
            return m_base + p;
        }
        return PoolTakeSlow(words, heapId);
    }
    void PoolGive(void* piece, u32 words)
    {
        u32 p = Offset(piece);
        W(p) = m_poolHeads[words];
        m_poolHeads[words] = p;
        if (--m_poolLive == 0 && m_poolReleasePages)
            ReleasePoolPages();
    }
    void SetPoolPageSize(u32 bytes) { m_poolPageSize = bytes < 64 ? 64 : bytes; }
    u32 PoolPageSize() const { return m_poolPageSize; }
    void SetPoolReleasePages(bool release) { m_poolReleasePages = release; }

    // True when p lies in this heap's address range.
    bool Contains(const void* p) const
    {
        return static_cast<std::uint64_t>(static_cast<const char*>(p) - m_base) < m_reserved;
    }

    // Used header blocks carrying heapId, newest chunk first, in address order.
    bool WalkFirst(u32 heapId, VoskHeapBlockInfo* info) const;
    bool WalkNext(u32 heapId, VoskHeapBlockInfo* info) const;

    // Checks every chunk, block, tag and list; on failure writes the reason.
    bool Verify(VoskHeapStats* stats = nullptr, char* why = nullptr, std::size_t whyLen = 0) const;

    u32 GrowthSize() const { return m_growth; }
    u32 MaxTotal() const { return m_maxTotal; }
    std::uint64_t ChunkBytes() const { return m_chunkBytes; }

private:
    typedef std::uint32_t __attribute__((may_alias)) Word;

    Word& W(u32 off) const { return *reinterpret_cast<Word*>(m_base + off); }
    u32 Offset(const void* p) const { return static_cast<u32>(static_cast<const char*>(p) - m_base); }

    static u32 BucketOf(u32 units);
    void Insert(u32 block, u32 units);
    void Unlink(u32 block, u32 units);
    u32 FindFree(u32 units);
    u32 Grow(u32 units);
    void SplitTail(u32 block, u32 units);
    void MarkUsed(u32 block, u32 heapId);
    void Release(u32 block);

    void* PoolTakeSlow(u32 words, u32 heapId);
    u32 PoolCarve(u32 words);
    bool PoolRefill(u32 heapId);
    void ReleasePoolPages();

    bool FindUsed(u32 chunk, u32 block, u32 heapId, VoskHeapBlockInfo* info) const;

    // Address range: reserved, committed up to m_committed, chunks up to m_top.
    char* m_base = nullptr;
    std::uint64_t m_reserved = 0;
    std::uint64_t m_committed = 0;
    std::uint64_t m_top = 0;

    // Chunk list (newest first) and its limits.
    u32 m_firstChunk = 0;
    u32 m_growth;
    u32 m_maxTotal;
    std::uint64_t m_chunkBytes = 0;

    // Free lists: exact sizes 1..24 units, then buckets by powers of two from 16 units.
    u32 m_exact[VoskHeapBits::kExactLists] = {};
    u32 m_exactMask = 0;
    u32 m_bucket[VoskHeapBits::kBuckets] = {};
    u32 m_bucketMask = 0;

    // Small-block pool; class w (1..16) holds pieces of w words.
    u32 m_poolHeads[VoskHeapBits::kPoolClasses + 1] = {};
    u32 m_poolFirstPage = 0;
    u32 m_poolCarve = 0;
    u32 m_poolWordsLeft = 0;
    u32 m_poolLive = 0;
    u32 m_poolPageSize;
    bool m_poolReleasePages = true;
    u32 m_serial;
};
