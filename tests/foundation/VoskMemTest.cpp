// The entry points over an allocator pushed on the stack: sizes, reallocation,
// the randomized run, limits, the registry, the heap-id checks and operator new.
#include "foundation/VoskMem.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <new>
#include <random>
#include <string>
#include <vector>

#include "HeapTestSupport.h"
#include "foundation/VoskAllocator.h"

using namespace VoskMem;

namespace {
// Turns a pointer into an integer, so that alignment can be read as a remainder and addresses can
// still be compared after their blocks are freed.
std::uintptr_t MemAddr(const void* p) { return reinterpret_cast<std::uintptr_t>(p); }

// Nothing that allocates may run while a test allocator is pushed unless it
// frees under the same allocator, so results are gathered first and checked after.
template <class F>
void With(CAllocator* allocator, F&& f)
{
    // The scope pops the allocator when With returns, so the checks that follow a With call run
    // under the allocator that was current before it.
    CAllocatorScope scope(allocator);
    f();
}
} // namespace

TEST(VoskMemTest, SizedAndHeaderBlocksReportTheirRealSize)
{
    OwnHeap own;
    // `real` is the usable size the allocator must report. Pool sizes round up to a multiple of 4,
    // so 61 gives 64. Above 64 bytes a block has a 4-byte header and takes whole 16-byte units: 65
    // + 4 = 69 needs five units, and 80 - 4 leaves 76.
    struct Case {
        std::uint32_t size;
        std::uint32_t real;
        bool pool;
    } cases[] = {{1, 4, true},   {5, 8, true},    {12, 12, true},  {61, 64, true},
                 {64, 64, true}, {65, 76, false}, {77, 92, false}, {1000, 1004, false}};
    for (const Case& c : cases) {
        std::uint32_t real = 99;
        void* p = nullptr;
        VoskHeapBlockInfo info;
        bool listed = false;
        With(own.Allocator(), [&] {
            p = AllocSizedEx(c.size, &real);
            // Writes the whole reported size, not just the requested one. If the reported size
            // were too large, this would run into the heap's own data, which the check at the end
            // looks at.
            std::memset(p, 0x77, real);
            // The walk has to run while the block is live. Each round frees its block before the
            // next begins, so a listed block can be expected to come first.
            listed = WalkFirst(own.Handle(), &info) && info.user == p;
            // A sized free is given the size that was requested, not the rounded one that was
            // reported.
            FreeSized(p, c.size);
        });
        EXPECT_EQ(real, c.real) << c.size;
        EXPECT_EQ(listed, !c.pool) << c.size; // pool pieces have no header
    }
    std::uint32_t real = 99;
    // A request for no bytes gives null and must also overwrite the reported size, which is why
    // `real` starts at 99.
    With(own.Allocator(), [&] { EXPECT_EQ(AllocSizedEx(0, &real), nullptr); });
    EXPECT_EQ(real, 0u);
    EXPECT_EQ(own.Check(), "");
}

TEST(VoskMemTest, AllocUsesWholeUnitsAndAlignedPointers)
{
    OwnHeap own;
    void *a = nullptr, *b = nullptr, *c = nullptr, *zero = nullptr;
    With(own.Allocator(), [&] {
        a = Alloc(1);
        b = Alloc(12);
        c = Alloc(13);
        zero = Alloc(0);
    });
    EXPECT_EQ(zero, nullptr);
    // With the 4-byte header, 1 and 12 bytes both fit one 16-byte unit, leaving 12 usable. 13 + 4
    // = 17 needs a second unit, so the usable size jumps to 32 - 4 = 28.
    EXPECT_EQ(VoskHeap::UsableSize(a), 12u);
    EXPECT_EQ(VoskHeap::UsableSize(b), 12u);
    EXPECT_EQ(VoskHeap::UsableSize(c), 28u);
    for (void* p : {a, b, c})
        EXPECT_EQ(MemAddr(p) % 16, 0u);
    With(own.Allocator(), [&] {
        Free(a);
        Free(b);
        Free(c);
        Free(nullptr);
    });
    VoskHeapStats s;
    EXPECT_EQ(own.Check(&s), "");
    EXPECT_EQ(s.usedBlocks, 0u);
}

