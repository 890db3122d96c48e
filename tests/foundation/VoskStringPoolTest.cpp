/*
 * Checks that a pool of strings keeps one copy of each distinct text, sorted by bytes. Add returns
 * the stored string whether or not the text was new, so comparing GetChars addresses shows whether
 * a buffer was reused.
 */
#include "foundation/VoskStringPool.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

TEST(VoskStringPoolTest, StoresEachTextOnceInByteOrder)
{
    CVoskStringPool pool;
    EXPECT_EQ(pool.GetRefCount(), 0);
    VoskString b("b");
    // The character address is kept rather than the returned VoskString pointer, because adding
    // "a" moves this entry from index 0 to 1.
    const char* firstB = pool.Add(b)->GetChars();
    EXPECT_STREQ(pool.Add(VoskString("a"))->GetChars(), "a");
    VoskString* again = pool.Add(VoskString("b"));
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(again->GetChars(), firstB); // the stored string, not the new copy
    ASSERT_EQ(pool.GetSize(), 2u);
    EXPECT_STREQ(pool[0].GetChars(), "a");
    EXPECT_STREQ(pool[1].GetChars(), "b");
    EXPECT_NE(pool.Add(VoskString("B"))->GetChars(), firstB); // case matters
}

TEST(VoskStringPoolTest, StoredCharactersKeepTheirAddressWhileThePoolGrows)
{
    CVoskStringPool pool;
    std::vector<const char*> addresses;
    // Descending texts put each new entry at the front, so the older entries all shift.
    for (int i = 0; i < 200; ++i)
        addresses.push_back(pool.Add(VoskString::Format("text %03d", 199 - i))->GetChars());
    for (int i = 0; i < 200; ++i)
        EXPECT_EQ(pool.Add(VoskString::Format("text %03d", 199 - i))->GetChars(), addresses[i]);
    EXPECT_EQ(pool.GetSize(), 200u);
}

TEST(VoskStringPoolTest, EqualTextsShareOneBuffer)
{
    VoskString first;
    VoskString second;
    {
        CVoskStringPool* pool = new CVoskStringPool;
        // The pool goes away with hold at the end of the block, which leaves the buffer to first
        // and second.
        CVoskRCPtr<CVoskStringPool> hold(pool);
        first = *pool->Add(VoskString("Lap time"));
        second = *pool->Add(VoskString::Format("Lap %s", "time"));
    }
    EXPECT_EQ(first.GetChars(), second.GetChars());
    EXPECT_EQ(first.GetRefCount(), 2); // the pool has released its own
}

} // namespace
