// The heap on its own: block sizes, growth, the maximum total, merging, the
// small-block pool, aligned blocks and the walk.
#include "foundation/VoskHeap.h"

#include "platform/system/PlatformMemory.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <numeric>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace {

std::string Check(const VoskHeap& heap, VoskHeapStats* stats = nullptr)
{
    char why[160] = "";
    return heap.Verify(stats, why, sizeof(why)) ? std::string() : std::string(why);
}

std::uintptr_t Addr(const void* p) { return reinterpret_cast<std::uintptr_t>(p); }

// One line of the process's memory map: an address range and its access.
struct Mapping {
    std::uintptr_t start;
    std::uintptr_t end;
    std::string access;
};

std::vector<Mapping> ReadMemoryMap()
{
    std::vector<Mapping> map;
    std::ifstream in("/proc/self/maps");
    std::string range, access, rest;
    while (in >> range >> access && std::getline(in, rest)) {
        const std::size_t dash = range.find('-');
        map.push_back({std::stoull(range.substr(0, dash), nullptr, 16),
                       std::stoull(range.substr(dash + 1), nullptr, 16), access.substr(0, 3)});
    }
    return map;
}

// Fills the small gaps of the address space with single reserved pages, top
// down as new mappings are placed, until pages come one below the other: what
// is reserved next then lies right below what was reserved before it.
class AddressGapFiller {
public:
    AddressGapFiller()
    {
        std::size_t run = 0;
        for (int i = 0; i < 20000 && run < 64; ++i) {
            void* page = PlatformReserveMemory(4096);
            if (!page)
                break;
            run = !m_pages.empty() && Addr(page) + 4096 == Addr(m_pages.back()) ? run + 1 : 0;
            m_pages.push_back(page);
        }
    }
    ~AddressGapFiller()
    {
        for (void* page : m_pages)
            PlatformReleaseMemory(page, 4096);
    }
    AddressGapFiller(const AddressGapFiller&) = delete;
    AddressGapFiller& operator=(const AddressGapFiller&) = delete;

private:
    std::vector<void*> m_pages;
};

} // namespace

// A small heap reserves less room for its index nodes than one commit step.
// Its index nodes are reserved right below its range: making the heap commits
// nothing of that range, and leaves every page mapped before as it was (a
// neighbour's code must stay executable).
TEST(VoskHeapTest, ASmallHeapCommitsNoPagesPastItsReservations)
{
    AddressGapFiller filler;
    const std::vector<Mapping> before = ReadMemoryMap();
    ASSERT_FALSE(before.empty()) << "no memory map to read";
    VoskHeap heap(64 * 1024, 16 * 1024);
    ASSERT_TRUE(heap.IsValid());
    const std::vector<Mapping> after = ReadMemoryMap();
    // Reserved ranges ("---") of other allocators may be committed meanwhile;
    // pages in use keep their access.
    for (const Mapping& old : before) {
        if (old.access == "---")
            continue;
        for (const Mapping& now : after) {
            if (now.start < old.end && old.start < now.end) {
                EXPECT_EQ(now.access, old.access)
                    << std::hex << "pages at " << std::max(old.start, now.start);
            }
        }
    }
    for (const Mapping& now : after) {
        if (now.access != "---") {
            EXPECT_FALSE(heap.Contains(reinterpret_cast<const void*>(now.start)) ||
                         heap.Contains(reinterpret_cast<const void*>(now.end - 1)))
                << std::hex << "heap pages " << now.start << "-" << now.end << " committed before any chunk";
        }
    }
    void* block = heap.TakeUnits(VoskHeap::UnitsForSize(100), 1);
    EXPECT_NE(block, nullptr);
    EXPECT_EQ(Check(heap), "");
}

TEST(VoskHeapTest, UnitsCoverTheHeaderWord)
{
    struct {
        std::uint64_t size;
        std::uint32_t units;
    } cases[] = {{1, 1},         {12, 1},           {13, 2},
                 {28, 2},        {29, 3},           {60, 4},
                 {61, 5},        {76, 5},           {134217708, 8388607},
                 {134217709, 0}, {0xFFFFFFFFull, 0}};
    for (auto c : cases)
        EXPECT_EQ(VoskHeap::UnitsForSize(c.size), c.units) << c.size;
}

