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
bool VoskSaveWriteString(CVoskSaveGame& save, const VoskString& text);

bool VoskSaveReadU8(CVoskSaveGame& save, std::uint8_t& value);
bool VoskSaveReadU32(CVoskSaveGame& save, std::uint32_t& value);
bool VoskSaveReadF32(CVoskSaveGame& save, float& value);
// Fails for a length above maxLength, for bytes that do not end in the
// terminating 0, and for a 0 inside the characters.
bool VoskSaveReadString(CVoskSaveGame& save, VoskString& text, std::uint32_t maxLength = 255);
