// LZSS token decoder and packer.
#include "foundation/VoskLzss.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <iterator>

static_assert(std::endian::native == std::endian::little,
              "the literal scan reads input bytes as little-endian words");

namespace {

// Token codes 248..255.
constexpr std::uint8_t kRevCopy16 = 0xF8; // distance lo, hi, length
constexpr std::uint8_t kRevCopy8 = 0xF9;  // distance, length
constexpr std::uint8_t kRun3 = 0xFA;      // value
constexpr std::uint8_t kFwdCopy8 = 0xFB;  // distance, length
constexpr std::uint8_t kFwdCopy16 = 0xFC; // distance lo, hi, length
constexpr std::uint8_t kRun16 = 0xFD;     // value, count lo, hi
constexpr std::uint8_t kRun8 = 0xFE;      // value, count
constexpr std::uint8_t kLiteral = 0xFF;   // value
constexpr std::uint8_t kFirstEscape = 0xF8;

// Bytes per token, by code - 248.
constexpr std::uint8_t kTokenSize[8] = {4, 3, 2, 3, 4, 4, 3, 2};

// Margins of the fast decoding loop: up to seven literals, then a run of escaped
// literals read two words past its last pair (40 bytes at most); the longest copy
// (255 bytes) and the wide stores' overshoot.
constexpr std::ptrdiff_t kInMargin = 48;
constexpr std::ptrdiff_t kOutMargin = 255 + 32;

constexpr std::uint64_t kOnes = 0x0101010101010101ull;
constexpr std::uint64_t kHighs = 0x8080808080808080ull;
constexpr std::uint64_t kEscapes = 0xF8F8F8F8F8F8F8F8ull;

inline std::uint64_t Load64(const std::uint8_t* p)
{
    std::uint64_t v;
    std::memcpy(&v, p, 8);
    return v;
}

inline void Store64(std::uint8_t* p, std::uint64_t v) { std::memcpy(p, &v, 8); }

// Exactly the escape codes (bytes of 248 or more) of a word: the high bit of each.
inline std::uint64_t EscapeMask(std::uint64_t w)
{
    constexpr std::uint64_t kLow7 = 0x7F7F7F7F7F7F7F7Full;
    std::uint64_t x = (w & kEscapes) ^ kEscapes; // zero where a byte is an escape
    return ~(((x & kLow7) + kLow7) | x) & kHighs;
}

__extension__ typedef unsigned __int128 Mask128;

inline unsigned CountTrailingZeros(Mask128 m)
{
    auto lo = static_cast<std::uint64_t>(m);
    return lo ? static_cast<unsigned>(std::countr_zero(lo))
              : 64 + static_cast<unsigned>(std::countr_zero(static_cast<std::uint64_t>(m >> 64)));
}

// Distance and length of a copy token: an 8-bit distance then the length, or a
// 16-bit little-endian distance then the length.
struct CopyOperands {
    std::size_t distance;
    std::size_t length;
};

inline CopyOperands ReadCopyOperands(const std::uint8_t* token, bool wideDistance)
{
    if (!wideDistance)
        return {token[1], token[2]};
    return {static_cast<std::size_t>(token[1] | (token[2] << 8)), token[3]};
}

inline std::uint32_t Load32(const std::uint8_t* p)
{
    std::uint32_t v;
    std::memcpy(&v, p, 4);
    return v;
}

} // namespace

