// Reading 64 MiB through NiFile from a loose folder, from a stored archive item
// and from an LZSS-packed item, beside plain read() calls of the same bytes
// through a buffer of NiFile's size; warm and with the pages dropped from the
// cache first. The goal: the unpacked paths reach at least 80% of the plain
// read's throughput.
#include "engine/core/NiFile.h"
#include "foundation/VoskLzss.h"
#include "foundation/VoskResourceArchive.h"
#include "foundation/VoskVfs.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <map>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

constexpr std::size_t kChunk = 256 * 1024;
constexpr std::size_t kChunks = 256;
constexpr std::size_t kTotal = kChunk * kChunks; // 64 MiB

std::string g_dir;

// Text-like bytes with repeats, so the packer has work and the stream is realistic.
std::string MakeChunk()
{
    static const char* words[] = {"wheel ", "track ", "engine ", "gear ", "brake ", "turbo ",
                                  "lap ",   "\r\n",   "0.25,",   "1000 ", "[Car]",  "texture "};
    std::string s;
    std::uint32_t x = 12345;
    while (s.size() < kChunk) {
        x = x * 1664525u + 1013904223u;
        std::uint32_t r = x >> 24;
        if (r < 8)
            s.append(4 + (x >> 8) % 64, static_cast<char>(x >> 16));
        else if (r < 90)
            s.push_back(static_cast<char>(x >> 8));
        else
            s += words[(x >> 8) % 12];
    }
    s.resize(kChunk);
    return s;
}

bool WriteWhole(const std::string& path, const std::string& piece, std::size_t times)
{
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (!f)
        return false;
    bool ok = true;
    for (std::size_t i = 0; i < times && ok; ++i)
        ok = std::fwrite(piece.data(), 1, piece.size(), f) == piece.size();
    return std::fclose(f) == 0 && ok;
}

// Drops the file's pages from the cache (where the file system allows it).
void DropCache(const std::string& path)
{
    int fd = open(path.c_str(), O_RDONLY);
    if (fd < 0)
        return;
    fdatasync(fd);
    posix_fadvise(fd, 0, 0, POSIX_FADV_DONTNEED);
    close(fd);
}

// On a virtual machine the host caches the disk too: one read before a cold
// round puts every cold round on the same footing (the guest's cache cold,
// the host's warm).
void WarmHost(const std::string& path)
{
    int fd = open(path.c_str(), O_RDONLY);
    std::vector<char> buffer(1 << 20);
    while (fd >= 0 && read(fd, buffer.data(), buffer.size()) > 0) {
    }
    if (fd >= 0)
        close(fd);
}

// Builds the loose file, and an archive holding it stored and packed.
bool Prepare()
{
    char templ[] = "/tmp/korvu-fileread-XXXXXX";
    if (!mkdtemp(templ))
        return false;
    g_dir = templ;
    std::string chunk = MakeChunk();
    std::string packedChunk(chunk.size(), '\0');
    CVoskLzssCodec codec;
    int n = codec.Compress(packedChunk.data(), chunk.data(), static_cast<int>(chunk.size()));
    if (n <= 0)
        return false;
    packedChunk.resize(static_cast<std::size_t>(n));
    // The packer never reaches before its own start, so repeated packed chunks
    // unpack to the repeated chunk.
    if (!WriteWhole(g_dir + "/big.bin", chunk, kChunks) ||
        !WriteWhole(g_dir + "/big.lz", packedChunk, kChunks))
        return false;

    int image = VfsOpenStream((g_dir + "/game.IMG").c_str(), 3);
    if (image < 0 || !CVoskResourceImage::WriteHeader(image))
        return false;
    CVoskResourceFolder root;
    auto* stored = new CVoskResourceFile("stored.bin");
    auto* packed = new CVoskResourceFile("packed.bin");
    root.AddChild(stored);
    root.AddChild(packed);
    bool ok = stored->AddData(image, (g_dir + "/big.bin").c_str()) &&
              packed->AddData(image, (g_dir + "/big.lz").c_str());
    packed->SetSizes(static_cast<std::uint32_t>(kTotal), packed->GetStoredSize());
    ok = close(image) == 0 && ok;
    ok = ok && CVoskResourceImage::WriteIndexFile((g_dir + "/game.IDX").c_str(), root);
    ok = ok && VfsAddPrefixDirectory("file:", (g_dir + "/").c_str()) == 0;
    ok = ok && VfsAddPrefixImage("arc:", (g_dir + "/game.img").c_str()) == 0;
    // Written out now, so the cold rounds drop clean pages only.
    for (const char* name : {"big.bin", "big.lz", "game.IMG", "game.IDX"})
        DropCache(g_dir + "/" + name);
    std::printf("data: %zu bytes, packed item %u bytes\n", kTotal, packed->GetStoredSize());
    return ok;
}

void Cleanup()
{
    VfsShutdown();
    std::error_code ec;
    if (!g_dir.empty())
        std::filesystem::remove_all(g_dir, ec);
}

// NiFile's own buffer size: small pieces are read into it and copied out,
// larger ones go straight to the caller. The plain reads below do the same,
// so both sides make the same system calls.
constexpr std::size_t kFileBuffer = 65536;

