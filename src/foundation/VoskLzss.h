// LZSS packing and unpacking in the system's escape-code token format: the block
// codec that packs and unpacks a buffer in one piece, and the resumable token
// decoder that streaming readers call on one stretch of input at a time.
#pragma once

#include <cstdint>

// Outcome of VoskLzssDecodeTokens.
enum EVoskLzssStatus : std::int32_t {
    VOSK_LZSS_DONE = 0,        // every byte of the source was decoded; it ended on a token boundary
    VOSK_LZSS_OUTPUT_FULL = 1, // the next token's output does not fit in the destination
    VOSK_LZSS_CUT_TOKEN = 2,   // the source ends inside the next token
    VOSK_LZSS_BAD_COPY = -1,   // a copy reaches before the destination's start (or has distance 0)
};

// Decodes whole tokens from source[*sourcePos, sourceSize) into
// destination[*destinationPos, destinationSize). The bytes destination[0, *destinationPos)
// are the history that copies may reach back into. Both positions are advanced past every
// token decoded; a token that is cut, does not fit or is bad is left unread, so the caller
// can supply more input or room and call again. Never reads past sourceSize nor writes
// past destinationSize; bytes after the returned destination position may have been
// scribbled on and are not output.
EVoskLzssStatus VoskLzssDecodeTokens(const std::uint8_t* source, std::uint32_t sourceSize,
                                     std::uint32_t* sourcePos, std::uint8_t* destination,
                                     std::uint32_t destinationSize, std::uint32_t* destinationPos);

// A codec that packs and unpacks a whole buffer.
class CVoskCodec {
public:
    virtual ~CVoskCodec();
    // Packs size bytes; returns the packed size or -1.
    virtual std::int32_t Compress(void* destination, const void* source, std::int32_t size) = 0;
    // Unpacks size packed bytes into at most destinationSize bytes; returns the bytes
    // written or -1.
    virtual std::int32_t Decompress(void* destination, const void* source, std::int32_t size,
                                    std::int32_t destinationSize) = 0;
};

// The LZSS codec: a 1024-byte window, forward and mirrored copies, and runs.
class CVoskLzssCodec : public CVoskCodec {
public:
    CVoskLzssCodec();
    ~CVoskLzssCodec() override;

    // Returns the packed size, or -1 when the packed form would not be smaller than the
    // source (the destination then holds an unusable partial result). Writes at most
    // size - 1 bytes, so a destination of size bytes is always enough. A size of 0 packs
    // to 0 bytes.
    std::int32_t Compress(void* destination, const void* source, std::int32_t size) override;

    // Decodes every token of the size packed bytes; returns the number of bytes written,
    // or -1 for a stream that is cut, copies from before its start, or would unpack to more
    // than destinationSize bytes (decoding stops there; nothing is written past the
    // destination).
    std::int32_t Decompress(void* destination, const void* source, std::int32_t size,
                            std::int32_t destinationSize) override;

    std::int32_t GetWindowSize() const { return m_iWindowSize; }

private:
    std::int32_t m_iWindowSize;
};
