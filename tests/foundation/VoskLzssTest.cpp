/*
 * Tests the LZSS codec against two slow models kept here, a packer that tries every distance and a
 * decoder that works token by token from the definitions. Packed bytes must equal the model's, and
 * decoding must give the same output or the same refusal. Bytes below 248 stand for themselves,
 * while the eight values from 248 up begin runs, forward copies, mirrored copies and escaped
 * literals. The inputs are hand-written cases, random structured data and random token streams,
 * with fixed seeds so that a failure can be repeated.
 */
#include "foundation/VoskLzss.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<std::uint8_t>;

Bytes FromText(const std::string& s) { return Bytes(s.begin(), s.end()); }

// The packing rules applied literally: every distance is tried at every position.
// The codec's packer must give the same bytes.
int ReferencePack(const Bytes& s, Bytes& out)
{
    out.clear();
    const std::size_t n = s.size();
    std::size_t p = 0;
    while (p < n) {
        // Longest forward match and its distance. Only a strictly longer match replaces the
        // current one, so the nearest distance wins among equal lengths. As d stays below p, a
        // match never starts at the very first byte.
        std::size_t fl = 0, fd = 0;
        for (std::size_t d = 3; d < p && d < 1024; ++d) {
            if (s[p - d] != s[p])
                continue;
            // A forward match may not be longer than its distance, so it never overlaps its own
            // output; nor may it pass the end of the input or the 255 that one length byte holds.
            std::size_t lim = std::min({d, n - p, std::size_t(255)});
            std::size_t l = 0;
            while (l < lim && s[p + l] == s[p - d + l])
                ++l;
            if (l >= 4 && l > fl) {
                fl = l;
                fd = d;
            }
        }
        // Longest mirrored match, which reads backwards from p - d while the input goes forwards.
        std::size_t rl = 0, rd = 0;
        for (std::size_t d = 1; d < p && d < 1024; ++d) {
            if (s[p - d] != s[p])
                continue;
            std::size_t lim = std::min({d, n - p, std::size_t(255)});
            std::size_t l = 0;
            // The bound l < p - d keeps the first byte of the input out of mirrored matches. In
            // "abcdXYZWdcba" the tail therefore matches only "dcb", too short to use, while one
            // more byte in front lets all four letters match at distance 5.
            while (l < lim && l < p - d && s[p + l] == s[p - d - l])
                ++l;
            // Distance and length together stay below 1024, so the farthest byte read back is
            // still inside the window.
            if (l >= 4 && d + l < 1024 && l > rl) {
                rl = l;
                rd = d;
            }
        }
        // Length of the run of equal bytes starting here, capped at 1024.
        std::size_t r = 1;
        while (p + r < n && r < 1024 && s[p + r] == s[p])
            ++r;
        std::uint8_t v = s[p];
        // A run must beat both copies outright, so on a tie a copy is taken. Between the copies, a
        // forward one must be strictly longer, which gives ties to the mirrored one.
        if (r >= 3 && r > fl && r > rl) {
            if (r == 3)
                out.insert(out.end(), {0xFA, v});
            else if (r <= 255)
                out.insert(out.end(), {0xFE, v, std::uint8_t(r)});
            else
                out.insert(out.end(), {0xFD, v, std::uint8_t(r), std::uint8_t(r >> 8)});
            p += r;
        } else if (fl && rl < fl) {
            if (fd <= 255)
                out.insert(out.end(), {0xFB, std::uint8_t(fd), std::uint8_t(fl)});
            else
                out.insert(out.end(), {0xFC, std::uint8_t(fd), std::uint8_t(fd >> 8), std::uint8_t(fl)});
            p += fl;
        } else if (rl) {
            if (rd <= 255)
                out.insert(out.end(), {0xF9, std::uint8_t(rd), std::uint8_t(rl)});
            else
                out.insert(out.end(), {0xF8, std::uint8_t(rd), std::uint8_t(rd >> 8), std::uint8_t(rl)});
            p += rl;
        } else {
            // Values from 248 up double as token codes, so as literals they need 0xFF in front and
            // cost two bytes.
            if (v >= 248)
                out.push_back(0xFF);
            out.push_back(v);
            p += 1;
        }
        // Gives up once the output is no smaller than the source. Empty input never enters the
        // loop and returns 0.
        if (out.size() >= n)
            return -1;
    }
    return int(out.size());
}

