// The heap's blocks, free lists, growth and small-block pool. Every link, end tag
// and chunk field is a 32-bit offset from the heap's base address: the heap lives
// in one reserved address range of at most 4 GiB, and chunks are committed from
// it as the heap grows.
#include "foundation/VoskHeap.h"

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/system/PlatformMemory.h"

using namespace VoskHeapBits;
using u32 = std::uint32_t;
using u64 = std::uint64_t;

namespace {

constexpr u32 kChunkHeader = 16;                     // size, next chunk, first block, owns memory
constexpr u32 kFirstBlockOffset = kChunkHeader + 12; // first address 12 mod 16
constexpr u64 kMaxChunk = u64(kMaxUnits) * 16 + 32;
constexpr u32 kPageWords = 3; // next page, heap id, heap serial

// Chunk header words.
constexpr u32 kChunkSize = 0;
constexpr u32 kChunkNext = 4;
constexpr u32 kChunkFirst = 8;
constexpr u32 kChunkOwns = 12;

std::atomic<u32> g_heapSerial{1};

u64 PageSize()
{
    static const u64 page = static_cast<u64>(PlatformPageSize());
    return page;
}

u64 RoundUp(u64 v, u64 to) { return (v + to - 1) / to * to; }

} // namespace

// A node of the bucket index (see below).
struct VoskHeap::Node {
    u64 key;
    u32 left, right, parent;
    u32 max;   // largest size in the subtree
    u32 units; // the block's size
    u32 block; // the block's offset
};

namespace {
constexpr u32 kNodeWord = 12; // a free bucket block's node number
constexpr u64 kNodeCommitStep = 65536;
} // namespace

VoskHeap::VoskHeap(u32 maxTotal, u32 growth, u32 poolPageSize)
    : m_growth(growth), m_maxTotal(maxTotal), m_poolPageSize(poolPageSize < 64 ? 64 : poolPageSize),
      m_serial(g_heapSerial.fetch_add(1))
{
    // Address space only: nothing is committed until a chunk is made. A heap with
    // a maximum reserves just that much; others as much as 32-bit offsets reach.
    u64 wanted[] = {u64(1) << 32, u64(1) << 30, u64(1) << 28, u64(1) << 26};
    std::size_t tries = 4;
    if (maxTotal) {
        wanted[0] = RoundUp(u64(maxTotal) + 65536, PageSize());
        tries = 1;
    }
    for (std::size_t i = 0; i < tries; ++i) {
        void* p = PlatformReserveMemory(wanted[i]);
        if (p) {
            m_base = static_cast<char*>(p);
            m_reserved = wanted[i];
            break;
        }
    }
    // Offset 0 is the null link: the first chunk starts behind it.
    m_top = 16;
    // Room for a node per bucket block the range can hold (25 units or more);
    // node 0 stands for "none", with size 0.
    if (m_base) {
        m_nodeReserved = RoundUp((m_reserved / (25 * 16) + 2) * sizeof(Node), PageSize());
        m_nodes = static_cast<Node*>(PlatformReserveMemory(m_nodeReserved));
        // A small heap reserves less than one commit step for its nodes: never
        // commit past the reservation, or the pages of whatever is mapped next
        // (such as a JIT's code) lose their protection.
        const u64 first = std::min<u64>(kNodeCommitStep, m_nodeReserved);
        if (m_nodes && PlatformCommitMemory(m_nodes, first)) {
            m_nodeCommitted = first;
            m_nodes[0] = Node{};
            m_indexOn = true;
        }
        AddRange();
    }
}

void VoskHeap::AddRange()
{
    // An entry is claimed by its base (0 while free); its size is stored once
    // the base is set, so a reader sees no range or the whole one.
    for (u32 i = 0; i < kRangeSlots; ++i) {
        std::uintptr_t expected = 0;
        if (s_rangeBase[i].compare_exchange_strong(expected, reinterpret_cast<std::uintptr_t>(m_base))) {
            s_rangeSize[i].store(m_reserved, std::memory_order_relaxed);
            u32 count = s_rangeCount.load(std::memory_order_relaxed);
            while (count < i + 1 &&
                   !s_rangeCount.compare_exchange_weak(count, i + 1, std::memory_order_release)) {
            }
            m_rangeSlot = i;
            return;
        }
    }
    s_rangeOverflow.store(true, std::memory_order_relaxed);
}

