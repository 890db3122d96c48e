// LZSS unpacking and packing throughput on text, mesh and texture data, measured beside
// LZ4's block decoder (safe form, default packer) and zlib's inflate and level-1 deflate
// (raw streams, no checksum) on the same bytes.
#include "foundation/VoskLzss.h"

#include <benchmark/benchmark.h>
#include <lz4.h>
#include <zlib.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <map>
#include <random>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<std::uint8_t>;
// 1,048,576 bytes. Each generator returns exactly this much, and it fits the int sizes the codecs
// take.
constexpr std::size_t kDataSize = 1 << 20;

// Settings-file and prose-like text over a made-up vocabulary.
Bytes MakeText()
{
    // The fixed seed gives the same bytes on every run, so speeds and packed sizes can be compared
    // between runs.
    std::mt19937 rng(2024);
    std::vector<std::string> words;
    const char* syll[] = {"ka", "ro", "vel", "stin", "ar", "ol",  "mek", "tu",
                          "ra", "en", "dor", "is",   "ul", "pha", "ze"};
    // Words have one to three syllables; the modulus 15 must match the number of entries in syll.
    for (int i = 0; i < 600; ++i) {
        std::string w;
        int n = 1 + int(rng() % 3);
        for (int k = 0; k < n; ++k)
            w += syll[rng() % 15];
        words.push_back(w);
    }
    // Skewed word choice, as in real text.
    auto word = [&]() -> const std::string& {
        // Roughly the cube of r scaled back to 0..997, in whole numbers, which favours low word
        // numbers. For r = 500 it goes 250, then 125; the first 100 values of r all give word 0.
        // Results from 600 up wrap round, so r = 900 gives 729 and picks word 129.
        std::uint32_t r = rng() % 1000;
        return words[(r * r / 1000 * r / 1000) % words.size()];
    };
    std::string t;
    while (t.size() < kDataSize) {
        // About one block in three is a settings section with 2 to 9 keys; the others are a line
        // of 8 to 37 words.
        if (rng() % 3 == 0) {
            t += '[';
            t += word();
            t += "]\r\n";
            int keys = 2 + int(rng() % 8);
            for (int k = 0; k < keys; ++k) {
                t += word();
                t += word();
                t += " = ";
                if (rng() % 2) {
                    // The whole part runs from -1000 to 999.
                    t += std::to_string(int(rng() % 2000) - 1000);
                    t += '.';
                    t += std::to_string(rng() % 100);
                } else
                    t += word();
                t += "\r\n";
            }
            t += "\r\n";
        } else {
            int n = 8 + int(rng() % 30);
            for (int k = 0; k < n; ++k) {
                t += word();
                t += rng() % 9 == 0 ? ", " : " ";
            }
            t += ".\r\n";
        }
    }
    // The loop finishes its last block before it tests the size, so the text runs over and is cut
    // here, perhaps in mid-word.
    t.resize(kDataSize);
    return Bytes(t.begin(), t.end());
}

// Model-like records: a grid of float positions and normals, 16-bit indices, zero padding.
Bytes MakeBinary()
{
    std::mt19937 rng(7);
    Bytes b;
    // Appends the bytes as they lie in memory, so floats and indices keep the machine's byte
    // order.
    auto put = [&](const void* p, std::size_t n) {
        const auto* c = static_cast<const std::uint8_t*>(p);
        b.insert(b.end(), c, c + n);
    };
    while (b.size() < kDataSize) {
        // Grids are 8 to 31 vertices on a side, so record lengths vary and repeats do not fall at
        // one fixed distance.
        int w = 8 + int(rng() % 24);
        for (int y = 0; y < w; ++y)
            for (int x = 0; x < w; ++x) {
                // 24 bytes per vertex. The third value takes one of four steps from 0 to 0.375 and
                // the last three are constant, so neighbouring vertices share many bytes.
                float v[6] = {float(x) * 0.5f, float(y) * 0.5f, float(rng() % 4) * 0.125f, 0.0f, 0.0f, 1.0f};
                put(v, sizeof v);
            }
        // One triangle per cell, with i counted straight through and not restarted at each row.
        // The largest index is w * w - w, for example 930 of 961 vertices when w is 31, so indices
        // stay inside the grid.
        for (int i = 0; i < (w - 1) * (w - 1); ++i) {
            std::uint16_t idx[3] = {std::uint16_t(i), std::uint16_t(i + 1), std::uint16_t(i + w)};
            put(idx, sizeof idx);
        }
        b.insert(b.end(), 16 + rng() % 48, 0);
    }
    b.resize(kDataSize);
    return b;
}