// The token table decoded one byte at a time, stopping with -1 on a cut token, a copy
// from before the start or at distance 0, or output beyond the capacity.
int ReferenceDecode(const Bytes& in, std::size_t capacity, Bytes& out)
{
    out.clear();
    std::size_t i = 0;
    auto need = [&](std::size_t k) { return i + k <= in.size(); };
    while (i < in.size()) {
        std::uint8_t c = in[i];
        if (c < 248) {
            if (out.size() + 1 > capacity)
                return -1;
            out.push_back(c);
            ++i;
            continue;
        }
        // Whole token sizes, code byte included, indexed by code - 248.
        static const int sizes[8] = {4, 3, 2, 3, 4, 4, 3, 2};
        if (!need(sizes[c - 248]))
            return -1;
        std::size_t d = 0, n = 0;
        switch (c) {
        // An escaped literal is handled as a run of one, so the last branch below writes its byte.
        case 0xFF:
            n = 1;
            break;
        case 0xFA:
            n = 3;
            break;
        case 0xFE:
            n = in[i + 2];
            break;
        case 0xFD:
            n = in[i + 2] | (in[i + 3] << 8);
            break;
        case 0xFB:
        case 0xF9:
            d = in[i + 1];
            n = in[i + 2];
            break;
        case 0xFC:
        case 0xF8:
            d = in[i + 1] | (in[i + 2] << 8);
            n = in[i + 3];
            break;
        }
        // The whole token must fit before any of it is written, so a refused token leaves no
        // partial output. This also comes before the distance checks, so an output that is too
        // small is found first.
        if (out.size() + n > capacity)
            return -1;
        // The start of the copy is fixed here, before the output grows. A forward copy longer than
        // its distance then reads bytes it has just written: after "ab", distance 2 and length 6
        // give "abababab".
        std::size_t o = out.size();
        if (c == 0xFB || c == 0xFC) {
            // A copy of length zero is accepted whatever its distance, because it reads nothing.
            if (n && (d == 0 || d > o))
                return -1;
            for (std::size_t k = 0; k < n; ++k)
                out.push_back(out[o - d + k]);
        } else if (c == 0xF8 || c == 0xF9) {
            // The last byte read lies d + n - 1 back from the end and must exist. After "abc",
            // distance 1 and length 3 reach back exactly 3 and pass, while distance 2 reaches back
            // 4 and is refused.
            if (n && (d == 0 || d + n - 1 > o))
                return -1;
            for (std::size_t k = 0; k < n; ++k)
                out.push_back(out[o - d - k]);
        } else {
            out.insert(out.end(), n, in[i + 1]);
        }
        i += sizes[c - 248];
    }
    return int(out.size());
}

