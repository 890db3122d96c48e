/*
 * Checks the error, debug and abort logs. The logging runs in child processes started by
 * EXPECT_EXIT, since a log starts afresh once per run and an abort ends its process; the parent
 * then reads the files the child left behind.
 */
#include "foundation/VoskLog.h"

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "HeapTestSupport.h"

using VoskLogTest = LogDirTest;

TEST_F(VoskLogTest, ErrorLogStartsAfreshEachRunAndAppendsWithinIt)
{
    WriteFile("Error.log", "from an earlier run\n");
    EXPECT_EXIT(
        {
            VoskLogError("first");
            VoskLogError("second");
            std::exit(0);
        },
        ::testing::ExitedWithCode(0), "");
    EXPECT_EQ(ReadFile("Error.log"), "first\nsecond\n");
}

TEST_F(VoskLogTest, DebugLogKeepsEveryLineAtExitAndInACrash)
{
    std::string expected;
    for (int i = 0; i < 150; ++i)
        expected += "line " + std::to_string(i) + "\n";
    WriteFile("Debug.log", "from an earlier run\n");
    EXPECT_EXIT(
        {
            for (int i = 0; i < 150; ++i)
                VoskLogDebug(("line " + std::to_string(i)).c_str());
            std::exit(0);
        },
        ::testing::ExitedWithCode(0), "");
    EXPECT_EQ(ReadFile("Debug.log"), expected);

    // Ending without exit handlers loses nothing either.
    EXPECT_EXIT(
        {
            for (int i = 0; i < 150; ++i)
                VoskLogDebug(("line " + std::to_string(i)).c_str());
            std::_Exit(0);
        },
        ::testing::ExitedWithCode(0), "");
    // This child restarted the log that the first one filled, so 150 lines are expected and not
    // 300.
    EXPECT_EQ(ReadFile("Debug.log"), expected);
}

TEST_F(VoskLogTest, AbortReportsToEveryLogAndExitsWithMinusOne)
{
    WriteFile("VoskLowLevelAbort.log", "earlier report\n");
    WriteFile("Debug.log", "from an earlier run\n");
    // The status -1 arrives as 255, because only its low eight bits reach the parent.
    EXPECT_EXIT(VoskLowLevelAbort("block is broken", "someheap.cpp", 42), ::testing::ExitedWithCode(255),
                "someheap\\.cpp \\(42\\): Assertion fails: block is broken\nAborting\\.\\.\\.");
    const std::string report = "someheap.cpp (42): Assertion fails: block is broken\nAborting...\n";
    // The abort's own file is appended to, while the other two logs drop their old content and get
    // an extra blank line after the report.
    EXPECT_EQ(ReadFile("VoskLowLevelAbort.log"), "earlier report\n" + report);
    EXPECT_EQ(ReadFile("Error.log"), report + "\n");
    EXPECT_EQ(ReadFile("Debug.log"), report + "\n");
}

TEST_F(VoskLogTest, AbortReportCutsAndFillsItsTexts)
{
    const std::string longText(100, 'm');
    const std::string longFile(90, 'f');
    struct Case {
        const char* message;
        const char* file;
        std::string expected;
    } cases[] = {
        {nullptr, "f.cpp", "f.cpp (7): Assertion fails: ??\n"},
        {"msg", nullptr, "?? (7): Assertion fails: msg\n"},
        {longText.c_str(), longFile.c_str(),
         std::string(80, 'f') + " (7): Assertion fails: " + std::string(80, 'm') + "\n"},
    };
    for (const Case& c : cases) {
        // Reports pile up in this file, so it is removed to leave just the current case's report.
        std::remove("VoskLowLevelAbort.log");
        EXPECT_EXIT(VoskLowLevelAbort(c.message, c.file, 7), ::testing::ExitedWithCode(255), "");
        EXPECT_EQ(ReadFile("VoskLowLevelAbort.log"), c.expected + "Aborting...\n");
    }
}

TEST_F(VoskLogTest, AbortInAWindowEndsThroughTheRuntimeAbort)
{
    // The window setting is made inside the child and so does not leak into other tests. With it
    // the process ends by SIGABRT instead of exiting with 255.
    EXPECT_EXIT(
        {
            VoskSetWindowed(true);
            VoskLowLevelAbort("windowed", "w.cpp", 1);
        },
        ::testing::KilledBySignal(SIGABRT), "w\\.cpp \\(1\\): Assertion fails: windowed");
    EXPECT_EQ(ReadFile("Error.log"), "w.cpp (1): Assertion fails: windowed\nAborting...\n\n");
}