TEST(VoskMemTest, ReallocMovesCopiesFreesAndFailsSafely)
{
    OwnHeap own(65536, 0, 16384);
    void *p = nullptr, *grown = nullptr, *failed = nullptr, *shrunk = nullptr, *gone = nullptr;
    bool keptOnFailure = false;
    std::uint32_t usedAfterFree = 99;
    With(own.Allocator(), [&] {
        p = Realloc(nullptr, 20); // allocates
        // The text is 19 characters long, so the 20 bytes copied include its terminator.
        std::memcpy(p, "0123456789abcdefghi", 20);
        grown = Realloc(p, 200);
        failed = Realloc(grown, 100000); // more than the heap may hold
        keptOnFailure = std::memcmp(grown, "0123456789abcdefghi", 20) == 0;
        // The failed call left `grown` owned by the caller, so it is still valid to pass on here.
        // After this call `shrunk` is the pointer to use.
        shrunk = Realloc(grown, 5);
        gone = Realloc(shrunk, 0); // frees
        VoskHeapBlockInfo info;
        usedAfterFree = WalkFirst(own.Handle(), &info) ? 1 : 0;
    });
    EXPECT_NE(grown, p);
    EXPECT_EQ(failed, nullptr);
    EXPECT_TRUE(keptOnFailure);
    EXPECT_NE(shrunk, nullptr);
    EXPECT_EQ(gone, nullptr);
    EXPECT_EQ(usedAfterFree, 0u);
    VoskHeapStats s;
    EXPECT_EQ(own.Check(&s), "");
    // Freed neighbours must merge until each chunk is a single free block. A split left behind
    // would make freeBlocks larger than chunks.
    EXPECT_EQ(s.freeBlocks, s.chunks);
}

TEST(VoskMemTest, RandomRunOverAllSizesKeepsTheHeapSound)
{
    OwnHeap own(0, 0, 256 * 1024);
    enum Kind {
        kHeader,
        kSized,
        kAligned
    };
    // What the test knows about one block. A null `p` marks an empty slot, `size` is the requested
    // size, `kind` selects the matching free function, and `fill` is the byte expected throughout
    // the block.
    struct Slot {
        unsigned char* p = nullptr;
        std::uint32_t size = 0;
        Kind kind = kHeader;
        unsigned char fill = 0;
    };
    // Allocated before the test allocator is pushed, so the slots do not take space in the heap
    // being tested.
    std::vector<Slot> slots(400);
    std::mt19937 rng(12345);
    // Failures are written to this stack buffer because gtest messages could allocate while the
    // test allocator is pushed. A non-zero first character ends the main loop.
    char failure[200] = "";
    // Picks one of four size bands with equal chance: 1 to 64, 65 to 1064, 1 to 20000 or 1 to
    // 300000. Small sizes thus turn up far more often than one even spread would give.
    auto sizeOf = [&] {
        switch (rng() % 4) {
        case 0:
            return 1 + rng() % 64;
        case 1:
            return 65 + rng() % 1000;
        case 2:
            return 1 + rng() % 20000;
        default:
            return 1 + rng() % 300000;
        }
    };
    auto intact = [](const Slot& s) {
        for (std::uint32_t i = 0; i < s.size; ++i)
            if (s.p[i] != s.fill)
                return false;
        return true;
    };
    // Checks the contents before freeing, since the bytes cannot be relied on afterwards. A
    // damaged block is reported but still freed. Aligned blocks go through Free like header
    // blocks; sized ones need their original size.
    auto release = [&](Slot& s) {
        if (!intact(s))
            std::snprintf(failure, sizeof(failure), "block of %u bytes overwritten", s.size);
        if (s.kind == kSized)
            FreeSized(s.p, s.size);
        else
            Free(s.p);
        s.p = nullptr;
    };
    With(own.Allocator(), [&] {
        for (int op = 0; op < 30000 && !failure[0]; ++op) {
            Slot& s = slots[rng() % slots.size()];
            // A filled slot is reallocated about one time in three if it holds a header block.
            // Otherwise it is released, as sized and aligned blocks are whenever they are picked.
            if (s.p && rng() % 3 == 0 && s.kind == kHeader) {
                std::uint32_t size = sizeOf();
                auto* q = static_cast<unsigned char*>(Realloc(s.p, size));
                // A failed realloc leaves the old block in `s.p`, so the loop after the run can
                // still check and free it.
                if (!q) {
                    std::snprintf(failure, sizeof(failure), "realloc to %u failed", size);
                    break;
                }
                // Realloc keeps just the bytes that fit both sizes: going from 1000 to 5 compares
                // 5 bytes, going from 5 to 1000 also 5.
                for (std::uint32_t i = 0; i < std::min(size, s.size); ++i)
                    if (q[i] != s.fill)
                        std::snprintf(failure, sizeof(failure), "realloc lost bytes");
                s.p = q;
                s.size = size;
            } else if (s.p) {
                release(s);
                // The slot is now empty, so the fill below must be skipped: it would write through
                // a null pointer.
                continue;
            } else {
                s.size = sizeOf();
                s.kind = static_cast<Kind>(rng() % 3);
                // Shifts 16 by 0 to 5 places, giving alignments from 16 to 512.
                std::uint32_t align = 16u << (rng() % 6);
                s.p = static_cast<unsigned char*>(s.kind == kSized     ? AllocSized(s.size)
                                                  : s.kind == kAligned ? AllocAligned(align, s.size)
                                                                       : Alloc(s.size));
                if (!s.p || (s.kind == kAligned && MemAddr(s.p) % align)) {
                    std::snprintf(failure, sizeof(failure), "allocation of %u failed", s.size);
                    break;
                }
            }
            // New and reallocated blocks both get a fresh fill over their full requested size, so
            // later checks also cover the bytes a realloc added.
            s.fill = static_cast<unsigned char>(rng());
            std::memset(s.p, s.fill, s.size);
            if (op % 1000 == 0 && !own.Heap()->Verify(nullptr, failure, sizeof(failure)))
                break;
        }
        // Still inside With, because a block has to be freed while its own heap's allocator is
        // current.
        for (Slot& s : slots)
            if (s.p)
                release(s);
    });
    EXPECT_STREQ(failure, "");
    VoskHeapStats s;
    ASSERT_EQ(own.Check(&s), "");
    // The run has to make the heap grow past one chunk, or the merging checks below would cover a
    // single chunk.
    EXPECT_GT(s.chunks, 1u);
    EXPECT_EQ(s.usedBlocks, 0u);
    EXPECT_EQ(s.poolPages, 0u);
    EXPECT_EQ(s.freeBlocks, s.chunks); // one free block per chunk
}

