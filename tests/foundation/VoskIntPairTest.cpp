/*
 * Checks a named list of name and number pairs: lookup by number or name gives a position, or -1
 * when nothing matches, and the list shares ownership of its pairs by reference count. The first
 * test grows one list in steps, so its later positions depend on the earlier additions.
 */
#include "foundation/VoskIntPair.h"

#include <gtest/gtest.h>

namespace {

// A pair that counts its destructions.
struct CountedPair : CVoskIntPair {
    CountedPair(const char* name, std::int32_t id, int* destroyed)
        : CVoskIntPair(VoskString(name), id), m_destroyed(destroyed)
    {
    }
    ~CountedPair() override { ++*m_destroyed; }
    // Belongs to the test and must outlive the pair, because the destructor writes through it.
    int* m_destroyed;
};

TEST(VoskIntPairTest, FindIndexById)
{
    CVoskIntPairList modes(VoskString("Play Mode"));
    EXPECT_EQ(modes.FindIndexById(0), -1);
    const char* names[] = {"Race", "TimeTrial", "Duel", "VersusCop"};
    for (int i = 0; i < 4; ++i)
        EXPECT_TRUE(modes.Add(new CVoskIntPair(VoskString(names[i]), i)));
    EXPECT_EQ(modes.GetSize(), 4u);
    EXPECT_EQ(modes.FindIndexById(2), 2);
    EXPECT_STREQ(modes.GetAt(2)->GetName().GetChars(), "Duel");
    EXPECT_EQ(modes.FindIndexById(7), -1);
    EXPECT_STREQ(modes.GetName().GetChars(), "Play Mode");

    // A repeated id finds the first pair added; a null pair is kept and skipped.
    modes.Add(nullptr);
    modes.Add(new CVoskIntPair(VoskString("Again"), 1));
    EXPECT_EQ(modes.FindIndexById(1), 1);
    EXPECT_EQ(modes.GetSize(), 6u);
    // Names match without regard to case.
    EXPECT_EQ(modes.FindIndexByName("versuscop"), 3);
    // The search goes past the null pair at position 4.
    EXPECT_EQ(modes.FindIndexByName("Again"), 5);
    EXPECT_EQ(modes.FindIndexByName("none"), -1);

    CVoskArrayIterator<CVoskRCPtr<CVoskIntPair>> it(modes.GetPairs());
    int visited = 0;
    for (it.First(); !it.IsDone(); it.Next()) {
        CVoskRCPtr<CVoskIntPair> pair;
        it.Current(pair);
        if (pair.IsValid())
            ++visited;
    }
    // Six entries less the null one.
    EXPECT_EQ(visited, 5);
}

TEST(VoskIntPairTest, DestroyingAListReleasesItsPairs)
{
    // Declared before kept, so it still exists when kept drops the last reference at the end of
    // the test.
    int destroyed = 0;
    CVoskRCPtr<CVoskIntPair> kept(new CountedPair("Kept", 1, &destroyed));
    {
        CVoskRCPtr<CVoskIntPairList> list(new CVoskIntPairList(VoskString("Roles")));
        list->Add(new CountedPair("Gone", 0, &destroyed));
        list->Add(kept.Get());
        EXPECT_EQ(kept->GetRefCount(), 2);
    }
    EXPECT_EQ(destroyed, 1);
    EXPECT_EQ(kept->GetRefCount(), 1);
    EXPECT_STREQ(kept->GetName().GetChars(), "Kept");
}

} // namespace