// Texture-like pixels: 32-bit RGBA, smooth gradients with a little noise, hard-edged
// decals and flat areas, as painted road and sign textures are.
Bytes MakeTexture()
{
    std::mt19937 rng(99);
    // 512 x 512 pixels of 4 bytes are exactly kDataSize, so the resize at the end changes nothing;
    // with another side it would cut or pad the data.
    constexpr int kSide = 512;
    Bytes b(std::size_t(kSide) * kSide * 4);
    for (int y = 0; y < kSide; ++y)
        for (int x = 0; x < kSide; ++x) {
            std::uint8_t* p = &b[(std::size_t(y) * kSide + x) * 4];
            // Tiles of 64 pixels whose column and row add up to a multiple of 5, which lie along
            // diagonals.
            bool decal = ((x / 64) + (y / 64)) % 5 == 0;
            // Bands 3 and 10 of 32 rows each, that is rows 96 to 127 and 320 to 351. The decal is
            // tested first and wins where they overlap.
            bool flat = (y / 32) % 7 == 3;
            // Drawn for every pixel, even where a decal or flat area ignores it, so changing those
            // areas leaves the noise elsewhere as it is.
            int noise = int(rng() % 3);
            p[0] = decal ? 240 : flat ? 90 : std::uint8_t((x / 4 + noise) & 0xFF);
            p[1] = decal ? 200 : flat ? 90 : std::uint8_t((y / 4 + noise) & 0xFF);
            p[2] = decal ? 16 : flat ? 96 : std::uint8_t(((x + y) / 8) & 0xFF);
            p[3] = 255;
        }
    b.resize(kDataSize);
    return b;
}

constexpr int kDataSets = 3;

// The first call builds all three sets, whichever is asked for. The benchmarks call it before
// their timed loops, so generation is not measured. The references stay valid until the program
// ends.
const Bytes& Data(int which)
{
    static const Bytes text = MakeText();
    static const Bytes mesh = MakeBinary();
    static const Bytes texture = MakeTexture();
    return which == 0 ? text : which == 1 ? mesh : texture;
}

const char* DataName(int which) { return which == 0 ? "text" : which == 1 ? "mesh" : "texture"; }

// LZ4_compressBound gives the worst-case size, so the output cannot run out of room. A failed pack
// returns an empty buffer.
Bytes Lz4Pack(const Bytes& in)
{
    Bytes out(std::size_t(LZ4_compressBound(int(in.size()))));
    int r = LZ4_compress_default(reinterpret_cast<const char*>(in.data()),
                                 reinterpret_cast<char*>(out.data()), int(in.size()), int(out.size()));
    out.resize(r > 0 ? std::size_t(r) : 0);
    return out;
}

// Compress is not told how large the output is, so the room must be set aside here: twice the
// input plus 100 bytes. A negative result becomes an empty buffer.
Bytes LzssPack(const Bytes& in)
{
    Bytes out(in.size() * 2 + 100);
    CVoskLzssCodec codec;
    int r = codec.Compress(out.data(), in.data(), int(in.size()));
    out.resize(r < 0 ? 0 : std::size_t(r));
    return out;
}

// Window bits of -15 mean a raw stream with a 32 KB window and neither header nor checksum;
// InflateRaw has to use the same value.
Bytes DeflateRaw(const Bytes& in, int level)
{
    z_stream z{};
    deflateInit2(&z, level, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY);
    // Asked for after deflateInit2, because the bound depends on the settings chosen there. With
    // this much room a single Z_FINISH call completes the stream.
    Bytes out(deflateBound(&z, uLong(in.size())));
    z.next_in = const_cast<Bytef*>(in.data());
    z.avail_in = uInt(in.size());
    z.next_out = out.data();
    z.avail_out = uInt(out.size());
    deflate(&z, Z_FINISH);
    out.resize(z.total_out);
    deflateEnd(&z);
    return out;
}