void VoskHeap::RemoveRange()
{
    if (m_rangeSlot == kNoRangeSlot)
        return;
    s_rangeSize[m_rangeSlot].store(0, std::memory_order_relaxed);
    s_rangeBase[m_rangeSlot].store(0, std::memory_order_release);
}

VoskHeap::~VoskHeap()
{
    std::free(m_bulk);
    RemoveRange();
    if (m_nodes)
        PlatformReleaseMemory(m_nodes, m_nodeReserved);
    if (m_base) {
        // The range may be mapped again for anything else: nothing stays poisoned.
        PlatformUnpoisonMemory(m_base, m_committed);
        PlatformReleaseMemory(m_base, m_reserved);
    }
}

void* VoskHeap::TakeUnits(u32 n, u32 heapId)
{
    if (n - 1 >= kMaxUnits)
        return nullptr;
    void* p = TakeFast(n, heapId);
    if (!p)
        p = TakeRest(n, heapId);
    if (p)
        UnpoisonBlock(p);
    return p;
}

void* VoskHeap::TakeRest(u32 n, u32 heapId)
{
    // No exact list at or above n holds a block: the buckets, then growth.
    u32 b = TakeLarge(n);
    if (!b)
        return nullptr;
    char* const base = m_base;
    u32 h = At(base, b);
    u32 units = h & kUnitsMask;
    if (units > n) {
        // The rest stays free. Free blocks never touch, so its neighbours are
        // this block and a used block (already marked as following a free one).
        u32 t = b + n * 16;
        u32 tu = units - n;
        At(base, t) = tu | (h & kLast);
        At(base, t + tu * 16 - 4) = t;
        Insert(base, t, tu);
        At(base, b) = n | (h & (kFirst | kPrevFree)) | kUsed | (heapId << kIdShift);
    } else {
        At(base, b) = (h & ~(kIdMask | kUsed)) | kUsed | (heapId << kIdShift);
        if (!(h & kLast))
            SetPrevFree(base, b + units * 16, false);
    }
    return base + b + 4;
}

// ---- Bucket index ----------------------------------------------------------
//
// The nodes live in an array of their own, apart from the blocks, so that a
// search or an update touches a few cache lines rather than one free block
// per level; a free bucket block keeps its node's number in the word behind
// its list links. Priorities come from the keys, so a tree's shape depends only
// on its keys. Should the array not grow, the index is dropped and the lists
// are walked as before: the same blocks are found either way.

namespace {
inline u32 Priority(u64 key) { return static_cast<u32>((key * 0x9E3779B97F4A7C15ull) >> 32); }
} // namespace

u32 VoskHeap::NodeOf(u32 b) const { return W(b + kNodeWord); }

u32 VoskHeap::NewNode()
{
    if (m_nodeFree) {
        u32 x = m_nodeFree;
        m_nodeFree = m_nodes[x].left;
        return x;
    }
    u64 need = (u64(m_nodeCount) + 2) * sizeof(Node);
    if (need > m_nodeCommitted) {
        u64 commit = std::min<u64>(RoundUp(need, kNodeCommitStep), m_nodeReserved);
        if (need > commit || !PlatformCommitMemory(reinterpret_cast<char*>(m_nodes) + m_nodeCommitted,
                                                   commit - m_nodeCommitted))
            return 0;
        m_nodeCommitted = commit;
    }
    return ++m_nodeCount;
}

void VoskHeap::DropIndex()
{
    m_indexOn = false;
    for (u32& root : m_root)
        root = 0;
}

void VoskHeap::FixMaxUp(u32 x)
{
    Node* nodes = m_nodes;
    while (x) {
        Node& n = nodes[x];
        u32 m = std::max({n.units, nodes[n.left].max, nodes[n.right].max});
        if (n.max == m)
            return;
        n.max = m;
        x = n.parent;
    }
}