EVoskLzssStatus VoskLzssDecodeTokens(const std::uint8_t* source, std::uint32_t sourceSize,
                                     std::uint32_t* sourcePos, std::uint8_t* destination,
                                     std::uint32_t destinationSize, std::uint32_t* destinationPos)
{
    const std::uint8_t* ip = source + *sourcePos;
    const std::uint8_t* const iend = source + sourceSize;
    std::uint8_t* const obase = destination;
    std::uint8_t* op = destination + *destinationPos;
    std::uint8_t* const oend = destination + destinationSize;
    EVoskLzssStatus status = VOSK_LZSS_DONE;

    for (;;) {
        // While both sides have a wide margin, every token but long runs is decoded
        // here without room checks: a token and a literal word fit in the input
        // margin, the longest copy plus its wide stores in the output margin. Anything
        // unusual (a bad copy, a long run) leaves to the careful path below, which
        // decides it as it always has.
        while (iend - ip >= kInMargin && oend - op >= kOutMargin) {
            std::uint64_t w = Load64(ip);
            std::uint64_t t = (w & kEscapes) ^ kEscapes;
            std::uint64_t esc = (t - kOnes) & ~t & kHighs;
            Store64(op, w);
            if (esc == 0) {
                ip += 8;
                op += 8;
                continue;
            }
            unsigned lit = static_cast<unsigned>(std::countr_zero(esc)) >> 3;
            ip += lit;
            op += lit;
            const unsigned code = ip[0];
            if (code == kLiteral) {
                // Escaped literals among plain ones (pixel data, where 255 is common):
                // one exact escape mask over the next 16 bytes serves each of them
                // without a new load and scan.
                Mask128 m = Mask128(EscapeMask(Load64(ip + 8))) << 64 | EscapeMask(Load64(ip));
                std::size_t i = 0;
                for (;;) {
                    *op++ = ip[i + 1];
                    i += 2;
                    m = i >= 16 ? 0 : m & (~Mask128(0) << (i * 8));
                    const std::size_t next = m ? CountTrailingZeros(m) >> 3 : 16;
                    Store64(op, Load64(ip + i));
                    Store64(op + 8, Load64(ip + i + 8));
                    op += next - i;
                    i = next;
                    // An escaped literal on the window's last byte has its value outside.
                    if (next >= 15 || ip[next] != kLiteral)
                        break;
                }
                ip += i;
                continue;
            }
            const std::size_t written = static_cast<std::size_t>(op - obase);
            if (code - kFwdCopy8 <= 1u) {
                const std::size_t wide = code - kFwdCopy8;
                const std::size_t n = ip[2 + wide];
                const std::size_t d = ip[1] | ((std::size_t(ip[2]) << 8) & (0 - wide));
                if (d == 0 || d > written)
                    break;
                const std::uint8_t* from = op - d;
                if (d >= 16) {
                    for (std::size_t i = 0; i < n; i += 16) {
                        Store64(op + i, Load64(from + i));
                        Store64(op + i + 8, Load64(from + i + 8));
                    }
                } else if (d >= 8) {
                    for (std::size_t i = 0; i < n; i += 8)
                        Store64(op + i, Load64(from + i));
                } else {
                    // A short period: its d bytes repeated into a word make the first
                    // eight, then words come from a multiple of the period at least
                    // eight back.
                    const unsigned bits = static_cast<unsigned>(d) * 8;
                    std::uint64_t x = Load64(from) & ((std::uint64_t(1) << bits) - 1);
                    x |= x << bits;
                    x |= bits < 32 ? x << (bits * 2) : 0;
                    x |= bits < 16 ? x << (bits * 4) : 0;
                    Store64(op, x);
                    const std::size_t period = d * ((8 + d - 1) / d);
                    for (std::size_t i = 8; i < n; i += 8)
                        Store64(op + i, Load64(op + i - period));
                }
                op += n;
                ip += 3 + wide;
                continue;
            }
            if (code == kRun3 || code == kRun8) {
                const std::uint64_t word = ip[1] * kOnes;
                const std::size_t n = code == kRun3 ? 3 : ip[2];
                for (std::size_t i = 0; i < n; i += 8)
                    Store64(op + i, word);
                op += n;
                ip += code == kRun3 ? 2 : 3;
                continue;
            }
            if (code - kRevCopy16 <= 1u) {
                const bool wide = code == kRevCopy16;
                const auto [d, n] = ReadCopyOperands(ip, wide);
                if (d == 0 || d + n - 1 > written)
                    break;
                const std::uint8_t* from = op - d;
                const std::size_t chunks = (n + 7) >> 3;
                if (written - d + 1 >= chunks * 8) {
                    for (std::size_t j = 0; j < chunks; ++j)
                        Store64(op + j * 8, __builtin_bswap64(Load64(from - j * 8 - 7)));
                } else {
                    for (std::size_t k = 0; k < n; ++k)
                        op[k] = from[-static_cast<std::ptrdiff_t>(k)];
                }
                op += n;
                ip += wide ? 4 : 3;
                continue;
            }
            break; // a 16-bit run: the careful path checks its room
        }

        if (iend - ip >= 8 && oend - op >= 8) {
            // Literals eight at a time: store the word, then keep the bytes before the
            // first escape code (a byte of 248 or more).
            std::uint64_t w = Load64(ip);
            std::uint64_t t = (w & kEscapes) ^ kEscapes;
            std::uint64_t esc = (t - kOnes) & ~t & kHighs;
            Store64(op, w);
            if (esc == 0) {
                ip += 8;
                op += 8;
                continue;
            }
            unsigned n = static_cast<unsigned>(std::countr_zero(esc)) >> 3;
            ip += n;
            op += n;
        } else {
            if (ip == iend)
                break;
            if (*ip < kFirstEscape) {
                if (op == oend) {
                    status = VOSK_LZSS_OUTPUT_FULL;
                    break;
                }
                *op++ = *ip++;
                continue;
            }
        }

        // An escape token at ip.
        const unsigned code = ip[0];
        const std::size_t tokenSize = kTokenSize[code - kFirstEscape];
        if (static_cast<std::size_t>(iend - ip) < tokenSize) {
            status = VOSK_LZSS_CUT_TOKEN;
            break;
        }
        const std::size_t room = static_cast<std::size_t>(oend - op);
        const std::size_t written = static_cast<std::size_t>(op - obase);

        // Forward copies are by far the commonest token: a straight path for the usual
        // case of a far enough source and room to spare (8- or 16-bit distance alike).
        if (code - kFwdCopy8 <= 1u) {
            const std::size_t wide = code - kFwdCopy8;
            const std::size_t n = ip[2 + wide];
            const std::size_t d = ip[1] | ((std::size_t(ip[2]) << 8) & (0 - wide));
            if (d >= 16 && d <= written && room >= n + 16) {
                const std::uint8_t* from = op - d;
                std::size_t i = 0;
                do {
                    Store64(op + i, Load64(from + i));
                    Store64(op + i + 8, Load64(from + i + 8));
                    i += 16;
                } while (i < n);
                op += n;
                ip += tokenSize;
                continue;
            }
        }

        switch (code) {
        case kLiteral:
            if (room == 0) {
                status = VOSK_LZSS_OUTPUT_FULL;
                goto out;
            }
            *op++ = ip[1];
            break;

        case kRun3:
        case kRun8:
        case kRun16: {
            const std::uint8_t value = ip[1];
            std::size_t n = code == kRun3 ? 3 : code == kRun8 ? ip[2] : (ip[2] | (ip[3] << 8));
            if (n == 0)
                break; // an empty run writes nothing, even where there is no destination
            if (n > room) {
                status = VOSK_LZSS_OUTPUT_FULL;
                goto out;
            }
            if (room >= n + 7) {
                const std::uint64_t word = value * kOnes;
                for (std::size_t i = 0; i < n; i += 8)
                    Store64(op + i, word);
            } else {
                std::memset(op, value, n);
            }
            op += n;
            break;
        }

        case kFwdCopy8:
        case kFwdCopy16: {
            const auto [d, n] = ReadCopyOperands(ip, code == kFwdCopy16);
            if (n == 0)
                break;
            if (n > room) {
                status = VOSK_LZSS_OUTPUT_FULL;
                goto out;
            }
            if (d == 0 || d > written) {
                status = VOSK_LZSS_BAD_COPY;
                goto out;
            }
            const std::uint8_t* from = op - d;
            if (d >= 16 && room >= n + 15) {
                // Each 16-byte step reads only bytes that are already final.
                for (std::size_t i = 0; i < n; i += 16) {
                    Store64(op + i, Load64(from + i));
                    Store64(op + i + 8, Load64(from + i + 8));
                }
            } else if (d >= 8 && room >= n + 7) {
                for (std::size_t i = 0; i < n; i += 8)
                    Store64(op + i, Load64(from + i));
            } else if (n <= 8 && n <= d && room >= 8) {
                // Short and not overlapping: one word holds it.
                Store64(op, Load64(from));
            } else if (n <= d) {
                std::memcpy(op, from, n);
            } else {
                // Overlapping copy: byte by byte, as the format defines it.
                for (std::size_t i = 0; i < n; ++i)
                    op[i] = from[i];
            }
            op += n;
            break;
        }

        case kRevCopy8:
        case kRevCopy16: {
            const auto [d, n] = ReadCopyOperands(ip, code == kRevCopy16);
            if (n == 0)
                break;
            if (n > room) {
                status = VOSK_LZSS_OUTPUT_FULL;
                goto out;
            }
            // The source runs backwards from op - d down to op - d - (n - 1).
            if (d == 0 || d + n - 1 > written) {
                status = VOSK_LZSS_BAD_COPY;
                goto out;
            }
            const std::uint8_t* from = op - d;
            const std::size_t chunks = (n + 7) >> 3;
            if (room >= n + 7 && written - d + 1 >= chunks * 8) {
                // Whole words read backwards and byte-swapped; the source lies wholly
                // before op, so reads never see this token's own writes.
                for (std::size_t j = 0; j < chunks; ++j)
                    Store64(op + j * 8, __builtin_bswap64(Load64(from - j * 8 - 7)));
            } else {
                for (std::size_t k = 0; k < n; ++k)
                    op[k] = from[-static_cast<std::ptrdiff_t>(k)];
            }
            op += n;
            break;
        }
        }
        ip += tokenSize;
    }
out:
    *sourcePos = static_cast<std::uint32_t>(ip - source);
    *destinationPos = static_cast<std::uint32_t>(op - destination);
    return status;
}

