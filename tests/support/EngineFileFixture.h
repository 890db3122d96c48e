// Tests whose files are read as the game reads them: through the engine's file
// creator, which the program's entry installs once and tests install once per
// test program, with "file:" on the test's own folder.
#pragma once

#include "engine/core/VoskNiFileCreator.h"
#include "foundation/VoskFileProvider.h"
#include "foundation/VoskVfs.h"
#include "support/TempDirFixture.h"

// Makes every file an engine file, as the program's entry does (once).
inline void UseEngineFileCreator()
{
    static const bool s_bPushed = (VoskPushFileProvider(new CVoskNiFileCreator), true);
    (void)s_bPushed;
}

class EngineFileTest : public TempDirTest {
protected:
    void SetUp() override
    {
        TempDirTest::SetUp();
        UseEngineFileCreator();
        VfsAddPrefixDirectory("file:", "./");
    }
};

// An engine-file folder held as a member by a fixture that derives from
// another test class: it calls SetUp and TearDown itself.
struct EngineFiles : EngineFileTest {
    void TestBody() override {}
    using EngineFileTest::SetUp;
    using EngineFileTest::TearDown;
    using TempDirTest::Dir;
    using TempDirTest::ReadFile;
    using TempDirTest::WriteFile;
};
