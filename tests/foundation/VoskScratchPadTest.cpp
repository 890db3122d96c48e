// The scratch pad: its fallback, the scope that pushes it, its heap-id check and
// other threads allocating while the main thread has it pushed.
#include "foundation/VoskScratchPad.h"

#include <atomic>
#include <cstdint>
#include <cstring>
#include <thread>
#include <vector>

#include "HeapTestSupport.h"

using namespace VoskMem;

namespace {
std::uintptr_t Addr(const void* p) { return reinterpret_cast<std::uintptr_t>(p); }

// Sound heaps of the default allocator and the scratch pad, where they are real.
std::string CheckHeaps()
{
    char why[160] = "";
    // A handle without a heap of its own is skipped. The text of the first failed check is
    // returned.
    for (CHeapHandle* h : {CHeapRegistry::Get()->DefaultHandle(), GetScratchPad()->Handle()})
        if (h->Heap() && !h->Heap()->Verify(nullptr, why, sizeof(why)))
            return why;
    return "";
}
} // namespace

TEST(VoskScratchPadTest, LargeAlignedRequestsFallBackToTheCurrentAllocator)
{
    CScratchPadAllocator* pad = GetScratchPad();
    ASSERT_NE(pad, nullptr);
    EXPECT_EQ(GetScratchPad(), pad);
    EXPECT_NE(pad->Handle()->HeapId(), 0u);
    // These limits apply where the pad has a real heap; without one the checks are skipped.
    if (VoskHeap* heap = pad->Handle()->Heap()) {
        EXPECT_EQ(heap->PoolPageSize(), 512u);
        EXPECT_LE(heap->ChunkBytes(), 65536u);
        EXPECT_GT(heap->ChunkBytes(), 16384u); // the reserve made the first chunk
    }
    // Each flag starts as the opposite of what is expected, so a call that failed to set it would
    // be noticed.
    bool bigFromPad = true, smallFromPad = false;
    // 100000 bytes is more than the 65536 the pad's heap may hold at this point, so the request
    // goes to the current allocator. The 4000-byte one fits in the pad.
    void* big = ScratchPadAllocAligned(128, 100000, &bigFromPad);
    void* small = ScratchPadAllocAligned(128, 4000, &smallFromPad);
    ASSERT_TRUE(big && small);
    EXPECT_FALSE(bigFromPad);
    EXPECT_TRUE(smallFromPad);
    EXPECT_EQ(Addr(small) % 128, 0u);
    EXPECT_EQ(Addr(big) % 128, 0u);
    // The bits of the header above kIdShift are the heap id, which tells whose block this is.
    EXPECT_EQ(VoskHeap::Header(small) >> VoskHeapBits::kIdShift, pad->Handle()->HeapId());
    std::memset(big, 1, 100000);
    std::memset(small, 2, 4000);
    // The flag set by the matching allocation goes back in with the block, so each block must keep
    // its own.
    ScratchPadFree(big, &bigFromPad);
    ScratchPadFree(small, &smallFromPad);
    EXPECT_EQ(CheckHeaps(), "");
}

TEST(VoskScratchPadTest, ScopePushesAndPopsThePad)
{
    // An allocation first makes sure there is a current allocator to compare with once the scope
    // has ended.
    void* warm = Alloc(4);
    Free(warm);
    CAllocator* before = GetCurrentAllocator();
    void* p = nullptr;
    {
        CScratchPadScope scope;
        ASSERT_TRUE(scope.Pushed());
        EXPECT_EQ(GetCurrentAllocator(), GetScratchPad());
        p = Alloc(100);
        EXPECT_EQ(VoskHeap::Header(p) >> VoskHeapBits::kIdShift, GetScratchPad()->Handle()->HeapId());
        Free(p);
    }
    EXPECT_EQ(GetCurrentAllocator(), before);
}

using VoskScratchPadAbortTest = LogDirTest;