CVoskCodec::~CVoskCodec() = default;

CVoskLzssCodec::CVoskLzssCodec() : m_iWindowSize(1024) {}

CVoskLzssCodec::~CVoskLzssCodec() = default;

std::int32_t CVoskLzssCodec::Decompress(void* destination, const void* source, std::int32_t size,
                                        std::int32_t destinationSize)
{
    if (size < 0 || destinationSize < 0)
        return -1;
    std::uint32_t in = 0;
    std::uint32_t out = 0;
    EVoskLzssStatus status = VoskLzssDecodeTokens(
        static_cast<const std::uint8_t*>(source), static_cast<std::uint32_t>(size), &in,
        static_cast<std::uint8_t*>(destination), static_cast<std::uint32_t>(destinationSize), &out);
    return status == VOSK_LZSS_DONE ? static_cast<std::int32_t>(out) : -1;
}

namespace {

// Match finder for the packer. It finds exactly the matches of an exhaustive search of
// every distance below the window, in the same preference order, but only visits
// positions whose next four bytes agree: a copy is taken only when at least four bytes
// match. Forward sources are chained by the four bytes that start there, mirrored sources
// by the four bytes that end there read backwards.
class CLzssMatchFinder {
public:
    static constexpr int kHashBits = 13;
    static constexpr std::uint32_t kRing = 1024; // at least the window
    static constexpr std::uint32_t kRingMask = kRing - 1;