// The caller must size out to the unpacked length, since inflate gets no more room than that.
// Z_STREAM_END means the stream was decoded to its end in the one call. Setting up and freeing the
// inflate state is part of each call, and so of the measured time.
bool InflateRaw(const Bytes& in, Bytes& out)
{
    z_stream z{};
    inflateInit2(&z, -15);
    z.next_in = const_cast<Bytef*>(in.data());
    z.avail_in = uInt(in.size());
    z.next_out = out.data();
    z.avail_out = uInt(out.size());
    int r = inflate(&z, Z_FINISH);
    inflateEnd(&z);
    return r == Z_STREAM_END;
}

// Packed size over data size, by codec and data set.
std::map<std::string, double> g_ratio;

// The decode benchmarks store under this key and main reads by it, for example "lzss mesh", so
// both must build it here.
std::string RatioKey(const char* codec, int which)
{
    std::string key = codec;
    key += ' ';
    key += DataName(which);
    return key;
}

void BM_LzssDecode(benchmark::State& state)
{
    const Bytes& in = Data(int(state.range(0)));
    Bytes packed = LzssPack(in);
    Bytes out(in.size());
    CVoskLzssCodec codec;
    for (auto _ : state) {
        int r = codec.Decompress(out.data(), packed.data(), int(packed.size()), int(out.size()));
        benchmark::DoNotOptimize(r);
        if (r != int(in.size()))
            state.SkipWithError("LZSS round trip failed");
    }
    // Compared once after the loop, outside the measured time; it sees the output of the last
    // iteration.
    if (out != in)
        state.SkipWithError("LZSS round trip differs");
    // Counts unpacked bytes, as the other benchmarks do, so speeds compare directly even though
    // the packed sizes differ.
    state.SetBytesProcessed(std::int64_t(state.iterations()) * std::int64_t(in.size()));
    g_ratio[RatioKey("lzss", int(state.range(0)))] = double(packed.size()) / double(in.size());
}

void BM_Lz4Decode(benchmark::State& state)
{
    const Bytes& in = Data(int(state.range(0)));
    Bytes packed = Lz4Pack(in);
    Bytes out(in.size());
    for (auto _ : state) {
        // This form takes the output size as well and returns a negative number for a malformed
        // stream; any length but the full one is an error.
        int r = LZ4_decompress_safe(reinterpret_cast<const char*>(packed.data()),
                                    reinterpret_cast<char*>(out.data()), int(packed.size()), int(out.size()));
        benchmark::DoNotOptimize(r);
        if (r != int(in.size()))
            state.SkipWithError("LZ4 round trip failed");
    }
    if (out != in)
        state.SkipWithError("LZ4 round trip differs");
    state.SetBytesProcessed(std::int64_t(state.iterations()) * std::int64_t(in.size()));
    g_ratio[RatioKey("lz4", int(state.range(0)))] = double(packed.size()) / double(in.size());
}

