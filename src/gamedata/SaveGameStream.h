// The saved game's encoding over a save buffer: little-endian u8 and u32
// values, floats as the bits of a u32, strings as a u32 length, the
// characters and a terminating 0. Each function returns false when the
// buffer fails (full on writing, out of bytes on reading).
#pragma once

#include "foundation/VoskString.h"

#include <cstdint>
#include <vector>

class CVoskSaveGame;

// Texts read from one save that repeat (a player's name in list after list):
// a text equal to one met before shares that one's buffer instead of taking
// a new one. Holds the first few distinct texts only.
class CVoskSaveTextShare {
public:
    static constexpr std::size_t kMaxTexts = 16;
    VoskString Take(const char* chars, int length);

private:
    std::vector<VoskString> m_kTexts;
};

bool VoskSaveWriteU8(CVoskSaveGame& save, std::uint8_t value);
bool VoskSaveWriteU32(CVoskSaveGame& save, std::uint32_t value);
bool VoskSaveWriteF32(CVoskSaveGame& save, float value);
// Writes the characters up to the first 0, at most maxLength of them, so a
// reader with the same limit takes back what was written.
bool VoskSaveWriteString(CVoskSaveGame& save, const VoskString& text, std::uint32_t maxLength = 255);

bool VoskSaveReadU8(CVoskSaveGame& save, std::uint8_t& value);
bool VoskSaveReadU32(CVoskSaveGame& save, std::uint32_t& value);
bool VoskSaveReadF32(CVoskSaveGame& save, float& value);
// Reads the length and its characters with the terminator, and takes the
// characters up to the first 0; fails for a length above maxLength or when
// the bytes run out.
// With share, an equal text read before is shared.
bool VoskSaveReadString(CVoskSaveGame& save, VoskString& text, std::uint32_t maxLength = 255,
                        CVoskSaveTextShare* share = nullptr);
