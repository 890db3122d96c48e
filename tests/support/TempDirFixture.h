// A test fixture that runs each test in a fresh, empty temporary directory.
// The logs and the file system write into the current directory, and CTest runs
// test processes in parallel, so every test gets a folder of its own. The virtual
// file system starts each test with no mounts and no open files.
#pragma once

#include <filesystem>
#include <string>

#include <gtest/gtest.h>

class TempDirTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // The test's directory (also the current directory while the test runs).
    const std::filesystem::path& Dir() const { return m_dir; }

    // Writes bytes to a file below the test's directory, creating folders.
    void WriteFile(const std::string& relPath, const std::string& bytes) const;
    // Reads a whole file below the test's directory; empty when missing.
    std::string ReadFile(const std::string& relPath) const;

private:
    std::filesystem::path m_dir;
    std::filesystem::path m_oldCwd;
};