// Data with every feature the packer looks for: literals (escape codes included), near
// and far repeats, mirrored stretches and runs.
Bytes MakeStructured(std::mt19937& rng, std::size_t size, int alphabet)
{
    Bytes b;
    auto pick = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
    while (b.size() < size) {
        int kind = pick(0, 9);
        // The first bytes are literals, so that the copies below have something to copy from.
        if (kind <= 3 || b.size() < 8) {
            // Alphabets under 256 are centred on 248, so plain bytes and token codes are mixed: an
            // alphabet of 2 gives 247 and 248.
            int k = pick(1, 12);
            for (int i = 0; i < k; ++i)
                b.push_back(std::uint8_t(alphabet >= 256 ? pick(0, 255)
                                                         : 248 - alphabet / 2 + pick(0, alphabet - 1)));
        } else if (kind <= 5) {
            // Distances go up to 1400, so some repeats lie beyond the packer's reach. Since b
            // grows with each byte, a length above the distance repeats the stretch.
            std::size_t d = std::min<std::size_t>(b.size(), pick(1, 1400));
            int len = pick(2, 300);
            for (int i = 0; i < len; ++i)
                b.push_back(b[b.size() - d]);
        } else if (kind <= 7) {
            std::size_t from = b.size() - 1 - std::min<std::size_t>(b.size() - 1, pick(0, 1100));
            // Held to from + 1, so that b[from - i] never goes below the first byte.
            int len = std::min<int>(pick(2, 80), int(from) + 1);
            for (int i = 0; i < len; ++i)
                b.push_back(b[from - i]);
        } else {
            // Kind 8 gives short runs, and kind 9 gives runs up to 1500, longer than one token can
            // carry in packed data.
            b.insert(b.end(), std::size_t(pick(2, kind == 8 ? 20 : 1500)), std::uint8_t(pick(0, 255)));
        }
    }
    // The last piece may overshoot the wanted size.
    b.resize(size);
    return b;
}

int Pack(const Bytes& in, Bytes& out)
{
    // A byte takes at most two bytes when packed, so this room is ample even for data that does
    // not shrink. On refusal the buffer keeps this full size, and callers must look at the result
    // first.
    out.assign(in.size() * 2 + 100, 0);
    CVoskLzssCodec codec;
    int r = codec.Compress(out.data(), in.data(), int(in.size()));
    if (r >= 0)
        out.resize(std::size_t(r));
    return r;
}

TEST(VoskLzss, PacksTheDocumentedExamplesByteForByte)
{
    // Each of these eight bytes needs an escape, so four of them already fill eight bytes and the
    // packer refuses.
    std::string allEscapes;
    for (int c = 248; c <= 255; ++c)
        allEscapes += char(c);
    // Counts are stored low byte first: 1000 is 0x03E8, written as E8 03. In the "abab" case the
    // match of 4 at distance 4 is followed by one of 8 at distance 8, since a length may not
    // exceed its distance.
    struct Case {
        std::string in;
        int result;
        Bytes packed;
    } cases[] = {
        {std::string(1000, 'q'), 4, {0xFD, 'q', 0xE8, 0x03}},
        {allEscapes, -1, {}},
        {"_abcdXYZWdcba", 12, {'_', 'a', 'b', 'c', 'd', 'X', 'Y', 'Z', 'W', 0xF9, 5, 4}},
        {"abcdXYZWdcba", -1, {}},
        {"ababababababababab", 12, {'a', 'b', 'a', 'b', 'a', 0xFB, 4, 4, 0xFB, 8, 8, 'b'}},
        {"zzz", 2, {0xFA, 'z'}},
        {"zzzz", 3, {0xFE, 'z', 4}},
        {std::string(300, '\xFB'), 4, {0xFD, 0xFB, 0x2C, 0x01}},
        {"", 0, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.in.substr(0, 20));
        Bytes out;
        EXPECT_EQ(Pack(FromText(c.in), out), c.result);
        if (c.result >= 0) {
            EXPECT_EQ(out, c.packed);
            Bytes back(c.in.size());
            CVoskLzssCodec codec;
            EXPECT_EQ(codec.Decompress(back.data(), out.data(), int(out.size()), int(back.size())),
                      int(c.in.size()));
            EXPECT_EQ(back, FromText(c.in));
        }
    }
}

TEST(VoskLzss, WindowSizeIs1024) { EXPECT_EQ(CVoskLzssCodec().GetWindowSize(), 1024); }

