// Streaming LZSS decoding over fixed buffers.
#include "engine/core/VoskLZSSState.h"

#include "foundation/VoskLzss.h"
#include "foundation/VoskScratchPad.h"
#include "foundation/VoskThreadCheck.h"

#include <algorithm>
#include <cstring>

namespace {

// Room in the scratch-pad layout beyond the history (4000 - h, twice).
constexpr std::int32_t kScratchBase = 4000;
// Room in the ring layout beyond the history.
constexpr std::int32_t kRingExtra = 16384;

// The process-wide rings of decoder buffers, one for input and one for output.
NiPointer<NiMemCache>& InputRing()
{
    static NiPointer<NiMemCache> ring;
    return ring;
}

NiPointer<NiMemCache>& OutputRing()
{
    static NiPointer<NiMemCache> ring;
    return ring;
}

NiMemCache* RingOfSize(NiPointer<NiMemCache>& ring, std::int32_t size)
{
    VOSK_ASSERT_MAIN_THREAD();
    if (!ring || ring->GetBufferSize() != static_cast<unsigned int>(size))
        ring = new NiMemCache(static_cast<unsigned int>(size));
    return ring;
}

} // namespace

CVoskLZSSState::CVoskLZSSState(std::int32_t historySize) : m_iHistorySize(historySize)
{
    if (historySize < 0 || historySize > kScratchBase)
        return;
    // Small buffers come from the scratch pad when it has room for both.
    if (2 * (kScratchBase - historySize) >= 2048) {
        const std::int32_t inputSize = historySize + 2 * (kScratchBase - historySize);
        const std::int32_t outputSize = 2 * historySize + 2 * (kScratchBase - historySize);
        bool inFromPad = false, outFromPad = false;
        void* in = VoskMem::ScratchPadAllocAligned(128, static_cast<std::uint32_t>(inputSize), &inFromPad);
        void* out = VoskMem::ScratchPadAllocAligned(128, static_cast<std::uint32_t>(outputSize), &outFromPad);
        if (in && out && inFromPad && outFromPad) {
            m_pInput = static_cast<std::uint8_t*>(in);
            m_pOutput = static_cast<std::uint8_t*>(out);
            m_iInputSize = inputSize;
            m_iOutputSize = outputSize;
            m_bInputFromScratchPad = m_bOutputFromScratchPad = true;
            return;
        }
        // The scratch pad is full: give back what it (or its fallback) gave.
        if (in)
            VoskMem::ScratchPadFree(in, &inFromPad);
        if (out)
            VoskMem::ScratchPadFree(out, &outFromPad);
    }
    m_iInputSize = historySize + kRingExtra;
    m_iOutputSize = 2 * historySize + kRingExtra;
    m_spInputCache = RingOfSize(InputRing(), m_iInputSize);
    m_spOutputCache = RingOfSize(OutputRing(), m_iOutputSize);
    m_pInput = static_cast<std::uint8_t*>(m_spInputCache->GetBuffer());
    m_pOutput = static_cast<std::uint8_t*>(m_spOutputCache->GetBuffer());
}

CVoskLZSSState::~CVoskLZSSState()
{
    if (m_bInputFromScratchPad)
        VoskMem::ScratchPadFree(m_pInput, &m_bInputFromScratchPad);
    else if (m_spInputCache)
        m_spInputCache->ReleaseBuffer(m_pInput);
    if (m_bOutputFromScratchPad)
        VoskMem::ScratchPadFree(m_pOutput, &m_bOutputFromScratchPad);
    else if (m_spOutputCache)
        m_spOutputCache->ReleaseBuffer(m_pOutput);
}

std::int32_t CVoskLZSSState::Decode(void* destination, std::int32_t count)
{
    if (!HasBuffers() || count <= 0)
        return 0;
    auto* out = static_cast<std::uint8_t*>(destination);
    std::int32_t delivered = 0;
    for (;;) {
        // Hand out what is decoded.
        std::int32_t n = std::min(m_iOutputFilled - m_iOutputPos, count - delivered);
        if (n > 0) {
            if (out)
                std::memcpy(out + delivered, m_pOutput + m_iOutputPos, static_cast<std::size_t>(n));
            m_iOutputPos += n;
            delivered += n;
        }
        if (delivered == count || m_bDamaged)
            return delivered;

        // Everything is handed out: keep only the history that copies reach into.
        if (m_iOutputFilled > m_iHistorySize) {
            std::memmove(m_pOutput, m_pOutput + m_iOutputFilled - m_iHistorySize,
                         static_cast<std::size_t>(m_iHistorySize));
            m_iOutputFilled = m_iOutputPos = m_iHistorySize;
        }

        std::uint32_t inPos = static_cast<std::uint32_t>(m_iInputPos);
        std::uint32_t outFilled = static_cast<std::uint32_t>(m_iOutputFilled);
        EVoskLzssStatus status =
            VoskLzssDecodeTokens(m_pInput, static_cast<std::uint32_t>(m_iInputFilled), &inPos, m_pOutput,
                                 static_cast<std::uint32_t>(m_iOutputSize), &outFilled);
        bool decoded = static_cast<std::int32_t>(outFilled) != m_iOutputFilled;
        bool consumed = static_cast<std::int32_t>(inPos) != m_iInputPos;
        m_iInputPos = static_cast<std::int32_t>(inPos);
        m_iOutputFilled = static_cast<std::int32_t>(outFilled);
        if (status == VOSK_LZSS_BAD_COPY || (status == VOSK_LZSS_OUTPUT_FULL && !decoded)) {
            // The next token reaches before the history or fits no buffer.
            m_bDamaged = true;
            continue;
        }
        if (decoded || consumed)
            continue;

        // The input is used up (or ends inside a token): fetch more.
        if (m_iInputPos > 0) {
            std::memmove(m_pInput, m_pInput + m_iInputPos,
                         static_cast<std::size_t>(m_iInputFilled - m_iInputPos));
            m_iInputFilled -= m_iInputPos;
            m_iInputPos = 0;
        }
        if (m_bSourceEnded) {
            if (status == VOSK_LZSS_CUT_TOKEN)
                m_bDamaged = true;
            return delivered;
        }
        std::int32_t want = m_iInputSize - m_iInputFilled;
        std::int32_t got = want > 0 ? ReadSource(m_pInput + m_iInputFilled, want) : 0;
        got = std::clamp(got, 0, want);
        m_iInputFilled += got;
        if (got < want)
            m_bSourceEnded = true;
    }
}
