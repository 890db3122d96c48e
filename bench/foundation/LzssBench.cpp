// LZSS unpacking and packing throughput on text-like and binary data, measured beside
// zlib's inflate and level-1 deflate (raw streams, no checksum) on the same bytes.
#include "foundation/VoskLzss.h"

#include <benchmark/benchmark.h>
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
constexpr std::size_t kDataSize = 1 << 20;

// Settings-file and prose-like text over a made-up vocabulary.
Bytes MakeText()
{
    std::mt19937 rng(2024);
    std::vector<std::string> words;
    const char* syll[] = {"ka", "ro", "vel", "stin", "ar", "ol",  "mek", "tu",
                          "ra", "en", "dor", "is",   "ul", "pha", "ze"};
    for (int i = 0; i < 600; ++i) {
        std::string w;
        int n = 1 + int(rng() % 3);
        for (int k = 0; k < n; ++k)
            w += syll[rng() % 15];
        words.push_back(w);
    }
    // Skewed word choice, as in real text.
    auto word = [&]() -> const std::string& {
        std::uint32_t r = rng() % 1000;
        return words[(r * r / 1000 * r / 1000) % words.size()];
    };
    std::string t;
    while (t.size() < kDataSize) {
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
    t.resize(kDataSize);
    return Bytes(t.begin(), t.end());
}

// Model-like records: a grid of float positions and normals, 16-bit indices, zero padding.
Bytes MakeBinary()
{
    std::mt19937 rng(7);
    Bytes b;
    auto put = [&](const void* p, std::size_t n) {
        const auto* c = static_cast<const std::uint8_t*>(p);
        b.insert(b.end(), c, c + n);
    };
    while (b.size() < kDataSize) {
        int w = 8 + int(rng() % 24);
        for (int y = 0; y < w; ++y)
            for (int x = 0; x < w; ++x) {
                float v[6] = {float(x) * 0.5f, float(y) * 0.5f, float(rng() % 4) * 0.125f, 0.0f, 0.0f, 1.0f};
                put(v, sizeof v);
            }
        for (int i = 0; i < (w - 1) * (w - 1); ++i) {
            std::uint16_t idx[3] = {std::uint16_t(i), std::uint16_t(i + 1), std::uint16_t(i + w)};
            put(idx, sizeof idx);
        }
        b.insert(b.end(), 16 + rng() % 48, 0);
    }
    b.resize(kDataSize);
    return b;
}

const Bytes& Data(int which)
{
    static const Bytes text = MakeText();
    static const Bytes binary = MakeBinary();
    return which == 0 ? text : binary;
}

const char* DataName(int which) { return which == 0 ? "text" : "binary"; }

Bytes LzssPack(const Bytes& in)
{
    Bytes out(in.size() * 2 + 100);
    CVoskLzssCodec codec;
    int r = codec.Compress(out.data(), in.data(), int(in.size()));
    out.resize(r < 0 ? 0 : std::size_t(r));
    return out;
}

Bytes DeflateRaw(const Bytes& in, int level)
{
    z_stream z{};
    deflateInit2(&z, level, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY);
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
    if (out != in)
        state.SkipWithError("LZSS round trip differs");
    state.SetBytesProcessed(std::int64_t(state.iterations()) * std::int64_t(in.size()));
    g_ratio[RatioKey("lzss", int(state.range(0)))] = double(packed.size()) / double(in.size());
}

void BM_ZlibInflate(benchmark::State& state)
{
    const Bytes& in = Data(int(state.range(0)));
    Bytes packed = DeflateRaw(in, 1);
    Bytes out(in.size());
    for (auto _ : state) {
        if (!InflateRaw(packed, out))
            state.SkipWithError("inflate failed");
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(std::int64_t(state.iterations()) * std::int64_t(in.size()));
    g_ratio[RatioKey("zlib", int(state.range(0)))] = double(packed.size()) / double(in.size());
}

void BM_LzssPack(benchmark::State& state)
{
    const Bytes& in = Data(int(state.range(0)));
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
        Bytes out = DeflateRaw(in, 1);
        benchmark::DoNotOptimize(out.data());
    }
    state.SetBytesProcessed(std::int64_t(state.iterations()) * std::int64_t(in.size()));
}

BENCHMARK(BM_LzssDecode)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ZlibInflate)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_LzssPack)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ZlibDeflate1)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// Keeps each run's throughput so the summary can set every figure beside its reference.
class CSummaryReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override
    {
        for (const Run& run : runs) {
            auto it = run.counters.find("bytes_per_second");
            if (!run.error_occurred && it != run.counters.end())
                m_mbps[run.benchmark_name()] = it->second.value / 1e6;
        }
        ConsoleReporter::ReportRuns(runs);
    }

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
    for (int which = 0; which < 2; ++which) {
        std::string arg = "/";
        arg += std::to_string(which);
        const char* name = DataName(which);
        auto get = [&](const char* bench) {
            std::string key = bench;
            key += arg;
            return reporter.Get(key);
        };
        double dec = get("BM_LzssDecode"), inf = get("BM_ZlibInflate");
        double pack = get("BM_LzssPack"), def = get("BM_ZlibDeflate1");
        std::printf("  %-6s decode %8.1f   zlib inflate   %8.1f   (%.2fx)\n", name, dec, inf,
                    inf > 0 ? dec / inf : 0.0);
        std::printf("  %-6s pack   %8.1f   zlib deflate-1 %8.1f   (%.2fx)\n", name, pack, def,
                    def > 0 ? pack / def : 0.0);
        std::printf("  %-6s packed size %.1f%% of the data; zlib level 1 %.1f%%\n", name,
                    100.0 * g_ratio[RatioKey("lzss", which)], 100.0 * g_ratio[RatioKey("zlib", which)]);
    }
    benchmark::Shutdown();
    return 0;
}