TEST(VoskHeapTest, BlocksAreAlignedAndSizedInUnits)
{
    VoskHeap heap(0, 65536);
    ASSERT_TRUE(heap.IsValid());
    void* a = heap.TakeUnits(1, 3);
    void* b = heap.TakeUnits(2, 3);
    ASSERT_TRUE(a && b);
    EXPECT_EQ(Addr(a) % 16, 0u);
    EXPECT_EQ(Addr(b) % 16, 0u);
    EXPECT_EQ(VoskHeap::UsableSize(a), 12u);
    EXPECT_EQ(VoskHeap::UsableSize(b), 28u);
    EXPECT_EQ(VoskHeap::Header(a) >> VoskHeapBits::kIdShift, 3u);
    EXPECT_EQ(Addr(b) - Addr(a), 16u); // cut one after the other from the chunk
    std::memset(a, 0xAB, 12);
    std::memset(b, 0xCD, 28);
    EXPECT_EQ(Check(heap), "");
    heap.FreeUser(a);
    heap.FreeUser(b);
    VoskHeapStats s;
    EXPECT_EQ(Check(heap, &s), "");
    EXPECT_EQ(s.freeBlocks, 1u);
    EXPECT_EQ(s.usedBlocks, 0u);
}

TEST(VoskHeapTest, FreeingAChunkInAnyOrderLeavesOneFreeBlock)
{
    VoskHeap heap(0, 1 << 20);
    std::mt19937 rng(7);
    for (int round = 0; round < 20; ++round) {
        std::vector<void*> blocks;
        for (int i = 0; i < 60; ++i)
            blocks.push_back(heap.TakeUnits(1 + rng() % 40, 0));
        std::shuffle(blocks.begin(), blocks.end(), rng);
        for (void* p : blocks)
            heap.FreeUser(p);
        VoskHeapStats s;
        ASSERT_EQ(Check(heap, &s), "");
        EXPECT_EQ(s.chunks, 1u);
        EXPECT_EQ(s.freeBlocks, 1u);
        EXPECT_EQ(s.freeBytes + 32, s.chunkBytes);
    }
}

TEST(VoskHeapTest, GrowsByTheGrowthSizeAndKeepsTheRestFree)
{
    VoskHeap heap(0, 4000000);
    void* first = heap.TakeUnits(240000, 0);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(heap.ChunkBytes(), 4000000u);
    // Larger than the rest of the first chunk: a second chunk of the growth size.
    void* second = heap.TakeUnits(20000, 0);
    ASSERT_NE(second, nullptr);
    VoskHeapStats s;
    ASSERT_EQ(Check(heap, &s), "");
    EXPECT_EQ(s.chunks, 2u);
    EXPECT_EQ(s.chunkBytes, 8000000u);
    EXPECT_EQ(s.usedBlocks, 2u);
    EXPECT_EQ(s.freeBlocks, 2u);
    // A request above the growth size gets a chunk of its own size.
    void* big = heap.TakeUnits(400000, 0);
    ASSERT_NE(big, nullptr);
    EXPECT_EQ(heap.ChunkBytes(), 8000000u + 400000u * 16 + 32);
    heap.FreeUser(first);
    heap.FreeUser(second);
    heap.FreeUser(big);
    ASSERT_EQ(Check(heap, &s), "");
    EXPECT_EQ(s.freeBlocks, 3u);
}

TEST(VoskHeapTest, MaximumTotalRefusesWhatNoLongerFits)
{
    VoskHeap heap(65536, 16384);
    EXPECT_EQ(heap.TakeUnits(VoskHeap::UnitsForSize(70000), 0), nullptr);
    void* a = heap.TakeUnits(VoskHeap::UnitsForSize(40000), 0);
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(heap.TakeUnits(VoskHeap::UnitsForSize(30000), 0), nullptr);
    std::vector<void*> small;
    for (int i = 0; i < 100; ++i) {
        void* p = heap.TakeUnits(VoskHeap::UnitsForSize(100), 0);
        ASSERT_NE(p, nullptr) << i;
        small.push_back(p);
    }
    EXPECT_LE(heap.ChunkBytes(), 65536u);
    EXPECT_EQ(Check(heap), "");
    for (void* p : small)
        heap.FreeUser(p);
    heap.FreeUser(a);
    VoskHeapStats s;
    EXPECT_EQ(Check(heap, &s), "");
    EXPECT_EQ(s.freeBlocks, s.chunks);
}

TEST(VoskHeapTest, AlignedBlocksGiveBackTheirSlack)
{
    VoskHeap heap(0, 1 << 20);
    std::vector<void*> blocks;
    for (std::uint32_t align : {32u, 48u, 64u, 128u, 4096u, 8192u}) {
        for (std::uint32_t units : {1u, 7u, 30u, 300u}) {
            void* keep = heap.TakeUnits(1 + units % 5, 0); // shifts the next block
            void* p = heap.TakeAlignedUnits(units, align, 0);
            ASSERT_NE(p, nullptr);
            EXPECT_EQ(Addr(p) % align, 0u) << align;
            EXPECT_EQ(VoskHeap::UsableSize(p), units * 16 - 4);
            std::memset(p, 0x5A, units * 16 - 4);
            blocks.push_back(keep);
            blocks.push_back(p);
            ASSERT_EQ(Check(heap), "");
        }
    }
    for (void* p : blocks)
        heap.FreeUser(p);
    VoskHeapStats s;
    EXPECT_EQ(Check(heap, &s), "");
    EXPECT_EQ(s.freeBlocks, s.chunks);
}