TEST_F(VoskScratchPadAbortTest, FreeingAPadBlockWithTheDefaultCurrentStops)
{
    // The inner scope has popped the pad before Free runs, so the block carries the pad's id while
    // another allocator is current.
    EXPECT_EXIT(
        {
            void* p = nullptr;
            {
                CScratchPadScope scope;
                p = Alloc(64);
            }
            Free(p);
        },
        ::testing::ExitedWithCode(255), "VoskHeap Free error: block contains wrong heap ID");
    EXPECT_EQ(ReadFile("VoskLowLevelAbort.log"),
              "voskheapfreelist (80): Assertion fails: VoskHeap Free error: block contains wrong heap ID\n"
              "Aborting...\n");
}

// A second thread allocates, reallocates and frees (and frees blocks the main
// thread made) while the main thread works in the pushed scratch pad.
TEST(VoskScratchPadTest, OtherThreadsAllocateWhileThePadIsPushed)
{
    constexpr int kHanded = 200;
    std::vector<void*> fromMain(kHanded), fromWorker(kHanded);
    for (int i = 0; i < kHanded; ++i) {
        // Odd entries are header blocks and even ones sized blocks: entry 5 is Alloc(29), entry 70
        // is AllocSized(7). The worker must repeat this rule to free each block the right way.
        fromMain[i] = (i % 2) ? Alloc(24 + i) : AllocSized(1 + i % 64);
        std::memset(fromMain[i], 0x3C, (i % 2) ? 24 + i : 1 + i % 64);
    }
    // 0 holds the worker back, 1 tells it that the pad is pushed, and 2 tells the main thread that
    // the worker has finished.
    std::atomic<int> stage{0};
    std::atomic<bool> workerOk{true};
    std::thread worker([&] {
        while (stage.load() == 0)
            std::this_thread::yield();
        // The allocator stack belongs to a thread: the main thread's push is not seen here, and
        // this thread has pushed nothing.
        if (GetCurrentAllocator() != nullptr)
            workerOk = false;
        for (int round = 0; round < 2000; ++round) {
            std::uint32_t size = 1 + (round * 37) % 3000;
            auto* a = static_cast<unsigned char*>(Alloc(size));
            // Sizes run from 1 to 80, so they cover pool pieces up to 64 bytes as well as larger
            // header blocks.
            auto* s = static_cast<unsigned char*>(AllocSized(1 + round % 80));
            std::memset(a, 0x11, size);
            std::memset(s, 0x22, 1 + round % 80);
            if ((VoskHeap::Header(a) >> VoskHeapBits::kIdShift) != kThreadHeapId)
                workerOk = false;
            a = static_cast<unsigned char*>(Realloc(a, size + 100));
            // Index size - 1 is the last byte of the old block, so this shows that the copy
            // reached its end.
            if (a[size - 1] != 0x11)
                workerOk = false;
            FreeSized(s, 1 + round % 80);
            Free(a);
        }
        for (int i = 0; i < kHanded; ++i) {
            if (i % 2)
                Free(fromMain[i]);
            else
                FreeSized(fromMain[i], 1 + i % 64);
            fromWorker[i] = Alloc(40);
            std::memset(fromWorker[i], 0x5D, 40);
        }
        stage = 2;
    });

    bool mainOk = true;
    {
        CScratchPadScope scope;
        stage = 1;
        // Works in the pad until the worker is done, so that the two threads allocate at the same
        // time.
        while (stage.load() != 2) {
            void* blocks[8];
            for (int i = 0; i < 8; ++i) {
                blocks[i] = (i % 2) ? AllocSized(8 + i) : Alloc(100 + 50 * i);
                if (!blocks[i])
                    mainOk = false;
            }
            for (int i = 0; i < 8; ++i) {
                if (i % 2)
                    FreeSized(blocks[i], 8 + i);
                else
                    Free(blocks[i]);
            }
        }
    }
    worker.join();
    for (void* p : fromWorker) {
        if (static_cast<unsigned char*>(p)[39] != 0x5D)
            mainOk = false;
        Free(p); // blocks of the thread heap are freed from any thread
    }
    // Runs after the join, when the worker can add no more frees, and before the heaps are
    // checked.
    FlushDeferredFrees();
    EXPECT_TRUE(workerOk);
    EXPECT_TRUE(mainOk);
    EXPECT_EQ(CheckHeaps(), "");
    if (VoskHeap* heap = GetScratchPad()->Handle()->Heap()) {
        VoskHeapStats s;
        ASSERT_TRUE(heap->Verify(&s));
        // Both threads' work is over and the main thread freed each block it took from the pad, so
        // nothing may be left in use there.
        EXPECT_EQ(s.usedBlocks, 0u);
        EXPECT_EQ(s.freeBlocks, s.chunks);
    }
}

