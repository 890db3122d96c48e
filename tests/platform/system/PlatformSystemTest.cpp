/*
 * Checks the reserve, commit and release steps of the memory layer, and the thread layer's
 * identity calls.
 */
#include "platform/system/PlatformMemory.h"
#include "platform/system/PlatformThread.h"

#include <gtest/gtest.h>

#include <cstring>
#include <thread>

namespace {

TEST(PlatformMemoryTest, ReservedRangeIsUsableOnceCommitted)
{
    const std::size_t page = PlatformPageSize();
    ASSERT_GE(page, 4096u);
    // A power of two shares no bit with the number below it: 4096 & 4095 is 0.
    ASSERT_EQ(page & (page - 1), 0u);
    const std::size_t size = std::size_t(1) << 30;
    auto* base = static_cast<char*>(PlatformReserveMemory(size));
    ASSERT_NE(base, nullptr);
    ASSERT_TRUE(PlatformCommitMemory(base, 2 * page));
    std::memset(base, 0xAB, 2 * page);
    // Commits the third page separately; the first two must keep their contents.
    ASSERT_TRUE(PlatformCommitMemory(base + 2 * page, page));
    base[3 * page - 1] = 1;
    EXPECT_EQ(static_cast<unsigned char>(base[page]), 0xABu);
    PlatformReleaseMemory(base, size);
}

TEST(PlatformThreadTest, OnlyTheFirstThreadIsMain)
{
    EXPECT_TRUE(PlatformIsMainThread());
    EXPECT_EQ(PlatformThreadId(), PlatformProcessId());
    // Starts as the wrong answer, so the thread has to change it; join makes both results readable
    // here.
    bool otherMain = true;
    std::int64_t otherId = 0;
    std::thread t([&] {
        otherMain = PlatformIsMainThread();
        otherId = PlatformThreadId();
    });
    t.join();
    EXPECT_FALSE(otherMain);
    EXPECT_NE(otherId, PlatformProcessId());
}

} // namespace