TEST(VoskHeapTest, PoolCarvesAlignedPiecesAndReturnsItsPagesWhenEmpty)
{
    VoskHeap heap(0, 1 << 20, 512);
    std::vector<std::pair<void*, std::uint32_t>> pieces;
    for (int round = 0; round < 30; ++round) {
        for (std::uint32_t words = 1; words <= 16; ++words) {
            void* p = heap.PoolTake(words, 2);
            ASSERT_NE(p, nullptr);
            std::uintptr_t bytes = words * 4;
            std::uintptr_t natural = std::min<std::uintptr_t>(bytes & -bytes, 16);
            EXPECT_EQ(Addr(p) % natural, 0u) << words;
            std::memset(p, int(words), bytes);
            pieces.emplace_back(p, words);
        }
    }
    VoskHeapStats s;
    ASSERT_EQ(Check(heap, &s), "");
    EXPECT_GT(s.poolPages, 1u); // 512-byte pages fill quickly
    EXPECT_EQ(s.poolLive, pieces.size());
    for (auto [p, words] : pieces) {
        const auto* b = static_cast<const unsigned char*>(p);
        const auto fill = words;
        EXPECT_TRUE(std::all_of(b, b + fill * 4, [fill](unsigned char c) { return c == fill; }));
    }
    std::shuffle(pieces.begin(), pieces.end(), std::mt19937(3));
    for (auto [p, words] : pieces)
        heap.PoolGive(p, words);
    ASSERT_EQ(Check(heap, &s), "");
    EXPECT_EQ(s.poolPages, 0u);
    EXPECT_EQ(s.usedBlocks, 0u);
    EXPECT_EQ(s.freeBlocks, s.chunks);
}

// Blocks freed in a bulk free stay taken until its end, which gives each run of
// neighbours back as one block: the heap ends as sound as after single frees,
// and a block freed twice is released once and reported.
TEST(VoskHeapTest, BulkFreeReleasesRunsOfNeighboursAtItsEnd)
{
    VoskHeap heap(0, 1 << 20);
    std::mt19937 rng(11);
    for (int round = 0; round < 10; ++round) {
        std::vector<void*> blocks;
        for (int i = 0; i < 80; ++i) // exact-list and bucket sizes
            blocks.push_back(heap.TakeUnits(1 + rng() % 60, 0));
        // Every fifth block stays: the freed ones form runs between them.
        std::vector<void*> kept, freed;
        for (std::size_t i = 0; i < blocks.size(); ++i)
            (i % 5 == 4 ? kept : freed).push_back(blocks[i]);
        VoskHeapStats before;
        ASSERT_EQ(Check(heap, &before), "");
        std::shuffle(freed.begin(), freed.end(), rng);
        heap.BeginBulkFree();
        heap.BeginBulkFree(); // nested: the outer end releases
        for (void* p : freed)
            heap.FreeUser(p);
        EXPECT_TRUE(heap.EndBulkFree());
        VoskHeapStats during;
        ASSERT_EQ(Check(heap, &during), "");
        EXPECT_EQ(during.usedBlocks, before.usedBlocks);
        void* fresh = heap.TakeUnits(3, 0);
        EXPECT_TRUE(std::find(freed.begin(), freed.end(), fresh) == freed.end());
        EXPECT_TRUE(heap.EndBulkFree());
        EXPECT_FALSE(heap.InBulkFree());
        VoskHeapStats after;
        ASSERT_EQ(Check(heap, &after), "");
        EXPECT_EQ(after.usedBlocks, kept.size() + 1);
        EXPECT_LE(after.freeBlocks, kept.size() + 2);
        heap.FreeUser(fresh);
        for (void* p : kept)
            heap.FreeUser(p);
        ASSERT_EQ(Check(heap, &after), "");
        EXPECT_EQ(after.usedBlocks, 0u);
        EXPECT_EQ(after.freeBlocks, after.chunks);
    }
    void* a = heap.TakeUnits(30, 0);
    void* b = heap.TakeUnits(2, 0);
    void* c = heap.TakeUnits(5, 0);
    heap.BeginBulkFree();
    heap.FreeUser(b);
    heap.FreeUser(a);
    heap.FreeUser(b);
    EXPECT_FALSE(heap.EndBulkFree());
    heap.FreeUser(c);
    VoskHeapStats s;
    ASSERT_EQ(Check(heap, &s), "");
    EXPECT_EQ(s.usedBlocks, 0u);
    EXPECT_EQ(s.freeBlocks, s.chunks);
}

