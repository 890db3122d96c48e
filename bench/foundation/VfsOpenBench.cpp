// Opening, reading and closing 1,000 small files through the virtual file
// system, by their exact names and by the names in another letter case with
// "\" separators (as data files write them), beside plain POSIX
// open/read/close of the exact paths. Goal: other-case names at most 1.3x the
// plain calls.
#include "../BenchMain.h"
#include "foundation/VoskFolderPath.h"
#include "foundation/VoskVfs.h"

#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

constexpr int kFiles = 1000;
// Larger than the 1,500-byte files, so one read brings the whole file and a second one finds its
// end.
constexpr std::size_t kBuffer = 4096;

// The three lists run in parallel: entry i names the same file in each.
struct Files {
    std::string dir;
    std::vector<std::string> exact;     // "file:Data/Textures3/Tex0042.tga"
    std::vector<std::string> otherCase; // "file:DATA\\TEXTURES3\\TEX0042.TGA"
    std::vector<std::string> plain;     // the real paths
};

// Changes the 26 plain letters only, whatever the locale, and turns "/" into "\".
std::string Upper(std::string s)
{
    for (char& c : s) {
        if (c >= 'a' && c <= 'z')
            c = static_cast<char>(c - 'a' + 'A');
        if (c == '/')
            c = '\\';
    }
    return s;
}

// The first call creates the directory, writes the files and registers the prefix; later calls
// return the same lists. Every VFS benchmark gets its names from here, so the prefix is in place
// before the first open.
const Files& TheFiles()
{
    static Files files = [] {
        Files f;
        char templ[] = "/tmp/korvu-vfsopen-XXXXXX";
        // mkdtemp replaces the X's in templ itself, which is why it is a writable array. Without a
        // directory there is nothing to measure, so the program ends.
        if (!mkdtemp(templ)) {
            std::perror("mkdtemp");
            std::exit(1);
        }
        f.dir = templ;
        std::string body(1500, 'x');
        for (int i = 0; i < kFiles; ++i) {
            char rel[64];
            // Spreads the files over ten folders of 100; file 42 becomes
            // Data/Textures2/Tex0042.tga.
            std::snprintf(rel, sizeof(rel), "Data/Textures%d/Tex%04d.tga", i % 10, i);
            std::filesystem::create_directories(std::filesystem::path(f.dir + "/" + rel).parent_path());
            std::FILE* out = std::fopen((f.dir + "/" + rel).c_str(), "wb");
            std::fwrite(body.data(), 1, body.size(), out);
            std::fclose(out);
            f.exact.push_back(std::string("file:") + rel);
            // The prefix is added after the case change and stays in lower case, as it was
            // registered.
            f.otherCase.push_back("file:" + Upper(rel));
            f.plain.push_back(f.dir + "/" + rel);
        }
        VfsAddPrefixDirectory("file:", (f.dir + "/").c_str());
        return f;
    }();
    return files;
}

// Shared by both kinds of names, so their times differ by the cost of finding the name alone.
void OpenReadCloseVfs(benchmark::State& state, const std::vector<std::string>& names)
{
    std::vector<char> buffer(kBuffer);
    for (auto _ : state) {
        for (const std::string& name : names) {
            int h = VfsOpen(name.c_str(), VFS_MODE_READ);
            if (h < 0) {
                state.SkipWithError("open failed");
                return;
            }
            while (VfsRead(h, buffer.data(), static_cast<int>(kBuffer)) > 0) {
            }
            VfsClose(h);
        }
    }
    // The library multiplies by the iterations, divides by the time and then inverts. For 1,000
    // files in 5 ms that is 0.001 / 0.005 = 0.2, inverted to 5 microseconds per file.
    state.counters["us/file"] =
        benchmark::Counter(static_cast<double>(names.size()) * 1e-6,
                           benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

void BM_VfsExactNames(benchmark::State& state) { OpenReadCloseVfs(state, TheFiles().exact); }
void BM_VfsOtherCaseNames(benchmark::State& state) { OpenReadCloseVfs(state, TheFiles().otherCase); }

// The first open of each other-case name, with nothing remembered yet: the
// folder listings are read and searched.
void BM_VfsOtherCaseNamesFirstTime(benchmark::State& state)
{
    const Files& f = TheFiles();
    std::vector<char> buffer(kBuffer);
    for (auto _ : state) {
        // Inside the timed loop on purpose, so that each pass starts without remembered listings;
        // the clearing itself is timed as well.
        VoskFolderClearCache();
        for (const std::string& name : f.otherCase) {
            int h = VfsOpen(name.c_str(), VFS_MODE_READ);
            while (h >= 0 && VfsRead(h, buffer.data(), static_cast<int>(kBuffer)) > 0) {
            }
            VfsClose(h);
        }
    }
    state.counters["us/file"] =
        benchmark::Counter(static_cast<double>(f.otherCase.size()) * 1e-6,
                           benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

// Uses the same buffer size and read loop as the VFS runs, so the difference is the cost of the
// VFS layer.
void BM_PosixOpenReadClose(benchmark::State& state)
{
    const Files& f = TheFiles();
    std::vector<char> buffer(kBuffer);
    for (auto _ : state) {
        for (const std::string& path : f.plain) {
            int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
            if (fd < 0) {
                state.SkipWithError("open failed");
                return;
            }
            while (read(fd, buffer.data(), kBuffer) > 0) {
            }
            close(fd);
        }
    }
    state.counters["us/file"] =
        benchmark::Counter(static_cast<double>(f.plain.size()) * 1e-6,
                           benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

BENCHMARK(BM_PosixOpenReadClose)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_VfsExactNames)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_VfsOtherCaseNames)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_VfsOtherCaseNamesFirstTime)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char** argv)
{
    int r = RunBenchmarksWithLegend(argc, argv,
                                    "1,000 files of 1,500 bytes opened, read in 4 KB pieces and closed. "
                                    "Reference: POSIX open/read/close of the exact paths; goal: "
                                    "other-case names at most 1.3x the reference.\n");
    // The VFS is shut down before the files under its prefix are deleted.
    VfsShutdown();
    std::error_code ec;
    if (!TheFiles().dir.empty())
        std::filesystem::remove_all(TheFiles().dir, ec);
    // The error code passed to remove_all keeps a failed clean-up from throwing, so the benchmark
    // result is still returned.
    return r;
}
