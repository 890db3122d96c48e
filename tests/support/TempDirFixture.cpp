/*
 * Moves the process into a new directory before each test and back out afterwards, with the
 * virtual file system shut down at both ends.
 */
#include "support/TempDirFixture.h"

#include "foundation/VoskVfs.h"

#include <cstdlib>
#include <fstream>
#include <iterator>

namespace fs = std::filesystem;

void TempDirTest::SetUp()
{
    m_oldCwd = fs::current_path();
    // mkdtemp replaces the X's in place, so it needs a writable buffer; templ then holds the real
    // name.
    std::string templ = (fs::temp_directory_path() / "korvu-test-XXXXXX").string();
    ASSERT_NE(mkdtemp(templ.data()), nullptr);
    m_dir = templ;
    fs::current_path(m_dir);
    VfsShutdown();
}

void TempDirTest::TearDown()
{
    VfsShutdown();
    // Leave the directory before removing it; the error-code overload keeps a failed removal from
    // throwing.
    fs::current_path(m_oldCwd);
    std::error_code ec;
    fs::remove_all(m_dir, ec);
}

void TempDirTest::WriteFile(const std::string& relPath, const std::string& bytes) const
{
    fs::path p = m_dir / relPath;
    fs::create_directories(p.parent_path());
    std::ofstream out(p, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

std::string TempDirTest::ReadFile(const std::string& relPath) const
{
    std::ifstream in(m_dir / relPath, std::ios::binary);
    if (!in)
        return {};
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}