// The fast match finder must make exactly the choices of the exhaustive search.
TEST(VoskLzss, PackerMatchesExhaustiveSearch)
{
    std::mt19937 rng(12345);
    for (int alphabet : {2, 4, 16, 256}) {
        // Sizes on both sides of the 1024-byte window. All inputs come from one generator, so
        // changing a size or an alphabet changes the inputs after it.
        for (std::size_t size : {5u, 40u, 700u, 3000u, 6000u}) {
            SCOPED_TRACE(testing::Message() << "alphabet " << alphabet << " size " << size);
            Bytes in = MakeStructured(rng, size, alphabet);
            Bytes want, got;
            int r = ReferencePack(in, want);
            // Refusals must agree as well: both return -1 for the same inputs.
            ASSERT_EQ(Pack(in, got), r);
            if (r >= 0) {
                ASSERT_EQ(got, want);
            }
        }
    }
}

TEST(VoskLzss, RoundTripsAndKeepsFormatLimits)
{
    std::mt19937 rng(777);
    for (int round = 0; round < 40; ++round) {
        Bytes in = MakeStructured(rng, 1 + rng() % 60000, round % 3 == 0 ? 256 : 12);
        Bytes packed;
        int r = Pack(in, packed);
        ASSERT_GT(r, 0) << "structured data packs";
        ASSERT_LT(std::size_t(r), in.size());

        // The limits the streaming reader relies on.
        for (std::size_t i = 0; i < packed.size();) {
            std::uint8_t c = packed[i];
            if (c < 248) {
                ++i;
                continue;
            }
            std::size_t d = 0, n = 0;
            if (c == 0xFB || c == 0xF9) {
                d = packed[i + 1];
                n = packed[i + 2];
            }
            if (c == 0xFC || c == 0xF8) {
                d = packed[i + 1] | (packed[i + 2] << 8);
                n = packed[i + 3];
            }
            if (c == 0xFB || c == 0xFC) {
                // With n no larger than d, packed forward copies never overlap themselves, though
                // the decoder accepts ones that do.
                ASSERT_TRUE(d >= 3 && d <= 1023 && n >= 4 && n <= d);
            }
            if (c == 0xF9 || c == 0xF8) {
                ASSERT_TRUE(d >= 1 && n >= 4 && d + n < 1024);
            }
            if (c == 0xFE) {
                // A run of three has its own two-byte token, so this form starts at four.
                ASSERT_GE(packed[i + 2], 4);
            }
            if (c == 0xFD) {
                std::size_t count = packed[i + 2] | (packed[i + 3] << 8);
                // Counts up to 255 fit the shorter token, so the wide one is used only above that.
                ASSERT_TRUE(count > 255 && count <= 1024);
            }
            static const int sizes[8] = {4, 3, 2, 3, 4, 4, 3, 2};
            i += sizes[c - 248];
        }

        Bytes back(in.size());
        CVoskLzssCodec codec;
        ASSERT_EQ(codec.Decompress(back.data(), packed.data(), r, int(back.size())), int(in.size()));
        ASSERT_EQ(back, in);
    }
}

TEST(VoskLzss, RandomDataIsRefused)
{
    std::mt19937 rng(99);
    Bytes in(50000);
    for (auto& b : in)
        b = std::uint8_t(rng());
    // Filled with a marker, so that the check below can tell which bytes were written.
    Bytes out(in.size() * 2 + 100, 0xAA);
    CVoskLzssCodec codec;
    EXPECT_EQ(codec.Compress(out.data(), in.data(), int(in.size())), -1);
    // The packer gives up before it writes as many bytes as the source holds.
    EXPECT_TRUE(std::all_of(out.begin() + std::ptrdiff_t(in.size()), out.end(),
                            [](std::uint8_t b) { return b == 0xAA; }));
}

