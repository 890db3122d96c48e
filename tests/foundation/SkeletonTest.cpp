/*
 * Checks that the fixture's directory starts empty, a nested file reads back, and VoskMem returns
 * a block.
 */
#include "foundation/VoskMem.h"
#include "support/TempDirFixture.h"

#include <filesystem>

using SkeletonTest = TempDirTest;

TEST_F(SkeletonTest, RunsInAFreshDirectory)
{
    EXPECT_TRUE(std::filesystem::is_empty(Dir()));
    WriteFile("a/b.txt", "hi");
    EXPECT_EQ(ReadFile("a/b.txt"), "hi");
    void* p = VoskMem::Alloc(12);
    EXPECT_NE(p, nullptr);
    VoskMem::Free(p);
}
