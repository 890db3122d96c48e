// The renderer's multitexture probe cache file: any bytes are refused with a
// reason or read; what is read is exactly what writing it back gives.
#include "FuzzCommon.h"
#include "engine/render/device/NiDX7ProbeCache.h"

#include <cstdint>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static const std::string key = "multitexture probe 1\nVendor\nRenderer\n4.5";
    // The operations' support as a device with every blend function has it.
    static const std::uint8_t support[NiDX7ProbeCache::OP_COUNT] = {2, 2, 2, 0, 2};
    NiDX7ProbeCache::Outcome outcome;
    std::string why;
    if (NiDX7ProbeCache::Decode(data, size, key, support, outcome, why)) {
        const std::string again = NiDX7ProbeCache::Encode(key, outcome);
        FUZZ_CHECK(again.size() == size &&
                   again.compare(0, size, reinterpret_cast<const char*>(data), size) == 0);
    } else {
        FUZZ_CHECK(!why.empty());
    }
    return 0;
}
