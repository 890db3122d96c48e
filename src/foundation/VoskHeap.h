// One heap: chunks committed from a reserved address range, cut into blocks of
// 16-byte units with boundary tags, exact-size and bucketed free lists (each
// bucket indexed for first fit in list order), and a header-less pool for
// small blocks whose size the caller repeats at free.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>

#include "platform/system/PlatformMemory.h"

// Code that reads and writes the heap's own words inside blocks that the
// address sanitizer sees as poisoned (free blocks, pool pieces). The heap's
// source files are built without address checks; this marks the inline parts
// that other code may call.
#if defined(KORVU_ADDRESS_SANITIZER)
#define VOSK_HEAP_UNCHECKED __attribute__((no_sanitize_address))
#else
#define VOSK_HEAP_UNCHECKED
#endif

// Block header bits (one 32-bit word in front of every header block; the user
// pointer is the header address + 4, so user pointers are 16-byte aligned).
namespace VoskHeapBits {
constexpr std::uint32_t kUnitsMask = 0x007FFFFFu; // block size in 16-byte units
constexpr std::uint32_t kUsed = 1u << 23;
constexpr std::uint32_t kFirst = 1u << 24;    // first block of its chunk
constexpr std::uint32_t kLast = 1u << 25;     // last block of its chunk
constexpr std::uint32_t kPrevFree = 1u << 26; // preceding block is free
constexpr std::uint32_t kIdShift = 27;        // heap id, bits 27-31
constexpr std::uint32_t kIdMask = 0xF8000000u;
constexpr std::uint32_t kMaxUnits = kUnitsMask; // 134,217,712 bytes
constexpr std::uint32_t kExactLists = 24;       // exact lists for 1..24 units
constexpr std::uint32_t kBuckets = 16;
constexpr std::uint32_t kPoolClasses = 16; // pool pieces of 1..16 words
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
    VOSK_HEAP_UNCHECKED static u32 Header(const void* user) { return static_cast<const Word*>(user)[-1]; }
    VOSK_HEAP_UNCHECKED static u32 UsableSize(const void* user)
    {
        return (Header(user) & VoskHeapBits::kUnitsMask) * 16 - 4;
    }

    // Header blocks: the user pointer, or null when the heap cannot grow.
    void* TakeUnits(u32 units, u32 heapId);
    // The common takes, inline for the allocation entry points: a block from an
    // exact list, or the head of a higher bucket whose rest stays in that bucket.
    // Null when neither applies; TakeUnits then makes the same choice in full.
    // units: 1..kMaxUnits.
    __attribute__((always_inline)) void* TakeFast(u32 units, u32 heapId);
    // The rest of TakeUnits once TakeFast gave null: the buckets, then growth.
    void* TakeRest(u32 units, u32 heapId);
    // A header block whose user pointer is a multiple of alignment (a multiple of 16).
    void* TakeAlignedUnits(u32 units, u32 alignment, u32 heapId);
    // Address-sanitizer builds: a taken block's header and usable bytes become
    // touchable; freeing poisons them again.
    VOSK_HEAP_UNCHECKED static void UnpoisonBlock(void* user)
    {
        u32 units = static_cast<const Word*>(user)[-1] & VoskHeapBits::kUnitsMask;
        PlatformUnpoisonMemory(static_cast<char*>(user) - 4, units * 16);
    }
    // Frees a header block (no checks: the caller checked its header).
    VOSK_HEAP_UNCHECKED void FreeUser(void* user)
    {
        if (m_bulkDepth) [[unlikely]]
            return NoteBulkFree(Offset(user) - 4);
        Release(Offset(user) - 4);
    }
    // The same, always inlined, with the header the caller read: for the free
    // entry point.
    VOSK_HEAP_UNCHECKED __attribute__((always_inline)) void FreeUserInline(void* user, u32 header)
    {
        if (m_bulkDepth) [[unlikely]]
            return NoteBulkFree(Offset(user) - 4);
        ReleaseInline(Offset(user) - 4, header);
    }

