// Blocks of the main thread's heaps freed on other threads: handed over by
// address while the main thread keeps working next to them, freed by the main
// thread, and never left behind when their handle and heap go away.
#include "foundation/VoskMem.h"

#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <thread>
#include <vector>

#include "HeapTestSupport.h"
#include "foundation/VoskAllocator.h"

using namespace VoskMem;

namespace {
struct Handed {
    void* p;
    std::uint32_t size;
    bool sized;
};

// Fills blocks, whose room was made under the default allocator beforehand.
void TakeMix(std::vector<Handed>& blocks, int count)
{
    for (int i = 0; i < count; ++i) {
        bool sized = i % 3 == 0;
        std::uint32_t size = sized ? 1 + i % 64 : 20 + (i * 97) % 5000;
        void* p = sized ? AllocSized(size) : Alloc(size);
        std::memset(p, 0x5A, size);
        blocks.push_back({p, size, sized});
    }
}

void FreeAll(const std::vector<Handed>& blocks, std::size_t from, std::size_t step)
{
    for (std::size_t i = from; i < blocks.size(); i += step) {
        if (blocks[i].sized)
            FreeSized(blocks[i].p, blocks[i].size);
        else
            Free(blocks[i].p);
    }
}
} // namespace

// A worker frees every other block while the main thread frees the rest, so
// neighbours change state on both sides of the handed-over blocks.
TEST(VoskMemHandOverTest, BlocksFreedOnOtherThreadsReturnToTheirHeap)
{
    OwnHeap own;
    std::vector<Handed> blocks;
    blocks.reserve(3000);
    {
        CAllocatorScope scope(own.Allocator());
        TakeMix(blocks, 3000);
    }
    std::thread worker([&] { FreeAll(blocks, 0, 2); });
    {
        CAllocatorScope scope(own.Allocator());
        FreeAll(blocks, 1, 2);
    }
    worker.join();
    FlushDeferredFrees();
    VoskHeapStats stats;
    EXPECT_EQ(own.Check(&stats), "");
    EXPECT_EQ(stats.usedBlocks, 0u);
    EXPECT_EQ(stats.poolLive, 0u);
}

// Frees handed over for a heap whose handle is destroyed before the main
// thread got round to them must not be applied to its released memory later.
TEST(VoskMemHandOverTest, HandedOverFreesDoNotOutliveTheirHeap)
{
    for (int round = 0; round < 3; ++round) {
        auto* own = new OwnHeap;
        std::vector<Handed> blocks;
        blocks.reserve(500);
        {
            CAllocatorScope scope(own->Allocator());
            TakeMix(blocks, 500);
        }
        std::thread([&] { FreeAll(blocks, 0, 1); }).join();
        delete own;
        // The main thread's next allocations drain whatever is still handed over.
        void* p = Alloc(100);
        ASSERT_NE(p, nullptr);
        Free(p);
        FlushDeferredFrees();
    }
    char why[160] = "";
    VoskHeap* heap = CHeapRegistry::Get()->DefaultHeap();
    EXPECT_TRUE(!heap || heap->Verify(nullptr, why, sizeof(why))) << why;
}

// Blocks a worker takes come from the C runtime: they may be freed on the
// worker, on another worker or on the main thread, sized pieces too, and carry
// the usable size their header tells.
TEST(VoskMemHandOverTest, WorkerBlocksAreFreedOnAnyThread)
{
    std::vector<Handed> blocks;
    blocks.reserve(900);
    std::thread([&] {
        TakeMix(blocks, 900);
        std::uint32_t real = 0;
        void* piece = AllocSizedEx(13, &real);
        EXPECT_EQ(real, 16u);
        FreeSized(piece, real);
        for (const Handed& b : blocks) {
            if (!b.sized) {
                EXPECT_GE(VoskHeap::UsableSize(b.p), b.size);
            }
        }
        FreeAll(blocks, 0, 3);
    }).join();
    std::thread([&] { FreeAll(blocks, 1, 3); }).join();
    FreeAll(blocks, 2, 3);
    FlushDeferredFrees();
}

// The table of heap ranges that lets other threads free C runtime blocks at
// once names a heap's range only while the heap lives.
TEST(VoskMemHandOverTest, HeapRangesLastAsLongAsTheirHeap)
{
    char* inside = nullptr;
    {
        VoskHeap heap(0, 1 << 16);
        ASSERT_TRUE(heap.IsValid());
        inside = static_cast<char*>(heap.TakeUnits(4, 1));
        ASSERT_NE(inside, nullptr);
        EXPECT_TRUE(VoskHeap::MaybeInAnyHeap(inside));
    }
    void* outside = std::malloc(64);
    EXPECT_FALSE(VoskHeap::MaybeInAnyHeap(outside));
    EXPECT_FALSE(VoskHeap::MaybeInAnyHeap(inside));
    std::free(outside);
}