// The pad's heap takes no lock: on other threads the scratch-pad helpers and
// pushes of heap-backed allocators use the thread's own allocator, however
// many threads do so at once while the main thread works in the pad.
TEST(VoskScratchPadTest, OtherThreadsNeverTouchThePadsHeap)
{
    CScratchPadAllocator* pad = GetScratchPad();
    ASSERT_NE(pad, nullptr);
    CAllocator* threadAllocator = CHeapRegistry::Get()->ThreadAllocator();
    constexpr int kThreads = 4;
    std::atomic<int> failures{0};
    std::atomic<bool> go{false};
    std::vector<std::thread> workers;
    for (int t = 0; t < kThreads; ++t) {
        // `t` is captured by value because it changes as the loop goes on. The rest is captured by
        // reference and must outlive the threads, which the joins below ensure.
        workers.emplace_back([&, t] {
            while (!go.load())
                std::this_thread::yield();
            for (int round = 0; round < 3000; ++round) {
                bool fromPad = false;
                // Sizes run from 64 to 6063 and differ between threads: round 10 on thread 1 gives
                // 64 + 531 = 595.
                const std::uint32_t size = 64 + static_cast<std::uint32_t>((round * 53 + t) % 6000);
                void* block = ScratchPadAllocAligned(128, size, &fromPad);
                // On a worker the flag still reads true although the block's header must carry the
                // thread heap's id, so the flag alone does not show that a block lies in the pad's
                // heap.
                if (!block || !fromPad || Addr(block) % 128 != 0 ||
                    (VoskHeap::Header(block) >> VoskHeapBits::kIdShift) != kThreadHeapId)
                    ++failures;
                if (block)
                    std::memset(block, t, size);
                ScratchPadFree(block, &fromPad);
                {
                    CScratchPadScope scope;
                    // Neither this push nor the pad's may change what a worker allocates from: the
                    // thread allocator stays current through both.
                    CAllocatorScope heapScope(CHeapRegistry::Get()->DefaultAllocator());
                    if (GetCurrentAllocator() != threadAllocator)
                        ++failures;
                    void* p = Alloc(200);
                    if (!p || (VoskHeap::Header(p) >> VoskHeapBits::kIdShift) != kThreadHeapId)
                        ++failures;
                    Free(p);
                }
            }
        });
    }
    bool mainOk = true;
    {
        CScratchPadScope scope;
        // Set once the pad is pushed, so no worker starts its rounds before the main thread is
        // working in it.
        go = true;
        for (int round = 0; round < 3000; ++round) {
            bool fromPad = false;
            void* block = ScratchPadAllocAligned(128, 1000, &fromPad);
            if (!block || !fromPad)
                mainOk = false;
            ScratchPadFree(block, &fromPad);
        }
    }
    for (std::thread& w : workers)
        w.join();
    FlushDeferredFrees();
    EXPECT_EQ(failures.load(), 0);
    EXPECT_TRUE(mainOk);
    EXPECT_EQ(CheckHeaps(), "");
}
