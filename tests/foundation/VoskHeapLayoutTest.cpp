// The heap's choice of blocks is part of its behaviour: a fixed sequence of
// takes and frees must leave the same used blocks at the same offsets as the
// listing recorded in data/heap_walk.txt. A changed placement shows up as the
// first differing line; the full listing is written beside the test's folder.
#include "foundation/VoskHeap.h"

#include <algorithm>
#include <cstdint>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace {

// A self-contained generator, so the sequence is the same with every library.
struct Rng {
    std::uint64_t s = 0x9E3779B97F4A7C15ull;
    std::uint32_t Next()
    {
        s ^= s << 13;
        s ^= s >> 7;
        s ^= s << 17;
        return static_cast<std::uint32_t>(s >> 16);
    }
    std::uint32_t Below(std::uint32_t n) { return Next() % n; }
};

struct Live {
    void* p;
    std::uint32_t poolWords; // 0 for a header block
};

// Sizes weighted as a game's are: many small blocks, some medium, a few large.
std::uint32_t PickUnits(Rng& rng)
{
    std::uint32_t r = rng.Below(100);
    if (r < 55)
        return 1 + rng.Below(24);
    if (r < 90)
        return 25 + rng.Below(1000);
    if (r < 98)
        return 1025 + rng.Below(8000);
    return 9025 + rng.Below(60000);
}

std::string WalkListing(const VoskHeap& heap, std::uint32_t heapId)
{
    VoskHeapBlockInfo info;
    std::vector<std::pair<std::uintptr_t, std::uint32_t>> blocks;
    std::uintptr_t lowestChunk = UINTPTR_MAX;
    for (bool more = heap.WalkFirst(heapId, &info); more; more = heap.WalkNext(heapId, &info)) {
        blocks.emplace_back(reinterpret_cast<std::uintptr_t>(info.block), info.blockSize);
        lowestChunk = std::min(lowestChunk, reinterpret_cast<std::uintptr_t>(info.chunk));
    }
    // Offsets from the oldest chunk, which always starts at the same place in
    // the heap's range.
    std::ostringstream out;
    for (auto [block, size] : blocks)
        out << (block - lowestChunk) << ' ' << size << '\n';
    return out.str();
}

// Runs the recorded sequence and returns the walk listings taken along the way.
std::string RunSequence()
{
    VoskHeap heap(0, 1 << 20, 4096);
    Rng rng;
    std::vector<Live> live;
    std::string listing;
    for (int op = 1; op <= 60000; ++op) {
        bool take = live.empty() || rng.Below(100) < (live.size() < 2500 ? 60u : 45u);
        if (take) {
            std::uint32_t kind = rng.Below(100);
            if (kind < 10) {
                std::uint32_t words = 1 + rng.Below(16);
                live.push_back({heap.PoolTake(words, 1), words});
            } else if (kind < 13) {
                std::uint32_t alignment = 32u << rng.Below(5);
                live.push_back({heap.TakeAlignedUnits(PickUnits(rng), alignment, 1), 0});
            } else {
                live.push_back({heap.TakeUnits(PickUnits(rng), 1), 0});
            }
            if (!live.back().p) {
                ADD_FAILURE() << "take failed at op " << op;
                return listing;
            }
        } else {
            std::size_t i = rng.Below(static_cast<std::uint32_t>(live.size()));
            Live l = live[i];
            live[i] = live.back();
            live.pop_back();
            if (l.poolWords)
                heap.PoolGive(l.p, l.poolWords);
            else
                heap.FreeUser(l.p);
        }
        if (op % 15000 == 0) {
            listing += "after " + std::to_string(op) + '\n';
            listing += WalkListing(heap, 1);
        }
    }
    char why[160] = "";
    EXPECT_TRUE(heap.Verify(nullptr, why, sizeof(why))) << why;
    return listing;
}

} // namespace

TEST(VoskHeapLayoutTest, RecordedSequenceLeavesTheSameBlocksAtTheSameOffsets)
{
    const std::string path = std::string(KORVU_TESTS_DIR) + "/foundation/data/heap_walk.txt";
    std::ifstream in(path);
    ASSERT_TRUE(in) << "missing fixture " << path;
    std::stringstream expected;
    expected << in.rdbuf();
    const std::string actual = RunSequence();
    if (actual != expected.str()) {
        std::istringstream a(actual), e(expected.str());
        std::string la, le;
        int line = 1;
        while (std::getline(a, la) && std::getline(e, le) && la == le)
            ++line;
        std::ofstream("heap_walk.actual.txt") << actual;
        FAIL() << "walk differs from the recorded one at line " << line << ": got '" << la << "', recorded '"
               << le << "' (listing written to heap_walk.actual.txt)";
    }
}