void VoskHeap::IndexInsert(char*, u32 k, u32 b, u32 units)
{
    if (!m_indexOn)
        return;
    u32 x = NewNode();
    if (!x)
        return DropIndex();
    Node* nodes = m_nodes;
    // The new key is the largest, so the block joins the right spine: below
    // every spine node of higher priority, above the rest of the spine.
    u64 key = ++m_nextKey;
    u32 prio = Priority(key);
    u32 parent = 0;
    u32 y = m_root[k];
    while (y && Priority(nodes[y].key) > prio) {
        if (nodes[y].max < units)
            nodes[y].max = units;
        parent = y;
        y = nodes[y].right;
    }
    nodes[x] = {key, y, 0, parent, std::max(units, nodes[y].max), units, b};
    W(b + kNodeWord) = x;
    if (y)
        nodes[y].parent = x;
    if (parent)
        nodes[parent].right = x;
    else
        m_root[k] = x;
}

void VoskHeap::IndexRemove(char*, u32 k, u32 b)
{
    if (!m_indexOn)
        return;
    Node* nodes = m_nodes;
    u32 x = NodeOf(b);
    // Merge the two subtrees by priority (every left key is below every right
    // key) into the node's place.
    u32 parent = nodes[x].parent;
    u32 l = nodes[x].left;
    u32 r = nodes[x].right;
    u32* slot = parent ? (nodes[parent].left == x ? &nodes[parent].left : &nodes[parent].right) : &m_root[k];
    u32 above = parent;
    u32 last = 0;
    while (l && r) {
        if (Priority(nodes[l].key) > Priority(nodes[r].key)) {
            *slot = l;
            nodes[l].parent = above;
            above = last = l;
            slot = &nodes[l].right;
            l = *slot;
        } else {
            *slot = r;
            nodes[r].parent = above;
            above = last = r;
            slot = &nodes[r].left;
            r = *slot;
        }
    }
    u32 rest = l ? l : r;
    *slot = rest;
    if (rest)
        nodes[rest].parent = above;
    nodes[x].left = m_nodeFree;
    m_nodeFree = x;
    // Sizes change along the merged path: from its lowest node upwards.
    for (u32 y = last; y && y != parent; y = nodes[y].parent)
        nodes[y].max = std::max({nodes[y].units, nodes[nodes[y].left].max, nodes[nodes[y].right].max});
    if (parent) {
        nodes[parent].max = ~0u; // recomputed below, whatever it was
        FixMaxUp(parent);
    }
}

void VoskHeap::IndexReplace(char*, u32, u32 old, u32 b, u32 units)
{
    if (!m_indexOn)
        return;
    u32 x = NodeOf(old);
    W(b + kNodeWord) = x;
    Node& n = m_nodes[x];
    n.block = b;
    if (n.units != units) {
        n.units = units;
        n.max = ~0u;
        FixMaxUp(x);
    }
}

u32 VoskHeap::IndexFirstFit(u32 k, u32 n) const
{
    // The largest key among blocks of at least n units: right first, then the
    // node, then left.
    const Node* nodes = m_nodes;
    u32 x = m_root[k];
    if (!x || nodes[x].max < n)
        return 0;
    for (;;) {
        u32 r = nodes[x].right;
        if (r && nodes[r].max >= n) {
            x = r;
            continue;
        }
        if (nodes[x].units >= n)
            return nodes[x].block;
        x = nodes[x].left;
    }
}

bool VoskHeap::IndexCheck(u32 k, const char*& err, u32& where) const
{
    // Every listed block has a node whose block, size, links, key order,
    // priority and subtree size agree, and the list runs in descending key
    // order; reaching the root from each node makes the tree the listed blocks.
    if (!m_indexOn)
        return true;
    const Node* nodes = m_nodes;
    u32 count = 0;
    u64 prevKey = ~u64(0);
    auto fail = [&](const char* what) {
        err = what;
        return false;
    };
    for (u32 b = m_bucket[k]; b; b = W(b + 4)) {
        where = b;
        ++count;
        u32 x = NodeOf(b);
        if (!x || x > m_nodeCount)
            return fail("bucket index node missing");
        const Node& n = nodes[x];
        if (n.block != b || n.units != (W(b) & kUnitsMask))
            return fail("bucket index node of another block");
        if (n.key >= prevKey)
            return fail("bucket index key order wrong");
        prevKey = n.key;
        if ((n.left && (nodes[n.left].parent != x || nodes[n.left].key >= n.key)) ||
            (n.right && (nodes[n.right].parent != x || nodes[n.right].key <= n.key)))
            return fail("bucket index links wrong");
        if (n.parent ? Priority(nodes[n.parent].key) < Priority(n.key) : m_root[k] != x)
            return fail("bucket index order of priority wrong");
        if (n.max != std::max({n.units, nodes[n.left].max, nodes[n.right].max}))
            return fail("bucket index size wrong");
        u32 depth = 0;
        for (u32 y = x; nodes[y].parent; y = nodes[y].parent)
            if (++depth > count + 64)
                return fail("bucket index cycle");
    }
    if (!m_bucket[k] && m_root[k])
        return fail("bucket index not empty");
    return true;
}