std::size_t PlainReadOnce(const std::string& path, std::size_t piece, std::vector<char>& out,
                          std::vector<char>& buffer)
{
    int fd = open(path.c_str(), O_RDONLY);
    std::size_t total = 0;
    if (piece >= kFileBuffer) {
        for (ssize_t n; (n = read(fd, out.data(), piece)) > 0;)
            total += static_cast<std::size_t>(n);
    } else {
        std::size_t have = 0, at = 0;
        for (;;) {
            if (at == have) {
                ssize_t n = read(fd, buffer.data(), kFileBuffer);
                if (n <= 0)
                    break;
                have = static_cast<std::size_t>(n);
                at = 0;
            }
            std::size_t take = std::min(piece, have - at);
            std::memcpy(out.data(), buffer.data() + at, take);
            at += take;
            total += take;
        }
    }
    close(fd);
    return total;
}

void PlainRead(benchmark::State& state, bool cold)
{
    const std::size_t piece = static_cast<std::size_t>(state.range(0));
    const std::string path = g_dir + "/big.bin";
    std::vector<char> out(piece), buffer(kFileBuffer);
    if (cold)
        WarmHost(path);
    for (auto _ : state) {
        if (cold) {
            state.PauseTiming();
            DropCache(path);
            state.ResumeTiming();
        }
        if (PlainReadOnce(path, piece, out, buffer) != kTotal)
            state.SkipWithError("short read");
        benchmark::DoNotOptimize(out.data());
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * kTotal));
}
void BM_PlainRead(benchmark::State& state) { PlainRead(state, false); }
void BM_PlainReadCold(benchmark::State& state) { PlainRead(state, true); }

void ReadNiFile(benchmark::State& state, const char* path, const char* dropFile = nullptr)
{
    const unsigned int piece = static_cast<unsigned int>(state.range(0));
    std::vector<char> buf(piece);
    if (dropFile)
        WarmHost(g_dir + "/" + dropFile);
    for (auto _ : state) {
        if (dropFile) {
            state.PauseTiming();
            DropCache(g_dir + "/" + dropFile);
            state.ResumeTiming();
        }
        NiFile file(path, NiFile::READ_ONLY);
        std::size_t total = 0;
        for (unsigned int n; (n = file.Read(buf.data(), piece)) > 0;)
            total += n;
        if (total != kTotal)
            state.SkipWithError("short read");
        benchmark::DoNotOptimize(buf.data());
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * kTotal));
}

void BM_NiFileLoose(benchmark::State& state) { ReadNiFile(state, "big.bin"); }
void BM_NiFileArchiveItem(benchmark::State& state) { ReadNiFile(state, "arc:stored.bin"); }
void BM_NiFilePackedItem(benchmark::State& state) { ReadNiFile(state, "arc:packed.bin"); }
// Cold rounds: the file's pages are dropped before each read.
void BM_NiFileLooseCold(benchmark::State& state) { ReadNiFile(state, "big.bin", "big.bin"); }
void BM_NiFileArchiveItemCold(benchmark::State& state) { ReadNiFile(state, "arc:stored.bin", "game.IMG"); }

// Piece sizes: small reads through the 64 KB buffer, and large reads that bypass it.
BENCHMARK(BM_PlainRead)->Arg(4096)->Arg(1 << 20)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_NiFileLoose)->Arg(4096)->Arg(1 << 20)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_NiFileArchiveItem)->Arg(4096)->Arg(1 << 20)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_NiFilePackedItem)->Arg(4096)->Arg(1 << 20)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PlainReadCold)->Arg(1 << 20)->Iterations(5)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_NiFileLooseCold)->Arg(1 << 20)->Iterations(5)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_NiFileArchiveItemCold)
    ->Arg(1 << 20)
    ->Iterations(5)
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);

// Prints each NiFile path's throughput as a share of the plain read's.
class RatioReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override
    {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& r : runs) {
            auto it = r.counters.find("bytes_per_second");
            if (it != r.counters.end())
                m_rates[r.benchmark_name()] = it->second.value;
        }
    }
    void Finalize() override
    {
        ConsoleReporter::Finalize();
        for (const char* arg : {"4096", "1048576"}) {
            double plain = m_rates["BM_PlainRead/" + std::string(arg)];
            if (plain <= 0)
                continue;
            for (const char* name : {"BM_NiFileLoose", "BM_NiFileArchiveItem", "BM_NiFilePackedItem"}) {
                double rate = m_rates[std::string(name) + "/" + arg];
                std::printf(
                    "%-22s pieces of %7s: %6.1f%% of plain read()%s\n", name, arg, 100.0 * rate / plain,
                    std::string(name) == "BM_NiFilePackedItem" ? " (unpacking; no goal)" : " (goal: 80%)");
            }
        }
        const double cold = m_rates["BM_PlainReadCold/1048576/iterations:5/real_time"];
        if (cold > 0) {
            for (const char* name : {"BM_NiFileLooseCold", "BM_NiFileArchiveItemCold"})
                std::printf("%-24s cold cache, 1 MB pieces: %6.1f%% of plain read() (goal: 80%%)\n", name,
                            100.0 * m_rates[std::string(name) + "/1048576/iterations:5/real_time"] / cold);
        }
    }

private:
    std::map<std::string, double> m_rates;
};

} // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    if (!Prepare()) {
        std::fprintf(stderr, "could not build the benchmark data\n");
        Cleanup();
        return 1;
    }
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    Cleanup();
    return 0;
}
