// Packed streams: the block decoder with the room the first byte names, and
// the streaming decoder in small pieces; both stop inside their buffers.
#include "FuzzCommon.h"
#include "engine/core/VoskLZSSState.h"
#include "foundation/VoskLzss.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <vector>

namespace {

// Runs the same packed bytes through both decoders, one after the other, with no state shared
// between them. The block decoder writes into a buffer with a guard byte behind its room. The
// streaming decoder pulls its source through ReadSource, which hands out what is left and then 0
// at the end, and it is called until it returns nothing more.
class MemoryDecoder : public CVoskLZSSState {
public:
    MemoryDecoder(const std::uint8_t* data, std::size_t size)
        : CVoskLZSSState(1024), m_data(data), m_size(size)
    {
    }
    std::int32_t ReadSource(void* buffer, std::int32_t size) override
    {
        const std::size_t n = std::min<std::size_t>(static_cast<std::size_t>(size), m_size - m_pos);
        std::memcpy(buffer, m_data + m_pos, n);
        m_pos += n;
        return static_cast<std::int32_t>(n);
    }

private:
    const std::uint8_t* m_data;
    std::size_t m_size;
    std::size_t m_pos = 0;
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size < 1 || size > (1u << 20))
        return 0;
    // Ranges from 0 to 24735, so output is often cut short.
    const std::int32_t room = static_cast<std::int32_t>(data[0]) * 97;
    // The extra last byte is the guard: a write one past the room changes 0xEE.
    std::vector<std::uint8_t> out(static_cast<std::size_t>(room) + 1, 0xEE);
    CVoskLzssCodec codec;
    const std::int32_t n = codec.Decompress(out.data(), data + 1, static_cast<std::int32_t>(size - 1), room);
    FUZZ_CHECK(n <= room);
    FUZZ_CHECK(out.back() == 0xEE);

    MemoryDecoder decoder(data + 1, size - 1);
    std::uint8_t piece[777];
    std::size_t total = 0;
    for (std::int32_t got; (got = decoder.Decode(piece, sizeof(piece))) > 0;) {
        FUZZ_CHECK(got <= static_cast<std::int32_t>(sizeof(piece)));
        total += static_cast<std::size_t>(got);
        // Stops after 64 MiB, so a small input that expands hugely cannot hold up the run.
        if (total > (64u << 20))
            break;
    }
    return 0;
}