TEST(VoskLzss, DecodesCopiesByTheirPerByteDefinitions)
{
    struct Case {
        Bytes in;
        std::string out;
    } cases[] = {
        {{'a', 'b', 0xFB, 2, 6}, "abababab"},              // forward copy overlapping itself
        {{'a', 'b', 'c', 0xF9, 1, 3}, "abccba"},           // mirrored copy
        {{'x', 'a', 'b', 'c', 0xF8, 1, 0, 3}, "xabccba"},  // 16-bit mirrored distance
        {{'a', 'b', 'c', 'd', 0xFC, 4, 0, 4}, "abcdabcd"}, // 16-bit forward distance
        {{'a', 0xFB, 9, 0, 0xF9, 0, 0, 'b'}, "ab"},        // zero lengths output nothing
        {{0xFF, 0xF8, 0xFA, 0xFF, 0xFE, 0, 0}, "\xF8\xFF\xFF\xFF"},
        {{0xFD, 'r', 0, 0, 'e'}, "e"},
    };
    for (const Case& c : cases) {
        // Spare room, so that the returned length has to come from the tokens and not from the
        // size of the buffer.
        Bytes out(c.out.size() + 16);
        CVoskLzssCodec codec;
        ASSERT_EQ(codec.Decompress(out.data(), c.in.data(), int(c.in.size()), int(out.size())),
                  int(c.out.size()));
        out.resize(c.out.size());
        EXPECT_EQ(out, FromText(c.out));
    }
}

TEST(VoskLzss, HostileStreamsAreReportedWithoutOverrun)
{
    // The 16-bit distance 00 04 is 1024, far more than the one byte written before it. The
    // mirrored case starts inside the output, but its third byte would lie before the start.
    struct Case {
        const char* what;
        Bytes in;
        int capacity;
        EVoskLzssStatus status;
    } cases[] = {
        {"forward copy before the start", {'a', 'b', 0xFB, 3, 4}, 100, VOSK_LZSS_BAD_COPY},
        {"16-bit forward copy before the start", {'a', 0xFC, 0x00, 0x04, 4}, 100, VOSK_LZSS_BAD_COPY},
        {"mirrored copy running before the start", {'a', 'b', 'c', 0xF9, 2, 3}, 100, VOSK_LZSS_BAD_COPY},
        {"copy of distance 0", {'a', 'b', 0xFB, 0, 1}, 100, VOSK_LZSS_BAD_COPY},
        {"cut 16-bit run", {'a', 0xFD, 'x', 0xFF}, 100, VOSK_LZSS_CUT_TOKEN},
        {"cut literal escape", {'a', 0xFF}, 100, VOSK_LZSS_CUT_TOKEN},
        {"cut copy", {'a', 'b', 'c', 'd', 0xF8, 1}, 100, VOSK_LZSS_CUT_TOKEN},
        {"run of 65,535", {0xFD, 'x', 0xFF, 0xFF}, 1000, VOSK_LZSS_OUTPUT_FULL},
        {"literals beyond the destination", Bytes(40, 'l'), 39, VOSK_LZSS_OUTPUT_FULL},
        {"copy beyond the destination", {'a', 'b', 'c', 'd', 0xFB, 4, 200}, 100, VOSK_LZSS_OUTPUT_FULL},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Exact-sized heap buffers, so the sanitizer build catches any stray access; guard
        // bytes catch writes past the capacity in any build.
        Bytes in = c.in;
        Bytes out(std::size_t(c.capacity) + 64, 0xCD);
        std::uint32_t ip = 0, op = 0;
        EXPECT_EQ(VoskLzssDecodeTokens(in.data(), std::uint32_t(in.size()), &ip, out.data(),
                                       std::uint32_t(c.capacity), &op),
                  c.status);
        // The position must stay within the capacity even when decoding stops with an error.
        EXPECT_LE(op, std::uint32_t(c.capacity));
        EXPECT_TRUE(
            std::all_of(out.begin() + c.capacity, out.end(), [](std::uint8_t b) { return b == 0xCD; }));
        CVoskLzssCodec codec;
        // The block decoder reports every kind of failure as the same -1.
        EXPECT_EQ(codec.Decompress(out.data(), in.data(), int(in.size()), c.capacity), -1);
    }
}

