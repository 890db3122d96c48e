// Image conversion speed in megapixels per second: DXT1 and DXT5 decoding of a
// 1024 x 1024 image (goal: at least 200 MP/s on one core), and an RGBA32 image
// packed to 16 bits with a full mipmap chain built on the way.
#include "engine/image/NiDXTDecoder.h"
#include "engine/image/NiDevImageConverter.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

namespace {

constexpr std::uint32_t kSide = 1024;

// Deterministic block data: varied end points, indices and alphas.
std::vector<std::uint8_t> MakeBlocks(std::uint32_t blockBytes)
{
    std::vector<std::uint8_t> data((kSide / 4) * (kSide / 4) * blockBytes);
    std::uint32_t x = 0x12345678u;
    for (std::uint8_t& b : data) {
        x ^= x << 13;
        x ^= x >> 17;
        x ^= x << 5;
        b = static_cast<std::uint8_t>(x);
    }
    return data;
}

void DecodeBench(benchmark::State& state, std::uint32_t kind, std::uint32_t blockBytes)
{
    const std::vector<std::uint8_t> blocks = MakeBlocks(blockBytes);
    std::vector<std::uint8_t> out(std::size_t(kSide) * kSide * 4);
    NiDXTDecoder decoder;
    for (auto _ : state) {
        bool ok = decoder.DecodeLevel(kind, blocks.data(), blocks.size(), kSide, kSide, out.data());
        benchmark::DoNotOptimize(ok);
        benchmark::ClobberMemory();
    }
    state.counters["Mpixels"] = benchmark::Counter(double(kSide) * kSide * double(state.iterations()) / 1e6,
                                                   benchmark::Counter::kIsRate);
}

void BM_DecodeDXT1(benchmark::State& state) { DecodeBench(state, NiPixelFormat::FORMAT_DXT1, 8); }
BENCHMARK(BM_DecodeDXT1)->Unit(benchmark::kMillisecond);

void BM_DecodeDXT5(benchmark::State& state) { DecodeBench(state, NiPixelFormat::FORMAT_DXT5, 16); }
BENCHMARK(BM_DecodeDXT5)->Unit(benchmark::kMillisecond);

// The whole converter path for a DXT5 image: decode into new pixel data.
void BM_ConvertDXT5ToRGBA32(benchmark::State& state)
{
    NiPixelFormat dxt5;
    dxt5.FromFormat(NiPixelFormat::FORMAT_DXT5);
    NiPointer<NiPixelData> src = new NiPixelData(kSide, kSide, dxt5, 1);
    const std::vector<std::uint8_t> blocks = MakeBlocks(16);
    std::copy(blocks.begin(), blocks.end(), src->GetPixels());
    NiPointer<NiDevImageConverter> converter = new NiDevImageConverter;
    for (auto _ : state) {
        NiPointer<NiPixelData> out = converter->ConvertPixelData(src, NiPixelFormat::RGBA32, nullptr, false);
        benchmark::DoNotOptimize(out.Get());
    }
    state.counters["Mpixels"] = benchmark::Counter(double(kSide) * kSide * double(state.iterations()) / 1e6,
                                                   benchmark::Counter::kIsRate);
}
BENCHMARK(BM_ConvertDXT5ToRGBA32)->Unit(benchmark::kMillisecond);

// RGBA32 to RGBA16 with mipmaps: box-filter the chain, then pack every level.
// Counted by level-0 pixels.
void BM_ConvertRGBA32To16WithMipmaps(benchmark::State& state)
{
    NiPointer<NiPixelData> src = new NiPixelData(kSide, kSide, NiPixelFormat::RGBA32, 1);
    std::uint8_t* p = src->GetPixels();
    for (std::uint32_t i = 0; i < src->GetTotalSizeInBytes(); ++i)
        p[i] = static_cast<std::uint8_t>(i * 2654435761u >> 24);
    NiPointer<NiDevImageConverter> converter = new NiDevImageConverter;
    for (auto _ : state) {
        NiPointer<NiPixelData> out = converter->ConvertPixelData(src, NiPixelFormat::RGBA16, nullptr, true);
        benchmark::DoNotOptimize(out.Get());
    }
    state.counters["Mpixels"] = benchmark::Counter(double(kSide) * kSide * double(state.iterations()) / 1e6,
                                                   benchmark::Counter::kIsRate);
}
BENCHMARK(BM_ConvertRGBA32To16WithMipmaps)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