    // Bulk frees, for tearing many objects down at once: from BeginBulkFree to
    // the matching EndBulkFree (they nest) a header block freed through
    // FreeUser is only noted, its user bytes poisoned and its header still
    // marked used; the end sorts the noted blocks by address and releases each
    // run of neighbours as one block, so that a run is merged with its free
    // neighbours and indexed once instead of once per block. Until then the
    // blocks count as used (walks, statistics) and cannot be taken again.
    // EndBulkFree returns false when a block was freed twice in the bulk free
    // (each noted block is released once all the same).
    void BeginBulkFree() { ++m_bulkDepth; }
    bool EndBulkFree();
    bool InBulkFree() const { return m_bulkDepth != 0; }

    // Small-block pool: pieces of 1..16 words without header.
    VOSK_HEAP_UNCHECKED void* PoolTake(u32 words, u32 heapId)
    {
        u32 p = m_poolHeads[words];
        if (p) {
            m_poolHeads[words] = W(p);
            ++m_poolLive;
            PlatformUnpoisonMemory(m_base + p, words * 4);
            return m_base + p;
        }
        return PoolTakeSlow(words, heapId);
    }
    VOSK_HEAP_UNCHECKED void PoolGive(void* piece, u32 words)
    {
        u32 p = Offset(piece);
        W(p) = m_poolHeads[words];
        PlatformPoisonMemory(piece, words * 4);
        m_poolHeads[words] = p;
        if (--m_poolLive == 0 && m_poolReleasePages)
            ReleasePoolPages();
    }
    void SetPoolPageSize(u32 bytes) { m_poolPageSize = bytes < 64 ? 64 : bytes; }
    u32 PoolPageSize() const { return m_poolPageSize; }
    void SetPoolReleasePages(bool release) { m_poolReleasePages = release; }

    // Frees handed over by other threads: one lock-free stack per kind (header
    // blocks, pool pieces of each word count), linked through the first word of
    // each block. Pushing needs no memory, so a hand-over cannot fail; the
    // owning thread takes a whole stack at once. words: 0 for a header block.
    VOSK_HEAP_UNCHECKED void PushRemote(void* user, u32 words)
    {
        u32 off = Offset(user);
        std::atomic<u32>& head = m_remote[words];
        u32 old = head.load(std::memory_order_relaxed);
        do
            W(off) = old;
        while (!head.compare_exchange_weak(old, off, std::memory_order_release, std::memory_order_relaxed));
    }
    // The whole stack of one kind (null when empty); NextRemote follows it.
    void* TakeRemote(u32 words)
    {
        u32 off = m_remote[words].exchange(0, std::memory_order_acquire);
        return off ? m_base + off : nullptr;
    }
    VOSK_HEAP_UNCHECKED void* NextRemote(void* user) const
    {
        u32 off = *static_cast<const Word*>(user);
        return off ? m_base + off : nullptr;
    }

    // The header as a thread other than the owner may read it while the owner
    // marks the block's neighbour free.
    static u32 SharedHeader(const void* user)
    {
        return __atomic_load_n(static_cast<const u32*>(user) - 1, __ATOMIC_RELAXED);
    }

