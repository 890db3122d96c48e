// Streaming LZSS decoder: unpacks a packed stream piece by piece, pulling the
// packed bytes from a source through ReadSource, with fixed input and output
// buffers (from the scratch pad or from shared buffer rings).
#pragma once

#include "engine/core/NiMemCache.h"
#include "foundation/VoskObject.h"

#include <cstdint>

class CVoskLZSSState : public CVoskObjectNoCopy {
public:
    // historySize: how far back copies may reach (1024 for engine files).
    explicit CVoskLZSSState(std::int32_t historySize);

    // Delivers up to size packed bytes into buffer; a short answer ends the source.
    virtual std::int32_t ReadSource(void* buffer, std::int32_t size) = 0;
    // Returns both buffers to where they came from.
    virtual ~CVoskLZSSState();

    // Delivers up to count decoded bytes (fewer only at the end of the data or
    // where the data is damaged); a null destination skips them.
    std::int32_t Decode(void* destination, std::int32_t count);

    // False when the buffers could not be had; Decode then delivers nothing.
    bool HasBuffers() const { return m_pInput && m_pOutput; }
    // True once a damaged stream (a copy reaching before its history, a token
    // that fits no buffer, a token cut by the end) stopped the decoding.
    bool IsDamaged() const { return m_bDamaged; }

protected:
    std::int32_t m_iHistorySize;
    std::uint8_t* m_pInput = nullptr;
    std::int32_t m_iInputSize = 0;
    std::int32_t m_iInputFilled = 0;
    std::int32_t m_iInputPos = 0;
    std::uint8_t* m_pOutput = nullptr;
    std::int32_t m_iOutputSize = 0;
    std::int32_t m_iOutputFilled = 0;
    std::int32_t m_iOutputPos = 0;
    bool m_bSourceEnded = false;
    bool m_bInputFromScratchPad = false;
    bool m_bOutputFromScratchPad = false;
    bool m_bDamaged = false;
    NiPointer<NiMemCache> m_spInputCache;
    NiPointer<NiMemCache> m_spOutputCache;
};