u32 VoskHeap::TakeLarge(u32 n)
{
    u32 k = BucketOf(n);
    if (m_bucketMask & (1u << k)) {
        // First fit within the bucket of n: it may hold smaller blocks.
        if (m_indexOn) {
            if (u32 b = IndexFirstFit(k, n)) {
                Unlink(m_base, b, W(b) & kUnitsMask);
                return b;
            }
        } else {
            for (u32 b = m_bucket[k]; b; b = W(b + 4)) {
                u32 units = W(b) & kUnitsMask;
                if (units >= n) {
                    Unlink(m_base, b, units);
                    return b;
                }
            }
        }
    }
    // Every block of a higher bucket is large enough: take the first.
    u32 higher = k + 1 < kBuckets ? m_bucketMask & ~((2u << k) - 1) : 0;
    if (higher) {
        u32 b = m_bucket[__builtin_ctz(higher)];
        Unlink(m_base, b, W(b) & kUnitsMask);
        return b;
    }
    return Grow(n);
}

u32 VoskHeap::Grow(u32 n)
{
    if (!m_base)
        return 0;
    // A chunk of 16 * n + 32 bytes holds one block of n units behind its header.
    const u64 minimum = u64(n) * 16 + 32;
    u64 request = RoundUp(m_growth, 16);
    if (request < minimum)
        request = minimum;
    if (m_maxTotal) {
        if (m_chunkBytes >= m_maxTotal)
            return 0;
        u64 room = (u64(m_maxTotal) - m_chunkBytes) & ~u64(15);
        if (room < minimum)
            return 0;
        if (request > room)
            request = room;
    }
    if (request > kMaxChunk)
        request = kMaxChunk;
    for (;;) {
        u64 end = m_top + request;
        bool ok = end <= m_reserved;
        if (ok && end > m_committed) {
            u64 commit = RoundUp(end, PageSize());
            if (commit > m_reserved)
                commit = m_reserved;
            ok = PlatformCommitMemory(m_base + m_committed, commit - m_committed);
            if (ok)
                m_committed = commit;
        }
        if (ok)
            break;
        if (request == minimum)
            return 0;
        request = request / 2 < minimum ? minimum : RoundUp(request / 2, 16);
    }
    u32 c = static_cast<u32>(m_top);
    u32 b = c + kFirstBlockOffset;
    u32 units = static_cast<u32>((request - kFirstBlockOffset) / 16);
    W(c + kChunkSize) = static_cast<u32>(request);
    W(c + kChunkNext) = m_firstChunk;
    W(c + kChunkFirst) = b;
    W(c + kChunkOwns) = 1;
    W(b) = units | kFirst | kLast;
    W(b + units * 16 - 4) = b;
    PlatformPoisonMemory(m_base + c, request);
    m_firstChunk = c;
    m_top += request;
    m_chunkBytes += request;
    return b;
}

void VoskHeap::SplitTail(u32 b, u32 n)
{
    u32 h = W(b);
    u32 units = h & kUnitsMask;
    if (units <= n)
        return;
    u32 t = b + n * 16;
    W(t) = (units - n) | (h & kLast);
    W(b) = (h & ~(kUnitsMask | kLast)) | n;
    Release(t);
}

void* VoskHeap::TakeAlignedUnits(u32 n, u32 alignment, u32 heapId)
{
    if (alignment <= 16)
        return TakeUnits(n, heapId);
    u64 au = alignment / 16;
    u64 total = u64(n) + 2 * au + 1;
    if (total > kMaxUnits)
        return nullptr;
    void* user = TakeUnits(static_cast<u32>(total), heapId);
    if (!user)
        return nullptr;
    u32 b = Offset(user) - 4;
    u32 mis = static_cast<u32>(reinterpret_cast<std::uintptr_t>(user) % alignment);
    if (mis) {
        // Give back the leading units so the user pointer lands on the boundary.
        u32 lead = (alignment - mis) / 16;
        u32 h = W(b);
        u32 r = b + lead * 16;
        W(r) = ((h & kUnitsMask) - lead) | (h & kLast) | kUsed | (heapId << kIdShift);
        W(b) = lead | (h & (kFirst | kPrevFree)) | kUsed | (heapId << kIdShift);
        Release(b);
        b = r;
    }
    SplitTail(b, n);
    return m_base + b + 4;
}