TEST(VoskHeapTest, WalkListsTheUsedBlocksOfOneHeapId)
{
    VoskHeap heap(0, 4096);
    void* piece = heap.PoolTake(3, 5); // its page is listed, the piece is not
    void* mine1 = heap.TakeUnits(2, 5);
    void* other = heap.TakeUnits(2, 6);
    void* mine2 = heap.TakeUnits(1000, 5); // in a newer chunk
    ASSERT_TRUE(mine1 && other && mine2 && piece);
    std::vector<void*> seen;
    VoskHeapBlockInfo info;
    for (bool more = heap.WalkFirst(5, &info); more; more = heap.WalkNext(5, &info)) {
        EXPECT_EQ(info.usableSize + 4, info.blockSize);
        EXPECT_EQ(static_cast<char*>(info.user) - 4, info.block);
        EXPECT_STREQ(info.file, "");
        seen.push_back(info.user);
    }
    ASSERT_EQ(seen.size(), 3u);
    EXPECT_EQ(seen[0], mine2); // newest chunk first
    EXPECT_EQ(seen[1], mine1);
    EXPECT_LT(Addr(seen[2]), Addr(piece));
    EXPECT_FALSE(heap.WalkFirst(9, &info));
}

TEST(VoskHeapTest, CheckerCatchesABrokenEndTagAndHeader)
{
    VoskHeap heap(0, 65536);
    void* a = heap.TakeUnits(4, 0);
    void* b = heap.TakeUnits(4, 0);
    heap.FreeUser(a);
    ASSERT_EQ(Check(heap), "");
    auto* words = static_cast<std::uint32_t*>(a);
    std::uint32_t tag = words[14]; // last word of the freed 4-unit block
    words[14] = 0;
    EXPECT_NE(Check(heap), "");
    words[14] = tag;
    ASSERT_EQ(Check(heap), "");
    std::uint32_t header = static_cast<std::uint32_t*>(b)[-1];
    static_cast<std::uint32_t*>(b)[-1] = header & ~VoskHeapBits::kPrevFree;
    EXPECT_NE(Check(heap), "");
    static_cast<std::uint32_t*>(b)[-1] = header;
    EXPECT_EQ(Check(heap), "");
}

#if defined(KORVU_ADDRESS_SANITIZER)
// Address-sanitizer builds: touching a freed block, a given-back pool piece or
// the heap's own words stops the program, as touching freed C runtime memory does.
TEST(VoskHeapTest, FreedBlocksAndPiecesArePoisoned)
{
    struct Case {
        const char* what;
        void (*run)();
    } cases[] = {
        {"freed block",
         [] {
             VoskHeap heap(0, 65536);
             auto* p = static_cast<volatile char*>(heap.TakeUnits(4, 0));
             heap.TakeUnits(4, 0);
             heap.FreeUser(const_cast<char*>(p));
             p[20] = 1;
         }},
        {"block freed in a bulk free",
         [] {
             VoskHeap heap(0, 65536);
             auto* p = static_cast<volatile char*>(heap.TakeUnits(4, 0));
             heap.BeginBulkFree();
             heap.FreeUser(const_cast<char*>(p));
             p[20] = 1;
         }},
        {"given-back pool piece",
         [] {
             VoskHeap heap(0, 65536);
             auto* p = static_cast<volatile char*>(heap.PoolTake(4, 0));
             heap.PoolTake(4, 0);
             heap.PoolGive(const_cast<char*>(p), 4);
             p[8] = 1;
         }},
        {"chunk not yet handed out",
         [] {
             VoskHeap heap(0, 65536);
             auto* p = static_cast<volatile char*>(heap.TakeUnits(4, 0));
             p[64 + 200] = 1;
         }},
    };
    for (const Case& c : cases)
        EXPECT_DEATH(c.run(), "use-after-poison") << c.what;
    // What is taken is touchable, to its last usable byte.
    VoskHeap heap(0, 65536);
    for (std::uint32_t units : {1u, 4u, 30u, 300u}) {
        auto* p = static_cast<char*>(heap.TakeUnits(units, 0));
        std::memset(p, 1, VoskHeap::UsableSize(p));
    }
    auto* piece = static_cast<char*>(heap.PoolTake(16, 0));
    std::memset(piece, 1, 64);
}
#endif