    // True when p lies in this heap's address range.
    bool Contains(const void* p) const
    {
        return static_cast<std::uint64_t>(static_cast<const char*>(p) - m_base) < m_reserved;
    }
    // False when p lies in no live heap's address range: a block that other
    // threads may free at once without asking which heap holds it. True for a
    // heap's range, and for any address once more heaps lived at one time than
    // the table of ranges holds.
    static bool MaybeInAnyHeap(const void* p)
    {
        if (s_rangeOverflow.load(std::memory_order_relaxed)) [[unlikely]]
            return true;
        auto a = reinterpret_cast<std::uintptr_t>(p);
        u32 n = s_rangeCount.load(std::memory_order_acquire);
        for (u32 i = 0; i < n; ++i) {
            if (a - s_rangeBase[i].load(std::memory_order_relaxed) <
                s_rangeSize[i].load(std::memory_order_relaxed))
                return true;
        }
        return false;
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

    VOSK_HEAP_UNCHECKED Word& W(u32 off) const { return *reinterpret_cast<Word*>(m_base + off); }
    // Word access through a base held in a register: stores through Word may
    // alias the heap's own fields, so hot paths do not reload m_base.
    VOSK_HEAP_UNCHECKED static Word& At(char* base, u32 off) { return *reinterpret_cast<Word*>(base + off); }
    // The preceding-free bit of a used block's header is the one change other
    // threads may see while they read the header (SharedHeader): stored whole.
    VOSK_HEAP_UNCHECKED static void SetPrevFree(char* base, u32 off, bool set)
    {
        u32 h = At(base, off);
        __atomic_store_n(reinterpret_cast<u32*>(base + off),
                         set ? h | VoskHeapBits::kPrevFree : h & ~VoskHeapBits::kPrevFree, __ATOMIC_RELAXED);
    }
    u32 Offset(const void* p) const { return static_cast<u32>(static_cast<const char*>(p) - m_base); }

    static u32 BucketOf(u32 units);
    void Insert(char* base, u32 block, u32 units);
    void Unlink(char* base, u32 block, u32 units);
    // The same on copies of the two masks: a free or take that changes several
    // lists then loads and stores each mask once, which keeps one operation's
    // mask updates off the next one's path.
    struct Masks {
        u32 exact;
        u32 bucket;
    };
    void Insert(char* base, u32 block, u32 units, Masks& masks);
    void Unlink(char* base, u32 block, u32 units, Masks& masks);
    // Each bucket's list is also a tree (a treap on the blocks' list keys, each
    // node holding the largest size below it), so that the first block of the
    // list with at least n units is found without walking the list. Blocks go
    // in at the head with the next key, so list order is descending key order;
    // a block that takes another's place at the head takes over its node.
    struct Node;
    u32 NodeOf(u32 block) const;
    u32 NewNode();
    void DropIndex();
    void FixMaxUp(u32 node);
    void IndexInsert(char* base, u32 bucket, u32 block, u32 units);
    void IndexRemove(char* base, u32 bucket, u32 block);
    void IndexReplace(char* base, u32 bucket, u32 old, u32 block, u32 units);
    u32 IndexFirstFit(u32 bucket, u32 units) const;
    bool IndexCheck(u32 bucket, const char*& err, u32& where) const;
    u32 TakeLarge(u32 units);
    u32 Grow(u32 units);
    void SplitTail(u32 block, u32 units);
    void Release(u32 block);
    __attribute__((always_inline)) void ReleaseInline(u32 block, u32 header);
    void NoteBulkFree(u32 block);
    bool ReleaseBulk();

    void* PoolTakeSlow(u32 words, u32 heapId);
    u32 PoolCarve(u32 words);
    bool PoolRefill(u32 heapId);
    void ReleasePoolPages();

    bool FindUsed(u32 chunk, u32 block, u32 heapId, VoskHeapBlockInfo* info) const;

    // The address ranges of the live heaps, for MaybeInAnyHeap. An entry's size
    // is 0 while it is free; m_rangeSlot is this heap's entry (or kNoRangeSlot).
    static constexpr u32 kRangeSlots = 64;
    static constexpr u32 kNoRangeSlot = 0xFFFFFFFFu;
    void AddRange();
    void RemoveRange();
    static inline std::atomic<std::uintptr_t> s_rangeBase[kRangeSlots] = {};
    static inline std::atomic<std::uint64_t> s_rangeSize[kRangeSlots] = {};
    static inline std::atomic<u32> s_rangeCount{0};
    static inline std::atomic<bool> s_rangeOverflow{false};
    u32 m_rangeSlot = kNoRangeSlot;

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
    u32 m_root[VoskHeapBits::kBuckets] = {};
    std::uint64_t m_nextKey = 0;
    Node* m_nodes = nullptr;
    u32 m_nodeCount = 0;
    u32 m_nodeFree = 0;
    std::uint64_t m_nodeCommitted = 0;
    std::uint64_t m_nodeReserved = 0;
    bool m_indexOn = false;

    // Small-block pool; class w (1..16) holds pieces of w words.
    u32 m_poolHeads[VoskHeapBits::kPoolClasses + 1] = {};
    u32 m_poolFirstPage = 0;
    u32 m_poolCarve = 0;
    u32 m_poolWordsLeft = 0;
    u32 m_poolLive = 0;
    u32 m_poolPageSize;
    bool m_poolReleasePages = true;
    u32 m_serial;
    std::atomic<u32> m_remote[VoskHeapBits::kPoolClasses + 1] = {};

    // Blocks noted in a bulk free (offsets, in a C runtime array kept for the
    // next bulk free).
    u32 m_bulkDepth = 0;
    u32 m_bulkCount = 0;
    u32 m_bulkCapacity = 0;
    u32* m_bulk = nullptr;
};

// The hot paths, inline so that the entry points compile into straight code.

inline std::uint32_t VoskHeap::BucketOf(u32 units)
{
    // Bucket i holds blocks from 16 << i units up to the next threshold; the
    // first takes everything below 32 units, the last everything from 524,288.
    if (units < 32)
        return 0;
    u32 i = 27 - static_cast<u32>(__builtin_clz(units));
    return i < VoskHeapBits::kBuckets ? i : VoskHeapBits::kBuckets - 1;
}

VOSK_HEAP_UNCHECKED inline void VoskHeap::Insert(char* base, u32 b, u32 units, Masks& masks)
{
    u32* head;
    if (units <= VoskHeapBits::kExactLists) {
        head = &m_exact[units - 1];
        masks.exact |= 1u << (units - 1);
    } else {
        u32 k = BucketOf(units);
        head = &m_bucket[k];
        masks.bucket |= 1u << k;
        IndexInsert(base, k, b, units);
    }
    u32 old = *head;
    At(base, b + 4) = old;
    At(base, b + 8) = 0;
    if (old)
        At(base, old + 8) = b;
    *head = b;
}

VOSK_HEAP_UNCHECKED inline void VoskHeap::Unlink(char* base, u32 b, u32 units, Masks& masks)
{
    u32 next = At(base, b + 4);
    u32 prev = At(base, b + 8);
    if (units > VoskHeapBits::kExactLists)
        IndexRemove(base, BucketOf(units), b);
    if (next)
        At(base, next + 8) = prev;
    if (prev) {
        At(base, prev + 4) = next;
        return;
    }
    if (units <= VoskHeapBits::kExactLists) {
        m_exact[units - 1] = next;
        if (!next)
            masks.exact &= ~(1u << (units - 1));
    } else {
        u32 k = BucketOf(units);
        m_bucket[k] = next;
        if (!next)
            masks.bucket &= ~(1u << k);
    }
}

VOSK_HEAP_UNCHECKED inline void VoskHeap::Insert(char* base, u32 b, u32 units)
{
    Masks masks{m_exactMask, m_bucketMask};
    Insert(base, b, units, masks);
    m_exactMask = masks.exact;
    m_bucketMask = masks.bucket;
}

VOSK_HEAP_UNCHECKED inline void VoskHeap::Unlink(char* base, u32 b, u32 units)
{
    Masks masks{m_exactMask, m_bucketMask};
    Unlink(base, b, units, masks);
    m_exactMask = masks.exact;
    m_bucketMask = masks.bucket;
}

VOSK_HEAP_UNCHECKED inline void* VoskHeap::TakeFast(u32 n, u32 heapId)
{
    using namespace VoskHeapBits;
    char* const base = m_base;
    const u32 used = kUsed | (heapId << kIdShift);
    if (n <= kExactLists) {
        if (u32 b = m_exact[n - 1]) {
            // A block of exactly n units: read without waiting for the mask.
            u32 next = At(base, b + 4);
            m_exact[n - 1] = next;
            if (next)
                At(base, next + 8) = 0;
            else
                m_exactMask &= ~(1u << (n - 1));
            u32 h = At(base, b);
            At(base, b) = (h & ~(kIdMask | kUsed)) | used;
            if (!(h & kLast))
                SetPrevFree(base, b + n * 16, false);
            return base + b + 4;
        }
        u32 mask = m_exactMask;
        if (u32 m = mask >> (n - 1)) {
            // The first non-empty exact list at or above n: its head.
            u32 i = n - 1 + static_cast<u32>(__builtin_ctz(m));
            u32 b = m_exact[i];
            u32 next = At(base, b + 4);
            m_exact[i] = next;
            if (next)
                At(base, next + 8) = 0;
            else
                mask &= ~(1u << i);
            u32 h = At(base, b);
            u32 units = i + 1;
            if (units > n) {
                // The rest (below 24 units) goes to the head of its exact list.
                // Its neighbours are this block and a block already marked as
                // following a free one.
                u32 t = b + n * 16;
                u32 tu = units - n;
                u32 old = m_exact[tu - 1];
                At(base, t) = tu | (h & kLast);
                At(base, t + 4) = old;
                At(base, t + 8) = 0;
                if (old)
                    At(base, old + 8) = t;
                m_exact[tu - 1] = t;
                mask |= 1u << (tu - 1);
                At(base, t + tu * 16 - 4) = t;
                At(base, b) = n | (h & (kFirst | kPrevFree)) | used;
            } else {
                At(base, b) = (h & ~(kIdMask | kUsed)) | used;
                if (!(h & kLast))
                    SetPrevFree(base, b + units * 16, false);
            }
            m_exactMask = mask;
            return base + b + 4;
        }
    }
    u32 k = BucketOf(n);
    u32 higher = m_bucketMask & ~((2u << k) - 1);
    if ((m_bucketMask & (1u << k)) || !higher) [[unlikely]]
        return nullptr;
    // Every block of a higher bucket is large enough: the head of the lowest is
    // taken. When the rest stays in that bucket it takes the block's place at
    // the head; its neighbours need no change.
    u32 j = static_cast<u32>(__builtin_ctz(higher));
    u32 b = m_bucket[j];
    u32 h = At(base, b);
    u32 tu = (h & kUnitsMask) - n;
    if (BucketOf(tu) != j) [[unlikely]]
        return nullptr;
    u32 t = b + n * 16;
    u32 next = At(base, b + 4);
    // The index moves first: for a small n the rest's fields overlap the block's.
    IndexReplace(base, j, b, t, tu);
    At(base, t) = tu | (h & kLast);
    At(base, t + 4) = next;
    At(base, t + 8) = 0;
    if (next)
        At(base, next + 8) = t;
    m_bucket[j] = t;
    At(base, t + tu * 16 - 4) = t;
    At(base, b) = n | (h & (kFirst | kPrevFree)) | used;
    return base + b + 4;
}

VOSK_HEAP_UNCHECKED inline void VoskHeap::Release(u32 b) { ReleaseInline(b, At(m_base, b)); }

VOSK_HEAP_UNCHECKED inline void VoskHeap::ReleaseInline(u32 b, u32 h)
{
    using namespace VoskHeapBits;
    char* const base = m_base;
    Masks masks{m_exactMask, m_bucketMask};
    u32 units = h & kUnitsMask;
    PlatformPoisonMemory(base + b, units * 16);
    // Whether the following block must learn that it now follows a free block;
    // after a merge forward it already does.
    bool markNext = !(h & kLast);
    if (markNext) {
        u32 next = b + units * 16;
        u32 hn = At(base, next);
        u32 nu = hn & kUnitsMask;
        u32 joined = units + nu;
        if (!(hn & kUsed) && joined <= kMaxUnits) {
            if (!(h & kPrevFree) && nu > kExactLists && !At(base, next + 8)) {
                // The following block heads its bucket and the joined block stays
                // in that bucket: it takes the following block's place at the head.
                u32 k = BucketOf(nu);
                if (BucketOf(joined) == k) {
                    u32 after = At(base, next + 4);
                    At(base, b + 4) = after;
                    At(base, b + 8) = 0;
                    if (after)
                        At(base, after + 8) = b;
                    m_bucket[k] = b;
                    At(base, b) = (h & ~(kUnitsMask | kLast | kUsed)) | joined | (hn & kLast);
                    At(base, b + joined * 16 - 4) = b;
                    IndexReplace(base, k, next, b, joined);
                    return;
                }
            }
            Unlink(base, next, nu, masks);
            units = joined;
            h = (h & ~(kUnitsMask | kLast)) | units | (hn & kLast);
            markNext = false;
        }
    }
    if (h & kPrevFree) {
        u32 prev = At(base, b - 4);
        u32 hp = At(base, prev);
        u32 pu = hp & kUnitsMask;
        if (pu + units <= kMaxUnits) {
            // The freed header ends up inside the joined block: clear its used
            // bit so that a second free of the same pointer is still caught.
            At(base, b) = h & ~kUsed;
            Unlink(base, prev, pu, masks);
            units += pu;
            h = (hp & ~(kUnitsMask | kLast)) | units | (h & kLast);
            b = prev;
        }
    }
    // The heap id stays in a freed header, so a second free of it is caught by
    // the used bit rather than by the id.
    h &= ~kUsed;
    At(base, b) = h;
    At(base, b + units * 16 - 4) = b;
    if (markNext)
        SetPrevFree(base, b + units * 16, true);
    Insert(base, b, units, masks);
    m_exactMask = masks.exact;
    m_bucketMask = masks.bucket;
}