// ---- Bulk frees --------------------------------------------------------------

void VoskHeap::NoteBulkFree(u32 b)
{
    if (m_bulkCount == m_bulkCapacity) {
        // The list lives on the C runtime: growing it must not free or take
        // blocks of this heap. Without room the block is released at once.
        u32 capacity = m_bulkCapacity ? m_bulkCapacity * 2 : 4096;
        auto* grown = static_cast<u32*>(std::realloc(m_bulk, std::size_t(capacity) * sizeof(u32)));
        if (!grown) {
            Release(b);
            return;
        }
        m_bulk = grown;
        m_bulkCapacity = capacity;
    }
    m_bulk[m_bulkCount++] = b;
    PlatformPoisonMemory(m_base + b + 4, (W(b) & kUnitsMask) * 16 - 4);
}

bool VoskHeap::EndBulkFree()
{
    if (m_bulkDepth == 0 || --m_bulkDepth != 0)
        return true;
    return ReleaseBulk();
}

namespace {

// Sorts block offsets (16-byte steps) ascending: a radix sort by 11-bit digits
// of the unit number, skipping digits all offsets share; std::sort when no
// scratch array can be had.
void SortOffsets(u32* offsets, u32 n)
{
    constexpr u32 kDigitBits = 11;
    constexpr u32 kDigits = 1u << kDigitBits;
    u32* scratch = n > 64 ? static_cast<u32*>(std::malloc(std::size_t(n) * sizeof(u32))) : nullptr;
    if (!scratch) {
        std::sort(offsets, offsets + n);
        return;
    }
    u32* from = offsets;
    u32* to = scratch;
    u32 count[kDigits];
    for (u32 shift = 4; shift < 32; shift += kDigitBits) {
        std::memset(count, 0, sizeof(count));
        for (u32 i = 0; i < n; ++i)
            ++count[(from[i] >> shift) & (kDigits - 1)];
        if (count[(from[0] >> shift) & (kDigits - 1)] == n)
            continue; // every offset has this digit
        u32 sum = 0;
        for (u32& c : count) {
            u32 here = c;
            c = sum;
            sum += here;
        }
        for (u32 i = 0; i < n; ++i)
            to[count[(from[i] >> shift) & (kDigits - 1)]++] = from[i];
        std::swap(from, to);
    }
    if (from != offsets)
        std::memcpy(offsets, from, std::size_t(n) * sizeof(u32));
    std::free(scratch);
}

} // namespace

bool VoskHeap::ReleaseBulk()
{
    u32 n = m_bulkCount;
    m_bulkCount = 0;
    if (!n)
        return true;
    SortOffsets(m_bulk, n);
    // A block noted twice (freed twice) is released once.
    const u32 noted = n;
    n = static_cast<u32>(std::unique(m_bulk, m_bulk + n) - m_bulk);
    char* const base = m_base;
    for (u32 i = 0; i < n;) {
        const u32 b = m_bulk[i++];
        const u32 h = At(base, b);
        u32 units = h & kUnitsMask;
        u32 last = h & kLast;
        // The noted blocks that follow this one without a gap join it, within
        // its chunk and the largest block size.
        while (i < n && !last) {
            const u32 c = m_bulk[i];
            const u32 hc = At(base, c);
            const u32 cu = hc & kUnitsMask;
            if (c != b + units * 16 || units + cu > kMaxUnits)
                break;
            // A joined block's header ends up inside the free block: a later
            // free of its pointer is caught by the used bit.
            At(base, c) = hc & ~kUsed;
            units += cu;
            last = hc & kLast;
            ++i;
        }
        ReleaseInline(b, (h & ~(kUnitsMask | kLast)) | units | last);
    }
    return n == noted;
}