    CLzssMatchFinder(const std::uint8_t* s, std::uint32_t n, std::uint32_t window)
        : m_s(s), m_n(n), m_window(std::min(window, kRing))
    {
        std::fill(std::begin(m_fwdHead), std::end(m_fwdHead), -1);
        std::fill(std::begin(m_revHead), std::end(m_revHead), -1);
    }

    // Makes positions up to p - 1 available as copy sources. Position 0 never is one.
    void InsertUpTo(std::uint32_t p)
    {
        for (; m_next < p; ++m_next) {
            const std::uint32_t j = m_next;
            if (j + 3 < m_n) {
                std::uint32_t h = Hash(Load32(m_s + j));
                m_fwdPrev[j & kRingMask] = m_fwdHead[h];
                m_fwdHead[h] = static_cast<std::int32_t>(j);
            }
            if (j >= 4) {
                std::uint32_t h = Hash(__builtin_bswap32(Load32(m_s + j - 3)));
                m_revPrev[j & kRingMask] = m_revHead[h];
                m_revHead[h] = static_cast<std::int32_t>(j);
            }
        }
    }

    // Longest forward copy at p (length >= 4, never longer than its distance); an equal
    // length at a larger distance does not replace a nearer one.
    void FindForward(std::uint32_t p, std::uint32_t& bestLen, std::uint32_t& bestDist) const
    {
        bestLen = 0;
        bestDist = 0;
        if (m_n - p < 4)
            return;
        const std::uint32_t maxLen = std::min<std::uint32_t>(255, m_n - p);
        const std::uint8_t* cur = m_s + p;
        for (std::int32_t c = m_fwdHead[Hash(Load32(cur))]; c >= 0; c = m_fwdPrev[c & kRingMask]) {
            const std::uint32_t d = p - static_cast<std::uint32_t>(c);
            if (d >= m_window)
                break;
            if (d < 4)
                continue;
            const std::uint32_t lim = std::min(d, maxLen);
            const std::uint8_t* from = m_s + c;
            if (lim <= bestLen || from[bestLen] != cur[bestLen])
                continue;
            const std::uint32_t len = ForwardMatch(from, cur, lim);
            if (len >= 4 && len > bestLen) {
                bestLen = len;
                bestDist = d;
                if (bestLen == maxLen)
                    break;
            }
        }
    }