void BM_ZlibInflate(benchmark::State& state)
{
    const Bytes& in = Data(int(state.range(0)));
    // Level 1, so this unpacks the very stream that BM_ZlibDeflate1 produces.
    Bytes packed = DeflateRaw(in, 1);
    Bytes out(in.size());
    for (auto _ : state) {
        if (!InflateRaw(packed, out))
            state.SkipWithError("inflate failed");
        // Makes the compiler assume the output is read, as nothing looks at it afterwards.
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(std::int64_t(state.iterations()) * std::int64_t(in.size()));
    g_ratio[RatioKey("zlib", int(state.range(0)))] = double(packed.size()) / double(in.size());
}

void BM_LzssPack(benchmark::State& state)
{
    const Bytes& in = Data(int(state.range(0)));
    // Allocated once outside the loop, with the same margin as in LzssPack.
    Bytes out(in.size() * 2 + 100);
    CVoskLzssCodec codec;
    for (auto _ : state) {
        int r = codec.Compress(out.data(), in.data(), int(in.size()));
        benchmark::DoNotOptimize(r);
    }
    state.SetBytesProcessed(std::int64_t(state.iterations()) * std::int64_t(in.size()));
}

void BM_ZlibDeflate1(benchmark::State& state)
{
    const Bytes& in = Data(int(state.range(0)));
    for (auto _ : state) {
        // Output buffer and deflate state are created anew in every iteration and count towards
        // the time.
        Bytes out = DeflateRaw(in, 1);
        benchmark::DoNotOptimize(out.data());
    }
    state.SetBytesProcessed(std::int64_t(state.iterations()) * std::int64_t(in.size()));
}

// DenseRange includes both ends, so the runs are named with /0, /1 and /2, the suffixes main looks
// up.
BENCHMARK(BM_LzssDecode)->DenseRange(0, kDataSets - 1)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Lz4Decode)->DenseRange(0, kDataSets - 1)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ZlibInflate)->DenseRange(0, kDataSets - 1)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_LzssPack)->DenseRange(0, kDataSets - 1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ZlibDeflate1)->DenseRange(0, kDataSets - 1)->Unit(benchmark::kMillisecond);

// Keeps each run's throughput so the summary can set every figure beside its reference.
class CSummaryReporter : public benchmark::ConsoleReporter {
public:
    // Picks up the rate that SetBytesProcessed leads to, in units of 1,000,000 bytes, then hands
    // the runs on so that the usual console table still appears. Runs of the same name overwrite
    // each other.
    void ReportRuns(const std::vector<Run>& runs) override
    {
        for (const Run& run : runs) {
            auto it = run.counters.find("bytes_per_second");
            if (!run.error_occurred && it != run.counters.end())
                m_mbps[run.benchmark_name()] = it->second.value / 1e6;
        }
        ConsoleReporter::ReportRuns(runs);
    }

    // Returns 0 for a benchmark that was filtered out or failed, which main tests before dividing.
    double Get(const std::string& name) const
    {
        auto it = m_mbps.find(name);
        return it == m_mbps.end() ? 0.0 : it->second;
    }

private:
    std::map<std::string, double> m_mbps;
};

} // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    CSummaryReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);

    std::printf("\nLZSS throughput (MB/s of unpacked data), reference beside each figure:\n");
    for (int which = 0; which < kDataSets; ++which) {
        std::string arg = "/";
        arg += std::to_string(which);
        const char* name = DataName(which);
        // Rebuilds the library's run name, such as "BM_LzssDecode/0" for text.
        auto get = [&](const char* bench) {
            std::string key = bench;
            key += arg;
            return reporter.Get(key);
        };
        double dec = get("BM_LzssDecode"), lz4 = get("BM_Lz4Decode"), inf = get("BM_ZlibInflate");
        double pack = get("BM_LzssPack"), def = get("BM_ZlibDeflate1");
        std::printf("  %-7s decode %8.1f   LZ4 decode     %8.1f   (%.2fx, goal 0.60x)\n", name, dec, lz4,
                    lz4 > 0 ? dec / lz4 : 0.0);
        std::printf("  %-7s decode %8.1f   zlib inflate   %8.1f   (%.2fx)\n", name, dec, inf,
                    inf > 0 ? dec / inf : 0.0);
        std::printf("  %-7s pack   %8.1f   zlib deflate-1 %8.1f   (%.2fx)\n", name, pack, def,
                    def > 0 ? pack / def : 0.0);
        // A ratio that was never stored is created as 0 by the lookup and prints as 0.0%.
        std::printf("  %-7s packed size %.1f%% of the data; LZ4 %.1f%%; zlib level 1 %.1f%%\n", name,
                    100.0 * g_ratio[RatioKey("lzss", which)], 100.0 * g_ratio[RatioKey("lz4", which)],
                    100.0 * g_ratio[RatioKey("zlib", which)]);
    }
    benchmark::Shutdown();
    return 0;
}
