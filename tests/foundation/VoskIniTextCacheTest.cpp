// Shared parses of ini texts: one parse per distinct text while a scope is
// open, a parse of its own for each call without one.
#include "foundation/VoskIniTextCache.h"

#include <gtest/gtest.h>

#include <string>

namespace {

const char* const kLamp = "[General]\r\nType=Lamp\r\n";
const char* const kWall = "[Physics]\r\nfeed=box\r\n";

TEST(VoskIniTextCacheTest, WithoutAScopeEveryCallParses)
{
    const CVoskSharedIni a = CVoskIniTextCache::Parse(kLamp);
    const CVoskSharedIni b = CVoskIniTextCache::Parse(kLamp);
    EXPECT_NE(a.Get(), b.Get());
    EXPECT_STREQ(a->GetString("General", "Type", "").GetChars(), "Lamp");
    EXPECT_EQ(CVoskIniTextCache::GetHeldCount(), 0u);
    EXPECT_EQ(CVoskIniTextCache::Parse(nullptr)->GetSectionCount(), 0u);
}

TEST(VoskIniTextCacheTest, AScopeSharesOneParsePerTextUntilItsOuterEnd)
{
    CVoskSharedIni kept;
    {
        const CVoskIniTextCache::CScope outer;
        kept = CVoskIniTextCache::Parse(kLamp);
        // Equal texts at other addresses share the parse; others do not.
        const std::string copy(kLamp);
        EXPECT_EQ(CVoskIniTextCache::Parse(copy.c_str()).Get(), kept.Get());
        EXPECT_NE(CVoskIniTextCache::Parse(kWall).Get(), kept.Get());
        EXPECT_NE(CVoskIniTextCache::Parse("").Get(), kept.Get());
        {
            const CVoskIniTextCache::CScope inner;
            EXPECT_EQ(CVoskIniTextCache::Parse(kLamp).Get(), kept.Get());
        }
        EXPECT_EQ(CVoskIniTextCache::Parse(kLamp).Get(), kept.Get());
        EXPECT_EQ(CVoskIniTextCache::GetHeldCount(), 3u);
    }
    EXPECT_EQ(CVoskIniTextCache::GetHeldCount(), 0u);
    // A reader's hold outlives the scope; a new scope parses again.
    EXPECT_STREQ(kept->GetString("General", "Type", "").GetChars(), "Lamp");
    const CVoskIniTextCache::CScope again;
    EXPECT_NE(CVoskIniTextCache::Parse(kLamp).Get(), kept.Get());
}

} // namespace