void* VoskHeap::PoolTakeSlow(u32 words, u32 heapId)
{
    for (int attempt = 0; attempt < 2; ++attempt) {
        if (u32 p = m_poolHeads[words]) {
            m_poolHeads[words] = W(p);
            ++m_poolLive;
            PlatformUnpoisonMemory(m_base + p, words * 4);
            return m_base + p;
        }
        if (u32 p = PoolCarve(words)) {
            ++m_poolLive;
            PlatformUnpoisonMemory(m_base + p, words * 4);
            return m_base + p;
        }
        if (attempt == 0 && !PoolRefill(heapId))
            return nullptr;
    }
    return nullptr;
}

u32 VoskHeap::PoolCarve(u32 w)
{
    if (m_poolWordsLeft < w)
        return 0;
    // Pieces start on 16-byte boundaries, so each is aligned as far as its size allows.
    while ((m_poolCarve & 15) && m_poolWordsLeft) {
        W(m_poolCarve) = m_poolHeads[1];
        m_poolHeads[1] = m_poolCarve;
        m_poolCarve += 4;
        --m_poolWordsLeft;
    }
    if (m_poolWordsLeft < w)
        return 0;
    u32 p = m_poolCarve;
    m_poolCarve += w * 4;
    m_poolWordsLeft -= w;
    for (int i = 0; i < 3 && m_poolWordsLeft >= w; ++i) {
        W(m_poolCarve) = m_poolHeads[w];
        m_poolHeads[w] = m_poolCarve;
        m_poolCarve += w * 4;
        m_poolWordsLeft -= w;
    }
    return p;
}

bool VoskHeap::PoolRefill(u32 heapId)
{
    while (m_poolWordsLeft) {
        W(m_poolCarve) = m_poolHeads[1];
        m_poolHeads[1] = m_poolCarve;
        m_poolCarve += 4;
        --m_poolWordsLeft;
    }
    void* page = TakeUnits(UnitsForSize(m_poolPageSize), heapId);
    if (!page)
        return false;
    u32 pg = Offset(page);
    // The page's words are the pool's own until pieces are handed out.
    PlatformPoisonMemory(page, UsableSize(page));
    W(pg) = m_poolFirstPage;
    W(pg + 4) = heapId;
    W(pg + 8) = m_serial;
    m_poolFirstPage = pg;
    m_poolCarve = pg + kPageWords * 4;
    m_poolWordsLeft = (m_poolPageSize - kPageWords * 4) / 4;
    return true;
}

void VoskHeap::ReleasePoolPages()
{
    for (u32 pg = m_poolFirstPage; pg;) {
        u32 next = W(pg);
        Release(pg - 4);
        pg = next;
    }
    m_poolFirstPage = 0;
    for (u32& head : m_poolHeads)
        head = 0;
    m_poolCarve = 0;
    m_poolWordsLeft = 0;
}

bool VoskHeap::FindUsed(u32 chunk, u32 b, u32 heapId, VoskHeapBlockInfo* info) const
{
    while (chunk) {
        while (b) {
            u32 h = W(b);
            u32 units = h & kUnitsMask;
            if ((h & kUsed) && (h >> kIdShift) == heapId) {
                info->user = m_base + b + 4;
                info->usableSize = units * 16 - 4;
                info->block = m_base + b;
                info->blockSize = units * 16;
                info->reserved = 0;
                info->file = "";
                info->line = 0;
                info->chunk = m_base + chunk;
                return true;
            }
            b = (h & kLast) ? 0 : b + units * 16;
        }
        chunk = W(chunk + kChunkNext);
        b = chunk ? W(chunk + kChunkFirst) : 0;
    }
    return false;
}

bool VoskHeap::WalkFirst(u32 heapId, VoskHeapBlockInfo* info) const
{
    if (!info || !m_firstChunk)
        return false;
    return FindUsed(m_firstChunk, W(m_firstChunk + kChunkFirst), heapId, info);
}

bool VoskHeap::WalkNext(u32 heapId, VoskHeapBlockInfo* info) const
{
    if (!info || !info->chunk || !info->block)
        return false;
    u32 chunk = Offset(info->chunk);
    u32 b = Offset(info->block);
    u32 h = W(b);
    if (h & kLast) {
        chunk = W(chunk + kChunkNext);
        b = chunk ? W(chunk + kChunkFirst) : 0;
    } else {
        b += (h & kUnitsMask) * 16;
    }
    return FindUsed(chunk, b, heapId, info);
}