TEST(VoskMemTest, SharedHandleCountsBytesAndAppliesItsLimit)
{
    CHeapHandle* handle = new CHeapHandle(1000u);
    ASSERT_TRUE(handle->IsRegistered());
    EXPECT_TRUE(handle->IsShared());
    CAllocator allocator(handle, true);
    void *a = nullptr, *over = nullptr, *sized = nullptr, *moved = nullptr;
    std::uint64_t afterAlloc = 0, afterSized = 0, afterFailedRealloc = 0, atEnd = 99;
    With(&allocator, [&] {
        a = Alloc(900); // 57 units
        afterAlloc = handle->BytesInUse();
        // 57 units are 912 bytes, and 200 more would pass the limit of 1000, so this must give
        // null.
        over = Alloc(200);
        sized = AllocSized(300); // sized blocks are not limited
        afterSized = handle->BytesInUse();
        moved = Realloc(a, 2000);
        afterFailedRealloc = handle->BytesInUse();
        FreeSized(sized, 300);
        Free(a);
        atEnd = handle->BytesInUse();
    });
    EXPECT_EQ(afterAlloc, 57u * 16);
    EXPECT_EQ(over, nullptr);
    EXPECT_NE(sized, nullptr);
    // The count is in whole units with the header included: 300 + 4 = 304 is exactly 19 units. The
    // total of 1216 is above the limit, which the sized call did not apply.
    EXPECT_EQ(afterSized, 57u * 16 + 19u * 16);
    EXPECT_EQ(moved, nullptr);
    // A refused realloc must leave the count alone, and `a` stays valid, so the test frees it
    // through the old pointer.
    EXPECT_EQ(afterFailedRealloc, afterSized);
    EXPECT_EQ(atEnd, 0u);
}

TEST(VoskMemTest, RegistryRefusesA33rdHandleAndReusesFreedIds)
{
    std::vector<CHeapHandle*> handles;
    handles.reserve(40);
    for (int i = 0; i < 40; ++i)
        handles.push_back(new CHeapHandle(0u));
    std::uint32_t registered = 0;
    for (CHeapHandle* h : handles)
        registered += h->IsRegistered();
    // Some ids are already held outside this test, so fewer than 32 of the 40 handles get one and
    // the last one made is refused.
    EXPECT_LT(registered, 32u);
    CHeapHandle* refused = handles.back();
    EXPECT_FALSE(refused->IsRegistered());
    CAllocator refusedAllocator(refused, false);
    // Starts as a non-null value, so the null seen afterwards must come from Alloc. An allocator
    // over an unregistered handle fails the request without stopping the process.
    void* p = reinterpret_cast<void*>(1);
    With(&refusedAllocator, [&] { p = Alloc(16); });
    EXPECT_EQ(p, nullptr);
    std::uint32_t freedId = handles[0]->HeapId();
    delete handles[0];
    CHeapHandle* again = new CHeapHandle(0u);
    // The registry was full, so the id just given up is the one left to hand out. It had to be
    // read before its handle was deleted.
    EXPECT_EQ(again->HeapId(), freedId);
    delete again;
    for (std::size_t i = 1; i < handles.size(); ++i)
        delete handles[i];
}

