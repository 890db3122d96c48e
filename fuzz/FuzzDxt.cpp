// Block-compressed levels: kind and sides from the first bytes, blocks after.
#include "FuzzCommon.h"
#include "engine/image/NiDXTDecoder.h"

#include <cstdint>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size < 3)
        return 0;
    const std::uint32_t kind = 4 + data[0] % 3;
    const std::uint32_t width = 1 + data[1] % 64, height = 1 + data[2] % 64;
    // One byte more than the level's four per pixel, so a decoder that writes just past the end
    // changes the 0xEE checked below; a 1 x 1 level gets 5 bytes.
    std::vector<std::uint8_t> out(std::size_t(width) * height * 4 + 1, 0xEE);
    NiDXTDecoder decoder;
    decoder.DecodeLevel(kind, data + 3, size - 3, width, height, out.data());
    FUZZ_CHECK(out.back() == 0xEE);
    return 0;
}