// With no destination at all, streams that write nothing still decode (empty runs and
// copies included) and anything that writes is refused; no call touches the null pointer.
TEST(VoskLzss, NoDestinationDecodesOnlyWhatWritesNothing)
{
    struct Case {
        const char* what;
        Bytes in;
        int result;
    } cases[] = {
        {"empty stream", {}, 0},
        {"empty 8-bit run", {0xFE, 'x', 0}, 0},
        {"empty 16-bit run", {0xFD, 'x', 0, 0}, 0},
        {"empty copies", {0xFB, 1, 0, 0xF9, 1, 0}, 0},
        {"one literal", {'a'}, -1},
        {"three-byte run", {0xFA, 'x'}, -1},
    };
    CVoskLzssCodec codec;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The data pointer of an empty vector may be null, so the empty stream can pass null for
        // both buffers.
        Bytes in = c.in;
        EXPECT_EQ(codec.Decompress(nullptr, in.data(), int(in.size()), 0), c.result);
    }
}

// Random token streams, valid or not, decode exactly as the per-byte definitions say, and
// never touch memory outside their buffers.
TEST(VoskLzss, RandomTokenStreamsDecodeLikeTheDefinitions)
{
    std::mt19937 rng(4242);
    auto pick = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
    for (int round = 0; round < 400; ++round) {
        // A stretch of literals first, so that most copies have history to reach.
        Bytes in(std::size_t(pick(0, 64)), 'h');
        int tokens = pick(1, 200);
        for (int t = 0; t < tokens; ++t) {
            int kind = pick(0, 9);
            if (kind < 3) {
                in.push_back(std::uint8_t(pick(0, 247)));
            } else {
                std::uint8_t code = std::uint8_t(pick(248, 255));
                in.push_back(code);
                bool wide = code == 0xF8 || code == 0xFC || code == 0xFD;
                // Bytes that follow the code: three for the wide forms, one for the run of three
                // and the escape, two for the rest.
                int extra = (wide ? 3 : code == 0xFA || code == 0xFF ? 1 : 2);
                // Small distances and lengths mostly, so most streams stay valid.
                for (int k = 0; k < extra; ++k)
                    in.push_back(std::uint8_t(k == 0 || pick(0, 3) ? pick(0, 40) : pick(0, 255)));
            }
        }
        // One stream in five loses up to two bytes at its end, which can cut its last token. The
        // minimum keeps the new size from going below zero.
        if (pick(0, 4) == 0)
            in.resize(in.size() - std::min(in.size(), std::size_t(pick(0, 2))));
        // A roomy destination, a small one, or one that the output just fits (so copies
        // and runs end right at its edge).
        Bytes want;
        // Decoded once with plenty of room to learn the natural length, from which a tight
        // capacity can be chosen.
        int natural = ReferenceDecode(in, 100000, want);
        std::size_t capacity = 100000;
        if (int way = pick(0, 2); way == 1)
            capacity = std::size_t(pick(0, 3000));
        else if (way == 2 && natural >= 0)
            capacity = std::size_t(natural + pick(0, 9));
        // Decoded again under the chosen capacity. This result, refusal included, is the one the
        // codec must match.
        int r = ReferenceDecode(in, capacity, want);
        Bytes out(capacity);
        CVoskLzssCodec codec;
        ASSERT_EQ(codec.Decompress(out.data(), in.data(), int(in.size()), int(capacity)), r);
        if (r >= 0) {
            out.resize(std::size_t(r));
            ASSERT_EQ(out, want);

            // Again with room given a few bytes at a time, so that every token meets the
            // edge of the destination somewhere.
            Bytes pieces(want.size());
            // Both positions carry over from call to call, and room is the total allowed so far,
            // not the size of the next piece.
            std::uint32_t ip = 0, op = 0, room = 0;
            EVoskLzssStatus st;
            while ((st = VoskLzssDecodeTokens(in.data(), std::uint32_t(in.size()), &ip, pieces.data(), room,
                                              &op)) == VOSK_LZSS_OUTPUT_FULL) {
                // Room that already equals the full output can grow no further, so without this
                // check a decoder still asking for more would loop forever.
                ASSERT_LT(room, pieces.size());
                room = std::min(room + std::uint32_t(pick(1, 20)), std::uint32_t(pieces.size()));
            }
            ASSERT_EQ(st, VOSK_LZSS_DONE);
            ASSERT_EQ(pieces, want);
        }
    }
}

