// The build's demo data set, made once by the content maker (see
// tests/CMakeLists.txt), copied into a test's folder: the tests that read
// the whole set take their own copy in a fraction of the time making it takes.
#pragma once

#include "DataSet.h"

#include <filesystem>
#include <string>
#include <system_error>

// False with why when the set is missing or cannot be copied. The process
// is set up to read it as making it would (content::UseDataSetServices).
inline bool CopyTestDataSet(const std::filesystem::path& to, std::string& error)
{
    content::UseDataSetServices();
    namespace fs = std::filesystem;
    const fs::path from = KORVU_TEST_DATA_SET;
    std::error_code ec;
    if (!fs::exists(from / "korvu04.img", ec)) {
        error = "no demo data set in " + from.string();
        return false;
    }
    fs::create_directories(to, ec);
    fs::copy(from, to, fs::copy_options::recursive | fs::copy_options::overwrite_existing, ec);
    if (ec) {
        error = "cannot copy " + from.string() + " to " + to.string() + ": " + ec.message();
        return false;
    }
    return true;
}
