// The framework's counted 8-bit string: one pointer to a shared, reference-counted
// buffer that copies share and changes copy first; plus the bool-word classifier
// and the byte-wise string order used by sorted string arrays.
#pragma once

#include <cstdarg>
#include <cstdint>

// Buffer header in front of the characters: {references, length, capacity}.
// The capacity counts the bytes for the characters and the terminating NUL.
struct VoskStringBuffer {
    std::uint16_t refs;
    std::uint16_t length;
    std::uint16_t capacity;

    char* Chars() { return reinterpret_cast<char*>(this) + kHeaderSize; }
    const char* Chars() const { return reinterpret_cast<const char*>(this) + kHeaderSize; }

    static constexpr std::uint32_t kHeaderSize = 6;
};

class VoskString {
public:
    // The 16-bit length and capacity hold at most this many characters. Operations
    // that would grow a string past it are refused and leave the string as it was;
    // new strings built from longer texts keep the first kMaxLength characters.
    static constexpr int kMaxLength = 65513;
    // Sharers of one buffer; a further copy gets a buffer of its own.
    static constexpr int kMaxRefs = 65535;
    // Longest result of Format.
    static constexpr int kMaxFormatLength = 2047;

    VoskString();
    VoskString(const char* text);
    // count characters of text from start; count -1 (any negative) runs to the end of
    // the text, count 0 gives the empty string. Reads stop at a NUL.
    VoskString(const char* text, int start, int count);
    VoskString(const VoskString& other, int start, int count);
    // count copies of c; a NUL character or count 0 give an empty string.
    VoskString(char c, int count);
    VoskString(const VoskString& other);
    VoskString(VoskString&& other) noexcept;
    ~VoskString();

    VoskString& operator=(const VoskString& other);
    VoskString& operator=(VoskString&& other) noexcept;
    VoskString& operator=(const char* text);

    const char* GetChars() const { return m_buf->Chars(); }
    int GetLength() const { return m_buf->length; }
    bool IsEmpty() const { return m_buf->length == 0; }
    // Bytes for characters and NUL in the current buffer.
    int GetCapacity() const { return m_buf->capacity; }
    // Number of strings sharing the buffer (the shared empty string counts its own).
    int GetRefCount() const { return m_buf->refs; }
    // No range test: the caller keeps index within 0..length (length gives the NUL).
    char operator[](int index) const { return m_buf->Chars()[index]; }
    char GetAt(int index) const { return m_buf->Chars()[index]; }

    // Changing operations; each copies a shared buffer first and returns false when
    // it is refused (bad range, growth past kMaxLength, no memory), leaving the
    // string unchanged.
    bool Append(const char* text, int n);
    VoskString& operator+=(const VoskString& other);
    VoskString& operator+=(const char* text);
    VoskString& operator+=(char c); // a NUL character is not appended
    bool Insert(int position, const char* text, int n);
    // count -1 (or a count past the end) removes to the end. With newBuffer the
    // rest goes to a fresh buffer; without it the tail moves down in place.
    bool DeleteChars(int start, int count, bool newBuffer);
    bool Delete(int start, int count) { return DeleteChars(start, count, true); }
    bool Replace(int start, int count, const VoskString& with);
    // A non-NUL c replaces the character below the length or is appended at or past
    // it; a NUL cuts the string at index when index is below the length.
    bool SetAt(int index, char c);
    void MakeUpper();
    void MakeLower();
    // Remove leading / trailing white space; return the number of characters removed.
    int TrimLeft();
    int TrimRight();

    // New strings.
    VoskString operator+(const VoskString& other) const;
    VoskString operator+(const char* text) const;
    friend VoskString operator+(const char* text, const VoskString& s);
    VoskString Mid(int start, int count = -1) const { return VoskString(*this, start, count); }
    // printf-style text of at most kMaxFormatLength characters (longer results are cut).
    [[nodiscard]] static VoskString Format(const char* format, ...) __attribute__((format(printf, 1, 2)));
    [[nodiscard]] static VoskString FormatV(const char* format, va_list args);

    // Equal when the lengths and all bytes are equal (case matters).
    bool operator==(const VoskString& other) const;
    bool operator==(const char* text) const;

    // Index of the first occurrence of sub at or after start; -1 when start is at or
    // past the end, when sub is empty, or when it does not occur.
    int Find(const VoskString& sub, int start = 0) const;
    int Find(const char* sub, int start = 0) const;
    // The same, comparing characters without regard to ASCII case.
    int FindNoCase(const VoskString& sub, int start = 0) const;
    int FindNoCase(const char* sub, int start = 0) const;

    // Empty or white space only.
    bool IsBlank() const;
    // Begins with a decimal integer that fits 32 bits and is not 2147483647.
    bool IsInt() const;
    // Begins with a decimal number that fits a float and is not the largest float.
    bool IsFloat() const;
    // Leading decimal integer (saturated to 32 bits), 0 when there is none.
    int ToInt() const;
    // Leading decimal number, 0 when there is none.
    float ToFloat() const;
    // True for the true words (VoskClassifyBool 1 or 3).
    bool ToBool() const;
    // False, true, or defaultValue for a text that is not a plain false or true word.
    bool ToBoolOr(bool defaultValue) const;

private:
    struct Adopt {};
    VoskString(VoskStringBuffer* buffer, Adopt) : m_buf(buffer) {}
    bool Unshare();
    int FindImpl(const char* sub, int subLength, int start, bool noCase) const;

    VoskStringBuffer* m_buf; // never null
};

// Bool-word classes of VoskClassifyBool.
enum : int {
    VOSK_BOOL_FALSE = 0,      // "0", "false", a zero number
    VOSK_BOOL_TRUE = 1,       // "1", "true", the number 1
    VOSK_BOOL_OTHER_WORD = 2, // any other word: counts as false
    VOSK_BOOL_OTHER_TRUE = 3, // another number or a word beginning with T: counts as true
};

// Classifies a bool word; null reads as an empty text (class 2).
int VoskClassifyBool(const char* text);

// -1, 0 or 1 by the first differing byte compared as unsigned (the order of sorted
// string arrays and the string pool).
int VoskCompareStrings(VoskString a, const VoskString& b);