TEST(VoskMemTest, AllocatorStackNestsAndRefusesOverflow)
{
    OwnHeap a, b;
    CAllocator* bottom = nullptr;
    {
        void* p = Alloc(8); // makes sure the default allocator is at the bottom
        Free(p);
        bottom = GetCurrentAllocator();
    }
    ASSERT_NE(bottom, nullptr);
    {
        CAllocatorScope sa(a.Allocator());
        EXPECT_EQ(GetCurrentAllocator(), a.Allocator());
        {
            CAllocatorScope sb(b.Allocator());
            EXPECT_EQ(GetCurrentAllocator(), b.Allocator());
        }
        EXPECT_EQ(GetCurrentAllocator(), a.Allocator());
    }
    EXPECT_EQ(GetCurrentAllocator(), bottom);
    int pushed = 0;
    // The bound of 100 ends the loop even if no push is ever refused.
    while (pushed < 100 && PushAllocator(a.Allocator()))
        ++pushed;
    // Pops once per successful push. A refused push adds no entry, so the bottom allocator must be
    // current again afterwards.
    for (int i = 0; i < pushed; ++i)
        PopAllocator();
    EXPECT_EQ(pushed, 64); // 65 entries, the default allocator being the first
    EXPECT_EQ(GetCurrentAllocator(), bottom);
}

TEST(VoskMemTest, GlobalNewAndDeleteGoThroughTheCurrentAllocator)
{
    OwnHeap own;
    std::uintptr_t made[3] = {};
    // One entry more than the three blocks expected, so an unexpected fourth block shows up in the
    // count.
    std::uintptr_t listed[4] = {};
    int count = 0;
    void* tooLarge = reinterpret_cast<void*>(1);
    With(own.Allocator(), [&] {
        int* one = new int(5);
        char* many = new char[100];
        char* aligned = new (std::align_val_t(256)) char[300];
        // 2^33 does not fit in 32 bits and would become 0 if cut down to them. The nothrow form
        // must answer such a size with null.
        tooLarge = ::operator new(std::size_t(1) << 33, std::nothrow);
        made[0] = MemAddr(one);
        made[1] = MemAddr(many);
        made[2] = MemAddr(aligned);
        VoskHeapBlockInfo info;
        for (bool more = WalkFirst(own.Handle(), &info); more && count < 4;
             more = WalkNext(own.Handle(), &info))
            listed[count++] = MemAddr(info.user);
        delete one;
        delete[] many;
        ::operator delete[](aligned, std::align_val_t(256));
    });
    ASSERT_EQ(count, 3);
    // The order in which the walk lists blocks is not assumed; each address just has to be
    // somewhere among the three.
    for (std::uintptr_t p : made)
        EXPECT_NE(std::find(listed, listed + 3, p), listed + 3);
    EXPECT_EQ(made[2] % 256, 0u);
    EXPECT_EQ(tooLarge, nullptr);
    VoskHeapStats s;
    EXPECT_EQ(own.Check(&s), "");
    EXPECT_EQ(s.usedBlocks, 0u);
}

TEST(VoskMemTest, HeapStatisticsTallyLiveBlocksUnderOneSite)
{
    OwnHeap own;
    void* blocks[3] = {};
    With(own.Allocator(), [&] {
        blocks[0] = Alloc(10);
        blocks[1] = Alloc(100);
        blocks[2] = Alloc(1000);
    });
    std::vector<HeapSiteStat> table(16);
    // Gathered while the three blocks are live, and after With has returned, so the table's own
    // storage is not in `own`.
    std::uint32_t sites = GatherHeapStatistics(table.data(), 16);
    With(own.Allocator(), [&] {
        for (void* p : blocks)
            Free(p);
    });
    ASSERT_EQ(sites, 1u);
    EXPECT_STREQ(table[0].file, "");
    EXPECT_EQ(table[0].line, 0);
    EXPECT_GE(table[0].blocks, 3u);
    // The sum of the usable sizes: 10 bytes take one unit (12 usable), 100 take seven (112 - 4 =
    // 108) and 1000 take 63 (1008 - 4 = 1004). Other live blocks may add to it, hence the lower
    // bound.
    EXPECT_GE(table[0].bytes, 12u + 108u + 1004u);
}

// ---- Fatal heap errors ----------------------------------------------------

using VoskMemAbortTest = LogDirTest;

