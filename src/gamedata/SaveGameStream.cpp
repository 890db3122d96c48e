// Saved-game encoding (see SaveGameStream.h).
#include "gamedata/SaveGameStream.h"

#include "gamedata/MemoryCard.h"

#include <cstring>
#include <vector>

// Turns values into save bytes and back. Each write function builds its whole field first and
// passes it on in a single Write, so a field that does not fit leaves nothing behind. The reader
// takes its pointers from the buffer once, when constructed, and then moves only its own; the
// buffer's read position catches up in Finish. The buffer's storage must therefore stay put while
// a reader is in use.
bool VoskSaveWriteU8(CVoskSaveGame& save, std::uint8_t value) { return save.Write(&value, 1); }

bool VoskSaveWriteU32(CVoskSaveGame& save, std::uint32_t value)
{
    // Shifting fixes the byte order whatever the machine's own: 0x01020304 is stored as 04 03 02
    // 01.
    const std::uint8_t bytes[4] = {static_cast<std::uint8_t>(value), static_cast<std::uint8_t>(value >> 8),
                                   static_cast<std::uint8_t>(value >> 16),
                                   static_cast<std::uint8_t>(value >> 24)};
    return save.Write(bytes, 4);
}

bool VoskSaveWriteF32(CVoskSaveGame& save, float value)
{
    std::uint32_t bits;
    std::memcpy(&bits, &value, 4);
    return VoskSaveWriteU32(save, bits);
}

bool VoskSaveWriteString(CVoskSaveGame& save, const VoskString& text, std::uint32_t maxLength)
{
    // What a reader takes back: the characters up to a 0, at most maxLength.
    const void* zero = std::memchr(text.GetChars(), 0, static_cast<std::size_t>(text.GetLength()));
    std::uint32_t length = zero ? static_cast<std::uint32_t>(static_cast<const char*>(zero) - text.GetChars())
                                : static_cast<std::uint32_t>(text.GetLength());
    if (length > maxLength)
        length = maxLength;
    // Length, characters and terminator in one write, so a full buffer takes
    // none of them.
    std::uint8_t small[256];
    std::vector<std::uint8_t> large;
    std::uint8_t* bytes = small;
    // The 5 is four length bytes plus the terminator, so texts up to 251 characters use the stack
    // array and 252 (257 bytes) needs the vector.
    if (length + 5 > sizeof small) {
        large.resize(length + 5);
        bytes = large.data();
    }
    for (int i = 0; i < 4; ++i)
        bytes[i] = static_cast<std::uint8_t>(length >> (8 * i));
    std::memcpy(bytes + 4, text.GetChars(), length);
    bytes[4 + length] = 0;
    return save.Write(bytes, length + 5);
}

void CVoskSaveTextShare::Take(const char* chars, int length, VoskString& text)
{
    for (std::size_t i = 0; i < m_uiCount; ++i) {
        const VoskString& known = m_akTexts[i];
        if (known.GetLength() == length && std::memcmp(known.GetChars(), chars, std::size_t(length)) == 0) {
            text = known;
            return;
        }
    }
    text = VoskString(chars, 0, length);
    // Once the table is full, new texts are still returned but no longer remembered; none is
    // replaced.
    if (m_uiCount < kMaxTexts)
        m_akTexts[m_uiCount++] = text;
}

CVoskSaveReader::CVoskSaveReader(CVoskSaveGame& save)
    : m_kSave(save), m_pucStart(save.GetData() + save.GetReadPosition()), m_pucAt(m_pucStart),
      m_pucEnd(save.GetData() + save.GetSize())
{
}

bool CVoskSaveReader::ReadString(VoskString& text, std::uint32_t maxLength, CVoskSaveTextShare* share)
{
    // ReadU32 has already moved past the length when the later checks fail, so the start is kept
    // to go back to.
    const std::uint8_t* const start = m_pucAt;
    std::uint32_t length;
    if (!ReadU32(length) || length > maxLength || length > 0xFFFF ||
        static_cast<std::size_t>(m_pucEnd - m_pucAt) < std::size_t(length) + 1) {
        m_pucAt = start;
        return false;
    }
    // The characters up to the terminator (a 0 inside the stored length ends
    // the text early; a last byte other than 0 is not taken).
    const char* chars = reinterpret_cast<const char*>(m_pucAt);
    const void* zero = std::memchr(chars, 0, length);
    const int taken =
        static_cast<int>(zero ? static_cast<const char*>(zero) - chars : std::ptrdiff_t(length));
    if (share)
        share->Take(chars, taken, text);
    else
        text = VoskString(chars, 0, taken);
    // Advances by the stored length, not the characters taken: length 5 with a 0 at index 2 gives
    // two characters but passes six bytes.
    m_pucAt += length + 1;
    return true;
}

void CVoskSaveReader::Finish()
{
    m_kSave.Skip(static_cast<std::uint32_t>(m_pucAt - m_pucStart));
    // Moving the start makes a second Finish skip only what was read since.
    m_pucStart = m_pucAt;
}
