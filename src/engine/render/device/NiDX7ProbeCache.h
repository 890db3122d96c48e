// The multitexture probe's results kept on disk per GL driver and device, so
// that a later start takes them instead of drawing hundreds of test passes.
// One small file per driver in the player's cache folder, named after a hash
// of the key; the key (the driver's own names, the probe's version and the
// device capabilities the probe reads) is stored whole and must match. A file
// that is damaged, cut short or made for another key is never trusted: it is
// named once on standard error and the probe runs again.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace NiDX7ProbeCache {

inline constexpr std::uint32_t OP_COUNT = 5;
inline constexpr std::uint32_t SLOT_COUNT = 11;

// What the full probe learnt.
struct Outcome {
    // The pipeline flags the probe settles (trilinear pairs, vertex-last,
    // second-stage filter, independent addressing); no other bit.
    std::uint32_t m_uiFlags = 0;
    // Single-pass pairs of the vertex-first and the vertex-last variant.
    std::uint32_t m_uiVertexFirstSingle = 0;
    std::uint32_t m_uiVertexLastSingle = 0;
    // Multi-pass and invalid pairs of the chosen variant.
    std::uint32_t m_uiMultiPass = 0;
    std::uint32_t m_uiInvalid = 0;
    std::uint8_t m_aaaucPairing[OP_COUNT][SLOT_COUNT][SLOT_COUNT] = {};
};

// The flags an outcome may carry.
inline constexpr std::uint32_t OUTCOME_FLAGS = 0x2 | 0x8 | 0x10 | 0x20;
inline constexpr std::uint32_t FLAG_VERTEX_LAST = 0x8;
inline constexpr std::uint8_t PAIR_SINGLE_PASS = 0x80;

// The folder the cache files live in (with or without a closing '/'); empty,
// the default, keeps no cache and the probe always draws. The game sets the
// player's cache folder; tests set their own.
void SetFolder(const std::string& folder);
const std::string& GetFolder();

// The file of a key in the folder ("" without a folder).
std::string FileFor(const std::string& key);

// The file's bytes for a key and outcome.
std::string Encode(const std::string& key, const Outcome& outcome);
// Reads bytes written by Encode for the same key. The pairing entries must
// agree with each operation's later-pass support (opSupport, 0 or 2) and the
// counts and flags with the table. False with the reason otherwise.
bool Decode(const void* data, std::size_t size, const std::string& key,
            const std::uint8_t opSupport[OP_COUNT], Outcome& outcome, std::string& why);

// The key's outcome from the cache folder; false when there is no folder, no
// file or a file that does not decode (then named on standard error, once
// per file and process).
bool Load(const std::string& key, const std::uint8_t opSupport[OP_COUNT], Outcome& outcome);
// Writes the key's outcome through a temporary file renamed into place, the
// folder made when missing; false when it could not be written (the game goes
// on without a cache).
bool Store(const std::string& key, const Outcome& outcome);

} // namespace NiDX7ProbeCache