TEST_F(VoskMemAbortTest, BadFreesStopTheProcessWithTheirReport)
{
    struct Case {
        const char* name;
        // A plain function pointer, so the lambdas cannot capture anything and each one builds its
        // own heaps in the child process.
        void (*run)();
        std::string report;
    } cases[] = {
        {"free with another allocator current",
         [] {
             OwnHeap a, b;
             void* p = nullptr;
             With(a.Allocator(), [&] { p = Alloc(40); });
             With(b.Allocator(), [&] { Free(p); });
         },
         "voskheapfreelist (80): Assertion fails: VoskHeap Free error: block contains wrong heap ID"},
        {"sized free of another heap's piece",
         [] {
             // An 8-byte sized block is a pool piece without a header, yet freeing it under the
             // other heap must give the same report as for a header block.
             OwnHeap a, b;
             void* p = nullptr;
             With(a.Allocator(), [&] { p = AllocSized(8); });
             With(b.Allocator(), [&] { FreeSized(p, 8); });
         },
         "voskheapfreelist (80): Assertion fails: VoskHeap Free error: block contains wrong heap ID"},
        {"double free",
         [] {
             OwnHeap a;
             With(a.Allocator(), [&] {
                 void* keep = Alloc(40); // the freed block then stays apart
                 void* p = Alloc(40);
                 Alloc(40);
                 Free(p);
                 Free(p);
                 // Not reached: the second Free(p) ends the process.
                 Free(keep);
             });
         },
         "VoskHeapUsedBlock (112): Assertion fails: Used block is invalid: Used bit should be ON"},
        {"double free of a block merged into its free predecessor",
         [] {
             // Freeing `p` merges it into the free block before it, so its old header ends up
             // inside a larger block. That header must still read as not used, or the second free
             // would go unnoticed.
             OwnHeap a;
             With(a.Allocator(), [&] {
                 void* before = Alloc(40);
                 void* p = Alloc(40);
                 Alloc(40);
                 Free(before);
                 Free(p);
                 Free(p);
             });
         },
         "VoskHeapUsedBlock (112): Assertion fails: Used block is invalid: Used bit should be ON"},
        {"double free in a bulk free",
         [] {
             OwnHeap a;
             With(a.Allocator(), [&] {
                 void* p = Alloc(40);
                 Alloc(40);
                 // Declared after the push, so the bulk scope closes before With pops the
                 // allocator.
                 CBulkFreeScope bulk;
                 Free(p);
                 Free(p);
             });
         },
         "VoskHeapUsedBlock (112): Assertion fails: Used block is invalid: Used bit should be ON"},
        {"unregistered heap id",
         [] {
             OwnHeap a;
             With(a.Allocator(), [&] {
                 void* p = Alloc(40);
                 // The block's used bit is still on, so the free passes that check and stops at
                 // the later one, on the heap id.
                 CHeapRegistry::Get()->Unregister(a.Handle()->HeapId());
                 Free(p);
             });
         },
         "VoskHeapUsedBlock (120): Assertion fails: Used block is invalid: heapID is wrong"},
    };
    for (const Case& c : cases) {
        // The logs are compared whole, so text left by the previous case would spoil the
        // comparison.
        for (const char* log : {"VoskLowLevelAbort.log", "Error.log", "Debug.log"})
            std::remove(log);
        EXPECT_EXIT(c.run(), ::testing::ExitedWithCode(255), "Assertion fails") << c.name;
        std::string report = c.report + "\nAborting...\n";
        EXPECT_EQ(ReadFile("VoskLowLevelAbort.log"), report) << c.name;
        // Error.log and Debug.log end each report with one more newline than the abort log does.
        EXPECT_EQ(ReadFile("Error.log"), report + "\n") << c.name;
        EXPECT_EQ(ReadFile("Debug.log"), report + "\n") << c.name;
    }
}

TEST_F(VoskMemAbortTest, ThrowingNewStopsWhenTheHeapIsExhausted)
{
    EXPECT_EXIT(
        {
            OwnHeap small(65536, 0, 16384);
            With(small.Allocator(), [] {
                void* volatile p = ::operator new(100000);
                static_cast<void>(p);
            });
        },
        ::testing::ExitedWithCode(255), "Out of memory");
    // The heap above existed in the child process, so the parent builds its own. Here the nothrow
    // form returns null and the process carries on.
    OwnHeap small(65536, 0, 16384);
    void* p = reinterpret_cast<void*>(1);
    With(small.Allocator(), [&] { p = ::operator new(100000, std::nothrow); });
    EXPECT_EQ(p, nullptr);
}