    // Longest mirrored copy at p: the bytes from p on equal the bytes before p - d read
    // backwards, never reaching byte 0, with length >= 4, length <= d and d + length
    // below the window.
    void FindReversed(std::uint32_t p, std::uint32_t& bestLen, std::uint32_t& bestDist) const
    {
        bestLen = 0;
        bestDist = 0;
        if (m_n - p < 4)
            return;
        const std::uint32_t maxLen = std::min<std::uint32_t>(255, m_n - p);
        const std::uint8_t* cur = m_s + p;
        for (std::int32_t c = m_revHead[Hash(Load32(cur))]; c >= 0; c = m_revPrev[c & kRingMask]) {
            const std::uint32_t j = static_cast<std::uint32_t>(c);
            const std::uint32_t d = p - j;
            if (d >= m_window)
                break;
            if (d < 4)
                continue;
            const std::uint32_t lim = std::min({d, maxLen, j});
            const std::uint8_t* from = m_s + j;
            if (lim <= bestLen || *(from - bestLen) != cur[bestLen])
                continue;
            const std::uint32_t len = MirroredMatch(from, cur, lim);
            if (len >= 4 && d + len < m_window && len > bestLen) {
                bestLen = len;
                bestDist = d;
                if (bestLen == maxLen)
                    break;
            }
        }
    }

private:
    static std::uint32_t Hash(std::uint32_t v) { return (v * 2654435761u) >> (32 - kHashBits); }

    // Bytes of from[0, lim) equal to cur[0, lim) before the first difference, compared a
    // word at a time (from + lim never passes cur, nor cur + lim the end).
    static std::uint32_t ForwardMatch(const std::uint8_t* from, const std::uint8_t* cur, std::uint32_t lim)
    {
        std::uint32_t len = 0;
        for (; len + 8 <= lim; len += 8) {
            const std::uint64_t x = Load64(from + len) ^ Load64(cur + len);
            if (x != 0)
                return len + (static_cast<std::uint32_t>(std::countr_zero(x)) >> 3);
        }
        while (len < lim && from[len] == cur[len])
            ++len;
        return len;
    }

