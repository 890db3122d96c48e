// The saved game's encoding over a save buffer: little-endian u8 and u32
// values, floats as the bits of a u32, strings as a u32 length, the
// characters and a terminating 0. Each write and read returns false when the
// buffer fails (full on writing, out of bytes on reading).
#pragma once

#include "foundation/VoskString.h"

#include <cstddef>
#include <cstdint>
#include <cstring>

class CVoskSaveGame;

// Texts read from one save that repeat (a player's name in list after list):
// a text equal to one met before shares that one's buffer instead of taking
// a new one. Holds the first few distinct texts only.
class CVoskSaveTextShare {
public:
    static constexpr std::size_t kMaxTexts = 16;
    // Sets text to the characters, sharing an equal text met before (an
    // equal text already in text stays as it is).
    void Take(const char* chars, int length, VoskString& text);

private:
    VoskString m_akTexts[kMaxTexts];
    std::size_t m_uiCount = 0;
};

bool VoskSaveWriteU8(CVoskSaveGame& save, std::uint8_t value);
bool VoskSaveWriteU32(CVoskSaveGame& save, std::uint32_t value);
bool VoskSaveWriteF32(CVoskSaveGame& save, float value);
// Writes the characters up to the first 0, at most maxLength of them, so a
// reader with the same limit takes back what was written.
bool VoskSaveWriteString(CVoskSaveGame& save, const VoskString& text, std::uint32_t maxLength = 255);

// Reads a save buffer's fields in place, from its read position: each field
// is checked against the end inline, without a call into the buffer per
// field. A read that finds too few bytes fails and takes nothing; Finish
// moves the buffer's read position past what was read.
class CVoskSaveReader {
public:
    explicit CVoskSaveReader(CVoskSaveGame& save);

    bool ReadU8(std::uint8_t& value)
    {
        if (m_pucAt == m_pucEnd)
            return false;
        value = *m_pucAt++;
        return true;
    }
    bool ReadU32(std::uint32_t& value)
    {
        if (m_pucEnd - m_pucAt < 4)
            return false;
        value = std::uint32_t(m_pucAt[0]) | std::uint32_t(m_pucAt[1]) << 8 | std::uint32_t(m_pucAt[2]) << 16 |
                std::uint32_t(m_pucAt[3]) << 24;
        m_pucAt += 4;
        return true;
    }
    bool ReadF32(float& value)
    {
        std::uint32_t bits;
        if (!ReadU32(bits))
            return false;
        std::memcpy(&value, &bits, 4);
        return true;
    }
    bool ReadBytes(void* bytes, std::uint32_t count)
    {
        if (static_cast<std::size_t>(m_pucEnd - m_pucAt) < count)
            return false;
        if (count)
            std::memcpy(bytes, m_pucAt, count);
        m_pucAt += count;
        return true;
    }
    // Reads the length and its characters with the terminator, and takes the
    // characters up to the first 0; fails for a length above maxLength or
    // when the bytes run out. With share, an equal text read before is
    // shared.
    bool ReadString(VoskString& text, std::uint32_t maxLength = 255, CVoskSaveTextShare* share = nullptr);
    bool AtEnd() const { return m_pucAt == m_pucEnd; }
    // Moves the buffer's read position past the bytes read here.
    void Finish();

private:
    CVoskSaveGame& m_kSave;
    const std::uint8_t* m_pucStart;
    const std::uint8_t* m_pucAt;
    const std::uint8_t* m_pucEnd;
};
