// Shared helpers of the fuzz targets: a stop that the fuzzer reports as a
// crash, for results that break a promise of the code under test, and the
// set-up of the targets that build cars from files: the input split into
// files, a data folder of their own and the files written into it.
#pragma once

#include "foundation/VoskVfs.h"
#include "level/VoskLevelLog.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <unistd.h>

#define FUZZ_CHECK(condition)                                                                                \
    do {                                                                                                     \
        if (!(condition)) {                                                                                  \
            std::fprintf(stderr, "%s:%d: check failed: %s\n", __FILE__, __LINE__, #condition);               \
            std::abort();                                                                                    \
        }                                                                                                    \
    } while (0)

// The next value of the input's bytes, taken off its front; a value-
// initialised one once the input is too short.
template <class T>
T FuzzTake(const std::uint8_t*& data, std::size_t& size)
{
    T value{};
    if (size >= sizeof value) {
        std::memcpy(&value, data, sizeof value);
        data += sizeof value;
        size -= sizeof value;
    }
    return value;
}

// Splits the input at NUL bytes into count parts (given empty); a part the
// input does not reach takes its default, so a short input still gives
// working files. A part the input ends with a NUL stays as given, empty too.
inline void FuzzSplitParts(const std::uint8_t* data, std::size_t size, const char* const* defaults, int count,
                           std::string* parts)
{
    int part = 0;
    bool started = false;
    for (std::size_t i = 0; i < size && part < count; ++i) {
        if (data[i] == 0) {
            ++part;
            started = false;
            continue;
        }
        parts[part].push_back(static_cast<char>(data[i]));
        started = true;
    }
    for (int i = part; i < count; ++i)
        if (i > part || !started)
            parts[i] = defaults[i];
}

// Writes a whole file; a failed write shows as a missing file.
inline void FuzzWriteFile(const std::string& path, const std::string& text)
{
    if (std::FILE* f = std::fopen(path.c_str(), "wb")) {
        std::fwrite(text.data(), 1, text.size(), f);
        std::fclose(f);
    }
}

inline void FuzzQuietLog(const char*, void*) {}

// A data folder of the target's own below the temporary directory, with its
// sub-folder made, mounted as the data set's root ("file:"); the level's
// diagnostics are silenced. Returns the folder's path.
inline std::string FuzzDataFolder(const char* target, const char* subFolder)
{
    VoskSetLevelLogSink(&FuzzQuietLog, nullptr);
    const std::string folder = (std::filesystem::temp_directory_path() /
                                (std::string("korvu-fuzz-") + target + "-" + std::to_string(::getpid())))
                                   .string();
    std::filesystem::create_directories(folder + "/" + subFolder);
    VfsAddPrefixDirectory("file:", (folder + "/").c_str());
    return folder;
}