    // Bytes of from[0], from[-1], ... equal to cur[0], cur[1], ... before the first
    // difference, at most lim (from - lim + 1 is never before the data's start).
    static std::uint32_t MirroredMatch(const std::uint8_t* from, const std::uint8_t* cur, std::uint32_t lim)
    {
        std::uint32_t len = 0;
        for (; len + 8 <= lim; len += 8) {
            const std::uint64_t x = __builtin_bswap64(Load64(from - len - 7)) ^ Load64(cur + len);
            if (x != 0)
                return len + (static_cast<std::uint32_t>(std::countr_zero(x)) >> 3);
        }
        while (len < lim && *(from - len) == cur[len])
            ++len;
        return len;
    }

    const std::uint8_t* m_s;
    std::uint32_t m_n;
    std::uint32_t m_window;
    std::uint32_t m_next = 1;
    std::int32_t m_fwdHead[1u << kHashBits];
    std::int32_t m_revHead[1u << kHashBits];
    std::int32_t m_fwdPrev[kRing];
    std::int32_t m_revPrev[kRing];
};

} // namespace

std::int32_t CVoskLzssCodec::Compress(void* destination, const void* source, std::int32_t size)
{
    if (size <= 0)
        return size == 0 ? 0 : -1;
    const std::uint8_t* s = static_cast<const std::uint8_t*>(source);
    std::uint8_t* out = static_cast<std::uint8_t*>(destination);
    const std::uint32_t n = static_cast<std::uint32_t>(size);
    std::uint32_t o = 0;

    // The finder's tables (about 72 KB) live on the heap rather than the stack.
    CLzssMatchFinder* finder = new CLzssMatchFinder(s, n, static_cast<std::uint32_t>(m_iWindowSize));

    // Emits a token unless the output would reach the source's size: then the data does
    // not pack and the caller stores it as it is.
    auto emit = [&](std::initializer_list<std::uint8_t> bytes) {
        if (o + bytes.size() >= n)
            return false;
        for (std::uint8_t b : bytes)
            out[o++] = b;
        return true;
    };

    std::uint32_t p = 0;
    bool packed = true;
    while (p < n) {
        finder->InsertUpTo(p);
        const std::uint8_t v = s[p];
        const std::uint32_t runMax = std::min<std::uint32_t>(1024, n - p);
        std::uint32_t run = 1;
        while (run < runMax && s[p + run] == v)
            ++run;

        // A run longer than any copy can be is taken whatever the copies are, so they
        // are not looked for (long runs of one byte make the longest chains).
        std::uint32_t fwdLen = 0, fwdDist = 0, revLen = 0, revDist = 0;
        if (run <= 255) {
            finder->FindForward(p, fwdLen, fwdDist);
            finder->FindReversed(p, revLen, revDist);
        }

        bool ok;
        std::uint32_t advance;
        if (run >= 3 && run > fwdLen && run > revLen) {
            if (run == 3)
                ok = emit({kRun3, v});
            else if (run <= 255)
                ok = emit({kRun8, v, static_cast<std::uint8_t>(run)});
            else
                ok = emit({kRun16, v, static_cast<std::uint8_t>(run), static_cast<std::uint8_t>(run >> 8)});
            advance = run;
        } else if (fwdLen != 0 && revLen < fwdLen) {
            const auto len = static_cast<std::uint8_t>(fwdLen);
            if (fwdDist <= 255)
                ok = emit({kFwdCopy8, static_cast<std::uint8_t>(fwdDist), len});
            else
                ok = emit({kFwdCopy16, static_cast<std::uint8_t>(fwdDist),
                           static_cast<std::uint8_t>(fwdDist >> 8), len});
            advance = fwdLen;
        } else if (revLen != 0) {
            const auto len = static_cast<std::uint8_t>(revLen);
            if (revDist <= 255)
                ok = emit({kRevCopy8, static_cast<std::uint8_t>(revDist), len});
            else
                ok = emit({kRevCopy16, static_cast<std::uint8_t>(revDist),
                           static_cast<std::uint8_t>(revDist >> 8), len});
            advance = revLen;
        } else {
            ok = v >= kFirstEscape ? emit({kLiteral, v}) : emit({v});
            advance = 1;
        }
        if (!ok) {
            packed = false;
            break;
        }
        p += advance;
    }

    delete finder;
    return packed ? static_cast<std::int32_t>(o) : -1;
}