// A reader that gets its input and room in pieces resumes where the decoder stopped and
// ends with the block decoder's output.
TEST(VoskLzss, DecodingResumesAcrossPieces)
{
    std::mt19937 rng(5);
    Bytes in = MakeStructured(rng, 20000, 10);
    Bytes packed;
    ASSERT_GT(Pack(in, packed), 0);
    for (std::uint32_t inStep : {1u, 3u, 100u}) {
        for (std::uint32_t outStep : {1u, 7u, 1000u}) {
            Bytes out(in.size());
            std::uint32_t ip = 0, op = 0, inAvail = 0, outAvail = 0;
            EVoskLzssStatus st = VOSK_LZSS_CUT_TOKEN;
            // Bounds the loop, so that a decoder that stops making progress fails the test instead
            // of hanging it.
            int guard = 0;
            while (++guard < 10000000) {
                // The limits passed are totals from the start of each buffer; ip and op remember
                // how far decoding got.
                st = VoskLzssDecodeTokens(packed.data(), inAvail, &ip, out.data(), outAvail, &op);
                ASSERT_NE(st, VOSK_LZSS_BAD_COPY);
                // Done on part of the input only means that the part ended between two tokens, so
                // the loop ends only when all input has been offered.
                if (st == VOSK_LZSS_DONE && inAvail == packed.size())
                    break;
                // A full output asks for more room. Otherwise the input ran out, between tokens or
                // inside one, and more of it is offered.
                if (st == VOSK_LZSS_OUTPUT_FULL)
                    outAvail = std::min<std::uint32_t>(outAvail + outStep, std::uint32_t(out.size()));
                else
                    inAvail = std::min<std::uint32_t>(inAvail + inStep, std::uint32_t(packed.size()));
            }
            EXPECT_EQ(st, VOSK_LZSS_DONE);
            EXPECT_EQ(op, in.size());
            EXPECT_EQ(out, in);
        }
    }
}

} // namespace

// A run of escaped literals near the end of a short input must not read past it
// (found by fuzzing; the input buffer is exactly the packed bytes).
TEST(VoskLzss, EscapedLiteralRunsNearTheEndStayInsideTheInput)
{
    const std::vector<std::uint8_t> packed = {
        0x01, 0x00, 0x62, 0x50, 0x00, 0x45, 0x89, 0x80, 0x04, 0x5b, 0x52, 0x61, 0x63, 0xff,
        0xff, 0xff, 0xff, 0x63, 0x63, 0xff, 0xff, 0xff, 0xff, 0x63, 0x3b, 0xb6, 0xb6, 0xff,
        0xdf, 0xff, 0x01, 0x0a, 0x01, 0x03, 0x63, 0x63, 0xb6, 0x96, 0xb6, 0xb6, 0xb6};
    std::vector<std::uint8_t> in(packed);
    // One byte larger than the capacity given to the decoder. That last byte holds a marker which
    // must survive.
    std::vector<std::uint8_t> out(0x48 * 97 + 1, 0xEE);
    CVoskLzssCodec codec;
    const std::int32_t n = codec.Decompress(out.data(), in.data(), std::int32_t(in.size()), 0x48 * 97);
    EXPECT_LE(n, 0x48 * 97);
    EXPECT_EQ(out.back(), 0xEE);
}
