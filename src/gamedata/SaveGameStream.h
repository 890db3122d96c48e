// The saved game's encoding over a save buffer: little-endian u8 and u32
// values, floats as the bits of a u32, strings as a u32 length, the
// characters and a terminating 0. Each function returns false when the
// buffer fails (full on writing, out of bytes on reading).
#pragma once

#include "foundation/VoskString.h"

#include <cstdint>

class CVoskSaveGame;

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
bool VoskSaveReadString(CVoskSaveGame& save, VoskString& text, std::uint32_t maxLength = 255);
