// Saved-game encoding (see SaveGameStream.h).
#include "gamedata/SaveGameStream.h"

#include "gamedata/MemoryCard.h"

#include <cstring>
#include <vector>

bool VoskSaveWriteU8(CVoskSaveGame& save, std::uint8_t value) { return save.Write(&value, 1); }

bool VoskSaveWriteU32(CVoskSaveGame& save, std::uint32_t value)
{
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

bool VoskSaveReadU8(CVoskSaveGame& save, std::uint8_t& value) { return save.Read(&value, 1); }

bool VoskSaveReadU32(CVoskSaveGame& save, std::uint32_t& value)
{
    std::uint8_t bytes[4];
    if (!save.Read(bytes, 4))
        return false;
    value = std::uint32_t(bytes[0]) | std::uint32_t(bytes[1]) << 8 | std::uint32_t(bytes[2]) << 16 |
            std::uint32_t(bytes[3]) << 24;
    return true;
}

bool VoskSaveReadF32(CVoskSaveGame& save, float& value)
{
    std::uint32_t bits;
    if (!VoskSaveReadU32(save, bits))
        return false;
    std::memcpy(&value, &bits, 4);
    return true;
}

VoskString CVoskSaveTextShare::Take(const char* chars, int length)
{
    for (const VoskString& known : m_kTexts)
        if (known.GetLength() == length && std::memcmp(known.GetChars(), chars, std::size_t(length)) == 0)
            return known;
    VoskString text(chars, 0, length);
    if (m_kTexts.size() < kMaxTexts)
        m_kTexts.push_back(text);
    return text;
}

bool VoskSaveReadString(CVoskSaveGame& save, VoskString& text, std::uint32_t maxLength,
                        CVoskSaveTextShare* share)
{
    std::uint32_t length;
    if (!VoskSaveReadU32(save, length) || length > maxLength || length > 0xFFFF)
        return false;
    char small[256];
    std::vector<char> large;
    char* bytes = small;
    if (length + 1 > sizeof small) {
        large.resize(length + 1);
        bytes = large.data();
    }
    if (!save.Read(bytes, length + 1))
        return false;
    // The characters up to the terminator (a 0 inside the stored length ends
    // the text early; a last byte other than 0 is not taken).
    const void* zero = std::memchr(bytes, 0, length);
    const std::uint32_t taken =
        zero ? static_cast<std::uint32_t>(static_cast<const char*>(zero) - bytes) : length;
    text =
        share ? share->Take(bytes, static_cast<int>(taken)) : VoskString(bytes, 0, static_cast<int>(taken));
    return true;
}