bool VoskHeap::Verify(VoskHeapStats* stats, char* why, std::size_t whyLen) const
{
    VoskHeapStats s;
    auto fail = [&](const char* what, u32 where) {
        if (why && whyLen)
            std::snprintf(why, whyLen, "%s (offset %u)", what, where);
        if (stats)
            *stats = s;
        return false;
    };
    auto plausible = [&](u32 b) { return b >= kFirstBlockOffset && b < m_top && (b & 15) == 12; };

    u64 chunkLimit = m_top / 32 + 1;
    for (u32 c = m_firstChunk; c; c = W(c + kChunkNext)) {
        if (++s.chunks > chunkLimit || c >= m_top || (c & 15))
            return fail("chunk list broken", c);
        u32 size = W(c + kChunkSize);
        s.chunkBytes += size;
        u32 first = W(c + kChunkFirst);
        if (first != c + kFirstBlockOffset)
            return fail("chunk's first block misplaced", c);
        u32 end = c + size;
        bool prevFree = false;
        u32 prevUnits = 0;
        for (u32 b = first;;) {
            u32 h = W(b);
            u32 units = h & kUnitsMask;
            if (!units || u64(b) + u64(units) * 16 > end)
                return fail("block size out of its chunk", b);
            if (bool(h & kFirst) != (b == first))
                return fail("first flag wrong", b);
            if (bool(h & kPrevFree) != prevFree)
                return fail("preceding-free flag wrong", b);
            bool last = end - (b + units * 16) < 16;
            if (bool(h & kLast) != last)
                return fail("last flag wrong", b);
            bool used = h & kUsed;
            if (used) {
                ++s.usedBlocks;
                s.usedBytes += units * 16;
            } else {
                if (W(b + units * 16 - 4) != b)
                    return fail("end tag wrong", b);
                if (prevFree && prevUnits + units <= kMaxUnits)
                    return fail("two free blocks side by side", b);
                ++s.freeBlocks;
                s.freeBytes += units * 16;
            }
            prevFree = !used;
            prevUnits = units;
            if (last)
                break;
            b += units * 16;
        }
    }
    if (s.chunkBytes != m_chunkBytes)
        return fail("chunk byte total wrong", 0);

    u32 listed = 0;
    auto checkList = [&](u32 head, u32 lo, u32 hi, const char*& err, u32& where) {
        u32 prev = 0;
        for (u32 b = head; b; b = W(b + 4)) {
            where = b;
            if (!plausible(b) || ++listed > s.freeBlocks) {
                err = "free list broken";
                return false;
            }
            u32 h = W(b);
            u32 units = h & kUnitsMask;
            if (h & kUsed) {
                err = "used block in a free list";
                return false;
            }
            if (units < lo || units > hi) {
                err = "block in the wrong free list";
                return false;
            }
            if (W(b + 8) != prev) {
                err = "free list back link wrong";
                return false;
            }
            prev = b;
        }
        return true;
    };
    const char* err = nullptr;
    u32 where = 0;
    for (u32 i = 0; i < kExactLists; ++i) {
        if (bool(m_exact[i]) != bool(m_exactMask & (1u << i)))
            return fail("exact list mask wrong", i);
        if (!checkList(m_exact[i], i + 1, i + 1, err, where))
            return fail(err, where);
    }
    for (u32 k = 0; k < kBuckets; ++k) {
        if (bool(m_bucket[k]) != bool(m_bucketMask & (1u << k)))
            return fail("bucket mask wrong", k);
        u32 lo = k == 0 ? kExactLists + 1 : 16u << k;
        u32 hi = k + 1 < kBuckets ? (16u << (k + 1)) - 1 : kMaxUnits;
        if (!checkList(m_bucket[k], lo, hi, err, where) || !IndexCheck(k, err, where))
            return fail(err, where);
    }
    if (listed != s.freeBlocks)
        return fail("free block missing from the lists", listed);

    for (u32 pg = m_poolFirstPage; pg; pg = W(pg)) {
        if (!plausible(pg - 4) || ++s.poolPages > s.usedBlocks)
            return fail("pool page list broken", pg);
        if (!(W(pg - 4) & kUsed))
            return fail("pool page not a used block", pg);
    }
    s.poolLive = m_poolLive;
    if (m_poolLive && !s.poolPages)
        return fail("live pool pieces without pages", m_poolLive);
    if (stats)
        *stats = s;
    return true;
}
